// Projects built to hurt and disks that fail: each case opens or copies through the same
// calls the program makes, with real files on disk.

#include "copy/copy_checked.h"
#include "reader/error.h"
#include "tree/check_propagation.h"
#include "tree/tree_builder.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// One line per node in pre-order: two spaces per depth, the text, " = ", the path.
std::string Outline(const ComponentTree& tree)
{
    std::string outline;
    tree.ForEachPreOrder([&](NodeId node) {
        int depth = 0;
        for (NodeId up = tree.Parent(node); up != kNoNode; up = tree.Parent(up))
            ++depth;
        outline += std::string(2 * depth, ' ') + std::string(tree.Text(node)) + " = " + tree.Path(node) + "\n";
    });
    return outline;
}

struct Opened {
    ComponentTree tree;
    std::vector<std::string> log;
};

Opened Open(const std::string& projectPath)
{
    Opened opened;
    tCIFFiles table;
    opened.tree = OpenProject(projectPath, table, [&](std::string_view line) { opened.log.emplace_back(line); });
    return opened;
}

// Writes one of many small files, with no folder checks and no stream to set up.
void WriteFlat(const fs::path& path, std::string_view content)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size())) << path;
    ::close(fd);
}

// ---- Projects that open -------------------------------------------------------------

TEST(HostileProject, UnmatchedPartIsLeftOutAndNamedInTheLog)
{
    // A's second part names nothing. Were it taken for table entry 0, A itself would show
    // up below A, and checking A would copy whatever entry 0 holds.
    test::TempFolder folder;
    const std::string project = folder.Write("p.veb", "[PROJECT]\n[FILES]\na 1\nb 1\n");
    folder.Write("a", "REFNAME A\n[FILES]\n\"a.c\"\n[PARTS]\nB\nNowhere\n");
    folder.Write("b", "REFNAME B\n");
    const Opened opened = Open(project);
    const std::string p = folder.text();
    EXPECT_EQ(Outline(opened.tree), "p.veb = " + p + "p.veb\n"
                                    "  A = " + p + "a\n"
                                    "    a.c = " + p + "a.c\n"
                                    "    B = " + p + "b\n"
                                    "  B = " + p + "b\n");
    EXPECT_EQ(opened.log.back(), "Part \"Nowhere\" of A names no component (" + p + "a)");
}

TEST(HostileProject, ComponentWithoutReferenceNameHasAnEmptyText)
{
    // The node's empty text once made the path's bytes be copied from a null pointer.
    test::TempFolder folder;
    const std::string project = folder.Write("p.veb", "[PROJECT]\n[FILES]\n\"Sub\\c.cif\" 1\n");
    folder.Write("Sub/c.cif", "CATEGORY Driver\n[FILES]\n\"c.c\"\n");
    const Opened opened = Open(project);
    EXPECT_EQ(Outline(opened.tree), "p.veb = " + project + "\n"
                                    "   = " + folder.text() + "Sub/c.cif\n"
                                    "    c.c = " + folder.text() + "c.c\n");
}

TEST(HostileProject, ContentThatIsNoProjectOpensEmpty)
{
    // Bytes from 1 to 255 in a fixed jumble, as an executable or an image holds them.
    std::string binary;
    for (uint32_t state = 12345; binary.size() < 65536;) {
        state = state * 1103515245 + 12345;
        binary.push_back(static_cast<char>(1 + (state >> 16) % 255));
    }
    ASSERT_EQ(binary.find('\0'), std::string::npos);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The last two list a component that does not exist behind a NUL: reading past the
    // NUL would make the open fail.
    const std::string listing = "\r\n[PROJECT]\r\n[FILES]\r\nmissing 1\r\n";
    const std::vector<Case> cases = {
        {"binary bytes", binary},
        {"NUL in the first byte", std::string(1, '\0') + listing},
        {"binary with a NUL after its header", std::string("\x7f" "ELF\x02\x01\x01\0", 8) + binary + listing},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        const std::string project = folder.Write("p.veb", c.bytes);
        const Opened opened = Open(project);
        EXPECT_EQ(Outline(opened.tree), "p.veb = " + project + "\n") << c.name;
        EXPECT_EQ(opened.log, (std::vector<std::string>{"Parsing " + project, "This may not be a project file: " +
                                                                                   project + " lists no [FILES] entry"}))
            << c.name;
    }
}

