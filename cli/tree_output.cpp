/*
 * Prints a component tree as indented text, as its selection or as one line of JSON. Each form is
 * built in the LineWriter's own buffer, and EndLine closes each line.
 */
#include "cli/tree_output.h"

#include "cli/json_text.h"
#include "cli/visible_text.h"
#include "tree/selection_file.h"

#include <vector>

namespace tarnwick {

void PrintTree(const ComponentTree& tree, LineWriter& writer)
{
    std::vector<NodeId> ancestors; // from the top level down to the current node's parent
    tree.ForEachPreOrder([&](NodeId node) {
        const NodeId parent = tree.Parent(node);
        // Pre-order keeps a node's parent on the stack, so popping down to it leaves the depth as
        // the stack's size. After A, B in A and C in B, a second child of A pops C and B and is
        // indented by two spaces. A top-level node empties the stack.
        while (!ancestors.empty() && ancestors.back() != parent)
            ancestors.pop_back();
        std::string& line = writer.Buffer();
        line.append(2 * ancestors.size(), ' ');
        line.append(tree.IsChecked(node) ? "[x] " : "[ ] ");
        AppendVisible(line, tree.Text(node));
        line.push_back('\t');
        AppendVisible(line, tree.Path(node));
        writer.EndLine();
        ancestors.push_back(node);
    });
}

void PrintCheckedPaths(const ComponentTree& tree, LineWriter& writer)
{
    WriteSelection(tree, [&](std::string_view line) {
        writer.Buffer().append(line);
        writer.EndLine();
    });
}

void PrintJson(const ComponentTree& tree, LineWriter& writer)
{
    // Objects are closed by walking back up, so any depth prints without recursion.
    std::string& out = writer.Buffer();
    out.push_back('[');
    NodeId node = tree.GetFirstNode();
    while (node != kNoNode) {
        out.append("{\"text\":");
        AppendJsonString(out, tree.Text(node));
        out.append(",\"path\":");
        AppendJsonString(out, tree.Path(node));
        out.append(tree.IsChecked(node) ? ",\"checked\":true,\"children\":[" : ",\"checked\":false,\"children\":[");
        NodeId next = tree.FirstChild(node);
        // Runs only for a node without children: closes it and each ancestor that has no next
        // sibling. After the last node the climb ends at kNoNode, which also ends the outer loop.
        for (NodeId up = node; next == kNoNode && up != kNoNode; up = tree.Parent(up)) {
            out.append("]}");
            next = tree.NextSibling(up);
            if (next != kNoNode)
                out.push_back(',');
        }
        node = next;
        // The JSON has no line ends before its last byte, so long output is passed on in pieces
        // here.
        if (out.size() >= (1 << 16))
            writer.Flush();
    }
    out.push_back(']');
    writer.EndLine();
}

} // namespace tarnwick
