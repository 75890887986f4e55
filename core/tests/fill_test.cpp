/*
 * Runs the flood fills, the distance field and the square dilation on small pictures built in
 * memory, and compares masks and bounds with expected ones. Simple shapes are checked against a
 * predicate per pixel through mismatches(). Random pictures are checked against slow loops that
 * follow the definition directly, such as fill_by_definition(). A mask holds one byte per pixel in
 * row order, 255 inside and 0 outside, and bounds are half-open, so x1 and y1 lie one past the
 * last filled pixel. The random generators have fixed seeds, so a failing picture comes back on
 * the next run.
 */
#include "fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>

namespace {

// RGBA image, white unless painted.
struct Image {
    uint32_t w, h;
    std::vector<uint8_t> px;
    // Widening w_ first makes the byte count a size_t product, so it is not cut to 32 bits. The
    // value 255 in all four channels gives opaque white.
    Image(uint32_t w_, uint32_t h_) : w(w_), h(h_), px(std::size_t{w_} * h_ * 4, 255) {}
    void set(uint32_t x, uint32_t y, std::array<uint8_t, 4> c) {
        // Nothing checks the range here: x must be below w and y below h, or the copy lands in
        // another row or past the end of px.
        std::copy(c.begin(), c.end(), px.begin() + static_cast<std::ptrdiff_t>((y * w + x) * 4));
    }
    void black(uint32_t x, uint32_t y) { set(x, y, {0, 0, 0, 255}); }
};

using Pred = std::function<bool(uint32_t, uint32_t)>;

// The first pixels where the mask and the expectation differ, as text.
std::string mismatches(const FillMask& m, uint32_t w, uint32_t h, const Pred& want) {
    std::string out;
    int shown = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // The mask must hold at least w * h bytes, as it is indexed without a check; a fill
            // that returned nothing has to be caught by ASSERT_TRUE before this is called.
            const uint8_t got = m.mask[y * w + x];
            // Only a byte of exactly 255 or 0 passes, so a half-set value counts as a mismatch.
            // The counter moves on mismatches alone, which limits the text to eight pixels; an
            // empty result means the whole mask agrees.
            if (got != (want(x, y) ? 255 : 0) && shown++ < 8) {
                out += '(';
                out += std::to_string(x);
                out += ',';
                out += std::to_string(y);
                out += ")=";
                out += std::to_string(got);
                out += ' ';
            }
        }
    return out;
}

// The 30 × 15 drawing: a line in column 15, open in the given rows.
Image wall_with_opening(std::set<uint32_t> open) {
    Image img(30, 15);
    // The line splits the picture into columns 0 to 14 and 16 to 29. With {7, 8} left open, the
    // two sides meet only through pixels (15, 7) and (15, 8).
    for (uint32_t y = 0; y < 15; ++y)
        if (!open.count(y)) img.black(15, y);
    return img;
}

} // namespace

