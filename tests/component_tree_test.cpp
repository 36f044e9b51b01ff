#include "tree/component_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

// A project node with count file nodes below it, each with its own text and path, enough
// of them to fill many blocks of nodes and chunks of text.
ComponentTree MakeTree(const std::string& name, int count)
{
    ComponentTree tree;
    const NodeId project = tree.AddChild(kNoNode, name);
    for (int i = 0; i < count; ++i) {
        const NodeId file = tree.AddChild(project, name + "_" + std::to_string(i) + ".c");
        tree.SetPayload(file, "/w/" + name + "/", name + "_" + std::to_string(i) + ".c");
    }
    return tree;
}

void ExpectTree(const ComponentTree& tree, const std::string& name, int count)
{
    ASSERT_EQ(tree.Count(), static_cast<size_t>(count) + 1);
    const NodeId project = tree.GetFirstNode();
    EXPECT_EQ(tree.Text(project), name);
    for (const int i : {0, count / 2, count - 1}) {
        const NodeId file = tree.Child(project, static_cast<size_t>(i));
        EXPECT_EQ(tree.Text(file), name + "_" + std::to_string(i) + ".c");
        EXPECT_EQ(tree.Path(file), "/w/" + name + "/" + name + "_" + std::to_string(i) + ".c");
    }
}

// A new open replaces a big tree by another: the old nodes and their memory go, the new
// ones stay whole, and a moved-from tree can be given another.
TEST(ComponentTree, ReplacingABigTreeKeepsTheNewOneWhole)
{
    ComponentTree shown = MakeTree("old", 200000);
    ComponentTree opened = MakeTree("new", 150000);
    shown = std::move(opened);
    ExpectTree(shown, "new", 150000);

    opened = MakeTree("again", 50000);
    ExpectTree(opened, "again", 50000);
    shown.Clear();
    EXPECT_EQ(shown.Count(), 0u);
}

} // namespace
} // namespace tarnwick
