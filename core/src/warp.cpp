/*
 * Turns a 4 x 4 control mesh into a grid of offsets by drawing the deformed patch as small
 * triangles. The patch is sampled on a lattice where each sample pairs its deformed place with its
 * place in the plain box. Neighbouring samples form triangles, and each grid node inside a
 * triangle gets the interpolated source minus its own position. Later triangles overwrite earlier
 * ones, so the drawing order decides overlaps.
 */
#include "warp.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geom.h"

namespace {

struct Sample {
    Vec2 dest;   // where the patch puts this point
    Vec2 source; // where it comes from in the undeformed box
};

// The four weights add up to 1 for any t, also outside 0 to 1, where some turn negative and the
// patch extrapolates. At t = 0.5 they are 0.125, 0.375, 0.375, 0.125.
std::array<float, 4> bernstein(float t) {
    const float s = 1.0f - t;
    return {s * s * s, 3.0f * (s * s) * t, 3.0f * s * (t * t), t * t * t};
}

// Samples are stored row by row with v as the row, so sample (k, l) sits at k * n + l, which the
// raster pass relies on.
std::vector<Sample> lattice(const WarpMesh& mesh, const std::vector<float>& ts) {
    const auto& b = mesh.box;
    std::vector<Sample> out;
    out.reserve(ts.size() * ts.size());
    for (float v : ts) {
        const auto bv = bernstein(v);
        for (float u : ts) {
            const auto bu = bernstein(u);
            Vec2 p{};
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 4; ++j) {
                    const float w = bv[i] * bu[j];
                    const Vec2 q = mesh.points[4 * i + j];
                    p = {p.x + w * q.x, p.y + w * q.y};
                }
            }
            out.push_back({p, {b[0] + u * (b[2] - b[0]), b[1] + v * (b[3] - b[1])}});
        }
    }
    return out;
}

// Node range [lo, hi] covered by float bounds, inside [0, limit - 1].
std::pair<int64_t, int64_t> node_span(float lo, float hi, uint32_t limit) {
    // Bounds 2.3 and 4.1 give nodes 2 to 5, or 2 to 3 when the limit is 4. A span wholly outside
    // the grid comes back with first above last, so the loops over it do nothing.
    const int64_t a = std::max<int64_t>(0, geom::sat_cast<int32_t>(std::floor(lo)));
    const int64_t b = std::min<int64_t>(int64_t{limit} - 1, geom::sat_cast<int32_t>(std::ceil(hi)));
    return {a, b};
}

void raster_triangle(LiquifyField& f, const Sample& s0, const Sample& s1, const Sample& s2) {
    const Vec2 a{s0.dest.x / f.cell, s0.dest.y / f.cell};
    const Vec2 b{s1.dest.x / f.cell, s1.dest.y / f.cell};
    const Vec2 c{s2.dest.x / f.cell, s2.dest.y / f.cell};
    const float area2 = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    // Written as a negated comparison so that a NaN area is dropped too, along with triangles too
    // thin to divide by. The sign is kept: a folded patch flips both area and weights, and the
    // quotients stay right.
    if (!(std::fabs(area2) >= 0.000001f)) return;
    const auto [x0, x1] = node_span(std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}), f.cols);
    const auto [y0, y1] = node_span(std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}), f.rows);
    for (int64_t r = y0; r <= y1; ++r) {
        const float py = static_cast<float>(r);
        for (int64_t col = x0; col <= x1; ++col) {
            const float px = static_cast<float>(col);
            // Barycentric weights from the sub-triangles opposite each corner.
            const float w0 = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area2;
            const float w1 = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area2;
            const float w2 = ((a.x - px) * (b.y - py) - (b.x - px) * (a.y - py)) / area2;
            // The small tolerance keeps nodes on a shared edge from being missed by both
            // neighbours through rounding.
            if (w0 < -0.0001f || w1 < -0.0001f || w2 < -0.0001f) continue;
            const float sx = w0 * s0.source.x + w1 * s1.source.x + w2 * s2.source.x;
            const float sy = w0 * s0.source.y + w1 * s1.source.y + w2 * s2.source.y;
            // The offset points from the node back to its source: with cell 8, node 3 lies at 24,
            // so a source of 20 stores -4.
            f.at(static_cast<uint32_t>(col), static_cast<uint32_t>(r)) = {sx - px * f.cell, sy - py * f.cell};
        }
    }
}

void raster_pass(LiquifyField& f, const WarpMesh& mesh, const std::vector<float>& ts) {
    const std::vector<Sample> s = lattice(mesh, ts);
    const std::size_t n = ts.size();
    for (std::size_t k = 0; k + 1 < n; ++k) {
        for (std::size_t l = 0; l + 1 < n; ++l) {
            const Sample& s00 = s[k * n + l];
            const Sample& s01 = s[k * n + l + 1];
            const Sample& s10 = s[(k + 1) * n + l];
            const Sample& s11 = s[(k + 1) * n + l + 1];
            raster_triangle(f, s00, s01, s11);
            raster_triangle(f, s00, s11, s10);
        }
    }
}

} // namespace

namespace warp {

LiquifyField warp_field(const WarpMesh& mesh, uint32_t width, uint32_t height, uint32_t target) {
    LiquifyField f = LiquifyField::new_(width, height, target);
    std::fill(f.offsets.begin(), f.offsets.end(), Vec2{UNCOVERED, UNCOVERED});

    // First the patch extended by 0.35 beyond every edge, then the patch itself on top, so
    // that the real patch wins wherever the two overlap.
    std::vector<float> outer(69), inner(41);
    // Both lattices step by 0.025: 68 steps from -0.35 to 1.35 here, 40 steps from 0 to 1 below.
    for (int i = 0; i <= 68; ++i)
        outer[i] = static_cast<float>(i) * 1.7f / 68.0f - 0.35f;
    for (int i = 0; i <= 40; ++i)
        inner[i] = static_cast<float>(i) / 40.0f;
    raster_pass(f, mesh, outer);
    raster_pass(f, mesh, inner);
    return f;
}

} // namespace warp
