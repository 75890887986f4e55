// The pure parts of the canvas input: gestures of fingers, the wheel, drops, keys, the view
// conversion of recorded samples, steadying and the tool geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "main.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
using main_::Clock;
using main_::FingerEnd;
using main_::FingerStep;
using main_::MultiFinger;

constexpr float PI = std::numbers::pi_v<float>;

// Reduces the fingers on the screen to one centre, one distance and one direction, the values that
// multi_finger_move compares from frame to frame.
TEST(TouchFrame, CentroidSpanAndAngleOfTheFirstTwoFingers) {
    EXPECT_EQ(main_::touch_frame({}).n, 0u);
    const auto one = main_::touch_frame({{5, Vec2{10, 20}}});
    // One finger has no distance, so the span is 1 rather than 0 and a ratio of spans stays
    // defined.
    EXPECT_FLOAT_EQ(one.span, 1.0f);
    EXPECT_FLOAT_EQ(one.angle, 0.0f);
    EXPECT_FLOAT_EQ(one.centroid.y, 20.0f);
    // Ids in order: finger 1 comes first although it was added last.
    const auto two = main_::touch_frame({{9, Vec2{3, 4}}, {1, Vec2{0, 0}}});
    EXPECT_FLOAT_EQ(two.span, 5.0f);
    // The direction runs from finger 1 to finger 9; in the order they were added it would point
    // the opposite way.
    EXPECT_FLOAT_EQ(two.angle, std::atan2(4.0f, 3.0f));
    EXPECT_FLOAT_EQ(two.centroid.x, 1.5f);
    // Two fingers on the same spot also get span 1 instead of 0.
    EXPECT_FLOAT_EQ(main_::touch_frame({{1, Vec2{2, 2}}, {2, Vec2{2, 2}}}).span, 1.0f);
}

// A gesture of `n` fingers that starts at t0, with the first frame counted.
MultiFinger gesture(const std::map<std::int64_t, Vec2>& fingers, Clock::time_point t0) {
    MultiFinger g;
    // The start is set here because multi_finger_move gets no time; judge_multi_finger measures
    // the hold from it.
    g.started = t0;
    (void)main_::multi_finger_move(g, main_::touch_frame(fingers), 1.0f);
    return g;
}

// The number of fingers picks the action, but a long hold or a clear movement turns the tap into
// an ordinary end of a view gesture.
TEST(MultiFinger, TapsUndoRedoAndToggleFocusOnlyWhenQuickAndStill) {
    const auto t0 = Clock::now();
    struct Case {
        int fingers;
        Clock::duration held;
        float moved;
        FingerEnd::Kind expected;
    };
    // The pairs surround the limits: 250 ms and 5 pixels still make a tap, 350 ms or 30 pixels do
    // not. A single finger ends in nothing at all.
    for (const Case& c : {Case{2, 200ms, 0, FingerEnd::Undo}, Case{3, 250ms, 5, FingerEnd::Redo},
                          Case{4, 100ms, 0, FingerEnd::FocusMode}, Case{2, 350ms, 0, FingerEnd::Settle},
                          Case{2, 200ms, 30, FingerEnd::Settle}, Case{1, 100ms, 0, FingerEnd::Nothing}}) {
        std::map<std::int64_t, Vec2> f;
        for (int i = 0; i < c.fingers; ++i)
            f[i] = Vec2{100.0f + 40.0f * static_cast<float>(i), 100.0f};
        MultiFinger g = gesture(f, t0);
        // All fingers shift by the same amount, so span and angle stay equal and the movement of
        // the centre alone must spoil the tap.
        for (auto& [id, p] : f)
            p.x += c.moved;
        (void)main_::multi_finger_move(g, main_::touch_frame(f), 1.0f);
        EXPECT_EQ(main_::judge_multi_finger(g, t0 + c.held).kind, c.expected)
            << c.fingers << " fingers, moved " << c.moved;
    }
}

