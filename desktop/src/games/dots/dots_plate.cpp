// Making a dot plate: the 160 × 160 grid, the walls of a picture or a drawing, the flood fill,
// the outline, the choice of the dots and the cache of the pictures' plates.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

#include "dots.h"

namespace dots {

namespace {

// Turns a picture or a drawing into numbered dots on a closed outline. Both sources first become a
// wall grid. That grid is flood-filled from the border, the largest region is traced clockwise,
// the traced cells become points in plate units, and those points are thinned to the wanted count
// and rotated so that dot 1 lies at the top. The steps rely on their order: tracing needs the
// filled shape, and picking needs neighbouring points to be neighbours on the outline. Picture
// plates are kept in a cache behind a mutex; plates from drawings are computed on each call.
constexpr std::array<std::pair<int, int>, 8> DIRECTIONS = {
    {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}};

// Rows grow downwards, so a rising index in DIRECTIONS turns clockwise on the screen: 0 is right,
// 2 down, 4 left, 6 up. trace_outline depends on that order.
int direction_of(int dc, int dr) {
    for (int d = 0; d < 8; ++d)
        if (DIRECTIONS[static_cast<std::size_t>(d)].first == dc && DIRECTIONS[static_cast<std::size_t>(d)].second == dr)
            return d;
    // Reached only for an offset that is not one of the eight neighbours. trace_outline passes two
    // successive cells of a ring, which always share an edge.
    return 4;
}

float distance(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

int clamp_cell(int v) {
    return std::clamp(v, 0, GRID - 1);
}

// Truncation towards zero with the float kept inside int's range first.
int truncate(float v) {
    // NaN is the one value unequal to itself. std::clamp would let it through, and converting it
    // to int is undefined.
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -1.0e6f, 1.0e6f));
}

// Starts inverted, at plus and minus infinity, so the first added point sets all four sides. min_y
// and max_y copy the member declared before them, so the declaration order matters.
struct Box {
    float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
    float max_x = -std::numeric_limits<float>::infinity(), max_y = max_x;
    void add(float x, float y) {
        min_x = std::min(min_x, x);
        min_y = std::min(min_y, y);
        max_x = std::max(max_x, x);
        max_y = std::max(max_y, y);
    }
    // True until a point is added; a single point gives a box of side 0 that is not empty. Ask
    // this before using side(), which is minus infinity for an empty box.
    bool empty() const { return !(min_x <= max_x); }
    float side() const { return std::max(max_x - min_x, max_y - min_y); }
};

// The square frame that holds the picture with a margin of 6 % of its size on every side.
struct Frame {
    float left = 0.0f, top = 0.0f, side = 1.12f;
    int col(float x) const { return truncate((x - left) / side * static_cast<float>(GRID)); }
    int row(float y) const { return truncate((y - top) / side * static_cast<float>(GRID)); }
};

// Even-odd scanline fill: each row is sampled at the height of its cell centres, the crossings are
// sorted, and the cells between each pair are set. The modulo closes the polygon, so the last
// point need not repeat the first.
void fill_polygon(Grid& wall, const Frame& f, std::span<const pictures::Point> poly) {
    if (poly.size() < 2) return;
    std::vector<float> xs;
    for (int r = 0; r < GRID; ++r) {
        const float y = f.top + (static_cast<float>(r) + 0.5f) / static_cast<float>(GRID) * f.side;
        xs.clear();
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const pictures::Point a = poly[i], b = poly[(i + 1) % poly.size()];
            // Counting a point exactly at y as not above it gives a vertex on the scanline one
            // consistent side, so crossings come in pairs. Horizontal edges are skipped too, which
            // keeps b.y - a.y from being zero below.
            if ((a.y < y) == (b.y < y)) continue;
            xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            const int c0 = clamp_cell(f.col(xs[i]));
            // Not clamped at zero: a span wholly left of the grid keeps a negative end and the
            // loop sets nothing.
            const int c1 = std::min(f.col(xs[i + 1]), GRID - 1);
            for (int c = c0; c <= c1; ++c) wall[static_cast<std::size_t>(r * GRID + c)] = 1;
        }
    }
}

