#pragma once

#include "file_system_traits.h"
#include "layout.h"

#include <cstdint>
#include <optional>

namespace tarnwick::layouts {

// A small project and the disk around it, drawn from seed alone: the same seed gives the
// same layout wherever the file systems have the same traits. Names are drawn from a few
// short lists, so that sources, links and targets meet each other often. elsewhere is
// the second file system's, when there is one.
Layout GenerateLayout(uint64_t seed, const FileSystemTraits& root, const std::optional<FileSystemTraits>& elsewhere);

} // namespace tarnwick::layouts
