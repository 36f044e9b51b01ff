/*
 * Hands out memory by moving a mark through the newest stretch and starting another when the rest
 * is too short. Take never looks back at earlier stretches, so what was left in them stays unused.
 * Pieces are not freed singly: the stretches go together, each through its StretchDeleter.
 */
#include "tree/tree_arena.h"

#include <algorithm>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tarnwick {

namespace {

constexpr std::align_val_t kLargeAlignment{TreeArena::kLargeStretchBytes};

} // namespace

void TreeArena::StretchDeleter::operator()(std::byte* stretch) const
{
    // Memory from the aligned operator new must go back through the aligned delete, so each
    // stretch remembers which form it came from.
    if (large)
        ::operator delete(stretch, kLargeAlignment);
    else
        ::operator delete(stretch);
}

// A moved-from arena holds nothing and starts again with an ordinary stretch.
TreeArena::TreeArena(TreeArena&& other) noexcept
    : stretches_(std::exchange(other.stretches_, {})), firstStretchBytes_(other.firstStretchBytes_),
      used_(std::exchange(other.used_, 0)), size_(std::exchange(other.size_, 0)), held_(std::exchange(other.held_, 0))
{
}

TreeArena& TreeArena::operator=(TreeArena&& other) noexcept
{
    if (this != &other) {
        // Assigning frees the stretches held until now, so pieces taken from this arena before end
        // here.
        stretches_ = std::exchange(other.stretches_, {});
        firstStretchBytes_ = other.firstStretchBytes_;
        used_ = std::exchange(other.used_, 0);
        size_ = std::exchange(other.size_, 0);
        held_ = std::exchange(other.held_, 0);
    }
    return *this;
}

std::byte* TreeArena::Take(size_t bytes)
{
    if (stretches_.empty() || size_ - used_ < bytes) {
        const bool large = !stretches_.empty();
        if (large) {
            // Rounds up to whole large stretches: 100 bytes take 2 MiB, 3 MiB take 4 MiB.
            size_ = (std::max(bytes, kLargeStretchBytes) + kLargeStretchBytes - 1) / kLargeStretchBytes *
                    kLargeStretchBytes;
            stretches_.emplace_back(static_cast<std::byte*>(::operator new(size_, kLargeAlignment)),
                                    StretchDeleter{true});
#ifdef __linux__
            // Only a request: where huge pages are off or scarce, small pages serve as before.
            ::madvise(stretches_.back().get(), size_, MADV_HUGEPAGE);
#endif
        } else {
            size_ = std::max(bytes, firstStretchBytes_);
            stretches_.emplace_back(static_cast<std::byte*>(::operator new(size_)), StretchDeleter{false});
        }
        used_ = 0;
        held_ += size_;
    }
    std::byte* piece = stretches_.back().get() + used_;
    used_ += bytes;
    return piece;
}

} // namespace tarnwick
