#include "reader/error.h"
#include "reader/tokens.h"
#include "tree/tree_builder.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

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

tCIFfile Component(std::string refName, std::string category, std::string localRoot,
                   std::vector<std::string> files, std::vector<int32_t> parts = {})
{
    tCIFfile component;
    component.FileName = "/p/" + StripQuotes(refName) + ".cif";
    component.RefName = std::move(refName);
    component.Category = std::move(category);
    component.LocalRoot = std::move(localRoot);
    for (auto& file : files)
        component.Files.push_back({std::move(file), ""});
    for (int32_t index : parts)
        component.Parts.push_back({"\"part\"", index});
    return component;
}

struct Built {
    ComponentTree tree;
    std::vector<std::string> log;
};

Built Build(const tCIFFiles& table, const TreeLimits& limits = {})
{
    Built built;
    built.tree = BuildTree(table, "/p/Main.veb", [&](std::string_view line) { built.log.emplace_back(line); },
                           limits);
    return built;
}

TEST(BuildTree, ShapeTextsAndPaths)
{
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
    EXPECT_TRUE(built.tree.Expanded(project));
    for (NodeId node = built.tree.NextPreOrder(project); node != kNoNode; node = built.tree.NextPreOrder(node))
        EXPECT_FALSE(built.tree.Expanded(node) || built.tree.IsChecked(node));
}

TEST(BuildTree, EmptyProjectIsTheProjectNodeAlone)
{
    const Built built = Build({});
    EXPECT_EQ(Outline(built.tree), "Main.veb = /p/Main.veb\n");
}

TEST(BuildTree, SharedComponentIsShownInEveryPlace)
{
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
    struct Case {
        const char* name;
        tCIFFiles table;
        std::string outline;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {"itself among its parts",
         {Component("A", "x", "", {"a"}, {0, 0})},
         "Main.veb = /p/Main.veb\n  A = /p/A.cif\n    a = /p/a\n    A = /p/A.cif\n    A = /p/A.cif\n",
         {"Not expanded again: A contains itself through its parts (/p/A.cif)"}},
        {"a loop through three",
         {Component("A", "x", "", {}, {1, 1}), Component("B", "modulepart", "", {}, {2, 2}),
          Component("C", "modulepart", "", {}, {0, 0})},
         "Main.veb = /p/Main.veb\n  A = /p/A.cif\n    B = /p/B.cif\n      C = /p/C.cif\n        A = /p/A.cif\n"
         "        A = /p/A.cif\n      C = /p/C.cif\n        A = /p/A.cif\n        A = /p/A.cif\n"
         "    B = /p/B.cif\n      C = /p/C.cif\n        A = /p/A.cif\n        A = /p/A.cif\n"
         "      C = /p/C.cif\n        A = /p/A.cif\n        A = /p/A.cif\n",
         {"Not expanded again: A contains itself through its parts (/p/A.cif)"}},
    };
    for (const Case& c : cases) {
        const Built built = Build(c.table);
        EXPECT_EQ(Outline(built.tree), c.outline) << c.name;
        EXPECT_EQ(built.log, c.log) << c.name;
    }
}

TEST(BuildTree, DeepChainNeedsNoCallStack)
{
    // Each component holds the next one and a leaf; the last holds nothing.
    const int depth = 100000;
    tCIFFiles table;
    for (int i = 0; i < depth; ++i)
        table.push_back(Component("C" + std::to_string(i), i == 0 ? "x" : "modulepart", "", {},
                                  i + 1 < depth ? std::vector<int32_t>{i + 1, depth} : std::vector<int32_t>{}));
    table.push_back(Component("Leaf", "modulepart", "", {}));
    const Built built = Build(table);
    EXPECT_EQ(built.tree.Count(), 2u * depth);
    NodeId deepest = built.tree.GetFirstNode();
    for (int level = 0; level < depth; ++level)
        deepest = built.tree.FirstChild(deepest);
    EXPECT_EQ(built.tree.Text(deepest), "C" + std::to_string(depth - 1));
}

TEST(BuildTree, TooLargeATreeStopsWithAnError)
{
    // A diamond: every level holds the next one twice, so the tree doubles per level.
    tCIFFiles table;
    for (int i = 0; i < 48; ++i)
        table.push_back(Component("L" + std::to_string(i), i == 0 ? "x" : "modulepart", "", {"f"},
                                  i + 1 < 48 ? std::vector<int32_t>{i + 1, i + 1} : std::vector<int32_t>{}));
    try {
        Build(table, TreeLimits{1000});
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The project is too large to show: its tree would have more than 1000 nodes.");
    }
}

} // namespace
} // namespace tarnwick
