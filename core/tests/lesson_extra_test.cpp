// The content of the 46 extra lessons: step counts, light steps, and the geometric facts their
// recipes promise (clipped shadows, rays inside a dome, mirrored halves, hairs inside their regions).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lesson/extra/extra.h"
#include "lesson/lesson.h"
#include "lesson/region.h"

namespace {

using lesson::Lesson;
using lesson::Stroke;

const std::vector<Lesson>& extra_catalogue() {
    static const std::vector<Lesson> all = lesson::all_lessons();
    return all;
}

const std::vector<Stroke>& guides(std::size_t lesson, std::size_t step) {
    return extra_catalogue().at(lesson).steps.at(step).guides;
}

bool near_point(Vec2 p, Vec2 q, float tol) {
    return std::fabs(p.x - q.x) <= tol && std::fabs(p.y - q.y) <= tol;
}

float length(Vec2 a, Vec2 b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Counts how many points of the strokes fail the test.
template <typename Test> std::size_t points_failing(const std::vector<Stroke>& strokes, Test ok) {
    std::size_t bad = 0;
    for (const Stroke& s : strokes)
        for (const Vec2& p : s)
            if (!ok(p)) ++bad;
    return bad;
}

// The upper and lower lid of "Het oog" (lesson 47) and of "Realistisch oog" (lesson 63).
Stroke lid(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3) {
    return lesson::bezier(p0, p1, p2, p3);
}

lesson::Polygon almond(const Stroke& upper, const Stroke& lower) {
    return lesson::extra::joined({upper, lesson::extra::reversed(lower)});
}

} // namespace

TEST(ExtraLessons, StepCountsLightStepsAndNoPlaceholder) {
    const std::vector<Lesson>& all = extra_catalogue();
    ASSERT_EQ(all.size(), 66u);
    static constexpr std::array<std::size_t, 46> STEPS{
        4, 4, 5, 4, 6, 6, 6, 5, 5, 6, 5, 6, 6, 6, 6, // warm-ups to animals
        6, 6, 7, 5, 5, 6, 6, 6, 6, 5, 7,             // landscapes, shading, perspective
        5, 6, 5, 6, 5, 6,                            // gesture and the face
        6, 5, 6, 6, 6, 6, 6, 6, 6, 5, 6, 6, 6, 7};   // figure to lettering, realism
    std::size_t steps = 0;
    std::set<std::pair<std::size_t, std::size_t>> light;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Lesson& l = all[i];
        steps += l.steps.size();
        if (i >= 20) {
            EXPECT_EQ(l.steps.size(), STEPS[i - 20]) << l.title;
        }
        EXPECT_FALSE(l.intro.empty()) << i;
        for (std::size_t s = 0; s < l.steps.size(); ++s) {
            const lesson::LessonStep& st = l.steps[s];
            EXPECT_FALSE(st.title.empty() || st.text.empty()) << i << "/" << s;
            EXPECT_FALSE(st.guides.empty()) << i << "/" << s;
            if (st.text.starts_with("Licht:")) {
                EXPECT_TRUE(st.light) << i << "/" << s;
            }
            if (i >= 20 && st.light) light.insert({i, s});
            for (const Stroke& g : st.guides) {
                EXPECT_GE(g.size(), 2u) << i << "/" << s;
                EXPECT_EQ(points_failing({g},
                                         [](Vec2 p) {
                                             return std::isfinite(p.x) && std::isfinite(p.y) && p.x >= 0 &&
                                                    p.x <= 1000 && p.y >= 0 && p.y <= 1000;
                                         }),
                          0u)
                    << i << "/" << s;
            }
        }
    }
    EXPECT_EQ(steps, 359u);
    const std::set<std::pair<std::size_t, std::size_t>> expected{
        // warm-ups, objects, nature and animals
        {24, 0},
        {25, 2},
        {27, 0},
        {29, 0},
        {31, 0},
        {32, 0},
        {33, 0},
        {34, 0},
        // landscapes, shading and perspective: "Lichtstralen" (41/2) is light without "Licht:"
        {37, 0},
        {39, 0},
        {40, 1},
        {41, 1},
        {41, 2},
        {42, 0},
        {43, 0},
        {43, 2},
        {44, 0},
        {45, 0},
        // gesture and the face
        {48, 0},
        {48, 1},
        {49, 0},
        {51, 0},
        // figure, portrait, composition and lettering
        {52, 1},
        {52, 2},
        {53, 0},
        {54, 0},
        {55, 0},
        {58, 1},
        {59, 0},
        {60, 1},
        {61, 0},
        {62, 0},
        // realistic eye, fur and cat's head
        {63, 0},
        {64, 0},
        {65, 0}};
    EXPECT_EQ(light, expected);
}

