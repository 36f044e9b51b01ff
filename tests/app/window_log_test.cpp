/*
 * Runs the real main window against the demo project and checks its log pane: finding, saving,
 * scrolling and copying text. Each test builds its own Window, so log lines and files do not carry
 * over from one test to the next. Where an action will ask for a file or folder, the answer is
 * queued in the scripted dialogs before the action starts. Menus and copies block their caller, so
 * whatever must happen while one is open is put on a timer beforehand and runs in the nested event
 * loop.
 */
#include "app/log_find_bar.h"
#include "app/log_view.h"
#include "app/unit1.h"
#include "tests/app/app_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tarnwick;
using tarnwick::testing::AnsweringDialogs;

namespace {

// The window shown and active with the demo project open, every node checked.
struct Window {
    QTemporaryDir folder;
    QTemporaryDir destination;
    // Declared before the form, which is built on it, so it exists first and is destroyed last;
    // the two folders outlive the form as well.
    AnsweringDialogs dialogs;
    TForm1 form{dialogs};

    Window()
    {
        form.show();
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            qFatal("the window was never shown");
        form.OpenProjectFile(testing::WriteDemoProject(folder.path()));
        // The look for missing files ends with a line in the log.
        QTRY_VERIFY(form.Marks().Done());
        form.TreeView1Click(form.Model().index(0, 0));
    }

    QTreeView* Tree() const { return form.findChild<QTreeView*>(QStringLiteral("TreeView1")); }
    LogView* Log() const { return form.findChild<LogView*>(QStringLiteral("Memo1")); }

    void AppendLines(int count)
    {
        LogLines lines;
        for (int line = 0; line < count; ++line)
            lines.Append("earlier line " + std::to_string(line));
        Log()->AppendLines(lines);
    }

    // Whether the log shows its last line.
    bool LastLineInView() const
    {
        const QModelIndex last = Log()->model()->index(Log()->model()->rowCount() - 1, 0);
        const QRect row = Log()->visualRect(last);
        // The whole row must fit. QRect's bottom is the last pixel inside, so in a viewport 200
        // high a row ending at 199 counts and one ending at 200 does not.
        return row.top() >= 0 && row.bottom() < Log()->viewport()->height();
    }

    void Copy()
    {
        // Queued before the click, because the click asks for the folder and the tests read the
        // outcome as soon as it returns.
        dialogs.folders.push_back(destination.path());
        form.findChild<QPushButton*>(QStringLiteral("Button2"))->click();
    }
};

// Right-clicks the log's first row and picks item from its menu.
void PickFromLogMenu(LogView& log, const QString& item)
{
    // Set up before the event is sent, since sending it opens the menu and does not return until
    // the menu closes. The lambda runs within that call, while item, captured by reference, is
    // still alive.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        for (QAction* action : menu->actions())
            if (action->text() == item) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        // Closed before failing, or the menu would go on waiting for a choice and the test would
        // hang.
        menu->close();
        QFAIL(qPrintable("no " + item));
    });
    const QPoint at(10, 5);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, log.viewport()->mapToGlobal(at));
    QApplication::sendEvent(log.viewport(), &request);
}

} // namespace

class WindowLogTest : public QObject {
    Q_OBJECT

private slots:
    void ctrlFFindsInThePaneThatHasTheFocus();
    void saveLogWritesEveryLineAsHeld_data();
    void saveLogWritesEveryLineAsHeld();
    void failedSaveIsOneErrorAndLeavesNoFile();
    void summaryComesIntoViewAfterTheUserScrolledUp();
    void logScrollsAndCopiesDuringACopyAndNothingElseTakesInput();
};

