#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarnwick {

// Writes the bytes produce hands to write as the file at path, whole or not at all: they go to a new file beside path
// that then takes its place, so a write failing part-way (a full disk, a file-size limit) leaves the old file as it was
// and no half file. Throws Error, "Cannot write file "path". reason", when it fails.
void WriteFileAtomically(const std::string& path,
                         const std::function<void(const std::function<void(std::string_view bytes)>& write)>& produce);

} // namespace tarnwick