// Stamps a 3 × 3 block at every step, giving a wall three cells thick. A step moves at most one
// column and one row, so the wall has no gap for the flood fill to leak through.
void draw_segment(Grid& wall, const Frame& f, pictures::Point a, pictures::Point b) {
    const int c0 = clamp_cell(f.col(a.x)), r0 = clamp_cell(f.row(a.y));
    const int c1 = clamp_cell(f.col(b.x)), r1 = clamp_cell(f.row(b.y));
    const int dc = c1 - c0, dr = r1 - r0;
    // The 1 covers two ends in the same cell: without it the divisions below would be by zero.
    const int steps = std::max({std::abs(dc), std::abs(dr), 1});
    for (int k = 0; k <= steps; ++k) {
        // Multiplying before dividing keeps the integer steps even. From (0, 0) to (4, 2) there
        // are 4 steps and the rows are 0, 0, 1, 1, 2.
        const int c = c0 + dc * k / steps, r = r0 + dr * k / steps;
        for (int y = std::max(r - 1, 0); y <= std::min(r + 1, GRID - 1); ++y)
            for (int x = std::max(c - 1, 0); x <= std::min(c + 1, GRID - 1); ++x)
                wall[static_cast<std::size_t>(y * GRID + x)] = 1;
    }
}

// The outline of a wall grid in plate units, `to_units` turning a cell into a point.
template <class F> std::vector<Vec2> outline_of(const Grid& wall, F&& to_units) {
    // Filling first makes the shape solid, so holes between the lines do not take part in the
    // trace.
    const std::vector<Cell> cells = trace_outline(fill_inside(wall), GRID);
    std::vector<Vec2> out;
    out.reserve(cells.size());
    for (const Cell& c : cells) out.push_back(to_units(c));
    return out;
}

Box picture_box(const pictures::Picture& picture) {
    Box box;
    for (const auto& line : picture.lines)
        for (const pictures::Point& p : line) box.add(p.x, p.y);
    for (const auto& fill : picture.fills)
        for (const pictures::Point& p : fill.p) box.add(p.x, p.y);
    return box;
}

// The box must not be empty, or the infinities would make the frame NaN. For a box of 0..100 by
// 20..60 the side is 112, left is -6 and top is -16, so x = 0 falls in column 8 and x = 100 in
// column 151.
Frame frame_of(const Box& box) {
    // At least 1, so that a picture of one point still gives a frame that col and row can divide
    // by.
    const float s = std::max(box.side(), 1.0f);
    Frame f;
    f.side = 1.12f * s;
    f.left = (box.min_x + box.max_x) * 0.5f - f.side * 0.5f;
    f.top = (box.min_y + box.max_y) * 0.5f - f.side * 0.5f;
    return f;
}

// Fills and lines are laid over each other in one grid, so a cell is wall when either covers it. A
// line of a single point draws nothing, though it does count in picture_box.
Grid walls_of(const pictures::Picture& picture, const Frame& f) {
    Grid wall(GRID_CELLS, 0);
    for (const auto& fill : picture.fills) fill_polygon(wall, f, fill.p);
    for (const auto& line : picture.lines)
        for (std::size_t i = 0; i + 1 < line.size(); ++i) draw_segment(wall, f, line[i], line[i + 1]);
    return wall;
}

// Plates by title and dot count. The lock guards the map, and entries stay until the program ends.
struct Cache {
    std::mutex lock;
    std::map<std::pair<std::string, std::size_t>, DotPlate> plates;
};

Cache& cache() {
    static Cache c;
    return c;
}

} // namespace

