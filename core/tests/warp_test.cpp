#include "warp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Control points evenly spread over the box: the identity patch, optionally moved.
WarpMesh even_mesh(float x0, float y0, float x1, float y1, Vec2 shift = {}) {
    WarpMesh m;
    m.box = {x0, y0, x1, y1};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.points[4 * i + j] = {x0 + j * (x1 - x0) / 3 + shift.x, y0 + i * (y1 - y0) / 3 + shift.y};
    return m;
}

bool uncovered(Vec2 o) {
    return o.x == warp::UNCOVERED && o.y == warp::UNCOVERED;
}

TEST(WarpField, IdentityPatchAndItsExtendedBorder) {
    // 512 × 512 at 512 cells: one node per pixel. Box 100 … 300, border reaching 70 beyond it.
    const LiquifyField f = warp::warp_field(even_mesh(100, 100, 300, 300), 512, 512, 512);
    EXPECT_EQ(f.cols, 514u);
    EXPECT_EQ(f.cell, 1.0f);
    EXPECT_EQ(f.dirty, (LiquifyField::NodeRect{0, 0, 514, 514}));
    for (uint32_t r = 32; r <= 368; r += 4) {
        for (uint32_t c = 32; c <= 368; c += 4) {
            const Vec2 o = f.at(c, r);
            ASSERT_NEAR(o.x, 0.0f, 1e-3f) << c << "," << r;
            ASSERT_NEAR(o.y, 0.0f, 1e-3f) << c << "," << r;
        }
    }
    for (auto [c, r] :
         {std::pair{20u, 200u}, {200u, 20u}, {380u, 200u}, {200u, 380u}, {10u, 10u}, {500u, 500u}})
        EXPECT_TRUE(uncovered(f.at(c, r))) << c << "," << r;
}

TEST(WarpField, MovedPatchSamplesItsSource) {
    // The whole patch moved right by 50: nodes in the moved box read 50 to the left.
    const LiquifyField f = warp::warp_field(even_mesh(100, 100, 300, 300, {50, 0}), 512, 512, 512);
    const Vec2 o = f.at(200, 200);
    EXPECT_NEAR(o.x, -50.0f, 1e-3f);
    EXPECT_NEAR(o.y, 0.0f, 1e-3f);
    EXPECT_TRUE(uncovered(f.at(60, 200))); // the border starts at 80 now
    EXPECT_NEAR(f.at(90, 200).x, -50.0f, 1e-3f);
}

TEST(WarpField, PatchWinsOverTheBorderWhereTheyOverlap) {
    // Rows of control points at y = 100, 0, 400, 300: the patch overshoots 300 just before its
    // bottom edge and the border below it bends back up over the patch, around y = 280.
    WarpMesh m = even_mesh(0, 100, 300, 300);
    const float rows[4] = {100, 0, 400, 300};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.points[4 * i + j].y = rows[i];
    const LiquifyField f = warp::warp_field(m, 400, 400, 400);
    ASSERT_EQ(f.cell, 1.0f);
    // The border would read below the box (source y > 300); the patch reads inside it.
    const float source_y = 280 + f.at(150, 280).y;
    EXPECT_GT(source_y, 100.0f);
    EXPECT_LE(source_y, 300.0f);
    EXPECT_NEAR(f.at(150, 280).x, 0.0f, 1e-3f);
}

TEST(WarpField, DegenerateMeshCoversNothing) {
    WarpMesh m = even_mesh(100, 100, 300, 300);
    for (Vec2& p : m.points)
        p = {150, 150}; // every triangle has zero area
    const LiquifyField f = warp::warp_field(m, 256, 256, 512);
    for (Vec2 o : f.offsets)
        ASSERT_TRUE(uncovered(o));
}

TEST(WarpField, CoarseGridUsesNodeUnits) {
    // 4096 wide at 512 cells: cell 8; the identity still gives offsets of about 0.
    const LiquifyField f = warp::warp_field(even_mesh(1600, 1600, 3200, 3200), 4096, 4096, 512);
    EXPECT_EQ(f.cell, 8.0f);
    EXPECT_NEAR(f.at(250, 250).x, 0.0f, 1e-2f);
    EXPECT_NEAR(f.at(250, 250).y, 0.0f, 1e-2f);
    EXPECT_TRUE(uncovered(f.at(10, 10)));
}

} // namespace
