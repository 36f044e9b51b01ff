/*
 * Drives the main window, TForm1, as a user would: opening a project, ticking boxes in its tree,
 * copying the ticked files and reading the log. Window joins the form with dialogs that answer
 * from what a test pushed beforehand, so the answer has to be there before the click that asks for
 * it. Nodes are named by their row at each level, and the ticks are read as one string in
 * pre-order, so a single comparison covers the whole tree. For cancelled and failed steps the
 * tests note the log or start a signal spy first and then check that the old state is still there.
 */
#include "app/log_view.h"
#include "app/testing/check_box_geometry.h"
#include "app/unit1.h"
#include "tests/app/app_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace tarnwick;
using tarnwick::testing::AnsweringDialogs;

namespace {

using RowPath = QList<int>;

// Where in a row a click lands.
enum class Where { Box, Label, ExpandButton, EmptySpace };

// The window under test with the dialogs that answer for the user.
struct Window {
    // Declared before the form, which is given a reference to it: members are built in this order
    // and destroyed in reverse, so the dialogs are there for the form's whole life.
    AnsweringDialogs dialogs;
    TForm1 form{dialogs};

    // The controls are found by object name, so renaming one in the form makes these return null.
    QTreeView* Tree() const { return form.findChild<QTreeView*>(QStringLiteral("TreeView1")); }
    LogView* Log() const { return form.findChild<LogView*>(QStringLiteral("Memo1")); }
    QPushButton* Button(const char* name) const { return form.findChild<QPushButton*>(QLatin1String(name)); }
    QStringList LogLines() const { return form.LogText().split('\n'); }

    // A QVERIFY that fails in a helper records the failure but returns from the helper alone; the
    // test's own body goes on from there. The same holds for the checks in Open() and Click().
    void Show()
    {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

    // Opens project through the open button, as the user would.
    void Open(const QString& project)
    {
        // Queued first, because the click asks for the file at once. The wait after it lets the
        // search for missing files finish, so that its line is in the log before a test compares
        // the text.
        dialogs.projectFiles.push_back(project);
        QTest::mouseClick(Button("Button1"), Qt::LeftButton);
        // The look for missing files ends with a line in the log.
        QTRY_VERIFY(form.Marks().Done());
    }

    // {0, 0, 1} means the first row at the top, its first child, and that child's second child.
    QModelIndex Index(const RowPath& rows) const { return testing::IndexAt(form.Model(), rows); }

    // The check states in pre-order, "x" checked and "." unchecked.
    QString Checks() const
    {
        QString states;
        // Each position stands for the same place in the outline: in "..x....." the ticked node is
        // the third of kDemoOutline, widget.c.
        form.Tree().ForEachPreOrder([&](NodeId node) { states += form.Tree().IsChecked(node) ? 'x' : '.'; });
        return states;
    }

    QStringList Outline() const { return testing::Outline(form.Model()); }

    // Works out a point from the row's rectangle and the check box in it and clicks there. The row
    // must be visible, so its parents have to be expanded first.
    void Click(const QModelIndex& index, Where where)
    {
        QTreeView* view = Tree();
        const QRect box = testing::CheckBoxRect(*view, index);
        const QRect row = view->visualRect(index);
        QPoint point;
        switch (where) {
        case Where::Box:
            point = box.center();
            break;
        case Where::Label:
            // Far enough right of the box to miss it; the check that follows makes sure the point
            // has not left a short row.
            point = QPoint(box.right() + 12, row.center().y());
            QVERIFY(row.contains(point));
            break;
        case Where::ExpandButton:
            // The row's rectangle starts to the right of its indentation, where the expand button
            // is drawn. With an indentation of 19 the click lands 9 pixels to the left of it.
            point = QPoint(row.left() - view->indentation() / 2, row.center().y());
            break;
        case Where::EmptySpace:
            // Near the bottom of the viewport, where no row may reach; a larger project or a
            // smaller window would fail the check. The index is then used only to find a box to
            // stay clear of.
            point = QPoint(view->viewport()->width() / 2, view->viewport()->height() - 4);
            QVERIFY(!view->indexAt(point).isValid());
            break;
        }
        // Guards the tests that expect no tick to change: a click that hit the box by chance would
        // prove nothing.
        QVERIFY(where == Where::Box || !box.contains(point));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
    }
};

// Each entry is a node's depth and its name, in pre-order. Widget.Timer is there twice, as two
// separate nodes, each with a timer.c of its own.
const QStringList kDemoOutline{"0 Demo.veb",     "1 Widget.Core", "2 widget.c",     "2 widget.h",
                               "2 Widget.Timer", "3 timer.c",     "2 Widget.Timer", "3 timer.c"};

} // namespace

// Needed for using the enum in a data column; it stands outside the unnamed namespace because the
// macro requires it.
Q_DECLARE_METATYPE(Where)

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startsEmpty();
    void isLaidOutInPixels_data();
    void isLaidOutInPixels();
    void looksAsLaidOut();
    void treeAndLogGrowWithTheWindow_data();
    void treeAndLogGrowWithTheWindow();
    void fitsTheScreen();
    void tabsInLayoutOrder();
    void opensTheChosenProject();
    void cancelledOpenChangesNothing();
    void failedOpenKeepsTheOldTree_data();
    void failedOpenKeepsTheOldTree();
    void secondOpenReplacesTheTree();
    void captionFollowsTheSelection_data();
    void captionFollowsTheSelection();
    void clickInTheTree_data();
    void clickInTheTree();
    void clicksOneAfterAnother();
    void spaceBarFlipsTheSelectedNodeAlone();
    void copyTo_data();
    void copyTo();
    void logIsCopiedAsText();
    void aboutShowsTheAboutBoxEachTime();
    void formDestroyReleasesTreeAndTable();
};

