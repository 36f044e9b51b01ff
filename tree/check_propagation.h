#pragma once

#include "tree/component_tree.h"

#include <vector>

namespace tarnwick {

// The nodes whose check state a flip wrote, each once, so that a view can repaint them
// in one go.
using CheckWrites = std::vector<NodeId>;

// Brings the tree into line after node's state has changed: a checked node checks its
// whole subtree and each ancestor whose children have thereby all become checked; an
// unchecked node unchecks every checked ancestor above it and, with carryDown, its whole
// subtree. Runs without recursion, so any depth is safe, and does work in proportion to
// the nodes it writes, however many siblings they have.
void tvToggleCheckbox(ComponentTree& tree, NodeId node, bool carryDown, CheckWrites* writes = nullptr);

// A mouse click on node's box: flips it, then propagates from its new state.
CheckWrites MouseFlip(ComponentTree& tree, NodeId node);

// The space bar on the selected node: flips that node alone.
CheckWrites KeyboardFlip(ComponentTree& tree, NodeId node);

} // namespace tarnwick
