/*
 * Recognises a drawn stroke as a line, polygon, ellipse or arc, and turns such a shape back into
 * points. fit_shape measures the stroke and sends it to fit_closed or fit_open, depending on how
 * near its ends come to each other. Both take corner candidates from simplify and let fit_polygon
 * judge them before they try a curve. Tolerances scale with the stroke's size, and a larger p
 * widens several of them. Many tests are written as a negated comparison so that a NaN takes the
 * rejecting branch. No state is kept between calls.
 */
#include "shape.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "geom.h"

namespace {

constexpr float PI = 3.1415927f;
constexpr float TWO_PI = 6.2831855f;

float dist(Vec2 a, Vec2 b) {
    return length(a - b);
}

float path_length(std::span<const Vec2> pts) {
    float total = 0.0f;
    for (std::size_t i = 1; i < pts.size(); ++i)
        total += dist(pts[i - 1], pts[i]);
    return total;
}

// A point count from a float segment count; the caller has already bounded it.
uint32_t whole(float v) {
    return geom::sat_cast<uint32_t>(v);
}

struct Circle {
    Vec2 center;
    float radius;
};

// The circle through three points; none when they are (nearly) collinear.
std::optional<Circle> circle_through(Vec2 p1, Vec2 p2, Vec2 p3) {
    // Four times the signed area of the triangle, so it goes to zero as the points line up. For
    // (0,0), (1,0), (0,1) it is 2, and the centre below comes out as (0.5, 0.5).
    const float d = 2.0f * (p1.x * (p2.y - p3.y) + p2.x * (p3.y - p1.y) + p3.x * (p1.y - p2.y));
    // Negated so that a NaN determinant also gives no circle.
    if (!(std::fabs(d) >= 0.001f)) return std::nullopt;
    const float q1 = p1.x * p1.x + p1.y * p1.y;
    const float q2 = p2.x * p2.x + p2.y * p2.y;
    const float q3 = p3.x * p3.x + p3.y * p3.y;
    const Vec2 c{(q1 * (p2.y - p3.y) + q2 * (p3.y - p1.y) + q3 * (p1.y - p2.y)) / d,
                 (q1 * (p3.x - p2.x) + q2 * (p1.x - p3.x) + q3 * (p2.x - p1.x)) / d};
    return Circle{c, dist(p1, c)};
}

float distance_to_segment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = dot(ab, ab);
    // An edge this short has no usable direction, and dividing by len2 would blow up, so it counts
    // as the point a.
    if (len2 < 1e-6f) return dist(p, a);
    // Clamping t to 0..1 makes points beyond an end measure to that end and not to the endless
    // line.
    const float t = std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f);
    return dist(p, a + (ab * t));
}

// Edges of a polygon as corner index pairs: closed polygons return to their first corner.
std::vector<std::pair<std::size_t, std::size_t>> polygon_edges(std::size_t k, bool closed) {
    std::vector<std::pair<std::size_t, std::size_t>> edges;
    if (k < 2) return edges;
    for (std::size_t i = 0; i + 1 < k; ++i)
        edges.emplace_back(i, i + 1);
    // With two corners and closed set, this gives the same edge in both directions.
    if (closed) edges.emplace_back(k - 1, 0);
    return edges;
}

// Divides a to b into equal steps no longer than s. Length 10 with s = 4 gives ceil(2.5) = 3
// points at 0, 1/3 and 2/3 of the way. The end is added only on request, so that chained polygon
// edges do not emit a shared corner twice.
void append_segment(std::vector<Vec2>& out, Vec2 a, Vec2 b, float s, bool with_end) {
    const float len = dist(a, b);
    // At least one step keeps the division by n valid and still emits a when both ends coincide. A
    // length that is not finite also gets a single step.
    const uint32_t n = std::isfinite(len) ? std::max(whole(std::ceil(len / s)), 1u) : 1u;
    const Vec2 ab = b - a;
    for (uint32_t i = 0; i < n; ++i)
        out.push_back(a + (ab * (static_cast<float>(i) / static_cast<float>(n))));
    if (with_end) out.push_back(a + (ab * 1.0f));
}

