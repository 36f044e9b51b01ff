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

// Finds nodes by their NODE. Built once, it makes each lookup cost a few hash lookups per
// level, whatever the size of the tree.
class NodeIndex {
public:
    explicit NodeIndex(const ComponentTree& tree);
    // Every node that textPath names, in the order the tree was built.
    std::vector<NodeId> Find(std::string_view textPath) const;

private:
    struct Key {
        NodeId parent;
        std::string_view text;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const
        {
            return std::hash<std::string_view>()(key.text) * 31 + key.parent;
        }
    };
    // Children by parent and text; several children of one parent may share a text.
    std::unordered_multimap<Key, NodeId, KeyHash> children_;
};

} // namespace tarnwick
