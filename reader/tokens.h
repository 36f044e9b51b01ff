#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

// Space, TAB, CR, LF and '=': what the format puts between tokens.
bool IsDelimiter(unsigned char ch);

// Letters, digits, '"', '<', '>', '[' and ']': the bytes a token is made of outside quotes.
bool IsTokenChar(unsigned char ch);

// The next token of text from the 1-based position, which is advanced past the byte that ended it; empty when none
// follows. The last two bytes (the line break ending every scanned line) are never examined. Points into text.
std::string_view GetNextToken(std::string_view text, int32_t& position);

// GetNextToken with a 64-bit position, for texts past 2 GiB.
std::string_view NextToken(std::string_view text, int64_t& position);

// s with every double quote removed.
std::string StripQuotes(std::string_view s);

} // namespace tarnwick
