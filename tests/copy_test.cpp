#include "copy/copy_checked.h"
#include "copy/copy_outcomes.h"
#include "copy/copy_plan.h"
#include "platform/file_system.h"
#include "test_files.h"
#include "tree/check_propagation.h"
#include "tree/tree_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sstream>
#ifdef _WIN32
#include "reader/paths.h"

#include <fstream>
#else
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <linux/fs.h>
#endif

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// The content of base/relative, through the \\?\ form that has no length limit.
std::string ReadBelow(const fs::path& base, const std::string& relative)
{
    std::ifstream in(fs::path(WidePath(base.string() + "/" + relative)), std::ios::binary);
    std::string content(64, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    return in.gcount() == 0 ? "(cannot be read)" : content.substr(0, static_cast<size_t>(in.gcount()));
}
#else
// The content of base/relative, reached one level at a time, for paths too long to open.
std::string ReadBelow(const fs::path& base, const std::string& relative)
{
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
    std::stringstream levels(relative);
    for (std::string level; fd >= 0 && std::getline(levels, level, '/');) {
        const int next = ::openat(fd, level.c_str(), O_RDONLY);
        ::close(fd);
        fd = next;
    }
    std::string content(64, '\0');
    const ssize_t got = fd < 0 ? -1 : ::read(fd, content.data(), content.size());
    if (fd >= 0)
        ::close(fd);
    return got < 0 ? "(cannot be read)" : content.substr(0, static_cast<size_t>(got));
}
#endif

#ifdef __linux__
// A folder made immutable while this lives, so that nothing can be made in it, by root
// either; set is false where the file system or the user cannot do that.
struct ImmutableFolder {
    explicit ImmutableFolder(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY)) { Mark(true); }
    ~ImmutableFolder()
    {
        if (set)
            Mark(false);
        if (fd >= 0)
            ::close(fd);
    }
    void Mark(bool immutable)
    {
        int flags = 0;
        if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
            return;
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 && immutable;
    }
    int fd;
    bool set = false;
};
#endif

// A project in <temp>/proj with one component whose sources sit in Core\Em.
class CopyTest : public testing::Test {
protected:
    void SetUp() override
    {
        Open("LOCALROOT = \"Core\\Em\"\n[FILES]\n\"x.c\"\n\"sub\\y.h\"\n");
        folder.Write("proj/Core/Em/x.c", "x source");
        folder.Write("proj/Core/Em/sub/y.h", "y header");
    }

    void Open(const std::string& componentBody)
    {
        projectPath = folder.Write("proj/p.veb", "[PROJECT]\n[FILES]\n\"Core\\Core.cif\" 1\n");
        folder.Write("proj/Core/Core.cif", "<COMPONENT>\nREFNAME = \"Core\"\n" + componentBody);
        tree = test::Open(projectPath).tree;
    }

    NodeId Node(std::string_view text) const
    {
        NodeId found = kNoNode;
        tree.ForEachPreOrder([&](NodeId node) {
            if (found == kNoNode && tree.Text(node) == text)
                found = node;
        });
        return found;
    }

    void Check(std::string_view text) { MouseFlip(tree, Node(text)); }

    CopySummary Copy(const std::string& chosen, CopyOptions options = {})
    {
        log.clear();
        reasons.clear();
        options.reason = [&](std::string_view source, std::string_view reason) {
            reasons.push_back(test::Slashes(std::string(source)) + ": " + std::string(reason));
        };
        return CopyCheckedFiles(
            tree, chosen, [&](std::string_view line) { log.push_back(test::Slashes(std::string(line))); }, options);
    }

    std::string Proj(const std::string& rest) const { return folder.text() + "proj/" + rest; }

    test::TempFolder folder;
    std::string projectPath;
    ComponentTree tree;
    std::vector<std::string> log;
    std::vector<std::string> reasons;
};

TEST_F(CopyTest, CopiesCheckedFilesAtTheirRelativePaths)
{
    Check("x.c");
    const std::string dest = folder.text() + "out";
    const CopySummary summary = Copy(dest);
    EXPECT_EQ(log, std::vector<std::string>{"Copy " + Proj("Core/Em/x.c") + " to " + dest + "/Core/Em/x.c"});
    EXPECT_EQ(test::ReadText(dest + "/Core/Em/x.c"), "x source");
    EXPECT_EQ(test::CopiedOrUpToDate(summary.counts), 1u);
}

TEST_F(CopyTest, ProjectNodeChecksAndCopiesEverything)
{
    Check("p.veb");
    const std::string dest = folder.text() + "out/";
    Copy(dest); // a chosen path ending in a separator keeps both in the lines
    EXPECT_EQ(log, (std::vector<std::string>{
                       "Copy " + projectPath + " to " + dest + "/p.veb",
                       "Copy " + Proj("Core/Core.cif") + " to " + dest + "/Core/Core.cif",
                       "Copy " + Proj("Core/Em/x.c") + " to " + dest + "/Core/Em/x.c",
                       "Copy " + Proj("Core/Em/sub/y.h") + " to " + dest + "/Core/Em/sub/y.h",
                   }));
    EXPECT_EQ(test::ReadText(dest + "p.veb"), test::ReadText(projectPath));
    EXPECT_EQ(test::ReadText(dest + "Core/Em/sub/y.h"), "y header");
}

