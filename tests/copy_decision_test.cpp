#include "copy/copy_checked.h"
#include "copy/copy_plan.h"
#include "copy/file_copy.h"
#include "platform/file_system.h"
#include "test_files.h"
#include "tree/check_propagation.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// What one file came to, told the same way for a dry run and for a copy.
struct FileOutcome {
    std::string source;
    std::string verdict; // the dry run's word; for a copy "copied" or its reason
    bool operator==(const FileOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FileOutcome& outcome)
{
    return out << outcome.verdict << " " << outcome.source;
}

// A situation a copy meets: a project to write (below the test's folder, as `T/`), the
// folder to copy to, and what each file comes to.
struct Situation {
    const char* name;
    std::function<void(const test::TempFolder&)> make;
    std::string project;     // below the test's folder
    std::string destination; // below the test's folder, "" for the folder itself
    bool safeLinks = false;
    std::vector<std::pair<std::string, std::string>> expected; // source below the folder, dry run's word
    std::map<std::string, std::string> kept; // files below the folder that must hold this after the copy
};

std::string Component(const std::string& ref, const std::string& root, const std::vector<std::string>& files)
{
    std::string text = "<COMPONENT>\nREFNAME = \"" + ref + "\"\nLOCALROOT = \"" + root + "\"\n[FILES]\n";
    for (const std::string& file : files)
        text += "\"" + file + "\"\n";
    return text;
}

// A project of components given as (reference, local root, files).
void WriteProject(const test::TempFolder& folder, const std::string& project,
                  const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>>& components)
{
    std::string text = "[PROJECT]\n[FILES]\n";
    for (const auto& [ref, root, files] : components) {
        text += "\"" + ref + ".cif\" 1\n";
        folder.Write(project.substr(0, project.rfind('/') + 1) + ref + ".cif", Component(ref, root, files));
    }
    folder.Write(project, text);
}

// Sources that could stand for each other's targets differ in size: a target with its
// source's size and time counts as up to date, and files written in one moment may share
// a time.
const Situation kSituations[] = {
    {"temporary-like sources in a folder written into",
     [](const test::TempFolder& folder) {
         WriteProject(folder, "P/p.veb",
                      {{"A", "src", {"a.c"}}, {"B", "src\\src", {".cfg.tarnwick-1", ".tarnwick-0badcafe", "x.c"}}});
         folder.Write("P/src/a.c", "a");
         folder.Write("P/src/src/.cfg.tarnwick-1", "cfg");
         folder.Write("P/src/src/.tarnwick-0badcafe", "badcafe");
         folder.Write("P/src/src/x.c", "x");
         folder.Write("P/src/src/src/.tarnwick-12345678", "a user's file");
     },
     "P/p.veb",
     "P/src",
     false,
     {{"P/src/a.c", "new"},
      {"P/src/src/.cfg.tarnwick-1", "new"},
      {"P/src/src/.tarnwick-0badcafe", "new"},
      {"P/src/src/x.c", "new"}},
     {{"P/src/src/.cfg.tarnwick-1", "cfg"},
      {"P/src/src/.tarnwick-0badcafe", "badcafe"},
      {"P/src/src/src/.tarnwick-12345678", "a user's file"}}},
    {"a destination inside the project, a source written in other letter case",
     [](const test::TempFolder& folder) {
         WriteProject(folder, "P/p.veb", {{"A", "src", {"x.c"}}, {"B", "src\\src", {"X.C"}}});
         folder.Write("P/src/x.c", "A's, longer");
         folder.Write("P/src/src/x.c", "B's");
     },
     "P/p.veb",
     "P/src",
     false,
     {{"P/src/x.c", "refused"}, {"P/src/src/x.c", "new"}},
     {{"P/src/src/x.c", "B's"}, {"P/src/src/src/x.c", "B's"}}},
    {"a destination inside the project, a source that is a link",
     [](const test::TempFolder& folder) {
         WriteProject(folder, "P/p.veb", {{"A", "src", {"x.c"}}, {"B", "src\\src", {"x.c"}}});
         folder.Write("P/src/x.c", "A's");
         folder.Write("P/common/x.c", "common");
         fs::create_directories(folder.path() / "P/src/src");
         fs::create_symlink("../../common/x.c", folder.path() / "P/src/src/x.c");
     },
     "P/p.veb",
     "P/src",
     false,
     {{"P/src/x.c", "refused"}, {"P/src/src/x.c", "new"}},
     {{"P/common/x.c", "common"}}},
    {"a .. after a folder that does not exist, read by its text",
     [](const test::TempFolder& folder) {
         WriteProject(folder, "P/p.veb", {{"G", "gone\\..\\b", {"x.c"}}});
         folder.Write("P/b/x.c", "b's own");
     },
     "P/p.veb",
     "D",
     false,
     {{"P/gone/../b/x.c", "new"}},
     {{"D/b/x.c", "b's own"}}},
    {"the project folder as destination, with .. after a link, read by its text",
     [](const test::TempFolder& folder) {
         WriteProject(folder, "P/p.veb", {{"C", "b", {"x.c"}}, {"L", "lnk\\..\\b", {"x.c"}}});
         folder.Write("P/b/x.c", "b's own");
         folder.Write("P/deep/b/x.c", "deep b's");
         fs::create_directories(folder.path() / "P/deep/er");
         fs::create_directory_symlink("deep/er", folder.path() / "P/lnk");
     },
     "P/p.veb",
     "P",
     false,
     {{"P/b/x.c", "same"}, {"P/lnk/../b/x.c", "same"}},
     {{"P/b/x.c", "b's own"}, {"P/deep/b/x.c", "deep b's"}}},
    {"a destination above the project",
     [](const test::TempFolder& folder) {
         WriteProject(folder, "fw/p.veb", {{"A", "lib", {"x.c"}}, {"B", "fw\\lib", {"x.c"}}});
         folder.Write("fw/lib/x.c", "A's, longer");
         folder.Write("fw/fw/lib/x.c", "B's");
     },
     "fw/p.veb",
     "",
     false,
     {{"fw/lib/x.c", "new"}, {"fw/fw/lib/x.c", "refused"}},
     {{"fw/lib/x.c", "A's, longer"}, {"lib/x.c", "A's, longer"}}},
    {"a missing source whose target folder is a link",
     [](const test::TempFolder& folder) {
         WriteProject(folder, "P/p.veb", {{"A", "sub", {"gone.c"}}});
         fs::create_directories(folder.path() / "out");
         fs::create_directories(folder.path() / "elsewhere");
         fs::create_directory_symlink(folder.path() / "elsewhere", folder.path() / "out/sub");
     },
     "P/p.veb",
     "out",
     false,
     {{"P/sub/gone.c", "missing"}},
     {}},
    {"a missing source makes no folder",
     [](const test::TempFolder& folder) {
         WriteProject(folder, "P/p.veb", {{"A", "sub\\deeper", {"gone.c"}}});
         fs::create_directories(folder.path() / "out");
     },
     "P/p.veb",
     "out",
     false,
     {{"P/sub/deeper/gone.c", "missing"}},
     {}},
    {"a folder in a target's place fails the file, both naming the target",
     [](const test::TempFolder& folder) {
         WriteProject(folder, "P/p.veb", {{"A", "src", {"a.c"}}});
         folder.Write("P/src/a.c", "a");
         fs::create_directories(folder.path() / "out/src/a.c/in-the-way");
     },
     "P/p.veb",
     "out",
     false,
     {{"P/src/a.c", "failed"}},
     {}},
    {"a source leading outside, refused on request even when its target is up to date",
     [](const test::TempFolder& folder) {
         WriteProject(folder, "P/p.veb", {{"A", "src", {"secret.h"}}});
         folder.Write("secret/secret.h", "outside");
         fs::create_directories(folder.path() / "P/src");
         fs::create_symlink(folder.path() / "secret/secret.h", folder.path() / "P/src/secret.h");
         folder.Write("out/src/secret.h", "outside");
         fs::last_write_time(folder.path() / "out/src/secret.h",
                             fs::last_write_time(folder.path() / "secret/secret.h"));
     },
     "P/p.veb",
     "out",
     true,
     {{"P/src/secret.h", "refused"}},
     {}},
};

class CopyDecisionTest : public testing::TestWithParam<Situation> {
protected:
    std::string Below(const std::string& relative) const
    {
        std::string text = folder.text() + relative;
        if (!relative.empty() && text.back() == '/')
            text.pop_back();
        return relative.empty() ? folder.text().substr(0, folder.text().size() - 1) : text;
    }