// Tries a triangle or quadrilateral first, then an ellipse whose axes come from the spread of the
// points about their mean. The polygon must go first: a squarish stroke could also pass the looser
// ellipse test.
FittedShape fit_closed(std::span<const Vec2> points, float p, float size) {
    std::vector<Vec2> corners = shape::simplify(points, 0.08f * size);
    // The stroke rarely ends exactly where it began. A last corner within a fifth of the size from
    // the first is the same corner drawn twice, and keeping it would add a tiny closing edge.
    if (corners.size() >= 2 && dist(corners.back(), corners.front()) <= 0.2f * size) corners.pop_back();
    if (corners.size() == 3 || corners.size() == 4) {
        FittedShape poly = shape::fit_polygon(points, corners, true, size);
        if (poly.kind != FittedShape::Kind::None) return poly;
    }

    const float n = static_cast<float>(points.size());
    Vec2 sum{};
    for (Vec2 q : points)
        sum = sum + q;
    const Vec2 c{sum.x / n, sum.y / n};
    float sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
    for (Vec2 q : points) {
        const float dx = q.x - c.x, dy = q.y - c.y;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    // Direction of greatest spread. For points spread along x = y, sxx equals syy and sxy is
    // positive, so atan2 gives pi/2 and theta is pi/4.
    const float theta = 0.5f * std::atan2(2.0f * sxy, sxx - syy);
    const float ct = std::cos(theta), st = std::sin(theta);

    std::vector<Vec2> local;
    local.reserve(points.size());
    float sum_u = 0.0f, sum_v = 0.0f, max_u = 0.0f, max_v = 0.0f;
    for (Vec2 q : points) {
        const float dx = q.x - c.x, dy = q.y - c.y;
        // Rotates by -theta, so that u and v run along the ellipse's own axes.
        const Vec2 uv{ct * dx + st * dy, -st * dx + ct * dy};
        local.push_back(uv);
        sum_u += std::fabs(uv.x);
        sum_v += std::fabs(uv.y);
        max_u = std::max(max_u, std::fabs(uv.x));
        max_v = std::max(max_v, std::fabs(uv.y));
    }
    // Mean |u| is 2/pi of the radius on an evenly drawn ellipse; average that estimate with
    // the extreme value.
    float rx = 0.5f * (sum_u / n) * (PI / 2.0f) + 0.5f * max_u;
    // On an evenly drawn circle of radius 100 the mean |v| is about 63.7; times pi/2 that is 100,
    // and averaging it with the extreme of 100 keeps 100.
    float ry = 0.5f * (sum_v / n) * (PI / 2.0f) + 0.5f * max_v;
    // Radii of 2 or less, or NaN, fit nothing. This also keeps the divisions below away from zero.
    if (!(rx > 2.0f) || !(ry > 2.0f)) return {};

    float err = 0.0f;
    for (Vec2 uv : local) {
        const float a = uv.x / rx, b = uv.y / ry;
        // The root is 1 on the outline, so the error is a fraction of the radius and does not
        // depend on the drawing's size.
        err += std::fabs(std::sqrt(a * a + b * b) - 1.0f);
    }
    if (!(err / n <= 0.22f * p)) return {};
    // Nearly equal radii become a circle: 100 and 90 differ by 0.1 of the larger, so both turn
    // into 95.
    if (std::fabs(rx - ry) / std::max(rx, ry) < 0.12f) rx = ry = (rx + ry) / 2.0f;
    return FittedShape::ellipse(c, rx, ry, theta);
}

// Tries line, polygon and arc in that order and returns the first that fits, so a nearly straight
// stroke never becomes a very flat arc.
FittedShape fit_open(std::span<const Vec2> points, float p, float size, float total, float chord) {
    const Vec2 first = points.front(), last = points.back();
    const Vec2 dir = last - first;

    // Ends that meet give no direction: every point would lie on "the line", so measure
    // how far the stroke strays from its start instead.
    float dev = 0.0f;
    const float denom = std::max(chord, 0.001f);
    for (Vec2 q : points) {
        const float d = chord < 0.001f ? dist(q, first) : std::fabs(cross(q - first, dir)) / denom;
        dev = std::max(dev, d);
    }
    // The allowance has a floor of 3: at p = 1 a chord of 200 may stray by 12, while chords up to
    // 50 get the floor.
    if (dev <= std::max(0.06f * chord * p, 3.0f)) return FittedShape::line(first, last);

    const std::vector<Vec2> corners = shape::simplify(points, 0.07f * size);
    // Two corners are just the chord already rejected as a line, and fit_polygon takes at most
    // six.
    if (corners.size() >= 3 && corners.size() <= 6) {
        FittedShape poly = shape::fit_polygon(points, corners, false, size);
        if (poly.kind != FittedShape::Kind::None) return poly;
    }

    // The point halfway along the drawn length, not halfway through the list, so densely spaced
    // points in one part do not pull it aside.
    Vec2 mid = points.back();
    float walked = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i) {
        walked += dist(points[i - 1], points[i]);
        if (walked >= total * 0.5f) {
            mid = points[i];
            break;
        }
    }
    const std::optional<Circle> circle = circle_through(first, mid, last);
    if (!circle) return {};
    const float r = circle->radius;
    // A radius of six chords or more is too flat to count as an arc. Ends that coincide fail here
    // too, because the limit is then zero.
    if (!(r < 6.0f * chord)) return {};
    float arc_dev = 0.0f;
    for (Vec2 q : points)
        arc_dev = std::max(arc_dev, std::fabs(dist(q, circle->center) - r));
    // The largest deviation counts, not the mean: with r = 50 and p = 1 no point may lie more than
    // 6 from the circle.
    if (!(arc_dev <= std::max(0.12f * r * p, 3.0f))) return {};
    return FittedShape::arc(first, mid, last);
}

} // namespace

