#include "tree/node_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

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

// A STEP gives back its text and count, whatever the text looks like.
TEST(NodePaths, StepsReadBackAsWritten)
{
    struct Case {
        std::string text;
        size_t ordinal;
        std::string step;
    };
    const Case cases[] = {
        {"widget.c", 1, "widget.c"},
        {"Widget.Timer", 2, "Widget.Timer[2]"},
        {"a/b", 12, "a%2Fb[12]"},
        {"..", 1, "%2E%2E"}, // would climb
        {".", 1, "."},
        {"...", 1, "..."},
        {"x[2]", 1, "x%5B2]"}, // would count
        {"x[2]", 3, "x%5B2][3]"},
        {"[7]", 1, "%5B7]"},
        {"x[]", 1, "x[]"}, // no digits: no count
        {"x[2]y", 1, "x[2]y"},
        {"x[a]", 2, "x[a][2]"},
        {"", 1, ""},
        {"", 2, "[2]"},
        {"#1", 1, "#1"}, // never starts a line
        {"100%", 1, "100%25"},
    };
    for (const Case& c : cases) {
        std::string step;
        AppendStep(step, c.text, c.ordinal);
        EXPECT_EQ(step, c.step) << c.text;
        std::string text = "left over";
        EXPECT_EQ(ParseStep(step, text), c.ordinal) << c.step;
        EXPECT_EQ(text, c.text) << c.step;
    }
    std::string text;
    for (const char* nothing : {"x[0]", "x[1234567890]"})
        EXPECT_EQ(ParseStep(nothing, text), 0u) << nothing;
    EXPECT_EQ(ParseStep("x[007]", text), 7u);
}

// Same-named children are told apart by their order, short lists and long alike.
TEST(NodePaths, ChildrenOfOneNameAreCountedInTreeOrder)
{
    for (const size_t width : {5, 100}) {
        ComponentTree tree;
        const NodeId parent = tree.AddChild(kNoNode, "p");
        std::vector<NodeId> children;
        for (size_t i = 0; i < width; ++i)
            children.push_back(tree.AddChild(parent, i % 2 == 0 ? "even" : "odd" + std::to_string(i % 3)));
        ChildrenByText byText(tree);
        std::map<std::string, size_t> seen;
        for (const NodeId child : children) {
            const size_t ordinal = ++seen[std::string(tree.Text(child))];
            EXPECT_EQ(byText.Ordinal(child), ordinal) << width << " " << child;
            EXPECT_EQ(byText.Nth(parent, tree.Text(child), ordinal), child) << width << " " << child;
        }
        EXPECT_EQ(byText.Nth(parent, "even", seen["even"] + 1), kNoNode);
        EXPECT_EQ(byText.Nth(parent, "even", 0), kNoNode);
        EXPECT_EQ(byText.Nth(parent, "none", 1), kNoNode);
        EXPECT_EQ(byText.Nth(kNoNode, "p", 1), parent);
        std::vector<NodeId> odd1;
        byText.AddNamed(parent, "odd1", odd1);
        EXPECT_EQ(odd1.size(), seen["odd1"]);
        EXPECT_TRUE(std::is_sorted(odd1.begin(), odd1.end()));
    }
}

} // namespace
} // namespace tarnwick
