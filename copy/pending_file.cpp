#include "copy/pending_file.h"

#include "copy/temporary_names.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace tarnwick {

namespace {

#if defined(__linux__)
// A file made with O_TMPFILE gets a name through its /proc link; without /proc mounted
// the named way is taken from the start.
bool CanLinkUnnamed()
{
    static const bool available = ::access("/proc/self/fd", F_OK) == 0;
    return available;
}

int LinkUnnamed(int fd, int folderFd, const std::string& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}
#endif

// A new name for a complete file, refusing to replace anything: renameat2 where the file
// system offers it, a hard link and an unlink where it does not.
int RenameNoReplace(int folderFd, const std::string& from, const std::string& to)
{
#if defined(__linux__)
    if (::renameat2(folderFd, from.c_str(), folderFd, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    if (::linkat(folderFd, from.c_str(), folderFd, to.c_str(), 0) != 0)
        return errno;
    ::unlinkat(folderFd, from.c_str(), 0);
    return 0;
}

} // namespace

PendingFile::PendingFile(FolderHandle folderFd, mode_t mode, int& error) : folderFd_(folderFd)
{
    error = 0;
#if defined(__linux__)
    if (CanLinkUnnamed()) {
        fd_ = UniqueFd(::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (fd_)
            return;
        // Only a file system that cannot make unnamed files sends us the named way.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
            error = errno;
            return;
        }
    }
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TemporaryName();
        fd_ = UniqueFd(::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd_) {
            temporaryName_ = std::move(name);
            // Marks the file as in use, for RemoveStaleTemporaries of a run beside us.
            ::flock(fd_.get(), LOCK_EX | LOCK_NB);
            return;
        }
        if (errno != EEXIST)
            break;
    }
    error = errno;
}

PendingFile::~PendingFile()
{
    if (!published_ && !temporaryName_.empty())
        ::unlinkat(folderFd_, temporaryName_.c_str(), 0);
}

int PendingFile::Publish(const std::string& name, bool replace)
{
#if defined(__linux__)
    if (temporaryName_.empty())
        return PublishUnnamed(name, replace);
#endif
    return PublishNamed(name, replace);
}

int PendingFile::PublishNamed(const std::string& name, bool replace)
{
    fd_.Close(); // the lock goes with it: the rename follows at once
    int error = 0;
    if (!replace) {
        error = RenameNoReplace(folderFd_, temporaryName_, name);
        if (error == EEXIST)
            replace = true;
    }
    if (replace)
        error = ::renameat(folderFd_, temporaryName_.c_str(), folderFd_, name.c_str()) == 0 ? 0 : errno;
    published_ = error == 0;
    return error;
}

int PendingFile::PublishUnnamed(const std::string& name, bool replace)
{
#if defined(__linux__)
    // The data is all written by now; on the local file systems that make unnamed files a
    // close has nothing left to report, so it comes after the name is given.
    if (!replace) {
        const int error = LinkUnnamed(fd_.get(), folderFd_, name);
        if (error != EEXIST) {
            published_ = error == 0;
            fd_.Close();
            return error;
        }
    }
    // A rename is the only way to replace whole: the file gets a temporary name first,
    // locked so that a run beside us leaves it alone until the rename.
    ::flock(fd_.get(), LOCK_EX | LOCK_NB);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        temporaryName_ = TemporaryName();
        error = LinkUnnamed(fd_.get(), folderFd_, temporaryName_);
    }
    if (error != 0) {
        temporaryName_.clear();
        return error;
    }
    error = ::renameat(folderFd_, temporaryName_.c_str(), folderFd_, name.c_str()) == 0 ? 0 : errno;
    published_ = error == 0;
    fd_.Close();
    return error;
#else
    (void)name;
    (void)replace;
    return ENOTSUP;
#endif
}

void RemoveStaleTemporaries(FolderHandle folderFd)
{
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* listing = ::fdopendir(listFd);
    if (listing == nullptr) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] != '.' || !IsTemporaryName(entry->d_name))
            continue;
        UniqueFd file(::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // Locked: a copy beside us is writing it. Otherwise its writer is gone.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(listing);
}

} // namespace tarnwick
