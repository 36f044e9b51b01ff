#include "app/missing_marks.h"
#include "app/palette_colours.h"
#include "app/unit1.h"
#include "platform/file_system.h"
#include "tests/app/app_fixture.h"

#include <QDir>
#include <QApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <functional>
#include <cerrno>
#include <thread>

using namespace tarnwick;
using tarnwick::testing::AnsweringDialogs;

namespace {

using RowPath = QList<int>;

// A look held as it starts, or before its first hand-over with what it found so far,
// until released or told to stop, no longer than a few seconds: a look that is never
// stopped fails the test rather than hang it.
struct Hold {
    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    std::atomic<bool> stopSeen{false}; // the look was told to stop while it waited

    void On(TForm1& form, bool atHandOver)
    {
        form.Marks().SetHookForTests([this, atHandOver, calls = 0](const std::atomic<bool>& stop) mutable {
            if (++calls == 1 && atHandOver)
                return; // the look starting
            held = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!released && !stop && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            stopSeen = stop.load();
        });
    }
};

// The window, and the demo project written with some of its files taken away:
//   Demo.veb / Widget.Core (widget.c, widget.h, Widget.Timer (timer.c) twice)
struct MarksWindow {
    QTemporaryDir folder;
    AnsweringDialogs dialogs;
    TForm1 form{dialogs};

    explicit MarksWindow(const QStringList& gone = {})
    {
        testing::WriteDemoProject(folder.path());
        for (const QString& file : gone)
            QFile::remove(folder.filePath(file));
        form.show();
    }

    QString Project() const { return folder.filePath(QStringLiteral("Demo.veb")); }

    QModelIndex At(const RowPath& rows) const { return testing::IndexAt(form.Model(), rows); }

    // The rows of every node, in pre-order.
    QList<RowPath> AllRows() const
    {
        QList<RowPath> all;
        QList<RowPath> pending{{}};
        while (!pending.isEmpty()) {
            const RowPath rows = pending.takeLast();
            if (!rows.isEmpty())
                all.append(rows);
            for (int row = form.Model().rowCount(At(rows)) - 1; row >= 0; --row)
                pending.append(rows + RowPath{row});
        }
        return all;
    }

    // The rows of every node shown greyed, in pre-order.
    QList<RowPath> Greyed() const
    {
        QList<RowPath> greyed;
        for (const RowPath& rows : AllRows())
            if (At(rows).data(Qt::ForegroundRole).isValid())
                greyed.append(rows);
        return greyed;
    }

    // The rows of the current node.
    RowPath Current() const
    {
        RowPath rows;
        for (QModelIndex index = form.findChild<QTreeView*>(QStringLiteral("TreeView1"))->currentIndex();
             index.isValid(); index = index.parent())
            rows.prepend(index.row());
        return rows;
    }
};

// Every node's check state, in pre-order.
std::vector<bool> CheckStates(const ComponentTree& tree)
{
    std::vector<bool> states;
    tree.ForEachPreOrder([&](NodeId node) { states.push_back(tree.IsChecked(node)); });
    return states;
}

} // namespace

class WindowMarksTest : public QObject {
    Q_OBJECT

private slots:
    void missingFilesAreGreyedWithTheReasonInTheirTip_data();
    void missingFilesAreGreyedWithTheReasonInTheirTip();
    void greyStaysReadableOnADarkPalette();
    void anOpenMidLookNeverMarksTheNewTree();
    void closingMidLookStopsIt();
    void marksFollowFilesGoneAndBack_data();
    void marksFollowFilesGoneAndBack();
    void aFileThatCannotBeReadIsMarkedWithItsReason();
    void keysGoFromMarkedNodeToMarkedNode();
};

void WindowMarksTest::missingFilesAreGreyedWithTheReasonInTheirTip_data()
{
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<QList<RowPath>>("greyed");
    QTest::addColumn<QString>("logged");

    QTest::newRow("nothing missing") << QStringList{} << QList<RowPath>{} << "0 sources missing";
    QTest::newRow("one file") << QStringList{"Core/Widget/widget.h"} << QList<RowPath>{{0, 0, 1}}
                              << "1 source missing";
    // One file, though two nodes name it.
    QTest::newRow("a part's file, under both of its nodes")
        << QStringList{"Core/Timer/timer.c"} << QList<RowPath>{{0, 0, 2, 0}, {0, 0, 3, 0}} << "1 source missing";
    QTest::newRow("three files")
        << QStringList{"Core/Timer/timer.c", "Core/Widget/widget.c", "Core/Widget/widget.h"}
        << QList<RowPath>{{0, 0, 0}, {0, 0, 1}, {0, 0, 2, 0}, {0, 0, 3, 0}} << "3 sources missing";
}

