/*
 * Cuts tokens out of a text with one lookup table that sorts the 256 byte values into delimiters,
 * token bytes and the rest. Both predicates and the scanner read that table, so they cannot
 * disagree about a byte. A caller keeps one position variable and passes it back until an empty
 * token comes.
 */
#include "reader/tokens.h"

#include <array>

namespace tarnwick {

namespace {

enum ByteClass : unsigned char { kOther = 0, kDelimiter = 1, kTokenChar = 2 };

constexpr std::array<unsigned char, 256> MakeByteClasses()
{
    // Starts zeroed, which is kOther, so a byte not named below belongs to neither class.
    std::array<unsigned char, 256> classes{};
    for (unsigned char ch : {' ', '\t', '\r', '\n', '='})
        classes[ch] = kDelimiter;
    for (int ch = 'A'; ch <= 'Z'; ++ch)
        classes[ch] = kTokenChar;
    for (int ch = 'a'; ch <= 'z'; ++ch)
        classes[ch] = kTokenChar;
    for (int ch = '0'; ch <= '9'; ++ch)
        classes[ch] = kTokenChar;
    for (unsigned char ch : {'"', '<', '>', '[', ']'})
        classes[ch] = kTokenChar;
    return classes;
}

constexpr std::array<unsigned char, 256> kByteClasses = MakeByteClasses();

} // namespace

bool IsDelimiter(unsigned char ch) { return kByteClasses[ch] == kDelimiter; }

bool IsTokenChar(unsigned char ch) { return kByteClasses[ch] == kTokenChar; }

std::string_view NextToken(std::string_view text, int64_t& position)
{
    // Positions are 1-based; the scan stops before the last two bytes.
    const int64_t scanEnd = static_cast<int64_t>(text.size()) - 1;
    int64_t pos = position < 1 ? 1 : position;
    int64_t tokenStart = -1;
    bool quoted = false;
    while (pos < scanEnd) {
        const unsigned char ch = static_cast<unsigned char>(text[pos - 1]);
        ++pos;
        // Inside quotes every byte joins the token, spaces and '=' too, and the quotes stay in it.
        // Outside, a kOther byte ends a token just as a delimiter does.
        if (quoted || kByteClasses[ch] == kTokenChar) {
            if (ch == '"')
                quoted = !quoted;
            if (tokenStart < 0)
                tokenStart = pos - 2;
            continue;
        }
        if (tokenStart >= 0) {
            // With "AB CD\r\n", the space at position 3 leaves pos at 4, so the token is the 2
            // bytes from offset 0.
            position = pos;
            return text.substr(tokenStart, pos - 2 - tokenStart);
        }
    }
    position = pos;
    // A token still open when the scan ends is the text's last: hand it out, not lose it; the next call finds nothing.
    if (tokenStart >= 0)
        return text.substr(tokenStart, pos - 1 - tokenStart);
    return {};
}

std::string_view GetNextToken(std::string_view text, int32_t& position)
{
    int64_t pos = position;
    const std::string_view token = NextToken(text, pos);
    position = static_cast<int32_t>(pos);
    return token;
}

std::string StripQuotes(std::string_view s)
{
    std::string result;
    result.reserve(s.size());
    for (char ch : s)
        if (ch != '"')
            result.push_back(ch);
    return result;
}

} // namespace tarnwick
