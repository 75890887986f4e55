/*
 * Turns the written lesson tables into strokes in two stages. The small constructors only record a
 * shape, its points and its numbers in a Guide; apart from rect, no geometry is computed there.
 * build then walks the steps in order and build_guide appends the strokes of each guide to the
 * step's list. That order is part of the data, because a mirror guide copies strokes already in
 * the list. Constructors and switch cases share the positions in points and numbers, so a change
 * to one needs the same change in the other.
 */
#include "lesson/table.h"

#include <iterator>
#include <utility>

#include "lesson/extra/extra.h"

namespace lesson::table {

namespace {

// more is taken by value, so its strokes can be moved into out without copying their points.
void append(std::vector<Stroke>& out, std::vector<Stroke> more) {
    out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Numbers not given become 0, which is how a circle stores just its radius in numbers[0].
Guide shape(Guide::Shape kind, std::vector<Vec2> points, std::array<float, 4> numbers = {},
            uint32_t segments = 0) {
    Guide g;
    g.shape = kind;
    g.points = std::move(points);
    g.numbers = numbers;
    g.segments = segments;
    return g;
}

} // namespace

Guide circle(Vec2 centre, float r) {
    return shape(Guide::Shape::Circle, {centre}, {r});
}

Guide ellipse(Vec2 centre, float rx, float ry, float turn) {
    return shape(Guide::Shape::Ellipse, {centre}, {rx, ry, turn});
}

Guide ellipse_between(Vec2 p, Vec2 q, float half_width) {
    return shape(Guide::Shape::EllipseBetween, {p, q}, {half_width});
}

Guide arc(Vec2 centre, float rx, float ry, float a0, float a1, uint32_t segments) {
    return shape(Guide::Shape::Arc, {centre}, {rx, ry, a0, a1}, segments);
}

Guide bezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3) {
    return shape(Guide::Shape::Bezier, {p0, p1, p2, p3});
}

Guide line(Vec2 p, Vec2 q) {
    return shape(Guide::Shape::Points, {p, q});
}

Guide polyline(std::initializer_list<Vec2> points) {
    return shape(Guide::Shape::Points, points);
}

Guide closed(std::initializer_list<Vec2> points) {
    return shape(Guide::Shape::Closed, points);
}

Guide rect(float x0, float y0, float x1, float y1) {
    return shape(Guide::Shape::Points, extra::rect(x0, y0, x1, y1));
}

Guide smooth_open(std::initializer_list<Vec2> points) {
    return shape(Guide::Shape::SmoothOpen, points);
}

Guide smooth_closed(std::initializer_list<Vec2> points) {
    return shape(Guide::Shape::SmoothClosed, points);
}

// Wraps the single stroke in a list of one, so families and groups share one shape and one loop in
// build_guide.
Guide family(std::function<Stroke(int32_t)> stroke_for, int32_t first, int32_t last, int32_t step) {
    return groups([f = std::move(stroke_for)](int32_t k) { return std::vector<Stroke>{f(k)}; }, first, last,
                  step);
}

// strokes_for is kept and first called in build_guide, so whatever it refers to must still exist
// then. step must be positive, or the loop there would not reach last.
Guide groups(std::function<std::vector<Stroke>(int32_t)> strokes_for, int32_t first, int32_t last,
             int32_t step) {
    Guide g;
    g.shape = Guide::Shape::Group;
    g.strokes_for = std::move(strokes_for);
    g.first = first;
    g.last = last;
    g.step = step;
    return g;
}

Guide stroke(Stroke s) {
    return shape(Guide::Shape::Points, std::move(s));
}

Guide strokes(std::vector<Stroke> s) {
    Guide g;
    g.shape = Guide::Shape::Strokes;
    g.fixed = std::move(s);
    return g;
}

Guide hatch(Region region, float angle, float spacing) {
    Guide g = shape(Guide::Shape::Hatch, {}, {angle, spacing});
    g.region = std::move(region);
    return g;
}

// The sources are held as unbuilt guides, so a clip can itself contain families, hatches or other
// clips.
Guide clip(std::vector<Guide> sources, Region region) {
    Guide g;
    g.shape = Guide::Shape::Clip;
    g.sources = std::move(sources);
    g.region = std::move(region);
    return g;
}

Guide mirror(std::size_t count, float axis) {
    Guide g = shape(Guide::Shape::Mirror, {}, {axis});
    g.count = count;
    return g;
}

// Appends to out and never clears it, since Mirror counts back from its end. The indexes into p
// are not checked: the guide must carry as many points as its shape reads, as the constructors
// above ensure.
void build_guide(const Guide& g, std::vector<Stroke>& out) {
    const std::vector<Vec2>& p = g.points;
    const auto& n = g.numbers;
    switch (g.shape) {
    case Guide::Shape::Circle:
        out.push_back(lesson::circle(p[0].x, p[0].y, n[0]));
        return;
    case Guide::Shape::Ellipse:
        out.push_back(lesson::ellipse(p[0].x, p[0].y, n[0], n[1], n[2]));
        return;
    case Guide::Shape::EllipseBetween:
        out.push_back(lesson::ellipse_between(p[0], p[1], n[0]));
        return;
    case Guide::Shape::Arc:
        // Zero must not reach the overload with a segment count, where it would be a divisor; it
        // selects the overload that derives the count from the sweep.
        out.push_back(g.segments == 0 ? lesson::arc(p[0].x, p[0].y, n[0], n[1], n[2], n[3])
                                      : lesson::arc(p[0].x, p[0].y, n[0], n[1], n[2], n[3], g.segments));
        return;
    case Guide::Shape::Bezier:
        out.push_back(lesson::bezier(p[0], p[1], p[2], p[3]));
        return;
    case Guide::Shape::Points:
        out.push_back(lesson::polyline(p));
        return;
    case Guide::Shape::Closed:
        out.push_back(lesson::closed(p));
        return;
    case Guide::Shape::SmoothOpen:
        out.push_back(extra::smooth_open(p));
        return;
    case Guide::Shape::SmoothClosed:
        out.push_back(extra::smooth_closed(p));
        return;
    case Guide::Shape::Group:
        // last is included: 0 to 6 by 1 makes seven calls. If first is above last, nothing is
        // added.
        for (int32_t k = g.first; k <= g.last; k += g.step)
            append(out, g.strokes_for(k));
        return;
    case Guide::Shape::Strokes:
        // The strokes are copied, not moved, because the guide is const and may be built again.
        out.insert(out.end(), g.fixed.begin(), g.fixed.end());
        return;
    case Guide::Shape::Hatch:
        append(out, extra::hatch(g.region, n[0], n[1]));
        return;
    case Guide::Shape::Clip:
        for (const Guide& source : g.sources) {
            // A separate list for each source keeps the cut away from strokes that out already
            // holds.
            std::vector<Stroke> built;
            build_guide(source, built);
            for (const Stroke& s : built)
                append(out, extra::clip_outside(s, g.region));
        }
        return;
    case Guide::Shape::Mirror: {
        // count must not exceed the strokes already in the step, or the unsigned subtraction
        // wraps. With 5 strokes and a count of 2, strokes 3 and 4 are mirrored and become strokes
        // 5 and 6.
        const std::size_t from = out.size() - g.count;
        // The end is fixed before the loop, since out grows inside it; testing against out.size()
        // would never finish. Indexes are used because push_back may move the strokes in memory.
        for (std::size_t i = from; i < from + g.count; ++i)
            out.push_back(extra::mirror_x(out[i], n[0]));
        return;
    }
    }
}

Lesson build(const LessonRow& row) {
    Lesson l{{}, row.title, row.level, row.intro};
    l.steps.reserve(row.steps.size());
    for (const StepRow& s : row.steps) {
        // Every step starts with an empty stroke list, so a mirror cannot reach strokes of the
        // step before.
        LessonStep step{{}, s.title, s.text, s.light};
        for (const Guide& g : s.guides)
            build_guide(g, step.guides);
        l.steps.push_back(std::move(step));
    }
    return l;
}

} // namespace lesson::table
