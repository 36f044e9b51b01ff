/*
 * Tests the copy record, the list of files and folders a copy leaves in its target folder, and
 * mirror mode, where a later copy removes what the record lists but the tree no longer has
 * checked. Record text is first tested on its own, through write, parse and path checks. The
 * MirrorTest fixture then builds a small project, opens it and copies it once, so each test starts
 * with a filled target and a record. Tests uncheck nodes with Click, take the dry run from
 * Removals and then run Copy, in that order, because the copy carries the removals out and
 * rewrites the record.
 */
#include "copy/copy_checked.h"
#include "copy/copy_plan.h"
#include "copy/copy_record.h"
#include "platform/file_system.h"
#include "test_files.h"
#include "tree/check_propagation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

TEST(CopyRecordTest, ReadsBackWhatItWrote)
{
    CopyRecord record;
    // The time has more digits than a double can hold, so it survives only if it stays an integer
    // throughout. The names carry what could break a line-based format: a space, a percent sign,
    // line ends and a byte that is not valid UTF-8.
    record.files = {{"a.c", 3, 1'700'000'000'123'456'789},
                    {"sub/with space.h", 0, -5},
                    {"odd/100%\nnew\rline", 1, 2},
                    {"caf\xc3\xa9/\xe9t\xe9.c", 7, 8}};
    // The last name already looks escaped. It comes back unchanged only if the writer escapes its
    // percent sign too; otherwise it would be read as "100%".
    record.folders = {"sub", "odd", "100%25"};
    const ReadRecord read = ParseCopyRecord(CopyRecordText(record));
    EXPECT_EQ(read.warning, "");
    EXPECT_EQ(read.record.files, record.files);
    EXPECT_EQ(read.record.folders, record.folders);
}

// A record edited by hand or cut by a full disk is read up to its first bad line.
TEST(CopyRecordTest, ADamagedRecordIsReadAsFarAsItIsValid)
{
    const std::string header = std::string(kCopyRecordHeader) + "\n";
    const struct {
        std::string text;
        size_t files;
        std::string warning;
    } cases[] = {
        {header + "file 1 2 a\nfile 3 4 b\n", 2, ""},
        {header + "file 1 2 a\r\nfolder x\r\n", 1, ""},
        {header + "file 1 2 a\nfile x 4 b\nfile 5 6 c\n", 1, "line 3 is damaged; it and the rest are ignored"},
        {header + "file 1 2 a\nfile 3 4\n", 1, "line 3 is damaged; it and the rest are ignored"},
        {header + "file 1 2 a%G0\n", 0, "line 2 is damaged; it and the rest are ignored"},
        {header + "file 1 2 a%4\n", 0, "line 2 is damaged; it and the rest are ignored"},
        {header + "file -1 2 a\n", 0, "line 2 is damaged; it and the rest are ignored"},
        {header + "delete everything\n", 0, "line 2 is damaged; it and the rest are ignored"},
        {header + "file 1 2 a\nfile 3 4 b", 1, "line 3 is cut off; it and the rest are ignored"},
        {"tarnwick copy record 2\nfile 1 2 a\n", 0, "it is not a record this version can read; it is ignored"},
        {"", 0, "it is empty"},
    };
    for (const auto& c : cases) {
        const ReadRecord read = ParseCopyRecord(c.text);
        EXPECT_EQ(read.record.files.size(), c.files) << c.text;
        EXPECT_EQ(read.warning, c.warning) << c.text;
    }
}

TEST(CopyRecordTest, OnlyPlacesBelowTheChosenFolderStayInside)
{
    // Two dots climb only as a whole path part; "..a" and "a.." are ordinary names.
    for (const std::string place : {"a", "a/b.c", "..a", "a../b"})
        EXPECT_TRUE(PlaceStaysInside(place)) << place;
    // Some of these would still resolve to a place inside, such as "a/./b" or "a//b". They are
    // refused all the same, so a place has just one accepted spelling.
    for (const std::string place : {"", "/etc/passwd", "../x", "a/../../x", "a/./b", "a//b", "a/", ".", ".."})
        EXPECT_FALSE(PlaceStaysInside(place)) << place;
}

