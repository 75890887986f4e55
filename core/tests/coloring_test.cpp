/*
 * Checks the colouring-page generator from the bottom up: random stream, line renderer, shape
 * outlines, circle packer, then whole pages and their themes. The early tests compare against
 * hand-worked numbers or a second copy of the random stream. The last group renders a page and
 * flood-fills it from many seed points, so that a gap in an outline shows up as a fill leaving its
 * box. Those seed points come from replaying the page's own random draws, so the replay must make
 * the same draws in the same order as the theme does. The tests share constants and helper
 * functions but no mutable state, so they can run in any order.
 */
#include "coloring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fill.h"
#include "hash.h"

namespace {

using coloring::PageRng;

constexpr float PI = 3.14159265358979323846f;
constexpr float TAU = 6.28318530717958647692f;
// The stream is expected to start at seed * MIX ^ SALT. MIX is odd, so it has an inverse modulo
// 2^64, which zero_state_seed() relies on.
constexpr uint64_t MIX = 0x9E3779B97F4A7C15ull;
constexpr uint64_t SALT = 0xD1B54A32D192ED03ull;
constexpr ColoringKind ALL_KINDS[8] = {
    ColoringKind::Mandala, ColoringKind::Flowers,   ColoringKind::Patterns,   ColoringKind::Shapes,
    ColoringKind::Mosaic,  ColoringKind::Zentangle, ColoringKind::Underwater, ColoringKind::Space};

// Gives the numeric value of the kind, which is enough to find the failing theme from a message.
std::string kind_name(ColoringKind k) {
    return "kind " + std::to_string(static_cast<uint32_t>(k));
}

// The seed whose mixed state is 0: seed × MIX = SALT, so seed = SALT × MIX⁻¹ (mod 2^64).
uint64_t zero_state_seed() {
    // An odd number is its own inverse modulo 8, so starting from MIX gives 3 correct low bits.
    // The rounds raise that to 6, 12, 24, 48 and 96, so five would cover 64 bits and the sixth is
    // spare.
    uint64_t inv = MIX; // Newton's iteration doubles the correct low bits each round
    for (int i = 0; i < 6; ++i)
        inv *= 2 - MIX * inv;
    // Unsigned arithmetic wraps modulo 2^64, so multiplying this by MIX gives back SALT exactly,
    // and SALT ^ SALT is 0.
    return SALT * inv;
}

// Pixels are four bytes each, row by row, with alpha last: (15, 8) on a page 32 wide is byte (8 *
// 32 + 15) * 4 + 3 = 1087. The index is widened before multiplying, so large pages do not wrap at
// 32 bits. Coordinates are not range-checked.
uint8_t alpha(const std::vector<uint8_t>& px, uint32_t w, uint32_t x, uint32_t y) {
    return px[(std::size_t{y} * w + x) * 4 + 3];
}

// Reduces a page to one number, so that many pages can be compared without keeping their pixels. A
// mismatch says that a page differs, not where.
uint64_t digest(const std::vector<uint8_t>& px) {
    return hash::fnv1a64(std::span<const uint8_t>(px));
}

// The tolerance applies to each axis separately, so the accepted area is a square. A NaN
// coordinate makes the comparison false and so fails the expectation.
bool near(Vec2 a, Vec2 b, float tol) {
    return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol;
}

// ---- random stream

TEST(PageRng, SeedsByMixingAndStepsByXorshift64) {
    const uint64_t seed = 12345;
    // Multiplication binds tighter than ^, so the seed is multiplied first and then xored.
    uint64_t x = seed * MIX ^ SALT;
    PageRng rng(seed);
    EXPECT_EQ(rng.state(), x);
    // A separate copy of the generator that advances x by reference. Each expectation below moves
    // both streams by one step, so a method that drew twice, or not at all, would put all later
    // comparisons out of step.
    const auto step = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    EXPECT_EQ(rng.next(), step());
    // Every draw takes exactly one step and reads the high word.
    EXPECT_EQ(rng.unit(), static_cast<float>(static_cast<uint32_t>(step() >> 32)) * 2.3283064e-10f);
    // The bounded draw is a plain remainder of the high word, and the two after it keep its lowest
    // two bits and lowest bit.
    EXPECT_EQ(rng.pick(7), static_cast<uint32_t>(step() >> 32) % 7);
    EXPECT_EQ(rng.low2(), static_cast<uint32_t>(step() >> 32) & 3);
    EXPECT_EQ(rng.coin(), static_cast<uint32_t>(step() >> 32) & 1);
    const float r = rng.range(0.07f, 0.12f);
    EXPECT_EQ(r, 0.07f + static_cast<float>(static_cast<uint32_t>(step() >> 32)) * 2.3283064e-10f *
                             (0.12f - 0.07f));
    // Catches an extra draw made by the last call, which no later value would reveal.
    EXPECT_EQ(rng.state(), x);
}

// Shifts and xors of 0 give 0, so this stream never leaves 0 and each draw repeats its lowest
// value. It is the hardest case for code that retries with new random numbers: such a loop has to
// end by a limit on attempts, not by luck.
TEST(PageRng, TheOneSeedOfStateZeroStaysZeroAndStillDrawsEveryPage) {
    const uint64_t seed = zero_state_seed();
    PageRng rng(seed);
    EXPECT_EQ(rng.state(), 0u);
    EXPECT_EQ(rng.next(), 0u);
    EXPECT_EQ(rng.unit(), 0.0f);
    EXPECT_EQ(rng.pick(5), 0u);
    for (ColoringKind kind : ALL_KINDS) {
        const auto strokes = coloring::page_strokes(kind, seed, 0.5f, 400, 500);
        EXPECT_FALSE(strokes.empty()) << kind_name(kind);
        for (const Polyline& line : strokes)
            for (Vec2 p : line)
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << kind_name(kind);
        const auto px = coloring::coloring_page(kind, seed, 0.5f, 400, 500);
        EXPECT_TRUE(std::any_of(px.begin(), px.end(), [](uint8_t b) { return b != 0; })) << kind_name(kind);
    }
}

// ---- renderer

TEST(RenderLines, ThreePixelLineHasTheDocumentedCoverage) {
    const std::vector<Polyline> lines{{{10.5f, 10.0f}, {20.5f, 10.0f}}};
    const auto px = coloring::render_lines(lines, 32, 20, 3.0f);
    ASSERT_EQ(px.size(), 32u * 20 * 4);
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            // The line's centre y = 10 is the border between rows 9 and 10, and its half width is
            // 1.5. Expected coverage is 2 minus the distance from the pixel centre to the segment,
            // limited to 0..1. Row 9 is 0.5 away and full; row 8 is 1.5 away, giving 0.5, which is
            // 128 after rounding.
            const bool core = y == 9 || y == 10;
            const bool rim = y == 8 || y == 11;
            int want = 0;
            if (x >= 10 && x <= 20) want = core ? 255 : rim ? 128 : 0;
            // One column past each end shows that the caps are round. The centre of pixel (9, 9)
            // is hypot(1, 0.5) = 1.118 from the end point, so coverage is 0.882, or 225. On the
            // rim row the distance is 1.803, which leaves 0.197, or 50.
            if (x == 9 || x == 21) want = core ? 225 : rim ? 50 : 0;
            EXPECT_EQ(alpha(px, 32, x, y), want) << x << "," << y;
        }
}

