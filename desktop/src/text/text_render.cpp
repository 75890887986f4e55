// Text rendering and measuring: glyph choice with fall-back fonts, shaped line widths, word
// wrapping, layout around a centre point, and the area-accumulating rasteriser that turns glyph
// outlines into coverage.
#include <algorithm>
#include <cmath>

#include "text.h"
#include "utf8.h"

namespace text {

// ---- Coverage

Coverage::Coverage(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), stride_(width + 2), area_(std::size_t{width + 2} * height, 0.0f) {}

// Sets the pen and the contour's start together. A contour still open is not closed here, so
// close() has to come before the next move_to, or its missing side leaves the running sums of its
// rows unbalanced.
void Coverage::move_to(float x, float y) {
    start_x_ = x_ = x;
    start_y_ = y_ = y;
}

void Coverage::line_to(float x, float y) {
    edge(x_, y_, x, y);
    x_ = x, y_ = y;
}

namespace {

// Segments for a curve whose control polygon strays `deviation` pixels from its chord.
int segments_for(float deviation) {
    // Written as a negation so that NaN, which fails every comparison, also ends in one straight
    // segment.
    if (!(deviation > 0.0f)) return 1;
    // Cutting a curve into n pieces divides its deviation by n squared, so this n keeps the error
    // within 0.1 pixel until the cap of 256. A deviation of 2 gives sqrt(20) = 4.47, hence 5
    // segments.
    return std::clamp(static_cast<int>(std::ceil(std::sqrt(deviation / 0.1f))), 1, 256);
}

} // namespace

void Coverage::quad_to(float x1, float y1, float x, float y) {
    // A quarter of the second difference is the distance between curve and chord at t = 0.5. From
    // (0,0) over (4,8) to (8,0) it is 16 / 4 = 4 pixels, which makes 7 segments.
    const float dev = std::hypot(x_ - 2.0f * x1 + x, y_ - 2.0f * y1 + y) * 0.25f;
    const int n = segments_for(dev);
    // line_to moves the pen at every step, so the curve's start has to be copied before the loop.
    const float x0 = x_, y0 = y_;
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n), u = 1.0f - t;
        line_to(u * u * x0 + 2.0f * u * t * x1 + t * t * x, u * u * y0 + 2.0f * u * t * y1 + t * t * y);
    }
}

void Coverage::curve_to(float x1, float y1, float x2, float y2, float x, float y) {
    // A cubic has two second differences; three quarters of the larger one is an upper bound for
    // the distance to the chord, so the curve may get more segments than it needs but not fewer.
    const float dev = std::max(std::hypot(x_ - 2.0f * x1 + x2, y_ - 2.0f * y1 + y2),
                               std::hypot(x1 - 2.0f * x2 + x, y1 - 2.0f * y2 + y)) *
                      0.75f;
    const int n = segments_for(dev);
    const float x0 = x_, y0 = y_;
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n), u = 1.0f - t;
        const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
        line_to(a * x0 + b * x1 + c * x2 + d * x, a * y0 + b * y1 + c * y2 + d * y);
    }
}

void Coverage::close() {
    // The comparison is exact: curves end at t = 1, where the weights of the other points are
    // zero, so a contour that returns to its start adds no extra edge.
    if (x_ != start_x_ || y_ != start_y_) edge(x_, y_, start_x_, start_y_);
    x_ = start_x_, y_ = start_y_;
}

