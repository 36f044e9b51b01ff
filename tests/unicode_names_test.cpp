#include "cli/cli_app.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "test_files.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <set>
#include <sstream>
#include <utility>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// A name as a project holds it and as the disk stores it (UTF-8). The project folder, the
// destination and the sources carry it.
struct NameRow {
    const char* label;
    std::string onDisk;
    std::string inProject;
    bool longPath = false; // the project folder nested past 260 characters
};

const NameRow kRows[] = {
    {"Greek", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"},
    {"Chinese", "\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},
    {"an emoji, a surrogate pair in UTF-16", "smile\xF0\x9F\x98\x80", "smile\xF0\x9F\x98\x80"},
    {"L with stroke", "\xC5\x81ukasz", "\xC5\x81ukasz"},
    {"a combining accent", "Re\xCC\x81sume\xCC\x81", "Re\xCC\x81sume\xCC\x81"},
    {"Windows-1252 in the project", "Schalter_\xC3\x9C", "Schalter_\xDC"},
    {"UTF-8 in the project", "caf\xC3\xA9", "caf\xC3\xA9"},
    {"a path longer than 260 characters", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1-\xE4\xB8\xAD",
     "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1-\xE4\xB8\xAD", true},
};

void PrintTo(const NameRow& row, std::ostream* out) { *out << row.label; }

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

CliRun Cli(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = RunCli(args, out, err);
    return {status, out.str(), err.str()};
}

// Text as tarnwick-cli prints a project's name: on Windows as the text it stands for, in
// UTF-8; elsewhere as its bytes.
std::string Printed(const std::string& projectText)
{
#ifdef _WIN32
    return DisplayText(projectText);
#else
    return projectText;
#endif
}

// (source, target) of each file a dry run would write, by its "new" lines.
std::set<std::pair<std::string, std::string>> Planned(const std::string& out)
{
    std::set<std::pair<std::string, std::string>> planned;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t first = line.find('\t');
        const size_t second = line.find('\t', first + 1);
        if (line.compare(0, first, "new") == 0)
            planned.emplace(line.substr(first + 1, second - first - 1), line.substr(second + 1));
    }
    return planned;
}

// (source, target) of each file the copy's log says it wrote.
std::set<std::pair<std::string, std::string>> Copied(const std::string& out)
{
    std::set<std::pair<std::string, std::string>> copied;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t to = line.find(" to ");
        if (line.rfind("Copy ", 0) == 0 && to != std::string::npos)
            copied.emplace(line.substr(5, to - 5), line.substr(to + 4));
    }
    return copied;
}

// Restores the current folder when it goes.
struct CurrentFolder {
    explicit CurrentFolder(const fs::path& to) : was(fs::current_path()) { fs::current_path(to); }
    ~CurrentFolder() { fs::current_path(was); }
    fs::path was;
};

class UnicodeNamesTest : public testing::TestWithParam<NameRow> {};

