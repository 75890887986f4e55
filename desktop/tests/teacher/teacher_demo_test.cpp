// The teacher's demonstrations: the example drawings, their playback on the locked layer
// "Leraar" through the engine's strokes, what is said, the drawing changing under them, and
// the extras' tool shortcuts.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <thread>

#include "app_fixture.h"
#include "gui_test_context.h"
#include "lessons.h"
#include "social.h"
#include "store.h"
#include "tablet.h"
#include "teacher.h"
#include "voice.h"

using namespace std::chrono_literals;
using teacher::TeacherTechnique;

namespace {

constexpr std::uint32_t RED = 0xC83C28;

std::size_t count_with(const std::vector<teacher::TeacherStroke>& strokes,
                       const std::function<bool(const teacher::TeacherStroke&)>& is) {
    return static_cast<std::size_t>(std::ranges::count_if(strokes, is));
}

} // namespace

TEST(DemoDrawings, StrokeCountsOfEveryTechnique) {
    const std::size_t counts[] = {15, 30, 20, 9, 60, 4, 31, 0, 3};
    for (std::size_t t = 0; t < teacher::TECHNIQUE_COUNT; ++t) {
        const auto strokes = teacher::demo_drawing(static_cast<TeacherTechnique>(t), RED, "pencil_hb", 5.0f, 7);
        EXPECT_EQ(strokes.size(), counts[t]) << "technique " << t;
        for (const auto& s : strokes) EXPECT_FALSE(s.points.empty()) << "technique " << t;
    }
    const auto blend = teacher::demo_drawing(teacher::Smudge, RED, "pencil_hb", 5.0f, 7);
    EXPECT_EQ(count_with(blend, [](const auto& s) { return s.smudge && s.brush == "smudge_soft"; }), 9u);
    EXPECT_EQ(count_with(blend, [](const auto& s) { return !s.smudge && s.brush == "round_hard"; }), 22u);
}

TEST(DemoDrawings, HatchLinesRunBackAndForthAtTheirAngleInsideTheBox) {
    for (const float degrees : {45.0f, -45.0f}) {
        SCOPED_TRACE(degrees);
        const auto lines = teacher::hatch_lines(degrees, "gel_pen", 4.0f, RED);
        ASSERT_EQ(lines.size(), 15u);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& s = lines[i];
            ASSERT_EQ(s.points.size(), 2u);
            const float dx = s.points[1].x - s.points[0].x, dy = s.points[1].y - s.points[0].y;
            EXPECT_GT(std::hypot(dx, dy), 4.0f);
            // Odd lines go the other way: the pen goes back and forth.
            const float along = (dx * std::cos(degrees * 0.0174533f) + dy * std::sin(degrees * 0.0174533f));
            EXPECT_NEAR(std::fabs(along), std::hypot(dx, dy), 0.01f);
            EXPECT_EQ(along > 0.0f, i % 2 == 0) << "line " << i;
            for (const auto& p : s.points) {
                EXPECT_LE(std::fabs(p.x), 70.001f);
                EXPECT_LE(std::fabs(p.y), 60.001f);
                EXPECT_FLOAT_EQ(p.pressure, 0.7f);
            }
            EXPECT_EQ(s.brush, "gel_pen");
            EXPECT_EQ(s.colour, RED);
        }
    }
}

