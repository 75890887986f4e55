// The JSON lexer under the drawing-description reader and the brush reader: whitespace, strings
// with their escapes, numbers, and fault texts with their place in the text. The readers build
// their values (records, trees) on top of it.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "utf8.h"

namespace json {

// Fault reasons. The message is "<reason> at line L column C".
inline constexpr std::string_view EOF_LIST = "EOF while parsing a list";
inline constexpr std::string_view EOF_OBJECT = "EOF while parsing an object";
inline constexpr std::string_view EOF_STRING = "EOF while parsing a string";
inline constexpr std::string_view EOF_VALUE = "EOF while parsing a value";
inline constexpr std::string_view EXPECTED_COLON = "expected `:`";
inline constexpr std::string_view LIST_COMMA = "expected `,` or `]`";
inline constexpr std::string_view OBJECT_COMMA = "expected `,` or `}`";
inline constexpr std::string_view EXPECTED_IDENT = "expected ident";
inline constexpr std::string_view EXPECTED_VALUE = "expected value";
inline constexpr std::string_view INVALID_ESCAPE = "invalid escape";
inline constexpr std::string_view INVALID_NUMBER = "invalid number";
inline constexpr std::string_view INVALID_UNICODE = "invalid unicode code point";
inline constexpr std::string_view OUT_OF_RANGE = "number out of range";
inline constexpr std::string_view KEY_NOT_STRING = "key must be a string";
inline constexpr std::string_view LONE_LEADING = "lone leading surrogate in hex escape";
inline constexpr std::string_view TRAILING_COMMA = "trailing comma";
inline constexpr std::string_view TRAILING_CHARS = "trailing characters";
inline constexpr std::string_view END_OF_HEX = "unexpected end of hex escape";
inline constexpr std::string_view RECURSION = "recursion limit exceeded";
inline constexpr std::string_view CONTROL_CHAR =
    "control character (\\u0000-\\u001F) found while parsing a string";

// Record faults, for readers that map JSON values onto records. `found` names the value as
// "integer `3`", "string \"a\"", "map" and the like.
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);

// " at line L column C" for byte `pos`: line from 1, column in bytes from the line start.
std::string place(std::string_view text, std::size_t pos);

// Decimal exponent of the first significant digit of a well-formed number text (saturated);
// only used to tell an overflow from an underflow.
int64_t magnitude(std::string_view number);

// Appends `s` as a JSON string: quote, backslash and control bytes escaped. With `repair_utf8`,
// each byte that starts no valid UTF-8 sequence becomes U+FFFD, so the text reads back as UTF-8.
void append_string(std::string& out, std::string_view s, bool repair_utf8);

inline bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

inline int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte a one-letter escape stands for, or -1.
inline int simple_escape(char e) {
    switch (e) {
    case '"':
    case '\\':
    case '/':
        return e;
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return -1;
    }
}

struct Number {
    enum Kind { Unsigned, Signed, Float } kind = Unsigned;
    uint64_t u = 0;
    int64_t s = 0;
    double f = 0.0;
    std::string_view text;
};

// The fault texts and places are fixed, since the user sees them when a drawing cannot be
// opened. Every function returns false after recording the fault: its reason and its place,
// which is where reading stopped or, for a byte that was only looked at, one byte further.
// String bytes are taken as they are; a reader whose text may not be UTF-8 checks it first.
struct Lexer {
    std::string_view s;
    std::size_t i = 0;
    std::string msg;
    std::optional<std::size_t> at;

    explicit Lexer(std::string_view text) : s(text) {}