TEST(HostileProject, TwoHundredMegabyteProjectIsReadToItsEnd)
{
    test::TempFolder folder;
    const std::string project = folder.text() + "big.veb";
    {
        std::string block = "[PROJECT]\r\n";
        while (block.size() < (1u << 20))
            block += "NAME = \"Widget Core\"\r\n";
        std::ofstream out(project, std::ios::binary);
        for (int i = 0; i < 200; ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        out << "[FILES]\r\n\"last.cif\" 1\r\n";
    }
    ASSERT_GT(fs::file_size(project), 200u << 20);
    folder.Write("last.cif", "REFNAME Last\n");
    const Opened opened = Open(project);
    EXPECT_EQ(Outline(opened.tree), "big.veb = " + project + "\n  Last = " + folder.text() + "last.cif\n");
}

TEST(HostileProject, ChainOfAHundredThousandPartsOpensClicksAndCopies)
{
    // c0 holds c1 and a leaf, c1 holds c2 and the leaf, and so on down to c99999.
    constexpr int kDepth = 100000;
    test::TempFolder folder;
    const fs::path proj = folder.path() / "proj";
    fs::create_directory(proj);
    std::string listing = "[PROJECT]\n[FILES]\nleaf 1\n";
    for (int i = 0; i < kDepth; ++i) {
        const std::string name = "c" + std::to_string(i);
        listing += name + " 1\n";
        std::string component = "REFNAME " + name + "\nCATEGORY " + (i == 0 ? "Driver" : "MODULEPART") + "\n";
        if (i + 1 < kDepth)
            component += "[PARTS]\nc" + std::to_string(i + 1) + "\nleaf\n";
        WriteFlat(proj / name, component);
    }
    WriteFlat(proj / "leaf", "REFNAME leaf\nCATEGORY MODULEPART\n");
    WriteFlat(proj / "p.veb", listing);

    Opened opened = Open((proj / "p.veb").string());
    ComponentTree& tree = opened.tree;
    ASSERT_EQ(tree.Count(), 2u * kDepth);
    const NodeId project = tree.GetFirstNode();
    NodeId deepest = project;
    for (int level = 0; level < kDepth; ++level)
        deepest = tree.FirstChild(deepest);
    ASSERT_EQ(tree.Text(deepest), "c" + std::to_string(kDepth - 1));
    const NodeId deepestLeaf = tree.NextSibling(deepest);
    ASSERT_NE(deepestLeaf, kNoNode);

    // Down the whole depth, then up it: unchecking the deepest leaf unchecks every
    // ancestor and nothing else.
    EXPECT_EQ(MouseFlip(tree, project).size(), tree.Count());
    EXPECT_EQ(MouseFlip(tree, deepestLeaf).size(), 1u + kDepth);
    EXPECT_FALSE(tree.IsChecked(project));
    EXPECT_TRUE(tree.IsChecked(deepest));

    // Back to nothing checked, then the deepest component alone: the walk goes through
    // every level to find it.
    MouseFlip(tree, project);
    MouseFlip(tree, project);
    MouseFlip(tree, deepest);
    std::vector<std::string> log;
    const std::string dest = folder.text() + "out";
    const CopySummary summary = CopyCheckedFiles(tree, dest, [&](std::string_view line) { log.emplace_back(line); });
    EXPECT_EQ(summary.copied, 1u);
    const std::string name = "c" + std::to_string(kDepth - 1);
    EXPECT_EQ(log, std::vector<std::string>{"Copy " + (proj / name).string() + " to " + dest + "/" + name});
    EXPECT_EQ(test::ReadText(dest + "/" + name), "REFNAME " + name + "\nCATEGORY MODULEPART\n");
    fs::remove_all(proj); // at once, rather than through the temporary folder's careful walk
}

// ---- Projects that fail to open -----------------------------------------------------

TEST(HostileProject, DiamondOfFortyEightLevelsStopsAndKeepsTheOldTree)
{
    // Every level holds the next one twice: 2^48 places, far past any memory.
    test::TempFolder folder;
    const std::string small = folder.Write("small.veb", "[PROJECT]\n[FILES]\nkeep 1\n");
    folder.Write("keep", "REFNAME Keep\n[FILES]\n\"k.c\"\n");
    std::string listing = "[PROJECT]\n[FILES]\n";
    for (int i = 0; i < 48; ++i) {
        const std::string name = "L" + std::to_string(i);
        listing += name + " 1\n";
        std::string component = "REFNAME " + name + "\nCATEGORY " + (i == 0 ? "Driver" : "MODULEPART") +
                                "\n[FILES]\n\"f.c\"\n";
        if (i + 1 < 48)
            component += "[PARTS]\nL" + std::to_string(i + 1) + "\nL" + std::to_string(i + 1) + "\n";
        folder.Write(name, component);
    }
    const std::string diamond = folder.Write("diamond.veb", listing);

    ComponentTree tree = Open(small).tree;
    const std::string before = Outline(tree);
    try {
        tree = Open(diamond).tree;
        FAIL() << "the diamond opened";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The project is too large to show: its tree would have more than 5000000 nodes.");
    }
    EXPECT_EQ(Outline(tree), before);
}

// Opens projectPath in a child process and returns the error the open ended with, so
// that an open that would never end fails the test instead of hanging the run.
std::string OpenErrorInChild(const std::string& projectPath)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        ::alarm(20);
        std::string message = "opened";
        try {
            Open(projectPath);
        } catch (const Error& error) {
            message = error.what();
        }
        const ssize_t written = ::write(pipeFds[1], message.data(), message.size());
        ::_exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string message;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return "the open was ended by signal " + std::to_string(WTERMSIG(status));
    return message;
}

