/*
 * Builds the fault texts for the JSON lexer and its readers, and writes strings back out as JSON.
 * The record fault functions return only a reason; Lexer::message adds the position by appending
 * the result of place, which starts with a space for that purpose. The exponent estimate serves
 * Lexer::parse_number once from_chars has reported a number out of range. The functions share no
 * state.
 */
#include "json.h"

namespace json {

std::string invalid_type(std::string_view found, std::string_view expected) {
    return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
    return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) {
    return "missing field `" + std::string(key) + "`";
}

std::string duplicate_field(std::string_view key) {
    return "duplicate field `" + std::string(key) + "`";
}

std::string place(std::string_view text, std::size_t pos) {
    std::size_t line = 1, start = 0;
    for (std::size_t k = 0; k < pos && k < text.size(); ++k)
        if (text[k] == '\n') {
            ++line;
            start = k + 1;
        }
    return " at line " + std::to_string(line) + " column " + std::to_string(pos - start);
}

// The text must not be empty. "123.4" has three integer digits and gives 2; "0.0012e5" has two
// leading zeros after the point and gives -3 + 5 = 2.
int64_t magnitude(std::string_view t) {
    std::size_t k = t[0] == '-' ? 1 : 0;
    int64_t int_digits = 0, lead = 0;
    bool seen = false;
    for (; k < t.size() && is_digit(t[k]); ++k) {
        if (t[k] != '0') seen = true;
        if (seen) ++int_digits;
    }
    if (k < t.size() && t[k] == '.')
        for (++k; k < t.size() && is_digit(t[k]); ++k) {
            if (t[k] != '0') seen = true;
            if (!seen && int_digits == 0) ++lead;
        }
    int64_t e = 0;
    if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
        ++k;
        bool neg = false;
        if (t[k] == '+' || t[k] == '-') neg = t[k++] == '-';
        // The cap at 2^40 keeps e * 10 within 64 bits however many exponent digits follow.
        for (; k < t.size(); ++k)
            e = std::min<int64_t>(e * 10 + (t[k] - '0'), int64_t{1} << 40);
        if (neg) e = -e;
    }
    return int_digits > 0 ? int_digits - 1 + e : -(lead + 1) + e;
}

void append_string(std::string& out, std::string_view s, bool repair_utf8) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0; // start of the bytes not yet copied
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Without repair, bytes from 0x80 up pass the plain test below and are copied unchanged.
        if (c >= 0x80 && repair_utf8) {
            const utf8::Decoded d = utf8::decode(s, i);
            if (d.valid) {
                i += d.size;
                continue;
            }
            // One U+FFFD for each byte that starts no valid sequence.
            out.append(s, run, i - run);
            utf8::append(out, utf8::REPLACEMENT);
            run = ++i;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        out.append(s, run, i - run);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
        run = ++i;
    }
    // Copies what follows the last escape; run may equal s.size(), which appends nothing.
    out.append(s, run, s.size() - run);
    out += '"';
}

} // namespace json
