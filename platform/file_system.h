#pragma once

// The little the copy needs from the file system, in one form on every platform: an open
// folder to work below, a file's status, and the system's error codes and their texts.

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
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

// The real path of an open file, every link resolved: what was opened, not what a name
// led to earlier. Empty when the system cannot tell.
std::string RealPathOf(FileHandle file);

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

#ifdef _WIN32
// name with its letters made capitals as Windows' file systems compare names, so that two
// names that name one file there fold alike, beyond ASCII too.
std::string CapitalName(const std::string& name);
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
