// The colour-emoji sticker renderer: the emoji's colour layers painted from the built-in
// colour font, the ink centred in the square, and the paper-sticker rim with its shadow.
#include <algorithm>
#include <cmath>

#include "stickers.h"
#include "utf8.h"

namespace stickers {

namespace {

// The order matters: with m a doubling and n a shift by 3, the result has e = 6, because the shift
// is done first and then doubled.
Transform multiply(const Transform& m, const Transform& n) {
    // m applied after n.
    return {m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b,       m.a * n.c + m.c * n.d,
            m.b * n.c + m.d * n.d, m.a * n.e + m.c * n.f + m.e, m.b * n.e + m.d * n.f + m.f};
}

} // namespace

// ---- Outline

std::array<float, 2> StickerOutline::map(float fx, float fy) const {
    // The transform works in font units, where y points up; only afterwards come the scale and the
    // subtraction that turns y downwards for the canvas.
    const Transform& t = transform;
    const float tx = t.a * fx + t.c * fy + t.e, ty = t.b * fx + t.d * fy + t.f;
    return {origin_x + scale * tx, origin_y - scale * ty};
}

void StickerOutline::move_to(float fx, float fy) {
    const auto p = map(fx, fy);
    // The start of the contour is kept in canvas pixels, so that close can put the pen back there
    // without mapping again.
    start_x = x = p[0], start_y = y = p[1];
    raster->move_to(x, y);
}

void StickerOutline::line_to(float fx, float fy) {
    const auto p = map(fx, fy);
    raster->line_to(p[0], p[1]);
    x = p[0], y = p[1];
}

// Mapping the control point like the end point is enough: an affine map of a Bézier curve is the
// curve of its mapped points. The same holds for curve_to.
void StickerOutline::quad_to(float x1, float y1, float fx, float fy) {
    const auto c = map(x1, y1), p = map(fx, fy);
    raster->quad_to(c[0], c[1], p[0], p[1]);
    x = p[0], y = p[1];
}

void StickerOutline::curve_to(float x1, float y1, float x2, float y2, float fx, float fy) {
    const auto c1 = map(x1, y1), c2 = map(x2, y2), p = map(fx, fy);
    raster->curve_to(c1[0], c1[1], c2[0], c2[1], p[0], p[1]);
    x = p[0], y = p[1];
}

void StickerOutline::close() {
    raster->close();
    x = start_x, y = start_y;
}

// ---- Painter

void fill_coverage(float* pixel, const std::array<float, 4>& fill, float k) {
    // Because the fill is premultiplied, its colour is weighted by k alone. Opaque white at k =
    // 0.25 over opaque black keeps 0.75 of the pixel and gives colour 0.25 with alpha 1.
    const float keep = 1.0f - fill[3] * k;
    for (int i = 0; i < 4; ++i)
        pixel[i] = fill[i] * k + pixel[i] * keep;
}

// Rasterises the glyph last set by outline_glyph and blends it over what the canvas already holds,
// so layers must be painted from back to front. Without a glyph or font, or with a gradient paint,
// the canvas stays as it was.
void StickerPainter::paint(const Paint& p) {
    if (!glyph || !font || p.kind != Paint::Kind::Solid) return;
    const float alpha = static_cast<float>(p.a) / 255.0f;
    const std::array<float, 4> fill = {static_cast<float>(p.r) / 255.0f * alpha,
                                       static_cast<float>(p.g) / 255.0f * alpha,
                                       static_cast<float>(p.b) / 255.0f * alpha, alpha};
    // Starts as the identity. The transform pushed last ends up innermost, so it is applied to the
    // outline's points first.
    Transform combined;
    for (const Transform& t : transforms)
        combined = multiply(combined, t);
    // A fresh raster for this layer: coverage left from an earlier glyph would be painted again in
    // this colour.
    text::Coverage raster(side, side);
    StickerOutline outline;
    outline.raster = &raster;
    outline.transform = combined;
    outline.scale = scale, outline.origin_x = origin_x, outline.origin_y = origin_y;
    if (!font->outline(*glyph, outline)) return;
    raster.each([&](std::uint32_t x, std::uint32_t y, float k) {
        fill_coverage(canvas.data() + (std::size_t{y} * side + x) * 4, fill, k);
    });
}

// ---- Rendering

std::array<std::array<float, 2>, 24> rim_offsets(float radius) {
    // The steps are 15 degrees apart: k = 0 gives (radius, 0) and k = 6 gives (0, radius), which
    // is downwards on the canvas.
    std::array<std::array<float, 2>, 24> out{};
    for (int k = 0; k < 24; ++k) {
        const double theta = 2.0 * M_PI * k / 24.0;
        out[static_cast<std::size_t>(k)] = {static_cast<float>(radius * std::cos(theta)),
                                            static_cast<float>(radius * std::sin(theta))};
    }
    return out;
}

std::vector<std::uint8_t> to_rgba8(const std::vector<float>& pixels) {
    std::vector<std::uint8_t> out(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // NaN would pass through the clamp, and converting it to an integer is undefined, so
        // non-finite values become 0.
        const float v = std::isfinite(pixels[i]) ? std::clamp(pixels[i], 0.0f, 1.0f) : 0.0f;
        out[i] = static_cast<std::uint8_t>(v * 255.0f + 0.5f);
    }
    return out;
}

namespace {

// The glyph over a white rim over a black shadow shifted towards the lower right.
void add_rim(std::vector<float>& g, std::uint32_t n, float margin) {
    // Slightly less than the margin: for n = 100 the margin is 8 and the rim reaches 7.2 pixels
    // out from the ink.
    const float r = 0.9f * margin;
    const std::size_t count = std::size_t{n} * n;
    std::vector<float> rim(count, 0.0f), shadow(count, 0.0f);
    const auto alpha = [&](std::int64_t x, std::int64_t y) {
        // Outside the square counts as transparent, so shifted copies can be sampled without a
        // bounds check at the call.
        if (x < 0 || y < 0 || x >= n || y >= n) return 0.0f;
        return g[(static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x)) * 4 + 3];
    };
    // Stamps the glyph's alpha at 24 places around a circle and merges the stamps into one thick
    // silhouette. The results go to separate buffers because g is still being read; writing into
    // it here would make the rim grow from itself.
    for (const auto& [ox, oy] : rim_offsets(r)) {
        const auto sx = static_cast<std::int64_t>(std::round(ox)),
                   sy = static_cast<std::int64_t>(std::round(oy));
        const auto hx = static_cast<std::int64_t>(std::round(0.25f * r + ox));
        const auto hy = static_cast<std::int64_t>(std::round(0.45f * r + oy));
        for (std::int64_t y = 0; y < n; ++y)
            for (std::int64_t x = 0; x < n; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x);
                const float s = alpha(x - sx, y - sy);
                rim[i] = (1.0f - s) * rim[i] + s;
                // One shadow stamp has a strength of 0.2, so the edge fades with the number of
                // stamps that overlap: one gives 0.2, two give 0.36, and all 24 come to about
                // 0.995.
                const float t = 0.2f * alpha(x - hx, y - hy);
                shadow[i] = (1.0f - t) * shadow[i] + t;
            }
    }
    for (std::size_t i = 0; i < count; ++i) {
        float* p = g.data() + i * 4;
        // Rim and shadow fill just the part the glyph leaves open. The white rim adds to colour
        // and alpha alike, while the black shadow adds to alpha alone, and only where the rim does
        // not cover it.
        const float R = std::min(rim[i], 1.0f), S = std::min(shadow[i], 1.0f), keep = 1.0f - p[3];
        p[0] += keep * R, p[1] += keep * R, p[2] += keep * R;
        p[3] += keep * (R + (1.0f - R) * S);
    }
}

} // namespace

