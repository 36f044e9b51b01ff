#include "copy/copy_decision.h"

#include "copy/copy_record.h"
#include "platform/file_system.h"
#include "reader/ascii_text.h"

#include <filesystem>
#include <vector>

namespace tarnwick {

namespace {

namespace fs = std::filesystem;

std::string ProjectFolderOf(const ComponentTree& tree)
{
    const NodeId first = tree.GetFirstNode();
    return first == kNoNode ? std::string() : ExtractFilePath(tree.Path(first));
}

CopyDecision Settled(CopyDecision& decision, PlannedAction action, std::string reason, bool atTarget = false)
{
    decision.file.ComesTo(action, std::move(reason), atTarget);
    decision.folder = {};
    decision.input = {};
    return std::move(decision);
}

// A failure on the way to the target or at its place, where the system's text alone would seem to speak of the source.
CopyDecision FailedAtTarget(CopyDecision& decision, int error)
{
    return Settled(decision, PlannedAction::Failed, ErrorText(error), true);
}

constexpr const char* kCaseCollision =
    "the destination ignores letter case, and another file of this copy has that name";

// Whether the real path folder is inner or lies above it, letter case folded.
bool FolderHolds(const std::string& folder, const std::string& inner)
{
    return !folder.empty() && !inner.empty() && RealPathInside(FoldedPath(inner), FoldedPath(folder));
}

std::string JoinedPath(std::string folder, std::string_view name)
{
    if (name.empty())
        return folder;
    if (!folder.empty() && folder.back() != kPathSeparator)
        folder.push_back(kPathSeparator);
    return folder.append(name);
}

// The levels of a folder below the chosen one, split at either separator.
std::vector<std::string> LevelsOf(std::string_view relative)
{
    std::vector<std::string> levels;
    for (size_t start = 0; start < relative.size();) {
        size_t end = relative.find_first_of(std::string_view("/\\", kPathSeparator == '/' ? 1 : 2), start);
        if (end == std::string_view::npos)
            end = relative.size();
        if (end > start)
            levels.emplace_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return levels;
}

} // namespace

std::optional<SourceVerdict> VerdictOnSource(const CopyStep& step, const FoundSource& found)
{
    if (!step.inside)
        return SourceVerdict{PlannedAction::Refused, "the target would lie outside the chosen folder"};
    // Windows opens a device for such a name, below any folder; a file by that name can be made only past its checks,
    // and then no program of the user's can open it.
    if (kWindowsNaming)
        for (const std::string_view text : {std::string_view(step.relativeFolder), std::string_view(step.fileName)})
            if (const std::string_view device = DeviceNameIn(text); !device.empty())
                return SourceVerdict{PlannedAction::Refused,
                                     std::string(device) + " is a name Windows keeps for a device"};
    return VerdictOnFoundSource(found);
}

std::optional<SourceVerdict> VerdictOnOpening(const std::string& source)
{
    UniqueFile input;
    if (const int error = OpenForReading(source, input); error != 0)
        return SourceVerdict{PlannedAction::Failed, ErrorText(error)};
    return std::nullopt;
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
      projectReal_(RealPath(ProjectFolderOf(tree))), destination_(TraitsOf(chosenFolder)),
      destinationHoldsProject_(FolderHolds(RealPath(chosenFolder), projectReal_)), root_(chosenFolder),
      currentRoot_(&root_), projectRoot_(projectReal_.empty() ? chosenFolder : projectReal_),
      sources_(tree, [this](const std::string& path) { return Resolve(path); })
{
    // A copy makes the chosen folder and the missing ones above it; a source written in other letter case than on disk
    // is resolved as if they were there, by the copy before and after it makes them and by its dry run alike.
    std::error_code ec;
    for (fs::path folder = FileSystemPath(chosenFolder);
         mode != Mode::Archive && !folder.empty() && !fs::exists(fs::symlink_status(folder, ec)) &&
         folder.has_relative_path();
         folder = folder.parent_path())
        resolver_.AssumeFolder(PathText(folder));
}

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
    // "." and ".." are read by their text before a level is looked for in other letter case, as every look at a source
    // reads them.
    const std::string normal = PathText(FileSystemPath(path).lexically_normal());
    std::lock_guard lock(mutex_);
    const std::string found = resolver_.Resolve(normal);
    return found == normal ? path : found;
}

// Where path is or would be: the real path of the nearest folder on its way that exists, and the rest as written,
// letter case folded where the destination ignores it. A dry run knows the files it would have written by then under
// these, to find a source that an earlier file makes.
std::string CopyJudge::PlannedPlace(const std::string& path)
{
    const std::string place = RealPlace(path);
    return destination_.ignoresLetterCase ? FoldedPath(place) : place;
}

const std::string& CopyJudge::RootReal()
{
    std::call_once(rootRealKnown_, [this] { rootReal_ = RealPath(chosenFolder_); });
    return rootReal_;
}

// Judged by what was opened, so that a folder or file swapped for a link after a look at its name cannot let an outside
// file through.
bool CopyJudge::OpenedOutside(FileHandle file, const std::string& path)
{
    if (projectReal_.empty())
        return false;
    if (const std::string real = RealPathOfOpenFile(file); !real.empty())
        return !RealPathInside(real, projectReal_);
    // The system cannot tell where an open file lies (no /proc): the name's real path is only a hint, as links on its
    // way may change meanwhile. The opened file lies inside when the project folder leads to it by that path without
    // following any link.
    const std::string hint = RealPath(path);
    std::string relative;
    if (!hint.empty()) {
        if (hint.size() <= projectReal_.size() || !RealPathInside(hint, projectReal_))
            return true;
        relative = hint.substr(projectReal_.size() + (projectReal_.back() == kPathSeparator ? 0 : 1));
    } else {
        // Some systems cannot tell the real path of a long one at all (Wine past 260 characters): the way the project
        // names it is then the one walked.
        if (path.size() <= projectFolderLength_)
            return true;
        relative = path.substr(projectFolderLength_);
    }
    const DestinationRoot::Folder folder = projectRoot_.Open(ExtractFilePath(relative), false);
    FileStatus opened{};
    FileIdentity found{};
    return !folder.fd || StatusOfFile(file, opened) != 0 ||
           IdentityAt(folder.fd.get(), ExtractFileName(relative), found) != 0 || !(found == IdentityOf(opened));
}

// Why the file at the target's place is not the copy's to replace, if it is not: it is a source, or a link on a
// source's way, or it lies in the project folder where the chosen folder holds that. Told by identity and by real path
// alike.
std::optional<std::string> CopyJudge::RefusalToReplace(const CopyStep& step, FolderHandle folder)
{
    const std::string& root = RootReal();
    if (root.empty())
        return "the target's place cannot be told";
    const std::string real = JoinedPath(JoinedPath(root, step.relativeFolder), step.fileName);
    FileIdentity identity{};
    IdentityAt(folder, step.fileName, identity);
    if (sources_.Holds(real, identity))
        return "the target is a source file of the open project";
    if (destinationHoldsProject_ && FolderHolds(projectReal_, real))
        return "the target is a file in the open project's folder";
    return std::nullopt;
}

bool CopyJudge::DestinationMeetsProject() { return destinationHoldsProject_ || FolderHolds(projectReal_, RootReal()); }

bool CopyJudge::HoldsProjectFile(const CopyStep& step, FolderHandle folder, const std::string& name)
{
    FileIdentity identity{};
    IdentityAt(folder, name, identity);
    return sources_.Holds(JoinedPath(JoinedPath(RootReal(), step.relativeFolder), name), identity);
}

// Whether a level of the target's way, or its name, is listed on disk only in other letter case: the destination
// ignores case after all, and an earlier target of this run holds the place.
bool CopyJudge::CaseCollidesOnDisk(const CopyStep& step)
{
    std::string walked;
    for (const std::string& level : LevelsOf(step.relativeFolder)) {
        const DestinationRoot::Folder parent = Root(false).Open(walked, false);
        if (!parent.fd)
            return false;
        if (!HasEntryNamed(parent.fd.get(), level))
            return true;
        walked = JoinedPath(walked, level);
    }
    const DestinationRoot::Folder folder = Root(false).Open(walked, false);
    return folder.fd && !HasEntryNamed(folder.fd.get(), step.fileName);
}

// For a dry run: why new files cannot be made where the target goes, its folder or, when that is missing, the nearest
// level above it that exists, where the copy makes the first folder.
int CopyJudge::FolderWriteError(const CopyStep& step, const UniqueFolder& folder)
{
    if (folder)
        return WritableFolderErrorAt(folder.get());
    std::lock_guard lock(mutex_);
    if (const auto known = folderWriteErrors_.find(step.relativeFolder); known != folderWriteErrors_.end())
        return known->second;
    std::vector<std::string> levels = LevelsOf(step.relativeFolder);
    int error = 0;
    while (!levels.empty()) {
        levels.pop_back();
        std::string relative;
        for (const std::string& level : levels)
            relative = JoinedPath(relative, level);
        const DestinationRoot::Folder above = Root(false).Open(relative, false);
        if (above.fd) {
            error = WritableFolderErrorAt(above.fd.get());
            break;
        }
        if (!IsNotFound(above.error)) {
            error = above.error;
            break;
        }
    }
    folderWriteErrors_.emplace(step.relativeFolder, error);
    return error;
}

CopyDecision CopyJudge::Judge(const CopyStep& walked)
{
    CopyDecision decision;
    FoundSource found = FindSource(
        walked, [this](const std::string& path) { return Resolve(path); }, chosenFolder_, projectFolderLength_);
    std::string sourceToRead = walked.source;
    bool folderMadeThere = false;
    if (mode_ == Mode::DryRun && (found.error != 0 || found.found)) {
        // A source not there as written where an earlier file of the run is written, or a folder made for one: the copy
        // finds that file, copied from the earlier one's source, or the folder.
        std::lock_guard lock(mutex_);
        const std::string place = PlannedPlace(walked.source);
        if (const auto made = writtenPlaces_.find(place); made != writtenPlaces_.end()) {
            found = FoundSource{made->second.source, 0, std::nullopt};
            sourceToRead = made->second.target; // here, the source that file is copied from
        } else if (plannedFolders_.count(place) > 0) {
            found = FoundSource{};
            folderMadeThere = true;
        }
    }
    // Only the decision's own copy of a step found in other case is kept: step refers to it, or to walked, until the
    // decision is handed back.
    decision.found = std::move(found.found);
    const CopyStep& step = decision.Step(walked);
    if (decision.found)
        sourceToRead = step.source;
    decision.file.source = step.source;
    decision.file.target = step.target;
    if (step.inside)
        decision.file.place = RecordedPlace(PlaceBelowDestination(step));
    decision.file.targetMetBefore = walked.targetMetBefore;
    std::optional<SourceVerdict> verdict = VerdictOnSource(step, found);
    if (!verdict && folderMadeThere)
        verdict = SourceVerdict{PlannedAction::Failed, ErrorText(kErrorIsAFolder)};
    if (verdict)
        return Settled(decision, verdict->action, std::move(verdict->reason));
    decision.source = found.info;

    // An archive has no folder to look in: every target in it is new.
    if (mode_ != Mode::Archive) {
        DestinationRoot::Folder folder = Root(false).Open(step.relativeFolder, false);
        if (folder.throughLink)
            return Settled(decision, PlannedAction::Refused,
                           "a symbolic link stands on the way into the chosen folder");
        if (!folder.fd && !IsNotFound(folder.error))
            return FailedAtTarget(decision, folder.error);
        decision.folder = std::move(folder.fd);
    }

    if (options_.refuseOutsideSources) {
        if (const int error = OpenForReading(sourceToRead, decision.input); error != 0)
            return Settled(decision, PlannedAction::Failed, ErrorText(error));
        if (OpenedOutside(decision.input.get(), sourceToRead))
            return Settled(decision, PlannedAction::Refused, "its real path leads outside the project folder");
    }

    TargetLook target{TargetKind::Absent};
    if (decision.folder)
        target = LookAtTarget(decision.folder.get(), step.fileName, decision.source, destination_.coarseTimes);
    // A target met again in this run is judged against the source the run put there: by a dry run, which wrote nothing,
    // always; by a copy where the destination ignores letter case, for a target named in other case, which the disk
    // cannot tell from the earlier one. Two files that differ only in the case of a folder or of the name would be one
    // file there: the later is refused, unless it has the earlier's source.
    const bool remembers = mode_ == Mode::DryRun || (mode_ == Mode::Copy && destination_.ignoresLetterCase);
    const std::string place = remembers ? PlaceBelowDestination(step) : std::string();
    const std::string plannedKey = destination_.ignoresLetterCase ? UpperCase(place) : place;
    if (remembers) {
        std::lock_guard lock(mutex_);
        if (const auto earlier = plannedTargets_.find(plannedKey); earlier != plannedTargets_.end()) {
            const FileStatus& held = earlier->second.source;
            const bool same = SameSizeAndTime(decision.source, held) || IdentityOf(decision.source) == IdentityOf(held);
            const bool otherCase = earlier->second.target != place;
            if (otherCase && !same)
                return Settled(decision, PlannedAction::Refused, kCaseCollision);
            if (otherCase || mode_ == Mode::DryRun)
                target = {same ? TargetKind::Unchanged : TargetKind::Differs};
        }
    }
    // Where the destination was taken to heed letter case, the disk still has the last word for a target met in other
    // case.
    if (mode_ == Mode::Copy && !destination_.ignoresLetterCase && walked.targetMetInOtherCase &&
        target.kind == TargetKind::Differs && CaseCollidesOnDisk(step))
        return Settled(decision, PlannedAction::Refused, kCaseCollision);
    const auto remember = [&] {
        if (!remembers)
            return;
        std::lock_guard lock(mutex_);
        plannedTargets_.insert_or_assign(plannedKey, Planned{place, decision.source});
    };
    switch (target.kind) {
    case TargetKind::Folder:
    case TargetKind::Unknown:
        return FailedAtTarget(decision, target.error);
    case TargetKind::SameFile:
    case TargetKind::Unchanged:
        remember();
        return Settled(decision, PlannedAction::Same, {});
    case TargetKind::Differs:
        decision.file.action = PlannedAction::Overwrite;
        decision.replace = true;
        break;
    case TargetKind::Absent:
        decision.file.action = PlannedAction::New;
        break;
    }

    if (decision.replace && decision.folder) {
        if (std::optional<std::string> refusal = RefusalToReplace(step, decision.folder.get()))
            return Settled(decision, PlannedAction::Refused, std::move(*refusal));
    }
    if (target.newer && options_.keepNewerTargets)
        return Settled(decision, PlannedAction::Kept, kTargetNewer, true);

    if (!decision.input) {
        if (const int error = OpenForReading(sourceToRead, decision.input); error != 0)
            return Settled(decision, PlannedAction::Failed, ErrorText(error));
    }
    // The copy tells it too, so that its counts are the dry run's: a look at a file it opened anyway, for the files it
    // writes alone.
    if (!options_.refuseOutsideSources && OpenedOutside(decision.input.get(), sourceToRead)) {
        decision.file.action = PlannedAction::Outside;
        decision.file.reason = "its real path leads outside the project folder";
    } else if (target.newer) {
        decision.file.reason = kTargetNewer;
        decision.file.atTarget = true;
    }
    decision.file.bytes = FileSize(decision.source);
    if (mode_ == Mode::DryRun) {
        if (const int error = FolderWriteError(step, decision.folder); error != 0)
            return FailedAtTarget(decision, error);
        remember();
        {
            std::lock_guard lock(mutex_);
            if (plannedRoot_.empty())
                plannedRoot_ = PlannedPlace(chosenFolder_);
            const auto folded = [this](const std::string& text) {
                return destination_.ignoresLetterCase ? FoldedPath(text) : text;
            };
            std::string place = plannedRoot_;
            plannedFolders_.insert(place);
            // The copy will have made each folder on the way by then: later sources are resolved through them, as the
            // copy's are.
            std::string folder = chosenFolder_;
            for (const std::string& level : LevelsOf(step.relativeFolder)) {
                plannedFolders_.insert(place = JoinedPath(place, folded(level)));
                resolver_.AssumeFolder(folder = JoinedPath(folder, level));
            }
            writtenPlaces_.insert_or_assign(JoinedPath(place, folded(step.fileName)),
                                            Planned{sourceToRead, decision.source});
        }
        decision.input = {};
        decision.folder = {};
        return decision;
    }
    if (mode_ == Mode::Archive)
        return decision;
    remember();
    if (!decision.folder) {
        // Made only now that there is a file to put in it.
        DestinationRoot::Folder made = Root(true).Open(step.relativeFolder, true, &decision.foldersMade);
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
