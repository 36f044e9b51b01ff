#pragma once

#include "tree/check_propagation.h"
#include "tree/component_tree.h"
#include "tree/tree_builder.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// A selection file names the checked nodes of a tree, one line each: what `tarnwick-cli tree --checked` prints and
// `--checks-from` reads, and what the window saves and loads. Blank lines and lines starting with '#' are skipped, and
// a CR before a line break is dropped.
//
// The file written today starts with kSelectionHeading. Each line after it is a mark, a space and a PATH that names one
// node from the node named on the line before (the first from the top of the tree): a ".." climbs to the parent, and
// every other part between the '/'s is a STEP (see node_paths.h) down to a child. The mark "+" checks the node and its
// whole subtree, "=" the node alone, and ">" only moves there. Nothing else is checked, so the states come back exactly
// as saved, including a checked node over unchecked children, which no click can make. And since a line holds only the
// steps from the node before, the file grows with the nodes it names, not with their depth.
//
// A file without that heading is of the earlier form: one NODE (see node_paths.h) per line, checked as a click would.
inline constexpr std::string_view kSelectionHeading = "# tarnwick selection 2";

// Lines longer than this are refused: a file without line breaks, such as /dev/zero, must not fill the memory.
inline constexpr size_t kMaxSelectionLine = size_t{1} << 20;

// Nor may a file of short lines, such as an endless pipe: a larger file is refused. Every node of a 615,001-node
// project takes 27 MB even in the earlier form, which names each node in full; a chain of 4,000 nested parts 348 MB.
inline constexpr size_t kMaxSelectionBytes = size_t{512} << 20;

// A line of today's form growing past this, naming a node far from the one before, is cut: ">" lines lead the way.
inline constexpr size_t kSelectionCutLength = size_t{64} << 10;

// A line costs some 40 bytes of memory however short, so the lines that name nodes are counted too: today's form has
// one per node it names, at most every node of the largest tree, and a ">" line only where a line was cut.
inline constexpr size_t kMaxSelectionLines = kMaxTreeNodes + kMaxSelectionBytes / kSelectionCutLength;

struct SelectionLimits {
    size_t maxBytes = kMaxSelectionBytes;
    size_t maxLines = kMaxSelectionLines; // lines that are neither blank nor comments
};

struct SavedSelection {
    // Whether the file starts with kSelectionHeading; without it, each line is a NODE.
    bool relative = false;
    // The lines that are neither blank nor comments, without their line breaks.
    std::vector<std::string> lines;
    // The line of the file each of them was read from, counted from 1.
    std::vector<size_t> lineNumbers;
};

// The selection file at path. Throws Error when it cannot be read, a line is too long, the file passes limits (refused
// as soon as that shows, not once read), or its heading names a form this program does not know.
SavedSelection ReadSelectionFile(const std::string& path, const SelectionLimits& limits = {});

// Hands emit each line of tree's selection as today's form holds it, heading first, without line breaks.
void WriteSelection(const ComponentTree& tree, const std::function<void(std::string_view line)>& emit);

// Writes tree's selection to path through a file beside it, so a failed save leaves the old file whole; throws Error.
void WriteSelectionFile(const ComponentTree& tree, const std::string& path);

// The tree's selection as today's form holds it, in memory: what ApplySelection needs to bring the states back exactly.
SavedSelection CurrentSelection(const ComponentTree& tree);

// The top-level node text saved's first name starts from (a saved tree's project file name); empty when it names none.
std::string SelectionTopText(const SavedSelection& saved);

struct AppliedSelection {
    // The nodes whose marks changed, for a view to repaint.
    CheckWrites changed;
    // The lines that matched no node, in file order, as written: a NODE, or a mark and a PATH read from the one before.
    std::vector<std::string> unmatched;
    // The line of the file each of them stands on; 0 for a name not read from a file.
    std::vector<size_t> unmatchedLines;
};

// Adds what saved names to the tree's selection, unchecking nothing: today's form writes the states it holds as they
// are; a NODE of the earlier form is checked as a click checks it, on every node of that name. Lines that match nothing
// are passed over; a PATH after one of them is still read from where it would lead.
AppliedSelection AddSelection(ComponentTree& tree, const SavedSelection& saved);

// Makes saved the tree's selection: every node unchecked, then saved added.
AppliedSelection ApplySelection(ComponentTree& tree, const SavedSelection& saved);

// The same for a list of NODEs, each checked as a click on its box checks it.
AppliedSelection ApplySelection(ComponentTree& tree, const std::vector<std::string>& names);

} // namespace tarnwick
