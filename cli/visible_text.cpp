#include "cli/visible_text.h"

namespace tarnwick {

void AppendVisible(std::string& out, std::string_view bytes)
{
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    // Appended in runs: a tree of a million lines passes every byte through here.
    size_t runStart = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte != 0x7F)
            continue;
        out.append(bytes.substr(runStart, i - runStart));
        out.push_back('%');
        out.push_back(kHexDigits[byte >> 4]);
        out.push_back(kHexDigits[byte & 15]);
        runStart = i + 1;
    }
    out.append(bytes.substr(runStart));
}

} // namespace tarnwick
