// The scripted player on a real recording: frame counts of its steps, the widgets it goes
// through, and a phase played with its speed-up.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "app_fixture.h"
#include "probe.h"
#include "demo.h"
#include "lessons.h"
#include "logging.h"

namespace {

std::mutex warnings_lock;
std::vector<std::string> warnings;

void keep_warning(logging::Level level, std::string_view target, std::string_view message) {
    if (level > logging::Level::Warn) return;
    std::lock_guard lock(warnings_lock);
    warnings.push_back(std::string(target) + ": " + std::string(message));
}

struct Player : AppFixture {
    std::optional<demo::DemoRecorder> rec;
    void SetUp() override {
        start(512);
        app->tool.screens.language_dialog_shown = true;
        app->tool.shape_assist = false;
        app->tool.repeat_offer = false;
        app->reload_brushes();
        fs::create_directories(dir.path / "werk");
        auto r = demo::DemoRecorder::start(*app, context(), 1000, 640, 1.0f, dir.path / "film.mp4", dir.path / "werk");
        ASSERT_TRUE(r) << r.error();
        rec.emplace(std::move(*r));
        ASSERT_TRUE(rec->frame({}));
        warnings.clear();
        logging::set_sink({keep_warning, nullptr});
    }
    void TearDown() override {
        logging::set_sink({});
        if (rec) {
            testing::internal::CaptureStdout();
            EXPECT_TRUE(rec->finish(std::nullopt));
            testing::internal::GetCapturedStdout();
        }
        rec.reset();
    }
    std::vector<std::string> whats() const {
        std::vector<std::string> out;
        for (const auto& a : rec->actions)
            out.push_back(a["what"].get<std::string>() + " " + a["name"].get<std::string>());
        return out;
    }
    std::uint64_t frames_of(const std::function<void()>& step) {
        const std::uint64_t before = rec->frames;
        step();
        return rec->frames - before;
    }
};

TEST_F(Player, HoldsMovesAndLookUps) {
    EXPECT_EQ(frames_of([&] { ASSERT_TRUE(rec->hold(1.0)); }), 30u);
    EXPECT_EQ(frames_of([&] { ASSERT_TRUE(rec->hold(-1.0)); }), 0u);
    EXPECT_EQ(frames_of([&] { ASSERT_TRUE(rec->hold_beats(0.5)); }), 30u) << "beat 2 s";
    EXPECT_EQ(frames_of([&] { ASSERT_TRUE(rec->read_pause()); }), 45u);

    EXPECT_EQ(frames_of([&] { ASSERT_TRUE(rec->move_pen({100, 80}, 0.0)); }), 1u);
    EXPECT_EQ(rec->pen.x, 100.0f);
    EXPECT_EQ(rec->pen.y, 80.0f);
    EXPECT_EQ(frames_of([&] { ASSERT_TRUE(rec->move_pen({300, 200}, 0.25)); }), 15u);
    EXPECT_EQ(rec->pen.x, 300.0f);

    // A tap on an id that no widget marks: six frames, a warning, the pen where it was.
    std::expected<bool, std::string> missing;
    EXPECT_EQ(frames_of([&] { missing = rec->tap("nergens"); }), 6u);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);
    EXPECT_EQ(rec->pen.x, 300.0f);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Dabo::demo: demo: knop nergens niet gevonden"}));
}

TEST_F(Player, ATapMovesHoversPressesReleasesAndWaits) {
    const auto layers = demo::anchor(rec->anchors, "layers");
    ASSERT_TRUE(layers);
    const ImVec2 c = layers->centre();
    const double d = std::hypot(c.x - rec->pen.x, c.y - rec->pen.y);
    const auto move = static_cast<std::uint64_t>(std::round(std::min(d / 1800.0 + 0.2, 0.55) * 2.0 * 30.0));
    std::expected<bool, std::string> tapped;
    EXPECT_EQ(frames_of([&] { tapped = rec->tap("layers"); }), move + 6 + 1 + 1 + 7);
    ASSERT_TRUE(tapped && *tapped);
    EXPECT_EQ(app->tool.sheet.open, ui::SHEET_LAYERS) << "the press and release reached the button";
    ASSERT_TRUE(rec->tap_marker);
    EXPECT_EQ(rec->tap_marker->frame, rec->frames - 8) << "set at the release frame";
    EXPECT_FALSE(rec->pen_down);
    // The ring shows for 13.5 frames after the tap.
    ASSERT_TRUE(rec->anchors->overlay);
    EXPECT_TRUE(rec->anchors->overlay->ring);
    EXPECT_NEAR(rec->anchors->overlay->ring_progress, 7.0f / 13.5f, 1e-6f);
    ASSERT_TRUE(rec->hold(0.25));
    EXPECT_FALSE(rec->anchors->overlay->ring);
    EXPECT_TRUE(warnings.empty());
}

// Whether the last frame showed a tooltip.
bool tooltip_shown(ImGuiContext* context) {
    for (const ui::probe::Window& w : ui::probe::windows(context))
        if (w.active && (w.flags & ImGuiWindowFlags_Tooltip)) return true;
    return false;
}

