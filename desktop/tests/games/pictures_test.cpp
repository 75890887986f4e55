// The picture catalogue and the copy games' logic: reading pictures, painting them, the pick
// of a picture and the likeness score.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "lesson.h"
#include "logic.h"
#include "pictures.h"

using pictures::Picture;
using pictures::Point;
using Json = nlohmann::json;

namespace {

// Packs the R, G, B, A bytes into 0xAARRGGBB, the layout of a fill's c and of LINE_COLOUR, so a
// pixel can be compared with either directly. Nothing checks the range: x must be below w and y
// below the height.
std::uint32_t rgba_pixel(const std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
    return (std::uint32_t{rgba[i + 3]} << 24) | (std::uint32_t{rgba[i]} << 16) | (std::uint32_t{rgba[i + 1]} << 8) |
           rgba[i + 2];
}

// A square with one line across its middle and a red fill over all of it.
Picture crossed_square(std::uint64_t a) {
    // With bounds at side 100 and fraction 1, the 800 units from 100 to 900 scale by 0.125, so
    // (500, 500) lands on pixel (50, 50), on the line. Pixel (50, 20) lies inside the fill but
    // well off the line.
    Picture p;
    p.t = "vierkant";
    p.lines = {{{100, 500}, {900, 500}}};
    // The argument a says how many lines are painted before this fill: 0 puts it under the line,
    // and a number past the line count puts it on top.
    p.fills = {{{{100, 100}, {900, 100}, {900, 900}, {100, 900}}, a, 0xFFFF0000}};
    return p;
}

// Keeps every fourth byte, so the result holds one value per pixel in row order, which is the form
// likeness_score reads.
std::vector<std::uint8_t> alpha_of(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> a(rgba.size() / 4);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = rgba[i * 4 + 3];
    return a;
}

// The picture's lines alone, traced on a transparent canvas: the box of side `side` at (x, y).
std::vector<std::uint8_t> trace(const Picture& p, std::uint32_t w, std::uint32_t h, float side, float x, float y,
                                float width) {
    Picture lines = p;
    // The fills go before bounds is called, so the box is fitted to the lines alone and no fill
    // can leave alpha in the trace.
    lines.fills.clear();
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 0);
    pictures::Fit fit = pictures::bounds(lines, side, 1.0f);
    // bounds centres the lines in a square at the origin; adding x and y afterwards moves that
    // square without changing its scale.
    fit.dx += x, fit.dy += y;
    pictures::rasterize(rgba, w, h, lines, fit, width, true);
    return alpha_of(rgba);
}

} // namespace

TEST(Pictures, TheCatalogueHoldsItsPicturesByLevel) {
    const auto& all = pictures::all();
    ASSERT_EQ(all.size(), 41u);
    std::size_t levels[3] = {};
    std::set<std::string> titles;
    std::size_t fills = 0;
    for (const Picture& p : all) {
        // This must stop the test rather than just report, because lv indexes the three-element
        // array on the next line.
        ASSERT_LE(p.lv, 2) << p.t;
        ++levels[p.lv];
        titles.insert(p.t);
        EXPECT_GE(p.lines.size(), 4u) << p.t;
        EXPECT_LE(p.lines.size(), 32u) << p.t;
        EXPECT_GE(p.fills.size(), 2u) << p.t;
        EXPECT_LE(p.fills.size(), 21u) << p.t;
        fills += p.fills.size();
        std::uint64_t last = 0;
        for (const auto& f : p.fills) {
            // Fills are stored in painting order, so a may repeat but not fall. The sun's 8, 9,
            // 10, 12, 12 with 12 lines means that its last two fills come after every line.
            EXPECT_GE(f.a, last) << p.t;
            EXPECT_LE(f.a, p.lines.size()) << p.t;
            // The top byte is alpha, so every catalogue colour has to be fully opaque.
            EXPECT_EQ(f.c >> 24, 0xFFu) << p.t;
            last = f.a;
        }
    }
    // The set drops duplicates, so a size equal to the catalogue's proves that titles are unique
    // and that find has one possible answer.
    EXPECT_EQ(titles.size(), 41u);
    EXPECT_EQ(fills, 377u) << "every coloured area of the pictures";
    EXPECT_EQ(levels[0], 14u);
    EXPECT_EQ(levels[1], 14u);
    EXPECT_EQ(levels[2], 13u);
    const auto sun = pictures::find("blije zon");
    ASSERT_TRUE(sun);
    EXPECT_EQ(sun->lv, 0);
    ASSERT_EQ(sun->lines.size(), 12u);
    std::vector<std::uint64_t> a;
    for (const auto& f : sun->fills) a.push_back(f.a);
    EXPECT_EQ(a, (std::vector<std::uint64_t>{8, 9, 10, 12, 12}));
    EXPECT_EQ(sun->fills[0].c, 0xFFFFD45Cu);
    // The lookup is case-sensitive: a capital B is enough to miss.
    EXPECT_FALSE(pictures::find("Blije zon"));
    EXPECT_TRUE(pictures::find("pinguïn"));
    // The document is one line of JSON ending in a newline.
    EXPECT_TRUE(pictures::document_text().ends_with("}\n"));
}

