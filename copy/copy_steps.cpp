#include "copy/copy_steps.h"

#include "reader/paths.h"

#include <filesystem>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// The folder below the chosen one that text leads to, lexically normal; false when its
// ".." levels lead out of it.
bool NormalRelativeFolder(std::string_view text, std::string& relative)
{
    while (!text.empty() && text.front() == '/')
        text.remove_prefix(1); // a separator doubled where the folders join
    relative = fs::path(text).lexically_normal().generic_string();
    if (relative == "." )
        relative.clear();
    while (!relative.empty() && relative.back() == '/')
        relative.pop_back();
    return relative != ".." && relative.rfind("../", 0) != 0;
}

} // namespace

std::string DestinationText(const std::string& chosenFolder) { return chosenFolder + "/"; }

void ForEachCopyStep(const ComponentTree& tree, const std::string& chosenFolder,
                     const std::function<void(const CopyStep&)>& visit)
{
    const NodeId first = tree.GetFirstNode();
    if (first == kNoNode)
        return;
    const std::string destination = DestinationText(chosenFolder);
    const size_t projectFolderLength = ExtractFilePath(tree.Path(first)).size();

    // Files of one folder come one after another: their folder is worked out once.
    std::string lastNodeFolder = "\n";
    std::string relativeFolder;
    bool folderInside = false;
    tree.ForEachPreOrder([&](NodeId node) {
        if (!tree.IsChecked(node) || !tree.HasPayload(node))
            return;
        CopyStep step{node, tree.Path(node), {}, {}, {}, {}, false};
        const std::string nodeFolder = ExtractFilePath(step.source);
        // The leading characters are cut, not compared: a node from elsewhere lands
        // wherever the rest of its folder leads.
        const std::string_view rest = nodeFolder.size() > projectFolderLength
                                          ? std::string_view(nodeFolder).substr(projectFolderLength)
                                          : std::string_view();
        if (nodeFolder != lastNodeFolder) {
            folderInside = NormalRelativeFolder(rest, relativeFolder);
            lastNodeFolder = nodeFolder;
        }
        step.targetFolder = destination;
        step.targetFolder.append(rest);
        step.fileName = ExtractFileName(step.source);
        step.target = step.targetFolder + step.fileName;
        step.relativeFolder = relativeFolder;
        step.inside = folderInside && step.fileName != "..";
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