TEST(FloodFill, ToleranceIsTheLargestChannelDifference) {
    // Tolerance is a fraction of 255, rounded to whole steps: 0.1 gives 25.5 and so 26, 0.25 gives
    // 63.75 and so 64, 0.002 gives 0.51 and so 1. Values outside 0 to 1 are held at the ends, and
    // NaN counts as 0.
    const struct {
        float tolerance;
        int steps;
    } cases[] = {{0.0f, 0},   {0.1f, 26}, {0.25f, 64}, {0.5f, 128},       {0.002f, 1},
                 {1.0f, 255}, {-3.0f, 0}, {7.0f, 255}, {std::nanf(""), 0}};
    for (const auto& c : cases) {
        for (int channel = 0; channel < 4; ++channel) {
            // Seed 0 with a neighbour above it, and seed 255 with one below it.
            for (const bool up : {true, false}) {
                for (const int extra : {0, 1}) {
                    // Each tolerance is probed at its last accepted difference and one step
                    // beyond. For 255 steps the second probe would be 256, which no byte can hold,
                    // so it is skipped.
                    const int diff = c.steps + extra;
                    if (diff > 255) continue;
                    Image img(2, 1);
                    std::array<uint8_t, 4> seed{};
                    seed.fill(up ? 0 : 255);
                    auto other = seed;
                    // Only one channel moves while the other three stay equal to the seed, so the
                    // largest channel difference is exactly diff. Channel 3 takes its turn too:
                    // alpha counts like a colour.
                    other[channel] = static_cast<uint8_t>(up ? diff : 255 - diff);
                    img.set(0, 0, seed);
                    img.set(1, 0, other);
                    const auto f = fill::flood_fill(img.px, 2, 1, 0, 0, c.tolerance, 0);
                    ASSERT_TRUE(f);
                    EXPECT_EQ(f->mask[1], extra == 0 ? 255 : 0)
                        << "tolerance " << c.tolerance << " channel " << channel << " diff " << diff;
                }
            }
        }
    }

    std::mt19937 rng(5);
    Image noise(17, 9);
    for (auto& b : noise.px)
        b = static_cast<uint8_t>(rng());
    // At tolerance 1 even a difference of 255 is accepted, so noise cannot stop the fill and the
    // whole picture must come back from a seed in the middle.
    const auto all = fill::flood_fill(noise.px, 17, 9, 8, 4, 1.0f, 0);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->bounds, (IRect{0, 0, 17, 9}));
    EXPECT_EQ(mismatches(*all, 17, 9, [](uint32_t, uint32_t) { return true; }), "");
}

TEST(FloodFill, FourConnectedSpansAndSquareGrow) {
    Image img(5, 5);
    for (uint32_t y = 0; y < 5; ++y)
        img.black(2, y);
    auto f = fill::flood_fill(img.px, 5, 5, 0, 0, 0.0f, 0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->bounds, (IRect{0, 0, 2, 5}));
    EXPECT_EQ(mismatches(*f, 5, 5, [](uint32_t x, uint32_t) { return x < 2; }), "");
    // Growing ignores colour: the one step to the right lands on the black line itself, so column
    // 2 joins the mask and x1 moves from 2 to 3. On the other sides the image edge holds it back.
    f = fill::flood_fill(img.px, 5, 5, 0, 0, 0.0f, 1);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->bounds, (IRect{0, 0, 3, 5}));
    EXPECT_EQ(mismatches(*f, 5, 5, [](uint32_t x, uint32_t) { return x < 3; }), "");

    // Diagonal neighbours are not joined.
    Image checker(2, 2);
    // White is left at (0, 0) and (1, 1), which touch only at a corner, so a fill from (0, 0) must
    // stop after one pixel.
    checker.black(1, 0);
    checker.black(0, 1);
    f = fill::flood_fill(checker.px, 2, 2, 0, 0, 0.0f, 0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->bounds, (IRect{0, 0, 1, 1}));
    EXPECT_EQ(f->mask, (std::vector<uint8_t>{255, 0, 0, 0}));

    // A single pixel grows into a full square, cut off at the image edge.
    Image dot(9, 9);
    for (uint32_t y = 0; y < 9; ++y)
        for (uint32_t x = 0; x < 9; ++x)
            dot.black(x, y);
    // Both dots differ from the black around them in colour and alpha, so at tolerance 0 each fill
    // covers its seed alone and all the rest of the mask comes from growing.
    dot.set(4, 4, {9, 9, 9, 9});
    dot.set(0, 8, {9, 9, 9, 9});
    f = fill::flood_fill(dot.px, 9, 9, 4, 4, 0.0f, 2);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->bounds, (IRect{2, 2, 7, 7}));
    EXPECT_EQ(mismatches(*f, 9, 9, [](uint32_t x, uint32_t y) { return x >= 2 && x < 7 && y >= 2 && y < 7; }),
              "");
    // From (0, 8) a grow of 3 reaches columns 0 to 3 and rows 5 to 8. The left and bottom parts of
    // the square fall outside the image, giving bounds {0, 5, 4, 9}.
    f = fill::flood_fill(dot.px, 9, 9, 0, 8, 0.0f, 3);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->bounds, (IRect{0, 5, 4, 9}));
    EXPECT_EQ(mismatches(*f, 9, 9, [](uint32_t x, uint32_t y) { return x < 4 && y >= 5; }), "");
}

