/*
 * Builds yes-or-no tests for whether a point lies in a shape, for use in hatching and clipping.
 * The builders store the shape's values inside a lambda, so the returned test does not depend on
 * the caller's variables staying alive. Polygon shapes are combined from point_in_polygon with
 * and, or and not. Round shapes compare a distance with a radius, or scale the offset from the
 * centre by the semi-axes and compare the sum of squares with 1. Much of the geometry is written
 * in fixed lesson coordinates, so those numbers must move together with the strokes they belong
 * to.
 */
#include "lesson/region.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lesson::region {

namespace {

bool in(const Polygon& p, float x, float y) {
    return point_in_polygon(p, x, y);
}

float distance(float x, float y, Vec2 c) {
    const float dx = x - c.x, dy = y - c.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The squared distance saves a square root; callers must compare it with a squared radius.
float distance2(float x, float y, Vec2 c) {
    const float dx = x - c.x, dy = y - c.y;
    return dx * dx + dy * dy;
}

// Inside the ellipse of semi-axes a (along the turned x) and b, turned by the angle whose cosine
// and sine are given.
bool in_turned_ellipse(float x, float y, Vec2 c, float a, float b, float cos_t, float sin_t) {
    // The offset is turned back by the angle into the ellipse's own axes, then divided by the
    // semi-axes, so the outline becomes the unit circle. a and b must not be 0.
    const float dx = x - c.x, dy = y - c.y;
    const float u = (dx * cos_t + dy * sin_t) / a, v = (dy * cos_t - dx * sin_t) / b;
    return u * u + v * v < 1.0f;
}

// The finger is an ellipse whose long axis runs from base to tip, the same shape ellipse_between
// draws. Base and tip must differ, because len is a divisor. For base (420, 470) and tip (400,
// 300) the centre is (410, 385) and len is about 171.
bool in_finger(const Finger& f, float x, float y) {
    const Vec2 m{(f.base.x + f.tip.x) / 2.0f, (f.base.y + f.tip.y) / 2.0f};
    const float ax = f.tip.x - f.base.x, ay = f.tip.y - f.base.y;
    const float len = std::sqrt(ax * ax + ay * ay);
    const float ux = ax / len, uy = ay / len;
    const float dx = x - m.x, dy = y - m.y;
    const float along = (dx * ux + dy * uy) / (len / 2.0f), across = (dy * ux - dx * uy) / f.half_width;
    return along * along + across * across <= 1.0f;
}

// u and the half-width factor s of the sphere band and its shadow.
struct BandCoords {
    float u, s;
};

// u measures along the (1, 1) diagonal from q, and w along the other diagonal as a fraction of
// length. s is 1 at q and falls to 0 where w reaches 1 or -1; the max keeps the root real beyond
// that.
BandCoords band_coords(float x, float y, Vec2 q, float k, float length) {
    const float u = ((x - q.x) + (y - q.y)) * k;
    const float w = ((x - q.x) - (y - q.y)) * k / length;
    return {u, std::sqrt(std::max(0.0f, 1.0f - w * w))};
}

} // namespace

Region polygon(Polygon p) {
    return [p = std::move(p)](float x, float y) { return in(p, x, y); };
}

Region outside(Polygon p) {
    return [p = std::move(p)](float x, float y) { return !in(p, x, y); };
}

Region polygon_minus(Polygon a, Polygon b) {
    return [a = std::move(a), b = std::move(b)](float x, float y) { return in(a, x, y) && !in(b, x, y); };
}

Region in_both_minus(Polygon a, Polygon b, Polygon c) {
    return [a = std::move(a), b = std::move(b), c = std::move(c)](float x, float y) {
        return in(a, x, y) && in(b, x, y) && !in(c, x, y);
    };
}

// False only for points in a that are not in b, which is what makes it a cutting region for
// keeping strokes to that part.
Region outside_or_in(Polygon a, Polygon b) {
    return [a = std::move(a), b = std::move(b)](float x, float y) { return !in(a, x, y) || in(b, x, y); };
}

Region any_polygon(std::vector<Polygon> polygons) {
    return [ps = std::move(polygons)](float x, float y) {
        for (const Polygon& p : ps)
            if (in(p, x, y)) return true;
        return false;
    };
}

// Exclusion wins: a point in both lists is rejected. An empty in_list gives a test that is never
// true, and an empty out_list excludes nothing.
Region any_minus_any(std::vector<Polygon> in_list, std::vector<Polygon> out_list) {
    return [a = std::move(in_list), b = std::move(out_list)](float x, float y) {
        bool hit = false;
        for (const Polygon& p : a)
            if (in(p, x, y)) {
                hit = true;
                break;
            }
        if (!hit) return false;
        for (const Polygon& p : b)
            if (in(p, x, y)) return false;
        return true;
    };
}

Region above_772_or_in(Polygon p) {
    return [p = std::move(p)](float x, float y) { return y < 772.0f || in(p, x, y); };
}

// The rim of the disc itself still counts as outside it, hence the >= in this test.
Region in_out_disc_sides(Polygon p, Vec2 c, float r) {
    return [p = std::move(p), c, r](float x, float y) {
        return in(p, x, y) && distance2(x, y, c) >= r * r && (x < 270.0f || x > 770.0f);
    };
}

Region box(float x0, float y0, float x1, float y1) {
    return [=](float x, float y) { return x0 < x && x < x1 && y0 < y && y < y1; };
}

Region column160(float x0) {
    return [x0](float x, float y) { return x0 < x && x < x0 + 160.0f && 250.0f < y && y < 410.0f; };
}

// The strip is 22 wide and starts 4 to the right of x0: for x0 = 100 it covers x from 104 to 126.
Region slat(float x0) {
    return [x0](float x, float y) { return x0 + 4.0f < x && x < x0 + 26.0f && 600.0f < y && y < 860.0f; };
}

Region disc(float cx, float cy, float r) {
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r; };
}

