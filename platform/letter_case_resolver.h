#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarnwick {

// Where path is or would be: the real path of the nearest folder on its way that exists, and the rest as written; so
// that two paths through links to one place are told alike.
std::string RealPlace(const std::string& path);

// Finds files named with the wrong letter case, as projects written on case-blind systems often do. The listings it
// reads are kept, so one resolver serves a whole run.
class CaseInsensitiveResolver {
public:
    // path itself when it exists; otherwise the path found by matching each missing level case-insensitively against
    // its folder, taking a level only when exactly one entry matches; path itself again when no such path is found. A
    // level that is not valid UTF-8 is looked for as the text it stands for in UTF-8 too, where it is missing as its
    // bytes. On Windows, which finds a file in any letter case itself: path with each level below its root named as its
    // folder stores it.
    std::string Resolve(const std::string& path);

    // Takes folder, which may not exist yet, as a folder that is there: a run that makes it resolves paths through it
    // the same before and after.
    void AssumeFolder(const std::string& folder);

private:
    const std::vector<std::string>& Listing(const std::string& folder);
#ifdef _WIN32
    // The name folder stores name under, in any letter case; null when it has none.
    const std::string* StoredName(const std::string& folder, const std::string& name);
    std::map<std::string, std::unordered_map<std::string, std::string>> storedNames_; // by capitals
    std::unordered_map<std::string, std::string> resolvedFolders_; // as written, as stored
#endif

    std::map<std::string, std::vector<std::string>> listings_;
    std::unordered_set<std::string> knownFolders_;
    std::map<std::string, std::vector<std::string>> assumedEntries_; // by folder, ending in a separator
    std::unordered_set<std::string> assumedPlaces_;                  // assumed folders, by where they would be
};

} // namespace tarnwick