void WindowMarksTest::missingFilesAreGreyedWithTheReasonInTheirTip()
{
    QFETCH(QStringList, gone);
    QFETCH(QList<RowPath>, greyed);
    QFETCH(QString, logged);
    MarksWindow w(gone);
    Hold hold;
    hold.On(w.form, false);
    w.form.OpenProjectFile(w.Project());
    QTRY_VERIFY(hold.held);

    // What the user did while the look went on stays as it was.
    auto* view = w.form.findChild<QTreeView*>(QStringLiteral("TreeView1"));
    w.form.TreeView1Click(w.At({0}));
    w.form.TreeView1Click(w.At({0, 0, 0}));
    view->setCurrentIndex(w.At({0, 0, 1}));
    const std::vector<bool> states = CheckStates(w.form.Tree());
    const QString caption = w.form.windowTitle();
    const QString log = w.form.LogText();

    hold.released = true;
    QTRY_VERIFY(w.form.Marks().Done());
    QCOMPARE(w.Greyed(), greyed);
    QCOMPARE(CheckStates(w.form.Tree()), states);
    QCOMPARE(w.form.windowTitle(), caption);
    // The log tells how many files the look found missing, once it has looked at all.
    QCOMPARE(w.form.LogText(), log + QLatin1Char('\n') + logged);
    QCOMPARE(view->currentIndex(), w.At({0, 0, 1}));

    // Every branch above a marked node carries the warning mark, and tells in its tip how
    // many are below it; no other node does.
    QList<RowPath> warned;
    for (const RowPath& rows : greyed)
        for (qsizetype depth = 1; depth <= rows.size(); ++depth)
            if (!warned.contains(rows.first(depth)))
                warned.append(rows.first(depth));
    for (const RowPath& rows : w.AllRows()) {
        const QModelIndex index = w.At(rows);
        QCOMPARE(index.data(Qt::DecorationRole).isValid(), warned.contains(rows));
        qsizetype below = 0;
        for (const RowPath& marked : greyed)
            below += marked.size() > rows.size() && marked.first(rows.size()) == rows;
        const QString tip = index.data(Qt::ToolTipRole).toString();
        QCOMPARE(tip.contains(QStringLiteral(" below ")), below > 0);
        if (below > 0)
            QVERIFY2(tip.endsWith(below == 1 ? QStringLiteral("\n1 file below is missing or cannot be read")
                                             : QStringLiteral("\n%1 files below are missing or cannot be read").arg(below)),
                     qPrintable(tip));
    }

    const QPalette palette = QGuiApplication::palette();
    for (const RowPath& rows : greyed) {
        const QModelIndex index = w.At(rows);
        QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(), GreyedText(palette));
        const QString tip = index.data(Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains(QStringLiteral("\nmissing: ") + QString::fromStdString(ErrorText(ENOENT))),
                 qPrintable(tip));
        QVERIFY2(tip.contains(QDir::toNativeSeparators(w.folder.path())), qPrintable(tip)); // the path is still there
    }
}

void WindowMarksTest::greyStaysReadableOnADarkPalette()
{
    const QPalette light = QGuiApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
    MarksWindow w({"Core/Widget/widget.h"});
    w.form.OpenProjectFile(w.Project());
    QTRY_VERIFY(w.form.Marks().Done());
    const QModelIndex missing = w.At({0, 0, 1});

    for (const QPalette& palette : {light, testing::DarkPalette(Qt::cyan)}) {
        QApplication::setPalette(palette);
        const QColor grey = missing.data(Qt::ForegroundRole).value<QColor>();
        const QColor base = palette.color(QPalette::Base);
        // Readable as plain text, yet plainly fainter than the other nodes' text.
        QVERIFY2(testing::ContrastRatio(grey, base) >= 4.5, qPrintable(grey.name()));
        QVERIFY2(testing::ContrastRatio(grey, base) < testing::ContrastRatio(palette.color(QPalette::Text), base) - 3,
                 qPrintable(grey.name()));
    }
}

void WindowMarksTest::anOpenMidLookNeverMarksTheNewTree()
{
    // The demo's widget.c is node 2, as the other project's other.c is.
    MarksWindow w({"Core/Widget/widget.c"});
    Hold hold;
    hold.On(w.form, true);
    w.form.OpenProjectFile(w.Project());
    QTRY_VERIFY(hold.held);
    QVERIFY(!w.form.Marks().Done());

    QTemporaryDir other;
    w.form.OpenProjectFile(testing::WriteOtherProject(other.path()));
    QTRY_VERIFY(hold.stopSeen);
    QTRY_VERIFY(w.form.Marks().Done());
    QTest::qWait(50); // anything still on its way from the first look
    QCOMPARE(w.form.Tree().Text(2), "other.c");
    QCOMPARE(w.Greyed(), QList<RowPath>{});

    // And the marks of a look that ended go with the tree they were made for.
    hold.released = true;
    w.form.OpenProjectFile(w.Project());
    QTRY_VERIFY(w.form.Marks().Done());
    QCOMPARE(w.Greyed(), (QList<RowPath>{{0, 0, 0}}));
    w.form.OpenProjectFile(other.filePath(QStringLiteral("Other.veb")));
    QTRY_VERIFY(w.form.Marks().Done());
    QCOMPARE(w.Greyed(), QList<RowPath>{});
}

