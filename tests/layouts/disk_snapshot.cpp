/*
 * Reads the root and the elsewhere folder from disk into a map of entry states, and finds which
 * places a source path passes through on its way to its file. Both results take their keys from
 * PlaceKeys::KeyOf, so a key from one can be looked up in the other. The snapshot records links as
 * links, while SourceWays follows them. Each reads the disk at the moment of the call, so a state
 * from before a change has to be taken before it.
 */
#include "disk_snapshot.h"

#include <cctype>
#include <deque>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace tarnwick::layouts {

namespace fs = std::filesystem;

namespace {

// How many links one way may take before it is taken for a loop, as the system does.
constexpr int kMaxLinks = 40;

std::string Upper(std::string text)
{
    // toupper is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the cast to unsigned char.
    for (char& ch : text)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

// path below folder, with slashes; nothing when it is not below it.
std::optional<std::string> Below(const fs::path& path, const fs::path& folder)
{
    if (folder.empty())
        return std::nullopt;
    const fs::path relative = path.lexically_relative(folder);
    // With folder /t/r, the path /t/out/x becomes ../out/x and is refused. Comparing the whole
    // first element still lets in a name such as "..x".
    if (relative.empty() || *relative.begin() == "..")
        return std::nullopt;
    return relative == "." ? std::string() : relative.generic_string();
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A file that is empty or cannot be opened inserts nothing, and both give an empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

EntryState StateOf(const fs::directory_entry& entry, const std::string& shown)
{
    EntryState state;
    state.shown = shown;
    struct stat info {};
    // lstat looks at a link itself, not at its target. When it fails, the state goes back with
    // only shown filled in.
    if (::lstat(entry.path().c_str(), &info) != 0)
        return state;
    state.identity = info.st_ino;
    if (S_ISDIR(info.st_mode)) {
        state.type = EntryState::Type::Folder;
    } else if (S_ISREG(info.st_mode)) {
        state.type = EntryState::Type::File;
        state.content = ReadBytes(entry.path());
    } else if (S_ISLNK(info.st_mode)) {
        state.type = EntryState::Type::Symlink;
        std::error_code ec;
        state.link = fs::read_symlink(entry.path(), ec).string();
    }
    // Pipes and devices get here with an identity but unread, since reading one could block or
    // never end.
    return state;
}

void SnapshotFolder(const fs::path& folder, const std::string& shownFolder, const PlaceKeys& keys, Snapshot& snapshot)
{
    if (folder.empty())
        return;
    // The iterator below does not list folder itself, so it gets its own entry. The dereference
    // needs folder to be one of the two that keys knows, as KeyOf gives nothing for other places.
    snapshot[*keys.KeyOf(folder)] = StateOf(fs::directory_entry(folder), shownFolder);
    // By default the iterator does not enter linked folders, so a link back up the tree cannot
    // make it go round.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        snapshot[*keys.KeyOf(entry.path())] =
            StateOf(entry, shownFolder + "/" + entry.path().lexically_relative(folder).generic_string());
}

// The one entry of folder whose name is name in other letter case, as the copy finds a
// source written so; empty when there is none or more than one.
std::string FoundInOtherCase(const fs::path& folder, const std::string& name)
{
    std::string found;
    std::error_code ec;
    // With ec a failure ends the loop instead of throwing, so an unreadable folder counts as
    // having no match.
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        const std::string listed = entry->path().filename().string();
        if (Upper(listed) != Upper(name))
            continue;
        if (!found.empty())
            return {};
        found = listed;
    }
    return found;
}

// Every level of path's way, links followed as the system follows them, by key.
void AddWay(const std::string& source, const PlaceKeys& keys, std::map<std::string, std::string>& ways)
{
    const fs::path normal = fs::path(source).lexically_normal();
    std::deque<std::string> levels;
    for (const fs::path& level : normal.relative_path())
        levels.push_back(level.string());
    fs::path here = normal.root_path(); // has no link in it: each one met is replaced by where it leads
    for (int links = 0; !levels.empty() && links <= kMaxLinks;) {
        const std::string name = levels.front();
        levels.pop_front();
        // A path ending in a slash has an empty last element.
        if (name.empty() || name == ".")
            continue;
        // Since here has no link in it, its parent by text is also its parent on disk.
        if (name == "..") {
            here = here.parent_path();
            continue;
        }
        fs::path next = here / name;
        struct stat info {};
        // A level missing under its written name gets a second try in other letter case. If that
        // fails too, the way ends here and the levels already entered stay.
        if (::lstat(next.c_str(), &info) != 0) {
            const std::string other = FoundInOtherCase(here, name);
            if (other.empty() || ::lstat((here / other).c_str(), &info) != 0)
                return;
            next = here / other;
        }
        // A level outside both folders has no key and is walked through unrecorded. emplace keeps
        // the first source for a key, so a folder shared by several sources names the earliest.
        if (const std::optional<std::string> key = keys.KeyOf(next))
            ways.emplace(*key, source);
        if (!S_ISLNK(info.st_mode)) {
            here = next;
            continue;
        }
        ++links;
        std::error_code ec;
        const fs::path text = fs::read_symlink(next, ec);
        if (ec)
            return;
        // A relative text goes on from here, which is still the folder holding the link.
        if (text.is_absolute())
            here = text.root_path();
        std::vector<std::string> linked;
        for (const fs::path& level : text.relative_path())
            linked.push_back(level.string());
        // The link's levels go before those still to walk: with x.c left and the text "../b", the
        // queue becomes "..", "b", "x.c".
        levels.insert(levels.begin(), linked.begin(), linked.end());
    }
}

} // namespace

// With a root of /t/r that ignores case, /t/r/Core/x.c gives "R/CORE/X.C" and /t/r itself gives
// "R". The root is tried first, so a path below both folders gets an R key.
std::optional<std::string> PlaceKeys::KeyOf(const fs::path& path) const
{
    const fs::path normal = path.lexically_normal();
    for (const bool elsewhere : {false, true}) {
        const std::optional<std::string> below = Below(normal, elsewhere ? folders_.elsewhere : folders_.root);
        if (!below)
            continue;
        const bool ignoresCase = elsewhere ? elsewhere_.ignoresCase : root_.ignoresCase;
        const std::string rest = ignoresCase ? Upper(*below) : *below;
        return (elsewhere ? "D" : "R") + (rest.empty() ? std::string() : "/" + rest);
    }
    return std::nullopt;
}

bool PlaceKeys::StableIdentities(const std::string& key) const
{
    // Reads the key's first letter, so key must not be empty.
    return key.front() == 'D' ? elsewhere_.stableIdentities : root_.stableIdentities;
}

std::string PlaceKeys::Shown(std::string text) const
{
    std::vector<std::pair<std::string, const char*>> names = {{folders_.root.string(), "$R"},
                                                              {folders_.elsewhere.string(), "$D"}};
    // The longer first, should one folder's path begin with the other's.
    if (names[1].first.size() > names[0].first.size())
        std::swap(names[0], names[1]);
    for (const auto& [folder, name] : names) {
        // An empty string is found at every position, so replacing it would insert the name
        // without end.
        if (folder.empty())
            continue;
        for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
            text.replace(at, folder.size(), name);
    }
    return text;
}

Snapshot TakeSnapshot(const PlaceKeys& keys)
{
    Snapshot snapshot;
    SnapshotFolder(keys.Folders().root, "$R", keys, snapshot);
    SnapshotFolder(keys.Folders().elsewhere, "$D", keys, snapshot);
    return snapshot;
}

bool SameEntry(const EntryState& before, const EntryState& after, bool compareIdentity)
{
    // Comparing identities tells a file replaced by another with the same bytes from one left
    // alone. Folders are exempt, and shown plays no part.
    return before.type == after.type && before.content == after.content && before.link == after.link &&
           (!compareIdentity || before.type == EntryState::Type::Folder || before.identity == after.identity);
}

std::string Describe(const EntryState& entry)
{
    switch (entry.type) {
    case EntryState::Type::Folder:
        return "a folder";
    case EntryState::Type::File:
        return "a file of " + std::to_string(entry.content.size()) + " bytes";
    case EntryState::Type::Symlink:
        return "a link to " + entry.link;
    case EntryState::Type::Other:
        break;
    }
    return "something neither file, folder nor link";
}

std::map<std::string, std::string> SourceWays(const std::vector<std::string>& sources, const PlaceKeys& keys)
{
    std::map<std::string, std::string> ways;
    for (const std::string& source : sources)
        AddWay(source, keys, ways);
    return ways;
}

} // namespace tarnwick::layouts
