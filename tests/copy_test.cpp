#include "copy/copy_checked.h"
#include "tree/check_propagation.h"
#include "tree/tree_builder.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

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
        tCIFFiles table;
        tree = OpenProject(projectPath, table, [](std::string_view) {});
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

    CopySummary Copy(const std::string& chosen)
    {
        log.clear();
        return CopyCheckedFiles(tree, chosen, [&](std::string_view line) { log.emplace_back(line); });
    }

    std::string Proj(const std::string& rest) const { return folder.text() + "proj/" + rest; }

    test::TempFolder folder;
    std::string projectPath;
    ComponentTree tree;
    std::vector<std::string> log;
};

TEST_F(CopyTest, CopiesCheckedFilesAtTheirRelativePaths)
{
    Check("x.c");
    const std::string dest = folder.text() + "out";
    const CopySummary summary = Copy(dest);
    EXPECT_EQ(log, std::vector<std::string>{"Copy " + Proj("Core/Em/x.c") + " to " + dest + "/Core/Em/x.c"});
    EXPECT_EQ(test::ReadText(dest + "/Core/Em/x.c"), "x source");
    EXPECT_EQ(summary.copied, 1u);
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

TEST_F(CopyTest, NothingCheckedCopiesNothing)
{
    const std::string dest = folder.text() + "out";
    EXPECT_EQ(Copy(dest).copied, 0u);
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
    EXPECT_EQ(summary.failed, 1u);
    EXPECT_EQ(summary.copied, 3u);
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
    EXPECT_EQ(summary.copied, 4u);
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
        {"double dots in the file entry", "LOCALROOT = \"Core\"\n[FILES]\n\"..\\..\\..\\escape\\e.c\"\n",
         "escape/e.c"},
    };
    for (const Case& c : cases) {
        folder.Write(c.file, "outside");
        Open(c.component);
        Check("p.veb");
        const std::string dest = folder.text() + "a/b";
        const CopySummary summary = Copy(dest);
        EXPECT_EQ(summary.refused, 1u) << c.name;
        EXPECT_EQ(log.back().rfind("Error in coping ", 0), 0u) << c.name;
        EXPECT_FALSE(fs::exists(folder.text() + "escape/e.c") && test::ReadText(folder.text() + "escape/e.c") != "outside")
            << c.name;
        EXPECT_FALSE(fs::exists(folder.text() + "a/escape")) << c.name;
        fs::remove_all(folder.text() + "a");
    }
}

TEST_F(CopyTest, SymlinkInTheDestinationDoesNotCarryWritesOut)
{
    fs::create_directories(folder.text() + "out");
    fs::create_directories(folder.text() + "elsewhere");
    fs::create_directory_symlink(folder.text() + "elsewhere", folder.text() + "out/Core");
    Check("x.c");
    const CopySummary summary = Copy(folder.text() + "out");
    EXPECT_EQ(summary.refused, 1u);
    EXPECT_TRUE(fs::is_empty(folder.text() + "elsewhere"));
}

TEST_F(CopyTest, WindowsCasedSourceIsFound)
{
    Open("LOCALROOT = \"CORE\\em\"\n[FILES]\n\"X.C\"\n");
    Check("X.C");
    const std::string dest = folder.text() + "out";
    Copy(dest);
    EXPECT_EQ(log.back(), "Copy " + Proj("CORE/em/X.C") + " to " + dest + "/CORE/em/X.C");
    EXPECT_EQ(test::ReadText(dest + "/CORE/em/X.C"), "x source");
}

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
        _exit(summary.failed == 1 && summary.copied == 3 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(test::ReadText(dest + "/Core/Em/x.c"), "old");
    EXPECT_EQ(test::ReadText(dest + "/Core/Em/sub/y.h"), "y header");
    EXPECT_EQ(std::distance(fs::directory_iterator(dest + "/Core/Em"), fs::directory_iterator()), 2);
}

} // namespace
} // namespace tarnwick
