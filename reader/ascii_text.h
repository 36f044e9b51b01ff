#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarnwick {

// Letter case in projects is ASCII's, whatever the locale: only a to z and A to Z differ in case.
constexpr char UpperCaseLetter(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

// The value of a hex digit, either case; -1 for any other byte.
inline int HexDigitValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

inline std::string UpperCase(std::string_view text)
{
    std::string result(text);
    for (char& ch : result)
        ch = UpperCaseLetter(ch);
    return result;
}

// Whether text, upper-cased, is upper (which must be upper-cased already).
constexpr bool EqualsUpperCased(std::string_view text, std::string_view upper)
{
    if (text.size() != upper.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (UpperCaseLetter(text[i]) != upper[i])
            return false;
    return true;
}

// A hash of text with letter case folded: texts that differ only in case hash alike (so do a few others, as bit 5 of
// every byte is dropped, which costs a caller that checks a match exactly nothing). Eight bytes a step: copies hash
// every target.
inline size_t FoldedHash(std::string_view text)
{
    constexpr uint64_t kCaseBits = 0x2020202020202020u;
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    uint64_t hash = text.size() * kMultiplier;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        hash = (hash ^ (word & ~kCaseBits)) * kMultiplier;
        hash ^= hash >> 29;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, text.data() + i, text.size() - i);
    hash = (hash ^ (tail & ~kCaseBits)) * kMultiplier;
    return static_cast<size_t>(hash ^ (hash >> 32));
}

// Folders in project text are separated by backslashes; in paths, by slashes.
constexpr char SlashForBackslash(char ch) { return ch == '\\' ? '/' : ch; }

} // namespace tarnwick
