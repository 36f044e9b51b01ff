/*
 * Pins down how the text of project and component files is scanned and turned into a tCIFfile
 * record. ScannedText is tested alone for line ends, ReadCIFBuffer on small texts that each show
 * one rule of the reader, and ReadCIFFile on files written to a temporary folder. The records are
 * compared whole, so a field that a case does not mention is checked for being empty as well.
 * Errors are checked by their exact text and by the record staying as it was.
 */
#include "reader/cif_reader.h"
#include "reader/error.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

using Files = std::vector<tFiles>;
using Parts = std::vector<tParts>;

TEST(ScannedText, EveryLineEndsInCrLf)
{
    EXPECT_EQ(ScannedText(""), "");
    EXPECT_EQ(ScannedText("a"), "a\r\n");
    EXPECT_EQ(ScannedText("a\r\nb\rc\nd"), "a\r\nb\r\nc\r\nd\r\n");
    // The empty line between the two breaks is kept, and the break at the end does not open a
    // third line.
    EXPECT_EQ(ScannedText("a\n\n"), "a\r\n\r\n");
    // The first CR is followed by another CR, so it ends a line alone; the second pairs with the
    // LF. Three bytes give two line ends.
    EXPECT_EQ(ScannedText("\r\r\n"), "\r\n\r\n");
    // The explicit length of 7 carries the bytes after the NUL into the call, where a plain
    // literal would stop. The text ends at the NUL, and the b before it still gets its line end.
    EXPECT_EQ(ScannedText(std::string_view("a\nb\0c\nd", 7)), "a\r\nb\r\n");
}

// The fields a case sets; the rest must stay empty.
struct ReaderCase {
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    std::string bytes;
    tCIFfile expected;
};

