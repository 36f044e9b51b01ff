/*
 * Tests the command line as a user meets it: arguments in; standard output, standard error and
 * exit status out. Most tests call RunCli in this process with string streams and compare the
 * texts exactly, so a change of wording or order in the messages shows up here. Where signals, a
 * closed pipe or a memory limit matter, a forked child does the work and its wait status is
 * examined. Smaller tests reach the parts beneath directly: argument parsing, the line writer and
 * the ordered output. Statuses follow one scheme: 0 for success, 1 when some file or check failed,
 * 2 when the command could not be carried out, and 128 plus the signal for a copy that was
 * stopped.
 */
#include "cli/cli_app.h"
#include "cli/cli_arguments.h"
#include "cli/line_writer.h"
#include "cli/ordered_output.h"
#include "cli/stop_signals.h"
#include "platform/file_system.h"
#include "test_files.h"
#include "tree/check_propagation.h"
#include "tree/selection_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <set>
#include <sstream>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// What the C library says when a folder is opened as a file.
#ifdef _WIN32
constexpr const char* kFolderOpenReason = "Permission denied";
// The system's text for ERROR_FILE_NOT_FOUND, in the system's language.
const std::string kNotFoundReason = ErrorText(2);
#else
const std::string kNotFoundReason = "No such file or directory";
constexpr const char* kFolderOpenReason = "Is a directory";
#endif

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// The output as written, for output that is read back.
CliRun RawCli(std::vector<std::string> args)
{
    // Both streams are strings, so nothing goes to the terminal and what went to each can be told
    // apart.
    std::ostringstream out, err;
    const int status = RunCli(args, out, err);
    return {status, out.str(), err.str()};
}

// The output with paths that compare with expected texts written with slashes.
CliRun Cli(std::vector<std::string> args)
{
    CliRun run = RawCli(std::move(args));
    // Only for comparing. A saved selection has to come from RawCli, since names in it may hold
    // backslashes that belong to them.
    run.out = test::Slashes(run.out);
    run.err = test::Slashes(run.err);
    return run;
}

// The comment line after the heading of every saved selection.
const std::string kLegend =
    "# + a node and all below it, = the node alone, > only going there; each from the node before, .. going up\n";

// The demo project; its sources hold "c", "h" and "t".
class CliTest : public testing::Test {
protected:
    // The members below are built from this one in the order they are declared, so it has to stay
    // first. demo ends in a slash, so a file's path is simply appended to it.
    test::TempFolder folder;
    std::string project = test::CopyDemoProject(folder);
    std::string demo = folder.text() + "Demo/";
    // The log of opening the demo project, with slashes.
    std::string parsingLog =
        test::Slashes("Parsing " + project + "\nParsing Core\\Widget.cif\nParsing Core\\Timer.cif\n");
};

TEST_F(CliTest, TreePrintsEveryNodeWithItsStateAndPath)
{
    // One path matches two nodes, because nothing in it tells the two places of Widget.Timer
    // apart; the click goes to both.
    const CliRun run = Cli({"tree", project, "--check", "Demo.veb/Widget.Core/Widget.Timer/timer.c"});
    EXPECT_EQ(run.status, 0);
    // tree keeps standard output for the listing, so the log of opening goes to standard error.
    // copy puts the same lines on standard output, before its own.
    EXPECT_EQ(run.err, test::Slashes("Parsing " + project + "\nParsing Core\\Widget.cif\nParsing Core\\Timer.cif\n"));
    // Both places named Widget.Timer are clicked, so Widget.Core fills up but widget.c keeps it open.
    EXPECT_EQ(run.out, "[ ] Demo.veb\t" + project +
                           "\n"
                           "  [ ] Widget.Core\t" +
                           demo +
                           "Core/Widget.cif\n"
                           "    [ ] widget.c\t" +
                           demo +
                           "Core/Widget/widget.c\n"
                           "    [ ] widget.h\t" +
                           demo +
                           "Core/Widget/widget.h\n"
                           "    [x] Widget.Timer\t" +
                           demo +
                           "Core/Timer.cif\n"
                           "      [x] timer.c\t" +
                           demo +
                           "Core/Timer/timer.c\n"
                           "    [x] Widget.Timer\t" +
                           demo +
                           "Core/Timer.cif\n"
                           "      [x] timer.c\t" +
                           demo + "Core/Timer/timer.c\n");
}

TEST_F(CliTest, ClicksApplyInOrder)
{
    const CliRun run = Cli({"tree", project, "--check", "Demo.veb", "--uncheck", "Demo.veb/Widget.Core/widget.h"});
    EXPECT_EQ(run.status, 0);
    // The project was checked first and lost its mark when one file below it was unchecked;
    // widget.c kept its own.
    EXPECT_NE(run.out.find("[ ] Demo.veb"), std::string::npos);
    EXPECT_NE(run.out.find("[ ] widget.h"), std::string::npos);
    EXPECT_NE(run.out.find("[x] widget.c"), std::string::npos);
}

