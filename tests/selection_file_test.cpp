#include "tree/selection_file.h"

#include "reader/error.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

// The comment line every saved selection holds after its heading.
const std::string kLegend =
    "# + a node and all below it, = the node alone, > only going there; each from the node before, .. going up\n";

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
    // Whole checked branches take a line each, named from the line before.
    EXPECT_EQ(test::ReadText(file), std::string(kSelectionHeading) + "\n" + kLegend + "+ P.veb/A/a%2F2\n+ ../../#B\n");

    SelectionTree loaded;
    MouseFlip(loaded.tree, loaded.C); // a selection of its own, which the file replaces
    const SavedSelection read = ReadSelectionFile(file);
    EXPECT_TRUE(read.relative);
    EXPECT_EQ(read.lines, (std::vector<std::string>{"+ P.veb/A/a%2F2", "+ ../../#B"}));
    EXPECT_EQ(read.lineNumbers, (std::vector<size_t>{3, 4}));
    const AppliedSelection applied = ApplySelection(loaded.tree, read);
    EXPECT_TRUE(applied.unmatched.empty());
    EXPECT_EQ(loaded.States(), saved.States());
    // Every node whose mark changed is reported for repainting: C lost its check, P its
    // partial mark stays, A gained one.
    for (const NodeId node : {loaded.C, loaded.A, loaded.a2, loaded.x, loaded.B, loaded.b1})
        EXPECT_NE(std::find(applied.changed.begin(), applied.changed.end(), node), applied.changed.end()) << node;
}

// Files written before the heading existed: each line a NODE, clicked.
TEST(SelectionFile, TellsWhichTopNodeAFileStartsFrom)
{
    struct Case {
        bool relative;
        std::vector<std::string> lines;
        std::string top;
    };
    const Case cases[] = {
        {true, {"= P.veb/A", "+ ../%23B"}, "P.veb"},
        {true, {"+ Other%2Fname.veb[2]/A"}, "Other/name.veb"},
        {true, {"> P.veb/A", "= a1"}, "P.veb"},
        {false, {"Old.veb/A/a1", "P.veb/A"}, "Old.veb"},
        {false, {"%25C.veb"}, "%C.veb"},
        {true, {}, ""},
    };
    for (const Case& each : cases) {
        SavedSelection saved;
        saved.relative = each.relative;
        saved.lines = each.lines;
        EXPECT_EQ(SelectionTopText(saved), each.top) << (each.lines.empty() ? "" : each.lines.front());
    }
    // And of a selection held in memory: its own tree's.
    SelectionTree t;
    SetSubtree(t.tree, t.B, true);
    EXPECT_EQ(SelectionTopText(CurrentSelection(t.tree)), "P.veb");
}

TEST(SelectionFile, FileWithoutHeadingIsReadAsNodesClicked)
{
    test::TempFolder folder;
    const std::string file =
        folder.Write("old.txt", "# kept from an earlier version\r\nP.veb/A/a%2F2\r\nP.veb/%23B/b1\n\nP.veb/gone\n");
    const SavedSelection read = ReadSelectionFile(file);
    EXPECT_FALSE(read.relative);
    EXPECT_EQ(read.lines, (std::vector<std::string>{"P.veb/A/a%2F2", "P.veb/%23B/b1", "P.veb/gone"}));
    SelectionTree loaded;
    const AppliedSelection applied = ApplySelection(loaded.tree, read);
    // b1 alone checked, as a click on it checks B too; a2 with x below it.
    EXPECT_EQ(loaded.States(), "...xxxx.");
    EXPECT_EQ(applied.unmatched, std::vector<std::string>{"P.veb/gone"});
    EXPECT_EQ(applied.unmatchedLines, std::vector<size_t>{5});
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
    EXPECT_EQ(ReadSelectionFile(file).lines, (std::vector<std::string>{"P.veb/A", "  ", "P.veb/%23B"}));
    const std::string relative =
        folder.Write("rel.txt", std::string(kSelectionHeading) + "\r\n# by hand\r\n\r\n= P.veb\r\n+ A\n");
    const SavedSelection read = ReadSelectionFile(relative);
    EXPECT_TRUE(read.relative);
    EXPECT_EQ(read.lines, (std::vector<std::string>{"= P.veb", "+ A"}));
    EXPECT_EQ(read.lineNumbers, (std::vector<size_t>{4, 5}));
}

