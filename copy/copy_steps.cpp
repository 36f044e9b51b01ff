#include "copy/copy_steps.h"

#include "reader/paths.h"

#include <algorithm>
#include <filesystem>

namespace tarnwick {

namespace {

// Where the levels of a folder below the chosen one part: the native separator, and on
// Windows the slash, which means the same there.
bool IsLevelSeparator(char ch) { return ch == kPathSeparator || ch == '/'; }

// The folder below the chosen one that text leads to, lexically normal; false when its
// ".." levels lead out of it.
bool NormalRelativeFolder(std::string_view text, std::string& relative)
{
    while (!text.empty() && IsLevelSeparator(text.front()))
        text.remove_prefix(1); // a separator doubled where the folders join
    while (!text.empty() && IsLevelSeparator(text.back()))
        text.remove_suffix(1);
    // Most folders have no empty, "." or ".." level and are normal as they stand.
    bool plain = true;
    for (size_t start = 0; plain && start <= text.size();) {
        size_t end = start;
        while (end < text.size() && !IsLevelSeparator(text[end]))
            ++end;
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

CopyStep MakeCopyStep(NodeId node, std::string source, const std::string& chosenFolder, size_t projectFolderLength)
{
    CopyStep step{node, std::move(source), {}, {}, {}, {}, false};
    const std::string nodeFolder = ExtractFilePath(step.source);
    // The leading characters are cut, not compared: a node from elsewhere lands
    // wherever the rest of its folder leads.
    const std::string_view rest = nodeFolder.size() > projectFolderLength
                                      ? std::string_view(nodeFolder).substr(projectFolderLength)
                                      : std::string_view();
    step.targetFolder = DestinationText(chosenFolder);
    step.targetFolder.append(rest);
    step.fileName = ExtractFileName(step.source);
    step.target = step.targetFolder + step.fileName;
    step.inside = NormalRelativeFolder(rest, step.relativeFolder) && step.fileName != "..";
    return step;
}

FoundSource FindSource(const CopyStep& walked, const std::function<std::string(const std::string&)>& resolve,
                       const std::string& chosenFolder, size_t projectFolderLength)
{
    FoundSource source;
    source.error = StatusOf(walked.source, source.info);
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
    tree.ForEachPreOrder([&](NodeId node) {
        if (tree.IsChecked(node) && tree.HasPayload(node))
            visit(MakeCopyStep(node, tree.Path(node), chosenFolder, projectFolderLength));
    });
}

size_t CountCopySteps(const ComponentTree& tree)
{
    size_t count = 0;
    tree.ForEachPreOrder([&](NodeId node) { count += tree.IsChecked(node) && tree.HasPayload(node); });
    return count;
}

} // namespace tarnwick
