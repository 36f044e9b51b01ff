#include "cli/cli_app.h"
#include "platform/file_system.h"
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
        {"COM\xB9", "COM\xB9"},             // a superscript one, as a Windows-1252 project writes it
        {"x\\LPT\xC2\xB3.h", "LPT\xC2\xB3.h"},  // and as UTF-8 does
        {"COM\xC2" "1", ""},
        {"CONIN$", "CONIN$"},
        {"src\\conout$.txt", "conout$.txt"},
        {"CONIN$x", ""},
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
    // UTF-8 holds every name, whatever the system's code page: a snowman, Greek, an emoji.
    EXPECT_EQ(NarrowArguments({L"copy", L"C:\\p\\p.veb", L"", L"Z:\\out\u2603\u03a9", L"\U0001F600"}),
              (std::vector<std::string>{"copy", "C:\\p\\p.veb", "", "Z:\\out\xE2\x98\x83\xCE\xA9", "\xF0\x9F\x98\x80"}));
    // Half of a surrogate pair has no UTF-8: converted, it would name another file.
    EXPECT_THROW(NarrowArguments({L"copy", std::wstring(L"Z:\\out") + wchar_t(0xD800)}), UsageError);
}

TEST(WindowsNames, DestinationNamingADeviceIsRefusedBeforeAnythingIsWritten)
{
    test::TempFolder folder;
    const std::string project = folder.Write("P/p.veb", "[PROJECT]\r\n[FILES]\r\n");
    for (const std::string& destination : {folder.text() + "CON", folder.text() + "nul.d\\out", std::string("CONOUT$")}) {
        for (const bool dryRun : {false, true}) {
            std::vector<std::string> args = {"copy", project, destination, "--check", "p.veb"};
            if (dryRun)
                args.push_back("--dry-run");
            std::ostringstream out, err;
            const int status = RunCli(args, out, err);
            EXPECT_NE(status, 0) << destination;
            EXPECT_NE(err.str().find("is a name Windows keeps for a device"), std::string::npos)
                << destination << "\n" << err.str();
        }
    }
    EXPECT_EQ(test::FilesBelow(folder.path()), (std::set<std::string>{"P/p.veb"}));
}

TEST(WindowsNames, QuestionMarkAfterASlashAsksForHelp)
{
    std::ostringstream out, err;
    EXPECT_EQ(RunCli({"/?"}, out, err), 0);
    EXPECT_NE(out.str().find("Usage: tarnwick-cli"), std::string::npos) << out.str() << err.str();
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
