/*
 * Checks how raw name bytes become JSON strings and printable lines, first through
 * AppendJsonString and AppendVisible alone, then through PrintJson and PrintTree on small trees.
 * The JSON side is tested by a table of hand-written results, by comparison with iconv for the
 * bytes from 0x80 up, and by a large set of byte mixtures judged for validity. Where iconv lacks
 * the encoding, the last two are skipped and the table still runs. The visible side has its own
 * table and a sweep of byte values through the places of a long name.
 */
#include "cli/json_text.h"
#include "cli/line_writer.h"
#include "cli/tree_output.h"
#include "cli/visible_text.h"

#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#if __has_include(<iconv.h>)
#include <iconv.h>
#define TARNWICK_TEST_ICONV 1
#endif
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

std::string JsonString(std::string_view bytes)
{
    std::string out;
    AppendJsonString(out, bytes);
    return out;
}

struct JsonTextCase {
    const char* name;
    // A std::string and not a C string, because one row holds a NUL that would otherwise end it
    // early.
    std::string bytes;
    std::string json; // the expected characters are written as UTF-8 in this file
};

TEST(AppendJsonString, KeepsUtf8AndReadsOtherBytesAsWindows1252)
{
    // The rows with broken UTF-8 settle where reading resumes: a byte that begins no valid
    // sequence is converted alone and the next byte is tried afresh. So E2 82 C3 A9 gives â and ‚
    // for the first two bytes, then é for the valid pair. The surrogate ED A0 80 is not taken as
    // UTF-8 and comes out as í, a no-break space and €.
    const std::vector<JsonTextCase> cases = {
        {"empty", "", R"("")"},
        {"ASCII", "Widget.Core/widget.c", R"("Widget.Core/widget.c")"},
        {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
        {"newline, TAB, CR and DEL", "a\nb\tc\rd\x7f", R"("a\u000ab\u0009c\u000dd\u007f")"},
        {"NUL", std::string("a\0b", 3), R"("a\u0000b")"},
        {"UTF-8 of two bytes", "T\xC3\xA9", R"("Té")"},
        {"UTF-8 of three bytes", "\xE2\x82\xAC 5", R"("€ 5")"},
        {"UTF-8 of four bytes", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
        {"highest code point", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
        {"C1 control as UTF-8 stays", "\xC2\x85", "\"\xC2\x85\""},
        {"lone Latin letter", "T\xE9", R"("Té")"},
        {"lone letters one after another", "\xC0\xE9\xFF", R"("Àéÿ")"},
        {"euro sign", "\x80", R"("€")"},
        {"curly quotes", "\x93x\x94", R"("“x”")"},
        {"last of the 0x80 row", "\x9F", R"("Ÿ")"},
        {"no-break space", "\xA0", "\"\xC2\xA0\""},
        {"lone continuation byte", "\xA9", R"("©")"},
        {"undefined bytes", "\x81\x8D\x8F\x90\x9D", R"("\u0081\u008d\u008f\u0090\u009d")"},
        {"two-byte sequence cut off at the end", "ab\xC3", R"("abÃ")"},
        {"three-byte sequence cut off at the end", "\xE2\x82", R"("â‚")"},
        {"four-byte sequence cut off at the end", "\xF0\x9F\x98", R"("ðŸ˜")"},
        {"lead byte before a quote", "\xC3\"", R"("Ã\"")"},
        {"lead byte before a newline", "\xE2\x82\n", R"("â‚\u000a")"},
        {"broken sequence before a valid one", "\xC3\xC3\xA9", R"("Ãé")"},
        {"lead byte where a third byte belongs", "\xE2\x82\xC3\xA9", R"("â‚é")"},
        {"overlong slash", "\xC0\xAF", R"("À¯")"},
        {"overlong of three bytes", "\xE0\x80\xAF", R"("à€¯")"},
        {"overlong of four bytes", "\xF0\x8F\xBF\xBF", R"("ð\u008f¿¿")"},
        {"surrogate", "\xED\xA0\x80", "\"\xC3\xAD\xC2\xA0\xE2\x82\xAC\""},
        {"past U+10FFFF", "\xF4\x90\x80\x80", R"("ô\u0090€€")"},
        {"lead byte that never starts UTF-8", "\xF5\x80\x80\x80", R"("õ€€€")"},
    };
    for (const JsonTextCase& c : cases)
        EXPECT_EQ(JsonString(c.bytes), c.json) << c.name;
}

#ifdef TARNWICK_TEST_ICONV
// Converts with the C library's iconv, which knows both encodings on its own.
class Iconv {
public:
    // iconv_open takes the target encoding first, and so does this constructor.
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (Usable())
            iconv_close(cd_);
    }
    // A copy would close the same descriptor a second time.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // iconv_open reports failure as -1 cast to the handle type, not as null.
    bool Usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The converted text, or nothing when the bytes are not valid in the source encoding.
    std::optional<std::string> Convert(std::string bytes)
    {
        // Puts the descriptor back in its initial state, so a conversion that failed half-way has
        // no effect on the next one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // Four bytes for each input byte cover the widest case used here, ASCII to UTF-32LE, so a
        // failure means bad input and not a full buffer.
        std::string converted(4 * bytes.size() + 8, '\0');
        char* in = bytes.data();
        size_t inLeft = bytes.size();
        char* out = converted.data();
        size_t outLeft = converted.size();
        // A sequence cut off at the end counts as a failure too, which lets the tests use Convert
        // as a validity check.
        if (iconv(cd_, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            return std::nullopt;
        // outLeft is the room not used, so this cuts the padding off.
        converted.resize(converted.size() - outLeft);
        return converted;
    }

private:
    iconv_t cd_;
};
#else
// MinGW's C library has no iconv: the cases that need it are skipped there.
class Iconv {
public:
    // Has the same interface as the class above, so the tests compile unchanged and skip
    // themselves when Usable returns false.
    Iconv(const char*, const char*) {}
    bool Usable() const { return false; }
    std::optional<std::string> Convert(const std::string&) { return std::nullopt; }
};
#endif

TEST(AppendJsonString, LoneBytesFollowTheCodePage)
{
    Iconv windows1252("UTF-8", "WINDOWS-1252");
    if (!windows1252.Usable())
        GTEST_SKIP() << "iconv knows no WINDOWS-1252 here";
    std::vector<int> undefined;
    for (int byte = 0x80; byte <= 0xff; ++byte) {
        const std::string lone(1, static_cast<char>(byte));
        // Byte 0x80, for example, converts to E2 82 AC, and the JSON must be those three bytes in
        // quotes. Bytes iconv refuses are collected instead, and their escaped form is fixed by
        // the table above.
        if (const auto character = windows1252.Convert(lone))
            EXPECT_EQ(JsonString(lone), "\"" + *character + "\"") << "byte " << byte;
        else
            undefined.push_back(byte);
    }
    EXPECT_EQ(undefined, (std::vector<int>{0x81, 0x8d, 0x8f, 0x90, 0x9d}));
}

// The cast matters: isxdigit is undefined for negative values, which a byte from 0x80 up can be as
// a plain char.
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Whether json is one JSON string: quoted, without raw controls or quotes inside, and
// every backslash beginning an escape JSON knows.
bool IsJsonString(const std::string& json)
{
    // The size test keeps a lone quote from passing as both the opening and the closing one.
    if (json.size() < 2 || json.front() != '"' || json.back() != '"')
        return false;
    const std::string inside = json.substr(1, json.size() - 2);
    for (size_t i = 0; i < inside.size(); ++i) {
        const auto byte = static_cast<unsigned char>(inside[i]);
        // Only a bare quote gets here, since the steps below move i past an escaped one.
        if (byte < 0x20 || byte == '"')
            return false;
        if (byte != '\\')
            continue;
        // A backslash in last place would escape the closing quote and leave the string open.
        if (++i == inside.size())
            return false;
        if (inside[i] == 'u') {
            if (i + 4 >= inside.size() || !IsHex(inside[i + 1]) || !IsHex(inside[i + 2]) || !IsHex(inside[i + 3]) ||
                !IsHex(inside[i + 4]))
                return false;
            // Stops on the last digit; the loop's own step then goes past it.
            i += 4;
        } else if (std::string_view("\"\\/bfnrt").find(inside[i]) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// Tells when the JSON must equal the input in quotes. DEL is listed because AppendJsonString
// escapes it, though JSON would allow it raw.
bool NeedsNoEscape(std::string_view bytes)
{
    for (const char c : bytes)
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}

// Every pair of bytes, and every lead byte of the longer sequences with every second byte
// and a few endings: the result is valid UTF-8 in a valid JSON string, and bytes that
// are valid UTF-8 already come out unchanged.
std::vector<std::string> ByteMixtures()
{
    std::vector<std::string> mixtures;
    // The braces build a string of exactly two characters, even when one of them is NUL.
    for (int first = 0; first <= 0xff; ++first)
        for (int second = 0; second <= 0xff; ++second)
            mixtures.push_back({static_cast<char>(first), static_cast<char>(second)});
    // Runs on to 0xff to include leads that never start UTF-8. One ending is split into two
    // literals because the A would otherwise be read as a further hex digit. With nine endings
    // this adds 73,728 strings to the 65,536 pairs.
    for (int lead = 0xe0; lead <= 0xff; ++lead)
        for (int second = 0; second <= 0xff; ++second)
            for (const char* ending : {"", "\x80", "\xBF", "\x80\x80", "\xBF\xBF", "A",
                                       "\x80"
                                       "A",
                                       "\xC3", "\x80\xC3"})
                mixtures.push_back(std::string{static_cast<char>(lead), static_cast<char>(second)} + ending);
    return mixtures;
}

TEST(AppendJsonString, AnyBytesGiveValidUtf8Json)
{
    // The UTF-32 result is thrown away; only whether the conversion succeeds counts.
    Iconv utf8("UTF-32LE", "UTF-8");
    if (!utf8.Usable())
        GTEST_SKIP() << "iconv knows no UTF-8 here";
    for (const std::string& bytes : ByteMixtures()) {
        const std::string json = JsonString(bytes);
        EXPECT_TRUE(utf8.Convert(json).has_value()) << testing::PrintToString(bytes);
        EXPECT_TRUE(IsJsonString(json)) << testing::PrintToString(bytes);
        // C3 A9 must come back as it was, while C3 41 has to be converted and is held only to the
        // two checks above.
        if (utf8.Convert(bytes) && NeedsNoEscape(bytes)) {
            EXPECT_EQ(json, "\"" + bytes + "\"") << testing::PrintToString(bytes);
        }
    }
}

TEST(PrintJson, ConvertsTextAndPathAlike)
{
    ComponentTree tree;
    const NodeId node = tree.AddChild(kNoNode, "Caf\xE9 \xE2\x82\xAC");
    // The folder has é once as a lone byte and once as UTF-8; both must read the same in the
    // joined path.
    tree.SetPayload(node, "/w/\xE9t\xC3\xA9/", "a\"\x93.c");
    tree.SetChecked(node, true);
    std::ostringstream stream;
    {
        // The writer's life ends with this block, before the stream is read, so the test does not
        // depend on when it passes its text on.
        LineWriter writer(stream);
        PrintJson(tree, writer);
    }
    EXPECT_EQ(stream.str(), R"([{"text":"Café €","path":"/w/été/a\"“.c","checked":true,"children":[]}])"
                            "\n");
}

std::string Visible(std::string_view bytes)
{
    // The text already there shows that AppendVisible adds to the string and does not replace it.
    std::string out = "kept:";
    AppendVisible(out, bytes);
    return out;
}

// Windows prints a name as the text its bytes stand for, in UTF-8; elsewhere as its bytes.
#ifdef _WIN32
constexpr bool kPrintsText = true;
#else
constexpr bool kPrintsText = false;
#endif

struct VisibleCase {
    const char* name;
    std::string bytes;
    std::string visible;
};

TEST(AppendVisible, EscapesControlBytesOnly)
{
    // A percent sign in a name is not escaped, so the result cannot be turned back with certainty:
    // %09 may be a TAB or three typed characters.
    const std::vector<VisibleCase> cases = {
        {"empty", "", "kept:"},
        {"plain name", "Widget.Core/widget.c", "kept:Widget.Core/widget.c"},
        {"TAB, CR and line feed", "a\tb\rc\nd", "kept:a%09b%0Dc%0Ad"},
        {"terminal commands", "\x1B[2J\x1B]0;title\x07", "kept:%1B[2J%1B]0;title%07"},
        {"NUL", std::string("a\0b", 3), "kept:a%00b"},
        {"first and last controls", "\x01x\x1F", "kept:%01x%1F"},
        {"DEL", "\x7F", "kept:%7F"},
        {"space and tilde, the ends of the printable range", " ~", "kept: ~"},
        {"percent, as names are typed", "100%.c %2F", "kept:100%.c %2F"},
        {"bytes from 128 up, which are letters in the project's code page", "caf\xE9 \xC3\xA9 \x80\x9B\xFF",
         kPrintsText ? "kept:caf\xC3\xA9 \xC3\xA9 \xE2\x82\xAC\xE2\x80\xBA\xC3\xBF" : "kept:caf\xE9 \xC3\xA9 \x80\x9B\xFF"},
    };
    for (const VisibleCase& c : cases)
        EXPECT_EQ(Visible(c.bytes), c.visible) << c.name;
}

// Names are scanned in blocks of sixteen and eight bytes: every byte value, at every
// place of a name long enough for both and a rest, is judged as it is alone.
TEST(AppendVisible, JudgesEveryByteAtEveryPlaceOfALongName)
{
    for (int value = 0; value < 256; ++value)
        for (size_t place = 0; place < 31; ++place) {
            // 31 is 16 + 8 + 7, so the changed byte visits both block sizes and the rest.
            std::string name(31, 'a');
            name[place] = static_cast<char>(value);
            const bool control = value < 0x20 || value == 0x7F;
            std::string expected = "kept:" + name.substr(0, place);
            if (control) {
                // Room for the percent sign, two hex digits and the closing NUL: 27 gives %1B.
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", value);
                expected += escaped;
            } else if (kPrintsText) {
                // One byte can be converted by itself because its neighbours are the letter a, so
                // it can never be part of a longer UTF-8 sequence.
                expected += DisplayText(name.substr(place, 1));
            } else {
                expected += name[place];
            }
            expected += name.substr(place + 1);
            // Stops at the first mismatch, as one fault could otherwise be reported thousands of
            // times.
            ASSERT_EQ(Visible(name), expected) << "byte " << value << " at " << place;
        }
}

TEST(PrintTree, OneLinePerNodeWhateverTheNames)
{
    ComponentTree tree;
    const NodeId top = tree.AddChild(kNoNode, "p\x1B[2J.veb");
    tree.SetPayload(top, "/w/", "p\x1B[2J.veb");
    const NodeId file = tree.AddChild(top, "two\nlines\tand a tab");
    tree.SetPayload(file, "/w/a\rb/", "two\nlines\tand a tab");
    tree.SetChecked(file, true);
    tree.AddChild(top, "100%.c");
    std::ostringstream stream;
    {
        LineWriter writer(stream);
        PrintTree(tree, writer);
    }
    // The raw TABs and newlines left are the printer's own: one TAB between text and path, one
    // newline per node. The last node was given no payload, so its path is empty but its TAB
    // stays.
    EXPECT_EQ(stream.str(), "[ ] p%1B[2J.veb\t/w/p%1B[2J.veb\n"
                            "  [x] two%0Alines%09and a tab\t/w/a%0Db/two%0Alines%09and a tab\n"
                            "  [ ] 100%.c\t\n");
}

} // namespace
} // namespace tarnwick