// Where the tests put the desktop's trash: never the developer's own.
fs::path TrashHome()
{
    // An empty variable counts as unset, as it does for desktop programs that follow the XDG
    // rules.
    if (const char* home = std::getenv("XDG_DATA_HOME"); home != nullptr && *home != '\0')
        return home;
    const fs::path home = fs::temp_directory_path() / "tarnwick-test-trash";
#ifdef _WIN32
    // Setting it in the process's own environment lets the code under test find the same folder.
    // Later calls then return through the branch above.
    _putenv_s("XDG_DATA_HOME", home.string().c_str());
#else
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
#endif
    return home;
}

// A project of two components, Core (x.c and sub/y.h) and Extra (e.c), copied whole once.
class MirrorTest : public testing::Test {
protected:
    // Leaves six files in the target, all recorded and all checked: p.veb, Core.cif, x.c, y.h,
    // Extra.cif and e.c. The counts in the tests below add up to these.
    void SetUp() override
    {
        trash = TrashHome();
        project = folder.Write("proj/p.veb", "[PROJECT]\n[FILES]\n\"Core.cif\" 1\n\"Extra.cif\" 1\n");
        folder.Write("proj/Core.cif", "<COMPONENT>\nREFNAME = \"Core\"\n[FILES]\n\"Core\\x.c\"\n\"Core\\sub\\y.h\"\n");
        folder.Write("proj/Extra.cif", "<COMPONENT>\nREFNAME = \"Extra\"\n[FILES]\n\"Extra\\e.c\"\n");
        folder.Write("proj/Core/x.c", "x");
        folder.Write("proj/Core/sub/y.h", "yy");
        folder.Write("proj/Extra/e.c", "eee");
        tree = test::Open(project).tree;
        dest = folder.text() + "out";
        // Flipping the root checks the whole tree, so the copy that follows writes and records
        // everything.
        Click("p.veb");
        Copy();
    }

    // Flips every node with this text, so a second call with the same text undoes the first. A
    // component goes by its REFNAME: "Extra", not "Extra.cif".
    void Click(std::string_view text)
    {
        tree.ForEachPreOrder([&](NodeId node) {
            if (tree.Text(node) == text)
                MouseFlip(tree, node);
        });
    }

    CopySummary Copy(MirrorMode mode = MirrorMode::Off)
    {
        // The log holds the lines of the latest run only, with forward slashes so that
        // expectations read the same on each platform.
        log.clear();
        CopyOptions options;
        options.mirror = mode;
        return CopyCheckedFiles(
            tree, dest, [&](std::string_view line) { log.push_back(test::Slashes(std::string(line))); }, options);
    }

    // The dry run's entries that come from the record rather than from a checked node. Files that
    // would be kept, refused or failed are among them, so callers check the action as well as the
    // count.
    std::vector<PlannedCopy> Removals(MirrorMode mode)
    {
        CopyOptions options;
        options.mirror = mode;
        std::vector<PlannedCopy> plan = PlanCopy(tree, dest, options);
        // A planned copy has a source and a removal has none. remove_if keeps the order of what
        // remains, which the tests rely on when they index the plan.
        plan.erase(std::remove_if(plan.begin(), plan.end(), [](const PlannedCopy& file) { return file.source != ""; }),
                   plan.end());
        return plan;
    }

    bool InDest(const std::string& relative) const { return fs::exists(test::LongPath(dest + "/" + relative)); }
    // Looks a file up by its bare name, since the trash's files folder does not repeat the path it
    // came from.
    bool Trashed(const std::string& name) const { return fs::exists(trash / "Trash" / "files" / name); }

    test::TempFolder folder;
    fs::path trash;
    std::string project;
    ComponentTree tree;
    // Tests may point this at another folder; Copy, Removals and InDest all follow it.
    std::string dest;
    std::vector<std::string> log;
};

