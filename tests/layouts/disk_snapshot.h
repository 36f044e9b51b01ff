#pragma once

#include "file_system_traits.h"
#include "layout.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::layouts {

// Names the places below a layout's two folders as their file systems tell them apart:
// "R" or "D", then the path below, in capitals where the file system ignores case.
class PlaceKeys {
public:
    PlaceKeys(const LayoutFolders& folders, const FileSystemTraits& root, const FileSystemTraits& elsewhere)
        : folders_(folders), root_(root), elsewhere_(elsewhere)
    {}

    // The key of path, taken by its text (no link followed, "." and ".." resolved);
    // nothing when it lies outside both folders.
    std::optional<std::string> KeyOf(const std::filesystem::path& path) const;

    // Whether inode numbers tell files apart on the file system of key.
    bool StableIdentities(const std::string& key) const;

    // text with the two folders written as $R and $D, as the reproduction names them.
    std::string Shown(std::string text) const;

    const LayoutFolders& Folders() const { return folders_; }

private:
    LayoutFolders folders_;
    FileSystemTraits root_;
    FileSystemTraits elsewhere_;
};

// One entry below the layout's folders at one moment.
struct EntryState {
    enum class Type { Folder, File, Symlink, Other };
    Type type = Type::Other;
    std::string shown;     // its path, as the reproduction writes it
    std::string content;   // a file's bytes
    std::string link;      // a link's text
    uint64_t identity = 0; // its inode number
};

// Every entry below the two folders, the folders included, by key.
using Snapshot = std::map<std::string, EntryState>;

Snapshot TakeSnapshot(const PlaceKeys& keys);

// Whether after is still before: same type, bytes and link text, and where inode
// numbers hold, the same file rather than a replacement.
bool SameEntry(const EntryState& before, const EntryState& after, bool compareIdentity);

// "a file of 31 bytes", "a link to c.c", "a folder".
std::string Describe(const EntryState& entry);

// The keys of everything each source's path goes through, as the system would open it:
// its folders, each link on the way and each link of a chain after it, and the file at
// the end, found in other letter case where only that way it exists. Mapped to the
// source whose way it is on.
std::map<std::string, std::string> SourceWays(const std::vector<std::string>& sources, const PlaceKeys& keys);

} // namespace tarnwick::layouts