// Floods the empty cells from all four borders; whatever the flood does not reach is inside. The
// result therefore holds the walls themselves as well as what they enclose, while a shape with an
// opening keeps only its walls.
Grid fill_inside(const Grid& wall) {
    Grid outside(GRID_CELLS, 0);
    std::vector<int> stack;
    auto seed = [&](int r, int c) {
        const std::size_t i = static_cast<std::size_t>(r * GRID + c);
        if (wall[i] || outside[i]) return;
        // Marked when pushed, not when popped, so a cell enters the stack at most once and the
        // corners seeded twice do no harm.
        outside[i] = 1;
        stack.push_back(static_cast<int>(i));
    };
    for (int k = 0; k < GRID; ++k) {
        seed(0, k);
        seed(GRID - 1, k);
        seed(k, 0);
        seed(k, GRID - 1);
    }
    // Four neighbours only: with diagonal steps the flood would slip between two wall cells that
    // touch at a corner.
    constexpr std::array<std::pair<int, int>, 4> NEIGHBOURS = {{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int r = i / GRID, c = i % GRID;
        for (const auto& [dc, dr] : NEIGHBOURS) {
            const int nc = c + dc, nr = r + dr;
            if (nc < 0 || nr < 0 || nc >= GRID || nr >= GRID) continue;
            seed(nr, nc);
        }
    }
    Grid inside(GRID_CELLS, 0);
    for (std::size_t i = 0; i < GRID_CELLS; ++i) inside[i] = outside[i] ? 0 : 1;
    return inside;
}

// Returns the border cells of the largest region in walking order, each once, or nothing for an
// empty grid, a side of zero or less, or a grid smaller than side × side.
std::vector<Cell> trace_outline(const Grid& grid, int side) {
    const auto n = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    if (side <= 0 || grid.size() < n) return {};
    // 1. The largest 8-connected region; on a tie the one found first.
    std::vector<int> label(n, -1);
    std::vector<std::size_t> sizes;
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < n; ++start) {
        if (!grid[start] || label[start] >= 0) continue;
        const int id = static_cast<int>(sizes.size());
        std::size_t count = 0;
        label[start] = id;
        stack.push_back(start);
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            ++count;
            const int r = static_cast<int>(i) / side, c = static_cast<int>(i) % side;
            for (const auto& [dc, dr] : DIRECTIONS) {
                const int nc = c + dc, nr = r + dr;
                if (nc < 0 || nr < 0 || nc >= side || nr >= side) continue;
                const std::size_t j = static_cast<std::size_t>(nr * side + nc);
                if (!grid[j] || label[j] >= 0) continue;
                label[j] = id;
                stack.push_back(j);
            }
        }
        sizes.push_back(count);
    }
    if (sizes.empty()) return {};
    int best = 0;
    for (std::size_t k = 1; k < sizes.size(); ++k)
        if (sizes[k] > sizes[static_cast<std::size_t>(best)]) best = static_cast<int>(k);
    // Cells beyond the grid count as clear, so a region touching the edge is traced like any
    // other.
    auto set = [&](int c, int r) {
        return c >= 0 && r >= 0 && c < side && r < side && label[static_cast<std::size_t>(r * side + c)] == best;
    };
    // 2. The start: the first cell of the region in row-major order.
    Cell first;
    for (std::size_t i = 0; i < n; ++i)
        if (label[i] == best) {
            first = Cell{static_cast<int>(i) % side, static_cast<int>(i) / side};
            break;
        }
    // 3. Moore neighbour tracing, clockwise on the screen.
    const std::size_t limit = 8 * n + 1;
    std::vector<Cell> walk{first};
    Cell cur = first;
    // Direction 4 is left. The start is the region's first cell in row-major order, so the cell to
    // its left is surely not in the region.
    int backtrack = 4;
    while (walk.size() < limit) {
        std::optional<Cell> next;
        Cell last_clear = cur;
        for (int k = 1; k <= 8; ++k) {
            // The search starts just past the clear cell the walk came from and turns clockwise.
            // With backtrack 4 it tries 5, 6, 7 and then 0; if the cell to the right is the first
            // one set, the last clear cell lies above it, and the next backtrack is 6.
            const auto& [dc, dr] = DIRECTIONS[static_cast<std::size_t>((backtrack + k) % 8)];
            const Cell probe{cur.col + dc, cur.row + dr};
            if (set(probe.col, probe.row)) {
                next = probe;
                // When the first probe hits, no clear cell was passed in this round, so the
                // backtrack cell itself is the last clear one.
                if (k == 1) {
                    const auto& [bc, br] = DIRECTIONS[static_cast<std::size_t>(backtrack % 8)];
                    last_clear = Cell{cur.col + bc, cur.row + br};
                }
                break;
            }
            last_clear = probe;
        }
        // Ends when the cell has no neighbour in the region or the walk steps back onto its start.
        // The start is not added again, so the outline is closed without a repeated point.
        if (!next || *next == first) break;
        backtrack = direction_of(last_clear.col - next->col, last_clear.row - next->row);
        cur = *next;
        walk.push_back(cur);
    }
    // 4. Cells walked there and back are kept at their first visit.
    std::vector<std::uint8_t> seen(n, 0);
    std::vector<Cell> out;
    for (const Cell& c : walk) {
        std::uint8_t& s = seen[static_cast<std::size_t>(c.row * side + c.col)];
        if (s) continue;
        s = 1;
        out.push_back(c);
    }
    return out;
}

