#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// Project files declare no encoding: they are written in UTF-8 or, mostly, in the Windows code page 1252. Text shown to
// people is read as UTF-8 where the bytes are valid UTF-8 and as Windows-1252 elsewhere, byte by byte.

// The length of the well-formed multi-byte UTF-8 sequence that bytes begin with, 0 when they begin with none (a cut-off
// sequence at the end included).
size_t Utf8SequenceLength(std::string_view bytes);

// The character a byte stands for in Windows-1252. The five bytes the code page leaves undefined stand for the C1
// controls of the same number.
char16_t Windows1252Character(unsigned char byte);

// Appends character as UTF-8.
void AppendUtf8(std::string& out, char16_t character);

// bytes as UTF-8 text: valid UTF-8 is kept, every other byte read as Windows-1252.
std::string DisplayText(std::string_view bytes);

} // namespace tarnwick
