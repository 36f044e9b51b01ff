#include "app/testing/check_box_geometry.h"
#include "app/unit1.h"
#include "cli/cli_app.h"
#include "tests/app/app_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace tarnwick;
using tarnwick::testing::AnsweringDialogs;

namespace {

using RowPath = QList<int>;
// Rows and what is done on each.
using Steps = QList<std::pair<RowPath, QString>>;

// The comment line after the heading of every saved selection.
const QByteArray kLegend =
    "# + a node and all below it, = the node alone, > only going there; each from the node before, .. going up\n";

// The demo project's rows in pre-order.
const QList<RowPath> kRows{{0}, {0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 2, 0}, {0, 0, 3}, {0, 0, 3, 0}};

struct Window {
    Window()
    {
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            qFatal("the window was never shown");
        project = testing::WriteDemoProject(folder.path());
        dialogs.projectFiles.push_back(project);
        form.Button1Click();
        Tree()->expandAll();
        Tree()->setFocus();
    }

    QTreeView* Tree() const { return form.findChild<QTreeView*>(QStringLiteral("TreeView1")); }

    QModelIndex Index(const RowPath& rows) const { return testing::IndexAt(form.Model(), rows); }

    // What each row's box shows: "x" checked, "~" partly, "." unchecked.
    QString Marks() const
    {
        QString marks;
        for (const RowPath& rows : kRows) {
            const auto state = Index(rows).data(Qt::CheckStateRole).value<Qt::CheckState>();
            marks += state == Qt::Checked ? 'x' : state == Qt::PartiallyChecked ? '~' : '.';
        }
        return marks;
    }

    // The stored states: only ever checked or not.
    QString Checks() const
    {
        QString states;
        form.Tree().ForEachPreOrder([&](NodeId node) { states += form.Tree().IsChecked(node) ? 'x' : '.'; });
        return states;
    }

    void ClickBox(const RowPath& rows)
    {
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, testing::CheckBoxRect(*Tree(), Index(rows)).center());
    }

    void Key(const RowPath& rows, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        Tree()->setCurrentIndex(Index(rows));
        QTest::keyClick(Tree(), key, modifiers);
    }

    QTemporaryDir folder;
    QString project;
    AnsweringDialogs dialogs;
    TForm1 form{dialogs};
};

// Each row on screen whose mark differs between before and after, and that no
// dataChanged covered: a row the view would go on showing with its old mark.
QStringList Unrepainted(const Window& w, const QString& before, const QSignalSpy& changes)
{
    const QString after = w.Marks();
    QStringList missed;
    for (qsizetype i = 0; i < kRows.size(); ++i) {
        const QModelIndex index = w.Index(kRows[i]);
        bool onScreen = true;
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            onScreen = onScreen && w.Tree()->isExpanded(up);
        if (before[i] == after[i] || !onScreen)
            continue;
        bool covered = false;
        for (const QList<QVariant>& change : changes) {
            const auto first = change.at(0).value<QModelIndex>();
            const auto last = change.at(1).value<QModelIndex>();
            covered = covered ||
                      (first.parent() == index.parent() && first.row() <= index.row() && index.row() <= last.row());
        }
        if (!covered)
            missed << testing::Outline(w.form.Model()).value(i);
    }
    return missed;
}