// Cuts the edge to the rows of the buffer; the parts left of the buffer stand at its left
// side (they cover every pixel to their right) and the parts right of it at its right side.
void Coverage::edge(float x0, float y0, float x1, float y1) {
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return;
    // A horizontal edge has no height and so no signed area; leaving here also keeps at_y from
    // dividing by zero.
    if (y0 == y1) return;
    const float h = static_cast<float>(height_), w = static_cast<float>(width_);
    // Parts above or below touch no row and can be dropped. Parts to the left or right cannot,
    // since they still count in the sums of their rows.
    if ((y0 <= 0.0f && y1 <= 0.0f) || (y0 >= h && y1 >= h)) return;
    // Works from the untouched end points, so cutting one end does not shift the line used for the
    // other.
    const auto at_y = [&](float y) { return x0 + (x1 - x0) * ((y - y0) / (y1 - y0)); };
    float ax = x0, ay = y0, bx = x1, by = y1;
    if (ay < 0.0f) ax = at_y(0.0f), ay = 0.0f;
    if (ay > h) ax = at_y(h), ay = h;
    if (by < 0.0f) bx = at_y(0.0f), by = 0.0f;
    if (by > h) bx = at_y(h), by = h;
    // Split where the edge crosses the left and right sides.
    float ts[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int n = 1;
    // The strict test skips an end lying exactly on a side, and it implies bx != ax for the
    // division. With w = 10, an edge from x = -5 to 15 gives ts = 0, 0.25, 0.75, 1.
    for (const float side : {0.0f, w})
        if ((ax - side) * (bx - side) < 0.0f) ts[n++] = (side - ax) / (bx - ax);
    // An edge running right to left meets the right side first, so its two crossings were found in
    // reverse order.
    if (n == 3 && ts[2] < ts[1]) std::swap(ts[1], ts[2]);
    ts[n] = 1.0f;
    for (int i = 0; i < n; ++i) {
        const float ta = ts[i], tb = ts[i + 1];
        // Clamping turns a piece outside the buffer into a vertical line on that side with its
        // height kept; a piece inside changes by rounding at most.
        const float px = std::clamp(ax + (bx - ax) * ta, 0.0f, w), py = ay + (by - ay) * ta;
        const float qx = std::clamp(ax + (bx - ax) * tb, 0.0f, w), qy = ay + (by - ay) * tb;
        row_edge(px, py, qx, qy);
    }
}

// One edge inside the buffer, its signed area spread over the cells it crosses and the cell to
// their right, so that a running sum along a row gives each pixel's covered area.
void Coverage::row_edge(float x0, float y0, float x1, float y1) {
    if (y0 == y1) return;
    // Downward edges count positive and upward ones negative, so the two sides of a shape cancel
    // to the right of it.
    float dir = 1.0f;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1.0f;
    }
    const float dxdy = (x1 - x0) / (y1 - y0);
    float x = x0;
    // An edge from y = 1.5 to 3.2 visits rows 1, 2 and 3 with dy = 0.5, 1 and 0.2.
    const auto row_first = static_cast<std::uint32_t>(std::max(0.0f, std::floor(y0)));
    const auto row_end = std::min(height_, static_cast<std::uint32_t>(std::max(0.0f, std::ceil(y1))));
    for (std::uint32_t row = row_first; row < row_end; ++row) {
        float* line = area_.data() + std::size_t{row} * stride_;
        const float dy = std::min(static_cast<float>(row + 1), y1) - std::max(static_cast<float>(row), y0);
        if (dy <= 0.0f) continue;
        // The clamp stops rounding drift from leaving the row. x may equal width_, in which case
        // cells width_ and width_ + 1 are written; that is why a row holds two cells more than the
        // image is wide.
        const float xnext = std::clamp(x + dxdy * dy, 0.0f, static_cast<float>(width_));
        const float d = dy * dir;
        const float lo = std::min(x, xnext), hi = std::max(x, xnext);
        const float lo_floor = std::floor(lo);
        const auto i0 = static_cast<std::uint32_t>(lo_floor);
        const auto i1 = static_cast<std::uint32_t>(std::ceil(hi));
        // The edge stays within one cell column. From x = 2.25 to 2.75 over a full row, mid is
        // 0.5: cells 2 and 3 get half each, and the running sum reads 0.5 at pixel 2 and 1 from
        // pixel 3 on.
        if (i1 <= i0 + 1) {
            const float mid = 0.5f * (x + xnext) - lo_floor;
            line[i0] += d - d * mid;
            line[i0 + 1] += d * mid;
        } else {
            // The edge crosses several columns; s is the share of its height spent per pixel of x.
            // a0 and am are the small triangles in the first and last column. For x = 0.5 to 2.5
            // and d = 1 the cells get 0.0625, 0.4375, 0.4375 and 0.0625, which add up to d, as the
            // shares must in every branch.
            const float s = 1.0f / (hi - lo);
            const float f0 = lo - lo_floor;
            const float a0 = 0.5f * s * (1.0f - f0) * (1.0f - f0);
            const float f1 = hi - static_cast<float>(i1) + 1.0f;
            const float am = 0.5f * s * f1 * f1;
            line[i0] += d * a0;
            if (i1 == i0 + 2) {
                line[i0 + 1] += d * (1.0f - a0 - am);
            } else {
                const float a1 = s * (1.5f - f0);
                line[i0 + 1] += d * (a1 - a0);
                // Columns crossed from side to side each raise the running sum by the same amount.
                for (std::uint32_t i = i0 + 2; i + 1 < i1; ++i)
                    line[i] += d * s;
                const float a2 = a1 + static_cast<float>(i1 - i0 - 3) * s;
                line[i1 - 1] += d * (1.0f - a2 - am);
            }
            line[i1] += d * am;
        }
        x = xnext;
    }
}

