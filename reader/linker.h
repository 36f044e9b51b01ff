#pragma once

#include "reader/cif_record.h"

namespace tarnwick {

// Links each part to the first table entry whose reference name equals its own, ignoring letter case, keeping quotes.
// A part that names no entry gets kNoComponent: the default 0 would show the table's first entry in its place.
void LinkParts(tCIFFiles& CIFFiles);

} // namespace tarnwick
