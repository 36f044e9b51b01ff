#pragma once

namespace tarnwick {

// Where standard output or standard error is a Windows console, text written there goes
// to it as UTF-16, so that every name prints as it is whatever code page the console has.
// Into a pipe or a file the program's UTF-8 goes as it is.
void WriteUnicodeToConsoles();

} // namespace tarnwick
