#include "platform/file_system.h"

#include "platform/native_paths.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <system_error>
#include <vector>
#if defined(__linux__)
#include <sys/vfs.h>
#endif
#include <unistd.h>

namespace tarnwick {

int StatusOf(const std::string& path, FileStatus& info)
{
    return ::stat(TextualPath(path).c_str(), &info) == 0 ? 0 : errno;
}

int StatusOfLink(const std::string& path, FileStatus& info)
{
    return ::lstat(TextualPath(path).c_str(), &info) == 0 ? 0 : errno;
}

int StatusAt(FolderHandle folder, const std::string& name, FileStatus& info)
{
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

bool IsRegularFile(const FileStatus& info) { return S_ISREG(info.st_mode); }

bool IsSymbolicLink(const FileStatus& info) { return S_ISLNK(info.st_mode); }

bool IsFolder(const FileStatus& info) { return S_ISDIR(info.st_mode); }

uint64_t FileSize(const FileStatus& info) { return static_cast<uint64_t>(info.st_size); }

FileIdentity IdentityOf(const FileStatus& info)
{
    return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

bool IsNotFound(int error) { return error == ENOENT; }

std::string ErrorText(int error) { return std::generic_category().message(error); }

std::filesystem::path FileSystemPath(const std::string& path) { return path; }

std::string PathText(const std::filesystem::path& path) { return path.string(); }

int OpenForReading(const std::string& path, UniqueFile& file)
{
    file = UniqueFd(::open(TextualPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return file ? 0 : errno;
}

std::string RealPathOf(int file)
{
#if defined(__linux__)
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink(self.c_str(), path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size())
        return {};
    path.resize(static_cast<size_t>(length));
    // A file removed since it was opened: its old name says nothing of where it lies.
    if (path.front() != '/' || path.ends_with(" (deleted)"))
        return {};
    return path;
#else
    (void)file;
    return {};
#endif
}

int IdentityAt(int folder, const std::string& name, FileIdentity& identity)
{
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    identity = IdentityOf(info);
    return 0;
}

bool HasEntryNamed(int folder, const std::string& name)
{
    const int listFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return true; // cannot tell: as on most file systems
    DIR* listing = ::fdopendir(listFd);
    if (listing == nullptr) {
        ::close(listFd);
        return true;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(listing))
        if (name == entry->d_name) {
            found = true;
            break;
        }
    ::closedir(listing);
    return found;
}

bool IgnoresLetterCase(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path level = fs::absolute(folder, ec);
    while (!ec && !fs::is_directory(level, ec) && level.has_relative_path()) {
        level = level.parent_path();
        ec.clear();
    }
    if (ec)
        return false;
    const auto swapCase = [](std::string name) {
        for (char& ch : name)
            ch = ch >= 'a' && ch <= 'z'   ? static_cast<char>(ch - 32)
                 : ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32)
                                          : ch;
        return name;
    };
    std::vector<std::string> names;
    for (fs::directory_iterator entry(level, ec), end; !ec && entry != end && names.size() < 4096; entry.increment(ec))
        names.push_back(entry->path().filename().string());
    for (const std::string& name : names) {
        const std::string swapped = swapCase(name);
        if (swapped == name || std::find(names.begin(), names.end(), swapped) != names.end())
            continue;
        FileStatus info{};
        return StatusOfLink((level / swapped).string(), info) == 0;
    }
#if defined(__linux__)
    // Nothing there to ask: the kernel's own FAT and exFAT say who they are.
    struct statfs kind {};
    constexpr long kMsdos = 0x4d44;
    constexpr long kExfat = 0x2011BAB0;
    return ::statfs(level.c_str(), &kind) == 0 && (kind.f_type == kMsdos || kind.f_type == kExfat);
#else
    return false;
#endif
}

namespace {
FileSystemFallbacks forcedFallbacks;
}

void ForceFileSystemFallbacks(const FileSystemFallbacks& fallbacks) { forcedFallbacks = fallbacks; }

const FileSystemFallbacks& ForcedFileSystemFallbacks() { return forcedFallbacks; }

int WritableFolderError(const std::string& folder)
{
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

} // namespace tarnwick
