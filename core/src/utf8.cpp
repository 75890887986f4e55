/*
 * Converts between code points and UTF-8 bytes, and builds the text helpers on that. The decoder
 * does the checking: it hands back a value, a byte count and a verdict, and the validity check and
 * the character counter walk a text by adding up those byte counts. Nothing keeps state between
 * calls, so each caller holds its own position.
 */
#include "utf8.h"

#include <algorithm>

namespace utf8 {

// Each branch moves six bits into every trailing byte and leaves the rest for the lead byte.
// U+20AC takes three bytes: E2 82 AC.
void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

Decoded decode(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return {c, 1, true};
    int need = 0;
    char32_t cp = 0;
    // The second byte's range also rules out overlong forms, surrogates and values past U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of values below 0x80.
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return {};
    }
    std::size_t j = i + 1;
    for (int k = 0; k < need; ++k, ++j) {
        // The size counts only the bytes accepted so far, so E2 82 at the end of the text is one
        // broken piece of 2 bytes.
        if (j >= s.size()) return {REPLACEMENT, j - i, false};
        const auto b = static_cast<unsigned char>(s[j]);
        if (b < lo || b > hi) return {REPLACEMENT, j - i, false};
        cp = (cp << 6) | (b & 0x3F);
        // The narrowed range holds for the second byte only; later bytes may be anything from 80
        // to BF.
        lo = 0x80;
        hi = 0xBF;
    }
    return {cp, j - i, true};
}

bool is_valid(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const Decoded d = decode(s, i);
        if (!d.valid) return false;
        i += d.size;
    }
    return true;
}

std::string_view trim_blanks(std::string_view s) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

std::string first_chars(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    // A broken piece counts as one character and is copied unchanged.
    for (std::size_t n = 0; n < count && at < text.size(); ++n) at += std::max<std::size_t>(decode(text, at).size, 1);
    return std::string(text.substr(0, at));
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

} // namespace utf8