void MainWindowTest::startsEmpty()
{
    Window w;
    QCOMPARE(w.form.windowTitle(), QStringLiteral("TARNWICK"));
    QCOMPARE(w.form.LogText(), QStringLiteral("Log"));
    // The log does not start out blank: its one line is the word "Log", which the expected logs
    // below therefore begin with.
    QCOMPARE(w.Log()->Lines().Size(), size_t{1});
    QCOMPARE(w.form.Model().rowCount(), 0);
    QVERIFY(w.form.Tree().Empty());
    QVERIFY(w.form.CIFFiles.empty());
    QVERIFY(w.form.Model().CheckBoxes());
    QCOMPARE(w.dialogs.unexpectedQuestions, 0);
}

void MainWindowTest::isLaidOutInPixels_data()
{
    // The rectangles are relative to the parent named in the second column, so the buttons'
    // positions count from the corner of GroupBox2 and not from the form's.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("inside");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    QTest::newRow("TreeView1") << "TreeView1"
                               << "TForm1" << QRect(8, 8, 401, 497) << "";
    QTest::newRow("GroupBox2") << "GroupBox2"
                               << "TForm1" << QRect(415, 8, 250, 105) << "Operation";
    QTest::newRow("Button1") << "Button1"
                             << "GroupBox2" << QRect(16, 16, 145, 33) << "Open a VEB File";
    QTest::newRow("Button2") << "Button2"
                             << "GroupBox2" << QRect(16, 55, 145, 33) << "Copy To ...";
    QTest::newRow("Button3") << "Button3"
                             << "GroupBox2" << QRect(167, 16, 74, 72) << "About";
    QTest::newRow("Memo1") << "Memo1"
                           << "TForm1" << QRect(415, 119, 250, 386) << "Log";
}

void MainWindowTest::isLaidOutInPixels()
{
    QFETCH(QString, name);
    QFETCH(QString, inside);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    Window w;
    w.Show();
    auto* widget = w.form.findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->parentWidget()->objectName(), inside);
    QCOMPARE(widget->geometry(), geometry);
    // The text is found differently for each kind of control. The tree fits none of the branches,
    // so its empty text is not compared.
    if (auto* button = qobject_cast<QPushButton*>(widget))
        QCOMPARE(button->text(), text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        QCOMPARE(group->title(), text);
    else if (auto* log = qobject_cast<LogView*>(widget))
        QCOMPARE(log->Text(), text);
}

