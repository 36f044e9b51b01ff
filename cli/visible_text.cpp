#include "cli/visible_text.h"

#include "platform/text_encoding.h"

namespace tarnwick {

namespace {

bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// How many bytes from the start of bytes hold no control byte, give or take: a lower
// bound that stops short of the first one. Sixteen bytes judged without a branch between
// them is a loop compilers turn into vector compares: on real paths half again as fast
// as a byte at a time, and as fast as the processor's vector instructions written out.
size_t PlainPrefix(std::string_view bytes)
{
    size_t i = 0;
    for (; i + 16 <= bytes.size(); i += 16) {
        unsigned char control = 0;
        for (size_t k = 0; k < 16; ++k) {
            const auto byte = static_cast<unsigned char>(bytes[i + k]);
            control |= static_cast<unsigned char>((byte < 0x20) | (byte == 0x7F));
        }
        if (control != 0)
            return i;
    }
    return i;
}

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
