#include "tree/selection_file.h"

#include "platform/file_system.h"
#include "platform/file_system.h"
#include "reader/error.h"
#include "tree/atomic_write.h"
#include "tree/node_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// Whether line 1 is kSelectionHeading; another form's heading is refused, not read as names that would match nothing.
bool IsHeading(std::string_view line, const std::string& path)
{
    constexpr std::string_view kStart = "# tarnwick selection ";
    if (line == kSelectionHeading)
        return true;
    if (line.size() > kStart.size() && line.substr(0, kStart.size()) == kStart &&
        line.find_first_not_of("0123456789", kStart.size()) == std::string_view::npos)
        throw Error("line 1 of " + path +
                    " starts a selection of a form this program does not read: " + std::string(line));
    return false;
}

// A limit in bytes as a message gives it: in MB where it is a whole number of them.
std::string SizeText(size_t bytes)
{
    constexpr size_t kMegabyte = size_t{1} << 20;
    return bytes % kMegabyte == 0 ? std::to_string(bytes / kMegabyte) + " MB" : std::to_string(bytes) + " bytes";
}

// The second line of every file written, for whoever opens it in an editor.
constexpr std::string_view kSelectionLegend =
    "# + a node and all below it, = the node alone, > only going there; each from the node before, .. going up";

// Whether each node's whole subtree is checked, by node number.
std::vector<bool> WholeSubtrees(const ComponentTree& tree)
{
    // A child is numbered after its parent, so counting down meets every child before its parent, with no tree walk.
    std::vector<bool> whole(tree.Count());
    std::vector<uint32_t> wholeChildren(tree.Count());
    for (size_t i = tree.Count(); i-- > 0;) {
        const auto node = static_cast<NodeId>(i);
        whole[i] = tree.IsChecked(node) && wholeChildren[i] == tree.ChildCount(node);
        if (whole[i] && tree.Parent(node) != kNoNode)
            ++wholeChildren[tree.Parent(node)];
    }
    return whole;
}

// Names nodes met in pre-order, each from the node named before it.
class RelativeNames {
public:
    explicit RelativeNames(const ComponentTree& tree) : tree_(tree), children_(tree) {}

    // Follows the walk to node: the one after the last node passed in pre-order, or after a skipped subtree.
    void MoveTo(NodeId node)
    {
        const NodeId parent = tree_.Parent(node);
        while (!path_.empty() && path_.back() != parent)
            path_.pop_back();
        kept_ = std::min(kept_, path_.size());
        path_.push_back(node);
    }

    // The line naming the node last moved to with mark. A line growing past kSelectionCutLength is cut: emit gets ">"
    // lines up to the cut, so that no line of a deep node grows beyond what a reader takes.
    const std::string& Name(char mark, const std::function<void(std::string_view line)>& emit)
    {
        Start();
        // A cut made while climbing leaves a line that ends on a node, never on the top.
        for (size_t depth = named_; depth > kept_; --depth)
            Append("..", emit, kSelectionCutLength);
        for (size_t depth = kept_; depth < path_.size(); ++depth) {
            const NodeId step = path_[depth];
            stepText_.clear();
            AppendStep(stepText_, tree_.Text(step), children_.Ordinal(step));
            Append(stepText_, emit, kSelectionCutLength);
        }
        line_[0] = mark;
        named_ = kept_ = path_.size();
        return line_;
    }

private:
    void Start()
    {
        line_.assign("> ");
        firstPart_ = true;
    }

    // Appends one part of a PATH; a line already longSize long is first ended as a ">" line.
    void Append(std::string_view part, const std::function<void(std::string_view line)>& emit, size_t longSize)
    {
        if (line_.size() > longSize) {
            emit(line_);
            Start();
        }
        if (!firstPart_)
            line_.push_back('/');
        line_.append(part);
        firstPart_ = false;
    }

    const ComponentTree& tree_;
    ChildrenByText children_;
    std::vector<NodeId> path_; // the node last moved to and its ancestors, from the top level down
    size_t named_ = 0;         // how many of them the last line named reached: 0 for the top
    size_t kept_ = 0;          // how many of them have stayed on path_ since
    std::string line_;
    bool firstPart_ = true;
    std::string stepText_;
};

