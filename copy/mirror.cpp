/*
 * Clears out what earlier copies left in the chosen folder and the current selection no longer
 * targets, and works out the record to keep. Unless the mode is Off, each recorded file that is no
 * longer a target goes through Judge on a pool of threads, which gives a row to tell and whether
 * the file stays recorded. Folders come after all files are settled, since only then can they be
 * empty. With remove false the same checks on files run, but no file or folder is removed.
 * NextCopyRecord joins what stays recorded with what a new run wrote.
 */
#include "copy/mirror.h"

#include "copy/ordered_batch_pool.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace tarnwick {

namespace {

constexpr const char* kRecordLeadsOut = "the copy record names a place outside the chosen folder";
constexpr const char* kThroughLink = "a symbolic link stands on the way into the chosen folder";
constexpr const char* kProjectFile = "the target is a source file of the open project";

std::string NativePlace(std::string place)
{
    if constexpr (kPathSeparator != '/')
        std::replace(place.begin(), place.end(), '/', kPathSeparator);
    return place;
}

struct Split {
    std::string folder; // native separators, "" for the chosen folder itself
    std::string name;
};

// "src/hal/uart.h" gives the folder "src/hal", in native separators, and the name "uart.h";
// "uart.h" alone gives an empty folder.
Split SplitPlace(const std::string& place)
{
    const size_t slash = place.rfind('/');
    if (slash == std::string::npos)
        return {{}, place};
    return {NativePlace(place.substr(0, slash)), place.substr(slash + 1)};
}

// What became, or would become, of one recorded file: a row to tell, if any, and whether it stays recorded.
struct Judged {
    // Without a row and with staysRecorded false, the file was already gone and leaves the record
    // silently.
    std::optional<PlannedCopy> row;
    bool staysRecorded = false;
};

// Files judged, and removed, on this many threads at once: each removal is a handful of calls on its own.
constexpr size_t kBatch = 16;
constexpr size_t kWindow = 16;

class Mirror {
public:
    Mirror(const MirrorJob& job, bool remove) : job_(job), remove_(remove) {}

    // Good for one call only, as it moves outcome_ out. With Off the whole earlier record stays as
    // it was, so switching the mode on later still finds it.
    MirrorOutcome Run(CopyRecord earlier)
    {
        if (job_.mode == MirrorMode::Off) {
            outcome_.stays = std::move(earlier);
            return std::move(outcome_);
        }
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        // handBack and the loop below both append to outcome_ without a lock, so handBack must not
        // run at the same time as that loop.
        OrderedBatchPool<const RecordedFile*, Judged> pool(
            {threads, kBatch, kWindow, std::chrono::milliseconds(50)},
            {.run = [this](const RecordedFile* file) { return Judge(*file); },
             .outOfMemory = [this](const RecordedFile* file) { return Keep(*file, "out of memory"); },
             .handBack =
                 [this](const RecordedFile* file, Judged& judged) {
                     if (judged.row)
                         outcome_.files.push_back(std::move(*judged.row));
                     if (judged.staysRecorded)
                         outcome_.stays.files.push_back(*file);
                 },
             .waiting = {}});
        // The pool holds pointers into earlier.files, so that vector must neither grow nor go away
        // before WaitForAll returns. Elements moved into stays are never handed to the pool.
        for (RecordedFile& file : earlier.files) {
            if (job_.stillTarget(file.place))
                outcome_.stays.files.push_back(std::move(file));
            else
                pool.Add(&file);
        }
        pool.WaitForAll();
        if (remove_)
            RemoveEmptiedFolders(std::move(earlier.folders));
        else
            outcome_.stays.folders = std::move(earlier.folders);
        return std::move(outcome_);
    }

private:
    Judged Row(const RecordedFile& file, PlannedAction action, std::string reason) const
    {
        Judged judged;
        PlannedCopy& row = judged.row.emplace();
        row.action = action;
        row.target = job_.destinationText + NativePlace(file.place);
        row.place = file.place;
        row.reason = std::move(reason);
        row.atTarget = true;
        return judged;
    }

    // Still recorded, to be tried again by a later copy.
    Judged Keep(const RecordedFile& file, std::string reason) const
    {
        Judged judged = Row(file, PlannedAction::Failed, std::move(reason));
        judged.staysRecorded = true;
        return judged;
    }

