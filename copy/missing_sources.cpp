#include "copy/missing_sources.h"

#include "copy/copy_decision.h"
#include "copy/copy_steps.h"
#include "reader/paths.h"

#include <algorithm>

namespace tarnwick {

namespace {

constexpr int32_t kFound = -1;

// What was made of each file looked for, by the hash of its path, with the first node
// that named it to tell a rare equal hash of another path apart. Open addressing, 16
// bytes a slot: a tree of half a million nodes names a few hundred thousand files.
class LookedFiles {
public:
    // The verdict kept for path, or nullptr when it is new; then remember goes with it.
    const int32_t* Find(const ComponentTree& tree, size_t hash, const std::string& path) const
    {
        if (slots_.empty())
            return nullptr;
        for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[i];
            if (slot.first == kNoNode)
                return nullptr;
            if (slot.hash == hash && tree.Path(slot.first) == path)
                return &slot.verdict;
        }
    }

    void Remember(size_t hash, NodeId first, int32_t verdict)
    {
        if (2 * (used_ + 1) > slots_.size())
            Grow();
        Place({hash, first, verdict});
        ++used_;
    }

private:
    struct Slot {
        size_t hash = 0;
        NodeId first = kNoNode;
        int32_t verdict = kFound;
    };

    void Place(const Slot& slot)
    {
        for (size_t i = slot.hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1))
            if (slots_[i].first == kNoNode) {
                slots_[i] = slot;
                return;
            }
    }

    void Grow()
    {
        std::vector<Slot> old(std::max<size_t>(1024, 2 * slots_.size()));
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.first != kNoNode)
                Place(slot);
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;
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
    std::vector<std::string> reasons; // a verdict is a place in here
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
        if (const int32_t* earlier = looked.Find(tree, hash, path)) {
            verdict = *earlier;
        } else {
            const CopyStep walked = MakeCopyStep(node, std::move(path), noDestination, projectFolderLength);
            const FoundSource source = FindSource(walked, resolve, noDestination, projectFolderLength);
            std::optional<SourceVerdict> judged = VerdictOnSource(source.found ? *source.found : walked, source);
            if (judged && judged->action == PlannedAction::Missing) {
                const auto known = std::find(reasons.begin(), reasons.end(), judged->reason);
                verdict = static_cast<int32_t>(known - reasons.begin());
                if (known == reasons.end())
                    reasons.push_back(std::move(judged->reason));
            }
            looked.Remember(hash, node, verdict);
        }
        if (verdict != kFound)
            batch.push_back({node, reasons[static_cast<size_t>(verdict)]});
    }
    if (stopped())
        return false;
    if (!batch.empty())
        found(batch);
    return true;
}

void SourceMarks::Clear()
{
    reasonOf_ = {};
    reasons_.clear();
}

void SourceMarks::Mark(NodeId node, size_t nodeCount, std::string_view reason)
{
    if (reasonOf_.size() < nodeCount)
        reasonOf_.resize(nodeCount, 0);
    auto known = std::find(reasons_.begin(), reasons_.end(), reason);
    if (known == reasons_.end()) {
        // More reasons than a byte tells apart never come; should they, the last stands for the rest.
        if (reasons_.size() == UINT8_MAX)
            known = reasons_.end() - 1;
        else
            known = reasons_.emplace(reasons_.end(), reason);
    }
    reasonOf_[node] = static_cast<uint8_t>(known - reasons_.begin() + 1);
}

std::string_view SourceMarks::Reason(NodeId node) const
{
    return Marked(node) ? std::string_view(reasons_[reasonOf_[node] - 1]) : std::string_view();
}

size_t SourceMarks::MemoryUsed() const
{
    size_t bytes = reasonOf_.capacity() + reasons_.capacity() * sizeof(std::string);
    for (const std::string& reason : reasons_)
        bytes += reason.capacity();
    return bytes;
}

} // namespace tarnwick