TEST(FloodFill, SpiralNeedsSpansInBothDirections) {
    // A maze forces the scanline fill to turn back up and down repeatedly.
    const char* rows[] = {
        "..........", ".########.", ".#......#.", ".#.####.#.", ".#.#..#.#.",
        ".#.#.##.#.", ".#.#....#.", ".#.######.", ".#........", ".#########",
    };
    Image img(10, 10);
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 10; ++x)
            if (rows[y][x] == '#') img.black(x, y);
    // The seed lies in the innermost room. From there the only way out runs down, right, up, left,
    // down, right, up the right side, along the top and down the left side to row 9, so a fill
    // that misses one turn leaves part of the path empty.
    const auto f = fill::flood_fill(img.px, 10, 10, 4, 4, 0.0f, 0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->bounds, (IRect{0, 0, 10, 10}));
    EXPECT_EQ(mismatches(*f, 10, 10, [&](uint32_t x, uint32_t y) { return rows[y][x] == '.'; }), "");
}

// The fill by its definition: the 4-connected pixels whose every channel lies within the
// tolerance's steps of the seed's, one pixel at a time, then a square of `grow` around each.
std::vector<uint8_t> fill_by_definition(const Image& img, uint32_t sx, uint32_t sy, int steps,
                                        uint32_t grow) {
    const uint32_t w = img.w, h = img.h;
    // The comparison is always with the seed's colour, not with the neighbour the fill came from.
    // A slow gradient therefore stops where it has drifted more than steps away from the seed.
    const auto near = [&](uint32_t i) {
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(img.px[i * 4 + c]) - int(img.px[(sy * w + sx) * 4 + c])) > steps) return false;
        return true;
    };
    std::vector<uint8_t> in(w * h, 0);
    std::vector<uint32_t> todo{sy * w + sx};
    // Pixels are marked when they are put on the list, not when they are taken off, so each one
    // enters it at most once and the loop must end.
    in[sy * w + sx] = 255;
    while (!todo.empty()) {
        const uint32_t i = todo.back();
        todo.pop_back();
        const uint32_t x = i % w, y = i / w;
        for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
            // Signed 64-bit coordinates let a step left of column 0 become -1 and be rejected; in
            // uint32_t it would wrap around to a huge value.
            const int64_t nx = int64_t{x} + dx, ny = int64_t{y} + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const auto j = static_cast<uint32_t>(ny * w + nx);
            if (!in[j] && near(j)) in[j] = 255, todo.push_back(j);
        }
    }
    // Then every pixel within a square of `grow` of a filled one.
    std::vector<uint8_t> out(in.size(), 0);
    // Each output pixel looks for a filled one in its own window, which gives the same result as
    // stamping a square around each filled pixel. The tests on y > grow and x > grow keep the
    // unsigned subtraction from wrapping: y = 1 with grow 3 starts at row 0. The row loop ends as
    // soon as a hit is found.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t v = y > grow ? y - grow : 0; v <= std::min(h - 1, y + grow) && !out[y * w + x]; ++v)
                for (uint32_t u = x > grow ? x - grow : 0; u <= std::min(w - 1, x + grow); ++u)
                    if (in[v * w + u]) out[y * w + x] = 255;
    return out;
}