TEST(DemoDrawings, SizesColoursAndFixedParts) {
    // The size is held to 1.5 .. 14.
    EXPECT_FLOAT_EQ(teacher::demo_drawing(teacher::Hatch, RED, "k", 0.5f, 7)[0].size, 1.5f);
    EXPECT_FLOAT_EQ(teacher::demo_drawing(teacher::Hatch, RED, "k", 40.0f, 7)[0].size, 14.0f);
    // The zigzag fill of "Binnen de lijnen": 8 rows at the largest size, 68 at the smallest;
    // its outline is the fine black line whatever the user's brush and colour.
    EXPECT_EQ(teacher::demo_drawing(teacher::Inside, RED, "k", 40.0f, 7)[2].points.size(), 16u);
    const auto inside = teacher::demo_drawing(teacher::Inside, RED, "k", 0.5f, 7);
    EXPECT_EQ(inside[2].points.size(), 136u);
    EXPECT_EQ(inside[0].brush, "fineliner");
    EXPECT_EQ(inside[0].colour, 0x1E1C1Au);
    // "Glans" ends with two white gel-pen strokes.
    const auto shine = teacher::demo_drawing(teacher::Shine, 0x102030, "k", 5.0f, 7);
    EXPECT_EQ(shine[0].points.size(), 126u);
    for (std::size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(shine[i].brush, "gel_pen");
        EXPECT_EQ(shine[i].colour, 0xFFFFFFu);
    }
    // Fur: seed 0 is seed 1; the hairs with (row + hair) % 3 == 0 are darker (c × 0.7).
    const auto fur0 = teacher::demo_drawing(teacher::Fur, RED, "k", 5.0f, 0);
    const auto fur1 = teacher::demo_drawing(teacher::Fur, RED, "k", 5.0f, 1);
    const auto fur7 = teacher::demo_drawing(teacher::Fur, RED, "k", 5.0f, 7);
    EXPECT_EQ(fur0[17].points[2].x, fur1[17].points[2].x);
    EXPECT_NE(fur7[17].points[2].x, fur1[17].points[2].x);
    const std::uint32_t darker = (0xC8u * 7 / 10) << 16 | (0x3Cu * 7 / 10) << 8 | (0x28u * 7 / 10);
    for (std::size_t u = 0; u < 10; ++u)
        EXPECT_EQ(fur7[u].colour, u % 3 == 0 ? darker : RED) << "hair " << u;
    EXPECT_FLOAT_EQ(fur7[0].size, 4.0f);
    // "Licht naar donker" presses harder from left to right.
    const auto gradient = teacher::demo_drawing(teacher::Gradient, RED, "k", 5.0f, 7);
    EXPECT_FLOAT_EQ(gradient.front().points[0].pressure, 0.2f);
    EXPECT_GT(gradient.back().points[0].pressure, 0.95f);
}

namespace {

// The App on a real engine, with the teacher's speech caught before it reaches the service.
struct Demo : AppFixture {
    std::mutex lock;
    std::vector<std::string> spoken;

    Demo() {
        voice::set_fetcher([this](std::string_view, std::string_view json)
                               -> std::expected<std::vector<std::uint8_t>, std::string> {
            std::lock_guard guard(lock);
            spoken.push_back(nlohmann::json::parse(json)["text"]);
            return std::unexpected("404");
        });
    }
    ~Demo() override { voice::set_fetcher({}); }

    // The canvas fills a view of its own size: zoom 1.
    void start_view() {
        start();
        app->engine->set_viewport(256, 256);
        app->engine->fit_view();
    }