FittedShape FittedShape::line(Vec2 a, Vec2 b) {
    FittedShape s;
    s.kind = Kind::Line;
    s.start = a;
    s.end = b;
    return s;
}

FittedShape FittedShape::ellipse(Vec2 c, float rx, float ry, float angle) {
    FittedShape s;
    s.kind = Kind::Ellipse;
    s.center = c;
    s.rx = rx;
    s.ry = ry;
    s.angle = angle;
    return s;
}

FittedShape FittedShape::arc(Vec2 a, Vec2 m, Vec2 b) {
    FittedShape s;
    s.kind = Kind::Arc;
    s.start = a;
    s.middle = m;
    s.end = b;
    return s;
}

FittedShape FittedShape::polygon(std::span<const Vec2> corners, bool closed) {
    FittedShape s;
    s.kind = Kind::Polygon;
    // Surplus corners are dropped here, and the copy below uses the clamped count, so it cannot
    // run past the array.
    s.count = static_cast<uint8_t>(std::min<std::size_t>(corners.size(), s.corners.size()));
    s.closed = closed ? 1 : 0;
    std::copy_n(corners.begin(), s.count, s.corners.begin());
    return s;
}

std::vector<Vec2> FittedShape::outline(float spacing) const {
    // fmax ignores a NaN operand, so a NaN spacing also becomes 0.5.
    const float s = std::fmax(spacing, 0.5f);
    std::vector<Vec2> out;
    switch (kind) {
    case Kind::Line:
        append_segment(out, start, end, s, true);
        break;
    case Kind::Ellipse: {
        // Ramanujan's approximation of the perimeter. With equal radii r it reduces to pi * (6r -
        // 4r), the exact 2 * pi * r.
        const float perimeter = PI * (3.0f * (rx + ry) - std::sqrt((3.0f * rx + ry) * (rx + 3.0f * ry)));
        // A perimeter that is not a number (radii beyond float range) takes the fewest points:
        // the closing point below needs at least one before it.
        const float segments = std::ceil(perimeter / s);
        // The upper limit bounds the output for huge shapes. NaN needs its own branch because
        // std::clamp would pass it through.
        const uint32_t n = std::isnan(segments) ? 16u : whole(std::clamp(segments, 16.0f, 20000.0f));
        const float ca = std::cos(angle), sa = std::sin(angle);
        for (uint32_t i = 0; i < n; ++i) {
            const float t = (static_cast<float>(i) / static_cast<float>(n)) * TWO_PI;
            const float ct = std::cos(t), st = std::sin(t);
            out.push_back({center.x + rx * ct * ca - ry * st * sa, center.y + rx * ct * sa + ry * st * ca});
        }
        // Copied, not computed at a full turn, so that the closing point equals the first one
        // exactly.
        out.push_back(out.front());
        break;
    }
    case Kind::Arc: {
        const std::optional<Circle> circle = circle_through(start, middle, end);
        // Three points in a line have no circle, so the arc is drawn as the straight segment
        // between its ends.
        if (!circle) {
            append_segment(out, start, end, s, true);
            break;
        }
        const Vec2 c = circle->center;
        const float r = circle->radius;
        const float a0 = std::atan2(start.y - c.y, start.x - c.x);
        const float a1 = std::atan2(middle.y - c.y, middle.x - c.x);
        const float a2 = std::atan2(end.y - c.y, end.x - c.x);
        // Brings an angle into 0 up to, but not including, a full turn. Adding TWO_PI to a tiny
        // negative value can round to TWO_PI itself, which the last line maps to 0.
        auto wrap = [](float a) {
            float w = std::fmod(a, TWO_PI);
            if (w < 0.0f) w += TWO_PI;
            return w >= TWO_PI ? 0.0f : w;
        };
        const float m = wrap(a1 - a0), e = wrap(a2 - a0);
        // Picks the direction that passes through the middle point. With the middle at 270 degrees
        // from the start and the end at 180, m exceeds e, so the sweep is 180 - 360 = -180
        // degrees, which does pass 270.
        const float sweep = m <= e ? e : e - TWO_PI;
        const uint32_t n = whole(std::clamp(std::ceil(std::fabs(sweep) * r / s), 4.0f, 20000.0f));
        // Runs to n inclusive, giving n + 1 points with both ends among them.
        for (uint32_t i = 0; i <= n; ++i) {
            const float a = a0 + static_cast<float>(i) * sweep / static_cast<float>(n);
            out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
        }
        break;
    }
    case Kind::Polygon: {
        const std::size_t k = std::min<std::size_t>(count, corners.size());
        if (k == 0) break;
        for (auto [a, b] : polygon_edges(k, closed != 0))
            append_segment(out, corners[a], corners[b], s, false);
        // The edges above leave out their end points, so the last one is added here. A polygon
        // with one corner has no edges and yields just this point.
        out.push_back(closed ? corners[0] : corners[k - 1]);
        break;
    }
    case Kind::None:
        break;
    }
    return out;
}

