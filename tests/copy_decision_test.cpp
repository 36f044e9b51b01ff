/*
 * Checks that planning a copy and making it come to the same decisions. The parameterised test
 * builds a situation on disk, plans, then copies with the same options, and compares verdicts,
 * reasons, targets and counts; the plan has to come first, since the copy changes the disk it
 * judges. Separate tests cover progress and stopping, a folder that cannot be written, dangling
 * links, letter case and the coarse times some file systems store.
 */
#include "copy/copy_checked.h"
#include "copy/copy_outcomes.h"
#include "copy/copy_plan.h"
#include "platform/file_system.h"
#include "copy_situations.h"
#include "test_files.h"
#include "tree/check_propagation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>

#ifndef _WIN32
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// What one file came to, told the same way for a dry run and for a copy.
struct FileOutcome {
    std::string source;
    std::string verdict; // the dry run's word; for a copy "copied" or its reason
    bool operator==(const FileOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FileOutcome& outcome)
{
    return out << outcome.verdict << " " << outcome.source;
}

class CopyDecisionTest : public testing::TestWithParam<test::Situation> {
protected:
    std::string Relative(const std::string& path) const { return test::RelativeTo(folder, path); }

    test::TempFolder folder;
};

TEST_P(CopyDecisionTest, DryRunAndCopyAgree)
{
    TARNWICK_SKIP_WITHOUT_SYMLINKS();
    const test::Situation& situation = GetParam();
    situation.make(folder);
    ComponentTree tree = test::Open(folder.text() + situation.project).tree;
    // Flipping the root of a freshly opened tree checks everything below it, so the whole project
    // is planned and copied.
    MouseFlip(tree, tree.GetFirstNode());
    CopyOptions options;
    options.refuseOutsideSources = situation.safeLinks;
    options.keepNewerTargets = situation.keepNewer;
    const std::string destination = test::Below(folder, situation.destination);

    std::vector<FileOutcome> planned;
    std::map<std::string, std::string> plannedReasons;
    std::map<std::string, std::string> plannedAbout; // the file each reason is about
    std::map<std::string, PlannedCopy> plannedFiles;
    std::map<std::string, bool> named;
    for (const auto& [source, verdict] : situation.expected)
        named[source] = true;
    const std::vector<PlannedCopy> plan = PlanCopy(tree, destination, options);
    for (const PlannedCopy& copy : plan) {
        if (!named.count(Relative(copy.source)))
            continue; // the project and component files, copied too
        planned.push_back({Relative(copy.source), ActionName(copy.action)});
        plannedReasons[Relative(copy.source)] = copy.reason;
        // A reason is about either the target or the source. The copy's reason callback is keyed
        // by that file, so the lookups further down need to know which one it was.
        plannedAbout[Relative(copy.source)] = Relative(copy.atTarget ? copy.target : copy.source);
        plannedFiles[Relative(copy.source)] = copy;
    }
    std::vector<FileOutcome> expected;
    for (const auto& [source, verdict] : situation.expected)
        expected.push_back({source, verdict});
    // Order is compared as well, so a situation has to list its files as the walk meets them.
    EXPECT_EQ(planned, expected);

    std::map<std::string, std::string> reasons;
    options.reason = [&](std::string_view file, std::string_view why) {
        reasons[Relative(std::string(file))] = std::string(why);
    };
    std::map<std::string, PlannedCopy> notCopied; // by source
    options.notCopied = [&](const PlannedCopy& file) { notCopied[Relative(file.source)] = file; };
    std::vector<std::string> log;
    const CopySummary summary = CopyCheckedFiles(
        tree, destination, [&](std::string_view line) { log.emplace_back(line); }, options);
    // The copy counts what each file came to as the dry run foresaw it.
    EXPECT_EQ(summary.counts.files, CountOutcomes(plan).files);
    // Every file the dry run says is not copied fails or is refused for the same reason,
    // told of the same file; every other one is copied, or kept with a line of its own.
    for (const auto& [source, verdict] : situation.expected) {
        // A kept file is not written, yet it belongs here: it gets a log line of its own but
        // neither a reason nor a notCopied call.
        const bool copies = verdict == "new" || verdict == "overwrite" || verdict == "same" ||
                            verdict == "outside" || verdict == "kept";
        if (verdict == "kept") {
            const std::string line = "Kept " + plannedFiles[source].target + ": " + kTargetNewer;
            EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << source;
            EXPECT_EQ(plannedReasons[source], kTargetNewer) << source;
        }
        const std::string& about = plannedAbout[source];
        // For a refused file the count is 1, so both sides are false; for a copied one it is 0 and
        // both are true.
        EXPECT_EQ(reasons.count(about) == 0, copies) << source;
        // The copy tells each file it did not copy as the dry run did.
        EXPECT_EQ(notCopied.count(source) == 0, copies) << source;
        if (!copies) {
            EXPECT_EQ(reasons[about], plannedReasons[source]) << source;
            const PlannedCopy& planned = plannedFiles[source];
            const PlannedCopy& told = notCopied[source];
            EXPECT_EQ(ActionName(told.action), ActionName(planned.action)) << source;
            EXPECT_EQ(told.target, planned.target) << source;
            EXPECT_EQ(told.reason, planned.reason) << source;
            EXPECT_EQ(told.atTarget, planned.atTarget) << source;
        }
    }
    for (const auto& [file, content] : situation.kept)
        EXPECT_EQ(test::ReadText(folder.path() / file), content) << file;
    // Tied to one situation by its exact name, so the text here has to change together with the
    // one in kSituations.
    if (std::string(situation.name) == "a missing source makes no folder") {
        EXPECT_FALSE(fs::exists(folder.path() / "out/sub"));
    }
}

INSTANTIATE_TEST_SUITE_P(Situations, CopyDecisionTest, testing::ValuesIn(test::kSituations),
                         [](const testing::TestParamInfo<test::Situation>& info) {
                             std::string name;
                             // gtest takes no spaces or punctuation in these names: "a destination
                             // above the project" becomes a_destination_above_the_project. Two
                             // situations must not come out alike, or their tests would clash.
                             for (const char* ch = info.param.name; *ch != '\0'; ++ch)
                                 name += std::isalnum(static_cast<unsigned char>(*ch)) ? *ch : '_';
                             return name;
                         });

// A failing case's message names its situation instead of dumping the struct's bytes.
TEST(CopySituationTest, PrintsAsItsName)
{
    const test::Situation& situation = test::kSituations.front();
    EXPECT_EQ(testing::PrintToString(situation), situation.name);
}

TEST(PlanCopyTest, TellsProgressPerFileAndStopsBetweenFiles)
{
    test::TempFolder folder;
    // The sources are never written; a missing file still counts in the total and gets its
    // progress call.
    test::WriteProject(folder, "P/p.veb", {{"A", "src", {"a.c", "b.c", "c.c"}}});
    ComponentTree tree = test::Open(folder.text() + "P/p.veb").tree;
    MouseFlip(tree, tree.GetFirstNode());
    std::atomic<int> stop{0};
    std::vector<std::string> looked;
    CopyOptions options;
    options.stop = &stop;
    options.progress = [&](const CopyProgress& progress) {
        EXPECT_EQ(progress.filesTotal, 5u); // the project, its component file, three sources
        // Progress comes before a file is done: at the first call filesDone is 0 and nothing has
        // been noted yet.
        EXPECT_EQ(progress.filesDone, looked.size());
        looked.emplace_back(progress.source);
        // The stop is set while the third file is being announced, and that file is still planned;
        // the walk ends before the fourth, which gives a plan of 3 out of 5.
        if (looked.size() == 3)
            stop.store(1);
    };
    const std::vector<PlannedCopy> plan = PlanCopy(tree, folder.text() + "out", options);
    ASSERT_EQ(plan.size(), 3u);
    ASSERT_EQ(looked.size(), 3u);
    for (size_t i = 0; i < plan.size(); ++i)
        EXPECT_EQ(plan[i].source, looked[i]);
}

#ifndef _WIN32
// Makes folder one where nothing can be made, for root too (immutable) where the system
// allows it, and undoes that when it goes.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const std::string& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY))
    {
        int flags = 0;
        // Permission bits do not hold root back, so root sets the immutable flag instead, which
        // not every file system supports.
        if (::geteuid() != 0) {
            made_ = ::chmod(folder.c_str(), 0555) == 0;
            folder_ = folder;
        } else if (fd_ && ::ioctl(fd_.get(), FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            made_ = immutable_ = ::ioctl(fd_.get(), FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~UnwritableFolder()
    {
        int flags = 0;
        // The flags are read afresh, so that only the immutable bit is taken away.
        if (immutable_ && ::ioctl(fd_.get(), FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_.get(), FS_IOC_SETFLAGS, &flags);
        }
        // folder_ is set only on the chmod way, so a folder locked by the flag keeps its mode.
        if (!folder_.empty())
            ::chmod(folder_.c_str(), 0755);
    }
    bool Made() const { return made_; }

private:
    UniqueFd fd_;
    std::string folder_;
    bool made_ = false;
    bool immutable_ = false;
};

TEST(PlanCopyTest, AFolderBelowDestThatCannotBeWrittenFailsItsFilesAsTheCopyDoes)
{
    test::TempFolder folder;
    test::WriteProject(folder, "P/p.veb", {{"A", "src", {"a.c"}}, {"B", "src\\deeper", {"b.c"}}});
    folder.Write("P/src/a.c", "a");
    folder.Write("P/src/deeper/b.c", "b");
    // out/src exists and gets locked, out/src/deeper does not exist: for b.c the plan has to
    // notice that the missing folder could not be made in its parent.
    fs::create_directories(folder.path() / "out/src");
    // Declared after folder, so it is destroyed first and the lock is off before the temporary
    // folder goes.
    const UnwritableFolder locked(folder.text() + "out/src");
    if (!locked.Made())
        GTEST_SKIP() << "the temporary folder cannot be made unwritable here";
    ComponentTree tree = test::Open(folder.text() + "P/p.veb").tree;
    MouseFlip(tree, tree.GetFirstNode());
    std::map<std::string, std::string> planned;
    for (const PlannedCopy& copy : PlanCopy(tree, folder.text() + "out"))
        planned[test::RelativeTo(folder, copy.source)] = std::string(ActionName(copy.action)) + " " + copy.reason;
    std::map<std::string, std::string> copied;
    CopyOptions options;
    options.notCopied = [&](const PlannedCopy& file) {
        copied[test::RelativeTo(folder, file.source)] = std::string(ActionName(file.action)) + " " + file.reason;
    };
    CopyCheckedFiles(
        tree, folder.text() + "out", [](std::string_view) {}, options);
    EXPECT_NE(planned["P/src/a.c"].find("failed "), std::string::npos) << planned["P/src/a.c"];
    EXPECT_NE(planned["P/src/deeper/b.c"].find("failed "), std::string::npos) << planned["P/src/deeper/b.c"];
    EXPECT_EQ(copied["P/src/a.c"], planned["P/src/a.c"]);
    EXPECT_EQ(copied["P/src/deeper/b.c"], planned["P/src/deeper/b.c"]);
    // The project file lands in out itself, which is still writable. The text ends in a space
    // because the reason after it is empty.
    EXPECT_EQ(planned["P/p.veb"], "new ");
}
#endif

TEST(PlanCopyTest, ALinkThatLeadsNowhereWhereDestWouldBeMadeIsAProblem)
{
    TARNWICK_SKIP_WITHOUT_SYMLINKS();
    test::TempFolder folder;
    fs::create_directory_symlink(folder.path() / "gone", folder.path() / "dangling");
    // An empty text means no problem. A folder that is simply not there yet is fine; a link whose
    // target does not exist is not, whether it is the destination or a folder on the way.
    EXPECT_NE(DestinationProblem(folder.text() + "dangling/out"), "");
    EXPECT_NE(DestinationProblem(folder.text() + "dangling"), "");
    EXPECT_EQ(DestinationProblem(folder.text() + "fresh/out"), "");
}

TEST(LetterCaseTest, TheTemporaryFolderIsToldAsItsSystemTreatsCase)
{
    test::TempFolder folder;
    folder.Write("Name.c", "x");
#ifdef _WIN32
    const bool ignores = true;
#else
    const bool ignores = false; // the file systems tests run on heed letter case
#endif
    // None of these folders exist, so the answer has to come from the nearest one that does.
    EXPECT_EQ(IgnoresLetterCase(folder.text() + "not/made/yet"), ignores);
}

TEST(StoredTimeTest, CoarseTimesOfFatAndExfatStandForTheSource)
{
    constexpr int64_t second = 1'000'000'000;
    // In nanoseconds. The second is odd, so FAT's two-second steps cannot hold it: 1'700'000'001
    // becomes 1'700'000'000 when cut or 1'700'000'002 when rounded up, while 1'699'999'999 and
    // 1'700'000'003 are out of reach.
    const int64_t source = 1'700'000'001 * second + 123'456'789;
    struct Case {
        int64_t target;
        bool matches;
    };
    const Case cases[] = {
        {source, true},
        {1'700'000'001 * second + 120'000'000, true}, // exFAT's 10 ms
        {1'700'000'001 * second, true},               // whole seconds
        {1'700'000'000 * second, true},               // FAT's 2 s, cut
        {1'700'000'002 * second, true},               // FAT's 2 s, rounded up
        {1'700'000'001 * second + 123'456'788, false},
        {1'699'999'999 * second, false},
        {1'700'000'003 * second, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoredTimeMatches(source, c.target), c.matches) << c.target;
    EXPECT_FALSE(StoredTimeMatches(2 * second, 4 * second)); // a whole time is not rounded up
}

} // namespace
} // namespace tarnwick
