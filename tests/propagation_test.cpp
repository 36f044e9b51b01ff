#include "tree/check_propagation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tarnwick {
namespace {

// The checked nodes' texts in tree order.
std::string CheckedNames(const ComponentTree& tree)
{
    std::string names;
    tree.ForEachPreOrder([&](NodeId node) {
        if (tree.IsChecked(node))
            names += (names.empty() ? "" : " ") + std::string(tree.Text(node));
    });
    return names;
}

// R with A (a1, a2) and B (b1).
class PropagationTest : public testing::Test {
protected:
    PropagationTest()
    {
        for (const auto& [name, parent] : std::vector<std::pair<std::string, std::string>>{
                 {"R", ""}, {"A", "R"}, {"a1", "A"}, {"a2", "A"}, {"B", "R"}, {"b1", "B"}})
            ids[name] = tree.AddChild(parent.empty() ? kNoNode : ids[parent], name);
    }

    std::string Checked() const { return CheckedNames(tree); }

    CheckWrites Click(const std::string& name) { return MouseFlip(tree, ids.at(name)); }
    CheckWrites Space(const std::string& name) { return KeyboardFlip(tree, ids.at(name)); }

    ComponentTree tree;
    std::map<std::string, NodeId> ids;
};

TEST_F(PropagationTest, WorkedExample)
{
    Click("a1");
    EXPECT_EQ(Checked(), "a1");
    Click("a2");
    EXPECT_EQ(Checked(), "A a1 a2");
    Click("B");
    EXPECT_EQ(Checked(), "R A a1 a2 B b1");
    Click("a1");
    EXPECT_EQ(Checked(), "a2 B b1");
}

TEST_F(PropagationTest, RootChecksAllAndAnyUncheckClearsTheAncestors)
{
    Click("R");
    EXPECT_EQ(Checked(), "R A a1 a2 B b1");
    Click("b1");
    EXPECT_EQ(Checked(), "A a1 a2");
}

TEST_F(PropagationTest, SpaceFlipsOneNodeOnly)
{
    Space("A");
    EXPECT_EQ(Checked(), "A");
    Space("A");
    EXPECT_EQ(Checked(), "");
}

TEST_F(PropagationTest, ClickAfterSpaceBrokeTheRule)
{
    struct Case {
        const char* name;
        std::vector<std::string> spaces;
        std::string click;
        std::string checked;
    };
    const std::vector<Case> cases = {
        // B checked alone, then completing R checks R's whole subtree, b1 included.
        {"completing the root rechecks everything", {"B"}, "A", "R A a1 a2 B b1"},
        // A already checked with a1 unchecked: checking a2 looks no further than A.
        {"checked parent stops the climb", {"A"}, "a2", "A a2"},
        // R checked while A keeps an unchecked child: A written unchecked, R unchecked too.
        {"unchecked parent unchecks checked ancestors", {"R"}, "a1", "a1"},
    };
    for (const Case& c : cases) {
        for (const char* name : {"R", "A", "a1", "a2", "B", "b1"})
            tree.SetChecked(ids[name], false);
        for (const std::string& name : c.spaces)
            Space(name);
        Click(c.click);
        EXPECT_EQ(Checked(), c.checked) << c.name;
    }
}

// Check and Uncheck this branch: what a click leaves when it gives the box that state,
// also where the box holds that state already over a branch the space bar left mixed.
TEST_F(PropagationTest, SetBranchLeavesTheBranchWhole)
{
    struct Case {
        const char* name;
        std::vector<std::string> spaces;
        std::string node;
        bool checked;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"unchecked leaf completes its parent", {"a1"}, "a2", true, "A a1 a2"},
        {"checked node over unchecked children checks them", {"A"}, "A", true, "A a1 a2"},
        {"checked node completing the root", {"A", "B", "b1"}, "A", true, "R A a1 a2 B b1"},
        {"unchecked node over checked children unchecks them", {"a1", "a2"}, "A", false, ""},
        {"unchecking a leaf clears its checked ancestors", {"R", "A", "a2"}, "a2", false, ""},
        {"a branch already whole is left as it is", {"B", "b1"}, "B", true, "B b1"},
    };
    for (const Case& c : cases) {
        for (const auto& [name, node] : ids)
            tree.SetChecked(node, false);
        for (const std::string& name : c.spaces)
            Space(name);
        SetBranch(tree, ids.at(c.node), c.checked);
        EXPECT_EQ(Checked(), c.result) << c.name;
    }
}

