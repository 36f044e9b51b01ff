#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnwick {

using NodeId = uint32_t;
inline constexpr NodeId kNoNode = UINT32_MAX;

// The project's nodes as plain data: texts, payload paths, check states and the shape. Nodes are never removed one by
// one; a new project gets a new tree. Texts and paths live in chunks the tree owns, and the folders that begin many
// paths are stored once, so a node costs about a hundred bytes.
class ComponentTree {
public:
    // Moved, never copied. The folder list's move may allocate; running out of memory there ends the program rather
    // than leave two half trees.
    ComponentTree() = default;
    ComponentTree(ComponentTree&&) noexcept = default;
    ComponentTree& operator=(ComponentTree&&) noexcept = default;

    // Appends an unchecked, collapsed node with text and no payload after parent's children (kNoNode: the top level).
    NodeId AddChild(NodeId parent, std::string_view text);
    // Attaches the payload whose Path is folder followed by name; folders are shared.
    void SetPayload(NodeId node, std::string_view folder, std::string_view name);
    // The same with a folder from InternFolder, for callers that add many nodes per folder.
    void SetPayload(NodeId node, uint32_t folderId, std::string_view name);
    uint32_t InternFolder(std::string_view folder);
    // Room for count children of parent, when the caller knows how many will come.
    void ReserveChildren(NodeId parent, size_t count) { At(parent).children.reserve(count); }

    size_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }

    // The first top-level node, kNoNode for an empty tree.
    NodeId GetFirstNode() const { return topLevel_.empty() ? kNoNode : topLevel_.front(); }
    NodeId Parent(NodeId node) const { return At(node).parent; }
    NodeId FirstChild(NodeId node) const;
    NodeId NextSibling(NodeId node) const;
    // The node after node in depth-first pre-order, kNoNode after the last.
    NodeId NextPreOrder(NodeId node) const;

    // Children of parent by position; parent kNoNode means the top level.
    size_t ChildCount(NodeId parent) const;
    NodeId Child(NodeId parent, size_t row) const;
    // The node's position among its parent's children.
    size_t Row(NodeId node) const { return At(node).row; }

    std::string_view Text(NodeId node) const { return {At(node).text, At(node).textLength}; }
    bool HasPayload(NodeId node) const { return At(node).payloadFolder != kNoFolder; }
    // The payload's Path; empty for a node without payload.
    std::string Path(NodeId node) const;

    bool IsChecked(NodeId node) const { return At(node).checked; }
    // Every write of a check state comes through here, keeping the parent's counts in step. The unchecked ancestors
    // whose HasCheckedBelow answer changed are appended to belowChanged, when given, for a view to repaint their marks.
    void SetChecked(NodeId node, bool checked, std::vector<NodeId>* belowChanged = nullptr);
    // How many of node's children are checked, so that a click need not look at every child to decide on the parent.
    size_t CheckedChildCount(NodeId node) const { return At(node).checkedChildren; }
    // Whether any node below is checked: a count kept of the children that are or hold a checked node, so it is free.
    bool HasCheckedBelow(NodeId node) const { return At(node).markedChildren != 0; }
    bool Expanded(NodeId node) const { return At(node).expanded; }
    void SetExpanded(NodeId node, bool expanded) { At(node).expanded = expanded; }

    // Calls visit(node) for every node in depth-first pre-order.
    template <class Visit>
    void ForEachPreOrder(Visit&& visit) const
    {
        for (NodeId node = GetFirstNode(); node != kNoNode; node = NextPreOrder(node))
            visit(node);
    }

    // Releases every node and payload.
    void Clear();

    // Bytes held by the tree, for measuring.
    size_t MemoryUsed() const;

private:
    static constexpr uint32_t kNoFolder = UINT32_MAX;

    // Where the payload's name comes from: most names are the text itself, or the text with backslashes turned into
    // slashes, and need no bytes of their own; any other name is stored after the text, behind its length.
    enum class NameKind : uint8_t { Text, PathText, AfterText };

    // The name's length has no field, being the text's for most nodes: that keeps a node, with its two counts of
    // children, at 64 bytes on 64-bit builds.
    struct Node {
        const char* text;
        uint32_t textLength;
        uint32_t checkedChildren;
        std::vector<NodeId> children;
        NodeId parent;
        uint32_t row;
        uint32_t payloadFolder;
        // Children that are checked or have a checked node below them.
        uint32_t markedChildren;
        bool checked;
        bool expanded;
        NameKind nameKind;
    };

    // Nodes live in fixed blocks: no slack of a growing array, no moves as it grows.
    static constexpr unsigned kBlockBits = 12;
    static constexpr size_t kBlockSize = size_t{1} << kBlockBits;
    static constexpr size_t kTextChunkBytes = 64 << 10;

    Node& At(NodeId node) { return blocks_[node >> kBlockBits][node & (kBlockSize - 1)]; }
    const Node& At(NodeId node) const { return blocks_[node >> kBlockBits][node & (kBlockSize - 1)]; }
    const char* Store(std::initializer_list<std::string_view> parts);
    static size_t NameLength(const Node& node);

    std::vector<std::unique_ptr<Node[]>> blocks_;
    size_t count_ = 0;
    std::vector<NodeId> topLevel_;
    // Texts are copied into chunks that never move, so views into them stay valid. textFree_ only counts while
    // textChunks_ holds a chunk: a moved-from tree has none.
    std::vector<std::unique_ptr<char[]>> textChunks_;
    char* textNext_ = nullptr;
    size_t textFree_ = 0;
    size_t textBytes_ = 0;
    std::deque<std::string> folders_;
    std::unordered_map<std::string_view, uint32_t> folderIds_;
};

} // namespace tarnwick
