#include "reader/paths.h"

#include "platform/file_system.h"
#include "reader/ascii_text.h"
#include "reader/text_encoding.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char ch)
{
#ifdef _WIN32
    return ch == '\\' || ch == '/' || ch == ':';
#else
    return ch == '/';
#endif
}

size_t LastSeparator(std::string_view path)
{
    for (size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1]))
            return i - 1;
    return std::string_view::npos;
}

#ifndef _WIN32
bool Exists(const std::string& path)
{
    FileStatus info{};
    return StatusOfLink(path, info) == 0;
}
#endif

} // namespace

std::string ExtractFilePath(std::string_view path)
{
    const size_t last = LastSeparator(path);
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::string ExtractFileName(std::string_view path)
{
    const size_t last = LastSeparator(path);
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string ToPathText(std::string_view fileText)
{
#ifdef _WIN32
    // The core's paths are UTF-8 here, and the system names files in Unicode: a name is
    // the text its bytes stand for, whatever code page the system has.
    std::string result = DisplayText(fileText);
    // Backslashes are already this platform's; a slash means the same to the system.
    for (char& ch : result)
        if (ch == '/')
            ch = '\\';
#else
    std::string result(fileText);
    for (char& ch : result)
        ch = SlashForBackslash(ch);
#endif
    return result;
}

const std::vector<std::string>& CaseInsensitiveResolver::Listing(const std::string& folder)
{
    auto [it, inserted] = listings_.try_emplace(folder);
    if (inserted) {
        it->second = NamesIn(folder);
        if (const auto assumed = assumedEntries_.find(folder); assumed != assumedEntries_.end())
            for (const std::string& name : assumed->second)
                if (std::find(it->second.begin(), it->second.end(), name) == it->second.end())
                    it->second.push_back(name);
    }
    return it->second;
}

namespace {

// Where path is or would be: the real path of the nearest folder on its way that exists,
// and the rest as written; so that two paths through links to one place are told alike.
std::string RealPlace(const std::string& path)
{
    fs::path existing = FileSystemPath(path).lexically_normal();
    fs::path rest;
    std::string real;
    while (existing.has_relative_path() && (real = RealPath(PathText(existing))).empty()) {
        rest = rest.empty() ? existing.filename() : existing.filename() / rest;
        existing = existing.parent_path();
    }
    if (real.empty())
        real = PathText(existing);
    return rest.empty() ? real : PathText(FileSystemPath(real) / rest);
}

} // namespace

void CaseInsensitiveResolver::AssumeFolder(const std::string& folder)
{
    std::string known = folder;
    while (known.size() > 1 && known.back() == '/')
        known.pop_back();
    assumedPlaces_.insert(RealPlace(known));
    // Listed in its folder too, so that a name that differs from it only in letter case is
    // as ambiguous before the folder is made as after.
    const size_t slash = known.rfind('/');
    if (slash != std::string::npos && slash + 1 < known.size()) {
        const std::string parent = known.substr(0, slash + 1);
        const std::string name = known.substr(slash + 1);
        assumedEntries_[parent].push_back(name);
        if (const auto listed = listings_.find(parent);
            listed != listings_.end() &&
            std::find(listed->second.begin(), listed->second.end(), name) == listed->second.end())
            listed->second.push_back(name);
    }
    knownFolders_.insert(std::move(known));
}

#ifdef _WIN32

namespace {

bool IsLevelSeparator(char ch) { return ch == '\\' || ch == '/'; }

// How much of path names where it starts rather than a level below (a drive, a share, the
// long form's prefix); none for a relative path. Its letter case is the user's to choose.
size_t RootLength(const std::string& path)
{
    const auto skipLevels = [&path](size_t at, int levels) {
        for (; levels > 0 && at < path.size(); --levels) {
            while (at < path.size() && !IsLevelSeparator(path[at]))
                ++at;
            if (at < path.size())
                ++at;
        }
        return at;
    };
    if (path.size() >= 2 && IsLevelSeparator(path[0]) && IsLevelSeparator(path[1])) {
        if (path.compare(2, 6, "?\\UNC\\") == 0)
            return skipLevels(8, 2);
        if (path.compare(2, 2, "?\\") == 0 || path.compare(2, 2, ".\\") == 0)
            return skipLevels(4, 1);
        return skipLevels(2, 2);
    }
    if (path.size() >= 2 && path[1] == ':')
        return path.size() >= 3 && IsLevelSeparator(path[2]) ? 3 : 2;
    return !path.empty() && IsLevelSeparator(path[0]) ? 1 : 0;
}

} // namespace

const std::string* CaseInsensitiveResolver::StoredName(const std::string& folder, const std::string& name)
{
    auto [it, inserted] = storedNames_.try_emplace(folder);
    if (inserted)
        for (const std::string& stored : Listing(folder))
            it->second.emplace(CapitalName(stored), stored);
    const auto found = it->second.find(CapitalName(name));
    return found == it->second.end() ? nullptr : &found->second;
}

std::string CaseInsensitiveResolver::Resolve(const std::string& path)
{
    // The system finds a file in any letter case; each level is taken as the folder
    // above it stores it, so that the copy names its targets as the disk does. A folder's
    // sources share its levels: they are resolved once.
    const size_t root = RootLength(path);
    size_t levelStart = root;
    std::string found = path.substr(0, root);
    size_t folderEnd = path.size();
    while (folderEnd > root && !IsLevelSeparator(path[folderEnd - 1]))
        --folderEnd;
    const std::string folder = path.substr(0, folderEnd);
    if (folderEnd > root)
        if (const auto known = resolvedFolders_.find(folder); known != resolvedFolders_.end()) {
            found = known->second;
            levelStart = folderEnd;
        }
    while (levelStart <= path.size()) {
        if (levelStart == folderEnd && folderEnd > root)
            resolvedFolders_.emplace(folder, found);
        size_t levelEnd = levelStart;
        while (levelEnd < path.size() && !IsLevelSeparator(path[levelEnd]))
            ++levelEnd;
        const std::string level = path.substr(levelStart, levelEnd - levelStart);
        const bool last = levelEnd >= path.size();
        std::string next = found + level;
        // A stored name of another length would be another name (a short name's long
        // one): the level is kept as written.
        if (!level.empty() && level != "." && level != ".." && level.find_first_of("*?") == std::string::npos)
            if (const std::string* stored = StoredName(found, level); stored != nullptr && stored->size() == level.size())
                next = found + *stored;
        if (last)
            return next;
        found = next + path[levelEnd];
        levelStart = levelEnd + 1;
    }
    return path;
}

#else

std::string CaseInsensitiveResolver::Resolve(const std::string& path)
{
    if (Exists(path))
        return path;
    // Walk the levels from the start; "found" always ends in a separator or is empty.
    std::string found;
    size_t levelStart = 0;
    while (levelStart <= path.size()) {
        size_t levelEnd = levelStart;
        while (levelEnd < path.size() && path[levelEnd] != '/')
            ++levelEnd;
        const std::string level = path.substr(levelStart, levelEnd - levelStart);
        const bool last = levelEnd >= path.size();
        std::string next = found + level;
        // Folders met once are known to be there for the rest of the run: a project whose
        // sources are all missing would otherwise look at every folder above each one.
        // An assumed folder may be named through links too: then it is told by its place,
        // looked for only where a level is missing.
        const bool knownFolder =
            !last && (knownFolders_.count(next) > 0 ||
                      (!assumedPlaces_.empty() && !Exists(next) && assumedPlaces_.count(RealPlace(next)) > 0));
        if (!level.empty() && level != "." && level != ".." && !knownFolder && !Exists(next)) {
            // A project written on Windows names its files in Windows-1252, where a zip or
            // a checkout here may have stored them under their UTF-8 names.
            const std::string asText = DisplayText(level);
            if (asText != level && Exists(found + asText)) {
                next = found + asText;
            } else {
                const std::string wanted = UpperCase(level);
                const std::string wantedText = UpperCase(asText);
                const std::string* match = nullptr;
                int matches = 0;
                for (const std::string& name : Listing(found))
                    if ((name.size() == wanted.size() && UpperCase(name) == wanted) ||
                        (name.size() == wantedText.size() && UpperCase(name) == wantedText)) {
                        match = &name;
                        ++matches;
                    }
                if (matches != 1)
                    return path;
                next = found + *match;
            }
        }
        if (last)
            return next;
        knownFolders_.insert(next);
        found = next + '/';
        levelStart = levelEnd + 1;
    }
    return path;
}

#endif

bool RealPathInside(const std::string& path, const std::string& folder)
{
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == kPathSeparator || folder.back() == kPathSeparator;
}

OutsideSourceCheck::OutsideSourceCheck(const std::string& projectFolder) : projectReal_(RealPath(projectFolder)) {}

const std::string& OutsideSourceCheck::RealFolder(const std::string& folder)
{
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