TEST(RenderLines, ColourIsTheLineColourPremultipliedAndTruncated) {
    const std::vector<Polyline> lines{{{3.0f, 3.0f}, {40.0f, 27.0f}, {5.0f, 30.0f}}};
    const auto px = coloring::render_lines(lines, 48, 36, 2.3f);
    // Fully blank and fully covered pixels would hide a mistake in the scaling, so the test also
    // insists that some partly covered ones were seen.
    bool saw_partial = false;
    for (std::size_t i = 0; i < px.size(); i += 4) {
        const int a = px[i + 3];
        saw_partial |= a > 0 && a < 255;
        // Exact equality pins the order of operations too: alpha is divided by 255 first, then
        // multiplied by the channel, and the fraction is dropped.
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(px[i + c], static_cast<int>(static_cast<float>(a) / 255.0f * coloring::LINE_RGB[c]))
                << i;
    }
    EXPECT_TRUE(saw_partial);
    // Alpha 128, as on the rim of the three-pixel line above.
    const auto rim =
        coloring::render_lines(std::vector<Polyline>{{{10.5f, 10.0f}, {20.5f, 10.0f}}}, 32, 20, 3.0f);
    // Column 15 of row 8 is away from both caps and on the upper rim. Literal bytes are compared
    // here because the loop above takes its colour from LINE_RGB and would follow any change to
    // it.
    const std::size_t at = (8 * 32 + 15) * 4;
    EXPECT_EQ(std::vector<uint8_t>(rim.begin() + at, rim.begin() + at + 4),
              (std::vector<uint8_t>{15, 14, 13, 128}));
}

TEST(RenderLines, WidthIsAtLeastOnePixelAndCoverageAcrossALineSumsToItsWidth) {
    // Row 20 is far from both ends of this line, so the caps do not affect the sum. For width 5.5
    // the row holds four full pixels and two of 0.75, which add up to 5.5.
    const std::vector<Polyline> vertical{{{20.0f, 2.0f}, {20.0f, 38.0f}}};
    for (float w : {0.0f, 0.5f, 1.0f, 1.5f, 2.75f, 5.5f, 10.0f, std::nanf("")}) {
        const auto px = coloring::render_lines(vertical, 40, 40, w);
        float sum = 0.0f;
        for (uint32_t x = 0; x < 40; ++x)
            sum += static_cast<float>(alpha(px, 40, x, 20)) / 255.0f;
        // NaN needs its own branch because std::max(NaN, 1.0f) returns its first argument, NaN. A
        // NaN width is expected to draw like width 1.
        const float want = std::isnan(w) ? 1.0f : std::max(w, 1.0f);
        EXPECT_NEAR(sum, want, 0.02f) << "width " << w;
    }
    // Compares whole images, so the caps of a line thinner than one pixel must match too, not just
    // the row summed above.
    EXPECT_EQ(coloring::render_lines(vertical, 40, 40, 0.0f), coloring::render_lines(vertical, 40, 40, 1.0f));
}

TEST(RenderLines, OverlapsKeepTheLargerCoverage) {
    // A straight line and a bent one that crosses it, so the overlap contains full pixels, rim
    // pixels and a joint.
    const Polyline a{{5.0f, 20.0f}, {35.0f, 20.0f}};
    const Polyline b{{20.0f, 5.0f}, {20.3f, 35.0f}, {6.0f, 22.0f}};
    const auto pa = coloring::render_lines(std::vector<Polyline>{a}, 40, 40, 4.0f);
    const auto pb = coloring::render_lines(std::vector<Polyline>{b}, 40, 40, 4.0f);
    const auto both = coloring::render_lines(std::vector<Polyline>{a, b}, 40, 40, 4.0f);
    const auto twice = coloring::render_lines(std::vector<Polyline>{a, a}, 40, 40, 4.0f);
    // Adding coverage would darken the soft rim of a line drawn twice: two halves would make a
    // full pixel. Taking the maximum leaves the image unchanged.
    EXPECT_EQ(twice, pa);
    for (std::size_t i = 0; i < both.size(); i += 4)
        ASSERT_EQ(both[i + 3], std::max(pa[i + 3], pb[i + 3])) << i;
}

TEST(RenderLines, DegeneratePolylines) {
    // One point draws nothing; two equal points draw a round dot of radius half the width.
    const auto single = coloring::render_lines(std::vector<Polyline>{{{10.0f, 10.0f}}}, 20, 20, 6.0f);
    EXPECT_TRUE(std::all_of(single.begin(), single.end(), [](uint8_t b) { return b == 0; }));
    // This list holds one polyline without points, which must be as harmless as the single point
    // above.
    EXPECT_TRUE(coloring::render_lines(std::vector<Polyline>{{}}, 20, 20, 6.0f) == single);
    const auto dot =
        coloring::render_lines(std::vector<Polyline>{{{10.0f, 10.0f}, {10.0f, 10.0f}}}, 20, 20, 6.0f);
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 20; ++x) {
            const float d =
                std::hypot(static_cast<float>(x) + 0.5f - 10.0f, static_cast<float>(y) + 0.5f - 10.0f);
            // The radius is 3, so pixels are full up to 2.5 from the centre and blank from 3.5.
            // The soft ring between the two limits is left unchecked.
            if (d <= 2.5f) {
                EXPECT_EQ(alpha(dot, 20, x, y), 255) << x << "," << y;
            }
            if (d >= 3.5f) {
                EXPECT_EQ(alpha(dot, 20, x, y), 0) << x << "," << y;
            }
        }
    EXPECT_EQ(alpha(dot, 20, 9, 9), alpha(dot, 20, 10, 10));
}

