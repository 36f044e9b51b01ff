#pragma once

#include "tree/component_tree.h"

#include <vector>

namespace tarnwick {

// The nodes whose mark a flip changed, for a view to repaint in one go: each node whose check state was written, and
// each unchecked ancestor whose HasCheckedBelow answer changed on the way. A node may be named twice.
using CheckWrites = std::vector<NodeId>;

// Brings the tree into line after node's state changed: a checked node checks its whole subtree and each ancestor whose
// children have thereby all become checked; an unchecked node unchecks every checked ancestor above it and, with
// carryDown, its whole subtree. No recursion, so any depth is safe; work follows the nodes written, not their siblings.
void tvToggleCheckbox(ComponentTree& tree, NodeId node, bool carryDown, CheckWrites* writes = nullptr);

// A mouse click on node's box: flips it, then propagates from its new state.
CheckWrites MouseFlip(ComponentTree& tree, NodeId node);

// Leaves node's branch as a click giving its box the state checked does: node and its whole subtree in that state, the
// ancestors brought into line. Unlike a click it also acts on a box that holds that state already.
CheckWrites SetBranch(ComponentTree& tree, NodeId node, bool checked);

// Gives node and its whole subtree the state checked, leaving everything above as it is: a saved selection replayed
// writes back what was saved, where a click would also bring the ancestors into line.
void SetSubtree(ComponentTree& tree, NodeId node, bool checked, CheckWrites* writes = nullptr);

// The space bar on the selected node: flips that node alone.
CheckWrites KeyboardFlip(ComponentTree& tree, NodeId node);

} // namespace tarnwick