TEST_F(MirrorTest, UncheckingAComponentTrashesExactlyTheFilesACopyWroteForIt)
{
    // Written after the copy, so the record does not list it although it sits beside a recorded
    // file.
    std::ofstream(test::LongPath(dest + "/Extra/mine.txt")) << "a user's own file";
    Click("Extra");
    // The project's own file goes too: with a component unchecked, its node is no longer checked.
    const std::vector<PlannedCopy> planned = Removals(MirrorMode::Trash);
    ASSERT_EQ(planned.size(), 3u);
    EXPECT_EQ(planned[0].action, PlannedAction::Remove);
    EXPECT_EQ(test::Slashes(planned[0].target), dest + "/p.veb");
    EXPECT_EQ(test::Slashes(planned[1].target), dest + "/Extra.cif");
    EXPECT_EQ(test::Slashes(planned[2].target), dest + "/Extra/e.c");
    EXPECT_EQ(planned[2].reason, kNoLongerChecked);

    const CopySummary summary = Copy(MirrorMode::Trash);
    EXPECT_EQ(summary.counts.Of(PlannedAction::Remove), 3u);
    // Of the six files, Core.cif, x.c and y.h are still checked and unchanged; p.veb, Extra.cif
    // and e.c go.
    EXPECT_EQ(OutcomeCountsText(summary.counts), "3 up to date, 3 removed to the trash");
    EXPECT_NE(std::find(log.begin(), log.end(), "Removed " + dest + "/Extra/e.c to the trash"), log.end());
    EXPECT_FALSE(InDest("Extra/e.c"));
    EXPECT_FALSE(InDest("Extra.cif"));
    EXPECT_TRUE(InDest("Extra/mine.txt")) << "a file no copy wrote stays";
    EXPECT_TRUE(InDest("Core/x.c"));
    EXPECT_TRUE(InDest("Core/sub/y.h"));
    // The Trash/files layout below XDG_DATA_HOME is the desktop trash's; the Windows recycle bin
    // does not use it.
    if (!kWindowsNaming) {
        EXPECT_TRUE(Trashed("e.c"));
        EXPECT_TRUE(Trashed("Extra.cif"));
    }
    // Done once: the record no longer lists them, and a second run has nothing to remove.
    EXPECT_TRUE(Removals(MirrorMode::Trash).empty());
}

// What a mirror would remove and what it keeps are the same in the dry run and in the copy, file by file.
TEST_F(MirrorTest, EditedAndUsersOwnFilesStay)
{
    // Grows the copy from 1 byte to 11, so it no longer matches the size recorded for it.
    std::ofstream(test::LongPath(dest + "/Core/x.c")) << "edited here";
    std::ofstream(test::LongPath(dest + "/Core/notes.txt")) << "a user's own file";
    Click("Core");
    const std::vector<PlannedCopy> planned = Removals(MirrorMode::Delete);
    // notes.txt is absent from the plan altogether: a file the record does not list is not even
    // reported as kept.
    ASSERT_EQ(planned.size(), 4u); // p.veb, Core.cif, x.c and y.h
    const CopySummary summary = Copy(MirrorMode::Delete);
    // The four planned entries split into three deletions, p.veb, Core.cif and y.h, and one file
    // kept, x.c.
    EXPECT_EQ(summary.counts.Of(PlannedAction::Delete), 3u);
    EXPECT_EQ(summary.counts.Of(PlannedAction::Kept), 1u);
    EXPECT_EQ(planned[2].action, PlannedAction::Kept);
    EXPECT_EQ(test::Slashes(planned[2].target), dest + "/Core/x.c");
    EXPECT_EQ(planned[2].reason, kChangedSince);
    EXPECT_NE(std::find(log.begin(), log.end(), "Kept " + dest + "/Core/x.c: " + kChangedSince), log.end());
    EXPECT_EQ(test::ReadText(test::LongPath(dest + "/Core/x.c")), "edited here");
    EXPECT_TRUE(InDest("Core/notes.txt"));
    EXPECT_FALSE(InDest("Core/sub/y.h"));
    EXPECT_FALSE(InDest("Core.cif"));
    EXPECT_FALSE(InDest("Core/sub")) << "a folder the copy made goes once empty";
    EXPECT_TRUE(InDest("Core")) << "it still holds the user's files";
}

