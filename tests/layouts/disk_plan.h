#pragma once

#include "layout.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::layouts {

// name with the letter case of its letters changed: all lower case where it has a capital,
// else its first letter a capital; name itself when it has no letter.
std::string OtherCase(const std::string& name);

// What a layout being drawn has put where, so that nothing is made twice and later
// choices can build on earlier ones: a folder to link to, a file to have copied before.
// Places are compared as their file system compares names.
class DiskPlan {
public:
    enum class Kind { Nothing, Folder, File, Link };

    DiskPlan(bool rootIgnoresCase, bool elsewhereIgnoresCase)
        : rootIgnoresCase_(rootIgnoresCase), elsewhereIgnoresCase_(elsewhereIgnoresCase)
    {}

    Kind KindAt(const Place& place) const;
    bool Free(const Place& place) const { return KindAt(place) == Kind::Nothing; }

    // Records entry as there, made by someone else (the project's own files).
    void Note(const DiskEntry& entry) { Record(entry, false); }
    // Records entry and has the layout make it.
    void Add(const DiskEntry& entry) { Record(entry, true); }

    // Adds the folders missing above place; false where a file or a link is in the way,
    // as a link would carry what is made below it elsewhere.
    bool MakeParents(const Place& place);

    // Where what is made below place lands: place itself for a folder, or the folder its
    // links lead to; nothing for a file, a missing place or a link that leads nowhere.
    std::optional<Place> FolderBehind(const Place& place) const;

    // The regular file that place holds or leads to through links.
    const DiskEntry* FileBehind(const Place& place) const;

    // The regular files made so far below the root or the other folder.
    std::vector<const DiskEntry*> Files(bool elsewhere) const;

    // The entries to make, in order.
    std::vector<DiskEntry> Entries() const;

private:
    void Record(const DiskEntry& entry, bool made);
    std::string Key(const Place& place) const;
    const DiskEntry* At(const Place& place) const;
    // Where a link's text leads, when it stays within the two folders.
    std::optional<Place> Follow(const DiskEntry& link) const;

    bool rootIgnoresCase_;
    bool elsewhereIgnoresCase_;
    std::vector<DiskEntry> known_;
    std::vector<bool> made_;
    std::map<std::string, size_t> byKey_;
};

} // namespace tarnwick::layouts
