#pragma once

#include "copy/planned_copy.h"
#include "tree/component_tree.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// A node whose own file a copy would not find, or fail to read, with the reason it would give.
struct MissingSource {
    NodeId node;
    std::string reason;
    PlannedAction action = PlannedAction::Missing; // Missing, or Failed for a file it cannot read
    bool firstOfFile = true; // no node before it in the tree's order names the same file
};

struct MissingSourceSearch {
    const std::atomic<bool>* stop = nullptr; // once set, the search ends soon, handing over nothing more
    size_t batchNodes = 4096;                // nodes looked at between two hand-overs
};

// Looks for the file behind every node with a payload, in the tree's order, as a copy finds and opens a source, and
// hands the nodes whose file it would call missing or fail to read to found, a batch at a time: after every batchNodes
// nodes when the batch holds any, and at the end. A file several nodes share is looked for once. Reads only the tree's
// shape and paths, never its check states, which another thread may change meanwhile. False when stopped.
bool FindMissingSources(const ComponentTree& tree, const std::function<void(std::vector<MissingSource>&)>& found,
                        const MissingSourceSearch& search = {});

// Which nodes are marked missing or unreadable, and why: a byte per node once one is marked, nothing before, and each
// reason's text once, as the system has only a handful of not-found and cannot-read texts. Each node also knows how
// many below it are marked, so that a folded branch can tell.
class SourceMarks {
public:
    // No node marked; the memory goes too.
    void Clear();
    // label is the text its tip shows.
    void Mark(const ComponentTree& tree, NodeId node, std::string_view label);
    bool Marked(NodeId node) const { return node < labelOf_.size() && labelOf_[node] != 0; }
    // Empty for a node that is not marked.
    std::string_view Label(NodeId node) const;
    uint32_t MarkedBelow(NodeId node) const { return node < markedBelow_.size() ? markedBelow_[node] : 0; }
    size_t MarkedNodes() const { return markedNodes_; }
    size_t MemoryUsed() const;

    friend bool operator==(const SourceMarks& a, const SourceMarks& b);

private:
    std::vector<uint8_t> labelOf_; // 0 unmarked, else 1 + the label's place in labels_
    std::vector<std::string> labels_;
    std::vector<uint32_t> markedBelow_;
    size_t markedNodes_ = 0;
};

// After from in the tree's order (before, when !forward), wrapping round; from itself when it is the only one, kNoNode
// when none is marked. From kNoNode, the first marked node (the last, when !forward).
NodeId NextMarked(const ComponentTree& tree, const SourceMarks& marks, NodeId from, bool forward);

} // namespace tarnwick