// A target edited after its source was copied is newer than it: the copy replaces it as
// it always did, and the dry run tells why it is worth a look; on request it stays.
TEST_F(CopyTest, ATargetNewerThanItsSourceIsOverwrittenAndToldOrKeptOnRequest)
{
    Check("x.c");
    const std::string dest = folder.text() + "out";
    const std::string target = dest + "/Core/Em/x.c";
    struct Case {
        bool keepNewerTargets;
        PlannedAction action;
        std::string logged;
        std::string content; // the target's, after the copy
    };
    const Case cases[] = {
        {false, PlannedAction::Overwrite, "Copy " + Proj("Core/Em/x.c") + " to " + target, "x source"},
        {true, PlannedAction::Kept, "Kept " + target + ": the target is newer than its source", "edited there"},
    };
    for (const Case& c : cases) {
        folder.Write("out/Core/Em/x.c", "edited there");
        fs::last_write_time(target, fs::last_write_time(Proj("Core/Em/x.c")) + std::chrono::seconds(5));
        CopyOptions options;
        options.keepNewerTargets = c.keepNewerTargets;

        const std::vector<PlannedCopy> plan = PlanCopy(tree, dest, options);
        ASSERT_EQ(plan.size(), 1u);
        EXPECT_STREQ(ActionName(plan[0].action), ActionName(c.action));
        EXPECT_EQ(plan[0].reason, "the target is newer than its source");
        EXPECT_TRUE(plan[0].atTarget);
        EXPECT_EQ(SummariseDryRun(tree, dest, options).files.size(), 1u); // listed for a look

        const CopySummary summary = Copy(dest, options);
        EXPECT_EQ(log, std::vector<std::string>{c.logged});
        EXPECT_TRUE(reasons.empty()) << reasons.front(); // neither is an error
        EXPECT_EQ(summary.counts.Of(c.action), 1u);
        EXPECT_EQ(summary.counts.Total(), 1u);
        EXPECT_EQ(test::ReadText(target), c.content);
    }
}

// A target older than its source, or of another size at the same time, is no edit made
// there: nothing is told of it.
TEST_F(CopyTest, ATargetOlderThanItsSourceIsOverwrittenWithoutAWord)
{
    Check("x.c");
    const std::string dest = folder.text() + "out";
    folder.Write("out/Core/Em/x.c", "older");
    fs::last_write_time(dest + "/Core/Em/x.c", fs::last_write_time(Proj("Core/Em/x.c")) - std::chrono::seconds(5));
    CopyOptions keep;
    keep.keepNewerTargets = true;
    const std::vector<PlannedCopy> plan = PlanCopy(tree, dest, keep);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].action, PlannedAction::Overwrite);
    EXPECT_EQ(plan[0].reason, "");
    EXPECT_EQ(Copy(dest, keep).counts.Of(PlannedAction::Overwrite), 1u);
    EXPECT_EQ(test::ReadText(dest + "/Core/Em/x.c"), "x source");
}

// A part that a component lists twice is two nodes and one file: logged at each, counted
// once, as what its first visit found. A second copy finds everything up to date.
TEST_F(CopyTest, AFileReachedThroughTwoNodesIsCountedOnceAsItsFirstVisitFound)
{
    projectPath = folder.Write("proj/p.veb", "[PROJECT]\n[FILES]\n\"Core\\Core.cif\" 1\n\"Part.cif\" 1\n");
    folder.Write("proj/Core/Core.cif", "REFNAME = \"Core\"\nLOCALROOT = \"Core\\Em\"\n[FILES]\n\"x.c\"\n"
                                       "[PARTS]\n\"Part\"\n\"Part\"\n");
    folder.Write("proj/Part.cif", "CATEGORY = MODULEPART\nREFNAME = \"Part\"\nLOCALROOT = \"Core\\Em\"\n"
                                  "[FILES]\n\"part.c\"\n");
    folder.Write("proj/Core/Em/part.c", "part");
    tree = test::Open(projectPath).tree;
    Check("p.veb");
    const std::string dest = folder.text() + "out";

    // p.veb, Core.cif, x.c, then Part.cif and part.c twice.
    const OutcomeCounts previewed = SummariseDryRun(tree, dest).counts;
    EXPECT_EQ(previewed.Of(PlannedAction::New), 5u);
    EXPECT_EQ(previewed.Total(), 5u);
    const CopySummary first = Copy(dest);
    EXPECT_EQ(log.size(), 7u);
    EXPECT_EQ(first.counts.files, previewed.files);
    EXPECT_EQ(OutcomeCountsText(first.counts), "5 new");

    const CopySummary again = Copy(dest);
    EXPECT_EQ(OutcomeCountsText(again.counts), "5 up to date");
    EXPECT_EQ(again.counts.files, SummariseDryRun(tree, dest).counts.files);
}

TEST_F(CopyTest, NothingCheckedCopiesNothing)
{
    const std::string dest = folder.text() + "out";
    EXPECT_EQ(test::CopiedOrUpToDate(Copy(dest).counts), 0u);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(fs::exists(dest));
}