TEST(MultiFinger, PinchZoomsRotatesAndAQuickPinchInFits) {
    const auto t0 = Clock::now();
    MultiFinger g = gesture({{1, Vec2{0, 0}}, {2, Vec2{100, 0}}}, t0);
    // The fingers spread to twice the span and turn a quarter.
    const FingerStep s =
        main_::multi_finger_move(g, main_::touch_frame({{1, Vec2{0, 0}}, {2, Vec2{0, 200}}}), 1.0f);
    ASSERT_EQ(s.kind, FingerStep::View);
    // The span grows from 100 to 200, and the direction turns from along x to along y.
    EXPECT_FLOAT_EQ(s.view.factor, 2.0f);
    EXPECT_NEAR(s.view.rotation, PI / 2, 1e-5);
    EXPECT_FLOAT_EQ(s.about.x, 50.0f); // about the last centroid
    // The centre moves from (50, 0) to (0, 100); that shift is the pan, applied together with zoom
    // and rotation.
    EXPECT_FLOAT_EQ(s.view.dx, -50.0f);
    EXPECT_FLOAT_EQ(s.view.dy, 100.0f);

    MultiFinger in = gesture({{1, Vec2{0, 0}}, {2, Vec2{200, 0}}}, t0);
    (void)main_::multi_finger_move(in, main_::touch_frame({{1, Vec2{50, 0}}, {2, Vec2{150, 0}}}), 1.0f);
    // The span halves from 200 to 100 while the centre stays at (100, 0).
    EXPECT_FLOAT_EQ(in.zoom_product, 0.5f);
    FingerEnd quick = main_::judge_multi_finger(in, t0 + 350ms);
    EXPECT_EQ(quick.kind, FingerEnd::Settle);
    EXPECT_TRUE(quick.fit);
    // The same pinch ended 100 ms later no longer fits the view. This limit is longer than that of
    // a tap, since 350 ms still counts here.
    EXPECT_FALSE(main_::judge_multi_finger(in, t0 + 450ms).fit);
}

TEST(MultiFinger, RotationWrapsAcrossTheHalfTurn) {
    // The direction goes from just under a half turn to just over it. The raw difference is about
    // -6.26 radians, the real turn only about 0.02.
    MultiFinger g = gesture({{1, Vec2{0, 0}}, {2, Vec2{-100, 1}}}, Clock::now());
    const FingerStep s =
        main_::multi_finger_move(g, main_::touch_frame({{1, Vec2{0, 0}}, {2, Vec2{-100, -1}}}), 1.0f);
    EXPECT_LT(std::fabs(s.view.rotation), 0.05f);
}

// Three fingers in a row, 30 pixels apart, that move as one group, so span and angle do not change
// between frames.
std::map<std::int64_t, Vec2> three_at(float x, float y) {
    return {{1, Vec2{x, y}}, {2, Vec2{x + 30, y}}, {3, Vec2{x + 60, y}}};
}

TEST(MultiFinger, ThreeFingerScrubClearsOnceAndASwipeDownOpensTheEditMenu) {
    MultiFinger g = gesture(three_at(200, 200), Clock::now());
    int clears = 0;
    float x = 200;
    // Each leg of 40 pixels arrives in four steps of 10, so the scrub has to add up small moves in
    // one direction before it counts a leg.
    for (const float leg : {-40.0f, 40.0f, -40.0f, 40.0f, -40.0f, 40.0f}) {
        for (int i = 0; i < 4; ++i) {
            x += leg / 4;
            if (main_::multi_finger_move(g, main_::touch_frame(three_at(x, 200)), 1.0f).kind ==
                FingerStep::ClearLayer)
                ++clears;
        }
    }
    // The legs go on after the layer is cleared, and further ones must not clear it again.
    EXPECT_EQ(clears, 1);
    EXPECT_TRUE(g.consumed);
    // Released after 100 ms, these three fingers could pass for a redo tap; a consumed gesture
    // ends in nothing instead.
    EXPECT_EQ(main_::judge_multi_finger(g, g.started + 100ms).kind, FingerEnd::Nothing);

    // Short legs are no scrub; at 1.5 pixels per point 25 points are 37.5 pixels.
    MultiFinger slow = gesture(three_at(200, 200), Clock::now());
    x = 200;
    // 30 pixels would be a full leg at scale 1, but stays under the 37.5 needed at 1.5 pixels per
    // point.
    for (const float leg : {-30.0f, 30.0f, -30.0f, 30.0f})
        EXPECT_EQ(main_::multi_finger_move(slow, main_::touch_frame(three_at(x += leg, 200)), 1.5f).kind,
                  FingerStep::Nothing);

    MultiFinger swipe = gesture(three_at(200, 200), Clock::now());
    EXPECT_EQ(main_::multi_finger_move(swipe, main_::touch_frame(three_at(200, 260)), 1.0f).kind,
              FingerStep::Nothing);
    // 60 pixels down is not enough yet, 100 is. The menu is placed at the centre of the fingers.
    const FingerStep menu = main_::multi_finger_move(swipe, main_::touch_frame(three_at(200, 300)), 1.0f);
    EXPECT_EQ(menu.kind, FingerStep::EditMenu);
    EXPECT_FLOAT_EQ(menu.about.y, 300.0f);
}

// A hand often touches the screen while the pen is lifted for a moment, so touches 200 ms after
// the pen are ignored and those after 350 ms count again. Without any earlier pen input there is
// nothing to reject.
TEST(PalmRejection, FingersSoonAfterThePenRest) {
    const auto t = Clock::now();
    EXPECT_FALSE(main_::resting_hand(std::nullopt, t));
    EXPECT_TRUE(main_::resting_hand(t - 200ms, t));
    EXPECT_FALSE(main_::resting_hand(t - 350ms, t));
}

