#include "cli/visible_text.h"

#include "platform/text_encoding.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick {

namespace {

constexpr uint64_t kEvery(uint8_t byte) { return 0x0101010101010101u * byte; }

// Whether any of the eight bytes in word is a control byte, each byte judged on its own
// (no carry crosses from one byte into the next). A log line is some hundred bytes, nearly
// always without a control byte, and a copy writes one for every file.
bool HoldsControlByte(uint64_t word)
{
    const uint64_t low = word & kEvery(0x7F);
    // Below 32: bit 7 clear both in the byte and in its low seven bits plus 0x60.
    const uint64_t below32 = ~(low + kEvery(0x60)) & ~word & kEvery(0x80);
    // 127: no bit left once 127 is taken away.
    const uint64_t other = word ^ kEvery(0x7F);
    const uint64_t is127 = ~(((other & kEvery(0x7F)) + kEvery(0x7F)) | other) & kEvery(0x80);
    return (below32 | is127) != 0;
}

// How many bytes from the start of bytes hold no control byte, give or take: a lower
// bound that stops short of the first one. Sixteen at a time where the processor can.
size_t PlainPrefix(std::string_view bytes)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i highestControl = _mm_set1_epi8(0x1F);
    const __m128i del = _mm_set1_epi8(0x7F);
    for (; i + 16 <= bytes.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        const __m128i below32 = _mm_cmpeq_epi8(_mm_min_epu8(block, highestControl), block);
        if (_mm_movemask_epi8(_mm_or_si128(below32, _mm_cmpeq_epi8(block, del))) != 0)
            return i;
    }
#endif
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (HoldsControlByte(word))
            return i;
    }
    return i;
}

bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

} // namespace

void AppendVisible(std::string& out, std::string_view bytes)
{
#if defined(_WIN32)
    const std::string text = DisplayText(bytes);
    bytes = text;
#endif
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    // Appended in runs: a tree of a million lines passes every byte through here.
    size_t runStart = 0;
    for (size_t i = PlainPrefix(bytes); i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (IsControlByte(byte)) {
            out.append(bytes.substr(runStart, i - runStart));
            out.push_back('%');
            out.push_back(kHexDigits[byte >> 4]);
            out.push_back(kHexDigits[byte & 15]);
            runStart = i + 1;
        }
    }
    out.append(bytes.substr(runStart));
}

} // namespace tarnwick
