// The drawing guides: where symmetry mirrors a point, a dab or a rectangle, and where rulers,
// ellipses and vanishing points pull a stroke.
#include "brush.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brush {
namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

} // namespace

// mirror_dabs and mirror_rect return their input unchanged for kinds not listed here, so a new
// mirroring kind belongs both here and in mirror_points.
bool is_symmetry(GuideKind k) {
    return k == GuideKind::Vertical || k == GuideKind::Horizontal || k == GuideKind::Quadrant ||
           k == GuideKind::Radial;
}

// The first entry is the input point itself, neither turned nor mirrored, whatever the kind;
// mirror_dabs relies on that order.
std::vector<MirrorPoint> mirror_points(const Guide& g, float x, float y) {
    const float cx = g.center.x, cy = g.center.y;
    const float dx = x - cx, dy = y - cy;
    std::vector<MirrorPoint> out;
    out.push_back({x, y, 0.0f, false});
    switch (g.kind) {
    case GuideKind::Vertical:
        out.push_back({cx - dx, y, 0.0f, true});
        break;
    case GuideKind::Horizontal:
        out.push_back({x, cy - dy, 0.0f, true});
        break;
    case GuideKind::Quadrant:
        out.push_back({cx - dx, y, 0.0f, true});
        out.push_back({x, cy - dy, 0.0f, true});
        // Two reflections across perpendicular axes make a half turn, so this image is rotated by
        // PI and not mirrored.
        out.push_back({cx - dx, cy - dy, PI, false});
        break;
    case GuideKind::Radial: {
        // At least two segments, so the division below has a nonzero divisor even when the guide
        // holds 0.
        const uint32_t n = std::clamp<uint32_t>(g.segments, 2, 32);
        out.clear();
        out.reserve(g.mirror ? 2 * n : n);
        for (uint32_t i = 0; i < n; ++i) {
            const float th = static_cast<float>(i) / static_cast<float>(n) * TWO_PI;
            const float c = std::cos(th), s = std::sin(th);
            if (i == 0)
                out.push_back({x, y, 0.0f, false});
            else
                out.push_back({cx + dx * c - dy * s, cy + dy * c + dx * s, th, false});
            // Reflects across the horizontal line through the centre (dy becomes -dy), then turns
            // by th. With 4 segments and i = 1, an offset of (0, 1) lands on (1, 0).
            if (g.mirror) out.push_back({cx + dx * c + dy * s, cy + dx * s - dy * c, th, true});
        }
        break;
    }
    default:
        break;
    }
    return out;
}

std::vector<Dab> mirror_dabs(const Guide& g, std::span<const Dab> dabs) {
    if (!is_symmetry(g.kind)) return {dabs.begin(), dabs.end()};
    std::vector<Dab> out;
    for (const Dab& d : dabs) {
        const std::vector<MirrorPoint> images = mirror_points(g, d.x, d.y);
        for (std::size_t i = 0; i < images.size(); ++i) {
            if (i == 0) {
                // The dab as drawn goes in untouched, ahead of its images.
                out.push_back(d);
                continue;
            }
            const MirrorPoint& m = images[i];
            Dab c = d;
            c.x = m.x;
            c.y = m.y;
            if (m.mirrored) {
                // A reflection reverses the sense of rotation, so the dab's own angle is
                // subtracted; a pure turn adds it.
                c.angle = m.rotation - d.angle;
                // flip is a float used as a 0 or 1 switch; the XOR toggles it, so an already
                // flipped dab comes back unflipped.
                c.flip = static_cast<float>(geom::sat_cast<int32_t>(d.flip) ^ 1);
            } else {
                c.angle = m.rotation + d.angle;
            }
            out.push_back(c);
        }
    }
    return out;
}

// Starts from r and unites it with a small box around each image of its four corners, so the
// result covers the source as well as its reflections.
IRect mirror_rect(const Guide& g, const IRect& r) {
    if (r.is_empty() || !is_symmetry(g.kind)) return r;
    IRect out = r;
    const float xs[2] = {static_cast<float>(r.x0), static_cast<float>(r.x1)};
    const float ys[2] = {static_cast<float>(r.y0), static_cast<float>(r.y1)};
    for (int k = 0; k < 4; ++k) {
        // Bit 0 of k picks the x edge and bit 1 the y edge: k = 2 gives (x0, y1).
        for (const MirrorPoint& m : mirror_points(g, xs[k & 1], ys[k >> 1])) {
            const IRect box{geom::sat_cast<int32_t>(std::floor(static_cast<double>(m.x)) - 1.0),
                            geom::sat_cast<int32_t>(std::floor(static_cast<double>(m.y)) - 1.0),
                            geom::sat_cast<int32_t>(std::ceil(static_cast<double>(m.x)) + 1.0),
                            geom::sat_cast<int32_t>(std::ceil(static_cast<double>(m.y)) + 1.0)};
            out = IRect::union_(out, box);
        }
    }
    if (g.kind == GuideKind::Radial) {
        // Half the longer side is added all round: a 100 by 40 rectangle grows by 50. The 64-bit
        // type keeps the sums below from overflowing before they are converted back.
        const int64_t grow = std::max(r.width(), r.height()) / 2;
        const auto sat = [](int64_t v) { return geom::sat_cast<int32_t>(static_cast<double>(v)); };
        out = {sat(out.x0 - grow), sat(out.y0 - grow), sat(out.x1 + grow), sat(out.y1 + grow)};
    }
    return out;
}

