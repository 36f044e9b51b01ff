#pragma once

#include <string>
#include <vector>

namespace tarnwick {

// The program's arguments as Windows gives them, in UTF-16, turned into the UTF-8 that the
// core's paths are written in. Throws UsageError for an argument with a lone half of a
// surrogate pair, which a name may hold but UTF-8 has no form for: converted, it would
// name another file or folder.
std::vector<std::string> NarrowArguments(const std::vector<std::wstring>& wide);

// This process's arguments, without the program's name, through NarrowArguments.
std::vector<std::string> CommandLineArguments();

} // namespace tarnwick