// Douglas-Peucker with an explicit stack instead of recursion. It returns ascending indices and
// always keeps both ends. For (0, 0), (5, 3), (10, 0) the middle point lies 3 from the chord: it
// stays at tolerance 2 and goes at tolerance 3.
std::vector<std::size_t> simplify(std::span<const Vec2> p, float tolerance) {
    if (p.empty()) return {};
    if (p.size() == 1) return {0};
    std::vector<std::uint8_t> keep(p.size(), 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, p.size() - 1}};
    while (!stack.empty()) {
        const auto [i, j] = stack.back();
        stack.pop_back();
        if (j <= i + 1) continue;
        const float ex = p[j].x - p[i].x, ey = p[j].y - p[i].y;
        // The floor avoids a division by zero when both ends of the stretch coincide.
        const float len = std::max(std::hypot(ex, ey), 1e-6f);
        float best = -1.0f;
        std::size_t at = i;
        for (std::size_t k = i + 1; k < j; ++k) {
            const float ax = p[i].x - p[k].x, ay = p[i].y - p[k].y;
            const float d = std::abs(ax * ey - ay * ex) / len;
            if (d > best) {
                best = d;
                at = k;
            }
        }
        if (best > tolerance) {
            keep[at] = 1;
            stack.emplace_back(at, j);
            stack.emplace_back(i, at);
        }
    }
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < p.size(); ++k)
        if (keep[k]) out.push_back(k);
    return out;
}

