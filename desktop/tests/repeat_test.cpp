// Pattern repeat: finding a motif drawn three times in the history, what blocks it, the copies
// that fit, the replay chunks, and the offer on a real canvas (one undo, exact placement).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app_fixture.h"
#include "repeat.h"

namespace {

using namespace std::chrono_literals;
using repeat::RecordedStroke;
using repeat::RepeatPattern;

// A plain hard round brush: no grain, jitter or pressure taper.
const std::string& brush_key() {
    static const std::string key = "tech_pen";
    return key;
}

void append(std::vector<float>& samples, std::initializer_list<float> values) {
    for (const float v : values)
        samples.push_back(v);
}

// A stroke through the points (canvas pixels), moved by `at`.
RecordedStroke stroke(std::initializer_list<Vec2> points, Vec2 at = {}, float size = 8.0f) {
    // Each sample is six floats: x, y and four pen values. Code that walks the samples steps by
    // six. Opacity keeps its default here.
    RecordedStroke s;
    for (const Vec2 p : points)
        append(s.samples, {p.x + at.x, p.y + at.y, 1.0f, 0.0f, 0.0f, 0.0f});
    s.brush_key = brush_key();
    s.size = size;
    s.colour = {0.2f, 0.4f, 0.6f};
    return s;
}
// A single sample has no length of its own, so the brush size decides its extent.
RecordedStroke dot(Vec2 at, float size) {
    return stroke({{0.0f, 0.0f}}, at, size);
}
RecordedStroke wave(Vec2 at) {
    return stroke({{0, 0}, {10, -8}, {20, 0}, {30, 8}, {40, 0}}, at);
}
RecordedStroke hook(Vec2 at) {
    return stroke({{0, 0}, {0, 30}, {12, 36}}, at);
}

// Strokes are added through remember_stroke and not pushed directly, so detection works on what
// that function keeps.
std::vector<RecordedStroke> history(std::initializer_list<RecordedStroke> strokes) {
    std::vector<RecordedStroke> h;
    for (const auto& s : strokes)
        repeat::remember_stroke(h, s);
    return h;
}

TEST(Repeat, ADotThreeTimesTenApartNeedsTheStepToBeAQuarterOfItsExtent) {
    // A quarter of the 20 pixel dot is 5, and the step of 10 exceeds it. For the 50 pixel dot the
    // quarter is 12.5, so the same step is too short.
    const auto small =
        repeat::detect_repetition(history({dot({50, 50}, 20), dot({60, 50}, 20), dot({70, 50}, 20)}));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->group.size(), 1u);
    EXPECT_FLOAT_EQ(small->step.x, 10.0f);
    EXPECT_FLOAT_EQ(small->step.y, 0.0f);
    EXPECT_FALSE(
        repeat::detect_repetition(history({dot({50, 50}, 50), dot({60, 50}, 50), dot({70, 50}, 50)})));
}

TEST(Repeat, GroupSizesAreTriedFromOneUpAndNeedThreeGroupsOfStrokes) {
    // Pairs of a wave and a hook: size 1 fails on the unlike neighbours, size 2 finds them.
    const auto pairs = history(
        {wave({0, 0}), hook({0, 40}), wave({60, 0}), hook({60, 40}), wave({120, 0}), hook({120, 40})});
    // At size 1 the last three strokes are hook, wave, hook, which do not match. Size 2 needs all
    // six strokes and finds a step of 60.
    const auto found = repeat::detect_repetition(pairs);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->group.size(), 2u);
    EXPECT_FLOAT_EQ(found->step.x, 60.0f);
    EXPECT_EQ(found->group[0].samples[0], 120.0f) << "the group is the last repetition";

    // Five strokes: only the last three count, with group size 1.
    const auto five = history({hook({0, 90}), wave({0, 0}), wave({50, 0}), wave({100, 0}), wave({150, 0})});
    const auto one = repeat::detect_repetition(five);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->group.size(), 1u);
    // Two equal strokes are not yet a repetition.
    EXPECT_FALSE(repeat::detect_repetition(history({wave({0, 0}), wave({50, 0})})));
}