TEST_F(PropagationTest, ReportsEveryNodeWrittenAndEveryMarkChanged)
{
    const auto reported = [](CheckWrites writes) {
        std::sort(writes.begin(), writes.end());
        writes.erase(std::unique(writes.begin(), writes.end()), writes.end());
        return writes;
    };
    const auto sorted = [](CheckWrites nodes) {
        std::sort(nodes.begin(), nodes.end());
        return nodes;
    };
    // A is written though it stays unchecked; R gains a checked node below.
    EXPECT_EQ(reported(Click("a2")), sorted({ids["R"], ids["A"], ids["a2"]}));
    // A checked, a2 written again, R stays unchecked and already had a checked node below.
    EXPECT_EQ(reported(Click("a1")), sorted({ids["R"], ids["A"], ids["a1"], ids["a2"]}));
    // Unchecking A alone leaves its children checked: A's mark turns from checked to
    // partial, R's stays.
    EXPECT_EQ(reported(Space("A")), sorted({ids["A"]}));
    // The last checked node below R goes: R loses its partial mark.
    Space("a1");
    EXPECT_EQ(reported(Space("a2")), sorted({ids["R"], ids["A"], ids["a2"]}));
}

// P with A (a1, a2 (x, y)), B (b1) and C: three levels below the project node, so that a
// click can change counts two levels up.
struct CountedTree {
    CountedTree()
    {
        for (const auto& [name, parent] : std::vector<std::pair<std::string, std::string>>{{"P", ""},
                                                                                           {"A", "P"},
                                                                                           {"a1", "A"},
                                                                                           {"a2", "A"},
                                                                                           {"x", "a2"},
                                                                                           {"y", "a2"},
                                                                                           {"B", "P"},
                                                                                           {"b1", "B"},
                                                                                           {"C", "P"}})
            ids[name] = tree.AddChild(parent.empty() ? kNoNode : ids[parent], name);
    }

    // "click n" and "space n" as the user does them, "check n" and "uncheck n" as direct writes.
    // Returns the nodes the step reports as changed.
    CheckWrites Do(const std::string& step)
    {
        const size_t space = step.find(' ');
        const std::string verb = step.substr(0, space);
        const NodeId node = ids.at(step.substr(space + 1));
        if (verb == "click")
            return MouseFlip(tree, node);
        if (verb == "space")
            return KeyboardFlip(tree, node);
        CheckWrites writes;
        if (verb == "check" || verb == "uncheck") {
            writes.push_back(node);
            tree.SetChecked(node, verb == "check", &writes);
        } else
            ADD_FAILURE() << "no such step: " << step;
        return writes;
    }

    ComponentTree tree;
    std::map<std::string, NodeId> ids;
};

bool CheckedBelowAfresh(const ComponentTree& tree, NodeId node)
{
    for (NodeId child = tree.FirstChild(node); child != kNoNode; child = tree.NextSibling(child))
        if (tree.IsChecked(child) || CheckedBelowAfresh(tree, child))
            return true;
    return false;
}

// Each node whose count of checked children, or whose answer to HasCheckedBelow,
// differs from one made afresh.
std::string CountsOutOfStep(const ComponentTree& tree)
{
    std::string wrong;
    tree.ForEachPreOrder([&](NodeId node) {
        size_t checked = 0;
        for (NodeId child = tree.FirstChild(node); child != kNoNode; child = tree.NextSibling(child))
            checked += tree.IsChecked(child) ? 1 : 0;
        if (tree.CheckedChildCount(node) != checked)
            wrong += std::string(tree.Text(node)) + " counts " + std::to_string(tree.CheckedChildCount(node)) +
                     " instead of " + std::to_string(checked) + "; ";
        if (tree.HasCheckedBelow(node) != CheckedBelowAfresh(tree, node))
            wrong += std::string(tree.Text(node)) + (tree.HasCheckedBelow(node) ? " claims" : " misses") +
                     " a checked node below; ";
    });
    return wrong;
}

