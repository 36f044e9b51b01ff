#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// A fresh name for a file being written: ".tarnwick-" and eight random hex digits, short
// whatever the target's name, so that a target of the longest length can still be
// replaced.
std::string TemporaryName();

// Whether name is one TemporaryName gives. A name alone proves nothing: a user's file
// may have one too.
bool IsTemporaryName(std::string_view name);

} // namespace tarnwick
