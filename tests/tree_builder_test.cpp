/*
 * Checks the component tree built from a table of components: its shape, texts and paths, and how
 * it copes with shared parts, loops, great depth and runaway size. The BuildTree tests make their
 * tables in memory with Component and run them through Build, which gathers the tree, the log
 * lines and the reported cycles. The OpenProject tests write real project files and go through the
 * reader as well, and the slow one carries on through clicking and copying. Expected shapes are
 * mostly compared as Outline text, with very deep trees walked node by node instead.
 */
#include "copy/copy_checked.h"
#include "reader/error.h"
#include "reader/tokens.h"
#include "test_files.h"
#include "tree/check_propagation.h"
#include "tree/tree_builder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using test::Outline;

// Makes one table entry as the reader might leave it, quotes in names included. parts holds
// zero-based indexes into the table the entry will be put in, so the order of entries in a test's
// table matters.
tCIFfile Component(std::string refName, std::string category, std::string localRoot, std::vector<std::string> files,
                   std::vector<int32_t> parts = {})
{
    tCIFfile component;
    // This must come before refName is moved from in the next line, or the file name would be
    // built from a moved-from string. Quotes are stripped for the path but kept in RefName:
    // "\"Board\"" gives /p/Board.cif.
    component.FileName = "/p/" + StripQuotes(refName) + ".cif";
    component.RefName = std::move(refName);
    component.Category = std::move(category);
    component.LocalRoot = std::move(localRoot);
    for (auto& file : files)
        component.Files.push_back({std::move(file), ""});
    // The parts share one made-up name on purpose: the tree's texts come from the component the
    // index leads to, so "part" must never show up in an outline.
    for (int32_t index : parts)
        component.Parts.push_back({"\"part\"", index});
    return component;
}

// What one build gave. cycles holds table indexes in the order they were reported, not node ids.
struct Built {
    ComponentTree tree;
    std::vector<std::string> log;
    std::vector<size_t> cycles;
};

// Default limits suit small tables; a test of the size limit passes its own. Errors thrown by
// BuildTree go through to the test.
Built Build(const tCIFFiles& table, const TreeLimits& limits = {})
{
    Built built;
    built.tree = BuildTree(
        table, "/p/Main.veb", [&](std::string_view line) { built.log.emplace_back(line); }, limits,
        [&](size_t component) { built.cycles.push_back(component); });
    return built;
}

TEST(BuildTree, ShapeTextsAndPaths)
{
    // Board and Quoted stand directly below the project, while Timer and Clock show up as parts
    // alone, since their category is MODULEPART in some letter case. File paths join the project's
    // folder, the local root and the file: "/p/" + "Src/Board/" + "inc/b.h". The node's text keeps
    // the backslash as written. Files come before parts.
    const tCIFFiles table = {
        Component("\"Board\"", "Driver", "Src\\Board\\", {"\"a.c\"", "\"inc\\b.h\""}, {1, 2}),
        Component("\"Timer\"", "modulepart", "Src\\", {"\"t.c\""}),
        Component("Clock", "MODULEPART", "", {"c.c"}, {1}), // a single part is shown as any other
        Component("Quoted", "\"MODULEPART\"", "", {}),      // quoted category is not MODULEPART
    };
    const Built built = Build(table);
    EXPECT_EQ(Outline(built.tree), "Main.veb = /p/Main.veb\n"
                                   "  Board = /p/Board.cif\n"
                                   "    a.c = /p/Src/Board/a.c\n"
                                   "    inc\\b.h = /p/Src/Board/inc/b.h\n"
                                   "    Timer = /p/Timer.cif\n"
                                   "      t.c = /p/Src/t.c\n"
                                   "    Clock = /p/Clock.cif\n"
                                   "      c.c = /p/c.c\n"
                                   "      Timer = /p/Timer.cif\n"
                                   "        t.c = /p/Src/t.c\n"
                                   "  Quoted = /p/Quoted.cif\n");
    EXPECT_TRUE(built.log.empty());
    const NodeId project = built.tree.GetFirstNode();
    // A fresh tree shows the project opened one level, with everything below it closed and
    // unchecked.
    EXPECT_TRUE(built.tree.Expanded(project));
    for (NodeId node = built.tree.NextPreOrder(project); node != kNoNode; node = built.tree.NextPreOrder(node))
        EXPECT_FALSE(built.tree.Expanded(node) || built.tree.IsChecked(node));
}

