/*
 * Gives the POSIX answers for paths and for opening streams. TextualPath settles "." and ".." by
 * text before the system sees a path, and IsSpecialFile, OpenStreamForReading and RealPath go
 * through it.
 */
#include "platform/file_system.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// Whether path has a level that is "." or "..". Asked for every file a copy looks at.
bool HasDotLevel(std::string_view path)
{
    // Only a dot that starts a level can count. "a/../b" is found at its first dot, while "a/..b"
    // and "a/b.c" have no such level.
    for (size_t dot = path.find('.'); dot != std::string_view::npos; dot = path.find('.', dot + 1)) {
        if (dot > 0 && path[dot - 1] != '/')
            continue;
        const size_t end = dot + 1 < path.size() && path[dot + 1] == '.' ? dot + 2 : dot + 1;
        if (end == path.size() || path[end] == '/')
            return true;
    }
    return false;
}

} // namespace

std::string TextualPath(const std::string& path)
{
    // Other paths come back byte for byte, so "a//b" keeps both slashes.
    if (!HasDotLevel(path))
        return path;
    std::string normal = fs::path(path).lexically_normal().string();
    return normal.empty() ? std::string(".") : normal;
}

std::string AbsolutePath(const std::string& path) { return fs::absolute(path).string(); }

bool IsSpecialFile(const std::string& path)
{
    std::error_code ec;
    const auto type = fs::status(TextualPath(path), ec).type();
    // A status that fails counts as not special.
    return !ec && type != fs::file_type::regular && type != fs::file_type::directory;
}

std::FILE* OpenStreamForReading(const std::string& path) { return std::fopen(TextualPath(path).c_str(), "rb"); }

std::FILE* CreateStreamForWriting(const std::string& path) { return std::fopen(path.c_str(), "wbx"); }

std::string SystemLevelNames(const std::string& relative) { return relative; }

// Raises ASCII letters only. UTF-8 bytes of other letters stay as they are and the length never
// changes.
std::string CapitalName(const std::string& name)
{
    std::string capitals = name;
    for (char& ch : capitals)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return capitals;
}

int ProcessId() { return static_cast<int>(::getpid()); }

std::string RealPath(const std::string& path)
{
    // Given a null buffer, realpath allocates the result with malloc, so free must release it.
    std::unique_ptr<char, decltype(&std::free)> real(
        ::realpath(path.empty() ? "." : TextualPath(path).c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

} // namespace tarnwick
