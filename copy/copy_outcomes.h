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

// The counts of a plan, each file once (see PlannedCopy::targetMetBefore), as the copy
// counts them in its summary.
OutcomeCounts CountOutcomes(const std::vector<PlannedCopy>& plan);

// Whether a user should see the file before copying: one that would not be copied,
// would replace a file (a newer one too), would leave a newer target as it is, or comes
// from outside the project. New and up-to-date files are the bulk of a large copy and
// need no look.
bool NeedsALook(PlannedAction action);

// The files of a plan that NeedsALook, in the walk's order.
std::vector<PlannedCopy> FilesNeedingALook(std::vector<PlannedCopy> plan);

// A file's reason as a list shows it: a failure names the side it failed on ("source: ",
// "target: "), as a reason the command line prints follows the file it is about.
std::string ShownReason(const PlannedCopy& file);

// Narrows a list of files down: to one outcome, and to those whose source, target or
// reason holds text, letter case ignored (ASCII's, as everywhere in projects).
struct OutcomeFilter {
    std::optional<PlannedAction> action; // none: every outcome
    std::string text;                    // empty: any text
};

// The positions in files of those that match filter, in order.
std::vector<size_t> FilterOutcomes(const std::vector<PlannedCopy>& files, const OutcomeFilter& filter);

// The files at positions rows as text to paste elsewhere, a line each: the outcome,
// source and target as `tarnwick-cli copy --dry-run` prints them, then the reason, all
// separated by tabs.
std::string OutcomesText(const std::vector<PlannedCopy>& files, const std::vector<size_t>& rows);

// What a copy below a chosen folder would come to, as a user looks at it before copying.
struct DryRunSummary {
    OutcomeCounts counts;
    std::vector<PlannedCopy> files; // those that NeedsALook, in the walk's order
    std::string destinationProblem; // see DestinationProblem
};

// The preview of copying the checked nodes' files below chosenFolder, from the dry run
// (see PlanCopy, which options steer).
DryRunSummary SummariseDryRun(const ComponentTree& tree, const std::string& chosenFolder, const CopyOptions& options = {});

} // namespace tarnwick