TEST_F(CopyTest, UncheckedNodeUnderCheckedParentIsSkipped)
{
    Check("Core"); // its project node's only child: the project node is checked too
    KeyboardFlip(tree, Node("x.c"));
    Copy(folder.text() + "out");
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[2].find("sub/y.h"), std::string::npos);
}

TEST_F(CopyTest, MissingSourceFailsAndTheWalkGoesOn)
{
    fs::remove(Proj("Core/Em/x.c"));
    Check("Core");
    const std::string dest = folder.text() + "out";
    const CopySummary summary = Copy(dest);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], "Error in coping " + Proj("Core/Em/x.c") + " TO " + dest + "/Core/Em/x.c");
    EXPECT_EQ(log[3], "Copy " + Proj("Core/Em/sub/y.h") + " to " + dest + "/Core/Em/sub/y.h");
    EXPECT_EQ(test::MissingOrFailed(summary.counts), 1u);
    EXPECT_EQ(test::CopiedOrUpToDate(summary.counts), 3u);
}

TEST_F(CopyTest, ExistingTargetIsReplacedWhole)
{
    const std::string dest = folder.text() + "out";
    folder.Write("out/Core/Em/x.c", "an older and much longer text than the source");
    Check("x.c");
    Copy(dest);
    EXPECT_EQ(log[0].rfind("Copy ", 0), 0u);
    EXPECT_EQ(test::ReadText(dest + "/Core/Em/x.c"), "x source");
    EXPECT_EQ(std::distance(fs::directory_iterator(dest + "/Core/Em"), fs::directory_iterator()), 1);
}

TEST_F(CopyTest, ProjectFolderAsDestinationLosesNothing)
{
    Check("p.veb");
    const std::string before = test::ReadText(Proj("Core/Em/x.c"));
    const CopySummary summary = Copy(folder.text() + "proj");
    EXPECT_EQ(test::CopiedOrUpToDate(summary.counts), 4u);
    EXPECT_EQ(test::ReadText(Proj("Core/Em/x.c")), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(Proj("Core/Em")), fs::directory_iterator()), 2);
}

TEST_F(CopyTest, NothingIsWrittenOutsideTheChosenFolder)
{
    struct Case {
        const char* name;
        std::string component;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"double dots in the local root", "LOCALROOT = \"..\\..\\escape\"\n[FILES]\n\"e.c\"\n", "escape/e.c"},
        {"double dots in the file entry", "LOCALROOT = \"Core\"\n[FILES]\n\"..\\..\\..\\escape\\e.c\"\n", "escape/e.c"},
        // Its folder stays inside, but the name itself climbs to the chosen folder's parent.
        {"a file named ..", "[FILES]\n\"..\"\n", "escape/e.c"},
    };
    for (const Case& c : cases) {
        folder.Write(c.file, "outside");
        Open(c.component);
        Check("p.veb");
        const std::string dest = folder.text() + "a/b";
        const CopySummary summary = Copy(dest);
        EXPECT_EQ(summary.counts.Of(PlannedAction::Refused), 1u) << c.name;
        EXPECT_EQ(log.back().rfind("Error in coping ", 0), 0u) << c.name;
        EXPECT_FALSE(fs::exists(folder.text() + "escape/e.c") &&
                     test::ReadText(folder.text() + "escape/e.c") != "outside")
            << c.name;
        EXPECT_FALSE(fs::exists(folder.text() + "a/escape")) << c.name;
        fs::remove_all(folder.text() + "a");
    }
}

TEST_F(CopyTest, SymlinkInTheDestinationDoesNotCarryWritesOut)
{
    TARNWICK_SKIP_WITHOUT_SYMLINKS();
    fs::create_directories(folder.text() + "out");
    fs::create_directories(folder.text() + "elsewhere");
    fs::create_directory_symlink(folder.text() + "elsewhere", folder.text() + "out/Core");
    Check("x.c");
    const CopySummary summary = Copy(folder.text() + "out");
    EXPECT_EQ(summary.counts.Of(PlannedAction::Refused), 1u);
    EXPECT_TRUE(fs::is_empty(folder.text() + "elsewhere"));
}

TEST_F(CopyTest, WindowsCasedSourceIsFoundAndCopiedAsFound)
{
    // Written as CORE\em\X.C, found as Core/Em/x.c: it joins the component file's folder
    // Core in DEST instead of making a sibling CORE.
    Open("LOCALROOT = \"CORE\\em\"\n[FILES]\n\"X.C\"\n");
    Check("p.veb");
    const std::string dest = folder.text() + "out";
    Copy(dest);
    // Where the file system ignores letter case too, the target takes the case the disk
    // has: a tree built where case counts finds its files.
    EXPECT_EQ(log.back(), "Copy " + Proj("Core/Em/x.c") + " to " + dest + "/Core/Em/x.c");
    EXPECT_EQ(test::FilesBelow(fs::path(dest)), (std::set<std::string>{"Core/Core.cif", "Core/Em/x.c", "p.veb"}));
    EXPECT_EQ(test::ReadText(dest + "/Core/Em/x.c"), "x source");
    EXPECT_EQ(test::ReadText(dest + "/Core/Core.cif"), test::ReadText(Proj("Core/Core.cif")));
}

