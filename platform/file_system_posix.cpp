/*
 * Answers the core's file questions through POSIX calls, mostly by turning a call's result into 0
 * or the errno it left. Reads and writes on descriptors retry when a signal interrupts them, so
 * callers see only real errors or progress. The larger part works out how a file system treats
 * names and times: TraitsOf climbs to an existing folder, asks on Linux whether it is a FAT kind,
 * then tests letter case on names really listed there. For a FUSE mount the kind comes from the
 * mount table and, for a block device, from its boot sector. The one shared state is the set of
 * forced fallbacks, which RealPathOfOpenFile consults.
 */
#include "platform/file_system.h"

#include "platform/file_system.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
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

int StatusOfFile(int file, FileStatus& info) { return ::fstat(file, &info) == 0 ? 0 : errno; }

// Making a file needs both write and search permission on the folder. AT_EACCESS checks the
// effective user and group, which are the ones a later open is judged by.
int WritableFolderErrorAt(int folder) { return ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno; }

bool IsRegularFile(const FileStatus& info) { return S_ISREG(info.st_mode); }

bool IsSymbolicLink(const FileStatus& info) { return S_ISLNK(info.st_mode); }

bool IsFolder(const FileStatus& info) { return S_ISDIR(info.st_mode); }

uint64_t FileSize(const FileStatus& info) { return static_cast<uint64_t>(info.st_size); }

int64_t ModificationSeconds(const FileStatus& info)
{
#if defined(__APPLE__)
    // tv_sec is already rounded down, before 1970 too, because the nanoseconds beside it are never
    // negative: half a second before the epoch is -1 s plus 500,000,000 ns, giving -1.
    return info.st_mtimespec.tv_sec;
#else
    return info.st_mtim.tv_sec;
#endif
}

