#pragma once

// What the core asks of the system, in one form on every platform: paths as the system
// takes them, an open folder to work below, a file's status, the rules it names files by,
// and its error codes and their texts. Each platform answers in its own files here.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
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
// The separator this platform's paths are joined with.
inline constexpr char kPathSeparator = '\\';
// Whether the system names files as Windows does: a name finds its file in any letter
// case, a level's trailing dots and spaces are dropped ("a." is the file "a"), and a few
// names are kept for devices in every folder.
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
// A folder held open below the chosen one. It is opened without FILE_SHARE_DELETE, so
// nobody can rename, remove or replace it while it is held; the path is how the files in
// it are reached, as Windows has no calls relative to a folder handle.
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
#else
using UniqueFolder = UniqueFd;
using FolderHandle = int;
using FileHandle = int;
using UniqueFile = UniqueFd;
using FileStatus = struct stat;

constexpr int kErrorIsAFolder = EISDIR;
constexpr int kErrorNotAFolder = ENOTDIR;
constexpr int kErrorNotFound = ENOENT;
#endif

// Which file a status belongs to, the same for every path that leads to it.
struct FileIdentity {
    uint64_t device;
    uint64_t file;
    bool operator==(const FileIdentity&) const = default;
};

// The status of the file at path, following links. 0, or the system's error code.
int StatusOf(const std::string& path, FileStatus& info);

// The status of the file at path; a link is looked at itself, not followed.
int StatusOfLink(const std::string& path, FileStatus& info);

// The status of name in folder; a link is looked at itself, not followed.
int StatusAt(FolderHandle folder, const std::string& name, FileStatus& info);

// The status of an open file.
int StatusOfFile(FileHandle file, FileStatus& info);

// 0 when new files can be made in folder, else the system's error code.
int WritableFolderErrorAt(FolderHandle folder);

bool IsRegularFile(const FileStatus& info);
bool IsSymbolicLink(const FileStatus& info); // a junction too, on Windows
bool IsFolder(const FileStatus& info);
uint64_t FileSize(const FileStatus& info);
FileIdentity IdentityOf(const FileStatus& info);

// Whether an error code says that the file or a folder on its way does not exist.
bool IsNotFound(int error);

// Whether an error code says that something has the name already.
bool IsNameTaken(int error);

// The system's text for one of its error codes (an errno value, or on Windows a
// GetLastError value).
std::string ErrorText(int error);

// path, as the core holds it, for std::filesystem: on Windows through the wide text the
// system takes, where std::filesystem would read the bytes in the system's code page.
std::filesystem::path FileSystemPath(const std::string& path);

// The reverse of FileSystemPath.
std::string PathText(const std::filesystem::path& path);

// 0 when new files can be made in the existing folder, else the system's error code.
int WritableFolderError(const std::string& folder);

// Opens the file at path for reading, as the copy reads a source: without blocking on a
// named pipe put in its place. 0, or the system's error code.
int OpenForReading(const std::string& path, UniqueFile& file);

// The file at path opened as a stream of bytes to read, or null with errno set. It waits
// on a named pipe: IsSpecialFile tells such a file first.
std::FILE* OpenStreamForReading(const std::string& path);

// A new file at path opened as a stream of bytes to write, or null with errno set; fails
// with EEXIST where something has that name already, link or not.
std::FILE* CreateStreamForWriting(const std::string& path);

// Whether path names something that is neither a plain file nor a folder (a named pipe,
// a device), which a read could wait on for ever.
bool IsSpecialFile(const std::string& path);

// path made absolute against the current folder, links left as they are.
std::string AbsolutePath(const std::string& path);

// The real path of path, every link and "." or ".." resolved; empty when there is none.
std::string RealPath(const std::string& path);

// The real path of an open file, every link resolved: what was opened, not what a name
// led to earlier. Empty when the system cannot tell.
std::string RealPathOfOpenFile(FileHandle file);

