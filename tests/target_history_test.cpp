#include "copy/target_history.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

// One place met by the walk, with the hash it is met by, and what the history must say.
struct Meeting {
    std::string place;
    size_t folded; // given, not computed, so that unrelated places can share one
    bool before;
    bool inOtherCase;
};

struct HistoryCase {
    const char* name;
    std::vector<Meeting> meetings; // met in this order, the node being the place in the list
};

const HistoryCase kHistoryCases[] = {
    {"new places are new", {{"a.c", 1, false, false}, {"b.c", 2, false, false}}},
    {"the same place again", {{"a.c", 1, false, false}, {"b.c", 2, false, false}, {"a.c", 1, true, false}}},
    {"the same place in other letter case", {{"src/A.c", 7, false, false}, {"SRC/a.C", 7, false, true}}},
    {"met again after one in other case", {{"a.c", 7, false, false}, {"A.C", 7, false, true}, {"a.c", 7, true, true}}},
    {"unrelated places that share a hash",
     {{"a.c", 9, false, false}, {"zz.h", 9, false, false}, {"zz.h", 9, true, false}}},
    {"hashes that differ in the lowest bit alone", {{"a.c", 4, false, false}, {"b.c", 5, false, false}}},
    // Enough places that the table grows several times over and keeps them all.
    {"many places",
     [] {
         std::vector<Meeting> meetings;
         for (size_t i = 0; i < 1000; ++i)
             meetings.push_back({"f" + std::to_string(i), i * 64, false, false});
         for (size_t i = 0; i < 1000; i += 37)
             meetings.push_back({"f" + std::to_string(i), i * 64, true, false});
         return meetings;
     }()},
};

class TargetHistoryTest : public testing::TestWithParam<HistoryCase> {};

TEST_P(TargetHistoryTest, TellsWhatTheWalkHasMet)
{
    const std::vector<Meeting>& meetings = GetParam().meetings;
    const auto placeOf = [&](NodeId node) { return meetings.at(node).place; };
    TargetHistory history;
    for (NodeId node = 0; node < meetings.size(); ++node) {
        const Meeting& meeting = meetings[node];
        const TargetHistory::Seen seen = history.Meet(meeting.place, meeting.folded, node, placeOf);
        EXPECT_EQ(seen.before, meeting.before) << meeting.place << ", meeting " << node;
        EXPECT_EQ(seen.inOtherCase, meeting.inOtherCase) << meeting.place << ", meeting " << node;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TargetHistoryTest, testing::ValuesIn(kHistoryCases),
                         [](const testing::TestParamInfo<HistoryCase>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

} // namespace
} // namespace tarnwick