// A file that has its source's size and time but was not written by a copy (the user's own copy) is not recorded, and
// so never removed.
TEST_F(MirrorTest, AFileFoundUpToDateIsRecordedOnlyWhereACopyWroteIt)
{
    // A second target with no record yet, holding only the user's copy of e.c.
    const std::string other = folder.text() + "other";
    std::error_code ec;
    fs::create_directories(test::LongPath(other + "/Extra"), ec);
    fs::copy_file(test::LongPath(folder.text() + "proj/Extra/e.c"), test::LongPath(other + "/Extra/e.c"));
    // A whole second, which every clock and file system here keeps exactly.
    const auto when = std::chrono::floor<std::chrono::seconds>(
        fs::last_write_time(test::LongPath(folder.text() + "proj/Extra/e.c")));
    fs::last_write_time(test::LongPath(folder.text() + "proj/Extra/e.c"), when);
    // With the same 3 bytes and the same time as its source, the file looks up to date, so the
    // next copy has no reason to write it.
    fs::last_write_time(test::LongPath(other + "/Extra/e.c"), when);
    // From here the fixture works on the other folder, where this Copy writes the remaining files
    // and starts a new record.
    dest = other;
    Copy();
    Click("Extra");
    const CopySummary summary = Copy(MirrorMode::Delete);
    EXPECT_EQ(summary.counts.Of(PlannedAction::Delete), 2u) << "p.veb and Extra.cif, which the first copy wrote";
    EXPECT_TRUE(InDest("Extra/e.c"));
}

TEST_F(MirrorTest, WithoutATrashFilesStayUnlessDeletingIsAsked)
{
    // The fallbacks are held outside the fixture, so the earlier state is kept here to be put back
    // after the last run.
    const FileSystemFallbacks saved = ForcedFileSystemFallbacks();
    FileSystemFallbacks forced = saved;
    forced.noTrash = true;
    ForceFileSystemFallbacks(forced);
    Click("Extra");
    const CopySummary kept = Copy(MirrorMode::Trash);
    EXPECT_EQ(kept.counts.Of(PlannedAction::Failed), 3u);
    EXPECT_TRUE(InDest("Extra/e.c"));
    // A removal that fails must leave its entry in the record; if it were dropped, no later run
    // would know that the file came from a copy. The dry run also foretells the failure.
    const std::vector<PlannedCopy> planned = Removals(MirrorMode::Trash);
    ASSERT_EQ(planned.size(), 3u) << "still recorded, for a run that may delete";
    EXPECT_EQ(planned[0].action, PlannedAction::Failed);
    EXPECT_EQ(planned[0].reason, kNoTrashHere);
    // Deleting needs no trash, so it succeeds while the trash is still forced away.
    const CopySummary deleted = Copy(MirrorMode::Delete);
    ForceFileSystemFallbacks(saved);
    EXPECT_EQ(deleted.counts.Of(PlannedAction::Delete), 3u);
    EXPECT_FALSE(InDest("Extra/e.c"));
}

// A record is outside input: whatever it names, nothing outside the chosen folder goes.
TEST_F(MirrorTest, ARecordNamingAPlaceOutsideRemovesNothingThere)
{
    TARNWICK_SKIP_WITHOUT_SYMLINKS();
    folder.Write("victim/v.c", "v");
    std::error_code ec;
    fs::create_directory_symlink(test::LongPath(folder.text() + "victim"), test::LongPath(dest + "/link"), ec);
    ASSERT_FALSE(ec) << ec.message();
    // The record gets the victim's true size and time. A mismatch would only make the files count
    // as changed, and the test would not show that the place itself is what gets them refused.
    const auto size = fs::file_size(test::LongPath(folder.text() + "victim/v.c"));
    FileStatus info{};
    ASSERT_EQ(StatusOf(folder.text() + "victim/v.c", info), 0);
    const std::string line = " " + std::to_string(size) + " " + std::to_string(ModifiedNanoseconds(info)) + " ";
    {
        // Replaces the record from SetUp. The block closes the stream, so the text is on disk
        // before the plan reads it.
        std::ofstream record(test::LongPath(dest + "/" + kCopyRecordName), std::ios::binary);
        // Three ways out of the target: climbing with "..", passing through a link that lies
        // inside it, and an absolute path. The folder line tries the same for removing a folder.
        record << kCopyRecordHeader << "\nfile" << line << "../victim/v.c\nfile" << line << "link/v.c\nfile" << line
               << "/" << folder.text() << "victim/v.c\nfolder ../victim\n";
    }
    const std::vector<PlannedCopy> planned = Removals(MirrorMode::Delete);
    // One entry for each file line. No Click is needed, since none of these places belongs to a
    // checked node.
    ASSERT_EQ(planned.size(), 3u);
    for (const PlannedCopy& file : planned)
        EXPECT_EQ(file.action, PlannedAction::Refused) << file.target << ": " << file.reason;
    Copy(MirrorMode::Delete);
    EXPECT_EQ(test::ReadText(test::LongPath(folder.text() + "victim/v.c")), "v");
    EXPECT_TRUE(fs::exists(test::LongPath(folder.text() + "victim")));
}

