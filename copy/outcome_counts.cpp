#include "copy/outcome_counts.h"

#include <iterator>

namespace tarnwick {

namespace {

struct OutcomeWords {
    PlannedAction action;
    const char* words;
};

// In the order a reader takes them in: what was written, what stands as it was, then what went wrong.
constexpr OutcomeWords kWordsInOrder[] = {
    {PlannedAction::New, "new"},
    {PlannedAction::Overwrite, "overwritten"},
    {PlannedAction::Same, "up to date"},
    {PlannedAction::Outside, "from outside the project"},
    {PlannedAction::Kept, "kept"},
    {PlannedAction::Remove, "removed to the trash"},
    {PlannedAction::Delete, "deleted"},
    {PlannedAction::Missing, "missing"},
    {PlannedAction::Refused, "refused"},
    {PlannedAction::Failed, "failed"},
};
static_assert(std::size(kWordsInOrder) == kPlannedActions, "every outcome has its words");

// count with a comma between each group of three digits, as "83,123".
std::string GroupedDigits(size_t count)
{
    std::string digits = std::to_string(count);
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ',');
    return digits;
}

} // namespace

size_t OutcomeCounts::NotCopied() const
{
    return Of(PlannedAction::Missing) + Of(PlannedAction::Refused) + Of(PlannedAction::Failed);
}

size_t OutcomeCounts::Total() const
{
    size_t total = 0;
    for (const size_t count : files)
        total += count;
    return total;
}

std::string OutcomeCountsText(const OutcomeCounts& counts)
{
    std::string text;
    for (const OutcomeWords& outcome : kWordsInOrder) {
        if (counts.Of(outcome.action) == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += GroupedDigits(counts.Of(outcome.action)) + " " + outcome.words;
    }
    return text.empty() ? "nothing copied" : text;
}

} // namespace tarnwick
