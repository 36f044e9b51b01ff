// Feeds any bytes to the reader: the scanned text, every token, and the record. Besides
// the sanitizers' own checks, each step is held to what the format guarantees, so a
// wrong answer stops the fuzzer as surely as a crash.

#include "reader/cif_reader.h"
#include "reader/tokens.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace tarnwick;

void Require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// No NUL; every line ends in CR LF, the last one included; the other bytes are those of
// the input up to its first NUL, in order.
void CheckScannedText(std::string_view bytes, std::string_view text)
{
    Require(text.find('\0') == std::string_view::npos, "NUL in the scanned text");
    Require(text.empty() || (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n"),
            "scanned text does not end in CR LF");
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r')
            Require(i + 1 < text.size() && text[i + 1] == '\n', "CR without LF");
        if (text[i] == '\n')
            Require(i > 0 && text[i - 1] == '\r', "LF without CR");
    }
    const std::string_view kept = bytes.substr(0, bytes.find('\0'));
    size_t k = 0;
    for (const char ch : text) {
        if (ch == '\r' || ch == '\n')
            continue;
        while (k < kept.size() && (kept[k] == '\r' || kept[k] == '\n'))
            ++k;
        Require(k < kept.size() && kept[k] == ch, "scanned text lost or changed a byte");
        ++k;
    }
    while (k < kept.size() && (kept[k] == '\r' || kept[k] == '\n'))
        ++k;
    Require(k == kept.size(), "scanned text dropped bytes at the end");
}

// Outside double quotes a token holds token characters only.
void CheckToken(std::string_view token)
{
    bool quoted = false;
    for (const char ch : token) {
        const auto byte = static_cast<unsigned char>(ch);
        Require(quoted || IsTokenChar(byte), "a byte outside quotes that is no token character");
        if (ch == '"')
            quoted = !quoted;
    }
    const std::string stripped = StripQuotes(token);
    Require(stripped.find('"') == std::string::npos, "StripQuotes left a quote");
}

size_t CheckTokens(std::string_view text)
{
    int64_t position = 1;
    int32_t narrowPosition = 1;
    const char* lastEnd = text.data();
    size_t count = 0;
    for (;;) {
        const int64_t before = position;
        const std::string_view token = NextToken(text, position);
        const std::string_view narrow = GetNextToken(text, narrowPosition);
        Require(token == narrow && narrowPosition == position, "the 32-bit and 64-bit scans differ");
        if (token.empty())
            break;
        Require(position > before, "the position did not advance");
        Require(token.data() >= lastEnd && token.data() + token.size() <= text.data() + text.size(),
                "token out of order or outside the text");
        lastEnd = token.data() + token.size();
        CheckToken(token);
        Require(++count <= text.size(), "more tokens than bytes");
    }
    Require(NextToken(text, position).empty(), "a token after the end");
    return count;
}

void CheckRecord(const tCIFfile& record, size_t tokenCount)
{
    Require(record.FileName == "f", "FileName is not the name passed in");
    Require(record.LocalRoot.empty() ||
                (record.LocalRoot.find('"') == std::string::npos && record.LocalRoot.back() == '\\'),
            "LocalRoot holds a quote or lacks its final backslash");
    for (const tFiles& file : record.Files) {
        Require(!file.FileName.empty(), "empty [FILES] entry");
        Require(record.IsProject || file.Value.empty(), "a pair value in a component file");
    }
    for (const tParts& part : record.Parts)
        Require(!part.RefName.empty() && part.Index == 0, "empty or linked [PARTS] entry");
    Require(record.Files.size() + record.Parts.size() <= tokenCount, "more entries than tokens");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = ScannedText(bytes);
    CheckScannedText(bytes, text);
    Require(ScannedText(text) == text, "the scanned text is not its own scanned text");

    const size_t tokenCount = CheckTokens(text);
    const tCIFfile record = ReadCIFBuffer(bytes, "f");
    CheckRecord(record, tokenCount);
    // Reading the bytes or their scanned text must come to the same record.
    Require(ReadCIFBuffer(text, "f") == record, "the record depends on how lines were ended");
    return 0;
}
