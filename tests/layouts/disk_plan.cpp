/*
 * Models what two folder trees, the root and the one elsewhere, hold, without looking at the disk.
 * Each entry goes through Record into known_, and byKey_ maps its key to its index there, so every
 * lookup by place compares names as that tree's file system does. Link targets are worked out from
 * the recorded text alone. MakeParents adds folders from the top down, so calling it before Add
 * keeps parents ahead of their contents in what Entries returns.
 */
#include "disk_plan.h"

#include <cctype>
#include <filesystem>

namespace tarnwick::layouts {

namespace {

// How many links in a row a look follows before it takes the way for a loop.
constexpr int kMaxHops = 16;

std::string Upper(std::string text)
{
    for (char& ch : text)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

} // namespace

std::string OtherCase(const std::string& name)
{
    std::string other = name;
    bool hadCapital = false;
    for (char& ch : other) {
        hadCapital = hadCapital || std::isupper(static_cast<unsigned char>(ch));
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    // "Core.cif" ends here as "core.cif". Without a capital the lowering changed nothing, so
    // "core.cif" goes on to become "Core.cif".
    if (hadCapital)
        return other;
    for (char& ch : other)
        if (std::isalpha(static_cast<unsigned char>(ch))) {
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            break;
        }
    return other;
}

std::string DiskPlan::Key(const Place& place) const
{
    const bool ignoresCase = place.elsewhere ? elsewhereIgnoresCase_ : rootIgnoresCase_;
    // The prefix keeps equal paths in the two trees apart. Only the key is folded: where the root
    // ignores case, Core/x.c has the key "R:CORE/X.C" while its entry keeps its spelling.
    return (place.elsewhere ? "D:" : "R:") + (ignoresCase ? Upper(place.path) : place.path);
}

// The pointer leads into known_, so a later Note or Add may leave it dangling.
const DiskEntry* DiskPlan::At(const Place& place) const
{
    const auto found = byKey_.find(Key(place));
    return found == byKey_.end() ? nullptr : &known_[found->second];
}

DiskPlan::Kind DiskPlan::KindAt(const Place& place) const
{
    // The empty path is the tree's own folder, which counts as there without an entry.
    if (place.path.empty())
        return Kind::Folder;
    const DiskEntry* entry = At(place);
    if (entry == nullptr)
        return Kind::Nothing;
    switch (entry->kind) {
    case DiskEntry::Kind::Folder:
        return Kind::Folder;
    case DiskEntry::Kind::File:
    case DiskEntry::Kind::HardLink:
        return Kind::File;
    case DiskEntry::Kind::Symlink:
        return Kind::Link;
    }
    return Kind::Nothing;
}

void DiskPlan::Record(const DiskEntry& entry, bool made)
{
    // The size before push_back is the new entry's index. Recording a key again turns lookups to
    // the newer entry, while the older one stays in known_.
    byKey_[Key(entry.place)] = known_.size();
    known_.push_back(entry);
    made_.push_back(made);
}

bool DiskPlan::MakeParents(const Place& place)
{
    // Nothing is added until the walk up has ended, so a false return leaves the plan unchanged.
    // For a/b/c.c in an empty plan, missing holds a/b and then a, and the reverse loop adds a
    // first.
    std::vector<Place> missing;
    for (Place level = ParentOf(place); !level.path.empty(); level = ParentOf(level)) {
        const Kind kind = KindAt(level);
        if (kind == Kind::Folder)
            break;
        if (kind != Kind::Nothing)
            return false;
        missing.push_back(level);
    }
    for (auto level = missing.rbegin(); level != missing.rend(); ++level)
        Add(DiskEntry::Folder(*level));
    return true;
}

std::optional<Place> DiskPlan::Follow(const DiskEntry& link) const
{
    if (link.link.rfind("$R/", 0) == 0)
        return Place{false, link.link.substr(3)};
    if (link.link.rfind("$D/", 0) == 0)
        return Place{true, link.link.substr(3)};
    const std::string folder = ParentOf(link.place).path;
    // A relative text counts from the folder holding the link: "../c" in a link at a/b gives
    // a/../c, which is c.
    std::string normal = (std::filesystem::path(folder) / link.link).lexically_normal().generic_string();
    if (normal.rfind("..", 0) == 0)
        return std::nullopt;
    // A normalized "sub/" keeps its slash, and its key would then miss the entry recorded as sub.
    while (!normal.empty() && normal.back() == '/')
        normal.pop_back();
    return Place{link.place.elsewhere, normal == "." ? std::string() : normal};
}

std::optional<Place> DiskPlan::FolderBehind(const Place& place) const
{
    Place here = place;
    for (int hop = 0; hop < kMaxHops; ++hop) {
        switch (KindAt(here)) {
        case Kind::Folder:
            return here;
        case Kind::Link:
            // KindAt has just answered Link, so At finds an entry here and cannot give null.
            if (const std::optional<Place> next = Follow(*At(here))) {
                here = *next;
                continue;
            }
            return std::nullopt;
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

const DiskEntry* DiskPlan::FileBehind(const Place& place) const
{
    Place here = place;
    for (int hop = 0; hop < kMaxHops; ++hop) {
        const DiskEntry* entry = At(here);
        if (entry == nullptr || entry->kind == DiskEntry::Kind::Folder)
            return nullptr;
        if (entry->kind == DiskEntry::Kind::File)
            return entry;
        // A hard link's text is already a path within its own tree, so it is taken as it stands
        // rather than through Follow.
        if (entry->kind == DiskEntry::Kind::HardLink) {
            here = {entry->place.elsewhere, entry->link};
            continue;
        }
        const std::optional<Place> next = Follow(*entry);
        if (!next)
            return nullptr;
        here = *next;
    }
    return nullptr;
}

std::vector<const DiskEntry*> DiskPlan::Files(bool elsewhere) const
{
    std::vector<const DiskEntry*> files;
    for (const DiskEntry& entry : known_)
        if (entry.kind == DiskEntry::Kind::File && entry.place.elsewhere == elsewhere)
            files.push_back(&entry);
    return files;
}

std::vector<DiskEntry> DiskPlan::Entries() const
{
    std::vector<DiskEntry> entries;
    // made_ runs parallel to known_, so noted entries drop out and the rest keep their order.
    for (size_t i = 0; i < known_.size(); ++i)
        if (made_[i])
            entries.push_back(known_[i]);
    return entries;
}

} // namespace tarnwick::layouts
