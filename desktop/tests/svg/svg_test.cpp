#include "svg.h"

#include "coloring.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <future>
#include <limits>
#include <string>
#include <thread>

using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::Pointwise;

namespace {

std::string svg_text(const std::string& body, const std::string& root = "viewBox=\"0 0 100 100\"") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + root + ">" + body + "</svg>";
}

svg::SvgDoc parse(const std::string& text) {
    auto d = svg::parse_svg(text);
    EXPECT_TRUE(d.has_value()) << text;
    return d ? *d : svg::SvgDoc{};
}

std::size_t points(const svg::Subpath& s) {
    return s.points.size() / 2;
}

} // namespace

// ---- numbers

TEST(Numbers, ScanFollowsTheGrammar) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"1.5.5", 3}, {".5", 2}, {"-.5x", 3}, {"5.", 2},   {"+7", 2},      {"+", 0},     {".", 0},
        {"-", 0},     {"-.", 0}, {"1e5", 3},  {"1e", 1},   {"1e+", 1},     {"1E-2,", 4}, {"e5", 0},
        {"10-5", 2},  {"", 0},   {"0012", 4}, {"3.e2", 4}, {"-0.5e-3", 7},
    };
    for (const auto& [text, len] : cases)
        EXPECT_EQ(svg::scan_number(text), len) << text;
}