// Each case alters only the last of three equal waves, so the outcome depends on that one
// difference.
TEST(Repeat, AnyDifferenceOfBrushColourSizeOpacityOrStepPreventsTheOffer) {
    struct Case {
        const char* what;
        std::function<void(RecordedStroke&)> change;
        bool found;
    };
    // The size bound for 8 is 0.06 × 8 + 0.5 = 0.98, so 8.9 passes and 10 fails. The colour bound
    // lies between 0.003 and 0.0041 per channel.
    const std::vector<Case> cases = {
        {"nothing", [](RecordedStroke&) {}, true},
        {"red by 0.003", [](RecordedStroke& s) { s.colour[0] += 0.003f; }, true},
        {"red by 0.004", [](RecordedStroke& s) { s.colour[0] += 0.0041f; }, false},
        {"opacity by 0.05", [](RecordedStroke& s) { s.opacity -= 0.0501f; }, false},
        {"another brush", [](RecordedStroke& s) { s.brush_key += "x"; }, false},
        {"size within 6 % + 0.5", [](RecordedStroke& s) { s.size = 8.9f; }, true},
        {"size beyond", [](RecordedStroke& s) { s.size = 10.0f; }, false},
        {"a shifted copy off its step",
         [](RecordedStroke& s) {
             // Moves every y by 25 and keeps the shape. The steps become (50, 0) and (50, 25),
             // which no longer agree.
             for (std::size_t i = 0; i < s.samples.size(); i += 6)
                 s.samples[i + 1] += 25.0f;
         },
         false},
        {"another shape",
         [](RecordedStroke& s) {
             s = hook({100, 0});
         },
         false},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so changes do not add up.
        RecordedStroke last = wave({100, 0});
        c.change(last);
        EXPECT_EQ(repeat::detect_repetition(history({wave({0, 0}), wave({50, 0}), last})).has_value(),
                  c.found)
            << c.what;
    }
}

TEST(Repeat, TheSameMotifContinuedByHandIsNotOfferedTwice) {
    const RepeatPattern offered =
        *repeat::detect_repetition(history({wave({0, 0}), wave({50, 0}), wave({100, 0})}));
    // This row lies 50 further on than the offered one. same_step must still see the same motif,
    // so it may not compare absolute positions.
    const auto fourth = repeat::detect_repetition(history({wave({50, 0}), wave({100, 0}), wave({150, 0})}));
    ASSERT_TRUE(fourth);
    EXPECT_TRUE(repeat::same_step(offered, *fourth));
    // Without an earlier offer nothing counts as a repeat of it.
    EXPECT_FALSE(repeat::same_step(std::nullopt, *fourth));

    RepeatPattern wider = *fourth;
    // 0.18 × 62 = 11.16, so a difference of 12 is just too much.
    wider.step.x = 62.0f; // 12 off, beyond max(0.18 × 62, 6)
    EXPECT_FALSE(repeat::same_step(offered, wider));
    RepeatPattern other_colour = *fourth;
    other_colour.group[0].colour[2] += 0.01f;
    EXPECT_FALSE(repeat::same_step(offered, other_colour));
}

TEST(Repeat, CopiesCountWhileTheirBoxStillTouchesTheCanvas) {
    RepeatPattern p{{stroke({{0, 0}, {10, 0}}, {80, 10})}, {10.0f, 0.0f}};
    // The box spans x 80..90: copy k starts at 80 + 10k; copy 2 starts exactly at the edge 100.
    EXPECT_EQ(repeat::copies_that_fit(p, 100, 100, 200), 2u);
    // The last argument is a ceiling on the count, applied even where more copies would fit.
    EXPECT_EQ(repeat::copies_that_fit(p, 100, 100, 1), 1u);
    p.step = {-10.0f, 0.0f}; // copy 9 ends exactly at x 0
    EXPECT_EQ(repeat::copies_that_fit(p, 100, 100, 200), 9u);
    // A step this short gives no copies at all, although the moved box would stay on the canvas
    // for a long way.
    p.step = {0.5f, 0.5f};
    EXPECT_EQ(repeat::copies_that_fit(p, 100, 100, 200), 0u);
    p.step = {0.0f, 0.2f};
    p.group[0] = stroke({{0, 0}}, {50, 50});
    p.step = {0.0f, 1.0f};
    // From y 50 about 950 copies would fit on a height of 1000, so the ceiling of 200 decides.
    EXPECT_EQ(repeat::copies_that_fit(p, 100, 1000, 200), 200u);
}

// The copies come out one whole group after another and begin one step beyond the group, which is
// not itself included.
TEST(Repeat, CopiesAreTheGroupMovedByWholeSteps) {
    const RepeatPattern p{{wave({0, 0}), hook({0, 40})}, {60.0f, 5.0f}};
    const auto copies = repeat::expand_copies(p, 3);
    ASSERT_EQ(copies.size(), 6u);
    // Index 3 is the hook of the second copy: x is 0 + 2 × 60 and y is 40 + 2 × 5.
    EXPECT_EQ(copies[3].samples[0], 120.0f);
    EXPECT_EQ(copies[3].samples[1], 50.0f);
    EXPECT_EQ(copies[3].samples[2], 1.0f) << "pen values unchanged";
    EXPECT_EQ(copies[5].samples[6], 180.0f) << "the hook of the third copy";
    EXPECT_EQ(copies[5].samples[7], 30.0f + 40.0f + 15.0f);
}

