// The region tests the lessons hatch, clip and trace with. Each constructor captures its values
// and returns a test owning them. Comparisons are strict unless a kind says otherwise; "in P"
// is the even-odd rule of lesson::point_in_polygon.
#pragma once

#include <array>
#include <vector>

#include "lesson/lesson.h"

namespace lesson::region {

Region polygon(Polygon p);
// An empty polygon: always true.
Region outside(Polygon p);
Region polygon_minus(Polygon a, Polygon b);
Region in_both_minus(Polygon a, Polygon b, Polygon c);
// Clipping with it keeps what lies in `a` and outside `b`.
Region outside_or_in(Polygon a, Polygon b);
Region any_polygon(std::vector<Polygon> polygons);
// In some polygon of `in` and in none of `out`.
Region any_minus_any(std::vector<Polygon> in, std::vector<Polygon> out);
Region above_772_or_in(Polygon p);
// In p, at least r from c, and left of x 270 or right of x 770.
Region in_out_disc_sides(Polygon p, Vec2 c, float r);
Region box(float x0, float y0, float x1, float y1);
Region column160(float x0);
Region slat(float x0);
Region disc(float cx, float cy, float r);
Region any_disc(std::array<Circle, 7> circles);
// Inside the disc and outside a slightly smaller disc shifted up and left (40, 0.98).
Region crescent_a(Vec2 c, float r);
// The same with a shift of 70 and factor 0.95.
Region crescent_b(Vec2 c, float r);
Region ellipse_minus_disc(float cx, float rx, float cy, float ry, Vec2 q, float r);
// A band across a ball along the diagonal through q.
Region sphere_band(Vec2 q, float k, Vec2 c, float radius, float length);
Region sphere_shadow(Vec2 q, float k, Vec2 c, float radius, float length);
Region cylinder_stripe();
// A band beside the edge from b to a, outside p.
Region cast_shadow(Polygon p, Vec2 a, Vec2 b);
// Around the two eyes of a face, inside the eye sockets at (395, 440) and (605, 440).
Region eye_zone(float cy, float rx, float ry, float ex);
// A leaf ellipse at c whose long axis is perpendicular to the line from q to c.
Region leaf(Vec2 c, Vec2 q);
Region dome();
// In the palm or the wrist (even-odd), or in a finger ellipse, boundary included.
Region hand(HandShape h);

} // namespace lesson::region