TEST(Numbers, ListsSplitAtAnythingElse) {
    EXPECT_THAT(svg::parse_numbers("1.5.5"), ElementsAre(1.5f, 0.5f));
    EXPECT_THAT(svg::parse_numbers("-1-2"), ElementsAre(-1.0f, -2.0f));
    EXPECT_THAT(svg::parse_numbers("10,20 30-5"), ElementsAre(10.0f, 20.0f, 30.0f, -5.0f));
    EXPECT_THAT(svg::parse_numbers("2px"), ElementsAre(2.0f));
    EXPECT_THAT(svg::parse_numbers("50%"), ElementsAre(50.0f));
    EXPECT_THAT(svg::parse_numbers("1e2 2.5E-1 1e+1"), ElementsAre(100.0f, 0.25f, 10.0f));
    EXPECT_THAT(svg::parse_numbers("0.1"), ElementsAre(0.1f)); // the nearest float
    EXPECT_TRUE(svg::parse_numbers("abc, . - e").empty());
    // Beyond the float range: infinity and zero, never a failure.
    const auto big = svg::parse_numbers("1e39 -1e400 1e-50 -1e-999");
    ASSERT_EQ(big.size(), 4u);
    EXPECT_EQ(big[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(big[1], -std::numeric_limits<float>::infinity());
    EXPECT_EQ(big[2], 0.0f);
    EXPECT_EQ(big[3], 0.0f);
}

// ---- path data

TEST(PathData, CommandsRepeatsAndClosing) {
    auto p = svg::parse_path_data("M10 10 20 20 30 10");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_FALSE(p[0].closed);
    EXPECT_THAT(p[0].points, ElementsAre(10, 10, 20, 20, 30, 10));

    p = svg::parse_path_data("M0 0L10 0L10 10Z");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_TRUE(p[0].closed);
    EXPECT_THAT(p[0].points, ElementsAre(0, 0, 10, 0, 10, 10, 0, 0));

    // The line after Z starts again at the subpath's start.
    p = svg::parse_path_data("M0 0 L10 0 Z L5 5");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_THAT(p[0].points, ElementsAre(0, 0, 10, 0, 0, 0));
    EXPECT_TRUE(p[0].closed);
    EXPECT_THAT(p[1].points, ElementsAre(0, 0, 5, 5));
    EXPECT_FALSE(p[1].closed);

    EXPECT_TRUE(svg::parse_path_data("M5 5").empty());
    p = svg::parse_path_data("M5 5 Z");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_THAT(p[0].points, ElementsAre(5, 5, 5, 5));

    // Numbers after Z are skipped up to the next command.
    p = svg::parse_path_data("M0 0 L1 0 Z 7 8 9 L2 2");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_THAT(p[1].points, ElementsAre(0, 0, 2, 2));

    // Without M a line starts at the origin.
    p = svg::parse_path_data("L3 4");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_THAT(p[0].points, ElementsAre(0, 0, 3, 4));
}

TEST(PathData, RelativeCommands) {
    auto p = svg::parse_path_data("m10 10 5 0 h5 v5 l-10 0 z m1 1 l1 0");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_THAT(p[0].points, ElementsAre(10, 10, 15, 10, 20, 10, 20, 15, 10, 15, 10, 10));
    // After z the current point is the start (10, 10), so m1 1 goes to (11, 11).
    EXPECT_THAT(p[1].points, ElementsAre(11, 11, 12, 11));
    // Relative curves add the current point to every pair; relative arcs only to the end.
    EXPECT_THAT(svg::parse_path_data("M5 5 c0 0 0 0 10 0")[0].points.back(), FloatEq(5.0f));
    const auto a = svg::parse_path_data("M5 5 a5 5 0 0 1 10 0")[0].points;
    EXPECT_FLOAT_EQ(a[a.size() - 2], 15.0f);
    EXPECT_FLOAT_EQ(a[a.size() - 1], 5.0f);
}

TEST(PathData, MalformedCommandsAreAbandonedOrSkipped) {
    EXPECT_TRUE(svg::parse_path_data("M0 0 L10").empty());
    auto p = svg::parse_path_data("M0 0 L10 L20 20");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_THAT(p[0].points, ElementsAre(0, 0, 20, 20));
    p = svg::parse_path_data("10 20 M1 1 L2 2");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_THAT(p[0].points, ElementsAre(1, 1, 2, 2));
    // In "1e" the letter is no exponent, and other letters are skipped.
    p = svg::parse_path_data("M1e2 0 L1e 0");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_THAT(p[0].points, ElementsAre(100, 0, 1, 0));
    p = svg::parse_path_data("M 0,0 X L 1.5.5 #");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_THAT(p[0].points, ElementsAre(0, 0, 1.5f, 0.5f));
    for (const char* junk : {"", "   ", "Z", "zzzz", "M", "C1 2 3", "A1 1 0 0 1", "hello world", "-.-.-"})
        EXPECT_TRUE(svg::parse_path_data(junk).empty()) << junk;
}

TEST(PathData, StopsAfterTheStepLimit) {
    std::string d = "M0 0";
    for (int i = 0; i < 300'000; ++i)
        d += " L1 1";
    const auto p = svg::parse_path_data(d);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(points(p[0]), svg::PATH_STEP_LIMIT); // the M and 199 999 lines

    // Command letters alone, or numbers without any command, come to an end as quickly.
    EXPECT_TRUE(svg::parse_path_data(std::string(1'000'000, 'L')).empty());
    EXPECT_TRUE(svg::parse_path_data(std::string(1'000'000, 'Z')).empty());
    std::string numbers;
    for (int i = 0; i < 300'000; ++i)
        numbers += "1 ";
    EXPECT_TRUE(svg::parse_path_data(numbers).empty());
}

TEST(PathData, CurvesFlattenToTheirPointCounts) {
    struct Case {
        const char* d;
        std::size_t points; // including the start point
    };
    const Case cases[] = {
        {"M0 0 C0 0 0 0 0 0", 1 + 4},          // lower clamp
        {"M0 0 C10 0 10 10 0 10", 1 + 8},      // ceil(30 / 4)
        {"M0 0 C100 0 100 100 0 100", 1 + 64}, // upper clamp
        {"M0 0 Q0 0 0 0", 1 + 4},
        {"M0 0 Q10 0 10 12", 1 + 6},            // ceil(22 / 4)
        {"M0 0 Q500 0 500 500", 1 + 48},        // upper clamp
        {"M0 0 A10 10 0 0 1 20 0", 1 + 8},      // ceil(10 π / 4)
        {"M0 0 A1 1 0 0 1 2 0", 1 + 6},         // lower clamp
        {"M0 0 A500 500 0 0 1 1000 0", 1 + 96}, // upper clamp
        {"M0 0 A0 5 0 0 1 20 0", 2},            // a flat arc is a line
        {"M3 3 A5 5 0 0 1 3 3", 2},             // onto its own start point
    };
    for (const Case& c : cases) {
        const auto p = svg::parse_path_data(c.d);
        ASSERT_EQ(p.size(), 1u) << c.d;
        EXPECT_EQ(points(p[0]), c.points) << c.d;
    }
    // Every point of the degenerate cubic lies at the origin.
    const auto flat = svg::parse_path_data("M0 0 C0 0 0 0 0 0");
    for (float v : flat[0].points)
        EXPECT_EQ(v, 0.0f);
}

TEST(PathData, HalfCircleArcBulgesUpward) {
    const auto p = svg::parse_path_data("M0 0 A10 10 0 0 1 20 0")[0].points;
    ASSERT_EQ(p.size(), 18u);
    EXPECT_EQ(p[16], 20.0f);
    EXPECT_EQ(p[17], 0.0f);
    for (std::size_t i = 2; i + 2 < p.size(); i += 2) {
        EXPECT_LT(p[i + 1], 0.0f);
        EXPECT_NEAR(std::hypot(p[i] - 10, p[i + 1]), 10.0f, 1e-4f); // on the circle about (10, 0)
    }
    // The other sweep bulges the other way; radii too small are scaled up to reach.
    EXPECT_GT(svg::parse_path_data("M0 0 A10 10 0 0 0 20 0")[0].points[9], 0.0f);
    const auto scaled = svg::parse_path_data("M0 0 A1 1 0 0 1 20 0")[0].points;
    EXPECT_NEAR(scaled[9], -10.0f, 0.5f);
}

// A flag is one digit and may touch the next number: every way of writing the disc of radius 7
// about (8, 8) inks the same share of the page, and that share is the disc's.
TEST(PathData, ArcFlagsAreOneDigitEach) {
    const auto inked = [](const std::string& d) {
        const auto doc = parse(svg_text("<path d=\"" + d + "\"/>", "viewBox=\"0 0 16 16\""));
        const auto px = svg::render_line_art(doc, 200, 200);
        double alpha = 0;
        for (std::size_t i = 3; i < px.size(); i += 4)
            alpha += px[i] / 255.0;
        return alpha / (200.0 * 200.0);
    };
    // The view box fills 94 % of the picture: 16 units are 188 pixels. Each half circle is
    // flattened to six segments, so the disc is a regular 12-gon, of area 3 r².
    const double disc = 3 * std::pow(7 * 188.0 / 16, 2) / (200.0 * 200.0);
    const double spaced = inked("M8 1 a7 7 0 1 0 0 14 A7 7 0 0 0 8 1 z");
    EXPECT_NEAR(spaced, disc, 0.01);
    for (const char* d : {
             "M8 1a7 7 0 100 14A7 7 0 008 1z",
             "M8 1a7,7,0,1,0,0,14A7,7,0,0,0,8,1z",
             "M8 1a7 7 0 1 00 14A7 7 0 0 08 1z",
             "M8 1a7 7 0 10 0 14A7 7 0 00 8 1z",
             "M8 1a7 7 0 1,0-0 14a7 7 0 1 0 0-14z",
             "M8 1a7 7 0 1 0.0 14A7 7 0 0 0 8 1z",
         })
        EXPECT_NEAR(inked(d), spaced, 0.002) << d;
}

TEST(PathData, SmoothCurvesReflectTheLastControlPoint) {
    const auto same = [](const char* a, const char* b) {
        const auto pa = svg::parse_path_data(a), pb = svg::parse_path_data(b);
        ASSERT_EQ(pa.size(), 1u) << a;
        ASSERT_EQ(pb.size(), 1u) << b;
        EXPECT_THAT(pa[0].points, Pointwise(FloatEq(), pb[0].points)) << a;
    };
    same("M0 0 C0 10 10 10 10 0 S20 -10 20 0", "M0 0 C0 10 10 10 10 0 C10 -10 20 -10 20 0");
    same("M0 0 C0 10 10 10 10 0 s10 -10 10 0", "M0 0 C0 10 10 10 10 0 C10 -10 20 -10 20 0");
    same("M0 0 L10 0 S20 10 20 0", "M0 0 L10 0 C10 0 20 10 20 0");
    same("M0 0 Q5 10 10 0 T20 0", "M0 0 Q5 10 10 0 Q15 -10 20 0");
    same("M0 0 L10 0 T20 0", "M0 0 L10 0 Q10 0 20 0");
    // A cubic's control point is not a quadratic one.
    same("M0 0 C0 10 10 10 10 0 T20 0", "M0 0 C0 10 10 10 10 0 Q10 0 20 0");
}

// ---- the document reader

TEST(Reader, NoDocument) {
    for (const char* text :
         {"", "just text", "<html><body></body></html>", "<svg", "<!-- <svg/> -->", "<svg>", "</svg>"})
        EXPECT_FALSE(svg::parse_svg(text).has_value()) << text;
}

TEST(Reader, ViewBox) {
    auto d = parse("<svg viewBox=\"0 0 100 100\"/>");
    EXPECT_TRUE(d.shapes.empty());
    EXPECT_EQ(d.view_box.width, 100.0f);
    // Element names are lower-cased, attribute names are not.
    d = parse("<SVG viewBox='1 2 30 40'></SVG>");
    EXPECT_EQ(d.view_box.x, 1.0f);
    EXPECT_EQ(d.view_box.height, 40.0f);
    EXPECT_FALSE(svg::parse_svg("<svg VIEWBOX=\"0 0 10 10\"/>").has_value());
    // Units and percent signs are ignored; a bad viewBox falls back to width and height.
    d = parse("<svg width=\"100%\" height=\"50%\"/>");
    EXPECT_EQ(d.view_box.width, 100.0f);
    EXPECT_EQ(d.view_box.height, 50.0f);
    d = parse("<svg viewBox=\"0 0 0 10\" width=\"20px\" height=\"30\"/>");
    EXPECT_EQ(d.view_box.width, 20.0f);
    // The last svg tag decides.
    d = parse("<svg viewBox=\"0 0 10 10\"><svg viewBox=\"0 0 70 80\"/></svg>");
    EXPECT_EQ(d.view_box.width, 70.0f);
    // Without one, the shapes' bounding box, at least 1 wide and high.
    d = parse("<svg><line x1=\"2\" y1=\"5\" x2=\"12\" y2=\"5\"/></svg>");
    EXPECT_EQ(d.view_box.x, 2.0f);
    EXPECT_EQ(d.view_box.y, 5.0f);
    EXPECT_EQ(d.view_box.width, 10.0f);
    EXPECT_EQ(d.view_box.height, 1.0f);
}

TEST(Reader, ElementsAndDefaultPaint) {
    auto d = parse(svg_text("<rect width=\"10\" height=\"10\"/>"));
    ASSERT_EQ(d.shapes.size(), 1u);
    EXPECT_TRUE(d.shapes[0].closed && d.shapes[0].fill);
    EXPECT_FALSE(d.shapes[0].stroke);
    EXPECT_THAT(d.shapes[0].points, ElementsAre(0, 0, 10, 0, 10, 10, 0, 10));

    d = parse(svg_text("<line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\"/>"));
    ASSERT_EQ(d.shapes.size(), 1u);
    EXPECT_TRUE(d.shapes[0].stroke);
    EXPECT_FALSE(d.shapes[0].closed || d.shapes[0].fill);
    EXPECT_EQ(d.shapes[0].stroke_width, 1.0f);

    d = parse(svg_text("<polyline points=\"0,0 10,0 10,10 5\"/><polygon points=\"0 0 5 5 0 5\"/>"
                       "<polygon points=\"1 2 3\"/><rect width=\"0\" height=\"5\"/><rect height=\"5\"/>"
                       "<circle cx=\"5\" cy=\"5\"/><path/>"));
    ASSERT_EQ(d.shapes.size(), 2u);
    EXPECT_THAT(d.shapes[0].points, ElementsAre(0, 0, 10, 0, 10, 10));
    EXPECT_TRUE(d.shapes[0].stroke && !d.shapes[0].closed);
    EXPECT_TRUE(d.shapes[1].fill && d.shapes[1].closed);

    d = parse(svg_text("<circle r=\"3\"/><circle r=\"200\"/><ellipse rx=\"10\" ry=\"20\" cx=\"1\"/>"));
    ASSERT_EQ(d.shapes.size(), 3u);
    EXPECT_EQ(d.shapes[0].points.size(), 2u * 24);
    EXPECT_EQ(d.shapes[1].points.size(), 2u * 360);
    EXPECT_EQ(d.shapes[2].points.size(), 2u * 31); // (10 + 20) π / 3
    EXPECT_FLOAT_EQ(d.shapes[2].points[0], 11.0f);

    // Shapes in defs and unknown containers are drawn; unknown elements draw nothing.
    d = parse(
        svg_text("<defs><rect width=\"1\" height=\"1\"/></defs><foo><rect width=\"1\" height=\"1\"/></foo>"
                 "<text x=\"1\">hi</text><image href=\"a.png\" width=\"5\" height=\"5\"/>"));
    EXPECT_EQ(d.shapes.size(), 2u);
}

TEST(Reader, PaintDecision) {
    struct Case {
        const char* attrs;
        bool drawn, fill, stroke;
    };
    const Case cases[] = {
        {"fill=\"white\" stroke=\"red\"", true, false, true},
        {"fill=\"white\"", false, false, false},
        {"fill=\"#333\"", true, true, false},
        {"fill=\"rgb(40, 40, 40)\"", true, true, false},
        {"fill=\"#777\"", false, false, false}, // luminance 119
        {"fill=\"red\"", false, false, false},
        {"fill=\"#000000\" stroke=\"none\"", true, true, false},
        {"fill=\"#00g000\"", false, false, false}, // a pair that is no hex counts as 255
        {"fill=\" BLACK \" stroke=\"#fff\"", true, true, true},
        {"fill=\"currentColor\"", true, true, false},
        {"fill=\"none\" stroke=\"TRANSPARENT\"", false, false, false},
        {"fill=\"none\" stroke=\"lightyellow\"", true, false, true}, // any colour is a black line
        {"fill=\"navy\"", false, false, false},
        {"fill=\"rgb(1,2)\"", false, false, false},
        {"fill=\"rgba(0,0,0,1)\"", false, false, false},
    };
    for (const Case& c : cases) {
        const auto d = parse(svg_text(std::string("<rect width=\"5\" height=\"5\" ") + c.attrs + "/>"));
        ASSERT_EQ(d.shapes.size(), c.drawn ? 1u : 0u) << c.attrs;
        if (!c.drawn) continue;
        EXPECT_EQ(d.shapes[0].fill, c.fill) << c.attrs;
        EXPECT_EQ(d.shapes[0].stroke, c.stroke) << c.attrs;
    }
    // Open elements are stroked unless the stroke is off; they are never filled.
    EXPECT_TRUE(parse(svg_text("<line x2=\"5\" stroke=\"none\"/>")).shapes.empty());
    auto d = parse(svg_text("<polyline points=\"0 0 5 5\" fill=\"black\"/>"));
    ASSERT_EQ(d.shapes.size(), 1u);
    EXPECT_FALSE(d.shapes[0].fill);
}

TEST(Reader, StyleBeatsAttributes) {
    const auto d = parse(svg_text("<rect width=\"5\" height=\"5\" fill=\"black\" stroke-width=\"1\" "
                                  "style=\" fill : none ; stroke:black;stroke-width: 3px;bad\"/>"));
    ASSERT_EQ(d.shapes.size(), 1u);
    EXPECT_FALSE(d.shapes[0].fill);
    EXPECT_TRUE(d.shapes[0].stroke);
    EXPECT_EQ(d.shapes[0].stroke_width, 3.0f);
}

TEST(Reader, GroupsInheritAndRestore) {
    const auto d =
        parse(svg_text("<g stroke=\"black\" stroke-width=\"4\"><path d=\"M0 0 L10 10\"/>"
                       "<g><line x2=\"1\"/></g></g><path d=\"M0 0 L10 10\"/><g stroke-width=\"7\"/>"
                       "<line x2=\"1\"/>"));
    ASSERT_EQ(d.shapes.size(), 3u);
    EXPECT_TRUE(d.shapes[0].stroke);
    EXPECT_FALSE(d.shapes[0].fill); // an open subpath is never filled
    EXPECT_EQ(d.shapes[0].stroke_width, 4.0f);
    EXPECT_EQ(d.shapes[1].stroke_width, 4.0f);
    // After the group: width 1 and no stroke, so the open path with a dark fill draws nothing;
    // a self-closing group changes nothing.
    EXPECT_EQ(d.shapes[2].stroke_width, 1.0f);
    // Too many closing tags do no harm.
    EXPECT_EQ(parse(svg_text("</g></g></svg><line x2=\"1\"/>")).shapes.size(), 1u);
}

TEST(Reader, Transforms) {
    auto d =
        parse(svg_text("<line x1=\"1\" y1=\"1\" x2=\"1\" y2=\"1\" transform=\"translate(10 0) scale(2)\"/>"));
    ASSERT_EQ(d.shapes.size(), 1u);
    EXPECT_THAT(d.shapes[0].points, ElementsAre(12, 2, 12, 2));

    d = parse(svg_text("<g transform=\"scale(2)\" stroke-width=\"3\"><line x2=\"1\"/></g>"));
    EXPECT_EQ(d.shapes[0].stroke_width, 6.0f);

    struct Case {
        const char* transform;
        float x, y; // where (1, 0) goes
    };
    const Case cases[] = {
        {"rotate(90)", 0, 1},
        {"rotate(90 1 1)", 2, 1},
        {"matrix(1 0 0 1 5 6)", 6, 6},
        {"matrix(1 0 0 1 5)", 1, 0}, // fewer than six: identity
        {"translate(3)", 4, 0},
        {"scale(2,3)", 2, 0},
        {"skewY(45)", 1, 1},
        {"skewX(45) translate(0 1)", 2, 1},
        {"  translate ( 1 , 1 ) ,scale(2)", 3, 1},
        {"wobble(3) translate(1)", 2, 0},
        {"translate(1) scale(2", 2, 0}, // unclosed: what was read applies
    };
    for (const Case& c : cases) {
        d = parse(svg_text(std::string("<line x1=\"1\" x2=\"1\" transform=\"") + c.transform + "\"/>"));
        ASSERT_EQ(d.shapes.size(), 1u) << c.transform;
        EXPECT_NEAR(d.shapes[0].points[0], c.x, 1e-5f) << c.transform;
        EXPECT_NEAR(d.shapes[0].points[1], c.y, 1e-5f) << c.transform;
    }
}

TEST(Reader, TagAndAttributeSyntax) {
    // Comments go, joining the text around them; an unclosed one removes the rest.
    EXPECT_EQ(
        parse(svg_text("<!-- <rect width=\"1\" height=\"1\"/> --><li<!-- x -->ne x2=\"1\"/>")).shapes.size(),
        1u);
    EXPECT_TRUE(parse(svg_text("<line x2=\"1\"/><!-- <line x2=\"2\"/>")).shapes.size() == 1u);
    // A ">" inside a value cuts the tag there.
    auto d = parse(svg_text("<line x1=\"5\" data=\"a>b\" x2=\"9\"/>"));
    ASSERT_EQ(d.shapes.size(), 1u);
    EXPECT_EQ(d.shapes[0].points[2], 0.0f);
    // Unquoted values and names without "=" are skipped; a missing closing quote ends the list.
    d = parse(svg_text("<line x1=5 flag x2='7' y2=\"3/>"));
    ASSERT_EQ(d.shapes.size(), 1u);
    EXPECT_THAT(d.shapes[0].points, ElementsAre(0, 0, 7, 0));
    // Declarations, processing instructions and entities are not elements; nothing is decoded.
    d = parse("<?xml version=\"1.0\"?><!DOCTYPE svg><svg viewBox=\"0 0 9 9\"><line x2=\"&#49;\"/></svg>");
    ASSERT_EQ(d.shapes.size(), 1u);
    EXPECT_EQ(d.shapes[0].points[2], 49.0f); // the first number in "&#49;"
}

// ---- the rasteriser

namespace {

struct Buffer {
    std::uint32_t w, h;
    std::vector<float> c;
    Buffer(std::uint32_t w_, std::uint32_t h_) : w(w_), h(h_), c(std::size_t{w_} * h_, 0.0f) {}
    float at(int x, int y) const { return c[static_cast<std::size_t>(y) * w + x]; }
    int covered() const {
        int n = 0;
        for (float v : c)
            n += v > 0;
        return n;
    }
};

} // namespace

TEST(Raster, HorizontalStroke) {
    Buffer b(20, 12);
    svg::stroke_polyline(b.c, b.w, b.h, {0.5f, 5.5f, 10.5f, 5.5f}, false, 2);
    for (int x = 0; x <= 10; ++x) {
        EXPECT_EQ(b.at(x, 5), 1.0f) << x;
        EXPECT_EQ(b.at(x, 4), 0.5f) << x;
        EXPECT_EQ(b.at(x, 6), 0.5f) << x;
        EXPECT_EQ(b.at(x, 3), 0.0f) << x;
        EXPECT_EQ(b.at(x, 7), 0.0f) << x;
    }
    EXPECT_EQ(b.at(11, 5), 0.5f); // the round cap

    Buffer thin(20, 12), thinner(20, 12);
    svg::stroke_polyline(thin.c, thin.w, thin.h, {0.5f, 5.5f, 10.5f, 5.5f}, false, 1);
    svg::stroke_polyline(thinner.c, thinner.w, thinner.h, {0.5f, 5.5f, 10.5f, 5.5f}, false, 0.2f);
    EXPECT_EQ(thin.c, thinner.c);
    for (int x = 0; x <= 10; ++x) {
        EXPECT_EQ(thin.at(x, 5), 1.0f);
        EXPECT_EQ(thin.at(x, 4), 0.0f);
    }
}

TEST(Raster, StrokesKeepTheLargerValue) {
    Buffer b(16, 16);
    svg::stroke_polyline(b.c, b.w, b.h, {2, 8, 14, 8}, false, 3);
    svg::stroke_polyline(b.c, b.w, b.h, {8, 2, 8, 14}, false, 3);
    svg::fill_polygon(b.c, b.w, b.h, {4, 4, 12, 4, 12, 12, 4, 12});
    for (float v : b.c)
        EXPECT_LE(v, 1.0f);
    EXPECT_EQ(b.at(8, 8), 1.0f);

    // A closed polyline of two points is one segment, and closes three or more.
    Buffer two(16, 16), open(16, 16), tri(16, 16);
    svg::stroke_polyline(two.c, 16, 16, {2, 2, 12, 2}, true, 1);
    svg::stroke_polyline(open.c, 16, 16, {2, 2, 12, 2}, false, 1);
    EXPECT_EQ(two.c, open.c);
    svg::stroke_polyline(tri.c, 16, 16, {2, 2, 12, 2, 12, 12}, true, 1);
    EXPECT_GT(tri.at(7, 7), 0.5f); // on the closing diagonal
    // Fewer than two points, or points that are not finite, draw nothing.
    Buffer none(8, 8);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    svg::stroke_polyline(none.c, 8, 8, {3, 3}, false, 5);
    svg::stroke_polyline(none.c, 8, 8, {nan, 3, 5, 5, inf, 1}, false, 5);
    EXPECT_EQ(none.covered(), 0);
}

TEST(Raster, LongDiagonalsCoverTheirBandOnly) {
    // The row-by-row band must not lose any pixel that the full box would give.
    for (const auto& [pts, width] :
         std::vector<std::pair<std::vector<float>, float>>{{{-50, -30, 260, 190}, 3},
                                                           {{3, 250, 200, 1}, 7.5f},
                                                           {{100, -5, 101, 300}, 2},
                                                           {{0, 100, 256, 101}, 40}}) {
        Buffer b(256, 256), ref(256, 256);
        svg::stroke_polyline(b.c, 256, 256, pts, false, width);
        // Reference: every pixel of the image, by the distance rule.
        const float hw = std::max(width / 2, 0.5f);
        const float px = pts[0], py = pts[1], ux = pts[2] - px, uy = pts[3] - py;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const float cx = x + 0.5f, cy = y + 0.5f;
                const float t = std::clamp(
                    ((cx - px) * ux + (cy - py) * uy) / std::max(ux * ux + uy * uy, 1e-6f), 0.0f, 1.0f);
                const float ex = cx - (px + t * ux), ey = cy - (py + t * uy);
                ref.c[y * 256 + x] = std::clamp(hw + 0.5f - std::sqrt(ex * ex + ey * ey), 0.0f, 1.0f);
            }
        EXPECT_EQ(b.c, ref.c) << pts[0] << "," << pts[1];
    }
}

TEST(Raster, FilledSquares) {
    Buffer b(6, 6);
    svg::fill_polygon(b.c, 6, 6, {1, 1, 3, 1, 3, 3, 1, 3});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(b.at(x, y), (x >= 1 && x <= 2 && y >= 1 && y <= 2) ? 1.0f : 0.0f) << x << "," << y;

    Buffer half(6, 6);
    svg::fill_polygon(half.c, 6, 6, {1.5f, 1, 3.5f, 1, 3.5f, 3, 1.5f, 3});
    for (int y : {1, 2}) {
        EXPECT_EQ(half.at(1, y), 0.5f);
        EXPECT_EQ(half.at(2, y), 1.0f);
        EXPECT_EQ(half.at(3, y), 0.5f);
    }
    EXPECT_EQ(half.covered(), 6);

    Buffer none(6, 6);
    svg::fill_polygon(none.c, 6, 6, {1, 1, 5, 5});
    EXPECT_EQ(none.covered(), 0);
}

TEST(Raster, NonZeroWinding) {
    // The outer square, a cut in to (3, 3), the inner square, and the same cut back out.
    const auto joined = [](std::initializer_list<float> inner) {
        std::vector<float> p = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 3, 3};
        p.insert(p.end(), inner);
        return p;
    };
    const auto inner_same = {7.0f, 3.0f, 7.0f, 7.0f, 3.0f, 7.0f, 3.0f, 3.0f};
    const auto inner_reverse = {3.0f, 7.0f, 7.0f, 7.0f, 7.0f, 3.0f, 3.0f, 3.0f};
    Buffer same(10, 10), hole(10, 10);
    svg::fill_polygon(same.c, 10, 10, joined(inner_same));
    svg::fill_polygon(hole.c, 10, 10, joined(inner_reverse));
    EXPECT_EQ(same.at(5, 5), 1.0f);
    EXPECT_EQ(hole.at(5, 5), 0.0f);
    EXPECT_EQ(hole.at(1, 5), 1.0f);

    // A self-overlapping star (pentagram) is filled in its centre under the non-zero rule.
    Buffer star(40, 40);
    std::vector<float> p;
    for (int i = 0; i < 5; ++i) {
        const float a = static_cast<float>(i) * 4 * 3.14159265f / 5 - 3.14159265f / 2;
        p.push_back(20 + 18 * std::cos(a));
        p.push_back(20 + 18 * std::sin(a));
    }
    svg::fill_polygon(star.c, 40, 40, p);
    EXPECT_EQ(star.at(20, 20), 1.0f);
}

TEST(Raster, FillsClipAtTheLeftEdge) {
    Buffer b(8, 4);
    svg::fill_polygon(b.c, 8, 4, {-5, 1, 2, 1, 2, 2, -5, 2});
    EXPECT_EQ(b.at(0, 1), 1.0f);
    EXPECT_EQ(b.at(1, 1), 1.0f);
    EXPECT_EQ(b.at(2, 1), 0.0f);
    EXPECT_EQ(b.at(7, 0), 0.0f); // nothing wraps to the end of the row above
    EXPECT_EQ(b.covered(), 2);
}

TEST(LineArt, FitsTheViewBoxWithAMargin) {
    svg::SvgDoc d;
    d.view_box = {0, 0, 100, 100};
    d.shapes.push_back({{0, 0, 100, 0, 100, 100, 0, 100}, 1, true, true, false});
    const auto px = svg::render_line_art(d, 1000, 1000);
    ASSERT_EQ(px.size(), 1000u * 1000 * 4);
    const auto alpha = [&](int x, int y) { return px[(static_cast<std::size_t>(y) * 1000 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(29, 500), 0);
    EXPECT_EQ(alpha(30, 500), 255);
    EXPECT_EQ(alpha(969, 500), 255);
    EXPECT_EQ(alpha(970, 500), 0);
    EXPECT_EQ(alpha(500, 29), 0);
    EXPECT_EQ(alpha(500, 30), 255);
    for (std::size_t i = 0; i < px.size(); i += 4)
        ASSERT_EQ(px[i] | px[i + 1] | px[i + 2], 0); // black everywhere

    // A wide image keeps the square centred.
    const auto wide = svg::render_line_art(d, 200, 100);
    EXPECT_EQ(wide[(50 * 200 + 52) * 4 + 3], 0);
    EXPECT_EQ(wide[(50 * 200 + 53) * 4 + 3], 255);

    EXPECT_TRUE(svg::render_line_art(d, 0, 10).empty());
    EXPECT_TRUE(svg::render_line_art(d, 10, 0).empty());
    svg::SvgDoc empty;
    empty.view_box = {0, 0, 10, 10};
    for (std::uint8_t v : svg::render_line_art(empty, 16, 16))
        ASSERT_EQ(v, 0);
}

TEST(LineArt, ThinnestLine) {
    struct Case {
        std::uint32_t w, h;
        float width; // expected stroke width in pixels
    };
    for (const Case c : {Case{636, 900, 1.5f}, Case{1800, 2700, 2.0f}}) {
        svg::SvgDoc d;
        d.view_box = {0, 0, 100, 100};
        // Stroke width 0 still gets the minimum.
        d.shapes.push_back({{0, 50, 100, 50}, 0, false, false, true});
        const auto px = svg::render_line_art(d, c.w, c.h);
        // The summed alpha across the line, in a column away from its ends, is its width.
        const std::uint32_t x = c.w / 2;
        float sum = 0;
        for (std::uint32_t y = 0; y < c.h; ++y)
            sum += px[(std::size_t{y} * c.w + x) * 4 + 3] / 255.0f;
        EXPECT_NEAR(sum, c.width, 0.02f) << c.w;
    }
}

TEST(LineArt, FromSvgText) {
    const auto d = parse(
        svg_text("<circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"none\" stroke=\"#123\" stroke-width=\"2\"/>"
                 "<rect x=\"45\" y=\"45\" width=\"10\" height=\"10\"/>"));
    const auto px = svg::render_line_art(d, 200, 200);
    const auto alpha = [&](int x, int y) { return px[(static_cast<std::size_t>(y) * 200 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(100, 100), 255); // the filled square
    EXPECT_EQ(alpha(100, 80), 0);    // between square and ring
    EXPECT_EQ(alpha(100, 25), 255);  // on the ring: 6 + 0.94 × 200 × 10 / 100
    EXPECT_EQ(alpha(0, 0), 0);
}

// ---- the render jobs

namespace {

std::shared_ptr<const svg::SvgDoc> square_doc() {
    return std::make_shared<const svg::SvgDoc>(
        svg::SvgDoc{{{{0, 0, 10, 0, 10, 10, 0, 10}, 1, true, true, true}}, {0, 0, 10, 10}});
}

struct ProceduralCall {
    std::uint32_t kind = 0;
    std::uint64_t seed = 0;
    float detail = 0;
    std::uint32_t w = 0, h = 0;
    int calls = 0;
};
ProceduralCall last_call;

std::vector<std::uint8_t> fake_page(std::uint32_t kind, std::uint64_t seed, float detail, std::uint32_t w,
                                    std::uint32_t h) {
    last_call = {kind, seed, detail, w, h, last_call.calls + 1};
    return std::vector<std::uint8_t>(std::size_t{w} * h * 4, 7);
}

// Runs a job body the way background jobs run: on its own named thread, one result back.
template <typename Job> auto run_on_job_thread(Job job) {
    std::promise<decltype(job.run(nullptr))> result;
    auto future = result.get_future();
    std::thread t([job = std::move(job), &result]() mutable {
        pthread_setname_np(pthread_self(), "dabo-net");
        result.set_value(job.run(fake_page));
    });
    t.join();
    return future.get();
}

} // namespace

TEST(RenderJobs, DocumentPageAndRelease) {
    auto doc = square_doc();
    svg::ColoringRenderJob job{doc, 1, 64, 48, 2, 0.5f};
    EXPECT_EQ(doc.use_count(), 2);
    const int calls = last_call.calls;
    const svg::ColoringRenderResult r = job.run(fake_page);
    EXPECT_EQ(doc.use_count(), 1); // the job let go of the shared document
    EXPECT_EQ(r.width, 64u);
    EXPECT_EQ(r.height, 48u);
    EXPECT_EQ(r.pixels, svg::render_line_art(*doc, 64, 48));
    EXPECT_EQ(last_call.calls, calls); // no procedural page was drawn
}

TEST(RenderJobs, WithoutDocumentTheProceduralPage) {
    const auto r = run_on_job_thread(svg::ColoringRenderJob{nullptr, 99, 30, 20, 5, 0.25f});
    EXPECT_EQ(last_call.kind, 5u);
    EXPECT_EQ(last_call.seed, 99u);
    EXPECT_EQ(last_call.detail, 0.25f);
    EXPECT_EQ(last_call.w, 30u);
    EXPECT_EQ(last_call.h, 20u);
    EXPECT_EQ(r.pixels, std::vector<std::uint8_t>(30 * 20 * 4, 7));
    // With no generator at hand the page is blank, still of its size.
    svg::ColoringRenderJob blank{nullptr, 1, 4, 3, 0, 0};
    EXPECT_EQ(blank.run(nullptr).pixels, std::vector<std::uint8_t>(4 * 3 * 4, 0));
}

TEST(RenderJobs, ByDefaultTheBuiltInGeneratorDrawsThePage) {
    svg::ColoringRenderJob job{nullptr, 7, 120, 160, 0, 0.5f};
    EXPECT_EQ(job.run().pixels, coloring::coloring_page(ColoringKind::Mandala, 7, 0.5f, 120, 160));
}

TEST(RenderJobs, StalePreviewsAreDropped) {
    auto doc = square_doc();
    // Two previews started for two settings; the settings now match the second.
    auto first = run_on_job_thread(svg::ColoringPreviewJob{doc, 1, 636, 900, 0, 0, 111});
    auto second = run_on_job_thread(svg::ColoringPreviewJob{nullptr, 1, 900, 636, 0, 0, 222});
    EXPECT_EQ(doc.use_count(), 1);
    EXPECT_EQ(first.key, 111u);
    EXPECT_EQ(first.width, 636u);
    EXPECT_EQ(first.pixels.size(), 636u * 900 * 4);
    EXPECT_FALSE(svg::current_preview(std::move(first), 222).has_value());
    const auto shown = svg::current_preview(std::move(second), 222);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->width, 900u);
    EXPECT_EQ(shown->height, 636u);
}
