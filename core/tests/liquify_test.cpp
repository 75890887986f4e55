/*
 * Checks a grid of offsets that brush dabs bend, and the half-float data made from it. An offset
 * tells where a node reads its content from, so a push to the right leaves negative x values. Most
 * tests start from an undistorted field with one node per pixel, apply dabs and then read single
 * nodes, the whole offset list or the dirty rectangle, which grows until it is cleared by hand.
 * The half-float conversions are tested by themselves first, and the region tests then use them to
 * decode their output.
 */
#include "liquify.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Rect = LiquifyField::NodeRect;

// The stroke state for tests that want no jitter: with it a push of 10 leaves exactly -10 at the
// centre.
const LiquifyStrokeState CALM{};

// 100 × 100 canvas with one node per pixel.
LiquifyField unit_field() {
    // The target of 1024 exceeds the canvas size, so a cell is one pixel and the grid has 102 ×
    // 102 nodes. A new field is dirty all over, so the mark is cleared to let the rectangle of a
    // single dab show.
    LiquifyField f = LiquifyField::new_(100, 100, 1024);
    f.dirty = {};
    return f;
}

TEST(LiquifyField, GridSizes) {
    struct Case {
        uint32_t w, h, target;
        float cell;
        uint32_t cols, rows;
    };
    // The rows fit size / cell rounded up, plus 2. For 1025 × 10 a cell of 1 would exceed the
    // target of 1024, so it becomes 2, giving 513 + 2 = 515 columns and 5 + 2 = 7 rows.
    const std::vector<Case> cases{
        {1000, 500, 1024, 1, 1002, 502},
        {4096, 3000, 1024, 4, 1026, 752},
        {4096, 4096, 512, 8, 514, 514},
        {1025, 10, 1024, 2, 515, 7},
    };
    for (const Case& c : cases) {
        const LiquifyField f = LiquifyField::new_(c.w, c.h, c.target);
        EXPECT_EQ(f.cell, c.cell) << c.w;
        EXPECT_EQ(f.cols, c.cols) << c.w;
        EXPECT_EQ(f.rows, c.rows) << c.w;
        EXPECT_EQ(f.offsets.size(), std::size_t{c.cols} * c.rows);
        EXPECT_EQ(f.dirty, (Rect{0, 0, c.cols, c.rows}));
        for (Vec2 o : f.offsets)
            ASSERT_EQ(o, (Vec2{}));
    }
}

TEST(LiquifyField, PushFalloffAndRadius) {
    LiquifyField f = unit_field();
    f.apply(LiquifyMode::Push, 50, 50, 10, 0, 5, 1, CALM);
    EXPECT_FLOAT_EQ(f.at(50, 50).x, -10.0f);    // full falloff at the centre
    // The falloff is t² × (3 - 2t) with t = 1 - distance / radius. At distance 4 of 5 that is 0.04
    // × 2.6 = 0.104, times the push of 10.
    EXPECT_NEAR(f.at(54, 50).x, -1.04f, 1e-5f); // t = 0.2: (3 - 0.4) × 0.04
    EXPECT_EQ(f.at(55, 50), (Vec2{}));          // exactly at the radius: untouched
    EXPECT_EQ(f.at(50, 45), (Vec2{}));
    EXPECT_EQ(f.at(50, 50).y, 0.0f);
    // Node rectangle: floor((50 - 5) / 1) … ceil((50 + 5) / 1) + 1.
    EXPECT_EQ(f.dirty, (Rect{45, 45, 56, 56}));
}

// A ramp of 0.25 per column makes the source position visible in the value. Reading nodes already
// changed by the same dab would give other numbers.
TEST(LiquifyField, ResamplesTheOldFieldBilinearlyAndClampsAtTheBorder) {
    LiquifyField f = unit_field();
    for (uint32_t r = 0; r < f.rows; ++r)
        for (uint32_t c = 0; c < f.cols; ++c)
            f.at(c, r) = {0.25f * static_cast<float>(c), 0.0f};
    f.apply(LiquifyMode::Push, 50, 50, 2, 0, 10, 1, CALM);
    EXPECT_NEAR(f.at(50, 50).x, 10.0f, 1e-5f);  // reads 0.25 × 48, moves by −2
    // At distance 2 of 10 the falloff is 0.896, so the push is 1.792. The node reads column
    // 50.208, which holds 12.552, and 12.552 - 1.792 = 10.76.
    EXPECT_NEAR(f.at(52, 50).x, 10.76f, 1e-5f); // reads between nodes 50 and 51
    f.apply(LiquifyMode::Push, 0, 0, 2, 0, 10, 1, CALM);
    EXPECT_NEAR(f.at(0, 0).x, -2.0f, 1e-6f); // reads column −2, clamped to column 0
}