// tarnwick-cli run in this process; its stdout.
std::string Cli(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunCli(args, out, err);
    if (status != 0)
        qWarning("tarnwick-cli exited with %d: %s", status, err.str().c_str());
    return out.str();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class WindowTreeMenuTest : public QObject {
    Q_OBJECT

private slots:
    void partialMarksFollowClicks();
    void partialMarksUnderCollapsedBranches();
    void menuHoldsEveryActionWithItsShortcut();
    void menuOpensFromTheKeyboardAsFromTheMouse_data();
    void menuOpensFromTheKeyboardAsFromTheMouse();
    void projectShortcutsWorkWhereverTheFocusIs_data();
    void projectShortcutsWorkWhereverTheFocusIs();
    void branchShortcutsCheckAndUncheckWholeBranches();
    void expandAndCollapseAllBelow();
    void selectionRoundTripsThroughTheCli();
    void savedSelectionLoadsBackExactly_data();
    void savedSelectionLoadsBackExactly();
    void loadingReportsNamesThatMatchNothing();
    void loadingAnotherProjectsFileAsksAndCtrlZUndoesALoad();
};

void WindowTreeMenuTest::partialMarksFollowClicks()
{
    Window w;
    const QList<std::pair<RowPath, QString>> steps{
        // timer.c completes the first Widget.Timer; everything above it is partly checked.
        {{0, 0, 2, 0}, "~~..xx.."},
        // A click on a partial box checks the subtree, as on any unchecked box.
        {{0, 0}, "xxxxxxxx"},
        {{0, 0, 0}, "~~.xxxxx"},
        {{0, 0, 2}, "~~.x..xx"},
        {{0, 0, 1}, "~~....xx"},
        {{0, 0, 3, 0}, "........"},
    };
    for (const auto& [rows, marks] : steps) {
        const QString before = w.Marks();
        QSignalSpy changes(&w.form.Model(), &QAbstractItemModel::dataChanged);
        w.ClickBox(rows);
        QCOMPARE(w.Marks(), marks);
        QCOMPARE(w.Checks(), QString(marks).replace('~', '.')); // a partial mark is never stored
        QCOMPARE(Unrepainted(w, before, changes), QStringList());
    }
}

void WindowTreeMenuTest::partialMarksUnderCollapsedBranches()
{
    Window w;
    // The space bar on a node whose branch is then closed: its ancestors show the mark.
    w.Key({0, 0, 2, 0}, Qt::Key_Space);
    w.Tree()->collapse(w.Index({0, 0}));
    QCOMPARE(w.Marks(), QStringLiteral("~~..~x.."));

    // A click on the closed branch's box checks what is hidden below it; another clears it.
    QString before = w.Marks();
    QSignalSpy changes(&w.form.Model(), &QAbstractItemModel::dataChanged);
    w.ClickBox({0, 0});
    QCOMPARE(w.Marks(), QStringLiteral("xxxxxxxx"));
    QCOMPARE(Unrepainted(w, before, changes), QStringList());
    w.ClickBox({0, 0});
    QCOMPARE(w.Marks(), QStringLiteral("........"));

    // A check made inside the closed branch shows on it and above, and inside once opened.
    w.Tree()->expand(w.Index({0, 0}));
    w.Tree()->collapse(w.Index({0, 0, 3}));
    w.ClickBox({0, 0, 3});
    w.Tree()->collapse(w.Index({0, 0}));
    before = w.Marks();
    changes.clear();
    w.Key({0, 0}, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.Marks(), QStringLiteral("........"));
    QCOMPARE(Unrepainted(w, before, changes), QStringList());
    w.ClickBox({0});
    w.Tree()->expand(w.Index({0, 0}));
    w.ClickBox({0, 0, 3});
    QCOMPARE(w.Marks(), QStringLiteral("~~xxxx.."));
}

void WindowTreeMenuTest::menuHoldsEveryActionWithItsShortcut()
{
    Window w;
    QStringList items;
    for (const QAction* action : w.Tree()->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text() + " " + action->shortcut().toString());
    QCOMPARE(items, (QStringList{"Check this branch Ctrl+K", "Uncheck this branch Ctrl+Shift+K", "-",
                                 "Expand all below Ctrl+Right", "Collapse all below Ctrl+Left", "-",
                                 "Go to next missing file F8", "Go to previous missing file Shift+F8", "-",
                                 "Save selection… Ctrl+S", "Load selection… Ctrl+L", "Undo load selection Ctrl+Z", "-",
                                 "Preview copy… Ctrl+P", "Copy to archive… Ctrl+E"}));
    QCOMPARE(w.Tree()->contextMenuPolicy(), Qt::CustomContextMenu);
}

void WindowTreeMenuTest::projectShortcutsWorkWhereverTheFocusIs_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("asked"); // the question the key leads to
    for (const char* focus : {"TreeView1", "Memo1", "Button1", "Button3"}) {
        QTest::addRow("Ctrl+S on %s", focus) << focus << int(Qt::Key_S) << "selection file";
        QTest::addRow("Ctrl+L on %s", focus) << focus << int(Qt::Key_L) << "selection file";
        QTest::addRow("Ctrl+P on %s", focus) << focus << int(Qt::Key_P) << "folder";
        QTest::addRow("Ctrl+E on %s", focus) << focus << int(Qt::Key_E) << "archive";
    }
}

