// Hand-tuned code against its plain form, on a real project: each variant does the real
// operation over the real tree, and Google Benchmark interleaves them at random, so that
// a busy machine slows all of them alike. Kept code must win by 1.3x or more.
//   VisibleText/*   AppendVisible over every text and path tree prints, by the scan that
//                   finds the first control byte: SSE2 then SWAR then bytes (the tuned
//                   form), SWAR then bytes, 16 bytes at a time in plain C++, bytes alone
//   CopyStepWalk/*  ForEachCopyStep with every node checked, by the table of targets met
//   MissingLook/*   FindMissingSources, by the table of files looked for
// The project is $TARNWICK_REAL_PROJECT, or the Linux tree bench/linux_copy.sh describes
// (~/.cache/tarnwick-bench/src/linux.veb).
// Usage: hand_tuned_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//            --benchmark_report_aggregates_only=true
#include "copy/copy_decision.h"
#include "copy/copy_steps.h"
#include "copy/missing_sources.h"
#include "reader/ascii_text.h"
#include "reader/paths.h"
#include "tree/check_propagation.h"
#include "tree/tree_builder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#define REAL_TREE_OR_SKIP(state)                                                                                     \
    const ComponentTree* real = RealTree();                                                                          \
    if (real == nullptr) {                                                                                           \
        (state).SkipWithError(("no project at " + ProjectPath() + "; run bench/linux_copy.sh 1 first").c_str());   \
        return;                                                                                                      \
    }                                                                                                                \
    const ComponentTree& tree = *real

// ---- The control-byte scan -------------------------------------------------------------

bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

constexpr uint64_t kEvery(uint8_t byte) { return 0x0101010101010101u * byte; }

bool HoldsControlByte(uint64_t word)
{
    const uint64_t low = word & kEvery(0x7F);
    const uint64_t below32 = ~(low + kEvery(0x60)) & ~word & kEvery(0x80);
    const uint64_t other = word ^ kEvery(0x7F);
    const uint64_t is127 = ~(((other & kEvery(0x7F)) + kEvery(0x7F)) | other) & kEvery(0x80);
    return (below32 | is127) != 0;
}

size_t SwarFrom(std::string_view bytes, size_t i)
{
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (HoldsControlByte(word))
            return i;
    }
    return i;
}

size_t SwarPrefix(std::string_view bytes) { return SwarFrom(bytes, 0); }

size_t TunedPrefix(std::string_view bytes)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i highestControl = _mm_set1_epi8(0x1F);
    const __m128i del = _mm_set1_epi8(0x7F);
    for (; i + 16 <= bytes.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        const __m128i below32 = _mm_cmpeq_epi8(_mm_min_epu8(block, highestControl), block);
        if (_mm_movemask_epi8(_mm_or_si128(below32, _mm_cmpeq_epi8(block, del))) != 0)
            return i;
    }
#endif
    return SwarFrom(bytes, i);
}

// Sixteen bytes judged without a branch between them, which a compiler may vectorise.
size_t Plain16Prefix(std::string_view bytes)
{
    size_t i = 0;
    for (; i + 16 <= bytes.size(); i += 16) {
        bool any = false;
        for (size_t k = 0; k < 16; ++k)
            any |= IsControlByte(static_cast<unsigned char>(bytes[i + k]));
        if (any)
            return i;
    }
    return i;
}

size_t NoPrefix(std::string_view) { return 0; }

template <size_t (*Prefix)(std::string_view)>
void AppendVisibleWith(std::string& out, std::string_view bytes)
{
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    size_t runStart = 0;
    for (size_t i = Prefix(bytes); i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (IsControlByte(byte)) {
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

template <size_t (*Prefix)(std::string_view)>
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
            AppendVisibleWith<Prefix>(line, text);
            benchmark::DoNotOptimize(line.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_VisibleText<TunedPrefix>)->Name("VisibleText/sse2_swar_bytes")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisibleText<SwarPrefix>)->Name("VisibleText/swar_bytes")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisibleText<Plain16Prefix>)->Name("VisibleText/plain16_bytes")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisibleText<NoPrefix>)->Name("VisibleText/bytes")->Unit(benchmark::kMillisecond);

