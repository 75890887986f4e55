// Relax mode: the playing generator, the texts of the timer, starting and stopping the sound
// (the latest choice wins), and the pill and dialog as the user works them.
#include <gtest/gtest.h>

#include <map>

#include "app_fixture.h"
#include "audio/fake_output.h"
#include "gui_test_context.h"
#include "relax.h"
#include "tablet.h"

using namespace std::chrono_literals;

namespace {

// Builds a source at the start of its loop with the fade at zero. A test that wants exact sample
// values sets fade to 1 before the first block.
relax::AmbientSource source_of(std::vector<std::int16_t> loop, float volume) {
    return {std::make_shared<std::atomic<float>>(volume),
            std::make_shared<const std::vector<std::int16_t>>(std::move(loop)), 0, 0.0f};
}

// Looks in the cache without waiting, so a loop that is still being made counts as absent.
bool cached(relax::RelaxState& state, std::uint8_t kind) {
    return relax::cached_loop(*state.cache, kind) != nullptr;
}

} // namespace

TEST(RelaxSound, TheLoopFadesInPlaysAtTheVolumeAndRepeats) {
    // 2500 samples: the gain has reached 1 − 1/e.
    auto fade = source_of(std::vector<std::int16_t>(3000, 10000), 1.0f);
    // The gain closes 0.0004 of its distance to 1 with each sample, and 2500 × 0.0004 = 1, hence
    // 1/e left over. The last sample is about 6321 and the first about 4. The loop is longer than
    // the block, so no wrap is involved.
    std::vector<std::int16_t> block(2500);
    ASSERT_TRUE(fade(block));
    EXPECT_NEAR(block.back(), 10000 * (1 - std::exp(-1.0)), 15);
    EXPECT_LT(block.front(), 10);

    // Full scale at volume 1 never leaves the 16-bit range, whatever the fade.
    auto loud = source_of({32767, -32767, 22936}, 1.0f);
    loud.fade = 1.0f;
    // Seven samples from a loop of three wrap twice inside one block, so the repeat may not depend
    // on block borders.
    std::vector<std::int16_t> b(7);
    ASSERT_TRUE(loud(b));
    EXPECT_EQ(b, (std::vector<std::int16_t>{32767, -32767, 22936, 32767, -32767, 22936, 32767}));

    // The volume is read once per block: a change shows in the next one.
    auto vol = source_of(std::vector<std::int16_t>(10, 20000), 0.5f);
    vol.fade = 1.0f;
    std::vector<std::int16_t> first(4), second(4);
    ASSERT_TRUE(vol(first));
    // The volume is a shared atomic, so it can be changed from outside while the source keeps its
    // position: 20000 × 0.5 = 10000 before, 20000 × 0.25 = 5000 after.
    vol.volume->store(0.25f);
    ASSERT_TRUE(vol(second));
    EXPECT_EQ(first[3], 10000);
    EXPECT_EQ(second[0], 5000);
    EXPECT_EQ(vol.position, 8u);
}

TEST(RelaxSound, TimerTexts) {
    // Hours are rounded down: 90 minutes reads as one hour.
    const std::pair<std::uint32_t, const char*> timers[] = {
        {0, "Geen"}, {5, "5 min"}, {45, "45 min"}, {60, "1 uur"}, {90, "1 uur"}, {120, "2 uur"}};
    for (auto [m, text] : timers)
        EXPECT_EQ(relax::timer_label(m), text) << m;
    // Remaining time is rounded up to whole seconds, so 1 ms still shows 0:01 and 299001 ms shows
    // 5:00. Zero and less show 0:00. The hour part appears from 3600 seconds on.
    const std::pair<std::int64_t, const char*> left[] = {
        {300000, "5:00"}, {299001, "5:00"}, {1000, "0:01"}, {1, "0:01"},        {0, "0:00"},
        {-5, "0:00"},     {3600000, "1:00:00"}, {3599000, "59:59"}, {5400000, "1:30:00"}, {3600001, "1:00:01"}};
    for (auto [ms, text] : left)
        EXPECT_EQ(relax::remaining_label(ms), text) << ms;
}

