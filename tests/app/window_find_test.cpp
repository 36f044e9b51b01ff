#include "app/unit1.h"
#include "tests/app/app_fixture.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace tarnwick;
using tarnwick::testing::AnsweringDialogs;

class WindowFindTest : public QObject {
    Q_OBJECT

private slots:
    void findSelectsMatchesInCollapsedBranches();
};

void WindowFindTest::findSelectsMatchesInCollapsedBranches()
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

QTEST_MAIN(WindowFindTest)
#include "window_find_test.moc"
