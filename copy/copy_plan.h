#pragma once

#include "copy/copy_checked.h"
#include "tree/component_tree.h"

#include <string>
#include <vector>

namespace tarnwick {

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

struct PlannedCopy {
    PlannedAction action;
    std::string source;
    std::string target;
    std::string reason;    // why, for Refused, Outside and Failed
    bool atTarget = false; // the reason is the target's (its folder, its place), not the source's
};

// What copying below chosenFolder with options would do for each checked node, writing
// nothing.
std::vector<PlannedCopy> PlanCopy(const ComponentTree& tree, const std::string& chosenFolder,
                                  const CopyOptions& options = {});

const char* ActionName(PlannedAction action);

// Why nothing could be written below chosenFolder, made where it is missing; empty when
// it can be written.
std::string DestinationProblem(const std::string& chosenFolder);

} // namespace tarnwick
