/*
 * Tests what is made of a finished plan: the count per outcome, the list of files worth a look,
 * the filter, the text export and the summary in words. The first test gets its plan from real
 * files, by copying a project and then disturbing the destination; the others work on entries or
 * counts filled in by hand.
 */
#include "copy/copy_checked.h"
#include "copy/copy_outcomes.h"
#include "copy/copy_plan.h"
#include "copy_situations.h"
#include "test_files.h"
#include "tree/check_propagation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

TEST(CopyOutcomesTest, CountsEachOutcomeAndTheBytesOnlyOfFilesToWrite)
{
    test::TempFolder folder;
    // gone.c is never written, so it stays missing in the copy and in the plan.
    test::WriteProject(folder, "P/p.veb", {{"A", "src", {"new.c", "over.c", "same.c", "gone.c"}}});
    folder.Write("P/src/new.c", "abc");
    folder.Write("P/src/over.c", "hello");
    folder.Write("P/src/same.c", "1234567");
    ComponentTree tree = test::Open(folder.text() + "P/p.veb").tree;
    MouseFlip(tree, tree.GetFirstNode());
    const std::string out = folder.text() + "out";
    // This copy brings the destination up to date; the lines after it turn two targets into new
    // and overwrite and leave same.c alone.
    CopyCheckedFiles(tree, out, [](std::string_view) {});
    fs::remove(folder.path() / "out/src/new.c");
    // "older" has 5 bytes like "hello", so size cannot tell them apart; the time set an hour back
    // does.
    folder.Write("out/src/over.c", "older");
    fs::last_write_time(folder.path() / "out/src/over.c", fs::file_time_type::clock::now() - std::chrono::hours(1));

    const OutcomeCounts counts = CountOutcomes(PlanCopy(tree, out));
    EXPECT_EQ(counts.Of(PlannedAction::New), 1u);
    EXPECT_EQ(counts.Of(PlannedAction::Overwrite), 1u);
    EXPECT_EQ(counts.Of(PlannedAction::Same), 3u); // same.c, the project and its component file
    EXPECT_EQ(counts.Of(PlannedAction::Missing), 1u);
    EXPECT_EQ(counts.Of(PlannedAction::Refused) + counts.Of(PlannedAction::Outside) + counts.Of(PlannedAction::Failed),
              0u);
    // 3 bytes of new.c and 5 of over.c. The 7 bytes of same.c are not to be written and stay out.
    EXPECT_EQ(counts.bytesToWrite, 3u + 5u);
}

TEST(CopyOutcomesTest, FilesNeedingALookAreAllButNewAndSameInTheWalksOrder)
{
    // One entry per enum value, with the value in its source name; s0 and s2 are new and same, the
    // two left out below. A further outcome makes the result longer, so the expected list has to
    // follow.
    std::vector<PlannedCopy> plan;
    for (size_t i = 0; i < kPlannedActions; ++i)
        plan.push_back({static_cast<PlannedAction>(i), "s" + std::to_string(i), "t", ""});
    std::vector<std::string> sources;
    for (const PlannedCopy& file : FilesNeedingALook(plan))
        sources.push_back(file.source);
    // overwrite, missing, refused, outside, failed, kept, and both removals
    EXPECT_EQ(sources, (std::vector<std::string>{"s1", "s3", "s4", "s5", "s6", "s7", "s8", "s9"}));
}

