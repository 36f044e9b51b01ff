#pragma once

#include "copy/copy_checked.h"
#include "copy/planned_copy.h"
#include "disk_snapshot.h"
#include "layout.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::layouts {

// A file as read through its path, links followed.
struct FileBytes {
    bool found = false;
    std::string content;
    int64_t modified = 0; // nanoseconds since 1970
};

// The user's file planted at a target while the copy runs.
struct PlantedFile {
    size_t index = 0; // the walk's file whose target it takes
    std::string key;  // where it is
    std::string content;
    bool planted = false; // the copy reached the moment
};

// What one layout's dry run and copy did, with the disk before, between and after.
struct Observed {
    explicit Observed(const PlaceKeys& placeKeys) : keys(placeKeys) {}

    PlaceKeys keys;
    std::string setupError;                        // the layout could not be made, or its project not opened
    std::string destination;                       // the chosen folder, as the copy was given it
    std::string destinationProblem;                // why nothing can be written there: no copy is run
    std::string destinationReal;                   // where it is, links on the way to it followed
    std::map<std::string, std::string> sourceWays; // by key, the source whose way it is on
    Snapshot before;
    Snapshot afterDryRun;
    Snapshot afterCopy;
    std::vector<PlannedCopy> plan;
    std::vector<std::string> log;
    std::vector<PlannedCopy> notCopied;
    CopySummary summary;
    std::map<std::string, FileBytes> sources; // by the plan's source, before the copy
    std::map<std::string, FileBytes> targets; // by the plan's target, after the copy
    std::optional<PlantedFile> planted;
    std::optional<Appearance> appearance; // the layout's, with the target it took

    // The key of the place a target of the plan names: below the chosen folder by its
    // text, as the copy never follows a link there.
    std::optional<std::string> TargetKey(const std::string& target) const;
    // A target's text below the chosen folder.
    std::string BelowDestination(const std::string& target) const;
    // Where a target of the plan is, "." and ".." resolved by their text as the copy
    // resolves them.
    std::filesystem::path TargetPath(const std::string& target) const;
};

// Makes layout in folders (empty), opens its project as the program does, checks every
// node, and runs the dry run and the copy into the layout's destination.
Observed RunLayout(const Layout& layout, const LayoutFolders& folders, const PlaceKeys& keys);

} // namespace tarnwick::layouts
