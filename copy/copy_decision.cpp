#include "copy/copy_decision.h"

#include "copy/file_copy.h"
#include "reader/ascii_text.h"
#include "reader/windows_names.h"

#include <filesystem>

namespace tarnwick {

namespace {

std::string ProjectFolderOf(const ComponentTree& tree)
{
    const NodeId first = tree.GetFirstNode();
    return first == kNoNode ? std::string() : ExtractFilePath(tree.Path(first));
}

CopyDecision Settled(CopyDecision& decision, PlannedAction action, std::string reason)
{
    decision.action = action;
    decision.reason = std::move(reason);
    decision.folder = {};
    decision.input = {};
    return std::move(decision);
}

// A failure on the way to the target or at its place, where the system's text alone
// would seem to speak of the source.
CopyDecision FailedAtTarget(CopyDecision& decision, int error)
{
    decision.atTarget = true;
    return Settled(decision, PlannedAction::Failed, ErrorText(error));
}

} // namespace

std::optional<SourceVerdict> VerdictOnSource(const CopyStep& step, const FoundSource& found)
{
    if (!step.inside)
        return SourceVerdict{PlannedAction::Refused, "the target would lie outside the chosen folder"};
#if defined(_WIN32)
    // Windows opens a device for such a name, below any folder; a file by that name can
    // be made only past its checks, and then no program of the user's can open it.
    for (const std::string_view text : {std::string_view(step.relativeFolder), std::string_view(step.fileName)})
        if (const std::string_view device = DeviceNameIn(text); !device.empty())
            return SourceVerdict{PlannedAction::Refused, std::string(device) + " is a name Windows keeps for a device"};
#endif
    return VerdictOnFoundSource(found);
}

std::optional<SourceVerdict> VerdictOnFoundSource(const FoundSource& found)
{
    if (found.error != 0)
        return SourceVerdict{IsNotFound(found.error) ? PlannedAction::Missing : PlannedAction::Failed,
                             ErrorText(found.error)};
    if (!IsRegularFile(found.info))
        return SourceVerdict{PlannedAction::Failed,
                             IsFolder(found.info) ? ErrorText(kErrorIsAFolder) : "not a regular file"};
    return std::nullopt;
}

CopyJudge::CopyJudge(const ComponentTree& tree, const std::string& chosenFolder, const CopyOptions& options, Mode mode)
    : options_(options), mode_(mode), chosenFolder_(chosenFolder), projectFolderLength_(ProjectFolderLength(tree)),
      projectReal_(RealPath(ProjectFolderOf(tree))),
      destinationIsProject_(!projectReal_.empty() && RealPath(chosenFolder) == projectReal_),
      ignoresLetterCase_(mode == Mode::DryRun && IgnoresLetterCase(chosenFolder)), root_(chosenFolder),
      currentRoot_(&root_), sources_(tree, [this](const std::string& path) { return Resolve(path); })
{}

const DestinationRoot& CopyJudge::Root(bool create)
{
    if (create && IsNotFound(currentRoot_.load()->OpenError())) {
        std::call_once(rootMade_, [this] {
            std::error_code ec;
            std::filesystem::create_directories(FileSystemPath(chosenFolder_), ec);
            madeRoot_.emplace(chosenFolder_);
            currentRoot_.store(&*madeRoot_);
        });
    }
    return *currentRoot_.load();
}

std::string CopyJudge::Resolve(const std::string& path)
{
    std::lock_guard lock(mutex_);
    return resolver_.Resolve(path);
}

// Judged by what was opened, so that a folder or file swapped for a link after a look at
// its name cannot let an outside file through.
bool CopyJudge::OpenedOutside(FileHandle file, const std::string& path)
{
    if (projectReal_.empty())
        return false;
    std::string real = RealPathOf(file);
    if (real.empty())
        real = RealPath(path); // the system cannot tell for an open file: the name it is
    return real.empty() || !RealPathInside(real, projectReal_);
}

CopyDecision CopyJudge::Judge(const CopyStep& walked)
{
    CopyDecision decision;
    FoundSource found = FindSource(
        walked, [this](const std::string& path) { return Resolve(path); }, chosenFolder_, projectFolderLength_);
    // Only the decision's own copy of a step found in other case is kept: step refers to
    // it, or to walked, until the decision is handed back.
    decision.found = std::move(found.found);
    const CopyStep& step = decision.Step(walked);
    if (std::optional<SourceVerdict> verdict = VerdictOnSource(step, found))
        return Settled(decision, verdict->action, std::move(verdict->reason));
    decision.source = found.info;

    DestinationRoot::Folder folder = Root(false).Open(step.relativeFolder, false);
    if (folder.throughLink)
        return Settled(decision, PlannedAction::Refused, "a symbolic link stands on the way into the chosen folder");
    if (!folder.fd && !IsNotFound(folder.error))
        return FailedAtTarget(decision, folder.error);
    decision.folder = std::move(folder.fd);

    if (options_.refuseOutsideSources) {
        if (const int error = OpenForReading(step.source, decision.input); error != 0)
            return Settled(decision, PlannedAction::Failed, ErrorText(error));
        if (OpenedOutside(decision.input.get(), step.source))
            return Settled(decision, PlannedAction::Refused, "its real path leads outside the project folder");
    }

    TargetLook target{TargetKind::Absent};
    if (decision.folder)
        target = LookAtTarget(decision.folder.get(), step.fileName, decision.source);
    bool plannedUnderOtherName = false;
    std::string plannedKey;
    if (mode_ == Mode::DryRun) {
        // A node met again in a shared part is judged against what the run wrote there
        // moments before, not against the disk; where the destination ignores letter
        // case, so is one named in other case.
        plannedKey = ignoresLetterCase_ ? UpperCase(step.target) : step.target;
        std::lock_guard lock(mutex_);
        const auto earlier = plannedTargets_.find(plannedKey);
        if (earlier != plannedTargets_.end()) {
            const FileStatus& held = earlier->second.source;
            const bool same = SameSizeAndTime(decision.source, held) || IdentityOf(decision.source) == IdentityOf(held);
            target = {same ? TargetKind::Unchanged : TargetKind::Differs};
            plannedUnderOtherName = earlier->second.target != step.target;
        }
    }
    // Where the destination ignores letter case (FAT, exFAT, Windows), a target named in
    // other case than an earlier one of the run is found under that one's name: replacing
    // it would leave one file where the log shows two. The same source named twice so
    // finds its copy up to date instead.
    if (target.kind == TargetKind::Differs && walked.targetMetInOtherCase &&
        (mode_ == Mode::DryRun ? plannedUnderOtherName
                               : decision.folder && !HasEntryNamed(decision.folder.get(), step.fileName)))
        return Settled(decision, PlannedAction::Refused,
                       "the destination ignores letter case, and another file of this copy has that name");
    if (mode_ == Mode::DryRun && target.kind != TargetKind::Folder && target.kind != TargetKind::Unknown) {
        std::lock_guard lock(mutex_);
        plannedTargets_.insert_or_assign(std::move(plannedKey), Planned{step.target, decision.source});
    }
    switch (target.kind) {
    case TargetKind::Folder:
    case TargetKind::Unknown:
        return FailedAtTarget(decision, target.error);
    case TargetKind::SameFile:
    case TargetKind::Unchanged:
        return Settled(decision, PlannedAction::Same, {});
    case TargetKind::Differs:
        decision.action = PlannedAction::Overwrite;
        decision.replace = true;
        break;
    case TargetKind::Absent:
        decision.action = PlannedAction::New;
        break;
    }

    if (decision.replace && decision.folder) {
        // In the project folder itself every file is its own target: one that is not is
        // another file of the project, reached through a ".." past a link.
        if (destinationIsProject_ || sources_.HoldsTarget(decision.folder.get(), step.fileName))
            return Settled(decision, PlannedAction::Refused, "the target is a source file of the open project");
    }

    if (!decision.input) {
        if (const int error = OpenForReading(step.source, decision.input); error != 0)
            return Settled(decision, PlannedAction::Failed, ErrorText(error));
    }
    if (!options_.refuseOutsideSources && mode_ == Mode::DryRun && OpenedOutside(decision.input.get(), step.source)) {
        decision.action = PlannedAction::Outside;
        decision.reason = "its real path leads outside the project folder";
    }
    if (mode_ == Mode::DryRun) {
        decision.input = {};
        decision.folder = {};
        return decision;
    }
    if (!decision.folder) {
        // Made only now that there is a file to put in it.
        DestinationRoot::Folder made = Root(true).Open(step.relativeFolder, true, &decision.folderMade);
        if (made.throughLink)
            return Settled(decision, PlannedAction::Refused,
                           "a symbolic link stands on the way into the chosen folder");
        if (!made.fd)
            return FailedAtTarget(decision, made.error);
        decision.folder = std::move(made.fd);
    }
    return decision;
}

} // namespace tarnwick
