#include "copy/planned_copy.h"
#include "platform/file_system.h"
#include "platform/unique_fd.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// A source file src/<name> and a target folder out/, copied between as a copy does: a
// look at the target, then the write.
class FileCopyTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder.path() / "out");
        out = UniqueFd(::open((folder.text() + "out").c_str(), O_RDONLY | O_DIRECTORY));
        ASSERT_TRUE(out);
    }

    std::string Source(const std::string& name = "f.c") const { return folder.text() + "src/" + name; }
    std::string Target(const std::string& name = "f.c") const { return folder.text() + "out/" + name; }

    // The file as the copy leaves it: New once written, Same where it was up to date.
    PlannedCopy Copy(const std::string& name = "f.c", const FileCopyControl& control = {}) const
    {
        struct stat info {};
        if (::stat(Source(name).c_str(), &info) != 0)
            return {PlannedAction::Failed, {}, {}, "no source"};
        const TargetLook target = LookAtTarget(out.get(), name, info, false);
        if (target.kind == TargetKind::SameFile || target.kind == TargetKind::Unchanged)
            return {PlannedAction::Same, {}, {}, {}};
        if (target.kind == TargetKind::Folder || target.kind == TargetKind::Unknown)
            return {PlannedAction::Failed, {}, {}, ErrorText(target.error)};
        UniqueFile input;
        if (const int error = OpenForReading(Source(name), input); error != 0)
            return {PlannedAction::Failed, {}, {}, ErrorText(error)};
        PlannedCopy file{PlannedAction::New, {}, {}, {}};
        WriteFailure failure;
        if (!WriteOpenedFile(input.get(), info, out.get(), name, target.kind != TargetKind::Absent, control, failure)) {
            file.ComesTo(PlannedAction::Failed, failure.reason, failure.atTarget);
            file.cancelled = failure.cancelled;
        }
        return file;
    }

    // Every name in out/, to find stray temporary files.
    std::vector<std::string> OutNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path() / "out"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static struct stat Stat(const std::string& path)
    {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info;
    }

    // Runs body in a child process and returns how it ended, for kills and limits.
    static int InChild(const std::function<void()>& body)
    {
        const pid_t child = fork();
        if (child == 0) {
            body();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }

    test::TempFolder folder;
    UniqueFd out;
};

bool KeepNone(const std::string&) { return false; }

TEST_F(FileCopyTest, TargetTakesTheSourcesTimeAndModeUnderTheUmask)
{
    struct Case {
        mode_t umask;
        mode_t sourceMode;
        bool targetExists;
        mode_t expected;
    };
    const Case cases[] = {
        {022, 0600, false, 0600}, {022, 0600, true, 0600}, // never widened to 0644
        {077, 0644, false, 0600}, {077, 0755, true, 0700}, // the umask applies to replaced files too
        {002, 0664, true, 0664},
    };
    for (const Case& c : cases) {
        folder.Write("src/f.c", "source");
        ::chmod(Source().c_str(), c.sourceMode);
        const timespec times[2] = {{1000, 5}, {1600000000, 123456789}};
        ::utimensat(AT_FDCWD, Source().c_str(), times, 0);
        fs::remove(Target());
        if (c.targetExists) {
            folder.Write("out/f.c", "older");
            ::chmod(Target().c_str(), 0666);
        }
        const mode_t old = ::umask(c.umask);
        const PlannedCopy result = Copy();
        ::umask(old);

        EXPECT_EQ(result.action, PlannedAction::New) << result.reason;
        const struct stat target = Stat(Target());
        EXPECT_EQ(target.st_mode & 07777, c.expected) << "umask " << c.umask << " source " << c.sourceMode;
        EXPECT_EQ(target.st_mtim.tv_sec, 1600000000);
        EXPECT_EQ(target.st_mtim.tv_nsec, 123456789);
        EXPECT_EQ(test::ReadText(Target()), "source");
    }
    EXPECT_EQ(OutNames(), std::vector<std::string>{"f.c"});
}

TEST_F(FileCopyTest, TargetWithTheSourcesSizeAndTimeIsLeftAlone)
{
    folder.Write("src/f.c", "source");
    ASSERT_EQ(Copy().action, PlannedAction::New);
    const struct stat first = Stat(Target());
    EXPECT_EQ(Copy().action, PlannedAction::Same);
    EXPECT_EQ(Stat(Target()).st_ino, first.st_ino); // not written again

    // The same size but another time: written again, whole.
    folder.Write("src/f.c", "SOURCE");
    EXPECT_EQ(Copy().action, PlannedAction::New);
    EXPECT_EQ(test::ReadText(Target()), "SOURCE");
    EXPECT_NE(Stat(Target()).st_ino, first.st_ino);
}

