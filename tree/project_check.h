#pragma once

#include "tree/tree_builder.h"

#include <string>
#include <vector>

namespace tarnwick {

// One thing wrong with a project, or likely to surprise its users.
struct ProjectProblem {
    std::string file; // the project or component file it concerns
    size_t line = 0;  // 1-based; 0 where no line can be told
    std::string what;
};

// Reads the project at projectPath as an open does, but goes on past every problem and
// returns them all, file by file in the project's order: component files that cannot be
// read, sources that do not exist or lead outside the project folder (through a link or
// a ".." in their path), parts that name no component, reference names used twice,
// components reached again through their own parts, a tree over the node limit, and the
// turns of the format that make a file say something else than it seems to (an entry
// without its "= value", an unclosed quote, a quoted category, an unquoted value cut at
// a '.'). A component file listed again is checked once. Throws Error only when the
// project file itself cannot be read.
std::vector<ProjectProblem> CheckProject(const std::string& projectPath, const TreeLimits& limits = {});

} // namespace tarnwick
