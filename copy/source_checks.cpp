#include "copy/source_checks.h"

#include "reader/paths.h"

#include <fcntl.h>

namespace tarnwick {

ProjectSources::ProjectSources(const ComponentTree& tree, const std::string& chosenFolder)
{
    const NodeId first = tree.GetFirstNode();
    if (first == kNoNode)
        return;
    const std::string projectReal = RealPath(ExtractFilePath(tree.Path(first)));
    const std::string chosenReal = RealPath(chosenFolder);
    if (projectReal.empty() || chosenReal.empty() || chosenReal == projectReal ||
        !RealPathInside(chosenReal, projectReal))
        return;
    tree.ForEachPreOrder([&](NodeId node) {
        struct stat info {};
        if (tree.HasPayload(node) && ::stat(tree.Path(node).c_str(), &info) == 0)
            sources_.insert({info.st_dev, info.st_ino});
    });
}

bool ProjectSources::HoldsTarget(int folderFd, const std::string& name) const
{
    struct stat target {};
    return !sources_.empty() && ::fstatat(folderFd, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(target.st_mode) && Contains(target);
}

bool ProjectSources::Contains(const struct stat& file) const
{
    return !sources_.empty() && sources_.count({file.st_dev, file.st_ino}) > 0;
}

} // namespace tarnwick
