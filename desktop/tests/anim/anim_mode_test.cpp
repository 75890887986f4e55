// Animation mode: the stored settings, the loop modes and their timing, the frames on a real
// drawing with the timeline bar's buttons and dialogs, and the GIF and animated PNG exports
// checked by outside tools.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "anim.h"
#include "app_fixture.h"
#include "docs.h"
#include "gui_test_context.h"
#include "tool_run.h"

namespace {

using anim::AnimState;
using anim::Dialog;
using anim::LoopMode;
using main_::Action;
using std::chrono::milliseconds;

struct Prefs : AppFixture {};

TEST_F(Prefs, StoredValuesAreCheckedAndClamped) {
    // Each row lists all five settings, so a stored value that disturbs another setting is noticed
    // as well. Whole numbers out of range go to the nearest limit, such as 120 to 60 and -5 to 1.
    // Values of the wrong type, such as 12.5, "24" or 1.0 for a count, give the default.
    struct Case {
        const char* key;
        store::Json value;
        std::uint32_t fps, before, after;
        float opacity;
        bool colour;
    } cases[] = {
        {"anim_fps", 120, 60, 2, 0, 0.35f, false},      {"anim_fps", 0, 1, 2, 0, 0.35f, false},
        {"anim_fps", -5, 1, 2, 0, 0.35f, false},        {"anim_fps", 2, 2, 2, 0, 0.35f, false},
        {"anim_fps", 12.5, 8, 2, 0, 0.35f, false},      {"anim_fps", "24", 8, 2, 0, 0.35f, false},
        {"anim_before", 20, 8, 12, 0, 0.35f, false},    {"anim_before", -1, 8, 0, 0, 0.35f, false},
        {"anim_after", 3, 8, 2, 3, 0.35f, false},       {"anim_after", 1.0, 8, 2, 0, 0.35f, false},
        {"anim_opacity", 0.01, 8, 2, 0, 0.05f, false},  {"anim_opacity", 7, 8, 2, 0, 1.0f, false},
        {"anim_opacity", true, 8, 2, 0, 0.35f, false},  {"anim_onion_color", true, 8, 2, 0, 0.35f, true},
        {"anim_onion_color", 1, 8, 2, 0, 0.35f, false},
    };
    for (const Case& c : cases) {
        store::set(c.key, c.value);
        const AnimState s = AnimState::from_prefs();
        const std::string what = std::string(c.key) + " = " + c.value.dump();
        EXPECT_EQ(s.fps, c.fps) << what;
        EXPECT_EQ(s.before, c.before) << what;
        EXPECT_EQ(s.after, c.after) << what;
        EXPECT_FLOAT_EQ(s.opacity, c.opacity) << what;
        EXPECT_EQ(s.onion_colour, c.colour) << what;
        // Playback, the mode itself and the loop choice start from fixed values, whatever is
        // stored.
        EXPECT_TRUE(s.onion && !s.active && !s.playing && s.loop == LoopMode::Round) << what;
        // Removes the value again, so the next row starts from the defaults.
        store::set(c.key, nullptr);
    }
}

TEST(Playback, LoopModesVisitTheFramesInTheirOrder) {
    // Collects the current frame after each step and ends early once playback stops, so a list
    // shorter than the number of steps shows where it stopped.
    const auto visits = [](LoopMode mode, std::uint64_t start, std::uint64_t n, int steps) {
        AnimState s;
        s.loop = mode;
        s.current = start;
        s.playing = true;
        std::vector<std::uint64_t> out;
        for (int k = 0; k < steps && s.playing; ++k) {
            anim::advance(s, n);
            out.push_back(s.current);
        }
        return std::pair{out, s.playing};
    };
    using V = std::vector<std::uint64_t>;
    // The end frames are not shown twice at a turn: after 2 comes 1, and after 0 comes 1.
    EXPECT_EQ(visits(LoopMode::BackAndForth, 0, 3, 7), std::pair(V{1, 2, 1, 0, 1, 2, 1}, true));
    // With a single frame there is nowhere to turn to; it stays at 0 and keeps playing.
    EXPECT_EQ(visits(LoopMode::BackAndForth, 0, 1, 2), std::pair(V{0, 0}, true));
    EXPECT_EQ(visits(LoopMode::Round, 1, 3, 4), std::pair(V{2, 0, 1, 2}, true));
    // The step that finds no next frame leaves the position alone and only ends playback. That is
    // why 2 appears twice and the last two of the five steps never run.
    EXPECT_EQ(visits(LoopMode::Once, 0, 3, 5), std::pair(V{1, 2, 2}, false));
    // Started at the last frame, "once" stops at once without moving.
    EXPECT_EQ(visits(LoopMode::Once, 2, 3, 5), std::pair(V{2}, false));
    // A current frame past a shrunken list comes back inside it.
    EXPECT_EQ(visits(LoopMode::BackAndForth, 9, 3, 2), std::pair(V{1, 0}, true));
}

TEST(Playback, FrameTimesAndGifDelays) {
    // The time is (hold + 1) * 1000 / fps in whole milliseconds, with the speed held between 1 and
    // 60. Dividing last matters: a hold of 1 at 60 gives 2000 / 60 = 33, where twice the rounded
    // 16 would give 32.
    struct Case {
        std::uint32_t hold, fps;
        long ms;
    } times[] = {{0, 8, 125},  {1, 8, 250},  {0, 60, 16}, {0, 0, 1000},
                 {2, 0, 3000}, {0, 100, 16}, {1, 100, 33}};
    for (const Case& c : times)
        EXPECT_EQ(anim::frame_duration(c.hold, c.fps).count(), c.ms) << c.hold << " " << c.fps;
    // GIF counts its delays in hundredths of a second. 100 / 8 is 12.5 and becomes 12, while 100 /
    // 60 would drop to 1 and is kept at 2. A speed of 0 counts as 1.
    const std::pair<std::uint32_t, std::uint16_t> delays[] = {{60, 2}, {50, 2},  {8, 12},
                                                              {3, 33}, {1, 100}, {0, 100}};
    for (const auto& [fps, delay] : delays)
        EXPECT_EQ(anim::gif_delay(fps), delay) << fps;
}

TEST(Texts, StatusLineHoldChoicesAndLoopLabels) {
    AnimState s;
    EXPECT_EQ(anim::status_line(s, 0), "Beeldje 0 van 0");
    // The index counts from 0, the text from 1.
    s.current = 2;
    EXPECT_EQ(anim::status_line(s, 4), "Beeldje 3 van 4");
    s.playing = true;
    // While playing, the line names the speed instead of the frame, so it does not change with
    // every step.
    EXPECT_EQ(anim::status_line(s, 4), "Afspelen · 8 beeldjes per seconde");
    // A hold is the number of extra frame times, so the label is always one higher than the stored
    // value.
    EXPECT_EQ(anim::hold_choice_label(0), "1 beeldje");
    EXPECT_EQ(anim::hold_choice_label(23), "24 beeldjes");
    EXPECT_EQ(anim::loop_label(LoopMode::Once), "→ Eén keer");
}

// ---- On a real drawing

struct Mode : AppFixture {
    // Where each named control was drawn in the latest frame, filled by the sink that SetUp
    // installs.
    std::map<std::string, ui::Rect> anchors;