    std::vector<std::string> said() {
        std::lock_guard guard(lock);
        return spoken;
    }
    // What the speech thread took, once every text handed to it is done with: waiting for a
    // count would wait a whole limit where the check is that no further text comes.
    std::vector<std::string> said_once_idle() {
        for (auto until = std::chrono::steady_clock::now() + 60s;
             !voice::idle() && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(voice::idle()) << "the speech never came to rest";
        return said();
    }

    const LayerMeta* layer(std::uint32_t id) {
        const auto& layers = app->open_doc()->meta.layers;
        const auto it = std::ranges::find(layers, id, &LayerMeta::id);
        return it == layers.end() ? nullptr : &*it;
    }
    // The painted pixels of a layer and the columns they span.
    struct Paint {
        std::size_t count = 0;
        int left = 1 << 30, right = -1;
        bool operator==(const Paint&) const = default;
    };
    Paint paint(std::uint32_t id) {
        Paint p;
        const auto px = app->engine->read_layer_rgba(id);
        EXPECT_TRUE(px);
        if (!px) return p;
        const int width = static_cast<int>(app->open_doc()->meta.width);
        for (std::size_t i = 3; i < px->size(); i += 4)
            if ((*px)[i] > 0) {
                ++p.count;
                const int x = static_cast<int>(i / 4) % width;
                p.left = std::min(p.left, x);
                p.right = std::max(p.right, x);
            }
        return p;
    }
    // Frames at 60 a second until the demonstration is over; the number of frames.
    int play() {
        int frames = 0;
        while (app->teacher.teacher_demo && frames < 2000) {
            advance(16ms);
            teacher::advance_demo(*app);
            ++frames;
        }
        return frames;
    }
};

} // namespace

TEST_F(Demo, PlaysOnALockedLeraarLayerAsOneUndoStep) {
    start_view();
    app->tool.teacher_tempo = 2;
    const std::uint32_t own = app->open_doc()->meta.active_layer;
    std::vector<std::uint8_t> block(256 * 256 * 4, 0);
    for (std::size_t i = 0; i < 40 * 256 * 4; i += 4) block[i] = block[i + 3] = 255;
    ASSERT_TRUE(app->engine->set_layer_rgba(own, block));
    const Paint own_paint = paint(own);
    ASSERT_GT(own_paint.count, 0u);
    ASSERT_TRUE(teacher::teacher_demonstrate(*app, teacher::Hatch, 128.0f, 128.0f));
    ASSERT_TRUE(app->teacher.example_layer);
    const std::uint32_t example = *app->teacher.example_layer;
    ASSERT_NE(layer(example), nullptr);
    EXPECT_EQ(layer(example)->name, "Leraar");
    EXPECT_EQ(app->open_doc()->meta.active_layer, example) << "drawn on while it plays";
    EXPECT_FALSE(layer(example)->locked) << "unlocked while it plays";

    // The user's own strokes wait for the teacher.
    app->begin_stroke(20.0f, 20.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    EXPECT_FALSE(app->stroke.pending);

    // A frame a whole second late draws at most 0.1 s worth.
    const float speed = app->teacher.teacher_demo->speed;
    advance(1s);
    teacher::advance_demo(*app);
    ASSERT_TRUE(app->teacher.teacher_demo);
    EXPECT_LE(app->teacher.teacher_demo->drawn, speed * 0.1f + 0.01f);
    EXPECT_GT(app->teacher.teacher_demo->drawn, 0.0f);

    const int frames = play();
    EXPECT_LT(frames, 2000);
    EXPECT_FALSE(app->teacher.teacher_demo);
    EXPECT_EQ(app->teacher.demo_bubble, teacher::Hatch);
    EXPECT_TRUE(app->teacher.example_pending);
    EXPECT_TRUE(layer(example)->locked);
    EXPECT_EQ(app->open_doc()->meta.active_layer, own);
    const Paint drawn = paint(example);
    ASSERT_GT(drawn.count, 500u) << "nothing on the example layer";
    // About 140 demonstration units of 1.3 screen points each, around the tap.
    EXPECT_NEAR((drawn.left + drawn.right) / 2.0, 128.0, 12.0);
    EXPECT_GT(drawn.right - drawn.left, 120);

    // One undo takes the whole drawing back and leaves the layer locked; the user's stroke stays.
    ASSERT_TRUE(app->engine->undo());
    EXPECT_EQ(paint(example).count, 0u) << "strokes left after one undo";
    ASSERT_NE(layer(example), nullptr);
    EXPECT_TRUE(layer(example)->locked);
    EXPECT_EQ(paint(own), own_paint);
}

TEST_F(Demo, TheFollowUpIsSaidOnceAfterTheIntroAndNotAtAllWithoutAVoice) {
    start();
    app->tool.teacher_tempo = 2;
    ASSERT_TRUE(teacher::teacher_demonstrate(*app, teacher::Cross, 100.0f, 100.0f));
    // Handed over in the frame in which 35 % of the length is drawn.
    bool before = true;
    while (app->teacher.teacher_demo) {
        const auto& d = *app->teacher.teacher_demo;
        if (d.follow_up_said && before) {
            EXPECT_GE(d.drawn / d.total, 0.35f);
            EXPECT_LT(d.drawn / d.total, 0.45f);
            before = false;
        }
        advance(16ms);
        teacher::advance_demo(*app);
    }
    const auto texts = said_once_idle();
    const auto info = teacher::technique_info(teacher::Cross);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], info.intro);
    EXPECT_EQ(texts[1], info.follow_up);

