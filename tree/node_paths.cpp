/*
 * Turns nodes into escaped names and names back into nodes. TextPath and SplitTextPath handle
 * whole names, AppendStep and ParseStep a single child with its ordinal. ChildrenByText looks
 * children up by text, and NodeIndex goes down a whole name with it, level by level. Both lookups
 * keep results between calls, with views into the tree's texts, so the tree must outlive them and
 * not gain nodes or be cleared while they are in use.
 */
#include "tree/node_paths.h"

#include "reader/ascii_text.h"

#include <algorithm>

namespace tarnwick {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// '%' has to be escaped itself, or a text holding "%41" would be read back as "A".
bool NeedsEscape(unsigned char byte) { return byte == '/' || byte == '%' || byte < 0x20 || byte >= 0x7F; }

void AppendEscaped(std::string& out, std::string_view text, bool startsLine)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (NeedsEscape(byte) || (startsLine && i == 0 && byte == '#')) {
            out.push_back('%');
            // The high half of the byte comes first: '/' is 0x2F, so it becomes "%2F".
            out.push_back(kHexDigits[byte >> 4]);
            out.push_back(kHexDigits[byte & 15]);
        } else {
            out.push_back(static_cast<char>(byte));
        }
    }
}

void Unescape(std::string_view text, std::string& result)
{
    // The caller's string is reused, so what it held before must go.
    result.clear();
    if (text.find('%') == std::string_view::npos) {
        result.assign(text);
        return;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie within the text: "%2F" passes at i = 0 because 2 < 3, while a
        // trailing "%2" is copied as it stands.
        const int high = text[i] == '%' && i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(text[i + 2]) : -1;
        if (low >= 0) {
            result.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            result.push_back(text[i]);
        }
    }
}

} // namespace

std::string TextPath(const ComponentTree& tree, NodeId node)
{
    std::vector<std::string_view> texts;
    // The climb collects the texts from the node upward, so they are written in reverse below.
    // Just the topmost text can start a line.
    for (NodeId up = node; up != kNoNode; up = tree.Parent(up))
        texts.push_back(tree.Text(up));
    std::string path;
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        if (it != texts.rbegin())
            path.push_back('/');
        AppendEscaped(path, *it, it == texts.rbegin());
    }
    return path;
}

std::vector<std::string> SplitTextPath(std::string_view textPath)
{
    std::vector<std::string> texts;
    for (size_t start = 0;;) {
        const size_t end = textPath.find('/', start);
        // The split comes before the unescaping, so an escaped slash stays inside its text:
        // "a%2Fb/c" gives "a/b" and "c". An empty path gives one empty text.
        Unescape(textPath.substr(start, end == std::string_view::npos ? end : end - start), texts.emplace_back());
        if (end == std::string_view::npos)
            return texts;
        start = end + 1;
    }
}

namespace {

// Where a STEP's trailing "[N]" begins: its '[', or npos unless step ends in '[', one or more digits and ']'.
size_t OrdinalStart(std::string_view step)
{
    if (step.size() < 3 || step.back() != ']')
        return std::string_view::npos;
    // Searches back from before the ']' over the digits. In "a[12]" it stops at 1, and 1 + 2 < 5
    // shows there is a digit; in "a[]" it also stops at 1, but 1 + 2 < 3 fails.
    const size_t open = step.find_last_not_of("0123456789", step.size() - 2);
    return open != std::string_view::npos && open + 2 < step.size() && step[open] == '[' ? open
                                                                                         : std::string_view::npos;
}

} // namespace

void AppendStep(std::string& out, std::string_view text, size_t ordinal)
{
    if (text == "..") {
        out.append("%2E%2E");
    } else {
        // A text "x[2]" is written "x%5B2]", and as the third of its text "x%5B2][3]", which
        // ParseStep splits into "x[2]" and 3.
        const size_t bracket = OrdinalStart(text);
        AppendEscaped(out, text.substr(0, bracket), false);
        if (bracket != std::string_view::npos) {
            out.append("%5B");
            AppendEscaped(out, text.substr(bracket + 1), false);
        }
    }
    // The first child of a text gets no count, which ParseStep reads back as 1.
    if (ordinal > 1) {
        out.push_back('[');
        out.append(std::to_string(ordinal));
        out.push_back(']');
    }
}

size_t ParseStep(std::string_view step, std::string& text)
{
    // The count is looked for before anything is unescaped, so a "%5B" from the text cannot pass
    // for its bracket.
    const size_t bracket = OrdinalStart(step);
    Unescape(step.substr(0, bracket), text);
    if (bracket == std::string_view::npos)
        return 1;
    const std::string_view digits = step.substr(bracket + 1, step.size() - bracket - 2);
    // More digits than this cannot count the children of any tree held in memory.
    if (digits.size() > 9)
        return 0;
    // Nine digits stay below 2^32, so the sum cannot overflow.
    size_t ordinal = 0;
    for (const char digit : digits)
        ordinal = ordinal * 10 + static_cast<size_t>(digit - '0');
    return ordinal;
}

