#include "platform/letter_case_resolver.h"

#include "platform/file_system.h"

namespace tarnwick {


namespace {

bool IsLevelSeparator(char ch) { return ch == '\\' || ch == '/'; }

// How much of path names where it starts rather than a level below (a drive, a share, the long form's prefix); none for
// a relative path. Its letter case is the user's to choose.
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
    // The system finds a file in any letter case; each level is taken as the folder above it stores it, so that the
    // copy names its targets as the disk does. A folder's sources share its levels: they are resolved once.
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
        // A stored name of another length would be another name (a short name's long one): the level is kept as
        // written.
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

} // namespace tarnwick
