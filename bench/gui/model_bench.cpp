// The item model's share of a click on the project node of a tree of about a million
// nodes: the repaint signals for what the click wrote, and then serving the rows a view
// shows on one screen.
#include "app/component_model.h"
#include "bench/bench_table.h"
#include "tree/tree_builder.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace tarnwick;

constexpr int kScreenRows = 40;

struct OpenTree {
    ComponentTree tree =
        BuildTree(bench::MakeTable(5300, 60), "/work/projects/board/Board.veb", [](std::string_view) {});
    ComponentTreeModel model;

    OpenTree()
    {
        model.BeginTreeChange();
        model.EndTreeChange(&tree);
        model.SetCheckBoxes(true);
    }
};

// What a view asks for each row it paints: the index, its parent, whether it has
// children, its text and its box.
int ServeScreenful(const ComponentTreeModel& model)
{
    int served = 0;
    const QModelIndex project = model.index(0, 0);
    const QModelIndex component = model.index(0, 0, project);
    for (int row = 0; row < kScreenRows; ++row) {
        const QModelIndex index = model.index(row, 0, component);
        benchmark::DoNotOptimize(model.parent(index));
        benchmark::DoNotOptimize(model.rowCount(index));
        benchmark::DoNotOptimize(model.flags(index));
        benchmark::DoNotOptimize(model.data(index, Qt::DisplayRole));
        benchmark::DoNotOptimize(model.data(index, Qt::CheckStateRole));
        ++served;
    }
    return served;
}

// The core's propagation and the model's dataChanged signals for it, checking and
// unchecking in turn.
void BM_ModelClickProjectNode(benchmark::State& state)
{
    OpenTree open;
    const NodeId project = open.tree.GetFirstNode();
    for (auto _ : state)
        open.model.ChecksWritten(MouseFlip(open.tree, project));
    state.counters["nodes"] = static_cast<double>(open.tree.Count());
}
BENCHMARK(BM_ModelClickProjectNode)->Unit(benchmark::kMillisecond);

// A screenful of rows served right after such a click.
void BM_ModelScreenfulAfterClick(benchmark::State& state)
{
    OpenTree open;
    const NodeId project = open.tree.GetFirstNode();
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        open.model.ChecksWritten(MouseFlip(open.tree, project));
        state.ResumeTiming();
        rows += ServeScreenful(open.model);
    }
    state.SetItemsProcessed(rows);
}
// A fixed count: the paused click costs far more than the measured rows.
BENCHMARK(BM_ModelScreenfulAfterClick)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
