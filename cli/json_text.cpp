/*
 * Builds a JSON string in one pass over the bytes, choosing for each position between plain ASCII,
 * a whole UTF-8 sequence and a single Windows-1252 byte. Each choice moves the index past what it
 * appended, so the loop ends on any input, and empty input gives just the two quotes.
 */
#include "cli/json_text.h"

#include "platform/text_encoding.h"

namespace tarnwick {

namespace {

void AppendControlEscape(std::string& out, unsigned byte)
{
    static const char kHex[] = "0123456789abcdef";
    out.append("\\u00");
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 15]);
}

void AppendAscii(std::string& out, unsigned char byte)
{
    if (byte == '"' || byte == '\\') {
        out.push_back('\\');
        out.push_back(static_cast<char>(byte));
    } else if (byte < 0x20 || byte == 0x7f) {
        AppendControlEscape(out, byte);
    } else {
        out.push_back(static_cast<char>(byte));
    }
}

unsigned char ByteAt(std::string_view bytes, size_t index) { return static_cast<unsigned char>(bytes[index]); }

void AppendWindows1252(std::string& out, unsigned char byte)
{
    const char16_t character = Windows1252Character(byte);
    if (character < 0xa0)
        AppendControlEscape(out, character); // an undefined byte, read as a C1 control
    else
        AppendUtf8(out, character);
}

} // namespace

void AppendJsonString(std::string& out, std::string_view bytes)
{
    out.push_back('"');
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char byte = ByteAt(bytes, i);
        if (byte < 0x80) {
            AppendAscii(out, byte);
            ++i;
        } else if (const size_t length = Utf8SequenceLength(bytes.substr(i)); length > 0) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            // One byte only: the next may begin a valid sequence of its own.
            AppendWindows1252(out, byte);
            ++i;
        }
    }
    out.push_back('"');
}

} // namespace tarnwick
