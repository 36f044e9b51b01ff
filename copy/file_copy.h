#pragma once

#include "copy/file_system.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tarnwick {

// What a file at a target's place is, next to the source that is to go there.
enum class TargetKind {
    Absent,
    SameFile,  // the source itself (a copy onto its own folder)
    Unchanged, // a file with the source's size and modification time
    Differs,   // anything else that a rename may replace, a symbolic link included
    Folder,
    Unknown, // it could not be looked at; error says why
};

struct TargetLook {
    TargetKind kind;
    int error = 0; // the system's code
};

// Whether two files have the same size and modification time, the test that decides
// that a target is already up to date.
bool SameSizeAndTime(const FileStatus& a, const FileStatus& b);

TargetLook LookAtTarget(FolderHandle folder, const std::string& name, const FileStatus& source);

enum class FileCopyStatus { Copied, Unchanged, Failed, Cancelled };

struct FileCopyResult {
    FileCopyStatus status;
    std::string reason; // why it failed, in words
};

// What the look at a target settles before the source is opened: nothing to do for the
// source itself or a target already up to date, a failure for a folder or a look that
// failed; nothing when the file is to be copied.
inline std::optional<FileCopyResult> SettledByTarget(const TargetLook& target)
{
    switch (target.kind) {
    case TargetKind::SameFile:
    case TargetKind::Unchanged:
        return FileCopyResult{FileCopyStatus::Unchanged, {}};
    case TargetKind::Folder:
    case TargetKind::Unknown:
        return FileCopyResult{FileCopyStatus::Failed, ErrorText(target.error)};
    case TargetKind::Absent:
    case TargetKind::Differs:
        break;
    }
    return std::nullopt;
}

struct FileCopyControl {
    const std::atomic<int>* stop = nullptr;      // nonzero: give up, leaving nothing partial
    std::function<void(uint64_t bytes)> onBytes; // bytes just written, as a large file goes
};

// Copies the regular file at sourcePath, whose status is source, into folder as name.
// The data goes to a new file that gets the name only once it is complete, with the
// source's modification time and (on POSIX systems) its permission bits masked by the
// umask; holes stay holes on POSIX systems. A target that already has the source's size
// and modification time is left alone. A source that changes while it is copied is
// copied once more, then given up.
FileCopyResult CopyFileInto(const std::string& sourcePath, FileStatus source, FolderHandle folder,
                            const std::string& name, const FileCopyControl& control);

} // namespace tarnwick
