#pragma once

#include "tree/component_tree.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnwick {

// A NODE names a node by its texts from the top level down, joined with '/'. Within a
// text, '%' followed by two hex digits stands for that byte, so that any text can be
// named: "%2F" a '/', "%25" a '%', "%23" a '#' at the start of a line that would
// otherwise make it a comment, "%0A" a line break. A '%' that is not followed by two hex
// digits stands for itself.

// The NODE of node, in the form that names it and no other: '/', '%', control bytes,
// bytes from 0x7F up and a leading '#' escaped.
std::string TextPath(const ComponentTree& tree, NodeId node);

// The texts a NODE names, one per level, escapes undone.
std::vector<std::string> SplitTextPath(std::string_view textPath);

// Finds nodes by their NODE. A parent with many children gets a table of them by text
// the first time a name passes through it, so that no lookup scans a long list of
// children; and the levels of the last name looked up are kept, as a list of names in
// tree order shares most of them.
class NodeIndex {
public:
    explicit NodeIndex(const ComponentTree& tree) : tree_(tree) {}
    // Every node that textPath names, in the order the tree was built.
    // The result stays valid until the next call.
    const std::vector<NodeId>& Find(std::string_view textPath);

private:
    // Appends the children of parent whose text is text.
    void AddChildrenNamed(NodeId parent, const std::string& text, std::vector<NodeId>& found);

    const ComponentTree& tree_;
    std::unordered_map<NodeId, std::unordered_multimap<std::string_view, NodeId>> childrenByText_;
    std::vector<std::string> lastTexts_;
    std::vector<std::vector<NodeId>> lastLevels_; // the nodes named by each level of lastTexts_
    std::string scratch_;
};

} // namespace tarnwick
