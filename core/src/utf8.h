// UTF-8: writing one code point and reading the next one, with U+FFFD for broken bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

inline constexpr char32_t REPLACEMENT = 0xFFFD;

// Appends the encoding of a code point (below 0x110000; surrogates are not checked).
void append(std::string& out, char32_t cp);

struct Decoded {
    char32_t cp = REPLACEMENT; // REPLACEMENT when not valid
    std::size_t size = 1;      // bytes of the sequence, or of the broken piece when not valid
    bool valid = false;
};

// The sequence starting at byte i (i < s.size()). Overlong forms, surrogates and values above
// U+10FFFF are not valid. A broken piece is the longest start of a sequence that could still
// have been valid (at least one byte), so a caller that takes each piece as one U+FFFD follows
// the usual replacement practice; a caller that wants one U+FFFD per byte steps by one instead.
Decoded decode(std::string_view s, std::size_t i);

// Whether every byte of the text belongs to a valid sequence.
bool is_valid(std::string_view s);

// The text without ASCII blanks (space, tab, line breaks, form feed, vertical tab) at both ends.
std::string_view trim_blanks(std::string_view s);

// The first `count` characters (code points) of the text, whole.
std::string first_chars(std::string_view text, std::size_t count);

// Whether the character has Unicode's White_Space property.
bool is_white_space(char32_t c);

} // namespace utf8
