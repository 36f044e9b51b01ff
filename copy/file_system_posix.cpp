/*
 * Looks at files through POSIX calls and reports failure as an errno value, with 0 for success,
 * which IsNotFound and ErrorText then interpret.
 */
#include "copy/file_system.h"

#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace tarnwick {

int StatusOf(const std::string& path, FileStatus& info) { return ::stat(path.c_str(), &info) == 0 ? 0 : errno; }

// A symbolic link is reported as the link itself, whereas StatusOf follows it to the file it
// names.
int StatusAt(FolderHandle folder, const std::string& name, FileStatus& info)
{
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

bool IsRegularFile(const FileStatus& info) { return S_ISREG(info.st_mode); }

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

int WritableFolderError(const std::string& folder)
{
    // Adding or removing entries takes both write and search permission, tested here for the
    // effective user.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

} // namespace tarnwick