TEST(FloodFill, MatchesTheDefinitionOnRandomPictures) {
    // Blobs of a few colours with noise in them, at widths that are and are not whole steps of
    // the row scans; a second fill into the same mask must not see the first.
    std::mt19937 rng(11);
    // Lives across all widths and rounds, so bytes left behind by an earlier fill of another size
    // or another seed would show up as differences in the mask.
    FillMask reused;
    for (const uint32_t w : {1u, 7u, 8u, 9u, 31u, 63u, 64u, 65u, 67u, 130u, 200u}) {
        for (int round = 0; round < 6; ++round) {
            const uint32_t h = 1 + rng() % 40;
            Image img(w, h);
            const std::array<uint8_t, 4> colours[] = {
                {255, 255, 255, 255}, {250, 252, 255, 255}, {20, 20, 20, 255}, {200, 40, 40, 128}};
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    // Without the noise a band is about 12 pixels wide and 8 high. For example x =
                    // 9, y = 4 and a random part of 1 give (3 + 2 + 1) / 4 = 1, the second colour.
                    // The random part frays the band edges.
                    const uint32_t band = ((x / 3 + y / 2 + rng() % 3) / 4) % 4;
                    img.set(x, y, colours[rng() % 5 == 0 ? rng() % 4 : band]);
                }
            // Grows past the largest one done over rows of bits, too.
            const uint32_t sx = rng() % w, sy = rng() % h,
                           grow = std::array{0u, 1u, 2u, 3u, 8u, 9u}[rng() % 6];
            const float tolerance = std::array{0.0f, 0.02f, 0.12f, 0.5f}[rng() % 4];
            // Uses the same rounding as the tolerance test: 0.02 gives 5 steps, 0.12 gives 31 and
            // 0.5 gives 128. The two near-white colours differ by at most 5, so they join from
            // 0.02 on, while the other pairs stay apart at all four tolerances.
            const int steps = static_cast<int>(std::round(tolerance * 255.0f));
            const auto want = fill_by_definition(img, sx, sy, steps, grow);
            const auto got = fill::flood_fill(img.px, w, h, sx, sy, tolerance, grow);
            ASSERT_TRUE(got);
            EXPECT_EQ(got->mask, want) << w << "x" << h << " seed " << sx << "," << sy << " grow " << grow;
            // The bounds are compared with those of a repeated call, which shows that equal input
            // gives equal output; their actual values are pinned by the tests with fixed shapes.
            EXPECT_EQ(got->bounds, fill::flood_fill(img.px, w, h, sx, sy, tolerance, grow)->bounds);
            // Into a mask of another size the first time, of this size later.
            ASSERT_TRUE(fill::flood_fill_into(reused, img.px, w, h, sx, sy, tolerance, grow));
            EXPECT_EQ(reused.mask, want);
            EXPECT_EQ(reused.bounds, got->bounds);
            // A new seed on the same picture makes the following fill overwrite a mask of the same
            // size. With gap 0 the gap version has to agree with the plain definition.
            const uint32_t sx2 = rng() % w, sy2 = rng() % h;
            ASSERT_TRUE(fill::flood_fill_gaps_into(reused, img.px, w, h, sx2, sy2, tolerance, grow, 0));
            EXPECT_EQ(reused.mask, fill_by_definition(img, sx2, sy2, steps, grow));
        }
    }
    // The same bytes as a picture of another width (a turned canvas): the last fill's bounds
    // say nothing about where its bytes lie now.
    Image tall(4, 4);
    // This fill sets bytes 2 to 15 of the 16-byte mask. The 8 x 2 picture below uses the same 16
    // bytes, but its fill may only set bytes 9 to 15, so bytes 2 to 8 have to be cleared although
    // they belong to different columns and rows now.
    tall.black(0, 0);
    tall.black(1, 0);
    FillMask turned;
    ASSERT_TRUE(fill::flood_fill_into(turned, tall.px, 4, 4, 2, 1, 0.0f, 0));
    Image wide(8, 2);
    for (uint32_t x = 0; x < 8; ++x)
        wide.black(x, 0);
    wide.black(0, 1);
    ASSERT_TRUE(fill::flood_fill_into(turned, wide.px, 8, 2, 1, 1, 0.0f, 0));
    EXPECT_EQ(turned.mask, fill_by_definition(wide, 1, 1, 0, 0));
}

