#pragma once

#include "tree/project_check.h"

namespace tarnwick {

// The copy's judgement of a source, for CheckProject: found as a copy finds it (in other letter case too), judged by
// VerdictOnFoundSource and opened as a copy opens it before it writes, so `check` tells of a source what a copy would.
// The target's side (where it goes, what is there) plays no part. A judge reads each folder's listing once.
SourceJudge CopySourceJudge();

} // namespace tarnwick