#ifndef _WIN32
// Only here can a name be stored as a project's Windows-1252 bytes; Windows stores text.
TEST(CopyNamesTest, Windows1252NamesFindFilesStoredUnderTheirUtf8Names)
{
    test::TempFolder folder;
    // As a zip or a checkout stores a project written on Windows: "Tr\xE4ger" is "Träger".
    const std::string project = folder.Write("proj/p.veb", "[PROJECT]\n[FILES]\n\"Tr\xE4ger.cif\" 1\n");
    folder.Write("proj/Tr\xC3\xA4ger.cif", "<COMPONENT>\nREFNAME = \"T\"\nLOCALROOT = \"Gr\xFC\xDF"
                                          "e\"\n[FILES]\n\"Schalter_\xDC.c\"\n\"caf\xC3\xA9.h\"\n\"x\xE9.c\"\n");
    const std::string sources = "proj/Gr\xC3\xBC\xC3\x9F" "e/";
    folder.Write(sources + "Schalter_\xC3\x9C.c", "switch");
    folder.Write(sources + "caf\xC3\xA9.h", "cafe"); // UTF-8 in the project too
    // Stored both ways: the project's own bytes come first.
    folder.Write(sources + "x\xE9.c", "as bytes");
    folder.Write(sources + "x\xC3\xA9.c", "as text");
    ComponentTree tree = test::Open(project).tree;
    MouseFlip(tree, tree.GetFirstNode());

    std::vector<std::string> log;
    const CopySummary summary = CopyCheckedFiles(tree, folder.text() + "out",
                                                 [&](std::string_view line) { log.emplace_back(line); });
    EXPECT_EQ(test::CopiedOrUpToDate(summary.counts), 5u);
    EXPECT_EQ(test::MissingOrFailed(summary.counts), 0u);
    const std::string copied = "Gr\xC3\xBC\xC3\x9F" "e/";
    EXPECT_EQ(test::FilesBelow(folder.path() / "out"),
              (std::set<std::string>{"Tr\xC3\xA4ger.cif", copied + "Schalter_\xC3\x9C.c", copied + "caf\xC3\xA9.h",
                                     copied + "x\xE9.c", "p.veb"}));
    EXPECT_EQ(test::ReadText(folder.path() / "out" / copied / "x\xE9.c"), "as bytes");
}

