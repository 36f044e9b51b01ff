// Opens a whole project made from the fuzz input: the input is cut at every "%%" into
// the project file and a few component and source files, written to a scratch folder
// under fixed names. The project is opened with a small node limit, clicked, and copied
// twice: to a folder of its own and onto the project folder itself. Besides the
// sanitizers' checks, each step is held to what must always be true: every node carries
// a payload, clicks keep the check rule, nothing is written outside the chosen folder,
// and copying onto the project folder loses nothing.

#include "copy/copy_checked.h"
#include "copy/copy_record.h"
#include "reader/error.h"
#include "tree/check_propagation.h"
#include "tree/tree_builder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tarnwick;
namespace fs = std::filesystem;

// Where the pieces of the input go, in order. Component names are tokens, so a project
// may name them without quotes; the one below S needs "S\D4" in quotes.
constexpr const char* kFileNames[] = {"p.veb", "A1", "B2", "c3", "S/D4", "src/x.c"};

// Small enough that a diamond of a dozen levels hits it.
constexpr size_t kNodeLimit = 4096;
// Trees up to this size are copied; larger ones only opened and clicked.
constexpr size_t kCopyLimit = 64;
// The scratch folder sits this deep below the fuzzer's own folder, and inputs with more
// ".." than that are skipped: however a project climbs, it stays inside.
constexpr int kMaxDoubleDots = 4;

fs::path scratchRoot;

void Require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

std::vector<std::string_view> SplitInput(std::string_view input)
{
    std::vector<std::string_view> pieces;
    for (;;) {
        const size_t cut = input.find("%%");
        pieces.push_back(input.substr(0, cut));
        if (cut == std::string_view::npos || pieces.size() == std::size(kFileNames))
            return pieces;
        input.remove_prefix(cut + 2);
    }
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

size_t Count(std::string_view haystack, std::string_view needle)
{
    size_t count = 0;
    for (size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1))
        ++count;
    return count;
}

// A node that has children is checked exactly when all of them are.
void CheckRule(const ComponentTree& tree)
{
    tree.ForEachPreOrder([&](NodeId node) {
        NodeId child = tree.FirstChild(node);
        if (child == kNoNode)
            return;
        bool all = true;
        for (; child != kNoNode; child = tree.NextSibling(child))
            all = all && tree.IsChecked(child);
        Require(tree.IsChecked(node) == all, "a click broke the check rule");
    });
}

// What a view draws for each node: checked, unchecked with a checked node below, or neither.
std::vector<char> Marks(const ComponentTree& tree)
{
    std::vector<char> marks(tree.Count());
    tree.ForEachPreOrder([&](NodeId node) {
        marks[node] = tree.IsChecked(node) ? 'x' : tree.HasCheckedBelow(node) ? '~' : '.';
    });
    return marks;
}

void Click(ComponentTree& tree, NodeId node)
{
    const std::vector<char> before = Marks(tree);
    const CheckWrites writes = MouseFlip(tree, node);
    std::vector<bool> reported(tree.Count(), false);
    for (const NodeId written : writes) {
        Require(written < tree.Count(), "a node reported out of range");
        reported[written] = true;
    }
    // A node whose mark changed unreported would go on showing its old mark.
    const std::vector<char> after = Marks(tree);
    for (NodeId i = 0; i < after.size(); ++i)
        Require(before[i] == after[i] || reported[i], "a changed mark was not reported");
    CheckRule(tree);
}

size_t CheckedWithPayload(const ComponentTree& tree)
{
    size_t count = 0;
    tree.ForEachPreOrder([&](NodeId node) { count += tree.IsChecked(node) && tree.HasPayload(node); });
    return count;
}

// Copies the checked files to chosen, then holds every file the input made to its
// content and, for a chosen folder of its own, finds nothing new outside it.
void CopyAndCheck(const ComponentTree& tree, const fs::path& work, const fs::path& chosen,
                  const std::map<fs::path, std::string>& written, bool checkTemporaries)
{
    size_t lines = 0;
    const CopySummary summary = CopyCheckedFiles(tree, chosen.string(), [&](std::string_view) { ++lines; });
    // A file reached through several nodes is logged at each and counted once.
    Require(summary.counts.Total() <= lines && (summary.counts.Total() == 0) == (lines == 0),
            "a copy without its log line");
    Require(lines == CheckedWithPayload(tree), "not one log line per checked node");

    for (const auto& [path, content] : written)
        Require(ReadAll(path) == content, "a file of the project was changed by a copy");

    const bool ownFolder = chosen != work / "proj";
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(scratchRoot, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& path = it->path();
        // The record of what a copy wrote shares the temporaries' prefix, and belongs there.
        Require(!checkTemporaries || path.filename().string().find(".tarnwick-") == std::string::npos ||
                    path.filename() == kCopyRecordName,
                "a stray temporary file");
        if (!ownFolder || it->is_directory())
            continue;
        const auto [inside, end] = std::mismatch(chosen.begin(), chosen.end(), path.begin(), path.end());
        Require(inside == chosen.end() || written.count(path) == 1, "a file written outside the chosen folder");
        (void)end;
    }
}

void RemoveAll(const fs::path& path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    scratchRoot = fs::temp_directory_path() / ("tarnwick-fuzz-" + std::to_string(::getpid()));
    RemoveAll(scratchRoot);
    std::atexit([] { RemoveAll(scratchRoot); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (Count(input, "..") > kMaxDoubleDots)
        return -1;

    const fs::path work = scratchRoot / "a" / "b" / "c" / "d" / "e";
    RemoveAll(scratchRoot);
    std::map<fs::path, std::string> written;
    const std::vector<std::string_view> pieces = SplitInput(input);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const fs::path path = work / "proj" / kFileNames[i];
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(pieces[i].data(), static_cast<std::streamsize>(pieces[i].size()));
        written[path] = std::string(pieces[i]);
    }

    const std::string projectPath = (work / "proj" / kFileNames[0]).string();
    tCIFFiles table;
    ComponentTree tree;
    try {
        tree = OpenProject(
            projectPath, table, [](std::string_view) {}, TreeLimits{kNodeLimit});
    } catch (const Error&) {
        return 0; // a component that cannot be read, or a tree past the limit
    }

    const NodeId project = tree.GetFirstNode();
    Require(project != kNoNode && tree.Path(project) == projectPath, "the first node is not the project node");
    Require(tree.Count() <= kNodeLimit, "the tree passed its limit");
    tree.ForEachPreOrder([&](NodeId node) {
        Require(tree.HasPayload(node) && !tree.IsChecked(node), "a node without payload, or checked at the start");
    });

    // The project node, then two nodes picked by the input.
    uint64_t hash = 1469598103934665603u;
    for (const char ch : input)
        hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211u;
    Click(tree, project);
    Click(tree, static_cast<NodeId>(hash % tree.Count()));
    Click(tree, static_cast<NodeId>((hash >> 32) % tree.Count()));

    if (tree.Count() <= kCopyLimit) {
        // A project may name a file like a temporary one; then its copy is no stray.
        const bool checkTemporaries = input.find("tarnwick-") == std::string_view::npos;
        CopyAndCheck(tree, work, work / "out", written, checkTemporaries);
        CopyAndCheck(tree, work, work / "proj", written, checkTemporaries);
    }
    return 0;
}
