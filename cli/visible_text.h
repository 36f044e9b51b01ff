#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// Appends bytes to out with every control byte (below 32, and 127) written as %XX, the
// form tree --checked writes them in. Names come from project files and may hold any
// byte: a TAB, CR or line feed would break a line apart where one line stands for one
// node or one file, and an escape byte would reach the terminal as a command. '%' itself
// is kept, so that every name without control bytes prints exactly as it is; output that
// is read back by a program has exact forms of its own (--checked, --json).
// On Windows, where programs read and consoles print text rather than bytes, a name is
// written as the UTF-8 of the text it stands for (UTF-8 where its bytes are valid UTF-8,
// Windows-1252 elsewhere), as every path already is there.
void AppendVisible(std::string& out, std::string_view bytes);

} // namespace tarnwick