// Needs a file-size limit, which Windows lacks, and fork.
TEST_F(CopyTest, CopyFailingPartWayKeepsTheOldTarget)
{
    folder.Write("proj/Core/Em/x.c", std::string(200000, 'n'));
    const std::string dest = folder.text() + "out";
    folder.Write("out/Core/Em/x.c", "old");
    folder.Write("out/Core/Em/sub/y.h", "old");
    Check("Core");

    // A file-size limit makes every write past 1000 bytes fail, as a full disk would.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const CopySummary summary = Copy(dest);
        // The limit is the target's: the reason names it.
        _exit(test::MissingOrFailed(summary.counts) == 1 && test::CopiedOrUpToDate(summary.counts) == 3 &&
                      reasons == std::vector<std::string>{dest + "/Core/Em/x.c: File too large"}
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(test::ReadText(dest + "/Core/Em/x.c"), "old");
    EXPECT_EQ(test::ReadText(dest + "/Core/Em/sub/y.h"), "y header");
    EXPECT_EQ(std::distance(fs::directory_iterator(dest + "/Core/Em"), fs::directory_iterator()), 2);
}
#endif

TEST_F(CopyTest, SecondRunWritesNothingAndLogsTheSame)
{
    Check("p.veb");
    const std::string dest = folder.text() + "out";
    Copy(dest);
    const std::vector<std::string> firstLog = log;
    FileStatus before{};
    ASSERT_EQ(StatusOf(dest + "/Core/Em/x.c", before), 0);

    const CopySummary summary = Copy(dest);
    EXPECT_EQ(log, firstLog);
    EXPECT_EQ(test::CopiedOrUpToDate(summary.counts), 4u);
    FileStatus after{};
    ASSERT_EQ(StatusOf(dest + "/Core/Em/x.c", after), 0);
    // A file written again under the name would be another file.
    EXPECT_EQ(IdentityOf(after), IdentityOf(before));
#ifndef _WIN32
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
#endif
}

TEST_F(CopyTest, FolderSwappedForALinkWhileTheCopyRunsTakesNoWriteOut)
{
    TARNWICK_SKIP_WITHOUT_SYMLINKS();
    Check("Core");
    const std::string dest = folder.text() + "out";
    fs::create_directories(dest + "/Core/Em/sub");
    fs::create_directories(folder.text() + "elsewhere");
    bool swapped = false;
    CopyOptions options;
    options.parallelFiles = 1; // the hook runs between the two files
    options.progress = [&](const CopyProgress& progress) {
        // Once x.c is under way, another program puts a link where sub/ was.
        if (!swapped && progress.source.find("/x.c") != std::string_view::npos) {
            swapped = true;
            fs::remove(dest + "/Core/Em/sub");
            fs::create_directory_symlink(folder.text() + "elsewhere", dest + "/Core/Em/sub");
        }
    };
    const CopySummary summary = Copy(dest, options);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(summary.counts.Of(PlannedAction::Refused), 1u);
    EXPECT_EQ(log.back(), "Error in coping " + Proj("Core/Em/sub/y.h") + " TO " + dest + "/Core/Em/sub/y.h");
    EXPECT_EQ(reasons, std::vector<std::string>{Proj("Core/Em/sub/y.h") +
                                                ": a symbolic link stands on the way into the chosen folder"});
    EXPECT_TRUE(fs::is_empty(folder.text() + "elsewhere"));
}

TEST_F(CopyTest, DestinationInsideTheProjectNeverReplacesASource)
{
    // A's sources sit in src, B's in src/src: copying into src would put A's a.c on B's.
    projectPath = folder.Write("proj/p.veb", "[PROJECT]\n[FILES]\n\"A.cif\" 1\n\"B.cif\" 1\n");
    folder.Write("proj/A.cif", "<COMPONENT>\nREFNAME = \"A\"\nLOCALROOT = \"src\"\n[FILES]\n\"a.c\"\n");
    folder.Write("proj/B.cif", "<COMPONENT>\nREFNAME = \"B\"\nLOCALROOT = \"src\\src\"\n[FILES]\n\"a.c\"\n");
    folder.Write("proj/src/a.c", "A's source");
    folder.Write("proj/src/src/a.c", "B's source");
    tree = test::Open(projectPath).tree;
    Check("p.veb");

    const std::string dest = Proj("src");
    const CopySummary summary = Copy(dest);
    EXPECT_EQ(test::ReadText(Proj("src/src/a.c")), "B's source");
    EXPECT_EQ(test::ReadText(Proj("src/a.c")), "A's source");
    EXPECT_EQ(test::ReadText(Proj("src/src/src/a.c")), "B's source"); // B's copy lands below
    EXPECT_EQ(summary.counts.Of(PlannedAction::Refused), 1u);
    EXPECT_EQ(reasons, std::vector<std::string>{Proj("src/a.c") + ": the target is a source file of the open project"});
}

TEST_F(CopyTest, SourcesThroughLinksAreFollowedOrRefusedOnRequest)
{
    TARNWICK_SKIP_WITHOUT_SYMLINKS();
    const std::string outside = folder.Write("secret/passwd", "outside the project");
    struct Case {
        const char* name;
        std::function<void()> link;
        std::string node;
        std::string source;
    };
    const Case cases[] = {
        {"a file that is a link", [&] { fs::create_symlink(outside, Proj("Core/Em/config.h")); }, "config.h",
         "Core/Em/config.h"},
        {"a local root through a link",
         [&] {
             fs::create_directories(Proj("Board"));
             fs::create_directory_symlink(folder.text() + "secret", Proj("Board/Etc"));
         },
         "passwd", "Board/Etc/passwd"},
    };
    for (const Case& c : cases) {
        c.link();
        Open(c.node == "passwd" ? "LOCALROOT = \"Board\\Etc\"\n[FILES]\n\"passwd\"\n"
                                : "LOCALROOT = \"Core\\Em\"\n[FILES]\n\"config.h\"\n");
        Check(c.node);
        const std::string dest = folder.text() + "out";
        const CopySummary followed = Copy(dest);
        EXPECT_EQ(followed.counts.NotCopied(), 0u) << c.name;
        EXPECT_EQ(test::ReadText(dest + "/" + c.source), "outside the project") << c.name;
        EXPECT_FALSE(fs::is_symlink(dest + "/" + c.source)) << c.name;
        fs::remove_all(dest);

        CopyOptions safe;
        safe.refuseOutsideSources = true;
        const CopySummary summary = Copy(dest, safe);
        EXPECT_EQ(summary.counts.Of(PlannedAction::Refused), 1u) << c.name;
        EXPECT_EQ(reasons,
                  std::vector<std::string>{Proj(c.source) + ": its real path leads outside the project folder"})
            << c.name;
        EXPECT_FALSE(fs::exists(dest + "/" + c.source)) << c.name;
    }
}

TEST_F(CopyTest, SafeLinksJudgeWhatIsOpenedNotAnEarlierLook)
{
    TARNWICK_SKIP_WITHOUT_SYMLINKS();
    Open("LOCALROOT = \"Core\\Em\"\n[FILES]\n\"x.c\"\n\"z.c\"\n");
    folder.Write("proj/Core/Em/z.c", "z source");
    folder.Write("secret/z.c", "outside the project");
    Check("Core");
    const std::string dest = folder.text() + "out";
    CopyOptions options;
    options.refuseOutsideSources = true;
    options.parallelFiles = 1; // the hook runs between the two files
    bool swapped = false;
    options.progress = [&](const CopyProgress& progress) {
        // Once x.c is done, another program puts a link to an outside folder where the
        // sources' folder was.
        if (!swapped && progress.source.find("/z.c") != std::string_view::npos) {
            swapped = true;
            fs::rename(Proj("Core/Em"), Proj("Core/Em.was"));
            fs::create_directory_symlink(folder.text() + "secret", Proj("Core/Em"));
        }
    };
    const CopySummary summary = Copy(dest, options);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(test::ReadText(dest + "/Core/Em/x.c"), "x source");
    EXPECT_FALSE(fs::exists(dest + "/Core/Em/z.c"));
    EXPECT_EQ(summary.counts.Of(PlannedAction::Refused), 1u);
    EXPECT_EQ(reasons,
              std::vector<std::string>{Proj("Core/Em/z.c") + ": its real path leads outside the project folder"});
}

TEST_F(CopyTest, EachFileNotCopiedComesWithItsReason)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& dest)> arrange;
        std::string reason;
        bool atTarget; // the reason names the target, whose side failed
    };
    const Case cases[] = {
#ifdef _WIN32
        // The system's texts for ERROR_FILE_NOT_FOUND, ERROR_DIRECTORY_NOT_SUPPORTED and
        // ERROR_DIRECTORY, in the system's language.
        {"missing source", [&](const std::string&) { fs::remove(Proj("Core/Em/x.c")); }, ErrorText(2), false},
        {"target that is a folder", [&](const std::string& dest) { fs::create_directories(dest + "/Core/Em/x.c/d"); },
         ErrorText(336), true},
        {"plain file where a folder must go", [&](const std::string&) { folder.Write("out/Core/Em", "x"); },
         ErrorText(267), true},
#else
        {"missing source", [&](const std::string&) { fs::remove(Proj("Core/Em/x.c")); }, "No such file or directory",
         false},
        {"target that is a folder", [&](const std::string& dest) { fs::create_directories(dest + "/Core/Em/x.c/d"); },
         "Is a directory", true},
        {"plain file where a folder must go", [&](const std::string&) { folder.Write("out/Core/Em", "x"); },
         "Not a directory", true},
#endif
    };
    for (const Case& c : cases) {
        const std::string dest = folder.text() + "out";
        SetUp();
        fs::remove_all(dest);
        c.arrange(dest);
        Check("x.c");
        const CopySummary summary = Copy(dest);
        const std::string about = c.atTarget ? dest + "/Core/Em/x.c" : Proj("Core/Em/x.c");
        EXPECT_EQ(reasons, std::vector<std::string>{about + ": " + c.reason}) << c.name;
        EXPECT_EQ(test::MissingOrFailed(summary.counts), 1u) << c.name;
        EXPECT_EQ(log,
                  std::vector<std::string>{"Error in coping " + Proj("Core/Em/x.c") + " TO " + dest + "/Core/Em/x.c"})
            << c.name;
    }
}