void MainWindowTest::looksAsLaidOut()
{
    Window w;
    w.Show();
    // The starting size is also the smallest one, while the largest is Qt's own limit, so the
    // window can grow but not shrink.
    QCOMPARE(w.form.size(), QSize(675, 515));
    QCOMPARE(w.form.minimumSize(), QSize(675, 515));
    QCOMPARE(w.form.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QVERIFY(w.form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(w.form.windowFlags() & Qt::WindowMaximizeButtonHint);
    for (const int size : {16, 32, 48, 64, 128})
        QVERIFY2(w.form.windowIcon().availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));

    // Without Tahoma the family falls back to the system's general font; the size of 8 points
    // holds in both cases.
    const QString family = QFontDatabase::hasFamily("Tahoma")
                               ? QStringLiteral("Tahoma")
                               : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    for (QWidget* control : {static_cast<QWidget*>(w.Tree()), static_cast<QWidget*>(w.Log()),
                             static_cast<QWidget*>(w.Button("Button1"))}) {
        QCOMPARE(control->font().family(), family);
        QCOMPARE(control->font().pointSize(), 8);
    }

    QTreeView* tree = w.Tree();
    QCOMPARE(tree->indentation(), 19);
    QVERIFY(tree->rootIsDecorated());
    QVERIFY(tree->uniformRowHeights());
    QCOMPARE(w.Log()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(w.Log()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // An ampersand in a button's text would make the next letter a keyboard shortcut and underline
    // it.
    for (const char* button : {"Button1", "Button2", "Button3"})
        QVERIFY(!w.Button(button)->text().contains('&'));
}

void MainWindowTest::treeAndLogGrowWithTheWindow_data()
{
    // The sizes are at least 675 by 515 in both directions, since the form refuses to go smaller.
    QTest::addColumn<QSize>("size");
    QTest::newRow("wider") << QSize(975, 515);
    QTest::newRow("higher") << QSize(675, 800);
    QTest::newRow("both") << QSize(1200, 900);
}

void MainWindowTest::treeAndLogGrowWithTheWindow()
{
    QFETCH(QSize, size);
    Window w;
    w.Show();
    const auto place = [&](const char* name) { return w.form.findChild<QWidget*>(QLatin1String(name))->geometry(); };
    w.form.resize(size);
    // Checked first, because a window system that refused the size would make all the figures
    // below wrong for another reason.
    QCOMPARE(w.form.size(), size);
    const QRect tree = place("TreeView1");
    const QRect group = place("GroupBox2");
    const QRect log = place("Memo1");
    // What the window gained over the form's own size; either may be 0. The expected places are
    // the original ones plus these.
    const int wider = size.width() - 675;
    const int higher = size.height() - 515;
    // The margins and the gaps stay; the "Operation" box stays top right, as it was.
    QCOMPARE(tree.topLeft(), QPoint(8, 8));
    QCOMPARE(group, QRect(415 + wider, 8, 250, 105));
    QCOMPARE(log.top(), 119);
    // QRect::right() is the last column inside, so 1 is added to step out of the tree before the
    // gap of 6. At the original size that is 408 + 1 + 6 = 415.
    QCOMPARE(log.left(), tree.right() + 1 + 6);
    QCOMPARE(log.right(), size.width() - 1 - 10);
    // Tree and log take the whole gain in height, so both still end at the same line: 8 + 497 and
    // 119 + 386 are both 505.
    QCOMPARE(tree.height(), 497 + higher);
    QCOMPARE(log.height(), 386 + higher);
    // The log, whose lines hold two paths each, gets two thirds of the extra width.
    QCOMPARE(tree.width(), 401 + wider / 3);
    // At 975 wide the gain is 300: the tree gets 100 and becomes 501, the log gets 200 and becomes
    // 450. The log's share is what the tree leaves, so a gain that 3 does not divide loses no
    // pixel: 50 splits into 16 and 34.
    QCOMPARE(log.width(), 250 + wider - wider / 3);

    // Back at the form's size, everything is where the form put it.
    w.form.resize(675, 515);
    QCOMPARE(place("TreeView1"), QRect(8, 8, 401, 497));
    QCOMPARE(place("GroupBox2"), QRect(415, 8, 250, 105));
    QCOMPARE(place("Memo1"), QRect(415, 119, 250, 386));
}

// Run also with a scale factor at which the form is larger than the screen.
void MainWindowTest::fitsTheScreen()
{
    Window w;
    w.Show();
    const QRect available = w.form.screen()->availableGeometry();
    // The title bar and borders, which take room on the screen but are not part of the form's
    // size. They are known only once the window is shown.
    const QSize frame = w.form.frameGeometry().size() - w.form.size();
    // Cuts width and height separately. With 800 by 480 available and a frame of 2 by 30, the room
    // is 798 by 450, so the form should be 675 by 450.
    const QSize form = QSize(675, 515).boundedTo(available.size() - frame);
    QCOMPARE(w.form.minimumSize(), form);
    QCOMPARE(w.form.size(), form);
    // The frame counts as well: its title bar must not be pushed off the screen.
    QVERIFY2(available.contains(w.form.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                        .arg(w.form.frameGeometry().x())
                                                                        .arg(w.form.frameGeometry().y())
                                                                        .arg(w.form.width())
                                                                        .arg(w.form.height())));
    // The controls still fit in it, the log under the "Operation" box.
    for (const char* name : {"TreeView1", "GroupBox2", "Memo1"}) {
        const QRect place = w.form.findChild<QWidget*>(QLatin1String(name))->geometry();
        QVERIFY2(w.form.rect().contains(place), name);
    }
    // And it grows from there.
    w.form.resize(form + QSize(50, 50));
    QCOMPARE(w.form.size(), form + QSize(50, 50));
}

void MainWindowTest::tabsInLayoutOrder()
{
    Window w;
    const QList<QWidget*> stops{w.Tree(), w.Button("Button1"), w.Button("Button2"), w.Button("Button3"), w.Log()};
    QList<QWidget*> order;
    QWidget* widget = w.Tree();
    // The focus chain is a ring, so following it from the tree comes back to the tree. Other
    // widgets on the way, such as the form itself, are passed over, and what is left is the order
    // in which Tab reaches the controls.
    do {
        if (stops.contains(widget))
            order.append(widget);
        widget = widget->nextInFocusChain();
    } while (widget != w.Tree());
    QCOMPARE(order, stops);
}

void MainWindowTest::opensTheChosenProject()
{
    QTemporaryDir folder;
    const QString project = testing::WriteDemoProject(folder.path());
    Window w;
    w.Show();
    // Set up before the project is opened, so that it counts the resets of that open alone.
    QSignalSpy resets(&w.form.Model(), &QAbstractItemModel::modelReset);

    w.Open(project);

    QCOMPARE(w.dialogs.errors, QStringList());
    // The project is logged with its full path in the platform's separators, the components as the
    // project file writes them, with backslashes on any platform.
    QCOMPARE(w.LogLines(),
             (QStringList{"Log", "Parsing " + QDir::toNativeSeparators(project), "Parsing Core\\Widget.cif", "Parsing Core\\Timer.cif",
                          "0 sources missing"}));
    QCOMPARE(w.Outline(), kDemoOutline);
    // The new tree has to reach the view in one reset and not in several partial ones.
    QCOMPARE(resets.count(), 1);
    // Two entries although the outline has three component nodes: both Widget.Timer nodes come
    // from the same Timer.cif.
    QCOMPARE(w.form.CIFFiles.size(), size_t{2});
    // The project's row is opened for the user, the component below it is left closed.
    QVERIFY(w.Tree()->isExpanded(w.Index({0})));
    QVERIFY(!w.Tree()->isExpanded(w.Index({0, 0})));
    QCOMPARE(w.Index({0}).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    QCOMPARE(w.Checks(), QStringLiteral("........"));
    // Opening selects nothing that would rename the window, so the caption is still the starting
    // one.
    QCOMPARE(w.form.windowTitle(), QStringLiteral("TARNWICK"));
}

void MainWindowTest::cancelledOpenChangesNothing()
{
    QTemporaryDir folder;
    Window w;
    // An empty optional stands for a chooser closed without a choice. The button's handler is
    // called directly, because Window::Open() would queue a file.
    w.dialogs.projectFiles.push_back(std::nullopt);
    w.form.Button1Click();
    QCOMPARE(w.LogLines(), QStringList{"Log"});
    QVERIFY(w.form.Tree().Empty());

    w.Open(testing::WriteDemoProject(folder.path()));
    // Cancelled a second time, now with a project open. Log, tree and table must all outlive it,
    // and no reset may reach the view.
    const QStringList log = w.LogLines();
    QSignalSpy resets(&w.form.Model(), &QAbstractItemModel::modelReset);
    w.dialogs.projectFiles.push_back(std::nullopt);
    w.form.Button1Click();

    QCOMPARE(w.LogLines(), log);
    QCOMPARE(w.Outline(), kDemoOutline);
    QCOMPARE(w.form.CIFFiles.size(), size_t{2});
    QCOMPARE(resets.count(), 0);
    QCOMPARE(w.dialogs.errors, QStringList());
    QCOMPARE(w.dialogs.unexpectedQuestions, 0);
}

void MainWindowTest::failedOpenKeepsTheOldTree_data()
{
    // An empty but non-null text would still be written; QByteArray() is null and leaves the path
    // without a file.
    QTest::addColumn<QString>("project");         // relative to the fixture folder
    QTest::addColumn<QByteArray>("projectText");  // written unless null
    QTest::addColumn<QStringList>("newLogLines"); // "{project}" stands for its full path
    QTest::addColumn<QString>("missing");         // the file the message names

    // No new line is expected in the log, so the file must be opened before "Parsing" is logged
    // for it.
    QTest::newRow("project file missing") << "Gone.veb" << QByteArray() << QStringList() << "Gone.veb";
    // Fails halfway: the project and its first component are read and logged before the second
    // component turns out not to exist. The log keeps those two lines, while the tree and its
    // ticks must not show any of it.
    QTest::newRow("component file missing")
        << "Broken.veb"
        << QByteArray("[PROJECT]\r\n[FILES]\r\n\"Core\\Widget.cif\" = \"1\"\r\n\"Lost.cif\" = \"1\"\r\n")
        << QStringList{"Parsing {project}", "Parsing Core\\Widget.cif"} << "Lost.cif";
    // The path exists but cannot be read as a file; the test makes the folder itself.
    QTest::newRow("project path is a folder") << "Folder.veb" << QByteArray() << QStringList() << "Folder.veb";
}

void MainWindowTest::failedOpenKeepsTheOldTree()
{
    QFETCH(QString, project);
    QFETCH(QByteArray, projectText);
    QFETCH(QStringList, newLogLines);
    QFETCH(QString, missing);
    QTemporaryDir folder;
    const QString path = folder.filePath(project);
    if (!projectText.isNull())
        testing::WriteFile(path, projectText);
    if (project == "Folder.veb")
        QVERIFY(QDir(folder.path()).mkdir(project));
    Window w;
    w.Show();
    w.Open(testing::WriteDemoProject(folder.path()));
    // Ticks the old tree through its only component. If the failed open built the tree again, the
    // outline would look the same but the ticks would be gone.
    w.Click(w.Index({0, 0}), Where::Box);
    const QStringList log = w.LogLines();
    QSignalSpy resets(&w.form.Model(), &QAbstractItemModel::modelReset);

    w.Open(path);

    // Checked before front() is used, which needs at least one error in the list.
    QCOMPARE(w.dialogs.errors.size(), 1);
    QVERIFY2(w.dialogs.errors.front().startsWith("Cannot open file"), qPrintable(w.dialogs.errors.front()));
    QVERIFY2(w.dialogs.errors.front().contains(missing), qPrintable(w.dialogs.errors.front()));
    // The log from before the failed open with the new lines added, so old lines that were changed
    // or cleared would show as well.
    QStringList expected = log;
    for (const QString& line : newLogLines)
        expected << QString(line).replace("{project}", QDir::toNativeSeparators(path));
    QCOMPARE(w.LogLines(), expected);
    QCOMPARE(w.Outline(), kDemoOutline);
    QCOMPARE(w.Checks(), QStringLiteral("xxxxxxxx"));
    QCOMPARE(resets.count(), 0);

    // The window goes on: the next open works.
    w.Open(folder.filePath("Demo.veb"));
    // Still the one error from before. The ticks are gone this time, which shows that the tree
    // really was replaced.
    QCOMPARE(w.dialogs.errors.size(), 1);
    QCOMPARE(w.Checks(), QStringLiteral("........"));
}

void MainWindowTest::secondOpenReplacesTheTree()
{
    QTemporaryDir demo;
    QTemporaryDir other;
    Window w;
    w.Show();
    const QString first = testing::WriteDemoProject(demo.path());
    w.Open(first);
    // Ticks the whole first project, so that ticks carried over to the second would be seen.
    w.Click(w.Index({0}), Where::Box);
    QCOMPARE(w.Checks(), QStringLiteral("xxxxxxxx"));
    QSignalSpy resets(&w.form.Model(), &QAbstractItemModel::modelReset);

    const QString second = testing::WriteOtherProject(other.path());
    w.Open(second);

    QCOMPARE(resets.count(), 1);
    QCOMPARE(w.Outline(), (QStringList{"0 Other.veb", "1 Other.Core", "2 other.c"}));
    QCOMPARE(w.Checks(), QStringLiteral("..."));
    QCOMPARE(w.form.CIFFiles.size(), size_t{1});
    QVERIFY(w.Tree()->isExpanded(w.Index({0})));
    // The log goes on across projects: the second open adds its lines below those of the first.
    QCOMPARE(w.LogLines(), (QStringList{"Log", "Parsing " + QDir::toNativeSeparators(first), "Parsing Core\\Widget.cif",
                                        "Parsing Core\\Timer.cif", "0 sources missing", "Parsing " + QDir::toNativeSeparators(second),
                                        "Parsing Other.cif", "0 sources missing"}));
}

void MainWindowTest::captionFollowsTheSelection_data()
{
    QTest::addColumn<RowPath>("node");
    QTest::addColumn<QString>("caption"); // relative to the project folder

    // Rows lead down from the project: {0, 0, 2, 0} is Demo.veb, Widget.Core, its third row
    // Widget.Timer, and in that timer.c. A component's caption is its .cif file, and a file's
    // caption lies in a folder named after that .cif file.
    QTest::newRow("project node") << RowPath{0} << "Demo.veb";
    QTest::newRow("component node") << RowPath{0, 0} << "Core/Widget.cif";
    QTest::newRow("file node") << RowPath{0, 0, 1} << "Core/Widget/widget.h";
    QTest::newRow("part's component node") << RowPath{0, 0, 3} << "Core/Timer.cif";
    QTest::newRow("part's file node") << RowPath{0, 0, 2, 0} << "Core/Timer/timer.c";
}

void MainWindowTest::captionFollowsTheSelection()
{
    QFETCH(RowPath, node);
    QFETCH(QString, caption);
    QTemporaryDir folder;
    Window w;
    w.Show();
    w.Open(testing::WriteDemoProject(folder.path()));
    // Nodes below a closed row have no place on the screen to click.
    w.Tree()->expandAll();

    // The label selects the node without ticking it; the check for eight dots further down relies
    // on that.
    w.Click(w.Index(node), Where::Label);
    QCOMPARE(w.form.windowTitle(), QDir::toNativeSeparators(folder.filePath(caption)));

    // Moving the selection by keyboard follows as well; losing it changes nothing.
    QTest::keyClick(w.Tree(), Qt::Key_Home);
    QCOMPARE(w.form.windowTitle(), QDir::toNativeSeparators(folder.filePath("Demo.veb")));
    // An invalid index means no current node. The caption then keeps the last path instead of
    // going back to the program's name.
    w.Tree()->setCurrentIndex(QModelIndex());
    QCOMPARE(w.form.windowTitle(), QDir::toNativeSeparators(folder.filePath("Demo.veb")));
    QCOMPARE(w.Checks(), QStringLiteral("........"));

    // Another project opened names nothing of the old tree: the caption starts afresh.
    w.Click(w.Index(node), Where::Label);
    // The path of a node is in the caption again when the second project is opened, so the
    // starting caption can only come from that open.
    QTemporaryDir other;
    w.Open(testing::WriteOtherProject(other.path()));
    QCOMPARE(w.dialogs.errors, QStringList());
    QCOMPARE(w.form.windowTitle(), QStringLiteral("TARNWICK"));
}

void MainWindowTest::clickInTheTree_data()
{
    QTest::addColumn<RowPath>("node");
    QTest::addColumn<Where>("where");
    // A click on a box ticks the node with everything below it, then ticks a parent once all its
    // children are ticked, and so on upwards. The string covers the whole tree, so a tick that
    // spread too far shows too.
    QTest::addColumn<QString>("checks"); // pre-order: Demo.veb, Widget.Core, widget.c, widget.h,
                                         // Widget.Timer, timer.c, Widget.Timer, timer.c

    QTest::newRow("box of a file with unchecked siblings") << RowPath{0, 0, 0} << Where::Box << "..x.....";
    // timer.c is the only child of its part, so the part is ticked with it; Widget.Core still has
    // unticked children and stays clear.
    QTest::newRow("box of the only file of a part") << RowPath{0, 0, 2, 0} << Where::Box << "....xx..";
    // The other Widget.Timer, built from the same component, is not ticked along with it.
    QTest::newRow("box of a part") << RowPath{0, 0, 3} << Where::Box << "......xx";
    // Spreads both ways: down to all the files and up to the project, whose only child this is.
    QTest::newRow("box of the only component") << RowPath{0, 0} << Where::Box << "xxxxxxxx";
    QTest::newRow("box of the project node") << RowPath{0} << Where::Box << "xxxxxxxx";
    QTest::newRow("label of the project node") << RowPath{0} << Where::Label << "........";
    QTest::newRow("label of a file") << RowPath{0, 0, 1} << Where::Label << "........";
    QTest::newRow("expand button of a part") << RowPath{0, 0, 2} << Where::ExpandButton << "........";
    // The node is not clicked here; Click() needs it to find a box that the point must stay clear
    // of.
    QTest::newRow("empty space") << RowPath{0} << Where::EmptySpace << "........";
}

void MainWindowTest::clickInTheTree()
{
    QFETCH(RowPath, node);
    QFETCH(Where, where);
    QFETCH(QString, checks);
    QTemporaryDir folder;
    Window w;
    w.Show();
    w.Open(testing::WriteDemoProject(folder.path()));
    w.Tree()->expandAll();
    // Set up after expandAll(), so that the signals counted are those of the click.
    QSignalSpy changes(&w.form.Model(), &QAbstractItemModel::dataChanged);

    w.Click(w.Index(node), where);

    QCOMPARE(w.Checks(), checks);
    // The view has to be told exactly when a tick changed: a click that ticks nothing must send no
    // dataChanged.
    QCOMPARE(changes.isEmpty(), !checks.contains('x'));
    // What the view shows is what the tree holds.
    QString shown;
    // The same nodes in the same pre-order as Checks(), but read through the model's indexes, so
    // the two strings can be compared.
    for (const RowPath& rows :
         QList<RowPath>{{0}, {0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 2, 0}, {0, 0, 3}, {0, 0, 3, 0}})
        shown += w.Index(rows).data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? 'x' : '.';
    QCOMPARE(shown, checks);
    // The part was open after expandAll(), so a click that reached the button has closed it.
    if (where == Where::ExpandButton)
        QVERIFY(!w.Tree()->isExpanded(w.Index(node)));
}

void MainWindowTest::clicksOneAfterAnother()
{
    QTemporaryDir folder;
    Window w;
    w.Show();
    w.Open(testing::WriteDemoProject(folder.path()));
    w.Tree()->expandAll();

    // The first four clicks tick the component's children one by one; the fourth completes it, and
    // the component and the project follow. Clearing widget.c then clears those two as well but
    // not its siblings, giving "...xxxxx", and ticking it again completes them once more. The last
    // click, on the ticked project, clears everything below it.
    const QList<std::pair<RowPath, QString>> steps{
        {{0, 0, 0}, "..x....."}, {{0, 0, 1}, "..xx...."}, {{0, 0, 2}, "..xxxx.."}, {{0, 0, 3}, "xxxxxxxx"},
        {{0, 0, 0}, "...xxxxx"}, {{0, 0, 0}, "xxxxxxxx"}, {{0}, "........"}};
    for (const auto& [node, checks] : steps) {
        w.Click(w.Index(node), Where::Box);
        QCOMPARE(w.Checks(), checks);
    }
}

void MainWindowTest::spaceBarFlipsTheSelectedNodeAlone()
{
    QTemporaryDir folder;
    Window w;
    w.Show();
    w.Open(testing::WriteDemoProject(folder.path()));
    w.Tree()->expandAll();
    w.Tree()->setFocus();
    // Makes the component current without a click, which might have ticked something.
    w.Tree()->setCurrentIndex(w.Index({0, 0}));

    QTest::keyClick(w.Tree(), Qt::Key_Space);
    // The key ticks the component alone, neither its children nor the project above it, unlike a
    // click on its box.
    QCOMPARE(w.Checks(), QStringLiteral(".x......"));
    QTest::keyClick(w.Tree(), Qt::Key_Space);
    QCOMPARE(w.Checks(), QStringLiteral("........"));

    // Later clicks go on from what the keyboard left: below a component that is already
    // checked, checking its children looks no further up, so the project node stays as it
    // was until a click reaches it.
    QTest::keyClick(w.Tree(), Qt::Key_Space);
    for (const RowPath& rows : QList<RowPath>{{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}})
        w.Click(w.Index(rows), Where::Box);
    // The project stays clear although its only child and everything below that are ticked.
    QCOMPARE(w.Checks(), QStringLiteral(".xxxxxxx"));
    // Clearing one file clears the component above it as well; the project was clear already.
    w.Click(w.Index({0, 0, 0}), Where::Box);
    QCOMPARE(w.Checks(), QStringLiteral("...xxxxx"));
}

void MainWindowTest::copyTo_data()
{
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("caption");         // "{dest}" stands for the chosen folder
    QTest::addColumn<QStringList>("newLogLines"); // "{project}" for the project folder
    QTest::addColumn<QStringList>("copied");      // relative to the chosen folder

    QTest::newRow("folder chosen") << true << "{dest}/"
                                   << QStringList{"Copy {project}/Core/Widget/widget.c to {dest}/Core/Widget/widget.c",
                                                  "Copy {project}/Core/Widget/widget.h to {dest}/Core/Widget/widget.h",
                                                  "Copy done: 2 new"}
                                   << QStringList{"Core/Widget/widget.c", "Core/Widget/widget.h"};
    // After a cancelled choice nothing is logged or copied, but the caption is expected to be
    // empty rather than what it was before.
    QTest::newRow("chooser cancelled") << false << "" << QStringList() << QStringList();
}

void MainWindowTest::copyTo()
{
    QFETCH(bool, answered);
    QFETCH(QString, caption);
    QFETCH(QStringList, newLogLines);
    QFETCH(QStringList, copied);
    QTemporaryDir folder;
    QTemporaryDir destination;
    Window w;
    w.Show();
    w.Open(testing::WriteDemoProject(folder.path()));
    w.Tree()->expandAll();
    // Two of the component's four children are ticked, so the component is not, and the copy must
    // take these two files without the parts.
    w.Click(w.Index({0, 0, 0}), Where::Box);
    w.Click(w.Index({0, 0, 1}), Where::Box);
    const QStringList log = w.LogLines();

    w.dialogs.folders.push_back(answered ? std::optional<QString>(destination.path()) : std::nullopt);
    // The log and the folder are read right after the click, so the copy has to be finished when
    // it returns.
    QTest::mouseClick(w.Button("Button2"), Qt::LeftButton);

    // The temporary folders have new names on each run, so the table holds placeholders. The text
    // is taken by value because replace() changes it in place; the separators are converted last,
    // so that the inserted paths are converted too.
    const auto fill = [&](QString text) {
        return QDir::toNativeSeparators(text.replace("{dest}", destination.path()).replace("{project}", folder.path()));
    };
    QCOMPARE(w.form.windowTitle(), fill(caption));
    QStringList expected = log;
    for (const QString& line : newLogLines)
        expected << fill(line);
    QCOMPARE(w.LogLines(), expected);
    QStringList files;
    // Looks two folders down, the depth of Core/Widget/widget.c, and lists what is there by its
    // path from the destination.
    QDir out(destination.path());
    for (const QString& sub : out.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& inner : QDir(out.filePath(sub)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& file : QDir(out.filePath(sub + '/' + inner)).entryList(QDir::Files))
                files << sub + '/' + inner + '/' + file;
    // Sorted so that the order in which folders are listed does not matter; the table has to name
    // its files in sorted order too.
    files.sort();
    QCOMPARE(files, copied);
    // The right names are not enough: each copy must hold the same bytes as its source.
    for (const QString& file : copied) {
        QFile source(folder.filePath(file));
        QFile target(out.filePath(file));
        QVERIFY(source.open(QIODevice::ReadOnly) && target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), source.readAll());
    }
    QCOMPARE(w.dialogs.errors, QStringList());
}

void MainWindowTest::logIsCopiedAsText()
{
    QTemporaryDir folder;
    Window w;
    w.Show();
    // Keyboard focus counts only in the active window, so the form is made active before
    // setFocus() and the key sequences.
    w.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    const QString project = testing::WriteDemoProject(folder.path());
    w.Open(project);
    w.Log()->setFocus();

    QTest::keySequence(w.Log(), QKeySequence::SelectAll);
    QTest::keySequence(w.Log(), QKeySequence::Copy);

    // The copied text has breaks between the lines and none after the last.
    QCOMPARE(QApplication::clipboard()->text(),
             "Log\nParsing " + QDir::toNativeSeparators(project) +
                 "\nParsing Core\\Widget.cif\nParsing Core\\Timer.cif\n0 sources missing");
}

void MainWindowTest::aboutShowsTheAboutBoxEachTime()
{
    Window w;
    QTest::mouseClick(w.Button("Button3"), Qt::LeftButton);
    // With no about box set, the button does nothing.
    QVERIFY(w.dialogs.shownModally.isEmpty());

    QDialog box;
    w.form.SetAboutBox(&box);
    QTest::mouseClick(w.Button("Button3"), Qt::LeftButton);
    QTest::mouseClick(w.Button("Button3"), Qt::LeftButton);
    // The form passes its box to the dialogs instead of running it, so neither click blocks. The
    // same box is shown both times, not a new one.
    QCOMPARE(w.dialogs.shownModally, (QList<QDialog*>{&box, &box}));
}

void MainWindowTest::formDestroyReleasesTreeAndTable()
{
    QTemporaryDir folder;
    Window w;
    w.form.FormDestroy(); // nothing open yet: nothing to release
    QVERIFY(w.form.Tree().Empty());

    w.Open(testing::WriteDemoProject(folder.path()));
    // Eight nodes, as in kDemoOutline, so there is something to release.
    QCOMPARE(w.form.Tree().Count(), size_t{8});
    w.form.FormDestroy();
    QVERIFY(w.form.Tree().Empty());
    QVERIFY(w.form.CIFFiles.empty());
    // The model must drop its rows along with the tree it shows. The form itself is destroyed
    // after this and has to cope with having released everything already.
    QCOMPARE(w.form.Model().rowCount(), 0);
}

// Creates the QApplication that the windows need and runs the slots in the order declared above.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
