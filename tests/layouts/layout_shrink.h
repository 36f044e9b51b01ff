#pragma once

#include "invariants.h"
#include "layout.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick::layouts {

// Runs a layout afresh and tells what it broke.
using LayoutTrial = std::function<std::vector<Failure>(const Layout&)>;

// A smaller layout that still breaks the promise kind: components, files and disk
// entries are left out one at a time while it still does, and options set to their
// plainest. Gives up after budget, keeping what it has by then.
Layout Shrink(Layout layout, const std::string& kind, const LayoutTrial& trial, std::chrono::seconds budget);

} // namespace tarnwick::layouts
