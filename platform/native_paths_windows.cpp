#include "platform/file_system.h"
#include "platform/windows_calls.h"

#include "platform/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

namespace tarnwick {

std::wstring WideText(std::string_view text)
{
    // A project's names are UTF-8 where their bytes are valid UTF-8 and Windows-1252 byte by byte elsewhere, whatever
    // code page the system has; every other text of the core is UTF-8, which the same rule leaves as it is.
    const std::string utf8 = DisplayText(text);
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

std::string NarrowText(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    std::string narrow(
        static_cast<size_t>(::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), static_cast<int>(narrow.size()), nullptr,
                          nullptr);
    return narrow;
}

bool NarrowTextExactly(std::wstring_view text, std::string& narrow)
{
    narrow = NarrowText(text);
    // Only a lone half of a surrogate pair, which a name may hold but UTF-8 cannot, comes back as another character.
    return WideText(narrow) == text;
}

namespace {

// GetFullPathNameW's answer for path: absolute, with "/" turned into "\\" and the "." and ".." levels resolved. The
// wide call has no length limit of its own.
std::wstring FullPath(const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return path;
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

} // namespace

std::wstring WidePath(const std::string& path)
{
    std::wstring wide = WideText(path.empty() ? std::string_view(".") : std::string_view(path));
    if (wide.rfind(L"\\\\?\\", 0) == 0)
        return wide;
    // Behind the prefix the system takes the path exactly as given, so it must be complete and clean before it goes
    // there.
    wide = FullPath(wide);
    if (wide.rfind(L"\\\\.\\", 0) == 0)
        return wide; // a device, which takes no prefix
    if (wide.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + wide.substr(2); // a share: \\server\share\...
    return L"\\\\?\\" + wide;
}

std::string SystemLevelNames(const std::string& relative)
{
    // Resolved below a folder of no meaning: GetFullPathNameW works on the text alone.
    const std::wstring root = L"C:\\t\\";
    const std::wstring full = FullPath(root + WideText(relative));
    if (full.rfind(root, 0) != 0)
        return relative;
    std::string named;
    if (!NarrowTextExactly(std::wstring_view(full).substr(root.size()), named))
        return relative;
    // A separator at the end is the system's to drop, not the text's.
    if (!relative.empty() && (relative.back() == '\\' || relative.back() == '/') && !named.empty() &&
        named.back() != '\\')
        named.push_back('\\');
    return named;
}

std::string AbsolutePath(const std::string& path) { return path.empty() ? path : NarrowText(FullPath(WideText(path))); }

bool IsSpecialFile(const std::string& path)
{
    const std::wstring wide = WidePath(path);
    if (wide.rfind(L"\\\\.\\", 0) == 0)
        return true; // CON, NUL, a pipe: the system's devices
    const HANDLE file =
        ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false; // the open that follows says why
    const DWORD type = ::GetFileType(file);
    ::CloseHandle(file);
    return type != FILE_TYPE_DISK;
}

std::FILE* OpenStreamForReading(const std::string& path) { return ::_wfopen(WidePath(path).c_str(), L"rb"); }

std::FILE* CreateStreamForWriting(const std::string& path)
{
    // CREATE_NEW rather than fopen's "x", which not every C runtime of Windows knows.
    const HANDLE file = ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST
                : error == ERROR_ACCESS_DENIED                              ? EACCES
                                                                            : ENOENT;
        return nullptr;
    }
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (descriptor == -1) {
        ::CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = ::_fdopen(descriptor, "wb");
    if (stream == nullptr)
        ::_close(descriptor);
    return stream;
}

std::wstring FinalPathOf(void* handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length > 0 && length < path.size()) {
            path.resize(length);
            return path;
        }
        // Too small: the answer is the size needed, or (from some versions) a failure that says there is more.
        if (length == 0 && ::GetLastError() != ERROR_MORE_DATA && ::GetLastError() != ERROR_NOT_ENOUGH_MEMORY)
            return {};
        path.resize(std::max<size_t>(length + 1, 32768));
    }
    return {};
}

std::string RealPath(const std::string& path)
{
    const HANDLE file = ::CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string real = RealPathOfHandle(file);
    ::CloseHandle(file);
    return real;
}

std::string RealPathOfHandle(void* handle)
{
    std::wstring real = FinalPathOf(handle);
    if (real.empty())
        return {};
    // The answer carries the \\?\ prefix, which no path from a project has.
    if (real.rfind(L"\\\\?\\UNC\\", 0) == 0)
        real = L"\\\\" + real.substr(8);
    else if (real.rfind(L"\\\\?\\", 0) == 0)
        real.erase(0, 4);
    return NarrowText(real);
}

int ProcessId() { return ::_getpid(); }

} // namespace tarnwick
