/*
 * Copies the checked files to a folder, or packs them into an archive, and reports how it went.
 * Run rejects an unusable destination, then has RunInBackground do the work on a second thread
 * while refresh runs on the window's thread. The two share a CopyNews under its mutex: the copying
 * side appends lines and overwrites the progress, and refresh moves the lines on to appendLog.
 */
#include "app/background_copy.h"

#include "app/background_run.h"
#include "app/core_text.h"
#include "app/dialogs.h"
#include "archive/archive_checked.h"
#include "copy/copy_plan.h"
#include "copy/copy_steps.h"
#include "reader/error.h"

#include <QProgressDialog>

#include <mutex>

namespace tarnwick {

namespace {

// What the copying thread hands to the window's thread.
struct CopyNews {
    std::mutex mutex;
    LogLines lines;
    CopyProgress progress;
    std::string source; // progress.source points into the copy's own memory
};

} // namespace

// Cancelling outranks failures: a cancelled copy that also missed files reads "Copy cancelled: "
// and the counts.
QString CopySummaryLine(const CopySummary& summary, bool archive)
{
    const QString counts = FromCore(OutcomeCountsText(summary.counts));
    const QString what = archive ? QStringLiteral("Archive") : QStringLiteral("Copy");
    if (summary.cancelled)
        return what + QStringLiteral(" cancelled: ") + counts;
    if (summary.counts.NotCopied() > 0)
        return what + QStringLiteral(" done, but some files were not copied: ") + counts;
    return what + QStringLiteral(" done: ") + counts;
}

CopySummary BackgroundCopy::Run()
{
    // A destination where nothing can be written is one error, not a failure per file.
    if (intoArchive && !ArchiveFormatOf(chosenFolder))
        throw Error(chosenFolder + ": an archive's name ends in .zip, .tar.gz, .tgz or .tar.xz");
    if (const std::string problem = intoArchive ? std::string() : DestinationProblem(chosenFolder); !problem.empty())
        throw Error("The destination cannot be written: " + problem);

    // The callbacks below capture these locals by reference, which holds because RunInBackground
    // joins the copying thread before it returns or rethrows.
    CopyNews news;
    std::atomic<int> stop{0};
    NotCopiedFiles notCopied(chosenFolder, ProjectFolderLength(tree));
    CopyOptions options;
    options.stop = &stop;
    options.keepNewerTargets = keepNewerTargets;
    options.mirror = mirror;
    options.reason = [&](std::string_view file, std::string_view reason) {
        std::lock_guard lock(news.mutex);
        news.lines.Append("    " + std::string(file) + ": " + std::string(reason));
    };
    // On the copying thread, read only once it is over.
    options.notCopied = [&](const PlannedCopy& file) { notCopied.Add(file); };
    options.progress = [&](const CopyProgress& progress) {
        {
            std::lock_guard lock(news.mutex);
            news.progress = progress;
            news.source.assign(progress.source);
        }
        // Called outside the lock, so a slow hook does not hold up refresh.
        if (onCopyingThread)
            onCopyingThread(progress);
    };
    const LogSink log = [&](std::string_view line) {
        std::lock_guard lock(news.mutex);
        news.lines.Append(line);
    };

    const auto refresh = [&](QProgressDialog& progressWindow) {
        LogLines lines;
        CopyProgress progress;
        QString source;
        {
            // The swap leaves news.lines empty, so a line is handed on once, and appendLog runs
            // with the lock released.
            std::lock_guard lock(news.mutex);
            std::swap(lines, news.lines);
            progress = news.progress;
            source = FromCore(news.source);
        }
        if (!lines.Empty())
            appendLog(lines);
        // After a cancel the progress window is left alone, though lines logged until the work
        // returns still reach the log.
        if (stop.load() == 0)
            ShowFilesProgress(progressWindow, progress, source);
    };
    CopySummary summary;
    // The refresh after the join delivers the last lines, those about leftovers included, before
    // the summary line is appended.
    RunInBackground(
        window, [&] { return dialogs.MakeCopyProgress(&window); }, stop,
        [&] {
            // A std::exception becomes a log line here instead of leaving Run. If the copy call
            // itself throws, summary keeps its initial value.
            try {
                summary = intoArchive ? ArchiveCheckedFiles(tree, chosenFolder, log, options)
                                      : CopyCheckedFiles(tree, chosenFolder, log, options);
                for (const std::string& leftover : summary.leftovers)
                    options.reason(leftover, kUnprovedLeftover);
                for (const std::string& problem : summary.recordProblems)
                    log(problem);
            } catch (const std::exception& error) {
                log(std::string("Copy stopped: ") + error.what());
            }
        },
        refresh);
    // A copy of nothing checked logs nothing at all, as it always has.
    if (summary.counts.Total() > 0 || summary.cancelled)
        appendSummary(CopySummaryLine(summary, intoArchive).toStdString(), std::move(notCopied));
    return summary;
}

} // namespace tarnwick