TEST(BuildTree, EmptyProjectIsTheProjectNodeAlone)
{
    // An empty table is no error: no component nodes, no log lines needed, just the root.
    const Built built = Build({});
    EXPECT_EQ(Outline(built.tree), "Main.veb = /p/Main.veb\n");
}

TEST(BuildTree, SharedComponentIsShownInEveryPlace)
{
    // B is not a MODULEPART, so it stands at the top level besides being listed twice by A. That
    // makes three places, each with its own B node and its own file node; repeats within one
    // parent are not merged.
    const tCIFFiles table = {
        Component("A", "x", "", {"a"}, {1, 1}),
        Component("B", "x", "", {"b"}),
    };
    EXPECT_EQ(Outline(Build(table).tree), "Main.veb = /p/Main.veb\n"
                                          "  A = /p/A.cif\n"
                                          "    a = /p/a\n"
                                          "    B = /p/B.cif\n"
                                          "      b = /p/b\n"
                                          "    B = /p/B.cif\n"
                                          "      b = /p/b\n"
                                          "  B = /p/B.cif\n"
                                          "    b = /p/b\n");
}

TEST(BuildTree, CyclesStopAtTheComponentMetAgain)
{
    // outline shows where expansion stops, log holds the messages, and cycles the table indexes of
    // the components met again, in the same order as the messages.
    struct Case {
        const char* name;
        tCIFFiles table;
        std::string outline;
        std::vector<std::string> log;
        std::vector<size_t> cycles;
    };
    // A component met again below itself still gets a node, but without its files or parts. Parts
    // are listed twice to show that a loop is reported once per component and not per place: in
    // the loop through three, A is met again in 2 x 2 x 2 = 8 places yet gives one line. In the
    // two loops, M lists entry 2 before entry 1, so the reports follow the walk, {2, 1}, and not
    // the table.
    const std::vector<Case> cases = {
        {"itself among its parts",
         {Component("A", "x", "", {"a"}, {0, 0})},
         "Main.veb = /p/Main.veb\n  A = /p/A.cif\n    a = /p/a\n    A = /p/A.cif\n    A = /p/A.cif\n",
         {"Not expanded again: A contains itself through its parts (/p/A.cif)"},
         {0}},
        {"a loop through three",
         {Component("A", "x", "", {}, {1, 1}), Component("B", "modulepart", "", {}, {2, 2}),
          Component("C", "modulepart", "", {}, {0, 0})},
         "Main.veb = /p/Main.veb\n  A = /p/A.cif\n    B = /p/B.cif\n      C = /p/C.cif\n        A = /p/A.cif\n"
         "        A = /p/A.cif\n      C = /p/C.cif\n        A = /p/A.cif\n        A = /p/A.cif\n"
         "    B = /p/B.cif\n      C = /p/C.cif\n        A = /p/A.cif\n        A = /p/A.cif\n"
         "      C = /p/C.cif\n        A = /p/A.cif\n        A = /p/A.cif\n",
         {"Not expanded again: A contains itself through its parts (/p/A.cif)"},
         {0}},
        {"two loops, the later one met first",
         {Component("M", "x", "", {}, {2, 1}), Component("B", "modulepart", "", {}, {1, 1}),
          Component("C", "modulepart", "", {}, {2, 2})},
         "Main.veb = /p/Main.veb\n  M = /p/M.cif\n    C = /p/C.cif\n      C = /p/C.cif\n      C = /p/C.cif\n"
         "    B = /p/B.cif\n      B = /p/B.cif\n      B = /p/B.cif\n",
         {"Not expanded again: C contains itself through its parts (/p/C.cif)",
          "Not expanded again: B contains itself through its parts (/p/B.cif)"},
         {2, 1}},
        {"no loop",
         {Component("A", "x", "", {}, {1, 1}), Component("B", "modulepart", "", {})},
         "Main.veb = /p/Main.veb\n  A = /p/A.cif\n    B = /p/B.cif\n    B = /p/B.cif\n",
         {},
         {}},
    };
    for (const Case& c : cases) {
        const Built built = Build(c.table);
        EXPECT_EQ(Outline(built.tree), c.outline) << c.name;
        EXPECT_EQ(built.log, c.log) << c.name;
        EXPECT_EQ(built.cycles, c.cycles) << c.name;
    }
}