FileIdentity IdentityOf(const FileStatus& info)
{
    // Inode numbers repeat from one file system to the next, so the device number has to be part
    // of the identity. Two hard links to one file compare equal.
    return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

bool IsNotFound(int error) { return error == ENOENT; }

bool IsNameTaken(int error) { return error == EEXIST; }

std::string ErrorText(int error) { return std::generic_category().message(error); }

std::filesystem::path FileSystemPath(const std::string& path) { return path; }

std::string PathText(const std::filesystem::path& path) { return path.string(); }

int OpenForReading(const std::string& path, UniqueFile& file)
{
    // O_NONBLOCK lets the open return at once on a named pipe with no writer, and O_NOCTTY keeps a
    // terminal device from becoming the process's controlling terminal.
    file = UniqueFd(::open(TextualPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return file ? 0 : errno;
}

// May return fewer bytes than asked before the end, so only a got of 0 means the end; ReadWhole
// loops on that. On an error got is left as it was.
int ReadFromFile(int file, void* buffer, size_t size, size_t& got)
{
    for (;;) {
        const ssize_t read = ::read(file, buffer, size);
        if (read >= 0) {
            got = static_cast<size_t>(read);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

int WriteToFile(int file, const void* data, size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t wrote = ::write(file, next, size);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write may take only part of the data: of 100 bytes with 60 taken, next moves on 60 and
        // the remaining 40 go in another round.
        next += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return 0;
}

int ReadWholeFileAt(int folder, const std::string& name, std::string& content)
{
    // O_NOFOLLOW makes the open fail when name itself is a symbolic link. O_NONBLOCK keeps a named
    // pipe from holding up the open before the type check below can turn it down.
    const UniqueFd file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file)
        return errno;
    struct stat info {};
    // The type is asked of the open descriptor, not of the name, so the answer is about the very
    // file that is read even if the name is given to another one meanwhile.
    if (::fstat(file.get(), &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return ReadWhole(file.get(), content);
}

// Reads the link that /proc keeps for each open descriptor. Empty when that fails, when the text
// is not an absolute path (a pipe or socket has a text such as "pipe:[123]"), and on systems other
// than Linux.
std::string RealPathOfOpenFile(int file)
{
#if defined(__linux__)
    if (ForcedFileSystemFallbacks().noOpenFilePaths)
        return {};
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    std::string path(PATH_MAX, '\0');
    // readlink adds no terminator and cuts a long text without an error, so a result that fills
    // the whole buffer counts as possibly cut and is refused.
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

// Compares against the listing because a status call would also find "README" when asked for
// "readme" on a file system that ignores letter case.
bool HasEntryNamed(int folder, const std::string& name)
{
    // Opening "." anew gives the listing its own read position and a descriptor that closedir may
    // close, leaving the caller's folder untouched.
    const int listFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return true; // cannot tell: as on most file systems
    DIR* listing = ::fdopendir(listFd);
    // Only a successful fdopendir takes over the descriptor; on failure it must be closed here or
    // it leaks.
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

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr)
        return names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(listing);
    return names;
}

namespace {

// Swaps ASCII letters only, by the 32 between the two cases: "Readme1" becomes "rEADME1". A name
// without such letters comes back unchanged, which the caller takes as telling nothing.
std::string SwappedCase(std::string name)
{
    for (char& ch : name)
        ch = ch >= 'a' && ch <= 'z'   ? static_cast<char>(ch - 32)
             : ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32)
                                      : ch;
    return name;
}

// Whether the file system of level answers a name listed there in other case: true or false once a folder on it (level,
// or one above on the same file system) lists a name with letters whose other case it does not list as well; nothing
// where none does.
std::optional<bool> LetterCaseIgnoredBelow(std::filesystem::path level)
{
    namespace fs = std::filesystem;
    struct stat first {};
    if (::stat(level.c_str(), &first) != 0)
        return std::nullopt;
    for (int depth = 0; depth < 64; ++depth) {
        std::error_code ec;
        std::vector<std::string> names;
        // The cap of 4096 names bounds the work in a huge folder. An error ends the listing, and
        // the names read up to then are still used.
        for (fs::directory_iterator entry(level, ec), end; !ec && entry != end && names.size() < 4096;
             entry.increment(ec))
            names.push_back(entry->path().filename().string());
        for (const std::string& name : names) {
            // With "Readme" listed and "rEADME" not, finding "rEADME" shows that case is ignored.
            // Were both listed, they would be two files and finding the second would prove
            // nothing, so such names are passed over.
            const std::string swapped = SwappedCase(name);
            if (swapped == name || std::find(names.begin(), names.end(), swapped) != names.end())
                continue;
            struct stat info {};
            // lstat, so that a symbolic link whose target is gone still counts as a name that was
            // found.
            return ::lstat((level / swapped).c_str(), &info) == 0;
        }
        // At the root the parent is the root itself, so climbing further would only repeat the
        // same folder.
        if (!level.has_relative_path())
            break;
        fs::path parent = level.parent_path();
        struct stat above {};
        if (::stat(parent.c_str(), &above) != 0 || above.st_dev != first.st_dev)
            break; // a mount point: the file system ends here
        level = std::move(parent);
    }
    return std::nullopt;
}

#if defined(__linux__)
// The type and source of the mount that holds realPath, from the mount table.
struct MountEntry {
    std::string type;
    std::string source;
};

std::string UnescapedMountText(std::string_view text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        // The mount table writes a space, tab, newline or backslash as a backslash and three octal
        // digits: "\040" is 0*64 + 4*8 + 0 = 32, a space.
        if (text[i] == '\\' && i + 3 < text.size()) {
            plain.push_back(
                static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
            i += 3;
        } else {
            plain.push_back(text[i]);
        }
    }
    return plain;
}

std::optional<MountEntry> MountHolding(const std::string& realPath)
{
    std::ifstream table("/proc/self/mountinfo");
    std::optional<MountEntry> best;
    size_t bestLength = 0;
    for (std::string line; std::getline(table, line);) {
        // id parent major:minor root point options [optional...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, device, root, point, options, field;
        fields >> id >> parent >> device >> root >> point >> options;
        // The number of optional fields varies from line to line, so the type and source can only
        // be found by reading up to the lone "-".
        while (fields >> field && field != "-") {
        }
        MountEntry entry;
        fields >> entry.type >> entry.source;
        point = UnescapedMountText(point);
        // The character after the mount point must be a slash, or "/mnt/usb" would seem to hold
        // "/mnt/usb2/a". The root is named separately since its own slash is already part of the
        // prefix.
        const bool holds = realPath == point || point == "/" ||
                           (realPath.size() > point.size() && realPath.compare(0, point.size(), point) == 0 &&
                            realPath[point.size()] == '/');
        // The longest mount point is the innermost mount. At equal length the later line wins, as
        // a mount made over another at the same point hides the earlier one.
        if (holds && point.size() >= bestLength) {
            bestLength = point.size();
            entry.source = UnescapedMountText(entry.source);
            best = std::move(entry);
        }
    }
    return best;
}

// What the boot sector of a FAT, exFAT or NTFS volume says it is; empty for anything else or where the device cannot be
// read.
std::string VolumeSignature(const std::string& device)
{
    const UniqueFd fd(::open(device.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    char sector[512] = {};
    if (!fd || ::pread(fd.get(), sector, sizeof sector, 0) != static_cast<ssize_t>(sizeof sector))
        return {};
    const std::string_view text(sector, sizeof sector);
    // exFAT and NTFS carry their name at byte 3. FAT12 and FAT16 have their type text at byte 54
    // and FAT32 at byte 82, hence two places for FAT; the three letters at 54 match both older
    // kinds.
    if (text.substr(3, 8) == "EXFAT   ")
        return "exfat";
    if (text.substr(3, 8) == "NTFS    ")
        return "ntfs";
    if (text.substr(54, 3) == "FAT" || text.substr(82, 5) == "FAT32")
        return "fat";
    return {};
}

// FAT and exFAT ignore letter case and keep coarse times, whether the kernel or a FUSE program serves them.
bool IsFatKind(const std::string& folder)
{
    struct statfs kind {};
    if (::statfs(folder.c_str(), &kind) != 0)
        return false;
    constexpr long kMsdos = 0x4d44;
    constexpr long kExfat = 0x2011BAB0;
    constexpr long kFuse = 0x65735546;
    if (kind.f_type == kMsdos || kind.f_type == kExfat)
        return true;
    if (kind.f_type != kFuse)
        return false;
    const std::optional<MountEntry> mount = MountHolding(RealPath(folder));
    if (!mount)
        return false;
    // "fuseblk" says only that a FUSE program serves a block device, not which format, so the
    // device itself is read. If it cannot be, the answer is false.
    if (mount->type == "fuseblk") {
        const std::string signature = VolumeSignature(mount->source);
        return signature == "exfat" || signature == "fat";
    }
    // Other FUSE types can carry the format in their name; "fat" is also found within "exfat".
    return mount->type.find("fat") != std::string::npos;
}
#endif

} // namespace

FileSystemTraits TraitsOf(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path level = fs::absolute(folder, ec);
    while (!ec && !fs::is_directory(level, ec) && level.has_relative_path()) {
        level = level.parent_path();
        // Asking about a missing folder can leave an error in ec, which would end the climb at the
        // first missing level. For "/a/b/c" with only "/a" there, the loop has to go on past
        // "/a/b".
        ec.clear();
    }
    if (ec)
        return {};
    FileSystemTraits traits;
#if defined(__linux__)
    traits.coarseTimes = IsFatKind(level.string());
#endif
    // A name that was really tried outweighs the kind of file system. Only when none could be
    // tried does the FAT answer stand in, so coarseTimes must be set first.
    traits.ignoresLetterCase = LetterCaseIgnoredBelow(level).value_or(traits.coarseTimes);
    return traits;
}

namespace {
// One setting for the whole process, read without a lock: set it before other threads use these
// calls.
FileSystemFallbacks forcedFallbacks;
}

void ForceFileSystemFallbacks(const FileSystemFallbacks& fallbacks) { forcedFallbacks = fallbacks; }

const FileSystemFallbacks& ForcedFileSystemFallbacks() { return forcedFallbacks; }

int WritableFolderError(const std::string& folder)
{
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

} // namespace tarnwick