TEST_F(CliTest, CopyPrintsTheLogAndCopies)
{
    const std::string dest = folder.text() + "out";
    const CliRun run = Cli({"copy", project, dest, "--check", "Demo.veb/Widget.Core/widget.h"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, test::Slashes("Parsing " + project + "\nParsing Core\\Widget.cif\nParsing Core\\Timer.cif\n") +
                           "Copy " + demo + "Core/Widget/widget.h to " + dest + "/Core/Widget/widget.h\n");
    EXPECT_EQ(test::ReadText(dest + "/Core/Widget/widget.h"), "h");
}

TEST_F(CliTest, FailedCopyExitsWithOne)
{
    // Removed after the fixture wrote the project, so the component still lists a source that is
    // no longer there.
    fs::remove(demo + "Core/Widget/widget.h");
    const CliRun run = Cli({"copy", project, folder.text() + "out", "--check", "Demo.veb/Widget.Core"});
    EXPECT_EQ(run.status, 1);
    // The message is matched literally, "coping" included, so its wording cannot change without
    // this test.
    EXPECT_NE(run.out.find("Error in coping " + demo + "Core/Widget/widget.h TO "), std::string::npos);
    // A file that fails does not end the run: the other source of the component is copied all the
    // same.
    EXPECT_TRUE(fs::exists(folder.text() + "out/Core/Widget/widget.c"));
}

TEST_F(CliTest, BadInputGivesOneLineAndStatusTwo)
{
    // Stands in the way of DEST in two cases below, and is read again after each case to show that
    // it was not overwritten.
    folder.Write("a-file", "x");
    // Larger than any selection, told by its size before a byte is read; zeros, which a
    // read would refuse as a line too long.
    const std::string huge = folder.Write("huge.txt", "");
    // Grows the file to one byte over the limit without this test writing the content.
    fs::resize_file(huge, kMaxSelectionBytes + 1);
    const std::string stale = folder.Write("stale.txt", "# tarnwick selection 2\n# by hand\n= Demo.veb/Widget.Core\n"
                                                        "= gone.c\n+ ../widget.c\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // The whole of standard error, not a part of it, so a second message would fail the case.
        std::string err;
    };
    // Bad options and selection files that cannot be read in full point to --help. Faults in the
    // project, in DEST, or a node that is not found do not, because the usage text would not help
    // there.
    const std::vector<Case> cases = {
        {"no command", {}, "tarnwick-cli: no command given (see tarnwick-cli --help)\n"},
        {"unknown option",
         {"tree", project, "--frob"},
         "tarnwick-cli: unknown option --frob (see tarnwick-cli --help)\n"},
        {"missing NODE",
         {"tree", project, "--check"},
         "tarnwick-cli: --check needs a NODE (see tarnwick-cli --help)\n"},
        {"missing DEST",
         {"copy", project},
         "tarnwick-cli: copy needs a PROJECT and a DEST (see tarnwick-cli --help)\n"},
        {"unknown command", {"move", project}, "tarnwick-cli: unknown command move (see tarnwick-cli --help)\n"},
        {"--keep-newer without copy",
         {"tree", project, "--keep-newer"},
         "tarnwick-cli: --keep-newer goes with copy (see tarnwick-cli --help)\n"},
        {"NODE matching nothing",
         {"copy", project, folder.text() + "out", "--check", "Demo.veb/Nothing"},
         "tarnwick-cli: no node is named Demo.veb/Nothing\n"},
        {"missing project",
         {"copy", folder.text() + "none.veb", folder.text() + "out"},
         "tarnwick-cli: Cannot open file \"" + folder.text() + "none.veb\". No such file or directory\n"},
        {"project is a folder",
         {"copy", demo + "Core", folder.text() + "out"},
         "tarnwick-cli: Cannot open file \"" + demo + "Core\". " + kFolderOpenReason + "\n"},
        // A folder opens as a stream that reads nothing: no line, and no click at all.
        {"selection file is a folder",
         {"copy", project, folder.text() + "out", "--checks-from", demo + "Core"},
         "tarnwick-cli: cannot read " + demo + "Core (see tarnwick-cli --help)\n"},
        {"saved line matching nothing",
         {"copy", project, folder.text() + "out", "--checks-from", stale},
         "tarnwick-cli: no node is named = gone.c (line 4 of " + stale + ")\n"},
        {"selection without an end",
         {"copy", project, folder.text() + "out", "--checks-from", "/dev/zero"},
         "tarnwick-cli: line 1 of /dev/zero is longer than 1 MB (see tarnwick-cli --help)\n"},
        {"selection file larger than any",
         {"copy", project, folder.text() + "out", "--checks-from", huge},
         "tarnwick-cli: " + huge + " is larger than 512 MB, more than any selection takes (see tarnwick-cli --help)\n"},
        {"DEST is a file",
         {"copy", project, folder.text() + "a-file", "--check", "Demo.veb"},
         "tarnwick-cli: DEST is not a folder: " + folder.text() + "a-file\n"},
        {"DEST below a file",
         {"copy", project, folder.text() + "a-file/out", "--check", "Demo.veb"},
         "tarnwick-cli: cannot create " + folder.text() + "a-file/out: Not a directory\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
        // Each fault has to be found before DEST is created. The cases share the folder, so a
        // leftover from one would also fail those after it.
        EXPECT_FALSE(fs::exists(folder.text() + "out")) << c.name;
        EXPECT_EQ(test::ReadText(folder.text() + "a-file"), "x") << c.name;
    }
}

TEST(Cli, VersionAndHelp)
{
    EXPECT_EQ(Cli({"--version"}).out, "tarnwick-cli 1.0.0.0\n");
    const CliRun help = Cli({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: tarnwick-cli tree PROJECT", 0), 0u);
}

} // namespace
} // namespace tarnwick

namespace tarnwick {
namespace {

// A target edited after its source (newer than it) is replaced by default and left with
// --keep-newer, the dry run saying so in both cases; neither is a failure.
TEST_F(CliTest, KeepNewerLeavesATargetNewerThanItsSourceAndTheDryRunSaysSo)
{
    struct Case {
        bool keepNewer;
        const char* word;    // the dry run's
        const char* summary; // the copy's last message
        bool edited;         // the target still holds the edit
    };
    const Case cases[] = {{false, "overwrite", "1 overwritten", false}, {true, "kept", "1 kept", true}};
    for (const Case& c : cases) {
        // Each round has a folder of its own, so the second does not meet the file the first one
        // replaced.
        const std::string destName = c.keepNewer ? "kept" : "overwritten";
        const std::string dest = folder.text() + destName;
        const std::string source = demo + "Core/Widget/widget.h";
        const std::string target = dest + "/Core/Widget/widget.h";
        folder.Write(destName + "/Core/Widget/widget.h", "edited at the target");
        // Set from the source's time rather than from the clock, so the target is newer by a clear
        // minute even on file systems with coarse times.
        fs::last_write_time(target, fs::last_write_time(source) + std::chrono::minutes(1));
        std::vector<std::string> args = {"copy", project, dest, "--check", "Demo.veb/Widget.Core/widget.h"};
        if (c.keepNewer)
            args.push_back("--keep-newer");
        // Built from the copy's own arguments, so the two commands differ in --dry-run alone.
        std::vector<std::string> dryRunArgs = args;
        dryRunArgs.push_back("--dry-run");

        // The dry run has to come first: the copy changes the target in the first case, and a plan
        // made after it would no longer say "overwrite".
        const CliRun dryRun = Cli(dryRunArgs);
        EXPECT_EQ(dryRun.status, 0) << c.word;
        EXPECT_EQ(dryRun.out, std::string(c.word) + "\t" + source + "\t" + target + "\n");
        EXPECT_EQ(dryRun.err, parsingLog + "tarnwick-cli: " + target + ": " + kTargetNewer + "\n");

        const CliRun copy = Cli(args);
        EXPECT_EQ(copy.status, 0) << c.word;
        // The log line for a file left alone begins with Kept and gives the reason, in place of
        // the usual source and target.
        const std::string logged = c.keepNewer ? "Kept " + target + ": " + kTargetNewer
                                               : "Copy " + source + " to " + target;
        EXPECT_EQ(copy.out, parsingLog + logged + "\n");
        EXPECT_EQ(copy.err, std::string("tarnwick-cli: ") + c.summary + "\n");
        // The content shows what really happened to the target: the edit survives only with
        // --keep-newer, otherwise the source's text stands there.
        EXPECT_EQ(test::ReadText(target), c.edited ? "edited at the target" : test::ReadText(source)) << c.word;
    }
}

TEST_F(CliTest, DryRunSaysWhatACopyWouldDoAndWritesNothing)
{
    const std::string dest = folder.text() + "out";
    folder.Write("out/Core/Widget/widget.c", "c"); // same size and time: up to date
#ifdef _WIN32
    // MinGW's std::filesystem sets a time to the second only: both get the same second.
    const auto second = std::chrono::floor<std::chrono::seconds>(fs::last_write_time(demo + "Core/Widget/widget.c"));
    fs::last_write_time(demo + "Core/Widget/widget.c", second);
    fs::last_write_time(dest + "/Core/Widget/widget.c", second);
#else
    // Written just now, the target would be newer than its source; with equal times and the same
    // one-byte content it counts as up to date.
    fs::last_write_time(dest + "/Core/Widget/widget.c", fs::last_write_time(demo + "Core/Widget/widget.c"));
#endif
    // Same content, written after its source: copied again, and told as newer.
    folder.Write("out/Core/Widget/widget.h", "h");
    fs::remove(demo + "Core/Timer/timer.c");       // missing
    // Kept to show that the target's time is not touched. Its content alone would not tell, since
    // source and target both hold "h".
    const auto before = fs::last_write_time(dest + "/Core/Widget/widget.h");

    const CliRun run = Cli({"copy", project, dest, "--dry-run", "--check", "Demo.veb"});
    // A missing source makes the dry run fail just as the copy would, so scripts can rely on its
    // status.
    EXPECT_EQ(run.status, 1);
    // Standard output holds a line a file and nothing else; the log of the open goes
    // before the reasons on standard error.
    EXPECT_EQ(run.err, parsingLog + "tarnwick-cli: " + dest + "/Core/Widget/widget.h: " + kTargetNewer +
                           "\ntarnwick-cli: " + demo + "Core/Timer/timer.c: " + kNotFoundReason +
                           "\ntarnwick-cli: " + demo + "Core/Timer/timer.c: " + kNotFoundReason + "\n");
    EXPECT_EQ(run.out, "new\t" + project + "\t" + dest +
                           "/Demo.veb\n"
                           "new\t" +
                           demo + "Core/Widget.cif\t" + dest +
                           "/Core/Widget.cif\n"
                           "same\t" +
                           demo + "Core/Widget/widget.c\t" + dest +
                           "/Core/Widget/widget.c\n"
                           "overwrite\t" +
                           demo + "Core/Widget/widget.h\t" + dest +
                           "/Core/Widget/widget.h\n"
                           "new\t" +
                           demo + "Core/Timer.cif\t" + dest +
                           "/Core/Timer.cif\n"
                           "missing\t" +
                           demo + "Core/Timer/timer.c\t" + dest +
                           "/Core/Timer/timer.c\n"
                           // The second place of the shared part finds the first one's copy.
                           "same\t" +
                           demo + "Core/Timer.cif\t" + dest +
                           "/Core/Timer.cif\n"
                           "missing\t" +
                           demo + "Core/Timer/timer.c\t" + dest + "/Core/Timer/timer.c\n");
    // Demo.veb is listed as new, so its absence here shows that the plan was not carried out.
    EXPECT_FALSE(fs::exists(dest + "/Demo.veb"));
    EXPECT_EQ(test::ReadText(dest + "/Core/Widget/widget.h"), "h");
    EXPECT_EQ(fs::last_write_time(dest + "/Core/Widget/widget.h"), before);
}

TEST_F(CliTest, DryRunRefusesWhatWouldLeaveTheFolder)
{
    // LOCALROOT is taken from the project's folder, so three steps up lead out of Demo and two
    // folders further.
    folder.Write("Demo/Core/Timer.cif", "CATEGORY = ModulePart\nLOCALROOT = \"..\\..\\..\\x\"\nREFNAME = "
                                        "\"Widget.Timer\"\n[FILES]\n\"timer.c\"\n");
    const CliRun run = Cli(
        {"copy", project, folder.text() + "out", "--dry-run", "--check", "Demo.veb/Widget.Core/Widget.Timer/timer.c"});
    // The leading line break ties the word to the start of a line, and so expects a line before
    // it: Timer.cif's, since its component fills up when its only file is checked.
    EXPECT_NE(run.out.find("\nrefused\t" + demo + "../../../x/timer.c\t"), std::string::npos) << run.out;
}

TEST_F(CliTest, SelectionOfAwkwardNamesReplaysExactly)
{
    // A project whose name starts a comment line, and a file entry "a/b.c" beside a part
    // "a" that holds "b.c": each selection must name its own nodes and no others.
    const std::string awkward = folder.Write("W/#fw.veb", "[PROJECT]\n[FILES]\n\"c.cif\" 1\n\"a.cif\" 1\n");
    // Three names that need care in a path: a slash inside a name, a backslash and a percent sign,
    // and a byte beyond ASCII. The part "a" makes C/a/b.c a real path too, so the escaped and the
    // plain slash must lead to different nodes.
    folder.Write("W/c.cif", "REFNAME = \"C\"\n[FILES]\n\"a/b.c\"\n\"x\\y%.c\"\n\"caf\xE9.c\"\n[PARTS]\n\"a\"\n");
    folder.Write("W/a.cif", "CATEGORY = MODULEPART\nREFNAME = \"a\"\n[FILES]\n\"b.c\"\n\"other.c\"\n");
    // A percent sign and two hex digits stand for one byte: %2F is a slash within a name, %23 is
    // #, %25 is the percent sign itself. The first selection leaves # as it is, which is allowed
    // on the command line but would start a comment in a file.
    const std::vector<std::vector<std::string>> selections = {
        {"--check", "#fw.veb/C/a%2Fb.c"},
        {"--check", "%23fw.veb/C/a/b.c"},
        {"--check", "%23fw.veb/C/x\\y%25.c", "--check", "%23fw.veb/C/caf%E9.c"},
        {"--check", "%23fw.veb", "--uncheck", "%23fw.veb/C/a/other.c"},
    };
    for (const std::vector<std::string>& selection : selections) {
        std::vector<std::string> args = {"tree", awkward, "--checked"};
        args.insert(args.end(), selection.begin(), selection.end());
        // The list is stored and read again, so it has to hold the program's output byte for byte.
        const CliRun listed = RawCli(args);
        ASSERT_EQ(listed.status, 0) << listed.err;
        const std::string list = folder.Write("selection.txt", listed.out);

        args = {"tree", awkward};
        args.insert(args.end(), selection.begin(), selection.end());
        // The same clicks made directly give the tree that the saved list has to reproduce.
        const CliRun original = Cli(args);
        const CliRun replayed = Cli({"tree", awkward, "--checks-from", list});
        EXPECT_EQ(replayed.status, 0) << replayed.err;
        EXPECT_EQ(replayed.out, original.out) << listed.out;
        // Guards against an empty success: two trees without a single mark would also be equal.
        EXPECT_NE(original.out.find("[x]"), std::string::npos) << listed.out;
    }
}

TEST_F(CliTest, CheckPrintsOneProblemPerLineAndSaysSoInItsStatus)
{
    const CliRun sound = Cli({"check", project});
    EXPECT_EQ(sound.status, 0) << sound.out;
    EXPECT_EQ(sound.out, "");
    // With no problems the JSON form is still a valid document, an empty array, where the plain
    // form prints nothing.
    EXPECT_EQ(Cli({"check", project, "--json"}).out, "[]\n");

    fs::remove(demo + "Core/Widget/widget.h");
    const CliRun faulty = Cli({"check", project});
    // 1 means that the check ran and found something; a project that cannot be opened gives 2, as
    // tested below.
    EXPECT_EQ(faulty.status, 1);
    EXPECT_EQ(faulty.out, demo + "Core/Widget.cif:7: source " + demo + "Core/Widget/widget.h does not exist\n");
    EXPECT_EQ(Cli({"check", project, "--json"}).out, "[{\"file\":\"" + demo +
                                                         "Core/Widget.cif\",\"line\":7,\"problem\":\"source " + demo +
                                                         "Core/Widget/widget.h does not exist\"}]\n");

    // Nothing was checked here, so this must not look like a project with problems.
    EXPECT_EQ(Cli({"check", folder.text() + "none.veb"}).status, 2);
    // --check is an option that selects nodes and not the command of the same word, and check
    // looks at the whole project.
    const CliRun selection = Cli({"check", project, "--check", "Demo.veb"});
    EXPECT_EQ(selection.status, 2);
    EXPECT_EQ(selection.err, "tarnwick-cli: check takes no SELECTION (see tarnwick-cli --help)\n");
}

TEST_F(CliTest, DryRunTellsWhatACopyCouldNotDo)
{
    TARNWICK_SKIP_WITHOUT_SYMLINKS();
    folder.Write("a-file", "x");
    folder.Write("secret/widget.h", "outside");
    fs::remove(demo + "Core/Widget/widget.h");
    // The source keeps its place and name in the project while its content lies in a folder
    // outside it.
    fs::create_symlink(folder.text() + "secret/widget.h", demo + "Core/Widget/widget.h");
    const std::string node = "Demo.veb/Widget.Core/widget.h";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        // The first word on the file's line in the dry run's output.
        std::string action;
        std::string err;
    };
    // A linked source is named "outside" and is still copied unless --safe-links turns it into a
    // refusal, hence the statuses 0 and 1. The faults of DEST are told in a line of their own
    // besides the file's: in the last case the file is still "outside", and the status is 1
    // because of DEST alone.
    const Case cases[] = {
        {"a source linked from outside",
         {"copy", project, folder.text() + "out", "--dry-run", "--check", node},
         0,
         "outside",
         parsingLog},
        {"the same with --safe-links, which refuses it as the copy would",
         {"copy", project, folder.text() + "out", "--dry-run", "--safe-links", "--check", node},
         1,
         "refused",
         parsingLog + "tarnwick-cli: " + demo +
             "Core/Widget/widget.h: its real path leads outside the project folder\n"},
        {"DEST below a file",
         {"copy", project, folder.text() + "a-file/out", "--dry-run", "--check", node},
         1,
         "failed",
         parsingLog + "tarnwick-cli: " + folder.text() +
             "a-file/out/Core/Widget/widget.h: Not a directory\n"
             "tarnwick-cli: DEST cannot be written: " +
             folder.text() + "a-file: Not a directory\n"},
        {"DEST through a link that leads nowhere, which the copy cannot make",
         {"copy", project, folder.text() + "dangling/out", "--dry-run", "--check", node},
         1,
         "outside",
         parsingLog + "tarnwick-cli: DEST cannot be written: " + folder.text() +
             "dangling: a symbolic link that leads nowhere stands in the way\n"},
    };
    // The folder "gone" is never created, so this link exists but leads nowhere. Only the last
    // case goes through it.
    fs::create_directory_symlink(folder.text() + "gone", folder.text() + "dangling");
    for (const Case& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, c.status) << c.name;
        // A line break is put before the output so that the first line can be found in the same
        // way as the others, by the break in front of it.
        EXPECT_NE(("\n" + run.out).find("\n" + c.action + "\t" + demo + "Core/Widget/widget.h\t"), std::string::npos)
            << c.name << run.out;
        EXPECT_EQ(run.err, c.err) << c.name;
    }
}

TEST_F(CliTest, SafeLinksRefusesASourceLinkedFromOutside)
{
    TARNWICK_SKIP_WITHOUT_SYMLINKS();
    folder.Write("secret/widget.h", "outside");
    fs::remove(demo + "Core/Widget/widget.h");
    fs::create_symlink(folder.text() + "secret/widget.h", demo + "Core/Widget/widget.h");
    const std::string dest = folder.text() + "out";
    const CliRun run = Cli({"copy", project, dest, "--safe-links", "--check", "Demo.veb/Widget.Core/widget.h"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tarnwick-cli: " + demo +
                           "Core/Widget/widget.h: its real path leads outside the project folder\n"
                           "tarnwick-cli: 1 refused\n");
    // The refusal has to come before the target is opened, or an empty file could be left behind.
    EXPECT_FALSE(fs::exists(dest + "/Core/Widget/widget.h"));
}

#ifndef _WIN32
// Signals, fork and address-space limits are POSIX's; on Windows the stop comes from the
// console's events instead.

// Runs body in a child process, where signal handlers can be installed for good, and
// returns how it ended.
int InChild(const std::function<int()>& body)
{
    const pid_t child = fork();
    // _exit ends the child without destructors or exit handlers, so it neither runs the fixture's
    // clean-up nor goes on with the remaining tests. What body returns is the exit status, of
    // which the parent sees the low eight bits.
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    // The raw wait status, so that callers can tell an exit from a death by signal.
    return status;
}

TEST_F(CliTest, TerminationDuringACopyStopsItWithASummary)
{
    const int status = InChild([&] {
        // Zero means no stop; the handler puts the signal's number here, and RunCli gets the
        // address as its last argument.
        std::atomic<int> stop{0};
        InstallStopHandlers(stop);
        ::raise(SIGXFSZ); // ignored
        {
            // While this object lives a termination signal is only stored. Its scope ends before
            // RunCli starts, so the copy finds the stop already set and must end without writing a
            // file.
            const CopyInProgress copying;
            ::raise(SIGTERM); // stored, not fatal
        }
        std::ostringstream out, err;
        const int exitStatus = RunCli({"copy", project, folder.text() + "out", "--check", "Demo.veb"}, out, err, &stop);
        const bool summary = err.str() == "tarnwick-cli: nothing copied, cancelled\n";
        // The child cannot report through GoogleTest, so a wrong summary or a file written is
        // turned into 99, which cannot be confused with the expected status.
        return summary && !fs::exists(folder.text() + "out/Demo.veb") ? exitStatus : 99;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    // The shell's convention for a program ended by a signal: SIGTERM is 15, which makes 143.
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);

    // Outside a copy, such as while a big tree is printed, it ends the program at once.
    const int outside = InChild([&] {
        std::atomic<int> stop{0};
        InstallStopHandlers(stop);
        ::raise(SIGINT);
        // Reached only if the signal did not end the process, in which case WIFSIGNALED below is
        // false.
        return 0;
    });
    EXPECT_TRUE(WIFSIGNALED(outside) && WTERMSIG(outside) == SIGINT);
}

TEST_F(CliTest, AClosedLogPipeLetsTheCopyRunToItsEnd)
{
    // Enough files that the log fills a block, and is written, long before the copy ends.
    constexpr int kFiles = 1000;
    std::string entries;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "a-source-file-with-a-rather-long-name-" + std::to_string(i) + ".c";
        // Each name is written to the component's list and to disk, so all of the copies can
        // succeed.
        entries += "\"" + name + "\"\n";
        folder.Write("M/src/" + name, "x");
    }
    const std::string many = folder.Write("M/m.veb", "[PROJECT]\n[FILES]\n\"c.cif\" 1\n");
    // LOCALROOT is src, so the sources are looked for in M/src, where the loop has put them.
    folder.Write("M/c.cif", "LOCALROOT = \"src\"\nREFNAME = \"C\"\n[FILES]\n" + entries);
    const std::string dest = folder.text() + "out";
    const std::string errPath = folder.text() + "err.txt";

    // The program itself, as `tarnwick-cli copy ... | head -1` runs it once head has gone.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // With the reading end closed before the program starts, its first write to the log already
    // fails; there is no race with a reader that is about to leave.
    close(pipeEnds[0]);
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGPIPE, SIG_DFL); // as a shell starts it, whatever this test program does
        // Descriptor 1 becomes the broken pipe, while standard error goes to a file, where the
        // summary can still be read.
        dup2(pipeEnds[1], 1);
        dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        // Replaces the child by the built program. Descriptors and default signal actions carry
        // over, so the program has to deal with SIGPIPE itself.
        execl(TARNWICK_CLI, "tarnwick-cli", "copy", many.c_str(), dest.c_str(), "--check", "m.veb",
              static_cast<char*>(nullptr));
        // Reached only if the program could not be started; 127 is what a shell gives for that.
        _exit(127);
    }
    // The parent has no use for the writing end, and each test should give back the descriptors it
    // opened.
    close(pipeEnds[1]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::ReadText(errPath), "tarnwick-cli: 1,002 new\n"); // kFiles and two project files
    // The last source in the list is there, so the copy went on long after the log had lost its
    // reader.
    EXPECT_TRUE(fs::exists(dest + "/src/a-source-file-with-a-rather-long-name-" + std::to_string(kFiles - 1) + ".c"));
}

TEST_F(CliTest, RunningOutOfMemorySaysSo)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    // A project of a million entries needs far more than the 64 MB the program may use.
    std::string entries = "[PROJECT]\n[FILES]\n";
    // The text alone comes to about 24 MB, some 24 bytes for each of a million lines, before a
    // single record or node is made from it.
    for (int i = 0; i < 1000000; ++i)
        entries += "\"Component" + std::to_string(i) + ".cif\" 1\n";
    const std::string big = folder.Write("big.veb", entries);
    const std::string errPath = folder.text() + "err.txt";
    // The program itself, in a process of its own: a limit on the address space of this
    // test program would count all that earlier tests left mapped.
    const pid_t child = fork();
    if (child == 0) {
        // 64 << 20 is 67,108,864 bytes. Limits are kept across exec, so the program starts with
        // this one already in force.
        rlimit limit{64 << 20, 64 << 20};
        setrlimit(RLIMIT_AS, &limit);
        // The listing is thrown away; only the message and the status matter.
        dup2(open("/dev/null", O_WRONLY), 1);
        dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        execl(TARNWICK_CLI, "tarnwick-cli", "tree", big.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Equality shows that running out of memory gives this one line and no other text on standard
    // error.
    EXPECT_EQ(test::ReadText(errPath), "tarnwick-cli: out of memory\n");
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    // An ordinary exit with 2, not an abort from an exception that nobody caught.
    EXPECT_EQ(WEXITSTATUS(status), 2);
#endif
}
#endif

TEST(LineWriterTest, WatchedLogReachesTheStreamAsItGoes)
{
    std::ostringstream stream;
    // The second argument is the longest time that lines should wait. At 1 ms the pause of 5 ms
    // below makes the writer overdue when the second line ends.
    LineWriter log(stream, std::chrono::milliseconds(1));
    log.Buffer() += "first";
    log.EndLine();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    log.Buffer() += "second";
    log.EndLine();
    // Read while the writer still exists, so the lines came out through EndLine and not through
    // its destructor.
    EXPECT_EQ(stream.str(), "first\nsecond\n");

    std::ostringstream blocks;
    // Without an interval a single short line stays in the writer's buffer, so the stream is still
    // empty.
    LineWriter unwatched(blocks);
    unwatched.Buffer() += "kept";
    unwatched.EndLine();
    EXPECT_EQ(blocks.str(), ""); // a tree of a million lines goes out in large blocks
}

TEST_F(CliTest, CopyGivesEachFailuresReasonAndEndsWithASummaryOnStderr)
{
    // Each reason follows the file it is about: the target where writing it failed.
    fs::create_directories(folder.text() + "out/Core/Widget/widget.c/in-the-way");
    // One source is missing, while the other's target is taken by a folder that is not empty. The
    // two failures have different causes and name different sides: source for the first, target
    // for the second.
    fs::remove(demo + "Core/Widget/widget.h");
    const CliRun run = Cli({"copy", project, folder.text() + "out", "--check", "Demo.veb/Widget.Core/widget.h",
                            "--check", "Demo.veb/Widget.Core/widget.c"});
    // The clicks name widget.h first, but the reasons come in the order of the tree, where
    // widget.c stands before it.
    EXPECT_EQ(run.err, "tarnwick-cli: " + folder.text() + "out/Core/Widget/widget.c: " + ErrorText(kErrorIsAFolder) +
                           "\n"
                           "tarnwick-cli: " +
                           demo + "Core/Widget/widget.h: " + kNotFoundReason +
                           "\n"
                           "tarnwick-cli: 1 missing, 1 failed\n");
    EXPECT_EQ(run.status, 1);
}

TEST_F(CliTest, CheckedListReadsBackAsASelection)
{
    const CliRun first = Cli({"tree", project, "--checked", "--check", "Demo.veb/Widget.Core/widget.c", "--check",
                              "Demo.veb/Widget.Core/Widget.Timer"});
    const std::string heading = "# tarnwick selection 2\n";
    // Each path starts from the node before it: ".." goes from widget.c up to Widget.Core, and
    // from there down to Widget.Timer. The [2] picks the second of two siblings with one name,
    // which a plain path could not tell apart.
    EXPECT_EQ(first.out, heading + kLegend +
                             "+ Demo.veb/Widget.Core/widget.c\n"
                             "+ ../Widget.Timer\n"
                             "+ ../Widget.Timer[2]\n");
    // A comment and an empty line, both ended by CR LF, are put in after the heading, as an editor
    // on another system might leave them. They must not change what is read.
    const std::string selection =
        folder.Write("selection.txt", heading + "# kept in the repository\r\n\r\n" + first.out.substr(heading.size()));

    const CliRun again = Cli({"tree", project, "--checks-from", selection});
    const CliRun direct = Cli(
        {"tree", project, "--check", "Demo.veb/Widget.Core/widget.c", "--check", "Demo.veb/Widget.Core/Widget.Timer"});
    EXPECT_EQ(again.status, 0);
    // Equal output means equal marks on all nodes, since the tree prints a line for each.
    EXPECT_EQ(again.out, direct.out);
    EXPECT_EQ(Cli({"tree", project, "--checks-from", folder.text() + "none"}).status, 2);

    // A list as earlier versions printed it: each NODE clicked, on every node of its name.
    const std::string earlier = folder.Write("earlier.txt", "# kept in the repository\r\n\r\n"
                                                            "Demo.veb/Widget.Core/widget.c\n"
                                                            "Demo.veb/Widget.Core/Widget.Timer\n"
                                                            "Demo.veb/Widget.Core/Widget.Timer/timer.c\n"
                                                            "Demo.veb/Widget.Core/Widget.Timer\n"
                                                            "Demo.veb/Widget.Core/Widget.Timer/timer.c\n");
    const CliRun fromEarlier = Cli({"tree", project, "--checks-from", earlier});
    EXPECT_EQ(fromEarlier.status, 0);
    // Widget.Timer and timer.c are listed twice and each line reaches both places. They still end
    // up checked, so a line sets nodes and does not flip them.
    EXPECT_EQ(fromEarlier.out, direct.out);
}

// States made by clicks, space presses and branch items come back from a saved
// selection node by node, and print as the same file again.
TEST_F(CliTest, SavedSelectionReplaysExactly)
{
    // The three ways in which a tree's marks can change. They reach different sets of nodes, so
    // together they make states that no series of --check clicks would give.
    struct Action {
        enum Kind { Click, Space, CheckBranch, UncheckBranch } kind;
        size_t row; // the node's place in pre-order
    };
    // Pre-order: Demo.veb, Widget.Core, widget.c, widget.h, Widget.Timer, timer.c,
    // Widget.Timer, timer.c.
    const std::vector<std::pair<const char*, std::vector<Action>>> cases = {
        {"a click on a file", {{Action::Click, 2}}},
        {"a click on the second part of one name", {{Action::Click, 6}}},
        {"the space bar on a component over its files", {{Action::Space, 1}}},
        {"the space bar and a click below", {{Action::Space, 1}, {Action::Click, 5}}},
        {"the space bar unchecking a component over checked files", {{Action::Click, 1}, {Action::Space, 1}}},
        {"the project's branch with one file unchecked by the space bar",
         {{Action::CheckBranch, 0}, {Action::Space, 7}}},
        {"branch items", {{Action::CheckBranch, 1}, {Action::UncheckBranch, 4}}},
    };
    const std::string file = folder.text() + "saved.txt";
    for (const auto& [name, actions] : cases) {
        // Opened anew for each case, so marks from an earlier one cannot leak in.
        test::Opened opened = test::Open(project);
        // Turns a place in pre-order into a NodeId. It is filled before the actions, and at()
        // throws if a case names a row that is not there.
        std::vector<NodeId> rows;
        opened.tree.ForEachPreOrder([&](NodeId node) { rows.push_back(node); });
        for (const Action& action : actions) {
            const NodeId node = rows.at(action.row);
            if (action.kind == Action::Click)
                MouseFlip(opened.tree, node);
            else if (action.kind == Action::Space)
                KeyboardFlip(opened.tree, node);
            else
                SetBranch(opened.tree, node, action.kind == Action::CheckBranch);
        }
        // One character for each node: after a click on widget.c alone the third would be an x.
        // The same string is built below from the printed tree, which lists nodes in the same
        // order.
        std::string states;
        for (const NodeId node : rows)
            states += opened.tree.IsChecked(node) ? 'x' : '.';
        // Written from the tree in memory and read by the command, so writer and reader are tested
        // against each other.
        WriteSelectionFile(opened.tree, file);

        const CliRun replayed = Cli({"tree", project, "--checks-from", file});
        EXPECT_EQ(replayed.status, 0) << name << replayed.err;
        std::string replayedStates;
        std::istringstream lines(replayed.out);
        for (std::string line; std::getline(lines, line);)
            replayedStates += line.find("[x]") != std::string::npos ? 'x' : '.';
        EXPECT_EQ(replayedStates, states) << name << "\n" << test::ReadText(file);
        // The second round trip: the list printed after the replay must equal the saved file byte
        // for byte, so saving a loaded selection does not change it.
        EXPECT_EQ(RawCli({"tree", project, "--checks-from", file, "--checked"}).out, test::ReadText(file)) << name;
    }
}

// A saved selection adds to the clicks before it, as --check does, and clicks after it
// act on what it left.
TEST_F(CliTest, SavedSelectionAddsToTheClicksAroundIt)
{
    // The sign = marks Widget.Core alone, a state that --check would not give, since it takes what
    // lies below as well.
    const std::string saved = folder.Write("saved.txt", "# tarnwick selection 2\n= Demo.veb/Widget.Core\n");
    const CliRun run = Cli({"tree", project, "--check", "Demo.veb/Widget.Core/widget.h", "--checks-from", saved,
                            "--check", "Demo.veb/Widget.Core/Widget.Timer", "--checked"});
    EXPECT_EQ(run.status, 0) << run.err;
    // All three sources of marks are in the result: the component from the file, still with =,
    // widget.h from the click before it, and both timers from the click after it. widget.c was
    // named by none and is absent.
    EXPECT_EQ(run.out, "# tarnwick selection 2\n" + kLegend +
                           "= Demo.veb/Widget.Core\n"
                           "+ widget.h\n"
                           "+ ../Widget.Timer\n"
                           "+ ../Widget.Timer[2]\n");
}

TEST_F(CliTest, JsonHoldsTheWholeTree)
{
    // Replaces the demo project by a smaller one, so that the expected text can be written out
    // whole.
    folder.Write("Demo/Demo.veb", "[PROJECT]\r\n[FILES]\r\n\"Core\\Timer.cif\" = \"1\"\r\n");
    folder.Write("Demo/Core/Timer.cif", "CATEGORY = Driver\r\nLOCALROOT = \"Core\\Timer\"\r\n"
                                        "REFNAME = \"T\xE9\\x\"\r\n[FILES]\r\n\"a.c\"\r\n\"b.c\"\r\n");
    // The name holds the byte E9 and a backslash. JSON has to be UTF-8, so the byte comes out as
    // C3 A9, and the backslash is doubled.
    const CliRun run = Cli({"tree", project, "--json", "--check", "Demo.veb/T\xE9\\x/b.c"});
    EXPECT_EQ(run.out, test::Slashes("[{\"text\":\"Demo.veb\",\"path\":\"" + project +
                                     "\",\"checked\":false,\"children\":["
                                     "{\"text\":\"T\xC3\xA9\\\\x\",\"path\":\"" +
                                     demo +
                                     "Core/Timer.cif\",\"checked\":false,"
                                     "\"children\":["
                                     "{\"text\":\"a.c\",\"path\":\"" +
                                     demo +
                                     "Core/Timer/a.c\",\"checked\":false,\"children\":[]},"
                                     "{\"text\":\"b.c\",\"path\":\"" +
                                     demo +
                                     "Core/Timer/b.c\",\"checked\":true,\"children\":[]}"
                                     "]}]}]\n"));
}

// A stream's buffer that keeps what is written and counts how often it is flushed.
class CountingBuffer : public std::stringbuf {
public:
    int flushes = 0;

protected:
    // The stream calls this when it is flushed, so the count leaves out plain writes. The base
    // class does the rest.
    int sync() override
    {
        ++flushes;
        return std::stringbuf::sync();
    }
};

TEST_F(CliTest, EachReasonFollowsItsLineWhereBothStreamsMeet)
{
    // Enough missing files that the log and the reasons fill several blocks each.
    constexpr size_t kMissing = 2000;
    std::string entries;
    // None of these files is created, so each entry gives one line in the log and one reason.
    for (size_t i = 0; i < kMissing; ++i)
        entries += "\"missing-" + std::to_string(i) + ".c\"\n";
    const std::string many = folder.Write("M/m.veb", "[PROJECT]\n[FILES]\n\"c.cif\" 1\n");
    folder.Write("M/c.cif", "REFNAME = \"C\"\n[FILES]\n" + entries);

    // One stream for both, as 2>&1 makes it.
    CountingBuffer both;
    // The same stream object is passed for output and errors, so the string holds the lines in the
    // order in which they were written.
    std::ostream stream(&both);
    EXPECT_EQ(RunCli({"copy", many, folder.text() + "out", "--check", "m.veb/C"}, stream, stream), 1);

    std::set<std::string> failed; // the sources of the "Error in coping" lines so far
    size_t reasons = 0;
    std::vector<std::string> early;
    std::istringstream lines(both.str());
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Error in coping ", 0) == 0) {
            // "Error in coping " is 16 characters long, so the source starts there and runs up to
            // " TO ".
            failed.insert(line.substr(16, line.find(" TO ") - 16));
        } else if (line.size() > kNotFoundReason.size() + 16 && line.rfind("tarnwick-cli: ", 0) == 0 &&
                   line.compare(line.size() - kNotFoundReason.size() - 2, std::string::npos, ": " + kNotFoundReason) ==
                       0) {
            ++reasons;
            // "tarnwick-cli: " takes 14 characters and the ": " before the reason takes 2, which
            // makes the 16. The length test above keeps this unsigned subtraction from wrapping on
            // short lines.
            const std::string source = line.substr(14, line.size() - kNotFoundReason.size() - 16);
            // Looked up at the moment the reason is read: a source not yet in the set means that
            // the reason overtook its line.
            if (failed.count(source) == 0)
                early.push_back(source);
        }
    }
    // Without the two counts a run that printed no lines at all would have no early reasons
    // either.
    EXPECT_EQ(failed.size(), kMissing);
    EXPECT_EQ(reasons, kMissing);
    // The text after << is evaluated only when the expectation fails, so early[0] is not read from
    // an empty vector.
    EXPECT_TRUE(early.empty()) << early.size() << " reasons came before their lines, the first for " << early[0];
    // In blocks: flushing for every reason would flush thousands of times.
    EXPECT_LT(both.flushes, 200);
}

