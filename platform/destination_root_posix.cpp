#include "platform/file_system.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#if defined(__linux__)
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

namespace tarnwick {

namespace {

#if defined(__linux__)
// O_PATH: a folder that may be written but not listed can still be reached.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Cleared once the kernel turns out to lack openat2.
std::atomic<bool> haveOpenat2{true};

int OpenBeneath(int root, const std::string& relative)
{
    open_how how{};
    how.flags = kFolderFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how));
}
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// One level below parent, never through a symbolic link.
int OpenLevel(int parent, const std::string& name) { return ::openat(parent, name.c_str(), kFolderFlags | O_NOFOLLOW); }

bool IsSymlink(int parent, const std::string& name)
{
    struct stat info {};
    return ::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

} // namespace

DestinationRoot::DestinationRoot(const std::string& chosenFolder)
{
    // The chosen folder itself may be reached through links: the user named it.
    root_ = UniqueFd(::open(chosenFolder.c_str(), kFolderFlags));
    if (!root_)
        openError_ = errno;
}

DestinationRoot::Folder DestinationRoot::Open(std::string_view relative, bool create,
                                              std::vector<std::string>* made) const
{
    Folder folder;
    if (!root_) {
        folder.error = openError_;
        return folder;
    }
#if defined(__linux__)
    if (haveOpenat2.load(std::memory_order_relaxed) && !ForcedFileSystemFallbacks().noOpenBeneath) {
        // The whole way in one call, which is what keeps an update run cheap.
        const int fd = OpenBeneath(root_.get(), relative.empty() ? std::string(".") : std::string(relative));
        if (fd >= 0) {
            folder.fd = UniqueFd(fd);
            return folder;
        }
        if (errno == ELOOP || errno == EXDEV) {
            folder.error = errno;
            folder.throughLink = true;
            return folder;
        }
        if (errno == ENOSYS || errno == EPERM) // no openat2, or a filter that forbids it
            haveOpenat2.store(false, std::memory_order_relaxed);
        else if (errno != ENOENT || !create) {
            folder.error = errno;
            return folder;
        }
    }
#endif
    return WalkLevels(relative, create, made);
}

DestinationRoot::Folder DestinationRoot::WalkLevels(std::string_view relative, bool create,
                                                    std::vector<std::string>* made) const
{
    Folder folder;
    int parent = root_.get();
    UniqueFd current(::openat(parent, ".", kFolderFlags));
    if (!current) {
        folder.error = errno;
        return folder;
    }
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos)
            end = relative.size();
        const std::string name(relative.substr(start, end - start));
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        parent = current.get();
        int fd = OpenLevel(parent, name);
        if (fd < 0 && errno == ENOENT && create) {
            if (::mkdirat(parent, name.c_str(), 0777) == 0) {
                if (made != nullptr)
                    made->emplace_back(relative.substr(0, end));
            } else if (errno != EEXIST) {
                // Why the folder could not be made, not that it is still missing.
                folder.error = errno;
                return folder;
            }
            fd = OpenLevel(parent, name);
        }
        if (fd < 0) {
            folder.error = errno;
            // O_NOFOLLOW gives ELOOP for a link, O_DIRECTORY may answer ENOTDIR first.
            folder.throughLink = errno == ELOOP || (errno == ENOTDIR && IsSymlink(parent, name));
            return folder;
        }
        current = UniqueFd(fd);
    }
    folder.fd = std::move(current);
    return folder;
}

} // namespace tarnwick