void WindowLogTest::ctrlFFindsInThePaneThatHasTheFocus()
{
    Window w;
    auto* treeFind = w.form.findChild<QLineEdit*>(QStringLiteral("FindBar"));
    LogFindBar& logFind = w.Log()->FindBar();

    w.Log()->setFocus();
    QTest::keyClick(w.Log(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(logFind.isVisible());
    QVERIFY(logFind.hasFocus());
    QVERIFY(!treeFind->isVisible());
    // Typed in another case than the "Widget.cif" in the log, so a match shows that the search
    // ignores case.
    QTest::keyClicks(&logFind, QStringLiteral("widget.CIF"));
    QTest::keyClick(&logFind, Qt::Key_Return);
    const auto [first, end] = w.Log()->Selection();
    QCOMPARE(end, first + 1);
    QVERIFY2(w.Log()->model()->index(static_cast<int>(first), 0).data().toString().contains("Widget.cif"),
             qPrintable(w.form.LogText()));
    QTest::keyClick(&logFind, Qt::Key_Escape);
    QVERIFY(w.Log()->hasFocus());

    w.Tree()->setFocus();
    QTest::keyClick(w.Tree(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(treeFind->isVisible());
    QVERIFY(treeFind->hasFocus());
    QVERIFY(!logFind.isVisible());
}

// Qt Test runs the test of the same name once for each row added here.
void WindowLogTest::saveLogWritesEveryLineAsHeld_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the menu's Save log…") << "menu";
    QTest::newRow("Ctrl+Shift+S in the log") << "keys";
}

void WindowLogTest::saveLogWritesEveryLineAsHeld()
{
    QFETCH(QString, how);
    Window w;
    // A name in the system's bytes that are no UTF-8, as a log may hold it.
    w.Log()->AppendLine("Copy /src/caf\xe9.c to /dest/caf\xe9.c");
    const QString path = w.folder.path() + "/saved.log";
    // The file already exists, so the comparison of the full contents below also shows that saving
    // replaces it rather than appends.
    testing::WriteFile(path, "an older file");
    w.dialogs.logFiles.push_back(path);
    if (how == "menu") {
        PickFromLogMenu(*w.Log(), QStringLiteral("Save log…"));
    } else {
        w.Log()->setFocus();
        QTest::keyClick(w.Log(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    }

    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    const LogLines& lines = w.Log()->Lines();
    // Compared as raw bytes: a detour through QString as UTF-8 would replace the lone \xe9.
    QCOMPARE(bytes, QByteArray::fromStdString(lines.Text(0, lines.Size())));
    QVERIFY(bytes.startsWith("Log\n"));
    // The last line ends the file, with no line break after it.
    QVERIFY(bytes.endsWith("Copy /src/caf\xe9.c to /dest/caf\xe9.c"));
    QCOMPARE(w.dialogs.errors, QStringList());
    QCOMPARE(w.dialogs.unexpectedQuestions, 0);
    // The wildcard would also catch a temporary file left beside the saved one.
    QCOMPARE(QDir(w.folder.path()).entryList({"saved.log*"}, QDir::Files), QStringList{"saved.log"});
}

void WindowLogTest::failedSaveIsOneErrorAndLeavesNoFile()
{
    Window w;
    // A folder where the file would go: the file is written beside it, and cannot take
    // its place.
    const QString path = w.folder.path() + "/taken";
    // The inner folder keeps the target from being empty, and its survival is checked after the
    // failed save.
    QVERIFY(QDir().mkpath(path + "/inside"));
    w.dialogs.logFiles.push_back(path);
    w.form.SaveLog();
    QCOMPARE(w.dialogs.errors.size(), 1);
    QVERIFY2(w.dialogs.errors.front().startsWith("Cannot write file \"" + QDir::toNativeSeparators(path) + "\""),
             qPrintable(w.dialogs.errors.front()));
    QVERIFY(QFileInfo(path + "/inside").isDir());
    QCOMPARE(QDir(w.folder.path()).entryList({"taken*"}, QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"taken"});

    w.dialogs.logFiles.push_back(std::nullopt); // a cancel writes nothing and says nothing
    w.form.SaveLog();
    QCOMPARE(w.dialogs.errors.size(), 1);
}

void WindowLogTest::summaryComesIntoViewAfterTheUserScrolledUp()
{
    Window w;
    w.AppendLines(500);
    QVERIFY(w.LastLineInView());
    w.Log()->verticalScrollBar()->setValue(0); // scrolled up to read
    // Makes sure the 500 lines overflow the view; otherwise the last check would pass without any
    // scrolling.
    QVERIFY(!w.LastLineInView());
    w.Copy();
    QVERIFY2(w.form.LogText().endsWith("Copy done: 6 new"), qPrintable(w.form.LogText()));
    QVERIFY(w.LastLineInView());
}

void WindowLogTest::logScrollsAndCopiesDuringACopyAndNothingElseTakesInput()
{
    Window w;
    w.AppendLines(500);
    w.Log()->setFocus();
    // Atomic because the copy's thread polls it while the window's thread sets it.
    std::atomic<bool> released{false};
    w.form.SetCopyHookForTests([&](const CopyProgress&) {
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    bool progressShown = false;
    int scrolledTo = -1;
    QString copied;
    bool othersEnabled = true;
    const QString treeFind = QStringLiteral("FindBar");
    // Started before the copy, which blocks this function, and fired from the event loop that runs
    // meanwhile. The hook holds the copy until then, so it cannot finish first.
    QTimer::singleShot(900, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            progressShown = progressShown || (widget != &w.form && widget->isVisible());
        // Through the window system, as a user's keys come, past any modal window.
        QWindow* window = w.form.windowHandle();
        QTest::keyClick(window, Qt::Key_Home);
        QTest::keyClick(window, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
        // Lets the effects of the keys still in the queue happen before they are measured.
        QCoreApplication::processEvents();
        scrolledTo = w.Log()->verticalScrollBar()->value();
        copied = QApplication::clipboard()->text();
        for (const char* name : {"TreeView1", "Button1", "Button2", "Button3"})
            othersEnabled = othersEnabled && w.form.findChild<QWidget*>(QLatin1String(name))->isEnabled();
        // The window's own shortcut, the tree's find, does nothing.
        w.Tree()->clearFocus();
        // With neither pane focused, Ctrl+F is not taken by the log's own find.
        w.Log()->clearFocus();
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        // Last, so that everything above is observed while the copy is still held.
        released = true;
    });
    // Emptied so that text found later can only come from the Ctrl+C above.
    QApplication::clipboard()->clear();
    w.Copy();

    QVERIFY(progressShown);
    // Still -1 if the timer never ran, which fails here too.
    QVERIFY2(scrolledTo >= 0 && scrolledTo <= 1, qPrintable(QString::number(scrolledTo))); // from line 476 to the top
    QVERIFY2(copied.startsWith(QStringLiteral("Parsing ")), qPrintable(copied));           // a line at the top
    QVERIFY(!othersEnabled);
    QVERIFY(!w.form.findChild<QWidget*>(treeFind)->isVisible());
    for (const char* name : {"TreeView1", "Button1", "Button2", "Button3", "Memo1"})
        QVERIFY2(w.form.findChild<QWidget*>(QLatin1String(name))->isEnabled(), name);
    QVERIFY(w.form.LogText().endsWith("Copy done: 6 new"));
}

QTEST_MAIN(WindowLogTest)
#include "window_log_test.moc"