TEST(OrderedOutputTest, WatchedLogReachesTheStreamAsItGoes)
{
    std::ostringstream log, messages;
    OrderedOutput output(log, messages, std::chrono::milliseconds(1));
    output.Log("first");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The pause has made the log overdue, so this line has to take the first one along to the
    // stream.
    output.Log("second");
    EXPECT_EQ(log.str(), "first\nsecond\n");
}

TEST(OrderedOutputTest, LinesKeepNoControlBytes)
{
    std::ostringstream both;
    {
        // Lives in a scope of its own, so the text is read only after the object is gone and can
        // hold nothing back.
        OrderedOutput output(both, both);
        // Each control byte comes out as a percent sign and its two hex digits: ESC as %1B, TAB as
        // %09, CR as %0D. The printable rest of the terminal sequence, [2J, stays as it is.
        output.Log("Copy a\x1B[2Jb\tc to d\re");
        output.Message("a\x1B[2Jb", "gone\n");
        // DEL lies above the range below 0x20, so it needs a case of its own in the code that
        // escapes.
        output.Message("no node is named x\x7Fy");
    }
    EXPECT_EQ(both.str(), "Copy a%1B[2Jb%09c to d%0De\n"
                          "tarnwick-cli: a%1B[2Jb: gone%0A\n"
                          "tarnwick-cli: no node is named x%7Fy\n");
}

