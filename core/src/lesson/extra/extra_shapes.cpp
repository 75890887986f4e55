// Splines, waves, recurring figures and the rows of like strokes of the extra lessons.
#include <algorithm>
#include <cmath>

#include "geom.h"
#include "lesson/extra/extra.h"

namespace lesson::extra {

namespace {

// Points produced per span between two control points. The reserve calls of both spline functions
// count on the same number.
constexpr uint32_t SPAN_SAMPLES = 10;

// The vector must not have zero length, because both parts are divided by it. Callers that take
// the difference of two neighbouring points therefore need those points to differ.
Vec2 unit(Vec2 d) {
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    return {d.x / len, d.y / len};
}

// The Catmull-Rom span from p1 to p2 at t.
Vec2 catmull_rom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
    // At t = 0 only b is left and at t = 1 only c, so the curve passes through its control points.
    // The slope at b is half of c minus a, which the neighbouring span shares, so spans join
    // without a kink.
    auto axis = [t](float a, float b, float c, float d) {
        return 0.5f * (2.0f * b + (c - a) * t + (2.0f * a - 5.0f * b + 4.0f * c - d) * t * t +
                       (-a + 3.0f * b - 3.0f * c + d) * t * t * t);
    };
    return {axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y)};
}

// The end point p2 is left out on purpose: t runs 0, 0.1 up to 0.9. The next span starts with p2,
// so no point appears twice, and the caller adds the very last one itself.
void add_span(Stroke& out, Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3) {
    for (uint32_t j = 0; j < SPAN_SAMPLES; ++j)
        out.push_back(catmull_rom(p0, p1, p2, p3, static_cast<float>(j) / static_cast<float>(SPAN_SAMPLES)));
}

Stroke two_points(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y1}};
}

} // namespace

