// The drawing description: its enumeration names, its layer ids and writing "document.json"
// (reading it is doc_read.cpp).
#include "doc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "doc_internal.h"
#include "json.h"

namespace {

using namespace doc::detail;

// The position of the matching name becomes the enum value, so each name table must list its names
// in the order of the enumerators. The match is exact, case included, and an unknown name gives
// nullopt.
template <typename E, std::size_t N>
std::optional<E> find_name(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

// The file's float notation: plain for exponents -6..12 (with at least one fraction digit),
// otherwise d.ddde±x.
void append_f32(std::string& out, float v) {
    // JSON has no spelling for NaN or infinity, so both are replaced before any digits are made.
    // copysign keeps the sign: minus infinity becomes the lowest finite float.
    if (std::isnan(v)) v = 0.0f;
    if (std::isinf(v)) v = std::copysign(std::numeric_limits<float>::max(), v);
    if (v == 0.0f) {
        // -0.0 compares equal to 0.0, so only signbit can tell them apart and keep the sign in the
        // file.
        out += std::signbit(v) ? "-0.0" : "0.0";
        return;
    }
    // The digits come without a point, and the exponent is the power of ten of the first digit:
    // 12.5 is "125" with exponent 1.
    const Shortest s = shortest(v);
    const std::string& g = s.digits;
    const int e = s.exponent;
    const auto n = static_cast<int>(g.size());
    if (s.negative) out += '-';
    if (e >= -6 && e <= 12) {
        // 0.05 has digits "5" and e = -2, so one zero goes between "0." and the digits.
        if (e < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-e - 1), '0');
            out += g;
        } else if (n <= e + 1) {
            // All digits lie before the point: 1500 is "15" with e = 3, so two zeros fill it up to
            // "1500", then ".0" follows.
            out += g;
            out.append(static_cast<std::size_t>(e + 1 - n), '0');
            out += ".0";
        } else {
            // The point falls inside the digits: "125" with e = 1 splits after two digits into
            // "12.5".
            out.append(g, 0, static_cast<std::size_t>(e + 1));
            out += '.';
            out.append(g, static_cast<std::size_t>(e + 1));
        }
        return;
    }
    out += g[0];
    // A single digit gets no point here: 1e13 is written "1e+13", while 1.5e-7 keeps its fraction
    // as "1.5e-7".
    if (n > 1) {
        out += '.';
        out.append(g, 1);
    }
    out += e < 0 ? "e-" : "e+";
    out += std::to_string(e < 0 ? -e : e);
}

// ---------------------------------------------------------------------------------------------
// Writer

struct Out {
    std::string s;
    int level = 0;
    // True while the innermost open container has no items yet. One flag serves all depths,
    // because close() sets it to false: the container just closed was itself an item of its
    // parent.
    bool first = true;

    // Writes no comma or indent of its own, so a nested container needs key() or item() called
    // first.
    void open(char c) {
        s += c;
        ++level;
        first = true;
    }
    void close(char c) {
        --level;
        // An empty container stays on one line, as "[]". The level has already dropped, so
        // otherwise the bracket lines up with the line that opened it.
        if (!first) newline();
        s += c;
        first = false;
    }
    void newline() {
        s += '\n';
        s.append(static_cast<std::size_t>(2 * level), ' ');
    }
    void item() {
        if (!first) s += ',';
        first = false;
        newline();
    }
    // The key is written without escaping, so pass only plain literals. Exactly one value must
    // follow.
    void key(std::string_view k) {
        item();
        s += '"';
        s += k;
        s += "\": ";
    }
    void str(std::string_view v) { json::append_string(s, v, false); }
    void uint(uint64_t v) {
        // The largest uint64_t has 20 digits, so to_chars always fits and its error code needs no
        // check.
        char buf[24];
        auto res = std::to_chars(buf, buf + sizeof buf, v);
        s.append(buf, res.ptr);
    }
    void boolean(bool v) { s += v ? "true" : "false"; }
    void f32(float v) { append_f32(s, v); }

