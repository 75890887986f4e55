// The shapes, line rows, regions, fields and fills the lessons are built from.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "lesson/extra/extra.h"
#include "lesson/lesson.h"
#include "lesson/region.h"

namespace {

using lesson::Stroke;

// The do/while(0) wrapper makes the two checks one statement, so the macro works with a trailing
// semicolon and under an unbraced if. The argument p is expanded twice: in
// EXPECT_NEAR_PT(lesson::whirl_square(13)[0], ...) the generator runs twice, which only works for
// expressions that give the same point each time. As a macro, not a function, it lets a failure
// point at the calling line.
#define EXPECT_NEAR_PT(p, px, py, tol)                                                                       \
    do {                                                                                                     \
        EXPECT_NEAR((p).x, (px), (tol));                                                                     \
        EXPECT_NEAR((p).y, (py), (tol));                                                                     \
    } while (0)

// The two constant regions are the extremes for code that takes a Region. Their effect depends on
// the callee: hatch fills where the region is true, while clip_outside keeps the line where it is
// false, so everywhere() gives lines in one and nothing in the other.
lesson::Region everywhere() {
    return [](float, float) { return true; };
}
lesson::Region nowhere() {
    return [](float, float) { return false; };
}

} // namespace

TEST(LessonShapes, EllipseArcAndBezierSampling) {
    // 73 points are 72 segments of 5 degrees, with the last point back on the first. Index 18 is
    // therefore 18 x 5 = 90 degrees, and y grows downward, giving 500 + 50 = 550. The closing
    // point is only near the first, since a float full turn is not exact.
    const Stroke e = lesson::ellipse(500, 500, 100, 50, 0);
    ASSERT_EQ(e.size(), 73u);
    EXPECT_NEAR_PT(e.front(), 600, 500, 1e-4);
    EXPECT_NEAR_PT(e.back(), 600, 500, 1e-3);
    EXPECT_NEAR_PT(e[18], 500, 550, 1e-3); // t = pi/2 points down

    // Rotation takes +x towards +y: the start point (10, 0) turned by a quarter lands on (0, 10),
    // below the centre.
    const Stroke turned = lesson::ellipse(0, 0, 10, 5, lesson::PI / 2);
    EXPECT_NEAR_PT(turned[0], 0, 10, 1e-5);

    // Without a segment count the arc uses the ellipse's 5 degree step: 90 / 5 = 18 segments, 19
    // points. An angle of 0.2 is about 11.5 degrees, under three steps, so the minimum applies. An
    // explicit count of 25 gives 26 points.
    EXPECT_EQ(lesson::arc(0, 0, 10, 10, 0, lesson::PI / 2).size(), 19u);
    EXPECT_EQ(lesson::arc(0, 0, 10, 10, 0, 0.2f).size(), 7u); // the minimum of 6 segments
    EXPECT_EQ(lesson::arc(0, 0, 10, 10, 0, 1, 25).size(), 26u);
    // The centre is (10, 20) and the horizontal radius 30, so half a turn runs from x 10 + 30 = 40
    // to x 10 - 30 = -20, both at the centre's height.
    const Stroke a = lesson::arc(10, 20, 30, 40, 0, lesson::PI);
    EXPECT_NEAR_PT(a.front(), 40, 20, 1e-5);
    EXPECT_NEAR_PT(a.back(), -20, 20, 1e-4);

    // 24 segments put index 12 at t = 0.5, where the four control points weigh 1/8, 3/8, 3/8 and
    // 1/8: x is (300 + 100) / 8 = 50 and y is (300 + 300) / 8 = 75. The ends are compared exactly,
    // so they must equal the control points without rounding.
    const Stroke b = lesson::bezier({0, 0}, {0, 100}, {100, 100}, {100, 0});
    ASSERT_EQ(b.size(), 25u);
    EXPECT_EQ(b.front(), (Vec2{0, 0}));
    EXPECT_EQ(b.back(), (Vec2{100, 0}));
    EXPECT_NEAR_PT(b[12], 50, 75, 1e-4);

    const Stroke c = lesson::ellipse_between({420, 470}, {400, 300}, 24);
    EXPECT_NEAR_PT(c.front(), 400, 300, 1e-3); // starts at the second point

    // closed() repeats the first point at the end, polyline() leaves the path open; neither
    // resamples the corners.
    const std::vector<Vec2> tri{{1, 2}, {3, 4}, {5, 0}};
    EXPECT_EQ(lesson::closed(tri), (Stroke{{1, 2}, {3, 4}, {5, 0}, {1, 2}}));
    EXPECT_EQ(lesson::polyline(tri), (Stroke{{1, 2}, {3, 4}, {5, 0}}));
}

