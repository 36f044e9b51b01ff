#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tarnwick {

// The major number of the file version recorded in the executable or object file at
// path (the ".note.tarnwick.version" ELF note, or the VERSIONINFO resource on Windows);
// nothing when the file cannot be read or carries no such record.
std::optional<uint16_t> ReadFileVersionMajor(const std::filesystem::path& path);

} // namespace tarnwick
