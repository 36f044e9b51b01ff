#include "tree/selection_file.h"

#include "reader/error.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarnwick {
namespace {

// P holds A (a1, "a/2" with x), "#B" (b1) and "%C": texts that need escapes in a file.
struct SelectionTree {
    SelectionTree()
    {
        P = tree.AddChild(kNoNode, "P.veb");
        A = tree.AddChild(P, "A");
        a1 = tree.AddChild(A, "a1");
        a2 = tree.AddChild(A, "a/2");
        x = tree.AddChild(a2, "x\ny");
        B = tree.AddChild(P, "#B");
        b1 = tree.AddChild(B, "b1");
        C = tree.AddChild(P, "%C");
    }
    std::string States() const
    {
        std::string states;
        tree.ForEachPreOrder([&](NodeId node) { states += tree.IsChecked(node) ? 'x' : '.'; });
        return states;
    }

    ComponentTree tree;
    NodeId P, A, a1, a2, x, B, b1, C;
};

TEST(SelectionFile, SavedSelectionLoadsIntoAFreshTreeWithTheSameStates)
{
    test::TempFolder folder;
    const std::string file = folder.text() + "selection.txt";
    SelectionTree saved;
    MouseFlip(saved.tree, saved.a2);
    MouseFlip(saved.tree, saved.b1);
    ASSERT_EQ(saved.States(), "...xxxx.");
    WriteSelectionFile(saved.tree, file);

    SelectionTree loaded;
    MouseFlip(loaded.tree, loaded.C); // a selection of its own, which the file replaces
    const std::vector<std::string> names = ReadSelectionFile(file);
    EXPECT_EQ(names, (std::vector<std::string>{"P.veb/A/a%2F2", "P.veb/A/a%2F2/x%0Ay", "P.veb/#B", "P.veb/#B/b1"}));
    const AppliedSelection applied = ApplySelection(loaded.tree, names);
    EXPECT_TRUE(applied.unmatched.empty());
    EXPECT_EQ(loaded.States(), saved.States());
    // Every node whose mark changed is reported for repainting: C lost its check, P its
    // partial mark stays, A gained one.
    for (const NodeId node : {loaded.C, loaded.A, loaded.a2, loaded.x, loaded.B, loaded.b1})
        EXPECT_NE(std::find(applied.changed.begin(), applied.changed.end(), node), applied.changed.end()) << node;
}

TEST(SelectionFile, NamesThatMatchNothingAreReturnedAndTheRestApplied)
{
    SelectionTree loaded;
    const AppliedSelection applied = ApplySelection(loaded.tree, {"P.veb/gone", "P.veb/%C", "Q.veb"});
    EXPECT_EQ(applied.unmatched, (std::vector<std::string>{"P.veb/gone", "Q.veb"}));
    EXPECT_EQ(loaded.States(), ".......x");
}

TEST(SelectionFile, ReadSkipsCommentsBlankLinesAndCarriageReturns)
{
    test::TempFolder folder;
    const std::string file = folder.Write("sel.txt", "# made by hand\r\n\r\nP.veb/A\r\n  \nP.veb/%23B");
    EXPECT_EQ(ReadSelectionFile(file), (std::vector<std::string>{"P.veb/A", "  ", "P.veb/%23B"}));
}

TEST(SelectionFile, UnreadableFilesAreErrors)
{
    test::TempFolder folder;
    const std::string longLine(kMaxSelectionLine + 1, 'a');
    const std::string tooLong = folder.Write("long.txt", "P.veb\n" + longLine);
    struct Case {
        std::string path;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {folder.text() + "none.txt", "cannot read " + folder.text() + "none.txt"},
             {folder.text(), "cannot read " + folder.text()},
             {tooLong, "line 2 of " + tooLong + " is longer than 1 MB"},
         }) {
        try {
            ReadSelectionFile(c.path);
            ADD_FAILURE() << c.path << " was read";
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

// A save that cannot finish leaves what was there before and no temporary file.
TEST(SelectionFile, FailedSaveKeepsTheOldFile)
{
    test::TempFolder folder;
    SelectionTree tree;
    MouseFlip(tree.tree, tree.C);
    const std::string occupied = folder.Write("taken/inner.txt", "kept");
    EXPECT_THROW(WriteSelectionFile(tree.tree, folder.text() + "taken"), Error);
    EXPECT_EQ(test::ReadText(occupied), "kept");
    EXPECT_THROW(WriteSelectionFile(tree.tree, folder.text() + "no/such/folder.txt"), Error);

    const std::string old = folder.Write("old.txt", "P.veb/A\n");
    WriteSelectionFile(tree.tree, old);
    EXPECT_EQ(test::ReadText(old), "P.veb/%25C\n");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"old.txt", "taken"}));
}

// A link put where the temporary file would go is not followed into another file.
TEST(SelectionFile, SaveNeverWritesThroughALinkAtItsTemporaryName)
{
    TARNWICK_SKIP_WITHOUT_SYMLINKS();
    test::TempFolder folder;
    SelectionTree tree;
    MouseFlip(tree.tree, tree.C);
    const std::string bystander = folder.Write("bystander.txt", "mine");
    std::filesystem::create_symlink(bystander, folder.text() + "sel.txt.tarnwick-new");
    WriteSelectionFile(tree.tree, folder.text() + "sel.txt");
    EXPECT_EQ(test::ReadText(folder.text() + "sel.txt"), "P.veb/%25C\n");
    EXPECT_EQ(test::ReadText(bystander), "mine");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.text() + "sel.txt.tarnwick-new"));
}

} // namespace
} // namespace tarnwick
