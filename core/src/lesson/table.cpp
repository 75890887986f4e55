#include "lesson/table.h"

#include <utility>

namespace lesson::table {

namespace {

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

Guide family(std::function<Stroke(int32_t)> stroke_for, int32_t first, int32_t last) {
    Guide g;
    g.shape = Guide::Shape::Family;
    g.family = std::move(stroke_for);
    g.first = first;
    g.last = last;
    return g;
}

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
    case Guide::Shape::Family:
        for (int32_t k = g.first; k <= g.last; ++k)
            out.push_back(g.family(k));
        return;
    }
}

Lesson build(const LessonRow& row) {
    Lesson l{{}, row.title, row.level, row.intro};
    l.steps.reserve(row.steps.size());
    for (const StepRow& s : row.steps) {
        LessonStep step{{}, s.title, s.text, s.light};
        for (const Guide& g : s.guides)
            build_guide(g, step.guides);
        l.steps.push_back(std::move(step));
    }
    return l;
}

} // namespace lesson::table
