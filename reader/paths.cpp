/*
 * Splits path text at its last separator, turns project text into platform paths, and tells
 * whether a source's real path leaves the project folder. LeadsOutside draws on the rest: it
 * resolves the source, through a folder cache kept per object where it can, then asks
 * RealPathInside. A real path that comes back empty makes the answer false.
 */
#include "reader/paths.h"

#include "platform/file_system.h"
#include "platform/text_encoding.h"

namespace tarnwick {

namespace {

size_t LastSeparator(std::string_view path)
{
    for (size_t i = path.size(); i > 0; --i)
        if (IsPathSeparator(path[i - 1]))
            return i - 1;
    return std::string_view::npos;
}

} // namespace

std::string ExtractFilePath(std::string_view path)
{
    const size_t last = LastSeparator(path);
    // The separator stays with the folder: "src/a.c" gives "src/" here and "a.c" from
    // ExtractFileName.
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::string ExtractFileName(std::string_view path)
{
    const size_t last = LastSeparator(path);
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string ToPathText(std::string_view fileText)
{
    // On Windows the core's paths are UTF-8 and the system names files in Unicode: a name is the text its bytes stand
    // for, whatever the system's code page. A slash means the same to it as a backslash.
    std::string result = kWindowsNaming ? DisplayText(fileText) : std::string(fileText);
    for (char& ch : result)
        if (ch == '\\' || ch == '/')
            ch = kPathSeparator;
    return result;
}

bool RealPathInside(const std::string& path, const std::string& folder)
{
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    // A shared prefix is not enough: /a/bc is not inside /a/b, as "c" follows the prefix. folder
    // must not be empty, since back() reads its last character.
    return path.size() == folder.size() || path[folder.size()] == kPathSeparator || folder.back() == kPathSeparator;
}

OutsideSourceCheck::OutsideSourceCheck(const std::string& projectFolder) : projectReal_(RealPath(projectFolder)) {}

const std::string& OutsideSourceCheck::RealFolder(const std::string& folder)
{
    // An empty result is cached too, so a folder that failed once is not tried again.
    auto [it, inserted] = realFolders_.try_emplace(folder);
    if (inserted)
        it->second = RealPath(folder);
    return it->second;
}

bool OutsideSourceCheck::LeadsOutside(const std::string& source)
{
    if (projectReal_.empty())
        return false;
    FileStatus info{};
    if (StatusOfLink(source, info) != 0)
        return false;
    const bool link = IsSymbolicLink(info);
    std::string real;
    // Only a link is resolved whole; for other sources the folder's cached real path plus the name
    // will do.
    if (link) {
        real = RealPath(source);
        if (real.empty())
            return false;
    } else {
        const std::string& folder = RealFolder(ExtractFilePath(source));
        if (folder.empty())
            return false;
        real = folder + kPathSeparator + ExtractFileName(source);
    }
    return !RealPathInside(real, projectReal_);
}

} // namespace tarnwick