    int peek() const { return i < s.size() ? static_cast<unsigned char>(s[i]) : -1; }
    int ws() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\t' || s[i] == '\r'))
            ++i;
        return peek();
    }
    bool fail_at(std::size_t pos, std::string_view m) {
        msg = m;
        at = pos;
        return false;
    }
    bool error(std::string_view m) { return fail_at(i, m); }
    bool peek_error(std::string_view m) { return fail_at(std::min(s.size(), i + 1), m); }

    std::string message() const { return msg + place(s, at.value_or(i)); }

    // ---- strings ----

    bool hex4(uint32_t& v) {
        if (s.size() - i < 4) {
            i = s.size();
            return error(EOF_STRING);
        }
        v = 0;
        bool ok = true;
        for (std::size_t k = 0; k < 4; ++k) {
            const int h = hex_value(s[i + k]);
            ok = ok && h >= 0;
            v = v * 16 + static_cast<uint32_t>(std::max(h, 0));
        }
        i += 4;
        return ok ? true : error(INVALID_ESCAPE);
    }

    // After "\u".
    bool unicode_escape(std::string& out) {
        uint32_t n1 = 0;
        if (!hex4(n1)) return false;
        if (n1 >= 0xDC00 && n1 <= 0xDFFF) return error(LONE_LEADING);
        if (n1 < 0xD800 || n1 > 0xDBFF) {
            utf8::append(out, n1);
            return true;
        }
        for (char expected : {'\\', 'u'}) {
            if (i >= s.size()) return error(EOF_STRING);
            if (s[i++] != expected) return error(END_OF_HEX);
        }
        uint32_t n2 = 0;
        if (!hex4(n2)) return false;
        if (n2 < 0xDC00 || n2 > 0xDFFF) return error(LONE_LEADING);
        utf8::append(out, 0x10000 + ((n1 - 0xD800) << 10) + (n2 - 0xDC00));
        return true;
    }

    void scan_plain() {
        while (i < s.size()) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c == '"' || c == '\\' || c < 0x20) return;
            ++i;
        }
    }

    // After the opening quote.
    bool parse_string(std::string& out) {
        out.clear();
        std::size_t start = i;
        for (;;) {
            scan_plain();
            if (i >= s.size()) return error(EOF_STRING);
            const char c = s[i];
            out.append(s, start, i - start);
            ++i;
            if (c == '"') return true;
            if (c != '\\') return error(CONTROL_CHAR);
            if (i >= s.size()) return error(EOF_STRING);
            const char e = s[i++];
            if (e == 'u') {
                if (!unicode_escape(out)) return false;
            } else if (const int b = simple_escape(e); b >= 0) {
                out += static_cast<char>(b);
            } else {
                return error(INVALID_ESCAPE);
            }
            start = i;
        }
    }

    // Skipped strings are checked for their syntax only: surrogates are not paired up.
    bool skip_string() {
        for (;;) {
            scan_plain();
            if (i >= s.size()) return error(EOF_STRING);
            const char c = s[i++];
            if (c == '"') return true;
            if (c != '\\') return error(CONTROL_CHAR);
            if (i >= s.size()) return error(EOF_STRING);
            const char e = s[i++];
            if (e == 'u') {
                uint32_t v = 0;
                if (!hex4(v)) return false;
            } else if (simple_escape(e) < 0) {
                return error(INVALID_ESCAPE);
            }
        }
    }

    // ---- numbers ----

    // At '-' or a digit. Integers without fraction or exponent that fit 64 bits stay integers
    // (Signed only when below zero); every other number is a Float, where a value too small
    // for a double reads as zero and one too large is a fault.
    bool parse_number(Number& num) {
        const std::size_t start = i;
        const bool positive = s[i] != '-';
        if (!positive) ++i;
        if (i >= s.size()) return error(EOF_VALUE);
        const char first = s[i++];
        uint64_t sig = 0;
        bool is_float = false, nonzero = false;
        if (first == '0') {
            if (is_digit(peek())) return peek_error(INVALID_NUMBER);
        } else if (first >= '1' && first <= '9') {
            sig = static_cast<uint64_t>(first - '0');
            nonzero = true;
            constexpr uint64_t MAX = std::numeric_limits<uint64_t>::max();
            while (is_digit(peek())) {
                const auto d = static_cast<uint64_t>(s[i] - '0');
                if (!is_float && sig >= MAX / 10 && (sig > MAX / 10 || d > MAX % 10)) is_float = true;
                if (!is_float) sig = sig * 10 + d;
                ++i;
            }
        } else {
            return error(INVALID_NUMBER);
        }
        if (peek() == '.') {
            ++i;
            std::size_t digits = 0;
            for (; is_digit(peek()); ++i, ++digits)
                if (s[i] != '0') nonzero = true;
            if (digits == 0) return i < s.size() ? peek_error(INVALID_NUMBER) : peek_error(EOF_VALUE);
            is_float = true;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++i;
            bool positive_exp = true;
            if (peek() == '+' || peek() == '-') positive_exp = s[i++] == '+';
            if (i >= s.size()) return error(EOF_VALUE);
            const char c = s[i++];
            if (!is_digit(c)) return error(INVALID_NUMBER);
            int32_t exp = c - '0';
            constexpr int32_t EMAX = std::numeric_limits<int32_t>::max();
            while (is_digit(peek())) {
                const int32_t d = s[i++] - '0';
                if (exp >= EMAX / 10 && (exp > EMAX / 10 || d > EMAX % 10)) {
                    if (nonzero && positive_exp) return error(OUT_OF_RANGE);
                    while (is_digit(peek()))
                        ++i;
                    break;
                }
                exp = exp * 10 + d;
            }
            is_float = true;
        }
        num.text = s.substr(start, i - start);
        if (!is_float) {
            if (positive) {
                num.kind = Number::Unsigned;
                num.u = sig;
                return true;
            }
            const auto neg = static_cast<int64_t>(0 - sig);
            if (neg < 0) {
                num.kind = Number::Signed;
                num.s = neg;
                return true;
            }
        }
        num.kind = Number::Float;
        auto res = std::from_chars(num.text.data(), num.text.data() + num.text.size(), num.f);
        if (res.ec == std::errc::result_out_of_range) {
            if (magnitude(num.text) > 0) return error(OUT_OF_RANGE);
            num.f = positive ? 0.0 : -0.0;
        } else if (std::isinf(num.f)) {
            return error(OUT_OF_RANGE);
        }
        return true;
    }

    // Checks the syntax only.
    bool skip_number() {
        if (peek() == '-') ++i;
        const int c = peek();
        if (c >= 0) ++i;
        if (c == '0') {
            if (is_digit(peek())) return peek_error(INVALID_NUMBER);
        } else if (c >= '1' && c <= '9') {
            while (is_digit(peek()))
                ++i;
        } else {
            return error(INVALID_NUMBER);
        }
        if (peek() == '.') {
            ++i;
            if (!is_digit(peek())) return peek_error(INVALID_NUMBER);
            while (is_digit(peek()))
                ++i;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++i;
            if (peek() == '+' || peek() == '-') ++i;
            const int d = peek();
            if (d >= 0) ++i;
            if (!is_digit(d)) return error(INVALID_NUMBER);
            while (is_digit(peek()))
                ++i;
        }
        return true;
    }
};

} // namespace json
