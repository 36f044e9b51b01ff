/*
 * Answers questions about files and folders, and reads and writes them, through the Windows wide
 * calls. Paths arrive as narrow text and are widened for the system, and names read back are
 * narrowed again. Calls that can fail mostly return 0 or the Windows error code, which IsNotFound,
 * IsNameTaken and ErrorText interpret. Status queries end in StatusOfHandle, whose FileStatus the
 * small predicates read without going back to the disk. File handles opened here are held by
 * UniqueHandle, while listings are closed with FindClose, since CloseHandle does not take them.
 */
#include "platform/file_system.h"

#include "platform/file_system.h"
#include "platform/windows_calls.h"

#include <algorithm>
#include <string_view>

namespace tarnwick {

// CreateFileW reports failure as INVALID_HANDLE_VALUE rather than null; storing null for it lets
// callers test a handle by its truth value.
UniqueHandle::UniqueHandle(void* handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}

// The handle is given up before it is closed, so a second call finds null, does nothing and
// returns true. A failed close returns false and cannot be retried.
bool UniqueHandle::Close()
{
    void* const handle = std::exchange(handle_, nullptr);
    return handle == nullptr || ::CloseHandle(handle) != 0;
}

// The name is joined as plain text, with no resolving of "." or "..", and folder must not be null.
std::wstring PathIn(FolderHandle folder, const std::string& name) { return folder->path + L'\\' + WideText(name); }

// On failure the error code is returned and info is left as it was.
int StatusOfHandle(HANDLE handle, FileStatus& info)
{
    BY_HANDLE_FILE_INFORMATION data{};
    if (!::GetFileInformationByHandle(handle, &data))
        return static_cast<int>(::GetLastError());
    info.attributes = data.dwFileAttributes;
    // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32. High 1
    // and low 5 give 4,294,967,301.
    info.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info.accessTime = FromFileTime(data.ftLastAccessTime);
    info.modificationTime = FromFileTime(data.ftLastWriteTime);
    info.volume = data.dwVolumeSerialNumber;
    info.index = (static_cast<uint64_t>(data.nFileIndexHigh) << 32) | data.nFileIndexLow;
    return 0;
}

namespace {

// With flags 0 a link is followed to its target; with FILE_FLAG_OPEN_REPARSE_POINT the link itself
// is opened. That is the whole difference between StatusOf and StatusOfLink.
int StatusOfPath(const std::wstring& path, DWORD flags, FileStatus& info)
{
    // Attributes alone need no right to read the file, and a folder needs the backup flag.
    const UniqueHandle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
    if (!file)
        return static_cast<int>(::GetLastError());
    return StatusOfHandle(file.get(), info);
}

} // namespace

int StatusOf(const std::string& path, FileStatus& info) { return StatusOfPath(WidePath(path), 0, info); }

int StatusOfLink(const std::string& path, FileStatus& info)
{
    return StatusOfPath(WidePath(path), FILE_FLAG_OPEN_REPARSE_POINT, info);
}

int StatusAt(FolderHandle folder, const std::string& name, FileStatus& info)
{
    return StatusOfPath(PathIn(folder, name), FILE_FLAG_OPEN_REPARSE_POINT, info);
}

bool IsRegularFile(const FileStatus& info)
{
    return (info.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Any reparse point counts, so a junction is taken as a link too.
bool IsSymbolicLink(const FileStatus& info) { return (info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// A link to a folder carries both the directory and the reparse point attribute. It must not pass
// as a folder here, or a walk down the tree could follow it out or round in a loop.
bool IsFolder(const FileStatus& info)
{
    return (info.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

uint64_t FileSize(const FileStatus& info) { return info.size; }

int64_t ModifiedNanoseconds(const FileStatus& info)
{
    constexpr int64_t kFrom1601To1970 = 116'444'736'000'000'000; // in FILETIME's 100 ns steps
    // The shift to 1970 comes before the scaling: 116,444,736,000,000,010 steps become 10, then
    // 1,000 ns.
    return (static_cast<int64_t>(info.modificationTime) - kFrom1601To1970) * 100;
}

int64_t ModificationSeconds(const FileStatus& info)
{
    // FILETIME counts 100 ns steps from 1601, 11,644,473,600 s before 1970.
    constexpr int64_t kStepsPerSecond = 10'000'000;
    constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    // The division drops the part of a second: 116,444,736,019,999,999 steps give 11,644,473,601
    // s, and so 1 s after 1970.
    return static_cast<int64_t>(info.modificationTime / kStepsPerSecond) - kSecondsFrom1601To1970;
}

// An index is unique only within its volume, so both are needed. Two hard links to one file give
// equal identities.
FileIdentity IdentityOf(const FileStatus& info) { return {info.volume, info.index}; }

// The first code means that the last level is missing, the second that a folder on the way to it
// is.
bool IsNotFound(int error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

std::string ErrorText(int error)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the call stores a pointer to its own buffer in text, hence the cast and
    // the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments
    // are passed for them.
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result = length > 0 ? NarrowText(std::wstring_view(text, length)) : "error " + std::to_string(error);
    ::LocalFree(text);
    // The system's texts end in a line break, which would split our lines.
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
        result.pop_back();
    return result;
}

int StatusOfFile(FileHandle file, FileStatus& info) { return StatusOfHandle(file, info); }

int WritableFolderErrorAt(FolderHandle)
{
    // Only writing tells, under Windows' access lists: a dry run takes the folder as writable, and the copy says why
    // where it is not.
    return 0;
}

// CreateDirectoryW reports a taken name with the first code, CreateFileW with CREATE_NEW with the
// second.
bool IsNameTaken(int error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

// Goes through wide text because std::filesystem::path would read a narrow string in the system's
// code page, not as UTF-8.
std::filesystem::path FileSystemPath(const std::string& path) { return std::filesystem::path(WideText(path)); }

std::string PathText(const std::filesystem::path& path) { return NarrowText(path.native()); }

int WritableFolderError(const std::string& folder)
{
    // Asks for the rights to add files and folders, which the folder's access list grants or not, without writing
    // anything.
    const UniqueHandle handle(::CreateFileW(WidePath(folder).c_str(), FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY, kShareAll,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return handle ? 0 : static_cast<int>(::GetLastError());
}

int OpenForReading(const std::string& path, UniqueFile& file)
{
    file = UniqueHandle(::CreateFileW(WidePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return file ? 0 : static_cast<int>(::GetLastError());
}

std::string RealPathOfOpenFile(FileHandle file) { return RealPathOfHandle(file); }

int ReadFromFile(FileHandle file, void* buffer, size_t size, size_t& got)
{
    DWORD read = 0;
    // ReadFile takes a 32-bit count. Without the limit of 1 GiB, a size of 4 GiB would be cut to 0
    // and look like the end of the file. A caller may thus get less than it asked for; success
    // with got at 0 means the end, if size was not 0.
    const auto want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    if (!::ReadFile(file, buffer, want, &read, nullptr))
        return static_cast<int>(::GetLastError());
    got = read;
    return 0;
}

int WriteToFile(FileHandle file, const void* data, size_t size)
{
    const char* next = static_cast<const char*>(data);
    // Goes on until everything is written, at most 1 GiB a call: 2.5 GiB take at least three. An
    // error part way leaves the earlier pieces in the file.
    while (size > 0) {
        DWORD wrote = 0;
        const auto want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        if (!::WriteFile(file, next, want, &wrote, nullptr))
            return static_cast<int>(::GetLastError());
        next += wrote;
        size -= wrote;
    }
    return 0;
}

int ReadWholeFileAt(FolderHandle folder, const std::string& name, std::string& content)
{
    const UniqueHandle file(::CreateFileW(PathIn(folder, name).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
        return static_cast<int>(::GetLastError());
    FileStatus info;
    // The check is made on the open handle, not on the path again, so the file that is checked is
    // the one that is read, even if the name is given to another meanwhile.
    if (const int error = StatusOfFile(file.get(), info); error != 0)
        return error;
    if (!IsRegularFile(info))
        return IsFolder(info) ? kErrorIsAFolder : ERROR_INVALID_PARAMETER;
    return ReadWhole(file.get(), content);
}

int IdentityAt(FolderHandle folder, const std::string& name, FileIdentity& identity)
{
    FileStatus info;
    if (const int error = StatusAt(folder, name, info); error != 0)
        return error;
    identity = IdentityOf(info);
    return 0;
}

bool HasEntryNamed(FolderHandle folder, const std::string& name)
{
    // The listing gives each entry's name as stored, whatever case the pattern has.
    WIN32_FIND_DATAW entry{};
    const HANDLE listing =
        ::FindFirstFileExW(PathIn(folder, name).c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    // A name that cannot be listed counts as present; only an entry found under another spelling
    // gives false.
    if (listing == INVALID_HANDLE_VALUE)
        return true;
    ::FindClose(listing);
    // Compared exactly: asking for "README" where "Readme" is stored finds the entry but returns
    // false.
    return NarrowText(entry.cFileName) == name;
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::wstring pattern = WidePath(folder.empty() ? std::string(".") : folder);
    if (pattern.back() != L'\\')
        pattern.push_back(L'\\');
    pattern.push_back(L'*');
    WIN32_FIND_DATAW entry{};
    const HANDLE listing =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    // A folder that cannot be listed gives the same empty result as one without entries.
    if (listing == INVALID_HANDLE_VALUE)
        return names;
    // The first entry came with the opening call, so it is handled before the next is asked for.
    do {
        const std::wstring_view name(entry.cFileName);
        if (name != L"." && name != L"..")
            names.push_back(NarrowText(name));
    } while (::FindNextFileW(listing, &entry));
    ::FindClose(listing);
    return names;
}

std::string CapitalName(const std::string& name)
{
    // Capitals are made on UTF-16 text, so accented letters are raised as well as ASCII ones, each
    // in place.
    std::wstring wide = WideText(name);
    if (!wide.empty())
        ::CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return NarrowText(wide);
}

FileSystemTraits TraitsOf(const std::string& folder)
{
    // Windows' file systems ignore letter case unless a folder is set to heed it, which is rare enough that a copy
    // takes the common case. FAT and exFAT keep coarse times.
    FileSystemTraits traits;
    traits.ignoresLetterCase = true;
    const std::wstring path = WidePath(folder);
    // The volume's path is at most the path itself, a closing backslash and the terminating null,
    // hence the 2 extra characters.
    std::wstring volume(path.size() + 2, L'\0');
    wchar_t kind[MAX_PATH + 1] = {};
    // If either call fails, coarseTimes keeps its default.
    if (::GetVolumePathNameW(path.c_str(), volume.data(), static_cast<DWORD>(volume.size())) &&
        ::GetVolumeInformationW(volume.c_str(), nullptr, 0, nullptr, nullptr, nullptr, kind, MAX_PATH + 1)) {
        const std::wstring_view name(kind);
        traits.coarseTimes = name == L"FAT" || name == L"FAT32" || name == L"exFAT";
    }
    return traits;
}

namespace {
// One set for the whole process. The getter hands out a reference to it, so a later
// ForceFileSystemFallbacks shows through references already held.
FileSystemFallbacks forcedFallbacks;
}

void ForceFileSystemFallbacks(const FileSystemFallbacks& fallbacks) { forcedFallbacks = fallbacks; }

const FileSystemFallbacks& ForcedFileSystemFallbacks() { return forcedFallbacks; }

} // namespace tarnwick
