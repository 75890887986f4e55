// The lesson panels at state level: what the step panel offers, what the results of the step,
// almost and finish panels do, the windows the frame shows; the tips windows' colours.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "gui_test_context.h"
#include "probe.h"
#include "lessons.h"
#include "stars.h"

namespace {

using lessons::Rgb8;

lessons::ActiveLesson lesson_of(std::size_t steps, lessons::LessonSource source = lessons::LessonSource::BuiltIn) {
    lessons::ActiveLesson l;
    l.source = source;
    l.title = "Kat";
    for (std::size_t i = 0; i < steps; ++i)
        l.steps.push_back({"Stap " + std::to_string(i + 1), "Teken", {{{0, 0}, {10, 10}}}, false});
    return l;
}

struct PanelFixture : GuiTestContext {
    lessons::LessonState state;
    lessons::StepPanelResult result;
    void frame() {
        panel_frame("paneel", [&] { result = lessons::step_panel(state, 360.0f); }, ImVec2(360, 400));
    }
};

TEST_F(PanelFixture, TheDoneButtonJudgesAndIsNamedForTheLastStep) {
    state.lesson = lesson_of(5);
    state.lesson_grades.assign(5, 0);
    std::optional<ui::Rect> done;
    ui::set_anchor_sink([&](std::string_view id, ui::Rect r) {
        if (id == "les:klaar") done = r;
    });
    frame();
    ASSERT_TRUE(done);
    click_at(done->centre(), [&] { frame(); });
    ui::set_anchor_sink({});
    EXPECT_EQ(result.command, std::optional<std::string>("klaar"));
}

struct LessonPanelsApp : AppFixture {};

TEST_F(LessonPanelsApp, StepResultsDoWhatTheTableSays) {
    AppFixture& f = *this;
    f.start(256);
    main_::App& app = *f.app;
    // "Laat zien" has the teacher draw and speak; his speech would still be on its way to the
    // service when the test program ends.
    app.tool.teacher_voice = "uit";
    app.start_lesson(lesson_of(3));
    auto& s = app.lesson_state;
    s.lesson_begin_open = false;

    lessons::StepPanelResult jump;
    jump.jump = 2;
    lessons::apply_step_result(app, jump);
    EXPECT_EQ(s.lesson_step, 2u);

    lessons::StepPanelResult lines;
    lines.command = "lijnen";
    lessons::apply_step_result(app, lines);
    EXPECT_FALSE(s.lesson_ghost_lines);
    lines.command = "laatzien";
    lessons::apply_step_result(app, lines);
    lessons::apply_step_result(app, lines); // stays on, shows the message again
    EXPECT_TRUE(s.lesson_ghost_lines);
    EXPECT_EQ(f.status(), "Kijk: zo lopen de lijnen van deze stap");

    // The teacher's commands reach the teacher once it is there.
    std::vector<std::string> asked;
    s.teacher.ask = [&](main_::App&, const std::string& q) { asked.push_back(q); };
    s.teacher.report = [&](main_::App&, const std::string& kind, const std::string& prompt, const std::string& text,
                           const std::string& id) { asked.push_back(kind + "|" + prompt + "|" + text + "|" + id); };
    std::vector<std::uint8_t> demos;
    s.teacher.demonstrate = [&](main_::App&, std::uint8_t t) { demos.push_back(t); };
    lessons::StepPanelResult ask;
    ask.command = "vraag";
    lessons::apply_step_result(app, ask);
    ask.command = "meld";
    lessons::apply_step_result(app, ask);
    lessons::StepPanelResult demo;
    demo.technique = 4;
    lessons::apply_step_result(app, demo);
    EXPECT_EQ(asked, (std::vector<std::string>{"Les \"Kat\", stap 3: Stap 3", "les|Kat|Stap 3: Stap 3|"}));
    EXPECT_EQ(demos, (std::vector<std::uint8_t>{4}));
    EXPECT_TRUE(s.back_to_lesson);

    // "Toch volgende" on the last step finishes: 3, 3, 0 give two stars.
    s.lesson_grades = {3, 3, 0};
    s.lesson_hint = "Nog niet";
    lessons::apply_almost_result(app, 2);
    EXPECT_FALSE(s.lesson_hint);
    EXPECT_TRUE(s.lesson_finished);
    EXPECT_EQ(s.lesson_stars, 2);
    EXPECT_FALSE(s.lesson_ghost_lines);

    // The finish panel's backdrop (result 1) ends the lesson without the chooser; 2 opens it.
    lessons::apply_finish_result(app, 1);
    EXPECT_FALSE(s.lesson);
    EXPECT_FALSE(s.lesson_chooser_open);
    app.start_lesson(lesson_of(2));
    lessons::apply_finish_result(app, 2);
    EXPECT_FALSE(s.lesson);
    EXPECT_TRUE(s.lesson_chooser_open);

    app.start_lesson(lesson_of(2));
    lessons::StepPanelResult stop;
    stop.command = "stop";
    lessons::apply_step_result(app, stop);
    EXPECT_FALSE(s.lesson);
}

// The step panel stands at the bottom in the middle unless it would cover ghost lines there;
// then beside them.
TEST(LessonPanels, TheStepPanelStandsBesideTheLinesItWouldCover) {
    const lessons::Box screen{0.0f, 0.0f, 1000.0f, 800.0f};
    const Vec2 panel{360.0f, 200.0f}; // in the middle it covers x 320..680, y 584..784
    // A straight line with a point every unit.
    const auto line = [](float x0, float y0, float x1, float y1) {
        const int n = static_cast<int>(std::max(std::abs(x1 - x0), std::abs(y1 - y0)));
        std::vector<Vec2> l;
        for (int i = 0; i <= n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            l.push_back({x0 + t * (x1 - x0), y0 + t * (y1 - y0)});
        }
        return l;
    };
    struct Case {
        const char* what;
        std::vector<std::vector<Vec2>> lines;
        float x;
    };
    const Case cases[] = {
        {"no lines", {}, 500.0f},
        {"lines above it", {line(400, 100, 600, 500)}, 500.0f},
        {"lines under it, room on their right", {line(300, 600, 560, 700)}, 560.0f + 16.0f + 180.0f},
        {"room on their left only", {line(450, 600, 800, 700)}, 450.0f - 16.0f - 180.0f},
        {"no place free of them", {line(0, 700, 1000, 700)}, 500.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec2 at = lessons::step_panel_anchor(screen, panel, c.lines);
        EXPECT_FLOAT_EQ(at.x, c.x);
        EXPECT_FLOAT_EQ(at.y, 784.0f);
    }
}

// The lesson layer has one name: the layer list's, which the begin and finish texts use too.
TEST(LessonPanels, TheTextsNameTheLessonLayerAsTheLayerListShowsIt) {
    TempDir dir;
    FakeSystem sys;
    sys.set("XDG_DATA_HOME", dir.path.string());
    for (const auto& [code, name] : {std::pair{"nl", "Les: Kat"}, std::pair{"en", "Lesson: Cat"}}) {
        sys.set("DABO_LANG", code);
        store::reset_for_test();
        i18n::reset_for_test();
        const auto cat = lessons::translated_lesson(0);
        ASSERT_TRUE(cat);
        EXPECT_EQ(lessons::layer_name(*cat), name);
        EXPECT_NE(lessons::finish_text(*cat, 3).find("\"" + std::string(name) + "\""), std::string::npos)
            << lessons::finish_text(*cat, 3);
    }
    store::reset_for_test();
    i18n::reset_for_test();
}

// The finish panel's stars are painted shapes at the heading's size, two filled of three.
TEST_F(PanelFixture, TheFinishPanelPaintsItsStars) {
    const lessons::ActiveLesson cat = lesson_of(3);
    panel_frame("klaar", [&] { lessons::finish_panel(cat, 2, 460.0f); }, ImVec2(460, 300));
    struct Span {
        int vertices = 0;
        float y0 = FLT_MAX, y1 = -FLT_MAX;
    };
    Span filled, empty;
    for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists)
        for (const ImDrawVert& v : list->VtxBuffer) {
            Span* s = v.col == stars::FILLED_STAR ? &filled : v.col == stars::EMPTY_STAR ? &empty : nullptr;
            if (!s) continue;
            ++s->vertices;
            s->y0 = std::min(s->y0, v.pos.y);
            s->y1 = std::max(s->y1, v.pos.y);
        }
    EXPECT_EQ(filled.vertices, 2 * 11);
    EXPECT_EQ(empty.vertices, 3 * 11);
    // A star's tips reach 0.48 of its size above its centre and 0.39 below: 20 points a star.
    EXPECT_NEAR(empty.y1 - empty.y0, 0.868f * 20.0f, 0.5f) << "a star as tall as the heading";
}

// In the frame, the step panel moves off the last step's lines of Kat, which lie under its
// usual place at the bottom in the middle, to the room beside them.
TEST_F(LessonPanelsApp, TheStepPanelLeavesTheGhostLinesFree) {
    start(512);
    app->engine->set_viewport(1200, 600);
    app->engine->fit_view();
    use_app_gui(ImVec2(1200, 600));
    app->start_lesson(*lessons::translated_lesson(0));
    auto& s = app->lesson_state;
    s.lesson_begin_open = false;
    s.lesson_step = s.lesson->steps.size() - 1;
    const auto frame = [&] {
        ImGui::NewFrame();
        ui::begin_layout();
        lessons::lesson_windows(*app, app->shell.gui);
        ui::finish_layers();
        ImGui::Render();
    };
    for (int i = 0; i < 3; ++i)
        frame();
    const auto panel = ui::probe::find_window("lespaneel");
    ASSERT_TRUE(panel);
    const float w = panel->size.x, h = panel->size.y;
    const auto points_in = [&](const ui::Rect& r) {
        std::size_t n = 0;
        for (const std::vector<Vec2>& line : lessons::ghost_lines_on_screen(*app))
            for (const Vec2& p : line)
                n += r.contains(ImVec2(p.x, p.y));
        return n;
    };
    ASSERT_GT(points_in(ui::Rect{ImVec2(600.0f - w / 2.0f, 584.0f - h), ImVec2(600.0f + w / 2.0f, 584.0f)}), 0u)
        << "the lines lie under the panel's usual place";
    EXPECT_EQ(points_in(panel->rect()), 0u);
}

// The tips windows' titles are in the user's language; the Dutch name stays their id.
TEST_F(LessonPanelsApp, TheTipsWindowsAreTitledInTheUsersLanguage) {
    sys.set("DABO_LANG", "en");
    i18n::reset_for_test();
    start_bare();
    use_app_gui(ImVec2(1200, 800));
    auto& s = app->lesson_state;
    s.beginner_tips_open = s.harmony_open = s.skin_tones_open = true;
    ImGui::NewFrame();
    ui::begin_layout();
    lessons::lesson_windows(*app, app->shell.gui);
    ui::finish_layers();
    ImGui::Render();
    for (const char* name :
         {"Tips for beginners###Tips voor beginners", "Colour harmony###Kleurharmonie", "Skin colour###Huidskleur"}) {
        const auto w = ui::probe::find_window(name);
        EXPECT_TRUE(w && w->active) << name;
    }
}

TEST(LessonPanels, ShownStepIsAtMostTheLast) {
    lessons::LessonState s;
    EXPECT_EQ(lessons::shown_step(s), 0u);
    s.lesson = lesson_of(3);
    s.lesson_step = 7;
    EXPECT_EQ(lessons::shown_step(s), 2u);
}

TEST(TipsPanels, HarmoniesOfRedAndOfGrey) {
    const auto red = lessons::harmony_swatches({255, 0, 0});
    ASSERT_EQ(red.size(), 5u);
    EXPECT_EQ(red[0].name, "Tegenkleur");
    EXPECT_EQ(red[0].swatches, (std::vector<Rgb8>{{255, 0, 0}, {0, 255, 255}}));
    EXPECT_EQ(red[2].name, "Drieklank");
    EXPECT_EQ(red[2].swatches, (std::vector<Rgb8>{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}));

    const Rgb8 grey{128, 128, 128};
    for (const auto& h : lessons::harmony_swatches(grey)) {
        if (h.name == "Licht en donker") {
            EXPECT_GT(h.swatches[0].r, grey.r);
            EXPECT_LT(h.swatches[2].r, grey.r);
            continue;
        }
        for (const Rgb8 c : h.swatches)
            EXPECT_EQ(c, grey) << h.name;
    }
    EXPECT_EQ(lessons::colour_8bit({1.5f, -1.0f, 0.5f}), (Rgb8{255, 0, 128}));
}

TEST(TipsPanels, SkinRamp) {
    const auto ramp = lessons::skin_ramp({0xC5, 0x8E, 0x5E});
    ASSERT_EQ(ramp.size(), 6u);
    const char* names[] = {"Diepe schaduw", "Schaduw", "Basis", "Licht", "Glans", "Blos"};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(ramp[i].name, names[i]);
    EXPECT_EQ(ramp[2].colour, (Rgb8{0xC5, 0x8E, 0x5E}));
    const auto l = [](Rgb8 c) { return lessons::to_hsl(c).l; };
    EXPECT_GT(l(ramp[4].colour), l(ramp[3].colour));
    EXPECT_GT(l(ramp[3].colour), l(ramp[2].colour));
    const lessons::Hsl blush = lessons::to_hsl(ramp[5].colour);
    EXPECT_NEAR(blush.h, 2.0f, 1.5f);
    EXPECT_GE(blush.s, 0.29f);
    EXPECT_LE(blush.s, 0.91f);
    EXPECT_GE(blush.l, 0.14f);
    EXPECT_LE(blush.l, 0.81f);

    // A blue base (hue 240 becomes -120) is clamped to hue -10 for all but "Blos".
    for (const auto& t : lessons::skin_ramp({0x30, 0x50, 0xC0})) {
        if (t.name == "Basis" || t.name == "Blos") continue;
        const float h = lessons::to_hsl(t.colour).h;
        EXPECT_NEAR(h > 180.0f ? h - 360.0f : h, -10.0f, 1.5f) << t.name;
    }
    EXPECT_EQ(lessons::skin_base_tones().size(), 12u);
    EXPECT_EQ(lessons::beginner_tips().size(), 10u);
}

TEST_F(LessonPanelsApp, APickedColourBringsTheBrushBackFromTheEraserOnly) {
    AppFixture& f = *this;
    f.start_bare();
    main_::App& app = *f.app;
    app.tool.draw_mode = ui::DrawMode::Smudge;
    lessons::apply_picked_colour(app, {255, 0, 0}, "Kleur gekozen");
    EXPECT_EQ(app.tool.draw_mode, ui::DrawMode::Smudge);
    EXPECT_EQ(app.tool.colour, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(f.status(), "Kleur gekozen");
    app.tool.draw_mode = ui::DrawMode::Eraser;
    lessons::apply_picked_colour(app, {0, 0, 255}, "Blos gekozen");
    EXPECT_EQ(app.tool.draw_mode, ui::DrawMode::Brush);
}

} // namespace
