#pragma once

#include <cstddef>
#include <memory>

namespace tarnwick {

// The tree's node blocks and text chunks come in whole, aligned stretches of this size,
// which the kernel may back with one huge page each: a big project's tree is tens of
// megabytes touched for the first time while it is built, and a fault for every small
// page of it costs more than building the tree itself.
inline constexpr size_t kLargeBlockBytes = size_t{2} << 20;

struct LargeBlockDeleter {
    void operator()(std::byte* block) const;
};
using LargeBlock = std::unique_ptr<std::byte[], LargeBlockDeleter>;

// bytes rounded up to whole stretches: what AllocateLargeBlock(bytes) gives.
constexpr size_t LargeBlockSize(size_t bytes)
{
    return (bytes + kLargeBlockBytes - 1) / kLargeBlockBytes * kLargeBlockBytes;
}

// LargeBlockSize(bytes) bytes, uninitialised.
LargeBlock AllocateLargeBlock(size_t bytes);

} // namespace tarnwick
