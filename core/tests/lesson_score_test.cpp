// Scoring a read-back of the pupil's drawing against the ghost lines of a step. The drawings are
// made the way a pupil makes them: pen samples through the real brush stroker, its dabs stamped
// into the alpha plane at the read-back scale.
#include "lesson/lesson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brush.h"

namespace {

using lesson::Lesson;
using lesson::StepScore;
using lesson::Stroke;

constexpr uint32_t CANVAS_W = 1600, CANVAS_H = 1000;
constexpr uint32_t READ_W = 1024, READ_H = 640; // scale 0.64, tolerance 18
constexpr float K = 0.64f;

// The drawing's alpha plane: every stroke (canvas pixels) drawn with the hard round brush.
struct Drawing {
    std::vector<uint8_t> alpha = std::vector<uint8_t>(std::size_t{READ_W} * READ_H, 0);

    void stroke(const Stroke& points, float size = 4.0f) {
        StrokeSettings s;
        s.brush = *brush::preset_by_key("round_hard");
        s.size = size;
        s.seed = 7;
        Stroker st(s);
        double t = 0.0;
        for (const Vec2& p : points) {
            st.add_point({p.x, p.y, t, 1.0f, 0.0f, 0.0f});
            t += 8.0;
        }
        st.finish();
        for (const Dab& d : st.take_dabs())
            stamp(d.x * K, d.y * K, std::max(d.radius * K, 0.5f));
    }
    void strokes(const std::vector<Stroke>& list) {
        for (const Stroke& s : list)
            stroke(s);
    }
    void stamp(float cx, float cy, float r) {
        const int x0 = std::max(0, static_cast<int>(std::floor(cx - r))),
                  x1 = static_cast<int>(std::ceil(cx + r));
        const int y0 = std::max(0, static_cast<int>(std::floor(cy - r))),
                  y1 = static_cast<int>(std::ceil(cy + r));
        for (int y = y0; y <= y1 && y < static_cast<int>(READ_H); ++y)
            for (int x = x0; x <= x1 && x < static_cast<int>(READ_W); ++x) {
                const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
                if (dx * dx + dy * dy <= r * r) alpha[static_cast<std::size_t>(y) * READ_W + x] = 255;
            }
    }
};

StepScore score(const Lesson& l, uint32_t step, const Drawing& d) {
    return lesson::score_step(l, step, CANVAS_W, CANVAS_H, d.alpha, READ_W, READ_H);
}

// The guides of a step in canvas pixels, as the screen shows them.
std::vector<Stroke> on_canvas(const Lesson& l, std::size_t step) {
    return lesson::map_guides(l.steps[step].guides, CANVAS_W, CANVAS_H);
}

float stroke_length(const Stroke& s) {
    float n = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
        n += std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y);
    return n;
}

// The first `share` of a stroke's length.
Stroke prefix(const Stroke& s, float share) {
    float left = stroke_length(s) * share;
    Stroke out{s.front()};
    for (std::size_t i = 1; i < s.size() && left > 0; ++i) {
        const float seg = std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y);
        const float f = std::min(1.0f, left / seg);
        out.push_back({s[i - 1].x + (s[i].x - s[i - 1].x) * f, s[i - 1].y + (s[i].y - s[i - 1].y) * f});
        left -= seg;
    }
    return out;
}

// A zigzag of about the given length in the canvas margin left of the design box, far from every
// guide.
Stroke scribble(float ink) {
    Stroke z{{40, 60}};
    const float leg = std::hypot(260.0f, 20.0f);
    for (int i = 1; ink > 0; ++i, ink -= leg)
        z.push_back({i % 2 ? 300.0f : 40.0f, 60.0f + 20.0f * static_cast<float>(i)});
    return z;
}

// What the lesson screen makes of a score: 0 when the step does not advance yet ("Nog niet alle
// spooklijnen staan er"), otherwise the grade in stars.
int verdict(StepScore s, bool light) {
    if (light && s.coverage >= 0.3f) return 3;
    if (s.coverage < 0.4f) return 0;
    if (s.precision < 0.55f) return 1;
    if (s.coverage >= 0.8f && s.precision >= 0.8f) return 3;
    if (s.coverage < 0.6f) return 1;
    return 2;
}

Lesson one_step(std::vector<Stroke> guides) {
    return {{{std::move(guides), "stap", "tekst", false}}, "les", "", ""};
}

} // namespace

TEST(LessonScore, Tolerance) {
    struct Case {
        uint32_t w, h, r;
    };
    for (const Case& c : {Case{1024, 768, 22}, Case{480, 480, 13}, Case{1024, 640, 18}, Case{89, 400, 2},
                          Case{400, 90, 3}, Case{10, 10, 2}, Case{1, 1, 2}})
        EXPECT_EQ(lesson::score_tolerance(c.w, c.h), c.r) << c.w << "x" << c.h;
}

TEST(LessonScore, EmptyCases) {
    const Lesson bare = one_step({});
    const Drawing nothing;
    const StepScore empty = score(bare, 0, nothing);
    EXPECT_EQ(empty.coverage, 1.0f);
    EXPECT_EQ(empty.precision, 0.0f);

    // Strokes of fewer than two points draw no guide pixels either.
    EXPECT_EQ(score(one_step({{{500, 500}}}), 0, nothing).coverage, 1.0f);

    Drawing some;
    some.stroke(scribble(400));
    const StepScore no_guides = score(bare, 0, some);
    EXPECT_EQ(no_guides.coverage, 1.0f);
    EXPECT_EQ(no_guides.precision, 0.0f);

    const Lesson cat = lesson::all_lessons()[0];
    const StepScore undrawn = score(cat, 0, nothing);
    EXPECT_EQ(undrawn.coverage, 0.0f);
    EXPECT_EQ(undrawn.precision, 0.0f);
}

