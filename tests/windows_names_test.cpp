#include "cli/cli_app.h"
#include "reader/windows_names.h"
#include "test_files.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include "cli/cli_arguments.h"
#include "cli/wide_arguments.h"

#include <windows.h>
#endif

#include <set>
#include <sstream>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

struct DeviceCase {
    const char* text;
    const char* device; // the first level that names a device, or ""
};

TEST(WindowsNames, DeviceNamesInAnyLevel)
{
    const DeviceCase cases[] = {
        {"plain\\file.c", ""},
        {"aux.c", "aux.c"},                 // a device, whatever follows its dot
        {"src\\CON", "CON"},                // in any letter case, in any level
        {"nul.txt\\x.c", "nul.txt"},
        {"a/com1.h", "com1.h"},             // a slash parts levels too
        {"LPT9", "LPT9"},
        {"Prn .c", "Prn .c"},               // spaces before the dot are dropped
        {"COM\xB9", "COM\xB9"},             // a superscript one, in the ANSI code page
        {"COM0\\LPT10\\CONSOLE.c", ""},
        {"console.c", ""},
        {"auxiliary\\conf.h", ""},
    };
    for (const DeviceCase& c : cases)
        EXPECT_EQ(DeviceNameIn(c.text), c.device) << c.text;
}

#if defined(_WIN32)

TEST(WindowsNames, ArgumentsAreTakenExactlyOrRefused)
{
    EXPECT_EQ(NarrowArguments({L"copy", L"C:\\p\\p.veb", L""}),
              (std::vector<std::string>{"copy", "C:\\p\\p.veb", ""}));
    if (::GetACP() == CP_UTF8)
        GTEST_SKIP() << "the ANSI code page is UTF-8 here, which holds every character";
    // A snowman is in no code page but UTF-8; a plain conversion makes it "?" or another
    // character, and so another path.
    for (const std::wstring& lost : {std::wstring(L"Z:\\out\u2603"), std::wstring(L"\u2603")})
        EXPECT_THROW(NarrowArguments({L"copy", lost}), UsageError);
}

TEST(WindowsNames, CopyAndCheckTakeNamesAsWindowsDoes)
{
    test::TempFolder folder;
    const std::string project = folder.Write("P/p.veb", "[PROJECT]\r\n[FILES]\r\n\"A.cif\" = \"1\"\r\n\"B.cif\" = \"1\"\r\n");
    folder.Write("P/A.cif", "REFNAME = \"A\"\r\nLOCALROOT = \"\"\r\n[FILES]\r\n\"a.\"\r\n\"b \"\r\n\"ok.c\"\r\n"
                            "\"aux.c\"\r\n\"CON\"\r\n\"sub\\COM1.h\"\r\n");
    folder.Write("P/B.cif", "REFNAME = \"B\"\r\nLOCALROOT = \"Dot.\"\r\n[FILES]\r\n\"g.c\"\r\n");
    // What Windows reads for "a.", "b " and "Dot.\g.c"; the targets get the same names.
    folder.Write("P/a", "a");
    folder.Write("P/b", "b");
    folder.Write("P/ok.c", "ok");
    folder.Write("P/Dot/g.c", "g");
    const std::string destination = folder.text() + "D";

    std::ostringstream out, err;
    const int status = RunCli({"copy", project, destination, "--check", "p.veb"}, out, err);
    EXPECT_EQ(status, 1) << err.str();
    EXPECT_EQ(test::FilesBelow(folder.path() / "D"),
              (std::set<std::string>{"A.cif", "B.cif", "Dot/g.c", "a", "b", "ok.c", "p.veb"}));
    EXPECT_EQ(test::ReadText(folder.path() / "D/Dot/g.c"), "g");
    for (const char* device : {"aux.c", "CON", "COM1.h"})
        EXPECT_NE(err.str().find(std::string(device) + " is a name Windows keeps for a device"), std::string::npos)
            << device << "\n"
            << err.str();

    std::ostringstream checkOut, checkErr;
    RunCli({"check", project}, checkOut, checkErr);
    for (const char* device : {"aux.c", "CON", "COM1.h"})
        EXPECT_NE(checkOut.str().find(std::string(device) + " is a name Windows keeps for a device"), std::string::npos)
            << device << "\n"
            << checkOut.str();
    EXPECT_EQ(checkOut.str().find("does not exist"), std::string::npos) << checkOut.str();
}

#endif

} // namespace
} // namespace tarnwick