TEST(ExtraLessons, StrokeCountsAndLandmarks) {
    struct Count {
        std::size_t lesson, step, strokes;
    };
    for (const Count& c : std::initializer_list<Count>{
             {21, 3, 1}, {23, 2, 1},  {25, 5, 1},  {26, 2, 5},  {28, 1, 6}, {29, 2, 4},  {30, 3, 7},
             {35, 3, 3}, {35, 4, 9},  {35, 5, 4},  {36, 2, 7},  {37, 5, 9}, {42, 4, 18}, {43, 4, 20},
             {44, 1, 5}, {47, 1, 2},  {47, 4, 6},  {53, 3, 6},  {53, 4, 8}, {56, 4, 15}, {59, 2, 2},
             {59, 3, 3}, {61, 1, 11}, {61, 2, 7},  {61, 3, 11}, {62, 2, 5}, {62, 3, 14}, {62, 5, 13},
             {63, 0, 3}, {63, 1, 5},  {63, 2, 4},  {63, 5, 16}, {64, 3, 5}, {64, 4, 15}, {65, 0, 7},
             {65, 1, 7}, {65, 2, 11}, {65, 3, 11}, {65, 6, 10}})
        EXPECT_EQ(guides(c.lesson, c.step).size(), c.strokes) << c.lesson << "/" << c.step;

    // A stroke's point count (0: any) and its first and last point.
    struct Landmark {
        std::size_t lesson, step, stroke, points;
        Vec2 front, back;
    };
    for (const Landmark& m : std::initializer_list<Landmark>{
             {21, 1, 0, 73, {460, 470}, {460, 470}},            // "Grote cirkel"
             {21, 3, 0, 325, {160, 830}, {750, 830}},           // "Lussen"
             {23, 2, 0, 127, {308, 760}, {160, 760}},           // "Spiraal"
             {25, 5, 0, 0, {830, 772}, {350, 772}},             // the apple's cast shadow
             {35, 3, 0, 6, {183.1579f, 380}, {265.8333f, 380}}, // the first snow cap
             {35, 4, 8, 2, {456, 872}, {610, 872}},             // the last dash on the lake
             {35, 5, 0, 12, {160, 650}, {160, 650}},            // the tip of the first fir
             {36, 1, 0, 37, {350, 560}, {650, 560}},            // "De zon"
             {40, 4, 0, 0, {790, 655}, {790, 655}},             // the ball's shadow ellipse
             {47, 1, 0, 0, {602, 470}, {602, 470}},             // the iris of "Het oog"
             {56, 4, 14, 250, {120, 870}, {880, 870}},          // the hem of the curtain
             {57, 2, 0, 73, {350, 520}, {350, 520}},            // ellipse_between starts at q
             {62, 2, 0, 9, {100, 380}, {100, 380}},             // the T
             {62, 2, 4, 11, {752, 380}, {752, 380}}}) {         // the N
        const Stroke& s = guides(m.lesson, m.step).at(m.stroke);
        const std::string where = std::to_string(m.lesson) + "/" + std::to_string(m.step);
        if (m.points != 0) {
            EXPECT_EQ(s.size(), m.points) << where;
        }
        EXPECT_TRUE(near_point(s.front(), m.front, 0.01f)) << where << " " << s.front().x << "," << s.front().y;
        if (m.back.x != m.front.x || m.points != 0) {
            EXPECT_TRUE(near_point(s.back(), m.back, 0.05f)) << where << " " << s.back().x << "," << s.back().y;
        }
    }
    // Figure to lettering: every point inside the margins of those lessons, and 309 strokes of a
    // fixed shape beside the computed groups (clipped arm, hatching, letter shadows, slats).
    std::size_t fixed = 0;
    for (std::size_t i = 52; i <= 62; ++i)
        for (std::size_t s = 0; s < extra_catalogue()[i].steps.size(); ++s) {
            const std::vector<Stroke>& g = guides(i, s);
            EXPECT_EQ(points_failing(
                          g, [](Vec2 p) { return p.x >= 64.6f && p.x <= 930 && p.y >= 100 && p.y <= 930; }),
                      0u)
                << i << "/" << s;
            const std::set<std::pair<std::size_t, std::size_t>> computed{{56, 5}, {59, 2}, {59, 3},
                                                                         {59, 5}, {62, 3}, {62, 4}};
            if (!computed.contains({i, s})) fixed += g.size();
        }
    EXPECT_EQ(fixed, 309u);
    // The slats are shaded with vertical lines from y 602 to 858.
    for (const Stroke& l : guides(56, 5)) {
        ASSERT_EQ(l.size(), 2u);
        EXPECT_NEAR(l[0].x, l[1].x, 1e-3f);
        EXPECT_NEAR(l[0].y, 602, 0.01f);
        EXPECT_NEAR(l[1].y, 858, 0.01f);
    }
    const std::vector<Stroke>& sun = guides(36, 1);
    EXPECT_TRUE(near_point(sun[0][18], {500, 410}, 0.01f));
    const Stroke& shadow = guides(25, 5)[0];
    EXPECT_TRUE(
        near_point(*std::max_element(shadow.begin(), shadow.end(), [](Vec2 a, Vec2 b) { return a.y < b.y; }),
             {590, 810}, 0.5f));
    // The gradient: 18 lines that crowd together to the right.
    const std::vector<Stroke>& gradient = guides(22, 4);
    ASSERT_EQ(gradient.size(), 19u);
    EXPECT_NEAR(gradient[1][0].x, 236.7f, 0.05f);
    EXPECT_NEAR(gradient[18][0].x, 874.5f, 0.05f);
    for (std::size_t k = 2; k < 18; ++k)
        EXPECT_LT(gradient[k + 1][0].x - gradient[k][0].x, gradient[k][0].x - gradient[k - 1][0].x) << k;
    // The discs on a stick grow rounder downward.
    const std::vector<Stroke>& discs = guides(44, 1);
    constexpr float HALF_AXES[] = {14.54f, 34.79f, 51.76f, 66.00f, 79.05f};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(discs[k][0].x - 300.0f, 110.0f, 1e-3f);
        EXPECT_NEAR(discs[k][18].y - discs[k][0].y, HALF_AXES[k], 0.01f) << k;
    }
}

