// The brush record: the JSON values it is written in, its reader and writer (fields, the second
// tip, the whole record) and the reading of a stored record over the round default brush.
#include "brush.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "hash.h"
#include "json.h"
#include "utf8.h"

namespace brush {

// ---------------------------------------------------------------------------------------------
// JSON values

Json Json::from_bool(bool b) {
    Json j;
    j.type = Type::Bool;
    j.boolean = b;
    return j;
}

Json Json::from_uint(uint64_t u) {
    Json j;
    j.type = Type::UInt;
    j.uint = u;
    return j;
}

Json Json::from_float(double d) {
    Json j;
    j.type = Type::Float;
    j.number = d;
    return j;
}

Json Json::from_string(std::string s) {
    Json j;
    j.type = Type::String;
    j.string = std::move(s);
    return j;
}

Json Json::array(std::vector<Json> items) {
    Json j;
    j.type = Type::Array;
    j.items = std::move(items);
    return j;
}

Json Json::object(std::vector<JsonMember> members) {
    Json j;
    j.type = Type::Object;
    j.members = std::move(members);
    return j;
}

// Returns the first member with the key, while read_brush_record lets the last one count, so it
// scans for itself. The pointer aims into this object's members and is good only until they
// change. A value that is not an object has no match as long as its members are empty.
const Json* Json::find(std::string_view key) const {
    for (const JsonMember& m : members)
        if (m.key == key) return &m.value;
    return nullptr;
}

// The types are compared first, so an integer 1 and a float 1.0 are not equal. Arrays and objects
// compare element by element in stored order: two objects with the same members in a different
// order are unequal. A NaN is not equal even to itself.
bool Json::operator==(const Json& o) const {
    if (type != o.type) return false;
    switch (type) {
    case Type::Null:
        return true;
    case Type::Bool:
        return boolean == o.boolean;
    case Type::UInt:
        return uint == o.uint;
    case Type::Int:
        return int_ == o.int_;
    case Type::Float:
        return number == o.number;
    case Type::String:
        return string == o.string;
    case Type::Array:
        return items == o.items;
    case Type::Object:
        return members == o.members;
    }
    return false;
}

namespace {

// Deep enough for every file of ours; a hostile file cannot run the stack out.
constexpr int MAX_DEPTH = 128;

// A recursive descent parser over one text. Each step returns false on failure and leaves the
// message in the lexer, where run() picks it up. The callers pass that false straight up, so
// nothing may touch the lexer between the failure and run().
class Parser {
  public:
    explicit Parser(std::string_view t) : lex_(t) {}

    std::expected<Json, std::string> run() {
        // Must come before any parsing: the steps below do not look at the encoding again.
        if (!utf8_only()) return std::unexpected(lex_.message());
        lex_.ws();
        Json v;
        if (!value(v, 0)) return std::unexpected(lex_.message());
        // One text holds one value. Whitespace may follow it, but with "1 2" the lexer still finds
        // a byte after the 1 and the whole text is refused.
        if (lex_.ws() >= 0) {
            lex_.error(json::TRAILING_CHARS);
            return std::unexpected(lex_.message());
        }
        return v;
    }

  private:
    json::Lexer lex_;

    // Brush records come from files nobody checked, and their strings must be UTF-8. Outside
    // strings a byte above 0x7F is a fault anyway, so checking the whole text first refuses
    // exactly the texts whose strings are not UTF-8.
    bool utf8_only() {
        const std::string_view s = lex_.s;
        for (std::size_t k = 0; k < s.size();) {
            if (static_cast<unsigned char>(s[k]) < 0x80) {
                ++k;
                continue;
            }
            // Steps by whole sequences, so a continuation byte is looked at only as part of the
            // character it belongs to. An invalid sequence is reported at its first byte.
            const utf8::Decoded d = utf8::decode(s, k);
            if (!d.valid) return lex_.fail_at(k, json::INVALID_UNICODE);
            k += d.size;
        }
        return true;
    }

    bool fail(std::string_view what) { return lex_.error(what); }
    bool at_end() const { return lex_.i >= lex_.s.size(); }
    // Reads without a bounds check: call it only after more() returned true or at_end() returned
    // false.
    char peek() const { return lex_.s[lex_.i]; }
    // Past whitespace: true when a byte follows.
    bool more() { return lex_.ws() >= 0; }

