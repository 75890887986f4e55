#include "shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Kind = FittedShape::Kind;
using Path = std::vector<Vec2>;

// The corners joined by straight sides, `per_side` evenly spaced points per side, ending on
// the last corner.
Path polyline(const Path& corners, int per_side) {
    Path out;
    for (std::size_t k = 0; k + 1 < corners.size(); ++k) {
        const Vec2 a = corners[k], b = corners[k + 1];
        for (int i = 0; i < per_side; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(per_side);
            out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    }
    out.push_back(corners.back());
    return out;
}

Path closed_polyline(Path corners) {
    corners.push_back(corners.front());
    return polyline(corners, 10);
}

// n + 1 points on an ellipse around (cx, cy) from angle a0 to a1 (y grows downwards, so
// the angle is taken upwards on the screen).
Path ellipse_points(float cx, float cy, float rx, float ry, int n, double a0, double a1) {
    Path out;
    for (int i = 0; i <= n; ++i) {
        const double t = a0 + (a1 - a0) * i / n;
        out.push_back({static_cast<float>(cx + rx * std::cos(t)), static_cast<float>(cy - ry * std::sin(t))});
    }
    return out;
}

Path full_ellipse(float rx, float ry) {
    Path p = ellipse_points(200, 200, rx, ry, 40, 0, 2 * M_PI);
    p.back() = p.front();
    return p;
}

void expect_near(Vec2 a, Vec2 b, float tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
}

struct FitCase {
    std::string name;
    Path points;
    Kind kind;
    bool closed = false; // polygons only
    Path corners = {};   // polygons only
};

TEST(FitShape, SamplePaths) {
    Path sine;
    for (int i = 0; i <= 20; ++i)
        sine.push_back({10.0f * i, 0.5f * std::sin(static_cast<float>(i))});
    const Path square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const Path triangle{{0, 0}, {100, 0}, {50, 80}};
    const Path pentagon{{50, 0}, {100, 36}, {81, 95}, {19, 95}, {0, 36}};
    // Closed outline of only 7 points: the ends meet, but it is too short to count as closed.
    const Path short_loop{{0, 0}, {50, 0}, {100, 0}, {75, 40}, {50, 80}, {25, 40}, {0, 0}};

    Path star; // five sharp points: neither a polygon of 3 or 4 corners nor round
    for (int k = 0; k <= 10; ++k) {
        const double a = k * M_PI / 5, r = k % 2 ? 15 : 100;
        star.push_back(
            {static_cast<float>(100 + r * std::sin(a)), static_cast<float>(100 - r * std::cos(a))});
    }
    star = polyline(star, 10);

    const std::vector<FitCase> cases{
        {"single point", {{5, 5}}, Kind::None},
        {"too short", {{0, 0}, {1, 1}, {2, 2}}, Kind::None},
        {"wobbly line", sine, Kind::Line},
        {"square", closed_polyline(square), Kind::Polygon, true, square},
        {"triangle", closed_polyline(triangle), Kind::Polygon, true, triangle},
        {"pentagon", closed_polyline(pentagon), Kind::Ellipse},
        {"circle", full_ellipse(50, 50), Kind::Ellipse},
        {"ellipse", full_ellipse(80, 40), Kind::Ellipse},
        {"tiny circle", full_ellipse(1.5f, 1.5f), Kind::None},
        {"star", star, Kind::None},
        {"open corner",
         polyline({{0, 0}, {100, 0}, {100, 100}}, 10),
         Kind::Polygon,
         false,
         {{0, 0}, {100, 0}, {100, 100}}},
        {"half circle", ellipse_points(100, 100, 50, 50, 20, 0, M_PI), Kind::Arc},
        {"short loop", short_loop, Kind::Polygon, false, {{0, 0}, {100, 0}, {50, 80}, {0, 0}}},
    };
    for (const FitCase& c : cases) {
        const FittedShape s = shape::fit_shape(c.points, 1.0f);
        ASSERT_EQ(s.kind, c.kind) << c.name;
        if (c.kind != Kind::Polygon) continue;
        EXPECT_EQ(s.closed, c.closed ? 1 : 0) << c.name;
        ASSERT_EQ(s.count, c.corners.size()) << c.name;
        for (std::size_t i = 0; i < c.corners.size(); ++i)
            expect_near(s.corners[i], c.corners[i], 1e-4f, c.name);
        for (std::size_t i = s.count; i < s.corners.size(); ++i)
            EXPECT_EQ(s.corners[i], (Vec2{})) << c.name;
    }
}

TEST(FitShape, ShapeDetails) {
    Path sine;
    for (int i = 0; i <= 20; ++i)
        sine.push_back({10.0f * i, 0.5f * std::sin(static_cast<float>(i))});
    const FittedShape line = shape::fit_shape(sine, 1.0f);
    EXPECT_EQ(line.start, sine.front());
    EXPECT_EQ(line.end, sine.back());

    const FittedShape circle = shape::fit_shape(full_ellipse(50, 50), 1.0f);
    EXPECT_EQ(circle.rx, circle.ry);
    EXPECT_NEAR(circle.rx, 50.0f, 1.5f);
    expect_near(circle.center, {200, 200}, 2.0f, "circle centre");

    const FittedShape ellipse = shape::fit_shape(full_ellipse(80, 40), 1.0f);
    EXPECT_NE(ellipse.rx, ellipse.ry);
    EXPECT_NEAR(std::max(ellipse.rx, ellipse.ry), 80.0f, 3.0f);
    EXPECT_NEAR(std::min(ellipse.rx, ellipse.ry), 40.0f, 3.0f);

    const FittedShape pentagon =
        shape::fit_shape(closed_polyline({{50, 0}, {100, 36}, {81, 95}, {19, 95}, {0, 36}}), 1.0f);
    EXPECT_EQ(pentagon.rx, pentagon.ry);

    const Path half = ellipse_points(100, 100, 50, 50, 20, 0, M_PI);
    const FittedShape arc = shape::fit_shape(half, 1.0f);
    expect_near(arc.start, {150, 100}, 1e-4f, "arc start");
    expect_near(arc.end, {50, 100}, 1e-4f, "arc end");
    bool drawn_near_top = false;
    for (int i = 9; i <= 11; ++i)
        drawn_near_top = drawn_near_top || arc.middle == half[i];
    EXPECT_TRUE(drawn_near_top) << arc.middle.x << "," << arc.middle.y;
}

TEST(FitShape, SensitivityTightensTolerance) {
    // A line with a 10-pixel bump: too rough for the strictest setting, a line at the loosest.
    Path bumpy = polyline({{0, 0}, {100, 10}, {200, 0}}, 10);
    EXPECT_NE(shape::fit_shape(bumpy, 0.0f).kind, Kind::Line);
    EXPECT_EQ(shape::fit_shape(bumpy, 4.0f).kind, Kind::Line);
}

TEST(Simplify, KeepsCornersAndReturningPaths) {
    const Path closed = closed_polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const Path corners = shape::simplify(closed, 8.0f);
    const Path want{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    EXPECT_EQ(corners, want);
    EXPECT_EQ(shape::simplify(Path{{1, 2}, {3, 4}}, 0.0f), (Path{{1, 2}, {3, 4}}));
    // Equal deviations: the first farthest point is the split.
    EXPECT_EQ(shape::simplify(Path{{0, 0}, {1, 5}, {2, 5}, {3, 0}}, 6.0f), (Path{{0, 0}, {3, 0}}));
    EXPECT_EQ(shape::simplify(Path{{0, 0}, {1, 5}, {2, 5}, {3, 0}}, 4.0f), (Path{{0, 0}, {1, 5}, {3, 0}}));
}

TEST(PointAlong, WalksToDistanceOrEnd) {
    const Path p{{0, 0}, {3, 0}, {6, 0}, {9, 0}};
    EXPECT_EQ(shape::point_along(p, 1, +1, 4.0f), (Vec2{9, 0}));
    EXPECT_EQ(shape::point_along(p, 1, +1, 3.0f), (Vec2{6, 0}));
    EXPECT_EQ(shape::point_along(p, 2, -1, 100.0f), (Vec2{0, 0}));
    EXPECT_EQ(shape::point_along(p, 0, -1, 5.0f), (Vec2{0, 0}));
}

TEST(FitPolygon, RejectsBadCornersAndLooseFits) {
    const Path open = polyline({{0, 0}, {100, 0}, {100, 100}}, 10);
    EXPECT_EQ(shape::fit_polygon(open, Path{{0, 0}}, false, 100).kind, Kind::None);
    EXPECT_EQ(shape::fit_polygon(open, Path(7, Vec2{0, 0}), false, 100).kind, Kind::None);
    // Fit error: the chord misses the corner by 70 pixels.
    EXPECT_EQ(shape::fit_polygon(open, Path{{0, 0}, {100, 100}}, false, 100).kind, Kind::None);
    // A corner that is not one of the drawn points.
    EXPECT_EQ(shape::fit_polygon(open, Path{{0, 0}, {100, 0.5f}, {100, 100}}, false, 100).kind, Kind::None);
    // A "corner" on a straight stretch does not turn.
    EXPECT_EQ(shape::fit_polygon(open, Path{{0, 0}, {50, 0}, {100, 0}, {100, 100}}, false, 100).kind,
              Kind::None);
    // An open polygon's end corner fails the end test; a closed one's passes.
    const Path square = closed_polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    EXPECT_EQ(shape::fit_polygon(square, Path{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true, 100).kind,
              Kind::Polygon);
}

TEST(Outline, PointCounts) {
    const Path three{{0, 0}, {10, 0}, {5, 5}};
    struct Case {
        std::string name;
        FittedShape shape;
        float spacing;
        std::size_t count;
    };
    const Path square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<Case> cases{
        {"line", FittedShape::line({0, 0}, {10, 0}), 1.0f, 11},
        {"line, spacing raised", FittedShape::line({0, 0}, {10, 0}), 0.1f, 21},
        {"line of length 0", FittedShape::line({3, 3}, {3, 3}), 1.0f, 2},
        {"small circle", FittedShape::ellipse({0, 0}, 1, 1, 0), 1.0f, 17},
        {"circle of radius 100", FittedShape::ellipse({0, 0}, 100, 100, 0), 1.0f, 630},
        {"collinear arc", FittedShape::arc({0, 0}, {5, 0}, {10, 0}), 1.0f, 11},
        {"tiny arc", FittedShape::arc({0, 0}, {0.5f, 0.1f}, {1, 0}), 1.0f, 5},
        {"closed square", FittedShape::polygon(square, true), 1.0f, 41},
        {"open square", FittedShape::polygon(square, false), 1.0f, 31},
        {"none", FittedShape{}, 1.0f, 0},
    };
    for (const Case& c : cases) {
        const Path out = c.shape.outline(c.spacing);
        ASSERT_EQ(out.size(), c.count) << c.name;
        if (c.count == 0) continue;
        if (c.shape.kind == Kind::Ellipse || c.shape.closed) {
            EXPECT_EQ(out.back(), out.front()) << c.name;
        }
    }
    // Radii too large for the perimeter to be a number (or not numbers at all, as a dragged
    // handle can make them) still give the fewest points, never none.
    for (const float r : {3e38f, NAN}) {
        EXPECT_EQ(FittedShape::ellipse({0, 0}, r, r, 0).outline(1.0f).size(), 17u) << r;
        EXPECT_EQ(FittedShape::ellipse({0, 0}, 5, r, 0).outline(1.0f).size(), 17u) << r;
    }
    const Path collinear = FittedShape::arc({0, 0}, {5, 0}, {10, 0}).outline(1.0f);
    for (std::size_t i = 0; i < collinear.size(); ++i)
        expect_near(collinear[i], {float(i), 0}, 1e-5f, "line");
}

TEST(Outline, ArcFollowsTheMiddlePoint) {
    // Same start and end, the middle above or below: the outline bends through the middle.
    for (float my : {50.0f, 150.0f}) {
        const FittedShape arc = FittedShape::arc({150, 100}, {100, my}, {50, 100});
        const Path out = arc.outline(1.0f);
        ASSERT_GE(out.size(), 100u);
        expect_near(out.front(), {150, 100}, 1e-3f, "start");
        expect_near(out.back(), {50, 100}, 1e-3f, "end");
        expect_near(out[out.size() / 2], {100, my}, 1.0f, "middle");
        for (Vec2 q : out)
            EXPECT_NEAR(std::hypot(q.x - 100, q.y - 100), 50.0f, 1e-3f);
    }
    // A rotated ellipse: the rx axis points along the angle.
    const Path e = FittedShape::ellipse({10, 20}, 30, 5, static_cast<float>(M_PI / 2)).outline(1.0f);
    expect_near(e.front(), {10, 50}, 1e-4f, "rx axis");
}

TEST(SmoothPolyline, ResamplesAndAverages) {
    const Path corner{{0, 0}, {10, 0}, {10, 10}};
    const Path out = shape::smooth_polyline(corner, 5.0f, 1);
    const Path want{{0, 0}, {5, 0}, {25.0f / 3, 5.0f / 3}, {10, 5}, {10, 10}};
    ASSERT_EQ(out.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        expect_near(out[i], want[i], 1e-5f, "sample " + std::to_string(i));

    EXPECT_EQ(shape::smooth_polyline(corner, 5.0f, 0), corner);
    EXPECT_EQ(shape::smooth_polyline(Path{{0, 0}, {7, 7}}, 1.0f, 3), (Path{{0, 0}, {7, 7}}));
    EXPECT_TRUE(shape::smooth_polyline(Path{}, 1.0f, 3).empty());

    // The last input point is appended when resampling stops short of it, and both ends stay.
    const Path wavy{{0, 0}, {3, 4}, {6, 0}, {9, 4}, {12, 1}};
    const Path smooth = shape::smooth_polyline(wavy, 2.0f, 4);
    EXPECT_EQ(smooth.front(), wavy.front());
    EXPECT_EQ(smooth.back(), wavy.back());
    // A duplicate point (zero-length segment) does not disturb the steps.
    const Path dup = shape::smooth_polyline(Path{{0, 0}, {5, 0}, {5, 0}, {10, 0}}, 2.5f, 1);
    ASSERT_EQ(dup.size(), 5u);
    for (std::size_t i = 0; i < dup.size(); ++i)
        expect_near(dup[i], {2.5f * i, 0}, 1e-5f, "dup");
}

} // namespace
