/*
 * Checks the item model that shows a ComponentTree: its rows, check boxes, change signals and
 * tips. Most tests open the Demo project through DemoModel, change checks in the tree, then hand
 * the written nodes to ChecksWritten, which announces them to views. Nodes are named by row paths:
 * At turns a path into a tree node, and RowsOf turns a model index back into a path, so that
 * signals can be compared with plain lists.
 */
#include "app/component_model.h"
#include "tests/app/app_fixture.h"
#include "tree/check_propagation.h"
#include "tree/tree_builder.h"

#include <QDir>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace tarnwick;

namespace {

using RowPath = QList<int>;

// The Demo project's tree, opened by the core and shown by a model.
struct DemoModel {
    // The tests unpack these three members by position with a structured binding, so adding or
    // reordering one breaks them. The tree comes before the model that reads it, and so is
    // destroyed after it.
    QTemporaryDir folder;
    ComponentTree tree;
    ComponentTreeModel model;

    explicit DemoModel(bool checkBoxes)
    {
        // The records last only as long as the constructor; the tests work from the tree alone.
        tCIFFiles CIFFiles;
        tree = OpenProject(testing::WriteDemoProject(folder.path()).toStdString(), CIFFiles, [](std::string_view) {});
        model.SetCheckBoxes(checkBoxes);
        // A new tree is handed over between these two calls, the second of which names the tree to
        // show.
        model.BeginTreeChange();
        model.EndTreeChange(&tree);
    }
};

NodeId At(const ComponentTree& tree, const RowPath& rows)
{
    // kNoNode stands above the top level. {0, 0, 2} goes from Demo.veb to Widget.Core to its third
    // child, the first Widget.Timer; an empty path gives kNoNode.
    NodeId node = kNoNode;
    for (const int row : rows)
        node = tree.Child(node, static_cast<size_t>(row));
    return node;
}

// A run of rows under one parent, first and last both included, as one dataChanged signal
// announces it.
struct Span {
    RowPath parent;
    int first;
    int last;
    bool operator==(const Span&) const = default;
};

RowPath RowsOf(QModelIndex index)
{
    RowPath rows;
    // Climbs from the item to the root, so each row is put in front. An invalid index gives the
    // empty path, which stands for the top level.
    for (; index.isValid(); index = index.parent())
        rows.prepend(index.row());
    return rows;
}

} // namespace

Q_DECLARE_METATYPE(Span)

namespace QTest {
template <>
char* toString(const Span& span)
{
    QString parent;
    for (const int row : span.parent)
        parent += QString::number(row) + '/';
    // QTest frees the text with delete[], hence the qstrdup copy. Rows 1 to 1 under {0, 0} print
    // as "{0/0/ rows 1..1}".
    return qstrdup(qPrintable(QStringLiteral("{%1 rows %2..%3}").arg(parent).arg(span.first).arg(span.last)));
}
} // namespace QTest

class ComponentModelTest : public QObject {
    Q_OBJECT

private slots:
    void passesTheModelTester();
    void showsTheTreeAsItIs();
    void checkBoxesOnlyOnceTurnedOn();
    void oneSignalPerRunOfSiblings_data();
    void oneSignalPerRunOfSiblings();
    void aClickOnTheProjectNodeRepaintsEveryNode();
    void tipShowsTheNameAndItsPath_data();
    void tipShowsTheNameAndItsPath();
    void tipShowsMarkupAsWritten();
};

void ComponentModelTest::passesTheModelTester()
{
    DemoModel demo(false);
    auto& [folder, tree, model] = demo;
    // Attached before the changes below, so that it checks the model's consistency at every signal
    // they send.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    model.SetCheckBoxes(true);
    model.BeginTreeChange();
    model.EndTreeChange(&tree);
    // The flip writes the checks into the tree and returns the nodes it wrote; the model learns of
    // them only through this call.
    model.ChecksWritten(MouseFlip(tree, At(tree, {0, 0, 2})));
    model.ChecksWritten(MouseFlip(tree, At(tree, {0})));
    model.ChecksWritten(KeyboardFlip(tree, At(tree, {0, 0, 1})));
    model.BeginTreeChange();
    // Ending a change with no tree leaves the model empty.
    model.EndTreeChange(nullptr);
    QCOMPARE(model.rowCount(), 0);
}