// Integers are narrowed to the field's width, while fractions and strings count as missing. For c,
// -13949406 keeps its low 32 bits, 0xFF2B2622. For lv, 258 keeps its low 8 bits, 2, but a negative
// value gives the default 1.
TEST(Pictures, IllTypedKeysTakeTheirDefaults) {
    struct Case {
        const char* json;
        std::uint8_t lv;
        std::uint32_t c;
    } cases[] = {
        {R"({"t":"a","fills":[{"c":-13949406}]})", 1, 0xFF2B2622},
        {R"({"lv":2.5,"fills":[{"c":4294967295}]})", 1, 0xFFFFFFFF},
        {R"({"lv":-1,"fills":[{"c":-1}]})", 1, 0xFFFFFFFF},
        {R"({"lv":258,"fills":[{"c":1.5}]})", 2, 0},
        {R"({"lv":"2","fills":[{"c":"red"}]})", 1, 0},
    };
    for (const Case& c : cases) {
        const Picture p = pictures::parse_picture(Json::parse(c.json));
        EXPECT_EQ(p.lv, c.lv) << c.json;
        ASSERT_EQ(p.fills.size(), 1u) << c.json;
        EXPECT_EQ(p.fills[0].c, c.c) << c.json;
        EXPECT_EQ(p.fills[0].a, 0u);
    }
    // Bad parts are replaced without shifting their neighbours. The unpaired 30 is dropped, the 5
    // becomes an empty line so that later lines keep their index (which a fill's a counts on), and
    // "x" reads as 0.
    const Picture p = pictures::parse_picture(Json::parse(R"({"t":7,"lines":[[10,20,30],5,[1,"x",3,4]],"fills":3})"));
    EXPECT_EQ(p.t, "");
    ASSERT_EQ(p.lines.size(), 3u);
    EXPECT_EQ(p.lines[0], (std::vector<Point>{{10, 20}}));
    EXPECT_TRUE(p.lines[1].empty());
    EXPECT_EQ(p.lines[2], (std::vector<Point>{{1, 0}, {3, 4}}));
    EXPECT_TRUE(p.fills.empty());
    // Text that does not parse, or a "pictures" value that is not an array, gives an empty list;
    // an escaping exception would fail the test.
    EXPECT_TRUE(pictures::parse_document("{nicht json").empty());
    EXPECT_TRUE(pictures::parse_document(R"({"pictures":{}})").empty());
}