    // A second demonstration on the same layer, silent.
    const auto example = app->teacher.example_layer;
    app->tool.teacher_voice = "uit";
    ASSERT_TRUE(teacher::teacher_demonstrate(*app, teacher::Inside, 60.0f, 60.0f));
    EXPECT_EQ(app->teacher.example_layer, example);
    play();
    EXPECT_EQ(said_once_idle().size(), 2u);
}

TEST_F(Demo, ChoosingWaitsForTheTapAndMixingIsOnlyExplained) {
    start();
    app->tool.teacher_voice = "uit";
    app->tool.active_tool = tools::Tool::Liquify;
    teacher::choose_teacher_demo(*app, teacher::Gradient);
    EXPECT_EQ(app->teacher.pending_technique, teacher::Gradient);
    EXPECT_EQ(status(), "Tik op de plek waar ik licht naar donker mag laten zien");
    EXPECT_EQ(take_queued(*app), std::vector<std::string>{"Tool:SetTool 0"});
    teacher::choose_teacher_demo(*app, teacher::Mix);
    EXPECT_TRUE(app->tool.colour_panel.mixing.open);
    EXPECT_EQ(status(), teacher::technique_info(teacher::Mix).intro);
    // Mixing draws nothing.
    EXPECT_FALSE(teacher::teacher_demonstrate(*app, teacher::Mix, 50.0f, 50.0f));
    EXPECT_FALSE(app->teacher.example_layer);
    // With the eraser chosen the teacher draws with the pencil.
    app->tool.draw_mode = ui::DrawMode::Eraser;
    ASSERT_TRUE(teacher::teacher_demonstrate(*app, teacher::Hatch, 50.0f, 50.0f));
    EXPECT_EQ(app->teacher.teacher_demo->strokes[0].brush, "pencil_hb");
    // While one plays, choosing does nothing.
    app->teacher.pending_technique = teacher::NoTechnique;
    teacher::choose_teacher_demo(*app, teacher::Fur);
    EXPECT_EQ(app->teacher.pending_technique, teacher::NoTechnique);
}

TEST_F(Demo, KeepingAndRemovingTheExample) {
    start();
    app->tool.teacher_voice = "uit";
    const std::uint32_t own = app->open_doc()->meta.active_layer;
    ASSERT_TRUE(teacher::teacher_demonstrate(*app, teacher::Shine, 100.0f, 100.0f));
    play();
    const std::uint32_t first = *app->teacher.example_layer;
    teacher::run_bubble_choice(*app, "houden");
    EXPECT_EQ(layer(first)->name, "Leraar (voorbeeld)");
    EXPECT_FALSE(layer(first)->locked);
    EXPECT_EQ(status(), "Voorbeeld gehouden op de laag \"Leraar (voorbeeld)\"");
    EXPECT_EQ(app->teacher.demo_bubble, 254);
    // After keeping, the next demonstration makes a fresh "Leraar" layer.
    ASSERT_TRUE(teacher::teacher_demonstrate(*app, teacher::Sphere, 100.0f, 100.0f));
    play();
    const std::uint32_t second = *app->teacher.example_layer;
    EXPECT_NE(second, first);
    teacher::run_bubble_choice(*app, "nog");
    EXPECT_EQ(app->teacher.demo_bubble, 255);
    teacher::run_bubble_choice(*app, "weg");
    EXPECT_EQ(layer(second), nullptr);
    EXPECT_NE(layer(first), nullptr);
    EXPECT_EQ(app->open_doc()->meta.active_layer, own);
    EXPECT_FALSE(app->teacher.example_layer);
    EXPECT_FALSE(app->teacher.example_pending);
    EXPECT_EQ(status(), "Voorbeeld weggehaald");
}