// Picks the guide axis most nearly parallel to the drag. The result stands for a line, not a
// heading, so it may point against the drag: with the default axes, (-5, 1) gives (1, 0).
Vec2 snap_direction(const Guide& g, Vec2 origin, Vec2 drag) {
    const float len = std::sqrt(drag.x * drag.x + drag.y * drag.y);
    // A drag this short has no usable direction and would divide by almost zero below.
    if (len < 0.000001f) return {1.0f, 0.0f};
    const auto to = [&](Vec2 vp) { return Vec2{vp.x - origin.x, vp.y - origin.y}; };
    std::array<Vec2, 3> cand{};
    std::size_t n = 3;
    switch (g.kind) {
    case GuideKind::Perspective1:
        cand = {Vec2{1, 0}, Vec2{0, 1}, to(g.vp1)};
        break;
    case GuideKind::Perspective2:
        cand = {Vec2{0, 1}, to(g.vp1), to(g.vp2)};
        break;
    case GuideKind::Perspective3:
        cand = {to(g.vp1), to(g.vp2), to(g.vp3)};
        break;
    case GuideKind::Isometric:
        cand = {Vec2{0, 1}, Vec2{0.8660254f, 0.5f}, Vec2{0.8660254f, -0.5f}};
        break;
    default:
        // The third slot is only filler; n = 2 keeps it out of the search.
        cand = {Vec2{1, 0}, Vec2{0, 1}, Vec2{}};
        n = 2;
        break;
    }
    const float ux = drag.x / len, uy = drag.y / len;
    std::optional<Vec2> best;
    float best_score = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float l = std::sqrt(cand[i].x * cand[i].x + cand[i].y * cand[i].y);
        // An origin sitting on a vanishing point gives no direction towards it, so that candidate
        // is passed over.
        if (l < 0.001f) continue;
        const Vec2 c{cand[i].x / l, cand[i].y / l};
        // The absolute cosine of the angle between both unit vectors: 1 when parallel either way,
        // 0 at right angles.
        const float score = std::fabs(c.x * ux + c.y * uy);
        // Strictly greater, so on a tie the earlier candidate stays.
        if (!best || score > best_score) {
            best = c;
            best_score = score;
        }
    }
    return best ? *best : cand[0];
}

// Each radius falls back by itself when it is 1 or less. With spacing 0 and no radii set, L is 24
// and the result is 24 by 14.4.
Vec2 ellipse_radii(const Guide& g) {
    const float L = 3.0f * std::max(g.spacing, 8.0f);
    return {g.rx > 1.0f ? g.rx : L, g.ry > 1.0f ? g.ry : 0.6f * L};
}

Vec2 nearest_point(const Guide& g, float x, float y) {
    const float cx = g.center.x, cy = g.center.y;
    const float dx = x - cx, dy = y - cy;
    const float c = std::cos(g.angle), s = std::sin(g.angle);
    if (g.kind == GuideKind::Ruler) {
        // Length of the offset along the ruler's unit direction. The ruler has no ends, so t may
        // take any value or sign.
        const float t = dx * c + dy * s;
        return {cx + t * c, cy + t * s};
    }
    if (g.kind == GuideKind::Ellipse) {
        const auto [a, b] = ellipse_radii(g);
        // Turns the offset by minus the guide's angle, so that the ellipse's axes line up with x
        // and y; the return below turns the result back.
        const float lx = dx * c + dy * s;
        const float ly = dy * c - dx * s;
        // Dividing by the radii maps the ellipse to a unit circle, and the angle there selects the
        // point on the rim. At the exact centre atan2(0, 0) yields 0, the end of the first axis.
        const float phi = std::atan2(ly / b, lx / a);
        const float px = a * std::cos(phi), py = b * std::sin(phi);
        return {cx + px * c - py * s, cy + px * s + py * c};
    }
    return {x, y};
}

bool is_near(const Guide& g, float x, float y, float distance) {
    // nearest_point hands back the input for other kinds, which would make the distance 0 and
    // count every point as near.
    if (g.kind != GuideKind::Ruler && g.kind != GuideKind::Ellipse) return false;
    const Vec2 p = nearest_point(g, x, y);
    const float dx = p.x - x, dy = p.y - y;
    return std::sqrt(dx * dx + dy * dy) <= distance;
}

} // namespace brush
