#pragma once

#include "tree/component_tree.h"

#include <string>
#include <sys/stat.h>
#include <unordered_set>

namespace tarnwick {

// The sources of every node of the tree, by file identity, when the chosen folder lies
// inside the project folder (and is not the project folder itself): copying there could
// otherwise replace one source with another, and lose it.
class ProjectSources {
public:
    ProjectSources(const ComponentTree& tree, const std::string& chosenFolder);
    bool Contains(const struct stat& file) const;
    // Whether the file name in the folder folderFd, not followed if it is a link, is one of
    // the sources. False at once when the chosen folder is not inside the project.
    bool HoldsTarget(int folderFd, const std::string& name) const;

private:
    struct Identity {
        dev_t device;
        ino_t inode;
        bool operator==(const Identity&) const = default;
    };
    struct IdentityHash {
        size_t operator()(const Identity& id) const { return std::hash<ino_t>()(id.inode) * 31 + id.device; }
    };
    std::unordered_set<Identity, IdentityHash> sources_;
};

} // namespace tarnwick