TEST(RenderLines, ClipsToThePage) {
    // Entirely outside: nothing, however wide.
    const std::vector<Polyline> outside{{{-50.0f, -50.0f}, {-10.0f, -5.0f}},
                                        {{70.0f, 10.0f}, {90.0f, 30.0f}},
                                        {{10.0f, 45.0f}, {50.0f, 45.0f}}};
    // The nearest of these lines runs 5 pixels below the bottom edge, while a 4-pixel line reaches
    // about 2.5 pixels from its centre.
    const auto none = coloring::render_lines(outside, 60, 40, 4.0f);
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](uint8_t b) { return b == 0; }));

    // Partly outside: exactly the matching window of a page large enough to hold everything.
    const std::vector<Polyline> lines{{{-30.0f, 5.0f}, {30.0f, 20.0f}, {90.0f, -10.0f}},
                                      {{20.0f, -40.0f}, {35.5f, 70.25f}}};
    // A whole number of pixels keeps each pixel centre at the same distance from the lines, so the
    // two images can be compared exactly. 64 is enough room: the smallest coordinate, -40, becomes
    // 24, and the largest x, 90, becomes 154 on a page 188 wide.
    const int off = 64;
    std::vector<Polyline> shifted = lines;
    for (Polyline& l : shifted)
        for (Vec2& p : l)
            p = {p.x + off, p.y + off};
    const auto small = coloring::render_lines(lines, 60, 40, 5.0f);
    const auto big = coloring::render_lines(shifted, 60 + 2 * off, 40 + 2 * off, 5.0f);
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 60; ++x)
            ASSERT_EQ(alpha(small, 60, x, y), alpha(big, 60 + 2 * off, x + off, y + off)) << x << "," << y;
}

TEST(RenderLines, ZeroSizedPagesAreEmpty) {
    const std::vector<Polyline> lines{{{0.0f, 0.0f}, {10.0f, 10.0f}}};
    EXPECT_TRUE(coloring::render_lines(lines, 0, 10, 2.0f).empty());
    EXPECT_TRUE(coloring::render_lines(lines, 10, 0, 2.0f).empty());
    EXPECT_TRUE(coloring::render_lines(lines, 0, 0, 2.0f).empty());
}

// ---- primitives

TEST(Primitives, PointCountsAndClosure) {
    const Vec2 c{100.0f, 80.0f};
    // The expected point count includes the closing point, which repeats the first.
    struct Case {
        const char* name;
        Polyline line;
        std::size_t points;
    };
    // A star of 7 has 14 alternating corners plus the closing one, 15 in all, and a hexagon has 7
    // points. The circle's count grows with its radius, from 24 segments at 10 to 360 at 1000, and
    // radius 0 still gives a full loop of 25 points.
    const Case cases[] = {
        {"circle 10", coloring::circle(c, 10.0f), 25},
        {"circle 100", coloring::circle(c, 100.0f), 61},
        {"circle 1000", coloring::circle(c, 1000.0f), 361},
        {"circle 0", coloring::circle(c, 0.0f), 25},
        {"petal", coloring::petal(c, 0.3f, 10.0f, 50.0f, 0.4f, false), 81},
        {"round petal", coloring::petal(c, 0.3f, 10.0f, 50.0f, 0.4f, true), 81},
        {"star", coloring::star(c, 7, 30.0f, 12.0f, 0.1f), 15},
        {"polygon", coloring::regular_polygon(c, 6, 30.0f, 0.2f), 7},
        {"ellipse", coloring::ellipse(c, 40.0f, 15.0f, 0.3f, 48), 49},
        {"heart", coloring::heart(c, 40.0f, 0.2f), 121},
    };
    for (const Case& k : cases) {
        // Stops the test on a wrong count, because front() and back() below need a non-empty line.
        ASSERT_EQ(k.line.size(), k.points) << k.name;
        for (Vec2 p : k.line)
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << k.name;
        // The end point may come from trigonometry at a full turn, so it is compared with a
        // tolerance instead of exactly.
        EXPECT_TRUE(near(k.line.front(), k.line.back(), 1e-3f)) << k.name;
    }
}

TEST(Primitives, Landmarks) {
    const Vec2 c{50.0f, 60.0f};
    for (bool round : {false, true}) {
        // With y growing downwards, the angle pi/2 points down the page. The inner distance is 0,
        // so the outline starts and ends at the centre itself. Point 40 of the 81 is the middle
        // one and therefore the tip, at y = 60 + 30 = 90.
        const Polyline p = coloring::petal(c, PI / 2.0f, 0.0f, 30.0f, 0.35f, round);
        EXPECT_TRUE(near(p.front(), c, 1e-5f));
        EXPECT_TRUE(near(p.back(), c, 1e-5f));
        EXPECT_TRUE(near(p[40], {50.0f, 90.0f}, 1e-3f)) << "the tip on the axis, round " << round;
    }
    // The angle -pi/2 puts the first corner straight up, at y = 60 - 10. Outer and inner corners
    // alternate, so the next one lies at the inner radius 4.8.
    const Polyline s = coloring::star(c, 5, 10.0f, 4.8f, -PI / 2.0f);
    EXPECT_TRUE(near(s[0], {50.0f, 50.0f}, 1e-4f));
    EXPECT_NEAR(std::hypot(s[1].x - c.x, s[1].y - c.y), 4.8f, 1e-4f);

    // Size 34 gives round numbers: the notch is 34 * 5 / 17 = 10 above the centre and the full
    // width is 34 * 32 / 17 = 64. Point 60 is half-way round the 120 segments.
    const Polyline h = coloring::heart(c, 34.0f, 0.0f);
    EXPECT_TRUE(near(h[0], {50.0f, 60.0f - 10.0f}, 1e-3f)) << "notch 5/17 of the size above the centre";
    EXPECT_TRUE(near(h[60], {50.0f, 60.0f + 34.0f}, 1e-3f)) << "tip one size below";
    const auto [lo, hi] = std::minmax_element(h.begin(), h.end(), [](Vec2 a, Vec2 b) { return a.x < b.x; });
    EXPECT_NEAR(hi->x - lo->x, 32.0f / 17.0f * 34.0f, 0.1f);

    const Polyline e = coloring::ellipse(c, 20.0f, 5.0f, PI / 2.0f, 24);
    EXPECT_TRUE(near(e[0], {50.0f, 80.0f}, 1e-3f)) << "tilting by pi/2 turns the long axis downwards";
    // A corner at 45 degrees and radius 10 is 10 * 0.70710678 away along both axes.
    const Polyline g = coloring::regular_polygon(c, 4, 10.0f, PI / 4.0f);
    EXPECT_TRUE(near(g[0], {50.0f + 7.0710678f, 60.0f + 7.0710678f}, 1e-4f));
}