// The first corner is repeated as the fifth point, so the stroke closes without help from the
// caller.
Stroke rect(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// Needs at least one point, because the first output point is copied to the end to close the
// curve. Four control points give 41 points.
Stroke smooth_closed(std::span<const Vec2> p) {
    const std::size_t n = p.size();
    Stroke out;
    out.reserve(SPAN_SAMPLES * n + 1);
    // Neighbours wrap round the list. Adding n before subtracting 1 keeps the unsigned index from
    // wrapping below zero when i is 0.
    for (std::size_t i = 0; i < n; ++i)
        add_span(out, p[(i + n - 1) % n], p[i], p[(i + 1) % n], p[(i + 2) % n]);
    out.push_back(out.front());
    return out;
}

// Needs at least one point. A single point comes back unchanged, and four points give 31.
Stroke smooth_open(std::span<const Vec2> p) {
    const std::size_t n = p.size();
    Stroke out;
    out.reserve(SPAN_SAMPLES * (n - 1) + 1);
    // The ends have no outer neighbour, so the first and last points stand in for their own. That
    // keeps the curve starting and ending exactly on them.
    for (std::size_t i = 0; i + 1 < n; ++i)
        add_span(out, p[i == 0 ? 0 : i - 1], p[i], p[i + 1], p[std::min(i + 2, n - 1)]);
    out.push_back(p[n - 1]);
    return out;
}

// The order of the points is kept, so a mirrored outline runs round the other way. To continue a
// left half into its mirrored right half, one of them has to be reversed first.
Stroke mirror_x(std::span<const Vec2> stroke, float x) {
    Stroke out;
    out.reserve(stroke.size());
    for (const Vec2& p : stroke)
        out.push_back({2.0f * x - p.x, p.y});
    return out;
}

// Parts are put end to end as they are. A point shared by two parts appears twice, and a gap
// between them becomes a straight piece of the stroke.
Stroke joined(std::initializer_list<Stroke> parts) {
    Stroke out;
    for (const Stroke& s : parts)
        out.insert(out.end(), s.begin(), s.end());
    return out;
}

Stroke reversed(std::span<const Vec2> stroke) {
    return Stroke(stroke.rbegin(), stroke.rend());
}

// x1 must lie to the right of x0, so that n is at least 1 and the division below holds. Samples
// are at most 6 units apart: from 540 to 860 is 320 units, which gives 54 steps and 55 points. The
// sine is subtracted because y grows downwards, so with a positive amplitude the wave first rises.
Stroke wave(float x0, float x1, float y, float amplitude, float wavelength) {
    const uint32_t n = geom::sat_cast<uint32_t>(std::ceil((x1 - x0) / 6.0f));
    Stroke out;
    out.reserve(n + 1);
    for (uint32_t i = 0; i <= n; ++i) {
        const float px = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(n);
        out.push_back({px, y - amplitude * std::sin(TAU * (px - x0) / wavelength)});
    }
    return out;
}

// Adds a circling motion to a steady move of 590 units to the right, with 36 steps per turn. Real
// loops need the backward swing to beat the forward speed, 590 / (turns * TAU) < 45, which holds
// from 3 turns up. The line then runs back along the bottom of the loop. The number of turns must
// not be 0, since span is a divisor.
Stroke loop_line(uint32_t turns) {
    const uint32_t n = 36 * turns;
    const float span = static_cast<float>(turns) * TAU;
    Stroke out;
    out.reserve(n + 1);
    for (uint32_t i = 0; i <= n; ++i) {
        const float g = static_cast<float>(i) / 36.0f * TAU;
        out.push_back({205.0f + 590.0f * g / span - 45.0f * std::cos(g), 830.0f - 55.0f * std::sin(g)});
    }
    return out;
}

// The 126 steps at 36 to a turn make three and a half turns, while the radius grows evenly from 8
// to 140. The line starts at 308, 760 and ends on the left at 160, 760.
Stroke spiral() {
    Stroke out;
    out.reserve(127);
    for (uint32_t i = 0; i <= 126; ++i) {
        const float fi = static_cast<float>(i);
        const float r = 8.0f + 132.0f * fi / 126.0f, a = fi / 36.0f * TAU;
        out.push_back({300.0f + r * std::cos(a), 760.0f + r * std::sin(a)});
    }
    return out;
}

// Offsets are fractions of the height s, measured up from the ground at y 900. With s = 400 the
// top is at 500 and the lowest branches reach 128 to either side at y 860. The trunk is left open
// at the top, where the crown's lower edge already closes it.
std::vector<Stroke> fir_tree(float x, float s) {
    auto at = [x, s](float dx, float dy) { return Vec2{x + dx * s, 900.0f - dy * s}; };
    Stroke crown{at(0, 1),          at(-0.17f, 0.62f), at(-0.07f, 0.62f), at(-0.25f, 0.32f),
                 at(-0.11f, 0.32f), at(-0.32f, 0.1f),  at(0.32f, 0.1f),   at(0.11f, 0.32f),
                 at(0.25f, 0.32f),  at(0.07f, 0.62f),  at(0.17f, 0.62f),  at(0, 1)};
    Stroke trunk{at(-0.04f, 0.1f), {x - 0.04f * s, 900.0f}, {x + 0.04f * s, 900.0f}, at(0.04f, 0.1f)};
    return {std::move(crown), std::move(trunk)};
}

// Finds where the level line at depth below the top a cuts the slopes to l and r, then zigzags
// between those two points. With a at 500, 300, l at 300, 700 and depth 100, the left end is 500 -
// 200 * 100 / 400 = 450. Neither foot may be level with the top, as the height difference is a
// divisor.
Stroke snow_line(Vec2 l, Vec2 a, Vec2 r, float depth) {
    const float y = a.y + depth;
    const float xl = a.x + (l.x - a.x) * depth / (l.y - a.y);
    const float xr = a.x + (r.x - a.x) * depth / (r.y - a.y);
    const float d = xr - xl;
    return {{xl, y},
            {xl + d / 5.0f, y + 22.0f},
            {xl + 2.0f * d / 5.0f, y - 4.0f},
            {xl + 3.0f * d / 5.0f, y + 22.0f},
            {xl + 4.0f * d / 5.0f, y - 4.0f},
            {xr, y}};
}

std::vector<Stroke> figure(float x) {
    std::vector<Stroke> out;
    out.reserve(11);
    out.push_back(circle(x, 235, 95));
    out.push_back({{x - 45, 340},
                   {x + 45, 340},
                   {x + 70, 375},
                   {x + 62, 525},
                   {x - 62, 525},
                   {x - 70, 375},
                   {x - 45, 340}});
    out.push_back({{x - 62, 525},
                   {x + 62, 525},
                   {x + 62, 590},
                   {x + 50, 840},
                   {x + 10, 840},
                   {x, 620},
                   {x - 10, 840},
                   {x - 50, 840},
                   {x - 62, 590},
                   {x - 62, 525}});
    out.push_back(ellipse(x - 30, 852, 34, 13, 0));
    out.push_back(ellipse(x + 30, 852, 34, 13, 0));
    out.push_back(two_points(x - 70, 375, x - 92, 500));
    out.push_back(two_points(x - 52, 400, x - 70, 500));
    out.push_back(circle(x - 82, 516, 16));
    // Entries 5 to 7 are the two arm lines and the hand on the left, and their mirror images
    // complete the eleven strokes. A stroke inserted before them would shift these indices.
    for (std::size_t i = 5; i < 8; ++i)
        out.push_back(mirror_x(out[i], x));
    return out;
}

// The diagonals go only r / 2 along each axis, so they reach about 0.71 of the upright and level
// rays.
std::vector<Stroke> sparkle(float x, float y, float r) {
    const float h = r / 2.0f;
    return {two_points(x, y - r, x, y + r), two_points(x - r, y, x + r, y),
            two_points(x - h, y - h, x + h, y + h), two_points(x - h, y + h, x + h, y - h)};
}

// The outline has twelve corners and does not return to the first one, so the left side stays open
// unless the caller closes it.
Stroke letter_e(float x) {
    static constexpr Vec2 OUTLINE[12] = {{0, 380},  {120, 380}, {120, 416}, {36, 416},
                                         {36, 482}, {100, 482}, {100, 518}, {36, 518},
                                         {36, 584}, {120, 584}, {120, 620}, {0, 620}};
    Stroke out;
    out.reserve(12);
    for (const Vec2& p : OUTLINE)
        out.push_back({p.x + x, p.y});
    return out;
}

// The lock follows an S-shaped centre line, and its strokes are copies of that line shifted
// sideways. The first is the outline. The other three are inner strands that stop at 85, 75 and 95
// percent of the length.
std::vector<Stroke> hair_lock(float x, float swing, float half_width) {
    const Vec2 p0{x, 520}, p1{x + swing, 640}, p2{x - swing, 760}, p3{x + 0.6f * swing, 880};
    auto centre = [&](float t) { return bezier_point(p0, p1, p2, p3, t); };
    // Here k sets the side and the share of the width, and len says how much of the curve is
    // followed. It must not exceed 1, or the power below would get a negative base. The width
    // shrinks towards the tip: halfway along, a half width of 40 has become about 23.
    auto side = [&](float len, float k) {
        Stroke s;
        s.reserve(31);
        for (uint32_t i = 0; i <= 30; ++i) {
            const float t = static_cast<float>(i) / 30.0f * len;
            const float t2 = std::min(t + 0.01f, 1.0f);
            const Vec2 b = centre(t), d = centre(t2) - b;
            // At the tip t2 is capped at 1, so d is zero. The lower limit prevents a division by
            // zero, and as the width is zero there too, the point lands exactly on the tip.
            const float len_d = std::max(std::sqrt(d.x * d.x + d.y * d.y), 0.001f);
            const float w = std::pow(1.0f - t, 0.8f);
            s.push_back({b.x + -d.y / len_d * w * half_width * k, b.y + d.x / len_d * w * half_width * k});
        }
        return s;
    };
    Stroke outline = side(1.0f, 1.0f);
    const Stroke back = side(1.0f, -1.0f);
    // The second side is added backwards, so the outline runs down one side and up the other
    // instead of jumping back to the root.
    outline.insert(outline.end(), back.rbegin(), back.rend());
    return {std::move(outline), side(0.85f, 0.45f), side(0.75f, -0.4f), side(0.95f, 0.0f)};
}

std::vector<Stroke> wall_openings(float x, float top) {
    // Draws points towards the vanishing point at 500, 400. Depth 1 leaves a point where it is and
    // depth 2 halves its distance: x 100 and height 860 become 300 and 630.
    auto project = [x](float py, float z) {
        return Vec2{500.0f + (x - 500.0f) / z, 400.0f + (py - 400.0f) / z};
    };
    auto quad = [&](float ha, float hb, float z1, float z2) {
        return Stroke{project(ha, z1), project(ha, z2), project(hb, z2), project(hb, z1), project(ha, z1)};
    };
    const float g = 860.0f - top;
    static constexpr float DEPTHS[4][2] = {{1.12f, 1.38f}, {1.6f, 1.8f}, {2.1f, 2.3f}, {2.7f, 2.9f}};
    std::vector<Stroke> out;
    out.reserve(9);
    for (const auto& z : DEPTHS) {
        out.push_back(quad(top + 0.10f * g, top + 0.27f * g, z[0], z[1]));
        out.push_back(quad(top + 0.40f * g, top + 0.57f * g, z[0], z[1]));
    }
    // The door overlaps the second pair of windows in depth, but it starts at 0.72 of the wall
    // height, below their lower edge at 0.57.
    out.push_back(quad(top + 0.72f * g, 860.0f, 1.45f, 1.75f));
    return out;
}

// Each circle is sampled, samples inside another circle are hidden, and the visible runs that
// remain become strokes. With flat set the cloud is also cut off at y, and at least one circle
// must cross that level, because the base line takes its ends from those crossings.
std::vector<Stroke> cloud_outline(std::span<const Circle> circles, bool flat, float y) {
    constexpr uint32_t SAMPLES = 144;
    float minx = 3.4e38f, maxx = -3.4e38f;
    if (flat)
        for (const Circle& c : circles) {
            const float dy = y - c.cy;
            // A circle that misses or just touches the base level adds no width, and skipping it
            // keeps the square root positive.
            if (dy * dy >= c.r * c.r) continue;
            const float q = std::sqrt(c.r * c.r - dy * dy);
            minx = std::min(minx, c.cx - q);
            maxx = std::max(maxx, c.cx + q);
        }
    std::vector<Stroke> out;
    for (std::size_t ci = 0; ci < circles.size(); ++ci) {
        const Circle& c = circles[ci];
        std::vector<Vec2> samples(SAMPLES);
        std::vector<bool> hidden(SAMPLES, false);
        for (uint32_t m = 0; m < SAMPLES; ++m) {
            const float a = static_cast<float>(m) / static_cast<float>(SAMPLES) * TAU;
            const Vec2 s{c.cx + c.r * std::cos(a), c.cy + c.r * std::sin(a)};
            samples[m] = s;
            bool h = false;
            for (std::size_t oi = 0; oi < circles.size() && !h; ++oi) {
                if (oi == ci) continue;
                const Circle& o = circles[oi];
                const float dx = s.x - o.cx, dy = s.y - o.cy;
                // The other circle is taken half a unit smaller, so samples right at a crossing
                // stay visible and neighbouring arcs meet. It also means that two identical
                // circles do not hide each other.
                h = dx * dx + dy * dy < (o.r - 0.5f) * (o.r - 0.5f);
            }
            // Besides the part below the base, this hides arcs in the 45 units above it that lie
            // between the ends of the base line. Only the outer flanks come down to the base,
            // without stray bits in between.
            if (flat && !h) h = s.y > y || (y - 45.0f < s.y && minx + 1.0f < s.x && s.x < maxx - 1.0f);
            hidden[m] = h;
        }
        const auto first_hidden = std::find(hidden.begin(), hidden.end(), true);
        // Starting on a hidden sample keeps a visible arc from being split where the angle passes
        // zero.
        const uint32_t start =
            first_hidden == hidden.end() ? 0 : static_cast<uint32_t>(first_hidden - hidden.begin());
        Stroke run;
        // The loop visits the starting sample twice. If it is hidden, the second visit stores the
        // last run; if nothing is hidden, it closes the full circle with 145 points.
        for (uint32_t j = 0; j <= SAMPLES; ++j) {
            const uint32_t m = (start + j) % SAMPLES;
            if (!hidden[m]) {
                run.push_back(samples[m]);
                continue;
            }
            // A single visible sample makes no line and is dropped. The clear that follows makes
            // the moved-from vector ready for the next run.
            if (run.size() >= 2) out.push_back(std::move(run));
            run.clear();
        }
        if (run.size() >= 2) out.push_back(std::move(run));
    }
    if (flat) out.push_back({{minx, y}, {maxx, y}});
    return out;
}

// Extends a line from each point, away from cx, 470, until it leaves the half ellipse that stands
// on the level limit. Points at y 520 or lower on the page within 10 units of skip_x are left out.
// A point that starts outside gives a stroke with two equal ends.
std::vector<Stroke> rays(std::span<const Vec2> points, float skip_x, float cx, float rx, float limit,
                         float ry) {
    auto inside = [=](Vec2 q) {
        const float u = (q.x - cx) / rx, v = (q.y - limit) / ry;
        return !(q.y > limit) && !(u * u + v * v > 1.0f);
    };
    std::vector<Stroke> out;
    for (const Vec2& p : points) {
        if (p.y >= 520.0f && std::fabs(p.x - skip_x) <= 10.0f) continue;
        const Vec2 dir = unit(p - Vec2{cx, 470.0f});
        Vec2 last = p;
        if (inside(p))
            for (int32_t k = 2; k <= 398; k += 2) {
                const Vec2 q = p + (dir * static_cast<float>(k));
                if (!inside(q)) break;
                last = q;
            }
        out.push_back({p, last});
    }
    return out;
}

// Lashes stand at right angles to the lid and bend along its direction. The point after each
// chosen one is read as well, so the highest index used needs a successor. Size depends on the
// index: 0.6 at 12 and full at 24.
std::vector<Stroke> lashes_a(std::span<const Vec2> lid, int32_t first, int32_t step, int32_t count) {
    std::vector<Stroke> out;
    for (int32_t j = 0; j < count; ++j) {
        const int32_t n = first + j * step;
        const Vec2 e = lid[n], f = unit(lid[n + 1] - lid[n]), v{f.y, -f.x};
        const float g = 0.6f + 0.4f * static_cast<float>(n - 12) / 12.0f;
        out.push_back(bezier(e, e + (v * (15.0f * g)), e + (((v * 30) + (f * 12)) * g),
                             e + (((v * 42) + (f * 28)) * g)));
    }
    return out;
}

// Here last is included, and lid[last + 1] must exist too. The scale goes from 0.7 at index 8 to
// 1.0 at index 16.
std::vector<Stroke> lashes_b(std::span<const Vec2> lid, int32_t first, int32_t last) {
    std::vector<Stroke> out;
    for (int32_t i = first; i <= last; ++i) {
        const Vec2 e = lid[i], f = unit(lid[i + 1] - lid[i]), v{f.y, -f.x};
        const float g = 0.7f + 0.0375f * static_cast<float>(i - 8);
        out.push_back(bezier(e, e + (v * (20.0f * g)), e + (((v * 40) + (f * 15)) * g),
                             e + (((v * 52) + (f * 38)) * g)));
    }
    return out;
}

// The width stays the same while the height follows the viewing angle. At y 170, eye level, the
// circle is a flat line; at 770 the angle is 45 degrees and the upright radius about 78.
Stroke perspective_circle(float y) {
    return ellipse(300.0f, y, 110.0f, 110.0f * std::sin(std::atan((y - 170.0f) / 600.0f)), 0.0f);
}

std::vector<Stroke> leaf_arcs(std::span<const Vec2> centres) {
    std::vector<Stroke> out;
    out.reserve(centres.size());
    for (const Vec2& c : centres)
        out.push_back(arc(c.x, c.y, 26.0f, 18.0f, 0.3f, 2.8415927f, 30));
    return out;
}

Stroke slant_lines(int32_t k) {
    const float d = 45.0f * static_cast<float>(k);
    return two_points(520.0f + d, 640.0f, 630.0f + d, 400.0f);
}

Stroke rainbow_arcs(int32_t k) {
    const float r = 80.0f + 55.0f * static_cast<float>(k);
    return arc(290.0f, 890.0f, r, r, PI, 2.0f * PI, 36);
}

// Runs from 30 percent of the way down the cone to its base, so the lines point to the tip at 700,
// 230 without crowding there. These constants repeat the cone drawn in the shading lesson. The
// lower limit of zero covers a k of 7 or more, where c lies beyond the base radius of 150.
Stroke cone_lines(int32_t k) {
    const float c = 765.0f + 14.0f * static_cast<float>(k);
    const float g = (c - 700.0f) / 150.0f;
    const float d = 740.0f + 48.0f * std::sqrt(std::max(0.0f, 1.0f - g * g));
    return two_points(700.0f + 0.3f * (c - 700.0f), 230.0f + 0.3f * (d - 230.0f), c, d);
}

Stroke circle_row(int32_t k) {
    return circle(170.0f + 165.0f * static_cast<float>(k), 170.0f, 60.0f);
}

Stroke ladder_lines(Vec2 p, Vec2 q, int32_t k) {
    const float s = 80.0f * static_cast<float>(k) / 6.0f;
    return two_points(p.x + 12.0f, p.y + s - 4.0f, q.x - 4.0f, q.y + s);
}

Stroke stems(int32_t k) {
    const float x = 120.0f + 76.0f * static_cast<float>(k);
    return bezier({x, 575}, {x + 8, 680}, {x - 8, 780}, {x + 4, 870});
}

// Both ends move in by 40 per row, so k must stay below 10 to leave the wave a positive width.
Stroke wave_stack(int32_t k) {
    const float d = static_cast<float>(k);
    return wave(120.0f + 40.0f * d, 880.0f - 40.0f * d, 790.0f + 50.0f * d, 14.0f, 95.0f);
}

Stroke wave_rows(int32_t k) {
    return wave(540.0f, 860.0f, 760.0f + 60.0f * static_cast<float>(k), 20.0f, 107.0f);
}

// For k from 0 to 6 the angle goes from PI + 0.25 to 2 PI - 0.25, a fan over the upper half. At k
// = 3 the ray points straight up, from y 375 to 315.
Stroke sun_rays(int32_t k) {
    const float a = 3.3915927f + static_cast<float>(k) * 2.6415927f / 6.0f;
    const float c = std::cos(a), s = std::sin(a);
    return two_points(500.0f + 185.0f * c, 560.0f + 185.0f * s, 500.0f + 245.0f * c, 560.0f + 245.0f * s);
}

// The power below 1 makes the lines crowd towards the right: the first gap is about 137 units, the
// last about 25. k runs from 0 to 19 to fill 100 to 900, and must not be negative.
Stroke gradient_lines(int32_t k) {
    const float x = 100.0f + 800.0f * std::pow(static_cast<float>(k) / 19.0f, 0.6f);
    return two_points(x, 560.0f, x, 720.0f);
}

// The remainders give an uneven but repeatable pattern. For k = 1 the dash goes from 497 to 640,
// and for k = 2 from 434 to 540.
Stroke scribble_dashes(int32_t k) {
    const float y = 680.0f + 24.0f * static_cast<float>(k);
    const float a = static_cast<float>((137 * k) % 200), b = static_cast<float>((53 * k) % 90);
    return two_points(a + 360.0f, y, a + b + 450.0f, y);
}

Stroke grass_blades(int32_t k) {
    const float b = k % 2 == 0 ? 25.0f : -15.0f;
    const float d = 570.0f + 30.0f * static_cast<float>(k);
    const float f = 130.0f + 60.0f * (0.5f + 0.5f * std::sin(1.7f * static_cast<float>(k)));
    return bezier({d, 890}, {d, 890.0f - 0.4f * f}, {d + 0.5f * b, 890.0f - 0.8f * f}, {d + b, 890.0f - f});
}

Stroke grass_tufts(int32_t k) {
    const float x = 200.0f + 85.0f * static_cast<float>(k);
    return {{x - 12, 870}, {x - 4, 846}, {x, 870}, {x + 8, 842}, {x + 14, 870}};
}

Stroke square_row(int32_t k) {
    const float d = 210.0f * static_cast<float>(k);
    return rect(100.0f + d, 230.0f, 270.0f + d, 400.0f);
}

// With c at 0.7071 this is half an ellipse with half axes 80 and b, turned 45 degrees. Steps 0 to
// 48 go from the upper right, bulging to the lower right, to the lower left; a smaller range gives
// part of the curve.
Stroke diagonal_half_ellipse(float b, Vec2 centre, float c, int32_t first, int32_t last) {
    Stroke out;
    for (int32_t i = first; i <= last; ++i) {
        const float t = static_cast<float>(i) / 48.0f * PI;
        const float st = std::sin(t), ct = std::cos(t);
        out.push_back({centre.x + c * (80.0f * st + b * ct), centre.y + c * (80.0f * st - b * ct)});
    }
    return out;
}

// Both ends are included, so 0 to 6 gives seven points and closes the hexagon, while a shorter
// range leaves sides out.
Stroke hexagon_points(float cx, int32_t first, int32_t last) {
    Stroke out;
    for (int32_t i = first; i <= last; ++i) {
        const float a = static_cast<float>(i) / 6.0f * TAU;
        out.push_back({cx + 75.0f * std::cos(a), 470.0f + 65.0f * std::sin(a)});
    }
    return out;
}

} // namespace lesson::extra