TEST(FloodFill, BadArgumentsGiveNothing) {
    const Image img(4, 3);
    // One byte less than the 48 that a 4 x 3 RGBA picture needs.
    const std::span<const uint8_t> short_px(img.px.data(), img.px.size() - 1);
    // The gap versions are asked with gap 0 and with a real gap, so the argument checks are
    // exercised for both kinds of request.
    for (const uint32_t gap : {0u, 2u}) {
        EXPECT_FALSE(fill::flood_fill_gaps(img.px, 4, 3, 4, 0, 0.0f, 0, gap));
        EXPECT_FALSE(fill::flood_fill_gaps(img.px, 4, 3, 0, 3, 0.0f, 0, gap));
        EXPECT_FALSE(fill::flood_fill_gaps(short_px, 4, 3, 0, 0, 0.0f, 0, gap));
        // The last pixel, (3, 2), is still a valid seed. Next to the refusals at x = 4 and y = 3
        // this pins the range check to the exact border.
        EXPECT_TRUE(fill::flood_fill_gaps(img.px, 4, 3, 3, 2, 0.0f, 0, gap));
    }
    EXPECT_FALSE(fill::flood_fill(img.px, 4, 3, 4, 0, 0.0f, 0));
    EXPECT_FALSE(fill::flood_fill(short_px, 4, 3, 0, 0, 0.0f, 0));
    // A picture without pixels has no place for a seed, so even (0, 0) is refused.
    EXPECT_FALSE(fill::flood_fill({}, 0, 0, 0, 0, 0.0f, 0));
    // width × height must not wrap around in the size check.
    EXPECT_FALSE(fill::flood_fill(img.px, 65536, 65536, 0, 0, 0.0f, 0));
}

TEST(FloodFillGaps, ClosesOpeningsNarrowerThanTheGap) {
    // The expected spill through a closed two-row opening: the opening itself in column 15, then
    // one column further with one extra row on each side, rows 6 to 9. Column 17 stays empty,
    // which is why the bounds end at x1 = 17.
    const auto left_side = [](uint32_t x, uint32_t y) {
        return x <= 14 || (x == 15 && (y == 7 || y == 8)) || (x == 16 && y >= 6 && y <= 9);
    };
    // The two-row opening is already held at gap 2, whereas the three-row one still leaks at gap 3
    // and needs gap 4. The seeds at (14, 3) lie right beside the wall, closer to ink than the gap,
    // and must give the same region as the one in the open area.
    const struct {
        std::set<uint32_t> open;
        uint32_t seed_x, seed_y, gap, grow;
        IRect bounds;
        Pred want; // null: only the bounds are given
    } cases[] = {
        {{7, 8},
         3,
         7,
         0,
         0,
         {0, 0, 30, 15},
         [](uint32_t x, uint32_t y) { return x != 15 || y == 7 || y == 8; }},
        {{7, 8}, 3, 7, 2, 0, {0, 0, 17, 15}, left_side},
        {{7, 8}, 3, 7, 6, 0, {0, 0, 17, 15}, left_side},
        {{7, 8}, 14, 3, 2, 0, {0, 0, 17, 15}, left_side},
        {{7, 8}, 14, 3, 6, 0, {0, 0, 17, 15}, left_side},
        {{7, 8},
         3,
         7,
         6,
         1,
         {0, 0, 18, 15},
         [](uint32_t x, uint32_t y) { return x <= 15 || (x <= 17 && y >= 5 && y <= 10); }},
        {{6, 7, 8}, 3, 7, 3, 0, {0, 0, 30, 15}, nullptr},
        {{6, 7, 8}, 3, 7, 4, 0, {0, 0, 18, 15}, nullptr},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const Image img = wall_with_opening(c.open);
        // Mind the order: the table lists gap before grow, while the call takes grow before gap.
        // Both are uint32_t, so swapping them would still compile.
        const auto f = fill::flood_fill_gaps(img.px, 30, 15, c.seed_x, c.seed_y, 0.0f, c.grow, c.gap);
        ASSERT_TRUE(f) << "case " << i;
        EXPECT_EQ(f->bounds, c.bounds) << "case " << i;
        // A std::function built from nullptr tests false, which skips the pixel check; calling it
        // would throw std::bad_function_call.
        if (c.want) {
            EXPECT_EQ(mismatches(*f, 30, 15, c.want), "") << "case " << i;
        }
    }
    // The wider opening: gap 3 reaches the far side, gap 4 only spills into it.
    const Image wide = wall_with_opening({6, 7, 8});
    // Index 29 is the top right corner (29, 0), far beyond the opening. The next line looks at
    // (18, 7), straight ahead of the opening and one column past the bounds expected for gap 4.
    EXPECT_EQ(fill::flood_fill_gaps(wide.px, 30, 15, 3, 7, 0.0f, 0, 3)->mask[29], 255);
    EXPECT_EQ(fill::flood_fill_gaps(wide.px, 30, 15, 3, 7, 0.0f, 0, 4)->mask[7 * 30 + 18], 0);
}