// ---- packer

TEST(PackCircles, NothingWantedLeavesTheStreamAlone) {
    PageRng rng(9);
    // Themes go on drawing from the same stream after packing, so even an unused draw here would
    // change everything that follows on the page.
    const uint64_t before = rng.state();
    EXPECT_TRUE(coloring::pack_circles(rng, 100.0f, 100.0f, 0, 5.0f, 10.0f).empty());
    EXPECT_EQ(rng.state(), before);
}

TEST(PackCircles, ARoomForOneSpendsTheWholeBudget) {
    PageRng rng(77);
    PageRng ref(77);
    // Radius 40 on a 100 by 100 area confines centres to 40..60 on both axes. Two centres are then
    // at most about 28 apart, far less than the 80 needed, so a second circle can never fit.
    const auto placed = coloring::pack_circles(rng, 100.0f, 100.0f, 5, 40.0f, 40.0f);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].r, 40.0f);
    // The 6000 steps are the total for this call, counting the draws of the circle that was
    // placed. Changing that number would alter pages in which the packer runs out of attempts.
    for (int i = 0; i < 6000; ++i)
        ref.next();
    EXPECT_EQ(rng.state(), ref.state());
}

TEST(PackCircles, SameStreamSameCirclesAllInsideAndApart) {
    for (uint64_t seed : {1ull, 2ull, 3ull, 99ull}) {
        PageRng a(seed), b(seed);
        const auto first = coloring::pack_circles(a, 800.0f, 600.0f, 30, 30.0f, 90.0f);
        const auto second = coloring::pack_circles(b, 800.0f, 600.0f, 30, 30.0f, 90.0f);
        EXPECT_EQ(first, second);
        // Equal circles are not enough: the stream must also end in the same place, since later
        // draws continue from it.
        EXPECT_EQ(a.state(), b.state());
        ASSERT_FALSE(first.empty());
        for (std::size_t i = 0; i < first.size(); ++i) {
            const PackedCircle& c = first[i];
            EXPECT_GE(c.r, 30.0f);
            EXPECT_LE(c.r, 90.0f);
            EXPECT_GE(c.x - c.r, -1e-3f);
            EXPECT_LE(c.x + c.r, 800.0f + 1e-3f);
            EXPECT_GE(c.y - c.r, -1e-3f);
            EXPECT_LE(c.y + c.r, 600.0f + 1e-3f);
            // Checks each pair once. Beyond not touching, circles keep a gap of 0.12 times the
            // smallest radius, here 3.6, which leaves space for line width between neighbours.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_GT(std::hypot(c.x - first[j].x, c.y - first[j].y), c.r + first[j].r + 0.12f * 30.0f);
        }
    }
}

// ---- pages

TEST(ColoringPage, SameArgumentsSameBytesOnEveryThread) {
    const uint32_t w = 330, h = 420;
    std::vector<uint64_t> expected;
    // The reference pages are made on one thread before the others start, so a clash between
    // threads cannot spoil the expected values.
    for (ColoringKind kind : ALL_KINDS)
        expected.push_back(digest(coloring::coloring_page(kind, 4242, 0.7f, w, h)));
    // The same pages from two threads at once, in opposite orders so that different themes overlap.
    std::vector<uint64_t> got[2];
    std::thread threads[2];
    // Each thread writes only to its own vector, and the expectations run after both are joined,
    // so the test itself has no data race.
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&, t] {
            got[t].assign(8, 0);
            for (int i = 0; i < 8; ++i) {
                const int k = t == 0 ? i : 7 - i;
                got[t][k] = digest(coloring::coloring_page(ALL_KINDS[k], 4242, 0.7f, w, h));
            }
        });
    for (auto& th : threads)
        th.join();
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(got[0][k], expected[k]) << kind_name(ALL_KINDS[k]);
        EXPECT_EQ(got[1][k], expected[k]) << kind_name(ALL_KINDS[k]);
        // Drawing once more after the threads have ended shows that no state left behind by them
        // changes the result.
        EXPECT_EQ(digest(coloring::coloring_page(ALL_KINDS[k], 4242, 0.7f, w, h)), expected[k]);
        EXPECT_NE(digest(coloring::coloring_page(ALL_KINDS[k], 4243, 0.7f, w, h)), expected[k])
            << "another seed, another page";
    }
}

TEST(ColoringPage, ZeroSizedPagesHaveNoStrokesAndNoPixels) {
    for (ColoringKind kind : ALL_KINDS)
        for (auto [w, h] : {std::pair{0u, 0u}, std::pair{0u, 700u}, std::pair{500u, 0u}}) {
            EXPECT_TRUE(coloring::page_strokes(kind, 5, 0.5f, w, h).empty()) << kind_name(kind);
            EXPECT_TRUE(coloring::coloring_page(kind, 5, 0.5f, w, h).empty()) << kind_name(kind);
        }
}

TEST(ColoringPage, TinyAndThinPagesStillComeOutWhole) {
    // On such pages sizes derived from the shorter side drop to a few pixels or less. The test
    // asks that each theme still finishes and returns a full buffer, for example 3 * 400 * 4 =
    // 4800 bytes, and it says nothing about the picture.
    for (ColoringKind kind : ALL_KINDS)
        for (auto [w, h] : {std::pair{1u, 1u}, std::pair{3u, 400u}, std::pair{400u, 3u}, std::pair{7u, 5u}})
            for (float d : {0.0f, 1.0f})
                EXPECT_EQ(coloring::coloring_page(kind, 8, d, w, h).size(), std::size_t{w} * h * 4)
                    << kind_name(kind);
}