TEST_F(FileCopyTest, HolesStayHoles)
{
    const off_t size = off_t{1} << 32; // 4 GiB, of which 4 KiB hold data
    folder.Write("src/f.c", "");
    {
        UniqueFd file(::open(Source().c_str(), O_WRONLY));
        ASSERT_EQ(::ftruncate(file.get(), size), 0);
        const std::string data(4096, 'd');
        ASSERT_EQ(::pwrite(file.get(), data.data(), data.size(), size / 2), 4096);
    }
    ASSERT_EQ(Copy().action, PlannedAction::New);
    const struct stat target = Stat(Target());
    EXPECT_EQ(target.st_size, size);
    EXPECT_LT(target.st_blocks * 512, 1 << 20);
    UniqueFd copy(::open(Target().c_str(), O_RDONLY));
    char buffer[8] = {};
    ASSERT_EQ(::pread(copy.get(), buffer, 4, size / 2 + 100), 4);
    EXPECT_EQ(std::string(buffer), "dddd");
    ASSERT_EQ(::pread(copy.get(), buffer, 4, 100), 4);
    EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
}

TEST_F(FileCopyTest, SourceThatChangesWhileCopiedIsNeverATornCopy)
{
    struct Case {
        const char* name;
        size_t size;
        bool everyPass; // changes on every pass, not just the first
        std::function<void(const std::string&)> change;
        PlannedAction expected;
    };
    const auto cut = [](const std::string& path) { fs::resize_file(path, 10); };
    const auto grow = [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; };
    const Case cases[] = {
        {"cut short once", 100000, false, cut, PlannedAction::New},
        {"cut short between two chunks", (size_t{9} << 20), false, cut, PlannedAction::New},
        {"grows once", 100000, false, grow, PlannedAction::New},
        {"grows on every pass", 100000, true, grow, PlannedAction::Failed},
    };
    for (const Case& c : cases) {
        folder.Write("src/f.c", std::string(c.size, 's'));
        folder.Write("out/f.c", "old");
        int changes = 0;
        FileCopyControl control;
        control.onBytes = [&](uint64_t) {
            if (changes == 0 || c.everyPass) {
                ++changes;
                c.change(Source());
            }
        };
        const PlannedCopy result = Copy("f.c", control);
        EXPECT_EQ(result.action, c.expected) << c.name << ": " << result.reason;
        if (c.expected == PlannedAction::New) {
            EXPECT_EQ(test::ReadText(Target()), test::ReadText(Source())) << c.name;
        } else {
            EXPECT_EQ(result.reason, "the file changed while it was copied") << c.name;
            EXPECT_EQ(test::ReadText(Target()), "old") << c.name;
        }
        EXPECT_EQ(OutNames(), std::vector<std::string>{"f.c"}) << c.name;
    }
}

TEST_F(FileCopyTest, NameOfTheLongestLengthIsMadeAndUpdated)
{
    const std::string name(255, 'n');
    folder.Write("src/" + name, "first");
    ASSERT_EQ(Copy(name).action, PlannedAction::New);
    folder.Write("src/" + name, "second, longer");
    const PlannedCopy update = Copy(name);
    EXPECT_EQ(update.action, PlannedAction::New) << update.reason;
    EXPECT_EQ(test::ReadText(Target(name)), "second, longer");
    EXPECT_EQ(OutNames(), std::vector<std::string>{name});
}

