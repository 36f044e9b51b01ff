/*
 * Checks how LinkParts fills in the Index of each part: the position in the table of the first
 * component whose RefName matches the part's name, or kNoComponent. The tests build small tables,
 * link them and compare the indexes in part order. The later ones cover tables where several
 * entries share one record, and copies of such tables.
 */
#include "reader/linker.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

tCIFfile Component(std::string refName, std::vector<std::string> parts = {})
{
    tCIFfile component;
    component.RefName = std::move(refName);
    // Each part starts at 0, which is also a valid link, so an expected kNoComponent shows that
    // LinkParts wrote the mark itself.
    for (auto& part : parts)
        component.Parts.push_back({std::move(part), 0});
    return component;
}

std::vector<int32_t> Indexes(const tCIFfile& component)
{
    std::vector<int32_t> indexes;
    for (const tParts& part : component.Parts)
        indexes.push_back(part.Index);
    return indexes;
}

TEST(LinkParts, LinksByReferenceNameFirstMatchWins)
{
    tCIFFiles table = {
        Component("Main", {"board", "TIMER", "\"Timer\"", "Nothing", "Main"}),
        Component("BOARD"),
        Component("Timer"),
        Component("timer"), // a later duplicate never wins
        Component("\"Timer\""),
    };
    LinkParts(table);
    // letter case ignored; quotes kept on both sides; unmatched is marked; itself links to itself
    EXPECT_EQ(Indexes(table[0]), (std::vector<int32_t>{1, 2, 4, kNoComponent, 0}));
}

TEST(LinkParts, ASinglePartIsLinkedToo)
{
    tCIFFiles table = {Component("A", {"B"}), Component("B", {"A", "B"}), Component("C", {"Phantom"})};
    LinkParts(table);
    EXPECT_EQ(Indexes(table[0]), (std::vector<int32_t>{1}));
    EXPECT_EQ(Indexes(table[1]), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Indexes(table[2]), (std::vector<int32_t>{kNoComponent})); // never table entry 0
}

TEST(LinkParts, OnlyLettersAToZAreFolded)
{
    // In Latin-1, E9 and C9 are the small and capital form of one letter, 0x20 apart like a and A,
    // so folding beyond ASCII would link the first part to entry 1.
    tCIFFiles table = {Component("X", {"caf\xE9", "a_b"}), Component("CAF\xC9"), Component("A_B")};
    LinkParts(table);
    EXPECT_EQ(Indexes(table[0]), (std::vector<int32_t>{kNoComponent, 2}));
}

TEST(LinkParts, SharedRecordIsLinkedForEveryEntryAndStaysShared)
{
    tCIFFiles table = {Component("A", {"B", "A"}), Component("B")};
    // Entries 2 and 3 are now the records of 0 and 1. Names still resolve to the first entry
    // holding them: B gives 1, not 3, and A gives 0, not 2.
    table.push_back_shared(0);
    table.push_back_shared(1);
    LinkParts(table);
    EXPECT_EQ(Indexes(table[0]), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(Indexes(table[2]), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(&table[2], &table[0]);
    EXPECT_EQ(&table[3], &table[1]);
}

TEST(LinkParts, ACopyOfTheTableIsLinkedApart)
{
    tCIFFiles table = {Component("A", {"B", "A"}), Component("B")};
    table.push_back_shared(0);
    tCIFFiles copy = table;
    // What is written into the copy, links included, stays out of the original.
    copy.Edit(1).RefName = "C";
    LinkParts(copy);
    EXPECT_EQ(Indexes(copy[0]), (std::vector<int32_t>{kNoComponent, 0}));
    EXPECT_EQ(&copy[2], &copy[0]);
    // The original was never linked, so both parts keep their starting 0; a link leaking from the
    // copy would show as kNoComponent in the first.
    EXPECT_EQ(Indexes(table[0]), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(table[1].RefName, "B");
}

} // namespace
} // namespace tarnwick