TEST(ColoringPage, DetailIsClampedAndKindsPastSpaceAreShapes) {
    for (ColoringKind kind : ALL_KINDS) {
        EXPECT_EQ(coloring::page_strokes(kind, 3, -0.5f, 300, 400),
                  coloring::page_strokes(kind, 3, 0.0f, 300, 400));
        EXPECT_EQ(coloring::page_strokes(kind, 3, 7.0f, 300, 400),
                  coloring::page_strokes(kind, 3, 1.0f, 300, 400));
        // NaN fails every ordered comparison, so a clamp can let it through by accident. It is
        // expected to count as detail 0.
        EXPECT_EQ(coloring::page_strokes(kind, 3, std::nanf(""), 300, 400),
                  coloring::page_strokes(kind, 3, 0.0f, 300, 400));
    }
    // Detail also sets the line width, so the rendered page is checked as well as the strokes.
    EXPECT_EQ(coloring::coloring_page(ColoringKind::Zentangle, 3, 2.0f, 300, 400),
              coloring::coloring_page(ColoringKind::Zentangle, 3, 1.0f, 300, 400));
    const auto shapes = coloring::page_strokes(ColoringKind::Shapes, 11, 0.3f, 300, 400);
    for (uint32_t k : {8u, 9u, 1000u, 0xFFFFFFFFu})
        EXPECT_EQ(coloring::page_strokes(static_cast<ColoringKind>(k), 11, 0.3f, 300, 400), shapes) << k;
}

TEST(ColoringPage, LineWidthFollowsDetailAndTheShorterSide) {
    // The width falls evenly from 0.5% of the shorter side at detail 0 to 0.25% at detail 1: 1100
    // gives 5.5 and 2.75, and 4.125 half-way. Swapping the sides must not matter.
    EXPECT_FLOAT_EQ(coloring::page_line_width(0.0f, 1100, 1400), 5.5f);
    EXPECT_FLOAT_EQ(coloring::page_line_width(1.0f, 1100, 1400), 2.75f);
    EXPECT_FLOAT_EQ(coloring::page_line_width(0.5f, 1400, 1100), 4.125f);
    EXPECT_FLOAT_EQ(coloring::page_line_width(-3.0f, 1100, 1400), 5.5f);
    EXPECT_FLOAT_EQ(coloring::page_line_width(3.0f, 1100, 1400), 2.75f);
    // On 200 pixels the rule would give at most 1.0, so the lower limit of 1.5 applies at each of
    // these details.
    for (float d : {0.0f, 0.5f, 1.0f})
        EXPECT_FLOAT_EQ(coloring::page_line_width(d, 200, 200), 1.5f);
    // The page is the strokes drawn at that width.
    const auto strokes = coloring::page_strokes(ColoringKind::Flowers, 21, 0.2f, 500, 600);
    EXPECT_EQ(coloring::coloring_page(ColoringKind::Flowers, 21, 0.2f, 500, 600),
              coloring::render_lines(strokes, 500, 600, coloring::page_line_width(0.2f, 500, 600)));
}

// ---- theme structure

TEST(Themes, FramesAndFirstStrokes) {
    // The frame runs one pixel inside the page and repeats its first corner to close. Patterns and
    // Mosaic draw it last, Underwater and Space first; check_regions() finds the weeds by counting
    // strokes from that start.
    const Polyline frame{{1.0f, 1.0f}, {599.0f, 1.0f}, {599.0f, 799.0f}, {1.0f, 799.0f}, {1.0f, 1.0f}};
    for (uint64_t seed : {1ull, 2ull, 6ull, 12ull}) {
        EXPECT_EQ(coloring::page_strokes(ColoringKind::Patterns, seed, 0.6f, 600, 800).back(), frame);
        EXPECT_EQ(coloring::page_strokes(ColoringKind::Mosaic, seed, 0.6f, 600, 800).back(), frame);
        const auto sea = coloring::page_strokes(ColoringKind::Underwater, seed, 0.6f, 600, 800);
        EXPECT_EQ(sea[0], frame);
        ASSERT_EQ(sea[1].size(), 61u) << "the sea floor second";
        EXPECT_EQ(sea[1].front().x, 0.0f);
        EXPECT_EQ(sea[1].back().x, 600.0f);

        // The rocket stands on the first packed body, nose at its top, flame below it.
        const auto sky = coloring::page_strokes(ColoringKind::Space, seed, 0.6f, 600, 800);
        EXPECT_EQ(sky[0], frame);
        PageRng rng(seed);
        // Packing is the first thing the Space theme draws from its stream, so a fresh generator
        // reproduces its bodies. The count of 6 is floor(4 * 0.6) + 4.
        const auto bodies = coloring::pack_circles(rng, 600.0f, 800.0f, 6, 0.07f * 600.0f, 0.2f * 600.0f);
        ASSERT_FALSE(bodies.empty());
        const PackedCircle& r = bodies[0];
        ASSERT_EQ(sky[1].size(), 52u);
        EXPECT_TRUE(near(sky[1].front(), {r.x, r.y - r.r}, 1e-3f));
        EXPECT_TRUE(near(sky[5][40], {r.x, r.y + 1.1f * r.r}, 1e-2f));
    }
    // The zentangle's outermost outline lies 0.02 m inside the page.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Polyline& l : coloring::page_strokes(ColoringKind::Zentangle, 1, 0.0f, 1000, 1200)) {
        // Picks out closed four-cornered outlines and ignores the rest. If none were found, the
        // limits would keep their huge starting values and the checks below would fail.
        if (l.size() != 5 || l.front() != l.back()) continue;
        for (Vec2 p : l)
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    EXPECT_NEAR(x0, 20.0f, 1e-3f);
    EXPECT_NEAR(y0, 20.0f, 1e-3f);
    EXPECT_NEAR(x1, 980.0f, 1e-3f);
    EXPECT_NEAR(y1, 1180.0f, 1e-3f);
}

TEST(Themes, MosaicGrid) {
    // 1000 × 1000 at detail 0: 5 × 5 tiles of 200, grid lines on the page edges.
    const auto square = coloring::page_strokes(ColoringKind::Mosaic, 4, 0.0f, 1000, 1000);
    // Five tiles a side need six lines each way. Strokes 0 to 5 are the horizontal lines from top
    // to bottom and 6 to 11 the vertical ones from left to right, each with a point at every
    // crossing.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(square[i].size(), 6u) << i;
    EXPECT_EQ(square[0], (Polyline{{0, 0}, {200, 0}, {400, 0}, {600, 0}, {800, 0}, {1000, 0}}));
    EXPECT_EQ(square[5].back(), (Vec2{1000.0f, 1000.0f}));
    EXPECT_EQ(square[6][3], (Vec2{0.0f, 600.0f}));
    // 1100 × 1400: 5 columns, 7 rows, the last row pulled up onto the bottom edge.
    const auto page = coloring::page_strokes(ColoringKind::Mosaic, 4, 0.0f, 1100, 1400);
    ASSERT_EQ(page[0].size(), 6u);
    for (int j = 0; j < 8; ++j)
        ASSERT_EQ(page[j].size(), 6u) << j;
    // Tiles are 1100 / 5 = 220 wide, and 1400 / 220 is 6.4, so seven rows are needed. The last
    // line would fall at 1540 and is placed at 1400 instead, while its x stays 2 * 220 = 440.
    EXPECT_EQ(page[7][2], (Vec2{440.0f, 1400.0f}));
    ASSERT_EQ(page[8].size(), 8u) << "the first column";
    // A short side that f32 division makes a hair longer than its tiles gets no extra column:
    // 510 / (510 / 14) is above 14.
    const auto odd = coloring::page_strokes(ColoringKind::Mosaic, 4, 1.0f, 510, 700);
    // Fourteen columns make 15 points. Rounding the slightly too large quotient up would have made
    // a fifteenth, almost empty column.
    EXPECT_EQ(odd[0].size(), 15u);
    EXPECT_NEAR(odd[0].back().x, 510.0f, 1e-3f);
}

