/*
 * Runs the archive command: it checks the archive's name, opens the project with the selection
 * applied, then either prints the plan or writes the archive. A bad name or a failed open ends
 * with status 2 before anything is planned. Both paths report through the same ordered output and
 * turn their result into the exit status.
 */
#include "archive/archive_checked.h"
#include "cli/commands.h"
#include "cli/open_selected.h"
#include "cli/plan_output.h"
#include "cli/stop_signals.h"
#include "cli/visible_text.h"
#include "copy/copy_plan.h"
#include "platform/file_system.h"
#include "reader/error.h"
#include "reader/paths.h"

#include <csignal>

namespace tarnwick {

namespace {

// What stands in the way of writing the archive at all, before the project is read; empty when nothing does.
std::string ArchiveNameProblem(const std::string& given, const std::string& archive)
{
    if (!ArchiveFormatOf(archive))
        return "FILE must end in " + std::string(kArchiveExtensions) + ": " + archive;
    // Looks at the name as it was typed, while the other two tests use the absolute path made from
    // it.
    if (std::string device = DestinationDeviceProblem(given); !device.empty())
        return "FILE cannot be written: " + device;
    FileStatus info{};
    // A status that cannot be read is no problem here, since a new archive does not exist yet.
    if (StatusOf(archive, info) == 0 && IsFolder(info))
        return "FILE is a folder: " + archive;
    return {};
}

int DryRun(const ComponentTree& tree, const std::string& archive, const CopyOptions& options, OrderedOutput& output)
{
    size_t problems = PrintPlan(PlanArchive(tree, archive, options), output);
    // The archive is made in its folder, which it does not make.
    const std::string folder = ExtractFilePath(archive);
    // A folder that cannot be written counts as one more problem, so a dry run whose files are all
    // fine still returns 1.
    if (const int error = WritableFolderError(folder); error != 0) {
        output.Message("FILE cannot be written: " + folder + ": " + ErrorText(error));
        ++problems;
    }
    return problems > 0 ? 1 : 0;
}

int Archive(const ComponentTree& tree, const std::string& archive, CopyOptions options, OrderedOutput& output,
            const std::atomic<int>* stop)
{
    options.stop = stop;
    options.reason = [&](std::string_view file, std::string_view why) { output.Message(file, why); };
    CopySummary summary;
    try {
        // Has a name so that it lasts until the try block ends, and thus for the whole archiving
        // call.
        const CopyInProgress archiving;
        summary = ArchiveCheckedFiles(
            tree, archive, [&](std::string_view line) { output.Log(line); }, options);
    } catch (const Error& error) {
        output.Message(error.what());
        return 2;
    }
    output.Message(OutcomeCountsText(summary.counts) + (summary.cancelled ? ", cancelled" : ""));
    // Tested before the failure count, so a stopped run reports the signal even when files failed
    // too: signal 15 gives 143. Without a stop flag SIGINT is assumed.
    if (summary.cancelled)
        return 128 + (stop != nullptr ? stop->load() : SIGINT);
    return summary.counts.NotCopied() > 0 ? 1 : 0;
}

} // namespace

int RunArchive(const Command& command, std::ostream& out, std::ostream& err, const std::atomic<int>* stop)
{
    const std::vector<Click> clicks = ReadClicks(command.selection);
    const std::string archive = AbsolutePath(command.destination);
    // Comes before the project is opened, so a name that cannot work is told of at once.
    if (const std::string problem = ArchiveNameProblem(command.destination, archive); !problem.empty()) {
        std::string line = "tarnwick-cli: ";
        AppendVisible(line, problem);
        err << line << "\n";
        return 2;
    }
    OrderedOutput output(out, err, std::chrono::milliseconds(100));
    const std::optional<ComponentTree> tree = OpenSelectedFor(command.dryRun, command.project, clicks, output, err);
    if (!tree)
        return 2;
    CopyOptions options;
    options.refuseOutsideSources = command.safeLinks;
    return command.dryRun ? DryRun(*tree, archive, options, output) : Archive(*tree, archive, options, output, stop);
}

} // namespace tarnwick