TEST(CopyOutcomesTest, FilterByOutcomeAndByTextInSourceTargetOrReason)
{
    const std::vector<PlannedCopy> files = {
        {PlannedAction::Missing, "/p/Core/widget.c", "/d/Core/widget.c", "No such file or directory"},
        {PlannedAction::Overwrite, "/p/Core/timer.c", "/d/Core/timer.c", ""},
        {PlannedAction::Refused, "/p/lib/x.c", "/d/../x.c", "leads out of the chosen folder"},
        {PlannedAction::Missing, "/p/lib/y.h", "/d/lib/y.h", "No such file or directory"},
    };
    struct Case {
        // No action means any outcome and an empty text matches every file; when both are given a
        // file has to meet both. rows are positions in files, in their order.
        std::optional<PlannedAction> action;
        std::string text;
        std::vector<size_t> rows;
    };
    const Case cases[] = {
        {std::nullopt, "", {0, 1, 2, 3}},
        {PlannedAction::Missing, "", {0, 3}},
        {PlannedAction::Same, "", {}},
        {std::nullopt, "core", {0, 1}},            // in the source, letter case ignored
        {std::nullopt, "/d/..", {2}},              // in the target only
        {std::nullopt, "SUCH FILE", {0, 3}},       // in the reason
        {PlannedAction::Missing, "lib", {3}},      // both at once
        {PlannedAction::Overwrite, "widget", {}},  // the text, but not the outcome
        {std::nullopt, "nowhere", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterOutcomes(files, {c.action, c.text}), c.rows) << c.text;
}

TEST(CopyOutcomesTest, TextIsALinePerFileWithTheDryRunsWordsAndTheReason)
{
    const std::vector<PlannedCopy> files = {
        {PlannedAction::Missing, "/p/a.c", "/d/a.c", "No such file or directory"},
        {PlannedAction::Overwrite, "/p/b.c", "/d/b.c", ""},
        {PlannedAction::Refused, "/p/c.c", "/d/c.c", "onto a source"},
    };
    // Lines follow the order of the rows given, not of the files: row 2 comes before row 0, and
    // row 1 is left out.
    EXPECT_EQ(OutcomesText(files, {2, 0}),
              "refused\t/p/c.c\t/d/c.c\tonto a source\n"
              "missing\t/p/a.c\t/d/a.c\tNo such file or directory\n");
}

// The summary's words: outcomes in a fixed order whatever the enum's, none of zero,
// thousands grouped by commas.
TEST(OutcomeCountsTextTest, WordsEachOutcomeInOrderLeavingZerosOut)
{
    struct Case {
        std::vector<std::pair<PlannedAction, size_t>> counts;
        const char* text;
    };
    // The case that begins with failed and ends with new still reads from new to failed; 999 and
    // 1000 mark where the first comma appears.
    const Case cases[] = {
        {{}, "nothing copied"},
        {{{PlannedAction::Same, 0}}, "nothing copied"},
        {{{PlannedAction::New, 3}, {PlannedAction::Overwrite, 5}, {PlannedAction::Same, 83'123},
          {PlannedAction::Refused, 595}, {PlannedAction::Failed, 1}},
         "3 new, 5 overwritten, 83,123 up to date, 595 refused, 1 failed"},
        {{{PlannedAction::Failed, 1}, {PlannedAction::Missing, 2}, {PlannedAction::Kept, 3},
          {PlannedAction::Outside, 4}, {PlannedAction::Refused, 6}, {PlannedAction::New, 7}},
         "7 new, 4 from outside the project, 3 kept, 2 missing, 6 refused, 1 failed"},
        {{{PlannedAction::Same, 999}}, "999 up to date"},
        {{{PlannedAction::Same, 1000}}, "1,000 up to date"},
        {{{PlannedAction::New, 615'001}}, "615,001 new"},
        {{{PlannedAction::Kept, 1'234'567}}, "1,234,567 kept"},
    };
    for (const Case& c : cases) {
        // Outcomes a case does not name rely on OutcomeCounts starting at zero.
        OutcomeCounts counts;
        for (const auto& [action, count] : c.counts)
            counts.files[static_cast<size_t>(action)] = count;
        EXPECT_EQ(OutcomeCountsText(counts), c.text);
    }
}

// Files the walk meets again are listed but counted at their first visit alone.
TEST(CopyOutcomesTest, CountsAFileMetAgainOnce)
{
    std::vector<PlannedCopy> plan = {
        {PlannedAction::New, "/p/a.c", "/d/a.c", ""},
        {PlannedAction::Same, "/p/a.c", "/d/a.c", ""},
        {PlannedAction::Overwrite, "/p/b.c", "/d/b.c", ""},
    };
    // The second visit to a.c reads as same, because by then the first has written it. Counting it
    // would add "1 up to date" for a file already told as new.
    plan[1].targetMetBefore = true;
    const OutcomeCounts counts = CountOutcomes(plan);
    EXPECT_EQ(counts.Of(PlannedAction::New), 1u);
    EXPECT_EQ(counts.Of(PlannedAction::Same), 0u);
    EXPECT_EQ(counts.Of(PlannedAction::Overwrite), 1u);
    EXPECT_EQ(OutcomeCountsText(counts), "1 new, 1 overwritten");
}

} // namespace
} // namespace tarnwick