TEST(ExtraLessons, ClippedAndHatchedStaysInItsPlace) {
    // The apple's cast shadow: below y 772 and outside the apple.
    const Stroke b1 = lesson::bezier({500, 300}, {600, 220}, {780, 260}, {770, 480});
    const Stroke b2 = lesson::bezier({770, 480}, {760, 680}, {620, 780}, {560, 760});
    const Stroke b3 = lesson::bezier({560, 760}, {530, 750}, {470, 750}, {440, 760});
    const Stroke b4 = lesson::bezier({440, 760}, {380, 780}, {240, 680}, {230, 480});
    const Stroke b5 = lesson::bezier({230, 480}, {220, 260}, {400, 220}, {500, 300});
    const lesson::Polygon apple = lesson::extra::joined({b1, b2, b3, b4, b5});
    EXPECT_EQ(
        points_failing(guides(25, 5),
                       [&](Vec2 p) { return p.y >= 772 && !lesson::point_in_polygon(apple, p.x, p.y); }),
        0u);

    // Hatching inside its square, never touching the border, never shorter than 12.
    struct Box {
        std::size_t lesson, step;
        float x0, y0, x1, y1;
    };
    for (const Box& b : std::initializer_list<Box>{{22, 1, 310, 230, 480, 400},
                                                   {22, 2, 520, 230, 690, 400},
                                                   {22, 3, 730, 230, 900, 400},
                                                   {38, 1, 260, 250, 580, 410},
                                                   {38, 2, 580, 250, 740, 410},
                                                   {38, 3, 740, 250, 900, 410}}) {
        const std::vector<Stroke>& lines = guides(b.lesson, b.step);
        EXPECT_EQ(points_failing(
                      lines, [&](Vec2 p) { return b.x0 < p.x && p.x < b.x1 && b.y0 < p.y && p.y < b.y1; }),
                  0u)
            << b.lesson << "/" << b.step;
        for (const Stroke& l : lines)
            EXPECT_GE(length(l.front(), l.back()), 12.0f) << b.lesson << "/" << b.step;
    }

    // The branches of the tree stop where they enter the crown.
    const lesson::Region crown = lesson::region::any_disc({{{330, 330, 95},
                                                            {430, 225, 110},
                                                            {585, 220, 115},
                                                            {690, 330, 100},
                                                            {420, 400, 75},
                                                            {580, 405, 80},
                                                            {500, 320, 120}}});
    const std::vector<Stroke>& branches = guides(28, 1);
    EXPECT_EQ(points_failing(branches, [&](Vec2 p) { return !crown(p.x, p.y); }), 0u);
    constexpr Vec2 BRANCH_STARTS[] = {{470, 560}, {488, 552}, {488, 552}, {512, 552}, {512, 552}, {530, 560}};
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(branches[k].front(), BRANCH_STARTS[k]) << k;

    // "Schildpad": every ray runs from its hexagon corner to a point inside the dome.
    const std::vector<Stroke>& rays = guides(30, 3);
    const Stroke& hexagon = rays[0];
    for (std::size_t k = 1; k < rays.size(); ++k) {
        EXPECT_EQ(rays[k].front(), hexagon[k - 1]) << k;
        const Vec2 e = rays[k].back();
        const float u = (e.x - 470) / 270, v = (e.y - 610) / 240;
        EXPECT_TRUE(e.y <= 610 && u * u + v * v <= 1) << k;
        EXPECT_GT(length(rays[k].front(), e), 20.0f) << k; // each reaches out toward the rim
    }

    // The cone's shading lines end on the base at x = 765 + 14k, 70 % of the way to the apex.
    const std::vector<Stroke>& cone = guides(39, 4);
    ASSERT_EQ(cone.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(cone[k][1].x, 765.0f + 14.0f * static_cast<float>(k));
        EXPECT_NEAR(cone[k][0].x, 700.0f + 0.3f * (cone[k][1].x - 700.0f), 1e-3f);
    }

    // The ball's shadow: two ellipse pieces outside the ball, then lines at least 233 from its centre.
    const std::vector<Stroke>& ground = guides(40, 4);
    std::size_t pieces = 0;
    for (const Stroke& s : ground)
        if (s.size() > 2) ++pieces;
    EXPECT_EQ(pieces, 2u);
    EXPECT_EQ(points_failing(ground, [](Vec2 p) { return std::hypot(p.x - 460, p.y - 420) >= 230; }), 0u);

    // The box's shadow: the rays pass over their corners; nothing of the shadow lies in the box.
    const lesson::Polygon box{{380, 560}, {430, 510}, {590, 510}, {590, 670}, {540, 720}, {380, 720}};
    const Stroke& ray = guides(41, 2)[0];
    EXPECT_NEAR((540 - ray[0].x) / (ray[1].x - ray[0].x), (560 - ray[0].y) / (ray[1].y - ray[0].y), 1e-5f);
    for (const std::size_t step : {3u, 4u})
        EXPECT_EQ(points_failing(guides(41, step),
                                 [&](Vec2 p) { return !lesson::point_in_polygon(box, p.x, p.y); }),
                  0u)
            << step;

    // Receding edges lie on lines through the vanishing point (500, 400).
    const Stroke& house = guides(42, 2)[0];
    for (const auto& [front, back] : {std::pair{house[0], house[1]}, std::pair{house[3], house[2]}})
        EXPECT_NEAR((back.y - front.y) / (back.x - front.x), (400 - front.y) / (500 - front.x), 1e-5f);
    // "Ramen": 7, 7 and 6 windows, each quad's top edge aimed at its vanishing point.
    for (const Stroke& w : guides(43, 4)) {
        const Vec2 vp = w[0].x >= 470 ? Vec2{960, 380} : Vec2{40, 380};
        EXPECT_NEAR((w[1].y - w[0].y) / (w[1].x - w[0].x), (vp.y - w[0].y) / (vp.x - w[0].x), 1e-4f);
    }
}