// Until every "rustgeluid" thread of the state has made and started (or dropped) its sound.
void wait_for_threads(const relax::RelaxState& state) {
    // A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
    ASSERT_TRUE(FakeOutput::wait_until([&] { return state.turn->busy.load() == 0; }, 20s));
}

// The destructor body runs before the members are destroyed, so the threads finish while both the
// state and the fake output still exist. The output is optional because each test opens it with
// its own settings.
struct RelaxFixture : AppFixture {
    std::optional<FakeOutput> out; // outlives the threads, which are waited for first
    relax::RelaxState state;
    ~RelaxFixture() override { wait_for_threads(state); }
};

TEST_F(RelaxFixture, AChosenSoundPlaysOnItsChannelAndStilStopsIt) {
    out.emplace(4.0);
    // The volume must be stored before the choice, because set_ambient loads it from the store
    // into the shared atomic.
    store::set("relax_vol", 0.25);
    relax::set_ambient(state, 1);
    // The choice is visible at once, while the loop is still being made on its thread.
    EXPECT_EQ(state.kind, 1);
    EXPECT_FLOAT_EQ(state.volume->load(), 0.25f);
    ASSERT_TRUE(FakeOutput::wait_until([&] { return audio::is_playing("rust"); }, 20s));
    // is_playing can turn true before the stream has opened or taken a block, so the first block
    // needs its own wait.
    ASSERT_TRUE(FakeOutput::wait_until([&] { return !out->streams().empty() && !out->streams()[0]->blocks.empty(); }, 20s));
    const auto s = out->streams()[0];
    EXPECT_EQ(s->rate, 22050u);
    // 2205 samples at 22050 per second are a tenth of a second.
    EXPECT_EQ(s->block, 2205u);
    // Faded in from silence, at a quarter of the loop's level.
    const auto loop = relax::cached_loop(*state.cache, 1);
    ASSERT_TRUE(loop);
    EXPECT_LT(std::abs(s->blocks[0][0]), 5);
    // The last sample of the block is the 2205th faded one: its gain is 1 − 0.9996^2205 ≈ 0.586,
    // times 0.25 ≈ 0.147. The cast cuts toward zero, and the match must be exact.
    EXPECT_EQ(s->blocks[0][2204], static_cast<std::int16_t>((*loop)[2204] * (1 - std::pow(1 - 0.0004f, 2205.0f)) * 0.25f));

    relax::set_ambient(state, relax::NO_SOUND);
    EXPECT_EQ(state.kind, relax::NO_SOUND);
    EXPECT_FALSE(audio::is_playing("rust"));
    // The channel is free at once, but the stream closes later on another thread, so that part is
    // waited for.
    ASSERT_TRUE(FakeOutput::wait_until([&] { return out->all_closed(); }, 20s));

    // Chosen again, it starts from the cache: its thread makes no second loop.
    relax::set_ambient(state, 1);
    // Once no thread is busy, the playing state and the cache size can no longer change under the
    // checks.
    wait_for_threads(state);
    EXPECT_TRUE(audio::is_playing("rust"));
    EXPECT_EQ(state.cache->loops.size(), 1u);
}

TEST_F(RelaxFixture, AnOlderChoiceNeverStartsAfterANewerOne) {
    out.emplace(4.0);
    // Stil while the sea is still being made: it never starts.
    relax::set_ambient(state, 1);
    relax::set_ambient(state, relax::NO_SOUND);
    wait_for_threads(state);
    // The overtaken thread still finishes its loop and leaves it in the cache; only the start of
    // the sound is dropped.
    EXPECT_TRUE(cached(state, 1));
    EXPECT_FALSE(audio::is_playing("rust"));
    EXPECT_TRUE(out->streams().empty());

    // Rain, then the brook at once: only the brook plays, whichever is made first.
    relax::set_ambient(state, 0);
    relax::set_ambient(state, 3);
    wait_for_threads(state);
    EXPECT_TRUE(audio::is_playing("rust"));
    // The sound's own thread opens the stream.
    ASSERT_TRUE(FakeOutput::wait_until([&] { return !out->streams().empty(); }, 5s));
    // A single stream shows that the rain did not even start briefly.
    EXPECT_EQ(out->streams().size(), 1u);
    EXPECT_EQ(state.kind, 3);
    // settle_kind leaves the choice alone while its sound is playing.
    relax::settle_kind(state);
    EXPECT_EQ(state.kind, 3);
}