// Starts from an uneven field, because on an empty one a slightly wrong resampling would go
// unnoticed. Offsets must match bit for bit in value; the dirty rectangle is not compared.
TEST(LiquifyField, NeutralDabsChangeNothing) {
    LiquifyField base = unit_field();
    base.apply(LiquifyMode::Push, 40, 40, 7, -3, 20, 1, CALM);
    base.apply(LiquifyMode::TwirlClockwise, 55, 45, 0, 0, 15, 0.8f, CALM);
    const LiquifyStrokeState noisy{{1, 0}, 1.0f, 99};
    struct Case {
        std::string name;
        LiquifyMode mode;
        float dx, dy, strength;
        LiquifyStrokeState state;
    };
    const std::vector<Case> cases{
        {"push by nothing", LiquifyMode::Push, 0, 0, 1, CALM},
        {"twirl of strength 0", LiquifyMode::TwirlClockwise, 0, 0, 0, CALM},
        {"noisy twirl of strength 0", LiquifyMode::TwirlCounterClockwise, 0, 0, 0, noisy},
        {"pinch of strength 0", LiquifyMode::Pinch, 0, 0, 0, CALM},
        {"restore of strength 0", LiquifyMode::Restore, 0, 0, 0, noisy},
    };
    for (const Case& c : cases) {
        LiquifyField f = base;
        f.apply(c.mode, 50, 50, c.dx, c.dy, 12, c.strength, c.state);
        EXPECT_EQ(f.offsets, base.offsets) << c.name;
    }
}

TEST(LiquifyField, Restore) {
    LiquifyField f = unit_field();
    f.apply(LiquifyMode::Push, 50, 50, 10, 6, 30, 1, CALM);
    const Vec2 before = f.at(50, 50);
    LiquifyField half = f;
    // Strength 1 halves the centre offset and strength 2 clears it. The state has full noise and a
    // seed, yet the result is exactly half, so Restore ignores both.
    half.apply(LiquifyMode::Restore, 50, 50, 0, 0, 5, 1, LiquifyStrokeState{{0, 1}, 1.0f, 3});
    EXPECT_EQ(half.at(50, 50), (Vec2{before.x * 0.5f, before.y * 0.5f})); // no jitter
    f.apply(LiquifyMode::Restore, 50, 50, 0, 0, 5, 2, CALM);
    EXPECT_EQ(f.at(50, 50), (Vec2{}));
}

TEST(LiquifyField, ModeDirections) {
    // Offsets at the node 4 to the right of the dab and 4 below it, strength 1, radius 10.
    struct Case {
        LiquifyMode mode;
        int right_x, right_y, below_x, below_y; // signs of the components
    };
    // The signs are those of the source position. Pinch reads from farther out, so the right node
    // gets +x and the lower node +y, as y grows downwards. A clockwise turn moves content down on
    // the right, so that node reads from above.
    const std::vector<Case> cases{
        // Content turns clockwise on the screen (the chord of the turn also pulls in a little).
        {LiquifyMode::TwirlClockwise, -1, -1, 1, -1},
        {LiquifyMode::TwirlCounterClockwise, -1, 1, -1, -1},
        {LiquifyMode::Pinch, 1, 0, 0, 1},
        {LiquifyMode::Bloat, -1, 0, 0, -1},
        {LiquifyMode::Squeeze, 0, 0, 0, 1}, // across the motion (1, 0) only
    };
    // Values within a millionth of zero count as zero, so rounding does not turn an expected 0
    // into a sign.
    const auto sign = [](float v) { return v > 1e-6f ? 1 : (v < -1e-6f ? -1 : 0); };
    for (const Case& c : cases) {
        LiquifyField f = unit_field();
        // The dab itself does not move, so Squeeze takes its direction from the state. The right
        // node lies on that axis and stays put; the lower one is drawn in.
        f.apply(c.mode, 50, 50, 0, 0, 10, 1, LiquifyStrokeState{{3, 0}, 0, 0});
        const int mode = static_cast<int>(c.mode);
        EXPECT_EQ(sign(f.at(54, 50).x), c.right_x) << mode;
        EXPECT_EQ(sign(f.at(54, 50).y), c.right_y) << mode;
        EXPECT_EQ(sign(f.at(50, 54).x), c.below_x) << mode;
        EXPECT_EQ(sign(f.at(50, 54).y), c.below_y) << mode;
    }
}

