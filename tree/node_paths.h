#pragma once

#include "tree/component_tree.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarnwick {

// A NODE names a node by its texts from the top level down, joined with '/'. Within a text, '%' followed by two hex
// digits stands for that byte, so that any text can be named: "%2F" a '/', "%25" a '%', "%23" a '#' at the start of a
// line that would otherwise make it a comment, "%0A" a line break. A '%' not followed by two hex digits is itself.

// The NODE of node, naming it and no other: '/', '%', control bytes, bytes from 0x7F up and a leading '#' escaped.
std::string TextPath(const ComponentTree& tree, NodeId node);

// The texts a NODE names, one per level, escapes undone.
std::vector<std::string> SplitTextPath(std::string_view textPath);

// A STEP names one child of a known node by its text, escaped as in a NODE, and, where earlier siblings carry the same
// text, "[N]" after it: the N-th child of that text, counted from 1. A text that is ".." is written "%2E%2E", and a '['
// that would pass for the start of such a count "%5B", so neither is taken for syntax.

// Appends the STEP of a child with text that is the ordinal-th of its text.
void AppendStep(std::string& out, std::string_view text, size_t ordinal);

// The text a STEP names, unescaped, and its ordinal: 1 without "[N]", 0 for one no child can have ("[0]", many digits).
size_t ParseStep(std::string_view step, std::string& text);

// A parent's children looked up by text. A parent with many children gets a table of them, sorted by text then tree
// order, the first time it is asked about, so no lookup scans a long list; a short list is simply scanned.
class ChildrenByText {
public:
    explicit ChildrenByText(const ComponentTree& tree) : tree_(tree) {}
    // Appends the children of parent (kNoNode: the top level) with text, in tree order.
    void AddNamed(NodeId parent, std::string_view text, std::vector<NodeId>& found);
    // The ordinal-th child of parent with text, counted from 1; kNoNode when there is none.
    NodeId Nth(NodeId parent, std::string_view text, size_t ordinal);
    // Which of its parent's children with its text node is, counted from 1.
    size_t Ordinal(NodeId node);

private:
    using Entry = std::pair<std::string_view, NodeId>;
    // The table of parent's children, or null for a parent short enough to scan.
    const std::vector<Entry>* Table(NodeId parent);

    const ComponentTree& tree_;
    std::unordered_map<NodeId, std::vector<Entry>> tables_;
};

// Finds nodes by their NODE, keeping the levels of the last name looked up: names listed in tree order share most.
class NodeIndex {
public:
    explicit NodeIndex(const ComponentTree& tree) : children_(tree) {}
    // Every node that textPath names, in the order the tree was built; valid until the next call.
    const std::vector<NodeId>& Find(std::string_view textPath);

private:
    ChildrenByText children_;
    std::vector<std::string> lastTexts_;
    std::vector<std::vector<NodeId>> lastLevels_; // the nodes named by each level of lastTexts_
    std::string scratch_;
};

} // namespace tarnwick