// What a view draws for each node: "+" checked, "~" unchecked with a checked node below,
// "-" neither.
std::vector<char> Marks(const ComponentTree& tree)
{
    std::vector<char> marks(tree.Count());
    tree.ForEachPreOrder([&](NodeId node) {
        marks[node] = tree.IsChecked(node) ? '+' : tree.HasCheckedBelow(node) ? '~' : '-';
    });
    return marks;
}

// The nodes whose mark changed but that the step did not report, which a view would
// leave showing the old mark.
std::string UnreportedMarks(const ComponentTree& tree, const std::vector<char>& before, const CheckWrites& writes)
{
    const std::vector<char> after = Marks(tree);
    std::string unreported;
    for (NodeId node = 0; node < after.size(); ++node)
        if (before[node] != after[node] && std::find(writes.begin(), writes.end(), node) == writes.end())
            unreported += std::string(tree.Text(node)) + " ";
    return unreported;
}

// The counts are what a click decides from, so they must follow every write, including
// those of the space bar that leave a parent out of line with its children.
TEST(CheckCounts, FollowEveryWrite)
{
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        std::string checked;
    };
    const std::vector<Case> cases = {
        {"leaves complete every level up to the project, one unchecked leaf clears them",
         {"click x", "click y", "click a1", "click b1", "click C", "click y"},
         "a1 x B b1 C"},
        {"space on a middle node, then clicks below it and on it",
         {"space A", "click a1", "click x", "click y", "space A", "click P", "space a2", "click A"},
         "B b1 C"},
        // a2 stays checked with y unchecked; completing A writes y checked again.
        {"space on a leaf, then a click completes its grandparent",
         {"space x", "click y", "space y", "click a1"},
         "A a1 a2 x y"},
        {"writing a state already held changes no count",
         {"check b1", "check b1", "click B", "uncheck b1", "uncheck b1", "space b1", "space b1", "click b1"},
         "B b1"},
        // Unchecking x stops at a2, which space left unchecked; checking x completes a2 again.
        {"the project node both ways around a middle node left unchecked",
         {"click P", "space a2", "click x", "click x", "click P"},
         ""},
        {"space on the project node, which has no parent to count it", {"space P", "click C", "click C"}, ""},
    };
    for (const Case& c : cases) {
        CountedTree counted;
        EXPECT_EQ(CountsOutOfStep(counted.tree), "") << c.name << ", as built";
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const std::vector<char> before = Marks(counted.tree);
            const CheckWrites writes = counted.Do(c.steps[i]);
            EXPECT_EQ(CountsOutOfStep(counted.tree), "")
                << c.name << ", after " << c.steps[i] << " (step " << i + 1 << ")";
            EXPECT_EQ(UnreportedMarks(counted.tree, before, writes), "")
                << c.name << ", after " << c.steps[i] << " (step " << i + 1 << ")";
        }
        EXPECT_EQ(CheckedNames(counted.tree), c.checked) << c.name;
    }
}

// A new open moves a tree into place and clears the old one; the counts go with the nodes.
TEST(CheckCounts, MoveWithTheTreeAndStartAgainAfterClear)
{
    CountedTree counted;
    counted.Do("click x");
    counted.Do("click b1");
    ComponentTree shown = std::move(counted.tree);
    EXPECT_EQ(CountsOutOfStep(shown), "");
    EXPECT_EQ(shown.CheckedChildCount(counted.ids["a2"]), 1u);
    EXPECT_EQ(shown.CheckedChildCount(counted.ids["P"]), 1u); // B, completed by b1

    shown.Clear();
    const NodeId project = shown.AddChild(kNoNode, "P");
    const NodeId leaf = shown.AddChild(shown.AddChild(project, "A"), "a1");
    EXPECT_EQ(CountsOutOfStep(shown), "");
    MouseFlip(shown, leaf);
    EXPECT_EQ(CheckedNames(shown), "P A a1");
    EXPECT_EQ(CountsOutOfStep(shown), "");
}

TEST(Propagation, DeepChainNeedsNoCallStack)
{
    ComponentTree tree;
    NodeId node = tree.AddChild(kNoNode, "root");
    const NodeId root = node;
    for (int i = 0; i < 200000; ++i)
        node = tree.AddChild(node, "n");
    MouseFlip(tree, node);
    EXPECT_TRUE(tree.IsChecked(root)); // every ancestor had one child, now checked
    MouseFlip(tree, root);
    EXPECT_FALSE(tree.IsChecked(node));
}

} // namespace
} // namespace tarnwick
