/*
 * Combines rectangles, with special care for empty ones, and solves the projective map through
 * four point pairs as an 8 × 9 linear system reduced in place.
 */
#include "geom.h"

IRect IRect::union_(const IRect& a, const IRect& b) {
    // An empty rectangle may carry any coordinates: put through min and max, {0, 0, 0, 0} would
    // drag the bounds to the origin.
    if (a.is_empty()) return b;
    if (b.is_empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

IRect IRect::intersect(const IRect& a, const IRect& b) {
    IRect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    return r.is_empty() ? EMPTY : r;
}

namespace geom {

std::optional<Homography> homography(const std::array<Vec2, 4>& from, const std::array<Vec2, 4>& to) {
    double a[8][9] = {};
    for (int i = 0; i < 4; ++i) {
        const double x = from[i].x, y = from[i].y, u = to[i].x, v = to[i].y;
        double* r0 = a[2 * i];
        double* r1 = a[2 * i + 1];
        // Each pair gives two equations: u * (h6 x + h7 y + 1) = h0 x + h1 y + h2, and likewise v
        // with h3 to h5.
        r0[0] = x, r0[1] = y, r0[2] = 1, r0[6] = -u * x, r0[7] = -u * y, r0[8] = u;
        r1[3] = x, r1[4] = y, r1[5] = 1, r1[6] = -v * x, r1[7] = -v * y, r1[8] = v;
    }
    for (int c = 0; c < 8; ++c) {
        int pivot = c;
        double best = std::fabs(a[c][c]);
        for (int r = c + 1; r < 8; ++r) {
            // Ties go to the later row.
            if (std::fabs(a[r][c]) >= best) {
                best = std::fabs(a[r][c]);
                pivot = r;
            }
        }
        // Negated so that a NaN pivot is refused as well as a tiny one.
        if (!(best >= 1e-9)) return std::nullopt;
        if (pivot != c)
            for (int k = 0; k < 9; ++k)
                std::swap(a[pivot][k], a[c][k]);
        // Clears the column above the pivot too, so no back-substitution is needed.
        for (int r = 0; r < 8; ++r) {
            if (r == c) continue;
            const double f = a[r][c] / a[c][c];
            if (f == 0.0) continue;
            for (int k = c; k < 9; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    Homography h{};
    for (int i = 0; i < 8; ++i) {
        h[i] = static_cast<float>(a[i][8] / a[i][i]);
        if (!std::isfinite(h[i])) return std::nullopt;
    }
    h[8] = 1.0f;
    return h;
}

} // namespace geom
