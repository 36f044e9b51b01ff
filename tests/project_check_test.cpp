/*
 * Each test writes a small project into a temporary folder, runs the check over it and compares
 * the complete list of problems, so an extra line fails a test as surely as an absent one. Check
 * returns the problems, and Lines turns them into text with file names relative to the folder,
 * short enough to write out in full. The numbers in the expected lists are line numbers of the
 * texts written in the same test, so adding or moving a line there shifts the results. One test
 * also plans a copy and holds its verdict beside the check's line.
 */
#include "copy/copy_plan.h"
#include "copy/source_judge.h"
#include "platform/file_system.h"
#include "reader/paths.h"
#include "test_files.h"
#include "tree/check_propagation.h"
#include "tree/project_check.h"

#include <gtest/gtest.h>

#include <functional>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// Cuts folder off the front of a problem's file name and leaves any other name whole. The folder
// has to end in its separator: with "/tmp/x/" the file "/tmp/x/A.cif" gives "A.cif:5: ...",
// without it the result would begin with a slash. Paths inside the problem's own words stay full,
// which is why the expected texts put them together from the folder.
std::vector<std::string> Lines(const std::vector<ProjectProblem>& problems, const std::string& folder)
{
    std::vector<std::string> lines;
    for (const ProjectProblem& problem : problems) {
        std::string file =
            problem.file.substr(0, folder.size()) == folder ? problem.file.substr(folder.size()) : problem.file;
        lines.push_back(file + ":" + std::to_string(problem.line) + ": " + problem.what);
    }
    return lines;
}

// The check as tarnwick-cli runs it, its sources judged by the copy.
std::vector<ProjectProblem> Check(const std::string& project, const TreeLimits& limits = {})
{
    return CheckProject(project, CopySourceJudge(), limits);
}

TEST(CheckProject, SoundProjectHasNoProblem)
{
    test::TempFolder folder;
    const std::string project = folder.Write("Demo.veb", "[PROJECT]\r\n[FILES]\r\n\"Core\\Widget.cif\" = \"1\"\r\n"
                                                         "\"Core\\Timer.cif\" = \"1\"\r\n");
    folder.Write("Core/Widget.cif",
                 "<COMPONENT>\r\nCATEGORY = Driver\r\nLOCALROOT = \"Core\\Widget\"\r\n"
                 "REFNAME = \"Widget.Core\"\r\n[FILES]\r\n\"widget.c\"\r\n[PARTS]\r\n\"Widget.Timer\"\r\n");
    folder.Write("Core/Timer.cif",
                 "CATEGORY = MODULEPART\r\nLOCALROOT = \"Core\\Timer\"\r\nREFNAME = \"Widget.Timer\"\r\n"
                 "[FILES]\r\n\"timer.c\"");
    folder.Write("Core/Widget/widget.c", "w");
    folder.Write("Core/Timer/timer.c", "t");
    EXPECT_EQ(Lines(Check(project), folder.text()), std::vector<std::string>{});
}

