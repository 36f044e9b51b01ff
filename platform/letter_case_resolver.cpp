/*
 * Keeps what the resolver knows of folders: their listings, read once each, and folders assumed to
 * exist before they are made. AssumeFolder and Listing work together so that an assumed name ends
 * up in its parent's listing whichever is called first.
 */
#include "platform/letter_case_resolver.h"

#include "platform/file_system.h"

#include <algorithm>
#include <filesystem>

namespace tarnwick {

namespace fs = std::filesystem;

const std::vector<std::string>& CaseInsensitiveResolver::Listing(const std::string& folder)
{
    auto [it, inserted] = listings_.try_emplace(folder);
    if (inserted) {
        it->second = NamesIn(folder);
        // Adds names assumed before this first listing; AssumeFolder adds later ones itself. A
        // duplicate would count as two matches and make a name look ambiguous.
        if (const auto assumed = assumedEntries_.find(folder); assumed != assumedEntries_.end())
            for (const std::string& name : assumed->second)
                if (std::find(it->second.begin(), it->second.end(), name) == it->second.end())
                    it->second.push_back(name);
    }
    return it->second;
}

std::string RealPlace(const std::string& path)
{
    fs::path existing = FileSystemPath(path).lexically_normal();
    fs::path rest;
    std::string real;
    // Moves missing levels from existing to rest until a real path is found. If "/a/link" leads to
    // "/b" and "x" is missing, "/a/link/x/y" becomes "/b/x/y".
    while (existing.has_relative_path() && (real = RealPath(PathText(existing))).empty()) {
        rest = rest.empty() ? existing.filename() : existing.filename() / rest;
        existing = existing.parent_path();
    }
    if (real.empty())
        real = PathText(existing);
    return rest.empty() ? real : PathText(FileSystemPath(real) / rest);
}

void CaseInsensitiveResolver::AssumeFolder(const std::string& folder)
{
    std::string known = folder;
    while (known.size() > 1 && known.back() == '/')
        known.pop_back();
    assumedPlaces_.insert(RealPlace(known));
    // Listed in its folder too, so that a name that differs from it only in letter case is as ambiguous before the
    // folder is made as after.
    const size_t slash = known.rfind('/');
    // "src/gen" is entered as "gen" under "src/"; a name without a slash, or "/" alone, has no
    // parent to enter.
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

} // namespace tarnwick
