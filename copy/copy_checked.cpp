#include "copy/copy_checked.h"

#include "copy/copy_decision.h"
#include "copy/copy_record.h"
#include "copy/ordered_batch_pool.h"
#include "platform/file_system.h"
#include "reader/ascii_text.h"

#include <algorithm>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace tarnwick {

namespace {

// Files handed to a copying thread at a time, and how many such batches may be under way ahead of the log.
constexpr size_t kBatch = 32;
constexpr size_t kWindow = 16;
// How often a waiting copy reports progress within a large file.
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

// One file's outcome, and what the copy record is to keep of it.
struct CopiedFile {
    PlannedCopy file;
    bool written = false;  // recorded as written by this copy
    bool upToDate = false; // recorded where an earlier copy wrote it
    uint64_t size = 0;     // the source's, which the target took
    int64_t modified = 0;
    std::vector<std::string> foldersMade;
};

class CheckedFilesCopy {
public:
    CheckedFilesCopy(const ComponentTree& tree, const std::string& chosenFolder, const LogSink& log,
                     const CopyOptions& options)
        : tree_(tree), chosenFolder_(chosenFolder), log_(log), options_(options),
          judge_(tree, chosenFolder, options, CopyJudge::Mode::Copy)
    {
        control_.stop = options.stop;
    }

    // The files of the walk go out to a pool of copying threads and come back in the walk's order to this thread, which
    // alone logs them and reports progress. A pool of one is this thread itself, which then reports progress as each
    // file starts and goes.
    CopySummary Run()
    {
        // Read meanwhile, on a thread of its own: a large tree's record takes a tenth of a second.
        earlier_ = std::async(std::launch::async, [this] { return ReadEarlierRecord(); });
        if (options_.progress)
            CountTotals();
        const unsigned threads = options_.parallelFiles != 0 ? options_.parallelFiles
                                                             : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        const bool here = threads <= 1;
        control_.onBytes = [this, here](uint64_t bytes) {
            bytesDone_.fetch_add(bytes, std::memory_order_relaxed);
            if (here)
                ReportProgress(progress_.source);
        };
        std::unordered_set<size_t> targetsInFlight; // hashed, in letter case folded
        OrderedBatchPool<CopyStep, CopiedFile> pool(
            {threads, kBatch, kWindow, kProgressInterval},
            {.run = [&](const CopyStep& step) { return CopyOne(step, here); },
             .outOfMemory =
                 [](const CopyStep& step) {
                     CopiedFile copied;
                     copied.file = PlannedCopy{PlannedAction::Failed, step.source, step.target, "out of memory"};
                     copied.file.targetMetBefore = step.targetMetBefore;
                     return copied;
                 },
             .handBack =
                 [&](const CopyStep& step, CopiedFile& copied) {
                     targetsInFlight.erase(step.foldedTarget);
                     ReportProgress(step.source);
                     Emit(copied.file);
                     Note(step, copied);
                 },
             .waiting = [&](const CopyStep& step) { ReportProgress(step.source); }});
        ForEachCopyStep(tree_, chosenFolder_, [&](const CopyStep& step) {
            if (Stopped())
                return;
            // A target met again waits for its earlier copy: the later one must win, and finds the target up to date
            // when both have the same source. Letter case is folded, as the destination may ignore it.
            if (!targetsInFlight.insert(step.foldedTarget).second) {
                pool.WaitForAll();
                targetsInFlight.insert(step.foldedTarget);
            }
            pool.Add(step);
        });
        pool.WaitForAll();
        if (Stopped())
            summary_.cancelled = true;
        MirrorAndRecord();
        std::sort(leftovers_.begin(), leftovers_.end());
        summary_.leftovers = std::move(leftovers_);
        return summary_;
    }

private:
    bool Stopped() const { return options_.stop != nullptr && options_.stop->load(std::memory_order_relaxed) != 0; }

    void CountTotals()
    {
        progress_.filesTotal = CountCopySteps(tree_);
        if (!options_.countBytes)
            return;
        ForEachCopyStep(tree_, chosenFolder_, [this](const CopyStep& step) {
            FileStatus info{};
            if (StatusOf(step.source, info) == 0)
                progress_.bytesTotal += FileSize(info);
        });
    }

