#include "copy/project_sources.h"

#include "reader/ascii_text.h"
#include "reader/paths.h"

#include <filesystem>
#include <vector>

namespace tarnwick {

namespace {

namespace fs = std::filesystem;

// A longer chain of links is a loop, as the system takes it.
constexpr int kMaxLinks = 40;

std::string Joined(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && (folder.back() == kPathSeparator || folder.back() == '/'))
        return folder + name;
    return folder + kPathSeparator + name;
}

// The path as the system reads it: absolute, with "." and ".." levels resolved by its text, as every look at a source
// takes it.
std::string AsRead(const std::string& path)
{
    // Most paths of a project are absolute and normal already, and are taken as they are.
    std::string absolute = AbsolutePath(path);
    const bool plain = absolute.find("/.") == std::string::npos && absolute.find("//") == std::string::npos &&
                       absolute.find('\\') == std::string::npos;
    return plain ? absolute : PathText(FileSystemPath(absolute).lexically_normal());
}

} // namespace

std::string FoldedPath(const std::string& path)
{
    std::string folded = UpperCase(path);
    for (char& ch : folded)
        if (ch == '/')
            ch = kPathSeparator;
    return folded;
}

void ProjectSources::Note(const std::string& realPath, const FileStatus& own)
{
    identities_.insert(IdentityOf(own));
    foldedPaths_.insert(FoldedPath(realPath));
}

// The real path of path, found level by level as the system follows it, noting every link met on the way; empty where a
// level is missing or the links loop.
std::string ProjectSources::RealPathNoting(const std::string& path, int linksFollowed, FileStatus* found)
{
    const fs::path whole = FileSystemPath(path);
    return Step(RealFolderNoting(PathText(whole.parent_path()), linksFollowed), PathText(whole.filename()),
                linksFollowed, found);
}

// The same for a folder, remembered: each level is looked at once however many sources lie below it.
std::string ProjectSources::RealFolderNoting(const std::string& folder, int linksFollowed)
{
    std::vector<fs::path> levels; // from folder up to the nearest one known
    std::string known;
    for (fs::path at = FileSystemPath(folder);; at = at.parent_path()) {
        const std::string text = PathText(at);
        if (const auto found = realFolders_.find(text); found != realFolders_.end()) {
            known = found->second;
            break;
        }
        if (!at.has_relative_path()) {
            known = text; // the root, real as it stands
            break;
        }
        levels.push_back(at);
    }
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        known = Step(known, PathText(level->filename()), linksFollowed);
        realFolders_[PathText(*level)] = known;
        if (!known.empty())
            realFolders_.emplace(known, known);
    }
    return known;
}

// The real path of name in the real folder, noting a link met there; found, when given, gets the status of what the
// path leads to.
std::string ProjectSources::Step(const std::string& folder, const std::string& name, int linksFollowed,
                                 FileStatus* found)
{
    if (folder.empty() || name.empty() || name == ".")
        return folder;
    if (name == "..")
        return PathText(FileSystemPath(folder).parent_path());
    const std::string entry = Joined(folder, name);
    FileStatus own{};
    if (StatusOfLink(entry, own) != 0)
        return {};
    if (!IsSymbolicLink(own)) {
        if (found != nullptr)
            *found = own;
        return entry;
    }
    Note(entry, own);
    std::error_code ec;
    const fs::path target = fs::read_symlink(FileSystemPath(entry), ec);
    if (ec || linksFollowed >= kMaxLinks)
        return {};
    const std::string next = target.is_absolute() ? PathText(target) : Joined(folder, PathText(target));
    return RealPathNoting(next, linksFollowed + 1, found);
}

void ProjectSources::Gather()
{
    tree_.ForEachPreOrder([&](NodeId node) {
        if (!tree_.HasPayload(node))
            return;
        const std::string& written = tree_.Path(node);
        FileStatus info{};
        std::string real = RealPathNoting(AsRead(written), 0, &info);
        if (real.empty()) {
            // Not found as written: perhaps in other letter case.
            const std::string found = resolve_(written);
            if (found != written)
                real = RealPathNoting(AsRead(found), 0, &info);
        }
        if (!real.empty())
            Note(real, info);
    });
}

bool ProjectSources::Holds(const std::string& realPath, const FileIdentity& identity)
{
    std::call_once(gathered_, [this] { Gather(); });
    return identities_.count(identity) > 0 || foldedPaths_.count(FoldedPath(realPath)) > 0;
}

} // namespace tarnwick
