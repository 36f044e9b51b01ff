#pragma once

#include "copy/copy_checked.h"
#include "copy/outcome_counts.h"
#include "copy/planned_copy.h"
#include "tree/component_tree.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// Each file once (see PlannedCopy::targetMetBefore), as the copy counts them in its summary.
OutcomeCounts CountOutcomes(const std::vector<PlannedCopy>& plan);

// Whether a user should see the file before copying: not copied, replacing a file (a newer one too), leaving a newer
// target, or from outside the project. New and up-to-date files are the bulk of a large copy and need no look.
bool NeedsALook(PlannedAction action);

// The files of a plan that NeedsALook, in the walk's order.
std::vector<PlannedCopy> FilesNeedingALook(std::vector<PlannedCopy> plan);

// A failure names the side it failed on ("source: ", "target: "), as the command line prints a reason after its file.
std::string ShownReason(const PlannedCopy& file);

// To one outcome, and to those whose source, target or reason holds text, ASCII letter case ignored as in projects.
struct OutcomeFilter {
    std::optional<PlannedAction> action; // none: every outcome
    std::string text;                    // empty: any text
};

// Positions in files, in order.
std::vector<size_t> FilterOutcomes(const std::vector<PlannedCopy>& files, const OutcomeFilter& filter);

// A line each to paste elsewhere: outcome, source and target as `tarnwick-cli copy --dry-run` prints them, then the
// reason, separated by tabs.
std::string OutcomesText(const std::vector<PlannedCopy>& files, const std::vector<size_t>& rows);

// What a copy below a chosen folder would come to, as a user looks at it before copying.
struct DryRunSummary {
    OutcomeCounts counts;
    std::vector<PlannedCopy> files; // those that NeedsALook, in the walk's order
    std::string destinationProblem; // see DestinationProblem
};

// From the dry run (see PlanCopy, which options steer).
DryRunSummary SummariseDryRun(const ComponentTree& tree, const std::string& chosenFolder, const CopyOptions& options = {});

} // namespace tarnwick
