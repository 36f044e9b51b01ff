#include "platform/file_system.h"

#include "platform/windows_calls.h"

namespace tarnwick {

PendingFile::PendingFile(FolderHandle folder, mode_t, int& error) : folder_(folder)
{
    error = 0;
    // Windows has no unnamed files: the file gets a temporary name at once. It is shared with nobody, so a run beside
    // us cannot remove it while it is written.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring path = PathIn(folder, TemporaryName());
        fd_ = UniqueHandle(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (fd_) {
            temporaryPath_ = std::move(path);
            return;
        }
        error = static_cast<int>(::GetLastError());
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return;
    }
}

PendingFile::~PendingFile()
{
    if (published_ || temporaryPath_.empty())
        return;
    fd_.Reset();
    ::DeleteFileW(temporaryPath_.c_str());
}

int PendingFile::Publish(const std::string& name, bool replace)
{
    // A file open without sharing cannot be renamed, not even through its own handle's path: it is closed first. A run
    // beside us could only take it in the moment between.
    if (!fd_.Close())
        return static_cast<int>(::GetLastError());
    const std::wstring target = PathIn(folder_, name);
    // Write-through: the name is not given before the data is on the disk.
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    // Without MOVEFILE_REPLACE_EXISTING the move fails where anything has the name: a file that took it since the
    // caller looked stays. With it, a file or a link is replaced by the name itself, never written through.
    if (replace)
        flags |= MOVEFILE_REPLACE_EXISTING;
    if (!::MoveFileExW(temporaryPath_.c_str(), target.c_str(), flags))
        return static_cast<int>(::GetLastError());
    published_ = true;
    return 0;
}

std::vector<std::string> RemoveStaleTemporaries(FolderHandle folder,
                                                const std::function<bool(const std::string&)>& keep)
{
    // Nothing here can prove that a file named like a temporary was made by us and not by a user, so nothing is
    // removed: a run killed part-way may leave one behind, and the names of such files are told.
    std::vector<std::string> unproved;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((folder->path + L"\\.tarnwick-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return unproved;
    do {
        const std::string name = NarrowText(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsTemporaryName(name) && !keep(name))
            unproved.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return unproved;
}

} // namespace tarnwick
