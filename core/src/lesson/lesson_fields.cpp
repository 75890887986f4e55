// Lines bent by displacement fields and lines that hop over a traced hand.
#include <algorithm>
#include <cmath>

#include "lesson/lesson.h"
#include "lesson/region.h"

namespace lesson {

namespace {

float clamp_box(float v) {
    return std::clamp(v, 0.0f, 1000.0f);
}

} // namespace

// Casts a ray toward +x and flips the answer at each edge it crosses. For an empty polygon n - 1
// wraps around, but the loop never runs, so j is not used.
bool point_in_polygon(std::span<const Vec2> polygon, float x, float y) {
    bool inside = false;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = polygon[i], b = polygon[j];
        // The first test is true only when the edge's ends lie on different sides of y, so b.y -
        // a.y cannot be zero, and a shared corner is not counted twice.
        if ((y < a.y) != (y < b.y) && x < (y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

Stroke bump_line(const HandShape& hand, float y) {
    constexpr int32_t SAMPLES = 101;
    const Region inside = region::hand(hand);
    auto sample_x = [](int32_t k) { return 100.0f + 8.0f * static_cast<float>(k); };
    Stroke out;
    out.reserve(SAMPLES);
    // No increment in the header: both branches advance k, the second by a whole run of samples
    // inside the hand.
    for (int32_t k = 0; k < SAMPLES;) {
        if (!inside(sample_x(k), y)) {
            out.push_back({sample_x(k), y});
            ++k;
            continue;
        }
        int32_t e = k;
        while (e + 1 < SAMPLES && inside(sample_x(e + 1), y))
            ++e;
        // The hump starts and ends half a sample outside the run, so even a single sample has
        // width 8 and sits at its peak.
        const float b = sample_x(k) - 4.0f;
        const float w = sample_x(e) + 4.0f - b;
        // Ten samples give w 80 and h 14.4; short runs are raised to 8, and from about w 189 the
        // height stays at 34.
        const float h = std::min(std::max(0.18f * w, 8.0f), 34.0f);
        for (; k <= e; ++k) {
            const float x = sample_x(k);
            out.push_back({x, y + h * std::sin(-(x - b) * PI / w)});
        }
    }
    return out;
}

// n must be at least 1, since it divides.
Stroke wobble_hline(float x0, float x1, float y, uint32_t n, const Field& field) {
    Stroke out;
    out.reserve(n + 1);
    for (uint32_t i = 0; i <= n; ++i) {
        const float x = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(n);
        out.push_back({x, clamp_box(y + field(x, y))});
    }
    return out;
}

Stroke wobble_vline(float y0, float y1, float x, uint32_t n, const Field& field) {
    Stroke out;
    out.reserve(n + 1);
    for (uint32_t i = 0; i <= n; ++i) {
        const float y = y0 + (y1 - y0) * static_cast<float>(i) / static_cast<float>(n);
        out.push_back({clamp_box(x + field(x, y)), y});
    }
    return out;
}

Field bulge_field() {
    return [](float x, float y) {
        const float gx = (x - 500.0f) / 150.0f, gy = (y - 500.0f) / 160.0f;
        return 170.0f * std::exp(-(gx * gx) / 2.0f) * std::exp(-(gy * gy) / 2.0f);
    };
}

Field twist_field() {
    return [](float x, float y) {
        const float gx = (x - 500.0f) / 210.0f, gy = (y - 520.0f) / 150.0f;
        // The offset is at most 0.45 of the distance to x 500, so columns draw closer to the
        // middle without crossing it.
        return -0.45f * (x - 500.0f) * std::exp(-(gx * gx) / 2.0f) * std::exp(-(gy * gy) / 2.0f);
    };
}

Field sphere_field(Vec2 centre, float radius) {
    return [centre, radius](float x, float y) {
        const float dx = x - centre.x, dy = y - centre.y;
        const float q = (dx * dx + dy * dy) / (radius * radius);
        // Outside the circle the root would be of a negative number. At the rim the offset fades
        // to 0, so lines enter without a jump. With radius 200, a point 100 below the centre moves
        // 39 further down.
        return q < 1.0f ? 0.45f * (y - centre.y) * std::sqrt(1.0f - q) : 0.0f;
    };
}

// 760 units in 95 steps is a point every 8 units, the same spacing as in the other generators
// here.
Stroke bulge_rows(int32_t k) {
    return wobble_hline(120.0f, 880.0f, 160.0f + 52.0f * static_cast<float>(k), 95, bulge_field());
}

Stroke twist_columns(int32_t k) {
    return wobble_vline(160.0f, 800.0f, 162.0f + 52.0f * static_cast<float>(k), 80, twist_field());
}

Stroke sphere_rows(int32_t k, Vec2 centre, float radius) {
    return wobble_hline(100.0f, 900.0f, 140.0f + 40.0f * static_cast<float>(k), 100,
                        sphere_field(centre, radius));
}

Stroke bump_rows(const HandShape& hand, int32_t k) {
    return bump_line(hand, 200.0f + 36.0f * static_cast<float>(k));
}

} // namespace lesson
