#include "app/project_drop.h"
#include "app/unit1.h"
#include "tests/app/app_fixture.h"

#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>

using namespace tarnwick;
using tarnwick::testing::AnsweringDialogs;

namespace {

QStringList LogLines(const TForm1& form)
{
    return form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText().split('\n');
}

// Sends a drag carrying urls over the window and drops it there; whether it was taken.
bool Drop(TForm1& form, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);
    return drop.isAccepted();
}

} // namespace

class WindowOpenTest : public QObject {
    Q_OBJECT

private slots:
    void projectGivenAsArgumentOpensAsIfChosen_data();
    void projectGivenAsArgumentOpensAsIfChosen();
    void droppedProjectOpens();
    void findSelectsMatchesInCollapsedBranches();
};

void WindowOpenTest::projectGivenAsArgumentOpensAsIfChosen_data()
{
    QTest::addColumn<bool>("withArgument");
    QTest::addColumn<bool>("missing");
    QTest::newRow("no argument: nothing opens") << false << false;
    QTest::newRow("a project") << true << false;
    QTest::newRow("a project that is not there: the open's own error") << true << true;
}

void WindowOpenTest::projectGivenAsArgumentOpensAsIfChosen()
{
    QFETCH(bool, withArgument);
    QFETCH(bool, missing);
    QTemporaryDir folder;
    const QString project = missing ? folder.path() + "/none.veb" : testing::WriteDemoProject(folder.path());
    AnsweringDialogs dialogs;
    TForm1 form(dialogs);
    QStringList arguments{QStringLiteral("tarnwick")};
    if (withArgument)
        arguments << project;
    OpenFromArguments(form, arguments);

    QCOMPARE(dialogs.unexpectedQuestions, 0); // no open dialog was shown
    if (!withArgument) {
        QCOMPARE(LogLines(form), QStringList{"Log"});
        QVERIFY(form.Tree().Empty());
    } else if (missing) {
        QCOMPARE(dialogs.errors, QStringList{"Cannot open file \"" + project + "\". No such file or directory"});
        QVERIFY(form.Tree().Empty());
    } else {
        QCOMPARE(LogLines(form),
                 (QStringList{"Log", "Parsing " + project, "Parsing Core\\Widget.cif", "Parsing Core\\Timer.cif"}));
        QCOMPARE(form.Model().rowCount(), 1);
    }
}

void WindowOpenTest::droppedProjectOpens()
{
    QTemporaryDir folder;
    const QString project = testing::WriteDemoProject(folder.path());
    AnsweringDialogs dialogs;
    TForm1 form(dialogs);
    form.show();

    QVERIFY(!Drop(form, {QUrl(QStringLiteral("https://example.org/p.veb"))}));          // not a local file
    QVERIFY(!Drop(form, {QUrl::fromLocalFile(project), QUrl::fromLocalFile(project)})); // more than one
    QVERIFY(form.Tree().Empty());

    QVERIFY(Drop(form, {QUrl::fromLocalFile(project)}));
    QCOMPARE(LogLines(form).value(1), "Parsing " + project);
    QCOMPARE(form.Model().rowCount(), 1);
}

void WindowOpenTest::findSelectsMatchesInCollapsedBranches()
{
    QTemporaryDir folder;
    const QString project = testing::WriteDemoProject(folder.path());
    AnsweringDialogs dialogs;
    TForm1 form(dialogs);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenProjectFile(project);
    auto* view = form.findChild<QTreeView*>(QStringLiteral("TreeView1"));
    view->setFocus();
    QVERIFY(!view->isExpanded(form.Model().index(0, 0, form.Model().index(0, 0)))); // Widget.Core collapsed

    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    auto* find = form.findChild<QLineEdit*>(QStringLiteral("FindBar"));
    QVERIFY(find != nullptr && find->isVisible() && find->hasFocus());
    QTest::keyClicks(find, QStringLiteral("TIMER.c"));
    const auto path = [&] {
        QStringList texts;
        for (QModelIndex index = view->currentIndex(); index.isValid(); index = index.parent())
            texts.prepend(index.data().toString() + "@" + QString::number(index.row()));
        return texts.join('/');
    };
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(path(), QStringLiteral("Demo.veb@0/Widget.Core@0/Widget.Timer@2/timer.c@0"));
    QVERIFY(view->isExpanded(view->currentIndex().parent()));            // its branch was opened
    QCOMPARE(form.windowTitle(), folder.path() + "/Core/Timer/timer.c"); // the caption follows

    QTest::keyClick(&form, Qt::Key_F3);
    QCOMPARE(path(), QStringLiteral("Demo.veb@0/Widget.Core@0/Widget.Timer@3/timer.c@0"));
    QTest::keyClick(&form, Qt::Key_F3); // round to the first again
    QCOMPARE(path(), QStringLiteral("Demo.veb@0/Widget.Core@0/Widget.Timer@2/timer.c@0"));
    QTest::keyClick(&form, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(path(), QStringLiteral("Demo.veb@0/Widget.Core@0/Widget.Timer@3/timer.c@0"));

    QTest::keyClick(find, Qt::Key_Escape);
    QVERIFY(!find->isVisible());
}

QTEST_MAIN(WindowOpenTest)
#include "window_open_test.moc"