TEST(Themes, MandalaStaysInsideItsCircle) {
    // The limit is 0.47 of the shorter side, here 329 pixels from the centre. area_probes() uses
    // the same radius to tell the mandala from the background around it.
    for (uint64_t seed = 1; seed <= 40; ++seed)
        for (float d : {0.0f, 0.5f, 1.0f}) {
            const auto strokes = coloring::page_strokes(ColoringKind::Mandala, seed, d, 900, 700);
            for (const Polyline& line : strokes)
                for (Vec2 p : line)
                    ASSERT_LE(std::hypot(p.x - 450.0f, p.y - 350.0f), 0.47f * 700.0f + 1e-2f) << seed;
        }
}

// ---- colourable regions

struct Box {
    // Edges are in pixels and are compared with fill bounds whose x1 and y1 are exclusive, so a
    // right edge of W - 1 keeps the fill out of the last column.
    float x0, y0, x1, y1;
};

// A seed pixel that lies inside some closed shape, and the box its fill must stay in.
struct Probe {
    // Truncated to whole pixels before filling. A seed that lands on ink is skipped, so it should
    // sit well away from the outlines.
    Vec2 seed;
    Box bound;
};

Box around(Vec2 c, float r) {
    return {c.x - r, c.y - r, c.x + r, c.y + r};
}

struct Page {
    ColoringKind kind;
    uint64_t seed;
    float d;
    uint32_t w, h;
    float W() const { return static_cast<float>(w); }
    float H() const { return static_cast<float>(h); }
    // The shorter side, the unit in which the themes express most of their sizes.
    float m() const { return std::min(W(), H()); }
};