#ifdef __linux__
TEST_F(CopyTest, DestinationThatCannotBeWrittenNamesEachTargetWithTheSystemsReason)
{
    // Neither the file in DEST nor the folders below it can be made: the reason is the
    // one for making them, after the target, not that a folder is missing.
    Check("p.veb");
    const std::string dest = folder.text() + "out";
    fs::create_directories(dest);
    const ImmutableFolder immutable(dest);
    if (!immutable.set)
        GTEST_SKIP() << "cannot make a folder immutable here";
    const CopySummary summary = Copy(dest);
    EXPECT_EQ(test::MissingOrFailed(summary.counts), 4u);
    EXPECT_EQ(reasons, (std::vector<std::string>{dest + "/p.veb: Operation not permitted",
                                                 dest + "/Core/Core.cif: Operation not permitted",
                                                 dest + "/Core/Em/x.c: Operation not permitted",
                                                 dest + "/Core/Em/sub/y.h: Operation not permitted"}));
}
#endif

TEST_F(CopyTest, TargetPathLongerThanTheSystemTakesIsStillCopied)
{
    // The destination and the source's folder each stay within what the system takes
    // as a path; only joined are they longer. Each folder is reached from the one above.
    const std::string level(200, 'l');
    std::string deep;
    for (int i = 0; i < 8; ++i)
        deep += level + "\\";
    Open("LOCALROOT = \"" + deep + "\"\n[FILES]\n\"d.c\"\n");
    std::string deepPath = Proj("");
    for (int i = 0; i < 8; ++i)
        deepPath += level + "/";
#ifdef _WIN32
    // Past MAX_PATH, but within the 4096 bytes that Wine, itself on Linux, can pass on.
    constexpr int kDestinationLevels = 4;
    constexpr size_t kSystemLimit = 260;
#else
    constexpr int kDestinationLevels = 14;
    constexpr size_t kSystemLimit = 4096;
#endif
    std::string dest = folder.text() + "out";
    for (int i = 0; i < kDestinationLevels; ++i)
        dest += "/" + level;
#ifdef _WIN32
    // MinGW's std::filesystem adds no \\?\ prefix of its own: the paths take it here.
    fs::create_directories(fs::path(WidePath(deepPath)));
    std::ofstream(fs::path(WidePath(deepPath + "d.c")), std::ios::binary) << "deep";
    fs::create_directories(fs::path(WidePath(dest)));
#else
    folder.Write(deepPath.substr(folder.text().size()) + "d.c", "deep");
    fs::create_directories(dest);
#endif
    ASSERT_GT(dest.size() + deepPath.size(), kSystemLimit);

    Check("d.c");
    const CopySummary summary = Copy(dest);
    EXPECT_EQ(summary.counts.NotCopied(), 0u) << (reasons.empty() ? "" : reasons.front());
    std::string copied = dest.substr(folder.text().size()) + "/" + deepPath.substr(Proj("").size()) + "d.c";
    EXPECT_EQ(ReadBelow(folder.path(), copied), "deep");
}

