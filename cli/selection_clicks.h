#pragma once

#include "cli/cli_arguments.h"
#include "tree/component_tree.h"
#include "tree/selection_file.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// A click on the box of every node named node, leaving it checked or unchecked; or,
// with saved, the selection of the file node of today's form, added as it was saved.
struct Click {
    std::string node;
    bool check;
    std::shared_ptr<const SavedSelection> saved;
};

// The clicks the SELECTION options stand for, in order, with the NODEs of each
// --checks-from FILE of the earlier form read from it. Throws UsageError when a FILE
// cannot be read.
std::vector<Click> ReadClicks(const std::vector<SelectionOption>& selection);

// Applies the clicks in order; the name of the first click that matches nothing is
// returned, and the clicks after it are left out. (The core's ApplySelection replaces a
// whole selection and goes past names that match nothing; a SELECTION also unchecks,
// on top of what the clicks before it did, and a saved selection adds to them.)
std::optional<std::string> ApplyClicks(ComponentTree& tree, const std::vector<Click>& clicks);

} // namespace tarnwick