TEST(Repeat, ResamplingSpacesSixteenPointsAlongThePath) {
    // No samples give sixteen points at the origin, and a single sample gives that point sixteen
    // times.
    EXPECT_EQ(repeat::resample_16({})[15], (Vec2{0, 0}));
    EXPECT_EQ(repeat::resample_16(dot({4, 5}, 8).samples)[9], (Vec2{4, 5}));
    // The path is 30 long, so sixteen points make fifteen gaps of 2. The doubled point adds a
    // segment of zero length, which must not disturb the spacing.
    const auto line = repeat::resample_16(stroke({{0, 0}, {10, 0}, {10, 0}, {30, 0}}).samples);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(line[i].x, 2.0f * static_cast<float>(i), 1e-4f) << i;
}

TEST(Repeat, ReplayFeedsChunksOf64SamplesThroughTheView) {
    RecordedStroke s;
    // 130 samples split into 64, 64 and a remainder of 2, and x tells them apart, so a lost or
    // swapped sample would show.
    for (int i = 0; i < 130; ++i)
        append(s.samples, {static_cast<float>(i), 3.0f, 0.5f, 0.1f, 0.2f, 7.0f});
    const engine::ViewTransform view{2.0f, 0.5f, {10.0f, 20.0f}, true};
    std::vector<std::size_t> sizes;
    std::vector<float> fed;
    repeat::view_chunks(s, view, [&](std::span<const float> c) {
        sizes.push_back(c.size() / 6);
        // Each chunk is copied inside the callback, so the checks need nothing of the span after
        // it returns.
        fed.insert(fed.end(), c.begin(), c.end());
    });
    EXPECT_EQ(sizes, (std::vector<std::size_t>{64, 64, 2}));
    for (std::size_t i = 0; i < fed.size(); i += 6) {
        // Converting back with the engine's own inverse must return the recorded point, whatever
        // the view does. The pen values pass through unchanged.
        const Vec2 back = Engine::screen_to_canvas(view, {fed[i], fed[i + 1]});
        EXPECT_NEAR(back.x, s.samples[i], 1e-3f);
        EXPECT_NEAR(back.y, 3.0f, 1e-3f);
        EXPECT_EQ(fed[i + 4], 0.2f);
    }
}

// ---- On a real canvas

