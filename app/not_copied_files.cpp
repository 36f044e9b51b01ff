/*
 * Packs each file added into one number and one line of text, and rebuilds the files from them on
 * request. Add checks that the target can be worked out from the source, and Files repeats the
 * same calculation, so both need the folder and length given at construction. facts_ and sources_
 * grow in step, and a file's position in them is also its key in apart_.
 */
#include "app/not_copied_files.h"

#include "copy/copy_steps.h"
#include "tree/component_tree.h"

namespace tarnwick {

namespace {

// From the lowest bit: four for the action, one for each flag, the rest for the reason's place.
// Place 2 with atTarget set and action 3 gives 128 + 16 + 3 = 147.
constexpr uint32_t kActionBits = 4;
constexpr uint32_t kAtTarget = 1u << kActionBits;
constexpr uint32_t kMetBefore = 1u << (kActionBits + 1);
constexpr uint32_t kReasonShift = kActionBits + 2;

} // namespace

NotCopiedFiles::NotCopiedFiles(std::string chosenFolder, size_t projectFolderLength)
    : chosenFolder_(std::move(chosenFolder)), projectFolderLength_(projectFolderLength)
{
}

void NotCopiedFiles::Add(const PlannedCopy& file)
{
    const bool breaksLines = file.source.find('\n') != std::string::npos;
    const bool derivable =
        !breaksLines && MakeCopyStep(kNoNode, file.source, chosenFolder_, projectFolderLength_).target == file.target;
    auto [place, added] = reasonPlaces_.try_emplace(file.reason, static_cast<uint32_t>(reasons_.size()));
    if (added)
        reasons_.push_back(file.reason);
    facts_.push_back(place->second << kReasonShift | (file.atTarget ? kAtTarget : 0) |
                     (file.targetMetBefore ? kMetBefore : 0) | static_cast<uint32_t>(file.action));
    if (derivable) {
        sources_.Append(file.source);
    } else {
        apart_.emplace(facts_.size() - 1, file);
        // An empty line holds the position, so that later sources keep the same index as their
        // facts.
        sources_.Append("");
    }
}

std::vector<PlannedCopy> NotCopiedFiles::Files() const
{
    std::vector<PlannedCopy> files;
    files.reserve(facts_.size());
    size_t index = 0;
    sources_.ForEach(0, sources_.Size(), [&](std::string_view source) {
        if (const auto whole = apart_.find(index); whole != apart_.end()) {
            files.push_back(whole->second);
        } else {
            const uint32_t facts = facts_[index];
            PlannedCopy& file = files.emplace_back();
            file.action = static_cast<PlannedAction>(facts & (kAtTarget - 1));
            file.source = source;
            file.target = MakeCopyStep(kNoNode, file.source, chosenFolder_, projectFolderLength_).target;
            file.reason = reasons_[facts >> kReasonShift];
            file.atTarget = (facts & kAtTarget) != 0;
            file.targetMetBefore = (facts & kMetBefore) != 0;
        }
        ++index;
    });
    return files;
}

} // namespace tarnwick
