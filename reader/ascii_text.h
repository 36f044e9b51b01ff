#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// Letter case in projects is ASCII's, whatever the locale: a to z and A to Z differ
// only in case, every other byte is itself.
constexpr char UpperCaseLetter(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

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

// Folders in project text are separated by backslashes; in paths, by slashes.
constexpr char SlashForBackslash(char ch) { return ch == '\\' ? '/' : ch; }

} // namespace tarnwick
