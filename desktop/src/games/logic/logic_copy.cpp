// The pictures the copy games choose from, the choice itself and the likeness of a drawing to
// a picture's lines.
#include <algorithm>
#include <cmath>

#include "lesson.h"
#include "logic.h"

namespace logic {

namespace {

using pictures::Picture;
using pictures::Point;

bool listed(std::span<const std::string> used, const std::string& title) {
    return std::ranges::find(used, title) != used.end();
}

bool in_catalogue(const std::string& title) {
    return std::ranges::any_of(pictures::all(), [&](const Picture& p) { return p.t == title; });
}

// Needs a non-empty pool, since below refuses 0. The pool holds pointers into the caller's list,
// and the chosen picture is handed back as a copy, so the result does not depend on that list
// staying alive.
Picture choose_from(const std::vector<const Picture*>& pool, Xorwow& g) {
    return *pool[g.below(static_cast<std::int32_t>(pool.size()))];
}

} // namespace

// Starts from the whole catalogue and appends the lessons as pictures of level 2, each guide
// stroke becoming one line. The prefix is cut from the title before the catalogue is searched, so
// "Illusie: X" is skipped when the catalogue already has an "X".
std::vector<Picture> copy_pictures() {
    std::vector<Picture> out = pictures::all();
    constexpr std::string_view ILLUSION = "Illusie: ";
    for (const lesson::Lesson& l : lesson::all_lessons()) {
        Picture p;
        p.t = std::string(l.title.starts_with(ILLUSION) ? l.title.substr(ILLUSION.size()) : l.title);
        p.lv = 2;
        for (const lesson::LessonStep& step : l.steps) {
            // Strokes of light steps are left out, so a lesson made of light steps alone ends up
            // without lines and is dropped below.
            if (step.light) continue;
            for (const lesson::Stroke& s : step.guides) {
                std::vector<Point> line;
                line.reserve(s.size());
                for (const Vec2& v : s) line.push_back({v.x, v.y});
                p.lines.push_back(std::move(line));
            }
        }
        if (p.lines.empty() || in_catalogue(p.t)) continue;
        out.push_back(std::move(p));
    }
    return out;
}

// Level 3 stands for "use the fallback", and whatever comes out is capped at 2: level 3 with
// fallback 1 gives 1, level 3 with fallback 3 gives 2. The cap is applied in 64 bits, before the
// cast, so a huge level cannot wrap round to a small one.
std::uint32_t picture_level(std::uint64_t level, std::uint64_t fallback) {
    const std::uint64_t wanted = level == 3 ? fallback : level;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, 2));
}

// Sorts the list into four pools from strict to loose and draws from the first that has something
// in it. The wish for a catalogue picture is given up first, then that for an unused one, and the
// level last.
Picture pick_copy_picture(std::span<const Picture> list, std::uint64_t level, std::uint64_t fallback, Xorwow& g,
                          std::span<const std::string> used) {
    const std::uint32_t wanted = picture_level(level, fallback);
    // A picture can sit in several pools at once. The pools point into list, so nothing may change
    // the list before the draw.
    std::vector<const Picture*> pools[4];
    for (const Picture& p : list) {
        const bool of_level = p.lv == wanted, fresh = !listed(used, p.t);
        if (of_level && fresh && in_catalogue(p.t)) pools[0].push_back(&p);
        if (of_level && fresh) pools[1].push_back(&p);
        if (of_level) pools[2].push_back(&p);
        pools[3].push_back(&p);
    }
    for (const auto& pool : pools)
        if (!pool.empty()) return choose_from(pool, g);
    (void)g.below(0); // an empty list: a broken invariant
    return {};
}

// Once every title has been used the whole list counts again, so a round can go on after the
// pictures run out. Level plays no part here.
Picture pick_picture(std::span<const Picture> list, Xorwow& g, std::span<const std::string> used) {
    std::vector<const Picture*> pool;
    for (const Picture& p : list)
        if (!listed(used, p.t)) pool.push_back(&p);
    if (pool.empty())
        for (const Picture& p : list) pool.push_back(&p);
    if (pool.empty()) (void)g.below(0);
    return choose_from(pool, g);
}

