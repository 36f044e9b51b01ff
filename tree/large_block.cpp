#include "tree/large_block.h"

#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tarnwick {

namespace {

constexpr std::align_val_t kAlignment{kLargeBlockBytes};

} // namespace

void LargeBlockDeleter::operator()(std::byte* block) const { ::operator delete(block, kAlignment); }

LargeBlock AllocateLargeBlock(size_t bytes)
{
    const size_t rounded = LargeBlockSize(bytes);
    LargeBlock block(static_cast<std::byte*>(::operator new(rounded, kAlignment)));
#ifdef __linux__
    // Only a request: where huge pages are off or scarce, small pages serve as before.
    ::madvise(block.get(), rounded, MADV_HUGEPAGE);
#endif
    return block;
}

} // namespace tarnwick
