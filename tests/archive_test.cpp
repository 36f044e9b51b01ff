/*
 * Checks the archiving code from three sides: through ArchiveCheckedFiles on a checked tree,
 * through the plan functions that write nothing, and through RunCli with its exit status and
 * messages. The tests build a project in a temporary folder, check nodes in its tree, write an
 * archive, and then compare the entries, bytes, times and modes with a plain copy or a copy plan
 * of the same tree. Listing and extraction go through shell commands, and the tests that use them
 * skip themselves where the tools are missing. The tests of cancelled and failed writes compare
 * the folder's names before and after, so a stray temporary file shows up as a difference.
 */
#include "archive/archive_checked.h"
#include "archive/archive_format.h"
#include "cli/cli_app.h"
#include "copy/copy_plan.h"
#include "platform/file_system.h"
#include "reader/error.h"
#include "test_files.h"
#include "tree/check_propagation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Archives are read back by tools of their own, not by the code that wrote them: bsdtar extracts, python3 lists.
#ifdef _WIN32
#define TARNWICK_SKIP_WITHOUT_TOOLS() GTEST_SKIP() << "bsdtar and python3 are not at hand on Windows"
#else
// Expands to an if around GTEST_SKIP, which returns from the function it stands in. It therefore
// has to be used directly in a test body; in a helper it would end only the helper.
#define TARNWICK_SKIP_WITHOUT_TOOLS()                                                                                  \
    if (std::system("command -v bsdtar >/dev/null && command -v python3 >/dev/null") != 0)                            \
    GTEST_SKIP() << "bsdtar or python3 is missing"
#endif

// Standard output of a shell command, and its exit status.
std::string Output(const std::string& command, int* status = nullptr)
{
    // Stays empty when the command cannot be started, and then the caller's status is left as it
    // was.
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        // Appending by count rather than as a C string keeps NUL bytes in the command's output.
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, got);
        const int ended = ::pclose(pipe);
        // On POSIX this is a wait status, to be taken apart with WIFEXITED and its kin, not the
        // bare exit code.
        if (status != nullptr)
            *status = ended;
    }
    return out;
}

// Single quotes stop the shell from reading anything inside, so the text itself must hold no
// single quote. The Python script below keeps to double quotes for that reason.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// One line per entry: its name as UTF-8 bytes and, for a zip, whether its UTF-8 flag is set ("utf8" or "plain"), for a
// tar the charset its pax header names, if any (BINARY: not told to be UTF-8).
const char* const kListEntries = R"(
import sys, tarfile, zipfile
path = sys.argv[1]
out = sys.stdout.buffer
if path.endswith(".zip"):
    for info in zipfile.ZipFile(path).infolist():
        out.write(info.filename.encode("utf-8") + (b"\tutf8\n" if info.flag_bits & 0x800 else b"\tplain\n"))
else:
    for member in tarfile.open(path, encoding="utf-8"):
        charset = member.pax_headers.get("hdrcharset")
        out.write(member.name.encode("utf-8") + (b"\t" + charset.encode() if charset else b"") + b"\n")
)";

std::vector<std::string> EntriesOf(const std::string& archive)
{
    // The command's exit status is not looked at: a listing that fails gives few or no entries.
    // Callers therefore check the number of entries, and do so before they index into the list.
    std::vector<std::string> entries;
    // With python3 -c the first argument after the script is sys.argv[1], which is where the
    // script looks for the archive.
    std::istringstream lines(Output("python3 -c " + Quoted(kListEntries) + " " + Quoted(archive)));
    for (std::string line; std::getline(lines, line);)
        entries.push_back(line);
    return entries;
}

void Extract(const std::string& archive, const fs::path& into)
{
    // bsdtar changes into the folder given with -C before it extracts, so the folder has to exist
    // first.
    fs::create_directories(into);
    // A failed ASSERT returns from this helper only. The test goes on after the call and fails
    // again where it looks at the extracted files.
    ASSERT_EQ(std::system(("bsdtar -xf " + Quoted(archive) + " -C " + Quoted(into.string())).c_str()), 0) << archive;
}

std::string Bytes(const fs::path& path)
{
    // Binary mode keeps line ends as they are on systems that would translate them. A file that
    // cannot be opened gives an empty string, so two missing files would compare equal.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> NamesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives names in no particular order; sorted, two listings of one folder
    // can be compared directly.
    std::sort(names.begin(), names.end());
    return names;
}

