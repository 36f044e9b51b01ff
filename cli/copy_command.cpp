/*
 * Runs the copy command from parsed options to exit status. RunCopy reads the clicks and checks
 * DEST before it opens the project, so a wrong option is reported without parsing anything, then
 * passes the selected tree to DryRun or Copy. Both report through one OrderedOutput, which keeps a
 * reason behind the log line it explains. The status is 2 when the work could not begin, 1 when a
 * file is not copied or would not be, and 128 plus the signal number when a copy was stopped.
 */
#include "cli/commands.h"
#include "cli/open_selected.h"
#include "cli/plan_output.h"
#include "cli/stop_signals.h"
#include "cli/visible_text.h"
#include "copy/copy_checked.h"
#include "copy/copy_plan.h"
#include "platform/file_system.h"
#include "reader/paths.h"

#include <csignal>
#include <filesystem>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// Prints per checked node what the copy would do, the source and the target; the plan's
// reasons, each after the file it is about, and whether DEST can be written go among
// the messages.
int DryRun(const ComponentTree& tree, const std::string& destination, const CopyOptions& options, OrderedOutput& output)
{
    size_t problems = PrintPlan(PlanCopy(tree, destination, options), output);
    // A problem with the copy record is printed but not counted, so by itself it leaves the status
    // at 0; a DEST that cannot be written, below, is counted.
    if (const std::string problem = options.mirror != MirrorMode::Off ? CopyRecordProblem(destination) : std::string();
        !problem.empty())
        output.Message(problem);
    if (const std::string problem = DestinationProblem(destination); !problem.empty()) {
        output.Message("DEST cannot be written: " + problem);
        ++problems;
    }
    return problems > 0 ? 1 : 0;
}

// options is taken by value, as stop and reason are filled in here for this run alone.
int Copy(const ComponentTree& tree, const std::string& destination, CopyOptions options, OrderedOutput& output,
         const std::atomic<int>* stop)
{
    std::error_code ec;
    fs::create_directories(FileSystemPath(destination), ec);
    if (ec) {
        output.Message("cannot create " + destination + ": " + ec.message());
        return 2;
    }
    options.stop = stop;
    options.reason = [&](std::string_view file, std::string_view why) { output.Message(file, why); };
    // The lambda limits the life of copying to the copy itself: once it returns, a signal ends the
    // process as usual instead of being stored where nothing would act on it during the summary.
    const CopySummary summary = [&] {
        const CopyInProgress copying;
        return CopyCheckedFiles(
            tree, destination, [&](std::string_view line) { output.Log(line); }, options);
    }();
    output.Message(OutcomeCountsText(summary.counts) + (summary.cancelled ? ", cancelled" : ""));
    for (const std::string& leftover : summary.leftovers)
        output.Message(leftover, kUnprovedLeftover);
    for (const std::string& problem : summary.recordProblems)
        output.Message(problem);
    // Tested before the failed files, so a stopped copy reports its signal even if files failed
    // too: SIGINT, 2, gives 130 and SIGTERM, 15, gives 143.
    if (summary.cancelled)
        return 128 + (stop != nullptr ? stop->load() : SIGINT);
    return summary.counts.NotCopied() > 0 ? 1 : 0;
}

} // namespace

int RunCopy(const Command& command, std::ostream& out, std::ostream& err, const std::atomic<int>* stop)
{
    const std::vector<Click> clicks = ReadClicks(command.selection);
    const std::string destination = AbsolutePath(command.destination);
    if (const std::string problem = DestinationDeviceProblem(command.destination); !problem.empty()) {
        std::string line = "tarnwick-cli: DEST cannot be written: ";
        AppendVisible(line, problem);
        err << line << "\n";
        return 2;
    }
    std::error_code ec;
    // A DEST that does not exist passes, since Copy creates it. With ec given, a failed query does
    // not throw but counts as not existing, which leaves the error to the later steps.
    if (fs::exists(FileSystemPath(destination), ec) && !fs::is_directory(FileSystemPath(destination), ec)) {
        std::string line = "tarnwick-cli: DEST is not a folder: ";
        AppendVisible(line, destination);
        err << line << "\n";
        return 2;
    }
    // A copy's log is watched as it goes; a killed run still shows what it did.
    OrderedOutput output(out, err, std::chrono::milliseconds(100));
    const std::optional<ComponentTree> tree = OpenSelectedFor(command.dryRun, command.project, clicks, output, err);
    if (!tree)
        return 2;
    CopyOptions options;
    options.refuseOutsideSources = command.safeLinks;
    options.keepNewerTargets = command.keepNewer;
    options.mirror = command.mirror;
    return command.dryRun ? DryRun(*tree, destination, options, output)
                          : Copy(*tree, destination, options, output, stop);
}

} // namespace tarnwick
