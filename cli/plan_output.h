#pragma once

#include "cli/ordered_output.h"
#include "copy/planned_copy.h"

#include <cstddef>
#include <vector>

namespace tarnwick {

// Prints a dry run's plan, a line a file: what would be done (ActionName), the source and the target, separated by
// TABs; each reason goes among the messages after the file it is about. Returns the files that would be missing,
// refused or failed.
size_t PrintPlan(const std::vector<PlannedCopy>& plan, OrderedOutput& output);

} // namespace tarnwick