TEST_F(Demo, AnotherDrawingForgetsTheExampleLayer) {
    start();
    app->tool.teacher_voice = "uit";
    ASSERT_TRUE(teacher::teacher_demonstrate(*app, teacher::Hatch, 100.0f, 100.0f));
    play();
    const std::uint32_t example = *app->teacher.example_layer;
    ASSERT_TRUE(app->execute(main_::Action{main_::Action::NewDrawing{"Andere", 256, 256}}));
    EXPECT_FALSE(app->teacher.example_layer);
    EXPECT_EQ(app->teacher.demo_bubble, 254);
    // The new drawing's own layer with the same id is the user's: "Weghalen" leaves it.
    while (!layer(example)) ASSERT_TRUE(app->engine->add_layer());
    teacher::run_bubble_choice(*app, "weg");
    EXPECT_NE(layer(example), nullptr);

    // A drawing closed halfway through a demonstration ends it without the bubble, its
    // strokes so far one step on the locked layer.
    ASSERT_TRUE(teacher::teacher_demonstrate(*app, teacher::Fur, 100.0f, 100.0f));
    const std::uint32_t halfway = *app->teacher.example_layer;
    for (int i = 0; i < 20; ++i) {
        advance(16ms);
        teacher::advance_demo(*app);
    }
    app->reset_canvas_state();
    EXPECT_FALSE(app->teacher.teacher_demo);
    EXPECT_EQ(app->teacher.demo_bubble, 254);
    EXPECT_TRUE(layer(halfway)->locked);
    EXPECT_FALSE(app->open_doc()->undo.group);
}

TEST_F(Demo, TheDailyLessonTakesItsDemonstrationBack) {
    start();
    app->tool.teacher_voice = "uit";
    auto& daily = app->account.daily;
    ASSERT_TRUE(daily.demonstrate);
    EXPECT_FALSE(daily.demonstrate(*app, teacher::Mix, 10.0f, 10.0f)) << "mixing is explained, not drawn";
    daily.demo_step = 2;
    ASSERT_TRUE(daily.demonstrate(*app, teacher::Fur, 100.0f, 100.0f));
    EXPECT_EQ(app->teacher.teacher_demo->technique, teacher::Fur);
    play();
    EXPECT_TRUE(daily.lesson_open);
    EXPECT_EQ(daily.lesson_step, 2u);
    EXPECT_FALSE(daily.demo_step);
    EXPECT_EQ(app->teacher.demo_bubble, 254) << "no bubble over the lesson panel";
}

