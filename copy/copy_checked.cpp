#include "copy/copy_checked.h"

#include "copy/copy_decision.h"
#include "copy/ordered_batch_pool.h"
#include "platform/file_system.h"
#include "reader/ascii_text.h"

#include <algorithm>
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
        OrderedBatchPool<CopyStep, PlannedCopy> pool(
            {threads, kBatch, kWindow, kProgressInterval},
            {.run = [&](const CopyStep& step) { return CopyOne(step, here); },
             .outOfMemory =
                 [](const CopyStep& step) {
                     PlannedCopy file{PlannedAction::Failed, step.source, step.target, "out of memory"};
                     file.targetMetBefore = step.targetMetBefore;
                     return file;
                 },
             .handBack =
                 [&](const CopyStep& step, PlannedCopy& file) {
                     targetsInFlight.erase(step.foldedTarget);
                     ReportProgress(step.source);
                     Emit(file);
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
    PlannedCopy CopyOne(const CopyStep& walked, bool onCallingThread)
    {
        if (onCallingThread)
            ReportProgress(walked.source);
        if (Stopped()) {
            PlannedCopy cancelled;
            cancelled.cancelled = true;
            return cancelled;
        }
        CopyDecision decision = judge_.Judge(walked);
        if (!decision.file.Writes())
            return std::move(decision.file);
        const CopyStep& step = decision.Step(walked);
        const FolderHandle folder = decision.folder.get();
        WriteFailure failure;
        if (!WriteOpenedFile(decision.input.get(), decision.source, folder, step.fileName, decision.replace, control_,
                             failure)) {
            decision.file.ComesTo(PlannedAction::Failed, std::move(failure.reason), failure.atTarget);
            decision.file.cancelled = failure.cancelled;
            return std::move(decision.file);
        }
        // The first write into a folder that was there before: what a run killed part-way left in it goes.
        if (FirstWriteInto(step.relativeFolder) && !decision.folderMade)
            NoteLeftovers(step, RemoveStaleTemporaries(folder, [&](const std::string& name) {
                              return judge_.HoldsProjectFile(step, folder, name);
                          }));
        return std::move(decision.file);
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
