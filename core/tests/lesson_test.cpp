// The lesson records, their placement on a canvas and the built-in catalogue.
#include "lesson/lesson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "lesson/extra/extra.h"

namespace {

using lesson::Lesson;
using lesson::Stroke;

// Compares x and y apart, so a failure names the coordinate that is off. The do/while wrapper
// makes the pair one statement, and p is evaluated twice, so pass an expression without side
// effects.
#define EXPECT_NEAR_PT(p, px, py, tol)                                                                       \
    do {                                                                                                     \
        EXPECT_NEAR((p).x, (px), (tol));                                                                     \
        EXPECT_NEAR((p).y, (py), (tol));                                                                     \
    } while (0)

// The base lessons hold positions 0 to 19 of the combined catalogue, so extra lesson p is found at
// 20 + p.
constexpr std::size_t BASE = 20;

// Adds up the strokes over the steps of a lesson. An empty stroke would count too, since only the
// length of each guide list is read.
std::size_t stroke_count(const Lesson& l) {
    std::size_t n = 0;
    for (const auto& s : l.steps)
        n += s.guides.size();
    return n;
}

// Builds the catalogue on the first call and hands out the same const object afterwards, so
// references and string views into it stay valid for the whole run. A test that wants to edit
// lessons has to build its own copy.
const std::vector<Lesson>& catalogue() {
    static const std::vector<Lesson> all = lesson::all_lessons();
    return all;
}

} // namespace

TEST(LessonPlacement, DesignBoxOnCanvases) {
    // The rows fit a scale of 0.84 × shorter side / 1000 with the box centred. For 800 × 1200 that
    // is 0.672, so the box is 672 wide and the offsets are (800 - 672) / 2 = 64 and (1200 - 672) /
    // 2 = 264.
    struct Case {
        uint32_t w, h;
        float scale, ox, oy;
    };
    for (const Case& c : {Case{1600, 1000, 0.84f, 380, 80}, Case{1000, 1000, 0.84f, 80, 80},
                          Case{800, 1200, 0.672f, 64, 264}}) {
        const lesson::Placement t = lesson::guide_transform(c.w, c.h);
        EXPECT_FLOAT_EQ(t.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(t.offset_x, c.ox) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(t.offset_y, c.oy) << c.w << "x" << c.h;
    }
    const lesson::Placement wide = lesson::guide_transform(1600, 1000);
    EXPECT_NEAR_PT(wide.apply({0, 0}), 380, 80, 1e-4);
    // The far corner is scaled before it is shifted: 1000 × 0.84 + 380 = 1220 and 1000 × 0.84 + 80
    // = 920.
    EXPECT_NEAR_PT(wide.apply({1000, 1000}), 1220, 920, 1e-3);

    EXPECT_TRUE(lesson::map_guides({}, 1600, 1000).empty());
    // An empty stroke sits between two filled ones to show that it keeps its place. Dropping it
    // would move the last stroke to index 1 and break the pairing of input and output.
    const std::vector<Stroke> in{{{0, 0}, {1000, 1000}, {500, 500}}, {}, {{250, 0}}};
    const std::vector<Stroke> out = lesson::map_guides(in, 1600, 1000);
    // This has to stop the test on failure, because the lines below index up to out[2].
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].size(), 3u);
    EXPECT_TRUE(out[1].empty());
    EXPECT_EQ(out[2].size(), 1u);
    // 500 × 0.84 + 380 = 800 across and 500 × 0.84 + 80 = 500 down, the middle of the canvas.
    EXPECT_NEAR_PT(out[0][2], 800, 500, 1e-3);
    EXPECT_NEAR_PT(out[2][0], 590, 80, 1e-3);
}

