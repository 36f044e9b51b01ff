/*
 * Checks CheckInvariants against runs put together by hand, with no copy being run. CleanRun gives
 * a run that breaks no promise, each Case changes a few of its fields, and the one parameterised
 * test compares the kinds of failure with the case's list. Since the whole list must match, a case
 * also fails when a further check speaks up. The fields describe one run from several sides, so a
 * case has to change snapshots, plan, log and summary together where they depend on each other.
 */
#include "invariants.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarnwick::layouts {
namespace {

EntryState Folder(const std::string& shown) { return {EntryState::Type::Folder, shown, {}, {}, 0}; }

EntryState File(const std::string& shown, const std::string& content, uint64_t identity)
{
    return {EntryState::Type::File, shown, content, {}, identity};
}

EntryState Link(const std::string& shown, const std::string& text, uint64_t identity)
{
    return {EntryState::Type::Symlink, shown, {}, text, identity};
}

PlannedCopy Planned(PlannedAction action, const std::string& source, const std::string& target)
{
    return {action, source, target, {}, false, false, 0};
}

// A run that kept every promise: the project folder /r/fw with one source a.c, copied
// as new into /r/out.
Observed CleanRun(const FileSystemTraits& traits = {})
{
    Observed run(PlaceKeys({"/r", {}}, traits, traits));
    run.destination = "/r/out";
    run.destinationReal = "/r/out";
    run.sourceWays = {{"R", "/r/fw/a.c"}, {"R/fw", "/r/fw/a.c"}, {"R/fw/a.c", "/r/fw/a.c"}};
    run.before = {{"R", Folder("$R")}, {"R/fw", Folder("$R/fw")}, {"R/fw/a.c", File("$R/fw/a.c", "A's", 1)}};
    // A copy, not a view: a case that changes before has to set this again, or the difference
    // would be told as written by the dry run.
    run.afterDryRun = run.before;
    run.plan = {Planned(PlannedAction::New, "/r/fw/a.c", "/r/out/a.c")};
    run.sources["/r/fw/a.c"] = {true, "A's", 5};
    run.log = {"Copy /r/fw/a.c to /r/out/a.c"};
    run.afterCopy = run.before;
    run.afterCopy["R/out"] = Folder("$R/out");
    // Its own identity, 2 against the source's 1, marks it as another file with the same bytes.
    run.afterCopy["R/out/a.c"] = File("$R/out/a.c", "A's", 2);
    run.targets["/r/out/a.c"] = {true, "A's", 5};
    run.summary.counts.Add(PlannedAction::New);
    return run;
}

struct Case {
    const char* name;
    // Given a fresh CleanRun each time, so cases do not affect one another.
    std::function<void(Observed&)> change; // what goes wrong, or right, in the clean run
    std::vector<std::string> kinds;        // the failures it must show, by kind
};

const Case kCases[] = {
    {"a clean run", [](Observed&) {}, {}},
    {"the dry run makes the destination",
     [](Observed& run) { run.afterDryRun["R/out"] = Folder("$R/out"); },
     {"dry-run-wrote"}},
    // Outside the destination as well, as sources are in this run.
    {"a link in a source's chain becomes a file",
     [](Observed& run) {
         // Putting the link on a source's way also keeps it out of "unannounced-replace", which
         // leaves just the two kinds listed.
         run.sourceWays["R/fw/b.c"] = "/r/fw/a.c";
         run.before["R/fw/b.c"] = Link("$R/fw/b.c", "c.c", 3);
         run.afterDryRun = run.before;
         run.afterCopy["R/fw/b.c"] = File("$R/fw/b.c", "B's", 4);
     },
     {"source-changed", "outside-dest"}},
    {"a source replaced by a file with its own bytes, where inode numbers hold",
     [](Observed& run) { run.afterCopy["R/fw/a.c"].identity = 9; },
     {"source-changed", "outside-dest"}},
    {"a source given a new inode number where they do not hold",
     [](Observed& run) {
         // The traits are handed to the PlaceKeys when the run is built, so a new run is needed;
         // the last of the four values is stableIdentities.
         Observed unstable = CleanRun({true, true, false, false});
         unstable.afterCopy["R/fw/a.c"].identity = 9;
         run = unstable;
     },
     {}},
    {"a file written beside the destination",
     [](Observed& run) { run.afterCopy["R/a.c"] = File("$R/a.c", "A's", 7); },
     {"outside-dest"}},
    {"a user's file replaced where the dry run said same",
     [](Observed& run) {
         run.before["R/out"] = Folder("$R/out");
         // The clean run ends with identity 2 at this place, so the user's file 6 was replaced
         // although the bytes are equal.
         run.before["R/out/a.c"] = File("$R/out/a.c", "A's", 6);
         run.afterDryRun = run.before;
         run.plan[0].action = PlannedAction::Same;
     },
     {"unannounced-replace"}},
    {"a user's file replaced where the dry run said overwrite",
     [](Observed& run) {
         run.before["R/out"] = Folder("$R/out");
         run.before["R/out/a.c"] = File("$R/out/a.c", "the user's", 6);
         run.afterDryRun = run.before;
         // The same kind of change as in the case before, but Overwrite announces it, so nothing
         // is reported.
         run.plan[0].action = PlannedAction::Overwrite;
     },
     {}},
    {"a user's file that appeared during the copy replaced",
     [](Observed& run) {
         // The log still says "Copy" and the target holds the source's bytes. Both are found, yet
         // they share a kind and so come out as one failure.
         run.planted = PlantedFile{0, "R/out/a.c", "the user's", true};
     },
     {"appearing-file-replaced"}},
    {"a user's file that appeared during the copy kept and reported",
     [](Observed& run) {
         run.planted = PlantedFile{0, "R/out/a.c", "the user's", true};
         run.afterCopy["R/out/a.c"] = File("$R/out/a.c", "the user's", 2);
         run.log = {"Error in coping /r/fw/a.c TO /r/out/a.c"};
         // One error line, one told file and one Failed in the summary have to go together, or
         // CheckSummary would report a mismatch.
         run.notCopied = {{PlannedAction::Failed, "/r/fw/a.c", "/r/out/a.c", "File exists", true}};
         run.summary.counts = {};
         run.summary.counts.Add(PlannedAction::Failed);
     },
     {}},
    {"a file the dry run found missing copied",
     [](Observed& run) { run.plan[0].action = PlannedAction::Missing; },
     {"plan-mismatch:copied"}},
    {"a target that holds another file's bytes",
     [](Observed& run) {
         // Equal in size to the source's "A's", but with the time 6 against 5, so it does not pass
         // as up to date.
         run.targets["/r/out/a.c"] = {true, "B's", 6};
     },
     {"copy-content"}},
    {"a target up to date by its size and time",
     [](Observed& run) {
         // Other bytes, but the same 3 in number and the same time 5, which is accepted.
         run.targets["/r/out/a.c"] = {true, "a's", 5};
     },
     {}},
    {"the same target copied twice, the later one holding it",
     [](Observed& run) {
         // Both target texts resolve to /r/out/a.c, so only this second file is checked, against
         // "another". Being marked as met before, its log line is not counted, and the summary's
         // single New still fits.
         run.plan.push_back(Planned(PlannedAction::Overwrite, "/r/fw/b/../a.c", "/r/out/b/../a.c"));
         run.sources["/r/fw/b/../a.c"] = {true, "another", 8};
         run.targets["/r/out/b/../a.c"] = {true, "another", 8};
         run.targets["/r/out/a.c"] = {true, "another", 8};
         run.plan.back().targetMetBefore = true;
         run.log.push_back("Copy /r/fw/b/../a.c to /r/out/b/../a.c");
     },
     {}},
    {"a summary that counts one copy too many",
     [](Observed& run) { run.summary.counts.Add(PlannedAction::Same); },
     {"summary-mismatch"}},
    {"a summary that counts a file met again",
     [](Observed& run) {
         // The log has two "Copy" lines, of which only the first counts: 1 copied against the
         // summary's 2.
         run.plan.push_back(run.plan[0]);
         run.plan.back().targetMetBefore = true;
         run.log.push_back(run.log[0]);
         run.summary.counts.Add(PlannedAction::Same);
     },
     {"summary-mismatch"}},
    {"a summary that tells a copied file as kept",
     [](Observed& run) { run.summary.counts = {}; run.summary.counts.Add(PlannedAction::Kept); },
     {"summary-mismatch"}},
};

class InvariantsTest : public testing::TestWithParam<Case> {};

TEST_P(InvariantsTest, TellsEachBrokenPromiseByItsKind)
{
    Observed run = CleanRun();
    GetParam().change(run);
    std::vector<std::string> kinds;
    for (const Failure& failure : CheckInvariants(run))
        kinds.push_back(failure.kind);
    // Compared in order too, so a case lists its kinds as CheckInvariants comes to them.
    EXPECT_EQ(kinds, GetParam().kinds);
}

// Test names may hold only letters, digits and underscores, so "a clean run" becomes
// "a_clean_run". Case names must still differ after that change, as two tests may not share a
// name.
INSTANTIATE_TEST_SUITE_P(Runs, InvariantsTest, testing::ValuesIn(kCases), [](const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* ch = info.param.name; *ch != '\0'; ++ch)
        name += std::isalnum(static_cast<unsigned char>(*ch)) ? *ch : '_';
    return name;
});

} // namespace
} // namespace tarnwick::layouts
