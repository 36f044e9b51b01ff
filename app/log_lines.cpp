#include "app/log_lines.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {

namespace {

constexpr size_t kRun = 16;
// Large enough that the bytes a block leaves unused at its end hardly count, small
// enough that a batch of a few lines does not take much more than it needs.
constexpr size_t kBlockBytes = size_t{64} << 10;

// Sizes are written seven bits to a byte, low bits first, the top bit set on every byte
// but the last: most take one byte.
size_t SizeWritten(size_t value)
{
    size_t bytes = 1;
    for (; value >= 0x80; value >>= 7)
        ++bytes;
    return bytes;
}

char* WriteSize(char* at, size_t value)
{
    for (; value >= 0x80; value >>= 7)
        *at++ = static_cast<char>(0x80 | (value & 0x7f));
    *at++ = static_cast<char>(value);
    return at;
}

size_t ReadSize(const char* bytes, size_t& offset)
{
    size_t value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[offset++]);
        value |= size_t{byte & 0x7fu} << shift;
        if (byte < 0x80)
            return value;
    }
}

} // namespace

// Reads lines one after another from any line on, decoding from the start of its run.
class LogLines::Reader {
public:
    Reader(const LogLines& lines, size_t first) : lines_(lines)
    {
        const Place start = lines.runs_[first / kRun];
        block_ = start.block;
        offset_ = start.offset;
        for (size_t before = first % kRun; before > 0; --before)
            Next();
    }

    std::string_view Next()
    {
        if (offset_ == lines_.blocks_[block_].used) {
            ++block_;
            offset_ = 0;
        }
        const char* bytes = lines_.blocks_[block_].bytes.get();
        const size_t reference = ReadSize(bytes, offset_);
        const size_t rest = ReadSize(bytes, offset_);
        const std::string& base = reference % 2 == 0 ? previous_ : beforePrevious_;
        next_.assign(base, 0, reference / 2);
        next_.append(bytes + offset_, rest);
        offset_ += rest;
        std::swap(beforePrevious_, previous_);
        std::swap(previous_, next_);
        return previous_;
    }

private:
    const LogLines& lines_;
    size_t block_ = 0;
    size_t offset_ = 0;
    std::string previous_;
    std::string beforePrevious_;
    std::string next_;
};

void LogLines::Append(std::string_view text)
{
    for (size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        AppendLine(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    AppendLine(text);
}

void LogLines::Append(const LogLines& other)
{
    if (other.Empty())
        return;
    Reader reader(other, 0);
    for (size_t line = 0; line < other.count_; ++line)
        AppendLine(reader.Next());
}

std::string LogLines::Line(size_t index) const { return std::string(Reader(*this, index).Next()); }

std::string LogLines::Text(size_t first, size_t end) const
{
    std::string text;
    bool later = false;
    ForEach(first, end, [&](std::string_view line) {
        if (later)
            text.push_back('\n');
        later = true;
        text.append(line);
    });
    return text;
}

void LogLines::ForEach(size_t first, size_t end, const std::function<void(std::string_view line)>& visit) const
{
    end = std::min(end, count_);
    if (first >= end)
        return;
    Reader reader(*this, first);
    for (size_t line = first; line < end; ++line)
        visit(reader.Next());
}

size_t LogLines::Footprint() const
{
    size_t bytes =
        sizeof(*this) + last_.capacity() + blocks_.capacity() * sizeof(Block) + runs_.capacity() * sizeof(Place);
    for (const Block& block : blocks_)
        bytes += block.size;
    return bytes;
}

void LogLines::AppendLine(std::string_view line)
{
    // A line shares its start with the line before or the one before that: a file not
    // copied is followed by its reason, and the next file shares its folders with the
    // file, not with the reason. The first line of a run shares nothing, and the second
    // nothing with the run before.
    const size_t inRun = count_ % kRun;
    const auto sharedWith = [&](const std::string& earlier) {
        return static_cast<size_t>(std::ranges::mismatch(line, earlier).in1 - line.begin());
    };
    const size_t withPrevious = inRun >= 1 ? sharedWith(last_) : 0;
    const size_t withBeforePrevious = inRun >= 2 ? sharedWith(beforeLast_) : 0;
    const bool fromBeforePrevious = withBeforePrevious > withPrevious;
    const size_t shared = std::max(withPrevious, withBeforePrevious);
    const std::string_view rest = line.substr(shared);
    // The shared length's lowest bit says which line it is shared with.
    const size_t reference = shared * 2 + (fromBeforePrevious ? 1 : 0);
    char* at = Room(SizeWritten(reference) + SizeWritten(rest.size()) + rest.size());
    if (inRun == 0) {
        const Block& block = blocks_.back();
        runs_.push_back({static_cast<uint32_t>(blocks_.size() - 1), static_cast<uint32_t>(at - block.bytes.get())});
    }
    at = WriteSize(at, reference);
    at = WriteSize(at, rest.size());
    std::memcpy(at, rest.data(), rest.size());
    std::swap(beforeLast_, last_);
    last_.assign(line);
    if (line.size() > longestSize_) {
        longest_ = count_;
        longestSize_ = line.size();
    }
    ++count_;
}

char* LogLines::Room(size_t bytes)
{
    if (blocks_.empty() || blocks_.back().size - blocks_.back().used < bytes) {
        Block block;
        block.size = std::max(kBlockBytes, bytes);
        block.bytes = std::make_unique_for_overwrite<char[]>(block.size);
        blocks_.push_back(std::move(block));
    }
    Block& block = blocks_.back();
    char* at = block.bytes.get() + block.used;
    block.used += bytes;
    return at;
}

} // namespace tarnwick
