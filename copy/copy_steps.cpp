#include "copy/copy_steps.h"

#include "copy/target_history.h"
#include "reader/paths.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace tarnwick {

namespace {

// Where the levels of a folder below the chosen one part: the native separator, and on Windows the slash, which means
// the same there.
bool IsLevelSeparator(char ch) { return ch == kPathSeparator || ch == '/'; }

size_t NextLevelSeparator(std::string_view text, size_t from)
{
    if constexpr (kPathSeparator == '/')
        return text.find('/', from); // one byte to look for, which memchr finds fastest
    else
        return text.find_first_of("\\/", from);
}

// The folder below the chosen one that text leads to, lexically normal; false when its ".." levels lead out of it.
bool NormalRelativeFolder(std::string_view text, std::string& relative)
{
    while (!text.empty() && IsLevelSeparator(text.front()))
        text.remove_prefix(1); // a separator doubled where the folders join
    while (!text.empty() && IsLevelSeparator(text.back()))
        text.remove_suffix(1);
    // Most folders have no empty, "." or ".." level and are normal as they stand; a copy asks this for every file.
    bool plain = true;
    for (size_t start = 0; plain && start <= text.size();) {
        const size_t end = std::min(NextLevelSeparator(text, start), text.size());
        const std::string_view level = text.substr(start, end - start);
        plain = !level.empty() && level != "." && level != "..";
        start = end + 1;
    }
    if (plain || text.empty()) {
        relative.assign(text);
        return true;
    }
    relative = PathText(FileSystemPath(std::string(text)).lexically_normal());
    if (relative == ".")
        relative.clear();
    while (!relative.empty() && IsLevelSeparator(relative.back()))
        relative.pop_back();
    return relative != ".." && relative.rfind(std::string("..") + kPathSeparator, 0) != 0;
}

} // namespace

std::string DestinationText(const std::string& chosenFolder) { return chosenFolder + kPathSeparator; }

std::string PlaceBelowDestination(const CopyStep& step)
{
    return step.relativeFolder.empty() ? step.fileName : step.relativeFolder + kPathSeparator + step.fileName;
}

CopyStep MakeCopyStep(NodeId node, std::string source, const std::string& chosenFolder, size_t projectFolderLength)
{
    CopyStep step{node, std::move(source), {}, {}, {}, {}, false};
    const std::string nodeFolder = ExtractFilePath(step.source);
    // The leading characters are cut, not compared: a node from elsewhere lands wherever the rest of its folder leads.
    const std::string_view rest = nodeFolder.size() > projectFolderLength
                                      ? std::string_view(nodeFolder).substr(projectFolderLength)
                                      : std::string_view();
    // Windows reads the source "a." from the file "a": the target is named as the system names the source, not
    // literally, which would give a name that its own programs cannot open, and another file than the one read.
    std::string systemRest;
    std::string_view targetRest = rest;
    step.fileName = ExtractFileName(step.source);
    if (kWindowsNaming) {
        const std::string named = SystemLevelNames(std::string(rest) + step.fileName);
        systemRest = ExtractFilePath(named);
        targetRest = systemRest;
        step.fileName = ExtractFileName(named);
    }
    step.targetFolder = DestinationText(chosenFolder);
    step.targetFolder.append(targetRest);
    step.target = step.targetFolder + step.fileName;
    step.inside = NormalRelativeFolder(targetRest, step.relativeFolder) && step.fileName != "..";
    return step;
}

FoundSource FindSource(const CopyStep& walked, const std::function<std::string(const std::string&)>& resolve,
                       const std::string& chosenFolder, size_t projectFolderLength)
{
    FoundSource source;
    source.error = StatusOf(walked.source, source.info);
    // The target takes the letter case stored on disk, as it does where the system heeds case: a tree copied with the
    // project's "INC\UART.H" would break an include of "uart.h" once it is built where case counts.
    if (kWindowsNaming && source.error == 0) {
        if (std::string path = resolve(walked.source); path != walked.source) {
            source.found = MakeCopyStep(walked.node, std::move(path), chosenFolder, projectFolderLength);
            source.foundAsWritten = true;
        }
        return source;
    }
    if (source.error == 0 || !IsNotFound(source.error))
        return source;
    std::string path = resolve(walked.source);
    if (path != walked.source && StatusOf(path, source.info) == 0) {
        source.error = 0;
        source.found = MakeCopyStep(walked.node, std::move(path), chosenFolder, projectFolderLength);
    }
    return source;
}

size_t ProjectFolderLength(const ComponentTree& tree)
{
    const NodeId first = tree.GetFirstNode();
    return first == kNoNode ? 0 : ExtractFilePath(tree.Path(first)).size();
}

void ForEachCopyStep(const ComponentTree& tree, const std::string& chosenFolder,
                     const std::function<void(const CopyStep&)>& visit)
{
    const size_t projectFolderLength = ProjectFolderLength(tree);
    TargetHistory history;
    const auto placeOf = [&](NodeId node) {
        return PlaceBelowDestination(MakeCopyStep(node, tree.Path(node), chosenFolder, projectFolderLength));
    };
    tree.ForEachPreOrder([&](NodeId node) {
        if (!tree.IsChecked(node) || !tree.HasPayload(node))
            return;
        CopyStep step = MakeCopyStep(node, tree.Path(node), chosenFolder, projectFolderLength);
        // The place below the chosen folder, "." and ".." resolved: "lib/../src/x.c" is "src/x.c".
        const std::string place = PlaceBelowDestination(step);
        step.foldedTarget = FoldedHash(place);
        const TargetHistory::Seen seen = history.Meet(place, step.foldedTarget, node, placeOf);
        step.targetMetInOtherCase = seen.inOtherCase;
        step.targetMetBefore = seen.before;
        visit(step);
    });
}

size_t CountCopySteps(const ComponentTree& tree)
{
    size_t count = 0;
    tree.ForEachPreOrder([&](NodeId node) { count += tree.IsChecked(node) && tree.HasPayload(node); });
    return count;
}

} // namespace tarnwick
