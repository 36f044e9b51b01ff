#include "copy/copy_steps.h"

#include "copy/copy_checked.h"
#include "reader/paths.h"

#include <system_error>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// Whether path, with its ".." resolved, lies inside folder (or is folder itself).
bool LiesInside(const fs::path& path, const fs::path& folder)
{
    const fs::path relative = path.lexically_relative(folder);
    if (relative.empty())
        return false;
    const auto first = relative.begin();
    return first == relative.end() || *first != "..";
}

} // namespace

TargetGuard::TargetGuard(const std::string& chosenFolder)
    : chosenLexical_(fs::path(chosenFolder).lexically_normal())
{
    std::error_code ec;
    chosenReal_ = fs::weakly_canonical(chosenFolder, ec);
    if (ec)
        chosenReal_ = chosenLexical_;
}

bool TargetGuard::Inside(const std::string& targetFolder)
{
    auto [it, inserted] = verdicts_.try_emplace(targetFolder, false);
    if (!inserted)
        return it->second;
    const fs::path lexical = fs::path(targetFolder).lexically_normal();
    if (!LiesInside(lexical, chosenLexical_))
        return false;
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(lexical, ec);
    if (ec || !LiesInside(real, chosenReal_))
        return false;
    it->second = true;
    return true;
}

void ForEachCopyStep(const ComponentTree& tree, const std::string& chosenFolder,
                     const std::function<void(const CopyStep&)>& visit)
{
    const NodeId first = tree.GetFirstNode();
    if (first == kNoNode)
        return;
    const std::string destination = DestinationText(chosenFolder);
    const size_t projectFolderLength = ExtractFilePath(tree.Path(first)).size();
    TargetGuard guard(chosenFolder);

    tree.ForEachPreOrder([&](NodeId node) {
        if (!tree.IsChecked(node) || !tree.HasPayload(node))
            return;
        CopyStep step{node, tree.Path(node), {}, {}, false};
        const std::string nodeFolder = ExtractFilePath(step.source);
        // The leading characters are cut, not compared: a node from elsewhere lands
        // wherever the rest of its folder leads.
        step.targetFolder = destination;
        if (nodeFolder.size() > projectFolderLength)
            step.targetFolder.append(nodeFolder, projectFolderLength);
        const std::string fileName = ExtractFileName(step.source);
        step.target = step.targetFolder + fileName;
        step.inside = fileName != ".." && guard.Inside(step.targetFolder);
        visit(step);
    });
}

} // namespace tarnwick