// Points inside the subjects of the scattered themes, found by drawing from the page's stream
// in the theme's order.
std::vector<Probe> subject_probes(const Page& pg, float lw) {
    std::vector<Probe> out;
    const float W = pg.W(), H = pg.H(), m = pg.m(), d = pg.d;
    // Fills may run a little past the nominal shape, so the box is widened by a line width and two
    // pixels, for example 7.5 at width 5.5.
    const float slack = lw + 2.0f;
    // Replays the page from its seed. Calls whose result is dropped are as necessary as the
    // others: leaving one out would shift all later draws, and the seeds would land in the wrong
    // places.
    PageRng rng(pg.seed);
    switch (pg.kind) {
    case ColoringKind::Flowers: {
        const float r_max = (0.28f - 0.14f * d) * m;
        const auto circles = coloring::pack_circles(
            rng, W, H, static_cast<uint64_t>(std::floor(18.0f * d)) + 9, (0.1f - 0.05f * d) * m, r_max);
        for (const PackedCircle& o : circles) {
            const Vec2 p{o.x, o.y};
            const Box bound = around(p, o.r + slack);
            const float u = rng.unit();
            // Keeps the raw word because its meaning depends on the branch below: an angle in one
            // case, a petal count in the other. Either way it costs one draw.
            const uint32_t high = static_cast<uint32_t>(rng.next() >> 32);
            if (o.r < 0.6f * r_max && u < 0.25f) {
                const float a = static_cast<float>(high) * 2.3283064e-10f * TAU;
                // Moves the seed 0.15 radii sideways from the axis through the centre, at right
                // angles to the angle a.
                out.push_back({{o.x - 0.15f * o.r * std::sin(a), o.y + 0.15f * o.r * std::cos(a)}, bound});
                continue;
            }
            // Gives 5 to 9 petals; a word of 12, for example, gives 5 + 12 % 5 = 7.
            const uint32_t k = 5 + high % 5;
            const float a0 = TAU * rng.unit();
            const float heart = o.r * rng.range(0.18f, 0.28f);
            rng.unit();
            out.push_back({p, bound});
            for (uint32_t j = 0; j < k; ++j) {
                const float a = static_cast<float>(j) / static_cast<float>(k) * TAU + a0;
                // Half-way between the flower's heart and its outer rim, so the seed falls inside
                // the petal. A heart of 0.2 radii puts it at 0.6.
                const float rr = (heart + o.r) / 2.0f;
                out.push_back({{o.x + rr * std::cos(a), o.y + rr * std::sin(a)}, bound});
            }
        }
        break;
    }
    case ColoringKind::Shapes: {
        const auto circles =
            coloring::pack_circles(rng, W, H, static_cast<uint64_t>(std::floor(25.0f * d)) + 5,
                                   (0.08f - 0.04f * d) * m, (0.24f - 0.1f * d) * m);
        for (const PackedCircle& o : circles) {
            const Vec2 p{o.x, o.y};
            const Box bound = around(p, o.r + slack);
            const float tilt = rng.range(-0.4f, 0.4f);
            const uint32_t kind = rng.low2();
            out.push_back({p, bound});
            if (kind == 0) {
                // The number of draws depends on the kind: kind 0 takes one more here and kind 3
                // takes one below, while the other two take none.
                rng.pick(3);
                out.push_back({{o.x + 0.7f * o.r * std::cos(tilt - PI / 2.0f),
                                o.y + 0.7f * o.r * std::sin(tilt - PI / 2.0f)},
                               bound});
            }
            if (kind == 3) rng.low2();
        }
        break;
    }
    case ColoringKind::Underwater: {
        const uint64_t weeds = static_cast<uint64_t>(std::floor(4.0f * d)) + 2;
        // Each weed uses three draws, which are skipped here. At detail 0.45 there are floor(1.8)
        // + 2 = 3 weeds and so 9 draws. The weeds get their seeds in check_regions(), from the
        // finished strokes.
        for (uint64_t i = 0; i < 3 * weeds; ++i)
            rng.unit();
        const auto fish =
            coloring::pack_circles(rng, W, 0.95f * (0.86f * H),
                                   static_cast<uint64_t>(std::floor(5.0f * d)) + 3, 0.07f * m, 0.15f * m);
        for (const PackedCircle& o : fish) {
            // The sign mirrors the fish. It is carried in A, so the seed moves to the matching
            // side of the centre.
            const float s = rng.unit() < 0.5f ? -1.0f : 1.0f;
            const float A = 0.72f * o.r * s, b = 0.44f * o.r;
            out.push_back({{o.x + 0.3f * A, o.y + 0.5f * b}, around({o.x, o.y}, 1.3f * o.r + slack)});
        }
        const uint64_t bubbles = static_cast<uint64_t>(std::floor(14.0f * d)) + 6;
        for (uint64_t i = 0; i < 3 * bubbles; ++i)
            rng.unit();
        const float star_x = W * rng.range(0.15f, 0.4f);
        rng.unit();
        out.push_back({{star_x, 0.92f * H}, around({star_x, 0.92f * H}, 0.05f * m + slack)});
        const float R = 0.03f * m;
        for (uint64_t i = 0; i < static_cast<uint64_t>(std::floor(3.0f * d)) + 1; ++i) {
            const float x = W * rng.range(0.5f, 0.92f);
            const float y = 0.86f * H + H * rng.range(0.04f, 0.1f);
            const float a = PI * 1.125f; // between the base line and the first rib
            // The angle points up and to the left. On a page 1100 wide R is 33, so the seed lies
            // about 18 pixels left of the shell's centre and 8 above it.
            out.push_back(
                {{x + 0.6f * R * std::cos(a), y + 0.6f * R * std::sin(a)}, around({x, y}, R + slack)});
        }
        break;
    }
    case ColoringKind::Space: {
        const auto bodies = coloring::pack_circles(rng, W, H, static_cast<uint64_t>(std::floor(4.0f * d)) + 4,
                                                   0.07f * m, 0.2f * m);
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            const PackedCircle& o = bodies[i];
            const float x = o.x, y = o.y, r = o.r;
            // The first body is the rocket and takes no draw for its type, so it has to be handled
            // before pick() is called.
            if (i == 0) {
                const Box bound = around({x, y}, 1.2f * r + slack);
                const float w = 0.42f * r;
                for (Vec2 s :
                     {Vec2{x, y + 0.15f * r}, Vec2{x, y - 0.2f * r}, Vec2{x - 1.163f * w, y + 0.46f * r},
                      Vec2{x + 1.163f * w, y + 0.46f * r}, Vec2{x, y + 0.85f * r}})
                    out.push_back({s, bound});
                continue;
            }
            const Box bound = around({x, y}, r + slack);
            switch (rng.pick(3)) {
            // Only this type draws a tilt. The two others must not touch the stream, or the small
            // stars below would move.
            case 0: {
                const float tilt = rng.range(-0.4f, 0.4f);
                out.push_back({{x, y}, bound});
                out.push_back({{x + 0.8f * r * std::cos(tilt), y + 0.8f * r * std::sin(tilt)}, bound});
                break;
            }
            case 1:
                out.push_back({{x, y}, bound});
                out.push_back({{x, y - 0.7f * 0.85f * r}, bound});
                break;
            default:
                out.push_back({{x - 0.9f * 0.8f * r, y}, bound});
                break;
            }
        }
        const uint64_t wanted = static_cast<uint64_t>(std::floor(20.0f * d)) + 8;
        uint64_t placed = 0;
        // Repeats the theme's search for free places, including its limit of 50 attempts per star,
        // which is 1400 at detail 1.
        for (uint64_t attempt = 0; attempt < 50 * wanted && placed < wanted; ++attempt) {
            const float sx = W * rng.range(0.04f, 0.96f);
            const float sy = H * rng.range(0.04f, 0.96f);
            const float z = m * rng.range(0.012f, 0.03f);
            const bool clear = std::none_of(bodies.begin(), bodies.end(), [&](const PackedCircle& o) {
                return 1.2f * o.r + z > std::sqrt((o.x - sx) * (o.x - sx) + (o.y - sy) * (o.y - sy));
            });
            if (!clear) continue;
            // A rejected attempt costs three draws and an accepted one four, so the test above
            // must reach the same verdict as the theme each time. One different answer would
            // misplace all later stars.
            rng.unit();
            out.push_back({{sx, sy}, around({sx, sy}, z + slack)});
            ++placed;
        }
        break;
    }
    default:
        break;
    }
    return out;
}

// Seeds over the whole page and the box each must stay in; none for the open scattered themes,
// where most of the page is background.
std::vector<Probe> area_probes(const Page& pg, float lw) {
    std::vector<Probe> out;
    const float W = pg.W(), H = pg.H(), m = pg.m();
    // Framed pages: nothing inside the frame may reach the outermost pixels.
    const Box inside_frame{1.0f, 1.0f, W - 1.0f, H - 1.0f};
    Box bound = inside_frame;
    // Accepts every point unless the theme narrows it below. Themes without a case of their own
    // keep this and the frame as their box.
    std::function<bool(Vec2)> within = [](Vec2) { return true; };
    switch (pg.kind) {
    case ColoringKind::Mandala: {
        const Vec2 c{W / 2.0f, H / 2.0f};
        const float R = 0.47f * m;
        bound = around(c, R + lw + 2.0f);
        // Seeds close to or beyond the rim are dropped, because the background outside the circle
        // rightly reaches the page edge and would fail the box.
        within = [c, R, lw](Vec2 p) { return std::hypot(p.x - c.x, p.y - c.y) < R - lw - 1.0f; };
        break;
    }
    case ColoringKind::Zentangle: {
        const float in = 0.02f * m;
        bound = {in - lw - 2.0f, in - lw - 2.0f, W - in + lw + 2.0f, H - in + lw + 2.0f};
        within = [in, lw, W, H](Vec2 p) {
            return p.x > in + lw && p.y > in + lw && p.x < W - in - lw && p.y < H - in - lw;
        };
        break;
    }
    case ColoringKind::Flowers:
    case ColoringKind::Shapes:
        return out;
    default:
        break;
    }
    // A grid of 18 by 24 seeds, 432 in all, each at the middle of its cell. On 1100 by 1400 the
    // first is at about (30.6, 29.2).
    for (int j = 0; j < 24; ++j)
        for (int i = 0; i < 18; ++i) {
            const Vec2 p{(static_cast<float>(i) + 0.5f) * W / 18.0f,
                         (static_cast<float>(j) + 0.5f) * H / 24.0f};
            if (within(p)) out.push_back({p, bound});
        }
    return out;
}

