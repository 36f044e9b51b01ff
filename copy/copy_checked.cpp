#include "copy/copy_checked.h"

#include "copy/file_copy.h"
#include "reader/paths.h"

#include <filesystem>
#include <system_error>
#include <unordered_map>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// Whether path, with its ".." resolved, lies inside folder (or is folder itself).
bool LiesInside(const fs::path& path, const fs::path& folder)
{
    const fs::path relative = path.lexically_relative(folder);
    if (relative.empty())
        return false;
    const auto first = relative.begin();
    return first == relative.end() || *first != "..";
}

// Decides once per target folder whether files may go there, and makes it. A folder is
// refused when its text leads out of the chosen folder, or when a symlink on its way
// does; nothing is created for a refused folder.
class TargetFolders {
public:
    explicit TargetFolders(const std::string& chosenFolder)
        : chosenLexical_(fs::path(chosenFolder).lexically_normal())
    {
        std::error_code ec;
        chosenReal_ = fs::weakly_canonical(chosenFolder, ec);
        if (ec)
            chosenReal_ = chosenLexical_;
    }

    bool Allowed(const std::string& targetFolder)
    {
        auto [it, inserted] = verdicts_.try_emplace(targetFolder, false);
        if (!inserted)
            return it->second;
        const fs::path lexical = fs::path(targetFolder).lexically_normal();
        if (!LiesInside(lexical, chosenLexical_))
            return false;
        std::error_code ec;
        const fs::path real = fs::weakly_canonical(lexical, ec);
        if (ec || !LiesInside(real, chosenReal_))
            return false;
        // A folder that cannot be made shows up as a failed copy.
        fs::create_directories(lexical, ec);
        it->second = true;
        return true;
    }

private:
    fs::path chosenLexical_;
    fs::path chosenReal_;
    std::unordered_map<std::string, bool> verdicts_;
};

} // namespace

std::string DestinationText(const std::string& chosenFolder) { return chosenFolder + "/"; }

CopySummary CopyCheckedFiles(const ComponentTree& tree, const std::string& chosenFolder, const LogSink& log)
{
    CopySummary summary;
    const NodeId first = tree.GetFirstNode();
    if (first == kNoNode)
        return summary;
    const std::string destination = DestinationText(chosenFolder);
    const size_t projectFolderLength = ExtractFilePath(tree.Path(first)).size();
    TargetFolders folders(chosenFolder);
    CaseInsensitiveResolver resolver;

    tree.ForEachPreOrder([&](NodeId node) {
        if (!tree.IsChecked(node) || !tree.HasPayload(node))
            return;
        const std::string source = tree.Path(node);
        const std::string nodeFolder = ExtractFilePath(source);
        // The leading characters are cut, not compared: a node from elsewhere lands
        // wherever the rest of its folder leads.
        const std::string relativeFolder =
            nodeFolder.size() > projectFolderLength ? nodeFolder.substr(projectFolderLength) : std::string();
        const std::string fileName = ExtractFileName(source);
        const std::string target = destination + relativeFolder + fileName;

        if (fileName == ".." || !folders.Allowed(destination + relativeFolder)) {
            ++summary.refused;
            log("Error in coping " + source + " TO " + target);
            return;
        }
        FileCopyResult result = CopyOneFile(source, target);
        if (result == FileCopyResult::SourceMissing) {
            // Written with other letter case than the file has, perhaps.
            const std::string found = resolver.Resolve(source);
            if (found != source)
                result = CopyOneFile(found, target);
        }
        if (result == FileCopyResult::Failed || result == FileCopyResult::SourceMissing) {
            ++summary.failed;
            log("Error in coping " + source + " TO " + target);
            return;
        }
        ++summary.copied;
        log("Copy " + source + " to " + target);
    });
    return summary;
}

} // namespace tarnwick
