/*
 * Opens a project and applies the clicks to its tree. A reader Error or an unmatched click becomes
 * a message and an empty result, so a caller needs only to return its status.
 */
#include "cli/open_selected.h"

#include "reader/error.h"
#include "reader/paths.h"
#include "tree/tree_builder.h"

namespace tarnwick {

std::optional<ComponentTree> OpenSelected(const std::string& projectPath, const std::vector<Click>& clicks,
                                          OrderedOutput& output)
{
    tCIFFiles CIFFiles;
    std::optional<ComponentTree> tree;
    try {
        tree = OpenProject(AbsolutePath(projectPath), CIFFiles, [&](std::string_view line) { output.Log(line); });
    } catch (const Error& error) {
        output.Message(error.what());
        return std::nullopt;
    }
    // Clicks before the unmatched one have already changed the tree; it is dropped here, so no
    // half-applied selection gets out.
    if (const auto unmatched = ApplyClicks(*tree, clicks)) {
        output.Message("no node is named " + *unmatched);
        return std::nullopt;
    }
    return tree;
}

std::optional<ComponentTree> OpenSelectedFor(bool dryRun, const std::string& projectPath,
                                             const std::vector<Click>& clicks, OrderedOutput& output, std::ostream& err)
{
    if (!dryRun)
        return OpenSelected(projectPath, clicks, output);
    // openLog flushes when it goes out of scope, so the parsing lines and any failure message
    // reach err before the caller prints its plan.
    OrderedOutput openLog(err, err);
    return OpenSelected(projectPath, clicks, openLog);
}

} // namespace tarnwick