TEST(HostileProject, ComponentThatIsNoFileStopsTheOpen)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a folder", [](const fs::path& path) { fs::create_directory(path); }, "Is a directory"},
        // Opening a pipe that nobody writes to would wait for ever.
        {"a named pipe", [](const fs::path& path) { ::mkfifo(path.c_str(), 0600); }, "Not a regular file"},
        // A device that never ends would be read until memory runs out.
        {"an endless device", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); },
         "Not a regular file"},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        const std::string project = folder.Write("p.veb", "[PROJECT]\n[FILES]\n\"comp\" 1\n");
        c.make(folder.path() / "comp");
        EXPECT_EQ(OpenErrorInChild(project), "Cannot open file \"" + folder.text() + "comp\". " + c.reason)
            << c.name;
    }
}

// ---- Failing disks and odd destinations ---------------------------------------------

// proj/p.veb lists Core.cif (sources Core/Em/x.c and Core/Em/sub/y.h) and Tail.cif
// (source Tail/t.c); every node is checked.
class HostileCopyTest : public testing::Test {
protected:
    void SetUp() override
    {
        project = folder.Write("proj/p.veb", "[PROJECT]\n[FILES]\n\"Core.cif\" 1\n\"Tail.cif\" 1\n");
        folder.Write("proj/Core.cif", "REFNAME Core\nLOCALROOT \"Core\\Em\"\n[FILES]\n\"x.c\"\n\"sub\\y.h\"\n");
        folder.Write("proj/Tail.cif", "REFNAME Tail\nLOCALROOT Tail\n[FILES]\n\"t.c\"\n");
        folder.Write("proj/Core/Em/x.c", "x source");
        folder.Write("proj/Core/Em/sub/y.h", "y header");
        folder.Write("proj/Tail/t.c", "t source");
        tree = Open(project).tree;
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
                log.emplace_back(line);
                if (onLine)
                    onLine(line);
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

TEST_F(HostileCopyTest, PlainFileWhereATargetFolderMustGo)
{
    folder.Write("out/Core/Em", "in the way");
    EXPECT_EQ(Copy(dest), ExpectedLog({"Core/Em/x.c", "Core/Em/sub/y.h"}));
    EXPECT_EQ(test::ReadText(dest + "/Core/Em"), "in the way");
}

TEST_F(HostileCopyTest, TargetThatIsAFolder)
{
    folder.Write("out/Core/Em/x.c/kept", "kept");
    EXPECT_EQ(Copy(dest), ExpectedLog({"Core/Em/x.c"}));
    EXPECT_EQ(test::ReadText(dest + "/Core/Em/x.c/kept"), "kept");
    EXPECT_EQ(Names(dest + "/Core/Em"), (std::vector<std::string>{"sub", "x.c"}));
}

TEST_F(HostileCopyTest, TargetThatIsASymlinkLeadingOutIsReplaced)
{
    const std::string outside = folder.Write("outside.c", "not to be touched");
    fs::create_directories(dest + "/Core/Em");
    fs::create_symlink(outside, dest + "/Core/Em/x.c");
    EXPECT_EQ(Copy(dest), ExpectedLog({}));
    EXPECT_EQ(test::ReadText(outside), "not to be touched");
    EXPECT_FALSE(fs::is_symlink(dest + "/Core/Em/x.c"));
    EXPECT_EQ(test::ReadText(dest + "/Core/Em/x.c"), "x source");
}

TEST_F(HostileCopyTest, SourceThatIsASymlinkGivesItsContents)
{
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

TEST_F(HostileCopyTest, SourceThatVanishesDuringTheWalk)
{
    // Another program removes y.h and Tail's sources while x.c is being copied.
    const auto vanish = [&](std::string_view line) {
        if (line.find("/x.c") != std::string_view::npos) {
            fs::remove(folder.text() + "proj/Core/Em/sub/y.h");
            fs::remove_all(folder.text() + "proj/Tail");
        }
    };
    EXPECT_EQ(Copy(dest, vanish), ExpectedLog({"Core/Em/sub/y.h", "Tail/t.c"}));
    EXPECT_EQ(Names(dest + "/Core/Em/sub"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dest + "/Tail/t.c"));
}

} // namespace
} // namespace tarnwick
