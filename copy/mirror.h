#pragma once

#include "copy/copy_record.h"
#include "copy/planned_copy.h"

#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

// What a copy does with the files an earlier copy recorded in the chosen folder that it no longer writes.
enum class MirrorMode {
    Off,    // leaves them
    Trash,  // moves them to the desktop's trash, and leaves them where the drive has none
    Delete, // deletes them
};

constexpr const char* kNoLongerChecked = "an earlier copy wrote it here, and it is no longer checked";
constexpr const char* kChangedSince = "it changed since a copy wrote it";
constexpr const char* kNoTrashHere = "its drive has no trash; it is removed only where deleting is asked for";

struct MirrorJob {
    const DestinationRoot& root;
    std::string destinationText; // the chosen folder and a separator, as targets begin
    MirrorMode mode = MirrorMode::Off;
    bool ignoresLetterCase = false;
    // Whether this run writes, or would write, a file at a recorded place.
    std::function<bool(const std::string& place)> stillTarget;
    // Whether name in the folder at relativeFolder is a file of the open project, which nothing removes; none where no
    // file of the chosen folder can be one.
    using ProjectFileLook =
        std::function<bool(const std::string& relativeFolder, FolderHandle folder, const std::string& name)>;
    ProjectFileLook isProjectFile;
};

struct MirrorOutcome {
    // Each recorded file left behind that is still there, in the record's order: Remove or Delete, Kept where it
    // changed since, Refused where the record leads out of the chosen folder or onto a project file, Failed where it
    // cannot be looked at, removed or trashed.
    std::vector<PlannedCopy> files;
    CopyRecord stays; // what of the earlier record is to be kept: the files left where they were, and their folders
    std::vector<std::string> foldersRemoved; // emptied, as targets
};

// Judges each recorded file left behind; with remove, removes each as judged, then the folders a copy made that are now
// empty. With MirrorMode::Off it only passes the earlier record on.
MirrorOutcome MirrorEarlierCopies(const MirrorJob& job, CopyRecord earlier, bool remove);

// The record a copy leaves: this run's files, then what stays of the earlier ones that this run did not record again;
// its folders and the earlier ones that stay.
CopyRecord NextCopyRecord(std::vector<RecordedFile> thisRun, std::vector<std::string> foldersMade, CopyRecord stays,
                          bool ignoresLetterCase);

} // namespace tarnwick
