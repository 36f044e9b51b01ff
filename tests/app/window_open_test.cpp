/*
 * Opens projects by the routes that need no dialog: a command line argument, the same argument
 * held back until the window has been painted, and a drop. The results are read from the window's
 * log, its tree model and the errors its dialogs recorded. For the held-back open, an event filter
 * counts paints, and the count is noted at the moment the model is reset or the error is shown.
 */
#include "app/project_drop.h"
#include "app/unit1.h"
#include "tests/app/app_fixture.h"

#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>

using namespace tarnwick;
using tarnwick::testing::AnsweringDialogs;

namespace {

// A new window's log holds the single line "Log", so what an open writes starts at index 1.
QStringList LogLines(const TForm1& form)
{
    return form.LogText().split('\n');
}

// Sends a drag carrying urls over the window and drops it there; whether it was taken.
bool Drop(TForm1& form, const QList<QUrl>& urls)
{
    // Both events hold a pointer to this data, so it has to outlive them. sendEvent delivers
    // before it returns, which makes a local enough.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    // No drop follows a refused enter, just as a real drag never drops on a window that did not
    // accept it.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);
    return drop.isAccepted();
}

// Counts the paints of the window it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    // Runs before the window gets the event, and returns false so that the window still paints.
    // Events of other types add 0.
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// Notes with each error the box's parent and how often the window had been painted then.
struct ErrorsNoted : AnsweringDialogs {
    // Set before the project is opened, since ShowError reads the count through it.
    const PaintCounter* counter = nullptr;
    QList<std::pair<QWidget*, int>> noted;

    void ShowError(QWidget* parent, const QString& message) override
    {
        noted.append({parent, counter->paints});
        AnsweringDialogs::ShowError(parent, message);
    }
};

} // namespace

class WindowOpenTest : public QObject {
    Q_OBJECT

private slots:
    void projectGivenAsArgumentOpensAsIfChosen_data();
    void projectGivenAsArgumentOpensAsIfChosen();
    void projectGivenAtStartOpensOnceTheWindowIsPainted_data();
    void projectGivenAtStartOpensOnceTheWindowIsPainted();
    void droppedProjectOpens();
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
    // Only the file is absent in the missing case; its folder exists, so the error is about the
    // project itself.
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
        QCOMPARE(dialogs.errors, QStringList{"Cannot open file \"" + QDir::toNativeSeparators(project) + "\". No such file or directory"});
        QVERIFY(form.Tree().Empty());
    } else {
        QCOMPARE(LogLines(form),
                 (QStringList{"Log", "Parsing " + QDir::toNativeSeparators(project), "Parsing Core\\Widget.cif", "Parsing Core\\Timer.cif"}));
        QCOMPARE(form.Model().rowCount(), 1);
    }
}

void WindowOpenTest::projectGivenAtStartOpensOnceTheWindowIsPainted_data()
{
    QTest::addColumn<bool>("missing");
    QTest::newRow("a project") << false;
    QTest::newRow("a project that is not there") << true;
}

void WindowOpenTest::projectGivenAtStartOpensOnceTheWindowIsPainted()
{
    QFETCH(bool, missing);
    QTemporaryDir folder;
    const QString project = missing ? folder.path() + "/none.veb" : testing::WriteDemoProject(folder.path());
    ErrorsNoted dialogs;
    TForm1 form(dialogs);
    PaintCounter counter;
    form.installEventFilter(&counter);
    dialogs.counter = &counter;
    // Stays -1 if nothing is ever opened, which fails the last check just as an open at 0 paints
    // does.
    int paintsAtOpen = -1;
    // The lambda runs while the reset is being signalled, so it catches the count at the open and
    // not a later one.
    connect(&form.Model(), &QAbstractItemModel::modelReset, this, [&] { paintsAtOpen = counter.paints; });

    // As main starts.
    form.show();
    // The project may be read only after this call has returned, so both branches below wait with
    // the event loop running.
    OpenFromArgumentsOncePainted(form, {QStringLiteral("tarnwick"), project});
    if (missing) {
        QTRY_COMPARE(dialogs.noted.size(), 1);
        QCOMPARE(dialogs.noted.front().first, &form); // centred over the window
        // A missing project is judged by its error box, so the paints noted with the error take
        // the place of those at a model reset.
        paintsAtOpen = dialogs.noted.front().second;
    } else {
        QTRY_COMPARE(form.Model().rowCount(), 1);
    }
    QVERIFY2(paintsAtOpen > 0, "read before the window was painted");
}

void WindowOpenTest::droppedProjectOpens()
{
    QTemporaryDir folder;
    const QString project = testing::WriteDemoProject(folder.path());
    AnsweringDialogs dialogs;
    TForm1 form(dialogs);
    form.show();

    // Both refusals come before the good drop, so the empty tree below shows that neither of them
    // opened anything.
    QVERIFY(!Drop(form, {QUrl(QStringLiteral("https://example.org/p.veb"))}));          // not a local file
    QVERIFY(!Drop(form, {QUrl::fromLocalFile(project), QUrl::fromLocalFile(project)})); // more than one
    QVERIFY(form.Tree().Empty());

    QVERIFY(Drop(form, {QUrl::fromLocalFile(project)}));
    // value(1) gives an empty string when the log has no second line, so a drop that did nothing
    // fails the comparison instead of reading out of range.
    QCOMPARE(LogLines(form).value(1), "Parsing " + QDir::toNativeSeparators(project));
    QCOMPARE(form.Model().rowCount(), 1);
}

QTEST_MAIN(WindowOpenTest)
#include "window_open_test.moc"