TEST(CheckProject, FindsEveryProblemOfAFaultyProject)
{
    TARNWICK_SKIP_WITHOUT_SYMLINKS();
    test::TempFolder folder;
    // F.cif is not written to the folder. As D.cif has no value, F.cif is taken for it and is no
    // entry of its own, so the list below has no line saying that F.cif cannot be read.
    const std::string project = folder.Write("p.veb", "[PROJECT]\r\n[FILES]\r\n"
                                                      "\"A.cif\" = \"1\"\r\n"                // 3
                                                      "\"Missing.cif\" = \"1\"\r\n"          // 4
                                                      "\"B.cif\" = \"1\"\r\n"                // 5
                                                      "\"C.cif\" = \"1\"\r\n"                // 6
                                                      "\"E.cif\" = \"1\"\r\n"                // 7
                                                      "\"D.cif\"\r\n"                        // 8: no value
                                                      "\"F.cif\"\r\n");                      // 9: taken as D's value
    folder.Write("A.cif", "REFNAME = \"A\"\r\nLOCALROOT = \"src\"\r\n[FILES]\r\n\"a.c\"\r\n" // 1-4
                          "\"gone.c\"\r\n\"MAIN.c\"\r\n\"link.h\"\r\n"                       // 5-7
                          "[PARTS]\r\n\"Phantom.Part\"\r\n\"A\"\r\n");                       // 8-10
    // Reference names are compared without regard to letter case, so a clashes with A in A.cif.
    // The clash is told at the later file, and the earlier one keeps the links.
    folder.Write("B.cif", "CATEGORY = \"MODULEPART\"\r\nREFNAME = \"a\"\r\n");
    folder.Write("C.cif", "REFNAME Widget.Core\r\n");
    folder.Write("D.cif", "REFNAME = \"D\"\r\n");
    folder.Write("E.cif", "REFNAME = \"E\r\n[FILES]\r\n\"e.c\"\r\n");
    folder.Write("src/a.c", "a");
    folder.Write("src/main.c", "m");
    // A second temporary folder puts the link's target outside the project folder without any ".."
    // in the source's path.
    const test::TempFolder elsewhere;
    const std::string secret = elsewhere.Write("secret.h", "s");
    fs::create_symlink(secret, folder.text() + "src/link.h");
    const std::string p = folder.text();

    EXPECT_EQ(Lines(Check(project), p),
              (std::vector<std::string>{
                  "p.veb:4: component file Missing.cif cannot be read: Cannot open file \"" + p +
                      "Missing.cif\". No such file or directory",
                  "p.veb:8: entry D.cif takes F.cif as its value: an entry without its \"= value\" pairs with the "
                  "next one, which is then not read as a component file",
                  "A.cif:5: source " + p + "src/gone.c does not exist",
                  "A.cif:6: source " + p + "src/MAIN.c does not exist as written; " + p +
                      "src/main.c differs only in letter case",
                  "A.cif:7: source " + p + "src/link.h leads outside the project folder through a symbolic link, to " +
                      fs::canonical(secret).string(),
                  "A.cif:9: part Phantom.Part of A names no component",
                  "A.cif:0: A is reached again through its own parts, and not shown again there",
                  "B.cif:1: category \"MODULEPART\" is quoted, so it is not MODULEPART: a is shown as a top-level "
                  "component",
                  "B.cif:2: reference name a is also that of " + p + "A.cif, which every part of that name links to",
                  "C.cif:1: unquoted \"Widget.Core\" is cut at '.' into separate values; write it in quotes",
                  "E.cif:1: a quoted value runs on to line 3: a closing quote is probably missing here",
                  "E.cif:3: unquoted \"e.c\" is cut at '.' into separate values; write it in quotes",
                  "E.cif:3: a quote opened here is never closed: the rest of the file is one value",
              }));
}

