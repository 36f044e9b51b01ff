#pragma once

#include "tree/component_tree.h"

#include <string_view>
#include <vector>

namespace tarnwick {

// Every node whose texts from the top level down, joined with '/', equal textPath, in
// tree order.
std::vector<NodeId> FindNodesByTextPath(const ComponentTree& tree, std::string_view textPath);

// The texts from the top level down to node, joined with '/'.
std::string TextPath(const ComponentTree& tree, NodeId node);

} // namespace tarnwick
