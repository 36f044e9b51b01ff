#pragma once

#include "cli/cli_arguments.h"
#include "tree/component_tree.h"

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// A click on the box of every node named node, leaving it checked or unchecked.
struct Click {
    std::string node;
    bool check;
};

// The clicks the SELECTION options stand for, in order, with the NODEs of each
// --checks-from FILE read from it. Throws UsageError when a FILE cannot be read.
std::vector<Click> ReadClicks(const std::vector<SelectionOption>& selection);

// Applies the clicks in order; the name of the first click that matches nothing is
// returned, and the clicks after it are left out. (The core's ApplySelection replaces a
// whole selection with checks and goes past names that match nothing; a SELECTION also
// unchecks, on top of what the clicks before it did.)
std::optional<std::string> ApplyClicks(ComponentTree& tree, const std::vector<Click>& clicks);

} // namespace tarnwick
