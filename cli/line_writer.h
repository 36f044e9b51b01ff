#pragma once

#include <chrono>
#include <ostream>
#include <string>

namespace tarnwick {

// Output in large blocks: a tree may have a million lines. A log that someone watches
// is also passed on at least every flushInterval, so it reaches the terminal as it goes.
class LineWriter {
public:
    explicit LineWriter(std::ostream& stream, std::chrono::milliseconds flushInterval = std::chrono::milliseconds(0))
        : stream_(stream), flushInterval_(flushInterval), lastFlush_(std::chrono::steady_clock::now())
    {
        buffer_.reserve(kBlock + 4096);
    }
    ~LineWriter() { Flush(); }
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // The line being written; EndLine ends it.
    std::string& Buffer() { return buffer_; }
    void EndLine()
    {
        buffer_.push_back('\n');
        if (buffer_.size() >= kBlock ||
            (flushInterval_.count() > 0 && std::chrono::steady_clock::now() - lastFlush_ >= flushInterval_))
            Flush();
    }
    // Passes everything written so far on, through the stream's own buffer too.
    void Flush()
    {
        stream_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
        if (flushInterval_.count() > 0) {
            stream_.flush();
            lastFlush_ = std::chrono::steady_clock::now();
        }
    }

private:
    static constexpr size_t kBlock = 1 << 16;
    std::ostream& stream_;
    std::chrono::milliseconds flushInterval_;
    std::chrono::steady_clock::time_point lastFlush_;
    std::string buffer_;
};

} // namespace tarnwick