TEST(CheckProject, SourceOutsideTheProjectFolderIsToldHowItGetsThere)
{
#ifdef _WIN32
    constexpr bool kCanLink = false; // see TARNWICK_SKIP_WITHOUT_SYMLINKS
#else
    constexpr bool kCanLink = true;
#endif
    // The project stands in proj/; outside/ beside it holds the sources a project should not reach.
    struct Case {
        const char* name;
        // Relative to proj/, the folder of the project file.
        const char* localRoot;
        const char* source;
        // Cases with this set are passed over where links cannot be made; the others still run
        // there.
        bool needsLinks;
        const char* through; // empty where nothing leads outside
        const char* reached; // below the common folder
    };
    // Paths are judged by where they end, not by what they pass. "src" with "..\..\proj\src\a.c"
    // climbs to the common folder but comes back to proj/src/a.c, so it is inside. In the last
    // case the text "linked\.." cancels out and leaves proj/src/a.c; following the link first
    // would lead to outside/, then up to the common folder, where there is no src/a.c.
    const std::vector<Case> cases = {
        {"a plain .. in the source", "", "..\\outside\\secret.h", false, "\"..\" in its path", "outside/secret.h"},
        {"a plain .. in the local root", "..\\outside", "secret.h", false, "\"..\" in its path", "outside/secret.h"},
        {"a .. that comes back into the project", "src", "..\\..\\proj\\src\\a.c", false, "", ""},
        {"a .. that stays inside", "src\\deep", "..\\a.c", false, "", ""},
        {"a source that is a link", "src", "link.h", true, "a symbolic link", "outside/secret.h"},
        {"a local root that is a link", "linked", "secret.h", true, "a symbolic link", "outside/secret.h"},
        {"a .. after a link, read by its text: inside", "", "linked\\..\\src\\a.c", true, "", ""},
    };
    for (const Case& c : cases) {
        if (c.needsLinks && !kCanLink)
            continue;
        test::TempFolder folder;
        // The common folder holds more than the project, so file names are cut at proj/ and not at
        // the temporary folder.
        const std::string p = folder.text() + "proj/";
        const std::string project = folder.Write("proj/p.veb", "[PROJECT]\r\n[FILES]\r\n\"A.cif\" = \"1\"\r\n");
        folder.Write("proj/A.cif", std::string("REFNAME = \"A\"\r\nLOCALROOT = \"") + c.localRoot +
                                       "\"\r\n[FILES]\r\n\"" + c.source + "\"\r\n");
        folder.Write("proj/src/a.c", "a");
        // The file system can walk src/deep/../a.c only if deep exists, so the folder is made
        // although it stays empty.
        fs::create_directory(folder.path() / "proj" / "src" / "deep");
        folder.Write("outside/secret.h", "s");
        folder.Write("other.h", "o");
        if (c.needsLinks) {
            // Two kinds of link are needed: link.h is itself the source, while linked is a folder
            // passed on the way to one.
            fs::create_symlink(folder.path() / "outside" / "secret.h", folder.path() / "proj" / "src" / "link.h");
            fs::create_symlink(folder.path() / "outside", folder.path() / "proj" / "linked");
        }
        // The reader ends every local root, an empty one too, in a backslash.
        const std::string source = test::Slashes(p + ToPathText(std::string(c.localRoot) + "\\" + c.source));
        std::vector<std::string> expected;
        // Where through is empty the check has to stay silent. The target is built from the
        // canonical folder because the temporary folder may itself be reached through a link,
        // while the source is told by its path as written.
        if (*c.through != '\0')
            expected.push_back("A.cif:4: source " + source + " leads outside the project folder through " + c.through +
                               ", to " + fs::canonical(folder.path()).generic_string() + "/" + c.reached);
        std::vector<std::string> lines = Lines(Check(project), p);
        for (std::string& line : lines)
            line = test::Slashes(line);
        EXPECT_EQ(lines, expected) << c.name;
    }
}

