#include "tree/node_paths.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// Every node's NODE finds that node and no other, however awkward its text.
TEST(NodePaths, AnyTextIsNamedExactly)
{
    ComponentTree tree;
    const NodeId project = tree.AddChild(kNoNode, "#fw.veb"); // would start a comment line
    const std::vector<std::string> texts = {
        "a/b.c",        // a file entry with a slash, beside ...
        "a",            // ... a part "a" holding "b.c"
        "inc\\b.h",     // backslash
        "tab\there",    // TAB
        "two\nlines",   // line break
        "ends in cr\r", // a line end a reader would strip
        "caf\xE9",      // a byte from 0x80 up
        "caf\xC3\xA9",  // the same in UTF-8
        "100%",         // a percent sign on its own
        "%41",          // what looks like an escape
        "%2F",          // what looks like an escaped slash
        "#hash inside", // '#' not at the start of the line
        "",             // no text at all
        "trailing space ",
    };
    std::vector<NodeId> nodes{project};
    for (const std::string& text : texts)
        nodes.push_back(tree.AddChild(project, text));
    nodes.push_back(tree.AddChild(nodes[2], "b.c"));
    nodes.push_back(tree.AddChild(nodes[2], "b.c")); // the same name twice: both are named

    NodeIndex index(tree);
    for (size_t i = 0; i + 2 < nodes.size(); ++i) { // the last two share a name
        const std::string path = TextPath(tree, nodes[i]);
        EXPECT_EQ(path.find('\n'), std::string::npos) << path;
        EXPECT_NE(path[0], '#') << path;
        EXPECT_EQ(index.Find(path), std::vector<NodeId>{nodes[i]}) << path;
    }
    EXPECT_EQ(index.Find(TextPath(tree, nodes.back())), (std::vector<NodeId>{nodes.end()[-2], nodes.back()}));
}

TEST(NodePaths, WrittenFormsAndHandTypedOnes)
{
    struct Case {
        std::string typed;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"Demo.veb/Core/inc\\b.h", {"Demo.veb", "Core", "inc\\b.h"}}, // backslashes as typed
        {"%23fw.veb/a%2Fb.c", {"#fw.veb", "a/b.c"}},
        {"x/caf\xC3\xA9", {"x", "caf\xC3\xA9"}}, // bytes may be typed as they are
        {"x/caf%E9", {"x", "caf\xE9"}},
        {"x/50%", {"x", "50%"}}, // '%' without two hex digits stands for itself
        {"x/%zz%4", {"x", "%zz%4"}},
        {"x/%25", {"x", "%"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitTextPath(c.typed), c.texts) << c.typed;
}

TEST(NodePaths, NameThatMatchesNothingFindsNothing)
{
    ComponentTree tree;
    const NodeId project = tree.AddChild(kNoNode, "p.veb");
    tree.AddChild(project, "a");
    NodeIndex index(tree);
    for (const char* path : {"p.veb/b", "p.veb/a/x", "q.veb", "p.veb/", "/p.veb"})
        EXPECT_TRUE(index.Find(path).empty()) << path;
}

} // namespace
} // namespace tarnwick
