#pragma once

#include "tree/component_tree.h"

#include <string>
#include <vector>

namespace tarnwick {

enum class PlannedAction {
    New,       // nothing at the target yet
    Overwrite, // the target exists and differs
    Same,      // the target already holds identical content
    Missing,   // no source file
    Refused,   // the target would lie outside the chosen folder
};

struct PlannedCopy {
    PlannedAction action;
    std::string source;
    std::string target;
};

// What copying below chosenFolder would do for each checked node, writing nothing.
std::vector<PlannedCopy> PlanCopy(const ComponentTree& tree, const std::string& chosenFolder);

const char* ActionName(PlannedAction action);

} // namespace tarnwick
