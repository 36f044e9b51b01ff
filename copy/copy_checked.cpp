#include "copy/copy_checked.h"

#include "copy/copy_decision.h"
#include "platform/file_copy.h"
#include "platform/pending_file.h"
#include "reader/ascii_text.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

namespace tarnwick {

namespace {

// Files handed to a copying thread at a time, and how many such batches may be under way
// ahead of the log.
constexpr size_t kBatch = 32;
constexpr size_t kWindow = 16;
// How often a waiting copy reports progress within a large file.
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

// What one node's file came to, in the dry run's words.
struct Outcome {
    PlannedAction action = PlannedAction::Failed;
    std::string reason;
    bool atTarget = false; // the reason is the target's
    // The step as it went when the source was found with other letter case than written.
    std::optional<CopyStep> found;
    bool cancelled = false; // the copy stopped before the file was done: it counts as nothing
};

Outcome CameTo(PlannedAction action, std::string reason = {}, bool atTarget = false)
{
    Outcome outcome;
    outcome.action = action;
    outcome.reason = std::move(reason);
    outcome.atTarget = atTarget;
    return outcome;
}

Outcome Cancelled()
{
    Outcome outcome;
    outcome.cancelled = true;
    return outcome;
}

// Files of the walk on their way through a copying thread.
struct Batch {
    std::vector<CopyStep> steps;
    std::vector<Outcome> outcomes;
    bool done = false;
};

class CheckedFilesCopy {
public:
    CheckedFilesCopy(const ComponentTree& tree, const std::string& chosenFolder, const LogSink& log,
                     const CopyOptions& options)
        : tree_(tree), chosenFolder_(chosenFolder), log_(log), options_(options),
          judge_(tree, chosenFolder, options, CopyJudge::Mode::Copy)
    {
        control_.stop = options.stop;
        control_.onBytes = [this](uint64_t bytes) { bytesDone_.fetch_add(bytes, std::memory_order_relaxed); };
    }

