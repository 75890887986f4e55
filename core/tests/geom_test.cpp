/*
 * Pins the edge cases of the rectangle, homography and saturating cast helpers with fixed inputs.
 * Rectangles are half-open, and empty ones must not stretch a union. Homographies are checked both
 * by their coefficients and by sending corner points through them.
 */
#include "geom.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(IRect, UnionPassesEmptyOperandsThrough) {
    const IRect r{3, 4, 10, 12};
    EXPECT_EQ(IRect::union_(IRect::EMPTY, r), r);
    // Zero width makes this operand empty although its coordinates lie inside r.
    EXPECT_EQ(IRect::union_(r, IRect{5, 5, 5, 9}), r);
    EXPECT_EQ(IRect::union_(r, IRect::EMPTY), r);
    const IRect odd_empty{9, 9, 1, 1};
    EXPECT_EQ(IRect::union_(IRect::EMPTY, odd_empty), odd_empty); // second one, unchanged
    // The union also covers the space between the two rectangles.
    EXPECT_EQ(IRect::union_(IRect{0, 0, 10, 10}, IRect{20, -5, 30, 2}), (IRect{0, -5, 30, 10}));
}

TEST(IRect, IntersectAndEmptiness) {
    // Rectangles that only share the edge x = 10 have no pixel in common, and the result is
    // exactly EMPTY.
    EXPECT_EQ(IRect::intersect({0, 0, 10, 10}, {10, 0, 20, 10}), IRect::EMPTY);
    EXPECT_EQ(IRect::intersect({0, 0, 10, 10}, {5, 5, 20, 20}), (IRect{5, 5, 10, 10}));
    EXPECT_TRUE((IRect{4, 0, 4, 10}.is_empty()));
    // An inverted rectangle is empty as well, however tall it is.
    EXPECT_TRUE((IRect{5, -100, 4, 100}.is_empty()));
    EXPECT_TRUE(IRect::EMPTY.is_empty());
    EXPECT_FALSE((IRect{0, 0, 1, 1}.is_empty()));
}

TEST(Homography, IdentityAndScale) {
    const std::array<Vec2, 4> unit{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    auto h = geom::homography(unit, unit);
    ASSERT_TRUE(h);
    const geom::Homography id{1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR((*h)[i], id[i], 1e-6) << i;
    // The last coefficient is exactly 1, not just close to it.
    EXPECT_EQ((*h)[8], 1.0f);

    const std::array<Vec2, 4> a{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
    const std::array<Vec2, 4> b{{{0, 0}, {200, 0}, {200, 200}, {0, 200}}};
    h = geom::homography(a, b);
    ASSERT_TRUE(h);
    const geom::Homography two{2, 0, 0, 0, 2, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR((*h)[i], two[i], 1e-6) << i;
}

TEST(Homography, MapsAGeneralQuadExactly) {
    const std::array<Vec2, 4> from{{{10, 20}, {300, 5}, {280, 250}, {-15, 210}}};
    const std::array<Vec2, 4> to{{{0, 0}, {256, 0}, {256, 256}, {0, 256}}};
    auto h = geom::homography(from, to);
    ASSERT_TRUE(h);
    const auto& m = *h;
    for (int i = 0; i < 4; ++i) {
        const float x = from[i].x, y = from[i].y;
        // The point must be divided by w; without that only affine maps would come out right.
        const float w = m[6] * x + m[7] * y + 1;
        EXPECT_NEAR((m[0] * x + m[1] * y + m[2]) / w, to[i].x, 1e-2);
        EXPECT_NEAR((m[3] * x + m[4] * y + m[5]) / w, to[i].y, 1e-2);
    }
}

TEST(Homography, DegenerateCornersGiveNothing) {
    const std::array<Vec2, 4> to{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    // Three corners lie on one line here, and in the next call two corners coincide.
    EXPECT_FALSE(geom::homography({{{0, 0}, {100, 0}, {200, 0}, {0, 100}}}, to));
    EXPECT_FALSE(geom::homography({{{0, 0}, {0, 0}, {100, 100}, {0, 100}}}, to));
}

TEST(SatCast, NanAndLimits) {
    EXPECT_EQ(geom::sat_cast<int32_t>(std::nan("")), 0);
    EXPECT_EQ(geom::sat_cast<int32_t>(1e30), INT32_MAX);
    EXPECT_EQ(geom::sat_cast<int32_t>(-1e30), INT32_MIN);
    EXPECT_EQ(geom::sat_cast<uint8_t>(-3.5), 0);
    EXPECT_EQ(geom::sat_cast<uint8_t>(255.9), 255);
    EXPECT_EQ(geom::sat_cast<uint8_t>(256.0), 255);
    EXPECT_EQ(geom::sat_cast<int32_t>(-2.7), -2);
    // This double is 2^64, one more than the largest uint64_t.
    EXPECT_EQ(geom::sat_cast<uint64_t>(1.8446744073709552e19), UINT64_MAX);
    EXPECT_EQ(geom::sat_cast<int64_t>(HUGE_VAL), INT64_MAX);
}
