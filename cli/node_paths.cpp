/*
 * Turns a node into its path and a path back into nodes. TextPath climbs from the node to the top
 * level and escapes each text; Find splits a path into texts and goes down from the top level, one
 * hash lookup per parent reached. Both directions rely on a '/' inside a text being escaped, so
 * that a bare '/' is always a separator.
 */
#include "cli/node_paths.h"

#include <algorithm>

namespace tarnwick {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool NeedsEscape(unsigned char byte) { return byte == '/' || byte == '%' || byte < 0x20 || byte >= 0x7F; }

int HexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

void AppendEscaped(std::string& out, std::string_view text, bool startsLine)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (NeedsEscape(byte) || (startsLine && i == 0 && byte == '#')) {
            out.push_back('%');
            out.push_back(kHexDigits[byte >> 4]);
            out.push_back(kHexDigits[byte & 15]);
        } else {
            out.push_back(static_cast<char>(byte));
        }
    }
}

// Undoes the escapes once, from left to right: "%2F" gives 2 * 16 + 15 = 47, a '/', and "%252F"
// gives "%2F", as the decoded '%' is not read again.
std::string Unescaped(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie within text, so a '%' with fewer than two characters after it is
        // kept as it is.
        const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low >= 0) {
            result.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

} // namespace

std::string TextPath(const ComponentTree& tree, NodeId node)
{
    std::vector<std::string_view> texts;
    for (NodeId up = node; up != kNoNode; up = tree.Parent(up))
        texts.push_back(tree.Text(up));
    std::string path;
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        if (it != texts.rbegin())
            path.push_back('/');
        // Only the top-level text can begin a line, so only there is a leading '#' escaped.
        AppendEscaped(path, *it, it == texts.rbegin());
    }
    return path;
}

// Splits before unescaping, so that a "%2F" does not separate levels. There is always at least one
// text: an empty path gives one empty text, and "a//b" gives three with the middle one empty.
std::vector<std::string> SplitTextPath(std::string_view textPath)
{
    std::vector<std::string> texts;
    for (size_t start = 0;;) {
        const size_t end = textPath.find('/', start);
        texts.push_back(Unescaped(textPath.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos)
            return texts;
        start = end + 1;
    }
}

// The keys are views of the tree's texts, so the tree must outlive the index and keep its texts
// unchanged.
NodeIndex::NodeIndex(const ComponentTree& tree)
{
    children_.reserve(tree.Count());
    tree.ForEachPreOrder([&](NodeId node) { children_.emplace(Key{tree.Parent(node), tree.Text(node)}, node); });
}

std::vector<NodeId> NodeIndex::Find(std::string_view textPath) const
{
    // The top-level nodes have kNoNode as their parent, so the descent starts from it.
    std::vector<NodeId> level{kNoNode};
    for (const std::string& text : SplitTextPath(textPath)) {
        std::vector<NodeId> next;
        for (const NodeId parent : level) {
            // Every match is followed: if two top-level nodes are named "a" and each has two
            // children "b", "a/b" finds four nodes.
            const auto [first, last] = children_.equal_range(Key{parent, text});
            for (auto it = first; it != last; ++it)
                next.push_back(it->second);
        }
        level = std::move(next);
        if (level.empty())
            break;
    }
    // A tree is built top down, so its node numbers follow the tree's order.
    std::sort(level.begin(), level.end());
    return level;
}

} // namespace tarnwick
