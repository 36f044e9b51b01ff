/*
 * Checks a store of log lines, LogLines, against plain vectors of strings holding what it should
 * give back. The table cases append a few texts each, then read the store whole, by index and as
 * joined text. The larger tests do the same with generated lines, compare appending a batch with
 * appending line by line, and hold the store's footprint to a share of the text's bytes. The
 * generators have fixed seeds, so a failing line or range turns up again on the next run.
 */
#include "app/log_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

// Copies each view into a string of its own, so the result does not depend on how long the view
// given to the callback stays valid.
std::vector<std::string> AllLines(const LogLines& lines)
{
    std::vector<std::string> all;
    lines.ForEach(0, lines.Size(), [&](std::string_view line) { all.emplace_back(line); });
    return all;
}

struct AppendCase {
    const char* name;
    std::vector<std::string> appended; // one Append each
    std::vector<std::string> lines;    // what the store then holds
};

class LogLinesAppend : public ::testing::TestWithParam<AppendCase> {};

TEST_P(LogLinesAppend, HoldsTheLinesInOrder)
{
    const AppendCase& row = GetParam();
    LogLines lines;
    for (const std::string& text : row.appended)
        lines.Append(text);

    // Asserted rather than expected, since the loop below asks for every index up to the expected
    // size and must not run past what the store holds.
    ASSERT_EQ(lines.Size(), row.lines.size());
    EXPECT_EQ(AllLines(lines), row.lines);
    for (size_t index = 0; index < row.lines.size(); ++index)
        EXPECT_EQ(lines.Line(index), row.lines[index]) << index;
    // Breaks go between lines and not after the last one: {"", "a", "", ""} joins to "\na\n\n",
    // three breaks for four lines.
    std::string joined;
    for (size_t index = 0; index < row.lines.size(); ++index)
        joined += (index == 0 ? "" : "\n") + row.lines[index];
    EXPECT_EQ(lines.Text(0, lines.Size()), joined);
}

// The last argument turns the name field into the test's name, so names must be unique and made of
// letters, digits and underscores. The strings with a zero byte are built with their length, 6,
// because a plain literal would end at that byte. A text with two breaks inside gives three lines,
// which is why two appended texts can leave four lines in the store.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogLinesAppend,
    ::testing::Values(
        AppendCase{"one_line", {"Parsing /p/Demo.veb"}, {"Parsing /p/Demo.veb"}},
        AppendCase{
            "lines_sharing_their_start",
            {"Copy /p/a/b/one.c to /d/a/b/one.c", "Copy /p/a/b/two.c to /d/a/b/two.c", "Copy /p/a/x.c to /d/a/x.c"},
            {"Copy /p/a/b/one.c to /d/a/b/one.c", "Copy /p/a/b/two.c to /d/a/b/two.c", "Copy /p/a/x.c to /d/a/x.c"}},
        AppendCase{"a_line_that_is_the_start_of_the_one_before",
                   {"Copy /p/a/b", "Copy /p/a", "Copy /p/a/b/c"},
                   {"Copy /p/a/b", "Copy /p/a", "Copy /p/a/b/c"}},
        AppendCase{"the_same_line_twice", {"same", "same"}, {"same", "same"}},
        AppendCase{
            "lines_sharing_their_start_with_the_line_before_the_last",
            {"Error in coping /p/a/one.c TO /d/a/one.c", "    No such file", "Error in coping /p/a/two.c TO /d/a/two.c",
             "    No such file", "Copy /p/a/three.c to /d/a/three.c", "    No such file"},
            {"Error in coping /p/a/one.c TO /d/a/one.c", "    No such file", "Error in coping /p/a/two.c TO /d/a/two.c",
             "    No such file", "Copy /p/a/three.c to /d/a/three.c", "    No such file"}},
        AppendCase{"empty_lines", {"", "a", "", ""}, {"", "a", "", ""}},
        AppendCase{"a_line_break_inside_starts_a_line",
                   {"Copy /p/x\ny.c to /d/x\ny.c", "next"},
                   {"Copy /p/x", "y.c to /d/x", "y.c", "next"}},
        AppendCase{"a_line_break_at_the_end_leaves_an_empty_line", {"a\n", "b"}, {"a", "", "b"}},
        AppendCase{"bytes_of_any_value",
                   {std::string("caf\xE9\0\x80", 6), std::string("caf\xE9\0\x81", 6)},
                   {std::string("caf\xE9\0\x80", 6), std::string("caf\xE9\0\x81", 6)}}),
    [](const ::testing::TestParamInfo<AppendCase>& info) { return std::string(info.param.name); });

