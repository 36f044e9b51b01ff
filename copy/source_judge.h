#pragma once

#include "tree/project_check.h"

namespace tarnwick {

// The copy's judgement of a source file, for CheckProject: the file found as a copy finds
// it, in other letter case too, judged by VerdictOnFoundSource and opened as a copy opens
// it before it writes, so that `check` tells of a source what a copy would. Whatever lies
// on the target's side (where it goes, what is there already) plays no part. One judge
// reads each folder's listing once, however many sources it is asked about.
SourceJudge CopySourceJudge();

} // namespace tarnwick
