#pragma once

#include "platform/file_system.h"
#include "tree/component_tree.h"

#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>

namespace tarnwick {

// The files behind every node of the project, by identity: the name as found (letter
// case included) and, for a symbolic link, both the link and what it leads to. A copy
// may never replace one of them, wherever the chosen folder lies. Gathered at the first
// question only, as a copy that replaces nothing never asks.
class ProjectSources {
public:
    using Resolve = std::function<std::string(const std::string&)>;

    ProjectSources(const ComponentTree& tree, Resolve resolve) : tree_(tree), resolve_(std::move(resolve)) {}

    // Whether name in folder, not followed if it is a link, is one of the sources.
    bool HoldsTarget(FolderHandle folder, const std::string& name);

private:
    void Gather();

    struct IdentityHash {
        size_t operator()(const FileIdentity& id) const
        {
            return std::hash<uint64_t>()(id.file) * 31 + static_cast<size_t>(id.device);
        }
    };
    const ComponentTree& tree_;
    Resolve resolve_;
    std::once_flag gathered_;
    std::unordered_set<FileIdentity, IdentityHash> sources_;
};

} // namespace tarnwick
