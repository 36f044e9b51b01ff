#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::layouts {

// Where a layout is made: its own folder below the explorer's root, and optionally a
// second one on another file system, where a destination "elsewhere" goes.
struct LayoutFolders {
    std::filesystem::path root;      // real path, no link on it
    std::filesystem::path elsewhere; // real path; empty when there is no second file system
};

// A place below one of the two folders, with slashes; "" is the folder itself.
struct Place {
    bool elsewhere = false;
    std::string path;
    bool operator==(const Place&) const = default;
};

// place's child name.
Place Child(const Place& place, const std::string& name);

// The folder that holds place.
Place ParentOf(const Place& place);

// One thing made on disk, in the order it is made. Its folder is made first where it is
// missing, so that leaving an entry out still gives a layout that can be made.
struct DiskEntry {
    enum class Kind { Folder, File, Symlink, HardLink };
    Kind kind = Kind::Folder;
    Place place;
    std::string content; // a file's bytes
    // A symbolic link's text, where "$R/" and "$D/" stand for the two folders; for a hard
    // link, the place below the same folder of the file it is another name of.
    std::string link;
    int64_t modified = 0; // a file's modification time in nanoseconds since 1970; 0 leaves it as made

    static DiskEntry Folder(const Place& place) { return {Kind::Folder, place, {}, {}, 0}; }
    static DiskEntry File(const Place& place, std::string content, int64_t modified = 0)
    {
        return {Kind::File, place, std::move(content), {}, modified};
    }
    static DiskEntry Symlink(const Place& place, std::string text)
    {
        return {Kind::Symlink, place, {}, std::move(text), 0};
    }
    static DiskEntry HardLink(const Place& place, std::string file)
    {
        return {Kind::HardLink, place, {}, std::move(file), 0};
    }
};

// A component file of the project, as its text names things (backslashes).
struct Component {
    std::string refName;
    std::string localRoot;
    std::vector<std::string> files;
};

// A user's file that appears at a target's name while the copy writes that target, where
// the dry run found nothing. Until the dry run has been seen, pick chooses among its new
// targets; from then on the choice is kept as target and file, so that a smaller layout
// plants the same file.
struct Appearance {
    uint32_t pick = 0;
    std::optional<std::string> target; // below the destination, with slashes
    size_t atFile = 0;                 // planted as the walk's file of this index is written
    std::string content;
};

struct Layout {
    uint64_t seed = 0;
    std::string projectFolder = "fw"; // below the root
    std::vector<Component> components;
    std::vector<DiskEntry> entries;
    Place destination;           // the chosen folder, as the user typed it
    std::string destinationKind; // in words, for a report
    bool safeLinks = false;      // CopyOptions::refuseOutsideSources
    unsigned parallelFiles = 0;  // CopyOptions::parallelFiles
    std::optional<Appearance> appearance;

    std::string ProjectFile() const { return projectFolder + "/p.veb"; }
};

// The project's own files, made before every other entry: the project file and one
// component file per component.
std::vector<DiskEntry> ProjectEntries(const Layout& layout);

// The full path of place.
std::filesystem::path PathOf(const LayoutFolders& folders, const Place& place);

// Makes layout in folders, which must be empty. Throws std::filesystem::filesystem_error
// when an entry cannot be made, as happens to a layout left without what it builds on.
void MakeLayout(const Layout& layout, const LayoutFolders& folders);

// The layout as shell commands that make it in $R (and $D), and the tarnwick-cli
// commands of its dry run and copy; a user's file planted during the copy is told as a
// comment, as the command line has no moment to do it in.
std::vector<std::string> ShellLines(const Layout& layout, bool rootIgnoresCase, bool elsewhereIgnoresCase);

} // namespace tarnwick::layouts
