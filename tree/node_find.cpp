/*
 * Looks for a piece of text in the nodes by stepping through the tree in pre-order, in either
 * direction. FindNode folds the needle once and Holds folds the texts as it compares; the other
 * helpers supply the backward steps.
 */
#include "tree/node_find.h"

#include "reader/ascii_text.h"

#include <string>

namespace tarnwick {

namespace {

// needle is upper-cased already.
bool Holds(std::string_view text, std::string_view needle)
{
    if (text.size() < needle.size())
        return false;
    // The size check above keeps this from wrapping below zero. needle[0] needs a non-empty
    // needle, which FindNode ensures.
    const size_t last = text.size() - needle.size();
    for (size_t i = 0; i <= last; ++i) {
        if (UpperCaseLetter(text[i]) != needle[0])
            continue;
        size_t k = 1;
        while (k < needle.size() && UpperCaseLetter(text[i + k]) == needle[k])
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

// The last node of node's subtree in pre-order.
NodeId LastInSubtree(const ComponentTree& tree, NodeId node)
{
    for (size_t count = tree.ChildCount(node); count > 0; count = tree.ChildCount(node))
        node = tree.Child(node, count - 1);
    return node;
}

NodeId PreviousPreOrder(const ComponentTree& tree, NodeId node)
{
    const size_t row = tree.Row(node);
    // A first child comes right after its parent. For the first top-level node this gives kNoNode,
    // which FindNode turns into a wrap.
    if (row == 0)
        return tree.Parent(node);
    return LastInSubtree(tree, tree.Child(tree.Parent(node), row - 1));
}

NodeId LastNode(const ComponentTree& tree)
{
    const size_t top = tree.ChildCount(kNoNode);
    return top == 0 ? kNoNode : LastInSubtree(tree, tree.Child(kNoNode, top - 1));
}

} // namespace

NodeId FindNode(const ComponentTree& tree, NodeId from, std::string_view needle, bool forward)
{
    if (needle.empty() || tree.Empty())
        return kNoNode;
    const std::string folded = UpperCase(needle);
    const auto step = [&](NodeId node) {
        NodeId next = forward ? tree.NextPreOrder(node) : PreviousPreOrder(tree, node);
        if (next == kNoNode)
            next = forward ? tree.GetFirstNode() : LastNode(tree);
        return next;
    };
    // Without from, start is the node whose next step wraps, so the search begins at the proper
    // end. start itself is tested last, which ends the loop after one round.
    const NodeId start = from == kNoNode ? (forward ? LastNode(tree) : tree.GetFirstNode()) : from;
    for (NodeId node = step(start);; node = step(node)) {
        if (Holds(tree.Text(node), folded))
            return node;
        if (node == start)
            return kNoNode;
    }
}

} // namespace tarnwick