// The service's reply read by the one feedback reader, walked through the daily lesson's steps
// and started by the teacher: an upper-case "demo" and a tip that only names its technique
// in words both play.
TEST_F(Demo, TheDailyLessonsTipsDemonstrateWhatTheReplyNames) {
    start();
    app->tool.teacher_voice = "uit";
    store::set("ai_toestemming", true);
    const nlohmann::json reply = nlohmann::json::parse(R"({
        "_day": "2026-10-24", "max": 5, "stars": 3,
        "learn": [{"tip": "Arceer de schaduw", "demo": "HATCH", "x": 0.25, "y": 0.75},
                  {"tip": "Zet een klein glimlicht op de appel"},
                  {"tip": "Kijk nog eens goed"}]})");
    social::apply_hand_in(*app, social::HandInResult{reply, std::nullopt});
    auto& daily = app->account.daily;
    ASSERT_EQ(daily.lesson_steps.size(), 3u);

    social::show_lesson_step(*app, 0);
    ASSERT_TRUE(app->teacher.teacher_demo) << "the upper-case demo name starts its demonstration";
    EXPECT_EQ(app->teacher.teacher_demo->technique, teacher::Hatch);
    EXPECT_FLOAT_EQ(app->teacher.teacher_demo->origin_x, 64.0f);
    EXPECT_FLOAT_EQ(app->teacher.teacher_demo->origin_y, 192.0f);
    play();
    EXPECT_TRUE(daily.lesson_open);

    social::show_lesson_step(*app, 1);
    ASSERT_TRUE(app->teacher.teacher_demo) << "the tip's wording names the technique";
    EXPECT_EQ(app->teacher.teacher_demo->technique, teacher::Shine);
    play();

    // A tip that names no technique opens the panel at its step and plays nothing.
    social::show_lesson_step(*app, 2);
    EXPECT_FALSE(app->teacher.teacher_demo);
    EXPECT_TRUE(daily.lesson_open);
    EXPECT_EQ(daily.lesson_step, 2u);
}

// "Laat zien" in a lesson: the teacher draws the step's own lines on his layer "Leraar", where
// the ghost lines show them; the lesson's layer, which the step is judged on, stays empty, and
// afterwards the step panel comes back without a bubble in its place.
TEST_F(Demo, ShowMeInALessonDrawsTheStepsLines) {
    start_view();
    app->tool.teacher_voice = "uit";
    lessons::ActiveLesson lesson;
    lesson.title = "Streep";
    // One line across the middle of the lesson's design box.
    lesson.steps.push_back({"De streep", "Een rechte streep", {{{200, 500}, {800, 500}}}, false});
    app->start_lesson(lesson);
    auto& s = app->lesson_state;
    s.lesson_begin_open = false;
    ASSERT_TRUE(s.lesson_layer);
    lessons::StepPanelResult show;
    show.command = "laatzien";
    lessons::apply_step_result(*app, show);
    ASSERT_TRUE(app->teacher.teacher_demo) << "only a message";
    play();
    ASSERT_TRUE(app->teacher.example_layer);
    EXPECT_EQ(layer(*app->teacher.example_layer)->name, "Leraar");
    const Paint drawn = paint(*app->teacher.example_layer);
    const lesson::Placement place = lesson::guide_transform(256, 256);
    const Vec2 a = place.apply({200, 500}), b = place.apply({800, 500});
    EXPECT_GT(drawn.count, 50u);
    EXPECT_NEAR(drawn.left, a.x, 6.0f);
    EXPECT_NEAR(drawn.right, b.x, 6.0f);
    EXPECT_EQ(paint(*s.lesson_layer).count, 0u) << "the teacher's lines are not the user's";
    EXPECT_EQ(app->teacher.demo_bubble, 254);
    EXPECT_TRUE(s.lesson_ghost_lines);
}

