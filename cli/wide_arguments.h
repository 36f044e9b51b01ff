#pragma once

#include <string>
#include <vector>

namespace tarnwick {

// The program's arguments as Windows gives them, in UTF-16, turned into the ANSI code
// page that projects and the core's paths are written in. Throws UsageError for an
// argument with a character that code page has no form for: converted, it would name
// another file or folder ("Ωout" would become "Oout").
std::vector<std::string> NarrowArguments(const std::vector<std::wstring>& wide);

// This process's arguments, without the program's name, through NarrowArguments.
std::vector<std::string> CommandLineArguments();

} // namespace tarnwick