// The interface's pointer follows the pen wherever it goes, as the window's follows the mouse:
// the tooltip of the button the pen tapped goes once the pen has moved away without a press (a
// stroke or a travel between strokes moves it so).
TEST_F(Player, ATooltipGoesWhenThePenLeavesItsControl) {
    std::expected<bool, std::string> tapped = rec->tap("layers");
    ASSERT_TRUE(tapped && *tapped);
    ASSERT_TRUE(rec->hold(0.1));
    ASSERT_TRUE(tooltip_shown(app->shell.gui.imgui)) << "no tooltip over the layers button";
    rec->pen = ImVec2(420.0f, 380.0f);
    ASSERT_TRUE(rec->hold(0.1));
    EXPECT_FALSE(tooltip_shown(app->shell.gui.imgui)) << "the tooltip stayed after the pen left";
}

TEST_F(Player, BrushSizeAndLayersThroughTheWidgets) {
    // Within 12 % of the current size: set at once, no frame, no action.
    const float size = app->tool.brush.size;
    EXPECT_EQ(frames_of([&] { ASSERT_TRUE(rec->set_brush_size(size * 1.1f)); }), 0u);
    EXPECT_EQ(app->tool.brush.size, size * 1.1f);
    EXPECT_TRUE(rec->actions.empty());

    ASSERT_TRUE(rec->choose_brush("fineliner"));
    EXPECT_EQ(app->tool.brush.key, "fineliner");
    EXPECT_EQ(app->tool.sheet.open, ui::NO_SHEET);
    ASSERT_TRUE(rec->set_brush_size(40.0f));
    EXPECT_EQ(app->tool.brush.size, 40.0f);

    const std::string active = app->open_doc()->meta.layers.back().name;
    EXPECT_EQ(frames_of([&] { ASSERT_TRUE(rec->choose_layer(active)); }), 0u) << "already the active layer";

    const std::size_t layers = app->open_doc()->meta.layers.size();
    ASSERT_TRUE(rec->choose_layer("Inkt"));
    const auto& meta = app->open_doc()->meta;
    ASSERT_EQ(meta.layers.size(), layers + 1);
    EXPECT_EQ(meta.layers[*meta.layer_index(meta.active_layer)].name, "Inkt");
    EXPECT_FALSE(app->tool.layer_panel.options_open);

    ASSERT_TRUE(rec->hide_layer("Inkt"));
    ASSERT_TRUE(rec->choose_eraser("eraser_hard"));
    EXPECT_EQ(app->tool.draw_mode, ui::DrawMode::Eraser);
    EXPECT_EQ(app->tool.eraser.key, "eraser_hard");
    ASSERT_TRUE(rec->frame({}));
    EXPECT_FALSE(meta.layers[*meta.layer_index(meta.active_layer)].visible);

    EXPECT_EQ(whats(), (std::vector<std::string>{"brush fineliner", "size 40", "layer Inkt", "hide Inkt", "brush Gum"}));
    // Every widget was found, the rename field too: the name was typed.
    EXPECT_TRUE(warnings.empty()) << testing::PrintToString(warnings);
}

TEST_F(Player, APhaseSpeedsUpAfterItsRealtimeStrokes) {
    demo::DemoPlan plan;
    plan.width = plan.height = 512;
    for (int i = 0; i < 20; ++i) {
        demo::DemoStroke s;
        s.brush = "round_hard";
        s.color = {0.1f, 0.3f, 0.8f};
        // Over the whole canvas, whatever its size.
        const float w = static_cast<float>(app->open_doc()->meta.width), h = static_cast<float>(app->open_doc()->meta.height);
        const float y = h * (0.08f + 0.04f * static_cast<float>(i));
        s.size = h * 0.15f;
        s.points = {{w * 0.08f, y, 0.8f}, {w * 0.4f, y, 0.8f}, {w * 0.9f, y + 5, 0.8f}};
        plan.strokes.push_back(s);
    }
    demo::DemoArgs args;
    demo::PhaseState state;
    state.target = rec->now();
    ASSERT_TRUE(demo::play_phase(*rec, 0, plan.strokes, plan, args, state));
    char size_text[32];
    std::snprintf(size_text, sizeof size_text, "size %.0f", static_cast<double>(plan.strokes[0].size));
    const std::string size_action = size_text;
    EXPECT_EQ(whats(), (std::vector<std::string>{"brush round_hard", size_action, "color #194CCC", "versneld 8×"}));
    EXPECT_TRUE(rec->phase_starts.contains("0"));
    EXPECT_FALSE(rec->anchors->caption) << "removed after the segment";
    EXPECT_EQ(app->tool.colour, (std::array<float, 3>{0.1f, 0.3f, 0.8f}));
    EXPECT_TRUE(warnings.empty()) << testing::PrintToString(warnings);

    // The strokes are on the canvas, in their blue.
    const auto pixels = app->engine->read_layer_rgba(app->open_doc()->meta.active_layer);
    ASSERT_TRUE(pixels);
    std::size_t blue = 0;
    for (std::size_t i = 0; i + 3 < pixels->size(); i += 4)
        blue += (*pixels)[i + 3] > 200 && (*pixels)[i + 2] > 150 && (*pixels)[i] < 80;
    EXPECT_GT(blue, pixels->size() / 4 * 2 / 5) << "twenty thick lines over most of the canvas";

    // No realtime strokes: the caption comes with the first stroke of the next phase, which
    // keeps brush, size and colour.
    args.realtime_strokes = 0;
    const std::size_t before = rec->actions.size();
    ASSERT_TRUE(demo::play_phase(*rec, 1, std::span(plan.strokes).first(3), plan, args, state));
    EXPECT_EQ(whats(), (std::vector<std::string>{"brush round_hard", size_action, "color #194CCC", "versneld 8×",
                                                 "versneld 8×"}));
    EXPECT_EQ(rec->actions.size(), before + 1);
}