Region any_disc(std::array<Circle, 7> circles) {
    return [circles](float x, float y) {
        for (const Circle& c : circles)
            if ((x - c.cx) * (x - c.cx) + (y - c.cy) * (y - c.cy) < c.r * c.r) return true;
        return false;
    };
}

// For r = 100 the cutting disc has radius 98 and its centre 40 up and 40 left. The centre c is
// 56.6 away from it and is cut; c + (60, 60) is 141 away and stays, so the crescent lies at the
// lower right.
Region crescent_a(Vec2 c, float r) {
    return [c, r](float x, float y) {
        return distance(x, y, c) < r && distance(x, y, {c.x - 40.0f, c.y - 40.0f}) >= 0.98f * r;
    };
}

Region crescent_b(Vec2 c, float r) {
    return [c, r](float x, float y) {
        return distance(x, y, c) < r && distance(x, y, {c.x - 70.0f, c.y - 70.0f}) >= 0.95f * r;
    };
}

// The disc is cut 3 units wider than r, which leaves a gap around it: r = 50 removes everything
// closer than 53.
Region ellipse_minus_disc(float cx, float rx, float cy, float ry, Vec2 q, float r) {
    return [=](float x, float y) {
        const float u = (x - cx) / rx, v = (y - cy) / ry;
        return u * u + v * v < 1.0f && distance2(x, y, q) >= (r + 3.0f) * (r + 3.0f);
    };
}

// Both edges shrink with s, so the band curves and closes to nothing at its ends. At w = 0.6, s is
// 0.8 and the band runs from u = 64 to 120.
Region sphere_band(Vec2 q, float k, Vec2 c, float radius, float length) {
    return [=](float x, float y) {
        if (!(distance(x, y, c) < radius)) return false;
        const BandCoords b = band_coords(x, y, q, k, length);
        return 80.0f * b.s < b.u && b.u < 150.0f * b.s;
    };
}

// Starts exactly where sphere_band stops, at 150 * s, so with the same arguments no point is in
// both. It also stays 4 units inside the ball's edge.
Region sphere_shadow(Vec2 q, float k, Vec2 c, float radius, float length) {
    return [=](float x, float y) {
        if (!(distance(x, y, c) < radius - 4.0f)) return false;
        const BandCoords b = band_coords(x, y, q, k, length);
        return b.u >= 150.0f * b.s;
    };
}

