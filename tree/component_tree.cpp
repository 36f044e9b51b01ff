#include "tree/component_tree.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {

namespace {
constexpr size_t kChunkSize = 1 << 20;
}

ComponentTree::ComponentTree() = default;
ComponentTree::ComponentTree(ComponentTree&&) noexcept = default;
ComponentTree& ComponentTree::operator=(ComponentTree&&) noexcept = default;
ComponentTree::~ComponentTree() = default;

std::string_view ComponentTree::Store(std::string_view text)
{
    if (text.empty())
        return {};
    if (chunks_.empty() || chunkSize_ - chunkUsed_ < text.size()) {
        chunkSize_ = std::max(kChunkSize, text.size());
        chunks_.push_back(std::make_unique<char[]>(chunkSize_));
        chunkUsed_ = 0;
        arenaBytes_ += chunkSize_;
    }
    char* start = chunks_.back().get() + chunkUsed_;
    std::memcpy(start, text.data(), text.size());
    chunkUsed_ += text.size();
    return {start, text.size()};
}

NodeId ComponentTree::AddChild(NodeId parent, std::string_view text)
{
    const auto id = static_cast<NodeId>(nodes_.size());
    std::vector<NodeId>& siblings = parent == kNoNode ? topLevel_ : nodes_[parent].children;
    const auto row = static_cast<uint32_t>(siblings.size());
    siblings.push_back(id);
    nodes_.push_back(Node{Store(text), {}, {}, parent, row, kNoFolder, false, false});
    return id;
}

void ComponentTree::SetPayload(NodeId node, std::string_view folder, std::string_view name)
{
    auto found = folderIds_.find(folder);
    if (found == folderIds_.end()) {
        const std::string& stored = folders_.emplace_back(folder);
        found = folderIds_.emplace(stored, static_cast<uint32_t>(folders_.size() - 1)).first;
    }
    Node& target = nodes_[node];
    target.payloadFolder = found->second;
    // A file node's name is its text: share the bytes instead of storing them twice.
    target.payloadName = name == target.text ? target.text : Store(name);
}

std::string ComponentTree::Path(NodeId node) const
{
    const Node& n = nodes_[node];
    if (n.payloadFolder == kNoFolder)
        return {};
    std::string path;
    const std::string& folder = folders_[n.payloadFolder];
    path.reserve(folder.size() + n.payloadName.size());
    path.append(folder).append(n.payloadName);
    return path;
}

NodeId ComponentTree::FirstChild(NodeId node) const
{
    const auto& children = nodes_[node].children;
    return children.empty() ? kNoNode : children.front();
}

NodeId ComponentTree::NextSibling(NodeId node) const
{
    const Node& n = nodes_[node];
    const std::vector<NodeId>& siblings = n.parent == kNoNode ? topLevel_ : nodes_[n.parent].children;
    return n.row + 1 < siblings.size() ? siblings[n.row + 1] : kNoNode;
}

NodeId ComponentTree::NextPreOrder(NodeId node) const
{
    const NodeId child = FirstChild(node);
    if (child != kNoNode)
        return child;
    for (NodeId up = node; up != kNoNode; up = nodes_[up].parent) {
        const NodeId sibling = NextSibling(up);
        if (sibling != kNoNode)
            return sibling;
    }
    return kNoNode;
}

size_t ComponentTree::ChildCount(NodeId parent) const
{
    return parent == kNoNode ? topLevel_.size() : nodes_[parent].children.size();
}

NodeId ComponentTree::Child(NodeId parent, size_t row) const
{
    const std::vector<NodeId>& children = parent == kNoNode ? topLevel_ : nodes_[parent].children;
    return row < children.size() ? children[row] : kNoNode;
}

void ComponentTree::Clear() { *this = ComponentTree(); }

size_t ComponentTree::MemoryUsed() const
{
    size_t bytes = sizeof(*this) + nodes_.capacity() * sizeof(Node) + topLevel_.capacity() * sizeof(NodeId) +
                   arenaBytes_;
    for (const Node& node : nodes_)
        bytes += node.children.capacity() * sizeof(NodeId);
    for (const std::string& folder : folders_)
        bytes += sizeof(std::string) + folder.capacity() + 2 * sizeof(void*) + sizeof(uint32_t);
    return bytes;
}

} // namespace tarnwick
