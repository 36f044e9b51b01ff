#include "copy/copy_plan.h"

#include "copy/copy_steps.h"
#include "copy/destination_root.h"
#include "copy/file_copy.h"
#include "copy/source_checks.h"
#include "reader/paths.h"

#include <filesystem>
#include <unordered_map>

namespace tarnwick {

namespace fs = std::filesystem;

const char* ActionName(PlannedAction action)
{
    switch (action) {
    case PlannedAction::New:
        return "new";
    case PlannedAction::Overwrite:
        return "overwrite";
    case PlannedAction::Same:
        return "same";
    case PlannedAction::Missing:
        return "missing";
    case PlannedAction::Refused:
        return "refused";
    case PlannedAction::Outside:
        return "outside";
    case PlannedAction::Failed:
        return "failed";
    }
    return "";
}

std::vector<PlannedCopy> PlanCopy(const ComponentTree& tree, const std::string& chosenFolder,
                                  const CopyOptions& options)
{
    std::vector<PlannedCopy> plan;
    const NodeId first = tree.GetFirstNode();
    if (first == kNoNode)
        return plan;
    CaseInsensitiveResolver resolver;
    DestinationRoot root(chosenFolder);
    ProjectSources projectSources(tree, chosenFolder);
    OutsideSourceCheck outsideCheck(ExtractFilePath(tree.Path(first)));
    // The source each target would hold by then: a node met again in a shared part is
    // judged against what the copy wrote there moments before, not against the disk.
    std::unordered_map<std::string, FileStatus> written;

    const size_t projectFolderLength = ProjectFolderLength(tree);
    ForEachCopyStep(tree, chosenFolder, [&](const CopyStep& walked) {
        // A source found with other letter case than written is copied as found.
        const FoundSource found = FindSource(
            walked, [&](const std::string& path) { return resolver.Resolve(path); }, chosenFolder, projectFolderLength);
        const FileStatus& source = found.info;
        const CopyStep& step = found.found ? *found.found : walked;
        PlannedCopy& planned = plan.emplace_back(PlannedCopy{PlannedAction::Refused, step.source, step.target, {}});
        if (!step.inside) {
            planned.reason = "the target would lie outside the chosen folder";
            return;
        }
        if (found.error != 0 || !IsRegularFile(source)) {
            planned.action = IsNotFound(found.error) ? PlannedAction::Missing : PlannedAction::Failed;
            planned.reason = found.error != 0   ? ErrorText(found.error)
                             : IsFolder(source) ? ErrorText(kErrorIsAFolder)
                                                : "not a regular file";
            return;
        }
        const DestinationRoot::Folder folder = root.Open(step.relativeFolder, false);
        TargetLook target{TargetKind::Absent};
        if (folder.throughLink) {
            planned.reason = "a symbolic link stands on the way into the chosen folder";
            return;
        }
        if (folder.fd)
            target = LookAtTarget(folder.fd.get(), step.fileName, source);
        else if (!IsNotFound(folder.error))
            target = {TargetKind::Unknown, folder.error};

        if (folder.fd && projectSources.HoldsTarget(folder.fd.get(), step.fileName)) {
            planned.reason = "the target is a source file of the open project";
            return;
        }
        const auto earlier = written.find(step.target);
        if (earlier != written.end()) {
            const bool same =
                SameSizeAndTime(source, earlier->second) || IdentityOf(source) == IdentityOf(earlier->second);
            target = {same ? TargetKind::Unchanged : TargetKind::Differs};
        }
        switch (target.kind) {
        case TargetKind::Absent:
            planned.action = PlannedAction::New;
            break;
        case TargetKind::SameFile:
        case TargetKind::Unchanged:
            planned.action = PlannedAction::Same;
            break;
        case TargetKind::Differs:
            planned.action = PlannedAction::Overwrite;
            break;
        case TargetKind::Folder:
        case TargetKind::Unknown:
            planned.action = PlannedAction::Failed;
            planned.reason = ErrorText(target.error);
            return;
        }
        written.insert_or_assign(step.target, source);
        if ((options.refuseOutsideSources || planned.action != PlannedAction::Same) &&
            outsideCheck.LeadsOutside(step.source)) {
            planned.action = options.refuseOutsideSources ? PlannedAction::Refused : PlannedAction::Outside;
            planned.reason = "its real path leads outside the project folder";
        }
    });
    return plan;
}

std::string DestinationProblem(const std::string& chosenFolder)
{
    // The nearest folder that exists is the one a copy would write in first.
    std::error_code ec;
    fs::path folder = fs::absolute(FileSystemPath(chosenFolder), ec);
    while (!folder.empty() && !fs::exists(folder, ec) && folder.has_relative_path())
        folder = folder.parent_path();
    if (!fs::is_directory(folder, ec))
        return PathText(folder) + ": " + ErrorText(kErrorNotAFolder);
    if (const int error = WritableFolderError(PathText(folder)); error != 0)
        return PathText(folder) + ": " + ErrorText(error);
    return {};
}

} // namespace tarnwick