TEST_F(CopyTest, FilesCopiedAtOnceAreLoggedInTheWalksOrder)
{
    // More files than the copying threads may run ahead of the log, and a module part
    // shown in two places, whose second visit finds its file up to date.
    std::string files;
    for (int i = 0; i < 600; ++i) {
        files += "\"f" + std::to_string(i) + ".c\"\n";
        folder.Write("proj/Core/Em/f" + std::to_string(i) + ".c", std::to_string(i));
    }
    projectPath = folder.Write("proj/p.veb", "[PROJECT]\n[FILES]\n\"Core\\Core.cif\" 1\n\"Part.cif\" 1\n");
    folder.Write("proj/Core/Core.cif",
                 "REFNAME = \"Core\"\nLOCALROOT = \"Core\\Em\"\n[FILES]\n" + files + "[PARTS]\n\"Part\"\n\"Part\"\n");
    folder.Write("proj/Part.cif",
                 "CATEGORY = MODULEPART\nREFNAME = \"Part\"\nLOCALROOT = \"Core\\Em\"\n[FILES]\n\"x.c\"\n");
    tree = test::Open(projectPath).tree;
    Check("p.veb");

    CopyOptions inTurn;
    inTurn.parallelFiles = 1;
    Copy(folder.text() + "one", inTurn);
    const std::vector<std::string> expected = log;
    ASSERT_EQ(expected.size(), 606u);

    CopyOptions atOnce;
    atOnce.parallelFiles = 4;
    const CopySummary summary = Copy(folder.text() + "four", atOnce);
    // The part's two files are logged at both visits and counted at the first, as new:
    // the second finds them up to date only because the first wrote them.
    EXPECT_EQ(summary.counts.Of(PlannedAction::New), 604u);
    EXPECT_EQ(summary.counts.Total(), 604u);
    std::vector<std::string> fromFour = log;
    for (std::string& line : fromFour)
        line.replace(line.find(folder.text() + "four"), folder.text().size() + 4, folder.text() + "one");
    EXPECT_EQ(fromFour, expected);
    EXPECT_EQ(test::ReadText(folder.text() + "four/Core/Em/f599.c"), "599");
}

TEST_F(CopyTest, StopBetweenFilesCopiesNoMore)
{
    Check("p.veb");
    const std::string dest = folder.text() + "out";
    std::atomic<int> stop{0};
    std::vector<CopyProgress> seen;
    CopyOptions options;
    options.parallelFiles = 1;
    options.stop = &stop;
    options.progress = [&](const CopyProgress& progress) {
        seen.push_back(progress);
        if (progress.filesDone == 2)
            stop = SIGTERM;
    };
    const CopySummary summary = Copy(dest, options);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(test::CopiedOrUpToDate(summary.counts), 2u);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_FALSE(fs::exists(dest + "/Core/Em/x.c"));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().filesTotal, 4u);
}

TEST_F(CopyTest, ProgressTellsTheBytesInAllOnlyWhenAskedTo)
{
    Check("p.veb");
    const uint64_t bytes = fs::file_size(projectPath) + fs::file_size(Proj("Core/Core.cif")) +
                           fs::file_size(Proj("Core/Em/x.c")) + fs::file_size(Proj("Core/Em/sub/y.h"));
    for (const bool countBytes : {false, true}) {
        std::vector<CopyProgress> seen;
        CopyOptions options;
        options.countBytes = countBytes;
        options.progress = [&](const CopyProgress& progress) { seen.push_back(progress); };
        Copy(folder.text() + (countBytes ? "counted" : "uncounted"), options);
        ASSERT_FALSE(seen.empty());
        for (const CopyProgress& progress : seen) {
            EXPECT_EQ(progress.filesTotal, 4u);
            EXPECT_EQ(progress.bytesTotal, countBytes ? bytes : 0u) << countBytes;
        }
    }
}

// proj/p.veb lists Core.cif (sources Core/Em/x.c and Core/Em/sub/y.h) and Tail.cif
// (source Tail/t.c); every node is checked.
class CopyAmidFailuresTest : public testing::Test {
protected:
    void SetUp() override
    {
        project = folder.Write("proj/p.veb", "[PROJECT]\n[FILES]\n\"Core.cif\" 1\n\"Tail.cif\" 1\n");
        folder.Write("proj/Core.cif", "REFNAME Core\nLOCALROOT \"Core\\Em\"\n[FILES]\n\"x.c\"\n\"sub\\y.h\"\n");
        folder.Write("proj/Tail.cif", "REFNAME Tail\nLOCALROOT Tail\n[FILES]\n\"t.c\"\n");
        folder.Write("proj/Core/Em/x.c", "x source");
        folder.Write("proj/Core/Em/sub/y.h", "y header");
        folder.Write("proj/Tail/t.c", "t source");
        tree = test::Open(project).tree;
        MouseFlip(tree, tree.GetFirstNode());
        dest = folder.text() + "out";
    }

