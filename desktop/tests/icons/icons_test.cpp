#include "icons.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "temp_dir.h"
#include "tool_run.h"

using ::testing::ElementsAre;

namespace {

icons::Icon icon_at(std::size_t i) {
    return static_cast<icons::Icon>(i);
}

std::size_t inked(const icons::Bitmap& b) {
    std::size_t n = 0;
    for (std::size_t i = 3; i < b.rgba.size(); i += 4)
        n += b.rgba[i] > 0;
    return n;
}

std::uint8_t alpha(const icons::Bitmap& b, std::uint32_t x, std::uint32_t y) {
    return b.rgba[(std::size_t{y} * b.size + x) * 4 + 3];
}

// The summed coverage down one column: the width of a horizontal line there.
float column_sum(const icons::Bitmap& b, std::uint32_t x) {
    float sum = 0;
    for (std::uint32_t y = 0; y < b.size; ++y)
        sum += alpha(b, x, y) / 255.0f;
    return sum;
}

icons::Bitmap draw(const char* path, std::uint32_t size) {
    return icons::rasterize_icon(icons::parse_icon_path(path), size);
}

struct FakePainter : icons::Painter {
    std::vector<std::uint32_t> uploads; // bitmap sizes
    struct Draw {
        icons::TextureId texture;
        icons::Rect where;
        icons::Colour colour;
    };
    std::vector<Draw> draws;
    icons::TextureId upload(const icons::Bitmap& b) override {
        uploads.push_back(b.size);
        return 1000 + uploads.size();
    }
    void draw(icons::TextureId t, icons::Rect r, icons::Colour c) override { draws.push_back({t, r, c}); }
};

} // namespace

TEST(IconPaths, Grammar) {
    // Repeats after M are lines; H and V keep the other coordinate.
    auto p = icons::parse_icon_path("M1 2 3 4 H7 V9");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_FALSE(p[0].closed);
    EXPECT_THAT(p[0].points, ElementsAre(1, 2, 3, 4, 7, 4, 7, 9));
    // "-" starts a number, a comma ends one; lower-case commands are skipped with their numbers.
    p = icons::parse_icon_path("M1-2,3-4 l5 5 5 5 L6 6");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_THAT(p[0].points, ElementsAre(1, -2, 3, -4, 6, 6));
    // Z closes without repeating the start and leaves the current point where it was; the
    // next line begins a fresh list without it.
    p = icons::parse_icon_path("M0 0 L10 0 L10 10 Z 4 4 L5 5 L6 6");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_TRUE(p[0].closed);
    EXPECT_THAT(p[0].points, ElementsAre(0, 0, 10, 0, 10, 10));
    EXPECT_THAT(p[1].points, ElementsAre(5, 5, 6, 6));
    // A missing or unreadable number is 0; a list of one point is dropped.
    p = icons::parse_icon_path("M1.5.5 2 L3");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_THAT(p[0].points, ElementsAre(0, 2, 3, 0));
    EXPECT_TRUE(icons::parse_icon_path("M5 5 M6 6").empty());
    EXPECT_TRUE(icons::parse_icon_path("").empty());
}

TEST(IconPaths, CurvesAndArcs) {
    // Always ten points per cubic.
    auto p = icons::parse_icon_path("M0 0 C0 10 10 10 10 0");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].points.size(), 2u * 11);
    EXPECT_EQ(p[0].points[20], 10.0f);
    // At most 32 points per full turn: a half circle has 16, a nearly full one 32.
    p = icons::parse_icon_path("M0 0 A5 5 0 0 1 10 0");
    EXPECT_EQ(p[0].points.size(), 2u * 17);
    p = icons::parse_icon_path("M6 12 A1.2 1.2 0 1 1 5.99 12 Z");
    EXPECT_EQ(p[0].points.size(), 2u * 33);
    EXPECT_TRUE(p[0].closed);
    // Radii too small for an arc give the end point.
    p = icons::parse_icon_path("M0 0 A0 5 0 0 1 10 0");
    EXPECT_THAT(p[0].points, ElementsAre(0, 0, 10, 0));
}

