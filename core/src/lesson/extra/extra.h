// The extra lessons (catalogue indexes 20 to 65) and the shapes, figures, line rows and fills that
// only they are built from. Design units and angle conventions as in lesson/lesson.h.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "lesson/lesson.h"
#include "lesson/table.h"

namespace lesson::extra {

// The 46 extra lessons in catalogue order, built anew on every call.
std::vector<Lesson> lessons();

// The data of the extra lessons, one data file per group, in catalogue order (positions in the
// extra list; the catalogue index is 20 more).
std::vector<table::LessonRow> warmup_lessons();      // 0 to 3
std::vector<table::LessonRow> object_lessons();      // 4 to 6: mug, apple, book
std::vector<table::LessonRow> nature_lessons();      // 7 and 8: clouds, tree
std::vector<table::LessonRow> animal_lessons();      // 9 to 14
std::vector<table::LessonRow> landscape_lessons();   // 15 to 17
std::vector<table::LessonRow> shading_lessons();     // 18 to 21
std::vector<table::LessonRow> perspective_lessons(); // 22 to 25
std::vector<table::LessonRow> face_lessons();        // 26 to 31: gesture, eye, nose, mouth, ear, hair
std::vector<table::LessonRow> anatomy_lessons();     // 32 to 37: head, figure, hands, feet, folds, pose
std::vector<table::LessonRow> picture_lessons();     // 38 to 42: portrait to lettering
std::vector<table::LessonRow> realism_lessons();     // 43 to 45: eye, fur, cat's head

// ---- Shapes and lines

// Closed: (x0,y0) (x1,y0) (x1,y1) (x0,y1) (x0,y0).
Stroke rect(float x0, float y0, float x1, float y1);
// Catmull-Rom curve through n >= 1 points and back to the first: 10n + 1 points.
Stroke smooth_closed(std::span<const Vec2> points);
// Catmull-Rom curve from the first to the last of n >= 2 points: 10(n - 1) + 1 points.
Stroke smooth_open(std::span<const Vec2> points);
// Mirrored about the vertical line at x, point order kept.
Stroke mirror_x(std::span<const Vec2> stroke, float x);
// The points of the parts one after the other: an outline made of several curves.
Stroke joined(std::initializer_list<Stroke> parts);
Stroke reversed(std::span<const Vec2> stroke);
// A sine wave from (x0, y) going up first, samples at most 6 units apart.
Stroke wave(float x0, float x1, float y, float amplitude, float wavelength);
// A row of loops across the lower part of the box, 36 samples per loop.
Stroke loop_line(uint32_t turns);
// Three and a half turns outward around (300, 760).
Stroke spiral();

// ---- Figures

// Crown and trunk of a fir tree of size s standing on y = 900 at x.
std::vector<Stroke> fir_tree(float x, float s);
// A wavy snow edge across a mountain (feet l and r, apex a) at `depth` below the apex.
Stroke snow_line(Vec2 l, Vec2 a, Vec2 r, float depth);
// A standing figure at x: head, torso, legs, feet, arms and hands (11 strokes).
std::vector<Stroke> figure(float x);
// A four-armed star: vertical, horizontal and two half-length diagonals.
std::vector<Stroke> sparkle(float x, float y, float r);
// The outline of a block letter E, moved right by x.
Stroke letter_e(float x);
// A lock of hair hanging from (x, 520): its outline, then three strands.
std::vector<Stroke> hair_lock(float x, float swing, float half_width);
// Eight windows and a door in a wall receding toward (500, 400), ground at y = 860.
std::vector<Stroke> wall_openings(float x, float top);
// The visible arcs of a cloud of circles, optionally cut flat at the base height y.
std::vector<Stroke> cloud_outline(std::span<const Circle> circles, bool flat, float y);
// Rays from the points away from (cx, 470), kept inside the ellipse at (cx, limit) and above it.
std::vector<Stroke> rays(std::span<const Vec2> points, float skip_x, float cx, float rx, float limit,
                         float ry);
// Lashes along an eyelid at the indexes first + j * step, j = 0 .. count - 1.
std::vector<Stroke> lashes_a(std::span<const Vec2> lid, int32_t first, int32_t step, int32_t count);
// Lashes along an eyelid at the indexes first .. last.
std::vector<Stroke> lashes_b(std::span<const Vec2> lid, int32_t first, int32_t last);
// A circle at height y seen from eye height 170 at distance 600.
Stroke perspective_circle(float y);
// A small leaf arc at each centre.
std::vector<Stroke> leaf_arcs(std::span<const Vec2> centres);

// ---- Index generators: the stroke for index k

Stroke slant_lines(int32_t k);
Stroke rainbow_arcs(int32_t k);
Stroke cone_lines(int32_t k);
Stroke circle_row(int32_t k);
Stroke ladder_lines(Vec2 p, Vec2 q, int32_t k);
Stroke stems(int32_t k);
Stroke wave_stack(int32_t k);
Stroke wave_rows(int32_t k);
Stroke sun_rays(int32_t k);
// The lines crowd together to the right.
Stroke gradient_lines(int32_t k);
Stroke scribble_dashes(int32_t k);
Stroke grass_blades(int32_t k);
Stroke grass_tufts(int32_t k);
Stroke square_row(int32_t k);
// One stroke of the points i = first .. last (0 to 48 is half a turn) of an ellipse whose axes lie
// on the diagonals through the centre, scaled by c.
Stroke diagonal_half_ellipse(float b, Vec2 centre, float c, int32_t first, int32_t last);
// One stroke of the hexagon corners i = first .. last (0 to 6 closes it) around (cx, 470).
Stroke hexagon_points(float cx, int32_t first, int32_t last);

// ---- Fills and clipping

// Parallel lines at `angle`, `spacing` apart (positive), over the parts of the box in the region;
// runs shorter than 12 units are dropped.
std::vector<Stroke> hatch(const Region& region, float angle, float spacing);
// The parts of a stroke (at least one point) that lie outside the region, resampled at most 4
// units apart; pieces of fewer than 3 samples are dropped.
std::vector<Stroke> clip_outside(std::span<const Vec2> stroke, const Region& region);
// Follows the field in steps of 8 from `start` while the next point stays in `keep`, at most
// max_steps steps.
Stroke trace_field(Vec2 start, const DirectionField& field, const Region& keep, uint32_t max_steps);
// Hair that flows down and to the right with a gentle wave.
DirectionField fur_direction();
// Vertical hatching of the slat beside fold k of a curtain.
std::vector<Stroke> slat_hatching(int32_t k);
// Ray k (0 to 29) of an iris around c, clipped by the region.
std::vector<Stroke> iris_rays(int32_t k, Vec2 c, const Region& region);
// One streamline of at most 120 steps per seed, keeping those of more than one point, in seed order.
std::vector<Stroke> streamlines(std::span<const Vec2> seeds, const DirectionField& field, const Region& keep);

// A grid of short hairs, row by row from the top, each row from the left: rows start at y0 and lie
// dy apart, starting at x_even or x_odd and stepping by dx while x < 1000. A hair of length `length`
// follows the field and bows 3 units to one side about its point at `bend`; it is kept when both
// its ends pass the test.
struct HairGrid {
    int32_t rows = 0;
    float y0 = 0.0f, dy = 0.0f;
    float x_even = 0.0f, x_odd = 0.0f, dx = 0.0f;
    float length = 0.0f, bend = 0.0f;
};
std::vector<Stroke> hair_grid(const HairGrid& grid, const DirectionField& field, const Region& test);

} // namespace lesson::extra
