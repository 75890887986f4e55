// The eight page themes and the page itself. Every theme draws from the one PageRng in the
// order written here; reordering a draw changes every page after it, so the order is part of
// the output just like the geometry.
#include <algorithm>
#include <cmath>
#include <limits>

#include "coloring.h"
#include "geom.h"

namespace coloring {

namespace {

constexpr float PI = 3.14159265358979323846f;
constexpr float TAU = 6.28318530717958647692f;
// The same factor as in PageRng::unit, for a raw word that flowers() turns into an angle itself.
constexpr float HIGH_WORD_TO_UNIT = 2.3283064e-10f;

using Strokes = std::vector<Polyline>;

// Page size in pixels. page_strokes turns away zero sides before filling this in, so m is at least
// 1 and the cell and tile sizes derived from it are positive.
struct Page {
    float w;
    float h;
    float m; // the shorter side
    float d; // detail, 0 … 1
};

float clamp_detail(float detail) {
    // std::clamp hands a NaN straight through, and it would then spread into the radii and cell
    // sizes, so it is caught first.
    return std::isnan(detail) ? 0.0f : std::clamp(detail, 0.0f, 1.0f);
}

// A count from a float: truncated, saturated, NaN as 0.
uint64_t count(float v) {
    return geom::sat_cast<uint64_t>(v);
}

float turn(uint64_t i, uint64_t n) {
    return static_cast<float>(i) / static_cast<float>(n) * TAU;
}

Vec2 at_angle(Vec2 c, float r, float a) {
    return {c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

float distance(Vec2 a, Vec2 b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// x += step, reporting false once the step no longer moves x (a step far below x's precision
// would otherwise loop for ever on absurdly long pages).
bool advance(float& x, float step) {
    // At x = 16777216 neighbouring f32 values are 2 apart, so a step of 0.5 rounds back to x and
    // ends the caller's loop.
    const float next = x + step;
    if (next == x) return false;
    x = next;
    return true;
}

Polyline frame(const Page& p) {
    // One pixel in from the edge: the thinnest page line, 1.5 pixels wide, then covers 0.25 to
    // 1.75 and is not clipped.
    return {{1.0f, 1.0f}, {p.w - 1.0f, 1.0f}, {p.w - 1.0f, p.h - 1.0f}, {1.0f, p.h - 1.0f}, {1.0f, 1.0f}};
}

// An open arc of `points` points about c, point j at angle a0 + j / (points - 1) × sweep.
Polyline arc(Vec2 c, float r, float a0, float sweep, int points) {
    // points must be at least 2, because points - 1 is the divisor. Both ends of the sweep are
    // included.
    Polyline out;
    out.reserve(static_cast<std::size_t>(points));
    for (int j = 0; j < points; ++j)
        out.push_back(at_angle(c, r, a0 + static_cast<float>(j) * sweep / static_cast<float>(points - 1)));
    return out;
}

// The ellipse segment rule of the scenes: clamp(floor(0.6 × r), 24, 240).
uint32_t ellipse_segments(float r) {
    return std::clamp(geom::sat_cast<uint32_t>(std::floor(0.6f * r)), 24u, 240u);
}

// ---- mandala

void mandala(Strokes& out, PageRng& rng, const Page& p) {
    // The page's rotational symmetry. The entries are all even, so the halving for inner rings
    // below is exact.
    static constexpr uint32_t ORDERS[5] = {6, 8, 10, 12, 16};
    const Vec2 c{p.w / 2.0f, p.h / 2.0f};
    const float R = 0.47f * p.m;
    const uint32_t order = ORDERS[rng.pick(5)];
    // Between 3 rings (detail 0, coin 0) and 9 (detail 1, coin 1).
    const uint64_t rings = count(std::floor(5.0f * p.d)) + 3 + rng.coin();
    out.push_back(circle(c, R));
    const float r0 = R * rng.range(0.07f, 0.12f);
    out.push_back(circle(c, r0));
    const float step = (R - r0) / static_cast<float>(rings);
    float r_in = r0;
    for (uint64_t i = 0; i < rings; ++i) {
        // Each ring takes its even share of the radius, varied by a fifth either way. The cap
        // keeps it inside the outer circle; once a ring has reached R, the ones after it have no
        // width.
        const float r_out = std::min(r_in + step * rng.range(0.8f, 1.2f), R);
        uint32_t n = order;
        // Fewer motifs where the circumference is short, more where it is long: order 12 gives 6
        // in the first two rings, 12 in the third and, above detail 0.6, 24 from the fourth on.
        if (i < 2 && order >= 10) n = order / 2;
        if (i >= 3 && p.d > 0.6f) n = order * 2;
        // Odd rings are turned by half a sector, so that with an equal n their motifs sit between
        // those of the ring inside.
        const float phase = i % 2 == 1 ? PI / static_cast<float>(n) : 0.0f;
        const uint32_t style = rng.pick(5);
        const float D = r_out - r_in;
        const float s = TAU / static_cast<float>(n);
        const auto axis = [&](uint64_t k) { return turn(k, n) + phase; };
        switch (style) {
        case 0:
            // A petal spans at most 0.9 of its sector, which leaves a gap between neighbours.
            for (uint32_t k = 0; k < n; ++k)
                out.push_back(petal(c, axis(k), r_in, r_out, 0.45f * s, false));
            break;
        case 1:
            for (uint32_t k = 0; k < n; ++k) {
                out.push_back(petal(c, axis(k), r_in, r_out, 0.475f * s, true));
                if (p.d > 0.35f)
                    out.push_back(petal(c, axis(k), r_in + 0.25f * D, r_out - 0.2f * D, 0.225f * s, false));
            }
            break;
        case 2:
            // Scallops: the sine carries the radius from r_in out to r_out and back within one
            // sector, so each bump ends where the next begins and the chain closes around the
            // ring.
            for (uint32_t k = 0; k < n; ++k) {
                Polyline bump;
                bump.reserve(31);
                for (int j = 0; j <= 30; ++j) {
                    const float t = static_cast<float>(j) / 30.0f;
                    bump.push_back(at_angle(c, r_in + D * std::sin(PI * t), axis(k) + t * s));
                }
                out.push_back(std::move(bump));
            }
            out.push_back(circle(c, r_in));
            break;
        case 3: {
            // A ring squeezed to (nearly) nothing against the outer circle would ask for an
            // unbounded number of beads; beads under half a pixel are left out.
            const float b = 0.42f * D;
            if (b >= 0.5f) {
                // Beads sit 2.3 radii apart on the middle circle, whose length is PI × (r_in +
                // r_out), rounded down to a whole number per sector to keep the symmetry. For r_in
                // 60, r_out 80 and n 8, b is 8.4, 22 beads would fit, and 2 per sector make 16.
                const uint64_t per_sector =
                    std::max<uint64_t>(count(std::floor(PI * (r_in + r_out) / (2.3f * b))) / n, 1);
                const uint64_t total = n * per_sector;
                const float mid = (r_in + r_out) / 2.0f;
                for (uint64_t e = 0; e < total; ++e) {
                    const Vec2 bead = at_angle(c, mid, turn(e, total) + phase);
                    out.push_back(circle(bead, b));
                    if (p.d > 0.5f) out.push_back(circle(bead, 0.45f * b));
                }
            }
            out.push_back(circle(c, r_in));
            break;
        }
        default:
            // The even vertices lie on r_in, so phase points at a notch and the tips fall half a
            // sector further on.
            out.push_back(star(c, n, r_in, r_out, phase));
            out.push_back(circle(c, r_in));
            break;
        }
        // The ring's outer circle is also the inner edge of the next ring.
        out.push_back(circle(c, r_out));
        r_in = r_out;
    }
}

// ---- flowers and shapes

void flowers(Strokes& out, PageRng& rng, const Page& p) {
    // From 9 flowers at detail 0 to 27 at detail 1, while both radius limits halve, so a detailed
    // page has more and smaller ones.
    const uint64_t wanted = count(std::floor(18.0f * p.d)) + 9;
    const float r_min = (0.1f - 0.05f * p.d) * p.m;
    const float r_max = (0.28f - 0.14f * p.d) * p.m;
    for (const PackedCircle& o : pack_circles(rng, p.w, p.h, wanted, r_min, r_max)) {
        const Vec2 centre{o.x, o.y};
        const float u = rng.unit();
        // Kept as a raw word because the two branches read it differently: as the leaf's angle or
        // as the petal count. It is drawn before the choice, so both branches have used the same
        // two draws by then.
        const uint32_t high = static_cast<uint32_t>(rng.next() >> 32);
        // Only the smaller circles can become leaves, and about one in four of those does.
        if (o.r < 0.6f * r_max && u < 0.25f) {
            const float a = static_cast<float>(high) * HIGH_WORD_TO_UNIT * TAU;
            const float ca = std::cos(a);
            const float sa = std::sin(a);
            // The leaf starts 0.8 r behind the centre and is 1.6 r long, so it is centred in its
            // circle. The vein drawn along it covers 1.36 of those 1.6 and stops short of the tip.
            const Vec2 base{o.x - 0.8f * o.r * ca, o.y - 0.8f * o.r * sa};
            out.push_back(petal(base, a, 0.0f, 1.6f * o.r, 0.45f, false));
            out.push_back({base, {base.x + 1.36f * o.r * ca, base.y + 1.36f * o.r * sa}});
            continue;
        }
        // Five to nine petals.
        const uint32_t k = 5 + high % 5;
        const float a0 = TAU * rng.unit();
        const float heart_r = o.r * rng.range(0.18f, 0.28f);
        out.push_back(circle(centre, heart_r));
        if (p.d > 0.5f) out.push_back(circle(centre, heart_r / 2.0f));
        // About 60 percent of the flowers get rounded petals.
        const bool round = !(rng.unit() < 0.4f);
        const float sector = TAU / static_cast<float>(k);
        for (uint32_t j = 0; j < k; ++j) {
            const float a = turn(j, k) + a0;
            // At 0.525 of a sector to each side, neighbouring petals overlap slightly at their
            // widest instead of leaving slits.
            out.push_back(petal(centre, a, heart_r, o.r, 0.525f * sector, round));
            if (p.d > 0.65f)
                out.push_back(petal(centre, a, 1.3f * heart_r, 0.75f * o.r, 0.175f * sector, false));
        }
    }
}

// Fills the page with packed circles and draws one figure in each. The packer finishes all its
// draws first; after that each circle draws a tilt, a kind and, for stars and polygons, one more
// number.
void shapes(Strokes& out, PageRng& rng, const Page& p) {
    const uint64_t wanted = count(std::floor(25.0f * p.d)) + 5;
    const float r_min = (0.08f - 0.04f * p.d) * p.m;
    const float r_max = (0.24f - 0.1f * p.d) * p.m;
    const std::vector<PackedCircle> circles = pack_circles(rng, p.w, p.h, wanted, r_min, r_max);
    const int32_t rings = geom::sat_cast<int32_t>(std::floor(3.0f * p.d));
    for (const PackedCircle& o : circles) {
        const Vec2 centre{o.x, o.y};
        const float tilt = rng.range(-0.4f, 0.4f);
        switch (rng.low2()) {
        case 0: {
            const uint32_t points = 5 + rng.pick(3);
            // Subtracting PI / 2 turns the first tip upwards, as y grows down the page; tilt then
            // leans it by up to 0.4 radians.
            out.push_back(star(centre, points, o.r, 0.48f * o.r, tilt - PI / 2.0f));
            if (p.d > 0.4f) out.push_back(star(centre, 5, 0.5f * o.r, 0.24f * o.r, tilt - PI / 2.0f));
            break;
        }
        case 1:
            out.push_back(heart(centre, o.r, tilt));
            if (p.d > 0.5f) out.push_back(heart(centre, 0.55f * o.r, tilt));
            break;
        case 2:
            out.push_back(circle(centre, o.r));
            // Dividing by rings + 2 keeps the innermost circle away from radius 0: with 3 rings
            // the factors are 0.8, 0.6 and 0.4. Below detail 1/3 rings is 0 and only the outer
            // circle is drawn.
            for (int32_t i = 1; i <= rings; ++i)
                out.push_back(
                    circle(centre, (1.0f - static_cast<float>(i) / static_cast<float>(rings + 2)) * o.r));
            break;
        default: {
            // Three to six sides.
            const uint32_t sides = 3 + rng.low2();
            out.push_back(regular_polygon(centre, sides, o.r, tilt));
            break;
        }
        }
    }
}

// ---- patterns and mosaic

void scales(Strokes& out, const Page& p, float cell) {
    // Rows are half a cell apart. The count is widened to 64 bits before the 2 is added, so a
    // saturated value cannot overflow.
    const int64_t rows = int64_t{geom::sat_cast<int32_t>(p.h / (cell / 2.0f))} + 2;
    const float big = cell / 2.0f;
    const float small = cell / 4.0f;
    for (int64_t k = 0; k < std::min<int64_t>(rows, std::numeric_limits<int32_t>::max()); ++k) {
        const float y = static_cast<float>(k) * cell / 2.0f;
        // Odd rows shift by half a cell, which puts the ends of their arcs under the lowest points
        // of the row above. Starting one cell to the left covers the page's left edge in both
        // kinds of row.
        float x = (k % 2 == 1 ? cell / 2.0f : 0.0f) - cell;
        do {
            // Written as a negated comparison so that a NaN also ends the loop.
            if (!(x < p.w + cell)) break;
            const Vec2 c{x + cell / 2.0f, y};
            Polyline outer;
            outer.reserve(25);
            // Angles 0 to pi are the lower half of the circle, as y points down.
            for (int j = 0; j <= 24; ++j)
                outer.push_back(at_angle(c, big, PI * static_cast<float>(j) / 24.0f));
            out.push_back(std::move(outer));
            if (p.d > 0.4f) {
                Polyline inner;
                inner.reserve(25);
                for (int j = 0; j <= 24; ++j)
                    inner.push_back(at_angle(c, small, PI * static_cast<float>(j) / 24.0f));
                out.push_back(std::move(inner));
            }
        } while (advance(x, cell));
    }
}

// Hexagons with a corner at the top and bottom: h is the corner radius, e = sqrt(3) × h the width
// across the flat sides. Rows 1.5 h apart, every other one shifted by e / 2, make neighbours share
// their edges. Row and column both begin before the page so that the cells cut by its edges are
// drawn as well.
void honeycomb(Strokes& out, const Page& p, float cell) {
    const float h = cell / 2.0f;
    const float e = 1.7320508f * h;
    for (int64_t j = -1;; ++j) {
        const float y = 1.5f * h * static_cast<float>(j);
        if (!(y < p.h + h)) break;
        // For row -1, j & 1 is 1 where j % 2 would be -1, so the row above the page is shifted
        // like the other odd rows.
        float x = ((j & 1) != 0 ? e / 2.0f : 0.0f) - e;
        do {
            if (!(x < p.w + e)) break;
            out.push_back(regular_polygon({x, y}, 6, h, PI / 6.0f));
            if (p.d > 0.5f) out.push_back(star({x, y}, 6, 0.55f * h, 0.275f * h, -PI / 2.0f));
        } while (advance(x, e));
    }
}

// Horizontal sine bands half a cell apart. All have the same phase, so they keep their distance
// and do not cross, although the amplitude of 0.3 cells is more than half the spacing.
void waves(Strokes& out, const Page& p, float cell) {
    const float amplitude = 0.3f * cell;
    // Up to the right edge or past it: a wave that stopped short of the frame would join
    // neighbouring bands there.
    const uint64_t n = count(std::ceil(p.w / 6.0f));
    for (uint64_t k = 0;; ++k) {
        const float y0 = static_cast<float>(k) * cell / 2.0f;
        if (k > 0 && !(y0 < p.h + cell)) break;
        Polyline wave;
        wave.reserve(n + 1);
        for (uint64_t i = 0; i <= n; ++i) {
            const float x = 6.0f * static_cast<float>(i);
            wave.push_back({x, y0 + amplitude * std::sin(PI * x / cell)});
        }
        out.push_back(std::move(wave));
    }
    if (p.d > 0.45f)
        for (uint64_t k = 0;; ++k) {
            // A wave repeats every 2 cells and its sine is 1 at half a cell, so the upright lines
            // meet the bands at their lowest points.
            const float x = cell / 2.0f + static_cast<float>(k) * (2.0f * cell);
            if (!(x < p.w)) break;
            out.push_back({{x, 0.0f}, {x, p.h}});
        }
}

// Diamonds one cell wide and high, centred on the grid points, touch at their corners. The spaces
// left between them are diamonds of the same size, so the whole page is tiled by drawing only half
// of the shapes. The circle inside has radius 0.18 cells, well within the 0.35 that would touch
// the sides.
void diamonds(Strokes& out, const Page& p, float cell) {
    const float half = cell / 2.0f;
    for (uint64_t j = 0;; ++j) {
        const float y = static_cast<float>(j) * cell;
        if (!(y < p.h + cell)) break;
        for (uint64_t i = 0;; ++i) {
            const float x = static_cast<float>(i) * cell;
            if (!(x < p.w + cell)) break;
            out.push_back({{x, y - half}, {x + half, y}, {x, y + half}, {x - half, y}, {x, y - half}});
            if (p.d > 0.3f) out.push_back(circle({x, y}, 0.18f * cell));
        }
    }
}

// Takes a single draw, which picks one of four grids; the grids themselves use no random numbers,
// so pages of equal size and detail that pick the same grid are identical. The cell runs from a
// third of the shorter side at detail 0 to a tenth at detail 1.
void patterns(Strokes& out, PageRng& rng, const Page& p) {
    const float cell = p.m / (7.0f * p.d + 3.0f);
    switch (rng.low2()) {
    case 0:
        scales(out, p, cell);
        break;
    case 1:
        honeycomb(out, p, cell);
        break;
    case 2:
        waves(out, p, cell);
        break;
    default:
        diamonds(out, p, cell);
        break;
    }
    out.push_back(frame(p));
}

// Tiles of size t needed to cover a side. With t = m / k rounded to f32, m / t can come out a
// hair above k; that hair must not add a column of no width, whose inner points the jitter
// would then push against the page edge.
uint64_t tile_count(float side, float t) {
    const float q = side / t;
    float c = std::ceil(q);
    // A quotient of 7.0000005 is rounded up to 8, with 0.9999995 added, and goes back to 7; 7.4
    // also becomes 8, with only 0.6 added, and stays.
    if (c - q > 0.999f) c -= 1.0f;
    return count(c);
}

// Builds a grid of shifted points, draws its rows and columns as lines, splits some tiles by a
// diagonal and lays one large figure over the middle. Point shifts are drawn first, then one
// number per tile, then the figure.
void mosaic(Strokes& out, PageRng& rng, const Page& p) {
    const uint64_t k = count(std::floor(9.0f * p.d)) + 5;
    const float t = p.m / static_cast<float>(k);
    const uint64_t cols = tile_count(p.w, t);
    const uint64_t rows = tile_count(p.h, t);
    const std::size_t stride = cols + 1;
    std::vector<Vec2> g;
    g.reserve((rows + 1) * stride);
    for (uint64_t j = 0; j <= rows; ++j)
        for (uint64_t i = 0; i <= cols; ++i) {
            Vec2 q{static_cast<float>(i) * t, static_cast<float>(j) * t};
            // Points on the border stay put, so the tiles still reach the page edge. A shift of at
            // most 0.28 t each way leaves neighbours at least 0.44 t apart along their row or
            // column, so they cannot change places.
            if (i > 0 && i < cols && j > 0 && j < rows) {
                // Two statements fix which draw is dx and which is dy; the order of draws inside
                // one expression could be left to the compiler.
                const float dx = t * rng.range(-0.28f, 0.28f);
                const float dy = t * rng.range(-0.28f, 0.28f);
                q = {q.x + dx, q.y + dy};
            }
            // Tiles need not divide the longer side evenly, so the last row or column can fall
            // outside the page; it is pulled back to the edge.
            g.push_back({std::min(q.x, p.w), std::min(q.y, p.h)});
        }
    // Points are stored row by row: row j first, then column i.
    const auto at = [&](uint64_t j, uint64_t i) { return g[j * stride + i]; };
    for (uint64_t j = 0; j <= rows; ++j)
        out.emplace_back(g.begin() + j * stride, g.begin() + (j + 1) * stride);
    for (uint64_t i = 0; i <= cols; ++i) {
        Polyline column;
        column.reserve(rows + 1);
        for (uint64_t j = 0; j <= rows; ++j)
            column.push_back(at(j, i));
        out.push_back(std::move(column));
    }
    for (uint64_t j = 0; j < rows; ++j)
        for (uint64_t i = 0; i < cols; ++i) {
            // 0 and 1 choose one of the two diagonals, 2 and 3 leave the tile whole, so about half
            // the tiles are split.
            const uint32_t q = rng.low2();
            if (q == 0) out.push_back({at(j, i), at(j + 1, i + 1)});
            if (q == 1) out.push_back({at(j, i + 1), at(j + 1, i)});
        }
    const Vec2 c{p.w / 2.0f, p.h / 2.0f};
    const float s = 0.3f * p.m;
    switch (rng.pick(3)) {
    case 0:
        out.push_back(circle(c, s));
        out.push_back(circle(c, 0.55f * s));
        break;
    case 1:
        out.push_back(heart(c, s, 0.0f));
        out.push_back(heart(c, 0.5f * s, 0.0f));
        break;
    default:
        out.push_back(star(c, 6, s, 0.55f * s, -PI / 2.0f));
        out.push_back(circle(c, 0.3f * s));
        break;
    }
    out.push_back(frame(p));
}

// ---- zentangle

struct Rect {
    // Left, top, right and bottom in page pixels.
    float x0, y0, x1, y1;
    float w() const { return x1 - x0; }
    float h() const { return y1 - y0; }
};

// Fills one box with one of six patterns, chosen by a single draw; only the medallion in the last
// case draws again. Spacing follows cell, which is the same for all boxes of a page, so larger
// boxes get more strokes, not wider ones.
void tangle(Strokes& out, PageRng& rng, const Rect& r, float cell) {
    const float w = r.w();
    const float h = r.h();
    switch (rng.pick(6)) {
    case 0:
        for (uint64_t k = 1;; ++k) {
            const float x = r.x0 + static_cast<float>(k) * cell;
            // Leaves out a last line that would make a sliver at the edge: with cell 10 in a box
            // from 0 to 42, lines stand at 10, 20 and 30, while 40 is past the limit of 39.
            if (!(x < r.x1 - 0.3f * cell)) break;
            out.push_back({{x, r.y0}, {x, r.y1}});
        }
        break;
    case 1:
        for (uint64_t i = 1;; ++i) {
            const float in = static_cast<float>(i) * cell;
            // Stops before the inset reaches the middle, where opposite sides of the nested frame
            // would cross.
            if (!(in < std::min(w, h) / 2.0f)) break;
            out.push_back({{r.x0 + in, r.y0 + in},
                           {r.x1 - in, r.y0 + in},
                           {r.x1 - in, r.y1 - in},
                           {r.x0 + in, r.y1 - in},
                           {r.x0 + in, r.y0 + in}});
        }
        break;
    case 2: {
        // A whole number of columns and rows, at least one each, then stretched to fill the box.
        // The radius follows the smaller stretched side, so the circles stay apart.
        const uint64_t columns = std::max<uint64_t>(count(std::floor(w / cell)), 1);
        const uint64_t rows = std::max<uint64_t>(count(std::floor(h / cell)), 1);
        const float cw = w / static_cast<float>(columns);
        const float ch = h / static_cast<float>(rows);
        for (uint64_t b = 0; b < rows; ++b)
            for (uint64_t a = 0; a < columns; ++a)
                out.push_back(circle(
                    {r.x0 + (static_cast<float>(a) + 0.5f) * cw, r.y0 + (static_cast<float>(b) + 0.5f) * ch},
                    0.36f * std::min(cw, ch)));
        break;
    }
    case 3:
        for (uint64_t k = 1;; ++k) {
            const float y = r.y0 + static_cast<float>(k) * cell;
            // The same 0.3 cells is the height of the zigzag to each side, so this limit also
            // keeps its lower points inside the box.
            if (!(y < r.y1 - 0.3f * cell)) break;
            // At least two steps, so that even a narrow box shows one full tooth.
            const uint64_t n = count(std::max(w / (0.7f * cell), 2.0f));
            Polyline zig;
            zig.reserve(n + 1);
            for (uint64_t i = 0; i <= n; ++i)
                zig.push_back({r.x0 + static_cast<float>(i) * w / static_cast<float>(n),
                               i % 2 == 0 ? y - 0.3f * cell : y + 0.3f * cell});
            out.push_back(std::move(zig));
        }
        break;
    case 4: {
        // At least one arc per row; the arcs are stretched so that n of them span the box exactly.
        const uint64_t n = count(std::max(w / cell, 1.0f));
        const float sw = w / static_cast<float>(n);
        float y = r.y0 + cell / 2.0f;
        do {
            if (!(y < r.y1)) break;
            for (uint64_t a = 0; a < n; ++a)
                out.push_back(arc({r.x0 + (static_cast<float>(a) + 0.5f) * sw, y}, sw / 2.0f, 0.0f, PI, 17));
        } while (advance(y, 0.75f * cell));
        break;
    }
    default: {
        const Vec2 c{r.x0 + w / 2.0f, r.y0 + h / 2.0f};
        const float R = 0.38f * std::min(w, h);
        out.push_back(circle(c, R));
        // A star of five to eight points, between two circles.
        const uint32_t points = 5 + rng.low2();
        out.push_back(star(c, points, 0.8f * R, 0.4f * R, -PI / 2.0f));
        out.push_back(circle(c, 0.2f * R));
        break;
    }
    }
}

// Cuts the inset page into boxes by splitting the largest one again and again, then outlines each
// box and fills it with a tangle. All cuts are drawn before the first tangle.
void zentangle(Strokes& out, PageRng& rng, const Page& p) {
    const float inset = 0.02f * p.m;
    std::vector<Rect> rects{{inset, inset, p.w - inset, p.h - inset}};
    // Four boxes at detail 0, fourteen at detail 1. Each pass removes one box and adds two, so the
    // loop gains one at a time and ends.
    const std::size_t wanted = count(std::floor(10.0f * p.d)) + 4;
    while (rects.size() < wanted) {
        std::size_t largest = 0;
        // On equal areas the earlier box wins. Together with the erase and the two appends this
        // fixes the list order, and so which draws each box gets.
        for (std::size_t i = 1; i < rects.size(); ++i)
            if (rects[i].w() * rects[i].h() > rects[largest].w() * rects[largest].h()) largest = i;
        // A copy, because the erase below would invalidate a reference into the vector.
        const Rect r = rects[largest];
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(largest));
        const float f = rng.range(0.35f, 0.65f);
        // The cut goes across the longer side, which keeps boxes from turning into thin strips.
        if (r.w() > r.h()) {
            const float xc = r.x0 + f * r.w();
            rects.push_back({r.x0, r.y0, xc, r.y1});
            rects.push_back({xc, r.y0, r.x1, r.y1});
        } else {
            const float yc = r.y0 + f * r.h();
            rects.push_back({r.x0, r.y0, r.x1, yc});
            rects.push_back({r.x0, yc, r.x1, r.y1});
        }
    }
    const float cell = p.m / (14.0f * p.d + 10.0f);
    for (const Rect& r : rects) {
        out.push_back({{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}, {r.x0, r.y0}});
        tangle(out, rng, r, cell);
    }
}

// ---- underwater

void underwater(Strokes& out, PageRng& rng, const Page& p) {
    const float floor_y = 0.86f * p.h;
    out.push_back(frame(p));

    Polyline floor;
    floor.reserve(61);
    for (int i = 0; i <= 60; ++i) {
        const float fi = static_cast<float>(i);
        // Two full waves over the 60 steps, 1.5 percent of the page height to each side.
        floor.push_back({fi * p.w / 60.0f, floor_y + 0.015f * p.h * std::sin(4.0f * PI * fi / 60.0f)});
    }
    // Where the sand lies at x, on the drawn polyline.
    const auto sand_at = [&](float x) {
        const float seg = std::clamp(x * 60.0f / p.w, 0.0f, 60.0f);
        // At the right edge seg is 60; capping the index at 59 keeps i + 1 inside the 61 points,
        // and f becomes 1.
        const std::size_t i = std::min<std::size_t>(count(seg), 59);
        const float f = seg - static_cast<float>(i);
        return floor[i].y + (floor[i + 1].y - floor[i].y) * f;
    };
    // Copied, not moved: sand_at still reads these points for the weeds.
    out.push_back(floor);

    const uint64_t weeds = count(std::floor(4.0f * p.d)) + 2;
    for (uint64_t c = 0; c < weeds; ++c) {
        const float u1 = rng.unit();
        const float u2 = rng.unit();
        const float u3 = rng.unit();
        // Each weed has its own slot across the page and stands between 20 and 80 percent of the
        // way through it, so roots do not bunch up.
        const float root = (static_cast<float>(c) + 0.2f + 0.6f * u1) * p.w / static_cast<float>(weeds);
        const float height = (0.25f + 0.2f * u2) * p.h;
        const float phase = TAU * u3;
        const float sway = 0.025f * p.m;
        const float foot = 0.018f * p.m;
        // The weed stands with both feet a little below the sand line, so that the line closes
        // it wherever the waves of the sand are.
        const float foot_x = root + sway * std::sin(phase);
        // The larger y is the lower point on the page, so the foot over the deeper sand decides.
        const float base = std::max(sand_at(foot_x - foot), sand_at(foot_x + foot)) + 0.004f * p.m;
        // Filled from both ends: points 0 to 30 climb the left side, 61 down to 31 are the right
        // side, so the line runs up, across the narrow top and down again. The foot is left open
        // for the sand line to close.
        Polyline weed(62);
        for (int k = 0; k <= 30; ++k) {
            const float t = static_cast<float>(k) / 30.0f;
            const float y = base - t * height;
            const float x = root + sway * std::sin(8.0f * t + phase);
            const float hw = (1.0f - 0.8f * t) * foot;
            weed[static_cast<std::size_t>(k)] = {x - hw, y};
            weed[static_cast<std::size_t>(61 - k)] = {x + hw, y};
        }
        out.push_back(std::move(weed));
    }

    const uint64_t fish_wanted = count(std::floor(5.0f * p.d)) + 3;
    // The packing area ends at 0.95 of the floor height, which holds the fish circles above the
    // waves of the sand.
    for (const PackedCircle& o :
         pack_circles(rng, p.w, 0.95f * floor_y, fish_wanted, 0.07f * p.m, 0.15f * p.m)) {
        const float x = o.x;
        const float y = o.y;
        // 1 faces right, -1 left. A and Ls carry this sign, so the horizontal offsets below mirror
        // themselves without a second set of points.
        const float s = rng.unit() < 0.5f ? -1.0f : 1.0f;
        const float L = 2.0f * o.r;
        const float a = 0.36f * L;
        const float b = 0.22f * L;
        const float A = a * s;
        const float Ls = L * s;
        out.push_back(ellipse({x, y}, a, b, 0.0f, ellipse_segments(a)));
        const float tail = x - A;
        // The tail begins a little inside the body outline, so that no gap shows between the two.
        out.push_back({{tail + 0.02f * Ls, y},
                       {tail - 0.26f * Ls, y - 0.95f * b},
                       {tail - 0.2f * Ls, y},
                       {tail - 0.26f * Ls, y + 0.95f * b},
                       {tail + 0.02f * Ls, y}});
        out.push_back(circle({x + 0.55f * A, y - 0.25f * b}, 0.2f * b));
        Polyline gill;
        gill.reserve(13);
        for (int i = 0; i <= 12; ++i) {
            float angle = static_cast<float>(i) * 1.8f / 12.0f - 0.9f;
            // Half a turn mirrors the gill arc, which is symmetric about the horizontal.
            if (s < 0.0f) angle += PI;
            gill.push_back(at_angle({x + 0.15f * A, y}, 0.75f * b, angle));
        }
        out.push_back(std::move(gill));
        // The fin is open at the bottom, where the body's outline runs.
        out.push_back({{x - 0.2f * A, y - 0.95f * b}, {x, y - 1.5f * b}, {x + 0.25f * A, y - 0.98f * b}});
        // Two slightly curved stripes behind the fish's middle, 0.85 b to each side, which keeps
        // them within the body.
        if (p.d > 0.45f)
            for (const float xs : {x - 0.15f * A, x - 0.45f * A}) {
                Polyline stripe;
                stripe.reserve(11);
                for (int i = 0; i <= 10; ++i) {
                    const float fi = static_cast<float>(i);
                    stripe.push_back(
                        {xs + 0.06f * A * std::sin(PI * fi / 10.0f), y - 0.85f * b + 1.7f * b * fi / 10.0f});
                }
                out.push_back(std::move(stripe));
            }
    }

    const uint64_t bubbles = count(std::floor(14.0f * p.d)) + 6;
    // Bubbles are not checked against the fish or each other and may overlap them. Each takes
    // three draws: x, y, radius.
    for (uint64_t i = 0; i < bubbles; ++i) {
        const float x = p.w * rng.range(0.03f, 0.97f);
        const float y = p.h * rng.range(0.04f, 0.8f);
        const float r = p.m * rng.range(0.01f, 0.03f);
        out.push_back(circle({x, y}, r));
    }

    const float star_x = p.w * rng.range(0.15f, 0.4f);
    // Turns the starfish by up to one radian from pointing straight up.
    const float turn_by = rng.unit();
    out.push_back(star({star_x, 0.92f * p.h}, 5, 0.05f * p.m, 0.0225f * p.m, turn_by - PI / 2.0f));

    const uint64_t shells = count(std::floor(3.0f * p.d)) + 1;
    const float R = 0.03f * p.m;
    for (uint64_t i = 0; i < shells; ++i) {
        const float x = p.w * rng.range(0.5f, 0.92f);
        const float y = floor_y + p.h * rng.range(0.04f, 0.1f);
        // Angles pi to 2 pi are the upper half circle; the line below closes it, and the three
        // ribs run from the hinge to the rim, the outer ones at 45 degrees (0.7071).
        out.push_back(arc({x, y}, R, PI, PI, 21));
        out.push_back({{x - R, y}, {x + R, y}});
        out.push_back({{x, y}, {x - 0.7071f * R, y - 0.7071f * R}});
        out.push_back({{x, y}, {x, y - R}});
        out.push_back({{x, y}, {x + 0.7071f * R, y - 0.7071f * R}});
    }
}

// ---- space

void rocket(Strokes& out, const PackedCircle& o) {
    const float x = o.x;
    const float y = o.y;
    const float r = o.r;
    const float w = 0.42f * r;
    // One closed outline of 52 points: down the left side from the nose, across two base corners,
    // up the right side. At i = 0 both sides have width 0, so the first and last points meet at
    // the nose.
    Polyline body(52);
    for (int i = 0; i <= 24; ++i) {
        const float t = static_cast<float>(i) / 24.0f;
        // A quarter sine wave: the hull widens quickly behind the nose and runs straight down
        // where the curved part ends, at y + 0.3 r.
        const float side = w * std::sin(PI * t / 2.0f);
        const float level = y - r + 1.3f * r * t;
        body[static_cast<std::size_t>(i)] = {x - side, level};
        body[static_cast<std::size_t>(51 - i)] = {x + side, level};
    }
    body[25] = {x - 0.8f * w, y + 0.6f * r};
    body[26] = {x + 0.8f * w, y + 0.6f * r};
    out.push_back(std::move(body));
    out.push_back(circle({x, y - 0.2f * r}, 0.42f * w));
    // The side fins are open lines whose ends lie at the hull, which closes them.
    out.push_back(
        {{x - 0.97f * w, y + 0.05f * r}, {x - 1.7f * w, y + 0.75f * r}, {x - 0.82f * w, y + 0.58f * r}});
    out.push_back(
        {{x + 0.97f * w, y + 0.05f * r}, {x + 1.7f * w, y + 0.75f * r}, {x + 0.82f * w, y + 0.58f * r}});
    // The flame, a pointed petal; the angle PI / 2 aims it down the page.
    out.push_back(petal({x, y + 0.6f * r}, PI / 2.0f, 0.0f, 0.5f * r, 0.35f, false));
}

// Packs four to eight circles, puts the rocket in the first and planets or moons in the others,
// then scatters small stars over what is left. The packer accepts its first attempt, so there is a
// first circle for the rocket.
void space(Strokes& out, PageRng& rng, const Page& p) {
    out.push_back(frame(p));
    const std::vector<PackedCircle> bodies =
        pack_circles(rng, p.w, p.h, count(std::floor(4.0f * p.d)) + 4, 0.07f * p.m, 0.2f * p.m);
    if (!bodies.empty()) rocket(out, bodies.front());
    for (std::size_t i = 1; i < bodies.size(); ++i) {
        const PackedCircle& o = bodies[i];
        const Vec2 c{o.x, o.y};
        switch (rng.pick(3)) {
        case 0: {
            out.push_back(circle(c, 0.6f * o.r));
            const float tilt = rng.range(-0.4f, 0.4f);
            // The ring reaches the full packed radius, while the planet takes only 0.6 of it.
            out.push_back(ellipse(c, o.r, 0.28f * o.r, tilt, ellipse_segments(o.r)));
            break;
        }
        case 1: {
            const float q = 0.85f * o.r;
            out.push_back(circle(c, q));
            for (const float dy : {-0.45f * q, 0.1f * q, 0.5f * q}) {
                // Half the chord at height dy, so each band starts and ends on the planet's rim:
                // for q = 100 and dy = -45 it is 89.3.
                const float half = std::sqrt(std::max(q * q - dy * dy, 0.0f));
                Polyline band;
                band.reserve(17);
                for (int j = 0; j <= 16; ++j) {
                    const float fj = static_cast<float>(j);
                    band.push_back({o.x - half + 2.0f * half * fj / 16.0f,
                                    o.y + dy + 0.06f * q * std::sin(PI * fj / 16.0f)});
                }
                out.push_back(std::move(band));
            }
            if (p.d > 0.5f) out.push_back(circle({o.x + 0.3f * q, o.y - 0.2f * q}, 0.12f * q));
            break;
        }
        default: {
            const float q = 0.8f * o.r;
            Polyline outer = arc(c, q, 0.3f * PI, 1.4f * PI, 41);
            // The inner edge crosses the outer one at the upper tip but stops short of the lower
            // tip; it starts from that tip so that the crescent is a closed shape to colour.
            Polyline inner{outer.front()};
            const Polyline bite =
                arc({o.x + 0.45f * q, o.y - 0.1f * q}, 0.82f * q, 0.43f * PI, 1.14f * PI, 41);
            inner.insert(inner.end(), bite.begin(), bite.end());
            out.push_back(std::move(outer));
            out.push_back(std::move(inner));
            out.push_back(circle({o.x - 0.45f * q, o.y + 0.25f * q}, 0.1f * q));
            break;
        }
        }
    }

    const uint64_t wanted = count(std::floor(20.0f * p.d)) + 8;
    // Fifty attempts per star on average; a crowded page ends up with fewer stars instead of
    // looping on.
    const uint64_t budget = 50 * wanted;
    uint64_t placed = 0;
    for (uint64_t attempt = 0; attempt < budget && placed < wanted; ++attempt) {
        // Position and size are drawn before the test, so a rejected attempt uses three numbers
        // and an accepted one four.
        const float sx = p.w * rng.range(0.04f, 0.96f);
        const float sy = p.h * rng.range(0.04f, 0.96f);
        const float z = p.m * rng.range(0.012f, 0.03f);
        const bool clear = std::none_of(bodies.begin(), bodies.end(), [&](const PackedCircle& o) {
            // The factor 1.2 leaves room for the rocket's flame, which reaches 1.1 radii below its
            // centre. Stars are tested against the bodies only, not against each other.
            return 1.2f * o.r + z > distance({o.x, o.y}, {sx, sy});
        });
        if (!clear) continue;
        const float q = rng.unit();
        out.push_back(star({sx, sy}, 5, z, 0.45f * z, q - PI / 2.0f));
        ++placed;
    }
}

} // namespace

// Builds the page's settings and a fresh random stream from the arguments alone, then runs one
// theme on them; nothing carries over from one call to the next.
std::vector<Polyline> page_strokes(ColoringKind kind, uint64_t seed, float detail, uint32_t width,
                                   uint32_t height) {
    Strokes out;
    if (width == 0 || height == 0) return out;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const Page page{w, h, std::min(w, h), clamp_detail(detail)};
    PageRng rng(seed);
    switch (kind) {
    case ColoringKind::Mandala:
        mandala(out, rng, page);
        break;
    case ColoringKind::Flowers:
        flowers(out, rng, page);
        break;
    case ColoringKind::Patterns:
        patterns(out, rng, page);
        break;
    case ColoringKind::Mosaic:
        mosaic(out, rng, page);
        break;
    case ColoringKind::Zentangle:
        zentangle(out, rng, page);
        break;
    case ColoringKind::Underwater:
        underwater(out, rng, page);
        break;
    case ColoringKind::Space:
        space(out, rng, page);
        break;
    // Takes Shapes itself as well as values outside the enum.
    default:
        shapes(out, rng, page);
        break;
    }
    return out;
}

float page_line_width(float detail, uint32_t width, uint32_t height) {
    const float d = clamp_detail(detail);
    // For a shorter side of 2000 and detail 0.5 this is 3.75 × 2 = 7.5 pixels; for 400 and detail
    // 1 it would be 1.0 and is raised to 1.5.
    return std::max(1.5f, (5.0f - 2.5f * d) * static_cast<float>(std::min(width, height)) / 1000.0f);
}

// The strokes and the line width receive the same detail and size, and each clamps detail itself,
// so out-of-range values act alike in both.
std::vector<uint8_t> coloring_page(ColoringKind kind, uint64_t seed, float detail, uint32_t width,
                                   uint32_t height) {
    if (width == 0 || height == 0) return {};
    const std::vector<Polyline> strokes = page_strokes(kind, seed, detail, width, height);
    return render_lines(strokes, width, height, page_line_width(detail, width, height));
}

} // namespace coloring