// Pins the order as well as the contents, because the tests below look lessons up by position.
// Inserting or moving a lesson shifts their indices.
TEST(LessonCatalogue, SixtySixLessonsInOrder) {
    const std::vector<Lesson>& all = catalogue();
    ASSERT_EQ(all.size(), 66u);
    static constexpr std::array<std::string_view, BASE> BASE_TITLES{
        "Kat",
        "Vis",
        "Huisje met boom",
        "Bloem in een pot",
        "Uil",
        "Gezicht (verhoudingen)",
        "Kubus in perspectief",
        "Bol met licht en schaduw",
        "Mens: verhoudingen",
        "Stripfiguurtje (groot hoofd)",
        "Gezichtsuitdrukkingen",
        "Mens van vormen",
        "Gezicht van opzij",
        "Hand (eenvoudig)",
        "Karikatuur",
        "Illusie: 3D-hand",
        "Illusie: gat in het papier",
        "Illusie: bol uit het papier",
        "Illusie: draaiende tunnel",
        "Illusie: onmogelijke driehoek",
    };
    // These counts add up to 98, the step total that BaseLessonsComplete expects. Change both
    // together.
    static constexpr std::array<std::size_t, BASE> BASE_STEPS{5, 5, 5, 4, 5, 6, 5, 5, 6, 5,
                                                              4, 4, 5, 5, 6, 5, 5, 5, 4, 4};
    for (std::size_t i = 0; i < BASE; ++i) {
        EXPECT_EQ(all[i].title, BASE_TITLES[i]) << i;
        EXPECT_EQ(all[i].steps.size(), BASE_STEPS[i]) << i;
    }
    EXPECT_EQ(all[20].title, "Opwarmen: lijnen");
    EXPECT_EQ(all[65].title, "Realistische kattenkop");
    // The tail must equal the extra lessons in full, strokes included, and not just by title. The
    // last one, p = 45, lands at position 65.
    const std::vector<Lesson> extra = lesson::extra::lessons();
    ASSERT_EQ(extra.size(), 46u);
    for (std::size_t p = 0; p < extra.size(); ++p)
        EXPECT_EQ(all[20 + p], extra[p]) << p;
}

// Guards against lessons sharing stroke storage between calls: an edit in one result must show up
// neither in the other nor in the cached catalogue.
TEST(LessonCatalogue, TwoCallsAreEqualAndIndependent) {
    std::vector<Lesson> a = lesson::all_lessons();
    const std::vector<Lesson> b = lesson::all_lessons();
    ASSERT_EQ(a, b);
    // Base lesson points have coordinates of at least 40, so (1, 2) is sure to be a real change.
    a[0].steps[0].guides[0][0] = {1, 2};
    a[19].steps[3].guides.clear();
    EXPECT_NE(a, b);
    EXPECT_EQ(b, catalogue());
}

TEST(LessonCatalogue, BaseLessonsComplete) {
    const std::vector<Lesson>& all = catalogue();
    std::size_t steps = 0, strokes = 0, points = 0;
    // The keys are views of the level text, so the lessons they come from must outlive the map.
    // The static catalogue does.
    std::map<std::string_view, int> levels;
    std::set<std::string> light;
    for (std::size_t i = 0; i < BASE; ++i) {
        const Lesson& l = all[i];
        EXPECT_FALSE(l.intro.empty()) << i;
        ++levels[l.level];
        steps += l.steps.size();
        strokes += stroke_count(l);
        for (std::size_t s = 0; s < l.steps.size(); ++s) {
            const lesson::LessonStep& st = l.steps[s];
            EXPECT_FALSE(st.title.empty() || st.text.empty()) << i << "/" << s;
            EXPECT_FALSE(st.guides.empty()) << i << "/" << s;
            // Records a light step as its zero-based lesson position plus its title, so a failure
            // shows which step gained or lost the flag.
            if (st.light) light.insert(std::to_string(i) + " " + std::string(st.title));
            for (const Stroke& g : st.guides) {
                // A stroke needs two points to form a line; a single point would leave nothing to
                // trace.
                EXPECT_GE(g.size(), 2u) << i << "/" << s;
                points += g.size();
                for (const Vec2& p : g) {
                    // Guides keep clear of the edges of the 1000-unit design box. A NaN coordinate
                    // fails these comparisons too, and the first bad point ends the test instead
                    // of flooding the log.
                    ASSERT_TRUE(p.x >= 40 && p.x <= 950 && p.y >= 40 && p.y <= 950)
                        << i << "/" << s << " " << p.x << "," << p.y;
                }
            }
        }
    }
    EXPECT_EQ(steps, 98u);
    EXPECT_EQ(strokes, 371u);
    // The point total has a margin of 10 either way, while steps and strokes must match exactly.
    EXPECT_NEAR(static_cast<double>(points), 15780.0, 10.0);
    EXPECT_EQ(levels,
              (std::map<std::string_view, int>{{"Makkelijk", 10}, {"Gemiddeld", 9}, {"Moeilijk", 1}}));
    EXPECT_EQ(all[13].level, "Moeilijk");
    EXPECT_EQ(light,
              (std::set<std::string>{"5 Hulplijnen", "6 Achterkant", "7 Waar is het licht?", "8 Hoofdenmaat",
                                     "11 Het skelet", "12 Hulplijnen", "13 Vingerlijnen", "15 Hand omtrekken",
                                     "16 Waar komt het gat?", "17 Cirkel"}));
}