    void SetUp() override {
        start();
        use_app_gui(ImVec2(1400, 900));
        ui::set_anchor_sink([this](std::string_view id, ui::Rect r) { anchors[std::string(id)] = r; });
    }
    // The sink points into this fixture, so it has to go before the fixture does.
    void TearDown() override { ui::set_anchor_sink(nullptr); }
    CanvasDoc& doc() { return *app->engine->drawing.doc; }
    // A drawing of n layers, ids bottom to top; the bottom one active.
    std::vector<std::uint32_t> make_layers(std::size_t n) {
        std::vector<std::uint32_t> ids = {doc().meta.layers.at(0).id};
        while (ids.size() < n)
            ids.push_back(*app->engine->add_layer());
        // Switching the mode on starts at the active layer, so this makes the tests begin at frame
        // 0.
        app->engine->set_active_layer(ids.front());
        return ids;
    }
    // The false is the visibility; the empty values stand for properties that are not being
    // changed.
    void hide(std::uint32_t id) {
        app->engine->set_layer_props(id, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, true);
    }
    // Takes the same way as the interface, through the queue, and runs everything that is waiting
    // there.
    void run(Action a) {
        app->pending_actions.push_back(std::move(a));
        app->run_actions();
    }
    void frame() {
        // Emptied first, so that an anchor found afterwards was drawn in this very frame.
        anchors.clear();
        ImGui::NewFrame();
        ui::begin_layout();
        anim::animation_host(*app, app->shell.gui);
        ui::finish_layers();
        ImGui::Render();
    }
    void click(const std::string& anchor) {
        // An area finds its place once its size is known.
        frame();
        frame();
        // An ASSERT leaves only this helper; the calling test goes on, so the failure message
        // names the anchor.
        ASSERT_TRUE(anchors.contains(anchor)) << anchor;
        // Copied out beforehand, because the frames drawn during the click clear and refill the
        // map.
        const ImVec2 at = anchors.at(anchor).centre();
        click_at(at, [&] { frame(); });
        // One more frame lets a dialog opened by the click appear, so that its buttons have
        // anchors for the next click.
        frame();
    }
    std::uint32_t active() { return doc().meta.active_layer; }
    const engine::FrameView& view() { return app->engine->display.frame_view; }
    // Only the background choice is passed along; the engine keeps the fixed foreground as a flag
    // of its own.
    std::vector<std::uint32_t> frames() { return app->engine->frame_layer_ids(app->anim.background_fixed); }
};

TEST_F(Mode, FixedBackgroundAndForegroundLeaveLayersOutWhileMoreThanOneRemains) {
    const auto ids = make_layers(4);
    run(Action::ToggleAnimation{});
    anim::press(*app, "achter");
    EXPECT_EQ(frames(), (std::vector<std::uint32_t>{ids[1], ids[2], ids[3]}));
    // The bottom layer is no longer a frame but is still drawn beneath each one.
    EXPECT_TRUE(view().bottom_in_every_frame);
    anim::press(*app, "voor");
    EXPECT_EQ(frames(), (std::vector<std::uint32_t>{ids[1], ids[2]}));
    EXPECT_TRUE(app->engine->display.top_layer_fixed);
    // Leaving clears the engine's foreground flag; coming back keeps both choices.
    run(Action::ToggleAnimation{});
    EXPECT_FALSE(app->engine->display.top_layer_fixed);
    EXPECT_EQ(view().mode, engine::FrameViewMode::Off);
    run(Action::ToggleAnimation{});
    EXPECT_TRUE(app->anim.background_fixed && app->anim.foreground_fixed);
    EXPECT_TRUE(app->engine->display.top_layer_fixed);

    // With only the bottom layer visible, taking it out as background would leave no frame at all,
    // so it counts as a frame despite both choices.
    for (std::size_t k = 1; k < 4; ++k)
        hide(ids[k]);
    EXPECT_EQ(frames(), (std::vector<std::uint32_t>{ids[0]}));
}

TEST_F(Mode, SwitchingOnReadsThePreferencesAndStartsAtTheActiveLayer) {
    const auto ids = make_layers(3);
    // The settings have to be stored before the mode goes on, because that is when they are read.
    store::set("anim_fps", 12);
    store::set("anim_before", 1);
    store::set("anim_after", 1);
    app->engine->set_active_layer(ids[1]);
    run(Action::ToggleAnimation{});
    EXPECT_TRUE(app->anim.active);
    EXPECT_EQ(app->anim.fps, 12u);
    EXPECT_EQ(app->anim.current, 1u);
    EXPECT_EQ(view().mode, engine::FrameViewMode::On);
    EXPECT_EQ(view().current, 1u);
    EXPECT_EQ(view().onion_before, 1u);
    EXPECT_EQ(view().onion_after, 1u);
    EXPECT_EQ(status(),
              "Animatie: elke laag is een beeldje, van onder naar boven. + Beeldje maakt een nieuw beeldje.");

    // A hidden active layer is no frame: the last frame is shown.
    run(Action::ToggleAnimation{});
    // Two visible layers remain, so the last frame has index 1, and the active layer moves along
    // to ids[1].
    hide(ids[2]);
    app->engine->set_active_layer(ids[2]);
    run(Action::ToggleAnimation{});
    EXPECT_EQ(app->anim.current, 1u);
    EXPECT_EQ(active(), ids[1]);
}

TEST_F(Mode, StepButtonsWrapAndTheActiveLayerFollows) {
    const auto ids = make_layers(4);
    run(Action::ToggleAnimation{});
    EXPECT_EQ(app->anim.current, 0u);
    // One step back from frame 0 wraps round to the last of the four.
    anim::press(*app, "vorige");
    EXPECT_EQ(app->anim.current, 3u);
    EXPECT_EQ(active(), ids[3]);
    anim::press(*app, "volgende");
    EXPECT_EQ(app->anim.current, 0u);
    EXPECT_EQ(active(), ids[0]);
    anim::press(*app, "volgende");
    EXPECT_EQ(view().current, 1u);

    // Choosing a layer in the layer panel chooses its frame.
    app->engine->set_active_layer(ids[3]);
    // The change of layer is only noticed when the timeline is drawn, so without this frame the
    // current index would still be 1.
    frame();
    EXPECT_EQ(app->anim.current, 3u);

    // "lus" three times comes back, each press forwards.
    app->anim.direction = -1;
    for (const LoopMode m : {LoopMode::BackAndForth, LoopMode::Once, LoopMode::Round}) {
        anim::press(*app, "lus");
        EXPECT_EQ(app->anim.loop, m);
        EXPECT_EQ(app->anim.direction, 1);
    }

    // Without frames there is nothing to wrap round, so a step has to leave the index at 0 rather
    // than divide by the count.
    for (const auto id : ids)
        hide(id);
    app->anim.current = 0;
    anim::press(*app, "volgende");
    EXPECT_EQ(app->anim.current, 0u);
    EXPECT_EQ(anim::status_line(app->anim, frames().size()), "Beeldje 0 van 0");
    // With no frame to show, the engine goes back to its ordinary view even though nobody has left
    // the mode.
    app->sync_anim_to_engine();
    EXPECT_EQ(view().mode, engine::FrameViewMode::Off);
}

TEST_F(Mode, PlaybackFollowsTheHoldsAndHidesTheOnionSkin) {
    const auto ids = make_layers(3);
    app->engine->set_layer_hold(ids[1], 1);
    run(Action::ToggleAnimation{});
    anim::press(*app, "spelen");
    ASSERT_TRUE(app->anim.playing);
    EXPECT_EQ(view().onion_before, 0u);
    // The view must show the running frame instead of the active layer, which stays put during
    // playback.
    EXPECT_FALSE(view().follow_active);

    // At 8 frames a second: frame 1 is held for two frame times.
    main_::EventLoop loop;
    const auto t0 = *clock;
    // The first call steps at once from frame 0 to frame 1 and plans the next step: (1 + 1) * 125
    // is 250 milliseconds later.
    app->about_to_wait(loop);
    EXPECT_EQ(app->anim.current, 1u);
    ASSERT_TRUE(app->anim.next_step);
    EXPECT_EQ(*app->anim.next_step, t0 + milliseconds(250));
    // The event loop has to wake exactly for the next step; otherwise the picture would stand
    // still until some other event came in.
    EXPECT_EQ(loop.wait_until, app->anim.next_step);
    // One millisecond short of the hold, so nothing may move yet.
    advance(milliseconds(249));
    app->about_to_wait(loop);
    EXPECT_EQ(app->anim.current, 1u);
    advance(milliseconds(1));
    app->about_to_wait(loop);
    EXPECT_EQ(app->anim.current, 2u);
    // The last frame has no hold, so a single frame time is added: 250 + 125.
    EXPECT_EQ(*app->anim.next_step, t0 + milliseconds(375));
    // The active layer stays where the user left it while the frames run.
    EXPECT_EQ(active(), ids[0]);

    anim::press(*app, "spelen");
    EXPECT_FALSE(app->anim.playing);
    // Only on stopping does the active layer jump to the frame in view, so that drawing goes on
    // where the playback ended.
    EXPECT_EQ(active(), ids[2]);
    // The onion skin returns with the setting that was kept during playback, the default of 2.
    EXPECT_EQ(view().onion_before, 2u);
    EXPECT_TRUE(view().follow_active);

    // Replacing the drawing stops playback.
    anim::press(*app, "spelen");
    // The planned step has to be dropped too, since it belongs to frames that are gone.
    app->reset_canvas_state();
    EXPECT_FALSE(app->anim.playing);
    EXPECT_FALSE(app->anim.next_step);
}

TEST_F(Mode, NewAndCopiedFramesBecomeCurrentUntilTheLayerLimit) {
    const auto ids = make_layers(2);
    run(Action::ToggleAnimation{});
    anim::press(*app, "nieuw");
    ASSERT_EQ(doc().meta.layers.size(), 3u);
    // Above the current frame 0.
    EXPECT_EQ(doc().meta.layers[1].id, active());
    EXPECT_EQ(app->anim.current, 1u);

    app->engine->set_layer_hold(active(), 4);
    anim::press(*app, "kopie");
    ASSERT_EQ(doc().meta.layers.size(), 4u);
    EXPECT_EQ(doc().meta.layers[2].id, active());
    // A copy takes over the hold of its original, not just the picture.
    EXPECT_EQ(app->engine->layer_hold(active()), 4u);
    EXPECT_EQ(app->anim.current, 2u);
    // The old second layer has moved up twice, because both new frames were put in beneath it.
    EXPECT_EQ(doc().meta.layers[3].id, ids[1]);

    // Adds layers until the engine refuses, so the test does not depend on the number of the
    // limit.
    while (app->engine->add_layer()) {
    }
    const std::size_t full = doc().meta.layers.size();
    clear_status();
    for (const char* id : {"nieuw", "kopie"}) {
        anim::press(*app, id);
        EXPECT_EQ(doc().meta.layers.size(), full) << id;
        EXPECT_EQ(status(), "Maximum aantal lagen bereikt") << id;
    }
}

TEST_F(Mode, TheBarSitsAtTheBottomAndItsButtonsAct) {
    make_layers(3);
    run(Action::ToggleAnimation{});
    frame();
    frame();
    const ui::Rect bar = anchors.at("animatiepaneel");
    // The bar is 640 wide and centred in the window of 1400, with 16 points left free below it.
    EXPECT_FLOAT_EQ(bar.width(), 640.0f);
    EXPECT_FLOAT_EQ(bar.centre().x, 700.0f);
    EXPECT_NEAR(bar.max.y, 900.0f - 16.0f, 1.0f);
    for (const char* id :
         {"anim:klaar", "anim:vorige", "anim:spelen", "anim:volgende", "anim:nieuw", "anim:vasthouden",
          "anim:kopie", "anim:ui", "anim:achter", "anim:voor", "anim:fps", "anim:lus", "anim:export"})
        EXPECT_TRUE(anchors.contains(id)) << id;

    click("anim:volgende");
    EXPECT_EQ(app->anim.current, 1u);
    // The new frame goes above the current frame 1 and becomes current itself, hence 2.
    click("anim:nieuw");
    EXPECT_EQ(doc().meta.layers.size(), 4u);
    EXPECT_EQ(app->anim.current, 2u);
    click("anim:klaar");
    EXPECT_FALSE(app->anim.active);
    frame();
    EXPECT_FALSE(anchors.contains("animatiepaneel"));

    // A narrow window: the bar leaves 20 points on each side.
    run(Action::ToggleAnimation{});
    ImGui::GetIO().DisplaySize = ImVec2(600, 800);
    frame();
    frame();
    // 600 less 20 on both sides gives 560; in the wide window the bar stops growing at 640.
    EXPECT_FLOAT_EQ(anchors.at("animatiepaneel").width(), 560.0f);
}

TEST_F(Mode, SpeedAndHoldDialogsApplyTheirChoice) {
    const auto ids = make_layers(2);
    run(Action::ToggleAnimation{});
    click("anim:fps");
    EXPECT_EQ(app->anim.open_dialog, Dialog::Speed);
    // One click on a speed sets it, stores it and closes the dialog; there is no separate
    // confirmation.
    click("anim-fps:24");
    EXPECT_EQ(app->anim.fps, 24u);
    EXPECT_EQ(store::get("anim_fps"), 24);
    EXPECT_EQ(app->anim.open_dialog, Dialog::None);

    app->engine->set_layer_hold(ids[0], 7);
    click("anim:vasthouden");
    EXPECT_EQ(app->anim.open_dialog, Dialog::Hold);
    // The dialog remembers the layer it was opened for, and the choice is applied to that one.
    EXPECT_EQ(app->anim.hold_layer, ids[0]);
    click("anim-vast:0");
    EXPECT_EQ(app->engine->layer_hold(ids[0]), 0u);
    EXPECT_EQ(app->anim.open_dialog, Dialog::None);
    click("anim:vasthouden");
    click("anim-vast:annuleren");
    EXPECT_EQ(app->anim.open_dialog, Dialog::None);
    EXPECT_EQ(app->engine->layer_hold(ids[0]), 0u);

    // "klaar" waits while a dialog is open.
    app->anim.open_dialog = Dialog::Export;
    anim::press(*app, "klaar");
    EXPECT_TRUE(app->anim.active);
}

TEST_F(Mode, OnionDialogChangesLiveAndStoresOnKlaar) {
    make_layers(2);
    run(Action::ToggleAnimation{});
    click("anim:ui");
    ASSERT_EQ(app->anim.open_dialog, Dialog::Onion);
    click("anim-ui:kleur");
    EXPECT_TRUE(app->anim.onion_colour);
    // The colour switch is stored straight away, unlike the opacity further down, which waits for
    // "klaar".
    EXPECT_EQ(store::get("anim_onion_color"), true);
    EXPECT_EQ(view().mode, engine::FrameViewMode::ColouredOnion);

    // "Dekking" pulled to its left end gives the lowest opacity.
    const ui::Rect slider = anchors.at("anim-ui:dekking");
    ImGuiIO& io = ImGui::GetIO();
    // Move, press and release each get a frame of their own, because ImGui has to see the pointer
    // over the slider before the button goes down.
    io.AddMousePosEvent(slider.min.x + 2.0f, slider.centre().y);
    frame();
    io.AddMouseButtonEvent(0, true);
    frame();
    io.AddMouseButtonEvent(0, false);
    frame();
    EXPECT_FLOAT_EQ(app->anim.opacity, 0.05f);
    EXPECT_FLOAT_EQ(view().onion_opacity, 0.05f);
    // The view already shows the new opacity, but nothing is stored until the dialog is closed
    // with "klaar".
    EXPECT_TRUE(store::get("anim_opacity").is_null());

    click("anim-ui:aan");
    EXPECT_FALSE(app->anim.onion);
    // Switching the onion skin off only sends 0 to the view. The chosen number of frames stays 2,
    // and that is what is stored below.
    EXPECT_EQ(view().onion_before, 0u);
    click("anim-ui:klaar");
    EXPECT_EQ(app->anim.open_dialog, Dialog::None);
    EXPECT_FLOAT_EQ(store::get("anim_opacity").get<float>(), 0.05f);
    EXPECT_EQ(store::get("anim_before"), 2);
    EXPECT_EQ(AnimState::from_prefs().opacity, 0.05f);
}

// ---- Exports

struct Export : Mode {
    std::vector<docs::FileDialogRequest> asked;
    // Left empty, this plays the part of a user who cancels the file dialog.
    std::optional<fs::path> answer;
    // Stands in for the file dialog as long as the fixture lives. It is declared after the two
    // members its closure uses, so it is destroyed before them.
    docs::ScopedFileDialog dialog{[this](const docs::FileDialogRequest& r) {
        asked.push_back(r);
        return answer;
    }};
};

TEST_F(Export, GifRepeatsHeldFramesAtTheSpeedsDelay) {
    const auto ids = make_layers(3);
    // A hold of 2 shows the middle frame three times, which makes 1 + 3 + 1 = 5 images.
    app->engine->set_layer_hold(ids[1], 2);
    doc().meta.name = "Kat";
    run(Action::ToggleAnimation{});
    struct Case {
        std::uint32_t fps;
        const char* delays;
    } cases[] = {{60, "2 2 2 2 2 "}, {8, "12 12 12 12 12 "}, {3, "33 33 33 33 33 "}};
    for (const Case& c : cases) {
        app->anim.fps = c.fps;
        answer = dir.path / ("film" + std::to_string(c.fps) + ".gif");
        run(Action::ExportAnimation{anim::ExportFormat::Gif});
        ASSERT_FALSE(app->tool.notice) << *app->tool.notice;
        EXPECT_EQ(status(), "Animatie bewaard: " + answer->string());
        // The tool prints one delay for each image, in hundredths of a second. Five equal values
        // show that a hold repeats the image instead of lengthening its delay.
        EXPECT_EQ(tool_out("/usr/bin/identify", {"-format", "%T ", answer->string()}), c.delays) << c.fps;
        const std::string info = tool_out("/usr/bin/gifsicle", {"--info", answer->string()});
        EXPECT_NE(info.find("5 images"), std::string::npos) << info;
        EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
    }
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().proposed_name, "Kat_animatie.gif");
    // The export leaves the frame view as it was.
    EXPECT_EQ(view().mode, engine::FrameViewMode::On);
    EXPECT_EQ(view().current, 0u);
}

