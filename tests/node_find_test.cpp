#include "tree/node_find.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// p.veb > Widget.Core > (widget.c, Timer > timer.c), Other > timer.h
class NodeFindTest : public testing::Test {
protected:
    void SetUp() override
    {
        project = tree.AddChild(kNoNode, "p.veb");
        core = tree.AddChild(project, "Widget.Core");
        widgetC = tree.AddChild(core, "widget.c");
        timer = tree.AddChild(core, "Timer");
        timerC = tree.AddChild(timer, "timer.c");
        other = tree.AddChild(project, "Other");
        timerH = tree.AddChild(other, "timer.h");
    }

    ComponentTree tree;
    NodeId project, core, widgetC, timer, timerC, other, timerH;
};

TEST_F(NodeFindTest, StepsThroughMatchesBothWaysAndWrapsRound)
{
    struct Case {
        NodeId from;
        const char* needle;
        bool forward;
        NodeId expected;
    };
    const Case cases[] = {
        {kNoNode, "TIMER", true, timer},                                     // from nowhere: the first match, any case
        {timer, "timer", true, timerC},                                      // into a branch, collapsed or not
        {timerC, "timer", true, timerH},     {timerH, "timer", true, timer}, // round from the end
        {timer, "timer", false, timerH},                                     // back round from the start
        {timerH, "timer", false, timerC},    {kNoNode, "timer", false, timerH},
        {widgetC, "widget", true, core},   // the only other match, found by wrapping
        {core, "widget.core", true, core}, // the node itself, when it is the only match
        {project, "nothing", true, kNoNode}, {project, "", true, kNoNode},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindNode(tree, c.from, c.needle, c.forward), c.expected)
            << c.needle << (c.forward ? " forward" : " backward") << " from " << c.from;
}

TEST(NodeFind, EmptyTreeFindsNothing)
{
    const ComponentTree tree;
    EXPECT_EQ(FindNode(tree, kNoNode, "x", true), kNoNode);
}

} // namespace
} // namespace tarnwick