// What check says of a source is what a copy makes of it: for each thing that can stand
// at a source's path, the dry run's verdict and reason, and check's line from them.
TEST(CheckProject, SourceProblemsAreTheCopysJudgement)
{
    struct Case {
        const char* name;
        std::function<void(const test::TempFolder&)> make; // puts it at P/src/a.c
        const char* dryRun;                                // the dry run's word for a.c
        std::string reason;                                // the dry run's reason for a.c
        // Empty where the check has nothing to say, which here goes together with the dry run's
        // word "new".
        std::string problem;                               // check's, after "source <path> "
    };
    const std::string isAFolder = ErrorText(kErrorIsAFolder);
    // Not const, as one more case is added below when the tests do not run as root.
    std::vector<Case> cases = {
        {"a file", [](const test::TempFolder& f) { f.Write("P/src/a.c", "a"); }, "new", "", ""},
        // Its folder is there: Windows calls a missing folder on the way "path not found".
        {"nothing", [](const test::TempFolder& f) { fs::create_directories(f.path() / "P" / "src"); }, "missing",
         ErrorText(kErrorNotFound), "does not exist"},
        {"a folder", [](const test::TempFolder& f) { fs::create_directories(f.path() / "P" / "src" / "a.c"); },
         "failed", isAFolder, "cannot be read: " + isAFolder},
#ifndef _WIN32
        // Windows calls the way through a file missing, as it calls the file itself.
        {"a file where its folder should be", [](const test::TempFolder& f) { f.Write("P/src", "s"); }, "failed",
         ErrorText(kErrorNotAFolder), "cannot be read: " + ErrorText(kErrorNotAFolder)},
        {"a named pipe",
         [](const test::TempFolder& f) {
             fs::create_directories(f.path() / "P" / "src");
             ::mkfifo((f.text() + "P/src/a.c").c_str(), 0600);
         },
         "failed", "not a regular file", "cannot be read: not a regular file"},
#endif
    };
#ifndef _WIN32
    if (::geteuid() != 0) // root reads it all the same
        cases.push_back({"a file nobody may read",
                         [](const test::TempFolder& f) { ::chmod(f.Write("P/src/a.c", "a").c_str(), 0); }, "failed",
                         "Permission denied", "cannot be read: Permission denied"});
#endif
    for (const Case& c : cases) {
        test::TempFolder folder;
        const std::string project = folder.Write("P/p.veb", "[PROJECT]\n[FILES]\n\"A.cif\" 1\n");
        folder.Write("P/A.cif", "REFNAME = \"A\"\nLOCALROOT = \"src\"\n[FILES]\n\"a.c\"\n");
        // Has to come before the plan and the check, which judge what stands on the disk at that
        // moment.
        c.make(folder);
        const std::string source = folder.text() + "P/src/a.c";

        ComponentTree tree = test::Open(project).tree;
        MouseFlip(tree, tree.GetFirstNode());
        const std::vector<PlannedCopy> plan = PlanCopy(tree, folder.text() + "out");
        // ASSERT and not EXPECT, since plan[2] would read past the end of a shorter plan. The
        // source a.c is the third and last entry.
        ASSERT_EQ(plan.size(), 3u) << c.name;
        EXPECT_EQ(test::Slashes(plan[2].source), source) << c.name;
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(ActionName(plan[2].action), c.dryRun) << c.name;
        EXPECT_EQ(plan[2].reason, c.reason) << c.name;

        std::vector<std::string> expected;
        if (!c.problem.empty())
            expected.push_back("A.cif:4: source " + source + " " + c.problem);
        // Check starts again from the project's path and not from the tree flipped above, so
        // nothing done for the plan can colour its answer.
        std::vector<std::string> lines = Lines(Check(project), folder.text() + "P/");
        for (std::string& line : lines)
            line = test::Slashes(line);
        EXPECT_EQ(lines, expected) << c.name;
    }
}

TEST(CheckProject, ComponentFileListedAgainIsCheckedOnce)
{
    test::TempFolder folder;
    const std::string project = folder.Write("p.veb", "[PROJECT]\r\n[FILES]\r\n"
                                                      "\"A.cif\" = \"1\"\r\n"         // 3
                                                      "\"Missing.cif\" = \"1\"\r\n"   // 4
                                                      "\"A.cif\" = \"1\"\r\n"         // 5
                                                      "\"Missing.cif\" = \"1\"\r\n"); // 6
    // The absent gone.c gives A.cif one problem, which would show twice if the file were checked
    // for each entry. Its reference name would then also clash with itself.
    folder.Write("A.cif", "REFNAME = \"A\"\r\n[FILES]\r\n\"gone.c\"\r\n");
    const std::string p = folder.text();
    const std::string missing = "component file Missing.cif cannot be read: Cannot open file \"" + p +
                                "Missing.cif\". No such file or directory";
    // Each entry that cannot be read is told of; the file behind two entries is one file,
    // and its name is not another file's.
    EXPECT_EQ(Lines(Check(project), p), (std::vector<std::string>{
                                            "p.veb:4: " + missing,
                                            "p.veb:6: " + missing,
                                            "A.cif:3: source " + p + "gone.c does not exist",
                                        }));
}

TEST(CheckProject, TreeOverTheNodeLimit)
{
    test::TempFolder folder;
    const std::string project = folder.Write("p.veb", "[PROJECT]\n[FILES]\n\"a.cif\" 1\n");
    folder.Write("a.cif", "REFNAME = \"A\"\n[FILES]\n\"1.c\"\n\"2.c\"\n\"3.c\"\n");
    // The sources exist, so that the limit is the only thing left to report.
    for (const char* file : {"1.c", "2.c", "3.c"})
        folder.Write(file, "x");
    TreeLimits limits;
    limits.maxNodes = 3;
    EXPECT_EQ(
        Lines(Check(project, limits), folder.text()),
        std::vector<std::string>{"p.veb:0: The project is too large to show: its tree would have more than 3 nodes."});
}

} // namespace
} // namespace tarnwick
