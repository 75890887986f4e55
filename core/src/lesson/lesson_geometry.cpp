// The basic shapes and index generators the lessons are built from.
#include <algorithm>
#include <cmath>

#include "geom.h"
#include "lesson/lesson.h"

namespace lesson {

namespace {

// A full ellipse takes steps of 5 degrees; arc uses the same count as its density, so partial
// curves look as smooth as whole ones.
constexpr uint32_t ELLIPSE_SEGMENTS = 72;
constexpr uint32_t BEZIER_SEGMENTS = 24;
constexpr uint32_t MIN_ARC_SEGMENTS = 6;

} // namespace

Stroke polyline(std::span<const Vec2> points) {
    return Stroke(points.begin(), points.end());
}

// Needs at least one point, because the first is read again to close the outline.
Stroke closed(std::span<const Vec2> points) {
    Stroke s(points.begin(), points.end());
    s.push_back(points.front());
    return s;
}

Stroke ellipse(float cx, float cy, float rx, float ry, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Stroke out;
    out.reserve(ELLIPSE_SEGMENTS + 1);
    // The end is included, so there are 73 points and the last falls back on the first, up to
    // rounding. The outline closes without an extra push_back.
    for (uint32_t i = 0; i <= ELLIPSE_SEGMENTS; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(ELLIPSE_SEGMENTS) * TAU;
        const float ct = std::cos(t), st = std::sin(t);
        out.push_back({cx + rx * ct * c - ry * st * s, cy + rx * ct * s + ry * st * c});
    }
    return out;
}

Stroke circle(float cx, float cy, float r) {
    return ellipse(cx, cy, r, r, 0.0f);
}

// The two points are the ends of the rx axis. From (0, 0) to (6, 8), rx is 5 and the centre is (3,
// 4). atan2 also copes with a vertical axis, where dx is 0.
Stroke ellipse_between(Vec2 a, Vec2 b, float ry) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float rx = std::sqrt(dx * dx + dy * dy) / 2.0f;
    return ellipse((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, rx, ry, std::atan2(dy, dx));
}

Stroke arc(float cx, float cy, float rx, float ry, float a0, float a1) {
    // A sweep of 1 radian gives 72 / 6.283 = 11.46, rounded up to 12 segments. A sweep of 0.3
    // gives 4, which the minimum raises to 6.
    const float turns = std::ceil(std::fabs(a1 - a0) / TAU * static_cast<float>(ELLIPSE_SEGMENTS));
    return arc(cx, cy, rx, ry, a0, a1, std::max(geom::sat_cast<uint32_t>(turns), MIN_ARC_SEGMENTS));
}

// segments must be at least 1, since it is the divisor. Points run from a0 to a1, so an a1 below
// a0 draws the curve the other way round.
Stroke arc(float cx, float cy, float rx, float ry, float a0, float a1, uint32_t segments) {
    Stroke out;
    out.reserve(segments + 1);
    for (uint32_t i = 0; i <= segments; ++i) {
        const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(segments);
        out.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return out;
}

// The four weights add up to 1; t = 0 gives p0 and t = 1 gives p3. At t = 0.5 they are 1/8, 3/8,
// 3/8 and 1/8.
Vec2 bezier_point(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
    const float u = 1.0f - t;
    const float b0 = u * u * u, b1 = 3.0f * u * u * t, b2 = 3.0f * u * t * t, b3 = t * t * t;
    return {b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x, b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y};
}

Stroke bezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3) {
    Stroke out;
    out.reserve(BEZIER_SEGMENTS + 1);
    for (uint32_t i = 0; i <= BEZIER_SEGMENTS; ++i)
        out.push_back(
            bezier_point(p0, p1, p2, p3, static_cast<float>(i) / static_cast<float>(BEZIER_SEGMENTS)));
    return out;
}

// Petals sit 60 degrees apart, so k from 0 to 5 fills the ring. k = 0 is centred at (500, 145),
// and turning by the same angle points the long axis away from the middle.
Stroke petal_ring(int32_t k) {
    const float a = static_cast<float>(k) / 6.0f * TAU - PI / 2.0f;
    return ellipse(500.0f + 115.0f * std::cos(a), 260.0f + 115.0f * std::sin(a), 62.0f, 42.0f, a);
}

Stroke nested_arcs(int32_t k) {
    const float kf = static_cast<float>(k);
    return arc(480.0f, 450.0f, 180.0f + 7.0f * kf, 205.0f + 3.0f * kf, 0.1f, 2.1991148f, 25);
}

// Both ends follow slanted edges, with slopes 59/101 and 58/101. For k = 0, x is 217 and the line
// runs from about y 227.7 to 795.5.
Stroke plane_verticals(int32_t k) {
    const float x = 217.0f + 20.0f * static_cast<float>(k);
    return {{x, (x - 197.0f) * 59.0f / 101.0f + 216.0f}, {x, (x - 197.0f) * 58.0f / 101.0f + 784.0f}};
}

Stroke whirl_square(int32_t k) {
    const float kf = static_cast<float>(k);
    // Half the side, shrinking by 14 percent per square: 380, 326.8, then about 281.
    const float s = 380.0f * std::pow(0.86f, kf);
    const float angle = kf * 0.12217305f; // 7 degrees per square
    const float c = std::cos(angle), sn = std::sin(angle);
    const Vec2 corners[4] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
    Stroke out;
    out.reserve(5);
    for (const Vec2& p : corners)
        out.push_back({p.x * c - p.y * sn + 500.0f, p.x * sn + p.y * c + 500.0f});
    // The first corner is repeated so that the fourth side is drawn.
    out.push_back(out.front());
    return out;
}

} // namespace lesson
