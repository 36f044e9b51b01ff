#include "cli/node_paths.h"

#include <algorithm>
#include <string>

namespace tarnwick {

std::vector<NodeId> FindNodesByTextPath(const ComponentTree& tree, std::string_view textPath)
{
    // Only nodes whose own text path begins textPath are entered, so a lookup touches
    // little of a large tree. A text may hold '/' itself, hence no splitting.
    std::vector<NodeId> found;
    struct Pending {
        NodeId node;
        size_t offset; // where the node's text starts in textPath
    };
    std::vector<Pending> stack;
    auto pushChildren = [&](NodeId parent, size_t offset) {
        for (size_t row = tree.ChildCount(parent); row > 0; --row)
            stack.push_back({tree.Child(parent, row - 1), offset});
    };
    pushChildren(kNoNode, 0);
    while (!stack.empty()) {
        const Pending pending = stack.back();
        stack.pop_back();
        const std::string_view text = tree.Text(pending.node);
        if (textPath.substr(pending.offset, text.size()) != text)
            continue;
        const size_t end = pending.offset + text.size();
        if (end == textPath.size())
            found.push_back(pending.node);
        else if (textPath[end] == '/')
            pushChildren(pending.node, end + 1);
    }
    return found;
}

std::string TextPath(const ComponentTree& tree, NodeId node)
{
    std::vector<std::string_view> texts;
    for (NodeId up = node; up != kNoNode; up = tree.Parent(up))
        texts.push_back(tree.Text(up));
    std::string path;
    for (auto it = texts.rbegin(); it != texts.rend(); ++it)
        path.append(path.empty() && it == texts.rbegin() ? "" : "/").append(*it);
    return path;
}

} // namespace tarnwick