// Paints the glyph's layers on a canvas of twice the size, finds the box of its ink, copies an n x
// n window centred on that box, and adds the rim last. The rim and shadow therefore do not shift
// the centring.
std::optional<std::vector<std::uint8_t>> render_sticker(std::string_view emoji, std::uint32_t n, bool rim) {
    const text::SharedFont font = text::builtin_colour_emoji_font();
    // The upper bound limits memory: n = 4096 already means a float canvas of 8192 x 8192 x 4,
    // which is 1 GiB.
    if (!font || n == 0 || n > 4096) return std::nullopt;
    std::optional<char32_t> first;
    for (std::size_t i = 0; i < emoji.size();) {
        const utf8::Decoded d = utf8::decode(emoji, i);
        i += d.size;
        // The variation selector has no picture of its own. Code points after the first one kept
        // are ignored, so a joined sequence would show its first part.
        if (d.cp != 0xFE0F) {
            first = d.cp;
            break;
        }
    }
    if (!first) return std::nullopt;
    const std::uint32_t glyph = font->glyph(*first);
    // Glyph 0 is the font's missing-glyph box, which must not end up as a sticker.
    if (glyph == 0) return std::nullopt;

    const float nf = static_cast<float>(n);
    const float margin = 0.08f * nf;
    const float inner = rim ? nf - 2.0f * margin : nf;
    StickerPainter painter;
    // The double canvas leaves room for ink that reaches outside the em square. With n = 100 the
    // side is 200 and the glyph origin lies at (50, 150).
    painter.side = 2 * n;
    painter.canvas.assign(std::size_t{painter.side} * painter.side * 4, 0.0f);
    painter.font = font.get();
    // With n = 100 and a rim, inner is 84 and one em becomes 68.88 pixels.
    painter.scale = inner * 0.82f / font->units_per_em();
    painter.origin_x = 0.25f * static_cast<float>(painter.side);
    painter.origin_y = 0.75f * static_cast<float>(painter.side);
    const std::vector<text::ColourLayer> layers = font->colour_layers(glyph);
    // A glyph without colour layers is drawn as a plain outline in Paint's default, opaque black.
    if (layers.empty()) {
        painter.outline_glyph(glyph);
        painter.paint(Paint{});
    }
    for (const text::ColourLayer& l : layers) {
        painter.outline_glyph(l.glyph);
        Paint p;
        // A foreground layer has no colour of its own in the font and keeps that same black.
        if (!l.foreground) p.r = l.r, p.g = l.g, p.b = l.b, p.a = l.a;
        painter.paint(p);
    }

    // The box of visible ink.
    const std::uint32_t side = painter.side;
    // The box starts inside out, so the first inked pixel sets all four sides and right stays -1
    // when there is no ink.
    std::int64_t left = side, right = -1, top = side, bottom = -1;
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x)
            if (painter.canvas[(std::size_t{y} * side + x) * 4 + 3] > 0.01f) {
                left = std::min<std::int64_t>(left, x), right = std::max<std::int64_t>(right, x);
                top = std::min<std::int64_t>(top, y), bottom = std::max<std::int64_t>(bottom, y);
            }
    if (right < 0) return std::nullopt;
    // The + 1 rounds the centre up for an even width: ink in columns 10 to 19 gives cx = 15. With
    // n = 100 that column lands on 50, so the ink takes 45 to 54 with 45 free columns on both
    // sides.
    const std::int64_t cx = (left + right + 1) / 2, cy = (top + bottom + 1) / 2, half = n / 2;
    std::vector<float> g(std::size_t{n} * n * 4, 0.0f);
    for (std::int64_t y = 0; y < n; ++y)
        for (std::int64_t x = 0; x < n; ++x) {
            const std::int64_t sx = x + cx - half, sy = y + cy - half;
            // Parts of the window beyond the painted canvas keep the transparent zeros of g.
            if (sx < 0 || sy < 0 || sx >= side || sy >= side) continue;
            const float* from = painter.canvas.data() +
                                (static_cast<std::size_t>(sy) * side + static_cast<std::size_t>(sx)) * 4;
            std::copy(from, from + 4,
                      g.data() + (static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x)) * 4);
        }
    if (rim) add_rim(g, n, margin);
    return to_rgba8(g);
}

} // namespace stickers
