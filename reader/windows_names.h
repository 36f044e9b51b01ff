#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// The names Windows keeps for itself, which a copy there cannot give a file; their rule
// is the documented one, the same on every version, so it is told from the text.

// The first level of text that names a device on Windows (CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, COM1 to COM9, LPT1 to LPT9, with any extension: "aux.c", "nul.txt"), which no
// file can be
// named; empty when there is none. Levels parted by either slash.
std::string_view DeviceNameIn(std::string_view text);

} // namespace tarnwick