TEST_F(RelaxFixture, WithoutASoundDeviceNothingShowsAsPlaying) {
    out.emplace(1.0, false);
    // Text where a number belongs makes set_ambient fall back to 0.6.
    store::set("relax_vol", "laag");
    relax::set_ambient(state, 3);
    EXPECT_FLOAT_EQ(state.volume->load(), 0.6f);
    // While the thread is busy, silence does not mean failure, so settle_kind must keep the
    // choice.
    relax::settle_kind(state);
    EXPECT_EQ(state.kind, 3) << "still being made";
    ASSERT_TRUE(FakeOutput::wait_until([&] { return out->refused() == 1; }, 20s));
    // The refusal may be counted before the channel is given up, so settle_kind is called only
    // after both have happened.
    ASSERT_TRUE(FakeOutput::wait_until([&] { return !audio::is_playing("rust"); }, 20s));
    relax::settle_kind(state);
    EXPECT_EQ(state.kind, relax::NO_SOUND);
}

// ---- The pill and the dialog in the App

struct RelaxUi : AppFixture {
    // Where each widget was drawn, by id. frame() clears it first, so an entry means that the
    // widget was in the latest frame.
    std::map<std::string, ui::Rect, std::less<>> anchors;
    FakeOutput out{4.0};
    RelaxUi() {
        start_bare();
        use_app_gui(ImVec2(900, 700));
        ui::set_anchor_sink([this](std::string_view id, ui::Rect r) { anchors[std::string(id)] = r; });
    }
    // The sink holds a pointer to this fixture and must go before the anchors do. Then the sound
    // threads are waited for, while the output still exists.
    ~RelaxUi() override {
        ui::set_anchor_sink({});
        wait_for_threads(app->relax);
    }
    // Draws only the relax parts, in one ImGui frame. frame_step also notices that a timer has run
    // out, so a test must draw a frame after moving the clock to see that.
    void frame() {
        anchors.clear();
        ImGui::NewFrame();
        ui::begin_layout();
        relax::frame_step(*app, ImVec2(14.0f, app->relax.zen ? 14.0f : 84.0f));
        ui::finish_layers();
        ImGui::Render();
    }
    // Immediate-mode layout can need a frame to learn its sizes, so a few pass before positions
    // are read.
    void settle() {
        for (int i = 0; i < 3; ++i)
            frame();
    }
    // Clicks the centre of a widget drawn in the latest frame. The mouse then leaves the window so
    // that nothing stays hovered, and one more frame brings the anchors up to date with the
    // result.
    void click(const std::string& anchor) {
        settle();
        ASSERT_TRUE(anchors.contains(anchor)) << anchor;
        click_at(anchors[anchor].centre(), [&] { frame(); });
        ImGui::GetIO().AddMousePosEvent(-100.0f, -100.0f);
        frame();
    }
    bool pill_shown() {
        settle();
        return anchors.contains("rustpil");
    }
    // Computes the text straight from the state without drawing, so it can be read between
    // advance() and the next frame.
    std::string pill() const { return relax::pill_text(app->relax, app->now()); }
};

