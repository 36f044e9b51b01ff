#include "copy/copy_plan.h"

#include "copy/copy_decision.h"
#include "platform/file_system.h"

#include <filesystem>
#include <iterator>

namespace tarnwick {

namespace fs = std::filesystem;

const char* ActionName(PlannedAction action)
{
    constexpr const char* kNames[] = {"new", "overwrite", "same", "missing", "refused", "outside", "failed", "kept"};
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
    CopyProgress progress;
    if (options.progress)
        progress.filesTotal = CountCopySteps(tree);
    ForEachCopyStep(tree, chosenFolder, [&](const CopyStep& walked) {
        // The walk itself cannot be left; what costs is the look at each file.
        if (options.stop != nullptr && options.stop->load(std::memory_order_relaxed) != 0)
            return;
        if (options.progress) {
            progress.source = walked.source;
            options.progress(progress);
        }
        plan.push_back(std::move(judge.Judge(walked).file));
        ++progress.filesDone;
    });
    return plan;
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