Region cylinder_stripe() {
    return [](float x, float y) {
        if (!(360.0f < x && x < 440.0f)) return false;
        const float g = (x - 300.0f) / 140.0f;
        // The lower half of an ellipse centred at x 300, with semi-axes 140 and 45, bends both
        // ends of the stripe alike. At x = 384, g is 0.6 and w is 36, so y runs from 320 to 776.
        const float w = 45.0f * std::sqrt(std::max(0.0f, 1.0f - g * g));
        return 284.0f + w < y && y < 740.0f + w;
    };
}

// along is the distance from b towards a, and side the signed distance from that edge, so swapping
// a and b moves the shadow to the other side. The points must differ, as h is a divisor. The
// shadow widens towards a: with h = 200 and along = 100, side runs from 30 to 79.
Region cast_shadow(Polygon p, Vec2 a, Vec2 b) {
    return [p = std::move(p), a, b](float x, float y) {
        const float dx = a.x - b.x, dy = a.y - b.y;
        const float h = std::sqrt(dx * dx + dy * dy);
        const float along = ((x - b.x) * dx + (y - b.y) * dy) / h;
        const float side = (dy * (x - b.x) - dx * (y - b.y)) / h;
        return 20.0f < along && along < h - 10.0f && 30.0f < side && side < 69.0f + 20.0f * along / h &&
               !in(p, x, y);
    };
}

Region eye_zone(float cy, float rx, float ry, float ex) {
    return [=](float x, float y) {
        constexpr float COS_T = 0.97589743f, SIN_T = 0.21822962f; // 12.6 degrees
        constexpr Vec2 LEFT{395.0f, 440.0f}, RIGHT{605.0f, 440.0f};
        if (!(y < 430.0f)) return false;
        const float a = rx + 22.0f, b = ry + 20.0f;
        // The second ellipse mirrors the first about x = 500, so its centre becomes 1000 - ex and
        // its tilt changes sign. A point needs to be in only one of them.
        if (!in_turned_ellipse(x, y, {ex, cy}, a, b, COS_T, SIN_T) &&
            !in_turned_ellipse(x, y, {1000.0f - ex, cy}, a, b, COS_T, -SIN_T))
            return false;
        // Leaves out a disc of radius 12 around each socket centre; 144 is 12 squared.
        if (distance2(x, y, LEFT) < 144.0f || distance2(x, y, RIGHT) < 144.0f) return false;
        return in_turned_ellipse(x, y, LEFT, 64.0f, 46.0f, 1.0f, 0.0f) ||
               in_turned_ellipse(x, y, RIGHT, 64.0f, 46.0f, 1.0f, 0.0f);
    };
}

// The angle is worked out once here, not for each tested point. With q straight left of c the
// direction is 0, so the long axis stands vertical, 75 to each side of c and 37.5 across.
Region leaf(Vec2 c, Vec2 q) {
    const float a = std::atan2(c.y - q.y, c.x - q.x) + PI / 2.0f;
    const float ca = std::cos(a), sa = std::sin(a);
    return [=](float x, float y) {
        const float u = ((x - c.x) * ca + (y - c.y) * sa) / 75.0f;
        const float v = ((y - c.y) * ca - (x - c.x) * sa) / 37.5f;
        return u * u + v * v < 1.0f;
    };
}

Region dome() {
    return [](float x, float y) {
        const float u = (x - 500.0f) / 380.0f, v = (y - 285.0f) / 145.0f;
        return u * u + v * v < 1.0f;
    };
}

// Palm and wrist are tested separately, so a point where they overlap is inside. Joined into one
// even-odd test, the overlap would cancel out.
Region hand(HandShape h) {
    return [h](float x, float y) {
        if (point_in_polygon(h.palm, x, y) || point_in_polygon(h.wrist, x, y)) return true;
        for (const Finger& f : h.fingers)
            if (in_finger(f, x, y)) return true;
        return false;
    };
}

} // namespace lesson::region
