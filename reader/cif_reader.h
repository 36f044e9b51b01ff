#pragma once

#include "reader/cif_record.h"

#include <string>
#include <string_view>

namespace tarnwick {

// The text tokens are drawn from: bytes up to the first NUL, each line (ended by CR LF, CR, LF or the end) then CR LF.
std::string ScannedText(std::string_view bytes);

// Reads the content of one project or component file, fileName stored as given; every content is accepted.
tCIFfile ReadCIFBuffer(std::string_view bytes, const std::string& fileName);

// Reads the file at path into record (replaced whole) and, when given, its raw bytes into bytes. Throws Error ("Cannot
// open file ...") when it cannot be read, leaving record and bytes as they were.
void ReadCIFFile(const std::string& path, tCIFfile& record, std::string* bytes = nullptr);

} // namespace tarnwick