// ---- The targets a copy-step walk has met ----------------------------------------------

struct Seen {
    bool before = false;
    bool inOtherCase = false;
};

// Open addressing, a folded hash and a node a slot.
class OpenAddressedHistory {
public:
    template <class PlaceOf>
    Seen Meet(const std::string& place, size_t folded, NodeId node, const PlaceOf& placeOf)
    {
        if (2 * (used_ + 1) > slots_.size())
            Grow();
        const size_t key = folded | 1;
        Seen seen;
        std::string upper;
        for (size_t i = key & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i].key == 0) {
                if (!seen.before) {
                    slots_[i] = {key, node};
                    ++used_;
                }
                return seen;
            }
            if (slots_[i].key != key)
                continue;
            const std::string earlier = placeOf(slots_[i].node);
            if (earlier == place) {
                seen.before = true;
                continue;
            }
            if (upper.empty())
                upper = UpperCase(place);
            seen.inOtherCase = seen.inOtherCase || EqualsUpperCased(earlier, upper);
        }
    }

private:
    struct Slot {
        size_t key;
        NodeId node;
    };

    void Grow()
    {
        std::vector<Slot> old(std::max<size_t>(64, 2 * slots_.size()));
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.key != 0)
                for (size_t i = slot.key & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1))
                    if (slots_[i].key == 0) {
                        slots_[i] = slot;
                        break;
                    }
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;
};

// The same by std::unordered_multimap: a folded hash and the first node met with it.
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

private:
    std::unordered_multimap<size_t, NodeId> nodes_;
};

// The places themselves: each as met, and how many spellings each upper-cased form has.
class StringHistory {
public:
    template <class PlaceOf>
    Seen Meet(const std::string& place, size_t, NodeId, const PlaceOf&)
    {
        Seen seen;
        seen.before = !places_.insert(place).second;
        size_t& spellings = spellings_[UpperCase(place)];
        spellings += !seen.before;
        seen.inOtherCase = spellings > 1;
        return seen;
    }

private:
    std::unordered_set<std::string> places_;
    std::unordered_map<std::string, size_t> spellings_;
};

template <class History>
void WalkWith(const ComponentTree& tree, const std::string& chosenFolder, const std::function<void(const CopyStep&)>& visit)
{
    const size_t projectFolderLength = ProjectFolderLength(tree);
    History history;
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
BENCHMARK(BM_CopyStepWalk<OpenAddressedHistory>)->Name("CopyStepWalk/open_addressing")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyStepWalk<MultimapHistory>)->Name("CopyStepWalk/unordered_multimap")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyStepWalk<StringHistory>)->Name("CopyStepWalk/unordered_set_of_places")->Unit(benchmark::kMillisecond);

// ---- The files the look for missing sources has looked for -----------------------------

constexpr int32_t kFound = -1;

class OpenAddressedLooked {
public:
    const int32_t* Find(const ComponentTree& tree, size_t hash, const std::string& path) const
    {
        if (slots_.empty())
            return nullptr;
        for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[i];
            if (slot.first == kNoNode)
                return nullptr;
            if (slot.hash == hash && tree.Path(slot.first) == path)
                return &slot.verdict;
        }
    }

    void Remember(size_t hash, const std::string&, NodeId first, int32_t verdict)
    {
        if (2 * (used_ + 1) > slots_.size())
            Grow();
        Place({hash, first, verdict});
        ++used_;
    }

private:
    struct Slot {
        size_t hash = 0;
        NodeId first = kNoNode;
        int32_t verdict = kFound;
    };

    void Place(const Slot& slot)
    {
        for (size_t i = slot.hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1))
            if (slots_[i].first == kNoNode) {
                slots_[i] = slot;
                return;
            }
    }

    void Grow()
    {
        std::vector<Slot> old(std::max<size_t>(1024, 2 * slots_.size()));
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.first != kNoNode)
                Place(slot);
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;
};

