#include "copy/copy_checked.h"

#include "copy/copy_steps.h"
#include "copy/file_copy.h"
#include "reader/paths.h"

#include <filesystem>
#include <system_error>
#include <unordered_set>

namespace tarnwick {

namespace fs = std::filesystem;

std::string DestinationText(const std::string& chosenFolder) { return chosenFolder + "/"; }

CopySummary CopyCheckedFiles(const ComponentTree& tree, const std::string& chosenFolder, const LogSink& log)
{
    CopySummary summary;
    CaseInsensitiveResolver resolver;
    std::unordered_set<std::string> madeFolders;

    ForEachCopyStep(tree, chosenFolder, [&](const CopyStep& step) {
        if (!step.inside) {
            ++summary.refused;
            log("Error in coping " + step.source + " TO " + step.target);
            return;
        }
        if (madeFolders.insert(step.targetFolder).second) {
            // A folder that cannot be made shows up as a failed copy.
            std::error_code ec;
            fs::create_directories(step.targetFolder, ec);
        }
        FileCopyResult result = CopyOneFile(step.source, step.target);
        if (result == FileCopyResult::SourceMissing) {
            // Written with other letter case than the file has, perhaps.
            const std::string found = resolver.Resolve(step.source);
            if (found != step.source)
                result = CopyOneFile(found, step.target);
        }
        if (result == FileCopyResult::Failed || result == FileCopyResult::SourceMissing) {
            ++summary.failed;
            log("Error in coping " + step.source + " TO " + step.target);
            return;
        }
        ++summary.copied;
        log("Copy " + step.source + " to " + step.target);
    });
    return summary;
}

} // namespace tarnwick
