#pragma once

#include "layout_run.h"

#include <string>
#include <vector>

namespace tarnwick::layouts {

// A promise of the copy that a layout broke: its kind, one of a few short names, and
// what was seen, the first time it was seen in the layout.
struct Failure {
    std::string kind;
    std::string detail;
};

// The promises every dry run and copy keeps, whatever the layout:
// - the dry run writes nothing;
// - no source, and no link or folder on a source's way, changes;
// - nothing outside the chosen folder is written or removed;
// - nothing is removed or replaced that the run did not make, but targets the dry run
//   said it would overwrite;
// - a user's file that appears at a new target's name during the copy stays, and that
//   target is reported not copied;
// - each file is copied or not as the dry run said;
// - each file logged as copied holds its source's bytes (or is up to date by size and
//   time), the last one written where several go to one place;
// - the summary counts what the log shows.
std::vector<Failure> CheckInvariants(const Observed& observed);

} // namespace tarnwick::layouts
