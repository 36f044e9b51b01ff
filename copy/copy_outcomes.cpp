/*
 * Turns the list of planned files from a dry run into what a user looks at: counts, the files
 * worth a look, filtered rows and text to paste. The summary plans once and derives its counts and
 * files from that one list. Filtering hands out positions, which the text builder takes as indexes
 * into the same vector.
 */
#include "copy/copy_outcomes.h"

#include "copy/copy_plan.h"
#include "reader/ascii_text.h"

#include <algorithm>
#include <string_view>

namespace tarnwick {

namespace {

// Whether text holds upperNeedle (upper-cased already), letter case ignored.
bool HoldsUpperCased(std::string_view text, std::string_view upperNeedle)
{
    const auto found = std::search(text.begin(), text.end(), upperNeedle.begin(), upperNeedle.end(),
                                   [](char a, char b) { return UpperCaseLetter(a) == b; });
    // An empty needle in an empty text makes the search return the text's end, which would read as
    // not found.
    return found != text.end() || upperNeedle.empty();
}

} // namespace

OutcomeCounts CountOutcomes(const std::vector<PlannedCopy>& plan)
{
    OutcomeCounts counts;
    for (const PlannedCopy& file : plan) {
        if (!file.targetMetBefore)
            counts.Add(file.action);
        // Added even for a target met before, which the counts above leave out.
        counts.bytesToWrite += file.bytes;
    }
    return counts;
}

bool NeedsALook(PlannedAction action) { return action != PlannedAction::New && action != PlannedAction::Same; }

std::vector<PlannedCopy> FilesNeedingALook(std::vector<PlannedCopy> plan)
{
    plan.erase(
        std::remove_if(plan.begin(), plan.end(), [](const PlannedCopy& file) { return !NeedsALook(file.action); }),
        plan.end());
    return plan;
}

std::vector<size_t> FilterOutcomes(const std::vector<PlannedCopy>& files, const OutcomeFilter& filter)
{
    const std::string upper = UpperCase(filter.text);
    std::vector<size_t> rows;
    for (size_t i = 0; i < files.size(); ++i) {
        const PlannedCopy& file = files[i];
        if ((!filter.action || file.action == *filter.action) &&
            (HoldsUpperCased(file.source, upper) || HoldsUpperCased(file.target, upper) ||
             HoldsUpperCased(file.reason, upper)))
            rows.push_back(i);
    }
    return rows;
}

std::string ShownReason(const PlannedCopy& file)
{
    // Other outcomes keep their reason bare, and an empty one gets no prefix standing alone.
    if (file.action != PlannedAction::Failed || file.reason.empty())
        return file.reason;
    return (file.atTarget ? "target: " : "source: ") + file.reason;
}

std::string OutcomesText(const std::vector<PlannedCopy>& files, const std::vector<size_t>& rows)
{
    std::string text;
    // Rows are used unchecked, so each must be a position in this same vector.
    for (const size_t row : rows) {
        const PlannedCopy& file = files[row];
        text.append(ActionName(file.action)).append("\t");
        text.append(file.source).append("\t").append(file.target).append("\t").append(ShownReason(file)).append("\n");
    }
    return text;
}

DryRunSummary SummariseDryRun(const ComponentTree& tree, const std::string& chosenFolder, const CopyOptions& options)
{
    DryRunSummary preview;
    std::vector<PlannedCopy> plan = PlanCopy(tree, chosenFolder, options);
    // Counted before the next line takes the plan over and drops the new and same files, which the
    // counts must include.
    preview.counts = CountOutcomes(plan);
    preview.files = FilesNeedingALook(std::move(plan));
    preview.destinationProblem = DestinationProblem(chosenFolder);
    return preview;
}

} // namespace tarnwick
