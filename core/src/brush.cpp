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

const Json* Json::find(std::string_view key) const {
    for (const JsonMember& m : members)
        if (m.key == key) return &m.value;
    return nullptr;
}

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

class Parser {
  public:
    explicit Parser(std::string_view t) : lex_(t) {}

    std::expected<Json, std::string> run() {
        if (!utf8_only()) return std::unexpected(lex_.message());
        lex_.ws();
        Json v;
        if (!value(v, 0)) return std::unexpected(lex_.message());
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
            const utf8::Decoded d = utf8::decode(s, k);
            if (!d.valid) return lex_.fail_at(k, json::INVALID_UNICODE);
            k += d.size;
        }
        return true;
    }

    bool fail(std::string_view what) { return lex_.error(what); }
    bool at_end() const { return lex_.i >= lex_.s.size(); }
    char peek() const { return lex_.s[lex_.i]; }
    // Past whitespace: true when a byte follows.
    bool more() { return lex_.ws() >= 0; }

    bool literal(std::string_view word) {
        if (lex_.s.substr(lex_.i, word.size()) != word)
            return fail(lex_.s.size() - lex_.i < word.size() ? json::EOF_VALUE : json::EXPECTED_IDENT);
        lex_.i += word.size();
        return true;
    }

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
        if (depth >= MAX_DEPTH) return fail(json::RECURSION);
        ++lex_.i;
        out = Json::array({});
        if (more() && peek() == ']') {
            ++lex_.i;
            return true;
        }
        for (;;) {
            Json item;
            lex_.ws();
            if (!value(item, depth + 1)) return false;
            out.items.push_back(std::move(item));
            if (!more()) return fail(json::EOF_LIST);
            if (peek() == ',') {
                ++lex_.i;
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

    bool object(Json& out, int depth) {
        if (depth >= MAX_DEPTH) return fail(json::RECURSION);
        ++lex_.i;
        out = Json::object({});
        if (more() && peek() == '}') {
            ++lex_.i;
            return true;
        }
        for (;;) {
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

std::string format_double(double d) {
    char buf[40];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, ec == std::errc() ? p : buf);
    // A float stays recognisable as one when read back.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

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

} // namespace

std::expected<Json, std::string> parse_json(std::string_view text) {
    return Parser(text).run();
}

std::string write_json(const Json& value) {
    std::string out;
    write_value(out, value);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Record fields

namespace {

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

std::unexpected<std::string> invalid_type(const Json& v, std::string_view expected) {
    return std::unexpected(json::invalid_type(unexpected_text(v), expected));
}

std::unexpected<std::string> invalid_value(const Json& v, std::string_view expected) {
    return std::unexpected(json::invalid_value(unexpected_text(v), expected));
}

std::unexpected<std::string> invalid_length(std::size_t n, std::string_view expected) {
    return std::unexpected(json::invalid_length(n, expected));
}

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

enum class Kind : uint8_t { F32, U32, Bool, Text, Dual };

template <class R> struct Field {
    std::string_view key;
    Kind kind;
    float R::*f = nullptr;
    uint32_t R::*u = nullptr;
    bool R::*b = nullptr;
    std::string R::*s = nullptr;
};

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
        if constexpr (std::is_same_v<R, BrushParams>) {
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

Json float_value(float f) {
    return std::isfinite(f) ? Json::from_float(static_cast<double>(f)) : Json::null();
}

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

template <class R, std::size_t N>
std::size_t index_of(const std::array<Field<R>, N>& fields, std::string_view key) {
    for (std::size_t i = 0; i < N; ++i)
        if (fields[i].key == key) return i;
    return N;
}

template <class R, std::size_t N>
std::expected<R, std::string> read_map(std::span<const JsonMember> members,
                                       const std::array<Field<R>, N>& fields, std::size_t required) {
    R r;
    std::array<bool, N> seen{};
    JsonObjectCursor c{members};
    while (auto idx = R::next_key(c)) {
        if (*idx >= N) continue;
        if (seen[*idx]) return std::unexpected(json::duplicate_field(fields[*idx].key));
        seen[*idx] = true;
        if (auto ok = read_field(r, fields[*idx], *c.value); !ok) return std::unexpected(ok.error());
    }
    for (std::size_t i = 0; i < required; ++i)
        if (!seen[i]) return std::unexpected(json::missing_field(fields[i].key));
    return r;
}

template <class R, std::size_t N>
std::expected<R, std::string> read_seq(std::span<const Json> items, const std::array<Field<R>, N>& fields,
                                       std::size_t required, std::string_view expecting) {
    R r;
    const std::size_t n = std::min(items.size(), N);
    for (std::size_t i = 0; i < n; ++i)
        if (auto ok = read_field(r, fields[i], items[i]); !ok) return std::unexpected(ok.error());
    if (items.size() < required) return invalid_length(items.size(), expecting);
    if (items.size() > N) return invalid_length(items.size(), "fewer elements in array");
    return r;
}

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
    if (v.type == Json::Type::Object) return visit_map(v.members);
    if (v.type == Json::Type::Array) return visit_seq(v.items);
    return brush::invalid_type(v, "struct DualBrush");
}

std::expected<DualBrush, std::string> DualBrush::visit_map(std::span<const JsonMember> members) {
    return brush::read_map(members, brush::DUAL_FIELDS, 0);
}

std::expected<DualBrush, std::string> DualBrush::visit_seq(std::span<const Json> items) {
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
    BrushParams p = parent.clone();
    p.key = parent.key + "#2";
    p.tip = tip;
    p.grain_tip = grain_tip;
    p.grain = grain;
    p.grain_scale = grain_scale;
    p.hardness = hardness;
    p.scatter = scatter;
    p.jitter_angle = jitter_angle;
    p.jitter_size = jitter_size;
    p.spacing = std::clamp(spacing, 0.02f, 2.0f);
    p.shape_count = std::clamp<uint32_t>(shape_count, 1, 16);
    p.flow = 1.0f;
    p.flow_min = 1.0f;
    p.jitter_flow = 0.0f;
    p.count_jitter = 0.0f;
    p.flip_x = p.flip_y = p.flip_random = false;
    p.taper_start = p.taper_end = 0.0f;
    p.stamp_hue = p.stamp_sat = p.stamp_light = p.stamp_dark = p.stamp_secondary = 0.0f;
    p.pressure_hue = p.pressure_sat = p.pressure_bright = p.pressure_secondary = 0.0f;
    p.tilt_hue = p.tilt_sat = p.tilt_bright = p.tilt_secondary = 0.0f;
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

bool BrushParams::has_color_dynamics() const {
    for (float v :
         {stamp_hue, stamp_sat, stamp_light, stamp_dark, stamp_secondary, pressure_hue, pressure_sat,
          pressure_bright, pressure_secondary, tilt_hue, tilt_sat, tilt_bright, tilt_secondary})
        if (std::fabs(v) > 0.0001f) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Built-in presets

namespace brush {
namespace {

// The values every preset states; the rest start from the record's defaults, with round dabs.
BrushParams row(const char* key, const char* name, const char* category, const char* tip, float default_size,
                float max_size, float default_opacity, float hardness, float spacing, float flow,
                float flow_min, float size_min, float streamline, float grain, float grain_scale) {
    BrushParams p;
    p.key = key;
    p.name = name;
    p.category = category;
    p.tip = tip;
    p.default_size = default_size;
    p.max_size = max_size;
    p.default_opacity = default_opacity;
    p.hardness = hardness;
    p.spacing = spacing;
    p.flow = flow;
    p.flow_min = flow_min;
    p.size_min = size_min;
    p.streamline = streamline;
    p.grain = grain;
    p.grain_scale = grain_scale;
    p.roundness = 1.0f;
    return p;
}

} // namespace

std::vector<BrushParams> builtin_presets() {
    std::vector<BrushParams> v;
    v.reserve(122);
    BrushParams p;
    // One preset per line: key, name, category, tip, default size, max size, default opacity,
    // hardness, spacing, flow, flow at zero pressure, size at zero pressure, streamline, grain,
    // grain scale; then the values that only some presets set.
    // clang-format off
    p = row("pencil_hb", "HB-potlood", "Schetsen", "", 3.5f, 24, 0.85f, 0.7f, 0.07f, 0.4f, 0.08f, 0.75f, 0.1f, 0.8f, 1); p.tilt_size = 1.2f; p.tilt_flow = 0.4f;
    v.push_back(std::move(p));
    p = row("pencil_2h", "2H-potlood", "Schetsen", "", 2.5f, 16, 0.6f, 0.8f, 0.07f, 0.25f, 0.06f, 0.85f, 0.12f, 0.85f, 0.9f); p.tilt_size = 0.8f; p.tilt_flow = 0.4f;
    v.push_back(std::move(p));
    p = row("pencil_6b", "6B-potlood", "Schetsen", "", 7, 50, 1, 0.5f, 0.07f, 0.7f, 0.15f, 0.55f, 0.08f, 0.75f, 1.4f); p.roundness = 0.9f; p.tilt_size = 2.2f; p.tilt_flow = 0.35f;
    v.push_back(std::move(p));
    p = row("sketch_pencil", "Schetspotlood", "Schetsen", "builtin:korrel", 6, 50, 0.9f, 0.9f, 0.1f, 0.55f, 0.1f, 0.6f, 0.08f, 0.3f, 1.2f); p.tilt_size = 1.8f; p.tilt_flow = 0.4f; p.jitter_angle = 1; p.jitter_size = 0.05f; p.jitter_flow = 0.1f;
    v.push_back(std::move(p));
    p = row("graphite", "Grafiet", "Schetsen", "", 6, 60, 1, 0.55f, 0.08f, 0.55f, 0.1f, 0.65f, 0.1f, 0.85f, 1.3f); p.tilt_size = 1.6f; p.tilt_flow = 0.45f;
    v.push_back(std::move(p));
    p = row("shade_pencil", "Schaduwpotlood", "Schetsen", "", 18, 120, 0.8f, 0.4f, 0.08f, 0.3f, 0.1f, 0.8f, 0.05f, 0.9f, 1.6f); p.roundness = 0.6f; p.tilt_size = 3; p.tilt_flow = 0.5f;
    v.push_back(std::move(p));
    v.push_back(row("tech_pencil", "Vulpotlood", "Schetsen", "", 2, 12, 0.95f, 0.95f, 0.05f, 0.75f, 0.3f, 0.9f, 0.25f, 0.5f, 0.8f));
    p = row("hatch_pencil", "Arceerpotlood", "Schetsen", "builtin:arcering", 40, 200, 0.8f, 0.9f, 0.25f, 0.7f, 0.3f, 0.8f, 0.05f, 0.2f, 1); p.jitter_flow = 0.1f;
    v.push_back(std::move(p));
    p = row("color_pencil", "Kleurpotlood", "Schetsen", "", 6, 40, 1, 0.6f, 0.06f, 0.55f, 0.12f, 0.6f, 0.08f, 0.9f, 1.8f); p.tilt_size = 1.4f; p.tilt_flow = 0.3f;
    v.push_back(std::move(p));
    p = row("dabo_ink", "Dabo-inkt", "Inkt", "", 14, 160, 1, 0.92f, 0.06f, 1, 1, 0.12f, 0.35f, 0, 1); p.taper_start = 0.2f; p.taper_end = 0.3f;
    v.push_back(std::move(p));
    v.push_back(row("fineliner", "Fijnliner", "Inkt", "", 5, 40, 1, 0.95f, 0.05f, 1, 1, 0.7f, 0.55f, 0, 1));
    v.push_back(row("tech_pen", "Technische pen", "Inkt", "", 4, 40, 1, 0.98f, 0.04f, 1, 1, 1, 0.65f, 0, 1));
    p = row("studio_pen", "Studiopen", "Inkt", "", 10, 80, 1, 0.95f, 0.04f, 1, 1, 0.05f, 0.6f, 0, 1); p.taper_start = 0.35f; p.taper_end = 0.35f;
    v.push_back(std::move(p));
    p = row("brush_pen", "Penseelstift", "Inkt", "", 22, 120, 1, 0.85f, 0.05f, 1, 0.85f, 0.02f, 0.3f, 0, 1); p.roundness = 0.85f; p.taper_start = 0.3f; p.taper_end = 0.4f;
    v.push_back(std::move(p));
    p = row("dip_pen", "Kroontjespen", "Inkt", "", 9, 60, 1, 0.95f, 0.04f, 1, 1, 0.01f, 0.45f, 0, 1); p.roundness = 0.7f; p.taper_start = 0.25f; p.taper_end = 0.4f;
    v.push_back(std::move(p));
    v.push_back(row("gel_pen", "Gelpen", "Inkt", "", 4, 24, 1, 0.9f, 0.04f, 0.95f, 0.9f, 0.85f, 0.4f, 0, 1));
    p = row("fountain_pen", "Vulpen", "Inkt", "", 6, 40, 1, 0.92f, 0.04f, 0.95f, 0.95f, 0.45f, 0.4f, 0, 1); p.roundness = 0.55f; p.taper_start = 0.15f; p.taper_end = 0.2f;
    v.push_back(std::move(p));
    v.push_back(row("dry_ink", "Droge inkt", "Inkt", "", 12, 120, 1, 0.85f, 0.05f, 1, 0.9f, 0.2f, 0.3f, 0.55f, 1.6f));
    p = row("ink_bleed", "Uitlopende inkt", "Inkt", "", 12, 120, 1, 0.55f, 0.05f, 0.9f, 0.9f, 0.25f, 0.3f, 0.15f, 3); p.wet_edge = 0.35f;
    v.push_back(std::move(p));
    v.push_back(row("ballpoint", "Balpen", "Tekenen", "", 3, 12, 0.95f, 0.95f, 0.04f, 0.85f, 0.5f, 0.85f, 0.4f, 0.15f, 0.8f));
    v.push_back(row("felt_tip", "Viltstift", "Tekenen", "", 10, 60, 0.9f, 0.85f, 0.04f, 0.6f, 1, 0.95f, 0.25f, 0.1f, 1));
    p = row("marker", "Marker", "Tekenen", "", 36, 200, 0.85f, 0.8f, 0.04f, 0.4f, 1, 0.85f, 0.2f, 0, 1); p.roundness = 0.6f; p.angle_offset = -1.0471976f;
    v.push_back(std::move(p));
    p = row("highlighter", "Markeerstift", "Tekenen", "", 30, 120, 0.45f, 0.95f, 0.04f, 1, 1, 1, 0.3f, 0, 1); p.roundness = 0.35f; p.angle_offset = -1.3089969f;
    v.push_back(std::move(p));
    p = row("crayon", "Waskrijt", "Tekenen", "", 16, 80, 1, 0.75f, 0.06f, 0.8f, 0.4f, 0.7f, 0.05f, 0.95f, 2.2f); p.roundness = 0.9f; p.tilt_size = 0.6f; p.tilt_flow = 0.2f;
    v.push_back(std::move(p));
    p = row("oil_pastel", "Oliepastel", "Tekenen", "", 24, 140, 1, 0.8f, 0.05f, 0.9f, 0.5f, 0.65f, 0.05f, 0.7f, 2.8f); p.roundness = 0.8f; p.tilt_size = 0.8f; p.tilt_flow = 0.2f;
    v.push_back(std::move(p));
    p = row("soft_pastel", "Pastelkrijt", "Tekenen", "builtin:pastel", 36, 220, 1, 0.9f, 0.08f, 0.55f, 0.2f, 0.7f, 0.05f, 0.45f, 2); p.tilt_size = 1; p.tilt_flow = 0.3f; p.jitter_angle = 0.3f; p.jitter_size = 0.1f; p.jitter_flow = 0.2f;
    v.push_back(std::move(p));
    p = row("conte", "Contékrijt", "Tekenen", "", 14, 90, 1, 0.85f, 0.06f, 0.7f, 0.2f, 0.6f, 0.05f, 0.8f, 1.5f); p.roundness = 0.6f; p.tilt_size = 1.6f; p.tilt_flow = 0.3f;
    v.push_back(std::move(p));
    v.push_back(row("gouache", "Gouache", "Schilderen", "", 18, 300, 1, 0.75f, 0.05f, 0.8f, 0.35f, 0.3f, 0.15f, 0.25f, 6));
    p = row("oil", "Olieverf", "Schilderen", "", 40, 400, 1, 0.8f, 0.03f, 0.85f, 0.6f, 0.45f, 0.15f, 0, 1); p.wet_mix = 0.55f; p.pigment = true;
    v.push_back(std::move(p));
    p = row("acrylic", "Acryl", "Schilderen", "", 36, 400, 1, 0.85f, 0.03f, 0.9f, 0.7f, 0.4f, 0.15f, 0.15f, 4); p.wet_mix = 0.75f; p.pigment = true;
    v.push_back(std::move(p));
    p = row("blend_paint", "Nat mengen", "Schilderen", "", 60, 500, 1, 0.4f, 0.03f, 0.7f, 0.4f, 0.6f, 0.1f, 0, 1); p.wet_mix = 0.25f; p.dilution = 0.9f; p.pigment = true;
    v.push_back(std::move(p));
    p = row("flat_brush", "Plat penseel", "Schilderen", "builtin:plat", 50, 400, 1, 0.9f, 0.03f, 0.75f, 0.5f, 0.5f, 0.15f, 0, 1); p.follow = 0.6f;
    v.push_back(std::move(p));
    p = row("fan_brush", "Waaierpenseel", "Schilderen", "builtin:waaier", 70, 400, 1, 0.9f, 0.1f, 0.55f, 0.3f, 0.6f, 0.1f, 0, 1); p.follow = 1; p.jitter_angle = 0.05f; p.jitter_flow = 0.1f;
    v.push_back(std::move(p));
    p = row("bristle", "Borstelpenseel", "Schilderen", "builtin:borstel", 50, 400, 1, 0.9f, 0.04f, 0.55f, 0.45f, 0.4f, 0.15f, 0, 1); p.follow = 1;
    v.push_back(std::move(p));
    p = row("dry_brush", "Droog penseel", "Schilderen", "", 45, 300, 1, 0.6f, 0.07f, 0.65f, 0.25f, 0.3f, 0.15f, 0.7f, 4); p.roundness = 0.8f; p.tilt_size = 0.3f; p.tilt_flow = 0.1f;
    v.push_back(std::move(p));
    p = row("palette_knife", "Paletmes", "Schilderen", "", 60, 400, 1, 0.98f, 0.02f, 0.95f, 0.9f, 0.7f, 0.2f, 0, 1); p.roundness = 0.25f; p.wet_mix = 0.45f; p.angle_offset = -1.0471976f; p.pigment = true;
    v.push_back(std::move(p));
    v.push_back(row("tempera", "Tempera", "Schilderen", "", 24, 300, 1, 0.7f, 0.05f, 0.55f, 0.3f, 0.4f, 0.12f, 0.45f, 2.5f));
    p = row("watercolor", "Aquarel", "Aquarel", "", 60, 500, 0.65f, 0.35f, 0.04f, 0.55f, 0.3f, 0.55f, 0.12f, 0.35f, 3); p.wet_edge = 0.8f;
    v.push_back(std::move(p));
    p = row("watercolor_wet", "Aquarel nat", "Aquarel", "", 70, 500, 1, 0.25f, 0.03f, 0.6f, 0.35f, 0.65f, 0.1f, 0, 1); p.wet_mix = 0.45f; p.dilution = 0.35f;
    v.push_back(std::move(p));
    p = row("water_brush", "Waterpenseel", "Aquarel", "", 60, 500, 1, 0.3f, 0.03f, 0.55f, 0.4f, 0.7f, 0.1f, 0, 1); p.wet_mix = 0.12f; p.dilution = 0.25f;
    v.push_back(std::move(p));
    p = row("wash", "Was", "Aquarel", "", 160, 800, 0.55f, 0.1f, 0.04f, 0.35f, 0.3f, 0.85f, 0.05f, 0.25f, 6); p.wet_edge = 1;
    v.push_back(std::move(p));
    p = row("wet_blot", "Natte vlek", "Aquarel", "builtin:vlek", 120, 800, 0.8f, 0.9f, 0.3f, 0.45f, 0.4f, 0.7f, 0, 0.2f, 3); p.jitter_angle = 1; p.jitter_size = 0.3f; p.scatter = 0.2f; p.jitter_flow = 0.2f; p.wet_edge = 0.5f;
    v.push_back(std::move(p));
    p = row("bloom", "Bloei", "Aquarel", "", 120, 800, 0.7f, 0.15f, 0.05f, 0.45f, 0.3f, 0.8f, 0.05f, 0.3f, 5); p.wet_edge = 1;
    v.push_back(std::move(p));
    p = row("glaze", "Glacis", "Aquarel", "", 60, 500, 0.35f, 0.4f, 0.04f, 0.35f, 0.3f, 0.8f, 0.1f, 0.15f, 3); p.wet_edge = 0.4f;
    v.push_back(std::move(p));
    p = row("wc_pencil", "Aquarelpotlood", "Aquarel", "", 8, 60, 0.9f, 0.6f, 0.06f, 0.55f, 0.15f, 0.6f, 0.08f, 0.8f, 1.8f); p.tilt_size = 1.4f; p.tilt_flow = 0.3f; p.wet_edge = 0.3f;
    v.push_back(std::move(p));
    p = row("wc_spatter", "Aquarelspetters", "Aquarel", "builtin:spetters", 120, 800, 0.8f, 0.9f, 0.7f, 0.75f, 0.5f, 0.6f, 0, 0, 1); p.jitter_angle = 1; p.jitter_size = 0.5f; p.scatter = 0.8f; p.jitter_flow = 0.4f; p.wet_edge = 0.6f;
    v.push_back(std::move(p));
    p = row("ink_wash", "Inktwas", "Aquarel", "", 50, 400, 0.5f, 0.3f, 0.04f, 0.5f, 0.3f, 0.5f, 0.1f, 0.25f, 4); p.wet_edge = 0.7f;
    v.push_back(std::move(p));
    v.push_back(row("air_soft", "Airbrush zacht", "Airbrush", "", 160, 800, 1, 0, 0.04f, 0.1f, 0.1f, 0.8f, 0.05f, 0, 1));
    v.push_back(row("air_medium", "Airbrush middel", "Airbrush", "", 90, 600, 1, 0.45f, 0.04f, 0.18f, 0.15f, 0.7f, 0.05f, 0, 1));
    v.push_back(row("air_hard", "Airbrush hard", "Airbrush", "", 60, 600, 1, 0.85f, 0.04f, 0.2f, 0.15f, 0.8f, 0.05f, 0, 1));
    p = row("spray_fine", "Spuitbus fijn", "Airbrush", "builtin:sneeuw", 80, 600, 1, 0.9f, 0.3f, 0.5f, 0.3f, 0.8f, 0, 0, 1); p.jitter_angle = 1; p.jitter_size = 0.2f; p.scatter = 0.25f; p.jitter_flow = 0.4f;
    v.push_back(std::move(p));
    p = row("spray_coarse", "Spuitbus grof", "Airbrush", "builtin:spetters", 140, 800, 1, 0.9f, 0.45f, 0.7f, 0.4f, 0.7f, 0, 0, 1); p.jitter_angle = 1; p.jitter_size = 0.3f; p.scatter = 0.4f; p.jitter_flow = 0.3f;
    v.push_back(std::move(p));
    v.push_back(row("mist", "Nevel", "Airbrush", "", 300, 1000, 0.8f, 0, 0.05f, 0.05f, 0.1f, 0.9f, 0.05f, 0.3f, 8));
    p = row("charcoal", "Houtskool", "Houtskool", "", 28, 200, 1, 0.35f, 0.1f, 0.45f, 0.15f, 0.45f, 0.05f, 0.95f, 2.6f); p.roundness = 0.7f; p.tilt_size = 1.2f; p.tilt_flow = 0.35f;
    v.push_back(std::move(p));
    p = row("willow", "Wilgenhoutskool", "Houtskool", "", 30, 220, 0.85f, 0.3f, 0.1f, 0.3f, 0.1f, 0.55f, 0.05f, 0.95f, 3.2f); p.roundness = 0.6f; p.tilt_size = 2; p.tilt_flow = 0.45f;
    v.push_back(std::move(p));
    p = row("compressed", "Perskool", "Houtskool", "", 20, 160, 1, 0.6f, 0.07f, 0.85f, 0.3f, 0.55f, 0.05f, 0.8f, 2); p.roundness = 0.8f; p.tilt_size = 1; p.tilt_flow = 0.2f;
    v.push_back(std::move(p));
    p = row("charcoal_block", "Houtskoolblok", "Houtskool", "builtin:pastel", 60, 300, 1, 0.9f, 0.08f, 0.5f, 0.15f, 0.65f, 0.05f, 0.6f, 2.4f); p.tilt_size = 1; p.tilt_flow = 0.3f; p.follow = 0.8f; p.jitter_angle = 0.1f; p.jitter_size = 0.1f; p.jitter_flow = 0.2f;
    v.push_back(std::move(p));
    p = row("chalk", "Krijt", "Houtskool", "builtin:krijt", 30, 300, 1, 0.9f, 0.08f, 0.6f, 0.2f, 0.55f, 0.08f, 0.55f, 1.8f); p.tilt_size = 0.8f; p.tilt_flow = 0.3f; p.jitter_angle = 1; p.jitter_size = 0.1f; p.jitter_flow = 0.15f;
    v.push_back(std::move(p));
    p = row("sidewalk_chalk", "Stoepkrijt", "Houtskool", "", 30, 160, 1, 0.7f, 0.06f, 0.85f, 0.4f, 0.75f, 0.05f, 0.95f, 3.5f); p.roundness = 0.9f; p.tilt_size = 0.5f; p.tilt_flow = 0.1f;
    v.push_back(std::move(p));
    p = row("broad_nib", "Brede pen", "Kalligrafie", "", 18, 120, 1, 0.98f, 0.02f, 1, 1, 0.85f, 0.4f, 0, 1); p.roundness = 0.18f; p.angle_offset = -0.6981317f;
    v.push_back(std::move(p));
    p = row("script", "Schrijfpen", "Kalligrafie", "", 12, 80, 1, 0.95f, 0.03f, 1, 1, 0.1f, 0.55f, 0, 1); p.taper_start = 0.3f; p.taper_end = 0.3f;
    v.push_back(std::move(p));
    v.push_back(row("monoline", "Monolijn", "Kalligrafie", "", 10, 80, 1, 0.95f, 0.03f, 1, 1, 1, 0.6f, 0, 1));
    p = row("lettering_brush", "Letterpenseel", "Kalligrafie", "", 28, 160, 1, 0.9f, 0.03f, 1, 0.95f, 0.03f, 0.5f, 0, 1); p.roundness = 0.9f; p.taper_start = 0.3f; p.taper_end = 0.4f;
    v.push_back(std::move(p));
    v.push_back(row("chalk_lettering", "Krijtletters", "Kalligrafie", "", 18, 120, 1, 0.75f, 0.05f, 0.9f, 0.6f, 0.3f, 0.45f, 0.85f, 2));
    p = row("sponge", "Spons", "Textuur", "builtin:spons", 90, 600, 1, 0.9f, 0.25f, 0.55f, 0.4f, 0.7f, 0.05f, 0, 1); p.jitter_angle = 1; p.jitter_size = 0.25f; p.scatter = 0.15f; p.jitter_flow = 0.3f;
    v.push_back(std::move(p));
    p = row("spatter", "Spetters", "Textuur", "builtin:spetters", 120, 800, 1, 0.9f, 0.6f, 0.9f, 0.6f, 0.6f, 0, 0, 1); p.jitter_angle = 1; p.jitter_size = 0.5f; p.scatter = 0.8f; p.jitter_flow = 0.2f;
    v.push_back(std::move(p));
    p = row("stone", "Steen", "Textuur", "builtin:steen", 120, 800, 1, 0.9f, 0.3f, 0.55f, 0.4f, 0.8f, 0, 0, 1); p.jitter_angle = 1; p.jitter_size = 0.2f; p.scatter = 0.2f; p.jitter_flow = 0.3f;
    v.push_back(std::move(p));
    v.push_back(row("halftone", "Raster", "Textuur", "builtin:raster", 80, 600, 1, 0.9f, 0.35f, 1, 0.6f, 0.8f, 0, 0, 1));
    v.push_back(row("noise", "Ruis", "Textuur", "", 80, 600, 1, 0.2f, 0.06f, 0.4f, 0.2f, 0.8f, 0.05f, 1, 0.7f));
    v.push_back(row("canvas_tex", "Doek", "Textuur", "", 90, 600, 1, 0.5f, 0.05f, 0.45f, 0.2f, 0.8f, 0.05f, 1, 5));
    p = row("crosshatch", "Kruisarcering", "Textuur", "builtin:arcering", 60, 400, 1, 0.9f, 0.35f, 0.8f, 0.4f, 0.8f, 0, 0, 1); p.jitter_angle = 0.5f;
    v.push_back(std::move(p));
    p = row("leaves", "Blaadjes", "Natuur", "builtin:blad", 60, 400, 1, 0.9f, 0.9f, 1, 1, 0.5f, 0, 0, 1); p.follow = 0.6f; p.jitter_angle = 0.35f; p.jitter_size = 0.4f; p.scatter = 0.6f; p.jitter_hue = 0.08f; p.jitter_sat = 0.15f; p.jitter_val = 0.2f;
    v.push_back(std::move(p));
    p = row("grass", "Gras", "Natuur", "builtin:gras", 80, 500, 1, 0.9f, 0.35f, 1, 0.8f, 0.6f, 0, 0, 1); p.jitter_angle = 0.08f; p.jitter_size = 0.35f; p.scatter = 0.3f; p.jitter_flow = 0.15f; p.jitter_hue = 0.05f; p.jitter_sat = 0.1f; p.jitter_val = 0.2f;
    v.push_back(std::move(p));
    p = row("clouds", "Wolken", "Natuur", "builtin:wolk", 200, 1000, 0.9f, 0.9f, 0.25f, 0.35f, 0.4f, 0.7f, 0, 0, 1); p.jitter_angle = 1; p.jitter_size = 0.35f; p.scatter = 0.3f; p.jitter_flow = 0.3f;
    v.push_back(std::move(p));
    p = row("snow", "Sneeuw", "Natuur", "builtin:sneeuw", 120, 800, 1, 0.9f, 0.9f, 1, 0.8f, 0.7f, 0, 0, 1); p.jitter_angle = 1; p.jitter_size = 0.5f; p.scatter = 1.2f; p.jitter_flow = 0.4f;
    v.push_back(std::move(p));
    p = row("fur", "Vacht", "Natuur", "builtin:vacht", 50, 300, 1, 0.9f, 0.2f, 0.8f, 0.5f, 0.6f, 0.05f, 0, 1); p.jitter_angle = 1; p.jitter_size = 0.3f; p.scatter = 0.2f; p.jitter_flow = 0.2f;
    v.push_back(std::move(p));
    p = row("hair", "Haren", "Natuur", "builtin:haar", 40, 300, 1, 0.9f, 0.03f, 0.7f, 0.6f, 0.4f, 0.25f, 0, 1); p.follow = 1;
    v.push_back(std::move(p));
    p = row("starry", "Sterrenhemel", "Natuur", "builtin:glinster", 160, 1000, 1, 0.9f, 0.7f, 1, 0.9f, 0.8f, 0, 0, 1); p.jitter_angle = 1; p.jitter_size = 0.6f; p.scatter = 1.5f; p.jitter_flow = 0.6f;
    v.push_back(std::move(p));
    p = row("bark", "Schors", "Natuur", "builtin:haar", 40, 300, 1, 0.9f, 0.06f, 0.7f, 0.4f, 0.6f, 0.1f, 0.5f, 2); p.follow = 1; p.jitter_size = 0.2f; p.scatter = 0.05f; p.jitter_flow = 0.3f;
    v.push_back(std::move(p));
    p = row("stars", "Sterretjes", "Pret", "builtin:ster", 50, 300, 1, 0.9f, 1.4f, 1, 1, 0.6f, 0, 0, 1); p.jitter_angle = 0.25f; p.jitter_size = 0.5f; p.scatter = 0.6f; p.jitter_val = 0.25f;
    v.push_back(std::move(p));
    p = row("hearts", "Hartjes", "Pret", "builtin:hart", 50, 300, 1, 0.9f, 1.4f, 1, 1, 0.6f, 0, 0, 1); p.jitter_angle = 0.1f; p.jitter_size = 0.5f; p.scatter = 0.6f;
    v.push_back(std::move(p));
    p = row("flowers", "Bloemetjes", "Pret", "builtin:bloem", 50, 300, 1, 0.9f, 1.3f, 1, 1, 0.6f, 0, 0, 1); p.jitter_angle = 1; p.jitter_size = 0.5f; p.scatter = 0.6f; p.jitter_hue = 1; p.jitter_sat = 0.3f; p.jitter_val = 0.1f;
    v.push_back(std::move(p));
    p = row("glitter", "Glitter", "Pret", "builtin:glinster", 70, 500, 1, 0.9f, 0.6f, 1, 0.8f, 0.6f, 0, 0, 1); p.jitter_angle = 1; p.jitter_size = 0.5f; p.scatter = 0.6f; p.jitter_flow = 0.5f; p.jitter_hue = 0.15f; p.jitter_sat = 0.2f; p.jitter_val = 0.25f;
    v.push_back(std::move(p));
    p = row("confetti", "Confetti", "Pret", "builtin:spetters", 120, 800, 1, 0.9f, 0.7f, 1, 1, 0.6f, 0, 0, 1); p.jitter_angle = 1; p.jitter_size = 0.6f; p.scatter = 1; p.jitter_flow = 0.3f; p.jitter_hue = 1; p.jitter_sat = 0.4f; p.jitter_val = 0.2f;
    v.push_back(std::move(p));
    v.push_back(row("chalk_kids", "Dik krijt", "Pret", "", 30, 120, 1, 0.7f, 0.06f, 0.9f, 0.6f, 0.85f, 0.2f, 0.9f, 3));
    v.push_back(row("marker_fine_01", "Fineliner 0.1", "Markers", "", 2, 10, 1, 0.98f, 0.04f, 1, 1, 0.95f, 0.5f, 0, 1));
    v.push_back(row("marker_fine_03", "Fineliner 0.3", "Markers", "", 4, 16, 1, 0.98f, 0.04f, 1, 1, 0.95f, 0.5f, 0, 1));
    v.push_back(row("marker_fine_05", "Fineliner 0.5", "Markers", "", 6, 24, 1, 0.98f, 0.04f, 1, 1, 0.95f, 0.5f, 0, 1));
    v.push_back(row("marker_felt_fine", "Viltstift fijn", "Markers", "", 6, 30, 0.95f, 0.85f, 0.04f, 0.8f, 1, 0.9f, 0.3f, 0.05f, 1));
    v.push_back(row("marker_felt_round", "Viltstift rond", "Markers", "", 14, 60, 0.95f, 0.8f, 0.04f, 0.75f, 1, 0.9f, 0.25f, 0.05f, 1));
    p = row("marker_felt_broad", "Viltstift breed", "Markers", "", 28, 120, 0.9f, 0.75f, 0.04f, 0.7f, 1, 0.9f, 0.2f, 0.05f, 1); p.roundness = 0.9f;
    v.push_back(std::move(p));
    p = row("marker_brush", "Brushmarker", "Markers", "", 24, 120, 0.95f, 0.85f, 0.04f, 0.9f, 0.9f, 0.1f, 0.3f, 0, 1); p.roundness = 0.8f; p.taper_start = 0.25f; p.taper_end = 0.35f;
    v.push_back(std::move(p));
    p = row("marker_brush_soft", "Brushmarker zacht", "Markers", "", 30, 160, 0.75f, 0.45f, 0.04f, 0.55f, 0.7f, 0.15f, 0.25f, 0, 1); p.roundness = 0.8f; p.taper_start = 0.25f; p.taper_end = 0.35f;
    v.push_back(std::move(p));
    p = row("marker_chisel", "Beitelmarker", "Markers", "", 30, 160, 0.9f, 0.92f, 0.03f, 0.85f, 1, 0.9f, 0.25f, 0, 1); p.roundness = 0.28f; p.angle_offset = -0.61086524f;
    v.push_back(std::move(p));
    p = row("marker_chisel_broad", "Beitelmarker breed", "Markers", "", 60, 300, 0.85f, 0.92f, 0.03f, 0.8f, 1, 0.9f, 0.2f, 0, 1); p.roundness = 0.22f; p.angle_offset = -0.61086524f;
    v.push_back(std::move(p));
    p = row("marker_alcohol", "Alcoholmarker", "Markers", "", 36, 200, 0.55f, 0.7f, 0.03f, 0.6f, 1, 0.85f, 0.2f, 0, 1); p.roundness = 0.5f; p.angle_offset = -0.5235988f; p.dye = true;
    v.push_back(std::move(p));
    p = row("marker_alcohol_light", "Alcoholmarker licht", "Markers", "", 40, 220, 0.35f, 0.55f, 0.03f, 0.4f, 1, 0.85f, 0.2f, 0, 1); p.roundness = 0.5f; p.angle_offset = -0.5235988f; p.dye = true;
    v.push_back(std::move(p));
    p = row("marker_ohuhu", "Ohuhu-marker beitel", "Markers", "", 34, 180, 0.6f, 0.9f, 0.03f, 1, 1, 0.95f, 0.25f, 0, 1); p.roundness = 0.32f; p.angle_offset = -0.61086524f; p.dye = true;
    v.push_back(std::move(p));
    p = row("marker_ohuhu_brush", "Ohuhu-marker penseel", "Markers", "", 24, 120, 0.6f, 0.8f, 0.03f, 1, 1, 0.25f, 0.3f, 0, 1); p.roundness = 0.85f; p.taper_start = 0.2f; p.taper_end = 0.3f; p.dye = true;
    v.push_back(std::move(p));
    p = row("marker_ohuhu_blender", "Ohuhu-marker licht", "Markers", "", 26, 140, 0.3f, 0.75f, 0.03f, 1, 1, 0.3f, 0.3f, 0, 1); p.roundness = 0.85f; p.taper_start = 0.2f; p.taper_end = 0.3f; p.dye = true;
    v.push_back(std::move(p));
    p = row("marker_highlight_chisel", "Markeerstift beitel", "Markers", "", 34, 140, 0.4f, 0.95f, 0.03f, 1, 1, 1, 0.3f, 0, 1); p.roundness = 0.25f; p.angle_offset = -0.5235988f;
    v.push_back(std::move(p));
    v.push_back(row("marker_paint", "Verfstift", "Markers", "", 14, 80, 1, 0.95f, 0.04f, 1, 1, 0.95f, 0.3f, 0.1f, 1.2f));
    p = row("marker_dry", "Uitgedroogde stift", "Markers", "", 22, 120, 0.9f, 0.75f, 0.05f, 0.7f, 0.8f, 0.85f, 0.2f, 0.7f, 1.6f); p.roundness = 0.9f;
    v.push_back(std::move(p));
    p = row("marker_glitter", "Glitterstift", "Markers", "", 14, 80, 1, 0.85f, 0.05f, 0.9f, 0.9f, 0.9f, 0.25f, 0.6f, 0.6f); p.jitter_hue = 0.03f; p.jitter_sat = 0.1f; p.jitter_val = 0.3f;
    v.push_back(std::move(p));
    v.push_back(row("round_hard", "Rond hard", "Basis", "", 40, 600, 1, 1, 0.05f, 1, 1, 1, 0, 0, 1));
    v.push_back(row("round_soft", "Rond zacht", "Basis", "", 80, 800, 1, 0.2f, 0.05f, 0.35f, 0.4f, 1, 0, 0, 1));
    p = row("round_pressure", "Rond met druk", "Basis", "", 30, 400, 1, 0.95f, 0.05f, 1, 1, 0.1f, 0.2f, 0, 1); p.taper_start = 0.3f; p.taper_end = 0.3f;
    v.push_back(std::move(p));
    p = row("smudge_pen", "Smudge pen (vegen)", "Vegen & mengen", "", 20, 200, 1, 0.6f, 0.05f, 0.22f, 0.8f, 0.6f, 0.15f, 0, 1); p.smudge = 0.8f;
    v.push_back(std::move(p));
    p = row("smear", "Vingersmeer", "Vegen & mengen", "", 40, 300, 1, 0.35f, 0.04f, 0.3f, 0.8f, 0.7f, 0.1f, 0, 1); p.smudge = 0.7f;
    v.push_back(std::move(p));
    p = row("smudge_fine", "Smudge pen fijn", "Vegen & mengen", "", 8, 60, 1, 0.85f, 0.04f, 0.22f, 0.8f, 0.5f, 0.2f, 0, 1); p.smudge = 0.55f;
    v.push_back(std::move(p));
    p = row("smudge_soft", "Zacht vegen", "Vegen & mengen", "", 90, 600, 1, 0.1f, 0.05f, 0.45f, 0.5f, 0.9f, 0.05f, 0, 1); p.smudge = 0.45f;
    v.push_back(std::move(p));
    p = row("smudge_bristle", "Veegkwast", "Vegen & mengen", "builtin:borstel", 40, 300, 1, 0.9f, 0.03f, 0.3f, 0.7f, 0.6f, 0.1f, 0, 1); p.follow = 1; p.jitter_size = 0.05f; p.jitter_flow = 0.1f; p.smudge = 0.6f;
    v.push_back(std::move(p));
    p = row("blender", "Mengpenseel", "Vegen & mengen", "", 50, 400, 1, 0.2f, 0.05f, 0.6f, 0.6f, 0.8f, 0.1f, 0, 1); p.smudge = 0.4f;
    v.push_back(std::move(p));
    p = row("finger_paint", "Vingerverf", "Vingerverf", "", 60, 400, 1, 0.55f, 0.03f, 0.95f, 0.7f, 0.75f, 0.08f, 0.3f, 3); p.wet_mix = 0.3f; p.dilution = 0.95f; p.pigment = true;
    v.push_back(std::move(p));
    p = row("finger_paint_thick", "Dikke vingerverf", "Vingerverf", "", 90, 500, 1, 0.7f, 0.03f, 1, 0.8f, 0.8f, 0.08f, 0.2f, 4); p.wet_mix = 0.5f; p.pigment = true;
    v.push_back(std::move(p));
    p = row("finger_smear", "Vinger smeren", "Vingerverf", "", 70, 400, 1, 0.45f, 0.04f, 0.4f, 0.8f, 0.8f, 0.08f, 0, 1); p.smudge = 0.85f;
    v.push_back(std::move(p));
    p = row("blur_brush", "Vervagen", "Vegen & mengen", "", 60, 500, 1, 0.25f, 0.05f, 0.5f, 0.6f, 0.9f, 0.05f, 0, 1); p.blur = 1;
    v.push_back(std::move(p));
    p = row("sharpen_brush", "Verscherpen", "Vegen & mengen", "", 50, 400, 1, 0.3f, 0.06f, 0.35f, 0.6f, 0.9f, 0.05f, 0, 1); p.blur = -1;
    v.push_back(std::move(p));
    v.push_back(row("airbrush_hard", "Airbrush basis", "Basis", "", 60, 600, 1, 0.7f, 0.05f, 0.3f, 0.3f, 1, 0, 0, 1));
    v.push_back(row("eraser_hard", "Gum hard", "Basis", "", 30, 600, 1, 1, 0.05f, 1, 1, 1, 0, 0, 1));
    v.push_back(row("eraser_soft", "Gum zacht", "Basis", "", 80, 800, 1, 0.15f, 0.05f, 0.4f, 0.4f, 1, 0, 0, 1));
    v.push_back(row("pixel", "Pixel", "Basis", "", 1, 16, 1, 1, 0.1f, 1, 1, 1, 0, 0, 1));
    // clang-format on
    return v;
}

std::optional<BrushParams> preset_by_key(std::string_view key) {
    for (BrushParams& p : builtin_presets())
        if (p.key == key) return std::move(p);
    return std::nullopt;
}

std::vector<std::string> preset_categories() {
    std::vector<std::string> out;
    for (BrushParams& p : builtin_presets())
        if (std::find(out.begin(), out.end(), p.category) == out.end()) out.push_back(std::move(p.category));
    return out;
}

namespace {

// Puts `m` into `members`, replacing the value of a member with the same key.
void put_member(std::vector<JsonMember>& members, const JsonMember& m) {
    auto at =
        std::find_if(members.begin(), members.end(), [&](const JsonMember& x) { return x.key == m.key; });
    if (at != members.end())
        at->value = m.value;
    else
        members.push_back(m);
}

} // namespace

std::optional<BrushParams> read_brush_record(const Json& v) {
    if (v.type != Json::Type::Object) return std::nullopt;
    // Where a key repeats, the later value counts.
    const Json* key = nullptr;
    for (const JsonMember& m : v.members)
        if (m.key == "key") key = &m.value;
    if (!key || key->type != Json::Type::String) return std::nullopt;
    Json merged = *preset_by_key("round_hard")->serialize();
    for (const JsonMember& m : v.members)
        put_member(merged.members, m);
    // The second tip's object is read by a reader that refuses repeated keys: the later one
    // counts there as well.
    for (JsonMember& m : merged.members) {
        if (m.key != "dual" || m.value.type != Json::Type::Object) continue;
        Json once = Json::object({});
        for (const JsonMember& d : m.value.members)
            put_member(once.members, d);
        m.value = std::move(once);
    }
    auto p = BrushParams::visit_map(merged.members);
    if (!p) return std::nullopt;
    return std::move(*p);
}

} // namespace brush

// ---------------------------------------------------------------------------------------------
// Stroker

namespace brush {
namespace {

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.28318531f;
constexpr std::size_t MAX_PENDING_DABS = 200000;

// Like std::clamp, but NaN (a broken pen sample) lands on the lower bound instead of
// spreading through every later dab.
float clampf(float v, float lo, float hi) {
    return v > lo ? (v < hi ? v : hi) : lo;
}

float wrap_pi(float a) {
    if (a >= -PI && a <= PI) return a;
    float w = std::fmod(a + PI, TWO_PI);
    if (w < 0.0f) w += TWO_PI;
    return w - PI;
}

float smooth_fade(float g) {
    return (3.0f - 2.0f * g) * (g * g) * 0.85f + 0.15f;
}

// Dab radius before speed, jitter and taper; `s` is the sine of the clamped tilt.
float base_radius(const BrushParams& b, float size, float pressure, float s) {
    return std::max(((1.0f - b.size_min) * pressure + b.size_min) * std::max(size, 0.5f) / 2.0f *
                        (1.0f + b.tilt_size * (s * s)),
                    0.35f);
}

struct Hsv {
    float h = 0.0f, s = 0.0f, v = 0.0f;
};

Hsv to_hsv(const std::array<float, 3>& c) {
    const float r = c[0], g = c[1], b = c[2];
    const float v = std::max(std::max(r, g), b);
    const float delta = v - std::min(std::min(r, g), b);
    Hsv out;
    out.v = v;
    out.s = v > 0.0f ? delta / v : 0.0f;
    if (delta < 0.000001f) return out;
    float h;
    if (r == v) {
        h = std::fmod((g - b) / delta, 6.0f);
        if (h < 0.0f) h += 6.0f;
    } else if (g == v) {
        h = (b - r) / delta + 2.0f;
    } else {
        h = (r - g) / delta + 4.0f;
    }
    out.h = h / 6.0f;
    return out;
}

std::array<float, 3> to_rgb(float h, float s, float v) {
    const float h6 = 6.0f * h;
    const float fl = std::floor(h6);
    const int i = ((geom::sat_cast<int>(fl) % 6) + 6) % 6;
    const float f = h6 - fl;
    const float k0 = v * (1.0f - s);
    const float k1 = v * (1.0f - s * f);
    const float k2 = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0:
        return {v, k2, k0};
    case 1:
        return {k1, v, k0};
    case 2:
        return {k0, v, k2};
    case 3:
        return {k0, k1, v};
    case 4:
        return {k2, k0, v};
    default:
        return {v, k0, k1};
    }
}

float wrap_unit(float h) {
    for (int k = 0; k < 2; ++k) {
        h = std::fmod(h, 1.0f);
        if (h < 0.0f) h += 1.0f;
    }
    return h;
}

} // namespace

float dab_random(uint32_t seed, uint64_t counter, uint32_t key) {
    const uint32_t base = (static_cast<uint32_t>(counter) * 0x9e3779b9u) ^ seed;
    return static_cast<float>(hash::lowbias32(base ^ key)) * 0x1p-32f;
}

} // namespace brush

float PressureCurve::apply(float pressure) const {
    std::array<float, 5> yv;
    for (std::size_t k = 0; k < 5; ++k)
        yv[k] = brush::clampf(y[k], 0.0f, 1.0f);
    std::array<float, 4> d;
    for (std::size_t k = 0; k < 4; ++k)
        d[k] = (yv[k + 1] - yv[k]) / 0.25f;
    std::array<float, 5> m;
    m[0] = d[0];
    m[4] = d[3];
    for (std::size_t k = 1; k < 4; ++k)
        m[k] = d[k - 1] * d[k] <= 0.0f ? 0.0f : (d[k - 1] + d[k]) / 2.0f;
    for (std::size_t k = 0; k < 4; ++k) {
        if (d[k] == 0.0f) {
            m[k] = m[k + 1] = 0.0f;
            continue;
        }
        const float a = m[k] / d[k];
        const float b = m[k + 1] / d[k];
        const float q = a * a + b * b;
        if (q > 9.0f) {
            const float tau = 3.0f / std::sqrt(q);
            m[k] = tau * a * d[k];
            m[k + 1] = tau * b * d[k];
        }
    }
    const float x = brush::clampf(pressure, 0.0f, 1.0f);
    const std::size_t k = std::min<std::size_t>(geom::sat_cast<std::size_t>(std::floor(4.0f * x)), 3);
    const float s = (x - 0.25f * static_cast<float>(k)) * 4.0f;
    const float s2 = s * s, s3 = s2 * s;
    const float r = (2.0f * s3 - 3.0f * s2 + 1.0f) * yv[k] + (3.0f * s2 - 2.0f * s3) * yv[k + 1] +
                    0.25f * (s3 - 2.0f * s2 + s) * m[k] + 0.25f * (s3 - s2) * m[k + 1];
    return brush::clampf(r, 0.0f, 1.0f);
}

Stroker::Stroker(StrokeSettings s) : settings(std::move(s)) {
    if (settings.brush.dual) {
        StrokeSettings t = settings;
        t.brush = settings.brush.dual->to_params(settings.brush);
        t.size = settings.size * brush::clampf(settings.brush.dual->size_ratio, 0.1f, 4.0f);
        t.seed = settings.seed ^ brush::SECOND_TIP_SEED_XOR;
        second_tip = std::make_unique<Stroker>(std::move(t));
    }
    dabs.reserve(256);
}

Stroker::Stroker(const Stroker& o)
    : has_input(o.has_input), last_input(o.last_input), settings(o.settings), dabs(o.dabs), held(o.held),
      has_smoothed(o.has_smoothed), smoothed(o.smoothed), smoothed_time(o.smoothed_time), dirty(o.dirty),
      dab_counter(o.dab_counter),
      second_tip(o.second_tip ? std::make_unique<Stroker>(*o.second_tip) : nullptr),
      has_last_dab(o.has_last_dab), last_dab_pos(o.last_dab_pos), spacing_carry(o.spacing_carry),
      sim_pressure(o.sim_pressure), speed(o.speed), direction(o.direction), path_length(o.path_length) {}

Stroker& Stroker::operator=(const Stroker& o) {
    if (this != &o) *this = Stroker(o);
    return *this;
}

std::vector<Dab> Stroker::take_dabs() {
    std::vector<Dab> out;
    out.reserve(256);
    out.swap(dabs);
    return out;
}

float Stroker::draw(uint32_t key) const {
    return brush::dab_random(settings.seed, dab_counter, key);
}

void Stroker::add_point(const StrokePoint& p) {
    using brush::clampf;
    if (second_tip) second_tip->add_point(p);
    const StrokeSettings& st = settings;

    float dt = 1.0f;
    float v = 0.0f;
    if (has_input) {
        const double gap = p.time - last_input.time;
        dt = static_cast<float>(gap >= 1.0 ? gap : 1.0);
        const float dx = p.x - last_input.x, dy = p.y - last_input.y;
        v = std::max(st.speed_scale, 0.01f) * std::sqrt(dx * dx + dy * dy) / dt;
        speed = speed + (v - speed) * (1.0f - std::exp(-dt / 40.0f));
    }

    float pressure;
    if (st.no_pressure && st.pressure_from_speed) {
        if (has_input) {
            const float target =
                clampf(1.0f / (v * clampf(st.speed_sensitivity, 0.1f, 6.0f) + 1.0f), 0.06f, 1.0f);
            sim_pressure = sim_pressure + (target - sim_pressure) * (1.0f - std::exp(-dt / 35.0f));
        }
        pressure = sim_pressure;
    } else if (st.no_pressure) {
        pressure = 1.0f;
    } else if (st.curve_enabled) {
        pressure = st.curve.apply(p.pressure);
    } else {
        pressure = std::pow(clampf(p.pressure, 0.0f, 1.0f), clampf(st.pressure_gamma, 0.2f, 5.0f));
    }

    const StrokeSample sample{p.x, p.y, pressure, p.tilt, p.azimuth};
    if (has_smoothed) {
        const float r = std::pow(clampf(st.streamline, 0.0f, 1.0f), 1.3f) * 70.0f;
        StrokeSample next = sample;
        if (r >= 0.5f) {
            const double gap = std::clamp(p.time - smoothed_time, 0.0, 100.0);
            const float dt2 = static_cast<float>(gap >= 1.0 ? gap : 1.0);
            const float a = 1.0f - std::exp(-dt2 / r);
            const float b = 1.0f - std::exp(-dt2 / (0.35f * r + 2.0f));
            next.x = smoothed.x + (sample.x - smoothed.x) * a;
            next.y = smoothed.y + (sample.y - smoothed.y) * a;
            next.pressure = smoothed.pressure + (sample.pressure - smoothed.pressure) * b;
            next.tilt = smoothed.tilt + (sample.tilt - smoothed.tilt) * b;
            next.azimuth = smoothed.azimuth + b * brush::wrap_pi(sample.azimuth - smoothed.azimuth);
        }
        smoothed_time = p.time;
        const StrokeSample from = smoothed;
        walk_segment(from, next);
        smoothed = next;
    } else {
        if (st.brush.follow < 0.5f) emit_dab(sample);
        smoothed = sample;
        smoothed_time = p.time;
        has_smoothed = true;
    }
    has_input = true;
    last_input = p;
}

void Stroker::walk_segment(const StrokeSample& a, const StrokeSample& b) {
    using brush::clampf;
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float d = std::sqrt(ex * ex + ey * ey);
    if (!(d >= 0.0001f) || !std::isfinite(d)) return;
    const float theta = std::atan2(ey, ex);
    if (dab_counter == 0)
        direction = theta;
    else
        direction = direction + std::min(d / (2.0f + d), 1.0f) * brush::wrap_pi(theta - direction);

    const BrushParams& br = settings.brush;
    const float az_diff = brush::wrap_pi(b.azimuth - a.azimuth);
    float u = 0.0f;
    for (;;) {
        const float w = clampf(u / d, 0.0f, 1.0f);
        const float p = a.pressure + w * (b.pressure - a.pressure);
        const float t = clampf(a.tilt + w * (b.tilt - a.tilt), 0.0f, 1.45f);
        const float r = brush::base_radius(br, settings.size, p, std::sin(t));
        const float step = std::max(2.0f * r * br.spacing, 0.3f);
        const float g = step - spacing_carry + u;
        if (!(g <= d)) {
            spacing_carry = d - u + spacing_carry;
            return;
        }
        spacing_carry = 0.0f;
        const float f = g / d;
        emit_dab({a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.pressure + f * (b.pressure - a.pressure),
                  a.tilt + f * (b.tilt - a.tilt), a.azimuth + f * az_diff});
        if (dabs.size() > brush::MAX_PENDING_DABS) return;
        u = g;
    }
}

void Stroker::emit_dab(const StrokeSample& smp) {
    using brush::clampf;
    namespace key = brush::draw_key;
    const BrushParams& br = settings.brush;
    const float size = settings.size;

    const float t = clampf(smp.tilt, 0.0f, 1.45f);
    const float s = std::sin(t);
    float radius = brush::base_radius(br, size, smp.pressure, s);
    float flow = ((1.0f - br.flow_min) * smp.pressure + br.flow_min) * br.flow *
                 (1.0f - 0.8f * br.tilt_flow * (s * s));
    if (br.speed_size != 0.0f || br.speed_flow != 0.0f) {
        const float k = clampf(speed / 3.0f, 0.0f, 1.0f);
        radius *= clampf(1.0f - k * clampf(br.speed_size, -1.0f, 1.0f), 0.15f, 2.5f);
        flow *= clampf(1.0f - k * clampf(br.speed_flow, -1.0f, 1.0f), 0.05f, 2.0f);
    }
    const float roundness =
        clampf(br.roundness * (1.0f - 0.55f * std::min(br.tilt_size, 1.0f) * s), 0.08f, 1.0f);

    float angle = smp.azimuth;
    if (br.follow > 0.0f) angle += std::min(br.follow, 1.0f) * brush::wrap_pi(direction - smp.azimuth);
    if (has_last_dab) {
        const float dx = smp.x - last_dab_pos.x, dy = smp.y - last_dab_pos.y;
        path_length += std::sqrt(dx * dx + dy * dy);
    }
    has_last_dab = true;
    last_dab_pos = {smp.x, smp.y};
    angle += br.angle_offset;

    float f_in = 1.0f;
    const bool fade_in = br.taper_start > 0.0f;
    if (fade_in) {
        const float len = std::max(std::max(size, 1.0f) * 6.0f * std::min(br.taper_start, 1.0f), 0.001f);
        f_in = brush::smooth_fade(clampf(path_length / len, 0.0f, 1.0f));
    }

    uint32_t n = std::clamp<uint32_t>(br.shape_count, 1, 16);
    if (n >= 2 && br.count_jitter > 0.0f) {
        const float cut =
            std::floor(std::min(br.count_jitter, 1.0f) * draw(key::COUNT) * static_cast<float>(n));
        n = static_cast<uint32_t>(std::max<int64_t>(int64_t{n} - geom::sat_cast<int64_t>(cut), 1));
    }
    if (radius < 1.0f) flow = std::max(radius, 0.35f) * flow;

    const float pn = clampf(smp.pressure, 0.0f, 1.0f);
    const float tn = clampf(t / 1.45f, 0.0f, 1.0f);
    const bool colour = br.has_color_dynamics();
    const brush::Hsv hsv = colour ? brush::to_hsv(settings.color) : brush::Hsv{};
    const bool jitter =
        br.jitter_angle > 0.0f || br.jitter_size > 0.0f || br.scatter > 0.0f || br.jitter_flow > 0.0f;

    for (uint32_t i = 0; i < n; ++i) {
        Dab d;
        d.x = smp.x;
        d.y = smp.y;
        float r = radius, fl = flow, ang = angle;
        if (jitter) {
            ang += (draw(key::ANGLE) - 0.5f) * brush::TWO_PI * br.jitter_angle;
            r = (1.0f - br.jitter_size * draw(key::SIZE)) * r;
            fl = (1.0f - br.jitter_flow * draw(key::FLOW)) * fl;
            if (br.scatter > 0.0f) {
                const float phi = draw(key::SCATTER_DIR) * brush::TWO_PI;
                const float rho = br.scatter * std::sqrt(draw(key::SCATTER_DIST)) * r * 2.0f;
                d.x += rho * std::cos(phi);
                d.y += rho * std::sin(phi);
            }
        }
        if (fade_in) {
            fl *= f_in * 0.5f + 0.5f;
            r *= f_in;
        }
        d.radius = std::max(r, 0.35f);
        bool mx = br.flip_x, my = br.flip_y;
        if (br.flip_random) {
            if (draw(key::FLIP_H) < 0.5f) mx = !mx;
            if (draw(key::FLIP_V) < 0.5f) my = !my;
        }
        d.flip = static_cast<float>(2 * int{my} + int{mx});
        d.angle = ang;
        d.roundness = roundness;
        if (colour) {
            const float hue = brush::wrap_unit(hsv.h + br.stamp_hue * (draw(key::HUE) - 0.5f) +
                                               0.5f * (br.pressure_hue * pn + br.tilt_hue * tn));
            const float sat = clampf(
                hsv.s + br.pressure_sat * pn + br.tilt_sat * tn - br.stamp_sat * draw(key::SAT), 0.0f, 1.0f);
            const float val =
                clampf(hsv.v + 0.5f * (br.pressure_bright * pn + br.tilt_bright * tn) +
                           0.5f * br.stamp_light * draw(key::LIGHT) - 0.5f * br.stamp_dark * draw(key::DARK),
                       0.0f, 1.0f);
            const std::array<float, 3> rgb = brush::to_rgb(hue, sat, val);
            const float m = clampf(br.pressure_secondary * pn + br.tilt_secondary * tn +
                                       br.stamp_secondary * draw(key::SECONDARY),
                                   0.0f, 1.0f);
            const std::array<float, 3>& sec = settings.secondary_color;
            d.r = rgb[0] + m * (sec[0] - rgb[0]);
            d.g = rgb[1] + m * (sec[1] - rgb[1]);
            d.b = rgb[2] + m * (sec[2] - rgb[2]);
            d.weight = 1.0f;
        }
        d.flow = clampf(fl, 0.0f, 1.0f);
        dab_counter += 1;

        if (br.taper_end > 0.0f) {
            held.push_back({d, path_length});
            const float tail = std::min(br.taper_end, 1.0f) * 6.0f * std::max(size, 1.0f);
            std::size_t k = 0;
            while (k < held.size() && held[k].path_length < path_length - tail)
                release(held[k++].dab);
            if (k) held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(k));
        } else {
            release(d);
        }
    }
}

void Stroker::release(const Dab& d) {
    const float x0 = d.x - d.radius, y0 = d.y - d.radius, x1 = d.x + d.radius, y1 = d.y + d.radius;
    const IRect r{geom::sat_cast<int32_t>(std::floor(static_cast<double>(x0)) - 1.0),
                  geom::sat_cast<int32_t>(std::floor(static_cast<double>(y0)) - 1.0),
                  geom::sat_cast<int32_t>(std::ceil(static_cast<double>(x1)) + 2.0),
                  geom::sat_cast<int32_t>(std::ceil(static_cast<double>(y1)) + 2.0)};
    dirty = IRect::union_(dirty, r);
    dabs.push_back(d);
}

void Stroker::release_held() {
    const float tail = std::max(
        brush::clampf(settings.brush.taper_end, 0.0f, 1.0f) * 6.0f * std::max(settings.size, 1.0f), 0.001f);
    for (const HeldDab& h : held) {
        const float f = brush::smooth_fade(brush::clampf((path_length - h.path_length) / tail, 0.0f, 1.0f));
        Dab d = h.dab;
        d.radius = std::max(d.radius * f, 0.35f);
        d.flow = d.flow * (0.5f * f + 0.5f);
        release(d);
    }
    held.clear();
}

void Stroker::finish() {
    if (second_tip) second_tip->finish();
    if (has_smoothed && has_input) {
        const float dx = smoothed.x - last_input.x, dy = smoothed.y - last_input.y;
        if (std::sqrt(dx * dx + dy * dy) > 0.5f) {
            const StrokeSample end{last_input.x, last_input.y, smoothed.pressure, smoothed.tilt,
                                   smoothed.azimuth};
            const StrokeSample from = smoothed;
            walk_segment(from, end);
            smoothed = end;
        }
    }
    release_held();
}

std::vector<Dab> Stroker::preview_end(std::span<const StrokePoint> extra) const {
    if (!has_smoothed) return {};
    if (extra.empty() && held.empty()) return {};
    // Copy everything but the released dabs and the second tip: the preview shows the first
    // tip's end only, and copying the released dabs would be wasted work.
    Stroker c(StrokeSettings{});
    c.has_input = has_input;
    c.last_input = last_input;
    c.settings = settings;
    c.held = held;
    c.has_smoothed = has_smoothed;
    c.smoothed = smoothed;
    c.smoothed_time = smoothed_time;
    c.dirty = dirty;
    c.dab_counter = dab_counter;
    c.has_last_dab = has_last_dab;
    c.last_dab_pos = last_dab_pos;
    c.spacing_carry = spacing_carry;
    c.sim_pressure = sim_pressure;
    c.speed = speed;
    c.direction = direction;
    c.path_length = path_length;
    for (const StrokePoint& p : extra)
        c.add_point(p);
    c.finish();
    return std::move(c.dabs);
}

// ---------------------------------------------------------------------------------------------
// Drawing guides

namespace brush {

bool is_symmetry(GuideKind k) {
    return k == GuideKind::Vertical || k == GuideKind::Horizontal || k == GuideKind::Quadrant ||
           k == GuideKind::Radial;
}

std::vector<MirrorPoint> mirror_points(const Guide& g, float x, float y) {
    const float cx = g.center.x, cy = g.center.y;
    const float dx = x - cx, dy = y - cy;
    std::vector<MirrorPoint> out;
    out.push_back({x, y, 0.0f, false});
    switch (g.kind) {
    case GuideKind::Vertical:
        out.push_back({cx - dx, y, 0.0f, true});
        break;
    case GuideKind::Horizontal:
        out.push_back({x, cy - dy, 0.0f, true});
        break;
    case GuideKind::Quadrant:
        out.push_back({cx - dx, y, 0.0f, true});
        out.push_back({x, cy - dy, 0.0f, true});
        out.push_back({cx - dx, cy - dy, PI, false});
        break;
    case GuideKind::Radial: {
        const uint32_t n = std::clamp<uint32_t>(g.segments, 2, 32);
        out.clear();
        out.reserve(g.mirror ? 2 * n : n);
        for (uint32_t i = 0; i < n; ++i) {
            const float th = static_cast<float>(i) / static_cast<float>(n) * TWO_PI;
            const float c = std::cos(th), s = std::sin(th);
            if (i == 0)
                out.push_back({x, y, 0.0f, false});
            else
                out.push_back({cx + dx * c - dy * s, cy + dy * c + dx * s, th, false});
            if (g.mirror) out.push_back({cx + dx * c + dy * s, cy + dx * s - dy * c, th, true});
        }
        break;
    }
    default:
        break;
    }
    return out;
}

std::vector<Dab> mirror_dabs(const Guide& g, std::span<const Dab> dabs) {
    if (!is_symmetry(g.kind)) return {dabs.begin(), dabs.end()};
    std::vector<Dab> out;
    for (const Dab& d : dabs) {
        const std::vector<MirrorPoint> images = mirror_points(g, d.x, d.y);
        for (std::size_t i = 0; i < images.size(); ++i) {
            if (i == 0) {
                out.push_back(d);
                continue;
            }
            const MirrorPoint& m = images[i];
            Dab c = d;
            c.x = m.x;
            c.y = m.y;
            if (m.mirrored) {
                c.angle = m.rotation - d.angle;
                c.flip = static_cast<float>(geom::sat_cast<int32_t>(d.flip) ^ 1);
            } else {
                c.angle = m.rotation + d.angle;
            }
            out.push_back(c);
        }
    }
    return out;
}

IRect mirror_rect(const Guide& g, const IRect& r) {
    if (r.is_empty() || !is_symmetry(g.kind)) return r;
    IRect out = r;
    const float xs[2] = {static_cast<float>(r.x0), static_cast<float>(r.x1)};
    const float ys[2] = {static_cast<float>(r.y0), static_cast<float>(r.y1)};
    for (int k = 0; k < 4; ++k) {
        for (const MirrorPoint& m : mirror_points(g, xs[k & 1], ys[k >> 1])) {
            const IRect box{geom::sat_cast<int32_t>(std::floor(static_cast<double>(m.x)) - 1.0),
                            geom::sat_cast<int32_t>(std::floor(static_cast<double>(m.y)) - 1.0),
                            geom::sat_cast<int32_t>(std::ceil(static_cast<double>(m.x)) + 1.0),
                            geom::sat_cast<int32_t>(std::ceil(static_cast<double>(m.y)) + 1.0)};
            out = IRect::union_(out, box);
        }
    }
    if (g.kind == GuideKind::Radial) {
        const int64_t grow = std::max(r.width(), r.height()) / 2;
        const auto sat = [](int64_t v) { return geom::sat_cast<int32_t>(static_cast<double>(v)); };
        out = {sat(out.x0 - grow), sat(out.y0 - grow), sat(out.x1 + grow), sat(out.y1 + grow)};
    }
    return out;
}

Vec2 snap_direction(const Guide& g, Vec2 origin, Vec2 drag) {
    const float len = std::sqrt(drag.x * drag.x + drag.y * drag.y);
    if (len < 0.000001f) return {1.0f, 0.0f};
    const auto to = [&](Vec2 vp) { return Vec2{vp.x - origin.x, vp.y - origin.y}; };
    std::array<Vec2, 3> cand{};
    std::size_t n = 3;
    switch (g.kind) {
    case GuideKind::Perspective1:
        cand = {Vec2{1, 0}, Vec2{0, 1}, to(g.vp1)};
        break;
    case GuideKind::Perspective2:
        cand = {Vec2{0, 1}, to(g.vp1), to(g.vp2)};
        break;
    case GuideKind::Perspective3:
        cand = {to(g.vp1), to(g.vp2), to(g.vp3)};
        break;
    case GuideKind::Isometric:
        cand = {Vec2{0, 1}, Vec2{0.8660254f, 0.5f}, Vec2{0.8660254f, -0.5f}};
        break;
    default:
        cand = {Vec2{1, 0}, Vec2{0, 1}, Vec2{}};
        n = 2;
        break;
    }
    const float ux = drag.x / len, uy = drag.y / len;
    std::optional<Vec2> best;
    float best_score = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float l = std::sqrt(cand[i].x * cand[i].x + cand[i].y * cand[i].y);
        if (l < 0.001f) continue;
        const Vec2 c{cand[i].x / l, cand[i].y / l};
        const float score = std::fabs(c.x * ux + c.y * uy);
        if (!best || score > best_score) {
            best = c;
            best_score = score;
        }
    }
    return best ? *best : cand[0];
}

Vec2 nearest_point(const Guide& g, float x, float y) {
    const float cx = g.center.x, cy = g.center.y;
    const float dx = x - cx, dy = y - cy;
    const float c = std::cos(g.angle), s = std::sin(g.angle);
    if (g.kind == GuideKind::Ruler) {
        const float t = dx * c + dy * s;
        return {cx + t * c, cy + t * s};
    }
    if (g.kind == GuideKind::Ellipse) {
        const float fallback = 3.0f * std::max(g.spacing, 8.0f);
        const float a = g.rx > 1.0f ? g.rx : fallback;
        const float b = g.ry > 1.0f ? g.ry : 0.6f * 3.0f * std::max(g.spacing, 8.0f);
        const float lx = dx * c + dy * s;
        const float ly = dy * c - dx * s;
        const float phi = std::atan2(ly / b, lx / a);
        const float px = a * std::cos(phi), py = b * std::sin(phi);
        return {cx + px * c - py * s, cy + px * s + py * c};
    }
    return {x, y};
}

bool is_near(const Guide& g, float x, float y, float distance) {
    if (g.kind != GuideKind::Ruler && g.kind != GuideKind::Ellipse) return false;
    const Vec2 p = nearest_point(g, x, y);
    const float dx = p.x - x, dy = p.y - y;
    return std::sqrt(dx * dx + dy * dy) <= distance;
}

} // namespace brush