// Gives 0 to 10. Picture and drawing are both scaled onto a grid of d by d cells, so where on the
// canvas and how large the child drew does not matter, while the proportions do. alpha holds one
// byte per pixel, row after row.
std::int32_t likeness_score(std::span<const std::vector<Point>> lines, std::span<const std::uint8_t> alpha,
                            std::uint32_t width, std::uint32_t height, std::uint32_t d) {
    // The comparison is strict: an alpha of 60 is still empty, 61 is drawn.
    constexpr std::uint8_t DRAWN = 60;
    const std::size_t W = width, H = height;
    if (W == 0 || H == 0 || d == 0 || alpha.size() < W * H) return 0;
    // Large canvases are sampled: every pixel is read while the longest side is below 1600, every
    // second one from 1600, every third from 2400.
    const std::size_t s = std::max<std::size_t>(std::max(W, H) / 800, 1);
    // 1. The box of the drawn sampled pixels.
    std::size_t x0 = W, y0 = H, x1 = 0, y1 = 0;
    bool any = false;
    for (std::size_t y = 0; y < H; y += s)
        for (std::size_t x = 0; x < W; x += s)
            if (alpha[y * W + x] > DRAWN) {
                any = true;
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    if (!any) return 0;
    // 2. The lines' box, fitted into the grid with a margin.
    double px0 = INFINITY, py0 = INFINITY, px1 = -INFINITY, py1 = -INFINITY;
    for (const auto& l : lines)
        for (const Point& p : l) {
            px0 = std::min<double>(px0, p.x), py0 = std::min<double>(py0, p.y);
            px1 = std::max<double>(px1, p.x), py1 = std::max<double>(py1, p.y);
        }
    // Without points px1 is still minus infinity and px0 plus infinity, so this test catches an
    // empty picture before the box is used.
    if (!(px1 >= px0)) return 0; // no line points
    const double D = d, m = 0.08 * D;
    const double bw = px1 - px0, bh = py1 - py0;
    // One factor for both directions keeps the proportions. With d = 100 the margin is 8, so a box
    // of 200 by 100 gets k = 84 / 200 = 0.42 and fills 84 by 42 cells. The 1.0 prevents a division
    // by zero when all points coincide.
    const double k = (D - 2.0 * m) / std::max({bw, bh, 1.0});
    const std::size_t cells = static_cast<std::size_t>(d) * d;
    std::vector<std::uint8_t> a(cells, 0), b(cells, 0);
    auto mark = [&](std::vector<std::uint8_t>& grid, double gx, double gy) {
        const double tx = std::trunc(gx), ty = std::trunc(gy);
        // Keeps the index inside the grid. Truncation goes towards zero, so a coordinate such as
        // -0.4 still lands in cell 0.
        if (tx < 0.0 || ty < 0.0 || tx >= D || ty >= D) return;
        grid[static_cast<std::size_t>(ty) * d + static_cast<std::size_t>(tx)] = 1;
    };
    // 3. The picture's grid: every segment walked a cell at a time.
    for (const auto& l : lines) {
        // A single point has no segment and marks nothing, though it did count for the box above.
        if (l.size() < 2) continue;
        for (std::size_t i = 0; i + 1 < l.size(); ++i) {
            const double ax = (l[i].x - px0) * k + m, ay = (l[i].y - py0) * k + m;
            const double bx = (l[i + 1].x - px0) * k + m, by = (l[i + 1].y - py0) * k + m;
            double steps = std::trunc(std::max(std::abs(bx - ax), std::abs(by - ay)));
            // Very short segments get one step, which marks both ends and keeps the division by
            // steps away from zero.
            if (steps < 2.0) steps = 1.0;
            const auto n = static_cast<std::size_t>(steps);
            for (std::size_t j = 0; j <= n; ++j) {
                const double t = static_cast<double>(j) / steps;
                mark(a, ax + t * (bx - ax), ay + t * (by - ay));
            }
        }
    }
    // 4. The drawing's grid: its box centred on the picture's box.
    const double F = bw * k, C = bh * k;
    // The + 1 counts pixels instead of gaps, so a single dot has size 1 and can be divided by.
    const double G = static_cast<double>(x1 - x0 + 1), Hd = static_cast<double>(y1 - y0 + 1);
    // Normally the drawing must fit inside the picture's box, hence the smaller ratio. A nearly
    // straight picture is matched on the longest side instead: for a line of 84 by 0 cells and a
    // wobbly drawing of 420 by 30 pixels r is 84 / 420 = 0.2, where the thin side would have
    // shrunk it to 1 / 30.
    const double r = (F < 2.0 || C < 2.0) ? std::max(F, C) / std::max(G, Hd)
                                          : std::min(std::max(F, 1.0) / G, std::max(C, 1.0) / Hd);
    const double ox = (F - G * r) / 2.0 + m, oy = (C - Hd * r) / 2.0 + m;
    // x0 and y0 are multiples of s, so this walk meets the same sampled pixels that made the box.
    for (std::size_t y = y0; y <= y1; y += s) {
        const double gy = std::trunc(static_cast<double>(y - y0) * r + oy);
        if (gy < 0.0 || gy >= D) continue;
        for (std::size_t x = x0; x <= x1; x += s)
            if (alpha[y * W + x] > DRAWN) mark(b, static_cast<double>(x - x0) * r + ox, gy);
    }
    // 5. Both widened by the tolerance.
    const std::size_t K = d / 40 < 3 ? 2 : d / 40;
    const std::vector<std::uint8_t> wide_a = dilate_grid(a, d, K), wide_b = dilate_grid(b, d, K);
    // 6. Recall and precision.
    std::size_t in_a = 0, a_hit = 0, in_b = 0, b_hit = 0;
    for (std::size_t i = 0; i < cells; ++i) {
        // Only the unwidened cells are counted, and the other grid's widened version is merely
        // looked up. a_hit tells how much of the picture was drawn, b_hit how much of the drawing
        // belongs to the picture.
        if (a[i]) ++in_a, a_hit += wide_b[i] ? 1 : 0;
        if (b[i]) ++in_b, b_hit += wide_a[i] ? 1 : 0;
    }
    if (in_a == 0 || in_b == 0) return 0;
    const double R = static_cast<double>(a_hit) / static_cast<double>(in_a);
    const double P = static_cast<double>(b_hit) / static_cast<double>(in_b);
    // 7. The F-measure mapped onto 0..10.
    const double f = R + P > 0.0 ? 2.0 * R * P / (R + P) : 0.0;
    // An f up to 0.15 gives 0 and from 0.85 gives 10. With R = 0.9 and P = 0.6, f is 0.72, which
    // maps to 0.81 and rounds to 8.
    return static_cast<std::int32_t>(std::lround(std::clamp((f - 0.15) / 0.7, 0.0, 1.0) * 10.0));
}

} // namespace logic
