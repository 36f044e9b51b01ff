#pragma once

#include "platform/file_system.h"
#include "tree/component_tree.h"

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace tarnwick {

// The files behind every project node, with every symbolic link on their way: the name as found (letter case included),
// each link of a chain, a link to a folder on the path, and the file they lead to. Replacing any of them changes what
// the project reads, so a copy never does, wherever the chosen folder lies. Each is known by identity and by its real
// path with case folded, as some file systems (exFAT through FUSE) give one file another number for each case of its
// name and new numbers once the kernel forgets it. Gathered at the first question: a copy replacing nothing never asks.
class ProjectSources {
public:
    using Resolve = std::function<std::string(const std::string&)>;

    ProjectSources(const ComponentTree& tree, Resolve resolve) : tree_(tree), resolve_(std::move(resolve)) {}

    // Whether the entry at realPath (its folder's real path and its name), found as identity by a look that follows no
    // link, is one of them.
    bool Holds(const std::string& realPath, const FileIdentity& identity);

private:
    void Gather();
    void Note(const std::string& realPath, const FileStatus& own);
    std::string RealPathNoting(const std::string& path, int linksFollowed, FileStatus* found = nullptr);
    std::string RealFolderNoting(const std::string& folder, int linksFollowed);
    std::string Step(const std::string& folder, const std::string& name, int linksFollowed,
                     FileStatus* found = nullptr);

    struct IdentityHash {
        size_t operator()(const FileIdentity& id) const
        {
            return std::hash<uint64_t>()(id.file) * 31 + static_cast<size_t>(id.device);
        }
    };
    const ComponentTree& tree_;
    Resolve resolve_;
    std::once_flag gathered_;
    std::unordered_set<FileIdentity, IdentityHash> identities_;
    std::unordered_set<std::string> foldedPaths_;
    // Folders as written, by their real paths, as most sources share their folder.
    std::unordered_map<std::string, std::string> realFolders_;
};

// For comparing real paths where a file system may ignore letter case.
std::string FoldedPath(const std::string& path);

} // namespace tarnwick