    // The log a copy gives when the files named in failing fail and the rest are copied.
    std::vector<std::string> ExpectedLog(const std::vector<std::string>& failing) const
    {
        std::vector<std::string> lines;
        for (const std::string file : {"p.veb", "Core.cif", "Core/Em/x.c", "Core/Em/sub/y.h", "Tail.cif", "Tail/t.c"}) {
            const std::string source = folder.text() + "proj/" + file;
            const std::string target = dest + "/" + file;
            if (std::find(failing.begin(), failing.end(), file) != failing.end())
                lines.push_back("Error in coping " + source + " TO " + target);
            else
                lines.push_back("Copy " + source + " to " + target);
        }
        return lines;
    }

    std::vector<std::string> Copy(const std::string& chosen, const std::function<void(std::string_view)>& onLine = {})
    {
        std::vector<std::string> log;
        CopyOptions options;
        if (onLine)
            options.parallelFiles = 1; // the hook acts between one file and the next
        CopyCheckedFiles(
            tree, chosen,
            [&](std::string_view line) {
                log.push_back(test::Slashes(std::string(line)));
                if (onLine)
                    onLine(log.back());
            },
            options);
        return log;
    }

    // Every name in folder, to find stray temporary files.
    static std::vector<std::string> Names(const fs::path& path)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempFolder folder;
    std::string project;
    ComponentTree tree;
    std::string dest;
};

TEST_F(CopyAmidFailuresTest, PlainFileWhereATargetFolderMustGo)
{
    folder.Write("out/Core/Em", "in the way");
    EXPECT_EQ(Copy(dest), ExpectedLog({"Core/Em/x.c", "Core/Em/sub/y.h"}));
    EXPECT_EQ(test::ReadText(dest + "/Core/Em"), "in the way");
}

TEST_F(CopyAmidFailuresTest, TargetThatIsAFolder)
{
    folder.Write("out/Core/Em/x.c/kept", "kept");
    EXPECT_EQ(Copy(dest), ExpectedLog({"Core/Em/x.c"}));
    EXPECT_EQ(test::ReadText(dest + "/Core/Em/x.c/kept"), "kept");
    EXPECT_EQ(Names(dest + "/Core/Em"), (std::vector<std::string>{"sub", "x.c"}));
}

TEST_F(CopyAmidFailuresTest, TargetThatIsASymlinkLeadingOutIsReplaced)
{
    TARNWICK_SKIP_WITHOUT_SYMLINKS();
    const std::string outside = folder.Write("outside.c", "not to be touched");
    fs::create_directories(dest + "/Core/Em");
    fs::create_symlink(outside, dest + "/Core/Em/x.c");
    EXPECT_EQ(Copy(dest), ExpectedLog({}));
    EXPECT_EQ(test::ReadText(outside), "not to be touched");
    EXPECT_FALSE(fs::is_symlink(dest + "/Core/Em/x.c"));
    EXPECT_EQ(test::ReadText(dest + "/Core/Em/x.c"), "x source");
}

TEST_F(CopyAmidFailuresTest, SourceThatIsASymlinkGivesItsContents)
{
    TARNWICK_SKIP_WITHOUT_SYMLINKS();
    const std::string outside = folder.Write("outside.c", "linked contents");
    const std::string source = folder.text() + "proj/Core/Em/x.c";
    fs::remove(source);
    fs::create_symlink(outside, source);

    EXPECT_EQ(Copy(dest), ExpectedLog({}));
    EXPECT_FALSE(fs::is_symlink(dest + "/Core/Em/x.c"));
    EXPECT_EQ(test::ReadText(dest + "/Core/Em/x.c"), "linked contents");

    // Onto the project folder itself: the link is its own target, and what it leads to
    // is neither written nor replaced.
    dest = folder.text() + "proj";
    EXPECT_EQ(Copy(dest), ExpectedLog({}));
    EXPECT_TRUE(fs::is_symlink(source));
    EXPECT_EQ(test::ReadText(outside), "linked contents");
}

TEST_F(CopyAmidFailuresTest, SourceThatVanishesDuringTheWalk)
{
    // Another program removes y.h and Tail's sources while x.c is being copied.
    const auto vanish = [&](std::string_view line) {
        if (line.find("/x.c") != std::string_view::npos) {
            fs::remove(folder.text() + "proj/Core/Em/sub/y.h");
            fs::remove_all(folder.text() + "proj/Tail");
        }
    };
    EXPECT_EQ(Copy(dest, vanish), ExpectedLog({"Core/Em/sub/y.h", "Tail/t.c"}));
    // No folder is made for a file that is not there.
    EXPECT_FALSE(fs::exists(dest + "/Core/Em/sub"));
    EXPECT_FALSE(fs::exists(dest + "/Tail"));
}

} // namespace
} // namespace tarnwick
