#include "reader/paths.h"

#include "reader/ascii_text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char ch)
{
#ifdef _WIN32
    return ch == '\\' || ch == '/' || ch == ':';
#else
    return ch == '/';
#endif
}

size_t LastSeparator(std::string_view path)
{
    for (size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1]))
            return i - 1;
    return std::string_view::npos;
}

#ifndef _WIN32
bool Exists(const std::string& path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}
#endif

} // namespace

#ifdef _WIN32
std::wstring WideText(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    std::wstring wide(static_cast<size_t>(::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0)), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

std::string NarrowText(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    std::string narrow(
        static_cast<size_t>(::WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr)), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.data(), size, narrow.data(), static_cast<int>(narrow.size()), nullptr,
                          nullptr);
    return narrow;
}

namespace {

// GetFullPathNameW's answer for path: absolute, with "/" turned into "\\" and the "."
// and ".." levels resolved. The wide call has no length limit of its own.
std::wstring FullPath(const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return path;
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

} // namespace

std::wstring WidePath(const std::string& path)
{
    std::wstring wide = WideText(path.empty() ? std::string_view(".") : std::string_view(path));
    if (wide.rfind(L"\\\\?\\", 0) == 0)
        return wide;
    // Behind the prefix the system takes the path exactly as given, so it must be
    // complete and clean before it goes there.
    wide = FullPath(wide);
    if (wide.rfind(L"\\\\.\\", 0) == 0)
        return wide; // a device, which takes no prefix
    if (wide.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + wide.substr(2); // a share: \\server\share\...
    return L"\\\\?\\" + wide;
}

std::string AbsolutePath(const std::string& path) { return path.empty() ? path : NarrowText(FullPath(WideText(path))); }

bool IsSpecialFile(const std::string& path)
{
    const std::wstring wide = WidePath(path);
    if (wide.rfind(L"\\\\.\\", 0) == 0)
        return true; // CON, NUL, a pipe: the system's devices
    const HANDLE file =
        ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false; // the open that follows says why
    const DWORD type = ::GetFileType(file);
    ::CloseHandle(file);
    return type != FILE_TYPE_DISK;
}

std::FILE* OpenForReading(const std::string& path) { return ::_wfopen(WidePath(path).c_str(), L"rb"); }
#else
std::string AbsolutePath(const std::string& path) { return fs::absolute(path).string(); }

bool IsSpecialFile(const std::string& path)
{
    std::error_code ec;
    const auto type = fs::status(path, ec).type();
    return !ec && type != fs::file_type::regular && type != fs::file_type::directory;
}

std::FILE* OpenForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }
#endif

std::string ExtractFilePath(std::string_view path)
{
    const size_t last = LastSeparator(path);
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::string ExtractFileName(std::string_view path)
{
    const size_t last = LastSeparator(path);
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string ToPathText(std::string_view fileText)
{
    std::string result(fileText);
#ifdef _WIN32
    // Backslashes are already this platform's; a slash means the same to the system.
    for (char& ch : result)
        if (ch == '/')
            ch = '\\';
#else
    for (char& ch : result)
        ch = SlashForBackslash(ch);
#endif
    return result;
}

const std::vector<std::string>& CaseInsensitiveResolver::Listing(const std::string& folder)
{
    auto [it, inserted] = listings_.try_emplace(folder);
    if (inserted) {
        std::error_code ec;
        for (fs::directory_iterator entry(folder.empty() ? "." : folder, ec), end; !ec && entry != end;
             entry.increment(ec))
            it->second.push_back(entry->path().filename().string());
    }
    return it->second;
}

std::string CaseInsensitiveResolver::Resolve(const std::string& path)
{
#ifdef _WIN32
    return path;
#else
    if (Exists(path))
        return path;
    // Walk the levels from the start; "found" always ends in a separator or is empty.
    std::string found;
    size_t levelStart = 0;
    while (levelStart <= path.size()) {
        size_t levelEnd = levelStart;
        while (levelEnd < path.size() && path[levelEnd] != '/')
            ++levelEnd;
        const std::string level = path.substr(levelStart, levelEnd - levelStart);
        const bool last = levelEnd >= path.size();
        std::string next = found + level;
        // Folders met once are known to be there for the rest of the run: a project whose
        // sources are all missing would otherwise look at every folder above each one.
        const bool knownFolder = !last && knownFolders_.count(next) > 0;
        if (!level.empty() && level != "." && level != ".." && !knownFolder && !Exists(next)) {
            const std::string wanted = UpperCase(level);
            const std::string* match = nullptr;
            int matches = 0;
            for (const std::string& name : Listing(found))
                if (name.size() == wanted.size() && UpperCase(name) == wanted) {
                    match = &name;
                    ++matches;
                }
            if (matches != 1)
                return path;
            next = found + *match;
        }
        if (last)
            return next;
        knownFolders_.insert(next);
        found = next + '/';
        levelStart = levelEnd + 1;
    }
    return path;
#endif
}

#ifdef _WIN32
std::wstring FinalPathOf(void* handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length > 0 && length < path.size()) {
            path.resize(length);
            return path;
        }
        // Too small: the answer is the size needed, or (from some versions) a failure
        // that says there is more.
        if (length == 0 && ::GetLastError() != ERROR_MORE_DATA && ::GetLastError() != ERROR_NOT_ENOUGH_MEMORY)
            return {};
        path.resize(std::max<size_t>(length + 1, 32768));
    }
    return {};
}

std::string RealPath(const std::string& path)
{
    const HANDLE file = ::CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string real = RealPathOfHandle(file);
    ::CloseHandle(file);
    return real;
}

std::string RealPathOfHandle(void* handle)
{
    std::wstring real = FinalPathOf(handle);
    if (real.empty())
        return {};
    // The answer carries the \\?\ prefix, which no path from a project has.
    if (real.rfind(L"\\\\?\\UNC\\", 0) == 0)
        real = L"\\\\" + real.substr(8);
    else if (real.rfind(L"\\\\?\\", 0) == 0)
        real.erase(0, 4);
    return NarrowText(real);
}
#else
std::string RealPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.empty() ? "." : path.c_str(), nullptr),
                                                     &std::free);
    return real ? std::string(real.get()) : std::string();
}
#endif

bool RealPathInside(const std::string& path, const std::string& folder)
{
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == kPathSeparator || folder.back() == kPathSeparator;
}

OutsideSourceCheck::OutsideSourceCheck(const std::string& projectFolder) : projectReal_(RealPath(projectFolder)) {}

const std::string& OutsideSourceCheck::RealFolder(const std::string& folder)
{
    auto [it, inserted] = realFolders_.try_emplace(folder);
    if (inserted)
        it->second = RealPath(folder);
    return it->second;
}

bool OutsideSourceCheck::LeadsOutside(const std::string& source)
{
    if (projectReal_.empty())
        return false;
#ifdef _WIN32
    const DWORD attributes = ::GetFileAttributesW(WidePath(source).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0)
        return false;
    const bool link = S_ISLNK(info.st_mode);
#endif
    std::string real;
    if (link) {
        real = RealPath(source);
        if (real.empty())
            return false;
    } else {
        const std::string& folder = RealFolder(ExtractFilePath(source));
        if (folder.empty())
            return false;
        real = folder + kPathSeparator + ExtractFileName(source);
    }
    return !RealPathInside(real, projectReal_);
}

} // namespace tarnwick