TEST(BuildTree, EntriesThatShareARecordAreShownAsCopiesWouldBe)
{
    // Entries 0 and 2 are equal but separate records here; the table below makes the same three
    // entries from two records.
    const tCIFFiles copies = {
        Component("A", "x", "Src\\", {"a"}, {1, 1}),
        Component("B", "modulepart", "", {"b"}),
        Component("A", "x", "Src\\", {"a"}, {1, 1}),
    };
    tCIFFiles shared = {copies[0], copies[1]};
    shared.push_back_shared(0);
    // Without this the comparison could pass on a table that had quietly made a copy, and sharing
    // would go untested.
    ASSERT_EQ(&shared[2], &shared[0]);
    const Built fromCopies = Build(copies);
    const Built fromShared = Build(shared);
    EXPECT_EQ(Outline(fromShared.tree), Outline(fromCopies.tree));
    EXPECT_EQ(fromShared.log, fromCopies.log);
}

TEST(BuildTree, DeepChainNeedsNoCallStack)
{
    // Each component holds the next one and a leaf; the last holds nothing.
    const int depth = 100000;
    // The next component comes first among the parts, so following first children leads down the
    // chain. The leaf is added after the loop and so has index depth. Only C0 is not a MODULEPART,
    // which keeps the top level to one component.
    tCIFFiles table;
    for (int i = 0; i < depth; ++i)
        table.push_back(Component("C" + std::to_string(i), i == 0 ? "x" : "modulepart", "", {},
                                  i + 1 < depth ? std::vector<int32_t>{i + 1, depth} : std::vector<int32_t>{}));
    table.push_back(Component("Leaf", "modulepart", "", {}));
    const Built built = Build(table);
    // The project, 100000 chain components and 99999 leaves, as the last component holds none:
    // 200000 nodes.
    EXPECT_EQ(built.tree.Count(), 2u * depth);
    NodeId deepest = built.tree.GetFirstNode();
    // The first step goes from the project to C0, so after depth steps the walk stands on the last
    // component.
    for (int level = 0; level < depth; ++level)
        deepest = built.tree.FirstChild(deepest);
    EXPECT_EQ(built.tree.Text(deepest), "C" + std::to_string(depth - 1));
}

TEST(BuildTree, TooLargeATreeStopsWithAnError)
{
    // A diamond: every level holds the next one twice, so the tree doubles per level.
    tCIFFiles table;
    // Each component brings its own node and one file node. L0 to L8 alone would need 1 + 2 x 511
    // = 1023 nodes, past the limit of 1000, so the build has to give up long before the table's 48
    // levels are laid out.
    for (int i = 0; i < 48; ++i)
        table.push_back(Component("L" + std::to_string(i), i == 0 ? "x" : "modulepart", "", {"f"},
                                  i + 1 < 48 ? std::vector<int32_t>{i + 1, i + 1} : std::vector<int32_t>{}));
    try {
        // The limit is counted in nodes of the tree, not table entries, of which there are just
        // 48.
        Build(table, TreeLimits{1000});
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The project is too large to show: its tree would have more than 1000 nodes.");
    }
}

