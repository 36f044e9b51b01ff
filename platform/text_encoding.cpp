#include "platform/text_encoding.h"

namespace tarnwick {

namespace {

// The first bytes of well-formed UTF-8 sequences of two bytes or more. The range the second byte must fall in is what
// rules out overlong forms, the surrogates and code points past U+10FFFF; any further byte is a plain continuation
// byte.
struct LeadByte {
    unsigned char first;
    unsigned char last;
    size_t length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

constexpr LeadByte kLeadBytes[] = {
    {0xc2, 0xdf, 2, 0x80, 0xbf}, {0xe0, 0xe0, 3, 0xa0, 0xbf}, // below U+0800 would be overlong
    {0xe1, 0xec, 3, 0x80, 0xbf}, {0xed, 0xed, 3, 0x80, 0x9f}, // U+D800 up are surrogates
    {0xee, 0xef, 3, 0x80, 0xbf}, {0xf0, 0xf0, 4, 0x90, 0xbf}, // below U+10000 would be overlong
    {0xf1, 0xf3, 4, 0x80, 0xbf}, {0xf4, 0xf4, 4, 0x80, 0x8f}, // U+110000 up is no code point
};

// Windows-1252 from 0x80 to 0x9f; from 0xa0 up it equals Unicode. The five bytes the code page leaves undefined stand
// for the C1 controls of the same number.
constexpr char16_t kWindows1252From0x80[32] = {
    0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, //
    0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008d, 0x017d, 0x008f, //
    0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, //
    0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178,
};

bool IsContinuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

unsigned char ByteAt(std::string_view bytes, size_t index) { return static_cast<unsigned char>(bytes[index]); }

} // namespace

size_t Utf8SequenceLength(std::string_view bytes)
{
    const unsigned char lead = ByteAt(bytes, 0);
    for (const LeadByte& rule : kLeadBytes) {
        if (lead < rule.first || lead > rule.last)
            continue;
        if (bytes.size() < rule.length || ByteAt(bytes, 1) < rule.secondLow || ByteAt(bytes, 1) > rule.secondHigh)
            return 0;
        for (size_t i = 2; i < rule.length; ++i)
            if (!IsContinuation(ByteAt(bytes, i)))
                return 0;
        return rule.length;
    }
    return 0;
}

char16_t Windows1252Character(unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    return byte < 0xa0 ? kWindows1252From0x80[byte - 0x80] : char16_t{byte};
}

void AppendUtf8(std::string& out, char16_t character)
{
    if (character < 0x80) {
        out.push_back(static_cast<char>(character));
        return;
    }
    if (character < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (character >> 6)));
    } else {
        out.push_back(static_cast<char>(0xe0 | (character >> 12)));
        out.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3f)));
    }
    out.push_back(static_cast<char>(0x80 | (character & 0x3f)));
}

std::string DisplayText(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char byte = ByteAt(bytes, i);
        if (byte < 0x80) {
            text.push_back(static_cast<char>(byte));
            ++i;
        } else if (const size_t length = Utf8SequenceLength(bytes.substr(i)); length > 0) {
            text.append(bytes.substr(i, length));
            i += length;
        } else {
            AppendUtf8(text, Windows1252Character(byte)); // one byte: the next may begin a sequence
            ++i;
        }
    }
    return text;
}

} // namespace tarnwick