namespace shape {

std::vector<Vec2> simplify(std::span<const Vec2> points, float epsilon) {
    const std::size_t n = points.size();
    if (n <= 2) return {points.begin(), points.end()};
    // The kept points are exactly the ends of the final chords, so the recursion is run
    // with an explicit stack; long strokes must not exhaust the call stack.
    std::vector<bool> keep(n, false);
    keep[0] = keep[n - 1] = true;
    // Index ranges whose chords still need testing. The order in which they are handled does not
    // affect the result, since the output is read from keep in index order.
    std::vector<std::pair<std::size_t, std::size_t>> todo{{0, n - 1}};
    while (!todo.empty()) {
        const auto [lo, hi] = todo.back();
        todo.pop_back();
        if (hi - lo < 2) continue;
        const Vec2 a = points[lo], b = points[hi];
        const Vec2 ab = b - a;
        const float len = length(ab);
        float best = -1.0f;
        std::size_t split = lo + 1;
        for (std::size_t i = lo + 1; i < hi; ++i) {
            const Vec2 ap = points[i] - a;
            // When the chord's ends coincide there is no line to measure from, so the distance to
            // a is used. This lets a closed stroke split at its farthest point.
            const float d = len < 0.001f ? length(ap) : std::fabs(cross(ap, ab)) / len;
            if (d > best) {
                best = d;
                split = i;
            }
        }
        // A point at exactly epsilon is dropped. best stays -1 if every distance is NaN, and the
        // range then ends here as well.
        if (!(best > epsilon)) continue;
        keep[split] = true;
        todo.emplace_back(split, hi);
        todo.emplace_back(lo, split);
    }
    std::vector<Vec2> out;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) out.push_back(points[i]);
    return out;
}

Vec2 point_along(std::span<const Vec2> points, std::size_t index, int direction, float distance) {
    if (points.empty()) return {};
    // An index past the end counts as the last point.
    std::size_t i = std::min(index, points.size() - 1);
    if (distance <= 0.0f) return points[i];
    float walked = 0.0f;
    while (direction < 0 ? i > 0 : i + 1 < points.size()) {
        const std::size_t next = direction < 0 ? i - 1 : i + 1;
        walked += dist(points[i], points[next]);
        i = next;
        if (walked >= distance) break;
    }
    return points[i];
}