    void ReportProgress(std::string_view source)
    {
        if (!options_.progress)
            return;
        progress_.source = source;
        progress_.bytesDone = bytesDone_.load(std::memory_order_relaxed);
        options_.progress(progress_);
    }

    // What the copy record learns of a file: where this run has targets, and what it wrote or found up to date.
    void Note(const CopyStep& walked, CopiedFile& copied)
    {
        if (walked.inside)
            targets_.insert(Key(RecordedPlace(PlaceBelowDestination(walked))));
        if (copied.file.place.empty())
            return;
        targets_.insert(Key(copied.file.place));
        if (copied.written || copied.upToDate)
            thisRun_.push_back({{copied.file.place, copied.size, copied.modified}, copied.upToDate});
        for (std::string& folder : copied.foldersMade)
            foldersMade_.push_back(RecordedPlace(folder));
    }

    size_t Key(std::string_view place) const { return PlaceKey(place, ignoresLetterCase_); }

    struct EarlierRecord {
        ReadRecord read;
        std::unordered_set<size_t> places; // by Key
    };

    EarlierRecord ReadEarlierRecord() const
    {
        EarlierRecord earlier;
        const DestinationRoot root(chosenFolder_);
        if (root.OpenError() != 0)
            return earlier; // a copy makes the chosen folder, with no record in it
        earlier.read = ReadCopyRecord(root);
        earlier.places.reserve(earlier.read.record.files.size());
        for (const RecordedFile& file : earlier.read.record.files)
            earlier.places.insert(Key(file.place));
        return earlier;
    }

    // Once every file is done: what an earlier copy wrote and this one no longer does goes as options.mirror asks, but
    // not after a cancel; and the record takes what this copy wrote, even then.
    void MirrorAndRecord()
    {
        EarlierRecord earlierRecord = earlier_.get();
        ReadRecord& earlier = earlierRecord.read;
        const DestinationRoot root(chosenFolder_);
        if (root.OpenError() != 0)
            return;
        const std::string recordPath = DestinationText(chosenFolder_) + kCopyRecordName;
        if (!earlier.warning.empty())
            summary_.recordProblems.push_back(recordPath + ": " + earlier.warning);
        const MirrorJob job{root,
                            DestinationText(chosenFolder_),
                            summary_.cancelled ? MirrorMode::Off : options_.mirror,
                            ignoresLetterCase_,
                            [this](const std::string& place) { return targets_.count(Key(place)) > 0; },
                            ProjectFileLook()};
        MirrorOutcome mirrored = MirrorEarlierCopies(job, std::move(earlier.record), true);
        for (const PlannedCopy& file : mirrored.files)
            EmitRemoval(file);
        for (const std::string& folder : mirrored.foldersRemoved)
            log_("Removed empty folder " + folder);

        // A file found up to date is the record's only where an earlier copy wrote it: a user's own file with the
        // source's size and time is not the copy's to remove later.
        std::vector<RecordedFile> recorded;
        recorded.reserve(thisRun_.size());
        for (RunFile& file : thisRun_)
            if (!file.upToDate || earlierRecord.places.count(Key(file.recorded.place)) > 0)
                recorded.push_back(std::move(file.recorded));
        if (recorded.empty() && foldersMade_.empty() && !earlier.found)
            return;
        const CopyRecord next =
            NextCopyRecord(std::move(recorded), std::move(foldersMade_), std::move(mirrored.stays), ignoresLetterCase_);
        if (const int error = WriteCopyRecord(root, next, earlier.text); error != 0)
            summary_.recordProblems.push_back(recordPath + ": " + ErrorText(error));
    }

    // Only where the chosen folder and the project folder meet: anywhere else no file below the one is a file of the
    // other, and asking would cost a look at every source of the project.
    MirrorJob::ProjectFileLook ProjectFileLook()
    {
        if (!judge_.DestinationMeetsProject())
            return {};
        return [this](const std::string& relativeFolder, FolderHandle folder, const std::string& name) {
            CopyStep step{};
            step.relativeFolder = relativeFolder;
            return judge_.HoldsProjectFile(step, folder, name);
        };
    }

    void EmitRemoval(const PlannedCopy& file)
    {
        summary_.counts.Add(file.action);
        switch (file.action) {
        case PlannedAction::Remove:
            log_("Removed " + file.target + " to the trash");
            return;
        case PlannedAction::Delete:
            log_("Deleted " + file.target);
            return;
        case PlannedAction::Kept:
            log_("Kept " + file.target + ": " + file.reason);
            return;
        default:
            log_("Error in removing " + file.target);
            if (options_.reason)
                options_.reason(file.target, file.reason);
            if (options_.notCopied)
                options_.notCopied(file);
        }
    }