TEST(SelectionFile, UnreadableFilesAreErrors)
{
    test::TempFolder folder;
    const std::string longLine(kMaxSelectionLine + 1, 'a');
    const std::string tooLong = folder.Write("long.txt", "P.veb\n" + longLine);
    const std::string later = folder.Write("later.txt", "# tarnwick selection 3\n+ P.veb\n");
    struct Case {
        std::string path;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {folder.text() + "none.txt", "cannot read " + folder.text() + "none.txt"},
             {folder.text(), "cannot read " + folder.text()},
             {tooLong, "line 2 of " + tooLong + " is longer than 1 MB"},
             {later, "line 1 of " + later +
                         " starts a selection of a form this program does not read: " + "# tarnwick selection 3"},
         }) {
        try {
            ReadSelectionFile(c.path);
            ADD_FAILURE() << c.path << " was read";
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

// A file larger than any selection is refused as soon as that shows, so that a stream of
// short lines that never ends cannot fill the memory.
TEST(SelectionFile, FilesPastTheLimitsAreRefused)
{
    SelectionLimits limits;
    limits.maxBytes = 64;
    limits.maxLines = 3;
    const std::string tooLarge = " is larger than 64 bytes, more than any selection takes";
    const std::string tooManyLines = " has more than 3 lines naming nodes, more than any selection takes";
    struct Case {
        const char* name;
        std::string content;
        std::string error; // after the file's path; empty where the file is read
    };
    const std::vector<Case> cases = {
        {"as large as allowed", std::string(61, '#') + "\nA\n", ""},
        {"a byte larger", std::string(62, '#') + "\nA\n", tooLarge},
        {"as many names as allowed, comments and blank lines aside", "A\n# note\n\nB\n\n\nC\n", ""},
        {"a name more", "A\nB\nC\nD\n", tooManyLines},
        {"a name more, without a line break at the end", "A\nB\nC\nD", tooManyLines},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        const std::string file = folder.Write("selection.txt", c.content);
        std::string error;
        try {
            ReadSelectionFile(file, limits);
        } catch (const Error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error.empty() ? "" : file + c.error) << c.name;
    }
}

#ifndef _WIN32
// A pipe tells no size: its bytes and lines are counted as they come, and the reading ends
// at a limit while the writer would go on.
TEST(SelectionFile, EndlessPipeIsRefusedAtTheLimit)
{
    SelectionLimits limits;
    limits.maxBytes = size_t{1} << 20;
    limits.maxLines = 1000;
    struct Case {
        const char* name;
        std::string line;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"short lines", "x\n", " has more than 1000 lines naming nodes, more than any selection takes"},
        {"blank lines, which name nothing", "\n", " is larger than 1 MB, more than any selection takes"},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        const std::string pipe = folder.text() + "pipe";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        std::thread writer([&] {
            // Once the reader is gone, a write fails instead of ending the test program.
            sigset_t brokenPipe;
            sigemptyset(&brokenPipe);
            sigaddset(&brokenPipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
            std::string block;
            while (block.size() < (size_t{1} << 16))
                block += c.line;
            // Four times the limit, then the end: a reader that takes it all fails the
            // test instead of hanging it.
            const int fd = ::open(pipe.c_str(), O_WRONLY);
            for (size_t written = 0; written < 4 * limits.maxBytes; written += block.size())
                if (::write(fd, block.data(), block.size()) < 0)
                    break;
            ::close(fd);
        });
        std::string error;
        try {
            ReadSelectionFile(pipe, limits);
        } catch (const Error& e) {
            error = e.what();
        }
        writer.join();
        EXPECT_EQ(error, pipe + c.error) << c.name;
    }
}
#endif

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
    EXPECT_EQ(test::ReadText(old), std::string(kSelectionHeading) + "\n" + kLegend + "+ P.veb/%25C\n");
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
    EXPECT_EQ(test::ReadText(folder.text() + "sel.txt"),
              std::string(kSelectionHeading) + "\n" + kLegend + "+ P.veb/%25C\n");
    EXPECT_EQ(test::ReadText(bystander), "mine");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.text() + "sel.txt.tarnwick-new"));
}

// A tree with the names a saved selection must tell apart: two parts of one name, texts
// that look like the file's own syntax, an empty text, and a parent wide enough to be
// looked up through a table, whose children share names.
struct ReplayTree {
    ReplayTree()
    {
        const auto add = [&](NodeId parent, std::string_view text) {
            return nodes.push_back(tree.AddChild(parent, text)), nodes.back();
        };
        const NodeId P = add(kNoNode, "P.veb");
        const NodeId W = add(P, "W");
        add(W, "w.c");
        add(add(W, "T"), "t.c");
        add(add(W, "T"), "t.c");
        add(add(P, ".."), "d.c");
        add(P, "x[2]");
        add(add(P, ""), "");
        const NodeId wide = add(P, "Wide");
        for (int i = 0; i < 40; ++i)
            add(wide, "f" + std::to_string(i % 15));
    }
    std::string States() const
    {
        std::string states;
        tree.ForEachPreOrder([&](NodeId node) { states += tree.IsChecked(node) ? 'x' : '.'; });
        return states;
    }