// Pins exact results, so a change to the hash, the noise or the way the seed enters them shows up
// here, even if the new jitter looks just as good.
TEST(LiquifyField, SeededRandomness) {
    // Reference values of the seeded hashes and noise for seed 7.
    LiquifyField f = unit_field();
    f.apply(LiquifyMode::Crumple, 50, 50, 0, 0, 10, 1, LiquifyStrokeState{{}, 0, 7});
    EXPECT_NEAR(f.at(53, 50).x, -0.92223740f, 1e-5f);
    EXPECT_NEAR(f.at(53, 50).y, 0.0f, 1e-6f);
    EXPECT_NEAR(f.at(50, 46).y, 0.47772980f, 1e-5f);
    // Crumple shifts along the line through the dab centre. This node is (-6, 3) away, and its
    // offset keeps the same ratio of -2 to 1.
    EXPECT_NEAR(f.at(44, 53).x, -0.30536270f, 1e-5f);
    EXPECT_NEAR(f.at(44, 53).y, 0.15268326f, 1e-5f);

    LiquifyField n = unit_field();
    n.apply(LiquifyMode::Push, 50, 50, 4, 0, 10, 1, LiquifyStrokeState{{}, 1, 7});
    // Without noise this node would get about -3.49 and 0. The jitter changes the length and also
    // adds movement across the push.
    EXPECT_NEAR(n.at(52, 51).x, -0.38575363f, 1e-5f);
    EXPECT_NEAR(n.at(52, 51).y, -2.1958313f, 1e-5f);

    // Noise above 1 counts as 1; another seed gives other jitter.
    LiquifyField loud = unit_field();
    loud.apply(LiquifyMode::Push, 50, 50, 4, 0, 10, 1, LiquifyStrokeState{{}, 5, 7});
    EXPECT_EQ(loud.offsets, n.offsets);
    LiquifyField other = unit_field();
    other.apply(LiquifyMode::Push, 50, 50, 4, 0, 10, 1, LiquifyStrokeState{{}, 1, 8});
    EXPECT_NE(other.offsets, n.offsets);
}

TEST(LiquifyField, DirtyRectangle) {
    LiquifyField f = unit_field();
    f.apply(LiquifyMode::Pinch, 20, 20, 0, 0, 5, 1, CALM);
    EXPECT_EQ(f.dirty, (Rect{15, 15, 26, 26}));
    f.apply(LiquifyMode::Pinch, 24, 30, 0, 0, 5, 1, CALM);
    // The rectangle becomes the union of both dabs: 15 to 26 with 19 to 30 across, and 15 to 26
    // with 25 to 36 down. The far bounds are exclusive.
    EXPECT_EQ(f.dirty, (Rect{15, 15, 30, 36}));
    f.dirty = {};
    f.apply(LiquifyMode::Pinch, 24, 30, 0, 0, 5, 1, CALM);
    // A cleared rectangle counts as empty and not as a point at the origin, otherwise the result
    // would start at 0, 0.
    EXPECT_EQ(f.dirty, (Rect{19, 25, 30, 36}));
    // Clipped at the grid's far edge (102 × 102 nodes).
    f.dirty = {};
    f.apply(LiquifyMode::Pinch, 100, 100, 0, 0, 5, 1, CALM);
    // Unclipped, the far bound would be 106, beyond the 102 nodes.
    EXPECT_EQ(f.dirty, (Rect{95, 95, 102, 102}));

    // Entirely outside, or at a NaN position: nothing changes.
    const LiquifyField before = f;
    f.apply(LiquifyMode::Push, -50, 50, 5, 5, 10, 1, CALM);
    f.apply(LiquifyMode::Push, 500, 50, 5, 5, 10, 1, CALM);
    f.apply(LiquifyMode::Push, std::nanf(""), 50, 5, 5, 10, 1, CALM);
    EXPECT_EQ(f.offsets, before.offsets);
    EXPECT_EQ(f.dirty, before.dirty);
}

TEST(LiquifyField, ResetAndScale) {
    LiquifyField f = unit_field();
    f.apply(LiquifyMode::Push, 50, 50, 10, 4, 5, 1, CALM);
    const Vec2 o = f.at(50, 50);
    struct Case {
        float factor, applied;
    };
    // The factor is limited to 0 to 2, so 3 acts as 2 and -1 as 0. Each case scales a fresh copy,
    // as scaling works in place and would add up.
    for (Case c : std::vector<Case>{{3, 2}, {-1, 0}, {0.5f, 0.5f}}) {
        LiquifyField g = f;
        g.dirty = {};
        g.scale(c.factor);
        EXPECT_EQ(g.at(50, 50), (Vec2{o.x * c.applied, o.y * c.applied})) << c.factor;
        EXPECT_EQ(g.dirty, (Rect{0, 0, g.cols, g.rows}));
    }
    f.dirty = {};
    f.reset();
    EXPECT_EQ(f.at(50, 50), (Vec2{}));
    EXPECT_EQ(f.dirty, (Rect{0, 0, f.cols, f.rows}));
}

