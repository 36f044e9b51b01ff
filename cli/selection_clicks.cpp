/*
 * Turns the selection options into a list of clicks, then plays that list on a tree. Reading needs
 * no tree, so a file that cannot be read is reported before a project is opened. Order matters, as
 * a later click works on what the earlier ones left.
 */
#include "cli/selection_clicks.h"

#include "reader/error.h"
#include "tree/check_propagation.h"
#include "tree/node_paths.h"

namespace tarnwick {

std::vector<Click> ReadClicks(const std::vector<SelectionOption>& selection)
{
    std::vector<Click> clicks;
    for (const SelectionOption& option : selection) {
        if (option.kind != SelectionOption::Kind::ChecksFrom) {
            clicks.push_back({option.value, option.kind == SelectionOption::Kind::Check, nullptr});
            continue;
        }
        SavedSelection saved;
        try {
            saved = ReadSelectionFile(option.value);
        } catch (const Error& error) {
            throw UsageError(error.what());
        }
        // Such a selection stays one click and is matched against the tree later; node keeps the
        // file's name for the message about an unmatched line.
        if (saved.relative) {
            clicks.push_back({option.value, true, std::make_shared<const SavedSelection>(std::move(saved))});
            continue;
        }
        for (std::string& node : saved.lines)
            clicks.push_back({std::move(node), true, nullptr});
    }
    return clicks;
}

std::optional<std::string> ApplyClicks(ComponentTree& tree, const std::vector<Click>& clicks)
{
    if (clicks.empty())
        return std::nullopt;
    // Built once for all clicks: it depends on parents and texts, not on which boxes are checked.
    NodeIndex index(tree);
    for (const Click& click : clicks) {
        if (click.saved) {
            const AppliedSelection applied = AddSelection(tree, *click.saved);
            if (!applied.unmatched.empty())
                return applied.unmatched.front() + " (line " + std::to_string(applied.unmatchedLines.front()) + " of " +
                       click.node + ")";
            continue;
        }
        const std::vector<NodeId>& nodes = index.Find(click.node);
        if (nodes.empty())
            return click.node;
        // The state is read just before each flip, so a node that already has the wanted state,
        // perhaps through an earlier flip, is not turned back.
        for (NodeId node : nodes)
            if (tree.IsChecked(node) != click.check)
                MouseFlip(tree, node);
    }
    return std::nullopt;
}

} // namespace tarnwick
