#pragma once

#include "cli/ordered_output.h"
#include "cli/selection_clicks.h"
#include "tree/component_tree.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tarnwick {

// The project at projectPath opened, with its "Parsing" lines logged to output, and the
// clicks applied; nothing, with the reason among output's messages, when it cannot be
// opened or a click names no node.
std::optional<ComponentTree> OpenSelected(const std::string& projectPath, const std::vector<Click>& clicks,
                                          OrderedOutput& output);

// The same for a command that writes: its "Parsing" lines go to output, or with dryRun to err, as a dry run's standard
// output is read by scripts, a line a file.
std::optional<ComponentTree> OpenSelectedFor(bool dryRun, const std::string& projectPath,
                                             const std::vector<Click>& clicks, OrderedOutput& output,
                                             std::ostream& err);

} // namespace tarnwick