TEST(ExtraLessons, MirroredStrokesMatch) {
    // Strokes first + offset + i are the strokes first + i mirrored about x = 500.
    struct Mirror {
        std::size_t lesson, step, first, count, offset;
    };
    for (const Mirror& m : std::initializer_list<Mirror>{{29, 2, 0, 2, 2},
                                                         {29, 3, 0, 2, 2},
                                                         {29, 4, 0, 2, 2},
                                                         {29, 5, 0, 4, 4}, // "Vlinder"
                                                         {48, 2, 0, 2, 2},
                                                         {48, 3, 0, 1, 1}, // "De neus"
                                                         {49, 5, 0, 1, 1}, // "De mond"
                                                         {53, 3, 0, 3, 3},
                                                         {53, 4, 0, 4, 4}, // "Hele figuur: acht hoofden"
                                                         {65, 1, 0, 1, 1},
                                                         {65, 1, 3, 2, 2},
                                                         {65, 2, 0, 1, 1},
                                                         {65, 2, 5, 2, 2},
                                                         {65, 3, 5, 1, 1},
                                                         {65, 3, 7, 2, 2},
                                                         {65, 6, 0, 4, 4}}) { // "Realistische kattenkop"
        const std::vector<Stroke>& g = guides(m.lesson, m.step);
        for (std::size_t i = m.first; i < m.first + m.count; ++i) {
            const Stroke& a = g.at(i);
            const Stroke& b = g.at(i + m.offset);
            ASSERT_EQ(a.size(), b.size()) << m.lesson << "/" << m.step << " " << i;
            for (std::size_t k = 0; k < a.size(); ++k)
                ASSERT_TRUE(b[k].x == 1000 - a[k].x && b[k].y == a[k].y)
                    << m.lesson << "/" << m.step << " " << i;
        }
    }
    // The two glints of the cat are not mirror images of each other.
    const std::vector<Stroke>& last = guides(65, 6);
    EXPECT_NE(last[9][0].x, 1000 - last[8][0].x);
    EXPECT_NEAR(last[9][0].x - last[8][0].x, 210.0f, 1e-3f); // both 17 right of their pupil

    // "Personage van alle kanten": the back view is the front view 600 further right.
    const std::vector<Stroke>& front = guides(61, 1);
    const std::vector<Stroke>& back = guides(61, 3);
    for (std::size_t i = 0; i < front.size(); ++i)
        for (std::size_t k = 0; k < front[i].size(); ++k)
            EXPECT_NEAR(back[i][k].x - front[i][k].x, 600.0f, 1e-3f) << i;
}

