/*
 * Times building a component tree from a generated table and flipping the project node of a large
 * tree. The table, and for the click the tree as well, are made before the loop starts.
 */
#include "bench/bench_table.h"
#include "tree/check_propagation.h"
#include "tree/tree_builder.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tarnwick;

void BM_BuildTree(benchmark::State& state)
{
    const tCIFFiles table = bench::MakeTable(static_cast<int>(state.range(0)), 60);
    size_t nodes = 0, bytes = 0;
    for (auto _ : state) {
        // The tree lives for one pass, so freeing it is timed too. Its counts are copied out, as
        // they are needed after the loop.
        ComponentTree tree = BuildTree(table, "/work/projects/board/Board.veb", [](std::string_view) {});
        nodes = tree.Count();
        bytes = tree.MemoryUsed();
        benchmark::DoNotOptimize(tree);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["bytes_per_node"] = static_cast<double>(bytes) / static_cast<double>(nodes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * nodes));
}
BENCHMARK(BM_BuildTree)->Arg(3000)->Unit(benchmark::kMillisecond);

// A click on the project node's box of a tree of about a million nodes, checking and
// unchecking in turn.
void BM_ClickProjectNode(benchmark::State& state)
{
    ComponentTree tree =
        BuildTree(bench::MakeTable(5300, 60), "/work/projects/board/Board.veb", [](std::string_view) {});
    const NodeId project = tree.GetFirstNode();
    // Each flip changes the tree in place and the next pass starts from that state, which is why
    // checking and unchecking alternate.
    for (auto _ : state)
        benchmark::DoNotOptimize(MouseFlip(tree, project));
    state.counters["nodes"] = static_cast<double>(tree.Count());
}
BENCHMARK(BM_ClickProjectNode)->Unit(benchmark::kMillisecond);

} // namespace