    void vec2(const Vec2& v) {
        open('{');
        key("x");
        f32(v.x);
        key("y");
        f32(v.y);
        close('}');
    }
    void guide(const Guide& g) {
        open('{');
        key("kind");
        str(doc::guide_kind_name(g.kind));
        key("center");
        vec2(g.center);
        key("segments");
        uint(g.segments);
        key("spacing");
        f32(g.spacing);
        key("vp1");
        vec2(g.vp1);
        key("vp2");
        vec2(g.vp2);
        key("mirror");
        boolean(g.mirror);
        key("assist");
        boolean(g.assist);
        key("vp3");
        vec2(g.vp3);
        key("angle");
        f32(g.angle);
        key("rx");
        f32(g.rx);
        key("ry");
        f32(g.ry);
        close('}');
    }
    void layer(const LayerMeta& l) {
        open('{');
        key("id");
        uint(l.id);
        key("name");
        str(l.name);
        key("visible");
        boolean(l.visible);
        key("opacity");
        f32(l.opacity);
        key("blend");
        str(doc::blend_name(l.blend));
        key("alpha_lock");
        boolean(l.alpha_lock);
        key("clip");
        boolean(l.clip);
        key("mask");
        boolean(l.mask);
        key("reference");
        boolean(l.reference);
        key("rev");
        uint(l.rev);
        key("tiles");
        open('[');
        for (const TileEntry& t : l.tiles) {
            item();
            open('[');
            for (uint64_t v : t) {
                item();
                uint(v);
            }
            close(']');
        }
        close(']');
        // Tests presence, not content: an empty string that is set is still written.
        if (l.text) {
            key("text");
            str(*l.text);
        }
        key("locked");
        boolean(l.locked);
        if (l.group) {
            key("group");
            str(*l.group);
        }
        // From here on, a value at its default leaves its key out altogether.
        if (l.hold != 0) {
            key("hold");
            uint(l.hold);
        }
        if (l.guide_off) {
            key("guide_off");
            boolean(true);
        }
        if (l.private_) {
            key("private");
            boolean(true);
        }
        close('}');
    }
};

} // namespace

std::optional<std::size_t> DocMeta::layer_index(uint32_t id) const {
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].id == id) return i;
    return std::nullopt;
}

bool DocMeta::layer_id_left() const {
    return next_layer_id < doc::NO_LAYER_ID;
}

std::optional<uint32_t> DocMeta::take_layer_id() {
    // Testing before the increment keeps the counter from wrapping to 0. The last id handed out is
    // 4294967294, which leaves next_layer_id at NO_LAYER_ID.
    if (!layer_id_left()) return std::nullopt;
    return next_layer_id++;
}

namespace doc {

std::string_view blend_name(BlendMode m) {
    // at() throws std::out_of_range for a value beyond the table, such as a bad cast, instead of
    // reading past its end.
    return BLEND_NAMES.at(static_cast<std::size_t>(m));
}
std::string_view paper_name(PaperKind p) {
    return PAPER_NAMES.at(static_cast<std::size_t>(p));
}
std::string_view guide_kind_name(GuideKind g) {
    return GUIDE_NAMES.at(static_cast<std::size_t>(g));
}
std::optional<BlendMode> blend_from_name(std::string_view n) {
    return find_name<BlendMode>(BLEND_NAMES, n);
}
std::optional<PaperKind> paper_from_name(std::string_view n) {
    return find_name<PaperKind>(PAPER_NAMES, n);
}
std::optional<GuideKind> guide_kind_from_name(std::string_view n) {
    return find_name<GuideKind>(GUIDE_NAMES, n);
}

std::string write_document_json(const DocMeta& m) {
    Out o;
    std::size_t tiles = 0;
    for (const LayerMeta& l : m.layers)
        tiles += l.tiles.size();
    // Only an estimate to save reallocations; the string still grows if needed. Two layers with
    // ten tiles in total reserve 1024 + 1024 + 640 = 2688 bytes.
    o.s.reserve(1024 + m.layers.size() * 512 + tiles * 64);
    o.open('{');
    o.key("format");
    o.str(m.format);
    o.key("name");
    o.str(m.name);
    o.key("width");
    o.uint(m.width);
    o.key("height");
    o.uint(m.height);
    o.key("background");
    o.open('[');
    for (float v : m.background) {
        o.item();
        o.f32(v);
    }
    o.close(']');
    o.key("background_visible");
    o.boolean(m.background_visible);
    o.key("paper");
    o.str(paper_name(m.paper));
    o.key("guide");
    // Without a guide the key still appears, with null as its value, unlike the optional keys of a
    // layer.
    if (m.guide)
        o.guide(*m.guide);
    else
        o.s += "null";
    o.key("layers");
    o.open('[');
    for (const LayerMeta& l : m.layers) {
        o.item();
        o.layer(l);
    }
    o.close(']');
    o.key("active_layer");
    o.uint(m.active_layer);
    o.key("next_layer_id");
    o.uint(m.next_layer_id);
    o.key("rev");
    o.uint(m.rev);
    o.key("created_ms");
    o.uint(m.created_ms);
    o.key("modified_ms");
    o.uint(m.modified_ms);
    o.key("tile_size");
    o.uint(m.tile_size);
    o.key("strokes");
    o.uint(m.strokes);
    o.key("draw_ms");
    o.uint(m.draw_ms);
    o.close('}');
    // A member of a local is not moved implicitly on return, so without std::move the whole text
    // would be copied.
    return std::move(o.s);
}

} // namespace doc
