// The page's random stream, the line-art renderer and the circle packer. The shape primitives
// and the themes that draw with them are in coloring_themes.cpp.
#include "coloring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "geom.h"
#include "hash.h"

namespace coloring {

namespace {

// The alpha byte of a coverage, rounded half away from zero: v - trunc(v) is exact for
// 0 <= v <= 255, so this is std::round without the library call.
inline uint8_t alpha_of(float cov) {
    const float v = cov * 255.0f;
    const int a = static_cast<int>(v);
    return static_cast<uint8_t>(std::min(a + (v - static_cast<float>(a) >= 0.5f ? 1 : 0), 255));
}

// Keeps the larger alpha of every pixel of the segment's capsule. Rounding is monotonic, so the
// larger of two rounded coverages is the rounded larger coverage.
void draw_segment(std::vector<uint8_t>& alpha, uint32_t width, uint32_t height, Vec2 p0, Vec2 p1, float half,
                  float edge) {
    const float fxb = std::ceil(std::max(p0.x, p1.x) + half + 1.0f);
    const float fyb = std::ceil(std::max(p0.y, p1.y) + half + 1.0f);
    if (fxb < 0.0f || fyb < 0.0f) return;
    const int64_t xa =
        geom::sat_cast<int64_t>(std::max(std::floor(std::min(p0.x, p1.x) - half - 1.0f), 0.0f));
    const int64_t ya =
        geom::sat_cast<int64_t>(std::max(std::floor(std::min(p0.y, p1.y) - half - 1.0f), 0.0f));
    const int64_t xb = std::min(geom::sat_cast<int64_t>(fxb), int64_t{width} - 1);
    const int64_t yb = std::min(geom::sat_cast<int64_t>(fyb), int64_t{height} - 1);
    if (xa > xb || ya > yb) return;

    const float dx = p1.x - p0.x;
    const float dy = p1.y - p0.y;
    const float len2 = std::max(dx * dx + dy * dy, 1e-6f);
    // Only the stretch of a row that can lie within `edge` of the segment is visited: a pixel
    // there has its nearest segment point within `edge` in y too. The margin of a whole pixel
    // dwarfs any rounding, so every skipped pixel would have had coverage 0.
    const float reach = edge + 1.0f;
    const bool level = std::abs(dy) < 1e-3f;
    for (int64_t y = ya; y <= yb; ++y) {
        const float cy = static_cast<float>(y) + 0.5f;
        int64_t from = xa, to = xb;
        if (!level) {
            const float ta = std::clamp((cy - reach - p0.y) / dy, 0.0f, 1.0f);
            const float tb = std::clamp((cy + reach - p0.y) / dy, 0.0f, 1.0f);
            const float xl = p0.x + std::min(ta, tb) * dx;
            const float xr = p0.x + std::max(ta, tb) * dx;
            from = std::max(from, geom::sat_cast<int64_t>(std::floor(std::min(xl, xr) - reach)));
            to = std::min(to, geom::sat_cast<int64_t>(std::ceil(std::max(xl, xr) + reach)));
        }
        const float ry = cy - p0.y;
        uint8_t* row = alpha.data() + static_cast<std::size_t>(y) * width;
        for (int64_t x = from; x <= to; ++x) {
            const float rx = (static_cast<float>(x) + 0.5f) - p0.x;
            const float t = std::min(std::max((rx * dx + ry * dy) / len2, 0.0f), 1.0f);
            const float ex = rx - t * dx;
            const float ey = ry - t * dy;
            const float cov = std::min(std::max(edge - std::sqrt(ex * ex + ey * ey), 0.0f), 1.0f);
            // NaN coverage (from NaN points) never wins.
            if (!(cov > 0.0f)) continue;
            row[x] = std::max(row[x], alpha_of(cov));
        }
    }
}

// The premultiplied line colour for every alpha.
std::array<std::array<uint8_t, 4>, 256> line_colours() {
    std::array<std::array<uint8_t, 4>, 256> t{};
    for (int a = 1; a < 256; ++a) {
        const float k = static_cast<float>(a) / 255.0f;
        for (int c = 0; c < 3; ++c)
            t[a][c] = static_cast<uint8_t>(std::clamp(geom::sat_cast<int>(k * LINE_RGB[c]), 0, 255));
        t[a][3] = static_cast<uint8_t>(a);
    }
    return t;
}

} // namespace

// ---- PageRng

PageRng::PageRng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull ^ 0xD1B54A32D192ED03ull) {}

uint64_t PageRng::next() {
    return hash::xorshift64(state_);
}

float PageRng::unit() {
    return static_cast<float>(static_cast<uint32_t>(next() >> 32)) * HIGH_WORD_SCALE;
}

float PageRng::range(float a, float b) {
    return a + unit() * (b - a);
}

uint32_t PageRng::pick(uint32_t n) {
    return static_cast<uint32_t>(next() >> 32) % n;
}

uint32_t PageRng::low2() {
    return static_cast<uint32_t>(next() >> 32) & 3u;
}

uint32_t PageRng::coin() {
    return static_cast<uint32_t>(next() >> 32) & 1u;
}

// ---- renderer

std::vector<uint8_t> render_lines(std::span<const Polyline> lines, uint32_t width, uint32_t height,
                                  float line_width) {
    const std::size_t pixels = std::size_t{width} * height;
    std::vector<uint8_t> alpha(pixels, 0);
    // Written so that a NaN width draws like the thinnest line.
    const float half = line_width * 0.5f > 0.5f ? line_width * 0.5f : 0.5f;
    const float edge = 0.5f + half;
    for (const Polyline& line : lines)
        for (std::size_t i = 1; i < line.size(); ++i)
            draw_segment(alpha, width, height, line[i - 1], line[i], half, edge);

    static const auto colours = line_colours();
    std::vector<uint8_t> out(pixels * 4, 0);
    for (std::size_t i = 0; i < pixels; ++i)
        if (alpha[i] != 0) std::memcpy(out.data() + i * 4, colours[alpha[i]].data(), 4);
    return out;
}

// ---- packer

std::vector<PackedCircle> pack_circles(PageRng& rng, float width, float height, uint64_t wanted, float r_min,
                                       float r_max) {
    std::vector<PackedCircle> placed;
    if (wanted == 0) return placed;
    const uint64_t budget = wanted > std::numeric_limits<uint64_t>::max() / 400
                                ? std::numeric_limits<uint64_t>::max()
                                : wanted * 400;
    const float gap = 0.12f * r_min;
    for (uint64_t attempt = 0; attempt < budget && placed.size() < wanted; ++attempt) {
        const float fill = static_cast<float>(placed.size()) / static_cast<float>(wanted);
        const float span = (1.0f - 0.7f * std::sqrt(fill)) * (r_max - r_min);
        const float r = r_min + rng.unit() * span;
        const float x = r + rng.unit() * (width - 2.0f * r);
        const float y = r + rng.unit() * (height - 2.0f * r);
        const bool free = std::all_of(placed.begin(), placed.end(), [&](const PackedCircle& o) {
            const float dx = x - o.x;
            const float dy = y - o.y;
            return std::sqrt(dx * dx + dy * dy) > o.r + r + gap;
        });
        if (free) placed.push_back({x, y, r});
    }
    return placed;
}

} // namespace coloring