void WindowTreeMenuTest::projectShortcutsWorkWhereverTheFocusIs()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, asked);
    Window w;
    w.form.activateWindow();
    QTRY_VERIFY(w.form.isActiveWindow());
    auto* widget = w.form.findChild<QWidget*>(focus);
    widget->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), widget);
    // Each question is cancelled: only whether it was asked counts here.
    w.dialogs.selectionFiles.push_back(std::nullopt);
    w.dialogs.folders.push_back(std::nullopt);
    w.dialogs.archiveFiles.push_back(std::nullopt);
    QTest::keyClick(widget, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(w.dialogs.archiveFiles.empty(), asked == "archive");
    QCOMPARE(w.dialogs.selectionFiles.empty(), asked == "selection file");
    QCOMPARE(w.dialogs.folders.empty(), asked == "folder");
    QCOMPARE(w.dialogs.unexpectedQuestions, 0);
}

void WindowTreeMenuTest::menuOpensFromTheKeyboardAsFromTheMouse_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("right click") << "right click";
    QTest::newRow("Shift+F10") << "Shift+F10";
    QTest::newRow("Menu key") << "Menu";
}

void WindowTreeMenuTest::menuOpensFromTheKeyboardAsFromTheMouse()
{
    QFETCH(QString, how);
    Window w;
    const QModelIndex timer = w.Index({0, 0, 2});
    const QRect row = w.Tree()->visualRect(timer);
    // Answered, once the menu is up, with what it shows, and closed.
    QRect menuAt;
    QStringList enabled;
    QTimer answer;
    answer.setSingleShot(true);
    connect(&answer, &QTimer::timeout, this, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            menuAt = menu->geometry();
            for (const QAction* action : menu->actions())
                if (action->isEnabled() && !action->isSeparator())
                    enabled << action->text();
            menu->close();
        }
    });
    answer.start(0);

    if (how == "right click") {
        w.Tree()->setCurrentIndex(w.Index({0}));
        // Through the window, where Qt makes a context menu event of a right click.
        const QPoint at = w.Tree()->viewport()->mapTo(&w.form, row.center());
        QTest::mouseClick(w.form.windowHandle(), Qt::RightButton, {}, at);
    } else {
        w.Key({0, 0, 2}, how == "Menu" ? Qt::Key_Menu : Qt::Key_F10,
              how == "Menu" ? Qt::NoModifier : Qt::ShiftModifier);
    }

    QVERIFY2(!menuAt.isNull(), "no menu");
    QCOMPARE(w.Tree()->currentIndex(), QModelIndex(timer));
    QCOMPARE(enabled.size(), 11); // all of them: there is a current node
    // At the node, not somewhere else on the screen.
    const QRect rowOnScreen(w.Tree()->viewport()->mapToGlobal(row.topLeft()), row.size());
    QVERIFY2(rowOnScreen.adjusted(0, 0, 0, 1).contains(menuAt.topLeft()),
             qPrintable(QStringLiteral("menu at %1,%2; row from %3,%4 to %5,%6")
                            .arg(menuAt.left())
                            .arg(menuAt.top())
                            .arg(rowOnScreen.left())
                            .arg(rowOnScreen.top())
                            .arg(rowOnScreen.right())
                            .arg(rowOnScreen.bottom())));
}

