#include "cli/plan_output.h"

#include "cli/visible_text.h"
#include "copy/copy_plan.h"

namespace tarnwick {

size_t PrintPlan(const std::vector<PlannedCopy>& plan, OrderedOutput& output)
{
    size_t problems = 0;
    for (const PlannedCopy& planned : plan) {
        std::string& line = output.LogBuffer();
        line.append(ActionName(planned.action)).push_back('\t');
        AppendVisible(line, planned.source);
        line.push_back('\t');
        AppendVisible(line, planned.target);
        output.EndLogLine();
        // An outside source is copied as things stand: its reason is a note, not a fault.
        if (!planned.reason.empty() && planned.action != PlannedAction::Outside)
            output.Message(planned.atTarget ? planned.target : planned.source, planned.reason);
        problems += planned.action == PlannedAction::Missing || planned.action == PlannedAction::Refused ||
                    planned.action == PlannedAction::Failed;
    }
    return problems;
}

} // namespace tarnwick