TEST(LessonShapes, SplinesWavesLoopsAndSpiral) {
    // The closed spline takes 10 segments per control point plus the closing point: 4 points give
    // 41, 3 give 31 and 6 give 61. Control point i thus sits at index 10 x i, which is why sc[10]
    // is the second one, exactly.
    const std::vector<Vec2> four{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const Stroke sc = lesson::extra::smooth_closed(four);
    ASSERT_EQ(sc.size(), 41u);
    EXPECT_EQ(sc.front(), sc.back());
    EXPECT_EQ(sc[10], (Vec2{100, 0})); // every control point is passed through
    EXPECT_EQ(lesson::extra::smooth_closed(std::span(four).first(3)).size(), 31u);
    const std::vector<Vec2> six{{0, 0}, {1, 0}, {2, 1}, {2, 2}, {1, 3}, {0, 2}};
    EXPECT_EQ(lesson::extra::smooth_closed(six).size(), 61u);

    // Two points are the shortest open input used here: one span, 10 segments. The curve stays on
    // the straight line between them, but its step in x changes along the way, so an index can't
    // be turned into a distance by simple proportion.
    const Stroke so = lesson::extra::smooth_open(std::vector<Vec2>{{0, 0}, {100, 0}});
    ASSERT_EQ(so.size(), 11u);
    EXPECT_EQ(so.back(), (Vec2{100, 0}));
    for (const Vec2& p : so)
        EXPECT_FLOAT_EQ(p.y, 0.0f);
    for (std::size_t i = 1; i < so.size(); ++i)
        EXPECT_GT(so[i].x, so[i - 1].x);             // on the segment, in order
    EXPECT_NE(so[1].x - so[0].x, so[6].x - so[5].x); // but not evenly spaced

    const Stroke w = lesson::extra::wave(540, 860, 760, 20, 107);
    ASSERT_EQ(w.size(), 55u);
    EXPECT_EQ(w.front(), (Vec2{540, 760}));
    EXPECT_LT(w[1].y, 760.0f); // going up first
    // Exact equality ties the row generator to this one wave call: a change to the numbers or the
    // sampling of either one shows up here.
    EXPECT_EQ(lesson::extra::wave_rows(0), w);

    const Stroke loops = lesson::extra::loop_line(9);
    ASSERT_EQ(loops.size(), 325u);
    EXPECT_NEAR_PT(loops.front(), 160, 830, 1e-3);
    EXPECT_NEAR_PT(loops.back(), 750, 830, 1e-2);

    // The ends fit a centre at x 300: the start is 8 to the right of it (308) and the end 140 to
    // the left (160). 126 segments over 3.5 turns come to 36 a turn.
    const Stroke sp = lesson::extra::spiral();
    ASSERT_EQ(sp.size(), 127u);
    EXPECT_NEAR_PT(sp.front(), 308, 760, 1e-4);
    EXPECT_NEAR_PT(sp.back(), 160, 760, 1e-2); // three and a half turns: radius 140 on the far side

    // Reflection in x 50 maps x to 2 x 50 - x, so 10 becomes 90 and 30 becomes 70. Point order is
    // kept, so the drawing direction along x flips.
    EXPECT_EQ(lesson::extra::mirror_x(Stroke{{10, 1}, {30, 2}}, 50), (Stroke{{90, 1}, {70, 2}}));
    // The four arguments are opposite corners, not a corner with a width and height: the far
    // corner is (3, 4).
    EXPECT_EQ(lesson::extra::rect(1, 2, 3, 4), (Stroke{{1, 2}, {3, 2}, {3, 4}, {1, 4}, {1, 2}}));
}

TEST(LessonShapes, IndexGenerators) {
    const Stroke w0 = lesson::whirl_square(0);
    EXPECT_EQ(w0, (Stroke{{120, 120}, {880, 120}, {880, 880}, {120, 880}, {120, 120}}));
    const Stroke w1 = lesson::whirl_square(1);
    ASSERT_EQ(w1.size(), 5u);
    EXPECT_NEAR_PT(w1[0], 215.46f, 135.81f, 0.01f);
    EXPECT_EQ(w1.front(), w1.back());
    // A corner lies half a side times the square root of 2 from the centre however far the square
    // is turned, so this division recovers the half side regardless of rotation. 326.8 is 380 x
    // 0.86, and square 13 fits the same factor: 380 x 0.86^13 is about 53.5.
    const float half = std::hypot(w1[0].x - 500, w1[0].y - 500) / std::sqrt(2.0f);
    EXPECT_NEAR(half, 326.8f, 0.01f);
    EXPECT_NEAR_PT(lesson::whirl_square(13)[0], 554.41f, 447.45f, 0.01f);

    const Stroke petal = lesson::petal_ring(0);
    EXPECT_NEAR_PT(petal.front(), 500, 83, 1e-3); // the top tip of the first petal
    EXPECT_EQ(lesson::nested_arcs(0).size(), 26u);
    const Stroke v = lesson::plane_verticals(0);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR_PT(v[0], 217, 227.68f, 0.01f);
    EXPECT_NEAR_PT(v[1], 217, 795.49f, 0.01f);

    EXPECT_EQ(lesson::extra::slant_lines(2), (Stroke{{610, 640}, {720, 400}}));
    EXPECT_EQ(lesson::extra::rainbow_arcs(1).size(), 37u);
    EXPECT_EQ(lesson::extra::circle_row(4).front(), (Vec2{890, 170}));
    EXPECT_EQ(lesson::extra::ladder_lines({420, 610}, {800, 490}, 3), (Stroke{{432, 646}, {796, 530}}));
    EXPECT_EQ(lesson::extra::stems(1).front(), (Vec2{196, 575}));
    EXPECT_EQ(lesson::extra::wave_stack(1).front(), (Vec2{160, 840}));
    // The remainders are 11 and 69. They fit a start of 360 + 11 = 371 and a length of 90 + 69 =
    // 159, which ends at 530.
    EXPECT_EQ(lesson::extra::scribble_dashes(3), (Stroke{{371, 752}, {530, 752}})); // 411 % 200, 159 % 90
    const Stroke g19 = lesson::extra::gradient_lines(19);
    EXPECT_FLOAT_EQ(g19[0].x, 900.0f);
    EXPECT_LT(lesson::extra::gradient_lines(18)[0].x - lesson::extra::gradient_lines(17)[0].x,
              lesson::extra::gradient_lines(2)[0].x - lesson::extra::gradient_lines(1)[0].x);
    const Stroke blade = lesson::extra::grass_blades(1);
    EXPECT_EQ(blade.front(), (Vec2{600, 890}));
    EXPECT_FLOAT_EQ(blade.back().x, 585.0f);
    EXPECT_EQ(lesson::extra::grass_tufts(0).size(), 5u);
    EXPECT_EQ(lesson::extra::square_row(1), lesson::extra::rect(310, 230, 480, 400));
    // The points fit an ellipse around (470, 470) with radii 75 and 65, 60 degrees apart. Index 1
    // gives x 470 + 75 x 0.5 = 507.5 and y 470 + 65 x 0.866 = 526.29; index 6 is a full turn, at x
    // 545.
    const Stroke hex = lesson::extra::hexagon_points(470, 0, 6);
    ASSERT_EQ(hex.size(), 7u);
    EXPECT_NEAR_PT(hex[1], 507.5f, 526.29f, 0.01f);
    EXPECT_NEAR_PT(hex[6], 545, 470, 1e-3);
    EXPECT_EQ(lesson::extra::diagonal_half_ellipse(30, {500, 500}, 1, 0, 48).size(), 49u);
    // The distance is taken from (500, 560), not from the middle of the design box at (500, 500).
    const Stroke ray = lesson::extra::sun_rays(0);
    EXPECT_NEAR(std::hypot(ray[1].x - 500, ray[1].y - 560), 245.0f, 1e-3);
    // The expected end lies on an ellipse around (700, 740) with radii 150 and 48. At 65 to the
    // right of the centre the height is 48 x 0.901 = 43.3, and adding it picks the lower half: y
    // is about 783.3.
    const Stroke cone = lesson::extra::cone_lines(0);
    EXPECT_NEAR_PT(cone[1], 765, 740 + 48 * std::sqrt(1 - (65.0f / 150) * (65.0f / 150)), 1e-3);
}

TEST(LessonShapes, Figures) {
    const std::vector<Stroke> tree = lesson::extra::fir_tree(300, 200);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].size(), 12u);
    EXPECT_EQ(tree[0].front(), (Vec2{300, 700}));
    EXPECT_EQ(tree[1].size(), 4u);
    EXPECT_EQ(tree[1][1], (Vec2{292, 900}));

    // The cut is 100 below the top at (300, 400), a quarter of the way down slopes that run 200
    // sideways, so it spans x 300 - 50 to 300 + 50 at y 500. The four points between are 20 apart
    // and alternate 22 below and 4 above that height.
    const Stroke snow = lesson::extra::snow_line({100, 800}, {300, 400}, {500, 800}, 100);
    EXPECT_EQ(snow, (Stroke{{250, 500}, {270, 522}, {290, 496}, {310, 522}, {330, 496}, {350, 500}}));

    // Parts are addressed by index, so their order is part of the contract: inserting a stroke in
    // the middle moves the later ones. Part 10 must be part 7 reflected in the figure's x of 200,
    // point for point.
    const std::vector<Stroke> fig = lesson::extra::figure(200);
    ASSERT_EQ(fig.size(), 11u);
    EXPECT_EQ(fig[0].size(), 73u);
    EXPECT_EQ(fig[1].size(), 7u);
    EXPECT_EQ(fig[2].size(), 10u);
    EXPECT_EQ(fig[8], (Stroke{{270, 375}, {292, 500}}));
    EXPECT_EQ(fig[10], lesson::extra::mirror_x(fig[7], 200));

    // The diagonal strokes reach half the given size: with 20 they go 10 to either side of the
    // centre in x and y.
    EXPECT_EQ(lesson::extra::sparkle(100, 100, 20)[2], (Stroke{{90, 90}, {110, 110}}));
    const Stroke e = lesson::extra::letter_e(300);
    ASSERT_EQ(e.size(), 12u);
    EXPECT_EQ(e[2], (Vec2{420, 416}));

    // The 62 points of the outline are two sides of 31, as long as the three inner strands.
    // Indices 30 and 31 are where the sides meet, so equal x there means zero width, while index 0
    // is the full 30 from (500, 520).
    const std::vector<Stroke> lock = lesson::extra::hair_lock(500, 60, 30);
    ASSERT_EQ(lock.size(), 4u);
    EXPECT_EQ(lock[0].size(), 62u);
    EXPECT_NEAR(std::hypot(lock[0][0].x - 500, lock[0][0].y - 520), 30.0f, 1e-3); // wide at the top
    EXPECT_NEAR(lock[0][30].x, lock[0][31].x, 1e-3);                              // pointed at the bottom
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(lock[i].size(), 31u);

    const std::vector<Stroke> wall = lesson::extra::wall_openings(200, 300);
    ASSERT_EQ(wall.size(), 9u);
    for (const Stroke& s : wall) {
        ASSERT_EQ(s.size(), 5u);
        EXPECT_EQ(s.front(), s.back());
    }
    // Perspective by division: the offset (-300, 460) from (500, 400) is divided by 1.75, giving
    // about (328.6, 662.9).
    EXPECT_NEAR_PT(wall[8][2], 500 - 300 / 1.75f, 400 + 460 / 1.75f, 1e-3); // the door reaches the ground

    const Stroke pc = lesson::extra::perspective_circle(170);
    EXPECT_NEAR(pc[18].y, 170.0f, 1e-4); // at eye height the circle is a line

    const std::vector<Stroke> leaves = lesson::extra::leaf_arcs(std::vector<Vec2>{{300, 300}, {400, 220}});
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[1].size(), 31u);

    // Fifteen points, so that index 12, where the first lash must start exactly, exists with two
    // more after it. A shorter list would put lid[12] out of range.
    const std::vector<Vec2> lid{{100, 500}, {110, 495}, {120, 492}, {130, 491}, {140, 492},
                                {150, 495}, {160, 500}, {170, 506}, {180, 513}, {190, 521},
                                {200, 530}, {210, 540}, {220, 551}, {230, 563}, {240, 576}};
    const std::vector<Stroke> la = lesson::extra::lashes_a(lid, 12, 1, 2);
    ASSERT_EQ(la.size(), 2u);
    EXPECT_EQ(la[0].front(), lid[12]);
    EXPECT_EQ(la[0].size(), 25u);
    EXPECT_EQ(lesson::extra::lashes_b(lid, 2, 5).size(), 4u);
}