TEST(HalfFloat, Conversions) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float v;
        uint16_t h;
    };
    // Bit patterns are compared instead of floats, since -0 and 0 are equal as floats. Near 65504
    // the step is 32, so 65520 is exactly halfway and 65519 still rounds down.
    const std::vector<Case> cases{
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},
        {65520.0f, 0x7C00}, // halfway to the next power: rounds to even, which is infinity
        {1e6f, 0x7C00},
        {-inf, 0xFC00},
        {1.0f + 0x1p-11f, 0x3C00},     // tie, stays even
        {1.0f + 3 * 0x1p-11f, 0x3C02}, // tie, goes up to even
        {1.0f + 0x1p-11f + 0x1p-20f, 0x3C01},
        {0x1p-14f, 0x0400},            // smallest normal
        {0x1p-14f - 0x1p-26f, 0x0400}, // rounds up out of the subnormals
        {0x1p-24f, 0x0001},            // smallest subnormal
        {0x1p-25f, 0x0000},            // tie to even: zero
        {0x1.8p-25f, 0x0001},
        {-3 * 0x1p-24f, 0x8003},
        {1e-30f, 0x0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(liquify::float_to_half(c.v), c.h) << c.v;

    const uint16_t nan = liquify::float_to_half(-std::nanf(""));
    // The sign and the exponent bits must be set, and a nonzero mantissa tells NaN from infinity.
    // Which mantissa bits are set is left open.
    EXPECT_EQ(nan & 0xFC00u, 0xFC00u);
    EXPECT_NE(nan & 0x03FFu, 0u);

    // Every half widens exactly and narrows back to itself.
    for (uint32_t h = 0; h <= 0xFFFF; ++h) {
        const float f = liquify::half_to_float(static_cast<uint16_t>(h));
        if (std::isnan(f)) continue;
        ASSERT_EQ(liquify::float_to_half(f), h) << std::hex << h;
    }
    EXPECT_EQ(liquify::half_to_float(0x3555), 0.33325195f);
    EXPECT_EQ(liquify::half_to_float(0x0001), 0x1p-24f);
    EXPECT_EQ(liquify::half_to_float(0xFC00), -inf);
}

TEST(LiquifyField, RegionF16SplitsIntoValueAndRemainder) {
    LiquifyField f = LiquifyField::new_(4, 4, 1024); // 6 × 6 nodes
    f.at(1, 2) = {1.0f / 3.0f, -2.5f};
    f.at(2, 2) = {1e6f, 0.1f};

    // The bounds are half-open, so this is the single node (1, 2). Its four halves are x, y, then
    // the remainder of x and of y.
    const std::vector<uint16_t> one = f.region_f16(1, 2, 2, 3);
    ASSERT_EQ(one.size(), 4u);
    const float hx = liquify::half_to_float(one[0]), lx = liquify::half_to_float(one[2]);
    EXPECT_EQ(hx, 0.33325195f);
    // 1/3 - 0.33325195 is about 0.0000814. Adding it back brings the error from about 8e-5 down to
    // under 3e-8.
    EXPECT_NEAR(lx, 0.0000814f, 1e-7f);
    EXPECT_NEAR(hx + lx, 1.0f / 3.0f, 3e-8f);
    EXPECT_EQ(liquify::half_to_float(one[1]), -2.5f);
    EXPECT_EQ(one[3], 0u);

    // Beyond the half range the value is infinite and the remainder 0, so R + B stays infinite.
    const std::vector<uint16_t> big = f.region_f16(2, 2, 3, 3);
    EXPECT_EQ(big[0], 0x7C00u);
    // Subtracting infinity would leave a remainder of minus infinity, and the sum of the two would
    // be NaN.
    EXPECT_EQ(big[2], 0u);

    // Rows top to bottom, nodes left to right, with the scale applied first.
    const std::vector<uint16_t> all = f.region_f16(0, 0, f.cols, f.rows, 2.0f);
    ASSERT_EQ(all.size(), 6u * 6u * 4u);
    // Node (1, 2) comes after two full rows of 6 and one more node, at four halves per node: index
    // 52.
    const std::size_t at = (2 * 6 + 1) * 4;
    EXPECT_NEAR(liquify::half_to_float(all[at]) + liquify::half_to_float(all[at + 2]), 2.0f / 3.0f, 1e-7f);
    EXPECT_EQ(liquify::half_to_float(all[at + 1]), -5.0f);
    EXPECT_TRUE(f.region_f16(3, 0, 3, 6).empty());
    // A reversed range gives an empty result, just like one of zero width.
    EXPECT_TRUE(f.region_f16(0, 4, 6, 2).empty());
}

TEST(LiquifyFieldDeath, RegionOutsideTheGridIsABrokenInvariant) {
    const LiquifyField f = LiquifyField::new_(4, 4, 1024);
    // The grid has 6 columns, so asking for 7 must end the process with this word in the error
    // output rather than return a shortened region.
    EXPECT_DEATH((void)f.region_f16(0, 0, 7, 6), "PANIEK");
}

} // namespace
