/*
 * Gathers the identities of a tree's sources once, at construction, and answers later lookups from
 * that set alone.
 */
#include "copy/source_checks.h"

#include "reader/paths.h"

namespace tarnwick {

ProjectSources::ProjectSources(const ComponentTree& tree, const std::string& chosenFolder)
{
    const NodeId first = tree.GetFirstNode();
    if (first == kNoNode)
        return;
    const std::string projectReal = RealPath(ExtractFilePath(tree.Path(first)));
    const std::string chosenReal = RealPath(chosenFolder);
    // With the project in /p, choosing /p/out goes on to gather, while /p itself or /q leaves the
    // set empty.
    if (projectReal.empty() || chosenReal.empty() || chosenReal == projectReal ||
        !RealPathInside(chosenReal, projectReal))
        return;
    tree.ForEachPreOrder([&](NodeId node) {
        FileStatus info{};
        // Nodes sharing one file add a single entry.
        if (tree.HasPayload(node) && StatusOf(tree.Path(node), info) == 0)
            sources_.insert(IdentityOf(info));
    });
}

bool ProjectSources::HoldsTarget(FolderHandle folder, const std::string& name) const
{
    FileStatus target{};
    // Testing for emptiness first spares a file system look per target.
    return !sources_.empty() && StatusAt(folder, name, target) == 0 && IsRegularFile(target) && Contains(target);
}

bool ProjectSources::Contains(const FileStatus& file) const
{
    return !sources_.empty() && sources_.count(IdentityOf(file)) > 0;
}

} // namespace tarnwick
