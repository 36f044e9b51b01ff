#include "tree/check_propagation.h"

namespace tarnwick {

namespace {

class Propagation {
public:
    Propagation(ComponentTree& tree, CheckWrites* writes) : tree_(tree), writes_(writes) {}

    void Write(NodeId node, bool checked)
    {
        if (writes_)
            writes_->push_back(node);
        tree_.SetChecked(node, checked, writes_);
    }

    // Writes every descendant of top, except skip and its subtree (written already).
    void WriteSubtree(NodeId top, bool checked, NodeId skip = kNoNode)
    {
        NodeId node = tree_.FirstChild(top);
        while (node != kNoNode) {
            NodeId next = kNoNode;
            if (node != skip) {
                Write(node, checked);
                next = tree_.FirstChild(node);
            }
            // Climb until a sibling is found, staying inside top's subtree.
            for (NodeId up = node; next == kNoNode && up != top; up = tree_.Parent(up))
                next = tree_.NextSibling(up);
            node = next == top ? kNoNode : next;
        }
    }

    // Unchecks the run of checked ancestors directly above node.
    void UncheckCheckedAncestors(NodeId node)
    {
        for (NodeId parent = tree_.Parent(node); parent != kNoNode && tree_.IsChecked(parent);
             parent = tree_.Parent(parent))
            Write(parent, false);
    }

    // From the tree's count, as looking would make a click low in a wide project cost every sibling of each node above.
    bool AllChildrenChecked(NodeId parent) const { return tree_.CheckedChildCount(parent) == tree_.ChildCount(parent); }

    void FromCheckedNode(NodeId node)
    {
        WriteSubtree(node, true);
        // Going up, each ancestor that now has only checked children is checked and its whole subtree checked again;
        // the branch just written needs no second pass.
        for (NodeId below = node;;) {
            const NodeId parent = tree_.Parent(below);
            if (parent == kNoNode || tree_.IsChecked(parent))
                return;
            const bool allChecked = AllChildrenChecked(parent);
            Write(parent, allChecked);
            if (!allChecked) {
                UncheckCheckedAncestors(parent);
                return;
            }
            WriteSubtree(parent, true, below);
            below = parent;
        }
    }

    void FromUncheckedNode(NodeId node, bool carryDown)
    {
        UncheckCheckedAncestors(node);
        if (carryDown)
            WriteSubtree(node, false);
    }

private:
    ComponentTree& tree_;
    CheckWrites* writes_;
};

} // namespace

void tvToggleCheckbox(ComponentTree& tree, NodeId node, bool carryDown, CheckWrites* writes)
{
    Propagation propagation(tree, writes);
    if (tree.IsChecked(node))
        propagation.FromCheckedNode(node);
    else
        propagation.FromUncheckedNode(node, carryDown);
}

CheckWrites MouseFlip(ComponentTree& tree, NodeId node) { return SetBranch(tree, node, !tree.IsChecked(node)); }

CheckWrites SetBranch(ComponentTree& tree, NodeId node, bool checked)
{
    CheckWrites writes{node};
    tree.SetChecked(node, checked, &writes);
    tvToggleCheckbox(tree, node, true, &writes);
    return writes;
}

void SetSubtree(ComponentTree& tree, NodeId node, bool checked, CheckWrites* writes)
{
    Propagation propagation(tree, writes);
    propagation.Write(node, checked);
    propagation.WriteSubtree(node, checked);
}

CheckWrites KeyboardFlip(ComponentTree& tree, NodeId node)
{
    CheckWrites writes{node};
    tree.SetChecked(node, !tree.IsChecked(node), &writes);
    return writes;
}

} // namespace tarnwick
