#pragma once

#include "tree/component_tree.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// A node whose own file a copy would call missing, with the reason it would give.
struct MissingSource {
    NodeId node;
    std::string reason;
};

struct MissingSourceSearch {
    const std::atomic<bool>* stop = nullptr; // once set, the search ends soon, handing over nothing more
    size_t batchNodes = 4096;                // nodes looked at between two hand-overs
};

// Looks for the file behind every node that has a payload, in the tree's order, as a copy
// looks for a checked node's source, and hands the nodes whose file the copy would call
// missing to found, a batch at a time: after every batchNodes nodes when the batch holds
// any, and at the end. A file that several nodes share is looked for once. Reads only the
// tree's shape and paths, never its check states, which another thread may change
// meanwhile. False when stopped.
bool FindMissingSources(const ComponentTree& tree, const std::function<void(std::vector<MissingSource>&)>& found,
                        const MissingSourceSearch& search = {});

// Which nodes are marked as missing their file, and why: a byte per node once one is
// marked, nothing before, and each reason's text once. The reasons are the system's texts
// for its not-found codes, of which it has a handful.
class SourceMarks {
public:
    // No node marked; the memory goes too.
    void Clear();
    // nodeCount: how many nodes the tree has, node among them.
    void Mark(NodeId node, size_t nodeCount, std::string_view reason);
    bool Marked(NodeId node) const { return node < reasonOf_.size() && reasonOf_[node] != 0; }
    // Empty for a node that is not marked.
    std::string_view Reason(NodeId node) const;
    size_t MemoryUsed() const;

private:
    std::vector<uint8_t> reasonOf_; // 0 unmarked, else 1 + the reason's place in reasons_
    std::vector<std::string> reasons_;
};

} // namespace tarnwick