tCIFfile Record(bool isProject, std::string name, std::string category, std::string localRoot, std::string refName,
                Files files = {}, Parts parts = {})
{
    // The path is "f" throughout and has to match the one the test passes to ReadCIFBuffer.
    return tCIFfile{isProject,
                    "f",
                    std::move(name),
                    std::move(category),
                    std::move(localRoot),
                    std::move(refName),
                    std::move(files),
                    std::move(parts)};
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class ReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTest, FillsTheRecord) { EXPECT_EQ(ReadCIFBuffer(GetParam().bytes, "f"), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Buffers, ReaderTest,
    testing::Values(
        ReaderCase{"Empty", "", Record(false, "", "", "", "")},
        ReaderCase{"OnlyDelimiters", " \t=\r\n\n", Record(false, "", "", "", "")},
        ReaderCase{"KeywordsInAnyCase", "[files] a Name \"n\" localRoot r\n",
                   Record(false, "\"n\"", "", "r\\", "", Files{{"a", ""}, {"\"n\"", ""}, {"r\\", ""}})},
        ReaderCase{"QuotedKeywordIsAValue", "[FILES] \"NAME\" x\n",
                   Record(false, "", "", "", "", Files{{"\"NAME\"", ""}, {"x", ""}})},
        ReaderCase{"KeywordJoinedToQuoteIsAValue", "NAME \"y\" NAME\"x\"\n", Record(false, "\"y\"", "", "", "")},
        ReaderCase{"OneValueCompletesEveryWaitingKeyword", "NAME CATEGORY x\n", Record(false, "x", "x", "", "")},
        ReaderCase{"CleanedRootFeedsLaterStores", "LOCALROOT REFNAME \"Core\\Widget\"\n",
                   Record(false, "", "", "Core\\Widget\\", "Core\\Widget\\")},
        ReaderCase{"EmptyRootIsABackslash", "LOCALROOT \"\"\n", Record(false, "", "", "\\", "")},
        ReaderCase{"RootWithSlashGetsABackslash", "LOCALROOT \"a/\"\n", Record(false, "", "", "a/\\", "")},
        ReaderCase{"RootEndingInBackslashKeepsIt", "LOCALROOT \"Core\\\"\n", Record(false, "", "", "Core\\", "")},
        ReaderCase{"CleanedRootBecomesTheEntry", "[FILES] LOCALROOT \"a\"\n",
                   Record(false, "", "", "a\\", "", Files{{"a\\", ""}})},
        ReaderCase{"UnquotedValueIsCutAtOtherByte", "[PARTS] REFNAME = Widget.Core\n",
                   Record(false, "", "", "", "Widget", {}, Parts{{"Widget", 0}, {"Core", 0}})},
        ReaderCase{"NameInsideFilesIsAlsoAnEntry", "[FILES] NAME \"x\"\n",
                   Record(false, "\"x\"", "", "", "", Files{{"\"x\"", ""}})},
        ReaderCase{"PairsRunAcrossAPartsSection", "[PROJECT] [FILES] a b c [PARTS] x [FILES] d\n",
                   Record(true, "", "", "", "", Files{{"a", "b"}, {"c", "d"}}, Parts{{"x", 0}})},
        ReaderCase{"EntriesBeforeProjectStaySingle", "[FILES] a [PROJECT] b c d\n",
                   Record(true, "", "", "", "", Files{{"a", ""}, {"b", "c"}, {"d", ""}})},
        ReaderCase{"StrayValueOutsideSectionsIgnored", "stray NAME\n", Record(false, "", "", "", "")},
        ReaderCase{"LaterValueWins", "NAME a CATEGORY b NAME c CATEGORY d\n", Record(false, "c", "d", "", "")},
        ReaderCase{"NulEndsTheText", std::string("NAME a\n[FILES] b\0 c d\n", 21),
                   Record(false, "a", "", "", "", Files{{"b", ""}})},
        ReaderCase{"LoneCrAndLfEndLines", "[FILES]\r\"a\"\n\"b\"\r\n\"c\"",
                   Record(false, "", "", "", "", Files{{"\"a\"", ""}, {"\"b\"", ""}, {"\"c\"", ""}})},
        ReaderCase{"LastTokenWithoutLineBreakIsKept", "[FILES]\r\n\"timer.c\"",
                   Record(false, "", "", "", "", Files{{"\"timer.c\"", ""}})},
        ReaderCase{"SeveralComponentsAddUp",
                   "<COMPONENT> NAME a [FILES] x <ENDCOMPONENT>\n"
                   "<COMPONENT> NAME b [FILES] y <ENDCOMPONENT>\n",
                   // the section never ends, so the second NAME value is an entry too
                   Record(false, "b", "", "", "", Files{{"x", ""}, {"b", ""}, {"y", ""}})}),
    [](const auto& info) { return info.param.name; });

TEST(ReadCIFFile, WorkedExample)
{
    test::TempFolder folder;
    const std::string projectPath =
        folder.Write("Demo.veb", "[PROJECT]\r\nNAME = \"Demo Board\"\r\n[FILES]\r\n\"Core\\Widget.cif\" = \"1\"\r\n"
                                 "\"Core\\Timer.cif\" = \"1\"\r\n\r\n");
    const std::string widgetPath =
        folder.Write("Core/Widget.cif",
                     "<COMPONENT>\r\nNAME = \"Widget Core\"\r\nCATEGORY = Driver\r\nLOCALROOT = \"Core\\Widget\"\r\n"
                     "REFNAME = \"Widget.Core\"\r\n[FILES]\r\n\"widget.c\"\r\n\"widget.h\"\r\n[PARTS]\r\n"
                     "\"Widget.Timer\"\r\n<ENDCOMPONENT>\r\n");

    tCIFfile project;
    ReadCIFFile(projectPath, project);
    // In a project each file entry takes a second value, here "1"; the equals sign between them
    // only separates. Both keep their quotes.
    EXPECT_EQ(project, (tCIFfile{true,
                                 projectPath,
                                 "\"Demo Board\"",
                                 "",
                                 "",
                                 "",
                                 Files{{"\"Core\\Widget.cif\"", "\"1\""}, {"\"Core\\Timer.cif\"", "\"1\""}},
                                 {}}));

    tCIFfile widget;
    ReadCIFFile(widgetPath, widget);
    // The same keywords in a component: its files stay single with an empty second value, and
    // LOCALROOT is the one value whose quotes are gone.
    EXPECT_EQ(widget, (tCIFfile{false, widgetPath, "\"Widget Core\"", "Driver", "Core\\Widget\\", "\"Widget.Core\"",
                                Files{{"\"widget.c\"", ""}, {"\"widget.h\"", ""}}, Parts{{"\"Widget.Timer\"", 0}}}));
}

TEST(ReadCIFFile, UnreadableFileLeavesTheRecordAndSaysWhy)
{
    test::TempFolder folder;
    const std::string unreadable = folder.Write("locked.cif", "NAME x\n");
#ifdef _WIN32
    // No mode bits to take the right to read away; the C library calls a folder that
    // cannot be opened as a file a permission problem.
    const bool root = true;
    const char* const folderReason = "Permission denied";
#else
    ::chmod(unreadable.c_str(), 0);
    // For root the mode bits do not prevent reading, so the locked file would open and the case
    // has to be left out.
    const bool root = ::geteuid() == 0; // root reads it all the same
    const char* const folderReason = "Is a directory";
#endif
    struct Case {
        std::string path;
        std::string reason;
    };
    // The two cases that hold for any user; the locked file is added below only where its mode has
    // an effect.
    std::vector<Case> cases = {
        {folder.text() + "missing.cif", "No such file or directory"},
        {folder.path().string(), folderReason},
    };
    if (!root)
        cases.push_back({unreadable, "Permission denied"});

    for (const Case& c : cases) {
        tCIFfile record;
        // A mark set before the call: a reader that cleared or filled the record before it failed
        // would lose it.
        record.Name = "kept";
        try {
            ReadCIFFile(c.path, record);
            // Reached only if ReadCIFFile returned normally. Without it a call that throws nothing
            // would pass unnoticed.
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + c.path + "\". " + c.reason);
        }
        EXPECT_EQ(record.Name, "kept");
    }
}

} // namespace
} // namespace tarnwick
