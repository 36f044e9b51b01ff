#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// A fresh name for a file being written: ".tarnwick-" and eight random hex digits, short
// whatever the target's name, so that a target of the longest length can still be
// replaced.
std::string TemporaryName();

// Whether name is one TemporaryName gives, or one that earlier versions gave
// (".<target>.tarnwick-<n>").
bool IsTemporaryName(std::string_view name);

} // namespace tarnwick
