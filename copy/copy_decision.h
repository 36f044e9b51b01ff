#pragma once

#include "copy/copy_checked.h"
#include "copy/copy_plan.h"
#include "copy/copy_steps.h"
#include "copy/project_sources.h"
#include "platform/file_system.h"
#include "platform/letter_case_resolver.h"
#include "reader/paths.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarnwick {

// What a copy does with one checked node's file, decided before anything is written.
struct CopyDecision {
    PlannedCopy file;                     // what it comes to, where it goes, and why
    std::optional<CopyStep> found;        // where it goes, when found in other letter case
    FileStatus source{};                  // the source's status, once found
    UniqueFolder folder;                  // for a copy: the target folder, made if it was missing
    UniqueFile input;                     // for a copy: the source, opened, and checked as opened
    bool replace = false;                 // something has the target's name already
    std::vector<std::string> foldersMade; // for a copy: the levels of the target's way made for this file

    // Where the file goes: as walked, or as found on disk.
    const CopyStep& Step(const CopyStep& walked) const { return found ? *found : walked; }
};

// What a copy makes of a source before it looks at the target: Refused for a target whose text leads out of the chosen
// folder (or on Windows names a device), Missing for a source not found even in other letter case, Failed for one that
// cannot be looked at or is no regular file. Nothing when the copy goes on. step is where the source, as found, goes.
struct SourceVerdict {
    PlannedAction action;
    std::string reason;
};
std::optional<SourceVerdict> VerdictOnSource(const CopyStep& step, const FoundSource& found);

// The part of VerdictOnSource that looks at the source alone: Missing or Failed as above, nothing for a regular file.
std::optional<SourceVerdict> VerdictOnFoundSource(const FoundSource& found);

// Failed, with the system's reason, for a source the copy would find but not open, as it opens one before it writes.
std::optional<SourceVerdict> VerdictOnOpening(const std::string& source);

// Decides what copying each checked node below the chosen folder does: the one place that knows the order of the
// checks, for the copy and its dry run alike. A dry run opens nothing for writing and makes no folder; it reads the
// source to know it can, and remembers what the run would have written, so that a target met again is judged against
// that. An archive judges the source alone, as a copy does, and hands it back opened; chosenFolder is then the
// archive's path, which no target is looked for below. Judge may be called from several threads at once.
class CopyJudge {
public:
    enum class Mode { DryRun, Copy, Archive };

    CopyJudge(const ComponentTree& tree, const std::string& chosenFolder, const CopyOptions& options, Mode mode);

    // The decision for walked, which must outlive it.
    CopyDecision Judge(const CopyStep& walked);

    // Whether name, in step's target folder, is a project file or a link on the way to one, which no copy may remove.
    bool HoldsProjectFile(const CopyStep& step, FolderHandle folder, const std::string& name);

    // Whether the chosen folder holds the project folder or lies in it, by their real paths.
    bool DestinationMeetsProject();

private:
    std::string Resolve(const std::string& path);
    bool OpenedOutside(FileHandle file, const std::string& path);
    const DestinationRoot& Root(bool create);
    const std::string& RootReal();
    std::optional<std::string> RefusalToReplace(const CopyStep& step, FolderHandle folder);
    std::string PlannedPlace(const std::string& path);
    bool CaseCollidesOnDisk(const CopyStep& step);
    int FolderWriteError(const CopyStep& step, const UniqueFolder& folder);

    const CopyOptions& options_;
    const Mode mode_;
    const std::string& chosenFolder_;
    const size_t projectFolderLength_;
    const std::string projectReal_;
    const FileSystemTraits destination_;
    // The chosen folder is or holds the project folder: project files are among targets, none the copy's to replace.
    const bool destinationHoldsProject_;

    DestinationRoot root_;
    // A copy makes the chosen folder with the first file to go there, and opens it anew.
    std::once_flag rootMade_;
    std::optional<DestinationRoot> madeRoot_;
    std::atomic<const DestinationRoot*> currentRoot_;
    std::once_flag rootRealKnown_;
    std::string rootReal_;
    // Walked without following links, to tell where an opened source lies where the system cannot say.
    DestinationRoot projectRoot_;
    ProjectSources sources_;

    std::mutex mutex_; // for the members below
    CaseInsensitiveResolver resolver_;
    // The run's targets so far, by place below the chosen folder (in target), case folded where the destination ignores
    // it, with the source each holds by then: a dry run judges a target met again against them, and so does a copy
    // where case is ignored.
    struct Planned {
        std::string target;
        FileStatus source;
    };
    std::unordered_map<std::string, Planned> plannedTargets_;
    // A dry run: the files it would have written by then, by PlannedPlace, each with its source (in Planned::target)
    // and that source's status.
    std::unordered_map<std::string, Planned> writtenPlaces_;
    std::unordered_set<std::string> plannedFolders_; // the folders they go in, the chosen one too
    std::string plannedRoot_;
    // A dry run: why new files cannot be made in a folder below the chosen one.
    std::unordered_map<std::string, int> folderWriteErrors_;
};

} // namespace tarnwick
