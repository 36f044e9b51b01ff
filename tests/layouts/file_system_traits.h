#pragma once

#include <filesystem>

namespace tarnwick::layouts {

// What a file system lets a layout hold, and what a check may rely on there.
struct FileSystemTraits {
    bool symlinks = true;
    bool hardLinks = true;
    bool ignoresCase = false;
    // Whether a file keeps its inode number for as long as it exists: not so through
    // FUSE's FAT and exFAT, which number files by the name they were looked up by.
    bool stableIdentities = true;
};

// Tries each thing in a scratch folder below folder, which is left as it was.
FileSystemTraits ProbeFileSystem(const std::filesystem::path& folder);

} // namespace tarnwick::layouts
