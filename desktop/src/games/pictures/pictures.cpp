// The picture catalogue: reading the built-in document, fitting and painting a picture.
#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>

#include "svg.h"

namespace pictures {

namespace embedded {
// A const at namespace scope is local to its file by default; `extern` lets the definition live
// elsewhere.
extern const std::string_view pictures_json;
}

namespace {

using Json = nlohmann::json;

// The JSON parser stores non-negative integers as unsigned and negative ones as signed, hence two
// branches. -1 becomes 0xFFFFFFFF, opaque white, while 255 becomes 0x000000FF, whose alpha of 0
// paints nothing. Fractions, strings and values from 2^63 up give 0.
std::uint32_t colour_of(const Json& v) {
    // Signed 32-bit integers whose top byte is alpha; a positive number keeps its low 32 bits.
    if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        if (u < (std::uint64_t{1} << 63)) return static_cast<std::uint32_t>(u);
        return 0;
    }
    if (v.is_number_integer()) return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.get<std::int64_t>()));
    return 0;
}

// Moves design points into buffer pixels and lays them out as x, y, x, y for the svg functions.
std::vector<float> flat(const std::vector<Point>& points, const Fit& fit) {
    std::vector<float> out;
    out.reserve(points.size() * 2);
    for (const Point& p : points) {
        out.push_back(p.x * fit.scale + fit.dx);
        out.push_back(p.y * fit.scale + fit.dy);
    }
    return out;
}

// dst × (1 − m) + src × m, and the alpha byte over the old one.
void blend(std::span<std::uint8_t> rgba, std::span<const float> coverage, std::uint32_t colour, float alpha_scale) {
    const float src[3] = {static_cast<float>((colour >> 16) & 0xFF), static_cast<float>((colour >> 8) & 0xFF),
                          static_cast<float>(colour & 0xFF)};
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        const float m = std::min(coverage[i], 1.0f) * alpha_scale;
        // Written as a negation so that a NaN coverage is skipped too. Untouched pixels keep their
        // exact bytes.
        if (!(m > 0.0f)) continue;
        std::uint8_t* px = rgba.data() + i * 4;
        // The 0.5 makes the truncating cast round: white 255 under colour 30 at m = 0.5 gives
        // 142.5 + 0.5 = 143.
        for (int c = 0; c < 3; ++c)
            px[c] = static_cast<std::uint8_t>(std::clamp(static_cast<float>(px[c]) * (1.0f - m) + src[c] * m + 0.5f, 0.0f, 255.0f));
        // Coverage adds to the alpha already there: an empty pixel at m = 0.5 ends at 128, an
        // opaque one stays at 255 after the clamp.
        const float a = (m + (1.0f - m) * static_cast<float>(px[3]) / 255.0f) * 255.0f + 0.5f;
        px[3] = static_cast<std::uint8_t>(std::clamp(a, 0.0f, 255.0f));
    }
}

} // namespace

std::string_view document_text() { return embedded::pictures_json; }

std::vector<Point> parse_points(const Json& value) {
    std::vector<Point> out;
    if (!value.is_array()) return out;
    auto number = [](const Json& v) { return v.is_number() ? v.get<float>() : 0.0f; };
    // Comparing `i + 1` with the size drops an unpaired last number and avoids a subtraction that
    // would wrap on an empty array.
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) out.push_back({number(value[i]), number(value[i + 1])});
    return out;
}

Picture parse_picture(const Json& value) {
    Picture p;
    if (!value.is_object()) return p;
    if (auto t = value.find("t"); t != value.end() && t->is_string()) p.t = t->get<std::string>();
    // The level may be held as unsigned or signed, depending on how the value was built. Only the
    // low byte is kept, so 256 reads as 0; a negative or fractional level leaves the default.
    if (auto lv = value.find("lv"); lv != value.end() && lv->is_number_unsigned())
        p.lv = static_cast<std::uint8_t>(lv->get<std::uint64_t>() & 0xFF);
    else if (lv != value.end() && lv->is_number_integer() && lv->get<std::int64_t>() >= 0)
        p.lv = static_cast<std::uint8_t>(lv->get<std::int64_t>() & 0xFF);
    if (auto lines = value.find("lines"); lines != value.end() && lines->is_array())
        for (const Json& l : *lines) p.lines.push_back(parse_points(l));
    if (auto fills = value.find("fills"); fills != value.end() && fills->is_array())
        for (const Json& f : *fills) {
            // An entry that isn't an object still adds a default fill, so positions match the
            // document. Having no points, it paints no area.
            PictureFill fill;
            if (f.is_object()) {
                if (auto pts = f.find("p"); pts != f.end()) fill.p = parse_points(*pts);
                if (auto c = f.find("c"); c != f.end()) fill.c = colour_of(*c);
                // A negative "a" isn't unsigned and leaves 0, which puts the fill beneath all
                // lines.
                if (auto a = f.find("a"); a != f.end() && a->is_number_unsigned()) fill.a = a->get<std::uint64_t>();
            }
            p.fills.push_back(std::move(fill));
        }
    return p;
}

