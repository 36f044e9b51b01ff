/*
 * Tells an archive's format from the end of its path alone, matched against a small table, without
 * looking at the file.
 */
#include "archive/archive_format.h"

#include "platform/file_system.h"
#include "reader/ascii_text.h"

#include <string_view>

namespace tarnwick {

// Written out by hand, so it must change together with kExtensions below.
const char* const kArchiveExtensions = ".zip, .tar.gz, .tgz or .tar.xz";

std::optional<ArchiveFormat> ArchiveFormatOf(const std::string& path)
{
    struct Extension {
        std::string_view text;
        ArchiveFormat format;
    };
    // In upper case, as the path is before matching; no entry ends in another, so their order is
    // free.
    constexpr Extension kExtensions[] = {{".ZIP", ArchiveFormat::Zip},
                                         {".TAR.GZ", ArchiveFormat::TarGz},
                                         {".TGZ", ArchiveFormat::TarGz},
                                         {".TAR.XZ", ArchiveFormat::TarXz}};
    const std::string name = UpperCase(path);
    // The size test goes first to keep the index from wrapping. "out/.tgz" has 8 characters: 8 - 4
    // - 1 = 3 is the '/', so it is turned down.
    for (const Extension& extension : kExtensions)
        // A name that is all extension (".zip") names no archive but a hidden file.
        if (name.size() > extension.text.size() && name.ends_with(extension.text) &&
            !IsPathSeparator(name[name.size() - extension.text.size() - 1]))
            return extension.format;
    return std::nullopt;
}

} // namespace tarnwick
