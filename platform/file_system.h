#pragma once

// What the core asks of the system, in one form on every platform: paths as the system takes them, an open folder to
// work below, a file's status, the rules it names files by, and its error codes and texts. Each platform answers here.

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#if defined(_WIN32)
#include "platform/unique_handle.h"

#include <memory>
#else
#include "platform/unique_fd.h"

#include <sys/stat.h>
#endif

namespace tarnwick {

#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
// Windows naming: a name finds its file in any letter case, a level's trailing dots and spaces are dropped ("a." is the
// file "a"), and a few names are kept for devices in every folder.
inline constexpr bool kWindowsNaming = true;
#else
inline constexpr char kPathSeparator = '/';
inline constexpr bool kWindowsNaming = false;
#endif

inline constexpr bool IsPathSeparator(char ch)
{
    return kWindowsNaming ? ch == '\\' || ch == '/' || ch == ':' : ch == '/';
}

#if defined(_WIN32)
// A folder held open below the chosen one, without FILE_SHARE_DELETE so nobody can rename, remove or replace it while
// held; the path is how its files are reached, as Windows has no calls relative to a folder handle.
struct OpenFolder {
    UniqueHandle handle;
    std::wstring path; // with the \\?\ prefix, without a separator at the end
};

class UniqueFolder {
public:
    UniqueFolder() = default;
    explicit UniqueFolder(std::unique_ptr<OpenFolder> folder) : folder_(std::move(folder)) {}
    const OpenFolder* get() const { return folder_.get(); }
    explicit operator bool() const { return folder_ != nullptr; }

private:
    std::unique_ptr<OpenFolder> folder_;
};

using FolderHandle = const OpenFolder*;
using FileHandle = void*; // a HANDLE
using UniqueFile = UniqueHandle;

// What the copy looks at in a file, from GetFileInformationByHandle.
struct FileStatus {
    uint32_t attributes = 0; // FILE_ATTRIBUTE_*
    uint64_t size = 0;
    uint64_t accessTime = 0; // FILETIME: 100 ns steps since 1601
    uint64_t modificationTime = 0;
    uint64_t volume = 0;
    uint64_t index = 0; // the file's number on its volume
};

// The codes the copy tells apart, from GetLastError's range.
constexpr int kErrorIsAFolder = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED
constexpr int kErrorNotAFolder = 267; // ERROR_DIRECTORY
constexpr int kErrorNotFound = 2;     // ERROR_FILE_NOT_FOUND
constexpr int kErrorNoTrash = 50;     // ERROR_NOT_SUPPORTED
#else
using UniqueFolder = UniqueFd;
using FolderHandle = int;
using FileHandle = int;
using UniqueFile = UniqueFd;
using FileStatus = struct stat;

constexpr int kErrorIsAFolder = EISDIR;
constexpr int kErrorNotAFolder = ENOTDIR;
constexpr int kErrorNotFound = ENOENT;
constexpr int kErrorNoTrash = ENOTSUP;
#endif

// Which file a status belongs to, the same for every path that leads to it.
struct FileIdentity {
    uint64_t device;
    uint64_t file;
    bool operator==(const FileIdentity&) const = default;
};

// Following links. 0, or the system's error code, as for every status below.
int StatusOf(const std::string& path, FileStatus& info);

// A link is looked at itself, not followed.
int StatusOfLink(const std::string& path, FileStatus& info);

// A link is looked at itself, not followed.
int StatusAt(FolderHandle folder, const std::string& name, FileStatus& info);

int StatusOfFile(FileHandle file, FileStatus& info);

// 0 when new files can be made in folder, else the system's error code.
int WritableFolderErrorAt(FolderHandle folder);

bool IsRegularFile(const FileStatus& info);
bool IsSymbolicLink(const FileStatus& info); // a junction too, on Windows
bool IsFolder(const FileStatus& info);
uint64_t FileSize(const FileStatus& info);
FileIdentity IdentityOf(const FileStatus& info);
// Whole seconds since 1970-01-01 UTC, rounded down, as archives keep it.
int64_t ModificationSeconds(const FileStatus& info);

// The file or a folder on its way does not exist.
bool IsNotFound(int error);

bool IsNameTaken(int error);

// error is an errno value, or on Windows a GetLastError value.
std::string ErrorText(int error);

// On Windows through the wide text the system takes, where std::filesystem would read the bytes in the code page.
std::filesystem::path FileSystemPath(const std::string& path);

// The reverse of FileSystemPath.
std::string PathText(const std::filesystem::path& path);

// 0 when new files can be made in the existing folder, else the system's error code.
int WritableFolderError(const std::string& folder);

// As the copy reads a source: without blocking on a named pipe put in its place. 0, or the system's error code.
int OpenForReading(const std::string& path, UniqueFile& file);

// Reads what comes next, up to size bytes; got is 0 at the end. 0, or the system's error code.
int ReadFromFile(FileHandle file, void* buffer, size_t size, size_t& got);

// Writes all of data, 0 or the system's error code.
int WriteToFile(FileHandle file, const void* data, size_t size);

// Null with errno set on failure. It waits on a named pipe: IsSpecialFile tells such a file first.
std::FILE* OpenStreamForReading(const std::string& path);

// A new file; null with errno set, EEXIST where something has that name already, link or not.
std::FILE* CreateStreamForWriting(const std::string& path);

// Neither a plain file nor a folder (a named pipe, a device), which a read could wait on for ever.
bool IsSpecialFile(const std::string& path);

// Against the current folder, links left as they are.
std::string AbsolutePath(const std::string& path);

// Every link and "." or ".." resolved; empty when there is none.
std::string RealPath(const std::string& path);

// What was opened, not what a name led to earlier; empty when the system cannot tell.
std::string RealPathOfOpenFile(FileHandle file);

// A link is looked at itself, not followed. 0, or the system's error code.
int IdentityAt(FolderHandle folder, const std::string& name, FileIdentity& identity);

// What the file system that holds a folder keeps of names and times.
struct FileSystemTraits {
    bool ignoresLetterCase = false; // as FAT, exFAT and Windows' own do
    bool coarseTimes = false;       // modification times kept in steps (FAT's 2 s, exFAT's 10 ms or 1 s)
};

// Of the file system holding folder or its nearest existing parent. Letter case is told from a name listed there (or
// further up on the same file system) that is found in other case too; where no folder lists such a name, and for the
// times, from the kind of file system. Neither is set when it cannot be told.
FileSystemTraits TraitsOf(const std::string& folder);

inline bool IgnoresLetterCase(const std::string& folder) { return TraitsOf(folder).ignoresLetterCase; }

// Exactly this name, letter case included.
bool HasEntryNamed(FolderHandle folder, const std::string& name);

// "." and ".." left out; none when it cannot be read. An empty folder is the current one.
std::vector<std::string> NamesIn(const std::string& folder);

// Capitals as the system's file systems compare names, so two names of one file fold alike: beyond ASCII on Windows,
// ASCII elsewhere.
std::string CapitalName(const std::string& name);

// The first level of text that names a Windows device (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1 to COM9, LPT1 to LPT9,
// with any extension: "aux.c", "nul.txt"), which no file there can be named; empty when none. Levels parted by either
// slash. The rule is documented and the same on every version, so it is told from the text, on any system.
std::string_view DeviceNameIn(std::string_view text);

// relative (a path below some folder) with its levels named as the system names them in any path. On Windows: "." and
// ".." resolved, and the dots and spaces it drops from a level's end dropped ("a." is the file "a"); relative itself
// where it leads out of the folder or names a device. Elsewhere relative itself.
std::string SystemLevelNames(const std::string& relative);

int ProcessId();

#ifdef _WIN32
// The core's text as UTF-16 for the wide calls, and back. Core paths are UTF-8; a project's names, joined in as
// written, are read as UTF-8 where their bytes are valid UTF-8 and as Windows-1252 elsewhere, on every system alike.
std::wstring WideText(std::string_view text);
std::string NarrowText(std::wstring_view text);
// False on a lone half of a surrogate pair, which UTF-8 has no form for: it would come back as another character,
// naming another file.
bool NarrowTextExactly(std::wstring_view text, std::string& narrow);

// Absolute, "." and ".." resolved, with the \\?\ prefix that lifts the 260-character length limit.
std::wstring WidePath(const std::string& path);
#else
// "." and ".." resolved by the text, as Windows resolves every path: "gone/../b" is "b" whether or not "gone" exists,
// and "link/../b" is "b" wherever the link leads. Every call here on a path takes it so.
std::string TextualPath(const std::string& path);
#endif

// The ways round a missing file-system feature, forced for tests so that they are tested on any file system.
struct FileSystemFallbacks {
    bool noOpenBeneath = false;    // folders reached one level at a time
    bool noUnnamedFiles = false;   // files written under a temporary name
    bool noLinkOrExchange = false; // no renameat2 and no hard links, as on FAT and exFAT
    bool noOpenFilePaths = false;  // no /proc: an open file's real path cannot be asked
    bool noLocks = false;          // no file locks, as on some network file systems
    bool noTrash = false;          // no desktop trash for any drive
};
void ForceFileSystemFallbacks(const FileSystemFallbacks& fallbacks);
const FileSystemFallbacks& ForcedFileSystemFallbacks();

// ".tarnwick-" and eight random hex digits: short whatever the target's name, so a target of the longest length can
// still be replaced.
std::string TemporaryName();

// A name alone proves nothing: a user's file may have one too.
bool IsTemporaryName(std::string_view name);

// What a file at a target's place is, next to the source that is to go there.
enum class TargetKind {
    Absent,
    SameFile,  // the source itself (a copy onto its own folder)
    Unchanged, // a file with the source's size and modification time
    Differs,   // anything else that a rename may replace, a symbolic link included
    Folder,
    Unknown, // it could not be looked at; error says why
};

struct TargetLook {
    TargetKind kind;
    int error = 0; // the system's code
    // A regular file that Differs and is newer than the source beyond what coarse times round: edited at the target?
    bool newer = false;
};

// To the nanosecond.
bool SameSizeAndTime(const FileStatus& a, const FileStatus& b);

// The same, or the source's cut to the coarser steps that FAT (2 s), exFAT (10 ms) and some drivers (1 s) keep, or
// FAT's rounded up to its next 2 s. Both in nanoseconds since the same epoch.
constexpr bool StoredTimeMatches(int64_t source, int64_t target)
{
    if (source == target)
        return true;
    for (const int64_t step : {int64_t{10'000'000}, int64_t{1'000'000'000}, int64_t{2'000'000'000}}) {
        const int64_t down = source - ((source % step) + step) % step;
        if (target == down || (step == 2'000'000'000 && down != source && target == down + step))
            return true;
    }
    return false;
}

// A FAT target rounded up to its next 2 s (with coarseTimes) is not, as the copy itself stored that. Nanoseconds.
constexpr bool StoredTimeIsLater(int64_t source, int64_t target, bool coarseTimes)
{
    return target > source && !(coarseTimes && StoredTimeMatches(source, target));
}

// coarseTimes: the file system keeps times in steps, so a target whose time is the source's cut to them is up to date;
// elsewhere only the very time is, so that a source edited within the same second or two is copied again.
TargetLook LookAtTarget(FolderHandle folder, const std::string& name, const FileStatus& source, bool coarseTimes);

// A small file of the chosen folder's own, read and written whole: opened without following a link, and only a
// regular file. 0 or the system's code.
int ReadWholeFileAt(FolderHandle folder, const std::string& name, std::string& content);

// All that is left of file. 0 or the system's code.
inline int ReadWhole(FileHandle file, std::string& content)
{
    content.clear();
    char buffer[65536];
    for (;;) {
        size_t got = 0;
        if (const int error = ReadFromFile(file, buffer, sizeof buffer, got); error != 0)
            return error;
        if (got == 0)
            return 0;
        content.append(buffer, got);
    }
}

// Nanoseconds since 1970-01-01 UTC, on every system alike.
int64_t ModifiedNanoseconds(const FileStatus& info);

// What a file removed from the chosen folder becomes: the desktop's trash (the freedesktop one, Windows' Recycle Bin) where
// its drive has one, so that the user can take it back. A drive has one where the desktop keeps one for it already: a
// removable drive without a trash folder has none, and one is never made there unasked.
bool HasTrashAt(FolderHandle folder, const std::string& name);
// Only where HasTrashAt says the drive has one, which it does not ask again. 0 or the system's code.
int MoveToTrashAt(FolderHandle folder, const std::string& name);
// For good. 0 or the system's code.
int DeleteFileAt(FolderHandle folder, const std::string& name);
// Only when empty. 0 or the system's code.
int RemoveEmptyFolderAt(FolderHandle folder, const std::string& name);

// A file got the target's name while it was being copied, and that file, a user's perhaps, is never replaced.
constexpr const char* kNameTakenMeanwhile = "another file took the target's name during the copy and was left as it is";

struct FileCopyControl {
    const std::atomic<int>* stop = nullptr;      // nonzero: give up, leaving nothing partial
    std::function<void(uint64_t bytes)> onBytes; // bytes just written, as a large file goes
};

struct WriteFailure {
    std::string reason;
    bool atTarget = false;  // the reason is the new file's, its data's or its name's, not the source's
    bool cancelled = false; // control.stop gave up, leaving nothing partial

    // Notes why, and says the file was not written.
    bool Fail(std::string why, bool onTarget = false)
    {
        reason = std::move(why);
        atTarget = onTarget;
        return false;
    }
};

// Writes the regular file open as input (status source) into folder as name, through a new file that gets the name only
// once complete: replacing what has it when replace is set, else failing where a file took it meanwhile. It takes the
// source's modification time and (on POSIX) its permission bits masked by the umask; holes stay holes on POSIX. A
// source that changes while copied is copied once more, then given up. Whether written; failure says why not.
bool WriteOpenedFile(FileHandle input, FileStatus source, FolderHandle folder, const std::string& name, bool replace,
                     const FileCopyControl& control, WriteFailure& failure);

// A new file in a folder, unnamed where the file system allows it and under a short temporary name otherwise, until
// Publish names it. Dropped, nothing of it remains; if the process is killed, an unnamed file vanishes with it and a
// named one is removed by RemoveStaleTemporaries on the next run.
class PendingFile {
public:
    // folder must stay open while this lives; mode is masked by the umask as for any new file (on Windows the file
    // takes the folder's access list instead). error is 0 or the system's code.
    PendingFile(FolderHandle folder, mode_t mode, int& error);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    FileHandle Fd() const { return fd_.get(); }

    // Closes the complete file and names it, 0 or the system's code. Something at name is replaced, never written
    // through, only when replace is set; otherwise a file that took the name after the caller looked stays, and this
    // fails with the "exists" code.
    int Publish(const std::string& name, bool replace);

private:
#if defined(_WIN32)
    FolderHandle folder_;
    UniqueHandle fd_;
    std::wstring temporaryPath_;
#else
    int PublishNamed(const std::string& name, bool replace);
    int PublishUnnamed(const std::string& name, bool replace);

    int folderFd_;
    UniqueFd fd_;
    std::string temporaryName_; // empty while the file has no name of its own
#endif
    bool published_ = false;
};

// Removes the temporaries of runs killed part-way; one that a running copy is writing is held by it and stays, as does
// one keep(name) is true for. Returns the look-alikes that stay unproved where the file system keeps no marks.
std::vector<std::string> RemoveStaleTemporaries(FolderHandle folder,
                                                const std::function<bool(const std::string&)>& keep);

// The chosen folder, opened once. Every target folder is reached below it without following a symbolic link, so neither
// a link planted in it nor a folder swapped for a link while a copy runs can carry a write elsewhere.
class DestinationRoot {
public:
    explicit DestinationRoot(const std::string& chosenFolder);

    // 0, or the system's code of why the chosen folder could not be opened.
    int OpenError() const { return openError_; }

    struct Folder {
        UniqueFolder fd;          // the folder, for the calls below it; invalid on failure
        int error = 0;            // the system's code of the failure
        bool throughLink = false; // a symbolic link, a junction (or a way out) stood on the way
    };

    // Made level by level when create is set and it is missing. relative is lexically normal, holds no "..", and is
    // empty for the root itself. made gets each level this call made, as relative's text up to it.
    Folder Open(std::string_view relative, bool create, std::vector<std::string>* made = nullptr) const;

private:
    Folder WalkLevels(std::string_view relative, bool create, std::vector<std::string>* made) const;

    UniqueFolder root_;
    int openError_ = 0;
};

} // namespace tarnwick
