#include "copy/source_checks.h"

#include "reader/paths.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace tarnwick {

namespace {

// The real path, "" when there is none.
std::string RealPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.empty() ? "." : path.c_str(), nullptr),
                                                      &std::free);
    return real ? std::string(real.get()) : std::string();
}

} // namespace

bool RealPathInside(const std::string& path, const std::string& folder)
{
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

ProjectSources::ProjectSources(const ComponentTree& tree, const std::string& chosenFolder)
{
    const NodeId first = tree.GetFirstNode();
    if (first == kNoNode)
        return;
    const std::string projectReal = RealPath(ExtractFilePath(tree.Path(first)));
    const std::string chosenReal = RealPath(chosenFolder);
    if (projectReal.empty() || chosenReal.empty() || chosenReal == projectReal ||
        !RealPathInside(chosenReal, projectReal))
        return;
    tree.ForEachPreOrder([&](NodeId node) {
        struct stat info {};
        if (tree.HasPayload(node) && ::stat(tree.Path(node).c_str(), &info) == 0)
            sources_.insert({info.st_dev, info.st_ino});
    });
}

bool ProjectSources::Contains(const struct stat& file) const
{
    return !sources_.empty() && sources_.count({file.st_dev, file.st_ino}) > 0;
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
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0)
        return false;
    std::string real;
    if (S_ISLNK(info.st_mode)) {
        real = RealPath(source);
        if (real.empty())
            return false;
    } else {
        const std::string& folder = RealFolder(ExtractFilePath(source));
        if (folder.empty())
            return false;
        real = folder + "/" + ExtractFileName(source);
    }
    return !RealPathInside(real, projectReal_);
}

} // namespace tarnwick
