#pragma once

#include "reader/cif_record.h"

namespace tarnwick {

// Links the parts of every component that has two or more of them to the first table
// entry whose reference name equals the part's, ignoring letter case and keeping quotes.
// Unmatched parts, and the single part of a one-part component, keep their Index.
void LinkParts(tCIFFiles& CIFFiles);

} // namespace tarnwick
