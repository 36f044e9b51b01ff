#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// The lines of a log, kept small: a copy logs a line per file, and a window that copies a
// large tree again and again keeps every one. Most lines are paths that share their
// folders with a line just before, so each line is kept as the number of leading bytes
// it shares with one of the two lines before it and the bytes after them. Every
// sixteenth line is kept whole, so that reading any one decodes at most sixteen. The bytes are kept as given; making
// text of them to show is left to whoever shows them.
class LogLines {
public:
    // Appends text as lines: a line break inside it ends one and starts the next, as a
    // name holding one has always been shown in the log.
    void Append(std::string_view text);
    // Appends every line of other, in order.
    void Append(const LogLines& other);

    size_t Size() const { return count_; }
    bool Empty() const { return count_ == 0; }
    // The line at index, which must be below Size().
    std::string Line(size_t index) const;
    // Lines first to end (end not included) with a line break between each two, as they
    // are copied for the user.
    std::string Text(size_t first, size_t end) const;
    // Calls visit with each of the lines first to end (end not included), in order; the
    // text it is given lasts until the next call.
    void ForEach(size_t first, size_t end, const std::function<void(std::string_view line)>& visit) const;
    // The index of a longest line, in bytes; 0 when there is none.
    size_t Longest() const { return longest_; }
    // The bytes the lines take in memory, the unused ends of blocks included.
    size_t Footprint() const;

private:
    // Lines are written into blocks of a fixed size, so that growing never moves what is
    // written; a line larger than a block has one of its own.
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
        size_t used = 0;
    };
    // Where the line that starts a run of kRun lines is written.
    struct Place {
        uint32_t block = 0;
        uint32_t offset = 0;
    };
    class Reader;

    void AppendLine(std::string_view line);
    char* Room(size_t bytes);

    std::vector<Block> blocks_;
    std::vector<Place> runs_;
    // The last two lines, which the next one is written against.
    std::string last_;
    std::string beforeLast_;
    size_t count_ = 0;
    size_t longest_ = 0;
    size_t longestSize_ = 0;
};

} // namespace tarnwick