TEST_F(RelaxUi, ASoundAndATimerShowThePillUntilTheTimeIsUp) {
    EXPECT_FALSE(pill_shown());
    tablet::run_extra(*app, tablet::ExtraAction::Ontspannen, 0);
    EXPECT_TRUE(app->relax.dialog_open);
    click("relax:sound:SEA");
    EXPECT_EQ(app->relax.kind, 1);
    EXPECT_EQ(store::get_string("relax_sound"), "SEA");
    EXPECT_EQ(pill(), "🌊 Rust");
    click("relax:timer:5");
    EXPECT_EQ(store::get_u64("relax_min", 99), 5u);
    EXPECT_EQ(pill(), "🌊 5:00");
    // 4:59.5 of the five minutes are gone; the 500 ms left round up to 0:01.
    advance(4min + 59s + 500ms);
    EXPECT_EQ(pill(), "🌊 0:01");
    // Another length starts a new countdown.
    click("relax:timer:10");
    EXPECT_EQ(pill(), "🌊 10:00");
    click("relax:done");
    EXPECT_FALSE(app->relax.dialog_open);
    EXPECT_TRUE(pill_shown());

    // Exactly ten minutes leave zero, which already counts as finished. The next frame clears the
    // timer, stops the sound and sets the status.
    advance(10min);
    frame();
    EXPECT_EQ(status(), "🌿 Je rustmoment is klaar. Mooi gedaan!");
    EXPECT_FALSE(app->relax.timer_start);
    EXPECT_EQ(app->relax.kind, relax::NO_SOUND);
    EXPECT_FALSE(audio::is_playing("rust"));
    EXPECT_FALSE(pill_shown());
}

TEST_F(RelaxUi, StilKeepsThePillWhileATimerRuns) {
    app->relax.dialog_open = true;
    click("relax:timer:60");
    EXPECT_EQ(pill(), "🌿 1:00:00");
    advance(1s);
    EXPECT_EQ(pill(), "🌿 59:59");
    click("relax:sound:FIRE");
    // Choosing silence stops the sound but leaves the countdown running, and that alone keeps the
    // pill on screen.
    click("relax:sound:stil");
    EXPECT_EQ(app->relax.kind, relax::NO_SOUND);
    EXPECT_EQ(store::get_string("relax_sound"), "");
    click("relax:done");
    EXPECT_TRUE(pill_shown());
    click("rustpil");
    EXPECT_TRUE(app->relax.dialog_open) << "the pill opens the dialog";
    // Zero minutes clears the timer. With no sound either, nothing is left for the pill to show.
    click("relax:timer:0");
    EXPECT_FALSE(app->relax.timer_start);
    click("relax:done");
    EXPECT_FALSE(pill_shown());
}

TEST_F(RelaxUi, TheZenScreenHidesTheBarsAndThePillBringsThemBack) {
    // A sheet is opened beforehand to see that entering zen closes it.
    app->tool.sheet.open = ui::SHEET_LAYERS;
    app->relax.dialog_open = true;
    click("relax:zen");
    EXPECT_TRUE(app->relax.zen);
    EXPECT_TRUE(app->tool.focus_mode);
    EXPECT_EQ(app->tool.sheet.open, ui::NO_SHEET);
    EXPECT_FALSE(app->relax.dialog_open);
    ASSERT_TRUE(pill_shown());
    EXPECT_EQ(anchors["rustpil"].min.y, 14.0f);
    // In zen a click on the pill only leaves zen, whereas outside it the same click opens the
    // dialog. No sound or timer runs here, so the pill then disappears.
    click("rustpil");
    EXPECT_FALSE(app->relax.zen);
    EXPECT_FALSE(app->tool.focus_mode);
    EXPECT_FALSE(app->relax.dialog_open) << "leaving zen opens no dialog";
    EXPECT_FALSE(pill_shown());
}

TEST_F(RelaxUi, RelaxModeOffEndsEverything) {
    app->relax.dialog_open = true;
    click("relax:sound:BOWL");
    click("relax:timer:15");
    click("relax:zen");
    ASSERT_TRUE(app->relax.zen);
    // The extras list opens the dialog in the zen screen too.
    app->relax.dialog_open = true;
    // One click has to end the sound, the timer, zen and the dialog together, so all four are
    // active before it.
    click("relax:off");
    EXPECT_FALSE(app->relax.dialog_open);
    EXPECT_FALSE(app->relax.zen);
    EXPECT_FALSE(app->tool.focus_mode);
    EXPECT_FALSE(app->relax.timer_start);
    EXPECT_EQ(app->relax.kind, relax::NO_SOUND);
    EXPECT_FALSE(audio::is_playing("rust"));
    EXPECT_FALSE(pill_shown());
}

