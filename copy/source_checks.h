#pragma once

#include "tree/component_tree.h"

#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace tarnwick {

// Whether a path lies inside folder (or is folder itself); both are real paths.
bool RealPathInside(const std::string& path, const std::string& folder);

// The sources of every node of the tree, by file identity, when the chosen folder lies
// inside the project folder (and is not the project folder itself): copying there could
// otherwise replace one source with another, and lose it.
class ProjectSources {
public:
    ProjectSources(const ComponentTree& tree, const std::string& chosenFolder);
    bool Contains(const struct stat& file) const;
    // True when the chosen folder is not inside the project: nothing to guard.
    bool Empty() const { return sources_.empty(); }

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

// Tells the sources whose real path leads outside the project folder, through a symbolic
// link on the way or in their own name.
class OutsideSourceCheck {
public:
    explicit OutsideSourceCheck(const std::string& projectFolder);
    // False for a source that does not exist: that is told elsewhere.
    bool LeadsOutside(const std::string& source);

private:
    const std::string& RealFolder(const std::string& folder);

    std::string projectReal_;
    std::unordered_map<std::string, std::string> realFolders_;
};

} // namespace tarnwick