TEST(Icons, AllDrawingsParseInsideTheirBox) {
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < icons::ICON_COUNT; ++i) {
        const auto lines = icons::icon_lines(icon_at(i));
        ASSERT_TRUE(lines);
        EXPECT_FALSE(lines->empty()) << icons::icon_name(icon_at(i));
        for (const icons::Polyline& l : *lines)
            for (float v : l.points) {
                EXPECT_GE(v, 0.0f) << icons::icon_name(icon_at(i));
                EXPECT_LE(v, 24.0f) << icons::icon_name(icon_at(i));
            }
        names.insert(icons::icon_name(icon_at(i)));
    }
    EXPECT_EQ(names.size(), icons::ICON_COUNT);
    EXPECT_EQ(icons::icon_name(icons::Icon::Gamepad), "Gamepad");
    EXPECT_EQ(icons::path_string(icons::Icon::Plus), "M12 5 V19 M5 12 H19");
}

TEST(Icons, EveryIconPaintsAtTwoSizes) {
    for (std::size_t i = 0; i < icons::ICON_COUNT; ++i)
        for (std::uint32_t size : {24u, 48u}) {
            const auto b = icons::icon_bitmap(icon_at(i), size);
            ASSERT_EQ(b->size, size);
            ASSERT_EQ(b->rgba.size(), std::size_t{size} * size * 4);
            const std::size_t n = inked(*b);
            // Neither blank nor a solid box: line art covers a modest share of the square.
            EXPECT_GT(n, size * 2) << icons::icon_name(icon_at(i)) << " " << size;
            EXPECT_LT(n, size * size * 6 / 10) << icons::icon_name(icon_at(i)) << " " << size;
            for (std::size_t k = 0; k < b->rgba.size(); k += 4)
                ASSERT_EQ(b->rgba[k] & b->rgba[k + 1] & b->rgba[k + 2], 255);
        }
}

TEST(Icons, CachedOncePerIconAndSize) {
    EXPECT_EQ(icons::icon_lines(icons::Icon::Eye), icons::icon_lines(icons::Icon::Eye));
    const auto a = icons::icon_bitmap(icons::Icon::Eye, 30);
    EXPECT_EQ(a, icons::icon_bitmap(icons::Icon::Eye, 30));
    EXPECT_NE(a, icons::icon_bitmap(icons::Icon::Eye, 31));
    // Many threads asking at once all get the one bitmap.
    std::vector<std::shared_ptr<const icons::Bitmap>> got(8);
    std::vector<std::thread> threads;
    for (auto& g : got)
        threads.emplace_back([&g] { g = icons::icon_bitmap(icons::Icon::Sun, 37); });
    for (auto& t : threads)
        t.join();
    for (const auto& g : got)
        EXPECT_EQ(g, got[0]);
}

TEST(Icons, LineWidthFollowsTheSquare) {
    // 24 points: scale 1, width 1.9 (0.09 × 24 = 2.16, clamped); 10 points: width 1.2.
    EXPECT_NEAR(column_sum(draw("M2 12 H22", 24), 12), 1.9f, 0.02f);
    EXPECT_NEAR(column_sum(draw("M2 12 H22", 10), 5), 1.2f, 0.02f);
    EXPECT_NEAR(column_sum(draw("M2 12 H22", 16), 8), 1.44f, 0.02f);
    // Points that coincide after scaling add nothing; a line of one point is a dot.
    EXPECT_EQ(draw("M5 5 L5 5 L5.001 5 L10 5", 24).rgba, draw("M5 5 L10 5", 24).rgba);
    const auto dot = draw("M15.5 10 H15.51", 24);
    EXPECT_GT(inked(dot), 0u);
    EXPECT_LE(inked(dot), 9u);
    EXPECT_GT(alpha(dot, 15, 9), 200);
    // Closing with Z adds the segment back to the first point.
    EXPECT_EQ(alpha(draw("M4 4 H20 V20", 24), 12, 12), 0);
    EXPECT_EQ(alpha(draw("M4 4 H20 V20 Z", 24), 12, 12), 255);
}