    bool literal(std::string_view word) {
        // Near the end of the text substr returns fewer bytes, which then differ from the word.
        // The bytes left choose the message: "tru" at the end has 3 of 4 and reports an early end,
        // "trux" reports a wrong word.
        if (lex_.s.substr(lex_.i, word.size()) != word)
            return fail(lex_.s.size() - lex_.i < word.size() ? json::EOF_VALUE : json::EXPECTED_IDENT);
        lex_.i += word.size();
        return true;
    }

    // Picks the reader from the first byte, so the caller must have skipped whitespace. `depth`
    // counts the arrays and objects around this value. On failure `out` may be partly filled, and
    // run() then drops it.
    bool value(Json& out, int depth) {
        if (at_end()) return fail(json::EOF_VALUE);
        const char c = peek();
        switch (c) {
        case 'n':
            if (!literal("null")) return false;
            out = Json::null();
            return true;
        case 't':
            if (!literal("true")) return false;
            out = Json::from_bool(true);
            return true;
        case 'f':
            if (!literal("false")) return false;
            out = Json::from_bool(false);
            return true;
        case '"':
            // The string is decoded straight into `out`, so the type is set by hand rather than
            // through from_string. The lexer is moved past the opening quote first.
            out.type = Json::Type::String;
            ++lex_.i;
            return lex_.parse_string(out.string);
        case '[':
            return array(out, depth);
        case '{':
            return object(out, depth);
        default:
            if (c == '-' || json::is_digit(c)) return number(out);
            ++lex_.i;
            return fail(json::EXPECTED_VALUE);
        }
    }

    bool array(Json& out, int depth) {
        // The outermost container has depth 0, so 128 nested containers are accepted and the 129th
        // is refused. Arrays and objects share this count.
        if (depth >= MAX_DEPTH) return fail(json::RECURSION);
        ++lex_.i;
        out = Json::array({});
        // The empty array is settled here, before the loop, because the loop expects a value at
        // the start of each round.
        if (more() && peek() == ']') {
            ++lex_.i;
            return true;
        }
        for (;;) {
            Json item;
            // If the text ends here, after "[" or after a comma, value() reports the missing
            // value. The end-of-list message is for a text that stops after a complete element.
            lex_.ws();
            if (!value(item, depth + 1)) return false;
            out.items.push_back(std::move(item));
            if (!more()) return fail(json::EOF_LIST);
            if (peek() == ',') {
                ++lex_.i;
                // A bracket straight after a comma, as in "[1,]", is caught here to get its own
                // message. Left to value(), it would be reported only as something that is not a
                // value.
                if (more() && peek() == ']') return fail(json::TRAILING_COMMA);
                continue;
            }
            if (peek() == ']') {
                ++lex_.i;
                return true;
            }
            return fail(json::LIST_COMMA);
        }
    }

    // Works like array(), with a key and a colon before each value. Repeated keys are all kept, in
    // the order written: the parser does not judge them, and the record readers decide whether a
    // repeat is refused or the later value counts.
    bool object(Json& out, int depth) {
        if (depth >= MAX_DEPTH) return fail(json::RECURSION);
        ++lex_.i;
        out = Json::object({});
        if (more() && peek() == '}') {
            ++lex_.i;
            return true;
        }
        for (;;) {
            // Checked on every round, since the text may also end after a comma: `{"a":1,` reaches
            // this line with nothing left.
            if (!more()) return fail(json::EOF_OBJECT);
            if (peek() != '"') return fail(json::KEY_NOT_STRING);
            JsonMember m;
            ++lex_.i;
            if (!lex_.parse_string(m.key)) return false;
            if (!more()) return fail(json::EOF_OBJECT);
            if (peek() != ':') return fail(json::EXPECTED_COLON);
            ++lex_.i;
            lex_.ws();
            if (!value(m.value, depth + 1)) return false;
            out.members.push_back(std::move(m));
            if (!more()) return fail(json::EOF_OBJECT);
            if (peek() == ',') {
                ++lex_.i;
                if (more() && peek() == '}') return fail(json::TRAILING_COMMA);
                continue;
            }
            if (peek() == '}') {
                ++lex_.i;
                return true;
            }
            return fail(json::OBJECT_COMMA);
        }
    }