    ComponentTree tree;
    std::vector<NodeId> nodes; // in the order added, which is pre-order here
};

// Node numbers of ReplayTree, by what they are.
enum ReplayNode : size_t { kP, kW, kWc, kT1, kT1c, kT2, kT2c, kDots, kDotsC, kX2, kEmpty, kEmptyChild, kWide, kF0 };

struct Action {
    enum Kind { Click, Space, CheckBranch, UncheckBranch } kind;
    size_t node;
};

struct ReplayCase {
    const char* name;
    std::vector<Action> actions;
};

void Perform(ReplayTree& t, const Action& action)
{
    const NodeId node = t.nodes[action.node];
    switch (action.kind) {
    case Action::Click:
        MouseFlip(t.tree, node);
        break;
    case Action::Space:
        KeyboardFlip(t.tree, node);
        break;
    case Action::CheckBranch:
        SetBranch(t.tree, node, true);
        break;
    case Action::UncheckBranch:
        SetBranch(t.tree, node, false);
        break;
    }
}

const std::vector<ReplayCase> kReplayCases = {
    {"nothing checked", {}},
    {"a click on a leaf", {{Action::Click, kWc}}},
    {"a click on the second of two parts of one name", {{Action::Click, kT2}}},
    {"the space bar on a node over unchecked children", {{Action::Space, kW}}},
    {"the space bar, then a click below it", {{Action::Space, kW}, {Action::Click, kT1c}}},
    {"a checked branch with one leaf unchecked by the space bar", {{Action::Click, kP}, {Action::Space, kT2c}}},
    {"the space bar unchecking a parent over checked children", {{Action::Click, kW}, {Action::Space, kW}}},
    {"branch items", {{Action::CheckBranch, kP}, {Action::UncheckBranch, kW}, {Action::CheckBranch, kT1}}},
    {"texts that look like syntax",
     {{Action::Space, kDots}, {Action::Click, kX2}, {Action::Space, kEmpty}, {Action::Click, kEmptyChild}}},
    {"children of a wide parent that share names",
     {{Action::Click, kF0 + 1},
      {Action::Click, kF0 + 16},
      {Action::Space, kF0 + 31},
      {Action::Space, kWide},
      {Action::Click, kF0 + 39}}},
    {"everything", {{Action::Click, kP}}},
    {"everything but the project node", {{Action::Click, kP}, {Action::Space, kP}}},
};

// Whatever made the states, a saved selection gives them back node by node, into a tree
// whose own selection it replaces, and added to an empty one.
TEST(SelectionFile, SavedStatesReplayExactly)
{
    test::TempFolder folder;
    const std::string file = folder.text() + "selection.txt";
    for (const ReplayCase& c : kReplayCases) {
        ReplayTree saved;
        for (const Action& action : c.actions)
            Perform(saved, action);
        WriteSelectionFile(saved.tree, file);
        const SavedSelection read = ReadSelectionFile(file);

        ReplayTree replaced;
        MouseFlip(replaced.tree, replaced.nodes[kT1]);
        KeyboardFlip(replaced.tree, replaced.nodes[kWide]);
        const AppliedSelection applied = ApplySelection(replaced.tree, read);
        EXPECT_EQ(replaced.States(), saved.States()) << c.name << "\n" << test::ReadText(file);
        EXPECT_TRUE(applied.unmatched.empty()) << c.name;

        ReplayTree added;
        AddSelection(added.tree, read);
        EXPECT_EQ(added.States(), saved.States()) << c.name;
    }
}