TEST(FloodFillGaps, GrowIsADiscAroundTheRegion) {
    // Scattered ink; the grown result must be the region plus every pixel within grow + 0.5 of
    // it over the whole image, also where the growth reaches the image edge.
    std::mt19937 rng(9);
    Image img(41, 23);
    for (uint32_t y = 0; y < 23; ++y)
        for (uint32_t x = 0; x < 41; ++x)
            if (rng() % 100 < 12) img.black(x, y);
    for (const auto& [sx, sy] : {std::pair<uint32_t, uint32_t>{20, 11}, {0, 0}, {40, 22}, {3, 19}}) {
        // The seed may have landed on ink, and then the fill would follow the black pixels
        // instead. The repainted pixel stays white for the seeds that come later in the list.
        img.set(sx, sy, {255, 255, 255, 255});
        for (const uint32_t gap : {2u, 4u}) {
            const auto region = fill::flood_fill_gaps(img.px, 41, 23, sx, sy, 0.0f, 0, gap);
            ASSERT_TRUE(region);
            // Takes the ungrown region as the source, so reach holds each pixel's chamfer distance
            // to it, also across ink and right up to the image edge.
            const auto reach = fill::distance_field(region->mask, 41, 23);
            for (const uint32_t grow : {1u, 2u, 7u, 100u}) {
                const auto f = fill::flood_fill_gaps(img.px, 41, 23, sx, sy, 0.0f, grow, gap);
                ASSERT_TRUE(f);
                // The half step decides the shape. At grow 1 the limit 1.5 lets in the diagonal
                // neighbour at 1.4142; at grow 2 the limit 2.5 lets in the offset (2, 1) at 2.4142
                // but leaves out (2, 2) at 2.8284, so the corners come off. A grow of 100 covers
                // the whole image.
                const float limit = static_cast<float>(grow) + 0.5f;
                EXPECT_EQ(mismatches(*f, 41, 23,
                                     [&](uint32_t x, uint32_t y) { return reach[y * 41 + x] <= limit; }),
                          "")
                    << "seed " << sx << "," << sy << " gap " << gap << " grow " << grow;
                const IRect& r = region->bounds;
                const int32_t g = static_cast<int32_t>(grow);
                // A straight step costs 1, so the growth reaches exactly grow pixels beyond the
                // region's outermost ones before the image edge cuts it. The same distance limit
                // cannot carry it one pixel further.
                EXPECT_EQ(f->bounds, (IRect{std::max(0, r.x0 - g), std::max(0, r.y0 - g),
                                            std::min(41, r.x1 + g), std::min(23, r.y1 + g)}));
            }
        }
    }
}

TEST(FloodFillGaps, GapZeroIsThePlainFill) {
    // The seed at (20, 2) is on the right of the wall, and with gap 0 nothing closes the opening,
    // so both calls have to pass through to the left side.
    const Image img = wall_with_opening({7, 8});
    for (const uint32_t grow : {0u, 1u, 3u}) {
        const auto plain = fill::flood_fill(img.px, 30, 15, 20, 2, 0.0f, grow);
        const auto gaps = fill::flood_fill_gaps(img.px, 30, 15, 20, 2, 0.0f, grow, 0);
        ASSERT_TRUE(plain && gaps);
        EXPECT_EQ(gaps->mask, plain->mask);
        EXPECT_EQ(gaps->bounds, plain->bounds);
    }
}

