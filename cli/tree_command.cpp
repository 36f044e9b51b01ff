#include "cli/commands.h"
#include "cli/line_writer.h"
#include "cli/open_selected.h"
#include "cli/tree_output.h"

namespace tarnwick {

int RunTree(const Command& command, std::ostream& out, std::ostream& err)
{
    const std::vector<Click> clicks = ReadClicks(command.selection);
    // The tree owns stdout; the "Parsing" log and any error go to stderr.
    OrderedOutput log(err, err);
    std::optional<ComponentTree> tree = OpenSelected(command.project, clicks, log);
    log.Flush();
    if (!tree)
        return 2;
    LineWriter writer(out);
    if (command.format == TreeFormat::Json)
        PrintJson(*tree, writer);
    else if (command.format == TreeFormat::CheckedPaths)
        PrintCheckedPaths(*tree, writer);
    else
        PrintTree(*tree, writer);
    return 0;
}

} // namespace tarnwick
