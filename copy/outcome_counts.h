#pragma once

#include "copy/planned_copy.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnwick {

// Files per outcome, and the bytes of those to be written. A file reached through several nodes counts once, at its
// first visit.
struct OutcomeCounts {
    std::array<size_t, kPlannedActions> files{};
    uint64_t bytesToWrite = 0;

    size_t Of(PlannedAction action) const { return files[static_cast<size_t>(action)]; }
    void Add(PlannedAction action) { ++files[static_cast<size_t>(action)]; }
    // The files that were not, or would not be, copied as asked: missing, refused or failed.
    size_t NotCopied() const;
    size_t Total() const;
};

// As the copy's summary and preview tell them, e.g. "3 new, 5 overwritten, 83,123 up to date, 1 failed": outcomes of
// no file left out, "nothing copied" when there are none at all.
std::string OutcomeCountsText(const OutcomeCounts& counts);

} // namespace tarnwick
