/*
 * Nodes get ascending numbers that index fixed-size blocks, while their texts are packed into
 * chunks the tree owns. A parent must exist before its children, since AddChild writes into the
 * parent's child list and records the row that sibling steps rely on. A payload is kept as a
 * folder number plus a note of how its name derives from the node's text, and Path puts the two
 * together again. SetChecked updates two counts on the way up, so questions about children and
 * whole branches are answered without a walk.
 */
#include "tree/component_tree.h"

#include "reader/ascii_text.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {

namespace {

// Whether name is text with every backslash turned into a slash.
bool IsPathTextOf(std::string_view name, std::string_view text)
{
    if (name.size() != text.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (name[i] != SlashForBackslash(text[i]))
            return false;
    return true;
}

} // namespace

// Joins the parts into one run of bytes without a terminator, so the caller has to keep the
// length. All parts empty gives null, which Text pairs with length 0.
const char* ComponentTree::Store(std::initializer_list<std::string_view> parts)
{
    size_t size = 0;
    for (const std::string_view part : parts)
        size += part.size();
    if (size == 0)
        return nullptr;
    // What is left of the current chunk is given up when the request does not fit: with 10 bytes
    // free and 30 asked for, a new chunk starts. A request above kTextChunkBytes gets a chunk of
    // its own size.
    if (textChunks_.empty() || textFree_ < size) {
        const size_t chunk = std::max(size, kTextChunkBytes);
        textNext_ = textChunks_.emplace_back(std::make_unique_for_overwrite<char[]>(chunk)).get();
        textFree_ = chunk;
        textBytes_ += chunk;
    }
    char* const start = textNext_;
    textNext_ += size;
    textFree_ -= size;
    char* end = start;
    for (const std::string_view part : parts) {
        // An empty view may carry a null pointer, which memcpy must never be given.
        if (!part.empty())
            std::memcpy(end, part.data(), part.size());
        end += part.size();
    }
    return start;
}

size_t ComponentTree::NameLength(const Node& node)
{
    if (node.nameKind != NameKind::AfterText)
        return node.textLength;
    uint32_t length = 0;
    // The length follows the text at whatever address that ends, so it is copied out byte by byte:
    // a uint32_t read in place could be misaligned.
    std::memcpy(&length, node.text + node.textLength, sizeof length);
    return length;
}

NodeId ComponentTree::AddChild(NodeId parent, std::string_view text)
{
    const auto id = static_cast<NodeId>(count_);
    // Numbers are dense, so a block is due when count_ is a multiple of 4096: node 4096 is slot 0
    // of block 1.
    if ((count_ & (kBlockSize - 1)) == 0)
        blocks_.push_back(std::make_unique_for_overwrite<Node[]>(kBlockSize));
    std::vector<NodeId>& siblings = parent == kNoNode ? topLevel_ : At(parent).children;
    // Taken before the push, so a first child gets row 0.
    const auto row = static_cast<uint32_t>(siblings.size());
    siblings.push_back(id);
    At(id) = Node{Store({text}), static_cast<uint32_t>(text.size()), 0, {}, parent, row, kNoFolder, 0, false, false,
                  NameKind::Text};
    ++count_;
    return id;
}

void ComponentTree::SetChecked(NodeId node, bool checked, std::vector<NodeId>* belowChanged)
{
    Node& target = At(node);
    if (target.checked == checked)
        return;
    // A node is marked when it is checked or has a marked child, and its parent counts it once
    // either way. The mark before the write is compared with the one after it: unchecking a node
    // that still has a checked child changes checkedChildren above but no markedChildren.
    const bool wasMarked = target.checked || target.markedChildren != 0;
    target.checked = checked;
    // No counts are kept for the top level, so there is nothing above to update.
    if (target.parent == kNoNode)
        return;
    uint32_t& count = At(target.parent).checkedChildren;
    count = checked ? count + 1 : count - 1;
    if (wasMarked == (checked || target.markedChildren != 0))
        return;
    // The climb stops at the first ancestor whose mark stays, so writing a subtree top-down costs one step per node.
    bool marked = !wasMarked;
    // Here marked says whether the child just handled gained or lost its mark. With A over B over
    // C, all unchecked, checking C raises B's count from 0 to 1, which marks B and so raises A's
    // count too.
    for (NodeId parent = target.parent; parent != kNoNode;) {
        Node& above = At(parent);
        const bool aboveWasMarked = above.checked || above.markedChildren != 0;
        above.markedChildren = marked ? above.markedChildren + 1 : above.markedChildren - 1;
        // HasCheckedBelow flips as the count leaves or reaches zero; a checked node shows its check whatever is below.
        if (belowChanged && !above.checked && above.markedChildren == (marked ? 1u : 0u))
            belowChanged->push_back(parent);
        if (aboveWasMarked == (above.checked || above.markedChildren != 0))
            return;
        marked = !aboveWasMarked;
        parent = above.parent;
    }
}

uint32_t ComponentTree::InternFolder(std::string_view folder)
{
    auto found = folderIds_.find(folder);
    if (found == folderIds_.end()) {
        // The map's key must view the stored copy, not the argument, which may be gone after the
        // call. A deque leaves its strings in place as it grows, so these views stay valid.
        const std::string& stored = folders_.emplace_back(folder);
        found = folderIds_.emplace(stored, static_cast<uint32_t>(folders_.size() - 1)).first;
    }
    return found->second;
}

void ComponentTree::SetPayload(NodeId node, std::string_view folder, std::string_view name)
{
    SetPayload(node, InternFolder(folder), name);
}

void ComponentTree::SetPayload(NodeId node, uint32_t folderId, std::string_view name)
{
    Node& target = At(node);
    target.payloadFolder = folderId;
    const std::string_view text(target.text, target.textLength);
    // The two kinds that need no bytes are tried first; an exact match wins, so Path can append
    // the text without converting it.
    if (name == text) {
        target.nameKind = NameKind::Text;
    } else if (IsPathTextOf(name, text)) {
        target.nameKind = NameKind::PathText;
    } else {
        target.nameKind = NameKind::AfterText;
        const auto length = static_cast<uint32_t>(name.size());
        // The text is copied along, because the name must lie right behind it and its length.
        // textLength is unchanged, so Text reads the same characters from the new place.
        target.text = Store({text, {reinterpret_cast<const char*>(&length), sizeof length}, name});
    }
}

std::string ComponentTree::Path(NodeId node) const
{
    const Node& n = At(node);
    if (n.payloadFolder == kNoFolder)
        return {};
    std::string path;
    const std::string& folder = folders_[n.payloadFolder];
    const size_t nameLength = NameLength(n);
    path.reserve(folder.size() + nameLength);
    path.append(folder);
    switch (n.nameKind) {
    case NameKind::Text:
        path.append(n.text, nameLength);
        break;
    case NameKind::PathText:
        for (const char* c = n.text; c != n.text + nameLength; ++c)
            path.push_back(SlashForBackslash(*c));
        break;
    case NameKind::AfterText:
        // For a text of 2 bytes the name begins at offset 6, after the 4 bytes of its length.
        path.append(n.text + n.textLength + sizeof(uint32_t), nameLength);
        break;
    }
    return path;
}

NodeId ComponentTree::FirstChild(NodeId node) const
{
    const auto& children = At(node).children;
    return children.empty() ? kNoNode : children.front();
}

NodeId ComponentTree::NextSibling(NodeId node) const
{
    const Node& n = At(node);
    const std::vector<NodeId>& siblings = n.parent == kNoNode ? topLevel_ : At(n.parent).children;
    // The stored row leads straight to the neighbour, without a search through the siblings.
    return n.row + 1 < siblings.size() ? siblings[n.row + 1] : kNoNode;
}

NodeId ComponentTree::NextPreOrder(NodeId node) const
{
    const NodeId child = FirstChild(node);
    if (child != kNoNode)
        return child;
    // Without a child, the next node is the nearest later sibling of node or of one of its
    // ancestors. Climbing past a top-level node ends the walk.
    for (NodeId up = node; up != kNoNode; up = At(up).parent) {
        const NodeId sibling = NextSibling(up);
        if (sibling != kNoNode)
            return sibling;
    }
    return kNoNode;
}

size_t ComponentTree::ChildCount(NodeId parent) const
{
    return parent == kNoNode ? topLevel_.size() : At(parent).children.size();
}

NodeId ComponentTree::Child(NodeId parent, size_t row) const
{
    const std::vector<NodeId>& children = parent == kNoNode ? topLevel_ : At(parent).children;
    return row < children.size() ? children[row] : kNoNode;
}

// Assigning a fresh tree gives the memory back instead of keeping capacity. Node numbers and text
// views taken before are invalid afterwards.
void ComponentTree::Clear() { *this = ComponentTree(); }

size_t ComponentTree::MemoryUsed() const
{
    size_t bytes = sizeof(*this) + blocks_.size() * kBlockSize * sizeof(Node) + textBytes_ +
                   blocks_.capacity() * sizeof(void*) + textChunks_.capacity() * sizeof(void*) +
                   topLevel_.capacity() * sizeof(NodeId);
    // Child lists are allocations of their own, so this visits each node and takes time in
    // proportion to the tree.
    for (size_t i = 0; i < count_; ++i)
        bytes += At(static_cast<NodeId>(i)).children.capacity() * sizeof(NodeId);
    for (const std::string& folder : folders_)
        bytes += sizeof(std::string) + folder.capacity() + 2 * sizeof(void*) + sizeof(uint32_t);
    return bytes;
}

} // namespace tarnwick
