#pragma once

#include <ostream>
#include <string>

namespace tarnwick {

// Output in large blocks: a tree may have a million lines.
class LineWriter {
public:
    explicit LineWriter(std::ostream& stream) : stream_(stream) { buffer_.reserve(kBlock + 4096); }
    ~LineWriter() { Flush(); }
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // The line being written; EndLine ends it.
    std::string& Buffer() { return buffer_; }
    void EndLine()
    {
        buffer_.push_back('\n');
        if (buffer_.size() >= kBlock)
            Flush();
    }
    void Flush()
    {
        stream_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }

private:
    static constexpr size_t kBlock = 1 << 16;
    std::ostream& stream_;
    std::string buffer_;
};

} // namespace tarnwick
