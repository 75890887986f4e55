// Reading "document.json": the reader with its fixed fault texts and places, and the repairs of
// damage the JSON cannot show.
#include "doc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "doc_internal.h"
#include "json.h"

namespace {

using namespace doc::detail;

// How the JSON reader's messages show a 64-bit float: plain up to 16 integer digits or down to
// four leading zeros, else d.ddde±x without a plus sign.
std::string message_f64(double v) {
    // Negative zero compares equal to 0.0, so the sign has to come from signbit.
    if (v == 0.0) return std::signbit(v) ? "-0.0" : "0.0";
    const Shortest s = shortest(v);
    const std::string& g = s.digits;
    const auto len = static_cast<int>(g.size());
    // kk is the number of digits in front of the decimal point, and the branches below choose the
    // layout by it. For 12.5 the digits are "125" with exponent 1, so kk is 2; for 0.05 the digit
    // is "5" with exponent -2, so kk is -1.
    const int kk = s.exponent + 1;
    std::string out = s.negative ? "-" : "";
    if (kk >= len && kk <= 16) {
        // Whole numbers: the digits are padded with zeros up to the point. 1500 has digits "15"
        // and kk 4, so two zeros follow and the text is "1500.0". The ".0" keeps it recognisable
        // as a float.
        out += g;
        out.append(static_cast<std::size_t>(kk - len), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 16) {
        // The point falls inside the digits: "125" with kk 2 is split into "12" and "5", giving
        // "12.5".
        out.append(g, 0, static_cast<std::size_t>(kk));
        out += '.';
        out.append(g, static_cast<std::size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        // Here -kk zeros stand between the point and the first digit: 0.00015 has kk -3 and
        // becomes "0." + "000" + "15".
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += g;
    } else {
        // kk - 1 is the exponent of the first digit again, and to_string writes a minus sign but
        // no plus: 1e16 has kk 17 and gives "1e16", 1.5e-7 gives "1.5e-7".
        out += g[0];
        if (len > 1) {
            out += '.';
            out.append(g, 1);
        }
        out += 'e';
        out += std::to_string(kk - 1);
    }
    return out;
}

// A text as the messages quote it: in double quotes with quote, backslash and controls escaped.
std::string message_string(std::string_view s) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : s) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for
        // controls below. As unsigned char they reach the last branch, so multi-byte characters
        // are copied unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case 0:
            out += "\\0";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += "\\u{";
                if (c >= 0x10) out += HEX[c >> 4];
                out += HEX[c & 15];
                out += '}';
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

// ---------------------------------------------------------------------------------------------
// Reader. The user sees its message when a drawing cannot be opened, so every fault has one
// fixed reason text and one fixed place: line from 1, column in bytes from the line start.

using json::EOF_LIST, json::EOF_OBJECT, json::EOF_VALUE, json::EXPECTED_COLON, json::EXPECTED_IDENT,
    json::EXPECTED_VALUE, json::KEY_NOT_STRING, json::LIST_COMMA, json::OBJECT_COMMA, json::RECURSION,
    json::TRAILING_CHARS, json::TRAILING_COMMA;
using json::is_digit;
using json::Number;

// Containers nested this deep are refused, also inside skipped values.
constexpr std::size_t MAX_DEPTH = 128;

struct Reader;

// One row of a record's table: the key in the file, whether it may be left out, and the function
// that reads its value into the record. The lambdas in the tables capture nothing, so they convert
// to this plain function pointer.
template <typename T> struct Field {
    std::string_view key;
    bool required;
    bool (*read)(Reader&, T&);
};

// Every reading function returns false after recording the error. An error without position
// (a record-level fault) gets the place where the enclosing value ended: see fix().
struct Reader : json::Lexer {
    // Counts the containers now open through enter(). skip_value opens its containers without
    // enter() and adds frames.size() to this number when it checks the limit.
    std::size_t depth = 0;
    std::vector<char> frames; // reused by skip_value
    // Shared by variant_name and invalid_type for the last string parsed; the next call of either
    // overwrites it, so its text must be used before reading on.
    std::string scratch;

    explicit Reader(std::string_view text) : Lexer(text) {}

    // Records a fault that concerns a whole record or array, such as a missing field. The position
    // is cleared on purpose, so that close_failed can fill it in once the container's end has been
    // looked for.
    bool custom(std::string m) {
        msg = std::move(m);
        at.reset();
        return false;
    }
    bool fix() {
        // A position already set stays, so when a fault travels outward through several containers
        // the innermost one decides the place.
        if (!at) at = i;
        return false;
    }

    bool enter() {
        // The test comes before the bracket is consumed and lets depth reach 127 at most: at depth
        // 127 the sum is 128 and the next container is refused. Every successful enter() needs one
        // --depth, done in close() or in enumeration().
        if (depth + 1 >= MAX_DEPTH) return peek_error(RECURSION);
        ++depth;
        return true;
    }

    bool ident(std::string_view rest) {
        // The caller has already consumed the first letter, so rest is "ull" for null. Text that
        // stops halfway gives the end-of-input fault, a different letter the wrong-word fault.
        for (char e : rest) {
            if (i >= s.size()) return error(EOF_VALUE);
            if (s[i++] != e) return error(EXPECTED_IDENT);
        }
        return true;
    }

    bool colon() {
        const int c = ws();
        if (c == ':') {
            ++i;
            return true;
        }
        return c >= 0 ? peek_error(EXPECTED_COLON) : peek_error(EOF_OBJECT);
    }

    // Called once the document has been read: only whitespace may follow the outermost value.
    bool end() { return ws() >= 0 ? peek_error(TRAILING_CHARS) : true; }

    // ---- numbers ----

    // The number text straight to the nearest 32-bit float; beyond the float range it saturates,
    // so a record never holds an infinity.
    static float to_f32(const Number& num) {
        // from_chars reports a number that is too large and one that is too small with the same
        // result_out_of_range and leaves f alone. The sign of the decimal magnitude tells them
        // apart: 1e60 becomes the largest float, 1e-60 becomes 0.
        float f = 0.0f;
        auto res = std::from_chars(num.text.data(), num.text.data() + num.text.size(), f);
        const bool negative = num.text[0] == '-';
        if (res.ec == std::errc::result_out_of_range)
            f = json::magnitude(num.text) > 0 ? std::numeric_limits<float>::max() : 0.0f;
        else if (std::isinf(f))
            f = std::numeric_limits<float>::max();
        else
            return f;
        // The replacement values above have no sign yet, so it is put back here: -1e60 becomes the
        // lowest finite float.
        return negative ? -f : f;
    }

    static std::string unexpected(const Number& n) {
        switch (n.kind) {
        case Number::Unsigned:
            return "integer `" + std::to_string(n.u) + "`";
        case Number::Signed:
            return "integer `" + std::to_string(n.s) + "`";
        case Number::Float:
            break;
        }
        return "floating point `" + message_f64(n.f) + "`";
    }

    // ---- skipping values of unknown keys, without recursion ----

    bool skip_value() {
        // frames is the stack of open brackets that takes the place of recursion. Each turn of the
        // outer loop reads one scalar or opens one container; the inner loop then handles what
        // follows. In [1,[2]] the stack grows to two, and the two closing brackets empty it and
        // end the skip.
        frames.clear();
        for (;;) {
            const int c = ws();
            bool opened = false;
            switch (c) {
            case -1:
                return peek_error(EOF_VALUE);
            case 'n':
                ++i;
                if (!ident("ull")) return false;
                break;
            case 't':
                ++i;
                if (!ident("rue")) return false;
                break;
            case 'f':
                ++i;
                if (!ident("alse")) return false;
                break;
            case '"':
                ++i;
                if (!skip_string()) return false;
                break;
            case '[':
            case '{':
                // Containers opened by the record readers and those opened here count together, so
                // an unknown key cannot hold deeper nesting than a known one.
                if (depth + frames.size() + 1 >= MAX_DEPTH) return peek_error(RECURSION);
                ++i;
                frames.push_back(static_cast<char>(c));
                opened = true;
                break;
            default:
                if (c != '-' && !is_digit(c)) return peek_error(EXPECTED_VALUE);
                if (!skip_number()) return false;
            }
            // A scalar that is not inside a skipped container is the whole value. Past this line
            // frames has at least one entry, which the calls of frames.back() below depend on.
            if (!opened && frames.empty()) return true;
            // Straight after an opening bracket no comma may come. In [,1] the inner loop is left
            // with the comma unread, and the next turn reports that a value was expected.
            bool accept_comma = !opened;
            for (;;) {
                const int d = ws();
                const char frame = frames.back();
                if (d == ',' && accept_comma) {
                    ++i;
                    break;
                }
                // A closed container counts as a finished value of its parent, so a comma is
                // allowed again, and the loop goes round to take further closing brackets. A
                // bracket of the wrong kind does not match its frame and ends in the missing-comma
                // fault.
                if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
                    ++i;
                    frames.pop_back();
                    if (frames.empty()) return true;
                    accept_comma = true;
                    continue;
                }
                if (d < 0) return peek_error(frame == '[' ? EOF_LIST : EOF_OBJECT);
                if (accept_comma) return peek_error(frame == '[' ? LIST_COMMA : OBJECT_COMMA);
                break;
            }
            // In an object the key and colon are consumed here, so the outer loop always starts at
            // a value. After a comma this also catches {"a":1,}, where a closing brace stands in
            // place of the key.
            if (frames.back() == '{') {
                const int k = ws();
                if (k == '"') {
                    ++i;
                    if (!skip_string()) return false;
                } else {
                    return k >= 0 ? peek_error(KEY_NOT_STRING) : peek_error(EOF_OBJECT);
                }
                if (!colon()) return false;
            }
        }
    }

    // ---- containers ----

    // Before each element: 1 when one follows, 0 at the closing bracket (not consumed).
    int next_element(bool& first) {
        // Returns -1 after recording a fault. A comma before the first element is not consumed
        // here; the element's own reader meets it and reports it.
        int c = ws();
        if (c == ']') return 0;
        std::string_view fault;
        if (c == ',' && !first) {
            ++i;
            c = ws();
        } else if (c < 0) {
            fault = EOF_LIST;
        } else if (!first) {
            fault = LIST_COMMA;
        }
        first = false;
        // A closing bracket can only be seen here after a comma was consumed, as in [1,]; without
        // the comma the function has already returned 0.
        if (fault.empty() && c == ']') fault = TRAILING_COMMA;
        if (fault.empty() && c < 0) fault = EOF_VALUE;
        if (fault.empty()) return 1;
        peek_error(fault);
        return -1;
    }

    bool end_seq() {
        // Also guards against too many values: triple and record_values stop after their last
        // element without looking further. With three expected, [1,2,3,4] fails here on trailing
        // characters and [1,2,3,] on a trailing comma.
        const int c = ws();
        if (c == ']') {
            ++i;
            return true;
        }
        if (c == ',') {
            ++i;
            return peek_error(ws() == ']' ? TRAILING_COMMA : TRAILING_CHARS);
        }
        return c >= 0 ? peek_error(TRAILING_CHARS) : peek_error(EOF_LIST);
    }

    bool end_map() {
        // record_members leaves the closing brace unread when it succeeds, so then the first
        // branch is taken. The other branches matter when close_failed calls this after a fault.
        const int c = ws();
        if (c == '}') {
            ++i;
            return true;
        }
        if (c == ',') return peek_error(TRAILING_COMMA);
        return c >= 0 ? peek_error(TRAILING_CHARS) : peek_error(EOF_OBJECT);
    }

    // Closes a container whose contents failed: moves on as end_seq/end_map would, keeping the
    // first error, and gives a record-level error its position there.
    bool close_failed(bool seq) {
        // end_seq and end_map may record a fault of their own, so the first message and position
        // are saved and put back. For a Vec2 written as {"x":1} the missing "y" has no position
        // yet; end_map steps over the brace, and fix() places the fault there.
        const std::string m = std::move(msg);
        const auto a = at;
        seq ? end_seq() : end_map();
        msg = m;
        at = a;
        return fix();
    }

    bool close(bool ok, bool seq) {
        // Lowered on success and on failure alike, to balance the enter() of the caller.
        --depth;
        if (!ok) return close_failed(seq);
        return seq ? end_seq() : end_map();
    }

    // Wrong JSON type: reads the value far enough to name it.
    bool invalid_type(std::string_view expected) {
        // The caller has skipped whitespace with ws() and found that the value cannot be of the
        // wanted type. A malformed value gives its own syntax fault instead, because the scalar is
        // parsed before it is named. Arrays and objects are named by their opening bracket,
        // without being read.
        std::string found;
        switch (peek()) {
        case 'n':
            ++i;
            if (!ident("ull")) return false;
            found = "null";
            break;
        case 't':
            ++i;
            if (!ident("rue")) return false;
            found = "boolean `true`";
            break;
        case 'f':
            ++i;
            if (!ident("alse")) return false;
            found = "boolean `false`";
            break;
        case '"':
            ++i;
            if (!parse_string(scratch)) return false;
            found = "string " + message_string(scratch);
            break;
        case '[':
            found = "sequence";
            break;
        case '{':
            found = "map";
            break;
        default:
            if (peek() != '-' && !is_digit(peek())) return peek_error(EXPECTED_VALUE);
            Number n;
            if (!parse_number(n)) return false;
            found = unexpected(n);
        }
        return error(json::invalid_type(found, expected));
    }

    // ---- scalars ----

    bool uint(uint64_t max, std::string_view name, uint64_t& out) {
        const int c = ws();
        if (c < 0) return peek_error(EOF_VALUE);
        if (c != '-' && !is_digit(c)) return invalid_type(name);
        Number n;
        if (!parse_number(n)) return false;
        // A number with a fraction or exponent is the wrong type, while a negative or too large
        // integer is the right type with a wrong value. For a u32, 1.5 takes this line and
        // 4294967296 or -1 the next. out changes only when the number fits.
        if (n.kind == Number::Float) return error(json::invalid_type(unexpected(n), name));
        if (n.kind == Number::Signed || n.u > max) return error(json::invalid_value(unexpected(n), name));
        out = n.u;
        return true;
    }
    bool u64(uint64_t& out) { return uint(std::numeric_limits<uint64_t>::max(), "u64", out); }
    bool u32(uint32_t& out) {
        uint64_t v = 0;
        if (!uint(std::numeric_limits<uint32_t>::max(), "u32", v)) return false;
        // The cast loses nothing, since uint() has already refused anything above the 32-bit
        // maximum.
        out = static_cast<uint32_t>(v);
        return true;
    }

    bool f32(float& out) {
        const int c = ws();
        if (c < 0) return peek_error(EOF_VALUE);
        if (c != '-' && !is_digit(c)) return invalid_type("f32");
        Number n;
        if (!parse_number(n)) return false;
        // Integers are accepted as well as fractions. The conversion starts from the number's text
        // rather than from a 64-bit value, which avoids rounding twice.
        out = to_f32(n);
        return true;
    }

    bool boolean(bool& out) {
        const int c = ws();
        if (c < 0) return peek_error(EOF_VALUE);
        if (c != 't' && c != 'f') return invalid_type("a boolean");
        ++i;
        // The first letter decides the value, and ident() then checks the rest of the word. out
        // may therefore have changed even when the call fails.
        out = c == 't';
        return ident(out ? "rue" : "alse");
    }

    bool string(std::string& out) {
        const int c = ws();
        if (c < 0) return peek_error(EOF_VALUE);
        if (c != '"') return invalid_type("a string");
        ++i;
        return parse_string(out);
    }

    bool optional_string(std::optional<std::string>& out) {
        // null and a string are kept apart: null empties the optional, while "" leaves it holding
        // an empty text.
        if (ws() == 'n') {
            ++i;
            out.reset();
            return ident("ull");
        }
        std::string v;
        if (!string(v)) return false;
        out = std::move(v);
        return true;
    }

    // ---- enumerations: "name" or {"name": null} ----

    template <std::size_t N>
    bool variant_name(const std::array<std::string_view, N>& names, std::size_t& index) {
        const int c = ws();
        if (c < 0) return peek_error(EOF_VALUE);
        if (c != '"') return invalid_type("variant identifier");
        ++i;
        if (!parse_string(scratch)) return false;
        for (std::size_t k = 0; k < N; ++k)
            if (names[k] == scratch) {
                // The position in the table is the result, and enumeration() casts it to the enum.
                // The names must therefore stand in the order of the enum's values: "screen" is
                // found at index 2 of BLEND_NAMES and becomes the value 2.
                index = k;
                return true;
            }
        std::string m = "unknown variant `" + scratch + "`, expected one of ";
        for (std::size_t k = 0; k < N; ++k) {
            if (k) m += ", ";
            m += '`';
            m += names[k];
            m += '`';
        }
        return error(m);
    }

    bool unit() {
        const int c = ws();
        if (c < 0) return peek_error(EOF_VALUE);
        if (c != 'n') return invalid_type("unit");
        ++i;
        return ident("ull");
    }

    template <typename E, std::size_t N>
    bool enumeration(const std::array<std::string_view, N>& names, E& out) {
        std::size_t index = 0;
        const int c = ws();
        if (c == '"') {
            if (!variant_name(names, index)) return false;
        } else if (c == '{') {
            // The object form counts as one level of nesting, just like a record.
            if (!enter()) return false;
            ++i;
            const bool ok = variant_name(names, index) && colon() && unit();
            // Lowered before ok is tested, so that the level is also released when the name, the
            // colon or the null was wrong.
            --depth;
            if (!ok) return false;
            const int d = ws();
            // Exactly one member is allowed: a comma with a second name after the null is refused
            // here.
            if (d != '}') return d >= 0 ? error(EXPECTED_VALUE) : error(EOF_OBJECT);
            ++i;
        } else {
            return c >= 0 ? peek_error(EXPECTED_VALUE) : peek_error(EOF_VALUE);
        }
        out = static_cast<E>(index);
        return true;
    }

    // ---- arrays and records ----

    template <typename T, typename F> bool sequence(std::vector<T>& out, F read_element) {
        const int c = ws();
        if (c < 0) return peek_error(EOF_VALUE);
        if (c != '[') return invalid_type("a sequence");
        if (!enter()) return false;
        ++i;
        // The array in the file replaces whatever the vector held; nothing is appended to earlier
        // contents.
        out.clear();
        bool first = true, ok = true;
        for (;;) {
            const int r = next_element(first);
            if (r <= 0) {
                // 0 means the closing bracket was reached, which is also how an empty array ends;
                // -1 means a fault has been recorded.
                ok = r == 0;
                break;
            }
            // A fresh value for each element, so an optional field left out of one layer gets its
            // default and not the value of the layer before it. An element is added only after it
            // has been read completely.
            T v{};
            if (!read_element(*this, v)) {
                ok = false;
                break;
            }
            out.push_back(std::move(v));
        }
        return close(ok, true);
    }

    template <typename T, typename F> bool triple(std::array<T, 3>& out, F read_element) {
        constexpr std::string_view EXPECTED = "an array of length 3";
        const int c = ws();
        if (c < 0) return peek_error(EOF_VALUE);
        if (c != '[') return invalid_type(EXPECTED);
        if (!enter()) return false;
        ++i;
        bool first = true, ok = true;
        // An array that is too short ends in the invalid_length fault with the number of values
        // found: [1,2] stops at k = 2. One that is too long is left to end_seq in close().
        for (std::size_t k = 0; k < 3 && ok; ++k) {
            const int r = next_element(first);
            if (r < 0)
                ok = false;
            else if (r == 0)
                ok = custom(json::invalid_length(k, EXPECTED));
            else
                ok = read_element(*this, out[k]);
        }
        return close(ok, true);
    }

    // A record from an object (any key order, unknown keys skipped) or from an array of its
    // values in declaration order, which may stop early after the last required one.
    template <typename T, std::size_t N>
    bool record(std::string_view name, const std::array<Field<T>, N>& fields, T& out) {
        const int c = ws();
        if (c < 0) return peek_error(EOF_VALUE);
        if (c != '[' && c != '{') return invalid_type("struct " + std::string(name));
        if (!enter()) return false;
        ++i;
        const bool seq = c == '[';
        // The contents are read first, as an argument, and close() then lowers the depth and
        // consumes the closing bracket or reports the fault. Both readers leave that bracket
        // unread.
        return close(seq ? record_values(name, fields, out) : record_members(fields, out), seq);
    }

    template <typename T, std::size_t N>
    bool record_values(std::string_view name, const std::array<Field<T>, N>& fields, T& out) {
        bool first = true;
        std::size_t k = 0;
        // Values are matched to fields by position alone, so the order of a table is part of the
        // file format: a field put in the middle would shift the values after it.
        for (; k < N; ++k) {
            const int r = next_element(first);
            if (r < 0) return false;
            if (r == 0) break;
            if (!fields[k].read(*this, out)) return false;
        }
        // Looks at all fields that got no value, not just the next one. In DocMeta the optional
        // "paper" and "guide" stand before the required "layers", so an array needs at least 11
        // values, up to "next_layer_id". For a Vec2, [1] fails with length 1.
        for (std::size_t j = k; j < N; ++j)
            if (fields[j].required)
                return custom(json::invalid_length(k, "struct " + std::string(name) + " with " +
                                                          std::to_string(N) + " elements"));
        return true;
    }

    template <typename T, std::size_t N> bool record_members(const std::array<Field<T>, N>& fields, T& out) {
        std::array<bool, N> seen{};
        bool first = true;
        std::string key;
        for (;;) {
            int c = ws();
            // The brace is left for end_map. A brace after a comma does not get here but is
            // reported as a trailing comma below.
            if (c == '}') break;
            if (c == ',' && !first) {
                ++i;
                c = ws();
            } else if (c >= 0) {
                if (!first) return peek_error(OBJECT_COMMA);
                first = false;
            } else {
                return peek_error(EOF_OBJECT);
            }
            if (c != '"') {
                if (c == '}') return peek_error(TRAILING_COMMA);
                return c < 0 ? peek_error(EOF_VALUE) : peek_error(KEY_NOT_STRING);
            }
            ++i;
            if (!parse_string(key)) return false;
            std::size_t k = 0;
            while (k < N && fields[k].key != key)
                ++k;
            if (k == N) {
                // Unknown keys are skipped but their values must still be valid JSON. They are not
                // entered in seen, so an unknown key may occur twice, whereas a known one may not.
                if (!colon() || !skip_value()) return false;
                continue;
            }
            // Tested before the second value is read, so the first value is never overwritten by a
            // repeated key.
            if (seen[k]) return custom(json::duplicate_field(key));
            seen[k] = true;
            if (!colon() || !fields[k].read(*this, out)) return false;
        }
        // Runs only after the whole object has been read, since keys may come in any order. With
        // several fields missing, the first in table order is named.
        for (std::size_t k = 0; k < N; ++k)
            if (fields[k].required && !seen[k]) return custom(json::missing_field(fields[k].key));
        return true;
    }
};

// ---- the records ----

bool read_vec2(Reader& r, Vec2& v) {
    // The table is built once, at the first call. Because record() takes both forms, a point may
    // stand in the file as {"x":1,"y":2} or as [1,2].
    static const std::array<Field<Vec2>, 2> fields{{
        {"x", true, [](Reader& r, Vec2& v) { return r.f32(v.x); }},
        {"y", true, [](Reader& r, Vec2& v) { return r.f32(v.y); }},
    }};
    return r.record("Vec2", fields, v);
}

bool read_guide(Reader& r, Guide& g) {
    // The first six fields are required. An optional field that is absent leaves its member as it
    // was in the Guide passed in, which is a new one in read_optional_guide.
    static const std::array<Field<Guide>, 12> fields{{
        {"kind", true, [](Reader& r, Guide& g) { return r.enumeration(GUIDE_NAMES, g.kind); }},
        {"center", true, [](Reader& r, Guide& g) { return read_vec2(r, g.center); }},
        {"segments", true, [](Reader& r, Guide& g) { return r.u32(g.segments); }},
        {"spacing", true, [](Reader& r, Guide& g) { return r.f32(g.spacing); }},
        {"vp1", true, [](Reader& r, Guide& g) { return read_vec2(r, g.vp1); }},
        {"vp2", true, [](Reader& r, Guide& g) { return read_vec2(r, g.vp2); }},
        {"mirror", false, [](Reader& r, Guide& g) { return r.boolean(g.mirror); }},
        {"assist", false, [](Reader& r, Guide& g) { return r.boolean(g.assist); }},
        {"vp3", false, [](Reader& r, Guide& g) { return read_vec2(r, g.vp3); }},
        {"angle", false, [](Reader& r, Guide& g) { return r.f32(g.angle); }},
        {"rx", false, [](Reader& r, Guide& g) { return r.f32(g.rx); }},
        {"ry", false, [](Reader& r, Guide& g) { return r.f32(g.ry); }},
    }};
    return r.record("Guide", fields, g);
}

bool read_tile(Reader& r, TileEntry& t) {
    // The first two numbers are the column and row of the tile. Here they only have to be unsigned
    // 64-bit integers; whether they fall inside the drawing is checked in repair(), when the size
    // is known.
    return r.triple(t, [](Reader& r, uint64_t& v) { return r.u64(v); });
}

bool read_layer(Reader& r, LayerMeta& l) {
    // The first six fields are required, the others keep their defaults when absent. The ranges of
    // "opacity" and "hold" are not checked here but clamped in repair().
    static const std::array<Field<LayerMeta>, 17> fields{{
        {"id", true, [](Reader& r, LayerMeta& l) { return r.u32(l.id); }},
        {"name", true, [](Reader& r, LayerMeta& l) { return r.string(l.name); }},
        {"visible", true, [](Reader& r, LayerMeta& l) { return r.boolean(l.visible); }},
        {"opacity", true, [](Reader& r, LayerMeta& l) { return r.f32(l.opacity); }},
        {"blend", true, [](Reader& r, LayerMeta& l) { return r.enumeration(BLEND_NAMES, l.blend); }},
        {"alpha_lock", true, [](Reader& r, LayerMeta& l) { return r.boolean(l.alpha_lock); }},
        {"clip", false, [](Reader& r, LayerMeta& l) { return r.boolean(l.clip); }},
        {"mask", false, [](Reader& r, LayerMeta& l) { return r.boolean(l.mask); }},
        {"reference", false, [](Reader& r, LayerMeta& l) { return r.boolean(l.reference); }},
        {"rev", false, [](Reader& r, LayerMeta& l) { return r.u64(l.rev); }},
        {"tiles", false, [](Reader& r, LayerMeta& l) { return r.sequence(l.tiles, read_tile); }},
        {"text", false, [](Reader& r, LayerMeta& l) { return r.optional_string(l.text); }},
        {"locked", false, [](Reader& r, LayerMeta& l) { return r.boolean(l.locked); }},
        {"group", false, [](Reader& r, LayerMeta& l) { return r.optional_string(l.group); }},
        {"hold", false, [](Reader& r, LayerMeta& l) { return r.u32(l.hold); }},
        {"guide_off", false, [](Reader& r, LayerMeta& l) { return r.boolean(l.guide_off); }},
        {"private", false, [](Reader& r, LayerMeta& l) { return r.boolean(l.private_); }},
    }};
    return r.record("LayerMeta", fields, l);
}

bool read_optional_guide(Reader& r, std::optional<Guide>& g) {
    if (r.ws() == 'n') {
        ++r.i;
        g.reset();
        return r.ident("ull");
    }
    // Read into a local first, so g receives a guide only when the whole record was good.
    Guide v;
    if (!read_guide(r, v)) return false;
    g = v;
    return true;
}

bool read_doc(Reader& r, DocMeta& m) {
    // The tables of the nested records are reached through these lambdas. Passing the record
    // reader checks only the types and the presence of fields; format, dimensions and layer ids
    // are judged afterwards.
    static const std::array<Field<DocMeta>, 17> fields{{
        {"format", true, [](Reader& r, DocMeta& m) { return r.string(m.format); }},
        {"name", true, [](Reader& r, DocMeta& m) { return r.string(m.name); }},
        {"width", true, [](Reader& r, DocMeta& m) { return r.u32(m.width); }},
        {"height", true, [](Reader& r, DocMeta& m) { return r.u32(m.height); }},
        {"background", true,
         [](Reader& r, DocMeta& m) {
             return r.triple(m.background, [](Reader& r, float& v) { return r.f32(v); });
         }},
        {"background_visible", true, [](Reader& r, DocMeta& m) { return r.boolean(m.background_visible); }},
        {"paper", false, [](Reader& r, DocMeta& m) { return r.enumeration(PAPER_NAMES, m.paper); }},
        {"guide", false, [](Reader& r, DocMeta& m) { return read_optional_guide(r, m.guide); }},
        {"layers", true, [](Reader& r, DocMeta& m) { return r.sequence(m.layers, read_layer); }},
        {"active_layer", true, [](Reader& r, DocMeta& m) { return r.u32(m.active_layer); }},
        {"next_layer_id", true, [](Reader& r, DocMeta& m) { return r.u32(m.next_layer_id); }},
        {"rev", false, [](Reader& r, DocMeta& m) { return r.u64(m.rev); }},
        {"created_ms", false, [](Reader& r, DocMeta& m) { return r.u64(m.created_ms); }},
        {"modified_ms", false, [](Reader& r, DocMeta& m) { return r.u64(m.modified_ms); }},
        {"tile_size", false, [](Reader& r, DocMeta& m) { return r.u32(m.tile_size); }},
        {"strokes", false, [](Reader& r, DocMeta& m) { return r.u64(m.strokes); }},
        {"draw_ms", false, [](Reader& r, DocMeta& m) { return r.u64(m.draw_ms); }},
    }};
    return r.record("DocMeta", fields, m);
}

// ---------------------------------------------------------------------------------------------
// Damage that the JSON cannot show: a drawing folder may come from sync, another device or a
// hand edit. Repairs keep every layer's pixels where that is possible.

std::expected<void, std::string> repair(DocMeta& m) {
    // The choice of an active layer below uses layers.back(), which needs at least one layer.
    if (m.layers.empty()) return std::unexpected("tekening heeft geen lagen");
    if (m.layers.size() > doc::MAX_LAYERS)
        return std::unexpected("tekening heeft te veel lagen (" + std::to_string(m.layers.size()) +
                               ", hoogstens " + std::to_string(doc::MAX_LAYERS) + ")");

    // A repeated id (the later layers) or NO_LAYER_ID gets a new id, and starts without tiles:
    // a repeated id's files are the first layer's, and a new id names another folder.
    constexpr uint32_t NO_ID = doc::NO_LAYER_ID;
    const std::size_t n = m.layers.size();
    std::vector<bool> renumber(n);
    // Kept in 64 bits so that adding 1 to the highest 32-bit id cannot wrap round to 0.
    uint64_t next = m.next_layer_id;
    for (std::size_t k = 0; k < n; ++k) {
        const uint32_t id = m.layers[k].id;
        bool bad = id == NO_ID;
        // Only layers that keep their id are compared. With ids 1, 2, 2 the first two stay and the
        // third is marked.
        for (std::size_t j = 0; j < k && !bad; ++j)
            bad = !renumber[j] && m.layers[j].id == id;
        renumber[k] = bad;
        // next ends above every id that is kept. New ids are handed out only after this loop, so
        // they cannot collide with a layer further down: for ids 1, 2, 2 and a stored
        // next_layer_id of 2, next becomes 3 and the third layer gets 3.
        if (!bad) next = std::max<uint64_t>(next, uint64_t{id} + 1);
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (!renumber[k]) continue;
        uint32_t id = 0;
        if (next < NO_ID) {
            id = static_cast<uint32_t>(next++);
        } else {
            // The counter has run out, so the lowest id from 1 up that no layer uses is taken. The
            // number of layers is limited above, so the search soon ends.
            id = 1;
            while (m.layer_index(id))
                ++id;
        }
        m.layers[k].id = id;
        m.layers[k].tiles.clear();
    }
    m.next_layer_id = static_cast<uint32_t>(next);

    // Done after the renumbering, when the ids are final. An active layer that does not exist is
    // replaced by the last one in the list.
    if (!m.layer_index(m.active_layer)) m.active_layer = m.layers.back().id;

    // Rounded up, so a strip narrower than a tile at the right or bottom edge still has its own
    // column or row. The caller has already limited width and height, which keeps the grid
    // allocated below bounded.
    const uint64_t cols = (uint64_t{m.width} + doc::TILE_SIZE - 1) / doc::TILE_SIZE;
    const uint64_t rows = (uint64_t{m.height} + doc::TILE_SIZE - 1) / doc::TILE_SIZE;
    std::vector<bool> seen(static_cast<std::size_t>(cols * rows));
    for (LayerMeta& l : m.layers) {
        // Written as a test for >= so that a NaN would also end up as 0. 1.7 becomes 1 and -0.2
        // becomes 0.
        l.opacity = l.opacity >= 0.0f ? std::min(l.opacity, 1.0f) : 0.0f;
        l.hold = std::min(l.hold, doc::MAX_HOLD);
        // Entries stand in write order, so of repeated ones the last is the file on disk.
        std::fill(seen.begin(), seen.end(), false);
        std::vector<TileEntry> kept;
        for (auto t = l.tiles.rbegin(); t != l.tiles.rend(); ++t) {
            // This must come before the cell is computed: a column beyond the grid would otherwise
            // land in another row or outside seen.
            if ((*t)[0] >= cols || (*t)[1] >= rows) continue;
            const auto cell = static_cast<std::size_t>((*t)[1] * cols + (*t)[0]);
            if (seen[cell]) continue;
            seen[cell] = true;
            kept.push_back(*t);
        }
        // kept was filled from back to front, so it is copied in reverse to restore write order.
        // Entries A, B and a newer A are kept as newer A, B and stored as B, newer A. Equal sizes
        // mean that nothing was dropped and the list can stay.
        if (kept.size() != l.tiles.size()) l.tiles.assign(kept.rbegin(), kept.rend());
    }
    // The value from the file is replaced by the constant with which the grid above was computed.
    m.tile_size = doc::TILE_SIZE;
    return {};
}

} // namespace

namespace doc {

std::expected<DocMeta, std::string> read_document_json(std::string_view text) {
    Reader r(text);
    DocMeta m;
    // end() runs only when the record was read without a fault, so its own message cannot replace
    // an earlier one.
    if (!read_doc(r, m) || !r.end()) return std::unexpected(r.message());
    // Only the start of the format text is compared; whatever follows the slash is accepted. As
    // the whole text has been parsed by now, a JSON fault is reported before an unknown format.
    if (!m.format.starts_with("dabo/")) return std::unexpected("onbekend formaat " + m.format);
    // This has to precede repair(), which allocates one flag for each tile cell from these
    // dimensions.
    if (m.width < 1 || m.width > MAX_SIDE || m.height < 1 || m.height > MAX_SIDE)
        return std::unexpected("ongeldige afmetingen");
    // repair() changes m in place and fails only on the number of layers; other damage it handles
    // is corrected without telling the caller.
    if (auto fixed = repair(m); !fixed) return std::unexpected(fixed.error());
    return m;
}

} // namespace doc
