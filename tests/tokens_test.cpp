/*
 * Pins down how the scanner cuts project text into tokens, which bytes belong to tokens or
 * delimiters, and how quotes are stripped. The scanner keeps no state of its own between calls
 * here: the caller's position is passed back in and moves on, and an empty token means the end.
 * Some tests go through AllTokens for whole lists, others call GetNextToken directly to watch the
 * position.
 */
#include "reader/tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick {
namespace {

std::vector<std::string> AllTokens(std::string_view text)
{
    std::vector<std::string> tokens;
    // Positions count bytes from 1, not 0, and GetNextToken moves this one forward. The loop
    // relies on a real token never being empty.
    int32_t position = 1;
    for (std::string_view token = GetNextToken(text, position); !token.empty(); token = GetNextToken(text, position))
        tokens.emplace_back(token);
    return tokens;
}

// name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct TokenCase {
    const char* name;
    std::string text;
    std::vector<std::string> tokens;
};

// GoogleTest finds this through the argument's namespace and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }

class TokenTest : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenTest, SplitsAsTheFormatSays)
{
    // Every stretch sits between delimiters, followed by the line break that is never scanned.
    EXPECT_EQ(AllTokens(" " + GetParam().text + " \r\n"), GetParam().tokens);
}

// The literal with the high byte is written in two pieces because "c" and "d" are hex digits too,
// and \xE9 would otherwise take them in.
INSTANTIATE_TEST_SUITE_P(
    Stretches, TokenTest,
    testing::Values(TokenCase{"QuotedValueKeepsQuotesAndSpace", R"(NAME = "Widget Core")", {"NAME", "\"Widget Core\""}},
                    TokenCase{"DotEndsToken", "widget.c", {"widget", "c"}},
                    TokenCase{"BackslashEndsToken", R"(Core\Widget)", {"Core", "Widget"}},
                    TokenCase{"UnderscoreEndsToken", "My_Part", {"My", "Part"}},
                    TokenCase{"EqualsIsADelimiter", R"(NAME="x")", {"NAME", "\"x\""}},
                    TokenCase{"QuoteRightAfterWordJoins", R"(NAME"x")", {"NAME\"x\""}},
                    TokenCase{"AngleBrackets", "<COMPONENT>", {"<COMPONENT>"}},
                    TokenCase{"SquareBrackets", "[FILES]", {"[FILES]"}},
                    TokenCase{"SectionRunTogetherWithQuote", R"([FILES]"a.c")", {"[FILES]\"a.c\""}},
                    TokenCase{"QuotedStretchInsideToken", R"(x"y z"w)", {"x\"y z\"w"}},
                    TokenCase{"HighByteOutsideQuotesEnds",
                              "ab\xE9"
                              "cd",
                              {"ab", "cd"}},
                    TokenCase{"HighByteInsideQuotesIsTaken", "\"a\xE9\"", {"\"a\xE9\""}},
                    TokenCase{"LineBreaksInsideQuotes", "\"a\r\nb\" c", {"\"a\r\nb\"", "c"}},
                    TokenCase{"RunsOfSeparatorsGiveNothing", "a \t=\r\n.-:/ b", {"a", "b"}},
                    TokenCase{"Digits", "A1 2b", {"A1", "2b"}}),
    [](const auto& info) { return info.param.name; });

TEST(GetNextToken, ShortTextsGiveNothing)
{
    // With the last two bytes left out of the scan, texts of up to two bytes have nothing to scan,
    // even when they hold letters.
    for (std::string_view text : {"", "a", "ab", "\r\n"}) {
        int32_t position = 1;
        EXPECT_EQ(GetNextToken(text, position), "") << text;
    }
}

TEST(GetNextToken, EmptyRepeatsAtTheEnd)
{
    const std::string text = "a b\r\n";
    int32_t position = 1;
    EXPECT_EQ(GetNextToken(text, position), "a");
    EXPECT_EQ(GetNextToken(text, position), "b");
    EXPECT_EQ(GetNextToken(text, position), "");
    // A caller may ask again after the end: the answer stays empty and the position must not creep
    // forward.
    const int32_t end = position;
    EXPECT_EQ(GetNextToken(text, position), "");
    EXPECT_EQ(position, end);
}

TEST(GetNextToken, PositionSitsJustAfterTheEndingByte)
{
    // Two spaces are bytes 1 and 2, "ab" is 3 and 4, and "=" is 5. The ending byte is used up, so
    // the next scan starts at 6, on "c".
    const std::string text = "  ab=cd\r\n";
    int32_t position = 1;
    EXPECT_EQ(GetNextToken(text, position), "ab");
    EXPECT_EQ(position, 6); // "=" is the 5th byte
    EXPECT_EQ(GetNextToken(text, position), "cd");
}

TEST(GetNextToken, TokenReachingTheScanEndIsKept)
{
    // The last line's token ends right before the final line break.
    EXPECT_EQ(AllTokens("a \"timer.c\"\r\n"), (std::vector<std::string>{"a", "\"timer.c\""}));
    // An unclosed quote takes the rest of the scanned text.
    EXPECT_EQ(AllTokens("a \"b\r\nc\r\n"), (std::vector<std::string>{"a", "\"b\r\nc"}));
    // The final two bytes are never examined, whatever they are.
    EXPECT_EQ(AllTokens("abcd"), (std::vector<std::string>{"ab"}));
}

TEST(ByteClasses, EveryByteHasOneClass)
{
    // An int counter, as an unsigned char would wrap from 255 to 0 and never end the loop. Bytes
    // for which both checks are false, such as ".", "_" and those from 128 up, form a third class:
    // outside quotes they end a token without being part of it.
    for (int ch = 0; ch < 256; ++ch) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool token = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                           ch == '"' || ch == '<' || ch == '>' || ch == '[' || ch == ']';
        const bool delimiter = ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '=';
        EXPECT_EQ(IsTokenChar(byte), token) << ch;
        EXPECT_EQ(IsDelimiter(byte), delimiter) << ch;
    }
}

TEST(StripQuotes, RemovesEveryQuote)
{
    // Quotes go wherever they stand, not just at the two ends, and a text of quotes alone becomes
    // empty.
    EXPECT_EQ(StripQuotes("\"\""), "");
    EXPECT_EQ(StripQuotes("a\"b\"c"), "abc");
    EXPECT_EQ(StripQuotes("Core\\Widget"), "Core\\Widget");
}

} // namespace
} // namespace tarnwick
