#pragma once

#include "copy/mirror.h"
#include "copy/outcome_counts.h"
#include "copy/planned_copy.h"
#include "reader/log_sink.h"
#include "tree/component_tree.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// What is told of each of CopySummary::leftovers.
constexpr const char* kUnprovedLeftover =
    "looks like a file a stopped copy left behind, which this file system cannot prove, so it stays";

struct CopySummary {
    // In the dry run's words: New, Overwrite and Outside for a file written, Same for one up to date, Kept, Missing,
    // Refused or Failed for one not written. A file reached through several nodes counts once, at its first.
    OutcomeCounts counts;
    bool cancelled = false;
    // Files in folders written to that look like a killed run's leftovers but cannot be proved so, and stay; by path
    // below DEST.
    std::vector<std::string> leftovers;
    // About the record of what copies wrote here: why it could not all be read, or written.
    std::vector<std::string> recordProblems;
};

struct CopyProgress {
    size_t filesDone = 0;
    size_t filesTotal = 0;
    uint64_t bytesDone = 0;
    uint64_t bytesTotal = 0;
    std::string_view source; // the file being copied
};

struct CopyOptions {
    // Refuse sources whose real path leads outside the project folder, for projects from untrusted hands.
    bool refuseOutsideSources = false;
    // Leave a target newer than its source as it is (Kept): it may hold edits made there.
    bool keepNewerTargets = false;
    // Nonzero stops the copy between files or within one, leaving nothing partial.
    const std::atomic<int>* stop = nullptr;
    // Why a node's file was not copied, right after its "Error in coping" line, on the calling thread. file is the one
    // the reason is about: the target where its side failed (its folder, its place, writing it), else the source.
    std::function<void(std::string_view file, std::string_view reason)> reason;
    // Each file not copied, failed or refused, as the dry run would tell it, right after its reason, on the calling
    // thread; so that a window can list them apart from the log.
    std::function<void(const PlannedCopy& file)> notCopied;
    // As files start and finish and as a large one goes, on the calling thread. Setting it costs a walk of the tree
    // first, for the number of files.
    std::function<void(const CopyProgress&)> progress;
    // Whether progress tells the bytes to copy in all: that costs a look at every source before the first file, a
    // third of a copy that finds everything up to date.
    bool countBytes = false;
    // What becomes of the files an earlier copy wrote that are no longer checked. Either way the copy records what it
    // wrote, in the chosen folder.
    MirrorMode mirror = MirrorMode::Off;
    // Files copied at once; 0 lets the copy choose. The log keeps the walk's order whatever this is.
    unsigned parallelFiles = 0;
};

// Copies the file of every checked node with a payload below chosenFolder, at its path relative to the project folder
// (taken from the first node's path), in pre-order, logging "Copy <source> to <target>" or "Error in coping <source>
// TO <target>" per node, or for a target kept by keepNewerTargets, "Kept <target>: <why>". Every folder and file is
// written below chosenFolder without following a symbolic link; a target appears only complete, and is replaced only
// when its size or modification time differ from the source's. Then, as options.mirror asks, the files an earlier
// copy recorded that are no longer checked go, each logged "Removed <target> to the trash", "Deleted <target>", "Kept
// <target>: <why>" or "Error in removing <target>"; and the record takes what this copy wrote.
CopySummary CopyCheckedFiles(const ComponentTree& tree, const std::string& chosenFolder, const LogSink& log,
                             const CopyOptions& options = {});

} // namespace tarnwick