#ifndef _WIN32
// Windows takes no control characters in file names.

// Names of any bytes, as a project from other hands may hold: in the log, the reasons,
// the "Parsing" lines and the tree, each name stays on its line and no byte that a
// terminal takes as a command comes out.
TEST_F(CliTest, NamesWithControlBytesStayOnTheirLines)
{
    const std::string odd = folder.Write("O/odd\x1B[2J.veb", "[PROJECT]\n[FILES]\n\"c.cif\" 1\n");
    // The names hold sequences that would set a terminal's title or colour, and a TAB in "tab",
    // TAB, "here.c". Only that source is written to disk; the other is left out to get an error
    // message with such a name in it.
    folder.Write("O/c.cif", "LOCALROOT = \"src\"\nREFNAME = \"C\x1B]0;title\x07\"\n[FILES]\n"
                            "\"tab\there.c\"\n\"gone\x1B[31m.c\"\n");
    folder.Write("O/src/tab\there.c", "t");
    // The control bytes that no name put there: line breaks, and the dry run's TABs.
    const auto rawControls = [](const std::string& text, std::string_view own = "\n") {
        size_t count = 0;
        // The cast matters: where char is signed, bytes from 0x80 up would be negative and count
        // as control bytes.
        for (const char c : text)
            count += ((static_cast<unsigned char>(c) < 0x20 && own.find(c) == std::string_view::npos) || c == 0x7F);
        return count;
    };
    const std::string oddText = folder.text() + "O/odd%1B[2J.veb";
    const std::string src = folder.text() + "O/src/";

    // The node is given here with its raw bytes, while the output shows it escaped.
    const CliRun tree = Cli({"tree", odd, "--check", "odd\x1B[2J.veb/C\x1B]0;title\x07/tab\there.c"});
    EXPECT_EQ(tree.status, 0) << tree.err;
    EXPECT_EQ(tree.out, test::Slashes("[ ] odd%1B[2J.veb\t" + oddText + "\n  [ ] C%1B]0;title%07\t" + folder.text() +
                                      "O/c.cif\n    [x] tab%09here.c\t" + src +
                                      "tab%09here.c\n    [ ] gone%1B[31m.c\t" + src + "gone%1B[31m.c\n"));
    EXPECT_EQ(tree.err, test::Slashes("Parsing " + oddText + "\nParsing c.cif\n"));

    const CliRun copy = Cli({"copy", odd, folder.text() + "out", "--check", "odd\x1B[2J.veb/C\x1B]0;title\x07"});
    EXPECT_EQ(copy.status, 1);
    EXPECT_EQ(rawControls(copy.out), 0u) << copy.out;
    EXPECT_NE(copy.out.find("Copy " + src + "tab%09here.c to "), std::string::npos) << copy.out;
    EXPECT_NE(copy.out.find("Error in coping " + src + "gone%1B[31m.c TO "), std::string::npos) << copy.out;
    // Three files are new: the project, the component and the one source that exists.
    EXPECT_EQ(copy.err, "tarnwick-cli: " + src + "gone%1B[31m.c: " + kNotFoundReason +
                            "\ntarnwick-cli: 3 new, 1 missing\n");
    // Escaping concerns only what is printed; the file on disk keeps its real name with the TAB in
    // it.
    EXPECT_EQ(test::ReadText(folder.text() + "out/src/tab\there.c"), "t");

    // The name is given as the program prints it, with %1B, and has to find the same node as the
    // raw byte did above.
    const CliRun dryRun = Cli({"copy", odd, folder.text() + "out", "--dry-run", "--check", "odd%1B[2J.veb"});
    EXPECT_EQ(rawControls(dryRun.out, "\n\t"), 0u) << dryRun.out;
    std::istringstream lines(dryRun.out);
    // Two TABs part action, source and target. A TAB let through from a file name would make a
    // third and break a script that splits the line.
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 2) << line;
    EXPECT_EQ(dryRun.err.rfind(test::Slashes("Parsing " + oddText + "\nParsing c.cif\n"), 0), 0u) << dryRun.err;
    // The copy above has already put this file in place, so the plan finds it up to date.
    EXPECT_NE(dryRun.out.find("\nsame\t" + src + "tab%09here.c\t"), std::string::npos) << dryRun.out;

    const CliRun unmatched = Cli({"copy", odd, folder.text() + "out", "--check", "odd\x1B[2J.veb/\x1B[5m"});
    // The name comes from the command line here and not from the project, and it is escaped in the
    // message as well.
    EXPECT_EQ(unmatched.err, "tarnwick-cli: no node is named odd%1B[2J.veb/%1B[5m\n");
}

