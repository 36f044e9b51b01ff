#pragma once

#include "reader/cif_record.h"
#include "reader/log_sink.h"
#include "tree/component_tree.h"

#include <functional>
#include <string>

namespace tarnwick {

// The most nodes one project's tree may hold; an open that would pass it fails.
inline constexpr size_t kMaxTreeNodes = 5'000'000;

struct TreeLimits {
    size_t maxNodes = kMaxTreeNodes;
};

// Told of a component met again on its own path down, by its position in CIFFiles: once, when it is first met so.
using CycleSink = std::function<void(size_t component)>;

// Builds the tree of a loaded and linked project: the project node, one subtree per component whose category is not
// MODULEPART, and below each component its files and its parts' subtrees; a part that names no component is left out.
// A component met again on its own path down gets its node but nothing below it, with one log line and a call of
// onCycle. Throws Error when the tree would pass the limit. The project node comes out expanded.
ComponentTree BuildTree(const tCIFFiles& CIFFiles, const std::string& projectPath, const LogSink& log,
                        const TreeLimits& limits = {}, const CycleSink& onCycle = {});

// Loads projectPath into CIFFiles and builds its tree; throws Error if a file cannot be opened or the tree is too big.
ComponentTree OpenProject(const std::string& projectPath, tCIFFiles& CIFFiles, const LogSink& log,
                          const TreeLimits& limits = {});

} // namespace tarnwick
