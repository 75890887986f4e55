// Painting a technique scene: each item a plain fill or a gradient with opacity, a soft blur,
// multiplying, texture speckles and a dark outline, one after another on white, in floating
// point. The speckles come from a generator seeded with the title, so one scene always gives
// the same pixels.
#include <algorithm>
#include <cmath>

#include "logic.h"
#include "master.h"
#include "svg.h"
#include "utf8.h"

namespace master {

namespace {

// Paints a scene into a square image by laying its items over a white floating-point canvas. For
// each item the shape is filled into a coverage mask, blurred if asked, and then used both to
// blend the colour and to confine the speckles; the dark outline comes last, in this ink. One
// generator runs through all items, so their order fixes the speckles as well as the layering.
// Bytes are made once, at the end, so rounding does not build up from item to item.
constexpr float INK[3] = {43.0f / 255.0f, 38.0f / 255.0f, 34.0f / 255.0f};

// One box-filter pass along rows (step 1) or columns (step n) with radius r; places outside
// the image count as nothing, so the mask fades towards the edge.
void box_pass(std::vector<float>& m, std::uint32_t n, std::int64_t r, bool rows) {
    // Running sums make the cost of a pixel independent of r. They are doubles because a window is
    // the difference of two sums that may both be large.
    std::vector<double> prefix(n + 1);
    // The divisor stays 2r + 1 where the window is cut off: with r = 1, the first pixel of a row
    // of ones becomes 2/3.
    const float div = static_cast<float>(2 * r + 1);
    for (std::uint32_t line = 0; line < n; ++line) {
        auto at = [&](std::uint32_t i) -> float& {
            return rows ? m[static_cast<std::size_t>(line) * n + i] : m[static_cast<std::size_t>(i) * n + line];
        };
        prefix[0] = 0.0;
        // The sums must be complete before the next loop overwrites the line in place.
        for (std::uint32_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + at(i);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::int64_t lo = std::max<std::int64_t>(static_cast<std::int64_t>(i) - r, 0);
            const std::int64_t hi = std::min<std::int64_t>(static_cast<std::int64_t>(i) + r + 1, n);
            at(i) = static_cast<float>(prefix[static_cast<std::size_t>(hi)] - prefix[static_cast<std::size_t>(lo)]) / div;
        }
    }
}

// Lifting far negative values to -1 first keeps the conversion in range. n itself is allowed,
// since a loop that starts there does nothing.
std::int64_t clamp_index(double v, std::uint32_t n) {
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::max(v, -1.0)), 0, n);
}

struct Argb {
    float a, r, g, b;
};

// Channels stay on the 0 to 255 scale, so gradient ends can be mixed before the division by 255.
Argb unpack(std::uint32_t c) {
    return {static_cast<float>(c >> 24), static_cast<float>((c >> 16) & 0xFF), static_cast<float>((c >> 8) & 0xFF),
            static_cast<float>(c & 0xFF)};
}

} // namespace

std::int32_t title_hash(std::string_view title) {
    std::uint32_t h = 0;
    // Unsigned arithmetic, so the overflow is defined. "ab" gives 97 · 31 + 98 = 3105.
    auto mix = [&h](std::uint32_t unit) { h = h * 31u + unit; };
    for (std::size_t i = 0; i < title.size();) {
        const utf8::Decoded d = utf8::decode(title, i);
        i += d.size;
        const char32_t cp = d.cp;
        if (cp >= 0x10000) {
            // A code point above 0xFFFF counts as two units: U+1F600 is mixed in as 0xD83D and
            // then 0xDE00.
            mix(0xD800u + ((static_cast<std::uint32_t>(cp) - 0x10000u) >> 10));
            mix(0xDC00u + ((static_cast<std::uint32_t>(cp) - 0x10000u) & 0x3FFu));
        } else {
            mix(static_cast<std::uint32_t>(cp));
        }
    }
    return static_cast<std::int32_t>(h);
}