NodeId NodeNamed(const ComponentTree& tree, std::string_view text)
{
    // The walk has no early end, so the test against kNoNode is what keeps the first match in
    // pre-order when several nodes share a text. The result is kNoNode if none matches.
    NodeId found = kNoNode;
    tree.ForEachPreOrder([&](NodeId node) {
        if (found == kNoNode && tree.Text(node) == text)
            found = node;
    });
    return found;
}

// The project of tests/data/Demo with every node checked: Widget.Timer is reached twice, so timer.c is too.
class ArchiveFormatTest : public testing::TestWithParam<const char*> {
protected:
    // Runs after the members below are built, so the tree is open by then. The flip acts on the
    // first node, the project itself, and takes the whole tree with it.
    void SetUp() override { MouseFlip(tree, tree.GetFirstNode()); }

    // The tested format comes in only here, as the extension: "first" becomes first.tgz in the
    // .tgz run.
    std::string ArchivePath(const std::string& name = "out") const { return folder.text() + name + GetParam(); }

    CopySummary Archive(const std::string& path, CopyOptions options = {})
    {
        // A test may archive more than once; the log then holds the lines of the last run only.
        log.clear();
        return ArchiveCheckedFiles(
            tree, path, [&](std::string_view line) { log.emplace_back(line); }, options);
    }

    // Order matters in these members: the project is copied into folder, and tree is opened from
    // project. Members are built in the order they are declared.
    test::TempFolder folder;
    std::string project = test::CopyDemoProject(folder);
    ComponentTree tree = test::Open(project).tree;
    std::vector<std::string> log;
};

