#include "platform/letter_case_resolver.h"

#include "platform/file_system.h"
#include "platform/text_encoding.h"

namespace tarnwick {

namespace {

bool Exists(const std::string& path)
{
    FileStatus info{};
    return StatusOfLink(path, info) == 0;
}

} // namespace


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
        // Folders met once are known to be there for the rest of the run: a project whose sources are all missing would
        // otherwise look at every folder above each one. An assumed folder may be named through links too: then it is
        // told by its place, looked for only where a level is missing.
        const bool knownFolder =
            !last && (knownFolders_.count(next) > 0 ||
                      (!assumedPlaces_.empty() && !Exists(next) && assumedPlaces_.count(RealPlace(next)) > 0));
        if (!level.empty() && level != "." && level != ".." && !knownFolder && !Exists(next)) {
            // A project written on Windows names its files in Windows-1252, where a zip or a checkout here may have
            // stored them under their UTF-8 names.
            const std::string asText = DisplayText(level);
            if (asText != level && Exists(found + asText)) {
                next = found + asText;
            } else {
                const std::string wanted = CapitalName(level);
                const std::string wantedText = CapitalName(asText);
                const std::string* match = nullptr;
                int matches = 0;
                for (const std::string& name : Listing(found))
                    if ((name.size() == wanted.size() && CapitalName(name) == wanted) ||
                        (name.size() == wantedText.size() && CapitalName(name) == wantedText)) {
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

} // namespace tarnwick
