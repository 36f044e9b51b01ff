#include "tree/check_propagation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tarnwick {
namespace {

// R with A (a1, a2) and B (b1).
class PropagationTest : public testing::Test {
protected:
    PropagationTest()
    {
        for (const auto& [name, parent] : std::vector<std::pair<std::string, std::string>>{
                 {"R", ""}, {"A", "R"}, {"a1", "A"}, {"a2", "A"}, {"B", "R"}, {"b1", "B"}})
            ids[name] = tree.AddChild(parent.empty() ? kNoNode : ids[parent], name);
    }

    std::string Checked() const
    {
        std::string names;
        tree.ForEachPreOrder([&](NodeId node) {
            if (tree.IsChecked(node))
                names += (names.empty() ? "" : " ") + std::string(tree.Text(node));
        });
        return names;
    }

    CheckWrites Click(const std::string& name) { return MouseFlip(tree, ids.at(name)); }
    void Space(const std::string& name) { KeyboardFlip(tree, ids.at(name)); }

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

TEST_F(PropagationTest, ReportsEveryNodeWrittenOnce)
{
    CheckWrites writes = Click("a2");
    std::sort(writes.begin(), writes.end());
    CheckWrites expected{ids["A"], ids["a2"]}; // A is written even though it stays unchecked
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(writes, expected);

    writes = Click("a1");
    std::sort(writes.begin(), writes.end());
    expected = {ids["R"], ids["A"], ids["a1"], ids["a2"]}; // A checked, a2 again, R stays unchecked
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(writes, expected);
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
