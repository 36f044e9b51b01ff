#include "platform/file_system.h"

#include "platform/windows_calls.h"

#include <memory>

namespace tarnwick {

namespace {

// Set as the code of a level that is a junction or a symbolic link.
constexpr int kThroughLink = 4395; // ERROR_REPARSE_POINT_ENCOUNTERED

// The folder at path itself, never what a junction or a symbolic link there leads to. Shared for reading and writing
// but not for deleting: while it is held, nobody can rename, remove or replace it, so it stays the folder it was when
// it was checked.
UniqueHandle OpenLevel(const std::wstring& path, DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT)
{
    return UniqueHandle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
}

// 0 when handle is a plain folder; kThroughLink for a link, else the system's code.
int CheckFolder(HANDLE handle)
{
    FileStatus info;
    if (const int error = StatusOfHandle(handle, info); error != 0)
        return error;
    if ((info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return kThroughLink;
    return (info.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : kErrorNotAFolder;
}

bool IsLevelSeparator(char ch) { return ch == '\\' || ch == '/'; }

} // namespace

DestinationRoot::DestinationRoot(const std::string& chosenFolder)
{
    // The chosen folder itself may be reached through links: the user named it. Below it, the walk starts from its real
    // path, so that no link on the way to it is met again.
    const std::wstring chosen = WidePath(chosenFolder);
    UniqueHandle handle = OpenLevel(chosen, 0);
    if (!handle) {
        openError_ = static_cast<int>(::GetLastError());
        return;
    }
    if (const int error = CheckFolder(handle.get()); error != 0) {
        openError_ = error;
        return;
    }
    // Wine cannot tell the final path of a folder whose path is long; the path as named serves there, held open as the
    // root is.
    std::wstring real = FinalPathOf(handle.get());
    if (real.empty())
        real = chosen;
    while (!real.empty() && real.back() == L'\\')
        real.pop_back(); // a drive's root
    root_ = UniqueFolder(std::make_unique<OpenFolder>(OpenFolder{std::move(handle), std::move(real)}));
}

DestinationRoot::Folder DestinationRoot::Open(std::string_view relative, bool create,
                                              std::vector<std::string>* made) const
{
    Folder folder;
    if (!root_) {
        folder.error = openError_;
        return folder;
    }
    return WalkLevels(relative, create, made);
}

DestinationRoot::Folder DestinationRoot::WalkLevels(std::string_view relative, bool create,
                                                    std::vector<std::string>* made) const
{
    // Each level is held until the next one is open, so none on the way can be swapped for a link between the look at
    // it and the step below it.
    Folder folder;
    std::wstring path = root_.get()->path;
    UniqueHandle current = OpenLevel(path);
    if (!current) {
        folder.error = static_cast<int>(::GetLastError());
        return folder;
    }
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = start;
        while (end < relative.size() && !IsLevelSeparator(relative[end]))
            ++end;
        const std::string_view name = relative.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        path += L'\\';
        path += WideText(name);
        UniqueHandle next = OpenLevel(path);
        if (!next && IsNotFound(static_cast<int>(::GetLastError())) && create) {
            if (::CreateDirectoryW(path.c_str(), nullptr)) {
                if (made != nullptr)
                    made->emplace_back(relative.substr(0, end));
            } else if (::GetLastError() != ERROR_ALREADY_EXISTS) {
                // Why the folder could not be made, not that it is still missing.
                folder.error = static_cast<int>(::GetLastError());
                return folder;
            }
            next = OpenLevel(path);
        }
        if (!next) {
            folder.error = static_cast<int>(::GetLastError());
            return folder;
        }
        if (const int error = CheckFolder(next.get()); error != 0) {
            folder.error = error;
            folder.throughLink = error == kThroughLink;
            return folder;
        }
        current = std::move(next);
    }
    folder.fd = UniqueFolder(std::make_unique<OpenFolder>(OpenFolder{std::move(current), std::move(path)}));
    return folder;
}

} // namespace tarnwick