    void Emit(const PlannedCopy& file)
    {
        ++progress_.filesDone;
        if (file.cancelled) {
            summary_.cancelled = true;
            return;
        }
        if (!file.targetMetBefore)
            summary_.counts.Add(file.action);
        if (file.action == PlannedAction::Kept) {
            log_("Kept " + file.target + ": " + file.reason);
            return;
        }
        if (file.Writes() || file.action == PlannedAction::Same) {
            log_("Copy " + file.source + " to " + file.target);
            return;
        }
        log_("Error in coping " + file.source + " TO " + file.target);
        if (options_.reason)
            options_.reason(file.atTarget ? file.target : file.source, file.reason);
        if (options_.notCopied)
            options_.notCopied(file);
    }

    // What copying one node's file comes to; safe to call from several threads at once.
    CopiedFile CopyOne(const CopyStep& walked, bool onCallingThread)
    {
        CopiedFile copied;
        if (onCallingThread)
            ReportProgress(walked.source);
        if (Stopped()) {
            copied.file.cancelled = true;
            return copied;
        }
        CopyDecision decision = judge_.Judge(walked);
        copied.foldersMade = std::move(decision.foldersMade);
        copied.size = FileSize(decision.source);
        copied.modified = ModifiedNanoseconds(decision.source);
        copied.upToDate = decision.file.action == PlannedAction::Same;
        if (!decision.file.Writes()) {
            copied.file = std::move(decision.file);
            return copied;
        }
        const CopyStep& step = decision.Step(walked);
        const FolderHandle folder = decision.folder.get();
        WriteFailure failure;
        if (!WriteOpenedFile(decision.input.get(), decision.source, folder, step.fileName, decision.replace, control_,
                             failure)) {
            decision.file.ComesTo(PlannedAction::Failed, std::move(failure.reason), failure.atTarget);
            decision.file.cancelled = failure.cancelled;
            copied.file = std::move(decision.file);
            return copied;
        }
        copied.written = true;
        // The first write into a folder that was there before: what a run killed part-way left in it goes.
        if (FirstWriteInto(step.relativeFolder) && copied.foldersMade.empty())
            NoteLeftovers(step, RemoveStaleTemporaries(folder, [&](const std::string& name) {
                              return judge_.HoldsProjectFile(step, folder, name);
                          }));
        copied.file = std::move(decision.file);
        return copied;
    }

    void NoteLeftovers(const CopyStep& step, std::vector<std::string> names)
    {
        if (names.empty())
            return;
        std::lock_guard lock(foldersMutex_);
        for (std::string& name : names)
            leftovers_.push_back(step.targetFolder + name);
    }

    bool FirstWriteInto(const std::string& relativeFolder)
    {
        std::lock_guard lock(foldersMutex_);
        return foldersWritten_.insert(relativeFolder).second;
    }

    const ComponentTree& tree_;
    const std::string& chosenFolder_;
    const LogSink& log_;
    const CopyOptions& options_;
    CopyJudge judge_;
    FileCopyControl control_;
    const bool ignoresLetterCase_ = IgnoresLetterCase(chosenFolder_);

    // For the copy record, on the calling thread: this run's targets (letter case folded where the destination ignores
    // it), what it wrote or found up to date, and the folders it made.
    struct RunFile {
        RecordedFile recorded;
        bool upToDate;
    };
    std::unordered_set<size_t> targets_;
    std::future<EarlierRecord> earlier_;
    std::vector<RunFile> thisRun_;
    std::vector<std::string> foldersMade_;

    std::mutex foldersMutex_;
    std::unordered_set<std::string> foldersWritten_;
    std::vector<std::string> leftovers_;

    std::atomic<uint64_t> bytesDone_{0};
    CopyProgress progress_;
    CopySummary summary_;
};

} // namespace

CopySummary CopyCheckedFiles(const ComponentTree& tree, const std::string& chosenFolder, const LogSink& log,
                             const CopyOptions& options)
{
    return CheckedFilesCopy(tree, chosenFolder, log, options).Run();
}

} // namespace tarnwick
