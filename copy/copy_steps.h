#pragma once

#include "tree/component_tree.h"

#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>

namespace tarnwick {

// What the copy does for one checked node.
struct CopyStep {
    NodeId node;
    std::string source;
    std::string targetFolder;
    std::string target;
    bool inside; // false: the target would lie outside the chosen folder
};

// Decides once per target folder whether files may go there: not when its text leads
// out of the chosen folder, nor when a symlink on its way does.
class TargetGuard {
public:
    explicit TargetGuard(const std::string& chosenFolder);
    bool Inside(const std::string& targetFolder);

private:
    std::filesystem::path chosenLexical_;
    std::filesystem::path chosenReal_;
    std::unordered_map<std::string, bool> verdicts_;
};

// Calls visit for every checked node that has a payload, in pre-order, with where its
// file goes: below chosenFolder at its folder relative to the project folder.
void ForEachCopyStep(const ComponentTree& tree, const std::string& chosenFolder,
                     const std::function<void(const CopyStep&)>& visit);

} // namespace tarnwick