// Flood-fills the page from every probe that lands on a blank pixel and checks that the fill
// stays in the probe's box. Returns the number of fills.
int check_regions(const Page& pg) {
    const uint32_t w = pg.w, h = pg.h;
    const float lw = coloring::page_line_width(pg.d, w, h);
    const auto px = coloring::coloring_page(pg.kind, pg.seed, pg.d, w, h);
    std::vector<Probe> probes = subject_probes(pg, lw);
    if (pg.kind == ColoringKind::Underwater) {
        // Inside each weed, half-way between its two sides; weeds follow the frame and the floor.
        const auto strokes = coloring::page_strokes(pg.kind, pg.seed, pg.d, w, h);
        // The same weed count as in subject_probes(). Strokes 0 and 1 are the frame and the sea
        // floor, so the weeds start at index 2.
        for (std::size_t c = 0; c < static_cast<std::size_t>(std::floor(4.0f * pg.d)) + 2; ++c) {
            const Polyline& weed = strokes[2 + c];
            // Starts inside out, so the first point sets all four edges.
            Box box{1e9f, 1e9f, -1e9f, -1e9f};
            for (Vec2 p : weed)
                box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x),
                       std::max(box.y1, p.y)};
            box = {box.x0 - lw - 2.0f, box.y0 - lw - 2.0f, box.x1 + lw + 2.0f, box.y1 + lw + 2.0f};
            // Points 9 and 52 face each other across the weed, so the mean of their x values lies
            // between its two sides.
            probes.push_back({{(weed[9].x + weed[52].x) / 2.0f, weed[9].y}, box});
        }
    }
    // After the subjects, whose boxes are tighter: a region is filled once.
    const auto area = area_probes(pg, lw);
    probes.insert(probes.end(), area.begin(), area.end());
    // The wave pattern's bands run across the page: a band's fill stays one band high.
    const bool waves = pg.kind == ColoringKind::Patterns && PageRng(pg.seed).low2() == 2;
    // The height of one band: a shorter side of 1100 gives about 367 at detail 0 and 110 at detail
    // 1.
    const float cell = pg.m() / (7.0f * pg.d + 3.0f);

    std::vector<uint8_t> seen(std::size_t{w} * h, 0);
    int fills = 0;
    for (const Probe& p : probes) {
        const auto sx = static_cast<uint32_t>(p.seed.x), sy = static_cast<uint32_t>(p.seed.y);
        if (p.seed.x < 0 || p.seed.y < 0 || sx >= w || sy >= h) continue;
        const std::size_t at = std::size_t{sy} * w + sx;
        // Ink cannot be a seed, and a region already filled was judged against the box of the
        // probe that reached it first. This also keeps the number of fills close to the number of
        // regions.
        if (px[at * 4 + 3] != 0 || seen[at]) continue;
        const auto f = fill::flood_fill(px, w, h, sx, sy, 0.0f, 0);
        if (!f) {
            ADD_FAILURE() << "no fill";
            return fills;
        }
        const IRect b = f->bounds;
        // The bounds are half-open, while the mask covers the whole page, so it is indexed with
        // the page width.
        for (int32_t y = b.y0; y < b.y1; ++y)
            for (int32_t x = b.x0; x < b.x1; ++x)
                seen[std::size_t(y) * w + x] |= f->mask[std::size_t(y) * w + x];
        ++fills;
        const std::string where = kind_name(pg.kind) + " seed " + std::to_string(pg.seed) + " detail " +
                                  std::to_string(pg.d) + " " + std::to_string(w) + "x" + std::to_string(h) +
                                  " from (" + std::to_string(sx) + "," + std::to_string(sy) +
                                  "): fill spans " + std::to_string(b.x0) + "," + std::to_string(b.y0) +
                                  " to " + std::to_string(b.x1) + "," + std::to_string(b.y1);
        const bool inside =
            b.x0 >= p.bound.x0 && b.y0 >= p.bound.y0 && b.x1 <= p.bound.x1 && b.y1 <= p.bound.y1;
        // The frame alone would not reveal a leak from one band into the next. At detail 1 on a
        // 1100-pixel side the limit is 1.1 * 110 + 2 * 2.75 = 126.5 pixels.
        const bool one_band = !waves || static_cast<float>(b.height()) <= 1.1f * cell + 2.0f * lw;
        if (!inside || !one_band) {
            ADD_FAILURE() << where;
            // One leak tends to spoil the fills after it, so the page is given up after its first
            // failure.
            return fills;
        }
    }
    return fills;
}

TEST(Themes, EveryRegionIsClosed) {
    int fills = 0;
    for (ColoringKind kind : ALL_KINDS)
        for (uint64_t seed : {1ull, 2ull, 6ull, 12ull})
            for (float d : {0.0f, 0.45f, 1.0f}) {
                const int here = check_regions({kind, seed, d, 1100, 1400});
                // A page on which each probe landed on ink would pass without testing anything, so
                // at least one fill is required.
                EXPECT_GT(here, 0) << kind_name(kind) << " seed " << seed;
                fills += here;
            }
    // Covers 96 pages, so this asks for a little over ten fills a page on average and notices if
    // the probes drift off their shapes.
    EXPECT_GT(fills, 1000);
}

TEST(Themes, WaveBandsAreClosedAtEveryWidth) {
    // Widths whose last wave point at a multiple of 6 pixels would stop short of the frame.
    for (uint32_t w : {155u, 501u, 1103u}) {
        // The last multiple of 6 within 155 is 150, so a wave ending there would leave a gap of 5
        // pixels at the right edge through which neighbouring bands would join.
        const auto strokes = coloring::page_strokes(ColoringKind::Patterns, 12, 1.0f, w, w * 4 / 3);
        // The first wave must reach or pass the right edge; rendering clips whatever lies beyond
        // the page.
        EXPECT_GE(strokes[0].back().x, static_cast<float>(w)) << w;
        EXPECT_GT(check_regions({ColoringKind::Patterns, 12, 1.0f, w, w * 4 / 3}), 10) << w;
    }
}

} // namespace
