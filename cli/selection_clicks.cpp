#include "cli/selection_clicks.h"

#include "reader/error.h"
#include "tree/check_propagation.h"
#include "tree/node_paths.h"
#include "tree/selection_file.h"

namespace tarnwick {

std::vector<Click> ReadClicks(const std::vector<SelectionOption>& selection)
{
    std::vector<Click> clicks;
    for (const SelectionOption& option : selection) {
        if (option.kind != SelectionOption::Kind::ChecksFrom) {
            clicks.push_back({option.value, option.kind == SelectionOption::Kind::Check});
            continue;
        }
        std::vector<std::string> nodes;
        try {
            nodes = ReadSelectionFile(option.value);
        } catch (const Error& error) {
            throw UsageError(error.what());
        }
        for (std::string& node : nodes)
            clicks.push_back({std::move(node), true});
    }
    return clicks;
}

std::optional<std::string> ApplyClicks(ComponentTree& tree, const std::vector<Click>& clicks)
{
    if (clicks.empty())
        return std::nullopt;
    NodeIndex index(tree);
    for (const Click& click : clicks) {
        const std::vector<NodeId>& nodes = index.Find(click.node);
        if (nodes.empty())
            return click.node;
        for (NodeId node : nodes)
            if (tree.IsChecked(node) != click.check)
                MouseFlip(tree, node);
    }
    return std::nullopt;
}

} // namespace tarnwick
