#pragma once

#include <string>

namespace tarnwick {

enum class FileCopyResult {
    Copied,
    SameFile,      // target already is the source: left as it is
    SourceMissing, // nothing at the source path
    Failed,
};

// Copies source to target, replacing an existing target whole: the data goes to a new
// file beside it that is renamed over it only once complete, so a copy that fails
// part-way leaves the old target as it was and no stray file. A target that is a
// symlink is replaced, never written through. Only regular files are copied.
FileCopyResult CopyOneFile(const std::string& source, const std::string& target);

} // namespace tarnwick