// Six strokes of four seconds each, all within the real-time count, in a phase whose target
// leaves them far less: the later ones are sped up, and the phase ends at its target, not when
// the strokes would have ended at natural speed.
TEST_F(Player, APhaseWithATargetEndsAtItsTarget) {
    // The pen's move to its rest point takes the half second that the strokes leave.
    rec->beat = 1.0f;
    demo::DemoPlan plan;
    plan.tempo = 60.0f;
    const float w = static_cast<float>(app->open_doc()->meta.width), h = static_cast<float>(app->open_doc()->meta.height);
    for (int i = 0; i < 6; ++i) {
        demo::DemoStroke s;
        s.brush = "fineliner";
        s.size = 6.0f;
        s.color = {0.8f, 0.2f, 0.1f};
        const float y = h * (0.2f + 0.1f * static_cast<float>(i));
        s.points = {{w * 0.1f, y, 0.8f}, {w * 0.9f, y, 0.8f}, {w * 0.1f, y + 8, 0.8f}, {w * 0.9f, y + 8, 0.8f}};
        plan.strokes.push_back(s);
    }
    demo::DemoArgs args;
    demo::PhaseState state;
    state.durations.phases[0] = 26.0;
    const double start = rec->now();
    state.target = start;
    ASSERT_TRUE(demo::play_phase(*rec, 0, plan.strokes, plan, args, state));
    EXPECT_NEAR(rec->now(), start + 26.0, 1.5 / 30.0);
    const auto actions = whats();
    EXPECT_TRUE(std::ranges::any_of(actions, [](const std::string& a) { return a.starts_with("versneld "); }))
        << testing::PrintToString(actions);
    EXPECT_TRUE(warnings.empty()) << testing::PrintToString(warnings);
}

// What the last frame drew: the vertices of all its draw lists.
std::string drawn(main_::App& app) {
    ui::CurrentGui current(app.shell.gui.imgui);
    std::string bytes;
    if (const ImDrawData* data = ImGui::GetDrawData())
        for (const ImDrawList* list : data->CmdLists)
            bytes.append(reinterpret_cast<const char*>(list->VtxBuffer.Data),
                         static_cast<std::size_t>(list->VtxBuffer.size_in_bytes()));
    return bytes;
}

// The list of lesson films comes from a fetch on a thread of its own, and the step panel offers
// the lesson's film once it is in. A frame waits for it: the panel's frames while the list is
// still on its way are the frames after it came.
TEST_F(Player, ALessonFilmListThatComesLateChangesNoFrame) {
    using namespace std::chrono_literals;
    constexpr auto LATE = 1500ms;
    lessons::reset_videos_for_test();
    lessons::set_video_fetcher([LATE]() -> std::optional<nlohmann::json> {
        std::this_thread::sleep_for(LATE);
        return nlohmann::json{{"nl", {"dQw4w9WgXcQ"}}};
    });
    auto lesson = lessons::translated_lesson(0);
    ASSERT_TRUE(lesson);
    app->start_lesson(std::move(*lesson));
    app->lesson_state.lesson_begin_open = false;
    // The panel's window takes its size in its first frames.
    ASSERT_TRUE(rec->hold(3.0 / 30.0));
    const std::string early = drawn(*app);
    // The list is in the slot now (the frame waited for it); this waits for that event, not
    // for the fetch's time, so a busy machine cannot take the later frames before it.
    {
        const auto slot = lessons::lesson_video_slot();
        std::unique_lock lock(slot->lock);
        ASSERT_TRUE(slot->arrived.wait_for(lock, 60s, [&] { return slot->list.has_value(); }));
    }
    ASSERT_TRUE(rec->hold(3.0 / 30.0));
    const std::string later = drawn(*app);
    lessons::set_video_fetcher({});
    lessons::reset_videos_for_test();
    EXPECT_FALSE(early.empty());
    EXPECT_TRUE(early == later) << "the step panel's frame";
}

} // namespace