// What a person may write: paths from the line before, ".." anywhere, ">" to move only,
// counts of same-named children; and lines that match nothing, after which the next
// lines are still read from where the unmatched one would have led.
TEST(SelectionFile, HandWrittenLines)
{
    struct Case {
        const char* name;
        std::string body;
        std::string states;
        std::vector<size_t> unmatchedLines;
    };
    // Pre-order: P W w.c T t.c T t.c .. d.c x[2] "" "" Wide f0..f14 f0..f14 f0..f9
    const std::string none(14 + 39, '.');
    const auto with = [&](std::initializer_list<size_t> checked) {
        std::string states = none;
        for (const size_t node : checked)
            states[node] = 'x';
        return states;
    };
    const std::vector<Case> cases = {
        {"one path from the top", "+ P.veb/W/T[2]\n", with({kT2, kT2c}), {}},
        {"siblings and cousins",
         "= P.veb/W/T\n= ../T[2]/t.c\n+ ../../../%2E%2E\n",
         with({kT1, kT2c, kDots, kDotsC}),
         {}},
        {"moving without checking", "> P.veb/W\n= w.c\n", with({kWc}), {}},
        {"a '..' inside a path", "= P.veb/W/../x%5B2]\n", with({kX2}), {}},
        {"empty texts, one line trimmed by an editor", "> P.veb\n=\n= \n=  \n", with({kEmpty, kEmptyChild}), {6}},
        {"a missing node does not lose the lines after it",
         "= P.veb/W/gone/deeper\n= ../../w.c\n= ../gone\n= ../T[3]\n= ../T[0]\n= ../T[2]\n",
         with({kWc, kT2}),
         {3, 5, 6, 7}},
        {"a count on a wide parent", "= P.veb/Wide/f3[3]\n= ../f14[2]\n= ../f14[3]\n", with({kF0 + 33, kF0 + 29}), {5}},
        {"climbing above the top; the next line goes on from where it led", "= ../P.veb\n= W\n", with({kW}), {3}},
        {"lines without a mark", "P.veb\n+P.veb\n* P.veb\n", none, {3, 4, 5}},
    };
    test::TempFolder folder;
    for (const Case& c : cases) {
        const std::string file = folder.Write("hand.txt", std::string(kSelectionHeading) + "\n# by hand\n" + c.body);
        ReplayTree t;
        const AppliedSelection applied = ApplySelection(t.tree, ReadSelectionFile(file));
        EXPECT_EQ(t.States(), c.states) << c.name;
        EXPECT_EQ(applied.unmatchedLines, c.unmatchedLines) << c.name;
    }
}

// A chain of parts, each one level deeper: the saved size follows the number of nodes
// named and their texts, not their depth, which a full name per line would square.
TEST(SelectionFile, DeepChainSavesInSizeLinearInItsNodes)
{
    constexpr size_t kDepth = 4000;
    const std::string text = "Chain.Part"; // the leaves' texts are no longer
    ComponentTree tree;
    std::vector<NodeId> chain;
    std::vector<NodeId> leaves;
    for (NodeId node = kNoNode; chain.size() < kDepth;) {
        node = tree.AddChild(node, text);
        chain.push_back(node);
        leaves.push_back(tree.AddChild(node, "part.c"));
    }
    // One line per node, mixed: every chain node alone, every third leaf as well.
    for (size_t i = 0; i < kDepth; ++i) {
        KeyboardFlip(tree, chain[i]);
        if (i % 3 == 0)
            KeyboardFlip(tree, leaves[i]);
    }
    test::TempFolder folder;
    const std::string file = folder.text() + "chain.txt";
    WriteSelectionFile(tree, file);
    const size_t named = kDepth + (kDepth + 2) / 3;
    const size_t size = std::filesystem::file_size(file);
    EXPECT_LT(size, 2 * named * (text.size() + 8)) << size;

    ComponentTree replayed;
    for (NodeId node = kNoNode; node == kNoNode || replayed.Count() < tree.Count();) {
        node = replayed.AddChild(node, text);
        replayed.AddChild(node, "part.c");
    }
    ApplySelection(replayed, ReadSelectionFile(file));
    for (NodeId node = 0; node < tree.Count(); ++node)
        EXPECT_EQ(replayed.IsChecked(node), tree.IsChecked(node)) << node;
}

// A deep node's path from the top may be longer than a line may be: the writer cuts it
// into lines that only move, each short enough to be read back.
TEST(SelectionFile, PathLongerThanALineIsCutIntoLinesThatReadBack)
{
    const std::string text(1000, 'p');
    ComponentTree tree;
    NodeId node = kNoNode;
    for (size_t depth = 0; depth < 1500; ++depth)
        node = tree.AddChild(node, text);
    KeyboardFlip(tree, node); // the deepest alone: its path runs through every node
    test::TempFolder folder;
    const std::string file = folder.text() + "long.txt";
    WriteSelectionFile(tree, file);
    const SavedSelection read = ReadSelectionFile(file);
    ASSERT_GT(read.lines.size(), 1u);
    EXPECT_EQ(read.lines.back().substr(0, 2), "+ "); // a leaf is its whole branch
    for (const std::string& line : read.lines)
        EXPECT_LE(line.size(), kMaxSelectionLine);
    // What kMaxSelectionLines allows for: a line that only moves for every cut length.
    EXPECT_LE(read.lines.size() - 1, std::filesystem::file_size(file) / kSelectionCutLength);

    ComponentTree replayed;
    for (NodeId up = kNoNode; replayed.Count() < tree.Count();)
        up = replayed.AddChild(up, text);
    EXPECT_TRUE(ApplySelection(replayed, read).unmatched.empty());
    for (NodeId n = 0; n < tree.Count(); ++n)
        EXPECT_EQ(replayed.IsChecked(n), tree.IsChecked(n)) << n;
}

} // namespace
} // namespace tarnwick