TEST(LessonShapes, CloudOutline) {
    const std::vector<lesson::Circle> one{{500, 500, 100}};
    // One uncovered circle comes back as a closed stroke of 144 segments of 2.5 degrees, with the
    // first point repeated at the end.
    const std::vector<Stroke> single = lesson::extra::cloud_outline(one, false, 0);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].size(), 145u);
    EXPECT_EQ(single[0].front(), single[0].back());

    // Side by side, each hides the other's inner arc: two open arcs remain.
    const std::vector<lesson::Circle> two{{400, 500, 100}, {550, 500, 100}};
    // The centres are 150 apart with radius 100, so the circles cross 75 from either centre. That
    // hides about 83 degrees of each one, leaving arcs of about 277 degrees: fewer points than a
    // full circle, and ends that do not meet.
    const std::vector<Stroke> pair = lesson::extra::cloud_outline(two, false, 0);
    ASSERT_EQ(pair.size(), 2u);
    for (const Stroke& s : pair) {
        EXPECT_LT(s.size(), 145u);
        EXPECT_NE(s.front(), s.back());
    }
    // Half a unit of slack is allowed, as an arc may end right beside the crossing point.
    for (const Vec2& p : pair[0])
        EXPECT_GE(std::hypot(p.x - 550, p.y - 500), 99.5f);

    // Cut flat at y 540: nothing below the base, and a base line across the crossed extent.
    const std::vector<Stroke> flat = lesson::extra::cloud_outline(two, true, 540);
    ASSERT_GE(flat.size(), 3u);
    // The base line comes last, after the arcs. The loop below relies on that order: it stops one
    // stroke early to check only the arcs.
    const Stroke& base = flat.back();
    ASSERT_EQ(base.size(), 2u);
    // Half the chord a circle of radius 100 has 40 below its centre: the root of 8400, about
    // 91.65. The base runs from the left circle's outer crossing, 308.35, to the right circle's,
    // 641.65; the inner crossings lie inside the other circle and do not split it.
    const float q = std::sqrt(100.0f * 100.0f - 40.0f * 40.0f);
    EXPECT_NEAR_PT(base[0], 400 - q, 540, 1e-3);
    EXPECT_NEAR_PT(base[1], 550 + q, 540, 1e-3);
    for (std::size_t i = 0; i + 1 < flat.size(); ++i)
        for (const Vec2& p : flat[i])
            EXPECT_LE(p.y, 540.0f);
}