void WindowTreeMenuTest::branchShortcutsCheckAndUncheckWholeBranches()
{
    Window w;
    // The space bar leaves Widget.Core checked over unchecked children; Check this branch
    // makes the branch whole, which a click on its checked box would not.
    w.Key({0, 0}, Qt::Key_Space);
    QCOMPARE(w.Checks(), QStringLiteral(".x......"));
    w.Key({0, 0}, Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(w.Checks(), QStringLiteral("xxxxxxxx"));
    w.Key({0, 0, 3}, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.Marks(), QStringLiteral("~~xxxx.."));
    // Unchecking an unchecked node still clears what is checked below it.
    w.Key({0, 0, 1}, Qt::Key_Space);
    w.Key({0, 0, 2}, Qt::Key_Space);
    QCOMPARE(w.Checks(), QStringLiteral("..x..x.."));
    w.Key({0}, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.Marks(), QStringLiteral("........"));
    QCOMPARE(w.dialogs.errors, QStringList());
}

void WindowTreeMenuTest::expandAndCollapseAllBelow()
{
    Window w;
    const auto expanded = [&w] {
        QString flags;
        for (const RowPath& rows : {RowPath{0}, RowPath{0, 0}, RowPath{0, 0, 2}, RowPath{0, 0, 3}})
            flags += w.Tree()->isExpanded(w.Index(rows)) ? 'o' : '-';
        return flags;
    };
    QCOMPARE(expanded(), QStringLiteral("oooo"));
    w.Key({0, 0}, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(expanded(), QStringLiteral("o---"));
    // Opening it again with a plain expand shows one level: nothing below stayed open.
    w.Tree()->expand(w.Index({0, 0}));
    QCOMPARE(expanded(), QStringLiteral("oo--"));
    w.Key({0}, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(expanded(), QStringLiteral("----"));
    w.Key({0}, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(expanded(), QStringLiteral("oooo"));
    w.Key({0}, Qt::Key_Left, Qt::ControlModifier);
    w.Key({0}, Qt::Key_Asterisk);
    QCOMPARE(expanded(), QStringLiteral("oooo"));
    // The rows below are laid out, not only marked as open.
    QVERIFY(w.Tree()->visualRect(w.Index({0, 0, 3, 0})).isValid());
}

// The check states tarnwick-cli tree prints, "x" or "." per node in pre-order.
QString CliChecks(const std::vector<std::string>& args)
{
    QString checks;
    for (const QString& line : QString::fromStdString(Cli(args)).split('\n', Qt::SkipEmptyParts))
        checks += line.contains("[x]") ? 'x' : '.';
    return checks;
}

void WindowTreeMenuTest::selectionRoundTripsThroughTheCli()
{
    Window w;
    w.ClickBox({0, 0, 0});
    w.ClickBox({0, 0, 1});
    const QString saved = w.folder.filePath("window.txt");
    w.dialogs.selectionFiles.push_back(saved);
    w.Key({0}, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadAll(saved),
             QByteArray("# tarnwick selection 2\n") + kLegend + "+ Demo.veb/Widget.Core/widget.c\n+ ../widget.h\n");
    // The CLI replays it to the same states and writes the same file.
    const std::string project = w.project.toStdString();
    QCOMPARE(CliChecks({"tree", project, "--checks-from", saved.toStdString()}), w.Checks());
    QCOMPARE(QByteArray::fromStdString(Cli({"tree", project, "--checks-from", saved.toStdString(), "--checked"})),
             ReadAll(saved));

    // And back: a selection made by the CLI loads into the window, replacing its own.
    // Both Widget.Timer nodes share the name, so it checks both.
    const std::vector<std::string> cliSelection{"tree", project, "--check", "Demo.veb/Widget.Core/Widget.Timer"};
    const QString fromCli = w.folder.filePath("cli.txt");
    QFile out(fromCli);
    QVERIFY(out.open(QIODevice::WriteOnly));
    std::vector<std::string> checked = cliSelection;
    checked.push_back("--checked");
    out.write(QByteArray::fromStdString(Cli(checked)));
    out.close();
    w.dialogs.selectionFiles.push_back(fromCli);
    QSignalSpy changes(&w.form.Model(), &QAbstractItemModel::dataChanged);
    const QString before = w.Marks();
    w.Key({0}, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(w.Marks(), QStringLiteral("~~..xxxx"));
    QCOMPARE(Unrepainted(w, before, changes), QStringList());
    QCOMPARE(w.Checks(), CliChecks(cliSelection));
    QCOMPARE(w.dialogs.errors, QStringList());
    QCOMPARE(w.dialogs.unexpectedQuestions, 0);
}

void WindowTreeMenuTest::savedSelectionLoadsBackExactly_data()
{
    // Each step: the row, and what is done there: "click", "space", "check" or "uncheck"
    // (the branch items, through their shortcuts).
    QTest::addColumn<Steps>("steps");
    // Widget.Core alone: saved and loaded, its files stay unchecked, so a copy stays one file.
    QTest::newRow("space bar on a component") << Steps{{{0, 0}, "space"}};
    QTest::newRow("clicks") << Steps{{{0, 0, 0}, "click"}, {{0, 0, 3}, "click"}};
    QTest::newRow("space bar below a click") << Steps{{{0}, "click"}, {{0, 0, 2, 0}, "space"}, {{0, 0}, "space"}};
    QTest::newRow("branch items") << Steps{{{0, 0}, "check"}, {{0, 0, 2}, "uncheck"}, {{0, 0, 1}, "space"}};
}

void WindowTreeMenuTest::savedSelectionLoadsBackExactly()
{
    QFETCH(Steps, steps);
    Window w;
    for (const auto& [rows, action] : steps) {
        if (action == "click")
            w.ClickBox(rows);
        else if (action == "space")
            w.Key(rows, Qt::Key_Space);
        else
            w.Key(rows, Qt::Key_K, action == "check" ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
    }
    const QString checks = w.Checks();
    const QString marks = w.Marks();
    const QString file = w.folder.filePath("saved.txt");
    w.dialogs.selectionFiles.push_back(file);
    w.Key({0}, Qt::Key_S, Qt::ControlModifier);
    // Something else in between, which the load replaces.
    w.ClickBox({0});
    w.dialogs.selectionFiles.push_back(file);
    QSignalSpy changes(&w.form.Model(), &QAbstractItemModel::dataChanged);
    const QString before = w.Marks();
    w.Key({0}, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(w.Checks(), checks);
    QCOMPARE(w.Marks(), marks);
    QCOMPARE(Unrepainted(w, before, changes), QStringList());
    QCOMPARE(w.dialogs.errors, QStringList());
    // The command line reads it to the same states.
    QCOMPARE(CliChecks({"tree", w.project.toStdString(), "--checks-from", file.toStdString()}), checks);
}

void WindowTreeMenuTest::loadingAnotherProjectsFileAsksAndCtrlZUndoesALoad()
{
    Window w;
    w.ClickBox({0, 0, 0});
    w.Key({0, 0, 3, 0}, Qt::Key_Space);
    const QString checks = w.Checks();
    const QString marks = w.Marks();
    const QString other = w.folder.filePath("other.txt");
    QFile out(other);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("# tarnwick selection 2\n+ Other.veb\n");
    out.close();

    // No: nothing changes.
    w.dialogs.selectionFiles.push_back(other);
    w.dialogs.confirmations.push_back(false);
    w.Key({0}, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(w.dialogs.questions.size(), 1);
    QVERIFY2(w.dialogs.questions.front().contains(QStringLiteral("saved for the project Other.veb, not for Demo.veb")),
             qPrintable(w.dialogs.questions.front()));
    QCOMPARE(w.Checks(), checks);
    QVERIFY(w.dialogs.warnings.isEmpty());

    // Yes: the selection is replaced, and the warning says whose file it was.
    w.dialogs.selectionFiles.push_back(other);
    w.dialogs.confirmations.push_back(true);
    w.Key({0}, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(w.Checks(), QStringLiteral("........"));
    QCOMPARE(w.dialogs.warnings.size(), 1);
    QVERIFY2(w.dialogs.warnings.front().endsWith(QStringLiteral("The file was saved for another project, Other.veb.")),
             qPrintable(w.dialogs.warnings.front()));

    // Ctrl+Z, wherever the focus is, brings the states back exactly, once.
    QWidget* log = w.form.findChild<QWidget*>(QStringLiteral("Memo1"));
    w.form.activateWindow();
    QTRY_VERIFY(w.form.isActiveWindow());
    log->setFocus();
    QTest::keyClick(log, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.Checks(), checks);
    QCOMPARE(w.Marks(), marks);
    w.ClickBox({0});
    const QString after = w.Checks();
    QTest::keyClick(log, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.Checks(), after);

    // A file of this project is loaded without a question.
    const QString own = w.folder.filePath("own.txt");
    w.dialogs.selectionFiles.push_back(own);
    w.Key({0}, Qt::Key_S, Qt::ControlModifier);
    w.dialogs.selectionFiles.push_back(own);
    w.Key({0}, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(w.dialogs.questions.size(), 2);
    QCOMPARE(w.dialogs.unexpectedQuestions, 0);
}

void WindowTreeMenuTest::loadingReportsNamesThatMatchNothing()
{
    Window w;
    w.ClickBox({0, 0, 0});
    const QString file = w.folder.filePath("stale.txt");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("# kept from an older project\nDemo.veb/Widget.Core/gone.c\nDemo.veb/Widget.Core/widget.h\nOld.veb\n");
    out.close();

    w.dialogs.selectionFiles.push_back(file);
    w.Key({0}, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(w.Checks(), QStringLiteral("...x...."));
    // A warning, not an error: the rest of the file was applied.
    QCOMPARE(w.dialogs.warnings,
             QStringList{"2 names in " + QDir::toNativeSeparators(file) + " matched no node, the first: Demo.veb/Widget.Core/gone.c"});
    QCOMPARE(w.dialogs.errors, QStringList());

    // A saved line is told by its number too, as its path starts from the line before.
    const QString saved = w.folder.filePath("saved.txt");
    QFile savedOut(saved);
    QVERIFY(savedOut.open(QIODevice::WriteOnly));
    savedOut.write("# tarnwick selection 2\n= Demo.veb/Widget.Core/gone.c\n+ ../widget.h\n");
    savedOut.close();
    w.dialogs.selectionFiles.push_back(saved);
    w.Key({0}, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(w.Checks(), QStringLiteral("...x...."));
    QCOMPARE(w.dialogs.warnings.size(), 2);
    QCOMPARE(w.dialogs.warnings.back(),
             "1 name in " + QDir::toNativeSeparators(saved) + " matched no node, the first: = Demo.veb/Widget.Core/gone.c (line 2)");

    // A file that cannot be read changes nothing, nor does a named pipe, which would wait
    // for a writer for ever; a cancel asks nothing more.
    QStringList unreadable{w.folder.filePath("none.txt")};
#ifndef _WIN32
    const QString pipe = w.folder.filePath("pipe");
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    unreadable << pipe;
#endif
    QStringList errors;
    for (const QString& file : unreadable) {
        w.dialogs.selectionFiles.push_back(file);
        errors << "cannot read " + QDir::toNativeSeparators(file);
    }
    w.dialogs.selectionFiles.push_back(std::nullopt);
    for (int i = 0; i <= unreadable.size(); ++i)
        w.Key({0}, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(w.Checks(), QStringLiteral("...x...."));
    QCOMPARE(w.dialogs.errors, errors);
    QCOMPARE(w.dialogs.warnings.size(), 2);
}

QTEST_MAIN(WindowTreeMenuTest)
#include "window_tree_menu_test.moc"