TEST(Icons, PaintUploadsOncePerSizeAndDrawsInTheSquare) {
    FakePainter painter;
    const icons::Colour red = 0xff0000ffu, green = 0x8000ff00u;
    icons::paint_icon(painter, {100, 200, 124, 224}, icons::Icon::Trash, red);
    icons::paint_icon(painter, {0, 0, 24, 24}, icons::Icon::Trash, green);
    icons::paint_icon(painter, {10, 20, 20, 60}, icons::Icon::Trash, red); // 10 × 40
    icons::paint_icon(painter, {10, 20, 20, 60}, icons::Icon::Trash, green);
    EXPECT_THAT(painter.uploads, ElementsAre(24u, 10u));
    ASSERT_EQ(painter.draws.size(), 4u);
    EXPECT_EQ(painter.draws[0].texture, painter.draws[1].texture);
    EXPECT_EQ(painter.draws[2].texture, painter.draws[3].texture);
    EXPECT_NE(painter.draws[0].texture, painter.draws[2].texture);
    EXPECT_EQ(painter.draws[0].colour, red);
    EXPECT_EQ(painter.draws[1].colour, green);
    const icons::Rect r = painter.draws[2].where; // the centred 10 × 10 square
    EXPECT_EQ(r.x0, 10.0f);
    EXPECT_EQ(r.x1, 20.0f);
    EXPECT_EQ(r.y0, 35.0f);
    EXPECT_EQ(r.y1, 45.0f);
    EXPECT_EQ(painter.draws[0].where.x0, 100.0f);
    EXPECT_EQ(painter.draws[0].where.y1, 224.0f);

    // An empty rectangle draws nothing.
    icons::paint_icon(painter, {5, 5, 5, 30}, icons::Icon::Trash, red);
    icons::paint_icon(painter, {5, 5, 4, 30}, icons::Icon::Trash, red);
    EXPECT_EQ(painter.draws.size(), 4u);
}

// Our rasteriser against an independent one: librsvg draws the same path as an SVG with
// round caps and joins at the same line width, both black on white.
TEST(Icons, MatchAnIndependentRenderer) {
    TempDir dir;
    for (std::size_t i = 0; i < icons::ICON_COUNT; ++i)
        for (std::uint32_t size : {24u, 48u}) {
            const icons::Icon icon = icon_at(i);
            const std::string base = std::string(icons::icon_name(icon)) + "_" + std::to_string(size);
            const auto b = icons::icon_bitmap(icon, size);
            std::string pgm = "P5\n" + std::to_string(size) + " " + std::to_string(size) + "\n255\n";
            for (std::size_t k = 3; k < b->rgba.size(); k += 4)
                pgm.push_back(static_cast<char>(255 - b->rgba[k]));
            const auto ours = dir.write(base + ".pgm", pgm);

            const float line =
                std::clamp(0.09f * static_cast<float>(size), 1.2f, 1.9f) * 24.0f / static_cast<float>(size);
            std::ostringstream svg;
            svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << size << "\" height=\"" << size
                << "\" viewBox=\"0 0 24 24\"><path d=\"" << icons::path_string(icon)
                << "\" fill=\"none\" stroke=\"black\" stroke-width=\"" << line
                << "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/></svg>";
            const auto theirs = dir.file(base + ".png");
            ASSERT_EQ(run_tool("/usr/bin/rsvg-convert", {"-b", "white", "-o", theirs.string(),
                                                         dir.write(base + ".svg", svg.str()).string()})
                          .exit_code,
                      0);
            // compare exits with 0 (alike) or 1 (different) and prints the count on its error
            // output; 2 is an error.
            const ToolRun cmp = run_tool("/usr/bin/compare", {"-metric", "AE", "-fuzz", "10%", ours.string(),
                                                              theirs.string(), "null:"});
            ASSERT_TRUE(cmp.exit_code == 0 || cmp.exit_code == 1) << cmp.err;
            ASSERT_FALSE(cmp.err.empty() || !std::isdigit(static_cast<unsigned char>(cmp.err[0]))) << cmp.err;
            const double differing = std::strtod(cmp.err.c_str(), nullptr);
            EXPECT_LE(differing / (size * size), 0.02) << base << ": " << cmp.err;
        }
}
