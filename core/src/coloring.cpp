// The page's random stream, the line-art renderer, the shape primitives and the circle packer.
// The themes that use them are in coloring_themes.cpp.
#include "coloring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "geom.h"
#include "hash.h"

namespace coloring {

namespace {

constexpr float PI = 3.14159265358979323846f;
constexpr float TAU = 6.28318530717958647692f;
// 2^-32. The largest high words round up to 2^32 in f32, which is how unit() can return exactly 1.
constexpr float HIGH_WORD_TO_UNIT = 2.3283064e-10f;

// The angle of step i of n around a full turn: i / n × 2 pi, with both as f32.
float turn(uint64_t i, uint64_t n) {
    return static_cast<float>(i) / static_cast<float>(n) * TAU;
}

Vec2 at_angle(Vec2 c, float r, float a) {
    return {c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

uint32_t clamp_segments(float v, uint32_t lo, uint32_t hi) {
    return std::clamp(geom::sat_cast<uint32_t>(std::floor(v)), lo, hi);
}

// Keeps the larger coverage of every pixel of the segment's capsule.
void draw_segment(std::vector<float>& cover, uint32_t width, uint32_t height, Vec2 p0, Vec2 p1, float half,
                  float edge) {
    // The box reaches half + 1 past the segment, while ink ends at edge = half + 0.5, so no
    // covered pixel is cut off.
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
    // A segment of two equal points would divide by zero; with this floor, t is 0 and a round dot
    // is drawn.
    const float len2 = std::max(dx * dx + dy * dy, 1e-6f);
    for (int64_t y = ya; y <= yb; ++y) {
        const float ry = (static_cast<float>(y) + 0.5f) - p0.y;
        float* row = cover.data() + static_cast<std::size_t>(y) * width;
        for (int64_t x = xa; x <= xb; ++x) {
            const float rx = (static_cast<float>(x) + 0.5f) - p0.x;
            // Position of the nearest point along the segment; clamping it to the two ends is what
            // makes the caps round.
            const float t = std::min(std::max((rx * dx + ry * dy) / len2, 0.0f), 1.0f);
            const float ex = rx - t * dx;
            const float ey = ry - t * dy;
            // With a 3 pixel line, half is 1.5 and edge 2: distance 1 gives coverage 1, distance
            // 1.5 gives 0.5, distance 2 gives 0.
            const float cov = std::min(std::max(edge - std::sqrt(ex * ex + ey * ey), 0.0f), 1.0f);
            // NaN coverage (from NaN points) never wins.
            row[x] = cov > row[x] ? cov : row[x];
        }
    }
}

// The premultiplied line colour for every alpha.
std::array<std::array<uint8_t, 4>, 256> line_colours() {
    // Entry 0 stays fully transparent, so the loop starts at 1. Products are truncated: alpha 128
    // scales 30, 28, 26 by 0.502 to 15, 14, 13.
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
    return static_cast<float>(static_cast<uint32_t>(next() >> 32)) * HIGH_WORD_TO_UNIT;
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
    std::vector<float> cover(pixels, 0.0f);
    // Written so that a NaN width draws like the thinnest line.
    const float half = line_width * 0.5f > 0.5f ? line_width * 0.5f : 0.5f;
    const float edge = 0.5f + half;
    for (const Polyline& line : lines)
        for (std::size_t i = 1; i < line.size(); ++i)
            draw_segment(cover, width, height, line[i - 1], line[i], half, edge);

    // Built on the first call and only read afterwards; the language makes concurrent first calls
    // wait for the initialisation.
    static const auto colours = line_colours();
    std::vector<uint8_t> out(pixels * 4, 0);
    for (std::size_t i = 0; i < pixels; ++i) {
        if (cover[i] == 0.0f) continue;
        // Coverage 0.5 is 127.5, which rounds to alpha 128.
        const int a = std::clamp(geom::sat_cast<int>(std::round(cover[i] * 255.0f)), 0, 255);
        std::copy(colours[a].begin(), colours[a].end(), out.begin() + static_cast<std::ptrdiff_t>(i * 4));
    }
    return out;
}

// ---- primitives

Polyline circle(Vec2 centre, float r) {
    // Radius 20 asks for 12 segments and gets 24, radius 100 gets 60, radius 1000 is held at 360.
    const uint32_t n = clamp_segments(0.6f * r, 24, 360);
    Polyline out;
    out.reserve(n + 1);
    for (uint32_t i = 0; i <= n; ++i)
        out.push_back(at_angle(centre, r, turn(i, n)));
    return out;
}

// Runs up one side from r0 to r1 (41 points) and back down the other (40), sharing the tip, so the
// second loop starts at 39. half_width is an angle, so the same value is broader further out. A
// quarter of the way along, the sine is 0.707; the rounded profile lifts that to 0.841.
Polyline petal(Vec2 centre, float axis, float r0, float r1, float half_width, bool round) {
    // sin(pi) comes out a hair below zero in f32; the square root must not see it.
    const auto profile = [round](float s) { return round ? std::sqrt(std::max(s, 0.0f)) : s; };
    Polyline out;
    out.reserve(81);
    for (int j = 0; j <= 40; ++j) {
        const float t = static_cast<float>(j) / 40.0f;
        out.push_back(at_angle(centre, r0 + (r1 - r0) * t, axis - half_width * profile(std::sin(PI * t))));
    }
    for (int j = 39; j >= 0; --j) {
        const float t = static_cast<float>(j) / 40.0f;
        out.push_back(at_angle(centre, r0 + (r1 - r0) * t, axis + half_width * profile(std::sin(PI * t))));
    }
    return out;
}

// points must not be 0, since it divides the angle step. Five points give eleven vertices 36
// degrees apart; the last index is even, so the outline closes at the even radius it began with.
Polyline star(Vec2 centre, uint32_t points, float even_radius, float odd_radius, float start) {
    Polyline out;
    out.reserve(std::size_t{points} * 2 + 1);
    for (uint64_t k = 0; k <= uint64_t{points} * 2; ++k) {
        const float a = start + static_cast<float>(k) * PI / static_cast<float>(points);
        out.push_back(at_angle(centre, k % 2 == 0 ? even_radius : odd_radius, a));
    }
    return out;
}

// sides must not be 0, as turn divides by it. With rotation 0 the first vertex lies to the right
// of the centre.
Polyline regular_polygon(Vec2 centre, uint32_t sides, float radius, float rotation) {
    Polyline out;
    out.reserve(std::size_t{sides} + 1);
    for (uint32_t i = 0; i <= sides; ++i)
        out.push_back(at_angle(centre, radius, turn(i, sides) + rotation));
    return out;
}

Polyline ellipse(Vec2 centre, float a, float b, float tilt, uint32_t segments) {
    const float c = std::cos(tilt);
    const float s = std::sin(tilt);
    Polyline out;
    out.reserve(std::size_t{segments} + 1);
    for (uint32_t i = 0; i <= segments; ++i) {
        const float t = turn(i, segments);
        const float ac = a * std::cos(t);
        const float bs = b * std::sin(t);
        // Rotates the point from the ellipse's own axes to the page; y grows downwards, so a
        // positive tilt turns clockwise.
        out.push_back({centre.x + ac * c - bs * s, centre.y + ac * s + bs * c});
    }
    return out;
}

Polyline heart(Vec2 centre, float size, float tilt) {
    const float c = std::cos(tilt);
    const float s = std::sin(tilt);
    // At t = pi the cosine sum is -13 - 5 + 2 - 1 = -17, so dividing by 17 puts the tip at
    // distance size from the centre.
    const float k = size / 17.0f;
    Polyline out;
    out.reserve(121);
    for (int i = 0; i <= 120; ++i) {
        const float t = turn(static_cast<uint64_t>(i), 120);
        const float st = std::sin(t);
        const float hx = 16.0f * (st * st * st) * k;
        const float hy = -(13.0f * std::cos(t) - 5.0f * std::cos(2.0f * t) - 2.0f * std::cos(3.0f * t) -
                           std::cos(4.0f * t)) *
                         k;
        out.push_back({centre.x + hx * c - hy * s, centre.y + hx * s + hy * c});
    }
    return out;
}

// ---- packer

std::vector<PackedCircle> pack_circles(PageRng& rng, float width, float height, uint64_t wanted, float r_min,
                                       float r_max) {
    std::vector<PackedCircle> placed;
    if (wanted == 0) return placed;
    // The product saturates instead of wrapping to a small budget.
    const uint64_t budget = wanted > std::numeric_limits<uint64_t>::max() / 400
                                ? std::numeric_limits<uint64_t>::max()
                                : wanted * 400;
    const float gap = 0.12f * r_min;
    for (uint64_t attempt = 0; attempt < budget && placed.size() < wanted; ++attempt) {
        const float fill = static_cast<float>(placed.size()) / static_cast<float>(wanted);
        // The largest radius shrinks with the fill: the full span on an empty page, 0.65 of it at
        // a quarter full, near 0.3 at the end.
        const float span = (1.0f - 0.7f * std::sqrt(fill)) * (r_max - r_min);
        const float r = r_min + rng.unit() * span;
        // Keeps the circle inside the page as long as 2 r does not exceed either side; r_max has
        // to respect that.
        const float x = r + rng.unit() * (width - 2.0f * r);
        const float y = r + rng.unit() * (height - 2.0f * r);
        // The draws come before this test, so rejected attempts use up the stream too. The first
        // attempt meets an empty list and is accepted.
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