TEST(LessonCatalogue, FigureLessonLandmarks) {
    const std::vector<Lesson>& all = catalogue();
    // Kat: a 73-point circle from (670, 380).
    const Stroke& head = all[0].steps[0].guides.at(0);
    ASSERT_EQ(all[0].steps[0].guides.size(), 1u);
    // 73 points make 72 segments. The last point falls on the first again, which closes the
    // circle.
    ASSERT_EQ(head.size(), 73u);
    EXPECT_NEAR_PT(head.front(), 670, 380, 1e-3);
    EXPECT_NEAR_PT(head.back(), 670, 380, 1e-3);
    // The gill of Vis.
    const Stroke& gill = all[1].steps[2].guides.at(1);
    ASSERT_EQ(gill.size(), 29u);
    // The gill ends share one x and lie equally far above and below y = 500, as 378.45 + 621.55 =
    // 1000.
    EXPECT_NEAR_PT(gill.front(), 354.82f, 378.45f, 0.01f);
    EXPECT_NEAR_PT(gill.back(), 354.82f, 621.55f, 0.01f);
    // Twelve scales, the most strokes of any figure step; the first opens to the right.
    std::size_t most = 0;
    // Stops before the illusion lessons, whose steps can hold more strokes: the hole's columns
    // alone are 14 in one step.
    for (std::size_t i = 0; i < 15; ++i)
        for (const auto& s : all[i].steps)
            most = std::max(most, s.guides.size());
    EXPECT_EQ(all[1].steps[4].guides.size(), 12u);
    EXPECT_EQ(most, 12u);
    const Stroke& scale = all[1].steps[4].guides[0];
    ASSERT_EQ(scale.size(), 37u);
    EXPECT_NEAR_PT(scale.front(), 470, 466, 1e-3);
    // Index 18 is the middle of 37 points. It lies 26 left of and 26 above the start, which fits a
    // half circle of radius 26 around (470, 440) that runs from the bottom through the left side.
    EXPECT_NEAR_PT(scale[18], 444, 440, 1e-3);
    EXPECT_NEAR_PT(all[1].steps[4].guides[4].front(), 497, 516, 1e-3); // the second row is shifted
    // The tree crown's seven bumps, the ball's six hatch arcs.
    const auto& tree = all[2].steps[3].guides;
    ASSERT_EQ(tree.size(), 9u);
    // The seven bumps follow two other strokes, whose lengths are not checked here.
    for (std::size_t k = 2; k < 9; ++k)
        EXPECT_EQ(tree[k].size(), 31u);
    const auto& arcs = all[7].steps[3].guides;
    ASSERT_EQ(arcs.size(), 6u);
    for (const Stroke& a : arcs)
        EXPECT_EQ(a.size(), 26u);
    // The first petal starts at its top tip; the first finger at its tip.
    EXPECT_NEAR_PT(all[3].steps[3].guides.at(0).front(), 500, 83, 1e-3);
    EXPECT_NEAR_PT(all[13].steps[2].guides.at(0).front(), 400, 300, 1e-3);
    // The cube's hatching and the head marks are rows of two-point lines.
    const auto& hatch = all[6].steps[3].guides;
    ASSERT_EQ(hatch.size(), 9u);
    // The exact comparison also fixes the drawing direction: this line runs upwards, from y 580 to
    // y 300.
    EXPECT_EQ(hatch[8], (Stroke{{720, 580}, {720, 300}}));
    const auto& marks = all[8].steps[0].guides;
    ASSERT_EQ(marks.size(), 7u);
    EXPECT_EQ(marks[6], (Stroke{{380, 900}, {620, 900}}));
    // Curves given by their end points keep those ends.
    const Stroke& stem = all[3].steps[1].guides.at(0);
    EXPECT_EQ(stem.size(), 25u);
    // No tolerance here: the ends of the curve must be the given points themselves, not values
    // recomputed with rounding.
    EXPECT_EQ(stem.front(), (Vec2{500, 640}));
    EXPECT_EQ(stem.back(), (Vec2{500, 330}));
    const auto& profile = all[12].steps[2].guides;
    ASSERT_EQ(profile.size(), 5u);
    // Five strokes have four joints. Exact equality is needed, since even a tiny difference means
    // that two neighbours no longer share a point.
    for (std::size_t i = 0; i + 1 < profile.size(); ++i)
        EXPECT_EQ(profile[i].back(), profile[i + 1].front()); // joined end to end
    // Stripfiguurtje's arms mirror each other about x = 500.
    const Stroke& left = all[9].steps[2].guides.at(0);
    const Stroke& right = all[9].steps[2].guides.at(1);
    // Points are paired by index, so both arms must also be drawn in the same order, for instance
    // both from the shoulder or both from the hand.
    for (std::size_t i = 0; i < left.size(); ++i)
        EXPECT_NEAR_PT(right[i], 1000 - left[i].x, left[i].y, 1e-3);
}