TEST_F(FileCopyTest, KilledPartWayLeavesNothingUnderAnyName)
{
    folder.Write("src/f.c", std::string(20 << 20, 'k'));
    folder.Write("src/g.c", std::string(20 << 20, 'k'));
    folder.Write("out/g.c", "old");
    for (const std::string name : {"f.c", "g.c"}) {
        const int status = InChild([&] {
            FileCopyControl control;
            control.onBytes = [](uint64_t) { ::raise(SIGKILL); };
            Copy(name, control);
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << name;
    }
    // Where files are written under a temporary name, the next run's clean-up takes what
    // the killed ones left, as they carry our mark.
    if (ForcedFileSystemFallbacks().noUnnamedFiles)
        RemoveStaleTemporaries(out.get(), KeepNone);
    EXPECT_EQ(OutNames(), std::vector<std::string>{"g.c"}); // no f.c, no temporary file
    EXPECT_EQ(test::ReadText(Target("g.c")), "old");
}

TEST_F(FileCopyTest, StopWithinAFileDropsIt)
{
    folder.Write("src/f.c", std::string(20 << 20, 'c'));
    folder.Write("out/f.c", "old");
    std::atomic<int> stop{0};
    FileCopyControl control;
    control.stop = &stop;
    control.onBytes = [&](uint64_t) { stop = SIGINT; };
    EXPECT_TRUE(Copy("f.c", control).cancelled);
    EXPECT_EQ(test::ReadText(Target()), "old");
    EXPECT_EQ(OutNames(), std::vector<std::string>{"f.c"});
}

TEST_F(FileCopyTest, FailureNeverRemovesWhatAnotherCopyPutUnderTheName)
{
    folder.Write("src/f.c", std::string(200000, 'a'));
    // Another run writes the target while this one, under a file-size limit as on a full
    // disk, is part-way through: this one fails and leaves the other's file alone.
    const int status = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        FileCopyControl control;
        control.onBytes = [&](uint64_t) {
            if (!fs::exists(Target()))
                folder.Write("out/f.c", "the other run's copy");
        };
        const PlannedCopy result = Copy("f.c", control);
        _exit(result.action == PlannedAction::Failed && result.reason == "File too large" ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(test::ReadText(Target()), "the other run's copy");
    EXPECT_EQ(OutNames(), std::vector<std::string>{"f.c"});
}

TEST_F(FileCopyTest, OnlyTemporariesProvedOursGo)
{
    // A run killed part-way leaves its temporary with our mark on it, which names the
    // file's own device and number. A user's files may have such names too, and carry no
    // mark, or one copied along with the file (cp -a, rsync -X), which names another.
    const auto markOf = [&](const char* name) {
        struct stat info {};
        ::stat(Target(name).c_str(), &info);
        return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    };
    const auto mark = [&](const char* name, const std::string& value) {
        return ::setxattr(Target(name).c_str(), "user.tarnwick.pending", value.data(), value.size(), 0) == 0;
    };
    for (const char* name :
         {".tarnwick-00000000", ".x.c.tarnwick-7", ".tarnwick-notes", "tarnwick-0123abcd", "x.c", ".tarnwick-0123abcd",
          ".tarnwick-89abcdef", ".tarnwick-c0b1ed00", ".tarnwick-01d0aa4c", ".tarnwick-50c4ce00"})
        folder.Write(std::string("out/") + name, "a user's");
    if (!mark(".tarnwick-0123abcd", markOf(".tarnwick-0123abcd")))
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    ASSERT_TRUE(mark(".tarnwick-89abcdef", markOf(".tarnwick-89abcdef")));
    ASSERT_TRUE(mark(".tarnwick-c0b1ed00", markOf(".tarnwick-0123abcd"))); // copied with its attributes
    ASSERT_TRUE(mark(".tarnwick-01d0aa4c", "1"));                          // proves nothing
    ASSERT_TRUE(mark(".tarnwick-50c4ce00", markOf(".tarnwick-50c4ce00"))); // a project's file, as below
    // A run beside us is still writing this one.
    UniqueFd inUse(::open(Target(".tarnwick-89abcdef").c_str(), O_RDONLY));
    ASSERT_EQ(::flock(inUse.get(), LOCK_EX), 0);

    const std::vector<std::string> unproved =
        RemoveStaleTemporaries(out.get(), [](const std::string& name) { return name == ".tarnwick-50c4ce00"; });
    EXPECT_EQ(OutNames(), (std::vector<std::string>{".tarnwick-00000000", ".tarnwick-01d0aa4c", ".tarnwick-50c4ce00",
                                                    ".tarnwick-89abcdef", ".tarnwick-c0b1ed00", ".tarnwick-notes",
                                                    ".x.c.tarnwick-7", "tarnwick-0123abcd", "x.c"}));
    EXPECT_EQ(unproved, std::vector<std::string>{}); // the file system keeps marks: nothing is in doubt
}

// A user's file saved under a new target's name while the target is being written stays,
// and the target is told as not copied, on every way a file gets its name.
TEST_F(FileCopyTest, ANameTakenDuringTheCopyStaysWithItsTaker)
{
    const FileSystemFallbacks saved = ForcedFileSystemFallbacks();
    const FileSystemFallbacks fallbacks[] = {
        {}, {true, true, false}, {false, true, true}, {false, false, true}, {false, true, false}};
    for (const FileSystemFallbacks& forced : fallbacks) {
        ForceFileSystemFallbacks(forced);
        folder.Write("src/f.c", std::string(1 << 20, 'n'));
        FileCopyControl control;
        control.onBytes = [&](uint64_t) {
            if (!fs::exists(Target()))
                folder.Write("out/f.c", "the user's");
        };
        struct stat info {};
        ASSERT_EQ(::stat(Source().c_str(), &info), 0);
        UniqueFile input;
        ASSERT_EQ(OpenForReading(Source(), input), 0);
        WriteFailure result;
        EXPECT_FALSE(WriteOpenedFile(input.get(), info, out.get(), "f.c", false, control, result))
            << forced.noUnnamedFiles << forced.noLinkOrExchange;
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(result.reason, kNameTakenMeanwhile);
        EXPECT_TRUE(result.atTarget);
        EXPECT_EQ(test::ReadText(Target()), "the user's");
        EXPECT_EQ(OutNames(), std::vector<std::string>{"f.c"});
        fs::remove(Target());
    }
    ForceFileSystemFallbacks(saved);
}

// Where files are written under a temporary name, a run beside us that clears stale
// temporaries in the same folder must never take one that is about to get its name.
TEST_F(FileCopyTest, ClearingBesideUsNeverTakesAFileBeingNamed)
{
    folder.Write("out/probe", "x");
    if (::setxattr(Target("probe").c_str(), "user.tarnwick.pending", "1", 1, 0) != 0)
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes, so nothing is ever cleared";
    fs::remove(Target("probe"));
    const FileSystemFallbacks saved = ForcedFileSystemFallbacks();
    // Also where files cannot be locked: a file not locked as ours must not look like one
    // whose writer is gone.
    FileSystemFallbacks noLocks;
    noLocks.noUnnamedFiles = true;
    noLocks.noLocks = true;
    for (const FileSystemFallbacks& forced : {FileSystemFallbacks{false, true, false}, noLocks}) {
        ForceFileSystemFallbacks(forced);
        std::atomic<bool> done{false};
        std::thread clearing([&] {
            while (!done)
                RemoveStaleTemporaries(out.get(), KeepNone);
        });
        std::string failure;
        for (int i = 0; i < 1000 && failure.empty(); ++i) {
            const std::string content = std::to_string(i);
            folder.Write("src/f.c", content);
            const PlannedCopy result = Copy("f.c");
            if (result.action != PlannedAction::New || test::ReadText(Target()) != content)
                failure = "copy " + content + ": " + result.reason;
        }
        done = true;
        clearing.join();
        EXPECT_EQ(failure, "") << "locks: " << !forced.noLocks;
        EXPECT_EQ(OutNames(), std::vector<std::string>{"f.c"});
    }
    ForceFileSystemFallbacks(saved);
}

// The named way, taken where the file system makes no unnamed files, and the way round
// for FAT and exFAT, which have neither renameat2 nor hard links: a new target appears
// whole, an old one is replaced, and no temporary is left.
TEST_F(FileCopyTest, FallbacksWriteAndReplaceWhole)
{
    const FileSystemFallbacks saved = ForcedFileSystemFallbacks();
    const FileSystemFallbacks fallbacks[] = {{true, true, false}, {false, true, true}, {false, false, true}};
    for (const FileSystemFallbacks& forced : fallbacks) {
        ForceFileSystemFallbacks(forced);
        folder.Write("src/f.c", "first");
        EXPECT_EQ(Copy("f.c").action, PlannedAction::New);
        EXPECT_EQ(test::ReadText(Target()), "first");
        folder.Write("src/f.c", "second, longer");
        EXPECT_EQ(Copy("f.c").action, PlannedAction::New);
        EXPECT_EQ(test::ReadText(Target()), "second, longer");
        EXPECT_EQ(OutNames(), std::vector<std::string>{"f.c"});
        fs::remove(Target());
    }
    ForceFileSystemFallbacks(saved);
}

} // namespace
} // namespace tarnwick
