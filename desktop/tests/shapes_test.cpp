// The shape tool's outlines and the resampling of paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "shapes.h"

namespace {

struct Box {
    float left, top, right, bottom;
};

Box box_of(const std::vector<float>& p) {
    Box b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (std::size_t i = 0; i + 1 < p.size(); i += 2) {
        b.left = std::min(b.left, p[i]);
        b.right = std::max(b.right, p[i]);
        b.top = std::min(b.top, p[i + 1]);
        b.bottom = std::max(b.bottom, p[i + 1]);
    }
    return b;
}

// A spacing far above the shape keeps the outline's own points.
constexpr float RAW = 1.0e6f;

TEST(ShapeOutline, EqualSidedShapesTakeTheLongerSideAndKeepTheDragDirection) {
    const Box circle = box_of(shapes::shape_outline(0, 100, 100, 160, 120, 3));
    // 62 segments: the sides fall between two points, at most 0.04 px inside.
    EXPECT_NEAR(circle.left, 100, 0.05);
    EXPECT_NEAR(circle.top, 100, 1e-3);
    EXPECT_NEAR(circle.right, 160, 0.05);
    EXPECT_NEAR(circle.bottom, 160, 0.05);

    // A square dragged up and to the left keeps the start as its lower right corner.
    const std::vector<float> square = shapes::shape_outline(2, 100, 100, 70, 90, RAW);
    ASSERT_EQ(square.size(), 10u);
    EXPECT_EQ((std::vector<float>{70, 70, 100, 70, 100, 100, 70, 100, 70, 70}), square);

    // A rectangle keeps its own sides.
    const Box rect = box_of(shapes::shape_outline(3, 10, 10, 50, 20, 3));
    EXPECT_EQ(rect.bottom, 20);
    EXPECT_EQ(rect.right, 50);
}

TEST(ShapeOutline, CircleSegmentsStayBetween24And720) {
    // rx = ry = 5 at spacing 3 asks for 10 segments: 24 are used, so 25 points before resampling.
    const std::vector<float> small = shapes::shape_outline(0, 0, 0, 10, 10, 3);
    const std::vector<float> raw = shapes::resample_path(small, RAW);
    EXPECT_EQ(small.size() / 2, 25u);
    EXPECT_NEAR(small[0], 5, 1e-4); // the first point is at the top
    EXPECT_NEAR(small[1], 0, 1e-4);
    EXPECT_NEAR(small[2], 5 + 5 * std::sin(2 * std::numbers::pi_v<float> / 24), 1e-4);
    EXPECT_EQ(raw.size(), small.size());
    // Huge, at spacing 1: 720 segments of 17.45 px, each resampled into 18 steps.
    const std::vector<float> big = shapes::shape_outline(1, 0, 0, 4000, 4000, 1);
    EXPECT_EQ(big.size() / 2, 720u * 18u + 1u);
    const std::vector<float> tiny_spacing = shapes::shape_outline(1, 0, 0, 100, 100, RAW);
    EXPECT_EQ(tiny_spacing.size() / 2, 25u);
}

TEST(ShapeOutline, StarAndHeartGeometry) {
    const std::vector<float> star = shapes::shape_outline(5, 0, 0, 100, 100, RAW);
    ASSERT_EQ(star.size(), 22u);
    EXPECT_NEAR(star[0], 50, 1e-3);
    EXPECT_NEAR(star[1], 50 + 3 - 50, 1e-3); // the top point, the star 0.06 ry lower
    const float a = -std::numbers::pi_v<float> / 2 + std::numbers::pi_v<float> / 5;
    EXPECT_NEAR(star[2], 50 + 50 * 0.42f * std::cos(a), 1e-3);
    EXPECT_NEAR(star[3], 53 + 50 * 0.42f * std::sin(a), 1e-3);

    const Box heart = box_of(shapes::shape_outline(6, 20, 20, 80, 60, 2));
    EXPECT_NEAR(heart.left, 20, 1e-3);
    EXPECT_NEAR(heart.top, 20, 1e-3);
    EXPECT_NEAR(heart.right, 80, 1e-3);
    EXPECT_NEAR(heart.bottom, 80, 1e-3);
}

TEST(ShapeOutline, LinesAndLineSegmentsAreTwoPointPaths) {
    for (std::uint8_t kind : {7, 8, 200}) {
        const std::vector<float> line = shapes::shape_outline(kind, 0, 0, 30, 40, 5);
        EXPECT_EQ(line.size() / 2, 11u) << int(kind); // 50 px in steps of 5
        EXPECT_EQ(line.back(), 40);
    }
}

TEST(ResamplePath, KeepsEveryPointAndSpacesTheRest) {
    EXPECT_TRUE(shapes::resample_path({}, 3).empty());
    EXPECT_EQ(shapes::resample_path(std::vector<float>{1, 2}, 3), (std::vector<float>{1, 2}));
    // Spacing 0 uses half a pixel.
    EXPECT_EQ(shapes::resample_path(std::vector<float>{0, 0, 2, 0}, 0),
              (std::vector<float>{0, 0, 0.5f, 0, 1, 0, 1.5f, 0, 2, 0}));
    // A repeated point occurs twice.
    EXPECT_EQ(shapes::resample_path(std::vector<float>{0, 0, 0, 0}, 1), (std::vector<float>{0, 0, 0, 0}));
    // Closing goes back to the first point only from three points on.
    EXPECT_EQ(shapes::resample_polyline(std::vector<float>{0, 0, 10, 0}, true, 100).size(), 4u);
    EXPECT_EQ(shapes::resample_polyline(std::vector<float>{0, 0, 10, 0, 10, 10}, true, 100),
              (std::vector<float>{0, 0, 10, 0, 10, 10, 0, 0}));
}

} // namespace