// A wheel with lines zooms by 1.15 per line, and a step back divides by the same factor, so equal
// steps there and back cancel out. With Shift it rotates 5 degrees per line, on either axis. Pixel
// scrolling pans, or with Control zooms by exp(0.0025) per pixel, so 100 pixels give about 1.28.
// Values that are not finite leave the view unchanged.
TEST(Wheel, LinesZoomOrRotatePixelsPanOrZoomWithControl) {
    using main_::MOD_CONTROL;
    using main_::MOD_SHIFT;
    struct Case {
        bool pixels;
        float dx, dy;
        std::uint32_t mods;
        float factor, rotation, px, py;
    };
    const float five = 5.0f * PI / 180.0f;
    for (const Case& c :
         {Case{false, 0, 1, 0, 1.15f, 0, 0, 0}, Case{false, 0, -2, 0, 1 / (1.15f * 1.15f), 0, 0, 0},
          Case{false, 0, 2, MOD_SHIFT, 1, 2 * five, 0, 0}, Case{false, 3, 0, MOD_SHIFT, 1, 3 * five, 0, 0},
          Case{true, 4, -6, 0, 1, 0, 4, -6}, Case{true, 0, 100, MOD_CONTROL, std::exp(0.25f), 0, 0, 0},
          Case{false, NAN, INFINITY, 0, 1, 0, 0, 0}}) {
        const auto v = main_::wheel_view_change(c.pixels, c.dx, c.dy, c.mods);
        EXPECT_NEAR(v.factor, c.factor, 1e-5) << c.dx << " " << c.dy;
        EXPECT_NEAR(v.rotation, c.rotation, 1e-6);
        EXPECT_FLOAT_EQ(v.dx, c.px);
        EXPECT_FLOAT_EQ(v.dy, c.py);
    }
}

// The kind's number of an action, or -1 for none.
int number(const std::optional<main_::Action>& a) {
    // Comparing numbers lets a missing action and a wrong kind fail the same way, without needing
    // the payloads to be comparable.
    return a ? static_cast<int>(a->number()) : -1;
}

TEST(Drops, ExtensionsInAnyCaseAndDrawingFolders) {
    using main_::Action;
    // Builds an action with an empty payload just to get its number, so these checks say nothing
    // about the path; that is checked separately below.
    auto kind = [](auto payload) { return static_cast<int>(Action(payload).number()); };
    EXPECT_EQ(number(main_::drop_action("/tmp/foto.JPG")), kind(Action::InsertImageFile{}));
    EXPECT_EQ(number(main_::drop_action("/tmp/a.jpeg")), kind(Action::InsertImageFile{}));
    EXPECT_EQ(number(main_::drop_action("/tmp/Letter.OTF")), kind(Action::InstallFont{}));
    EXPECT_EQ(number(main_::drop_action("/tmp/kleuren.gpl")), kind(Action::ImportPalette{}));
    EXPECT_EQ(number(main_::drop_action("/tmp/set.abr")), kind(Action::ImportBrushes{}));
    EXPECT_EQ(number(main_::drop_action("/tmp/map.zip")), -1);
    EXPECT_EQ(number(main_::drop_action("/tmp/geen-extensie")), -1);
    const auto dropped = main_::drop_action("/tmp/foto.JPG");
    EXPECT_EQ(std::get<Action::InsertImageFile>(dropped->kind).path, "/tmp/foto.JPG");
    TempDir dir;
    // A drawing is a folder, not a file, so it has no handling by file type like the others; the
    // surrounding plain folder must give no action.
    const auto drawing = dir.path / "Tekening 1.dabo";
    std::filesystem::create_directories(drawing);
    std::ofstream(drawing / "document.json") << "{}";
    EXPECT_EQ(number(main_::drop_action(drawing)), kind(Action::OpenDrawing{}));
    EXPECT_EQ(number(main_::drop_action(dir.path)), -1);
}

TEST(Keys, ControlShortcutsOfTheCanvas) {
    using main_::Action;
    auto kind = [](auto payload) { return static_cast<int>(Action(payload).number()); };
    EXPECT_EQ(number(main_::control_key_action('c', false)), kind(Action::Copy{}));
    EXPECT_EQ(number(main_::control_key_action('c', true)), -1);
    EXPECT_EQ(number(main_::control_key_action('v', false)), kind(Action::Paste{}));
    EXPECT_EQ(number(main_::control_key_action('v', true)), -1);
    EXPECT_EQ(number(main_::control_key_action('x', false)), kind(Action::Cut{}));
    const auto liquify = main_::control_key_action('x', true);
    // The inner Apply is only a filler to get the number of Action::Tool; the two std::get calls
    // below look at the real content.
    ASSERT_EQ(number(liquify), kind(Action::Tool{tools::ToolAction::Apply{}}));
    const auto& set = std::get<tools::ToolAction::SetTool>(std::get<Action::Tool>(liquify->kind).action.kind);
    EXPECT_EQ(set.tool, tools::Tool::Liquify);
    // This function leaves 'z' alone and returns no action for it.
    EXPECT_EQ(number(main_::control_key_action('z', false)), -1);
}