TEST(LessonCatalogue, IllusionLessons) {
    const std::vector<Lesson>& all = catalogue();
    // 3D hand: twenty bump lines of 101 points, the top one straight.
    const Lesson& hand = all[15];
    // The bump lines are spread over steps 1 to 3 and joined here from top to bottom, so that
    // index k gives the base height 200 + 36k, from 200 to 884.
    std::vector<Stroke> rows;
    for (std::size_t s = 1; s <= 3; ++s)
        rows.insert(rows.end(), hand.steps[s].guides.begin(), hand.steps[s].guides.end());
    ASSERT_EQ(rows.size(), 20u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        ASSERT_EQ(rows[k].size(), 101u);
        // The ends stay at the base height exactly. The rise check below depends on this, because
        // it takes front().y as the base.
        EXPECT_EQ(rows[k].front(), (Vec2{100, 200.0f + 36.0f * static_cast<float>(k)}));
        EXPECT_EQ(rows[k].back(), (Vec2{900, 200.0f + 36.0f * static_cast<float>(k)}));
    }
    // Finds the highest point on the screen, which is the smallest y because y grows downwards.
    auto top = [](const Stroke& s) {
        return std::min_element(s.begin(), s.end(), [](Vec2 a, Vec2 b) { return a.y < b.y; })->y;
    };
    EXPECT_FLOAT_EQ(top(rows[0]), 200.0f);
    EXPECT_NEAR(top(rows[1]), 230.34f, 0.01f);    // over the tip of the middle finger
    EXPECT_NEAR(top(rows[8]), 454.0f, 0.01f);     // y 488: the 34-unit cap
    for (std::size_t k = 0; k < rows.size(); ++k) // no line rises higher above its base
        EXPECT_LE(rows[k].front().y - top(rows[k]), 34.0f + 1e-3f) << k;
    // The closing step repeats the first three bump lines point for point.
    ASSERT_EQ(hand.steps[4].guides.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(hand.steps[4].guides[k], rows[k]);

    // Hole: thirteen sagging lines of 96 points and fourteen bent columns of 81.
    const Lesson& hole = all[16];
    std::vector<Stroke> lines = hole.steps[1].guides;
    lines.insert(lines.end(), hole.steps[2].guides.begin(), hole.steps[2].guides.end());
    ASSERT_EQ(lines.size(), 13u);
    for (const Stroke& l : lines)
        EXPECT_EQ(l.size(), 96u);
    EXPECT_NEAR_PT(lines[0].front(), 120, 160.72f, 0.01f);
    float deepest = 0;
    std::size_t deepest_k = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const float sag = lines[k][48].y - (160.0f + 52.0f * static_cast<float>(k));
        if (sag > deepest) deepest = sag, deepest_k = k;
    }
    EXPECT_TRUE(deepest_k == 6 || deepest_k == 7) << deepest_k;
    EXPECT_NEAR(lines[7][48].y - 524.0f, 168.0f, 0.5f);
    const auto& columns = hole.steps[3].guides;
    ASSERT_EQ(columns.size(), 14u);
    for (const Stroke& c : columns)
        EXPECT_EQ(c.size(), 81u);
    EXPECT_NEAR_PT(columns[0].front(), 164.34f, 160, 0.01f);
    EXPECT_NEAR_PT(columns[0].back(), 169.29f, 800, 0.01f);
    // The last column mirrors the first about x = 500.
    EXPECT_NEAR(columns[13].front().x, 1000.0f - 164.34f, 0.01f);

    // Ball: nineteen lines of 101 points; those that miss the inside of the circle stay straight.
    const Lesson& ball = all[17];
    std::vector<Stroke> bands = ball.steps[1].guides;
    bands.insert(bands.end(), ball.steps[2].guides.begin(), ball.steps[2].guides.end());
    ASSERT_EQ(bands.size(), 19u);
    for (std::size_t k = 0; k < bands.size(); ++k) {
        ASSERT_EQ(bands[k].size(), 101u);
        const float y = 140.0f + 40.0f * static_cast<float>(k);
        // Base heights are whole numbers that a float holds exactly, so a line that is not bent
        // can be compared without a tolerance.
        const bool straight = std::all_of(bands[k].begin(), bands[k].end(), [y](Vec2 p) { return p.y == y; });
        EXPECT_EQ(straight, k <= 2 || k == 9 || k >= 16) << k;
    }
    EXPECT_NEAR(bands[3][50].y, 204.37f, 0.01f);
    EXPECT_NEAR(bands[3][40].y, 213.71f, 0.01f);
    ASSERT_EQ(ball.steps[3].guides.size(), 2u);
    EXPECT_EQ(ball.steps[3].guides[0], bands[0]);
    EXPECT_EQ(ball.steps[3].guides[1], bands[1]);

    // Tunnel: fourteen squares, the last step repeating the first two.
    const Lesson& tunnel = all[18];
    EXPECT_EQ(tunnel.steps[0].guides.size() + tunnel.steps[1].guides.size() + tunnel.steps[2].guides.size(),
              14u);
    // The second repeated square comes from step 1, not step 0, because the tunnel is drawn over
    // several steps.
    EXPECT_EQ(tunnel.steps[3].guides[0], tunnel.steps[0].guides[0]);
    EXPECT_EQ(tunnel.steps[3].guides[1], tunnel.steps[1].guides[0]);
    EXPECT_NEAR_PT(tunnel.steps[2].guides.back()[0], 554.41f, 447.45f, 0.01f);

    // Impossible triangle: the hatch lines fill the left bar 8 units inside its slanted edges.
    const auto& hatch = all[19].steps[3].guides;
    ASSERT_EQ(hatch.size(), 4u);
    EXPECT_NEAR_PT(hatch[0][0], 217, 227.68f, 0.01f);
    EXPECT_NEAR_PT(hatch[0][1], 217, 795.49f, 0.01f);
    // The first line is at x 217 and the fourth at 277, which fits a spacing of 20.
    EXPECT_FLOAT_EQ(hatch[3][0].x, 277.0f);

    // About 7,560 of the base points are in these five lessons.
    std::size_t points = 0;
    for (std::size_t i = 15; i < 20; ++i)
        for (const auto& s : all[i].steps)
            for (const Stroke& g : s.guides)
                points += g.size();
    // This leaves about 8,220 of the 15,780 base points for the fifteen figure lessons.
    EXPECT_NEAR(static_cast<double>(points), 7560.0, 10.0);
}