// ---- Glyphs and widths

namespace {

std::u32string decode_all(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const utf8::Decoded d = utf8::decode(s, i);
        out.push_back(d.cp);
        i += d.size;
    }
    return out;
}

std::string encode(std::u32string_view s) {
    std::string out;
    for (char32_t c : s)
        utf8::append(out, c);
    return out;
}

// Pixels per font unit: 2048 units per em at size 32 give 1/64. It is taken per font, so a
// fall-back with another em size still comes out equally large.
float scale_of(const Font& f, float size) {
    return size / f.units_per_em();
}

// One shaped glyph placed on a line, in pixels from the line's start.
struct Placed {
    // Borrowed from the font set, which must outlive the placed glyphs.
    const Font* font;
    std::uint32_t glyph;
    float x, y; // pen position plus the shaper's offsets (y up)
    bool blank; // made from white space: moves the pen only
};

// The line's glyphs, runs of one font shaped together; the width comes back in `width`.
std::vector<Placed> lay_out(const TextFontSet& set, std::u32string_view line, float& width) {
    std::vector<Placed> out;
    float pen = 0.0f;
    std::size_t i = 0;
    while (i < line.size()) {
        const Font* font = glyph_for_char(set, line[i]).font;
        std::size_t j = i + 1;
        while (j < line.size() && glyph_for_char(set, line[j]).font == font)
            ++j;
        // Without a primary font there is nothing to shape, and the characters add no width.
        if (font) {
            const float scale = scale_of(*font, set.size);
            const std::u32string_view run = line.substr(i, j - i);
            for (const ShapedGlyph& g : font->shape(run)) {
                // The cluster serves as an index into this run, not into the whole line; one out
                // of range counts as visible.
                const bool blank = g.cluster < run.size() && utf8::is_white_space(run[g.cluster]);
                out.push_back({font, g.glyph, pen + g.x_offset * scale, g.y_offset * scale, blank});
                pen += g.advance * scale;
            }
        }
        i = j;
    }
    width = pen;
    return out;
}

// Does the full layout and discards the glyphs, so wrapping measures exactly what render_text will
// place.
float width_of(const TextFontSet& set, std::u32string_view line) {
    float w = 0.0f;
    lay_out(set, line, w);
    return w;
}

// An outline in pixels: font units scaled, y flipped, placed at an origin; kept so that its
// box is known before it is rasterised.
struct PixelPath : OutlineSink {
    // To be set before the outline is read, because add() applies them to each point as it
    // arrives.
    float scale = 1.0f, ox = 0.0f, oy = 0.0f;
    struct Cmd {
        char kind;
        float p[6];
    };
    std::vector<Cmd> cmds;
    // Starts inverted so that the first point sets all four sides. A path without points keeps the
    // infinities, which draw_glyph rejects.
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(char kind, std::initializer_list<float> xy) {
        Cmd c{kind, {}};
        int k = 0;
        for (auto it = xy.begin(); it != xy.end(); it += 2, k += 2) {
            const float x = ox + *it * scale, y = oy - *(it + 1) * scale;
            c.p[k] = x, c.p[k + 1] = y;
            // Control points count too. A curve stays within the hull of its points, so the box
            // can be too large but not too small.
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        cmds.push_back(c);
    }
    void move_to(float x, float y) override { add('M', {x, y}); }
    void line_to(float x, float y) override { add('L', {x, y}); }
    void quad_to(float x1_, float y1_, float x, float y) override { add('Q', {x1_, y1_, x, y}); }
    void curve_to(float a, float b, float c, float d, float x, float y) override {
        add('C', {a, b, c, d, x, y});
    }
    void close() override { cmds.push_back({'Z', {}}); }
    // dx and dy are the corner of the clipped box; subtracting them makes the path relative to the
    // Coverage buffer.
    void replay(Coverage& cov, float dx, float dy) const {
        for (const Cmd& c : cmds) {
            const float* p = c.p;
            switch (c.kind) {
            case 'M':
                cov.move_to(p[0] - dx, p[1] - dy);
                break;
            case 'L':
                cov.line_to(p[0] - dx, p[1] - dy);
                break;
            case 'Q':
                cov.quad_to(p[0] - dx, p[1] - dy, p[2] - dx, p[3] - dy);
                break;
            case 'C':
                cov.curve_to(p[0] - dx, p[1] - dy, p[2] - dx, p[3] - dy, p[4] - dx, p[5] - dy);
                break;
            default:
                cov.close();
            }
        }
    }
};

// Draws the glyph into the mask, keeping the larger value per pixel; only the part of its box
// inside the image is rasterised.
void draw_glyph(const Font& font, std::uint32_t glyph, float scale, float x, float y,
                std::vector<std::uint8_t>& mask, std::uint32_t width, std::uint32_t height) {
    PixelPath path;
    path.scale = scale, path.ox = x, path.oy = y;
    if (!font.outline(glyph, path) || path.cmds.empty()) return;
    if (!(std::isfinite(path.x0) && std::isfinite(path.y0) && std::isfinite(path.x1) &&
          std::isfinite(path.y1)))
        return;
    const float bx0 = std::max(0.0f, std::floor(path.x0)), by0 = std::max(0.0f, std::floor(path.y0));
    // The end is exclusive, with a pixel to spare: a right side at 12.3 gives 14, unless the image
    // ends earlier.
    const float bx1 = std::min(static_cast<float>(width), std::ceil(path.x1) + 1.0f);
    const float by1 = std::min(static_cast<float>(height), std::ceil(path.y1) + 1.0f);
    if (bx0 >= bx1 || by0 >= by1) return;
    const auto left = static_cast<std::uint32_t>(bx0), top = static_cast<std::uint32_t>(by0);
    Coverage cov(static_cast<std::uint32_t>(bx1) - left, static_cast<std::uint32_t>(by1) - top);
    path.replay(cov, bx0, by0);
    cov.each([&](std::uint32_t cx, std::uint32_t cy, float c) {
        std::uint8_t& m = mask[std::size_t{top + cy} * width + left + cx];
        // Taking the maximum keeps overlapping glyphs and the shifted copies of a smeared bold
        // from adding up, and makes the drawing order irrelevant.
        m = std::max(m, glyph_coverage_to_mask(c));
    });
}

// Renders are bounded in size: beyond this no glyph can show any detail on an image anyway.
constexpr float LARGEST_SIZE = 100000.0f;

} // namespace

