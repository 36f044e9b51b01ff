#include "copy/source_judge.h"

#include "copy/copy_decision.h"
#include "copy/copy_steps.h"
#include "reader/paths.h"
#include "platform/letter_case_resolver.h"

#include <memory>

namespace tarnwick {

SourceJudge CopySourceJudge()
{
    auto resolver = std::make_shared<CaseInsensitiveResolver>();
    return [resolver](const std::string& source) {
        // Where a copy would put the file plays no part in whether it can read it.
        const std::string noDestination;
        const CopyStep walked = MakeCopyStep(kNoNode, source, noDestination, 0);
        const FoundSource found = FindSource(
            walked, [&](const std::string& path) { return resolver->Resolve(path); }, noDestination, 0);
        SourceJudgement judgement;
        if (found.found && !found.foundAsWritten)
            judgement.foundAs = found.found->source;
        if (std::optional<SourceVerdict> verdict = VerdictOnFoundSource(found)) {
            judgement.verdict = verdict->action == PlannedAction::Missing ? SourceJudgement::Verdict::Missing
                                                                          : SourceJudgement::Verdict::Unreadable;
            judgement.reason = std::move(verdict->reason);
            return judgement;
        }
        // The copy opens a source only once it knows the target is to be written, and a file that it may not open fails
        // there.
        if (std::optional<SourceVerdict> opening = VerdictOnOpening(found.found ? found.found->source : source)) {
            judgement.verdict = SourceJudgement::Verdict::Unreadable;
            judgement.reason = std::move(opening->reason);
        }
        return judgement;
    };
}

} // namespace tarnwick
