#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// Appends bytes to out as a quoted JSON string. Texts and paths come from project files
// of no declared encoding: a run that is valid UTF-8 is kept as it is, and every other
// byte is read as Windows-1252, the code page such projects are written in, so that the
// result is valid UTF-8 whatever the bytes. Quotes, backslashes, control characters and
// DEL are escaped, the controls as \u00XX.
void AppendJsonString(std::string& out, std::string_view bytes);

} // namespace tarnwick
