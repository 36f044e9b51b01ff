#pragma once

#include "copy/copy_checked.h"
#include "copy/planned_copy.h"
#include "tree/component_tree.h"

#include <string>
#include <vector>

namespace tarnwick {

// What the copy would do for each checked node, writing nothing; then, as options.mirror asks, for each file an earlier
// copy recorded that is no longer checked. It stops between files once options.stop is nonzero,
// and calls options.progress, on the calling thread, as each file is looked at.
std::vector<PlannedCopy> PlanCopy(const ComponentTree& tree, const std::string& chosenFolder,
                                  const CopyOptions& options = {});

const char* ActionName(PlannedAction action);

// Why the record of what copies wrote in chosenFolder cannot all be read; empty when it can, or there is none.
std::string CopyRecordProblem(const std::string& chosenFolder);

// Why nothing could be written below chosenFolder, made where it is missing; empty when it can be.
std::string DestinationProblem(const std::string& chosenFolder);

// On Windows, a level naming a device, which the system would open instead; empty when none does, and elsewhere.
std::string DestinationDeviceProblem(const std::string& chosenFolder);

} // namespace tarnwick