    // Integers keep their own 64-bit types instead of passing through a double, so large ones lose
    // no digits and read_u32 can tell 3 from 3.0.
    bool number(Json& out) {
        json::Number n;
        if (!lex_.parse_number(n)) return false;
        switch (n.kind) {
        case json::Number::Unsigned:
            out = Json::from_uint(n.u);
            return true;
        case json::Number::Signed:
            out = Json();
            out.type = Json::Type::Int;
            out.int_ = n.s;
            return true;
        case json::Number::Float:
            break;
        }
        // Negative zero written as an integer stays one.
        if (n.text == "-0") {
            out = Json();
            out.type = Json::Type::Int;
            return true;
        }
        out = Json::from_float(n.f);
        return true;
    }
};

void write_string(std::string& out, std::string_view s) {
    json::append_string(out, s, true);
}

} // namespace

namespace {

// Without a precision, to_chars gives the shortest digits that read back as the same double, and
// 40 bytes are ample for that.
std::string format_double(double d) {
    char buf[40];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, ec == std::errc() ? p : buf);
    // A float stays recognisable as one when read back.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

// Appends the compact form, without spaces or line breaks. Members go out in stored order and
// repeated keys are not merged: sorting is done beforehand, in write_record.
void write_value(std::string& out, const Json& v) {
    switch (v.type) {
    case Json::Type::Null:
        out += "null";
        break;
    case Json::Type::Bool:
        out += v.boolean ? "true" : "false";
        break;
    case Json::Type::UInt:
        out += std::to_string(v.uint);
        break;
    case Json::Type::Int:
        out += std::to_string(v.int_);
        break;
    case Json::Type::Float:
        // JSON has no spelling for infinity or NaN, so both become null. Such a value does not
        // survive a round trip: it comes back as Null, not as a Float.
        if (std::isfinite(v.number))
            out += format_double(v.number);
        else
            out += "null";
        break;
    case Json::Type::String:
        write_string(out, v.string);
        break;
    case Json::Type::Array:
        out += '[';
        for (std::size_t i = 0; i < v.items.size(); ++i) {
            if (i) out += ',';
            write_value(out, v.items[i]);
        }
        out += ']';
        break;
    case Json::Type::Object:
        out += '{';
        for (std::size_t i = 0; i < v.members.size(); ++i) {
            if (i) out += ',';
            write_string(out, v.members[i].key);
            out += ':';
            write_value(out, v.members[i].value);
        }
        out += '}';
        break;
    }
}

// `depth` is the level of the value itself. The caller has already placed the text where the value
// starts, so the opening bracket is not indented, only the elements (one level deeper, two spaces
// each) and the closing bracket. The array [1] at level 0 becomes a "[" line, a line with two
// spaces and 1, and a "]" line.
void write_pretty(std::string& out, const Json& v, std::size_t depth) {
    const auto newline = [&out](std::size_t level) {
        out += '\n';
        out.append(2 * level, ' ');
    };
    // Empty arrays and objects fall through to write_value together with the scalars, so they stay
    // on one line as [] or {}.
    if (v.type == Json::Type::Array && !v.items.empty()) {
        out += '[';
        for (std::size_t i = 0; i < v.items.size(); ++i) {
            if (i) out += ',';
            newline(depth + 1);
            write_pretty(out, v.items[i], depth + 1);
        }
        newline(depth);
        out += ']';
    } else if (v.type == Json::Type::Object && !v.members.empty()) {
        out += '{';
        for (std::size_t i = 0; i < v.members.size(); ++i) {
            if (i) out += ',';
            newline(depth + 1);
            write_string(out, v.members[i].key);
            out += ": ";
            write_pretty(out, v.members[i].value, depth + 1);
        }
        newline(depth);
        out += '}';
    } else {
        write_value(out, v);
    }
}

} // namespace

// Succeeds only when the whole text is one JSON value with nothing but whitespace around it.
// Otherwise the error is the message of the first fault met.
std::expected<Json, std::string> parse_json(std::string_view text) {
    return Parser(text).run();
}

std::string write_json(const Json& value) {
    std::string out;
    write_value(out, value);
    return out;
}

std::string write_json_pretty(const Json& value) {
    std::string out;
    write_pretty(out, value, 0);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Record fields

namespace {

// Describes the value that was found, for the error messages below. Scalars are shown with their
// content, arrays and objects only by their sort. A string is quoted and escaped like written
// JSON.
std::string unexpected_text(const Json& v) {
    switch (v.type) {
    case Json::Type::Null:
        return "null";
    case Json::Type::Bool:
        return v.boolean ? "boolean `true`" : "boolean `false`";
    case Json::Type::UInt:
        return "integer `" + std::to_string(v.uint) + "`";
    case Json::Type::Int:
        return "integer `" + std::to_string(v.int_) + "`";
    case Json::Type::Float:
        return "floating point `" + format_double(v.number) + "`";
    case Json::Type::String: {
        std::string s = "string ";
        write_string(s, v.string);
        return s;
    }
    case Json::Type::Array:
        return "sequence";
    case Json::Type::Object:
        return "map";
    }
    return "value";
}

// For a value of the wrong JSON type. invalid_value is for a number of an accepted type whose
// amount does not fit the field.
std::unexpected<std::string> invalid_type(const Json& v, std::string_view expected) {
    return std::unexpected(json::invalid_type(unexpected_text(v), expected));
}

std::unexpected<std::string> invalid_value(const Json& v, std::string_view expected) {
    return std::unexpected(json::invalid_value(unexpected_text(v), expected));
}

std::unexpected<std::string> invalid_length(std::size_t n, std::string_view expected) {
    return std::unexpected(json::invalid_length(n, expected));
}

// Takes all three number types, so a record may say 1 where 1.0 is meant. Integers above 2^24 may
// be rounded: 16777217 becomes 16777216. Null is refused, although float_value writes it for a
// value that is not finite.
std::expected<float, std::string> read_f32(const Json& v) {
    float f;
    switch (v.type) {
    case Json::Type::UInt:
        f = static_cast<float>(v.uint);
        break;
    case Json::Type::Int:
        f = static_cast<float>(v.int_);
        break;
    case Json::Type::Float:
        f = static_cast<float>(v.number);
        break;
    default:
        return invalid_type(v, "f32");
    }
    // A number beyond the float range would become infinite, be written as null and make the
    // brush unreadable afterwards: refuse it here instead.
    if (!std::isfinite(f)) return invalid_value(v, "a finite f32");
    return f;
}

// Accepts 0 to 4294967295. A float is refused even when it is whole, so 3.0 gives a type error,
// while 4294967296 and -1 give a value error.
std::expected<uint32_t, std::string> read_u32(const Json& v) {
    if (v.type == Json::Type::UInt) {
        if (v.uint > std::numeric_limits<uint32_t>::max()) return invalid_value(v, "u32");
        return static_cast<uint32_t>(v.uint);
    }
    // Only "-0" is an Int that is not negative.
    if (v.type == Json::Type::Int) {
        if (v.int_ == 0) return 0u;
        return invalid_value(v, "u32");
    }
    return invalid_type(v, "u32");
}

// Tells which member pointer of a Field is in use. Dual uses none of them: read_field and
// write_record reach the second tip through the record's own `dual` member.
enum class Kind : uint8_t { F32, U32, Bool, Text, Dual };

// One row of a field table: the JSON key and where its value lives in the record R. The pointer
// that belongs to `kind` must be set, since the readers and the writer follow it without a check.
template <class R> struct Field {
    std::string_view key;
    Kind kind;
    float R::*f = nullptr;
    uint32_t R::*u = nullptr;
    bool R::*b = nullptr;
    std::string R::*s = nullptr;
};

// The overloads choose the kind from the member's type, so a row built with fld cannot pair a kind
// with the wrong pointer.
template <class R> constexpr Field<R> fld(std::string_view k, float R::*m) {
    return {k, Kind::F32, m, nullptr, nullptr, nullptr};
}
template <class R> constexpr Field<R> fld(std::string_view k, uint32_t R::*m) {
    return {k, Kind::U32, nullptr, m, nullptr, nullptr};
}
template <class R> constexpr Field<R> fld(std::string_view k, bool R::*m) {
    return {k, Kind::Bool, nullptr, nullptr, m, nullptr};
}
template <class R> constexpr Field<R> fld(std::string_view k, std::string R::*m) {
    return {k, Kind::Text, nullptr, nullptr, nullptr, m};
}

using B = BrushParams;
using D = DualBrush;

// Declaration order: the key order, the element order of the sequence form.
constexpr std::array<Field<B>, B::FIELD_COUNT> BRUSH_FIELDS{{
    fld("key", &B::key),
    fld("name", &B::name),
    fld("category", &B::category),
    fld("hardness", &B::hardness),
    fld("spacing", &B::spacing),
    fld("flow", &B::flow),
    fld("size_min", &B::size_min),
    fld("flow_min", &B::flow_min),
    fld("grain", &B::grain),
    fld("grain_scale", &B::grain_scale),
    fld("tilt_size", &B::tilt_size),
    fld("tilt_flow", &B::tilt_flow),
    fld("roundness", &B::roundness),
    fld("streamline", &B::streamline),
    fld("default_size", &B::default_size),
    fld("max_size", &B::max_size),
    fld("default_opacity", &B::default_opacity),
    fld("tip", &B::tip),
    fld("follow", &B::follow),
    fld("jitter_angle", &B::jitter_angle),
    fld("jitter_size", &B::jitter_size),
    fld("scatter", &B::scatter),
    fld("jitter_flow", &B::jitter_flow),
    fld("wet_edge", &B::wet_edge),
    fld("wet_mix", &B::wet_mix),
    fld("dilution", &B::dilution),
    fld("angle_offset", &B::angle_offset),
    fld("taper_start", &B::taper_start),
    fld("taper_end", &B::taper_end),
    fld("jitter_hue", &B::jitter_hue),
    fld("jitter_sat", &B::jitter_sat),
    fld("jitter_val", &B::jitter_val),
    fld("smudge", &B::smudge),
    fld("blur", &B::blur),
    fld("pigment", &B::pigment),
    fld("dye", &B::dye),
    fld("grain_moving", &B::grain_moving),
    fld("grain_tip", &B::grain_tip),
    fld("speed_size", &B::speed_size),
    fld("speed_flow", &B::speed_flow),
    fld("shape_count", &B::shape_count),
    fld("count_jitter", &B::count_jitter),
    fld("flip_x", &B::flip_x),
    fld("flip_y", &B::flip_y),
    fld("flip_random", &B::flip_random),
    fld("grain_rotation", &B::grain_rotation),
    fld("grain_contrast", &B::grain_contrast),
    fld("grain_bright", &B::grain_bright),
    fld("grain_invert", &B::grain_invert),
    fld("stamp_hue", &B::stamp_hue),
    fld("stamp_sat", &B::stamp_sat),
    fld("stamp_light", &B::stamp_light),
    fld("stamp_dark", &B::stamp_dark),
    fld("stamp_secondary", &B::stamp_secondary),
    fld("pressure_hue", &B::pressure_hue),
    fld("pressure_sat", &B::pressure_sat),
    fld("pressure_bright", &B::pressure_bright),
    fld("pressure_secondary", &B::pressure_secondary),
    fld("tilt_hue", &B::tilt_hue),
    fld("tilt_sat", &B::tilt_sat),
    fld("tilt_bright", &B::tilt_bright),
    fld("tilt_secondary", &B::tilt_secondary),
    Field<B>{"dual", Kind::Dual},
}};

// The position of a row is the field's index and its place in the sequence form, so moving a row
// changes how stored arrays are read. FIELD_COUNT must match the list: a row too many does not
// compile, but a row too few leaves an entry with an empty key and a null pointer.
constexpr std::array<Field<D>, D::FIELD_COUNT> DUAL_FIELDS{{
    fld("tip", &D::tip),
    fld("grain_tip", &D::grain_tip),
    fld("grain", &D::grain),
    fld("grain_scale", &D::grain_scale),
    fld("hardness", &D::hardness),
    fld("spacing", &D::spacing),
    fld("scatter", &D::scatter),
    fld("jitter_angle", &D::jitter_angle),
    fld("jitter_size", &D::jitter_size),
    fld("size_ratio", &D::size_ratio),
    fld("shape_count", &D::shape_count),
    fld("mode", &D::mode),
}};

// Checks and converts one JSON value and stores it in the field its row names. A refused value
// leaves the field as it was. The message describes the value and the type wanted but does not add
// the key.
template <class R> std::expected<void, std::string> read_field(R& r, const Field<R>& f, const Json& v) {
    switch (f.kind) {
    case Kind::F32: {
        auto x = read_f32(v);
        if (!x) return std::unexpected(x.error());
        r.*f.f = *x;
        return {};
    }
    case Kind::U32: {
        auto x = read_u32(v);
        if (!x) return std::unexpected(x.error());
        r.*f.u = *x;
        return {};
    }
    case Kind::Bool:
        if (v.type != Json::Type::Bool) return invalid_type(v, "a boolean");
        r.*f.b = v.boolean;
        return {};
    case Kind::Text:
        if (v.type != Json::Type::String) return invalid_type(v, "a string");
        r.*f.s = v.string;
        return {};
    case Kind::Dual:
        // Only BRUSH_FIELDS has a Dual row. For DualBrush this block is not compiled, so a second
        // tip cannot carry a second tip of its own.
        if constexpr (std::is_same_v<R, BrushParams>) {
            // Null stands for having no second tip and clears one that was there, which is
            // different from leaving the key out.
            if (v.type == Json::Type::Null) {
                r.dual.reset();
                return {};
            }
            auto d = DualBrush::deserialize(v);
            if (!d) return std::unexpected(d.error());
            r.dual = std::move(*d);
            return {};
        }
        break;
    }
    return {};
}

// Widening to double is exact, but the digits written are those of the double: 0.1f appears as
// 0.10000000149011612. Reading narrows it again to the same float.
Json float_value(float f) {
    return std::isfinite(f) ? Json::from_float(static_cast<double>(f)) : Json::null();
}

// Writes every field of the table, including those at their default value, so a written record has
// all the keys a reader may require.
template <class R, std::size_t N> Json write_record(const R& r, const std::array<Field<R>, N>& fields) {
    std::vector<JsonMember> members;
    members.reserve(N);
    for (const Field<R>& f : fields) {
        Json v;
        switch (f.kind) {
        case Kind::F32:
            v = float_value(r.*f.f);
            break;
        case Kind::U32:
            v = Json::from_uint(r.*f.u);
            break;
        case Kind::Bool:
            v = Json::from_bool(r.*f.b);
            break;
        case Kind::Text:
            v = Json::from_string(r.*f.s);
            break;
        case Kind::Dual:
            if constexpr (std::is_same_v<R, BrushParams>) {
                // The result is used without a check because DualBrush::serialize ends in
                // write_record, which returns a plain object and no error. Without a second tip,
                // `v` stays as it was constructed.
                if (r.dual) v = *r.dual->serialize();
            }
            break;
        }
        members.push_back({std::string(f.key), std::move(v)});
    }
    // The object lists its keys in byte order, whatever order the fields are declared in.
    std::sort(members.begin(), members.end(),
              [](const JsonMember& a, const JsonMember& b) { return a.key < b.key; });
    return Json::object(std::move(members));
}

// Returns N, one past the last index, for an unknown key. Callers must compare with N before they
// use the result as an index.
template <class R, std::size_t N>
std::size_t index_of(const std::array<Field<R>, N>& fields, std::string_view key) {
    for (std::size_t i = 0; i < N; ++i)
        if (fields[i].key == key) return i;
    return N;
}

// Reads the object form. Unknown keys are skipped, a known key may appear once, and a field that
// is not named keeps the value a default R gives it. Faults in the members are reported in their
// order, before any missing field.
template <class R, std::size_t N>
std::expected<R, std::string> read_map(std::span<const JsonMember> members,
                                       const std::array<Field<R>, N>& fields, std::size_t required) {
    R r;
    std::array<bool, N> seen{};
    JsonObjectCursor c{members};
    // The two signals differ: an empty optional means that the members are used up, an index of N
    // that this key is unknown and the next one should be tried.
    while (auto idx = R::next_key(c)) {
        if (*idx >= N) continue;
        if (seen[*idx]) return std::unexpected(json::duplicate_field(fields[*idx].key));
        seen[*idx] = true;
        if (auto ok = read_field(r, fields[*idx], *c.value); !ok) return std::unexpected(ok.error());
    }
    // The required fields are the first `required` rows of the table, so inserting or moving a row
    // near the top changes which keys a record must have.
    for (std::size_t i = 0; i < required; ++i)
        if (!seen[i]) return std::unexpected(json::missing_field(fields[i].key));
    return r;
}

// Reads the array form, where the position alone names the field. An array may stop early once it
// has the required elements, and the remaining fields keep their defaults. More than N elements
// are refused.
template <class R, std::size_t N>
std::expected<R, std::string> read_seq(std::span<const Json> items, const std::array<Field<R>, N>& fields,
                                       std::size_t required, std::string_view expecting) {
    R r;
    const std::size_t n = std::min(items.size(), N);
    for (std::size_t i = 0; i < n; ++i)
        if (auto ok = read_field(r, fields[i], items[i]); !ok) return std::unexpected(ok.error());
    // Checked after the elements are read, so a bad element is reported before a wrong length.
    if (items.size() < required) return invalid_length(items.size(), expecting);
    if (items.size() > N) return invalid_length(items.size(), "fewer elements in array");
    return r;
}

// Moves the cursor one member on, leaves that member's value in `c.value` and returns the index of
// its key. The value pointer refers to the caller's members and is null once they are used up.
std::optional<std::size_t> cursor_step(JsonObjectCursor& c, std::size_t (*index)(std::string_view)) {
    if (c.pos >= c.members.size()) {
        c.value = nullptr;
        return std::nullopt;
    }
    const JsonMember& m = c.members[c.pos++];
    c.value = &m.value;
    return index(m.key);
}

} // namespace
} // namespace brush

using brush::Json;
using brush::JsonMember;

// ---------------------------------------------------------------------------------------------
// DualBrush

std::expected<DualBrush, std::string> DualBrush::deserialize(const Json& v) {
    // A second tip may be stored as an object with keys or as an array by position. Null is not
    // accepted here: read_field deals with it before calling this.
    if (v.type == Json::Type::Object) return visit_map(v.members);
    if (v.type == Json::Type::Array) return visit_seq(v.items);
    return brush::invalid_type(v, "struct DualBrush");
}

std::expected<DualBrush, std::string> DualBrush::visit_map(std::span<const JsonMember> members) {
    // Nothing is required, so an empty object gives a second tip made of defaults only.
    return brush::read_map(members, brush::DUAL_FIELDS, 0);
}

std::expected<DualBrush, std::string> DualBrush::visit_seq(std::span<const Json> items) {
    // The number in this message is plain text and must be changed by hand together with the
    // table.
    return brush::read_seq(items, brush::DUAL_FIELDS, 0, "struct DualBrush with 12 elements");
}

std::expected<Json, std::string> DualBrush::serialize() const {
    return brush::write_record(*this, brush::DUAL_FIELDS);
}

std::optional<std::size_t> DualBrush::next_key(brush::JsonObjectCursor& cursor) {
    return brush::cursor_step(cursor, &DualBrush::field_index);
}

std::size_t DualBrush::field_index(std::string_view key) {
    return brush::index_of(brush::DUAL_FIELDS, key);
}

BrushParams DualBrush::to_params(const BrushParams& parent) const {
    // Starts from the parent, so settings not assigned below, such as roundness or pigment, carry
    // over to the second tip. size_ratio and mode are not copied into the result: a caller has to
    // take them from the DualBrush.
    BrushParams p = parent.clone();
    // The suffix keeps the two apart wherever the key identifies a brush: the second tip of "ink"
    // is called "ink#2".
    p.key = parent.key + "#2";
    p.tip = tip;
    p.grain_tip = grain_tip;
    p.grain = grain;
    p.grain_scale = grain_scale;
    p.hardness = hardness;
    p.scatter = scatter;
    p.jitter_angle = jitter_angle;
    p.jitter_size = jitter_size;
    // Stored values are not range-checked when read, so the limits are applied here: a spacing of
    // 0 becomes 0.02, a shape count of 0 becomes 1 and one of 40 becomes 16.
    p.spacing = std::clamp(spacing, 0.02f, 2.0f);
    p.shape_count = std::clamp<uint32_t>(shape_count, 1, 16);
    // From here on the parent's flow variation, flips, tapers and colour dynamics are set to
    // neutral values, so that the copied settings do not act on the second tip as well.
    p.flow = 1.0f;
    p.flow_min = 1.0f;
    p.jitter_flow = 0.0f;
    p.count_jitter = 0.0f;
    p.flip_x = p.flip_y = p.flip_random = false;
    p.taper_start = p.taper_end = 0.0f;
    p.stamp_hue = p.stamp_sat = p.stamp_light = p.stamp_dark = p.stamp_secondary = 0.0f;
    p.pressure_hue = p.pressure_sat = p.pressure_bright = p.pressure_secondary = 0.0f;
    p.tilt_hue = p.tilt_sat = p.tilt_bright = p.tilt_secondary = 0.0f;
    // The copy starts out with the parent's second tip. Clearing it keeps the result a single
    // brush, so a caller that looks for a second tip in it finds none.
    p.dual.reset();
    return p;
}

// ---------------------------------------------------------------------------------------------
// BrushParams

std::expected<BrushParams, std::string> BrushParams::deserialize(const Json& v) {
    if (v.type == Json::Type::Object) return visit_map(v.members);
    if (v.type == Json::Type::Array) return visit_seq(v.items);
    return brush::invalid_type(v, "struct BrushParams");
}

std::expected<BrushParams, std::string> BrushParams::visit_map(std::span<const JsonMember> members) {
    // Unlike a second tip, a brush must name its leading REQUIRED_FIELDS keys. read_brush_record
    // meets this by filling the gaps from a preset first.
    return brush::read_map(members, brush::BRUSH_FIELDS, REQUIRED_FIELDS);
}

std::expected<BrushParams, std::string> BrushParams::visit_seq(std::span<const Json> items) {
    return brush::read_seq(items, brush::BRUSH_FIELDS, REQUIRED_FIELDS,
                           "struct BrushParams with 63 elements");
}

std::expected<Json, std::string> BrushParams::serialize() const {
    return brush::write_record(*this, brush::BRUSH_FIELDS);
}

std::optional<std::size_t> BrushParams::next_key(brush::JsonObjectCursor& cursor) {
    return brush::cursor_step(cursor, &BrushParams::field_index);
}

std::size_t BrushParams::field_index(std::string_view key) {
    return brush::index_of(brush::BRUSH_FIELDS, key);
}

// True when at least one stamp, pressure or tilt colour setting is more than 0.0001 away from
// zero, in either direction. jitter_hue, jitter_sat and jitter_val are not part of this answer.
bool BrushParams::has_color_dynamics() const {
    for (float v :
         {stamp_hue, stamp_sat, stamp_light, stamp_dark, stamp_secondary, pressure_hue, pressure_sat,
          pressure_bright, pressure_secondary, tilt_hue, tilt_sat, tilt_bright, tilt_secondary})
        if (std::fabs(v) > 0.0001f) return true;
    return false;
}

namespace brush {

namespace {

// Puts `m` into `members`, replacing the value of a member with the same key.
void put_member(std::vector<JsonMember>& members, const JsonMember& m) {
    // A replaced value keeps the place of the first member with its key. Feeding a whole member
    // list through here therefore leaves each key once, with its last value.
    auto at =
        std::find_if(members.begin(), members.end(), [&](const JsonMember& x) { return x.key == m.key; });
    if (at != members.end())
        at->value = m.value;
    else
        members.push_back(m);
}

} // namespace

// Empty when the brush has no second tip. The stored mode number is not limited on reading, so it
// is capped before the cast: a 9 gives the mode numbered 3.
std::optional<DualMode> dual_mode(const BrushParams& p) {
    if (!p.dual) return std::nullopt;
    return static_cast<DualMode>(std::min<uint32_t>(p.dual->mode, 3));
}

// Reads a record that may lack fields: what it does not name comes from the "round_hard" preset,
// which has to exist. Only the object form is accepted, and any refusal gives an empty result
// without a message.
std::optional<BrushParams> read_brush_record(const Json& v) {
    if (v.type != Json::Type::Object) return std::nullopt;
    // Where a key repeats, the later value counts.
    const Json* key = nullptr;
    // Runs to the end instead of stopping at the first match, so that {"key":"a","key":"b"} is
    // judged by "b", the value the merge below will also keep.
    for (const JsonMember& m : v.members)
        if (m.key == "key") key = &m.value;
    // Has to be tested on the record itself: after the merge the preset's own key would hide a
    // missing one.
    if (!key || key->type != Json::Type::String) return std::nullopt;
    // Written out as JSON, the preset supplies every key of the table, so visit_map finds all the
    // required fields however short the record is.
    Json merged = *preset_by_key("round_hard")->serialize();
    // The record's values replace the preset's, and repeats collapse on the way, so the duplicate
    // check in read_map does not fire for them. A "flow" of 0.5 followed by one of 0.7 ends as
    // 0.7.
    for (const JsonMember& m : v.members)
        put_member(merged.members, m);
    // The second tip's object is read by a reader that refuses repeated keys: the later one
    // counts there as well.
    for (JsonMember& m : merged.members) {
        // An array needs no such step because its elements have no keys. The record's "dual"
        // replaces the preset's as a whole, so fields it leaves out take DualBrush defaults, not
        // preset values.
        if (m.key != "dual" || m.value.type != Json::Type::Object) continue;
        Json once = Json::object({});
        for (const JsonMember& d : m.value.members)
            put_member(once.members, d);
        m.value = std::move(once);
    }
    // Types and ranges are checked only here. A single unusable value, such as a string for
    // "flow", refuses the whole record: the preset's value does not step in for it.
    auto p = BrushParams::visit_map(merged.members);
    if (!p) return std::nullopt;
    return std::move(*p);
}

} // namespace brush
