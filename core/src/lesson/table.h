// The form in which the catalogue writes its lessons down: rows of steps whose guides name a
// shape and its numbers (a family of strokes over an index range, a hatch or clip over a region, a
// mirror of the strokes before it), turned into strokes by `build`. The lesson content itself lives in one
// data file per lesson group.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "lesson/lesson.h"

namespace lesson::table {

struct Guide {
    enum class Shape : uint8_t {
        Circle,
        Ellipse,
        EllipseBetween,
        Arc,
        Bezier,
        Points,
        Closed,
        SmoothOpen,
        SmoothClosed,
        Group,
        Strokes,
        Hatch,
        Clip,
        Mirror,
    };
    Shape shape = Shape::Points;
    // Centre, end points, control points or the points of a polyline.
    std::vector<Vec2> points;
    // Radii, angles, the half width or the turn, in the order the constructors take them; for a
    // hatch its angle and spacing, for a mirror its axis.
    std::array<float, 4> numbers{};
    uint32_t segments = 0; // arcs only: 0 for the standard count
    // Group: the strokes for index k, k running from first to last (both included) by step.
    std::function<std::vector<Stroke>(int32_t)> strokes_for;
    int32_t first = 0, last = 0, step = 1;
    // Strokes: computed by the lesson while its rows are written down.
    std::vector<Stroke> fixed;
    // Hatch: the region filled. Clip: the region cut out of the strokes of `sources`.
    Region region;
    std::vector<Guide> sources;
    // Mirror: how many of the step's strokes before it are mirrored.
    std::size_t count = 0;
};

inline constexpr bool LIGHT = true;
inline constexpr bool FIRM = false;

struct StepRow {
    std::string_view title;
    std::string_view text;
    bool light = FIRM;
    std::vector<Guide> guides;
};

struct LessonRow {
    std::string_view title;
    std::string_view level;
    std::string_view intro;
    std::vector<StepRow> steps;
};

Guide circle(Vec2 centre, float r);
Guide ellipse(Vec2 centre, float rx, float ry, float turn = 0.0f);
Guide ellipse_between(Vec2 p, Vec2 q, float half_width);
// segments 0: the standard count of lesson::arc.
Guide arc(Vec2 centre, float rx, float ry, float a0, float a1, uint32_t segments = 0);
Guide bezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3);
Guide line(Vec2 p, Vec2 q);
Guide polyline(std::initializer_list<Vec2> points);
Guide closed(std::initializer_list<Vec2> points);
Guide rect(float x0, float y0, float x1, float y1);
// Catmull-Rom curves through the points (lesson::extra::smooth_open and smooth_closed).
Guide smooth_open(std::initializer_list<Vec2> points);
Guide smooth_closed(std::initializer_list<Vec2> points);
Guide family(std::function<Stroke(int32_t)> stroke_for, int32_t first, int32_t last, int32_t step = 1);
// Several strokes per index.
Guide groups(std::function<std::vector<Stroke>(int32_t)> strokes_for, int32_t first, int32_t last,
             int32_t step = 1);
// Strokes the lesson computed itself: a shared outline, a figure, a generator's result.
Guide stroke(Stroke s);
Guide strokes(std::vector<Stroke> s);
// lesson::extra::hatch of the region.
Guide hatch(Region region, float angle, float spacing);
// lesson::extra::clip_outside of every stroke of the sources, in order.
Guide clip(std::vector<Guide> sources, Region region);
// The last `count` strokes of the step so far mirrored about the vertical line at x = axis.
Guide mirror(std::size_t count, float axis = 500.0f);

// The strokes a guide stands for, appended in order.
void build_guide(const Guide& g, std::vector<Stroke>& out);
Lesson build(const LessonRow& row);

// The data of the base lessons: the figure lessons 0 to 14 and the illusion lessons 15 to 19.
std::vector<LessonRow> figure_lessons();
std::vector<LessonRow> illusion_lessons();

} // namespace lesson::table