TEST_F(RelaxUi, TheVolumeSliderMovesTheSoundAndIsStoredWhenLetGo) {
    store::set("relax_vol", 0.8);
    app->relax.dialog_open = true;
    click("relax:sound:RAIN");
    EXPECT_FLOAT_EQ(app->relax.volume->load(), 0.8f);
    settle();
    // A copy, because the following frames clear and refill the anchors.
    const ui::Rect slider = anchors["relax:volume"];
    ASSERT_GT(slider.width(), 100.0f);
    // The value range is taken to span the slider's width less 12 pixels at each end.
    const float left = slider.min.x + 12.0f, right = slider.max.x - 12.0f;
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(left + (right - left) * 0.25f, slider.centre().y);
    // The mouse moves in a frame of its own, so the slider is already hovered when the button goes
    // down.
    frame();
    io.AddMouseButtonEvent(0, true);
    frame();
    // Pressing changes the live volume at once, while the store keeps 0.8 until the button is
    // released.
    EXPECT_NEAR(app->relax.volume->load(), 0.25f, 0.01f);
    EXPECT_NEAR(store::get("relax_vol").get<double>(), 0.8, 1e-6) << "stored when let go";
    io.AddMouseButtonEvent(0, false);
    frame();
    EXPECT_NEAR(store::get("relax_vol").get<double>(), 0.25, 0.01);
}

// The classic layout hosts the pill and the dialog too: at the canvas's corner, and in the zen
// screen without its bars and panels; and the creative extras' dialogs.
TEST_F(RelaxUi, TheClassicLayoutShowsThePillAndItsZenScreen) {
    app->tool.classic_ui = true;
    std::vector<std::string> calls;
    // Each panel is replaced by a recorder of its name. The host is captured by value since the
    // loop variable ends with each round.
    for (const ui::Host host : {ui::Host::TopBar, ui::Host::StatusBar, ui::Host::ToolPanel, ui::Host::ColourLayerPanel})
        app->shell.hosts[host] = [&calls, host](main_::App&, ui::GuiContext&) { calls.emplace_back(ui::host_name(host)); };
    // Goes through the whole app's draw_frame, unlike frame(), which calls the relax step
    // directly. It records anchors in the same map.
    const auto classic_frame = [&] {
        anchors.clear();
        ImGui::NewFrame();
        ui::draw_frame(*app, app->shell.gui);
        ImGui::Render();
    };
    // Setting the timer directly brings up the pill without starting a sound thread.
    app->relax.timer_minutes = 10;
    app->relax.timer_start = app->now();
    for (int i = 0; i < 3; ++i)
        classic_frame();
    ASSERT_TRUE(anchors.contains("rustpil"));
    EXPECT_EQ(anchors["rustpil"].min.x, app->shell.canvas_min.x + 14.0f);
    EXPECT_EQ(anchors["rustpil"].min.y, app->shell.canvas_min.y + 14.0f);
    EXPECT_GT(app->shell.canvas_min.x, 100.0f) << "beside the tool panel";
    // Three frames, so the tool panel is drawn once in each.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "tool_panel"), 3);

    relax::set_zen(*app, true);
    // Emptied so that only frames drawn in zen are counted.
    calls.clear();
    for (int i = 0; i < 3; ++i)
        classic_frame();
    EXPECT_TRUE(calls.empty()) << "no bars, no panels";
    EXPECT_EQ(app->shell.canvas_min.x, 0.0f);
    EXPECT_EQ(anchors["rustpil"].min.x, 14.0f);
    EXPECT_EQ(anchors["rustpil"].min.y, 14.0f);
    click_at(anchors["rustpil"].centre(), classic_frame);
    EXPECT_FALSE(app->relax.zen);
    classic_frame();
    EXPECT_FALSE(calls.empty()) << "the panels are back";

    // The creative extras' dialogs show in this layout too.
    app->tool.comic_panels_open = true;
    for (int i = 0; i < 3; ++i)
        classic_frame();
    EXPECT_TRUE(anchors.contains("strip:0"));
}