class MultimapLooked {
public:
    const int32_t* Find(const ComponentTree& tree, size_t hash, const std::string& path) const
    {
        const auto [first, last] = looked_.equal_range(hash);
        for (auto file = first; file != last; ++file)
            if (tree.Path(file->second.first) == path)
                return &file->second.verdict;
        return nullptr;
    }

    void Remember(size_t hash, const std::string&, NodeId first, int32_t verdict)
    {
        looked_.emplace(hash, Looked{first, verdict});
    }

private:
    struct Looked {
        NodeId first;
        int32_t verdict;
    };
    std::unordered_multimap<size_t, Looked> looked_;
};

class StringLooked {
public:
    const int32_t* Find(const ComponentTree&, size_t, const std::string& path) const
    {
        const auto file = looked_.find(path);
        return file == looked_.end() ? nullptr : &file->second;
    }

    void Remember(size_t, const std::string& path, NodeId, int32_t verdict) { looked_.emplace(path, verdict); }

private:
    std::unordered_map<std::string, int32_t> looked_;
};

template <class Looked>
size_t LookWith(const ComponentTree& tree)
{
    const size_t projectFolderLength = ProjectFolderLength(tree);
    const std::string noDestination;
    CaseInsensitiveResolver resolver;
    const auto resolve = [&resolver](const std::string& path) { return resolver.Resolve(path); };
    Looked looked;
    std::vector<SourceVerdict> verdicts;
    std::vector<MissingSource> batch;
    for (NodeId node = tree.GetFirstNode(); node != kNoNode; node = tree.NextPreOrder(node)) {
        if (!tree.HasPayload(node))
            continue;
        std::string path = tree.Path(node);
        const size_t hash = std::hash<std::string>()(path);
        int32_t verdict = kFound;
        bool firstOfFile = false;
        if (const int32_t* earlier = looked.Find(tree, hash, path)) {
            verdict = *earlier;
        } else {
            const CopyStep walked = MakeCopyStep(node, std::move(path), noDestination, projectFolderLength);
            const FoundSource source = FindSource(walked, resolve, noDestination, projectFolderLength);
            std::optional<SourceVerdict> judged = VerdictOnSource(source.found ? *source.found : walked, source);
            if (!judged)
                judged = VerdictOnOpening(source.found ? source.found->source : walked.source);
            if (judged && (judged->action == PlannedAction::Missing || judged->action == PlannedAction::Failed)) {
                const auto known = std::find_if(verdicts.begin(), verdicts.end(), [&](const SourceVerdict& kept) {
                    return kept.action == judged->action && kept.reason == judged->reason;
                });
                verdict = static_cast<int32_t>(known - verdicts.begin());
                if (known == verdicts.end())
                    verdicts.push_back(std::move(*judged));
            }
            looked.Remember(hash, walked.source, node, verdict);
            firstOfFile = true;
        }
        if (verdict != kFound) {
            const SourceVerdict& kept = verdicts[static_cast<size_t>(verdict)];
            batch.push_back({node, kept.reason, kept.action, firstOfFile});
        }
    }
    return batch.size();
}

template <class Looked>
void BM_MissingLook(benchmark::State& state)
{
    REAL_TREE_OR_SKIP(state);
    size_t missing = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(missing = LookWith<Looked>(tree));
    state.counters["missing"] = static_cast<double>(missing);
}
BENCHMARK(BM_MissingLook<OpenAddressedLooked>)->Name("MissingLook/open_addressing")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissingLook<MultimapLooked>)->Name("MissingLook/unordered_multimap")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissingLook<StringLooked>)->Name("MissingLook/unordered_map_of_paths")->Unit(benchmark::kMillisecond);

} // namespace
