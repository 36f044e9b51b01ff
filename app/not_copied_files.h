#pragma once

#include "copy/planned_copy.h"
#include "app/log_lines.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarnwick {

// The files a copy did not copy, kept to be listed after it. A copy of a tree whose
// sources are nearly all gone leaves hundreds of thousands, so each is kept in a few
// bytes: its source as a log keeps its lines, against the ones before; its target only
// where it is not the one the walk gives that source below the chosen folder; its reason
// as a number among the reasons met.
class NotCopiedFiles {
public:
    // For a copy below chosenFolder of a project whose folder is projectFolderLength
    // bytes long (see ProjectFolderLength).
    NotCopiedFiles(std::string chosenFolder, size_t projectFolderLength);

    void Add(const PlannedCopy& file);
    size_t Size() const { return facts_.size(); }
    bool Empty() const { return facts_.empty(); }
    // Every file added, in order, as it was added.
    std::vector<PlannedCopy> Files() const;

private:
    std::string chosenFolder_;
    size_t projectFolderLength_;
    LogLines sources_;
    // Per file: its reason's place in reasons_, then whether the reason is the target's
    // and whether its target was met before, then its outcome.
    std::vector<uint32_t> facts_;
    std::vector<std::string> reasons_;
    std::unordered_map<std::string, uint32_t> reasonPlaces_;
    // By position: the files whose texts cannot be told from the source alone (a target
    // found in other letter case, a line break in a name), whole.
    std::unordered_map<size_t, PlannedCopy> apart_;
};

} // namespace tarnwick
