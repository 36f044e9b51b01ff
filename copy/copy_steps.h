#pragma once

#include "platform/file_system.h"
#include "tree/component_tree.h"

#include <functional>
#include <optional>
#include <string>

namespace tarnwick {

// What the copy does for one checked node.
struct CopyStep {
    NodeId node;
    std::string source;
    std::string targetFolder;   // as the log shows it: the destination text and the rest
    std::string target;         // targetFolder followed by fileName
    std::string relativeFolder; // below the chosen folder, lexically normal, "" for itself
    std::string fileName;
    bool inside; // false: the target's text leads out of the chosen folder
    // An earlier step's target differs only in letter case: the same file where the destination ignores case.
    bool targetMetInOtherCase = false;
    // An earlier step has this very target (a part of two components); its file is counted at the first.
    bool targetMetBefore = false;
    size_t foldedTarget = 0; // a hash of the target's place below the chosen folder, letter case folded
};

// The chosen folder with one separator appended, whatever it ends with.
std::string DestinationText(const std::string& chosenFolder);

// Where step's file goes below the chosen folder, lexically normal.
std::string PlaceBelowDestination(const CopyStep& step);

// Below chosenFolder at its folder relative to the project folder, which is projectFolderLength bytes long.
CopyStep MakeCopyStep(NodeId node, std::string source, const std::string& chosenFolder, size_t projectFolderLength);

// A node's source as found on disk.
struct FoundSource {
    FileStatus info{}; // following a link, as copying a file does
    int error = 0;     // the system's code of the look, 0 when found
    // Found in other letter case than written: the step its path as found leads to, so that one folder on disk stays
    // one in the chosen folder.
    std::optional<CopyStep> found;
    // With found, where the system ignoring case found it as written, and found names it as the disk stores it.
    bool foundAsWritten = false;
};

// When missing, a file that differs only in letter case, through resolve. Where the system ignores case, the source
// as the disk names it, which the target takes.
FoundSource FindSource(const CopyStep& walked, const std::function<std::string(const std::string&)>& resolve,
                       const std::string& chosenFolder, size_t projectFolderLength);

// As taken from the tree's first node.
size_t ProjectFolderLength(const ComponentTree& tree);

// Every checked node with a payload, in pre-order, with where its file goes (below chosenFolder at its folder relative
// to the project folder) and whether an earlier target is the same or differs only in letter case.
void ForEachCopyStep(const ComponentTree& tree, const std::string& chosenFolder,
                     const std::function<void(const CopyStep&)>& visit);

// The nodes ForEachCopyStep would visit.
size_t CountCopySteps(const ComponentTree& tree);

} // namespace tarnwick
