#pragma once

#include "app/log_lines.h"

#include <string>

namespace tarnwick {

// Writes every line of lines to path, a line break between each two, the bytes as the log
// holds them, as Copy puts them on the clipboard; whole or not at all. Throws Error when it cannot.
void WriteLogFile(const LogLines& lines, const std::string& path);

} // namespace tarnwick