TEST_P(UnicodeNamesTest, TreeDryRunAndCopyTakeTheNameAsItIs)
{
    const NameRow& row = GetParam();
    test::TempFolder folder;
    std::string projectFolder = row.onDisk + "-proj/";
    if (row.longPath)
        while (projectFolder.size() < 600) // some 300 characters
            projectFolder += row.onDisk + "/";
    const std::string name = row.inProject;
    // The component's folder and file are written in capitals where the disk has small
    // letters: the copy takes the disk's letter case on every system.
    const std::string project = folder.Write(projectFolder + "p.veb", "[PROJECT]\r\n[FILES]\r\n\"" + name + ".cif\" = \"1\"\r\n");
    folder.Write(projectFolder + row.onDisk + ".cif",
                 "REFNAME = \"" + name + "\"\r\nLOCALROOT = \"SRC\\" + name + "\"\r\n[FILES]\r\n\"" + name + ".C\"\r\n");
    folder.Write(projectFolder + "src/" + row.onDisk + "/" + row.onDisk + ".c", "source of " + row.onDisk);
    const std::set<std::string> expected = {"p.veb", row.onDisk + ".cif", "src/" + row.onDisk + "/" + row.onDisk + ".c"};

    const CliRun tree = Cli({"tree", project});
    ASSERT_EQ(tree.status, 0) << tree.err;
    EXPECT_NE(tree.out.find("] " + Printed(name) + "\t"), std::string::npos) << tree.out;
    EXPECT_NE(tree.out.find("] " + Printed(name) + ".C\t"), std::string::npos) << tree.out;

    const std::string destination = folder.text() + "out-" + row.onDisk;
    const CliRun dryRun = Cli({"copy", project, destination, "--dry-run", "--check", "p.veb"});
    EXPECT_EQ(dryRun.status, 0) << dryRun.err;
    const CliRun copy = Cli({"copy", project, destination, "--check", "p.veb"});
    ASSERT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(Planned(dryRun.out).size(), 3u) << dryRun.out;
    EXPECT_EQ(Planned(dryRun.out), Copied(copy.out)) << dryRun.out << copy.out;
    EXPECT_EQ(test::FilesBelow(test::LongPath(destination)), expected);
    EXPECT_EQ(test::ReadText(test::LongPath(destination + "/src/" + row.onDisk + "/" + row.onDisk + ".c")),
              "source of " + row.onDisk);

    if (row.longPath)
        return; // Windows takes no current folder past 260 characters
    // Relative to a current folder that carries the name.
    {
        const CurrentFolder inProject(FileSystemPath(folder.text() + projectFolder));
        const CliRun relative = Cli({"copy", "p.veb", "out-" + row.onDisk, "--check", "p.veb"});
        ASSERT_EQ(relative.status, 0) << relative.err;
    }
    EXPECT_EQ(test::FilesBelow(test::LongPath(folder.text() + projectFolder + "out-" + row.onDisk)), expected);
}

INSTANTIATE_TEST_SUITE_P(Names, UnicodeNamesTest, testing::ValuesIn(kRows), [](const auto& info) {
    std::string name;
    for (const char ch : std::string(info.param.label))
        name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
    return name;
});

// A project written on a Western Windows, in Windows-1252, read where the system's code
// page is another (CTest runs this under Wine's Greek one too, which 1252's "\xDC" is "Ü"
// for no more than "\xE9" is "é"). Every file is found, and copied under its name.
TEST(CodePageTest, WesternProjectFindsEveryFileWhateverTheSystemsCodePage)
{
#ifdef _WIN32
    if (const char* expected = std::getenv("TARNWICK_EXPECT_CODE_PAGE")) {
        ASSERT_EQ(::GetACP(), static_cast<UINT>(std::atoi(expected))) << "the system's code page was not set";
    }
#endif
    test::TempFolder folder;
    const std::string project =
        folder.Write("P/p.veb", "[PROJECT]\r\n[FILES]\r\n\"Tr\xE4ger\\Tr\xE4ger.cif\" = \"1\"\r\n");
    folder.Write("P/Tr\xC3\xA4ger/Tr\xC3\xA4ger.cif",
                 "REFNAME = \"Tr\xE4ger\"\r\nLOCALROOT = \"Tr\xE4ger\"\r\n[FILES]\r\n\"Schalter_\xDC.c\"\r\n\"caf\xE9.h\"\r\n");
    folder.Write("P/Tr\xC3\xA4ger/Schalter_\xC3\x9C.c", "switch");
    folder.Write("P/Tr\xC3\xA4ger/caf\xC3\xA9.h", "cafe");

    const CliRun check = Cli({"check", project});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "");
    const std::string destination = folder.text() + "out";
    const CliRun copy = Cli({"copy", project, destination, "--check", "p.veb"});
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(test::FilesBelow(test::LongPath(destination)),
              (std::set<std::string>{"Tr\xC3\xA4ger/Schalter_\xC3\x9C.c", "Tr\xC3\xA4ger/Tr\xC3\xA4ger.cif",
                                     "Tr\xC3\xA4ger/caf\xC3\xA9.h", "p.veb"}));
}

} // namespace
} // namespace tarnwick
