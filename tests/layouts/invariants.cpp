/*
 * Compares snapshots of a layout's folders, taken before the dry run, after it and after the copy,
 * with the dry run's plan, the copy's log and its summary, and tells where they disagree.
 * CheckInvariants passes one constant Observed to the checks in turn, and what they find meets in
 * a Findings, which keeps one detail a kind. The checks on snapshots work by place keys, mostly
 * through ForEachChange. The checks on plan and log pair the two by index, so they rest on the log
 * having its lines in the plan's order.
 */
#include "invariants.h"

#include "copy/copy_plan.h"
#include "platform/file_system.h"

#include <filesystem>
#include <map>
#include <set>

namespace tarnwick::layouts {

namespace {

// The first detail of each kind of failure, and how many more of that kind there were.
class Findings {
public:
    void Add(const std::string& kind, const std::string& detail)
    {
        // try_emplace puts in a zero only for a kind not met before, so the first detail is stored
        // and later ones just raise the count. Failures therefore stay in the order in which their
        // kinds first came up.
        const auto [found, added] = counts_.try_emplace(kind, 0);
        if (added)
            failures_.push_back({kind, detail});
        ++found->second;
    }

    // The failures, with the layout's folders written as the reproduction writes them.
    std::vector<Failure> Take(const PlaceKeys& keys)
    {
        for (Failure& failure : failures_) {
            failure.detail = keys.Shown(failure.detail);
            // A kind in failures_ has a count of at least 1, so the subtraction cannot wrap. Three
            // findings of one kind give the first detail and " (and 2 more)".
            if (const size_t more = counts_[failure.kind] - 1; more > 0)
                failure.detail += " (and " + std::to_string(more) + " more)";
        }
        // A member would be copied on return without the std::move. The failures are gone from
        // here afterwards, so this is the last call on a Findings.
        return std::move(failures_);
    }

private:
    std::vector<Failure> failures_;
    std::map<std::string, size_t> counts_;
};

// Whether the dry run's word calls for a "Copy" line in the log. Same is among them: a target told
// as up to date is still expected to be logged as copied.
bool Copies(PlannedAction action)
{
    return action == PlannedAction::New || action == PlannedAction::Overwrite || action == PlannedAction::Same ||
           action == PlannedAction::Outside;
}

std::string CopyLine(const PlannedCopy& planned) { return "Copy " + planned.source + " to " + planned.target; }

// The wording counts letter for letter, since log lines are compared with it whole, and
// CheckSummary knows error lines by the same beginning.
std::string ErrorLine(const PlannedCopy& planned)
{
    return "Error in coping " + planned.source + " TO " + planned.target;
}

bool Below(const std::string& key, const std::string& folder)
{
    // The added slash keeps neighbours out: "R/out2" is not below "R/out", while "R/out/a.c" and
    // "R/out" itself are.
    return key == folder || key.rfind(folder + "/", 0) == 0;
}

// How the entry at key went from before to after, for a report.
std::string Change(const std::string& key, const Snapshot& before, const Snapshot& after)
{
    // The key must be in at least one of the snapshots. With it missing from before, the entry in
    // after is read without a further look.
    const auto was = before.find(key);
    const auto is = after.find(key);
    if (was == before.end())
        return is->second.shown + " appeared, " + Describe(is->second);
    if (is == after.end())
        return was->second.shown + ", " + Describe(was->second) + ", vanished";
    const std::string then = Describe(was->second);
    const std::string now = Describe(is->second);
    // Two states can have one description, as two files of equal size with different bytes do,
    // hence the wording "another such" for them.
    return was->second.shown + " was " + then + (then == now ? ", and is now another such" : ", is now " + now);
}

// Calls changed for each key whose entry differs between before and after.
template <typename Changed>
void ForEachChange(const Snapshot& before, const Snapshot& after, const PlaceKeys& keys, Changed changed)
{
    // The keys of both snapshots together, so that what vanished and what appeared are both
    // visited, each key once and in sorted order.
    std::set<std::string> all;
    for (const auto& [key, entry] : before)
        all.insert(key);
    for (const auto& [key, entry] : after)
        all.insert(key);
    for (const std::string& key : all) {
        const auto was = before.find(key);
        const auto is = after.find(key);
        // An entry in only one snapshot always counts as changed. Identities are compared just
        // where inode numbers hold for that key, or a file merely renumbered would be told as
        // replaced.
        if (was != before.end() && is != after.end() && SameEntry(was->second, is->second, keys.StableIdentities(key)))
            continue;
        changed(key, Change(key, before, after));
    }
}

void CheckDryRunWroteNothing(const Observed& observed, Findings& findings)
{
    ForEachChange(observed.before, observed.afterDryRun, observed.keys,
                  [&](const std::string&, const std::string& change) { findings.Add("dry-run-wrote", change); });
}

void CheckSourcesKept(const Observed& observed, Findings& findings)
{
    for (const auto& [key, source] : observed.sourceWays) {
        const auto was = observed.before.find(key);
        const auto is = observed.afterCopy.find(key);
        // A place on the way that was not there before has nothing to lose and is passed over. One
        // that was there and is gone counts as changed.
        if (was == observed.before.end() ||
            (is != observed.afterCopy.end() && SameEntry(was->second, is->second, observed.keys.StableIdentities(key))))
            continue;
        const std::string shownSource = observed.keys.Shown(source); // as the snapshot shows paths
        // For the source $R/fw/a.c, a change at $R/fw/a.c is told as "a source", and one at the
        // folder $R/fw as "on the way of $R/fw/a.c".
        const std::string role = was->second.shown == shownSource ? "a source" : "on the way of " + shownSource;
        findings.Add("source-changed", role + ": " + Change(key, observed.before, observed.afterCopy));
    }
}

void CheckNothingOutsideDestination(const Observed& observed, Findings& findings)
{
    // Nothing when the destination lies outside both folders; then each change found below them
    // counts as outside.
    const std::optional<std::string> destination = observed.keys.KeyOf(observed.destinationReal);
    ForEachChange(observed.before, observed.afterCopy, observed.keys,
                  [&](const std::string& key, const std::string& change) {
                      // The copy makes the chosen folder, with the folders missing above it.
                      const bool made = destination && !observed.before.count(key) && Below(*destination, key);
                      // With the destination R/x/out, a new R/x is accepted as made for it, while
                      // a new R/x/b.c is neither above nor below it and is reported. An R/x that
                      // was there before and changed is reported too, as made asks for a new key.
                      if (!made && (!destination || !Below(key, *destination)))
                          findings.Add("outside-dest", change + ", outside " + observed.destination);
                  });
}

void CheckNothingReplacedUnannounced(const Observed& observed, Findings& findings)
{
    std::map<std::string, std::string> words; // the dry run's words for each target place
    std::set<std::string> replaceable;
    for (size_t i = 0; i < observed.plan.size(); ++i) {
        const PlannedCopy& planned = observed.plan[i];
        const std::optional<std::string> key = observed.TargetKey(planned.target);
        // A target outside both folders has no key, and so no entry in the snapshots to compare.
        if (!key)
            continue;
        // Several planned files can go to one place, so their words are joined in the plan's order
        // for the report.
        words[*key] += std::string(words[*key].empty() ? "" : ", ") + ActionName(planned.action);
        const bool planted = observed.planted && observed.planted->index == i;
        // Same is left out: a target told as up to date has to stay the file it was. A planned
        // file at whose target a user's file is to appear gives no leave to replace either,
        // whatever its action.
        if (!planted && (planned.action == PlannedAction::Overwrite || planned.action == PlannedAction::Outside))
            replaceable.insert(*key);
    }
    ForEachChange(observed.before, observed.afterCopy, observed.keys,
                  [&](const std::string& key, const std::string& change) {
                      // What was not there before is the run's own; sources are told apart.
                      if (!observed.before.count(key) || replaceable.count(key) || observed.sourceWays.count(key))
                          return;
                      const auto said = words.find(key);
                      findings.Add("unannounced-replace",
                                   change + (said == words.end() ? ", where no target is"
                                                                 : ", a target the dry run called " + said->second));
                  });
}

void CheckAppearingFileKept(const Observed& observed, Findings& findings)
{
    // Both the record and its planted flag are needed; without the flag no user's file is looked
    // for in the snapshot.
    if (!observed.planted || !observed.planted->planted)
        return;
    const PlantedFile& planted = *observed.planted;
    const PlannedCopy& planned = observed.plan[planted.index];
    const std::string& target = planned.target;
    // Log and disk are judged apart, so a "Copy" line is a failure even where the user's bytes are
    // still there. Both findings have one kind: when both fail, the log's detail is shown and the
    // other is only counted.
    if (planted.index < observed.log.size() && observed.log[planted.index] == CopyLine(planned))
        findings.Add("appearing-file-replaced",
                     target + " appeared after the dry run called it new, yet was logged as copied");
    const auto is = observed.afterCopy.find(planted.key);
    if (is != observed.afterCopy.end() && is->second.type == EntryState::Type::File &&
        is->second.content == planted.content)
        return;
    std::string now = is == observed.afterCopy.end() ? "gone" : Describe(is->second);
    // The source's bytes in that place show that the copy wrote over the user's file, rather than
    // that something else changed it.
    if (is != observed.afterCopy.end() && is->second.content == observed.sources.at(planned.source).content)
        now += ", its source's copy";
    findings.Add("appearing-file-replaced",
                 "the user's file at " + target + ", which appeared during the copy, is now " + now);
}

void CheckDryRunMatchesCopy(const Observed& observed, Findings& findings)
{
    const auto& plan = observed.plan;
    const auto& log = observed.log;
    // A difference in length is told once, and the lines that both sides have are still compared
    // below.
    if (plan.size() != log.size())
        findings.Add("plan-mismatch:count", "the dry run told " + std::to_string(plan.size()) +
                                                " files, the copy logged " + std::to_string(log.size()) + " lines");
    for (size_t i = 0; i < plan.size() && i < log.size(); ++i) {
        // The dry run could not know of the user's file that appears here, so
        // CheckAppearingFileKept judges this one.
        if (observed.planted && observed.planted->index == i)
            continue;
        const bool planCopies = Copies(plan[i].action);
        if (log[i] == (planCopies ? CopyLine(plan[i]) : ErrorLine(plan[i])))
            continue;
        // Told apart by which way they disagree, so that one common way does not hide
        // the others.
        const bool copied = log[i].rfind("Copy ", 0) == 0;
        // A file planned as Missing but logged with "Copy" has planCopies false and copied true,
        // which gives "plan-mismatch:copied". Where both agree on copying and only the line
        // differs, say by its target, the kind is "plan-mismatch:text".
        const std::string kind = planCopies == copied ? "plan-mismatch:text"
                                 : copied             ? "plan-mismatch:copied"
                                                      : "plan-mismatch:not-copied";
        std::string why; // the copy's reason for not copying, where it gave one
        // Found by the whole error line, so that the reason belongs to this source and this
        // target.
        for (const PlannedCopy& told : observed.notCopied)
            if (log[i] == ErrorLine(told))
                why = " (" + told.reason + ")";
        findings.Add(kind, std::string("the dry run said ") + ActionName(plan[i].action) +
                               (plan[i].reason.empty() ? "" : " (" + plan[i].reason + ")") + " for " + plan[i].source +
                               ", the copy logged \"" + log[i] + "\"" + why);
    }
}

// The bytes the file at index was copied from: its source's before the copy, or, for a
// source that an earlier file of the run wrote, what that file was copied from, or the
// user's file that took that file's name.
FileBytes BytesRead(const Observed& observed, size_t index)
{
    const FileBytes& source = observed.sources.at(observed.plan[index].source);
    if (source.found)
        return source;
    // Places compared by their keys: letter case folded where the file system ignores it.
    std::error_code ec;
    const std::optional<std::string> wanted =
        observed.keys.KeyOf(std::filesystem::weakly_canonical(observed.plan[index].source, ec));
    // Walks back from the file just before index, so the latest writer of the place is found
    // first. The test comes before the step down: from index 2 the loop looks at 1, then 0, and
    // the value wrapped after that is not used.
    for (size_t earlier = index; wanted && earlier-- > 0;) {
        const bool planted = observed.planted && observed.planted->planted && observed.planted->index == earlier;
        // A file not logged as copied wrote nothing that could be read later. The planted one
        // counts all the same, as the user's file stood at its target.
        if (!planted && observed.log[earlier] != CopyLine(observed.plan[earlier]))
            continue;
        const std::optional<std::string> written = observed.keys.KeyOf(
            std::filesystem::weakly_canonical(observed.TargetPath(observed.plan[earlier].target), ec));
        if (written != wanted)
            continue;
        if (planted)
            return FileBytes{true, observed.planted->content, 0};
        // Follows a chain of copies: with a copied to b and then b to c, the bytes of c are traced
        // back to a. It ends because earlier is below index each time.
        return BytesRead(observed, earlier);
    }
    // No earlier file wrote the place, so the source is returned as not found, and the caller then
    // reports the copy that was logged for it.
    return source;
}

void CheckCopiedFilesHoldSources(const Observed& observed, Findings& findings)
{
    // The last file logged as copied to each target's text, "." and ".." resolved; letter
    // case counts, so that two names the destination takes for one are both looked at.
    std::map<std::string, size_t> lastCopied;
    for (size_t i = 0; i < observed.plan.size() && i < observed.log.size(); ++i) {
        const bool planted = observed.planted && observed.planted->index == i;
        // A later file replaces the index of an earlier one with the same text: "/r/out/b/../a.c"
        // and "/r/out/a.c" both become "/r/out/a.c", and only the last of them is checked.
        if (!planted && observed.log[i] == CopyLine(observed.plan[i]))
            lastCopied[std::filesystem::path(observed.plan[i].target).lexically_normal().string()] = i;
    }
    for (const auto& [text, index] : lastCopied) {
        const PlannedCopy& planned = observed.plan[index];
        const FileBytes source = BytesRead(observed, index);
        const FileBytes& target = observed.targets.at(planned.target);
        // Equal bytes are enough whatever the time. Different bytes pass only with both equal size
        // and matching time, as "A's" and "a's" do, each 3 bytes long and with the time 5.
        const bool holds = target.found && source.found &&
                           (target.content == source.content || (target.content.size() == source.content.size() &&
                                                                 StoredTimeMatches(source.modified, target.modified)));
        if (holds)
            continue;
        std::string what = !target.found ? "no file" : "a file of " + std::to_string(target.content.size()) + " bytes";
        if (target.found) {
            // Another source with the same bytes points to two files mixed up rather than one
            // copied badly; the first one found is named.
            for (const auto& [other, bytes] : observed.sources)
                if (other != planned.source && bytes.found && bytes.content == target.content) {
                    what += ", " + other + "'s";
                    break;
                }
        }
        findings.Add("copy-content", CopyLine(planned) + " was logged, but the target holds " + what +
                                         (source.found ? "" : "; the source could not be read before"));
    }
}

// The log has a line a node in the walk's order, as the plan has; a file the walk meets
// again (the plan's targetMetBefore) counts at its first line alone.
void CheckSummary(const Observed& observed, Findings& findings)
{
    // With different lengths, line i need not belong to plan[i], and plan[i] may not exist. Each
    // line then counts as a first one, and the plan is not read.
    const bool aligned = observed.log.size() == observed.plan.size();
    size_t copied = 0, kept = 0, errorLines = 0;
    OutcomeCounts notCopied; // the told ones' outcomes, first lines only
    for (size_t i = 0; i < observed.log.size(); ++i) {
        const std::string& line = observed.log[i];
        const bool first = !aligned || !observed.plan[i].targetMetBefore;
        if (line.rfind("Copy ", 0) == 0) {
            copied += first;
        } else if (line.rfind("Kept ", 0) == 0) {
            kept += first;
        } else if (line.rfind("Error in coping ", 0) == 0) {
            // The nth error line takes the outcome of the nth told file. errorLines therefore goes
            // up for repeated files too, though they add nothing to the counts; otherwise the two
            // lists would fall out of step.
            if (first && errorLines < observed.notCopied.size())
                notCopied.Add(observed.notCopied[errorLines].action);
            ++errorLines;
        } else {
            findings.Add("summary-mismatch", "a log line of no kind: " + line);
        }
    }
    const OutcomeCounts& counts = observed.summary.counts;
    // Added up because a "Copy" line does not show which of the four outcomes it was.
    const size_t summaryCopied = counts.Of(PlannedAction::New) + counts.Of(PlannedAction::Overwrite) +
                                 counts.Of(PlannedAction::Same) + counts.Of(PlannedAction::Outside);
    // The told files are compared with all error lines, repeats included, while the counts are
    // compared with first lines only. A cancelled run does not match either.
    bool matches = summaryCopied == copied && counts.Of(PlannedAction::Kept) == kept &&
                   observed.notCopied.size() == errorLines && !observed.summary.cancelled;
    // These three share one form of error line, so their counts are checked one by one against the
    // outcomes told.
    for (const PlannedAction action : {PlannedAction::Missing, PlannedAction::Refused, PlannedAction::Failed})
        matches = matches && counts.Of(action) == notCopied.Of(action);
    if (!matches)
        findings.Add("summary-mismatch", "the summary says " + OutcomeCountsText(counts) +
                                             (observed.summary.cancelled ? ", cancelled" : "") + "; the log has " +
                                             std::to_string(copied) + " copied, " + std::to_string(kept) +
                                             " kept and " + std::to_string(errorLines) + " not copied (" +
                                             OutcomeCountsText(notCopied) + " counted), " +
                                             std::to_string(observed.notCopied.size()) + " told at all");
}

} // namespace

std::vector<Failure> CheckInvariants(const Observed& observed)
{
    // A layout that could not be set up gives this one failure alone, with its text as it stands,
    // since Shown is not applied here.
    if (!observed.setupError.empty())
        return {{"layout-error", observed.setupError}};
    Findings findings;
    CheckDryRunWroteNothing(observed, findings);
    // The checks that follow all look at what the copy did, so with a problem at the destination
    // only the dry run is judged.
    if (!observed.destinationProblem.empty())
        return findings.Take(observed.keys);
    // The order of these calls is the order of the failures returned, which the tests compare as
    // well.
    CheckSourcesKept(observed, findings);
    CheckNothingOutsideDestination(observed, findings);
    CheckNothingReplacedUnannounced(observed, findings);
    CheckAppearingFileKept(observed, findings);
    CheckDryRunMatchesCopy(observed, findings);
    CheckCopiedFilesHoldSources(observed, findings);
    CheckSummary(observed, findings);
    return findings.Take(observed.keys);
}

} // namespace tarnwick::layouts