GlyphChoice glyph_for_char(const TextFontSet& set, char32_t c) {
    if (!set.primary) return {};
    if (const std::uint32_t g = set.primary->glyph(c); g != 0) return {set.primary.get(), g};
    // White space is not looked up in the fall-backs, so a space missing from the primary font
    // does not bring in another one. It gets glyph 0 below, which lay_out marks blank.
    if (!utf8::is_white_space(c))
        for (const SharedFont& f : set.fallbacks)
            if (f)
                if (const std::uint32_t g = f->glyph(c); g != 0) return {f.get(), g};
    return {set.primary.get(), 0};
}

float measure_text_width(const TextFontSet& set, std::string_view line) {
    return width_of(set, decode_all(line));
}

std::uint8_t glyph_coverage_to_mask(float coverage) {
    // The sign depends on the direction of the contour, so just the magnitude counts; overlaps
    // above 1 are cut to full.
    const float c = std::min(std::abs(coverage), 1.0f);
    // The half rounds to nearest: a coverage of -0.5 becomes 128. NaN passes through the minimum
    // above and ends as 0.
    const float v = 0.5f + 255.0f * (std::isfinite(c) ? c : 0.0f);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// Each piece between newlines yields at least one line, so empty text returns one empty string and
// blank lines keep their height in render_text.
std::vector<std::string> wrap_lines(const TextFontSet& set, std::string_view text, float W) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        std::string_view piece =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        while (!piece.empty() && piece.back() == '\r')
            piece.remove_suffix(1);
        const std::u32string chars = decode_all(piece);
        std::u32string current;
        std::size_t w0 = 0;
        while (true) {
            const std::size_t sp = chars.find(U' ', w0);
            const std::u32string_view word = std::u32string_view(chars).substr(
                w0, sp == std::u32string::npos ? std::u32string::npos : sp - w0);
            const std::u32string candidate =
                current.empty() ? std::u32string(word) : current + U' ' + std::u32string(word);
            // The first word is taken even when too wide; the loop below cuts it up.
            if (current.empty() || width_of(set, candidate) <= W) {
                current = candidate;
            } else {
                out.push_back(encode(current));
                current = word;
            }
            // Cuts by characters. At 10 pixels per character and W = 25, "abcde" becomes "ab",
            // "cd" and "e", and the remainder stays in current for the next word to join.
            while (current.size() >= 2 && width_of(set, current) > W) {
                std::size_t n = 0;
                // n == 0 lets one character through whatever its width, so every cut shortens the
                // line and the loop ends even for W = 0.
                while (n < current.size() &&
                       (n == 0 || width_of(set, std::u32string_view(current).substr(0, n + 1)) <= W))
                    ++n;
                if (n >= current.size()) break;
                out.push_back(encode(std::u32string_view(current).substr(0, n)));
                current.erase(0, n);
            }
            if (sp == std::u32string::npos) break;
            w0 = sp + 1;
        }
        out.push_back(encode(current));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return out;
}

