/*
 * Times the reader at four depths: splitting text into tokens, parsing one component from memory,
 * linking the parts of a filled table, and loading a whole project from disk. The input is
 * generated before the timed loops, so making it does not count. The two text benchmarks report
 * bytes per second and the other two report components per second.
 */
#include "reader/cif_reader.h"
#include "reader/linker.h"
#include "reader/tokens.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tarnwick;

// The backslashes are doubled only for C++: i = 2 gives the line "src\module_2\widget_file_2.c".
// Each i gives a different path, so no file is listed twice.
std::string ComponentText(int files)
{
    std::string text = "<COMPONENT>\r\nNAME = \"Widget Core\"\r\nCATEGORY = Driver\r\n"
                       "LOCALROOT = \"Core\\Widget\"\r\nREFNAME = \"Widget.Core\"\r\n[FILES]\r\n";
    for (int i = 0; i < files; ++i)
        text += "\"src\\module_" + std::to_string(i) + "\\widget_file_" + std::to_string(i) + ".c\"\r\n";
    return text + "[PARTS]\r\n\"Widget.Timer\"\r\n\"Widget.Clock\"\r\n<ENDCOMPONENT>\r\n";
}

void BM_Tokens(benchmark::State& state)
{
    const std::string text = ScannedText(ComponentText(200000));
    for (auto _ : state) {
        // GetNextToken moves position forward, so it has to start over in each pass; a position
        // kept from the pass before would already stand at the end and time nothing. An empty
        // token ends the loop.
        int32_t position = 1;
        size_t count = 0;
        while (!GetNextToken(text, position).empty())
            ++count;
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Tokens)->Unit(benchmark::kMillisecond);

void BM_ReadCIFBuffer(benchmark::State& state)
{
    const std::string bytes = ComponentText(200000);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadCIFBuffer(bytes, "f"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadCIFBuffer)->Unit(benchmark::kMillisecond);

// 20,000 components with three parts each, every part naming a component further on.
void BM_LinkParts(benchmark::State& state)
{
    const int components = static_cast<int>(state.range(0));
    tCIFFiles table(components);
    for (int i = 0; i < components; ++i) {
        table.Edit(i).RefName = "\"Component." + std::to_string(i) + "\"";
        // The index wraps at the table's size: with 20000 components, i = 19999 and k = 1 give
        // 139994 % 20000 = 19994. The names are in upper case while the RefNames are not, so an
        // exact comparison would link none of them.
        for (int k = 1; k <= 3; ++k)
            table.Edit(i).Parts.push_back({"\"COMPONENT." + std::to_string((i * 7 + k) % components) + "\"", 0});
    }
    for (auto _ : state) {
        // From the second pass on this links a table that is already linked, as the table is built
        // only once.
        LinkParts(table);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * components);
}
BENCHMARK(BM_LinkParts)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

#include "reader/project_loader.h"

#include <filesystem>
#include <fstream>

namespace {

// A project on disk with 3,000 components of 60 files each, read and linked afresh.
void BM_LoadProject(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const int components = static_cast<int>(state.range(0));
    const fs::path folder = fs::temp_directory_path() / "tarnwick-bench-load";
    // Clears what a run that stopped before its own clean-up may have left, so that only the files
    // written below are there.
    fs::remove_all(folder);
    std::string veb = "[PROJECT]\r\n[FILES]\r\n";
    for (int i = 0; i < components; ++i) {
        const std::string name = "Area" + std::to_string(i % 10) + "\\Comp" + std::to_string(i) + ".cif";
        veb += "\"" + name + "\" = \"1\"\r\n";
        std::string text = "<COMPONENT>\r\nCATEGORY = Driver\r\nLOCALROOT = \"Comp" + std::to_string(i) +
                           "\"\r\nREFNAME = \"Comp." + std::to_string(i) + "\"\r\n[FILES]\r\n";
        for (int f = 0; f < 60; ++f)
            text += "\"src\\file_" + std::to_string(f) + ".c\"\r\n";
        // The last component wraps to the first ones: with 3000, component 2999 names Comp.0 and
        // Comp.1.
        text += "[PARTS]\r\n\"Comp." + std::to_string((i + 1) % components) + "\"\r\n\"Comp." +
                std::to_string((i + 2) % components) + "\"\r\n";
        fs::create_directories(folder / ("Area" + std::to_string(i % 10)));
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // the load. Binary mode keeps each "\r\n" as written on every platform.
        std::ofstream(folder / ("Area" + std::to_string(i % 10)) / ("Comp" + std::to_string(i) + ".cif"),
                      std::ios::binary)
            << text;
    }
    std::ofstream(folder / "Board.veb", std::ios::binary) << veb;
    const std::string project = (folder / "Board.veb").string();
    for (auto _ : state) {
        // A new table in each pass makes every load start from empty; destroying it is part of the
        // measured time.
        tCIFFiles table;
        LoadProject(project, table, [](std::string_view) {});
        benchmark::DoNotOptimize(table);
    }
    state.SetItemsProcessed(state.iterations() * components);
    fs::remove_all(folder);
}
BENCHMARK(BM_LoadProject)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace
