/*
 * Exercises selection code at three points: run-length coding of byte masks, turning dragged
 * points into an outline, and filling an outline into a RectMask of coverage bytes from 0 to 255.
 * Hand-computed tables pin exact results, while randomized loops check the coder against its own
 * inverse and the filler against a slow per-pixel calculation. The generators have fixed seeds, so
 * a failing trial can be repeated with the same standard library. The tests share no state, only
 * the small helpers that build byte runs and read a mask by canvas coordinates.
 */
#include "select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using Bytes = std::vector<uint8_t>;

// Parentheses select the count-and-value constructor; braces would ask for a two-element list.
Bytes repeat(std::size_t n, uint8_t v) {
    return Bytes(n, v);
}

// Row `y` of a mask, as a vector, for compact expectations.
Bytes row_of(const RectMask& m, int32_t y) {
    const std::size_t w = static_cast<std::size_t>(m.rect.width());
    // Rows are stored top to bottom without padding, so row y starts (y - y0) * width bytes in. y
    // must lie inside the rect.
    const auto first = m.bytes.begin() + static_cast<std::ptrdiff_t>((y - m.rect.y0) * w);
    return {first, first + static_cast<std::ptrdiff_t>(w)};
}

// Takes canvas coordinates, which must lie inside the rect. With a rect from 9,9 to 22,22, pixel
// (10, 10) is byte (10 - 9) * 13 + (10 - 9) = 14.
uint8_t at(const RectMask& m, int32_t x, int32_t y) {
    return m.bytes[static_cast<std::size_t>((y - m.rect.y0) * m.rect.width() + (x - m.rect.x0))];
}

} // namespace

// Each run is a length followed by one value byte. The length is split into 7-bit groups, lowest
// first, with the high bit set on all but the last: 200 = 0x48 + (1 << 7) gives C8 01, and 16384 =
// 1 << 14 needs three groups.
TEST(Rle, EncodeExamples) {
    const struct {
        Bytes in, out;
    } cases[] = {
        {{}, {}},
        {repeat(5, 0), {0x05, 0x00}},
        {repeat(200, 255), {0xC8, 0x01, 0xFF}},
        {{0x01, 0x02}, {0x01, 0x01, 0x01, 0x02}},
        {repeat(16384, 7), {0x80, 0x80, 0x01, 0x07}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(select_::rle_encode(c.in), c.out) << c.in.size() << " bytes";
}

TEST(Rle, DecodeExamplesAndMalformedStreams) {
    // The ninth group still has its continuation bit set. A decoder that stopped there without
    // checking the bit would read length 1 and value 0, which matches the expected length of 1
    // used below.
    const Bytes nine_groups_open{0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00};
    // The same nine groups, but the last one ends the length: 2, then the value 4.
    const Bytes nine_groups_closed{0x82, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0x04};
    // Nine full groups give 63 one bits, a run of 2^63 - 1, the largest length nine groups can
    // express.
    const Bytes longest{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x01};
    const struct {
        Bytes stream;
        std::size_t expected;
        std::optional<Bytes> out;
    } cases[] = {
        {{0x05, 0x00}, 5, repeat(5, 0)},
        {{0x05, 0x00}, 4, std::nullopt},
        {{0x05, 0x00}, 6, std::nullopt},
        {{0x00, 0x07, 0x02, 0x09}, 2, Bytes{0x09, 0x09}},
        {{}, 0, Bytes{}},
        // Empty runs into an empty mask, which has no buffer at all.
        {{0x00, 0x00}, 0, Bytes{}},
        {{0x00, 0xFF, 0x00, 0x01}, 0, Bytes{}},
        {{}, 1, std::nullopt},
        {nine_groups_closed, 2, Bytes{0x04, 0x04}}, // superfluous groups are accepted
        {nine_groups_open, 1, std::nullopt},
        {{0x80}, 0, std::nullopt},
        {{0x80}, 128, std::nullopt},
        {{0x05}, 5, std::nullopt},
        {{0x05}, 0, std::nullopt},
        {{0x02, 0x01, 0x80}, 2, std::nullopt}, // trailing bytes after a complete mask
        // 2^63 - 1 after two bytes: must not wrap around the count of bytes produced.
        {Bytes{0x02, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x01}, 3, std::nullopt},
        {longest, 10, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(select_::rle_decode(cases[i].stream, cases[i].expected), cases[i].out) << "case " << i;
}

TEST(Rle, WrongExpectedLengthFailsWithoutReservingIt) {
    // A length no machine can hold: the stream is rejected before any memory is asked for.
    const std::size_t huge = std::size_t{1} << 60;
    // The runs add up to 5, far short of 2^60. Allocating the expected length up front would throw
    // here instead of returning an empty optional.
    EXPECT_FALSE(select_::rle_decode(Bytes{0x05, 0x00}, huge));
    // Here the single run of 2^63 - 1 overshoots even the huge expected length, so it must be
    // refused before it is expanded.
    EXPECT_FALSE(
        select_::rle_decode(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x01}, huge));
}

TEST(Rle, RoundTripsRandomMasksAndSurvivesRandomStreams) {
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 300; ++trial) {
        // Masks made of runs of very different lengths, like real selections with soft edges.
        Bytes mask;
        const int runs = std::uniform_int_distribution<int>(0, 40)(rng);
        for (int r = 0; r < runs; ++r) {
            // Drawing the scale first makes short runs as common as long ones. Lengths reach 2^15
            // = 32768, so encoded lengths of one, two and three groups all can occur.
            const int scale = std::uniform_int_distribution<int>(0, 15)(rng);
            const std::size_t len =
                std::uniform_int_distribution<std::size_t>(1, std::size_t{1} << scale)(rng);
            const int pick = std::uniform_int_distribution<int>(0, 3)(rng);
            // Neighbouring runs can draw the same value, which the encoder has to merge for the
            // maximality check below to hold.
            const uint8_t v = pick == 0 ? 0 : pick == 1 ? 255 : static_cast<uint8_t>(rng());
            mask.insert(mask.end(), len, v);
        }
        const Bytes code = select_::rle_encode(mask);
        ASSERT_EQ(select_::rle_decode(code, mask.size()), mask) << "trial " << trial;
        EXPECT_FALSE(select_::rle_decode(code, mask.size() + 1));
        if (!mask.empty()) {
            EXPECT_FALSE(select_::rle_decode(code, mask.size() - 1));
        }
        // Runs are maximal: each run's value differs from the one before it.
        Bytes values;
        // Skips to the last length byte of a run, whose high bit is clear; the value follows it.
        // For C8 01 FF, p moves from 0 to 1, the value is read at 2 and the next run starts at 3.
        // The assertion above has already shown that the code decodes, so no bounds are checked.
        for (std::size_t p = 0; p < code.size();) {
            while (code[p] & 0x80)
                ++p;
            values.push_back(code[p + 1]);
            p += 2;
        }
        for (std::size_t v = 1; v < values.size(); ++v)
            EXPECT_NE(values[v], values[v - 1]);
    }
    // Corrupt input, as from a damaged file: a clean failure or exactly the asked length.
    for (int trial = 0; trial < 2000; ++trial) {
        Bytes stream(std::uniform_int_distribution<std::size_t>(0, 24)(rng));
        for (auto& b : stream)
            b = static_cast<uint8_t>(rng());
        const std::size_t expected = std::uniform_int_distribution<std::size_t>(0, 300)(rng);
        const auto out = select_::rle_decode(stream, expected);
        if (out) {
            EXPECT_EQ(out->size(), expected);
        }
    }
}

TEST(ShapeOutline, RectangleOvalAndFreehand) {
    using select_::shape_outline;
    // Only the first and last points shape the rectangle, in either drag direction; the middle
    // point (5, 5) must not widen it.
    const std::vector<Vec2> drag{{10, 20}, {5, 5}, {30, 40}};
    EXPECT_EQ(shape_outline(SelectShape::Rectangle, drag),
              (std::vector<Vec2>{{10, 20}, {30, 20}, {30, 40}, {10, 40}}));
    EXPECT_EQ(shape_outline(SelectShape::Rectangle, std::vector<Vec2>{{3, 4}}),
              std::vector<Vec2>(4, Vec2{3, 4}));
    for (const auto kind : {SelectShape::Rectangle, SelectShape::Oval, SelectShape{7}})
        EXPECT_TRUE(shape_outline(kind, {}).empty());

    const std::vector<Vec2> lasso{{1, 1}, {1, 1}, {5, 2}, {1, 1}};
    // Freehand outlines come back point for point, repeated points included, and the kind value 7
    // is handled the same way.
    EXPECT_EQ(shape_outline(SelectShape{7}, lasso), lasso);
    EXPECT_EQ(shape_outline(SelectShape::Lasso, lasso), lasso);

    // The point count does not follow size in proportion: an oval 200 times wider gets 512 points
    // instead of 16, only 32 times as many.
    const struct {
        Vec2 b;
        std::size_t count;
    } ovals[] = {{{100, 60}, 40}, {{10, 10}, 16}, {{2000, 2000}, 512}};
    for (const auto& o : ovals) {
        const auto pts = shape_outline(SelectShape::Oval, std::vector<Vec2>{{0, 0}, o.b});
        ASSERT_EQ(pts.size(), o.count);
        const float rx = o.b.x / 2, ry = o.b.y / 2;
        EXPECT_EQ(pts[0], (Vec2{o.b.x, ry}));
        EXPECT_GT(pts[1].y, ry); // clockwise on a y-down screen
        for (const Vec2& p : pts) {
            const float ex = (p.x - rx) / rx, ey = (p.y - ry) / ry;
            EXPECT_NEAR(ex * ex + ey * ey, 1.0f, 1e-4f);
        }
    }
}

TEST(PolygonMask, SquaresAndClip) {
    const std::vector<Vec2> square{{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    // The rect is wider than the outline, by one pixel at the left and top and two at the right
    // and bottom, so 10 to 20 becomes 9 to 22. The extra pixels stay 0.
    RectMask m = select_::polygon_mask(square, {0, 0, 100, 100});
    ASSERT_EQ(m.rect, (IRect{9, 9, 22, 22}));
    ASSERT_EQ(m.bytes.size(), 13u * 13u);
    for (int y = 9; y < 22; ++y)
        for (int x = 9; x < 22; ++x)
            EXPECT_EQ(at(m, x, y), (x >= 10 && x < 20 && y >= 10 && y < 20) ? 255 : 0) << x << "," << y;

    // Columns 10 and 20 are each half covered: 0.5 * 255 + 0.5 = 128.
    const std::vector<Vec2> shifted{{10.5f, 10}, {20.5f, 10}, {20.5f, 20}, {10.5f, 20}};
    m = select_::polygon_mask(shifted, {0, 0, 100, 100});
    for (int y = 10; y < 20; ++y) {
        EXPECT_EQ(at(m, 10, y), 128);
        EXPECT_EQ(at(m, 15, y), 255);
        EXPECT_EQ(at(m, 20, y), 128);
    }

    // Clipping cuts the padded rect to 9..15, which is 6 * 6 = 36 bytes, and leaves the coverage
    // inside it unchanged.
    m = select_::polygon_mask(square, {0, 0, 15, 15});
    EXPECT_EQ(m.rect, (IRect{9, 9, 15, 15}));
    EXPECT_EQ(m.bytes.size(), 36u);
    EXPECT_EQ(at(m, 14, 14), 255);
}

TEST(PolygonMask, TriangleEdgesAndEvenOdd) {
    const RectMask tri = select_::polygon_mask(std::vector<Vec2>{{0, 0}, {4, 0}, {0, 4}}, {0, 0, 100, 100});
    ASSERT_EQ(tri.rect, (IRect{0, 0, 6, 6}));
    // The slanted side is x = 4 - y. At the four sampled heights of row 0 it covers 0.875, 0.625,
    // 0.375 and 0.125 of pixel 3, an average of one half, hence 128.
    EXPECT_EQ(row_of(tri, 0), (Bytes{255, 255, 255, 128, 0, 0}));
    EXPECT_EQ(row_of(tri, 3), (Bytes{128, 0, 0, 0, 0, 0}));
    EXPECT_EQ(row_of(tri, 5), Bytes(6, 0));

    // The bow tie's crossing edges leave the wedges above and below the crossing empty.
    const RectMask bow =
        select_::polygon_mask(std::vector<Vec2>{{0, 0}, {8, 8}, {8, 0}, {0, 8}}, {0, 0, 100, 100});
    EXPECT_EQ(at(bow, 1, 4), 255);
    EXPECT_EQ(at(bow, 7, 4), 255);
    EXPECT_EQ(at(bow, 4, 1), 0);
    EXPECT_EQ(at(bow, 4, 6), 0);

    // An outline with only two points and one wholly outside the clip both give the empty rect and
    // no bytes.
    for (const auto& outline :
         {std::vector<Vec2>{{0, 0}, {5, 5}}, std::vector<Vec2>{{200, 200}, {210, 200}, {210, 210}}}) {
        const RectMask e = select_::polygon_mask(outline, {0, 0, 100, 100});
        EXPECT_EQ(e.rect, IRect::EMPTY);
        EXPECT_TRUE(e.bytes.empty());
    }
}

TEST(PolygonMask, RandomOutlinesMatchEdgeByEdgeCoverage) {
    // Coverage of one pixel from every edge of the outline, with no bookkeeping of which edges
    // are active: the library keeps only the edges that span the current sub-row.
    const auto pixel = [](const std::vector<Vec2>& p, int32_t x, int32_t y) {
        float v = 0.0f;
        for (int s = 0; s < 4; ++s) {
            // Samples the middle of each quarter row: for y = 2 these are 2.125, 2.375, 2.625 and
            // 2.875.
            const float ys = static_cast<float>(y) + (static_cast<float>(s) + 0.5f) * 0.25f;
            std::vector<float> xs;
            for (std::size_t i = 0; i < p.size(); ++i) {
                const Vec2 a = p[i == 0 ? p.size() - 1 : i - 1], b = p[i];
                // The half-open test counts a vertex lying exactly on ys once where the outline
                // passes through it, which keeps the crossings paired. It also drops horizontal
                // edges, so the division below never has a zero divisor.
                if ((a.y <= ys && ys < b.y) || (b.y <= ys && ys < a.y))
                    xs.push_back(a.x + (b.x - a.x) * ((ys - a.y) / (b.y - a.y)));
            }
            std::sort(xs.begin(), xs.end());
            // Even-odd rule: sorted crossings are taken in pairs, and the inside lies between the
            // two of a pair.
            for (std::size_t c = 0; c + 1 < xs.size(); c += 2) {
                const float l = std::max(xs[c], static_cast<float>(x)),
                            r = std::min(xs[c + 1], static_cast<float>(x + 1));
                if (r - l > 0.0f) v += (r - l) * 0.25f;
            }
        }
        return static_cast<int>(std::clamp(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f, 0.0f, 255.0f));
    };
    std::mt19937 rng(42);
    // Reaches 6 beyond the 0 to 40 clip on each side, so outlines can cross its borders.
    std::uniform_real_distribution<float> coord(-6.0f, 46.0f);
    for (int trial = 0; trial < 60; ++trial) {
        std::vector<Vec2> outline(std::uniform_int_distribution<std::size_t>(3, 25)(rng));
        // Snapped coordinates put vertices on pixel edges and exactly on the sampled heights.
        const float snap = trial % 2 ? 8.0f : 1e4f;
        for (auto& p : outline)
            p = {std::round(coord(rng) * 4) / 4, std::round(coord(rng) * snap) / snap};
        if (trial % 3 == 0) outline[1].y = outline[0].y; // a horizontal edge
        // The comparison below is exact, so a change in the library's rounding or order of float
        // operations can fail here even if the shape is right.
        const RectMask m = select_::polygon_mask(outline, {0, 0, 40, 40});
        for (int32_t y = m.rect.y0; y < m.rect.y1; ++y)
            for (int32_t x = m.rect.x0; x < m.rect.x1; ++x)
                ASSERT_EQ(at(m, x, y), pixel(outline, x, y)) << "trial " << trial << " at " << x << "," << y;
    }
}

TEST(PolygonMask, PointsThatAreNotNumbersDoNotBreakTheMask) {
    const float nan = std::nanf(""), inf = INFINITY;
    const std::vector<Vec2> outlines[] = {
        {{2, 2}, {nan, 5}, {8, nan}, {8, 8}, {2, 8}},
        {{-inf, 5}, {inf, 5}, {50, inf}},
        {{-1e30f, -1e30f}, {1e30f, -1e30f}, {1e30f, 1e30f}, {-1e30f, 1e30f}},
    };
    // Pixel values are left open for these outlines; what must hold is a non-empty rect within the
    // clip horizontally and a buffer that matches its size.
    for (const auto& outline : outlines) {
        const RectMask m = select_::polygon_mask(outline, {0, 0, 20, 20});
        ASSERT_FALSE(m.rect.is_empty());
        EXPECT_GE(m.rect.x0, 0);
        EXPECT_LE(m.rect.x1, 20);
        EXPECT_EQ(m.bytes.size(), static_cast<std::size_t>(m.rect.width() * m.rect.height()));
    }
    // A square far larger than the canvas covers all of it.
    const RectMask all = select_::polygon_mask(outlines[2], {0, 0, 20, 20});
    EXPECT_EQ(all.rect, (IRect{0, 0, 20, 20}));
    EXPECT_EQ(all.bytes, std::vector<uint8_t>(400, 255));
}