TEST(ExtraLessons, EyesLashesAndLettering) {
    // "Het oog": the iris inside the almond; six lashes at the points 12, 14, …, 22 of the lid, ever longer.
    const Stroke upper = lid({200, 520}, {330, 330}, {620, 320}, {800, 480});
    const lesson::Polygon eye = almond(upper, lid({200, 520}, {350, 620}, {620, 630}, {800, 480}));
    EXPECT_EQ(points_failing(guides(47, 1), [&](Vec2 p) { return lesson::point_in_polygon(eye, p.x, p.y); }),
              0u);
    const std::vector<Stroke>& short_lashes = guides(47, 4);
    for (std::size_t j = 0; j < short_lashes.size(); ++j) {
        EXPECT_EQ(short_lashes[j].front(), upper[12 + 2 * j]) << j;
        if (j > 0) {
            EXPECT_GT(length(short_lashes[j].front(), short_lashes[j].back()),
                      length(short_lashes[j - 1].front(), short_lashes[j - 1].back()));
        }
    }

    // "Realistisch oog": 16 lashes of 25 points from the points 8 to 23 of the upper lid.
    const Stroke u = lid({150, 520}, {300, 300}, {640, 280}, {860, 470});
    const lesson::Polygon big = almond(u, lid({150, 520}, {320, 640}, {640, 650}, {860, 470}));
    const std::vector<Stroke>& lashes = guides(63, 5);
    ASSERT_EQ(lashes.size(), 16u);
    for (std::size_t j = 0; j < lashes.size(); ++j) {
        EXPECT_EQ(lashes[j].size(), 25u);
        EXPECT_EQ(lashes[j].front(), u[8 + j]) << j;
    }
    // The iris rays: inside the almond, outside the glint, at least 3 points each.
    const Stroke glint =
        lesson::extra::smooth_closed(std::vector<Vec2>{{552, 398}, {600, 392}, {606, 432}, {560, 440}});
    const std::vector<Stroke>& rays = guides(63, 3);
    EXPECT_GE(rays.size(), 20u);
    for (const Stroke& r : rays)
        EXPECT_GE(r.size(), 3u);
    EXPECT_EQ(points_failing(rays,
                             [&](Vec2 p) {
                                 return lesson::point_in_polygon(big, p.x, p.y) &&
                                        !lesson::point_in_polygon(glint, p.x, p.y);
                             }),
              0u);

    // "Handlettering": the five block letters and their 14 shadow pieces, none inside a letter.
    const std::vector<Stroke>& word = guides(62, 2);
    constexpr std::size_t POINTS[] = {9, 13, 12, 13, 11};
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_EQ(word[k].size(), POINTS[k]) << k;
    const std::vector<lesson::Polygon> letters(word.begin(), word.end());
    const lesson::Region in_word = lesson::region::any_polygon(letters);
    EXPECT_EQ(points_failing(guides(62, 3), [&](Vec2 p) { return !in_word(p.x, p.y); }), 0u);
    EXPECT_EQ(points_failing(guides(62, 4), [&](Vec2 p) { return !in_word(p.x, p.y); }), 0u);

    // "Verkorting": the upper arm's sides each come back as one piece ending at the elbow ellipse.
    const lesson::Region elbow = lesson::region::leaf({545, 440}, {640, 300});
    for (const Stroke& side : guides(59, 2)) {
        EXPECT_GT(side.size(), 3u);
        EXPECT_EQ(points_failing({side}, [&](Vec2 p) { return !elbow(p.x, p.y); }), 0u);
    }
}