SceneImage render_scene(const Scene& scene, std::uint32_t n) {
    SceneImage out;
    if (n == 0) return out;
    const std::size_t pixels = static_cast<std::size_t>(n) * n;
    std::vector<float> canvas(pixels * 3, 1.0f);
    std::vector<float> mask, outline;
    // The hash is widened with its sign, so a negative one sets the upper 32 bits of the seed as
    // well; dropping the signed step would change the speckles of such titles.
    logic::Xorwow rng =
        logic::Xorwow::from_seed(static_cast<std::uint64_t>(static_cast<std::int64_t>(title_hash(scene.t))));
    const float u = static_cast<float>(n) / 1000.0f;
    const float nf = static_cast<float>(n);

    for (const SceneItem& item : scene.items) {
        if (item.points.size() < 3) continue;
        std::vector<float> flat;
        flat.reserve(item.points.size() * 2);
        float minx = INFINITY, maxx = -INFINITY, miny = INFINITY, maxy = -INFINITY;
        for (const pictures::Point& p : item.points) {
            const float x = p.x * u, y = p.y * u;
            flat.push_back(x), flat.push_back(y);
            minx = std::min(minx, x), maxx = std::max(maxx, x), miny = std::min(miny, y), maxy = std::max(maxy, y);
        }
        const float W = maxx - minx, H = maxy - miny;
        mask.assign(pixels, 0.0f);
        svg::fill_polygon(mask, n, n, flat);

        const float b = item.blur;
        if (b > 0.0f) {
            // A blur of 20 at n = 500 gives r = 9. In a small image r may round to 0, and the edge
            // then stays sharp.
            const std::int64_t r = std::llround(b * u * 0.9f);
            if (r > 0)
                for (const bool rows : {true, false, true, false}) box_pass(mask, n, r, rows);
        }
        // An item with neither colour ends here, so it gets no speckles and no outline either.
        if (!item.fill && !item.grad) continue;

        const double tb = std::trunc(static_cast<double>(b));
        const std::int64_t x0 = std::max<std::int64_t>(static_cast<std::int64_t>(std::trunc(std::max(minx, 0.0f))) -
                                                           2 * static_cast<std::int64_t>(tb), 0);
        const std::int64_t y0 = std::max<std::int64_t>(static_cast<std::int64_t>(std::trunc(std::max(miny, 0.0f))) -
                                                           2 * static_cast<std::int64_t>(tb), 0);
        // Two passes in each direction carry the mask at most 2r pixels, about 1.8 · b · u, so
        // this margin takes in the whole soft edge.
        const std::int64_t x1 =
            std::min<std::int64_t>(static_cast<std::int64_t>(std::trunc(maxx + 3.0f * b * u)) + 2, n);
        const std::int64_t y1 =
            std::min<std::int64_t>(static_cast<std::int64_t>(std::trunc(maxy + 3.0f * b * u)) + 2, n);

        // A gradient wins over a plain fill. `fill` can be read here because the test above let
        // only items with one of the two through.
        const Argb start = unpack(item.grad ? item.grad->first : *item.fill);
        const Argb end = item.grad ? unpack(item.grad->second) : start;
        // The centre of a radial gradient sits 15% of the box up and to the left. In a box from 0
        // to 100 it lies at 35, and the end colour is reached 70 pixels away.
        const float cx = (minx + maxx) / 2.0f - 0.15f * W, cy = (miny + maxy) / 2.0f - 0.15f * H;
        const float spread = 0.7f * std::max(W, H);
        for (std::int64_t y = y0; y < y1; ++y)
            for (std::int64_t x = x0; x < x1; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x);
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                Argb c = start;
                if (item.grad) {
                    float t = item.radial ? std::hypot(px - cx, py - cy) / spread : (py - miny) / std::max(H, 1.0f);
                    // A shape without any extent makes `spread` 0 and the division infinite or
                    // NaN; t = 0 then gives the start colour.
                    t = std::clamp(std::isfinite(t) ? t : 0.0f, 0.0f, 1.0f);
                    // Alpha is mixed along with the colours, so a gradient can fade out.
                    c = {start.a + t * (end.a - start.a), start.r + t * (end.r - start.r),
                         start.g + t * (end.g - start.g), start.b + t * (end.b - start.b)};
                }
                // Coverage, item opacity and colour alpha multiply: 0.5 · 0.8 · 1 gives 0.4.
                const float k = std::clamp(mask[i] * item.op * (c.a / 255.0f), 0.0f, 1.0f);
                if (!(k > 0.0f)) continue;
                const float src[3] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
                for (int ch = 0; ch < 3; ++ch) {
                    float& dst = canvas[i * 3 + static_cast<std::size_t>(ch)];
                    // Multiplying can only darken: 0.5 over 0.8 gives 0.4, and over white it
                    // equals plain paint.
                    const float s = item.mul ? src[ch] * dst : src[ch];
                    dst = s * k + dst * (1.0f - k);
                }
            }

        if (item.tex) {
            // One speckle for each 1.2 thousandths of the image area, measured on the bounding
            // box: a box of a quarter of the image gets 208. As a ratio it hardly depends on n.
            // The limits below keep it within 20 to 1500.
            const double area = static_cast<double>(W) * H / (static_cast<double>(nf) * nf / 1000.0 * 1.2);
            std::int64_t count = static_cast<std::int64_t>(std::trunc(area));
            if (count < 21) count = 20;
            count = std::min<std::int64_t>(count, 1500);
            // 2 to the power -24: the top 24 bits of a draw fit a float exactly and give a value
            // from 0 up to but not including 1.
            constexpr float UNIT = 1.0f / 16777216.0f;
            for (std::int64_t s = 0; s < count; ++s) {
                // Four draws for each speckle, even one that lands outside the shape, so the
                // generator's position depends on the count alone.
                const std::uint32_t o1 = rng.next_u32(), o2 = rng.next_u32(), o3 = rng.next_u32(), o4 = rng.next_u32();
                const bool light = (o1 >> 31) != 0;
                const float sx = minx + static_cast<float>(o2 >> 8) * UNIT * W;
                const float sy = miny + static_cast<float>(o3 >> 8) * UNIT * H;
                // From 2 up to 7 box units, which is 1 to 3.5 pixels at n = 500.
                const float radius = (1.0f + 2.5f * static_cast<float>(o4 >> 8) * UNIT) * 2.0f * u;
                const std::int64_t ax = clamp_index(std::trunc(sx - radius), n);
                const std::int64_t bx = std::min<std::int64_t>(static_cast<std::int64_t>(std::trunc(sx + radius)) + 1, n);
                const std::int64_t ay = clamp_index(std::trunc(sy - radius), n);
                const std::int64_t by = std::min<std::int64_t>(static_cast<std::int64_t>(std::trunc(sy + radius)) + 1, n);
                for (std::int64_t y = ay; y < by; ++y)
                    for (std::int64_t x = ax; x < bx; ++x) {
                        const float dx = static_cast<float>(x) + 0.5f - sx, dy = static_cast<float>(y) + 0.5f - sy;
                        const std::size_t i = static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x);
                        // The mask is the blurred one, so speckles stop where the soft edge has
                        // fallen to half.
                        if (dx * dx + dy * dy > radius * radius || !(mask[i] > 0.5f)) continue;
                        for (int ch = 0; ch < 3; ++ch) {
                            float& c = canvas[i * 3 + static_cast<std::size_t>(ch)];
                            // A light speckle goes a third of the way to white, a dark one takes
                            // off a fifth: 0.4 becomes 0.6 or 0.32.
                            c = light ? c * (2.0f / 3.0f) + 1.0f / 3.0f : c * 0.8f;
                        }
                    }
            }
        }

        if (item.stroke) {
            outline.assign(pixels, 0.0f);
            // Drawn from the unblurred points into its own mask, so the line stays sharp on a
            // blurred item. The size grows with the image: 5 at n = 800.
            svg::stroke_polyline(outline, n, n, flat, true, nf / 160.0f);
            // An item that is not fully opaque gets a fainter line, at about 0.63 strength.
            const float f = item.op >= 1.0f ? 1.0f : 160.0f / 255.0f;
            for (std::size_t i = 0; i < pixels; ++i) {
                const float k = std::min(outline[i] * f, 1.0f);
                if (!(k > 0.0f)) continue;
                for (int ch = 0; ch < 3; ++ch) {
                    float& c = canvas[i * 3 + static_cast<std::size_t>(ch)];
                    c = INK[ch] * k + c * (1.0f - k);
                }
            }
        }
    }

    out.width = out.height = n;
    out.rgba.resize(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        // Adding a half before truncating rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
        // The clamp keeps the conversion within a byte.
        for (int ch = 0; ch < 3; ++ch)
            out.rgba[i * 4 + static_cast<std::size_t>(ch)] = static_cast<std::uint8_t>(
                std::trunc(std::clamp(canvas[i * 3 + static_cast<std::size_t>(ch)] * 255.0f + 0.5f, 0.0f, 255.0f)));
        out.rgba[i * 4 + 3] = 255;
    }
    return out;
}

} // namespace master