TEST(FloodFillGaps, NarrowChannelFallsBackToThePlainFill) {
    Image img(20, 12);
    for (uint32_t x = 0; x < 20; ++x) {
        img.black(x, 5);
        img.black(x, 8);
    }
    // The seed sits between two black rows in a channel only two rows high, much narrower than the
    // gap of 6. Closing it would leave no region at all, so the expected result is the full
    // channel, rows 6 and 7 over all 20 columns.
    const auto f = fill::flood_fill_gaps(img.px, 20, 12, 10, 6, 0.0f, 0, 6);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->bounds, (IRect{0, 6, 20, 8}));
    EXPECT_EQ(mismatches(*f, 20, 12, [](uint32_t, uint32_t y) { return y == 6 || y == 7; }), "");
}

TEST(DistanceField, ChamferSteps) {
    std::vector<uint8_t> mask(25, 0);
    // Without a source there is nothing to measure from, and each pixel keeps the start value 1e9.
    EXPECT_EQ(fill::distance_field(mask, 5, 5), std::vector<float>(25, 1e9f));
    // A value other than 255 shows that a non-zero byte is enough to make a source.
    mask[2 * 5 + 1] = 7; // (1, 2)
    const auto d = fill::distance_field(mask, 5, 5);
    EXPECT_EQ(d[2 * 5 + 1], 0.0f);
    EXPECT_EQ(d[1 * 5 + 2], 1.4142f);
    EXPECT_EQ(d[3 * 5 + 0], 1.4142f);
    EXPECT_EQ(d[2 * 5 + 3], 2.0f);
    EXPECT_EQ(d[0 * 5 + 1], 2.0f);
    // Pixel (4, 0) lies three columns and two rows away: two diagonal steps and one straight step,
    // 3.8284 in all. The sum may be rounded differently depending on the order of the steps, hence
    // the looser comparison.
    EXPECT_FLOAT_EQ(d[0 * 5 + 4], 1.4142f + 1.4142f + 1.0f);
    // A short mask: the missing bytes are no sources.
    const auto s = fill::distance_field(std::vector<uint8_t>{0, 1}, 3, 2);
    EXPECT_EQ(s, (std::vector<float>{1, 0, 1, 1.4142f, 1, 1.4142f}));
}

TEST(DistanceField, MatchesTheTwoPassDefinitionOnRandomMasks) {
    // The definition, pixel by pixel; the library sweeps several rows at once.
    const auto reference = [](const std::vector<uint8_t>& m, std::size_t w, std::size_t h) {
        std::vector<float> d(w * h);
        for (std::size_t i = 0; i < d.size(); ++i)
            d[i] = m[i] ? 0.0f : 1e9f;
        // Neighbours outside the picture count as infinitely far, so they can never win the
        // minimum and the border needs no special case.
        const auto at = [&](std::ptrdiff_t x, std::ptrdiff_t y) -> float {
            if (x < 0 || y < 0 || x >= std::ptrdiff_t(w) || y >= std::ptrdiff_t(h)) return INFINITY;
            return d[std::size_t(y) * w + std::size_t(x)];
        };
        // The first pass takes distances from the left and from the row above. It works in place
        // and therefore has to run in reading order, because those neighbours must be finished
        // before they are used.
        for (std::ptrdiff_t y = 0; y < std::ptrdiff_t(h); ++y)
            for (std::ptrdiff_t x = 0; x < std::ptrdiff_t(w); ++x)
                d[std::size_t(y) * w + std::size_t(x)] =
                    std::min({at(x, y), at(x - 1, y) + 1.0f, at(x, y - 1) + 1.0f, at(x - 1, y - 1) + 1.4142f,
                              at(x + 1, y - 1) + 1.4142f});
        // The second pass mirrors the first, from the last pixel back, and adds what lies to the
        // right and below. The index is signed because the loop ends at -1. The pixel's own value
        // takes part in the minimum, so a mask without sources stays at 1e9.
        for (std::ptrdiff_t y = std::ptrdiff_t(h) - 1; y >= 0; --y)
            for (std::ptrdiff_t x = std::ptrdiff_t(w) - 1; x >= 0; --x)
                d[std::size_t(y) * w + std::size_t(x)] =
                    std::min({at(x, y), at(x + 1, y) + 1.0f, at(x, y + 1) + 1.0f, at(x + 1, y + 1) + 1.4142f,
                              at(x - 1, y + 1) + 1.4142f});
        return d;
    };
    std::mt19937 rng(77);
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {1, 9}, {9, 1},   {2, 2},
                                                   {7, 5}, {8, 9}, {40, 13}, {97, 31}};
    for (const auto& [w, h] : sizes) {
        // Sources per thousand pixels: from nearly none, which often leaves the small masks empty,
        // to 400, where distances are short.
        for (const int density : {2, 30, 400}) {
            std::vector<uint8_t> m(std::size_t{w} * h);
            for (auto& b : m)
                b = rng() % 1000 < unsigned(density) ? 255 : 0;
            // Compares floats for exact equality, so a faster sweep must add up its steps to the
            // very same rounded values, not just to close ones.
            EXPECT_EQ(fill::distance_field(m, w, h), reference(m, w, h))
                << w << "x" << h << " density " << density;
        }
    }
}