    // May be called on several threads at once.
    Judged Judge(const RecordedFile& file)
    {
        // Comes before anything is opened, as the record is a plain file in the chosen folder and
        // its text may have been edited. A refused place also leaves the record, so it is told
        // once.
        if (!PlaceStaysInside(file.place))
            return Row(file, PlannedAction::Refused, kRecordLeadsOut);
        const Split split = SplitPlace(file.place);
        const DestinationRoot::Folder folder = job_.root.Open(split.folder, false);
        if (folder.throughLink)
            return Row(file, PlannedAction::Refused, kThroughLink);
        if (!folder.fd) {
            // With a level of the path missing, or being something other than a folder, the file
            // cannot be there; any other error leaves that open, so the file stays recorded.
            if (!IsNotFound(folder.error) && folder.error != kErrorNotAFolder)
                return Keep(file, ErrorText(folder.error));
            return {}; // gone, and so out of the record
        }
        FileStatus info{};
        if (const int error = StatusAt(folder.fd.get(), split.name, info); error != 0)
            return IsNotFound(error) ? Judged{} : Keep(file, ErrorText(error));
        // The user's now: told once, and no longer the record's.
        if (!IsRegularFile(info) || FileSize(info) != file.size ||
            !StoredTimeMatches(file.modified, ModifiedNanoseconds(info)))
            return Row(file, PlannedAction::Kept, kChangedSince);
        if (job_.isProjectFile && job_.isProjectFile(split.folder, folder.fd.get(), split.name))
            return Row(file, PlannedAction::Refused, kProjectFile);
        // Asked even when nothing is to be removed, so that a preview shows the same failure as
        // the real run.
        if (job_.mode == MirrorMode::Trash && !FolderHasTrash(split, folder.fd.get()))
            return Keep(file, kNoTrashHere);
        // staysRecorded remains false here, with or without remove_, so in a preview stays lacks
        // the files that a real run would take away.
        Judged judged =
            Row(file, job_.mode == MirrorMode::Trash ? PlannedAction::Remove : PlannedAction::Delete, kNoLongerChecked);
        if (!remove_)
            return judged;
        const int error = job_.mode == MirrorMode::Trash ? MoveToTrashAt(folder.fd.get(), split.name)
                                                         : DeleteFileAt(folder.fd.get(), split.name);
        if (error != 0)
            return Keep(file, error == kErrorNoTrash ? kNoTrashHere : ErrorText(error));
        return judged;
    }

    // Asked once a folder: a drive has a trash or not for all its files alike.
    bool FolderHasTrash(const Split& split, FolderHandle folder)
    {
        {
            std::lock_guard lock(trashMutex_);
            if (const auto known = trashByFolder_.find(split.folder); known != trashByFolder_.end())
                return known->second;
        }
        // Asked without holding the lock, so a slow answer does not hold up other threads. Two
        // threads may both ask about one folder; emplace then keeps the first answer stored.
        const bool has = HasTrashAt(folder, split.name);
        std::lock_guard lock(trashMutex_);
        trashByFolder_.emplace(split.folder, has);
        return has;
    }

    // Deepest first, so that a folder emptied of its folders goes too. Only where the chosen folder leads without a
    // link.
    void RemoveEmptiedFolders(std::vector<std::string> folders)
    {
        // Depth is the number of slashes: "a/b/c" has 2 and goes before "a/b" with 1 and "a" with
        // 0.
        std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
            return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
        });
        for (const std::string& place : folders) {
            if (!PlaceStaysInside(place))
                continue;
            const Split split = SplitPlace(place);
            const DestinationRoot::Folder parent = job_.root.Open(split.folder, false);
            if (!parent.fd) {
                if (!IsNotFound(parent.error))
                    outcome_.stays.folders.push_back(place);
                continue;
            }
            // Only an empty folder goes. One that still holds something, such as a user's own
            // file, gives an error and stays recorded for a later copy to try again; one already
            // missing is dropped without being listed as removed.
            const int error = RemoveEmptyFolderAt(parent.fd.get(), split.name);
            if (error == 0)
                outcome_.foldersRemoved.push_back(job_.destinationText + NativePlace(place));
            else if (!IsNotFound(error))
                outcome_.stays.folders.push_back(place);
        }
    }

    // A reference, so the job must outlive this object, as it does in MirrorEarlierCopies, where
    // the Mirror lasts for a single expression.
    const MirrorJob& job_;
    const bool remove_;
    MirrorOutcome outcome_;
    std::mutex trashMutex_;
    std::unordered_map<std::string, bool> trashByFolder_;
};

} // namespace

MirrorOutcome MirrorEarlierCopies(const MirrorJob& job, CopyRecord earlier, bool remove)
{
    return Mirror(job, remove).Run(std::move(earlier));
}

// This run's files go in first and win over those that stay, so a place in both keeps the size and
// time just written. With ignoresLetterCase, "inc/a.h" from this run displaces "INC/A.H" from
// stays.
CopyRecord NextCopyRecord(std::vector<RecordedFile> thisRun, std::vector<std::string> foldersMade, CopyRecord stays,
                          bool ignoresLetterCase)
{
    const auto key = [&](std::string_view place) { return PlaceKey(place, ignoresLetterCase); };
    CopyRecord next;
    next.files = std::move(thisRun);
    std::unordered_set<size_t> recorded;
    recorded.reserve(next.files.size() + stays.files.size());
    for (const RecordedFile& file : next.files)
        recorded.insert(key(file.place));
    // insert gives second as true only for a key not met before, so a place repeated within stays
    // is also taken once.
    for (RecordedFile& file : stays.files)
        if (recorded.insert(key(file.place)).second)
            next.files.push_back(std::move(file));
    std::unordered_set<size_t> folders;
    for (std::string& folder : foldersMade)
        if (folders.insert(key(folder)).second)
            next.folders.push_back(std::move(folder));
    for (std::string& folder : stays.folders)
        if (folders.insert(key(folder)).second)
            next.folders.push_back(std::move(folder));
    return next;
}

} // namespace tarnwick
