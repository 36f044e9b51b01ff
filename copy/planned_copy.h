#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnwick {

// What a copy does, or would do, with one checked node's file.
enum class PlannedAction {
    New,       // nothing at the target yet
    Overwrite, // the target exists and differs in size or modification time
    Same,      // the target is up to date and would be left alone
    Missing,   // no source file
    Refused,   // the target's way leads out of the chosen folder or onto a project source
    Outside,   // new or overwrite, from a source whose real path leads outside the project;
               // with refuseOutsideSources such a source is Refused instead
    Failed,    // the source or the target cannot be read or looked at
    Kept,      // the target is newer than its source, and keepNewerTargets leaves it; or a file an earlier copy
               // wrote that a mirror would remove, changed since
    Remove,    // a file an earlier copy wrote that is no longer checked, to the trash
    Delete,    // the same, deleted
};
constexpr size_t kPlannedActions = 10;

// Why an Overwrite is worth a look, and why a Kept target is left: someone may have edited the copy since.
constexpr const char* kTargetNewer = "the target is newer than its source";

// What came, or would come, of one checked node's file: its one record from the decision through the write to the
// log, the summary and the lists a user sees.
struct PlannedCopy {
    PlannedAction action = PlannedAction::Failed;
    std::string source;
    std::string target;
    std::string reason;    // why, for Refused, Outside, Failed and Kept, and an Overwrite of a newer target
    bool atTarget = false; // the reason is the target's (its folder, its place), not the source's
    // An earlier file of the walk has this target (a part of two components): the file is counted there, once.
    bool targetMetBefore = false;
    uint64_t bytes = 0; // the source's size, for a file to be written
    // The copy stopped before it was done with the file: it counts as nothing and is not told, as nothing was written.
    bool cancelled = false;
    std::string place = {}; // where target lies below the chosen folder, '/' between levels; empty where outside it

    // New, over an older one, or from outside.
    bool Writes() const
    {
        return action == PlannedAction::New || action == PlannedAction::Overwrite || action == PlannedAction::Outside;
    }

    // The file comes to outcome after all, for why (the target's when whyAtTarget), and writes nothing.
    void ComesTo(PlannedAction outcome, std::string why, bool whyAtTarget = false)
    {
        action = outcome;
        reason = std::move(why);
        atTarget = whyAtTarget;
        bytes = 0;
    }
};

} // namespace tarnwick
