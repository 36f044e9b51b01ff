#pragma once

#include "tree/component_tree.h"

#include <string_view>

namespace tarnwick {

// The first node after from, going forward or backward in pre-order and wrapping round at the ends, whose text holds
// needle, letters a to z matching either case; from itself comes last. kNoNode when none matches or needle is empty.
// Collapsed branches are searched too: the tree is searched, not what a view shows of it.
NodeId FindNode(const ComponentTree& tree, NodeId from, std::string_view needle, bool forward);

} // namespace tarnwick
