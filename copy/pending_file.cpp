#include "copy/pending_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>

namespace tarnwick {

namespace {

// Short whatever the target's name, so that a 255-byte name can still be replaced.
constexpr std::string_view kPrefix = ".tarnwick-";
constexpr size_t kRandomDigits = 8;

std::string TemporaryName()
{
    static std::mutex mutex;
    static std::mt19937_64 generator{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32)};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string name(kPrefix);
    std::lock_guard lock(mutex);
    uint64_t bits = generator();
    for (size_t i = 0; i < kRandomDigits; ++i, bits >>= 4)
        name.push_back(kDigits[bits & 15]);
    return name;
}

bool IsHexDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool IsDecimal(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Ours: ".tarnwick-" and eight hex digits, or ".<target>.tarnwick-<n>" as earlier
// versions named them.
bool IsTemporaryName(std::string_view name)
{
    if (name.substr(0, kPrefix.size()) == kPrefix) {
        const std::string_view rest = name.substr(kPrefix.size());
        return rest.size() == kRandomDigits && IsHexDigits(rest);
    }
    const size_t mark = name.rfind(".tarnwick-");
    return name.size() > 1 && name[0] == '.' && mark != std::string_view::npos && mark > 1 &&
           IsDecimal(name.substr(mark + kPrefix.size()));
}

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

PendingFile::PendingFile(int folderFd, mode_t mode, int& error) : folderFd_(folderFd)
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

void RemoveStaleTemporaries(int folderFd)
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
