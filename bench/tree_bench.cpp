#include "tree/check_propagation.h"
#include "tree/tree_builder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tarnwick;

// components top-level components with files each and 4 shared module parts each; the
// modules have files / 2 files. About (components * (files + 1 + 4 * (files / 2 + 1))) nodes.
tCIFFiles MakeTable(int components, int files)
{
    const int modules = 16;
    tCIFFiles table;
    for (int i = 0; i < components + modules; ++i) {
        const bool module = i >= components;
        tCIFfile c;
        c.FileName = "/work/projects/board/Area" + std::to_string(i % 10) + "/Comp" + std::to_string(i) + ".cif";
        c.Category = module ? "ModulePart" : "Driver";
        c.RefName = "\"Comp." + std::to_string(i) + "\"";
        c.LocalRoot = "Area" + std::to_string(i % 10) + "\\Comp" + std::to_string(i) + "\\src\\";
        for (int f = 0; f < (module ? files / 2 : files); ++f)
            c.Files.push_back({"\"file_" + std::to_string(f) + ".c\"", ""});
        if (!module)
            for (int p = 0; p < 4; ++p)
                c.Parts.push_back({"", components + (i + p) % modules});
        table.push_back(std::move(c));
    }
    return table;
}

void BM_BuildTree(benchmark::State& state)
{
    const tCIFFiles table = MakeTable(static_cast<int>(state.range(0)), 60);
    size_t nodes = 0, bytes = 0;
    for (auto _ : state) {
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
    ComponentTree tree = BuildTree(MakeTable(5300, 60), "/work/projects/board/Board.veb", [](std::string_view) {});
    const NodeId project = tree.GetFirstNode();
    for (auto _ : state)
        benchmark::DoNotOptimize(MouseFlip(tree, project));
    state.counters["nodes"] = static_cast<double>(tree.Count());
}
BENCHMARK(BM_ClickProjectNode)->Unit(benchmark::kMillisecond);

} // namespace
