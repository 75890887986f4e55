// Hatching, hidden-line clipping and streamlines over region tests.
#include <algorithm>
#include <cmath>

#include "geom.h"
#include "lesson/extra/extra.h"
#include "lesson/region.h"

namespace lesson::extra {

namespace {

// Hatch runs shorter than this are slivers in a corner of the region.
constexpr float MIN_HATCH_RUN = 12.0f;

} // namespace

// Sweeps parallel lines over the page and keeps the stretches inside the region. Line t lies
// spacing * t from (500, 500), so areas hatched with equal angle and spacing share one grid.
// Spacing must be positive; 16 gives m = 45, hence 91 lines.
std::vector<Stroke> hatch(const Region& region, float angle, float spacing) {
    // 720 exceeds the 707 units from the page centre to a corner, so the sweep reaches the whole
    // page at any angle.
    const int32_t m = geom::sat_cast<int32_t>(std::ceil(720.0f / spacing));
    const float c = std::cos(angle), s = std::sin(angle);
    std::vector<Stroke> out;
    for (int32_t t = -m; t <= m; ++t) {
        const float d = spacing * static_cast<float>(t);
        bool in_run = false;
        Vec2 first, last;
        // Called for every sample outside the region, so in_run decides whether there is anything
        // to store. Five samples measure 8 units and are dropped.
        auto close_run = [&] {
            const float dx = last.x - first.x, dy = last.y - first.y;
            if (in_run && std::sqrt(dx * dx + dy * dy) >= MIN_HATCH_RUN) out.push_back({first, last});
            in_run = false;
        };
        for (int32_t step = -720; step <= 720; step += 2) {
            const float along = static_cast<float>(step);
            const Vec2 p{500.0f + along * c - d * s, 500.0f + along * s + d * c};
            // The page limits come first, so the region is asked only about points on the page.
            const bool counts =
                p.x >= 0.0f && p.x <= 1000.0f && p.y >= 0.0f && p.y <= 1000.0f && region(p.x, p.y);
            if (counts) {
                if (!in_run) first = p;
                last = p;
                in_run = true;
            } else {
                close_run();
            }
        }
        close_run();
    }
    return out;
}

// Keeps the parts of a stroke where the region test is false. The stroke needs at least one point.
std::vector<Stroke> clip_outside(std::span<const Vec2> stroke, const Region& region) {
    std::vector<Vec2> samples{stroke.front()};
    for (std::size_t i = 0; i + 1 < stroke.size(); ++i) {
        const Vec2 a = stroke[i], b = stroke[i + 1];
        const float dx = b.x - a.x, dy = b.y - a.y;
        // Samples lie at most about 4 units apart: a segment of 10 gets 3. The minimum of 1 keeps
        // the end point of a zero-length segment.
        const uint32_t k =
            std::max(geom::sat_cast<uint32_t>(std::ceil(std::sqrt(dx * dx + dy * dy) * 0.25f)), 1u);
        for (uint32_t m = 1; m <= k; ++m) {
            const float f = static_cast<float>(m), kf = static_cast<float>(k);
            samples.push_back({a.x + dx * f / kf, a.y + dy * f / kf});
        }
    }
    std::vector<Stroke> out;
    Stroke run;
    auto close_run = [&] {
        if (run.size() >= 3) out.push_back(std::move(run));
        run.clear();
    };
    for (const Vec2& p : samples) {
        if (region(p.x, p.y))
            close_run();
        else
            run.push_back(p);
    }
    // Stores the last run when the stroke ends outside the region.
    close_run();
    return out;
}

// Follows the field in steps of 8 units until a step would leave keep. The start itself is not
// tested, so the result has at least one point.
Stroke trace_field(Vec2 start, const DirectionField& field, const Region& keep, uint32_t max_steps) {
    Stroke out{start};
    for (uint32_t i = 0; i < max_steps; ++i) {
        const Vec2 p = out.back();
        const float a = field(p.x, p.y);
        const Vec2 next{p.x + 8.0f * std::cos(a), p.y + 8.0f * std::sin(a)};
        if (!keep(next.x, next.y)) break;
        out.push_back(next);
    }
    return out;
}

// The angle stays between 0.10 and 0.80 radians, so strokes head right and down.
DirectionField fur_direction() {
    return [](float x, float y) { return 0.35f * std::sin((x - 120.0f) / 170.0f + y / 260.0f) + 0.45f; };
}

std::vector<Stroke> slat_hatching(int32_t k) {
    return hatch(region::slat(120.0f + 76.0f * static_cast<float>(k)), PI / 2.0f, 9.0f);
}

// Thirty values of k make a full turn. The remainders vary angle and length repeatably: k = 1
// gives 0.14 + 0.21 = 0.35 radians and an outer radius of 101.
std::vector<Stroke> iris_rays(int32_t k, Vec2 c, const Region& region) {
    const float d = static_cast<float>(k);
    const float a = static_cast<float>((7 * k) % 5) * 0.07f + d / 30.0f * TAU;
    const float r = 125.0f - 8.0f * static_cast<float>((3 * k) % 4);
    const float ca = std::cos(a), sa = std::sin(a);
    const Stroke ray{{c.x + 60.0f * ca, c.y + 60.0f * sa}, {c.x + r * ca, c.y + r * sa}};
    return clip_outside(ray, region);
}

std::vector<Stroke> streamlines(std::span<const Vec2> seeds, const DirectionField& field,
                                const Region& keep) {
    constexpr uint32_t MAX_STEPS = 120;
    std::vector<Stroke> out;
    for (const Vec2& seed : seeds) {
        Stroke s = trace_field(seed, field, keep, MAX_STEPS);
        // A single point means the first step already left keep.
        if (s.size() > 1) out.push_back(std::move(s));
    }
    return out;
}

std::vector<Stroke> hair_grid(const HairGrid& grid, const DirectionField& field, const Region& test) {
    std::vector<Stroke> out;
    for (int32_t r = 0; r < grid.rows; ++r) {
        const float y = grid.y0 + grid.dy * static_cast<float>(r);
        for (float x = r % 2 == 0 ? grid.x_even : grid.x_odd; x < 1000.0f; x += grid.dx) {
            const float a = field(x, y);
            const float c = std::cos(a), s = std::sin(a);
            const Vec2 end{x + grid.length * c, y + grid.length * s};
            if (!test(x, y) || !test(end.x, end.y)) continue;
            // Used for both control points, 3 units sideways, which bows the middle of the hair by
            // 2.25.
            const Vec2 bow{x + grid.bend * c - 3.0f * s, y + grid.bend * s + 3.0f * c};
            out.push_back(bezier({x, y}, bow, bow, end));
        }
    }
    return out;
}

} // namespace lesson::extra