// Picks dots in outline order, corners first and then points filling the widest gaps. With n at or
// above the outline's length the whole outline comes back, so the result can be shorter than n.
std::vector<Vec2> pick_dots(std::span<const Vec2> outline, std::size_t n) {
    const std::size_t L = outline.size();
    if (n >= L) return std::vector<Vec2>(outline.begin(), outline.end());
    if (n == 0) return {};
    // 2. The simplification of the smallest tolerance that keeps at most n points.
    std::vector<std::size_t> kept = simplify(outline, 200.0f);
    float lo = 0.0f, hi = 200.0f;
    // Halving 200 this often narrows the tolerance to less than a millionth of a unit.
    for (int step = 0; step < 28; ++step) {
        const float t = (lo + hi) * 0.5f;
        std::vector<std::size_t> s = simplify(outline, t);
        if (s.size() <= n) {
            kept = std::move(s);
            hi = t;
        } else {
            lo = t;
        }
    }
    // simplify always keeps the last point, but on a closed outline it is the neighbour of the
    // first and would nearly double that dot.
    if (kept.size() > 1 && kept.back() == L - 1) kept.pop_back();
    // 3. The spacing.
    float perimeter = 0.0f;
    for (std::size_t i = 0; i < L; ++i) perimeter += distance(outline[i], outline[(i + 1) % L]);
    // About a third of the average spacing: a perimeter of 1000 with 25 dots gives 40 on average
    // and a minimum of 14.
    const float min_d = 0.35f * perimeter / static_cast<float>(n);
    auto point = [&](std::size_t k) { return outline[k]; };
    // 4. Thinning, filling and the check, at most six times.
    for (int pass = 0; pass < 6; ++pass) {
        std::vector<std::size_t> thin;
        for (std::size_t k : kept) {
            if (!thin.empty() && distance(point(k), point(thin.back())) < min_d) continue;
            thin.push_back(k);
        }
        if (thin.size() > 2 && distance(point(thin.back()), point(thin.front())) < min_d) thin.pop_back();
        kept = std::move(thin);
        while (kept.size() < n && !kept.empty()) {
            std::size_t best_gap = 0, best_start = 0;
            for (std::size_t i = 0; i < kept.size(); ++i) {
                // Gaps count outline steps, the last one running round past the start. With L =
                // 100 and 10, 40, 90 kept, the gaps are 30, 50 and 20, so 65 is added.
                const std::size_t gap = i + 1 < kept.size() ? kept[i + 1] - kept[i] : L + kept.front() - kept.back();
                if (gap > best_gap) {
                    best_gap = gap;
                    best_start = kept[i];
                }
            }
            // A gap of 1 has no point left between its ends; halving it would add a duplicate.
            if (best_gap < 2) break;
            const std::size_t at = (best_start + best_gap / 2) % L;
            // The insertion keeps the indices ascending, which the unsigned gap subtraction relies
            // on. A midpoint that wraps round lands at the front.
            kept.insert(std::upper_bound(kept.begin(), kept.end(), at), at);
        }
        // Gaps are counted along the outline but spacing is measured straight across, so a
        // filled-in dot can still sit too close to another. Then the next pass thins again; after
        // the sixth the dots are taken as they are.
        bool spaced = true;
        for (std::size_t i = 0; i + 1 < kept.size(); ++i)
            if (distance(point(kept[i]), point(kept[i + 1])) < min_d) spaced = false;
        if (spaced) break;
    }
    if (kept.size() > n) kept.resize(n);
    std::vector<Vec2> out;
    out.reserve(kept.size());
    for (std::size_t k : kept) out.push_back(point(k));
    return out;
}

// Of the points within 1 unit of the top, the one nearest the average x becomes the first; the
// rest keep their cyclic order. For (0, 10), (40, 10), (50, 90) the average is 30, so the order
// becomes (40, 10), (50, 90), (0, 10).
std::vector<Vec2> number_from_top(std::span<const Vec2> points) {
    if (points.empty()) return {};
    float ymin = points[0].y, sum = 0.0f;
    for (const Vec2& p : points) {
        ymin = std::min(ymin, p.y);
        sum += p.x;
    }
    const float xmean = sum / static_cast<float>(points.size());
    std::size_t first = 0;
    float best = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].y > ymin + 1.0f) continue;
        const float d = std::abs(points[i].x - xmean);
        if (d < best) {
            best = d;
            first = i;
        }
    }
    std::vector<Vec2> out(points.begin(), points.end());
    std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
    return out;
}

// Ink is inverted brightness: black gives 255, white 0, and pure red 179 (brightness 76). Alpha is
// not read, and an incomplete last pixel is dropped.
std::vector<std::uint8_t> ink_from_rgba(std::span<const std::uint8_t> rgba) {
    std::vector<std::uint8_t> ink(rgba.size() / 4);
    for (std::size_t i = 0; i < ink.size(); ++i) {
        const std::uint32_t luma =
            (299u * rgba[i * 4] + 587u * rgba[i * 4 + 1] + 114u * rgba[i * 4 + 2]) / 1000u;
        ink[i] = static_cast<std::uint8_t>(255u - std::min(luma, 255u));
    }
    return ink;
}

Grid picture_walls(const pictures::Picture& picture) {
    const Box box = picture_box(picture);
    if (box.empty()) return Grid(GRID_CELLS, 0);
    return walls_of(picture, frame_of(box));
}

