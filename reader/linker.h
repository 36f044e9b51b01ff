#pragma once

#include "reader/cif_record.h"

namespace tarnwick {

// Links every part to the first table entry whose reference name equals the part's,
// ignoring letter case and keeping quotes. A part that names no entry gets kNoComponent:
// taking the default 0 would show the table's first entry in its place.
void LinkParts(tCIFFiles& CIFFiles);

} // namespace tarnwick
