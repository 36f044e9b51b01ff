#pragma once

#include "tree/check_propagation.h"
#include "tree/component_tree.h"

#include <string>
#include <vector>

namespace tarnwick {

// A selection file holds the NODE (see node_paths.h) of each checked node, one per line,
// in tree order: what `tarnwick-cli tree --checked` prints and `--checks-from` reads, and
// what the window saves and loads.

// Lines longer than this are refused: a file without line breaks, such as /dev/zero,
// must not fill the memory.
inline constexpr size_t kMaxSelectionLine = size_t{1} << 20;

// The NODE lines of the selection file at path; blank lines and lines starting with '#'
// are skipped, and a CR before a line break is dropped. Throws Error when the file
// cannot be read or a line is too long.
std::vector<std::string> ReadSelectionFile(const std::string& path);

// Writes the NODE of every checked node of tree to path. The text goes to a temporary
// file beside path that then replaces it, so a save that fails leaves the old file whole.
// Throws Error when it cannot be written.
void WriteSelectionFile(const ComponentTree& tree, const std::string& path);

struct AppliedSelection {
    // The nodes whose marks changed, for a view to repaint.
    CheckWrites changed;
    // The names that matched no node, in the file's order.
    std::vector<std::string> unmatched;
};

// Makes names the tree's selection: every node unchecked, then every node each name
// matches checked as a click on its box checks it.
AppliedSelection ApplySelection(ComponentTree& tree, const std::vector<std::string>& names);

} // namespace tarnwick
