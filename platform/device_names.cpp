#include "platform/file_system.h"

#include <array>

namespace tarnwick {

namespace {

bool IsSlash(char ch) { return ch == '\\' || ch == '/'; }

bool IsDeviceName(std::string_view level)
{
    // The device is named by what comes before the first dot, spaces at its end dropped.
    std::string_view base = level.substr(0, level.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    std::string upper(base);
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const std::string_view name : kPlain)
        if (upper == name)
            return true;
    // COM and LPT with a digit from 1, or with a superscript 1, 2 or 3, as Windows-1252 (a project's byte) or UTF-8
    // writes them.
    if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0))
        return false;
    const std::string_view digit = std::string_view(upper).substr(3);
    const auto last = static_cast<unsigned char>(digit.back());
    const bool superscript = last == 0xB9 || last == 0xB2 || last == 0xB3;
    if (digit.size() == 2)
        return digit[0] == '\xC2' && superscript;
    return digit.size() == 1 && ((last >= '1' && last <= '9') || superscript);
}

} // namespace

std::string_view DeviceNameIn(std::string_view text)
{
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsSlash(text[i]))
            continue;
        const std::string_view level = text.substr(start, i - start);
        if (IsDeviceName(level))
            return level;
        start = i + 1;
    }
    return {};
}

} // namespace tarnwick
