#pragma once

#include "cli/line_writer.h"
#include "tree/component_tree.h"

namespace tarnwick {

// One line per node in pre-order: two spaces per depth, "[x] " or "[ ] ", the text, a
// TAB and the payload path, their control bytes written as %XX (see AppendVisible).
void PrintTree(const ComponentTree& tree, LineWriter& writer);

// The selection as a file of today's form holds it (see selection_file.h), which
// --checks-from reads back to the same states.
void PrintCheckedPaths(const ComponentTree& tree, LineWriter& writer);

// The tree as JSON: the top-level node objects with text, path, checked and children.
// Texts and paths are written as AppendJsonString reads their bytes.
void PrintJson(const ComponentTree& tree, LineWriter& writer);

} // namespace tarnwick
