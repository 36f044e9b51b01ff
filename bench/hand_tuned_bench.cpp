// Hand-tuned code against its plain form, on a real project: each variant does the real
// operation over the real tree, and Google Benchmark interleaves them at random, so that
// a busy machine slows all of them alike. Tuned code stays only while it wins by 1.3x or
// more; the CPU times are the figures to compare where other programs share the machine.
//   VisibleText/*   AppendVisible over every text and path tree prints: its 16-byte
//                   loop against a byte at a time
//   CopyStepWalk/*  ForEachCopyStep with every node checked: its open-addressed table
//                   of targets met (TargetHistory) against a std::unordered_multimap,
//                   as it comes and with room made for every node first
// The project is $TARNWICK_REAL_PROJECT, or the Linux tree bench/linux_copy.sh describes
// (~/.cache/tarnwick-bench/src/linux.veb).
// Usage: hand_tuned_bench --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
//            --benchmark_report_aggregates_only=true --benchmark_min_time=0.3
#include "cli/visible_text.h"
#include "copy/copy_steps.h"
#include "copy/target_history.h"
#include "reader/ascii_text.h"
#include "tree/check_propagation.h"
#include "tree/tree_builder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <type_traits>
#include <unordered_map>

namespace {

using namespace tarnwick;

std::string ProjectPath()
{
    if (const char* given = std::getenv("TARNWICK_REAL_PROJECT"))
        return given;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.cache/tarnwick-bench/src/linux.veb";
}

// The real tree, every node checked, opened once for all benchmarks; nullptr when the
// project is not there.
const ComponentTree* RealTree()
{
    static const std::optional<ComponentTree> tree = []() -> std::optional<ComponentTree> {
        const std::string path = ProjectPath();
        if (!std::filesystem::exists(path))
            return std::nullopt;
        tCIFFiles files;
        ComponentTree opened = OpenProject(path, files, [](std::string_view) {});
        MouseFlip(opened, opened.GetFirstNode());
        return opened;
    }();
    return tree ? &*tree : nullptr;
}

#define REAL_TREE_OR_SKIP(state)                                                                                       \
    const ComponentTree* real = RealTree();                                                                            \
    if (real == nullptr) {                                                                                             \
        (state).SkipWithError(("no project at " + ProjectPath() + "; run bench/linux_copy.sh 1 first").c_str());       \
        return;                                                                                                        \
    }                                                                                                                  \
    const ComponentTree& tree = *real

// ---- The control-byte scan -------------------------------------------------------------

// The plain form: a byte at a time.
void AppendVisibleByBytes(std::string& out, std::string_view bytes)
{
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    size_t runStart = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x20 || byte == 0x7F) {
            out.append(bytes.substr(runStart, i - runStart));
            out.push_back('%');
            out.push_back(kHexDigits[byte >> 4]);
            out.push_back(kHexDigits[byte & 15]);
            runStart = i + 1;
        }
    }
    out.append(bytes.substr(runStart));
}

// What tree prints through AppendVisible: each node's text and its path.
const std::vector<std::string>& PrintedTexts(const ComponentTree& tree)
{
    static const std::vector<std::string> texts = [&] {
        std::vector<std::string> all;
        tree.ForEachPreOrder([&](NodeId node) {
            all.emplace_back(tree.Text(node));
            all.push_back(tree.Path(node));
        });
        return all;
    }();
    return texts;
}

template <void (*Append)(std::string&, std::string_view)>
void BM_VisibleText(benchmark::State& state)
{
    REAL_TREE_OR_SKIP(state);
    const std::vector<std::string>& texts = PrintedTexts(tree);
    size_t bytes = 0;
    for (const std::string& text : texts)
        bytes += text.size();
    std::string line;
    for (auto _ : state) {
        for (const std::string& text : texts) {
            line.clear();
            Append(line, text);
            benchmark::DoNotOptimize(line.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_VisibleText<AppendVisible>)->Name("VisibleText/plain16_bytes")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisibleText<AppendVisibleByBytes>)->Name("VisibleText/bytes")->Unit(benchmark::kMillisecond);

// ---- The targets a copy-step walk has met ----------------------------------------------

using Seen = TargetHistory::Seen;

// TargetHistory by std::unordered_multimap: a folded hash and the first node met with it.
class MultimapHistory {
public:
    template <class PlaceOf>
    Seen Meet(const std::string& place, size_t folded, NodeId node, const PlaceOf& placeOf)
    {
        Seen seen;
        std::string upper;
        const auto [first, last] = nodes_.equal_range(folded);
        for (auto met = first; met != last; ++met) {
            const std::string earlier = placeOf(met->second);
            if (earlier == place) {
                seen.before = true;
                continue;
            }
            if (upper.empty())
                upper = UpperCase(place);
            seen.inOtherCase = seen.inOtherCase || EqualsUpperCased(earlier, upper);
        }
        if (!seen.before)
            nodes_.emplace(folded, node);
        return seen;
    }

protected:
    void Reserve(size_t nodes) { nodes_.reserve(nodes); }

private:
    std::unordered_multimap<size_t, NodeId> nodes_;
};

// The same with room made first for every node of the tree, so that it never grows.
class ReservedMultimapHistory : public MultimapHistory {
public:
    explicit ReservedMultimapHistory(size_t nodes) { Reserve(nodes); }
};

// ForEachCopyStep step for step, with History as its table of targets met.
template <class History>
void WalkWith(const ComponentTree& tree, const std::string& chosenFolder,
              const std::function<void(const CopyStep&)>& visit)
{
    const size_t projectFolderLength = ProjectFolderLength(tree);
    History history = [&] {
        if constexpr (std::is_constructible_v<History, size_t>)
            return History(tree.Count());
        else
            return History();
    }();
    const auto placeOf = [&](NodeId node) {
        return PlaceBelowDestination(MakeCopyStep(node, tree.Path(node), chosenFolder, projectFolderLength));
    };
    tree.ForEachPreOrder([&](NodeId node) {
        if (!tree.IsChecked(node) || !tree.HasPayload(node))
            return;
        CopyStep step = MakeCopyStep(node, tree.Path(node), chosenFolder, projectFolderLength);
        const std::string place = PlaceBelowDestination(step);
        step.foldedTarget = FoldedHash(place);
        const Seen seen = history.Meet(place, step.foldedTarget, node, placeOf);
        step.targetMetInOtherCase = seen.inOtherCase;
        step.targetMetBefore = seen.before;
        visit(step);
    });
}

template <class History>
void BM_CopyStepWalk(benchmark::State& state)
{
    REAL_TREE_OR_SKIP(state);
    size_t steps = 0, before = 0;
    for (auto _ : state) {
        steps = before = 0;
        WalkWith<History>(tree, "/tmp/destination", [&](const CopyStep& step) {
            ++steps;
            before += step.targetMetBefore + step.targetMetInOtherCase;
        });
        benchmark::DoNotOptimize(before);
    }
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["met_before"] = static_cast<double>(before);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * steps));
}
BENCHMARK(BM_CopyStepWalk<TargetHistory>)->Name("CopyStepWalk/open_addressing")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyStepWalk<MultimapHistory>)->Name("CopyStepWalk/unordered_multimap")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyStepWalk<ReservedMultimapHistory>)
    ->Name("CopyStepWalk/unordered_multimap_reserved")
    ->Unit(benchmark::kMillisecond);

} // namespace