TEST(ExtraLessons, HairsStayInsideTheirRegions) {
    const lesson::Region dome = lesson::region::dome();
    auto ends_inside = [](const std::vector<Stroke>& hairs, const lesson::Region& inside) {
        std::size_t bad = 0;
        for (const Stroke& h : hairs)
            if (!inside(h.front().x, h.front().y) || !inside(h.back().x, h.back().y)) ++bad;
        return bad;
    };
    // Short hair in the dome, the dark layer in its patch; each hair a 25-point curve.
    const std::vector<Stroke>& short_hair = guides(64, 1);
    EXPECT_GT(short_hair.size(), 150u);
    EXPECT_EQ(ends_inside(short_hair, dome), 0u);
    const Stroke& patch = guides(64, 2)[0];
    ASSERT_EQ(patch.size(), 61u);
    std::vector<Stroke> dark(guides(64, 2).begin() + 1, guides(64, 2).end());
    EXPECT_GT(dark.size(), 50u);
    EXPECT_EQ(ends_inside(dark, lesson::region::polygon(patch)), 0u);
    for (const Stroke& h : dark)
        EXPECT_EQ(h.size(), 25u);

    // The streamlines start at their seeds and walk 8 units at a time inside the dome.
    const std::vector<Stroke>& flow = guides(64, 0);
    ASSERT_EQ(flow.size(), 5u);
    constexpr Vec2 SEEDS[] = {{175, 245}, {160, 295}, {190, 345}};
    for (std::size_t k = 0; k < 3; ++k) {
        const Stroke& s = flow[2 + k];
        EXPECT_EQ(s.front(), SEEDS[k]);
        EXPECT_GT(s.size(), 5u);
        EXPECT_EQ(points_failing({s}, [&](Vec2 p) { return dome(p.x, p.y); }), 0u);
        for (std::size_t i = 1; i < s.size(); ++i)
            EXPECT_NEAR(length(s[i - 1], s[i]), 8.0f, 1e-3f);
    }
    // Locks: five outlines of 62 points, fifteen strands of 31.
    for (const Stroke& s : guides(64, 3))
        EXPECT_EQ(s.size(), 62u);
    for (const Stroke& s : guides(64, 4))
        EXPECT_EQ(s.size(), 31u);

    // The cat's fur: on the head, away from the eyes, the muzzle and the nose.
    const std::vector<Stroke>& outline = guides(65, 1);
    const lesson::Polygon head = lesson::extra::joined(
        {outline[0], lesson::extra::reversed(outline[1]),
         lesson::extra::smooth_open(std::vector<Vec2>{
             {710, 320}, {650, 255}, {600, 248}, {500, 236}, {400, 248}, {350, 255}, {290, 320}})});
    ASSERT_EQ(head.size(), 197u);
    auto out_of_eye = [](float x, float y, float cx, float sn) {
        const float dx = x - cx, dy = y - 440;
        const float u = (dx * 0.9758974f + dy * sn) / 84, v = (dy * 0.9758974f - dx * sn) / 64;
        return !(u * u + v * v < 1);
    };
    const lesson::Region fur_zone = [&](float x, float y) {
        return lesson::point_in_polygon(head, x, y) && out_of_eye(x, y, 395, 0.2182296f) &&
               out_of_eye(x, y, 605, -0.2182296f) && !(520 < y && y < 700 && std::fabs(x - 500) < 75) &&
               !(y > 440 && std::fabs(x - 500) < 28);
    };
    const std::vector<Stroke>& cat_fur = guides(65, 4);
    EXPECT_GT(cat_fur.size(), 60u);
    EXPECT_EQ(ends_inside(cat_fur, fur_zone), 0u);

    // The eyes' hatching stays above y 430; the pupils come last.
    const std::vector<Stroke>& layers = guides(65, 5);
    ASSERT_GT(layers.size(), 2u);
    EXPECT_EQ(points_failing(std::vector<Stroke>(layers.begin(), layers.end() - 2),
                             [](Vec2 p) { return p.y < 430; }),
              0u);
    EXPECT_EQ(layers[layers.size() - 2], guides(65, 2)[2]);
    EXPECT_EQ(layers.back(), guides(65, 2)[3]);
}