TEST(Pictures, FillsAndLinesArePaintedInTheirOrder) {
    constexpr std::uint32_t S = 100;
    auto paint = [](const Picture& p, bool lines) {
        // Every byte at 255 makes an opaque white canvas, so anything painted shows up as a
        // difference.
        std::vector<std::uint8_t> rgba(S * S * 4, 255);
        pictures::rasterize(rgba, S, S, p, pictures::bounds(p, S, 1.0f), 4.0f, lines);
        return rgba;
    };
    // "a" 0: the fill goes first, the line lies on top of it.
    auto under = paint(crossed_square(0), true);
    EXPECT_EQ(rgba_pixel(under, S, 50, 50), pictures::LINE_COLOUR);
    EXPECT_EQ(rgba_pixel(under, S, 50, 20), 0xFFFF0000u);
    // "a" beyond the lines: the fill covers the line.
    auto over = paint(crossed_square(5), true);
    EXPECT_EQ(rgba_pixel(over, S, 50, 50), 0xFFFF0000u);
    // Without lines only the fill.
    EXPECT_EQ(rgba_pixel(paint(crossed_square(0), false), S, 50, 50), 0xFFFF0000u);
    // A polygon of two points, a line of one point and an empty picture paint nothing.
    Picture thin;
    thin.lines = {{{10, 10}}, {{100, 100}, {900, 900}}};
    thin.fills = {{{{100, 100}, {900, 900}}, 0, 0xFFFF0000}};
    // Dropping the second line leaves only the single-point line beside the two-point fill.
    thin.lines.erase(thin.lines.begin() + 1);
    const std::vector<std::uint8_t> white(S * S * 4, 255);
    EXPECT_EQ(paint(thin, true), white);
    EXPECT_EQ(paint(Picture{}, true), white);
    // The example rendering: 640 px on white, the picture centred within the margin.
    const auto sun = pictures::render_on_white(*pictures::find("blije zon"), 640);
    ASSERT_EQ(sun.size(), 640u * 640u * 4u);
    EXPECT_EQ(rgba_pixel(sun, 640, 2, 2), 0xFFFFFFFFu);
    // The mask removes alpha, leaving the colour of the sun's first fill, 0xFFFFD45C.
    EXPECT_EQ(rgba_pixel(sun, 640, 320, 300) & 0xFFFFFF, 0xFFD45Cu) << "the sun's face";
}

// The lines span 400 by 200 units, so the width sets the scale: 640 * 0.86 / 400 = 1.376. The left
// edge x = 200 lands at 320 - 275.2 = 44.8, and the middle height y = 400 at 320.
TEST(Pictures, BoundsCentreTheLongerSideAtTheFraction) {
    Picture p;
    p.lines = {{{200, 300}, {600, 300}}, {{200, 500}}};
    const pictures::Fit f = pictures::bounds(p, 640.0f, 0.86f);
    EXPECT_FLOAT_EQ(f.scale, 640.0f * 0.86f / 400.0f);
    EXPECT_NEAR(200 * f.scale + f.dx, 320.0f - 0.43f * 640.0f, 1e-3);
    EXPECT_NEAR(400 * f.scale + f.dy, 320.0f, 1e-3);
}

TEST(CopyPictures, LessonPicturesFollowTheCatalogue) {
    const auto list = logic::copy_pictures();
    // The loops below index the first 41 entries, and the strict comparison also requires at least
    // one lesson picture after them.
    ASSERT_GT(list.size(), 41u);
    for (std::size_t i = 0; i < 41; ++i) EXPECT_EQ(list[i], pictures::all()[i]);
    std::set<std::string> titles;
    for (std::size_t i = 41; i < list.size(); ++i) {
        EXPECT_EQ(list[i].lv, 2) << list[i].t;
        EXPECT_TRUE(list[i].fills.empty());
        EXPECT_FALSE(list[i].t.starts_with("Illusie: ")) << list[i].t;
        // Lesson titles must not clash with catalogue titles; the pick test relies on this when it
        // uses find to tell the two groups apart.
        EXPECT_FALSE(pictures::find(list[i].t)) << list[i].t;
        titles.insert(list[i].t);
    }
    // Set once a lesson with the prefix is seen, so the check inside the loop cannot pass merely
    // because no lesson matched.
    bool illusion = false;
    for (const auto& l : lesson::all_lessons())
        if (l.title.starts_with("Illusie: ")) {
            illusion = true;
            // The prefix "Illusie: " is 9 characters long, and the copy picture carries the title
            // without it.
            EXPECT_TRUE(titles.contains(std::string(l.title.substr(9)))) << l.title;
        }
    EXPECT_TRUE(illusion);
}