INSTANTIATE_TEST_SUITE_P(Formats, ArchiveFormatTest, testing::Values(".zip", ".tar.gz", ".tgz", ".tar.xz"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows only letters, digits and underscores in a
                             // parameter's name. The leading dot is stepped over and the others
                             // replaced, so ".tar.gz" gives tar_gz.
                             std::string name = info.param + 1;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST_P(ArchiveFormatTest, HoldsWhatTheCopyWritesWithItsTimesInWholeSeconds)
{
    TARNWICK_SKIP_WITHOUT_TOOLS();
    // A time with a fraction of a second, which the archive keeps only as whole seconds.
    const auto time = fs::file_time_type::clock::now() - 30h + 500ms;
    for (const std::string& file : test::FilesBelow(folder.path() / "Demo"))
        fs::last_write_time(folder.path() / "Demo" / file, time);
    // The plain copy is the reference: its counts, file names and contents are what the archive is
    // measured against below.
    const CopySummary copied = CopyCheckedFiles(tree, folder.text() + "copied", [](std::string_view) {});
    const std::string archive = ArchivePath();
    const CopySummary archived = Archive(archive);

    EXPECT_EQ(archived.counts.Of(PlannedAction::New), copied.counts.Of(PlannedAction::New));
    // The tree has eight nodes, but Widget.Timer and its timer.c stand in it twice. Eight less the
    // two repeats leaves six files.
    EXPECT_EQ(archived.counts.Total(), 6u);
    EXPECT_FALSE(archived.cancelled);
    // Every node has its line, the second timer.c too, with the archive as the chosen folder.
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(test::Slashes(log[2]),
              "Copy " + folder.text() + "Demo/Core/Widget/widget.c to " + archive + "/Core/Widget/widget.c");
    // One entry per target, in the walk's order, and no folders.
    const std::vector<std::string> entries = EntriesOf(archive);
    // Asserted rather than expected, since the next line indexes the list.
    ASSERT_EQ(entries.size(), 6u);
    // Zip lines carry a flag after a TAB and tar lines usually do not. Without a TAB, find gives
    // npos and substr keeps the whole line, so one check serves both.
    EXPECT_EQ(entries[2].substr(0, entries[2].find('\t')), "Core/Widget/widget.c");

    Extract(archive, folder.path() / "extracted");
    const std::set<std::string> files = test::FilesBelow(folder.path() / "copied");
    // Comparing the sets of paths catches both a file left out of the archive and one added to it.
    ASSERT_EQ(test::FilesBelow(folder.path() / "extracted"), files);
    for (const std::string& file : files) {
        EXPECT_EQ(Bytes(folder.path() / "extracted" / file), Bytes(folder.path() / "copied" / file)) << file;
        const auto extractedTime = fs::last_write_time(folder.path() / "extracted" / file);
        // Floor, not rounding: a time of 10.5 seconds has to come back as 10.
        EXPECT_EQ(extractedTime, std::chrono::floor<std::chrono::seconds>(time)) << file;
        // Mode 0644 is expected of each extracted file. The mask with perms::all leaves the nine
        // permission bits and drops set-id and sticky bits from the comparison.
        EXPECT_EQ(fs::status(folder.path() / "extracted" / file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    }
}

TEST_P(ArchiveFormatTest, TwoRunsOverTheSameSourcesGiveTheSameBytes)
{
    // Two names in the same folder, so that the second run does not replace the first before they
    // are compared. An archive that recorded its own name would differ here.
    const std::string first = ArchivePath("first");
    const std::string second = ArchivePath("second");
    Archive(first);
    // Read since, so that a time of last access, were it kept, would differ.
    std::this_thread::sleep_for(1100ms);
    // Between the runs more than a second passes, so even an access time kept in whole seconds
    // would change with this read.
    test::ReadText(folder.text() + "Demo/Core/Widget/widget.c");
    Archive(second);
    const std::string bytes = Bytes(first);
    // Without a lower bound the comparison below would also pass for two empty or missing files.
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes, Bytes(second));
    // Picks .tar.gz and .tgz; .zip and .tar.xz have no gzip header.
    if (std::string_view(GetParam()).ends_with("gz")) {
        // gzip's header: magic, method, flags, then MTIME in four bytes, none of it a name.
        EXPECT_EQ(bytes.substr(0, 3), "\x1f\x8b\x08");
        EXPECT_EQ(bytes[3], '\0') << "no name or comment";
        // Zero in MTIME is gzip's way of saying that no time is given. The time of writing here
        // would make two runs differ.
        EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0'));
    }
}

TEST_P(ArchiveFormatTest, CancelledArchiveLeavesWhatWasThere)
{
    struct Case {
        const char* name;
        bool existing;
    };
    for (const Case c : {Case{"no archive before", false}, Case{"an archive before", true}}) {
        // Each case has its own archive name, so what one leaves cannot pass for the other's.
        const std::string archive = ArchivePath(c.existing ? "old" : "new");
        if (c.existing)
            folder.Write(fs::path(archive).filename().string(), "the old archive");
        // Taken after the old archive is written, so that file counts among the names that must
        // remain.
        const std::vector<std::string> before = NamesIn(folder.path());
        std::atomic<int> stop{0};
        CopyOptions options;
        options.stop = &stop;
        // Asks for the stop from inside the run, once one file is done. Cancelling thus happens
        // with an archive already begun, which is when there is something to clean up.
        options.progress = [&](const CopyProgress& progress) {
            if (progress.filesDone >= 1)
                stop = SIGINT;
        };
        const CopySummary summary = Archive(archive, options);
        EXPECT_TRUE(summary.cancelled) << c.name;
        // The tree holds six files to write; a lower total shows that the stop took effect before
        // the end.
        EXPECT_LT(summary.counts.Total(), 6u) << c.name;
        EXPECT_EQ(NamesIn(folder.path()), before) << c.name << ": no temporary stays";
        if (c.existing)
            EXPECT_EQ(test::ReadText(archive), "the old archive") << c.name;
        else
            EXPECT_FALSE(fs::exists(archive)) << c.name;
    }
}

TEST_P(ArchiveFormatTest, ReplacesAnArchiveThatWasThere)
{
    TARNWICK_SKIP_WITHOUT_TOOLS();
    const std::string archive = ArchivePath();
    // Write takes a path relative to the temporary folder, so the full archive path is cut down to
    // its file name.
    folder.Write(fs::path(archive).filename().string(), "the old archive");
    Archive(archive);
    // The old content is plain text that the listing script cannot open and would give no entries.
    // Six entries mean that a whole new archive took its place.
    EXPECT_EQ(EntriesOf(archive).size(), 6u);
}

#ifndef _WIN32
// Needs a file-size limit, which Windows lacks, and fork.
TEST_P(ArchiveFormatTest, FailedWriteLeavesNothing)
{
    // Bytes that no compression makes smaller than the limit.
    std::string noise(400000, '\0');
    // A fixed seed gives the same bytes in each run. The unsigned arithmetic wraps at 32 bits,
    // which is well defined, and the top byte is taken because the low bits of such a generator
    // repeat after short periods.
    uint32_t state = 12345;
    for (char& byte : noise) {
        state = state * 1103515245 + 12345;
        byte = static_cast<char>(state >> 24);
    }
    folder.Write("Demo/Core/Widget/widget.c", noise);
    const std::string archive = ArchivePath();
    folder.Write(fs::path(archive).filename().string(), "the old archive");
    const std::vector<std::string> before = NamesIn(folder.path());
    // The limit is set in a child because a process without privileges cannot raise its hard limit
    // again; in the test program it would hit later tests too.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills a process that writes past the limit. Ignored, the write fails
        // with an error instead, which is the path under test.
        std::signal(SIGXFSZ, SIG_IGN);
        // 100,000 bytes against 400,000 of noise: the limit is reached in the middle of writing.
        rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            Archive(archive);
        } catch (const Error& error) {
            // The exit code carries the result to the parent: 3 for an error with the expected
            // beginning, 4 for one with another text, 0 below for no error. _exit skips
            // destructors, so the child does not run those of the fixture it shares with the
            // parent.
            _exit(std::string_view(error.what()).starts_with("Cannot write " + archive + ": ") ? 3 : 4);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    // The names are compared in the parent, after the child has ended, so they show what a failed
    // run leaves on disk.
    EXPECT_EQ(NamesIn(folder.path()), before);
    EXPECT_EQ(test::ReadText(archive), "the old archive");
}
#endif

// A project in <temp>/proj with one component whose sources sit in Core/Em.
class ArchiveSourcesTest : public testing::Test {
protected:
    // Takes the lines of the component's [FILES] section, each quoted and ended by a line break.
    // It writes only the project and the component; the sources themselves are up to the test, so
    // an entry without a file is a missing source.
    void Open(const std::string& files)
    {
        const std::string project = folder.Write("proj/p.veb", "[PROJECT]\n[FILES]\n\"Core\\Core.cif\" 1\n");
        folder.Write("proj/Core/Core.cif", "<COMPONENT>\nREFNAME = \"Core\"\nLOCALROOT = \"Core\\Em\"\n[FILES]\n" + files);
        tree = test::Open(project).tree;
        // The click on the component checks the sources below it too.
        MouseFlip(tree, NodeNamed(tree, "Core"));
    }

    test::TempFolder folder;
    ComponentTree tree;
};

// What is not added, as "action source: reason".
std::vector<std::string> Told(const std::vector<PlannedCopy>& files)
{
    // Targets are left out on purpose: a copy and an archive put the same source in different
    // places, and only action, source and reason have to agree.
    std::vector<std::string> told;
    for (const PlannedCopy& file : files)
        if (!file.Writes())
            told.push_back(std::string(ActionName(file.action)) + " " + file.source + ": " + file.reason);
    return told;
}

TEST_F(ArchiveSourcesTest, SourcesAreJudgedAsTheCopysDryRunJudgesThem)
{
    TARNWICK_SKIP_WITHOUT_SYMLINKS();
    folder.Write("proj/Core/Em/x.c", "x source");
    folder.Write("secret/passwd", "outside the project");
    fs::create_symlink(folder.text() + "secret/passwd", folder.text() + "proj/Core/Em/link.h");
    // Four kinds of source: one that is there, one that is missing, one whose path climbs out, and
    // one that is a link. From proj/Core/Em three steps up lead to the temporary folder itself, so
    // the third names secret/passwd beside the project.
    Open("\"x.c\"\n\"gone.c\"\n\"..\\..\\..\\secret\\passwd\"\n\"link.h\"\n");
    const std::string archive = folder.text() + "out.zip";
    for (const bool safeLinks : {false, true}) {
        CopyOptions options;
        options.refuseOutsideSources = safeLinks;
        // The plan for a plain folder is the expected result. It is made with the same options, so
        // the link is judged alike in both.
        const std::vector<PlannedCopy> plan = PlanCopy(tree, folder.text() + "dest", options);
        std::vector<PlannedCopy> notAdded;
        options.notCopied = [&](const PlannedCopy& file) { notAdded.push_back(file); };
        const CopySummary summary = ArchiveCheckedFiles(tree, archive, [](std::string_view) {}, options);
        EXPECT_EQ(Told(notAdded), Told(plan)) << "safe links " << safeLinks;
        // gone.c and the path that climbs out are not added in either case. With safe links link.h
        // joins them, which makes three.
        EXPECT_EQ(Told(notAdded).size(), safeLinks ? 3u : 2u) << "safe links " << safeLinks;
        // In the second round out.zip is there from the first, yet its files must still count as
        // New, as they do in the plan for the empty dest.
        for (const PlannedAction action : {PlannedAction::New, PlannedAction::Outside, PlannedAction::Missing,
                                           PlannedAction::Refused, PlannedAction::Failed})
            EXPECT_EQ(summary.counts.Of(action),
                      static_cast<size_t>(std::count_if(plan.begin(), plan.end(),
                                                        [&](const PlannedCopy& file) { return file.action == action; })))
                << ActionName(action) << ", safe links " << safeLinks;
        // The archive's own dry run tells the same, with targets in the archive.
        const std::vector<PlannedCopy> archivePlan = PlanArchive(tree, archive, options);
        EXPECT_EQ(Told(archivePlan), Told(plan));
        ASSERT_EQ(archivePlan.size(), 6u); // p.veb, Core.cif and the four sources
        EXPECT_EQ(test::Slashes(archivePlan[2].target), archive + "/Core/Em/x.c");
    }
}

#ifndef _WIN32
// Only here can a name be stored as a project's Windows-1252 bytes; Windows stores text.
TEST_F(ArchiveSourcesTest, Windows1252NamesBecomeUtf8Entries)
{
    TARNWICK_SKIP_WITHOUT_TOOLS();
    folder.Write("proj/Core/Em/x\xE9.c", "e acute");
    // The literal is split after \x9F because a following e would be read as one more digit of the
    // hex escape.
    folder.Write("proj/Core/Em/Gr\xC3\xBC\xC3\x9F" "e.h", "found under its UTF-8 name");
    // The project names both files in Windows-1252. The first exists on disk under exactly those
    // bytes, the second only under its UTF-8 name, and both have to be found.
    Open("\"x\xE9.c\"\n\"Gr\xFC\xDF" "e.h\"\n");
    for (const char* extension : {".zip", ".tar.gz"}) {
        const std::string archive = folder.text() + "out" + extension;
        ArchiveCheckedFiles(tree, archive, [](std::string_view) {});
        // A zip says of each name beyond ASCII that it is UTF-8.
        const std::string flag = std::string_view(extension) == ".zip" ? "\tutf8" : "";
        std::vector<std::string> entries = EntriesOf(archive);
        ASSERT_EQ(entries.size(), 4u) << extension;
        // Cut at the TAB, so the test does not settle whether a pure ASCII name has the flag.
        EXPECT_EQ(entries[1].substr(0, entries[1].find('\t')), "Core/Core.cif") << extension;
        // For the tar the whole line must match with nothing after the name, which also shows that
        // no hdrcharset header was written for it.
        EXPECT_EQ(entries[2], "Core/Em/x\xC3\xA9.c" + flag) << extension;
        EXPECT_EQ(entries[3], "Core/Em/Gr\xC3\xBC\xC3\x9F" "e.h" + flag) << extension;
    }
}
#endif

TEST(ArchiveFormatOfTest, TellsTheFormatByTheEndOfTheName)
{
    // Case does not matter and only the end of the name counts, so b.zip.txt has no format. A name
    // that is nothing but the extension has none either, with or without a folder before it.
    const std::map<std::string, std::optional<ArchiveFormat>> cases = {
        {"out.zip", ArchiveFormat::Zip},      {"OUT.ZIP", ArchiveFormat::Zip},     {"a/b.tar.gz", ArchiveFormat::TarGz},
        {"b.tgz", ArchiveFormat::TarGz},      {"b.Tar.Xz", ArchiveFormat::TarXz},  {"b.gz", std::nullopt},
        {"b.tar", std::nullopt},              {"b.xz", std::nullopt},              {"b.zip.txt", std::nullopt},
        {".zip", std::nullopt},               {"a/.tgz", std::nullopt},            {"zip", std::nullopt},
    };
    for (const auto& [name, format] : cases)
        EXPECT_EQ(ArchiveFormatOf(name), format) << name;
}

TEST(ArchiveCheckedFilesTest, RefusesNamesOfNoKnownFormatAndArchivesOverASource)
{
    test::TempFolder folder;
    const std::string project = test::CopyDemoProject(folder);
    ComponentTree tree = test::Open(project).tree;
    MouseFlip(tree, tree.GetFirstNode());
    EXPECT_THROW(ArchiveCheckedFiles(tree, folder.text() + "out.rar", [](std::string_view) {}), Error);
    // The name has to be refused before a file is created under it.
    EXPECT_FALSE(fs::exists(folder.text() + "out.rar"));
    // A project file named like an archive stays the project's.
    TARNWICK_SKIP_WITHOUT_SYMLINKS();
    const std::string source = folder.text() + "Demo/Core/Timer/timer.c";
    fs::rename(source, folder.text() + "Demo/Core/Timer/timer.zip");
    // The link's target is relative and so resolved from the link's own folder. timer.c is now a
    // link to timer.zip, which no node names; the archive path has to be recognised as the file
    // behind a source.
    fs::create_symlink("timer.zip", source);
    EXPECT_THROW(ArchiveCheckedFiles(tree, folder.text() + "Demo/Core/Timer/timer.zip", [](std::string_view) {}),
                 Error);
    // Reads through the link, so it shows that timer.zip still holds the source's text.
    EXPECT_EQ(test::ReadText(source), "t");
}

// What one call of RunCli gave; Cli turns the paths in both texts to slashes, so expected texts
// can be written in one way.
struct CliRun {
    int status;
    std::string out;
    std::string err;
};

CliRun Cli(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = RunCli(args, out, err);
    return {status, test::Slashes(out.str()), test::Slashes(err.str())};
}

TEST(ArchiveCliTest, ExitStatusTellsHowItWent)
{
    test::TempFolder folder;
    const std::string project = test::CopyDemoProject(folder);
    const std::string archive = folder.text() + "out.tar.gz";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        // Only the end is compared, because reasons for single files may come before the closing
        // line.
        std::string errEnd; // how standard error ends
        bool written;
    };
    const std::vector<Case> cases = {
        {"everything there", {"archive", project, archive, "--check", "Demo.veb"}, 0, "tarnwick-cli: 6 new\n", true},
        {"a missing file",
         {"archive", project, archive, "--check", "Demo.veb"},
         1,
         "tarnwick-cli: 5 new, 1 missing\n",
         true},
        {"unknown extension",
         {"archive", project, folder.text() + "out.rar", "--check", "Demo.veb"},
         2,
         "tarnwick-cli: FILE must end in .zip, .tar.gz, .tgz or .tar.xz: " + folder.text() + "out.rar\n",
         false},
        {"archive in a missing folder",
         {"archive", project, folder.text() + "none/out.zip", "--check", "Demo.veb"},
         2,
         "tarnwick-cli: Cannot write " + folder.text() + "none/out.zip: " + ErrorText(kErrorNotFound) + "\n",
         false},
        {"no FILE", {"archive", project}, 2,
         "tarnwick-cli: archive needs a PROJECT and a FILE (see tarnwick-cli --help)\n", false},
        {"--keep-newer", {"archive", project, archive, "--keep-newer"}, 2,
         "tarnwick-cli: --keep-newer goes with copy (see tarnwick-cli --help)\n", false},
    };
    // The cases share one project and run in order. The second removes widget.h for good, turning
    // "6 new" into "5 new, 1 missing"; the cases after it expect status 2 and no archive, so the
    // lost file does not touch them.
    for (const Case& c : cases) {
        if (std::string_view(c.name) == "a missing file")
            fs::remove(folder.text() + "Demo/Core/Widget/widget.h");
        // Removed before each run, so the archive found afterwards can only come from this case.
        fs::remove(archive);
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_TRUE(run.err.ends_with(c.errEnd)) << c.name << ": " << run.err;
        EXPECT_EQ(fs::exists(archive), c.written) << c.name;
    }
}

TEST(ArchiveCliTest, DryRunPrintsThePlanAndWritesNothing)
{
    test::TempFolder folder;
    const std::string project = test::CopyDemoProject(folder);
    const std::string archive = folder.text() + "out.zip";
    const CliRun run = Cli({"archive", project, archive, "--dry-run", "--check", "Demo.veb/Widget.Core/widget.c"});
    EXPECT_EQ(run.status, 0);
    // One node is checked, so the whole output is one line: action, source and target, parted by
    // TABs, with the archive's path standing as the target's folder.
    EXPECT_EQ(run.out, "new\t" + folder.text() + "Demo/Core/Widget/widget.c\t" + archive + "/Core/Widget/widget.c\n");
    EXPECT_FALSE(fs::exists(archive));
}

} // namespace
} // namespace tarnwick