// Lines like a copy's of a large tree: paths in folders, some files failing with their
// reason on the line after, now and then a line far longer than a block, and bytes of
// every value.
std::vector<std::string> ManyLines(size_t count)
{
    // The standard fixes the sequence std::mt19937 gives for a seed, and plain remainders are used
    // instead of a distribution, whose results may differ between libraries. Adding or removing a
    // draw shifts all the lines that follow it.
    std::mt19937 random(7);
    std::vector<std::string> lines;
    std::string folder = "/src/linux/drivers";
    for (size_t line = 0; line < count; ++line) {
        if (random() % 50 == 0)
            folder = "/src/linux/" + std::to_string(random() % 1000) + "/sub";
        std::string file = folder + "/file" + std::to_string(line) + ".c";
        // The name goes into the line twice, so such a line is over 200,000 bytes long.
        if (random() % 5000 == 0)
            file += std::string(100'000 + random() % 1000, 'L');
        // The byte is drawn for each file, used or not. A line break is left out because the store
        // would split the line there and its indexes would no longer match those of the vector.
        if (const auto byte = static_cast<char>(random() % 256); random() % 300 == 0 && byte != '\n')
            file += byte;
        // About a third of the files add two lines, so the result is usually longer than count and
        // never shorter.
        if (random() % 3 == 0) {
            lines.push_back("Error in coping " + file + " TO /out" + file);
            lines.push_back("    No such file or directory");
        } else {
            lines.push_back("Copy " + file + " to /out" + file);
        }
    }
    return lines;
}

TEST(LogLines, ManyLinesReadBackByIndexAndByRange)
{
    const std::vector<std::string> expected = ManyLines(40'000);
    LogLines lines;
    for (const std::string& line : expected)
        lines.Append(line);

    ASSERT_EQ(lines.Size(), expected.size());
    EXPECT_EQ(AllLines(lines), expected);
    for (size_t index = 0; index < expected.size(); ++index)
        ASSERT_EQ(lines.Line(index), expected[index]) << index;
    std::mt19937 random(11);
    for (int probe = 0; probe < 200; ++probe) {
        const size_t first = random() % expected.size();
        // The end may lie up to 38 lines past the last one. The expected text is cut at the real
        // end, so Text() has to do the same; a draw of 0 asks for an empty range.
        const size_t end = first + random() % 40;
        std::string joined;
        for (size_t index = first; index < std::min(end, expected.size()); ++index)
            joined += (index == first ? "" : "\n") + expected[index];
        ASSERT_EQ(lines.Text(first, end), joined) << first << ".." << end;
    }
    EXPECT_EQ(lines.Text(10, 10), "");
    EXPECT_EQ(lines.Text(expected.size(), expected.size() + 5), "");

    // The strict comparison keeps the first of several equally long lines, so Longest() has to
    // settle ties the same way.
    size_t longest = 0;
    for (size_t index = 0; index < expected.size(); ++index)
        if (expected[index].size() > expected[longest].size())
            longest = index;
    EXPECT_EQ(lines.Longest(), longest);
}

TEST(LogLines, ABatchAppendedGivesTheSameLinesAsEachAppendedAlone)
{
    const std::vector<std::string> all = ManyLines(5'000);
    LogLines one;
    LogLines batched;
    // Index in all of the next line to append. The sizes add up to 3,537, within the 5,000 or more
    // lines generated, so all[next + line] stays in range. The first batch is empty and must
    // change nothing.
    size_t next = 0;
    // Batches of odd sizes, so that they start in the middle of the runs kept whole.
    for (const size_t size : {0, 1, 3, 16, 17, 1'000, 2'500}) {
        LogLines batch;
        for (size_t line = 0; line < size; ++line)
            batch.Append(all[next + line]);
        for (size_t line = 0; line < size; ++line)
            one.Append(all[next + line]);
        batched.Append(batch);
        next += size;
    }
    EXPECT_EQ(AllLines(batched), AllLines(one));
    EXPECT_EQ(batched.Line(next - 1), all[next - 1]);
    EXPECT_EQ(batched.Longest(), one.Longest());
}

struct FootprintCase {
    const char* name;
    // The lines logged for file number n, some 120 bytes a file.
    std::vector<std::string> (*linesOfFile)(int n);
    // Upper limit as a share of the text. A copied file's line is 126 bytes here, so 0.7 allows
    // just under 88.2 bytes for it.
    double mostBytesPerByteOfText;
};

class LogLinesFootprint : public ::testing::TestWithParam<FootprintCase> {};

// 100,000 files, ten to a folder, logged in order as a copy logs them.
TEST_P(LogLinesFootprint, PathsInTheSameFoldersTakeFarLessThanTheirText)
{
    LogLines lines;
    size_t text = 0;
    for (int file = 0; file < 100'000; ++file) {
        for (const std::string& line : GetParam().linesOfFile(file)) {
            lines.Append(line);
            // Counts the bytes of the lines alone, without a line break for each.
            text += line.size();
        }
    }
    EXPECT_LT(static_cast<double>(lines.Footprint()), static_cast<double>(text) * GetParam().mostBytesPerByteOfText);
}

// Ten neighbouring numbers share a folder: files 0 to 9 lie in e0000 and file 99999 in e9999. The
// fixed widths keep the paths under one root equally long. The longest root used here gives 60
// characters, which fit the buffer with their end mark.
std::string FilePath(const char* root, int file)
{
    char path[80];
    std::snprintf(path, sizeof path, "%s/linux/drivers/net/eth/e%04d/file_%06d.c", root, file / 10, file);
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogLinesFootprint,
    ::testing::Values(FootprintCase{"each_copied",
                                    [](int file) {
                                        return std::vector<std::string>{"Copy " + FilePath("/home/user1/src", file) +
                                                                        " to " + FilePath("/media/backup1/out", file)};
                                    },
                                    0.7},
                      FootprintCase{"each_failing_with_its_reason_after_it",
                                    [](int file) {
                                        return std::vector<std::string>{"Error in coping " +
                                                                            FilePath("/home/user/src", file) + " TO " +
                                                                            FilePath("/media/out", file),
                                                                        "    No such file or directory"};
                                    },
                                    0.7}),
    [](const ::testing::TestParamInfo<FootprintCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarnwick
