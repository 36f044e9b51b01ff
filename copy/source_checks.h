#pragma once

#include "copy/file_system.h"
#include "tree/component_tree.h"

#include <string>
#include <unordered_set>

namespace tarnwick {

// The sources of every node of the tree, by file identity, when the chosen folder lies
// inside the project folder (and is not the project folder itself): copying there could
// otherwise replace one source with another, and lose it.
class ProjectSources {
public:
    ProjectSources(const ComponentTree& tree, const std::string& chosenFolder);
    bool Contains(const FileStatus& file) const;
    // Whether the file name in folder, not followed if it is a link, is one of the
    // sources. False at once when the chosen folder is not inside the project.
    bool HoldsTarget(FolderHandle folder, const std::string& name) const;

private:
    struct IdentityHash {
        size_t operator()(const FileIdentity& id) const
        {
            return std::hash<uint64_t>()(id.file) * 31 + static_cast<size_t>(id.device);
        }
    };
    std::unordered_set<FileIdentity, IdentityHash> sources_;
};

} // namespace tarnwick