// Follows the PATHs of a file's lines, each from where the one before led.
class PathReader {
public:
    explicit PathReader(const ComponentTree& tree) : tree_(tree), children_(tree) {}

    // The node path leads to; kNoNode when the tree holds none or the path climbs above the top. A path that leads
    // nowhere still moves on: its steps are counted below the last node found, so a later ".." undoes one of them
    // before climbing from that node, and one missing node does not lose the lines after it.
    NodeId Follow(std::string_view path)
    {
        bool aboveTop = false;
        for (size_t start = 0;;) {
            const size_t end = std::min(path.find('/', start), path.size());
            const std::string_view part = path.substr(start, end - start);
            if (part == "..") {
                if (missing_ > 0)
                    --missing_;
                else if (at_ == kNoNode)
                    aboveTop = true;
                else
                    at_ = tree_.Parent(at_);
            } else if (missing_ > 0) {
                ++missing_;
            } else {
                const size_t ordinal = ParseStep(part, text_);
                const NodeId child = children_.Nth(at_, text_, ordinal);
                if (child == kNoNode)
                    missing_ = 1;
                else
                    at_ = child;
            }
            if (end == path.size())
                break;
            start = end + 1;
        }
        return aboveTop || missing_ > 0 ? kNoNode : at_;
    }

private:
    const ComponentTree& tree_;
    ChildrenByText children_;
    NodeId at_ = kNoNode; // the last node found; kNoNode for the top
    size_t missing_ = 0;  // steps taken below at_ to nodes the tree does not hold
    std::string text_;
};

} // namespace

SavedSelection ReadSelectionFile(const std::string& path, const SelectionLimits& limits)
{
    // A folder opens as a stream that just reads nothing, which would pass for an empty selection.
    std::error_code ec;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(OpenStreamForReading(path), &std::fclose);
    if (!in || fs::is_directory(FileSystemPath(path), ec))
        throw Error("cannot read " + path);
    const auto tooLarge = [&] {
        return Error(path + " is larger than " + SizeText(limits.maxBytes) + ", more than any selection takes");
    };
    // A file tells its size at once; a pipe's bytes are counted as they come.
    if (const std::uintmax_t size = fs::file_size(FileSystemPath(path), ec); !ec && size > limits.maxBytes)
        throw tooLarge();
    SavedSelection saved;
    size_t lineNumber = 1;
    const auto endLine = [&](std::string& line) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (lineNumber == 1)
            saved.relative = IsHeading(line, path);
        if (!line.empty() && line[0] != '#') {
            if (saved.lines.size() == limits.maxLines)
                throw Error(path + " has more than " + std::to_string(limits.maxLines) +
                            " lines naming nodes, more than any selection takes");
            saved.lines.push_back(line);
            saved.lineNumbers.push_back(lineNumber);
        }
        ++lineNumber;
        line.clear();
    };
    std::string line;
    char buffer[1 << 16];
    size_t bytesRead = 0;
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0;) {
        bytesRead += got;
        if (bytesRead > limits.maxBytes)
            throw tooLarge();
        const std::string_view piece(buffer, got);
        for (size_t start = 0; start < piece.size();) {
            const size_t end = piece.find('\n', start);
            line.append(piece.substr(start, end == std::string_view::npos ? end : end - start));
            if (line.size() > kMaxSelectionLine)
                throw Error("line " + std::to_string(lineNumber) + " of " + path + " is longer than 1 MB");
            if (end == std::string_view::npos)
                break;
            endLine(line);
            start = end + 1;
        }
    }
    if (std::ferror(in.get()))
        throw Error("cannot read " + path);
    endLine(line);
    return saved;
}