    CopySummary Run()
    {
        if (options_.progress)
            CountTotals();
        const unsigned threads = options_.parallelFiles != 0 ? options_.parallelFiles
                                                             : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        Run(threads);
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

    // The files of the walk go out in batches to a pool of copying threads, so that
    // handing work over costs little next to a file that is already up to date, and are
    // logged in the walk's order by this thread as they are done; progress and the log
    // come from this thread alone. A pool of one is this thread itself: it copies each
    // file as it is handed out, reporting progress as it starts and goes.
    void Run(unsigned threads)
    {
        std::deque<Batch> window; // references stay valid as it grows at the back and shrinks at the front
        std::deque<Batch*> queue;
        std::unordered_set<size_t> targetsInFlight; // hashed, in letter case folded
        std::mutex mutex;
        std::condition_variable workToDo, frontDone;
        bool finished = false;
        const bool ownThread = threads <= 1;

        // A batch copied on this thread, reporting progress as each file starts and goes.
        std::string_view current;
        FileCopyControl here = control_;
        here.onBytes = [&](uint64_t bytes) {
            bytesDone_.fetch_add(bytes, std::memory_order_relaxed);
            ReportProgress(current);
        };
        const auto copyHere = [&](Batch& batch) {
            for (const CopyStep& step : batch.steps) {
                current = step.source;
                ReportProgress(current);
                batch.outcomes.push_back(Stopped() ? Cancelled() : CopyOne(step, here));
            }
            batch.done = true;
        };
        const auto work = [&] {
            std::unique_lock lock(mutex);
            for (;;) {
                workToDo.wait(lock, [&] { return finished || !queue.empty(); });
                if (queue.empty())
                    return;
                Batch* batch = queue.front();
                queue.pop_front();
                lock.unlock();
                for (const CopyStep& step : batch->steps)
                    batch->outcomes.push_back(Stopped() ? Cancelled() : CopyOneOnWorker(step));
                lock.lock();
                batch->done = true;
                if (batch == &window.front())
                    frontDone.notify_one();
            }
        };
        // Logs the finished batches at the front; with wait, waits for the front one first.
        const auto emitDone = [&](std::unique_lock<std::mutex>& lock, bool wait) {
            while (!window.empty()) {
                Batch& front = window.front();
                if (!front.done) {
                    if (!wait)
                        return;
                    if (!frontDone.wait_for(lock, kProgressInterval, [&] { return front.done; })) {
                        ReportProgress(front.steps.front().source);
                        continue;
                    }
                }
                for (const CopyStep& step : front.steps)
                    targetsInFlight.erase(step.foldedTarget);
                lock.unlock();
                for (size_t i = 0; i < front.steps.size(); ++i) {
                    ReportProgress(front.steps[i].source);
                    Emit(front.steps[i], front.outcomes[i]);
                }
                lock.lock();
                window.pop_front();
                wait = wait && window.size() >= kWindow;
            }
        };
        std::vector<CopyStep> pending;
        std::unordered_set<size_t> pendingTargets;
        const auto dispatch = [&](std::unique_lock<std::mutex>& lock) {
            if (pending.empty())
                return;
            Batch& batch = window.emplace_back();
            batch.steps = std::move(pending);
            pending.clear();
            batch.outcomes.reserve(batch.steps.size());
            targetsInFlight.merge(pendingTargets);
            pendingTargets.clear();
            if (ownThread) {
                copyHere(batch);
            } else {
                queue.push_back(&batch);
                workToDo.notify_one();
            }
            emitDone(lock, window.size() >= kWindow);
        };

        std::vector<std::thread> workers;
        for (unsigned i = 0; !ownThread && i < threads; ++i)
            workers.emplace_back(work);
        std::unique_lock lock(mutex);
        ForEachCopyStep(tree_, chosenFolder_, [&](const CopyStep& step) {
            if (Stopped())
                return;
            // A target met again waits for its earlier copy: the later one must win, and
            // finds the target up to date when both have the same source. Letter case is
            // folded, as the destination may ignore it.
            const size_t folded = step.foldedTarget;
            if (targetsInFlight.count(folded) > 0 || pendingTargets.count(folded) > 0) {
                dispatch(lock);
                while (!window.empty())
                    emitDone(lock, true);
            }
            pendingTargets.insert(folded);
            pending.push_back(step);
            // This thread alone logs each file as soon as it is copied.
            if (ownThread || pending.size() >= kBatch)
                dispatch(lock);
        });
        dispatch(lock);
        while (!window.empty())
            emitDone(lock, true);
        finished = true;
        workToDo.notify_all();
        lock.unlock();
        for (std::thread& worker : workers)
            worker.join();
        if (Stopped())
            summary_.cancelled = true;
        std::sort(leftovers_.begin(), leftovers_.end());
        summary_.leftovers = std::move(leftovers_);
    }

    void Emit(const CopyStep& walked, const Outcome& outcome)
    {
        const CopyStep& step = outcome.found ? *outcome.found : walked;
        ++progress_.filesDone;
        if (outcome.cancelled) {
            summary_.cancelled = true;
            return;
        }
        if (!walked.targetMetBefore)
            summary_.counts.Add(outcome.action);
        switch (outcome.action) {
        case PlannedAction::New:
        case PlannedAction::Overwrite:
        case PlannedAction::Same:
        case PlannedAction::Outside:
            log_("Copy " + step.source + " to " + step.target);
            return;
        case PlannedAction::Kept:
            log_("Kept " + step.target + ": " + outcome.reason);
            return;
        case PlannedAction::Missing:
        case PlannedAction::Refused:
        case PlannedAction::Failed:
            break;
        }
        log_("Error in coping " + step.source + " TO " + step.target);
        if (options_.reason)
            options_.reason(outcome.atTarget ? step.target : step.source, outcome.reason);
        if (options_.notCopied)
            options_.notCopied({outcome.action, step.source, step.target, outcome.reason, outcome.atTarget});
    }

    // An exception cannot leave a copying thread: running out of memory there fails the
    // one file, as it would on the calling thread.
    Outcome CopyOneOnWorker(const CopyStep& step)
    {
        try {
            return CopyOne(step, control_);
        } catch (const std::bad_alloc&) {
            return CameTo(PlannedAction::Failed, "out of memory");
        }
    }

    // What copying one node's file comes to; safe to call from several threads at once.
    Outcome CopyOne(const CopyStep& walked, const FileCopyControl& control)
    {
        CopyDecision decision = judge_.Judge(walked);
        Outcome outcome = Write(decision, walked, control);
        outcome.found = std::move(decision.found);
        return outcome;
    }

    Outcome Write(CopyDecision& decision, const CopyStep& walked, const FileCopyControl& control)
    {
        const CopyStep& step = decision.Step(walked);
        switch (decision.action) {
        case PlannedAction::Same:
            return CameTo(PlannedAction::Same);
        case PlannedAction::Refused:
            return CameTo(PlannedAction::Refused, std::move(decision.reason));
        case PlannedAction::Missing:
        case PlannedAction::Failed:
        case PlannedAction::Kept:
            return CameTo(decision.action, std::move(decision.reason), decision.atTarget);
        case PlannedAction::New:
        case PlannedAction::Overwrite:
        case PlannedAction::Outside:
            break;
        }
        const FolderHandle folder = decision.folder.get();
        const FileCopyResult result =
            WriteOpenedFile(decision.input.get(), decision.source, folder, step.fileName, decision.replace, control);
        switch (result.status) {
        case FileCopyStatus::Copied:
            // The first write into a folder that was there before: what a run killed
            // part-way left in it goes.
            if (FirstWriteInto(step.relativeFolder) && !decision.folderMade)
                NoteLeftovers(step, RemoveStaleTemporaries(folder, [&](const std::string& name) {
                                  return judge_.HoldsProjectFile(step, folder, name);
                              }));
            return CameTo(decision.action);
        case FileCopyStatus::Unchanged:
            return CameTo(PlannedAction::Same);
        case FileCopyStatus::Cancelled:
            return Cancelled();
        case FileCopyStatus::Failed:
            break;
        }
        return CameTo(PlannedAction::Failed, result.reason, result.atTarget);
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
