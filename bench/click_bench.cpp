// What one click costs as a project grows wide: many top-level components below the
// project node, all showing the same component. Both cases run at two widths, four times
// apart, so that the figures show how the cost grows with the width.
#include "tree/check_propagation.h"
#include "tree/tree_builder.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tarnwick;

constexpr int kFilesPerComponent = 3;

// components entries of the same component file, each with a few files of its own.
ComponentTree WideProject(int components)
{
    tCIFFiles table;
    for (int i = 0; i < components; ++i) {
        tCIFfile c;
        c.FileName = "/work/projects/wide/Widget/Widget.cif";
        c.Category = "Driver";
        c.RefName = "\"Widget.Core\"";
        c.LocalRoot = "Widget\\src\\";
        for (int f = 0; f < kFilesPerComponent; ++f)
            c.Files.push_back({"\"widget_" + std::to_string(f) + ".c\"", ""});
        table.push_back(std::move(c));
    }
    return BuildTree(table, "/work/projects/wide/Wide.veb", [](std::string_view) {});
}

// The project node's box, checking and unchecking in turn: every node is written, so the
// time per click should grow no faster than the node count.
void BM_ClickWideProjectNode(benchmark::State& state)
{
    ComponentTree tree = WideProject(static_cast<int>(state.range(0)));
    const NodeId project = tree.GetFirstNode();
    size_t written = 0;
    for (auto _ : state) {
        const CheckWrites writes = MouseFlip(tree, project);
        written += writes.size();
        benchmark::DoNotOptimize(writes.data());
    }
    state.counters["nodes"] = static_cast<double>(tree.Count());
    state.SetItemsProcessed(static_cast<int64_t>(written));
}
BENCHMARK(BM_ClickWideProjectNode)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);

// The first component's box while every other component is checked but the last: the
// project stays unchecked, and a click writes the component, its files and the project.
// Deciding the project's state must not depend on how many siblings there are.
void BM_ClickComponentOfWideProject(benchmark::State& state)
{
    ComponentTree tree = WideProject(static_cast<int>(state.range(0)));
    const NodeId project = tree.GetFirstNode();
    MouseFlip(tree, project);
    MouseFlip(tree, tree.Child(project, tree.ChildCount(project) - 1));
    const NodeId first = tree.FirstChild(project);
    for (auto _ : state)
        benchmark::DoNotOptimize(MouseFlip(tree, first).data());
    state.counters["nodes"] = static_cast<double>(tree.Count());
}
BENCHMARK(BM_ClickComponentOfWideProject)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);

} // namespace
