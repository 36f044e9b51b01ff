#include "copy/copy_plan.h"

#include "copy/copy_steps.h"
#include "reader/paths.h"

#include <algorithm>
#include <fstream>
#include <unordered_map>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

bool SameContent(const std::string& a, const std::string& b)
{
    std::error_code ec;
    if (fs::equivalent(a, b, ec))
        return true;
    if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec)
        return false;
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    char bufferA[1 << 15], bufferB[1 << 15];
    while (first && second) {
        first.read(bufferA, sizeof bufferA);
        second.read(bufferB, sizeof bufferB);
        if (first.gcount() != second.gcount() || !std::equal(bufferA, bufferA + first.gcount(), bufferB))
            return false;
    }
    return first.eof() && second.eof();
}

} // namespace

const char* ActionName(PlannedAction action)
{
    switch (action) {
    case PlannedAction::New:
        return "new";
    case PlannedAction::Overwrite:
        return "overwrite";
    case PlannedAction::Same:
        return "same";
    case PlannedAction::Missing:
        return "missing";
    case PlannedAction::Refused:
        return "refused";
    }
    return "";
}

std::vector<PlannedCopy> PlanCopy(const ComponentTree& tree, const std::string& chosenFolder)
{
    std::vector<PlannedCopy> plan;
    CaseInsensitiveResolver resolver;
    // The source each target would hold by then: a node met again in a shared part is
    // judged against what the copy wrote there moments before, not against the disk.
    std::unordered_map<std::string, std::string> written;
    ForEachCopyStep(tree, chosenFolder, [&](const CopyStep& step) {
        PlannedAction action = PlannedAction::Refused;
        if (step.inside) {
            std::error_code ec;
            const std::string source = resolver.Resolve(step.source);
            const auto earlier = written.find(step.target);
            if (!fs::is_regular_file(source, ec))
                action = PlannedAction::Missing;
            else if (earlier != written.end())
                action = SameContent(source, earlier->second) ? PlannedAction::Same : PlannedAction::Overwrite;
            else if (!fs::exists(fs::symlink_status(step.target, ec)))
                action = PlannedAction::New;
            else
                action = SameContent(source, step.target) ? PlannedAction::Same : PlannedAction::Overwrite;
            if (action != PlannedAction::Missing)
                written.insert_or_assign(step.target, source);
        }
        plan.push_back({action, step.source, step.target});
    });
    return plan;
}

} // namespace tarnwick
