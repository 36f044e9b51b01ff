#include "copy/copy_steps.h"
#include "app/not_copied_files.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

bool operator==(const PlannedCopy& a, const PlannedCopy& b)
{
    return a.action == b.action && a.source == b.source && a.target == b.target && a.reason == b.reason &&
           a.atTarget == b.atTarget && a.targetMetBefore == b.targetMetBefore;
}

// What goes in comes out, in order, whether the store derives a file's target from its
// source or has to keep it whole.
TEST(NotCopiedFiles, GivesBackEveryFileAsAdded)
{
    const std::string project = "/fw/";
    const std::string chosen = "/out";
    const auto walked = [&](const std::string& source) {
        return MakeCopyStep(kNoNode, source, chosen, project.size()).target;
    };
    const std::vector<PlannedCopy> added = {
        {PlannedAction::Missing, "/fw/Core/a.c", walked("/fw/Core/a.c"), "No such file or directory"},
        {PlannedAction::Missing, "/fw/Core/b.c", walked("/fw/Core/b.c"), "No such file or directory", false, true},
        // Found on disk in other letter case: its target follows the disk, not the text.
        {PlannedAction::Failed, "/fw/core/C.c", "/out/core/C.c", "Permission denied", true},
        // A line break in a name, which the store's lines would split.
        {PlannedAction::Refused, "/fw/Core/x\ny.c", walked("/fw/Core/x\ny.c"), "leads out of the chosen folder"},
        {PlannedAction::Failed, "/fw/Core/d.c", walked("/fw/Core/d.c"), "Permission denied", true},
        {PlannedAction::Missing, "/fw/Core/a.c", walked("/fw/Core/a.c"), "No such file or directory", false, true},
    };
    NotCopiedFiles files(chosen, project.size());
    EXPECT_TRUE(files.Empty());
    for (const PlannedCopy& file : added)
        files.Add(file);
    EXPECT_EQ(files.Size(), added.size());
    const std::vector<PlannedCopy> given = files.Files();
    ASSERT_EQ(given.size(), added.size());
    for (size_t i = 0; i < added.size(); ++i)
        EXPECT_TRUE(given[i] == added[i]) << i << ": " << given[i].source << " -> " << given[i].target;
}

} // namespace
} // namespace tarnwick
