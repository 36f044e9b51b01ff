/*
 * Works out what a copy would do: it walks the checked nodes, lets a judge in dry-run mode decide
 * each one, and collects the decisions in walk order. For a mirror it then sets the places of this
 * run against the record of earlier copies and appends what that yields. Separate checks look at
 * the destination alone and answer with a text, empty when they find nothing to report.
 */
#include "copy/copy_plan.h"

#include "copy/copy_decision.h"
#include "copy/copy_record.h"
#include "copy/mirror.h"
#include "platform/file_system.h"

#include <filesystem>
#include <iterator>
#include <unordered_set>

namespace tarnwick {

namespace fs = std::filesystem;

const char* ActionName(PlannedAction action)
{
    // Indexed by the enumerator's value, so the names must keep the enum's order; the assertion
    // below catches a wrong count but not a swap.
    constexpr const char* kNames[] = {"new",     "overwrite", "same", "missing", "refused",
                                      "outside", "failed",    "kept", "remove",  "remove"};
    static_assert(std::size(kNames) == kPlannedActions, "every outcome has its name");
    return kNames[static_cast<size_t>(action)];
}

std::vector<PlannedCopy> PlanCopy(const ComponentTree& tree, const std::string& chosenFolder,
                                  const CopyOptions& options)
{
    std::vector<PlannedCopy> plan;
    if (tree.GetFirstNode() == kNoNode)
        return plan;
    CopyJudge judge(tree, chosenFolder, options, CopyJudge::Mode::DryRun);
    const bool ignoresLetterCase = IgnoresLetterCase(chosenFolder);
    const auto key = [&](std::string_view place) { return PlaceKey(place, ignoresLetterCase); };
    // Holds hashes rather than the places themselves. Two places that share a hash can only make
    // one count as still having a file, never the reverse.
    std::unordered_set<size_t> targets; // for a mirror: the places this run has files for
    bool stopped = false;
    CopyProgress progress;
    if (options.progress)
        progress.filesTotal = CountCopySteps(tree);
    ForEachCopyStep(tree, chosenFolder, [&](const CopyStep& walked) {
        // The walk itself cannot be left; what costs is the look at each file.
        if (options.stop != nullptr && options.stop->load(std::memory_order_relaxed) != 0) {
            stopped = true;
            return;
        }
        // filesDone grows after the judging, so a call reports the files finished before the one
        // it names.
        if (options.progress) {
            progress.source = walked.source;
            options.progress(progress);
        }
        plan.push_back(std::move(judge.Judge(walked).file));
        if (options.mirror != MirrorMode::Off) {
            // The place as walked and the one decided on can differ, for instance in letter case;
            // both go in, so a record entry under either spelling counts as still having a file.
            if (walked.inside)
                targets.insert(key(RecordedPlace(PlaceBelowDestination(walked))));
            if (!plan.back().place.empty())
                targets.insert(key(plan.back().place));
        }
        ++progress.filesDone;
    });
    // After a stop, targets lacks the files not reached, and their recorded copies would look as
    // if they were no longer checked.
    if (options.mirror == MirrorMode::Off || stopped)
        return plan;
    const DestinationRoot root(chosenFolder);
    if (root.OpenError() != 0)
        return plan;
    const MirrorJob job{root,
                        DestinationText(chosenFolder),
                        options.mirror,
                        ignoresLetterCase,
                        [&](const std::string& place) { return targets.count(key(place)) > 0; },
                        judge.DestinationMeetsProject()
                            ? MirrorJob::ProjectFileLook(
                                  [&](const std::string& relativeFolder, FolderHandle folder, const std::string& name) {
                                      CopyStep step{};
                                      step.relativeFolder = relativeFolder;
                                      return judge.HoldsProjectFile(step, folder, name);
                                  })
                            : MirrorJob::ProjectFileLook()};
    for (PlannedCopy& file : MirrorEarlierCopies(job, ReadCopyRecord(root).record, false).files)
        plan.push_back(std::move(file));
    return plan;
}

std::string CopyRecordProblem(const std::string& chosenFolder)
{
    const DestinationRoot root(chosenFolder);
    if (root.OpenError() != 0)
        return {};
    const std::string warning = ReadCopyRecord(root).warning;
    return warning.empty() ? std::string() : DestinationText(chosenFolder) + kCopyRecordName + ": " + warning;
}

std::string DestinationDeviceProblem(const std::string& chosenFolder)
{
    // Windows opens a device for such a name, below any folder, and would take the files for it.
    if (const std::string_view device = kWindowsNaming ? DeviceNameIn(chosenFolder) : std::string_view();
        !device.empty())
        return chosenFolder + ": " + std::string(device) + " is a name Windows keeps for a device";
    return {};
}

std::string DestinationProblem(const std::string& chosenFolder)
{
    if (std::string device = DestinationDeviceProblem(chosenFolder); !device.empty())
        return device;
    // The nearest folder that exists is the one a copy would write in first.
    std::error_code ec;
    fs::path folder = fs::absolute(FileSystemPath(chosenFolder), ec);
    // For /data/out/new with only /data there, the loop goes up twice and the checks below look at
    // /data. A bare root has no relative path and is its own parent, so without that test a
    // missing root would loop forever.
    while (!folder.empty() && !fs::exists(folder, ec) && folder.has_relative_path()) {
        // A link that leads nowhere stands where a folder would be made.
        if (fs::is_symlink(fs::symlink_status(folder, ec)))
            return PathText(folder) + ": a symbolic link that leads nowhere stands in the way";
        folder = folder.parent_path();
    }
    if (!fs::is_directory(folder, ec))
        return PathText(folder) + ": " + ErrorText(kErrorNotAFolder);
    if (const int error = WritableFolderError(PathText(folder)); error != 0)
        return PathText(folder) + ": " + ErrorText(error);
    return {};
}

} // namespace tarnwick
