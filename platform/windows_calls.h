#pragma once

// Helpers the Windows parts of the copy share; Windows only.

#include "platform/file_system.h"

#include <string>
#include <windows.h>

namespace tarnwick {

// The wide path of name in folder.
std::wstring PathIn(FolderHandle folder, const std::string& name);

// The status of the file open as handle. 0 or GetLastError's code.
int StatusOfHandle(HANDLE handle, FileStatus& info);

// What CreateFileW takes for "let others read, write, rename and remove it".
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The path of the file open as handle, every link resolved and with the long-path prefix; empty when it cannot be told.
std::wstring FinalPathOf(HANDLE handle);

// The real path of an open file or folder, without the \\?\ prefix; empty when unknown.
std::string RealPathOfHandle(HANDLE handle);

// The 64-bit count a FILETIME holds, and back.
inline uint64_t FromFileTime(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
inline FILETIME ToFileTime(uint64_t time)
{
    return {static_cast<DWORD>(time & 0xFFFFFFFFu), static_cast<DWORD>(time >> 32)};
}

} // namespace tarnwick