TEST(OpenProject, UnmatchedPartIsLeftOutAndNamedInTheLog)
{
    // A's second part names nothing. Were it taken for table entry 0, A itself would show
    // up below A, and checking A would copy whatever entry 0 holds.
    test::TempFolder folder;
    // Neither component names a category, so both stand at the top level, and B appears a second
    // time below A through the part that does match.
    const std::string project = folder.Write("p.veb", "[PROJECT]\n[FILES]\na 1\nb 1\n");
    folder.Write("a", "REFNAME A\n[FILES]\n\"a.c\"\n[PARTS]\nB\nNowhere\n");
    folder.Write("b", "REFNAME B\n");
    const test::Opened opened = test::Open(project);
    const std::string p = folder.text();
    EXPECT_EQ(Outline(opened.tree), "p.veb = " + p +
                                        "p.veb\n"
                                        "  A = " +
                                        p +
                                        "a\n"
                                        "    a.c = " +
                                        p +
                                        "a.c\n"
                                        "    B = " +
                                        p +
                                        "b\n"
                                        "  B = " +
                                        p + "b\n");
    // Just the last log line is compared, so lines logged earlier in the open do not matter here.
    EXPECT_EQ(opened.log.back(), "Part \"Nowhere\" of A names no component (" + p + "a)");
}

TEST(OpenProject, ComponentWithoutReferenceNameHasAnEmptyText)
{
    // The node's empty text once made the path's bytes be copied from a null pointer.
    test::TempFolder folder;
    const std::string project = folder.Write("p.veb", "[PROJECT]\n[FILES]\n\"Sub\\c.cif\" 1\n");
    folder.Write("Sub/c.cif", "CATEGORY Driver\n[FILES]\n\"c.c\"\n");
    // The node's line is two spaces of depth, no text, then " = ", hence the three spaces. c.c
    // lies directly in the project's folder and not in Sub: without a local root, file paths start
    // from the project file's folder, not the component file's.
    EXPECT_EQ(Outline(test::Open(project).tree), "p.veb = " + project +
                                                     "\n"
                                                     "   = " +
                                                     folder.text() +
                                                     "Sub/c.cif\n"
                                                     "    c.c = " +
                                                     folder.text() + "c.c\n");
}

TEST(OpenProject, DiamondOfFortyEightLevelsStopsAndKeepsTheOldTree)
{
    // Every level holds the next one twice: 2^48 places, far past any memory.
    test::TempFolder folder;
    const std::string small = folder.Write("small.veb", "[PROJECT]\n[FILES]\nkeep 1\n");
    folder.Write("keep", "REFNAME Keep\n[FILES]\n\"k.c\"\n");
    std::string listing = "[PROJECT]\n[FILES]\n";
    // Each level is written and listed once, so the files stay few; the doubling comes from naming
    // the next level twice under [PARTS].
    for (int i = 0; i < 48; ++i) {
        const std::string name = "L" + std::to_string(i);
        listing += name + " 1\n";
        std::string component =
            "REFNAME " + name + "\nCATEGORY " + (i == 0 ? "Driver" : "MODULEPART") + "\n[FILES]\n\"f.c\"\n";
        if (i + 1 < 48)
            component += "[PARTS]\nL" + std::to_string(i + 1) + "\nL" + std::to_string(i + 1) + "\n";
        folder.Write(name, component);
    }
    const std::string diamond = folder.Write("diamond.veb", listing);

    ComponentTree tree = test::Open(small).tree;
    const std::string before = Outline(tree);
    try {
        // Open has to return before the assignment starts, so an error leaves tree as it was.
        // Opening into the old tree in place would break this.
        tree = test::Open(diamond).tree;
        FAIL() << "the diamond opened";
    } catch (const Error& error) {
        // The number is the limit that applies when a project is opened without giving one.
        EXPECT_EQ(std::string(error.what()),
                  "The project is too large to show: its tree would have more than 5000000 nodes.");
    }
    EXPECT_EQ(Outline(tree), before);
}

