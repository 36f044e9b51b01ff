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
};
constexpr size_t kPlannedActions = 7;

struct PlannedCopy {
    PlannedAction action;
    std::string source;
    std::string target;
    std::string reason;    // why, for Refused, Outside and Failed
    bool atTarget = false; // the reason is the target's (its folder, its place), not the source's
    uint64_t bytes = 0;    // the source's size, for a file to be written
};

} // namespace tarnwick