TEST(LessonCatalogue, ExtraCatalogue) {
    const std::vector<Lesson> extra = lesson::extra::lessons();
    ASSERT_EQ(extra.size(), 46u);
    std::map<std::string_view, int> levels;
    std::size_t steps = 0;
    for (const Lesson& l : extra) {
        ++levels[l.level];
        steps += l.steps.size();
        // The range is reached at both ends: the first lesson has 4 steps and the last has 7.
        EXPECT_GE(l.steps.size(), 4u);
        EXPECT_LE(l.steps.size(), 7u);
    }
    EXPECT_EQ(steps, 261u);
    // The four levels add up to the 46 lessons: 13 + 13 + 11 + 9.
    EXPECT_EQ(levels, (std::map<std::string_view, int>{
                          {"Makkelijk", 13}, {"Gemiddeld", 13}, {"Moeilijk", 11}, {"Expert", 9}}));
    // Here p counts within the extra lessons; add 20 for the position in the combined catalogue.
    struct Spot {
        std::size_t p;
        std::string_view title, level;
        std::size_t steps;
    };
    for (const Spot& s :
         {Spot{0, "Opwarmen: lijnen", "Makkelijk", 4}, Spot{14, "Paard", "Moeilijk", 6},
          Spot{16, "Zonsondergang aan zee", "Makkelijk", 6}, Spot{17, "Golven", "Gemiddeld", 7},
          Spot{20, "Bol: kernschaduw en weerkaatst licht", "Moeilijk", 6},
          Spot{43, "Realistisch oog (met glans en iris)", "Expert", 6},
          Spot{44, "Vacht tekenen (korte en lange haren)", "Expert", 6},
          Spot{45, "Realistische kattenkop", "Expert", 7}}) {
        EXPECT_EQ(extra[s.p].title, s.title) << s.p;
        EXPECT_EQ(extra[s.p].level, s.level) << s.p;
        EXPECT_EQ(extra[s.p].steps.size(), s.steps) << s.p;
    }
}
