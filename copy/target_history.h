#pragma once

#include "reader/ascii_text.h"
#include "tree/component_tree.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tarnwick {

// The targets a walk has met, each by the node it was first met at, found through the hash of its place with letter
// case folded. An open-addressed table of a hash and a node id a slot, as the walk meets every step and the table must
// cost it next to nothing: a place is made again from its node only where the hashes match, which is where a target is
// met again or in other case. With a std::unordered_multimap the walk over a real tree takes 1.5 to 2 times as long
// (bench/hand_tuned_bench).
class TargetHistory {
public:
    struct Seen {
        bool before = false;      // this very target
        bool inOtherCase = false; // a target that differs from it only in letter case
    };

    // What the walk has met of place, whose folded hash is folded; notes it, at node, when new. placeOf makes the place
    // of an earlier node.
    template <class PlaceOf>
    Seen Meet(const std::string& place, size_t folded, NodeId node, const PlaceOf& placeOf)
    {
        if (2 * (used_ + 1) > slots_.size())
            Grow();
        const size_t key = folded | 1; // 0 marks an empty slot
        Seen seen;
        std::string upper;
        for (size_t i = key & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i].key == 0) {
                if (!seen.before) {
                    slots_[i] = {key, node};
                    ++used_;
                }
                return seen;
            }
            if (slots_[i].key != key)
                continue;
            const std::string earlier = placeOf(slots_[i].node);
            if (earlier == place) {
                seen.before = true;
                continue;
            }
            if (upper.empty())
                upper = UpperCase(place);
            seen.inOtherCase = seen.inOtherCase || EqualsUpperCased(earlier, upper);
        }
    }

private:
    struct Slot {
        size_t key;
        NodeId node;
    };

    void Grow()
    {
        std::vector<Slot> old(std::max<size_t>(64, 2 * slots_.size()));
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.key != 0)
                for (size_t i = slot.key & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1))
                    if (slots_[i].key == 0) {
                        slots_[i] = slot;
                        break;
                    }
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;
};

} // namespace tarnwick