TEST(LessonScore, TracingScoresHighAndScribblingLow) {
    const Lesson cat = lesson::all_lessons()[0];
    for (uint32_t step = 0; step < cat.steps.size(); ++step) {
        Drawing traced;
        traced.strokes(on_canvas(cat, step));
        const StepScore s = score(cat, step, traced);
        EXPECT_GE(s.coverage, 0.99f) << step;
        EXPECT_GE(s.precision, 0.99f) << step;
    }

    Drawing elsewhere;
    elsewhere.stroke(scribble(3000));
    const StepScore s = score(cat, 2, elsewhere);
    EXPECT_EQ(s.coverage, 0.0f);
    EXPECT_EQ(s.precision, 0.0f);

    // The whiskers traced on the left only: half the guide, all of it on the guides.
    Drawing half;
    const std::vector<Stroke> whiskers = on_canvas(cat, 3);
    half.strokes({whiskers.begin(), whiskers.begin() + 3});
    const StepScore h = score(cat, 3, half);
    EXPECT_NEAR(h.coverage, 0.5f, 0.05f);
    EXPECT_GE(h.precision, 0.99f);
}

TEST(LessonScore, EarlierStepsCountForPrecisionOnly) {
    const Lesson cat = lesson::all_lessons()[0];
    // The face of step 2 together with the head of step 0: nothing counts against step 2.
    Drawing face;
    face.strokes(on_canvas(cat, 2));
    Drawing face_and_head = face;
    face_and_head.strokes(on_canvas(cat, 0));
    const StepScore a = score(cat, 2, face), b = score(cat, 2, face_and_head);
    EXPECT_EQ(a.coverage, b.coverage);
    EXPECT_GE(b.precision, 0.99f);
    // Step 1 does not know the face yet: the face lies off its guides.
    EXPECT_LT(score(cat, 1, face_and_head).precision, 0.9f);

    // An index beyond the last step scores the last step against every step's guides.
    Drawing everything;
    for (std::size_t s = 0; s < cat.steps.size(); ++s)
        everything.strokes(on_canvas(cat, s));
    const StepScore last = score(cat, 4, everything), beyond = score(cat, 99, everything);
    EXPECT_EQ(last.coverage, beyond.coverage);
    EXPECT_EQ(last.precision, beyond.precision);
    EXPECT_GE(beyond.precision, 0.99f);
}

TEST(LessonScore, GradesOnEitherSideOfTheThresholds) {
    // The cube's front square (step 0) and the light back square (step 1): a share of the outline
    // traced, optionally with ink far from every guide. The tolerance reaches past the ends of what
    // is drawn, and horizontal guides happen to render two pixels thick here, vertical ones one.
    const Lesson cube = lesson::all_lessons()[6];
    const Stroke front = on_canvas(cube, 0)[0], back = on_canvas(cube, 1)[0];
    struct Case {
        const char* what;
        uint32_t step;
        float traced; // share of the outline drawn
        float stray;  // ink far away, as a share of the outline's length
        int expected; // verdict
        float cov_lo, cov_hi, prec_lo, prec_hi;
    };
    const Case cases[] = {
        {"all of it", 0, 1.0f, 0.0f, 3, 0.99f, 1.0f, 0.99f, 1.0f},
        {"half of it", 0, 0.52f, 0.0f, 2, 0.6f, 0.8f, 0.99f, 1.0f},
        {"a third", 0, 0.33f, 0.0f, 1, 0.4f, 0.6f, 0.99f, 1.0f},
        {"a sixth", 0, 0.15f, 0.0f, 0, 0.0f, 0.4f, 0.99f, 1.0f},
        {"a quarter of a light step", 1, 0.28f, 0.0f, 3, 0.3f, 0.4f, 0.99f, 1.0f},
        {"an eighth of a light step", 1, 0.12f, 0.0f, 0, 0.0f, 0.3f, 0.99f, 1.0f},
        {"all, and as much again elsewhere", 0, 1.0f, 1.0f, 1, 0.99f, 1.0f, 0.4f, 0.55f},
        {"all, and a third more elsewhere", 0, 1.0f, 0.35f, 2, 0.99f, 1.0f, 0.55f, 0.8f},
    };
    for (const Case& c : cases) {
        const Stroke& outline = c.step == 0 ? front : back;
        Drawing d;
        d.stroke(prefix(outline, c.traced));
        if (c.stray > 0) d.stroke(scribble(stroke_length(outline) * c.stray));
        const StepScore s = score(cube, c.step, d);
        EXPECT_GE(s.coverage, c.cov_lo) << c.what;
        EXPECT_LT(s.coverage, c.cov_hi + 1e-6f) << c.what;
        EXPECT_GE(s.precision, c.prec_lo) << c.what;
        EXPECT_LT(s.precision, c.prec_hi + 1e-6f) << c.what;
        EXPECT_EQ(verdict(s, cube.steps[c.step].light), c.expected) << c.what;
    }
}

TEST(LessonScore, PlacementAndReadBackScale) {
    // A guide along the design box's top edge lands at canvas y 80, read-back row 51.2: a drawing
    // there covers it; the same drawing on a canvas of another shape does not.
    const Lesson edge = one_step({{{0, 0}, {1000, 0}}});
    Drawing d;
    d.stroke({{380, 80}, {1220, 80}});
    const StepScore here = score(edge, 0, d);
    EXPECT_GE(here.coverage, 0.99f);
    EXPECT_GE(here.precision, 0.99f);
    const StepScore square = lesson::score_step(edge, 0, 1600, 1600, d.alpha, READ_W, READ_H);
    EXPECT_LT(square.coverage, 0.1f);
}