TEST(StrokeRecord, TheFirstPointGoesThroughTheInverseView) {
    struct Case {
        engine::ViewTransform view;
        Vec2 window, canvas;
    };
    // Each window point is undone by offset, rotation and scale: (300 - 100) / 2 = 100 and (250 -
    // 50) / 2 = 100. The flag in the second view mirrors x, giving -100. In the third, a quarter
    // turn takes canvas (10, 0) to window (0, 10), so the inverse leads back.
    const Case cases[] = {
        {{2.0f, 0.0f, Vec2{100, 50}, false}, {300, 250}, {100, 100}},
        {{2.0f, 0.0f, Vec2{100, 50}, true}, {300, 250}, {-100, 100}},
        {{1.0f, PI / 2, Vec2{0, 0}, false}, {0, 10}, {10, 0}},
    };
    for (const Case& c : cases) {
        const auto r = main_::start_stroke_record(c.window.x, c.window.y, c.view, 0.5f, 0.1f, 0.2f,
                                                  "pencil_hb", 12.0f, 0.8f, Rgb{1, 0, 0}, 0.3f, 1.2f, true);
        // One point takes six floats: canvas x and y first, then the 0.5 passed in, and a last
        // value that starts at 0.
        ASSERT_EQ(r.samples.size(), 6u);
        EXPECT_NEAR(r.samples[0], c.canvas.x, 1e-4);
        EXPECT_NEAR(r.samples[1], c.canvas.y, 1e-4);
        EXPECT_EQ(r.samples[2], 0.5f);
        EXPECT_EQ(r.samples[5], 0.0f);
        EXPECT_EQ(r.brush_key, "pencil_hb");
        EXPECT_TRUE(r.speed);
    }
}

// The followed point stays put while the pointer is within the string's length, and is then pulled
// straight towards it until exactly that length remains.
TEST(SteadyHand, TheSampleTrailsOnAString) {
    // Strong steadying at 1.5 pixels per point: a 45-pixel string.
    float sx = 0, sy = 0;
    main_::steady_follow(sx, sy, 40, 0, 45);
    EXPECT_EQ(sx, 0.0f);
    // A string that is just taut does not pull yet.
    main_::steady_follow(sx, sy, 45, 0, 45);
    EXPECT_EQ(sx, 0.0f);
    main_::steady_follow(sx, sy, 100, 0, 45);
    // 100 - 45 = 55.
    EXPECT_FLOAT_EQ(sx, 55.0f);
    main_::steady_follow(sx, sy, 55, 60, 45);
    // The pointer is now 60 away, purely along y, so the point moves 60 - 45 = 15 that way and
    // keeps its x.
    EXPECT_FLOAT_EQ(sy, 15.0f);
}

TEST(ToolGeometry, QuadsCornersAndAngles) {
    const std::array<Vec2, 4> box{Vec2{0, 0}, Vec2{10, 0}, Vec2{10, 10}, Vec2{0, 10}};
    EXPECT_TRUE(main_::point_in_quad(box, Vec2{5, 5}));
    EXPECT_TRUE(main_::point_in_quad(box, Vec2{10, 5})); // on an edge
    EXPECT_FALSE(main_::point_in_quad(box, Vec2{11, 5}));
    // With all four corners on one spot no edge has a direction, so no point counts as outside,
    // not even one far away.
    EXPECT_TRUE(main_::point_in_quad({Vec2{3, 3}, Vec2{3, 3}, Vec2{3, 3}, Vec2{3, 3}}, Vec2{50, 50}));
    // Between corners 1 and 2 at equal distance: the lower number.
    EXPECT_EQ(main_::nearest_corner(box, Vec2{10, 5}, 14), 1u);
    // The closest corner, (10, 10), is about 28 away, beyond the reach of 14.
    EXPECT_EQ(main_::nearest_corner(box, Vec2{30, 30}, 14), std::nullopt);
    // The raw difference is a full turn minus 0.2; wrapped it is the short way round, with the
    // sign kept.
    EXPECT_NEAR(main_::wrap_angle(PI - 0.1f - (-PI + 0.1f)), -0.2f, 1e-5);
    EXPECT_NEAR(main_::wrap_angle(-PI + 0.1f - (PI - 0.1f)), 0.2f, 1e-5);
    // An undefined angle becomes no rotation, so it cannot spread into the geometry.
    EXPECT_EQ(main_::wrap_angle(NAN), 0.0f);
}

} // namespace