const std::vector<ChildrenByText::Entry>* ChildrenByText::Table(NodeId parent)
{
    // Below this many children a scan is as quick as a table, and costs no memory.
    constexpr size_t kScanned = 32;
    const size_t count = tree_.ChildCount(parent);
    if (count <= kScanned)
        return nullptr;
    // A table is built once per parent and then kept. An unordered_map does not move its elements
    // when it grows, so pointers to earlier tables stay good.
    auto [table, made] = tables_.try_emplace(parent);
    if (made) {
        std::vector<Entry>& entries = table->second;
        entries.reserve(count);
        for (size_t row = 0; row < count; ++row) {
            const NodeId child = tree_.Child(parent, row);
            entries.emplace_back(tree_.Text(child), child);
        }
        // Children are numbered as they are added, so the numbers keep the tree's order.
        std::sort(entries.begin(), entries.end());
    }
    return &table->second;
}

void ChildrenByText::AddNamed(NodeId parent, std::string_view text, std::vector<NodeId>& found)
{
    if (const std::vector<Entry>* table = Table(parent)) {
        // Entries compare by text, then number, and 0 is the lowest number, so this lands on the
        // first child with that text.
        auto it = std::lower_bound(table->begin(), table->end(), Entry{text, 0});
        for (; it != table->end() && it->first == text; ++it)
            found.push_back(it->second);
        return;
    }
    const size_t count = tree_.ChildCount(parent);
    for (size_t row = 0; row < count; ++row)
        if (const NodeId child = tree_.Child(parent, row); tree_.Text(child) == text)
            found.push_back(child);
}

NodeId ChildrenByText::Nth(NodeId parent, std::string_view text, size_t ordinal)
{
    if (ordinal == 0)
        return kNoNode;
    if (const std::vector<Entry>* table = Table(parent)) {
        const auto first = std::lower_bound(table->begin(), table->end(), Entry{text, 0});
        // kNoNode is above the number of any node, so this ends the run of equal texts. With three
        // entries in the run, ordinal 3 gives the last and 4 gives kNoNode.
        const auto last = std::upper_bound(first, table->end(), Entry{text, kNoNode});
        return static_cast<size_t>(last - first) >= ordinal ? first[static_cast<ptrdiff_t>(ordinal - 1)].second
                                                            : kNoNode;
    }
    const size_t count = tree_.ChildCount(parent);
    for (size_t row = 0; row < count; ++row)
        if (const NodeId child = tree_.Child(parent, row); tree_.Text(child) == text && --ordinal == 0)
            return child;
    return kNoNode;
}

size_t ChildrenByText::Ordinal(NodeId node)
{
    const NodeId parent = tree_.Parent(node);
    const std::string_view text = tree_.Text(node);
    if (const std::vector<Entry>* table = Table(parent)) {
        const auto first = std::lower_bound(table->begin(), table->end(), Entry{text, 0});
        // The distance from the first entry of the text to node's own entry is the number of
        // earlier namesakes.
        return static_cast<size_t>(std::lower_bound(first, table->end(), Entry{text, node}) - first) + 1;
    }
    size_t ordinal = 1;
    for (size_t row = 0; row < tree_.Row(node); ++row)
        ordinal += tree_.Text(tree_.Child(parent, row)) == text ? 1 : 0;
    return ordinal;
}

// Each level holds all nodes its part of the name reaches, since siblings may share a text, and
// the next level is searched under all of them. After "a/b/c", looking up "a/b/d" searches just
// for "d" under the nodes kept for "a/b".
const std::vector<NodeId>& NodeIndex::Find(std::string_view textPath)
{
    // Levels equal to those of the last name are taken as found then; the levels' strings and arrays are reused, as a
    // long list of names would otherwise spend its time allocating.
    static const std::vector<NodeId> kTop{kNoNode};
    size_t depth = 0;
    bool same = true;
    for (size_t start = 0;; ++depth) {
        // For the last text find gives npos, which min turns into the end of the path.
        const size_t end = std::min(textPath.find('/', start), textPath.size());
        Unescape(textPath.substr(start, end - start), scratch_);
        if (!(same && depth < lastTexts_.size() && lastTexts_[depth] == scratch_)) {
            // Once a level differs, the deeper ones must be found anew even where their texts
            // agree, as they hang under other parents.
            same = false;
            if (depth < lastTexts_.size()) {
                lastTexts_[depth].swap(scratch_);
                lastLevels_[depth].clear();
            } else {
                lastTexts_.push_back(scratch_);
                lastLevels_.emplace_back();
            }
            // Taken after the emplace_back above, which may move the levels and leave an earlier
            // reference dangling.
            const std::vector<NodeId>& parents = depth == 0 ? kTop : lastLevels_[depth - 1];
            std::vector<NodeId>& level = lastLevels_[depth];
            for (const NodeId parent : parents)
                children_.AddNamed(parent, lastTexts_[depth], level);
            // A tree is built top down, so its node numbers follow the tree's order.
            std::sort(level.begin(), level.end());
        }
        if (end == textPath.size())
            break;
        start = end + 1;
    }
    // Levels left from a longer name must go. After "a/b/c" and then "a/x", a kept "c" would make
    // "a/x/c" return the nodes under "a/b".
    lastTexts_.resize(depth + 1);
    lastLevels_.resize(depth + 1);
    return lastLevels_[depth];
}

} // namespace tarnwick