TEST(CopyPictures, ThePickRunsThroughALevelBeforeRepeating) {
    struct Level {
        std::uint64_t level, fallback;
        std::uint32_t wanted;
    } levels[] = {{3, 1, 1}, {3, 5, 2}, {1, 0, 1}, {7, 0, 2}, {3, 0, 0}};
    for (const Level& l : levels) EXPECT_EQ(logic::picture_level(l.level, l.fallback), l.wanted);

    const auto list = logic::copy_pictures();
    logic::Xorwow g = logic::Xorwow::from_seed(3);
    std::vector<std::string> used;
    EXPECT_EQ(logic::pick_copy_picture(list, 3, 1, g, used).lv, 1);
    // Level 2: the 13 catalogue pictures first, then the lesson pictures, then repeats.
    std::size_t lesson_pictures = 0;
    for (std::size_t i = 41; i < list.size(); ++i) lesson_pictures += list[i].lv == 2;
    for (std::size_t i = 0; i < 13 + lesson_pictures; ++i) {
        const Picture p = logic::pick_copy_picture(list, 7, 0, g, used);
        EXPECT_EQ(p.lv, 2);
        // Level 2 has 13 catalogue pictures, so find must succeed for picks 0 to 12 and fail from
        // pick 13 on.
        EXPECT_EQ(pictures::find(p.t).has_value(), i < 13) << i << " " << p.t;
        EXPECT_EQ(std::ranges::count(used, p.t), 0) << p.t;
        // The caller records the pick. The count of 0 just above also shows that pick_copy_picture
        // does not add to the list itself.
        used.push_back(p.t);
    }
    // Every level 2 picture is now in the used list, so the pick has to fall back to a repeat and
    // still stay within the level.
    EXPECT_EQ(logic::pick_copy_picture(list, 2, 0, g, used).lv, 2);

    // The round's pick never repeats the previous picture while another exists.
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        logic::Xorwow h = logic::Xorwow::from_seed(seed);
        const std::string before[] = {"ballon"};
        EXPECT_NE(logic::pick_picture(list, h, before).t, "ballon");
    }
    // With a single picture that is already used, the pick must return it rather than nothing.
    const Picture only[] = {list[0]};
    const std::string all_used[] = {list[0].t};
    EXPECT_EQ(logic::pick_picture(only, g, all_used).t, list[0].t);
}

TEST(Likeness, AnExactTraceScoresTenAtAnySizeOrPlace) {
    // Each box lies wholly inside its canvas, so no stroke is cut off: the second row reaches 2900
    // + 900 = 3800 of 4000 across and 1800 + 900 = 2700 of 3000 down.
    struct Case {
        const char* title;
        std::uint32_t w, h;
        float side, x, y, width;
    } cases[] = {
        {"blije zon", 800, 600, 500, 40, 60, 6},    {"blije zon", 4000, 3000, 900, 2900, 1800, 12},
        {"poes", 1600, 1000, 300, 1200, 20, 4},     {"draakje", 300, 300, 290, 5, 5, 3},
        {"fiets", 2560, 1600, 1500, 300, 50, 14},   {"huisje", 640, 640, 200, 400, 400, 3},
    };
    for (const Case& c : cases) {
        const Picture p = *pictures::find(c.title);
        const auto alpha = trace(p, c.w, c.h, c.side, c.x, c.y, c.width);
        EXPECT_EQ(logic::likeness_score(p.lines, alpha, c.w, c.h, 160), 10) << c.title << " " << c.w << "x" << c.h;
    }
}