// The identity of name in folder; a link is looked at itself, not followed. 0, or the
// system's error code.
int IdentityAt(FolderHandle folder, const std::string& name, FileIdentity& identity);

// What the file system that holds a folder keeps of names and times.
struct FileSystemTraits {
    bool ignoresLetterCase = false; // as FAT, exFAT and Windows' own do
    bool coarseTimes = false;       // modification times kept in steps (FAT's 2 s, exFAT's 10 ms or 1 s)
};

// The traits of the file system that holds folder, or the nearest folder above it that
// exists. Letter case is told from a name listed there (or further up on the same file
// system) that is found in other case too; where no folder there lists such a name, and
// for the times, from the kind of file system. Neither is set when it cannot be told.
FileSystemTraits TraitsOf(const std::string& folder);

inline bool IgnoresLetterCase(const std::string& folder) { return TraitsOf(folder).ignoresLetterCase; }

// Whether folder lists an entry by exactly this name, letter case included.
bool HasEntryNamed(FolderHandle folder, const std::string& name);

// The names folder lists, "." and ".." left out; none when it cannot be read. The current
// folder for an empty one.
std::vector<std::string> NamesIn(const std::string& folder);

// name with its letters made capitals as the system's file systems compare names, so that
// two names that name one file there fold alike: beyond ASCII on Windows, ASCII elsewhere.
std::string CapitalName(const std::string& name);

// The first level of text that names a device on Windows (CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, COM1 to COM9, LPT1 to LPT9, with any extension: "aux.c", "nul.txt"), which no
// file there can be named; empty when there is none. Levels parted by either slash. The
// rule is the documented one, the same on every version, so it is told from the text, on
// any system.
std::string_view DeviceNameIn(std::string_view text);

// relative, a path below some folder, with its levels named as the system names them in
// any path it is given. On Windows: "." and ".." resolved, and the dots and spaces it
// drops from the end of a level dropped ("a." is the file "a"); relative itself where it
// leads out of the folder or names a device. Elsewhere relative itself.
std::string SystemLevelNames(const std::string& relative);

// The number of this process.
int ProcessId();

#ifdef _WIN32
// The core's text as UTF-16 for the system's wide calls, and back. Paths in the core are
// UTF-8; a project's names, joined into them as written, are read as UTF-8 where their
// bytes are valid UTF-8 and as Windows-1252 elsewhere, on every system alike.
std::wstring WideText(std::string_view text);
std::string NarrowText(std::wstring_view text);
// text as UTF-8 into narrow; false when text holds a lone half of a surrogate pair, which
// UTF-8 has no form for and which would come back as another character, naming another
// file.
bool NarrowTextExactly(std::wstring_view text, std::string& narrow);

// path as the wide calls take it: absolute, with "." and ".." resolved, and with the
// \\?\ prefix that lifts the length limit of 260 characters.
std::wstring WidePath(const std::string& path);
#else
// path with its "." and ".." levels resolved by its text, as Windows resolves every path
// it is given: "gone/../b" is "b" whether or not "gone" exists, and "link/../b" is "b"
// wherever the link leads. Every call here on a path takes it so. path itself when it
// has no such level.
std::string TextualPath(const std::string& path);
#endif

// The ways round that the copy takes on file systems lacking a feature, forced for tests
// so that those ways are tested on any file system.
struct FileSystemFallbacks {
    bool noOpenBeneath = false;    // folders reached one level at a time
    bool noUnnamedFiles = false;   // files written under a temporary name
    bool noLinkOrExchange = false; // no renameat2 and no hard links, as on FAT and exFAT
    bool noOpenFilePaths = false;  // no /proc: an open file's real path cannot be asked
    bool noLocks = false;          // no file locks, as on some network file systems
};
void ForceFileSystemFallbacks(const FileSystemFallbacks& fallbacks);
const FileSystemFallbacks& ForcedFileSystemFallbacks();

} // namespace tarnwick
