// Outlines of the ready-made shapes and the resampling of paths.
#include "shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace shapes {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

void put(std::vector<float>& out, float x, float y) {
    out.push_back(x);
    out.push_back(y);
}

} // namespace

// Builds the corner or curve points of the shape first and leaves the spacing to resample_path.
// Closed shapes repeat their first point at the end, since resample_path does not close a path.
std::vector<float> shape_outline(std::uint8_t kind, float x0, float y0, float x1, float y1, float spacing) {
    std::vector<float> path;
    if (kind > 6) {
        path = {x0, y0, x1, y1};
        return resample_path(path, spacing);
    }
    // These kinds get equal sides: the longer drag distance wins, and the start corner stays put.
    // A drag from (10, 10) to (40, 20) becomes a box up to (40, 40).
    if (kind == 0 || kind == 2 || kind == 5 || kind == 6) {
        const float side = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
        x1 = x0 > x1 ? x0 - side : x0 + side;
        y1 = y0 > y1 ? y0 - side : y0 + side;
    }
    const float left = std::min(x0, x1), right = std::max(x0, x1);
    const float top = std::min(y0, y1), bottom = std::max(y0, y1);
    const float cx = (left + right) / 2.0f, cy = (top + bottom) / 2.0f;
    const float rx = (right - left) / 2.0f, ry = (bottom - top) / 2.0f;
    switch (kind) {
    case 2:
    case 3:
        path = {left, top, right, top, right, bottom, left, bottom, left, top};
        break;
    case 4:
        path = {cx, top, right, bottom, left, bottom, cx, top};
        break;
    case 5:
        // Ten corners 36 degrees apart alternate between the outer radius and 0.42 of it, starting
        // at the top; i = 10 falls on the first corner again.
        for (int i = 0; i <= 10; ++i) {
            const float r = i % 2 == 0 ? 1.0f : 0.42f;
            const float a = static_cast<float>(i) * PI / 5.0f - PI / 2.0f;
            put(path, cx + rx * r * std::cos(a), cy + 0.06f * ry + ry * r * std::sin(a));
        }
        break;
    case 6: {
        std::vector<float> raw;
        // The bounds of the raw curve are measured first, so that the heart can be stretched to
        // fill the dragged box exactly.
        float rl = INFINITY, rr = -INFINITY, rt = INFINITY, rb = -INFINITY;
        for (int i = 0; i <= 120; ++i) {
            const float t = static_cast<float>(i) * 2.0f * PI / 120.0f;
            const float s = std::sin(t);
            const float x = 16.0f * s * s * s;
            // Negated because y grows downwards on the canvas.
            const float y = -(13.0f * std::cos(t) - 5.0f * std::cos(2.0f * t) - 2.0f * std::cos(3.0f * t) -
                              std::cos(4.0f * t));
            put(raw, x, y);
            rl = std::min(rl, x);
            rr = std::max(rr, x);
            rt = std::min(rt, y);
            rb = std::max(rb, y);
        }
        for (std::size_t i = 0; i < raw.size(); i += 2)
            put(path, left + (raw[i] - rl) / (rr - rl) * (right - left),
                top + (raw[i + 1] - rt) / (rb - rt) * (bottom - top));
        break;
    }
    default: {
        // (rx + ry) * PI approximates the circumference, so this is about one point per spacing:
        // radii of 100 at spacing 2 give 314.
        const float want = (rx + ry) * PI / std::max(spacing, 1.0f);
        // Capped before the cast, because converting a float too large for an int is undefined.
        // The final count lies between 24 and 720.
        int n = want > 0.0f ? static_cast<int>(std::min(want, 1.0e6f)) : 0;
        if (n < 25) n = 24;
        n = std::min(n, 720);
        for (int i = 0; i <= n; ++i) {
            const float a = static_cast<float>(i) * 2.0f * PI / static_cast<float>(n) - PI / 2.0f;
            put(path, cx + rx * std::cos(a), cy + ry * std::sin(a));
        }
        break;
    }
    }
    return resample_path(path, spacing);
}

std::vector<float> resample_path(std::span<const float> points, float spacing) {
    // Fewer than two points make no segment, so the list is returned as it is.
    if (points.size() < 4) return {points.begin(), points.end()};
    const float step = std::max(spacing, 0.5f);
    std::vector<float> out{points[0], points[1]};
    for (std::size_t i = 2; i + 1 < points.size(); i += 2) {
        const float ax = points[i - 2], ay = points[i - 1], bx = points[i], by = points[i + 1];
        const float k = std::ceil(std::hypot(bx - ax, by - ay) / step);
        // At least one piece, so a repeated point is kept and m never divides by zero. A length of
        // 10 at step 4 gives 3 pieces of 3.33.
        const int m = std::max(k > 0.0f ? static_cast<int>(std::min(k, 1.0e7f)) : 0, 1);
        // Starts at 1 because the segment's start is already in the output; j = m lands on its
        // end.
        for (int j = 1; j <= m; ++j) {
            const float f = static_cast<float>(j) / static_cast<float>(m);
            put(out, ax + f * (bx - ax), ay + f * (by - ay));
        }
    }
    return out;
}

std::vector<float> resample_polyline(std::span<const float> points, bool close, float spacing) {
    std::vector<float> path(points.begin(), points.end());
    // Two points stay an open line even when close is set.
    if (close && path.size() >= 6) {
        path.push_back(points[0]);
        path.push_back(points[1]);
    }
    return resample_path(path, spacing);
}

} // namespace shapes