TEST(LessonShapes, Rays) {
    const std::vector<Vec2> pts{{500, 400}, {600, 600}, {505, 530}, {900, 200}};
    // skip x 505 drops the third point; the second lies below the limit, the fourth outside.
    const std::vector<Stroke> r = lesson::extra::rays(pts, 505, 500, 300, 500, 200);
    // Only the skipped x removes an entry. Points that can't send out a ray still give a stroke of
    // two equal points, so after a skipped point the index in the result no longer matches the
    // index in the input: pts[3] is r[2].
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1], (Stroke{{600, 600}, {600, 600}}));
    EXPECT_EQ(r[2], (Stroke{{900, 200}, {900, 200}}));
    // The first runs straight up from (500, 470) until it leaves the ellipse at y 300.
    ASSERT_EQ(r[0].size(), 2u);
    EXPECT_EQ(r[0][0], (Vec2{500, 400}));
    EXPECT_EQ(r[0][1], (Vec2{500, 300}));
}

TEST(LessonRegions, KindsAndPolygonRule) {
    const lesson::Polygon square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(lesson::point_in_polygon(square, 5, 5));
    EXPECT_FALSE(lesson::point_in_polygon(square, 15, 5));
    // An empty polygon holds no point. The empty region checks below follow from it: outside({})
    // is true and polygon({}) false at the same spot.
    EXPECT_FALSE(lesson::point_in_polygon({}, 0, 0));
    // A repeated first point changes nothing.
    lesson::Polygon repeated = square;
    repeated.push_back(square[0]);
    EXPECT_TRUE(lesson::point_in_polygon(repeated, 5, 5));

    EXPECT_TRUE(lesson::region::outside({})(123, 456));
    EXPECT_FALSE(lesson::region::polygon({})(123, 456));
    EXPECT_TRUE(lesson::region::outside(square)(20, 5));

    // For the same pair of polygons, polygon_minus and outside_or_in are each other's opposite:
    // (5, 5) in the inner square and (2, 2) in the rim swap answers.
    const lesson::Polygon inner{{4, 4}, {6, 4}, {6, 6}, {4, 6}};
    EXPECT_FALSE(lesson::region::polygon_minus(square, inner)(5, 5));
    EXPECT_TRUE(lesson::region::polygon_minus(square, inner)(2, 2));
    EXPECT_TRUE(lesson::region::outside_or_in(square, inner)(5, 5));
    EXPECT_FALSE(lesson::region::outside_or_in(square, inner)(2, 2));
    EXPECT_TRUE(lesson::region::any_minus_any({square}, {inner})(2, 2));
    EXPECT_FALSE(lesson::region::any_minus_any({square}, {inner})(5, 5));
    // With no polygon only the height counts. Above means a smaller y, and the limit itself is
    // out: 771 passes, 772 does not.
    EXPECT_TRUE(lesson::region::above_772_or_in({})(0, 771));
    EXPECT_FALSE(lesson::region::above_772_or_in({})(0, 772));

    // Strict bounds.
    EXPECT_FALSE(lesson::region::box(0, 0, 10, 10)(0, 5));
    EXPECT_TRUE(lesson::region::box(0, 0, 10, 10)(0.01f, 5));
    EXPECT_FALSE(lesson::region::disc(0, 0, 10)(10, 0));
    EXPECT_TRUE(lesson::region::slat(100)(115, 700));
    EXPECT_FALSE(lesson::region::slat(100)(104, 700));
    EXPECT_TRUE(lesson::region::column160(100)(259, 300));

    // A crescent: inside the disc but outside the shifted one.
    const lesson::Region cres = lesson::region::crescent_a({500, 500}, 100);
    EXPECT_TRUE(cres(570, 570));
    EXPECT_FALSE(cres(480, 480));

    // The dome and the leaf, whose long axis is across the line from q.
    EXPECT_TRUE(lesson::region::dome()(860, 285));
    EXPECT_FALSE(lesson::region::dome()(500, 435));
    // The line from (500, 500) to (500, 600) is vertical, so the leaf stretches sideways: 70
    // across it is inside, while 40 along it is already out.
    const lesson::Region leaf = lesson::region::leaf({500, 500}, {500, 600});
    EXPECT_TRUE(leaf(570, 500));
    EXPECT_FALSE(leaf(500, 540));

    // The cylinder stripe follows the curved top.
    EXPECT_FALSE(lesson::region::cylinder_stripe()(400, 300));
    EXPECT_TRUE(lesson::region::cylinder_stripe()(400, 330));

    // The hand: palm, wrist and finger ellipses, the finger boundary included.
    const lesson::HandShape hand{{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
                                 {{{100, 100}, {101, 100}, {101, 101}, {100, 101}}},
                                 {{{{50, 0}, {50, 20}, 5}, {}, {}, {}, {}}}};
    // Only finger 0 is under test. The other four, empty in the literal above, get a real axis and
    // width, well away from the points probed below.
    lesson::HandShape clean = hand;
    for (std::size_t i = 1; i < 5; ++i)
        clean.fingers[i] = {{-100, -100}, {-100, -90}, 1};
    // Finger 0 is an ellipse centred at (50, 10), with half length 10 and half width 5. At (55,
    // 10) the sum of squares is exactly 1 and counts as inside, unlike the strict box and disc; at
    // (56, 10) it is 1.44.
    const lesson::Region h = lesson::region::hand(clean);
    EXPECT_TRUE(h(5, 5));
    EXPECT_TRUE(h(50, 0));  // the tip end of the axis, on the boundary
    EXPECT_TRUE(h(55, 10)); // the side, on the boundary
    EXPECT_FALSE(h(56, 10));
}

TEST(LessonRegions, CapturedShapes) {
    namespace region = lesson::region;
    // The squares a and b overlap from 5 to 10, and c is a hole within that overlap. The probes
    // 5.5, 6.5 and 2 land in the overlap, in the hole and in a alone.
    const lesson::Polygon a{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const lesson::Polygon b{{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    const lesson::Polygon c{{6, 6}, {7, 6}, {7, 7}, {6, 7}};
    const lesson::Polygon page{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    // Seven discs of radius 10 stand 100 apart. The probe (603, 4) is 5 from the last one, so it
    // passes only if the end of the array is looked at too; x 650 is 50 from the nearest centre.
    std::array<lesson::Circle, 7> discs{};
    for (std::size_t i = 0; i < discs.size(); ++i)
        discs[i] = {100.0f * static_cast<float>(i), 0, 10};
    struct Case {
        const char* what;
        lesson::Region region;
        float x, y;
        bool inside;
    };
    // In the ellipse hole row the probe is 12 from the centre of a disc of radius 10 and must
    // still be out, so the hole reaches past the radius passed in. The eye probes 395 and 605
    // mirror each other in x 500.
    const Case cases[] = {
        {"in both", region::in_both_minus(a, b, c), 5.5f, 5.5f, true},
        {"in the cut-out", region::in_both_minus(a, b, c), 6.5f, 6.5f, false},
        {"in one only", region::in_both_minus(a, b, c), 2, 2, false},
        {"any polygon", region::any_polygon({b, a}), 2, 2, true},
        {"no polygon", region::any_polygon({b, a}), 50, 50, false},
        {"left side outside the disc", region::in_out_disc_sides(page, {500, 500}, 100), 200, 500, true},
        {"in the disc", region::in_out_disc_sides(page, {500, 500}, 100), 500, 500, false},
        {"between the sides", region::in_out_disc_sides(page, {500, 500}, 100), 300, 500, false},
        {"seventh disc", region::any_disc(discs), 603, 4, true},
        {"between discs", region::any_disc(discs), 650, 0, false},
        {"crescent b", region::crescent_b({500, 500}, 100), 570, 570, true},
        {"crescent b hollow", region::crescent_b({500, 500}, 100), 450, 450, false},
        {"ellipse ring", region::ellipse_minus_disc(500, 100, 500, 50, {500, 500}, 10), 550, 500, true},
        {"ellipse hole", region::ellipse_minus_disc(500, 100, 500, 50, {500, 500}, 10), 512, 500, false},
        {"beyond the ellipse", region::ellipse_minus_disc(500, 100, 500, 50, {500, 500}, 10), 500, 551,
         false},
        {"band", region::sphere_band({0, 0}, 1, {0, 0}, 1000, 1000), 50, 50, true},
        {"before the band", region::sphere_band({0, 0}, 1, {0, 0}, 1000, 1000), 30, 30, false},
        {"shadow", region::sphere_shadow({0, 0}, 1, {0, 0}, 1000, 1000), 100, 100, true},
        {"lit side", region::sphere_shadow({0, 0}, 1, {0, 0}, 1000, 1000), 50, 50, false},
        {"cast shadow", region::cast_shadow({}, {100, 0}, {0, 0}), 50, -40, true},
        {"other side of the edge", region::cast_shadow({}, {100, 0}, {0, 0}), 50, 40, false},
        {"before the band starts", region::cast_shadow({}, {100, 0}, {0, 0}), 10, -40, false},
        {"under the object",
         region::cast_shadow({{40, -50}, {60, -50}, {60, -30}, {40, -30}}, {100, 0}, {0, 0}), 50, -40, false},
        {"left eye zone", region::eye_zone(440, 64, 46, 395), 395, 420, true},
        {"right eye zone", region::eye_zone(440, 64, 46, 395), 605, 420, true},
        {"below 430", region::eye_zone(440, 64, 46, 395), 395, 432, false},
        {"on the pupil", region::eye_zone(440, 64, 46, 395), 400, 429.5f, false},
        {"between the eyes", region::eye_zone(440, 64, 46, 395), 500, 420, false},
    };
    // The regions are called here, after the temporary polygons in the table have gone, so a
    // region has to own its shapes rather than refer to the arguments it was built from.
    for (const Case& t : cases)
        EXPECT_EQ(t.region(t.x, t.y), t.inside) << t.what;
}

TEST(LessonFills, Hatch) {
    // The whole box at angle 0 and spacing 100: eleven edge-to-edge lines, the top edge counting.
    const std::vector<Stroke> lines = lesson::extra::hatch(everywhere(), 0, 100);
    ASSERT_EQ(lines.size(), 11u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const float y = 100.0f * static_cast<float>(i);
        EXPECT_EQ(lines[i], (Stroke{{0, y}, {1000, y}}));
    }
    EXPECT_TRUE(lesson::extra::hatch(nowhere(), 0.3f, 10).empty());
    // A region 10 units long gives runs under 12: dropped.
    EXPECT_TRUE(lesson::extra::hatch(lesson::region::box(495, 0, 505, 1000), 0, 10).empty());
    // Vertical lines across a box, in order of the offset.
    const std::vector<Stroke> v =
        lesson::extra::hatch(lesson::region::box(101, 100, 199, 300), lesson::PI / 2, 20);
    // Multiples of 20 strictly between 101 and 199 are 120, 140, 160 and 180: four lines. At a
    // quarter turn a growing offset moves left, so x 180 comes first. The runs end 2 inside the
    // box's edges at 100 and 300, not on them.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0][0].x, 180.0f, 1e-3);
    EXPECT_NEAR(v[3][0].x, 120.0f, 1e-3);
    EXPECT_NEAR(v[0][0].y, 102.0f, 0.01f);
    EXPECT_NEAR(v[0][1].y, 298.0f, 0.01f);
    // Slat hatching: nine apart in the strip beside fold k.
    const std::vector<Stroke> slats = lesson::extra::slat_hatching(1);
    // Stops on an empty list, for which the loop below would pass without checking anything.
    ASSERT_FALSE(slats.empty());
    for (const Stroke& s : slats) {
        EXPECT_GT(s[0].x, 200.0f);
        EXPECT_LT(s[0].x, 222.0f);
    }
}

TEST(LessonFills, ClipOutside) {
    // The line is resampled even when nothing is hidden: length 10 becomes three segments of 3.33
    // and length 5 becomes two. Length 2 gives no stroke at all, so very short lines vanish.
    const Stroke ten{{0, 0}, {10, 0}};
    std::vector<Stroke> c = lesson::extra::clip_outside(ten, nowhere());
    ASSERT_EQ(c.size(), 1u);
    ASSERT_EQ(c[0].size(), 4u);
    EXPECT_NEAR_PT(c[0][1], 10.0f / 3, 0, 1e-5);
    EXPECT_EQ(c[0][3], (Vec2{10, 0}));
    EXPECT_EQ(lesson::extra::clip_outside(Stroke{{0, 0}, {5, 0}}, nowhere())[0].size(), 3u);
    EXPECT_TRUE(lesson::extra::clip_outside(Stroke{{0, 0}, {2, 0}}, nowhere()).empty());
    EXPECT_TRUE(lesson::extra::clip_outside(ten, everywhere()).empty());

    // A line through a disc: the two outer pieces, in order, corners kept.
    const std::vector<Stroke> parts =
        lesson::extra::clip_outside(Stroke{{0, 0}, {100, 0}, {100, 40}}, lesson::region::disc(50, 0, 20));
    // The disc covers x 30 to 70. The cuts fall on sample points outside it, not on the circle
    // itself, hence the one-sided bounds. The corner (100, 0) is searched for by exact equality,
    // so resampling must keep original points unchanged.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].front(), (Vec2{0, 0}));
    EXPECT_LE(parts[0].back().x, 30.0f);
    EXPECT_GE(parts[1].front().x, 70.0f);
    EXPECT_EQ(parts[1].back(), (Vec2{100, 40}));
    EXPECT_NE(std::find(parts[1].begin(), parts[1].end(), Vec2{100, 0}), parts[1].end());

    // Iris rays: the segment from radius 60 to R around the centre, clipped by the region.
    const std::vector<Stroke> ray = lesson::extra::iris_rays(0, {500, 500}, nowhere());
    // The ray of index 0 points right: it starts at 500 + 60 and ends at 500 + 125, so R is 125.
    ASSERT_EQ(ray.size(), 1u);
    EXPECT_NEAR_PT(ray[0].front(), 560, 500, 1e-4);
    EXPECT_NEAR_PT(ray[0].back(), 625, 500, 1e-4);
}

TEST(LessonFills, TraceField) {
    // A direction field returns an angle in radians; 0 points right, and positive angles turn
    // downward because y grows downward.
    const lesson::DirectionField right = [](float, float) { return 0.0f; };
    // The tracer moves 8 at a time: x 48 is still inside the box, 56 is not. The seed itself is
    // kept even when the region holds nothing, and the last argument counts steps, not points: 3
    // steps give 4 points.
    const Stroke s = lesson::extra::trace_field({0, 0}, right, lesson::region::box(-1, -1, 50, 1), 120);
    EXPECT_EQ(s, (Stroke{{0, 0}, {8, 0}, {16, 0}, {24, 0}, {32, 0}, {40, 0}, {48, 0}}));
    EXPECT_EQ(lesson::extra::trace_field({0, 0}, right, nowhere(), 120), (Stroke{{0, 0}}));
    EXPECT_EQ(lesson::extra::trace_field({0, 0}, right, everywhere(), 3).size(), 4u);
    // Hair flows down and to the right.
    const float a = lesson::extra::fur_direction()(120, 0);
    EXPECT_FLOAT_EQ(a, 0.45f);
}

TEST(LessonFills, StreamlinesAndHairGrid) {
    const lesson::DirectionField right = [](float, float) { return 0.0f; };
    // A seed whose first step already leaves the region gives no streamline.
    const std::vector<Vec2> seeds{{0, 0}, {60, 0}, {10, 0}};
    const std::vector<Stroke> lines =
        lesson::extra::streamlines(seeds, right, lesson::region::box(-1, -1, 50, 1));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 7u);
    EXPECT_EQ(lines[1].front(), (Vec2{10, 0}));

    // Rows start at x_even or x_odd and step while x < 1000; a hair is kept only with both ends inside.
    const lesson::extra::HairGrid grid{2, 100, 50, 900, 910, 40, 30, 15};
    const std::vector<Stroke> hairs =
        lesson::extra::hair_grid(grid, right, lesson::region::box(0, 0, 965, 1000));
    ASSERT_EQ(hairs.size(), 2u); // (900, 100) and (910, 150); 940 and 950 would end beyond 965
    EXPECT_EQ(hairs[0].size(), 25u);
    EXPECT_EQ(hairs[0].front(), (Vec2{900, 100}));
    EXPECT_EQ(hairs[0].back(), (Vec2{930, 100}));
    EXPECT_EQ(hairs[1].front(), (Vec2{910, 150}));
    // A cubic curve does not reach its inner control points: halfway they weigh 3/4 together, so a
    // bow of 3 shows as 3 x 0.75 = 2.25.
    EXPECT_NEAR(hairs[0][12].y, 102.25f, 1e-3f); // bowed 3 units to one side at its middle control point
}

TEST(LessonFills, BumpLine) {
    // Palm, wrist and fingers are all tucked into the corner by the origin, left of x 100 where
    // the samples begin, so no sample meets the hand and the line stays flat.
    const lesson::HandShape far{{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                                {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                                {{{{0, 0}, {0, 1}, 0.1f},
                                  {{0, 0}, {0, 1}, 0.1f},
                                  {{0, 0}, {0, 1}, 0.1f},
                                  {{0, 0}, {0, 1}, 0.1f},
                                  {{0, 0}, {0, 1}, 0.1f}}}};
    const Stroke flat = lesson::bump_line(far, 500);
    ASSERT_EQ(flat.size(), 101u);
    for (std::size_t k = 0; k < flat.size(); ++k)
        EXPECT_EQ(flat[k], (Vec2{100.0f + 8.0f * static_cast<float>(k), 500}));

    // One inside sample (x 300) still gives a hump of height 8 that returns to the line just outside.
    lesson::HandShape one = far;
    // The samples are 8 apart from x 100, so this palm, from 299 to 301, catches only index 25:
    // 100 + 25 x 8 = 300. The hump rises to 500 - 8 = 492, while the neighbours at 292 and 308
    // stay on the line.
    one.palm = {{{299, 490}, {301, 490}, {301, 510}, {299, 510}}};
    const Stroke hump = lesson::bump_line(one, 500);
    ASSERT_EQ(hump.size(), 101u);
    EXPECT_NEAR_PT(hump[25], 300, 492, 1e-4);
    EXPECT_EQ(hump[24], (Vec2{292, 500}));
    EXPECT_EQ(hump[26], (Vec2{308, 500}));
}

TEST(LessonFields, WobbleLines) {
    const lesson::Field bulge = lesson::bulge_field();
    // Eight segments give nine points 100 apart, which puts index 4 at x 500, the centre of the
    // bulge.
    const Stroke mid = lesson::wobble_hline(100, 900, 500, 8, bulge);
    ASSERT_EQ(mid.size(), 9u);
    EXPECT_FLOAT_EQ(mid[4].x, 500.0f);
    EXPECT_FLOAT_EQ(mid[4].y, 670.0f); // 170 down at the centre
    // Near the bottom edge the displaced height is clamped to the box.
    const Stroke low = lesson::wobble_hline(100, 900, 999, 8, bulge);
    EXPECT_FLOAT_EQ(low[4].y, 1000.0f);
    // The other end of the clamp: x 5 pushed by -50 would be -45 and is held at 0. With four
    // segments index 2 is halfway down, at y 500.
    const Stroke col = lesson::wobble_vline(0, 1000, 5, 4, [](float, float) { return -50.0f; });
    ASSERT_EQ(col.size(), 5u);
    EXPECT_EQ(col[2], (Vec2{0, 500}));

    EXPECT_FLOAT_EQ(lesson::twist_field()(500, 520), 0.0f);
    EXPECT_GT(lesson::twist_field()(300, 520), 0.0f); // left of the middle: pulled right
    // The push is away from the centre: up above it, down below it, and zero on it. The point
    // (900, 300) is about 447 away, beyond the radius 280, where the field is zero as well.
    const lesson::Field ball = lesson::sphere_field({500, 500}, 280);
    EXPECT_LT(ball(500, 260), 0.0f);
    EXPECT_GT(ball(500, 740), 0.0f);
    EXPECT_FLOAT_EQ(ball(500, 500), 0.0f);
    EXPECT_FLOAT_EQ(ball(900, 300), 0.0f);
}
