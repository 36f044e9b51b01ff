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

    // The rows of every node shown greyed, in pre-order.
    QList<RowPath> Greyed() const
    {
        QList<RowPath> greyed;
        QList<RowPath> pending{{}};
        while (!pending.isEmpty()) {
            const RowPath rows = pending.takeLast();
            const QModelIndex index = At(rows);
            if (!rows.isEmpty() && index.data(Qt::ForegroundRole).isValid())
                greyed.append(rows);
            for (int row = form.Model().rowCount(index) - 1; row >= 0; --row)
                pending.append(rows + RowPath{row});
        }
        return greyed;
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
};

void WindowMarksTest::missingFilesAreGreyedWithTheReasonInTheirTip_data()
{
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<QList<RowPath>>("greyed");

    QTest::newRow("nothing missing") << QStringList{} << QList<RowPath>{};
    QTest::newRow("one file") << QStringList{"Core/Widget/widget.h"} << QList<RowPath>{{0, 0, 1}};
    QTest::newRow("a part's file, under both of its nodes")
        << QStringList{"Core/Timer/timer.c"} << QList<RowPath>{{0, 0, 2, 0}, {0, 0, 3, 0}};
}

void WindowMarksTest::missingFilesAreGreyedWithTheReasonInTheirTip()
{
    QFETCH(QStringList, gone);
    QFETCH(QList<RowPath>, greyed);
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
    QCOMPARE(w.form.LogText(), log);
    QCOMPARE(view->currentIndex(), w.At({0, 0, 1}));

    const QPalette palette = QGuiApplication::palette();
    for (const RowPath& rows : greyed) {
        const QModelIndex index = w.At(rows);
        QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(), GreyedText(palette));
        const QString tip = index.data(Qt::ToolTipRole).toString();
        QVERIFY2(tip.endsWith(QStringLiteral("\nmissing: ") + QString::fromStdString(ErrorText(ENOENT))),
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

QTEST_MAIN(WindowMarksTest)
#include "window_marks_test.moc"