DotPlate plate_from_picture(const pictures::Picture& picture, std::size_t n) {
    Cache& c = cache();
    // Held for the lookup, the computation and the insertion: one key is computed once.
    const std::lock_guard guard(c.lock);
    // A picture is recognised by its title alone, so titles have to be unique among the pictures.
    const auto key = std::pair{picture.t, n};
    if (const auto found = c.plates.find(key); found != c.plates.end()) return found->second;
    DotPlate plate;
    plate.name = picture.t;
    plate.picture = picture;
    const Box box = picture_box(picture);
    // A picture without points gives a plate without dots, which is cached as well.
    if (!box.empty()) {
        const Frame f = frame_of(box);
        const Grid wall = walls_of(picture, f);
        const std::vector<Vec2> outline = outline_of(wall, [&](const Cell& cell) {
            // The inverse of Frame::col and row, using the same frame and aiming at the cell's
            // centre, so the dots lie in the picture's own coordinates.
            return Vec2{f.left + (static_cast<float>(cell.col) + 0.5f) / static_cast<float>(GRID) * f.side,
                        f.top + (static_cast<float>(cell.row) + 0.5f) / static_cast<float>(GRID) * f.side};
        });
        plate.dots = number_from_top(pick_dots(outline, n));
        Box lines_box;
        for (const auto& line : picture.lines)
            for (const pictures::Point& p : line) lines_box.add(p.x, p.y);
        const float limit = std::max(lines_box.empty() ? 0.0f : lines_box.side(), 1.0f) * 0.2f;
        for (const auto& line : picture.lines) {
            Box own;
            for (const pictures::Point& p : line) own.add(p.x, p.y);
            if (!own.empty() && own.side() < limit) plate.details.push_back(line);
        }
    }
    c.plates.emplace(key, plate);
    return plate;
}

std::optional<DotPlate> plate_from_drawing(std::span<const std::uint8_t> ink, std::uint32_t w, std::uint32_t h,
                                           std::size_t n) {
    if (w == 0 || h == 0 || ink.size() < static_cast<std::size_t>(w) * h) return std::nullopt;
    // Both axes are scaled by the longer side, so the drawing keeps its proportions and starts at
    // the grid's top-left corner.
    const std::uint64_t m = std::max(w, h);
    // Large drawings are sampled, at most half a grid cell apart: 1600 pixels give a step of 5
    // where a cell is 10 wide, so no cell is passed over.
    const std::uint32_t row_step = std::max(1u, h / 320), col_step = std::max(1u, w / 320);
    Grid wall(GRID_CELLS, 0);
    std::size_t set = 0;
    for (std::uint32_t y = 0; y < h; y += row_step)
        for (std::uint32_t x = 0; x < w; x += col_step) {
            if (ink[static_cast<std::size_t>(y) * w + x] <= 60) continue;
            const auto col = static_cast<std::size_t>(std::min<std::uint64_t>(x * 160ull / m, GRID - 1));
            const auto row = static_cast<std::size_t>(std::min<std::uint64_t>(y * 160ull / m, GRID - 1));
            std::uint8_t& cell = wall[row * GRID + col];
            if (!cell) ++set;
            cell = 1;
        }
    // Counts distinct cells rather than pixels, so a speck of ink is refused however many samples
    // hit it.
    if (set < 12) return std::nullopt;
    const std::vector<Vec2> outline = outline_of(wall, [](const Cell& cell) {
        return Vec2{(static_cast<float>(cell.col) + 0.5f) / static_cast<float>(GRID) * 1000.0f,
                    (static_cast<float>(cell.row) + 0.5f) / static_cast<float>(GRID) * 1000.0f};
    });
    // Unlike a picture, a drawing whose outline cannot supply n dots is refused instead of giving
    // a shorter plate.
    if (outline.size() < n) return std::nullopt;
    // No picture is set on this plate; finish_window uses that to tell an own drawing from a
    // picture.
    DotPlate plate;
    plate.name = "eigen tekening";
    plate.dots = number_from_top(pick_dots(outline, n));
    return plate;
}

// Layers are found by name alone, so any layer with one of these two names is included.
std::vector<std::uint32_t> game_layer_ids(std::span<const LayerMeta> layers) {
    std::vector<std::uint32_t> ids;
    for (const LayerMeta& l : layers)
        if (l.name == "Stippen" || l.name == "Kleur") ids.push_back(l.id);
    return ids;
}

} // namespace dots
