// Drawing lessons: the lesson records, the design box and its placement on a canvas, the
// geometry the built-in lessons are made of, the catalogue and the scoring of a step.
//
// Every guide point is given in the design box, the square 0..1000 on both axes with y growing
// downward. Angles are radians from +x toward +y, so a growing angle turns clockwise on the
// screen. All arithmetic is in 32-bit floats.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "doc.h"

namespace lesson {

inline constexpr float PI = 3.14159265358979f;
inline constexpr float TAU = 2.0f * PI;

// A ghost line: straight segments between consecutive points. Curves come already sampled; a
// closed shape repeats its first point. Fewer than two points are neither drawn nor scored.
using Stroke = std::vector<Vec2>;

struct LessonStep {
    std::vector<Stroke> guides;
    std::string_view title;
    std::string_view text;
    // A construction step whose lines are meant to be drawn lightly.
    bool light = false;
    bool operator==(const LessonStep&) const = default;
};

// The texts are static Dutch source texts; the screens translate them when they show them.
struct Lesson {
    std::vector<LessonStep> steps; // at least one
    std::string_view title;
    std::string_view level; // "Makkelijk", "Gemiddeld", "Moeilijk" or "Expert"
    std::string_view intro;
    bool operator==(const Lesson&) const = default;
};

// Where the design box lands on a canvas: 84 % of the shorter side, centred.
struct Placement {
    float scale = 1.0f;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    Vec2 apply(Vec2 p) const { return {p.x * scale + offset_x, p.y * scale + offset_y}; }
};

Placement guide_transform(uint32_t width, uint32_t height);
std::vector<Stroke> map_guides(std::span<const Stroke> strokes, uint32_t width, uint32_t height);

// The whole built-in catalogue, built anew on every call: the 20 base lessons (0 to 14 figures,
// 15 to 19 illusions), then the 46 extra lessons. A lesson is known by its index here.
std::vector<Lesson> all_lessons();

// ---- Scoring

struct StepScore {
    // Share of the current step's guide pixels that the drawing comes near.
    float coverage = 0.0f;
    // Share of the drawn pixels that lie near a guide of this or an earlier step.
    float precision = 0.0f;
};

// Scores a read-back of the pupil's drawing (its alpha plane, read_width x read_height bytes, the
// canvas scaled down by one factor) against the guides of step `step` (the last step when the
// index lies beyond it) placed on a canvas_width x canvas_height canvas. The lesson has at least
// one step and all sizes are positive.
StepScore score_step(const Lesson& lesson, uint32_t step, uint32_t canvas_width, uint32_t canvas_height,
                     std::span<const uint8_t> alpha, uint32_t read_width, uint32_t read_height);

// How far, in read-back pixels, a drawn pixel may lie from a guide: 2.8 % of the shorter side,
// at least 2.
uint32_t score_tolerance(uint32_t read_width, uint32_t read_height);

// ---- Basic shapes (72 segments per full ellipse, 24 per Bezier)

Stroke polyline(std::span<const Vec2> points);
// The points with the first appended; at least one point.
Stroke closed(std::span<const Vec2> points);
Stroke ellipse(float cx, float cy, float rx, float ry, float angle);
Stroke circle(float cx, float cy, float r);
// The ellipse whose long axis runs from a to b; its first point is b.
Stroke ellipse_between(Vec2 a, Vec2 b, float ry);
// Open, unrotated; max(ceil(|a1 - a0| / 2pi * 72), 6) segments, or the given count.
Stroke arc(float cx, float cy, float rx, float ry, float a0, float a1);
Stroke arc(float cx, float cy, float rx, float ry, float a0, float a1, uint32_t segments);
Stroke bezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3);
// The cubic Bezier curve at t in 0..1.
Vec2 bezier_point(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t);

// ---- Index generators: one stroke for index k; the lesson chooses the range

Stroke petal_ring(int32_t k);
Stroke nested_arcs(int32_t k);
Stroke plane_verticals(int32_t k);
// Ever smaller squares about the box centre, each turned 7 degrees further.
Stroke whirl_square(int32_t k);

// ---- Regions, fields and line bending

// A region test: true for the design points inside. It owns what it captured.
using Region = std::function<bool(float x, float y)>;
// An offset in design units at a design point.
using Field = std::function<float(float x, float y)>;
// A direction in radians at a design point.
using DirectionField = std::function<float(float x, float y)>;

// A list of points closed implicitly (the last connects to the first); it may repeat its first.
using Polygon = std::vector<Vec2>;

struct Circle {
    float cx = 0.0f;
    float cy = 0.0f;
    float r = 0.0f;
};

// Even-odd rule; the polygon closes implicitly and may be empty (then it holds nothing).
bool point_in_polygon(std::span<const Vec2> polygon, float x, float y);

struct Finger {
    Vec2 base;
    Vec2 tip;
    float half_width = 0.0f;
};

// A traced hand for lines that hop over it.
struct HandShape {
    std::array<Vec2, 4> palm{};
    std::array<Vec2, 4> wrist{};
    std::array<Finger, 5> fingers{};
};

// 101 samples from x 100 to 900 at height y, each run over the hand lifted into a half-sine hump.
Stroke bump_line(const HandShape& hand, float y);
// n + 1 points from x0 to x1 at y, moved down by the field (evaluated at y), clamped to the box.
Stroke wobble_hline(float x0, float x1, float y, uint32_t n, const Field& field);
// n + 1 points from y0 to y1 at x, moved right by the field, clamped to the box.
Stroke wobble_vline(float y0, float y1, float x, uint32_t n, const Field& field);

// A hump of 170 units at the box centre.
Field bulge_field();
// Pulls vertical lines toward the middle around y = 520 and pushes them out again.
Field twist_field();
// Lines bow away from the centre's height inside the circle, as over a ball.
Field sphere_field(Vec2 centre, float radius);

Stroke bulge_rows(int32_t k);
Stroke twist_columns(int32_t k);
Stroke sphere_rows(int32_t k, Vec2 centre, float radius);
Stroke bump_rows(const HandShape& hand, int32_t k);

} // namespace lesson