void WindowMarksTest::closingMidLookStopsIt()
{
    Hold hold;
    {
        MarksWindow w({"Core/Widget/widget.c"});
        hold.On(w.form, true);
        w.form.OpenProjectFile(w.Project());
        QTRY_VERIFY(hold.held);
        w.form.close();
    }
    QVERIFY(hold.stopSeen);
}

void WindowMarksTest::marksFollowFilesGoneAndBack_data()
{
    QTest::addColumn<std::function<void(TForm1&)>>("lookAgain");
    // The user cancels the folder; the look again has started all the same.
    QTest::newRow("Copy To") << std::function<void(TForm1&)>([](TForm1& form) { form.Button2Click(); });
    QTest::newRow("Preview copy") << std::function<void(TForm1&)>([](TForm1& form) { form.PreviewCopyClick(); });
    QTest::newRow("back to the window") << std::function<void(TForm1&)>([](TForm1& form) {
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QTRY_VERIFY(!form.isActiveWindow());
        form.activateWindow();
        QTRY_VERIFY(form.isActiveWindow());
    });
}

void WindowMarksTest::marksFollowFilesGoneAndBack()
{
    QFETCH(std::function<void(TForm1&)>, lookAgain);
    MarksWindow w;
    w.form.activateWindow();
    w.form.OpenProjectFile(w.Project());
    QTRY_VERIFY(w.form.Marks().Done());
    QCOMPARE(w.Greyed(), QList<RowPath>{});
    const QString log = w.form.LogText();

    const QString file = w.folder.filePath(QStringLiteral("Core/Widget/widget.h"));
    QFile::rename(file, file + QStringLiteral(".away"));
    lookAgain(w.form);
    QTRY_COMPARE(w.Greyed(), (QList<RowPath>{{0, 0, 1}}));
    QVERIFY(w.At({0}).data(Qt::DecorationRole).isValid());
    QCOMPARE(w.form.LogText(), log + QStringLiteral("\n1 source missing"));

    QFile::rename(file + QStringLiteral(".away"), file);
    lookAgain(w.form);
    QTRY_COMPARE(w.Greyed(), QList<RowPath>{});
    QTRY_VERIFY(!w.At({0}).data(Qt::DecorationRole).isValid());
    QCOMPARE(w.form.LogText(), log + QStringLiteral("\n1 source missing\n0 sources missing"));
}

void WindowMarksTest::aFileThatCannotBeReadIsMarkedWithItsReason()
{
    // A folder where a file should be opens, but not as a file to copy; it stands for
    // every file the copy would find and fail to read, which a test run as root cannot make.
    MarksWindow w({"Core/Widget/widget.h"});
    QDir(w.folder.path()).mkpath(QStringLiteral("Core/Widget/widget.h"));
    w.form.OpenProjectFile(w.Project());
    QTRY_VERIFY(w.form.Marks().Done());
    QCOMPARE(w.Greyed(), (QList<RowPath>{{0, 0, 1}}));
    const QString tip = w.At({0, 0, 1}).data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(QStringLiteral("\ncannot be read: ")), qPrintable(tip));
    QVERIFY(w.form.LogText().endsWith(QStringLiteral("\n0 sources missing, 1 cannot be read")));
}

void WindowMarksTest::keysGoFromMarkedNodeToMarkedNode()
{
    MarksWindow w({"Core/Widget/widget.h", "Core/Timer/timer.c"});
    w.form.activateWindow();
    QTRY_VERIFY(w.form.isActiveWindow());
    w.form.OpenProjectFile(w.Project());
    QTRY_VERIFY(w.form.Marks().Done());
    auto* view = w.form.findChild<QTreeView*>(QStringLiteral("TreeView1"));
    view->collapseAll();
    // Wherever the focus is in the window: here on the log.
    QWidget* log = w.form.findChild<QWidget*>(QStringLiteral("Memo1"));
    log->setFocus();
    const QList<RowPath> forward{{0, 0, 1}, {0, 0, 2, 0}, {0, 0, 3, 0}, {0, 0, 1}};
    for (const RowPath& expected : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        QCOMPARE(w.Current(), expected);
        QVERIFY(view->isExpanded(w.At(expected.first(expected.size() - 1))));
    }
    const QList<RowPath> back{{0, 0, 3, 0}, {0, 0, 2, 0}};
    for (const RowPath& expected : back) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(w.Current(), expected);
    }
}

QTEST_MAIN(WindowMarksTest)
#include "window_marks_test.moc"
