#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarnwick {

// The separator this platform's paths are joined with.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

#ifdef _WIN32
// Text in the ANSI code page, as projects and the command line give it, as UTF-16 for
// the system's wide calls, and back.
std::wstring WideText(std::string_view text);
std::string NarrowText(std::wstring_view text);

// path as the wide calls take it: absolute, with "." and ".." resolved, and with the
// \\?\ prefix that lifts the length limit of 260 characters.
std::wstring WidePath(const std::string& path);

// The path of the file open as handle (a HANDLE), every link resolved and with the
// long-path prefix; empty when it cannot be told.
std::wstring FinalPathOf(void* handle);

// The real path of an open file or folder, without the \\?\ prefix; empty when unknown.
std::string RealPathOfHandle(void* handle);
#endif

// path made absolute against the current folder, links left as they are.
std::string AbsolutePath(const std::string& path);

// Whether path names something that is neither a plain file nor a folder (a named pipe,
// a device), which a read could wait on for ever.
bool IsSpecialFile(const std::string& path);

// The file at path opened for reading bytes, or null with errno set.
std::FILE* OpenForReading(const std::string& path);

// Up to and including the last path separator; empty when there is none.
std::string ExtractFilePath(std::string_view path);

// What follows the last path separator.
std::string ExtractFileName(std::string_view path);

// Text read from a project or component file, where folders are separated by
// backslashes, turned into this platform's path text.
std::string ToPathText(std::string_view fileText);

// Finds files named with the wrong letter case, as projects written on case-blind
// systems often do. The listings it reads are kept, so one resolver serves a whole run.
// On Windows the file system itself ignores letter case, and it finds nothing more.
class CaseInsensitiveResolver {
public:
    // path itself when it exists; otherwise the path found by matching each missing
    // level case-insensitively against its folder, taking a level only when exactly
    // one entry matches; path itself again when no such path is found.
    std::string Resolve(const std::string& path);

private:
    const std::vector<std::string>& Listing(const std::string& folder);

    std::map<std::string, std::vector<std::string>> listings_;
    std::unordered_set<std::string> knownFolders_;
};

// The real path of path, every link and "." or ".." resolved; empty when there is none.
std::string RealPath(const std::string& path);

// Whether a path lies inside folder (or is folder itself); both are real paths.
bool RealPathInside(const std::string& path, const std::string& folder);

// Tells the sources whose real path leads outside the project folder, through a symbolic
// link on the way or in their own name.
class OutsideSourceCheck {
public:
    explicit OutsideSourceCheck(const std::string& projectFolder);
    // False for a source that does not exist: that is told elsewhere.
    bool LeadsOutside(const std::string& source);

private:
    const std::string& RealFolder(const std::string& folder);

    std::string projectReal_;
    std::unordered_map<std::string, std::string> realFolders_;
};

} // namespace tarnwick