// Returns width × height RGBA pixels with colour premultiplied by alpha. All glyphs go into one
// mask first and the colour is applied once at the end, so overlaps do not darken a translucent
// text.
std::vector<std::uint8_t> render_text(const TextSpec& spec, std::span<const FontEntry> fonts,
                                      std::uint32_t width, std::uint32_t height, float centre_x,
                                      float centre_y, float W) {
    const std::size_t pixels = std::size_t{width} * height;
    std::vector<std::uint8_t> out(pixels * 4, 0);
    if (fonts.empty() || spec.text.empty()) return out;
    const FontEntry& entry = spec.font < fonts.size() ? fonts[spec.font] : fonts.front();
    TextFontSet set;
    bool smear = false;
    // A real bold font is preferred; without one, bold is imitated by drawing the regular glyphs
    // several times.
    if (entry.bold) {
        set.primary = spec.bold ? entry.bold : entry.font;
    } else {
        set.primary = entry.font;
        smear = spec.bold;
    }
    if (!set.primary) return out;
    set.fallbacks = fallback_fonts();
    set.size = std::isfinite(spec.size) ? std::clamp(spec.size, 1.0f, LARGEST_SIZE) : 1.0f;
    const Font& primary = *set.primary;
    const float scale = scale_of(primary, set.size);

    const std::vector<std::string> lines = wrap_lines(set, spec.text, W);
    // Descent is subtracted, so it is expected to be negative below the baseline. The primary font
    // alone sets the line height, also for lines with fall-back glyphs.
    const float line_height = (primary.ascent() - primary.descent() + primary.line_gap()) * scale;
    const float top = centre_y - static_cast<float>(lines.size()) * line_height * 0.5f;
    std::vector<std::uint8_t> mask(pixels, 0);
    // The smear draws at shifts of 0, 1.2, 2.4 and 3.6 pixels for size 100. Line widths and
    // wrapping do not take the shifts into account.
    const int offsets = smear ? 4 : 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const float baseline = top + static_cast<float>(i) * line_height + primary.ascent() * scale;
        float w = 0.0f;
        const std::vector<Placed> placed = lay_out(set, decode_all(lines[i]), w);
        // Left and right align to the sides of the box W wide, not to the image. With centre_x =
        // 200, W = 100 and w = 60 the line starts at 150 for 0, at 190 for 2 and at 170 otherwise.
        const float start = spec.align == 0   ? centre_x - W * 0.5f
                            : spec.align == 2 ? centre_x + W * 0.5f - w
                                              : centre_x - w * 0.5f;
        for (const Placed& p : placed) {
            if (p.blank) continue;
            const float s = scale_of(*p.font, set.size);
            for (int k = 0; k < offsets; ++k)
                draw_glyph(*p.font, p.glyph, s, start + p.x + static_cast<float>(k) * 0.012f * set.size,
                           baseline - p.y, mask, width, height);
        }
    }
    const std::uint32_t A = spec.colour >> 24, R = (spec.colour >> 16) & 0xFF, G = (spec.colour >> 8) & 0xFF,
                        B = spec.colour & 0xFF;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t m = mask[i];
        if (m == 0) continue;
        const std::uint32_t a = m * A / 255;
        // Rounded to nearest, and no larger than a since R is at most 255: a = 128 with R = 200
        // gives 100.
        out[i * 4 + 0] = static_cast<std::uint8_t>((a * R + 127) / 255);
        out[i * 4 + 1] = static_cast<std::uint8_t>((a * G + 127) / 255);
        out[i * 4 + 2] = static_cast<std::uint8_t>((a * B + 127) / 255);
        out[i * 4 + 3] = static_cast<std::uint8_t>(a);
    }
    return out;
}

std::vector<std::uint8_t> render_text_default_width(const TextSpec& spec, std::span<const FontEntry> fonts,
                                                    std::uint32_t width, std::uint32_t height, float centre_x,
                                                    float centre_y) {
    return render_text(spec, fonts, width, height, centre_x, centre_y, 0.9f * static_cast<float>(width));
}

} // namespace text
