#include "platform/file_system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

namespace tarnwick {

namespace {

#if defined(__linux__)
// The mark a temporary file carries while it is being written, so that a later run can tell a file a killed run left
// from a user's file that merely has such a name. It holds the file's own device and number: a copy of the file made
// with its attributes (cp -a, rsync -X) is another file, whose mark proves nothing. Where the file system keeps no such
// marks, nothing is ever removed.
constexpr const char* kPendingMark = "user.tarnwick.pending";

std::string MarkFor(const struct stat& info) { return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino); }

bool Mark(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    const std::string mark = MarkFor(info);
    return ::fsetxattr(fd, kPendingMark, mark.data(), mark.size(), 0) == 0;
}

void Unmark(int fd) { ::fremovexattr(fd, kPendingMark); }

// Whether the file system can hold a mark at all: one that cannot (FAT and exFAT through FUSE) says so when asked for
// any.
bool KeepsMarks(int fd)
{
    char value[64];
    return ::fgetxattr(fd, kPendingMark, value, sizeof value) >= 0 || (errno != ENOTSUP && errno != EOPNOTSUPP);
}

bool IsMarked(int fd, const struct stat& info)
{
    char value[64] = {};
    const ssize_t length = ::fgetxattr(fd, kPendingMark, value, sizeof value);
    return length > 0 && std::string_view(value, static_cast<size_t>(length)) == MarkFor(info);
}

// A file made with O_TMPFILE gets a name through its /proc link; without /proc mounted the named way is taken from the
// start.
bool CanLinkUnnamed()
{
    static const bool available = ::access("/proc/self/fd", F_OK) == 0;
    return available && !ForcedFileSystemFallbacks().noUnnamedFiles;
}

int LinkUnnamed(int fd, int folderFd, const std::string& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}
#else
bool Mark(int) { return false; }
void Unmark(int) {}
bool KeepsMarks(int) { return false; }
bool IsMarked(int, const struct stat&) { return false; }
#endif

// A new name for a complete file, refusing to replace anything (EEXIST): renameat2 where the file system offers it, a
// hard link and an unlink where it does not. FAT and exFAT have neither: there the name is looked at first, and only a
// file that appears in the moment between the look and the rename is replaced.
int RenameNoReplace(int folderFd, const std::string& from, const std::string& to)
{
    const bool forced = ForcedFileSystemFallbacks().noLinkOrExchange;
#if defined(__linux__)
    if (!forced) {
        if (::renameat2(folderFd, from.c_str(), folderFd, to.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
    }
#endif
    if (!forced) {
        if (::linkat(folderFd, from.c_str(), folderFd, to.c_str(), 0) == 0) {
            ::unlinkat(folderFd, from.c_str(), 0);
            return 0;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
            return errno;
    }
    struct stat existing {};
    if (::fstatat(folderFd, to.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(folderFd, from.c_str(), folderFd, to.c_str()) == 0 ? 0 : errno;
}

// Locks a file this run is writing, so that a run beside us leaves it be; false where the file system keeps no locks.
bool LockAsOurs(int fd)
{
    if (ForcedFileSystemFallbacks().noLocks)
        return false;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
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
            // Marks the file as in use and as ours, for RemoveStaleTemporaries of a run beside us or of a later one;
            // locked first, as a run beside us takes a file that is marked and not locked for one whose writer is gone.
            // Unlocked, it stays unmarked, and no run ever takes it.
            if (LockAsOurs(fd_.get()))
                Mark(fd_.get());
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
    // The file stays open, and so locked, until it has its name: a run beside us that clears stale temporaries must not
    // take it for one in between.
    Unmark(fd_.get());
    const int error = replace
                          ? (::renameat(folderFd_, temporaryName_.c_str(), folderFd_, name.c_str()) == 0 ? 0 : errno)
                          : RenameNoReplace(folderFd_, temporaryName_, name);
    published_ = error == 0;
    fd_.Close();
    return error;
}

int PendingFile::PublishUnnamed(const std::string& name, bool replace)
{
#if defined(__linux__)
    // The data is all written by now; on the local file systems that make unnamed files a close has nothing left to
    // report, so it comes after the name is given.
    if (!replace && !ForcedFileSystemFallbacks().noLinkOrExchange) {
        // A name taken since the target was looked at stays with whoever took it.
        const int error = LinkUnnamed(fd_.get(), folderFd_, name);
        published_ = error == 0;
        fd_.Close();
        return error;
    }
    // A rename is the only way to replace whole: the file gets a temporary name first, marked and locked so that a run
    // beside us leaves it alone until the rename, and a later run can clear it should we be killed in between.
    const bool marked = LockAsOurs(fd_.get()) && Mark(fd_.get());
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        temporaryName_ = TemporaryName();
        error = LinkUnnamed(fd_.get(), folderFd_, temporaryName_);
    }
    if (error != 0) {
        temporaryName_.clear();
        return error;
    }
    if (marked)
        Unmark(fd_.get());
    error = replace ? (::renameat(folderFd_, temporaryName_.c_str(), folderFd_, name.c_str()) == 0 ? 0 : errno)
                    : RenameNoReplace(folderFd_, temporaryName_, name);
    published_ = error == 0;
    fd_.Close();
    return error;
#else
    (void)name;
    (void)replace;
    return ENOTSUP;
#endif
}

std::vector<std::string> RemoveStaleTemporaries(FolderHandle folderFd,
                                                const std::function<bool(const std::string&)>& keep)
{
    std::vector<std::string> unproved;
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return unproved;
    DIR* listing = ::fdopendir(listFd);
    if (listing == nullptr) {
        ::close(listFd);
        return unproved;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] != '.' || !IsTemporaryName(entry->d_name) || keep(entry->d_name))
            continue;
        UniqueFd file(::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // Only a file that carries our mark was made by us; locked, a copy beside us is still writing it. Otherwise its
        // writer is gone.
        if (!IsMarked(file.get(), info)) {
            if (!KeepsMarks(file.get()))
                unproved.emplace_back(entry->d_name);
            continue;
        }
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // The name may have been taken by another file since it was opened.
        struct stat named {};
        if (::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == info.st_dev &&
            named.st_ino == info.st_ino)
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(listing);
    return unproved;
}

} // namespace tarnwick
