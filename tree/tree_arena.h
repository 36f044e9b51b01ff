#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace tarnwick {

// Memory for the tree's node blocks and texts, handed out in pieces that stay where they
// are until the arena goes. A big project's tree is tens of megabytes touched for the
// first time while it is built, and a fault for every small page of it costs more than
// building the tree itself; so after the first, ordinary stretch (a small project needs
// no more) the arena takes whole, aligned stretches of kLargeStretchBytes, which the
// kernel may back with one huge page each.
class TreeArena {
public:
    static constexpr size_t kLargeStretchBytes = size_t{2} << 20;

    explicit TreeArena(size_t firstStretchBytes) : firstStretchBytes_(firstStretchBytes) {}
    TreeArena(TreeArena&& other) noexcept;
    TreeArena& operator=(TreeArena&& other) noexcept;

    // bytes of uninitialised memory. Pieces follow each other within a stretch, so a
    // caller that always asks for multiples of its alignment gets aligned pieces.
    std::byte* Take(size_t bytes);

    // Bytes of all stretches taken.
    size_t BytesHeld() const { return held_; }

private:
    struct StretchDeleter {
        bool large = false;
        void operator()(std::byte* stretch) const;
    };

    std::vector<std::unique_ptr<std::byte[], StretchDeleter>> stretches_;
    size_t firstStretchBytes_;
    size_t used_ = 0;
    size_t size_ = 0;
    size_t held_ = 0;
};

} // namespace tarnwick