#endif

TEST_F(CliTest, HelpAfterACommandPrintsTheUsage)
{
    const CliRun help = Cli({"--help"});
    // Help wins over what is missing or wrong around it: the first cases lack a PROJECT, and the
    // last has an unknown option after --help.
    const std::vector<std::vector<std::string>> cases = {
        {"tree", "--help"},
        {"copy", "--help"},
        {"check", "--help"},
        {"tree", project, "--checked", "--help"},
        {"copy", project, folder.text() + "out", "--help", "--frob"},
    };
    for (const std::vector<std::string>& args : cases) {
        const CliRun run = Cli(args);
        EXPECT_EQ(run.status, 0) << args[0];
        EXPECT_EQ(run.out, help.out) << args[0];
        EXPECT_EQ(run.err, "") << args[0];
    }
    // Where a NODE belongs, "--help" is a NODE.
    const CliRun node = Cli({"copy", project, folder.text() + "out", "--check", "--help"});
    // --help was taken as the value of --check, so the project was opened and searched for a node
    // of that name.
    EXPECT_EQ(node.status, 2);
    EXPECT_EQ(node.err, "tarnwick-cli: no node is named --help\n");
    EXPECT_FALSE(fs::exists(folder.text() + "out"));
}

TEST(CliArguments, SelectionFilesAreReadWhenTheCommandRuns)
{
    // The list named here does not exist. Parsing succeeds all the same, which shows that it only
    // notes the path and leaves the reading to the command.
    const Command command = ParseArguments(
        {"copy", "p.veb", "out", "--check", "a", "--checks-from", "/no/such/list", "--uncheck", "a/b", "--dry-run"});
    EXPECT_EQ(command.verb, Verb::Copy);
    EXPECT_EQ(command.project, "p.veb");
    EXPECT_EQ(command.destination, "out");
    EXPECT_TRUE(command.dryRun);
    // The three options stay in the order in which they were given. Clicks build on one another,
    // so sorting them by kind would change the resulting selection.
    ASSERT_EQ(command.selection.size(), 3u);
    EXPECT_EQ(command.selection[0].kind, SelectionOption::Kind::Check);
    EXPECT_EQ(command.selection[0].value, "a");
    EXPECT_EQ(command.selection[1].kind, SelectionOption::Kind::ChecksFrom);
    EXPECT_EQ(command.selection[1].value, "/no/such/list");
    EXPECT_EQ(command.selection[2].kind, SelectionOption::Kind::Uncheck);
    EXPECT_EQ(command.selection[2].value, "a/b");
}

} // namespace
} // namespace tarnwick