void ComponentModelTest::showsTheTreeAsItIs()
{
    DemoModel demo(false);
    auto& [folder, tree, model] = demo;

    const QStringList expected{"0 Demo.veb",     "1 Widget.Core", "2 widget.c",     "2 widget.h",
                               "2 Widget.Timer", "3 timer.c",     "2 Widget.Timer", "3 timer.c"};
    QCOMPARE(testing::Outline(model), expected);
    QCOMPARE(model.columnCount(), 1);
    // The project node is the only top-level row and there is one column, so both of these lie
    // just outside.
    QVERIFY(!model.index(1, 0).isValid());
    QVERIFY(!model.index(0, 1).isValid());
    QCOMPARE(model.Node(model.index(0, 0)), tree.GetFirstNode());
    // Read from the innermost call outwards, the rows are 0, 0, 2, 0: the timer.c under the first
    // Widget.Timer.
    QCOMPARE(model.IndexOf(At(tree, {0, 0, 2, 0})),
             model.index(0, 0, model.index(2, 0, model.index(0, 0, model.index(0, 0)))));
}

void ComponentModelTest::checkBoxesOnlyOnceTurnedOn()
{
    DemoModel demo(false);
    auto& [folder, tree, model] = demo;
    const QModelIndex project = model.index(0, 0);

    QVERIFY(!project.data(Qt::CheckStateRole).isValid());
    QVERIFY(!(project.flags() & Qt::ItemIsUserCheckable));

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.SetCheckBoxes(true);
    QCOMPARE(resets.count(), 1);
    // Fetched again because a model reset invalidates the indexes handed out before it.
    const QModelIndex again = model.index(0, 0);
    QCOMPARE(again.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    QVERIFY(again.flags() & Qt::ItemIsUserCheckable);
    // Written straight to the tree with no word to the model, which still shows it: the check
    // state is read from the tree at each request.
    tree.SetChecked(tree.GetFirstNode(), true);
    QCOMPARE(again.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
}

void ComponentModelTest::oneSignalPerRunOfSiblings_data()
{
    QTest::addColumn<QList<RowPath>>("written");
    QTest::addColumn<QList<Span>>("spans");

    QTest::newRow("one node") << QList<RowPath>{{0, 0, 1}} << QList<Span>{{{0, 0}, 1, 1}};
    // Rows 3, 0 and 2 give the span 0 to 3, which also takes in row 1, though it was not written.
    QTest::newRow("siblings out of order, one span from the least to the greatest row")
        << QList<RowPath>{{0, 0, 3}, {0, 0, 0}, {0, 0, 2}} << QList<Span>{{{0, 0}, 0, 3}};
    // Spans come in the order in which their parents are first met: {0, 0} opens with row 1, {0,
    // 0, 2} follows, and row 0 then widens the first span to 0..1.
    QTest::newRow("a parent left and come back to is still one span")
        << QList<RowPath>{{0, 0, 1}, {0, 0, 2, 0}, {0, 0, 0}, {0, 0, 3, 0}}
        << QList<Span>{{{0, 0}, 0, 1}, {{0, 0, 2}, 0, 0}, {{0, 0, 3}, 0, 0}};
    // The project node has no parent item, so its span carries the empty path.
    QTest::newRow("the top level") << QList<RowPath>{{0}, {0, 0}} << QList<Span>{{{}, 0, 0}, {{0}, 0, 0}};
    QTest::newRow("nothing written") << QList<RowPath>{} << QList<Span>{};
}

void ComponentModelTest::oneSignalPerRunOfSiblings()
{
    QFETCH(QList<RowPath>, written);
    QFETCH(QList<Span>, spans);
    DemoModel demo(true);
    auto& [folder, tree, model] = demo;

    // Keeps the order of the test row, since the order of the expected spans depends on it.
    CheckWrites writes;
    for (const RowPath& rows : written)
        writes.push_back(At(tree, rows));
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.ChecksWritten(writes);

    QList<Span> emitted;
    for (const QList<QVariant>& change : changes) {
        const auto first = change.at(0).toModelIndex();
        const auto last = change.at(1).toModelIndex();
        QCOMPARE(first.parent(), last.parent());
        // Check states are the only role announced, so a view need not fetch texts or tips again.
        QCOMPARE(change.at(2).value<QList<int>>(), QList<int>{Qt::CheckStateRole});
        emitted.append(Span{RowsOf(first.parent()), first.row(), last.row()});
    }
    QCOMPARE(emitted, spans);
}

void ComponentModelTest::aClickOnTheProjectNodeRepaintsEveryNode()
{
    DemoModel demo(true);
    auto& [folder, tree, model] = demo;

    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.ChecksWritten(MouseFlip(tree, tree.GetFirstNode()));

    // Every node lies in one of the announced spans: the project node, its child, the
    // component's four children and the two timers' files.
    QCOMPARE(changes.count(), 5);
    // Both ends of a span count, hence the + 1. The five spans cover 1 + 1 + 4 + 1 + 1 = 8 rows,
    // as many as the tree has nodes.
    int covered = 0;
    for (const QList<QVariant>& change : changes)
        covered += change.at(1).toModelIndex().row() - change.at(0).toModelIndex().row() + 1;
    QCOMPARE(covered, static_cast<int>(tree.Count()));
}

void ComponentModelTest::tipShowsTheNameAndItsPath_data()
{
    QTest::addColumn<RowPath>("node");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path"); // relative to the project folder

    QTest::newRow("project node") << RowPath{0} << "Demo.veb"
                                  << "Demo.veb";
    QTest::newRow("component node") << RowPath{0, 0} << "Widget.Core"
                                    << "Core/Widget.cif";
    QTest::newRow("file node") << RowPath{0, 0, 1} << "widget.h"
                               << "Core/Widget/widget.h";
    // Row 3 of Widget.Core is the second Widget.Timer; its file must lead to the same path as the
    // first one's would.
    QTest::newRow("part's file node") << RowPath{0, 0, 3, 0} << "timer.c"
                                      << "Core/Timer/timer.c";
}

void ComponentModelTest::tipShowsTheNameAndItsPath()
{
    QFETCH(RowPath, node);
    QFETCH(QString, text);
    QFETCH(QString, path);
    DemoModel demo(true);
    auto& [folder, tree, model] = demo;
    QModelIndex index;
    for (const int row : node)
        index = model.index(row, 0, index);

    // The tree was given the path with "/", and the project's text adds "\\" on Windows.
    QCOMPARE(QDir::toNativeSeparators(index.data(Qt::ToolTipRole).toString()), QDir::toNativeSeparators(text + '\n' + folder.filePath(path)));
    QCOMPARE(index.data(Qt::DisplayRole).toString(), text);
}

void ComponentModelTest::tipShowsMarkupAsWritten()
{
    ComponentTree tree;
    const NodeId bold = tree.AddChild(kNoNode, "<b>bold</b>");
    // The folder and the file name are given apart, and the tip joins them to "/src/<b>bold</b>".
    tree.SetPayload(bold, "/src/", "<b>bold</b>");
    const NodeId bare = tree.AddChild(kNoNode, "<i>no file</i>");
    ComponentTreeModel model;
    model.BeginTreeChange();
    model.EndTreeChange(&tree);

    // A tip that looks like markup is shown as markup; what it shows is the text as written.
    QTextDocument shown;
    // Going through a document shows what a reader would see: if the tip left the name unescaped,
    // "<b>" would be taken as a tag and vanish from the plain text.
    shown.setHtml(model.IndexOf(bold).data(Qt::ToolTipRole).toString());
    QCOMPARE(shown.toPlainText(), QStringLiteral("<b>bold</b>\n/src/<b>bold</b>"));
    // A node with no file behind it shows its name alone.
    shown.setHtml(model.IndexOf(bare).data(Qt::ToolTipRole).toString());
    QCOMPARE(shown.toPlainText(), QStringLiteral("<i>no file</i>"));
}

QTEST_GUILESS_MAIN(ComponentModelTest)
#include "component_model_test.moc"
