/*
 * Runs the command line program inside the test process on a project with Windows line ends and
 * backslashes, and compares exit status, output and error text exactly. The fixture writes the
 * project to a temporary folder before each test; Cli hands the arguments to RunCli and returns
 * what its two streams collected. One test looks at the tree listing, the other makes a real copy
 * and also checks the files it left on disk.
 */
#include "cli/cli_app.h"
#include "reader/paths.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// path with its slashes turned into this platform's separator.
std::string Native(std::string path)
{
    for (char& ch : path)
        if (ch == '/')
            ch = kPathSeparator;
    return path;
}

// A project as Windows tools write it: CR LF line ends, folders separated by
// backslashes in the project file, in a local root and in a file entry, a part, and a
// DEST typed with backslashes where the platform takes them.
class WindowsMadeProjectTest : public testing::Test {
protected:
    void SetUp() override
    {
        project =
            folder.Write("Board/Board.veb",
                         "[PROJECT]\r\n[FILES]\r\n\"Drivers\\Uart.cif\" = \"1\"\r\n\"Lib\\Fifo.cif\" = \"1\"\r\n");
        folder.Write("Board/Drivers/Uart.cif", "<COMPONENT>\r\nCATEGORY = Driver\r\nLOCALROOT = \"Drivers\\Uart\\\"\r\n"
                                               "REFNAME = \"Uart\"\r\n[FILES]\r\n\"uart.c\"\r\n\"inc\\uart.h\"\r\n"
                                               "[PARTS]\r\n\"Fifo\"\r\n");
        folder.Write("Board/Lib/Fifo.cif", "<COMPONENT>\r\nCATEGORY = ModulePart\r\nLOCALROOT = \"Lib\"\r\n"
                                           "REFNAME = \"Fifo\"\r\n[FILES]\r\n\"fifo.c\"\r\n");
        folder.Write("Board/Drivers/Uart/uart.c", "uart");
        folder.Write("Board/Drivers/Uart/inc/uart.h", "header");
        folder.Write("Board/Lib/fifo.c", "fifo");
        board = Native(folder.text() + "Board/");
    }

    struct Run {
        int status;
        std::string out;
        std::string err;
    };
    static Run Cli(const std::vector<std::string>& args)
    {
        std::ostringstream out, err;
        const int status = RunCli(args, out, err);
        return {status, out.str(), err.str()};
    }

    test::TempFolder folder;
    std::string project;
    std::string board; // the project folder, as the program writes it
};

TEST_F(WindowsMadeProjectTest, TreeShowsTheTextsAsWrittenAndNativePaths)
{
    const Run run = Cli({"tree", Native(project), "--check", "Board.veb/Uart/inc\\uart.h"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Only the file itself is marked, its parents stay unchecked. Fifo appears below Uart, which
    // names it as a part, and not a second time below the project that lists its file.
    EXPECT_EQ(run.out, "[ ] Board.veb\t" + board + "Board.veb\n" + "  [ ] Uart\t" + board + Native("Drivers/Uart.cif") +
                           "\n" + "    [ ] uart.c\t" + board + Native("Drivers/Uart/uart.c") + "\n" +
                           "    [x] inc\\uart.h\t" + board + Native("Drivers/Uart/inc/uart.h") + "\n" +
                           "    [ ] Fifo\t" + board + Native("Lib/Fifo.cif") + "\n" + "      [ ] fifo.c\t" + board +
                           Native("Lib/fifo.c") + "\n");
}

TEST_F(WindowsMadeProjectTest, CopyKeepsTheFoldersBelowADestTypedNatively)
{
    const std::string dest = Native(folder.text() + "out");
    // Uart is the only top-level component: its project node is checked with it.
    const Run run = Cli({"copy", Native(project), dest, "--check", "Board.veb/Uart"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string to = dest + kPathSeparator;
    // The copy follows the tree: the project file, Uart's component file, its sources, then Fifo
    // as its part.
    EXPECT_EQ(run.out, "Parsing " + board +
                           "Board.veb\nParsing Drivers\\Uart.cif\nParsing Lib\\Fifo.cif\n"
                           "Copy " +
                           board + "Board.veb to " + to + "Board.veb\n" + "Copy " + board + Native("Drivers/Uart.cif") +
                           " to " + to + Native("Drivers/Uart.cif") + "\n" + "Copy " + board +
                           Native("Drivers/Uart/uart.c") + " to " + to + Native("Drivers/Uart/uart.c") + "\n" +
                           "Copy " + board + Native("Drivers/Uart/inc/uart.h") + " to " + to +
                           Native("Drivers/Uart/inc/uart.h") + "\n" + "Copy " + board + Native("Lib/Fifo.cif") +
                           " to " + to + Native("Lib/Fifo.cif") + "\n" + "Copy " + board + Native("Lib/fifo.c") +
                           " to " + to + Native("Lib/fifo.c") + "\n");
    EXPECT_EQ(run.err, "tarnwick-cli: 6 new\n");
    // Where a backslash is an ordinary character in names, a root or entry left unconverted would
    // show here as one oddly named file instead of folders.
    EXPECT_EQ(test::FilesBelow(folder.path() / "out"),
              (std::set<std::string>{"Board.veb", "Drivers/Uart.cif", "Drivers/Uart/inc/uart.h", "Drivers/Uart/uart.c",
                                     "Lib/Fifo.cif", "Lib/fifo.c"}));
    EXPECT_EQ(test::ReadText(folder.path() / "out/Drivers/Uart/inc/uart.h"), "header");
}

} // namespace
} // namespace tarnwick