// Checks two things: that no point lies far from the nearest edge, and that the path really bends
// at each tested corner. The second test keeps a smooth curve from passing as a polygon with many
// shallow corners.
FittedShape fit_polygon(std::span<const Vec2> points, std::span<const Vec2> corners, bool closed,
                        float size) {
    const std::size_t k = corners.size();
    if (k < 2 || k > 6) return {};
    const auto edges = polygon_edges(k, closed);

    float err = 0.0f;
    for (Vec2 q : points) {
        float nearest = INFINITY;
        for (auto [a, b] : edges)
            nearest = std::min(nearest, distance_to_segment(q, corners[a], corners[b]));
        err = std::max(err, nearest);
    }
    // A stroke of size 100 may stray by 7 from the edges; the floor of 3 helps small drawings.
    if (!(err <= std::max(0.07f * size, 3.0f))) return {};

    // How far to walk each way from a corner to see the turn. Looking at the direct neighbours
    // would measure the jitter of the hand; a path of length 400 gives arms of 14.
    const float arm = std::max(0.035f * path_length(points), 4.0f);
    // The first and last corners of an open polygon are its ends, where there is no turn to test.
    const std::size_t first = closed ? 0 : 1;
    const std::size_t last = closed ? k : k - 1;
    for (std::size_t ci = first; ci < last; ++ci) {
        const Vec2 corner = corners[ci];
        std::size_t at = points.size();
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (dist(points[i], corner) <= 0.001f) {
                at = i;
                break;
            }
        }
        // Corners have to be points of the path itself, as those from simplify are. Any other
        // corner makes the fit fail.
        if (at == points.size()) return {};
        const Vec2 back = point_along(points, at, -1, arm) - corner;
        const Vec2 fwd = point_along(points, at, +1, arm) - corner;
        const float lb = length(back), lf = length(fwd);
        if (lb < 1.0f || lf < 1.0f) {
            // The corner sits at an end of the drawn path: only a closed outline turns there.
            if (closed) continue;
            return {};
        }
        // The quotient is the cosine of the angle between the arms: -1 for a straight path, 0 for
        // a right angle. A corner opener than about 136 degrees is rejected, so one of 150 degrees
        // (-0.87) fails.
        if (!(dot(back, fwd) / (lb * lf) > -0.72f)) return {};
    }
    return FittedShape::polygon(corners, closed);
}

FittedShape fit_shape(std::span<const Vec2> points, float sensitivity) {
    if (points.size() < 2) return {};
    const float total = path_length(points);
    if (!(total >= 4.0f)) return {};

    // A NaN sensitivity becomes 0.3, because fmax returns its other operand.
    const float p = std::fmin(std::fmax(sensitivity, 0.3f), 4.0f);
    float min_x = points[0].x, max_x = points[0].x, min_y = points[0].y, max_y = points[0].y;
    for (Vec2 q : points) {
        min_x = std::min(min_x, q.x);
        max_x = std::max(max_x, q.x);
        min_y = std::min(min_y, q.y);
        max_y = std::max(max_y, q.y);
    }
    const float size = std::max({max_x - min_x, max_y - min_y, 1.0f});
    const float chord = dist(points.front(), points.back());

    // Closed means that the gap between the ends is small against the drawn length: for length 400
    // and p = 1 it must be under 72. The cap of 1.6 on p stops a high sensitivity from closing
    // open strokes. Strokes of fewer than 8 points count as open.
    if (points.size() >= 8 && chord < 0.18f * total * std::min(p, 1.6f)) return fit_closed(points, p, size);
    return fit_open(points, p, size, total, chord);
}

std::vector<Vec2> smooth_polyline(std::span<const Vec2> points, float spacing, uint32_t window) {
    if (points.size() < 3 || window == 0) return {points.begin(), points.end()};
    const float s = std::fmax(spacing, 0.5f);

    std::vector<Vec2> samples{points.front()};
    float since = 0.0f; // path length walked since the last emitted sample
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Vec2 a = points[i - 1], b = points[i];
        const float seg = dist(a, b);
        // Repeated points would divide by a zero seg below, and a segment that is not finite could
        // not be stepped through.
        if (!(seg > 0.0f) || !std::isfinite(seg)) continue;
        float pos = 0.0f;
        // The remainder in since carries over corners. With s = 4 and points at 0, 3 and 10 on a
        // line, the first segment leaves 3; the second emits samples at 4 and 8 and leaves 2.
        while (since + (seg - pos) >= s) {
            const float next = pos + (s - since);
            if (!(next > pos)) break; // a segment too long for float steps
            pos = next;
            since = 0.0f;
            samples.push_back(a + ((b - a) * (pos / seg)));
        }
        since += seg - pos;
    }
    // The steps rarely land on the end of the path, so it is added unless a sample already lies
    // there.
    if (dist(points.back(), samples.back()) > 0.01f) samples.push_back(points.back());
    const std::size_t m = samples.size();
    if (m < 3) return samples;

    std::vector<Vec2> out;
    out.reserve(m);
    for (std::size_t j = 0; j < m; ++j) {
        // The window is equally wide on both sides, or the average would pull points along the
        // path. With window 3 and 10 samples, j = 0 uses h = 0, j = 1 uses 1 and j = 5 uses 3.
        const std::size_t h = std::min({j, std::size_t{window}, m - 1 - j});
        Vec2 sum{};
        // Reads the raw samples and not out, so smoothed points do not feed into later averages.
        for (std::size_t i = j - h; i <= j + h; ++i)
            sum = sum + samples[i];
        const float cnt = static_cast<float>(2 * h + 1);
        out.push_back({sum.x / cnt, sum.y / cnt});
    }
    return out;
}

} // namespace shape
