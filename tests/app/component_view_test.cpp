#include "app/component_model.h"
#include "app/component_view.h"
#include "tests/app/app_fixture.h"
#include "tree/tree_builder.h"

#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

namespace {

// The regions the viewport was asked to paint.
class PaintLog : public QObject {
public:
    QList<QRegion> painted;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted.append(static_cast<QPaintEvent*>(event)->region());
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class ComponentViewTest : public QObject {
    Q_OBJECT

private slots:
    void checksRepaintOnlyUnderExpandedBranches();
};

void ComponentViewTest::checksRepaintOnlyUnderExpandedBranches()
{
    QTemporaryDir folder;
    tCIFFiles CIFFiles;
    ComponentTree tree =
        OpenProject(testing::WriteDemoProject(folder.path()).toStdString(), CIFFiles, [](std::string_view) {});
    ComponentTreeModel model;
    model.SetCheckBoxes(true);
    model.BeginTreeChange();
    model.EndTreeChange(&tree);
    ComponentTreeView view;
    view.setModel(&model);
    view.resize(400, 300);
    // The project node open, Widget.Core below it closed over its four children.
    const QModelIndex project = model.index(0, 0);
    const QModelIndex widgetCore = model.index(0, 0, project);
    view.expand(project);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.isExpanded(project) && !view.isExpanded(widgetCore));

    PaintLog log;
    view.viewport()->installEventFilter(&log);
    QCoreApplication::processEvents();

    // Checks written under the closed branch: nothing on screen shows them, so nothing
    // is repainted; they are read afresh once the branch opens.
    log.painted.clear();
    const NodeId core = tree.FirstChild(tree.GetFirstNode());
    const NodeId widgetC = tree.FirstChild(core);
    model.ChecksWritten({widgetC, tree.NextSibling(widgetC)});
    QCoreApplication::processEvents();
    QCOMPARE(log.painted.size(), 0);

    // A check written under the open branch: its row is repainted.
    model.ChecksWritten({core});
    QCoreApplication::processEvents();
    const QRect row = view.visualRect(widgetCore);
    QVERIFY(!row.isEmpty());
    QVERIFY(std::any_of(log.painted.begin(), log.painted.end(),
                        [&](const QRegion& region) { return region.intersects(row); }));
}

QTEST_MAIN(ComponentViewTest)
#include "component_view_test.moc"