TEST(DilateSquare, SquareAroundEachPixelCutAtTheBorder) {
    struct Case {
        uint32_t x, y, r;
    };
    // The cases cover a free square, cuts at the top left and bottom right, a radius of 0 that
    // changes nothing, and a radius of 30 that fills the whole picture.
    for (const Case& c : {Case{5, 5, 2}, Case{0, 1, 2}, Case{9, 9, 2}, Case{4, 0, 0}, Case{3, 3, 30}}) {
        std::vector<uint8_t> m(10 * 10, 0);
        m[c.y * 10 + c.x] = 255;
        fill::dilate_square(m, 10, 10, c.r);
        for (uint32_t y = 0; y < 10; ++y)
            for (uint32_t x = 0; x < 10; ++x) {
                // The larger of the two axis distances, which makes the neighbourhood a square.
                // The smaller coordinate is always subtracted from the larger, as the unsigned
                // values would wrap otherwise.
                const uint32_t d = std::max(x > c.x ? x - c.x : c.x - x, y > c.y ? y - c.y : c.y - y);
                ASSERT_EQ(m[y * 10 + x], d <= c.r ? 255 : 0)
                    << c.x << "," << c.y << " r " << c.r << " at " << x << "," << y;
            }
    }
    std::vector<uint8_t> empty(7 * 3, 0);
    // The radius exceeds the height of 3, so the windows run past both edges; an empty mask must
    // still stay empty.
    fill::dilate_square(empty, 7, 3, 4);
    EXPECT_EQ(empty, std::vector<uint8_t>(7 * 3, 0));
}

TEST(DilateSquare, MatchesTheChebyshevDefinitionOnRandomMasks) {
    std::mt19937 rng(5);
    for (const auto& [w, h] : {std::pair{37u, 23u}, std::pair{130u, 9u}})
        for (uint32_t r : {1u, 3u, 8u, 9u}) {
            std::vector<uint8_t> m(w * h);
            for (auto& b : m)
                b = rng() % 40 == 0 ? 255 : 0;
            // The expected mask is worked out first and kept apart from m. dilate_square()
            // overwrites its input, and pixels set by growing must not act as sources themselves.
            std::vector<uint8_t> want(w * h, 0);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    for (uint32_t v = (y > r ? y - r : 0); v <= std::min(h - 1, y + r) && !want[y * w + x];
                         ++v)
                        for (uint32_t u = (x > r ? x - r : 0); u <= std::min(w - 1, x + r); ++u)
                            if (m[v * w + u]) want[y * w + x] = 255;
            fill::dilate_square(m, w, h, r);
            EXPECT_EQ(m, want) << r;
        }
}
