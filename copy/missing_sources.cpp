#include "copy/missing_sources.h"

#include "copy/copy_decision.h"
#include "copy/copy_steps.h"
#include "reader/paths.h"
#include "platform/letter_case_resolver.h"

#include <algorithm>
#include <unordered_map>

namespace tarnwick {

namespace {

constexpr int32_t kFound = -1;

// What was made of each file looked for, by the hash of its path, with the first node that named it to tell a rare
// equal hash of another path apart: a tree of half a million nodes names a few hundred thousand files, and keeps no
// path twice for this.
class LookedFiles {
public:
    // The verdict kept for path, or nullptr when it is new; then remember goes with it.
    const int32_t* Find(const ComponentTree& tree, size_t hash, const std::string& path) const
    {
        const auto [first, last] = looked_.equal_range(hash);
        for (auto file = first; file != last; ++file)
            if (tree.Path(file->second.first) == path)
                return &file->second.verdict;
        return nullptr;
    }

    void Remember(size_t hash, NodeId first, int32_t verdict) { looked_.emplace(hash, Looked{first, verdict}); }

private:
    struct Looked {
        NodeId first;
        int32_t verdict;
    };
    std::unordered_multimap<size_t, Looked> looked_;
};

} // namespace

bool FindMissingSources(const ComponentTree& tree, const std::function<void(std::vector<MissingSource>&)>& found,
                        const MissingSourceSearch& search)
{
    const auto stopped = [&] { return search.stop != nullptr && search.stop->load(std::memory_order_relaxed); };
    const size_t projectFolderLength = ProjectFolderLength(tree);
    // Where a copy would put the file plays no part in whether it finds it.
    const std::string noDestination;
    CaseInsensitiveResolver resolver;
    const auto resolve = [&resolver](const std::string& path) { return resolver.Resolve(path); };
    LookedFiles looked;
    std::vector<SourceVerdict> verdicts; // a verdict kept is a place in here
    std::vector<MissingSource> batch;
    size_t sinceHandOver = 0;
    for (NodeId node = tree.GetFirstNode(); node != kNoNode; node = tree.NextPreOrder(node)) {
        // Each look may wait on a slow disk; a stop waits for one at most.
        if (stopped())
            return false;
        if (!tree.HasPayload(node))
            continue;
        if (++sinceHandOver >= search.batchNodes) {
            if (!batch.empty())
                found(batch);
            batch.clear();
            sinceHandOver = 0;
        }
        std::string path = tree.Path(node);
        const size_t hash = std::hash<std::string>()(path);
        int32_t verdict = kFound;
        bool firstOfFile = false;
        if (const int32_t* earlier = looked.Find(tree, hash, path)) {
            verdict = *earlier;
        } else {
            const CopyStep walked = MakeCopyStep(node, std::move(path), noDestination, projectFolderLength);
            const FoundSource source = FindSource(walked, resolve, noDestination, projectFolderLength);
            std::optional<SourceVerdict> judged = VerdictOnSource(source.found ? *source.found : walked, source);
            // The copy opens a source only once it knows the target is to be written, and a file it may not open fails
            // there.
            if (!judged)
                judged = VerdictOnOpening(source.found ? source.found->source : walked.source);
            if (judged && (judged->action == PlannedAction::Missing || judged->action == PlannedAction::Failed)) {
                const auto known = std::find_if(verdicts.begin(), verdicts.end(), [&](const SourceVerdict& kept) {
                    return kept.action == judged->action && kept.reason == judged->reason;
                });
                verdict = static_cast<int32_t>(known - verdicts.begin());
                if (known == verdicts.end())
                    verdicts.push_back(std::move(*judged));
            }
            looked.Remember(hash, node, verdict);
            firstOfFile = true;
        }
        if (verdict != kFound) {
            const SourceVerdict& kept = verdicts[static_cast<size_t>(verdict)];
            batch.push_back({node, kept.reason, kept.action, firstOfFile});
        }
    }
    if (stopped())
        return false;
    if (!batch.empty())
        found(batch);
    return true;
}

void SourceMarks::Clear()
{
    labelOf_ = {};
    labels_.clear();
    markedBelow_ = {};
    markedNodes_ = 0;
}

void SourceMarks::Mark(const ComponentTree& tree, NodeId node, std::string_view label)
{
    if (labelOf_.size() < tree.Count()) {
        labelOf_.resize(tree.Count(), 0);
        markedBelow_.resize(tree.Count(), 0);
    }
    auto known = std::find(labels_.begin(), labels_.end(), label);
    if (known == labels_.end()) {
        // More labels than a byte tells apart never come; should they, the last stands for the rest.
        if (labels_.size() == UINT8_MAX)
            known = labels_.end() - 1;
        else
            known = labels_.emplace(labels_.end(), label);
    }
    const bool wasMarked = labelOf_[node] != 0;
    labelOf_[node] = static_cast<uint8_t>(known - labels_.begin() + 1);
    if (wasMarked)
        return;
    ++markedNodes_;
    for (NodeId above = tree.Parent(node); above != kNoNode; above = tree.Parent(above))
        ++markedBelow_[above];
}

std::string_view SourceMarks::Label(NodeId node) const
{
    return Marked(node) ? std::string_view(labels_[labelOf_[node] - 1]) : std::string_view();
}

size_t SourceMarks::MemoryUsed() const
{
    size_t bytes = labelOf_.capacity() + markedBelow_.capacity() * sizeof(uint32_t) +
                   labels_.capacity() * sizeof(std::string);
    for (const std::string& label : labels_)
        bytes += label.capacity();
    return bytes;
}

NodeId NextMarked(const ComponentTree& tree, const SourceMarks& marks, NodeId from, bool forward)
{
    if (marks.MarkedNodes() == 0)
        return kNoNode;
    if (forward) {
        for (NodeId node = from == kNoNode ? tree.GetFirstNode() : tree.NextPreOrder(from); node != kNoNode;
             node = tree.NextPreOrder(node))
            if (marks.Marked(node))
                return node;
        for (NodeId node = tree.GetFirstNode(); node != kNoNode; node = tree.NextPreOrder(node))
            if (marks.Marked(node))
                return node;
        return kNoNode;
    }
    // The tree walks one way only; the last marked node met before from is the one.
    NodeId before = kNoNode;
    NodeId last = kNoNode;
    bool passed = from == kNoNode;
    for (NodeId node = tree.GetFirstNode(); node != kNoNode; node = tree.NextPreOrder(node)) {
        if (node == from)
            passed = true;
        else if (marks.Marked(node)) {
            if (!passed)
                before = node;
            last = node;
        }
    }
    if (before != kNoNode)
        return before;
    return last != kNoNode ? last : from;
}

bool operator==(const SourceMarks& a, const SourceMarks& b)
{
    const size_t nodes = std::max(a.labelOf_.size(), b.labelOf_.size());
    if (a.markedNodes_ != b.markedNodes_)
        return false;
    for (NodeId node = 0; node < nodes; ++node)
        if (a.Label(node) != b.Label(node))
            return false;
    return true;
}

} // namespace tarnwick