TEST_F(Export, AnimatedPngWithAFixedBackground) {
    const auto ids = make_layers(4);
    // Leaving out the fixed background gives three frames, and the hold doubles the last one, so
    // the file holds four.
    app->engine->set_layer_hold(ids[3], 1);
    run(Action::ToggleAnimation{});
    anim::press(*app, "achter");
    answer = dir.path / "film.png";
    run(Action::ExportAnimation{anim::ExportFormat::Png});
    ASSERT_FALSE(app->tool.notice) << *app->tool.notice;
    // Three frames, the last one twice; 8 frames a second.
    EXPECT_EQ(tool_out(BRIMLET_PYTHON, {"-c", R"(import sys
from PIL import Image
im = Image.open(sys.argv[1])
print(im.format, im.n_frames, [round(im.info["duration"]) for _ in range(im.n_frames) if im.seek(_) is None])
)",
                                        answer->string()}),
              "PNG 4 [125, 125, 125, 125]\n");
}

TEST_F(Export, NoFramesACancelAndAFailedWrite) {
    const auto ids = make_layers(2);
    run(Action::ToggleAnimation{});
    anim::press(*app, "spelen");
    // No path means cancelled: playback still stops, but there is no notice, no status line and no
    // file.
    answer.reset();
    clear_status();
    run(Action::ExportAnimation{anim::ExportFormat::Gif});
    EXPECT_FALSE(app->anim.playing);
    EXPECT_FALSE(app->tool.notice);
    EXPECT_EQ(status(), "");
    EXPECT_TRUE(fs::is_empty(root / "Export"));

    // The folder "niet" does not exist, so opening the file for writing fails.
    answer = dir.path / "niet" / "hier.png";
    run(Action::ExportAnimation{anim::ExportFormat::Png});
    ASSERT_TRUE(app->tool.notice);
    // Only the beginning is compared, as the reason after the colon can differ between systems.
    EXPECT_TRUE(app->tool.notice->starts_with("Schrijven naar " + answer->string() + " mislukt: "))
        << *app->tool.notice;
    app->tool.notice.reset();

    for (const auto id : ids)
        hide(id);
    for (const auto format : {anim::ExportFormat::Gif, anim::ExportFormat::Png}) {
        asked.clear();
        run(Action::ExportAnimation{format});
        EXPECT_EQ(app->tool.notice, "Geen beeldjes om te exporteren");
        // The check for frames comes before the file dialog, so nobody is asked to name a file
        // that cannot be made.
        EXPECT_TRUE(asked.empty());
        app->tool.notice.reset();
    }
}

TEST_F(Export, TheExportDialogQueuesTheChosenFormat) {
    make_layers(2);
    run(Action::ToggleAnimation{});
    click("anim:export");
    ASSERT_EQ(app->anim.open_dialog, Dialog::Export);
    click("anim-export:png");
    EXPECT_EQ(app->anim.open_dialog, Dialog::None);
    // The click only queues the export, because the frame helper draws without running actions.
    // That keeps the file dialog out of the drawing of a frame.
    ASSERT_EQ(app->pending_actions.size(), 1u);
    const auto* a = std::get_if<Action::ExportAnimation>(&app->pending_actions[0].kind);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->format, anim::ExportFormat::Png);
}

} // namespace
