#include "platform/file_system.h"
#include "platform/windows_calls.h"

#include <shellapi.h>
#include <windows.h>

namespace tarnwick {

namespace {

// The path without its \\?\ prefix, which the shell does not take.
std::wstring ShellPath(FolderHandle folder, const std::string& name)
{
    std::wstring path = PathIn(folder, name);
    if (path.rfind(LR"(\\?\UNC\)", 0) == 0)
        return L"\\" + path.substr(7);
    if (path.rfind(LR"(\\?\)", 0) == 0)
        return path.substr(4);
    return path;
}

} // namespace

// The shell empties into the Recycle Bin on fixed drives only: elsewhere it would delete for good, without a word.
bool HasTrashAt(FolderHandle folder, const std::string& name)
{
    if (ForcedFileSystemFallbacks().noTrash)
        return false;
    const std::wstring path = ShellPath(folder, name);
    wchar_t volume[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(path.c_str(), volume, MAX_PATH))
        return false;
    return ::GetDriveTypeW(volume) == DRIVE_FIXED;
}

int MoveToTrashAt(FolderHandle folder, const std::string& name)
{
    std::wstring from = ShellPath(folder, name);
    if (from.size() >= MAX_PATH)
        return ERROR_FILENAME_EXCED_RANGE; // the shell's operations take no longer path
    from.push_back(L'\0');                 // the list of files ends with an empty one
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    const int result = ::SHFileOperationW(&operation);
    if (result != 0)
        return result;
    return operation.fAnyOperationsAborted ? ERROR_CANCELLED : 0;
}

int DeleteFileAt(FolderHandle folder, const std::string& name)
{
    return ::DeleteFileW(PathIn(folder, name).c_str()) ? 0 : static_cast<int>(::GetLastError());
}

int RemoveEmptyFolderAt(FolderHandle folder, const std::string& name)
{
    return ::RemoveDirectoryW(PathIn(folder, name).c_str()) ? 0 : static_cast<int>(::GetLastError());
}

} // namespace tarnwick