void WriteSelection(const ComponentTree& tree, const std::function<void(std::string_view line)>& emit)
{
    emit(kSelectionHeading);
    emit(kSelectionLegend);
    const std::vector<bool> whole = WholeSubtrees(tree);
    RelativeNames names(tree);
    NodeId node = tree.GetFirstNode();
    while (node != kNoNode) {
        names.MoveTo(node);
        bool descend = tree.HasCheckedBelow(node);
        if (tree.IsChecked(node)) {
            emit(names.Name(whole[node] ? '+' : '=', emit));
            descend = !whole[node];
        }
        NodeId next = descend ? tree.FirstChild(node) : kNoNode;
        for (NodeId up = node; next == kNoNode && up != kNoNode; up = tree.Parent(up))
            next = tree.NextSibling(up);
        node = next;
    }
}

void WriteSelectionFile(const ComponentTree& tree, const std::string& path)
{
    WriteFileAtomically(path, [&](const std::function<void(std::string_view bytes)>& write) {
        WriteSelection(tree, [&](std::string_view line) {
            write(line);
            write("\n");
        });
    });
}

SavedSelection CurrentSelection(const ComponentTree& tree)
{
    SavedSelection saved;
    saved.relative = true;
    WriteSelection(tree, [&](std::string_view line) {
        if (!line.empty() && line.front() != '#')
            saved.lines.emplace_back(line);
    });
    return saved;
}

std::string SelectionTopText(const SavedSelection& saved)
{
    if (saved.lines.empty())
        return {};
    std::string_view first = saved.lines.front();
    if (!saved.relative) {
        const std::vector<std::string> texts = SplitTextPath(first);
        return texts.empty() ? std::string() : texts.front();
    }
    // A mark, a space, then the steps down from the top.
    first.remove_prefix(std::min<size_t>(first.size(), 2));
    std::string text;
    ParseStep(first.substr(0, first.find('/')), text);
    return text;
}

AppliedSelection AddSelection(ComponentTree& tree, const SavedSelection& saved)
{
    AppliedSelection applied;
    const auto unmatched = [&](size_t i) {
        applied.unmatched.push_back(saved.lines[i]);
        applied.unmatchedLines.push_back(i < saved.lineNumbers.size() ? saved.lineNumbers[i] : 0);
    };
    if (!saved.relative) {
        NodeIndex index(tree);
        for (size_t i = 0; i < saved.lines.size(); ++i) {
            const std::vector<NodeId>& nodes = index.Find(saved.lines[i]);
            if (nodes.empty())
                unmatched(i);
            for (const NodeId node : nodes)
                if (!tree.IsChecked(node)) {
                    const CheckWrites writes = MouseFlip(tree, node);
                    applied.changed.insert(applied.changed.end(), writes.begin(), writes.end());
                }
        }
        return applied;
    }
    PathReader reader(tree);
    for (size_t i = 0; i < saved.lines.size(); ++i) {
        const std::string_view line = saved.lines[i];
        const char mark = line[0];
        if ((mark != '+' && mark != '=' && mark != '>') || (line.size() > 1 && line[1] != ' ')) {
            unmatched(i);
            continue;
        }
        const NodeId node = reader.Follow(line.size() > 2 ? line.substr(2) : std::string_view());
        if (node == kNoNode)
            unmatched(i);
        else if (mark == '+')
            SetSubtree(tree, node, true, &applied.changed);
        else if (mark == '=' && !tree.IsChecked(node)) {
            applied.changed.push_back(node);
            tree.SetChecked(node, true, &applied.changed);
        }
    }
    return applied;
}

AppliedSelection ApplySelection(ComponentTree& tree, const SavedSelection& saved)
{
    CheckWrites unchecked;
    tree.ForEachPreOrder([&](NodeId node) {
        if (tree.IsChecked(node)) {
            unchecked.push_back(node);
            tree.SetChecked(node, false, &unchecked);
        }
    });
    AppliedSelection applied = AddSelection(tree, saved);
    applied.changed.insert(applied.changed.begin(), unchecked.begin(), unchecked.end());
    return applied;
}

AppliedSelection ApplySelection(ComponentTree& tree, const std::vector<std::string>& names)
{
    SavedSelection saved;
    saved.lines = names;
    return ApplySelection(tree, saved);
}

} // namespace tarnwick
