#pragma once

#include "copy/planned_copy.h"
#include "platform/file_system.h"

#include <atomic>
#include <cstdint>
#include <functional>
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
    // A regular file that Differs and was modified after the source, beyond what coarse
    // times round: edited at the target, perhaps, since it was copied.
    bool newer = false;
};

// Whether two files have the same size and modification time, to the nanosecond.
bool SameSizeAndTime(const FileStatus& a, const FileStatus& b);

// Whether a target's stored modification time stands for the source's: the same, or the
// source's cut to the coarser steps that FAT (2 s), exFAT (10 ms) and some drivers (1 s)
// keep, or FAT's rounded up to its next 2 s. Both in nanoseconds since the same epoch.
constexpr bool StoredTimeMatches(int64_t source, int64_t target)
{
    if (source == target)
        return true;
    for (const int64_t step : {int64_t{10'000'000}, int64_t{1'000'000'000}, int64_t{2'000'000'000}}) {
        const int64_t down = source - ((source % step) + step) % step;
        if (target == down || (step == 2'000'000'000 && down != source && target == down + step))
            return true;
    }
    return false;
}

// Whether a target's stored modification time is later than its source's: a FAT target
// rounded up to its next 2 s (with coarseTimes) is not, as the copy itself stored that.
// Both in nanoseconds since the same epoch.
constexpr bool StoredTimeIsLater(int64_t source, int64_t target, bool coarseTimes)
{
    return target > source && !(coarseTimes && StoredTimeMatches(source, target));
}

// What name in folder is next to source. coarseTimes: the folder's file system keeps
// times in steps, so a target whose time is the source's cut to them is up to date;
// elsewhere only the very time is, so that a source edited within the same second or
// two is copied again.
TargetLook LookAtTarget(FolderHandle folder, const std::string& name, const FileStatus& source, bool coarseTimes);

// Why a new target was not written: a file got its name while it was being copied, and
// that file, a user's perhaps, is never replaced.
constexpr const char* kNameTakenMeanwhile = "another file took the target's name during the copy and was left as it is";

struct FileCopyControl {
    const std::atomic<int>* stop = nullptr;      // nonzero: give up, leaving nothing partial
    std::function<void(uint64_t bytes)> onBytes; // bytes just written, as a large file goes
};

// Writes the regular file open as input, whose status is source, into folder as name.
// The data goes to a new file that gets the name only once it is complete (replacing
// what has the name when replace is set, and else failing where a file took the name
// meanwhile), with the source's modification time and (on
// POSIX systems) its permission bits masked by the umask; holes stay holes on POSIX
// systems. A source that changes while it is copied is copied once more, then given up.
// Whether the file was written; where it was not, file comes to Failed, with why (the
// target's for the new file, its data or its name), or is cancelled by control.stop.
bool WriteOpenedFile(FileHandle input, FileStatus source, FolderHandle folder, const std::string& name, bool replace,
                     const FileCopyControl& control, PlannedCopy& file);

} // namespace tarnwick