TEST_F(Demo, ExtrasShortcutsQueueTheirToolActions) {
    using A = tablet::ExtraAction;
    start();
    struct Case {
        A extra;
        tools::Tool current;
        std::vector<std::string> queued;
    };
    const auto set = [](tools::Tool t) { return "Tool:SetTool " + std::to_string(static_cast<int>(t)); };
    const Case cases[] = {
        {A::Verloop, tools::Tool::Draw, {set(tools::Tool::Gradient)}},
        {A::Klonen, tools::Tool::Draw, {set(tools::Tool::Clone)}},
        {A::Vervormen, tools::Tool::Draw, {set(tools::Tool::Liquify)}},
        {A::Sjablonen, tools::Tool::Draw, {set(tools::Tool::Shape)}},
        {A::Vormen, tools::Tool::Shape, {set(tools::Tool::Shape)}},
        {A::Lasso, tools::Tool::Draw, {set(tools::Tool::Select)}},
        {A::Lasso, tools::Tool::Select, {set(tools::Tool::Select)}},
        {A::Lasso, tools::Tool::Liquify, {"Tool:Apply", set(tools::Tool::Select)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.extra));
        app->tool.active_tool = c.current;
        app->tool.select_shape = 3;
        app->tool.canvas.select_combine = 2;
        app->tool.menus.lasso_fill = false;
        app->tool.menus.shape_template = c.extra == A::Vormen;
        tablet::run_extra(*app, c.extra, 0);
        EXPECT_EQ(take_queued(*app), c.queued);
        EXPECT_EQ(app->tool.menus.shape_template, c.extra == A::Sjablonen);
        const bool lasso = c.extra == A::Lasso;
        EXPECT_EQ(app->tool.menus.lasso_fill, lasso);
        EXPECT_EQ(app->tool.select_shape, lasso ? 2u : 3u);
        EXPECT_EQ(int{app->tool.canvas.select_combine}, lasso ? 0 : 2);
    }
    // "Klonen" from the eraser slot: the clone tool on the painting brush's slot.
    app->tool.active_tool = tools::Tool::Draw;
    app->tool.draw_mode = ui::DrawMode::Eraser;
    tablet::run_extra(*app, A::Klonen, 0);
    app->run_actions();
    EXPECT_EQ(app->tool.active_tool, tools::Tool::Clone);
    EXPECT_EQ(app->tool.draw_mode, ui::DrawMode::Brush);
    EXPECT_EQ(status(), "Klonen: klik eerst waar je vandaan wilt klonen (Alt + klik = nieuwe bron)");
    // Run after the frame: the selection tool with its hint.
    app->tool.active_tool = tools::Tool::Draw;
    tablet::run_extra(*app, A::Lasso, 0);
    app->run_actions();
    EXPECT_EQ(app->tool.active_tool, tools::Tool::Select);
    EXPECT_EQ(status(), "Selecteren: sleep een vorm (Shift = toevoegen, Alt = aftrekken)");
}


TEST_F(Demo, TheTapPlacesTheDemonstrationAndEscapeOrASecondaryClickCancels) {
    start_view();
    app->tool.teacher_voice = "uit";
    use_app_gui(ImVec2(256, 256));
    const auto frame = [&] {
        ImGui::NewFrame();
        ui::begin_layout();
        teacher::demo_frame(*app);
        ui::finish_layers();
        ImGui::Render();
    };
    frame();
    teacher::choose_teacher_demo(*app, teacher::Hatch);
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, true);
    frame();
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, false);
    frame();
    EXPECT_EQ(app->teacher.pending_technique, teacher::NoTechnique);
    teacher::choose_teacher_demo(*app, teacher::Hatch);
    click_at(ImVec2(100, 100), frame, ImGuiMouseButton_Right);
    EXPECT_EQ(app->teacher.pending_technique, teacher::NoTechnique);
    EXPECT_FALSE(app->teacher.teacher_demo);
    EXPECT_FALSE(app->teacher.example_layer) << "cancelled without drawing";

    // The tap goes from the screen to the canvas through the view.
    teacher::choose_teacher_demo(*app, teacher::Hatch);
    click_at(ImVec2(200, 60), frame);
    EXPECT_EQ(app->teacher.pending_technique, teacher::NoTechnique);
    ASSERT_TRUE(app->teacher.teacher_demo);
    const Vec2 expected = app->engine->screen_to_canvas(Vec2{200.0f, 60.0f});
    EXPECT_NEAR(app->teacher.teacher_demo->origin_x, expected.x, 0.01f);
    EXPECT_NEAR(app->teacher.teacher_demo->origin_y, expected.y, 0.01f);
    // The frames play it to its end and then show the bubble.
    for (int i = 0; i < 2000 && app->teacher.teacher_demo; ++i) {
        advance(16ms);
        frame();
    }
    EXPECT_FALSE(app->teacher.teacher_demo);
    EXPECT_EQ(app->teacher.demo_bubble, teacher::Hatch);
    frame();
}