struct RepeatApp : AppFixture {
    // Hides the base start() and adds a fitted 256 pixel viewport and the plain brush, so the
    // tests must call this one before they draw.
    void start() {
        AppFixture::start();
        app->engine->set_viewport(256, 256);
        app->engine->fit_view();
        app->tool.draw_mode = ui::DrawMode::Brush;
        app->tool.brush.key = brush_key();
        app->tool.brush.size = 6.0f;
        app->tool.brush.opacity = 1.0f;
    }
    // A dab where the canvas point lies under the current view.
    void dab(Vec2 canvas) {
        // The stroke enters in screen coordinates. Converting with the current view keeps the
        // canvas position right when the view is turned or mirrored.
        const Vec2 p = app->engine->canvas_to_screen(canvas);
        app->begin_stroke(p.x, p.y, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
        // A single press leaves the stroke pending; finish_stroke then has to turn it into a dab.
        ASSERT_TRUE(app->stroke.pending);
        app->finish_stroke(false);
    }
    std::vector<std::uint8_t> pixels() {
        return *app->engine->read_layer_rgba(app->engine->drawing.doc->meta.active_layer);
    }
    std::uint8_t alpha_at(const std::vector<std::uint8_t>& px, int x, int y) {
        // Four bytes per pixel, row by row, with alpha as the fourth. The index is widened before
        // multiplying.
        return px[(static_cast<std::size_t>(y) * app->engine->drawing.doc->meta.width + x) * 4 + 3];
    }
};

TEST_F(RepeatApp, ThreeDabsBringAnOfferThatAFourthByHandDoesNotRenew) {
    start();
    // Dabs at x 20, 50 and 80 give a step of 30, so the copies would follow at 110, 140, 170, 200
    // and 230.
    for (int k = 0; k < 3; ++k)
        dab({20.0f + 30.0f * k, 40.0f});
    ASSERT_TRUE(app->repeat.offer);
    EXPECT_EQ(app->repeat.offer->copies, 5u) << "x 110 .. 230 lie on the 256 canvas, 260 not";
    // Dropping the offer must not make the app forget the motif, or the fourth dab would bring the
    // same offer back.
    app->repeat.offer.reset();
    dab({110.0f, 40.0f});
    EXPECT_FALSE(app->repeat.offer);

    // The history is emptied so that the first row plays no part in the second check.
    app->stroke.history.clear();
    app->tool.repeat_offer = false;
    for (int k = 0; k < 3; ++k)
        dab({20.0f + 30.0f * k, 150.0f});
    EXPECT_FALSE(app->repeat.offer) << "the setting is off";
}

// Rotated and mirrored, the copies still continue the row on the canvas; one undo takes all.
TEST_F(RepeatApp, AcceptedCopiesLandOnTheCanvasRowAndGoWithOneUndo) {
    start();
    Engine& e = *app->engine;
    e.display.rotation = std::numbers::pi_v<float> / 6.0f;
    e.display.mirrored = true;
    e.display.pan = {128.0f, 20.0f};
    // The row runs down the canvas at y 20, 60 and 100, so three copies belong at 140, 180 and 220
    // at the same x.
    for (int k = 0; k < 3; ++k)
        dab({30.0f, 20.0f + 40.0f * k});
    ASSERT_TRUE(app->repeat.offer);
    const auto before = pixels();
    EXPECT_EQ(alpha_at(before, 30, 140), 0);
    const std::size_t history = e.drawing.doc->undo.history.size();
    repeat::accept_offer(*app, 3);
    EXPECT_FALSE(app->repeat.offer);
    // Accepting empties the history, so the copies and their originals cannot count toward a next
    // offer.
    EXPECT_TRUE(app->stroke.history.empty());
    EXPECT_EQ(status(), "🔁 3× afgemaakt. Eén keer terug (Ctrl+Z) haalt het weg.");
    const auto after = pixels();
    for (const int y : {140, 180, 220})
        EXPECT_GT(alpha_at(after, 30, y), 200) << y;
    // All copies together add one undo entry, and undo and redo must bring the pixels back
    // exactly.
    EXPECT_EQ(e.drawing.doc->undo.history.size(), history + 1);
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(pixels(), before);
    ASSERT_TRUE(e.redo());
    EXPECT_EQ(pixels(), after);
}

TEST_F(RepeatApp, FiveCopiesOfAThreeStrokeGroupAreFifteenStrokesInOneStep) {
    start();
    Engine& e = *app->engine;
    RepeatPattern p{{dot({10, 10}, 4), dot({10, 20}, 4), dot({10, 30}, 4)}, {20.0f, 0.0f}};
    // The offer is set by hand and its group is not drawn, so paint found below can only come from
    // the copies.
    app->repeat.offer = repeat::RepeatOffer{p, 5, app->now()};
    const std::size_t history = e.drawing.doc->undo.history.size();
    repeat::accept_offer(*app, 5);
    const auto px = pixels();
    int painted = 0;
    // k starts at 1 because the first copy lies one step beyond the group: x runs from 30 to 110
    // with three dots in each column.
    for (int k = 1; k <= 5; ++k)
        for (const int y : {10, 20, 30})
            painted += alpha_at(px, 10 + 20 * k, y) > 0;
    EXPECT_EQ(painted, 15);
    EXPECT_EQ(e.drawing.doc->undo.history.size(), history + 1);
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(e.drawing.doc->undo.history.size(), history);
}

TEST_F(RepeatApp, TheOfferLivesSevenSecondsAndOnlyWithTheDrawTool) {
    start();
    use_app_gui(ImVec2(800, 600));
    // offer_ui is what withdraws an offer, so a test has to draw a frame after each change before
    // it checks.
    const auto frame = [&] {
        ImGui::NewFrame();
        repeat::offer_ui(*app, app->shell.gui);
        ImGui::Render();
    };
    const RepeatPattern p{{dot({10, 10}, 4)}, {20.0f, 0.0f}};
    app->repeat.offer = repeat::RepeatOffer{p, 4, app->now()};
    advance(6900ms);
    frame();
    EXPECT_TRUE(app->repeat.offer);
    // 6.9 s and 0.2 s make 7.1 s, just past the limit.
    advance(200ms);
    frame();
    EXPECT_FALSE(app->repeat.offer);

    // A fresh offer, so that only the change of tool can end it.
    app->repeat.offer = repeat::RepeatOffer{p, 4, app->now()};
    app->tool.active_tool = tools::Tool::Fill;
    frame();
    EXPECT_FALSE(app->repeat.offer);
    // Returning to the draw tool does not bring a withdrawn offer back.
    app->tool.active_tool = tools::Tool::Draw;
    frame();
    EXPECT_FALSE(app->repeat.offer) << "gone for good";
}

} // namespace