// A record in the project folder itself, chosen as DEST, naming a source that is no longer checked: the source stays.
TEST_F(MirrorTest, ASourceOfTheProjectIsNeverRemoved)
{
    // Source and target are now the same file, so removing the "copy" would destroy the project's
    // own source.
    dest = folder.text() + "proj";
    FileStatus info{};
    ASSERT_EQ(StatusOf(dest + "/Core/x.c", info), 0);
    {
        std::ofstream record(test::LongPath(dest + "/" + kCopyRecordName), std::ios::binary);
        // Size and time match the file on disk, so nothing but its being a source can stop the
        // removal.
        record << kCopyRecordHeader << "\nfile " << FileSize(info) << " " << ModifiedNanoseconds(info) << " Core/x.c\n";
    }
    Click("Core");
    const std::vector<PlannedCopy> planned = Removals(MirrorMode::Delete);
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0].action, PlannedAction::Refused);
    EXPECT_EQ(planned[0].reason, "the target is a source file of the open project");
    Copy(MirrorMode::Delete);
    EXPECT_EQ(test::ReadText(test::LongPath(dest + "/Core/x.c")), "x");
}

TEST_F(MirrorTest, ADamagedRecordIsToldAndItsValidPartServes)
{
    const std::string path = dest + "/" + kCopyRecordName;
    std::string text = test::ReadText(test::LongPath(path));
    const size_t third = text.find('\n', text.find('\n', text.find('\n') + 1) + 1);
    text.insert(third + 1, "garbage\n");
    std::ofstream(test::LongPath(path), std::ios::binary) << text;
    EXPECT_EQ(test::Slashes(CopyRecordProblem(dest)),
              dest + "/" + kCopyRecordName + ": line 4 is damaged; it and the rest are ignored");
    Click("p.veb"); // nothing checked: only the files before the damage are known to be the copy's
    const CopySummary summary = Copy(MirrorMode::Delete);
    EXPECT_EQ(summary.counts.Of(PlannedAction::Delete), 2u);
    ASSERT_EQ(summary.recordProblems.size(), 1u);
    EXPECT_FALSE(InDest("p.veb"));
    EXPECT_FALSE(InDest("Core.cif"));
    EXPECT_TRUE(InDest("Core/x.c"));
    EXPECT_TRUE(InDest("Extra/e.c"));
}

TEST_F(MirrorTest, ACancelledCopyRemovesNothing)
{
    Click("Extra");
    // Already set before the run starts, so the copy is cancelled from the outset.
    std::atomic<int> stop{1};
    CopyOptions options;
    options.mirror = MirrorMode::Delete;
    options.stop = &stop;
    const CopySummary summary = CopyCheckedFiles(
        tree, dest, [](std::string_view) {}, options);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_TRUE(InDest("Extra/e.c"));
    // The record must survive a cancelled run, or the next mirror would no longer know these three
    // files.
    EXPECT_EQ(Removals(MirrorMode::Delete).size(), 3u) << "still recorded";
}

} // namespace
} // namespace tarnwick