// Every picture of the catalogue, traced by a steady hand (each line a little off, as a hand
// that follows the card), scores well, and better than any other picture traced instead.
TEST(Likeness, EveryPictureTracedByHandScoresWellAndAnotherPictureLess) {
    constexpr std::uint32_t W = 1600, H = 1000;
    const auto by_hand = [](Picture p, int seed) {
        for (std::size_t i = 0; i < p.lines.size(); ++i) {
            const float dx = static_cast<float>((static_cast<int>(i) * 7 + seed) % 5 - 2) * 6.0f;
            const float dy = static_cast<float>((static_cast<int>(i) * 3 + seed) % 5 - 2) * 6.0f;
            for (Point& q : p.lines[i]) q.x += dx, q.y += dy;
        }
        return p;
    };
    std::string scores;
    for (const Picture& p : pictures::all()) {
        const auto alpha = trace(by_hand(p, 1), W, H, 700, 500, 150, 8);
        const std::int32_t own = logic::likeness_score(p.lines, alpha, W, H, 160);
        EXPECT_GE(own, 7) << p.t;
        // Traced the next picture of the list instead.
        const Picture& other = pictures::all()[(&p - pictures::all().data() + 1) % pictures::all().size()];
        // The other picture is traced into the same box, but the score below still compares it
        // with p's lines.
        const auto wrong = trace(by_hand(other, 2), W, H, 700, 500, 150, 8);
        const std::int32_t unlike = logic::likeness_score(p.lines, wrong, W, H, 160);
        EXPECT_LT(unlike, own) << p.t << " against " << other.t;
        scores += p.t + " " + std::to_string(own) + "/" + std::to_string(unlike) + "  ";
    }
    // Puts the own/other score pairs in the test report, where a narrowing gap shows before a
    // check fails.
    RecordProperty("scores", scores);
}

TEST(Likeness, EmptyFaintAndUnlikeDrawingsScoreLow) {
    const Picture sun = *pictures::find("blije zon");
    constexpr std::uint32_t W = 400, H = 300;
    std::vector<std::uint8_t> alpha(W * H, 0);
    EXPECT_EQ(logic::likeness_score(sun.lines, alpha, W, H, 160), 0);
    // Faint strokes (alpha 60 and below) are not drawn.
    std::vector<std::uint8_t> faint = trace(sun, W, H, 250, 20, 20, 5);
    for (auto& a : faint) a = std::min<std::uint8_t>(a, 60);
    EXPECT_EQ(logic::likeness_score(sun.lines, faint, W, H, 160), 0);
    // A canvas of zero width scores 0, even though the alpha buffer is not empty.
    EXPECT_EQ(logic::likeness_score(sun.lines, alpha, 0, H, 160), 0);
    // One stroke across the box is far from the sun.
    std::vector<std::uint8_t> stroke(W * H, 0);
    for (std::uint32_t i = 0; i < 250; ++i)
        for (std::uint32_t t = 0; t < 5; ++t) stroke[(20 + i) * W + 20 + i + t] = 255;
    EXPECT_LT(logic::likeness_score(sun.lines, stroke, W, H, 160), 5);
    // A horizontal-line picture: a horizontal stroke of any length anywhere matches it.
    const std::vector<std::vector<Point>> flat = {{{200, 500}, {800, 500}}};
    std::vector<std::uint8_t> line(W * H, 0);
    for (std::uint32_t y = 200; y < 204; ++y)
        for (std::uint32_t x = 30; x < 130; ++x) line[y * W + x] = 255;
    EXPECT_EQ(logic::likeness_score(flat, line, W, H, 160), 10);
}
