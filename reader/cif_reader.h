#pragma once

#include "reader/cif_record.h"

#include <string>
#include <string_view>

namespace tarnwick {

// The text the tokens are drawn from: the bytes up to the first NUL, every line (ended
// by CR LF, a lone CR or a lone LF, or by the end) followed by CR LF.
std::string ScannedText(std::string_view bytes);

// Reads the content of one project or component file; fileName is stored as given.
// Every content is accepted.
tCIFfile ReadCIFBuffer(std::string_view bytes, const std::string& fileName);

// Reads the file at path into record, replacing it whole, and into bytes as read when
// given, for a caller that looks at the text itself. Throws Error ("Cannot open file
// ...") when the file cannot be read, leaving record and bytes as they were.
void ReadCIFFile(const std::string& path, tCIFfile& record, std::string* bytes = nullptr);

} // namespace tarnwick