// Writes one of many small files, with no folder checks and no stream to set up.
void WriteFlat(const fs::path& path, std::string_view content)
{
#ifdef _WIN32
    std::ofstream file(path, std::ios::binary);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    EXPECT_TRUE(file.good()) << path;
#else
    // ASSERT leaves just this function, not the test that called it, so the caller goes on to the
    // next file after a failure.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    // A short write counts as a failure too, as the number of bytes written must equal the
    // content's size.
    EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size())) << path;
    ::close(fd);
#endif
}

// Run apart from the quick cases: ctest -LE slow leaves it out.
TEST(OpenProjectSlow, ChainOfAHundredThousandPartsOpensClicksAndCopies)
{
    // c0 holds c1 and a leaf, c1 holds c2 and the leaf, and so on down to c99999.
    constexpr int kDepth = 100000;
    test::TempFolder folder;
    const fs::path proj = folder.path() / "proj";
    fs::create_directory(proj);
    // The leaf is listed first, yet as a MODULEPART it gets no place at the top level; c0 is the
    // one component there.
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

    ComponentTree tree = test::Open((proj / "p.veb").string()).tree;
    // The same sum as for the chain built in memory: project, kDepth components and kDepth - 1
    // leaves. The steps below rely on this shape, so a mismatch ends the test.
    ASSERT_EQ(tree.Count(), 2u * kDepth);
    const NodeId project = tree.GetFirstNode();
    NodeId deepest = project;
    for (int level = 0; level < kDepth; ++level)
        deepest = tree.FirstChild(deepest);
    ASSERT_EQ(tree.Text(deepest), "c" + std::to_string(kDepth - 1));
    // The leaf is listed after the next component, so it is the sibling right after c99999, both
    // held by c99998.
    const NodeId deepestLeaf = tree.NextSibling(deepest);
    ASSERT_NE(deepestLeaf, kNoNode);

    // Down the whole depth, then up it: unchecking the deepest leaf unchecks every
    // ancestor and nothing else.
    EXPECT_EQ(MouseFlip(tree, project).size(), tree.Count());
    // The leaf itself, the 99999 components c0 to c99998 above it, and the project: 1 + 100000
    // changed nodes.
    EXPECT_EQ(MouseFlip(tree, deepestLeaf).size(), 1u + kDepth);
    EXPECT_FALSE(tree.IsChecked(project));
    EXPECT_TRUE(tree.IsChecked(deepest));

    // Back to nothing checked, then the deepest component alone: the walk goes through
    // every level to find it.
    MouseFlip(tree, project);
    // The project is unchecked after the leaf was cleared, so the flip above checks the whole tree
    // and this second one clears it. A single flip would leave everything checked.
    MouseFlip(tree, project);
    MouseFlip(tree, deepest);
    std::vector<std::string> log;
    const std::string dest = folder.text() + "out";
    const CopySummary summary = CopyCheckedFiles(tree, dest, [&](std::string_view line) { log.emplace_back(line); });
    // A component's own file is copied when its node is checked, so one checked component without
    // files of its own gives one file.
    EXPECT_EQ(test::CopiedOrUpToDate(summary.counts), 1u);
    const std::string name = "c" + std::to_string(kDepth - 1);
    // Comparing the whole log also proves that nothing was copied or reported for the unchecked
    // levels above. The file lands directly in dest, without the project's folder name.
    EXPECT_EQ(log, std::vector<std::string>{"Copy " + (proj / name).string() + " to " + dest + "/" + name});
    // The last component was written without [PARTS], so its text is these two lines alone.
    EXPECT_EQ(test::ReadText(dest + "/" + name), "REFNAME " + name + "\nCATEGORY MODULEPART\n");
    fs::remove_all(proj); // at once, rather than through the temporary folder's careful walk
}

} // namespace
} // namespace tarnwick