namespace {

std::vector<Picture> pictures_of(const Json& doc) {
    std::vector<Picture> out;
    if (!doc.is_object()) return out;
    const auto list = doc.find("pictures");
    if (list == doc.end() || !list->is_array()) return out;
    for (const Json& v : *list) out.push_back(parse_picture(v));
    return out;
}

Json parsed(std::string_view text) {
    // Exceptions are turned off, so bad text yields a discarded value. It is turned into null,
    // which pictures_of answers with an empty list.
    Json doc = Json::parse(text, nullptr, false);
    return doc.is_discarded() ? Json() : doc;
}

} // namespace

std::vector<Picture> parse_document(std::string_view text) { return pictures_of(parsed(text)); }

const Json& catalogue_root() {
    // A function-local static is initialised once even when several threads arrive together, and
    // the reference stays valid until the program exits. A failed parse is kept as well and isn't
    // retried.
    static const Json root = parsed(document_text());
    return root;
}

const std::vector<Picture>& all() {
    static const std::vector<Picture> catalogue = pictures_of(catalogue_root());
    return catalogue;
}

std::optional<Picture> find(std::string_view title) {
    // A linear search that compares bytes, so case matters and the first of two equal titles wins.
    for (const Picture& p : all())
        if (p.t == title) return p;
    return std::nullopt;
}

// For x from 200 to 700 and y from 100 to 400, side 100 and fraction 0.86, the scale is 86 / 500 =
// 0.172, dx is 7 − 34.4 = −27.4 and dy is 24.2 − 17.2 = 7. The points then span 7 to 93 across.
Fit bounds(const Picture& picture, float side, float fraction) {
    float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    auto take = [&](const std::vector<Point>& pts) {
        for (const Point& p : pts) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
    };
    for (const auto& l : picture.lines) take(l);
    for (const auto& f : picture.fills) take(f.p);
    // Without a single point the limits are still infinite and reversed, and would spoil the
    // transform.
    if (!(x1 >= x0)) x0 = y0 = x1 = y1 = 0.0f; // nothing to fit
    const float w = x1 - x0, h = y1 - y0;
    // The floor of 1 prevents a division by zero when all points coincide.
    const float m = std::max({w, h, 1.0f});
    Fit fit;
    fit.scale = side * fraction / m;
    fit.dx = (side - w * fit.scale) / 2.0f - x0 * fit.scale;
    fit.dy = (side - h * fit.scale) / 2.0f - y0 * fit.scale;
    return fit;
}

void rasterize(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height, const Picture& picture,
               const Fit& fit, float line_width, bool draw_lines) {
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    // A buffer too small for the stated size is left untouched rather than painted in part.
    if (pixels == 0 || rgba.size() < pixels * 4) return;
    std::vector<float> coverage;
    auto stroke = [&](const std::vector<Point>& line) {
        if (line.size() < 2) return;
        // The coverage buffer is shared to save allocations, so each shape must clear it first or
        // it would repaint the earlier ones.
        coverage.assign(pixels, 0.0f);
        svg::stroke_polyline(coverage, width, height, flat(line, fit), false, line_width);
        blend(rgba, coverage, LINE_COLOUR, 1.0f);
    };
    // Counts the lines already painted across all fills, so none is painted twice. If one fill has
    // a = 3 and the next a = 1, the second still lands on top of three lines.
    std::size_t drawn = 0;
    for (const PictureFill& f : picture.fills) {
        if (draw_lines) {
            // An "a" beyond the last line is capped: 99 with five lines means after all five.
            const std::size_t upto = static_cast<std::size_t>(std::min<std::uint64_t>(f.a, picture.lines.size()));
            for (; drawn < upto; ++drawn) stroke(picture.lines[drawn]);
        }
        // Skipped only after the lines above were painted, so a degenerate fill still moves the
        // line order forward.
        if (f.p.size() < 3) continue;
        coverage.assign(pixels, 0.0f);
        svg::fill_polygon(coverage, width, height, flat(f.p, fit));
        // The colour's top byte sets the opacity: 0x80 gives 128 / 255, about 0.5.
        blend(rgba, coverage, f.c, static_cast<float>(f.c >> 24) / 255.0f);
    }
    if (draw_lines)
        for (; drawn < picture.lines.size(); ++drawn) stroke(picture.lines[drawn]);
}

std::vector<std::uint8_t> render_on_white(const Picture& picture, std::uint32_t side) {
    // Every byte starts at 255, opaque white, and blending keeps that alpha. With a side of 440
    // the lines are 4 pixels wide.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side) * side * 4, 255);
    const float s = static_cast<float>(side);
    rasterize(rgba, side, side, picture, bounds(picture, s, 0.86f), s / 110.0f, true);
    return rgba;
}

} // namespace pictures
