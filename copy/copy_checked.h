#pragma once

#include "reader/log_sink.h"
#include "tree/component_tree.h"

#include <string>

namespace tarnwick {

struct CopySummary {
    size_t copied = 0;
    size_t failed = 0;  // the source or the target could not be read or written
    size_t refused = 0; // the target would lie outside the chosen folder
};

// The chosen folder with one separator appended, whatever it ends with.
std::string DestinationText(const std::string& chosenFolder);

// Copies the file of every checked node that has a payload below chosenFolder, at its
// path relative to the project folder (taken from the first node's path), in pre-order,
// logging "Copy <source> to <target>" or "Error in coping <source> TO <target>" per node.
// Targets are replaced whole or not at all, and nothing is written outside chosenFolder.
CopySummary CopyCheckedFiles(const ComponentTree& tree, const std::string& chosenFolder, const LogSink& log);

} // namespace tarnwick