    std::string Relative(std::string path) const
    {
        path = test::Slashes(path);
        return path.rfind(folder.text(), 0) == 0 ? path.substr(folder.text().size()) : path;
    }

    test::TempFolder folder;
};

TEST_P(CopyDecisionTest, DryRunAndCopyAgree)
{
    TARNWICK_SKIP_WITHOUT_SYMLINKS();
    const Situation& situation = GetParam();
    situation.make(folder);
    ComponentTree tree = test::Open(folder.text() + situation.project).tree;
    MouseFlip(tree, tree.GetFirstNode());
    CopyOptions options;
    options.refuseOutsideSources = situation.safeLinks;
    const std::string destination = Below(situation.destination);

    std::vector<FileOutcome> planned;
    std::map<std::string, std::string> plannedReasons;
    std::map<std::string, std::string> plannedAbout; // the file each reason is about
    std::map<std::string, bool> named;
    for (const auto& [source, verdict] : situation.expected)
        named[source] = true;
    for (const PlannedCopy& copy : PlanCopy(tree, destination, options)) {
        if (!named.count(Relative(copy.source)))
            continue; // the project and component files, copied too
        planned.push_back({Relative(copy.source), ActionName(copy.action)});
        plannedReasons[Relative(copy.source)] = copy.reason;
        plannedAbout[Relative(copy.source)] = Relative(copy.atTarget ? copy.target : copy.source);
    }
    std::vector<FileOutcome> expected;
    for (const auto& [source, verdict] : situation.expected)
        expected.push_back({source, verdict});
    EXPECT_EQ(planned, expected);

    std::map<std::string, std::string> reasons;
    options.reason = [&](std::string_view file, std::string_view why) {
        reasons[Relative(std::string(file))] = std::string(why);
    };
    std::vector<std::string> log;
    CopyCheckedFiles(
        tree, destination, [&](std::string_view line) { log.emplace_back(line); }, options);
    // Every file the dry run says is not copied fails or is refused for the same reason,
    // told of the same file; every other one is copied.
    for (const auto& [source, verdict] : situation.expected) {
        const bool copies = verdict == "new" || verdict == "overwrite" || verdict == "same" || verdict == "outside";
        const std::string& about = plannedAbout[source];
        EXPECT_EQ(reasons.count(about) == 0, copies) << source;
        if (!copies) {
            EXPECT_EQ(reasons[about], plannedReasons[source]) << source;
        }
    }
    for (const auto& [file, content] : situation.kept)
        EXPECT_EQ(test::ReadText(folder.path() / file), content) << file;
    if (std::string(situation.name) == "a missing source makes no folder") {
        EXPECT_FALSE(fs::exists(folder.path() / "out/sub"));
    }
}

INSTANTIATE_TEST_SUITE_P(Situations, CopyDecisionTest, testing::ValuesIn(kSituations),
                         [](const testing::TestParamInfo<Situation>& info) {
                             std::string name;
                             for (const char* ch = info.param.name; *ch != '\0'; ++ch)
                                 name += std::isalnum(static_cast<unsigned char>(*ch)) ? *ch : '_';
                             return name;
                         });

TEST(LetterCaseTest, TheTemporaryFolderIsToldAsItsSystemTreatsCase)
{
    test::TempFolder folder;
    folder.Write("Name.c", "x");
#ifdef _WIN32
    const bool ignores = true;
#else
    const bool ignores = false; // the file systems tests run on heed letter case
#endif
    EXPECT_EQ(IgnoresLetterCase(folder.text() + "not/made/yet"), ignores);
}

TEST(StoredTimeTest, CoarseTimesOfFatAndExfatStandForTheSource)
{
    constexpr int64_t second = 1'000'000'000;
    const int64_t source = 1'700'000'001 * second + 123'456'789;
    struct Case {
        int64_t target;
        bool matches;
    };
    const Case cases[] = {
        {source, true},
        {1'700'000'001 * second + 120'000'000, true}, // exFAT's 10 ms
        {1'700'000'001 * second, true},               // whole seconds
        {1'700'000'000 * second, true},               // FAT's 2 s, cut
        {1'700'000'002 * second, true},               // FAT's 2 s, rounded up
        {1'700'000'001 * second + 123'456'788, false},
        {1'699'999'999 * second, false},
        {1'700'000'003 * second, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoredTimeMatches(source, c.target), c.matches) << c.target;
    EXPECT_FALSE(StoredTimeMatches(2 * second, 4 * second)); // a whole time is not rounded up
}

} // namespace
} // namespace tarnwick
