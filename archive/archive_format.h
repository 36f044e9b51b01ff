#pragma once

#include <optional>
#include <string>

namespace tarnwick {

// The kinds of archive a selection can be written to, each told by the end of its file's name.
enum class ArchiveFormat {
    Zip,   // .zip, deflated
    TarGz, // .tar.gz or .tgz
    TarXz, // .tar.xz
};

// The format a file named path is written in, by its extension in any letter case; none for any other name.
std::optional<ArchiveFormat> ArchiveFormatOf(const std::string& path);

// What ArchiveFormatOf knows, for a message about a name it does not: ".zip, .tar.gz, .tgz or .tar.xz".
extern const char* const kArchiveExtensions;

} // namespace tarnwick
