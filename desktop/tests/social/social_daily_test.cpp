// The hand-in rules and the daily lesson at state level: when a hand-in is refused, the AI
// consent before it, the result window's and lesson panel's answers, today's assignment, and
// the daily windows driven through their buttons in the App's own GUI.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "ai.h"
#include "app_fixture.h"
#include "gui_test_context.h"
#include "probe.h"
#include "service/service_fixture.h"
#include "social.h"
#include "update.h"

namespace {

using namespace std::chrono_literals;
using social::Json;
using teacher::FeedbackTip;

struct DailyState : AppFixture {
    std::map<std::string, ui::Rect> anchors;
    void SetUp() override {
        service::test_service();
        social::set_today_for_test(social::Date{2026, 10, 24});
        start(1024);
    }
    void TearDown() override {
        ui::set_anchor_sink(nullptr);
        social::set_today_for_test(std::nullopt);
    }
    social::DailyState& d() { return app->account.daily; }

    void strokes(int n) {
        for (int i = 0; i < n; ++i)
            draw_stroke();
    }
    // Today's assignment started from its window, as the user does it.
    void start_today() {
        d().today_open = true;
        social::today_answer(*app, 2);
        ASSERT_TRUE(d().active);
    }
    void add_teacher_layer(const char* name) {
        const DocMeta& m = app->open_doc()->meta;
        const std::vector<std::uint8_t> px(static_cast<std::size_t>(m.width) * m.height * 4, 0);
        ASSERT_TRUE(app->engine->add_image_layer(px, name));
    }
    void wait_hand_in() {
        while (d().submit_job && !d().submit_job->finished())
            std::this_thread::sleep_for(2ms);
        app->poll_jobs();
    }
    void frame() {
        anchors.clear();
        ImGui::NewFrame();
        ui::begin_layout();
        social::daily_dialogs(*app);
        ui::finish_layers();
        ImGui::Render();
    }
    void use_gui() {
        use_app_gui(ImVec2(1200, 800));
        ui::set_anchor_sink([this](std::string_view id, ui::Rect r) { anchors[std::string(id)] = r; });
        frame();
        frame();
    }
    void tap(const std::string& anchor) {
        ASSERT_TRUE(anchors.contains(anchor)) << anchor;
        click_at(anchors[anchor].centre(), [this] { frame(); });
    }
};

TEST_F(DailyState, TodaysAssignmentOpensAnOrdinaryDrawingWithItsFirstColour) {
    const logic::Challenge c = social::todays_challenge();
    ASSERT_FALSE(c.colours.empty());
    start_today();
    EXPECT_FALSE(d().today_open);
    EXPECT_EQ(app->open_doc()->meta.name, "Dagopdracht 2026-10-24");
    EXPECT_FALSE(app->is_game_drawing());
    EXPECT_EQ(d().active->task, "Teken " + c.subject + "!");
    EXPECT_EQ(d().active->folder, app->drawing_folder());
    // The task goes on the task pill, fresh: nothing handed in, no tips of an earlier day.
    ASSERT_TRUE(app->games.task_pill);
    EXPECT_EQ(app->games.task_pill->text, d().active->task);
    EXPECT_EQ(app->games.task_pill->colours, c.colours);
    EXPECT_EQ(app->games.task_pill->daily, "2026-10-24");
    EXPECT_FALSE(d().handed_in);
    EXPECT_FALSE(d().tips_date);
    const std::uint32_t first = c.colours.front() & 0xFFFFFF;
    EXPECT_NEAR(app->tool.colour[0], static_cast<float>(first >> 16) / 255.0f, 1e-6);
    EXPECT_NEAR(app->tool.colour[2], static_cast<float>(first & 0xFF) / 255.0f, 1e-6);
    // The same challenge for everyone on the same day.
    EXPECT_EQ(c.subject, logic::day_challenge(2026, 10, 24).subject);

    d().today_open = true;
    social::today_answer(*app, 0);
    EXPECT_FALSE(d().today_open);
}

TEST_F(DailyState, AHandInNeedsThreeStrokesThenOneNewOne) {
    store::set("ai_toestemming", true);
    start_today();
    strokes(2);
    social::hand_in_daily(*app, "2026-10-24", d().active->task);
    EXPECT_EQ(status(), "Teken eerst nog wat meer 🙂");
    EXPECT_FALSE(d().submit_job);
    strokes(1);
    social::hand_in_daily(*app, "2026-10-24", d().active->task);
    ASSERT_TRUE(d().submit_job);
    // A second press while the first is under way does nothing.
    clear_status();
    social::hand_in_daily(*app, "2026-10-24", d().active->task);
    EXPECT_EQ(status(), "");
    wait_hand_in();
    ASSERT_TRUE(d().result);

    // Closing the result window: handed in, counted from zero.
    social::result_answer(*app, 0, std::nullopt);
    EXPECT_FALSE(d().result);
    EXPECT_TRUE(d().handed_in);
    social::hand_in_daily(*app, "2026-10-24", d().active->task);
    EXPECT_EQ(status(), "Pas eerst iets aan, dan lever je hem opnieuw in 🙂");
    strokes(1);
    social::hand_in_daily(*app, "2026-10-24", d().active->task);
    EXPECT_TRUE(d().submit_job);
    wait_hand_in();
}

TEST_F(DailyState, WithoutConsentTheVeryHandInWaitsForIt) {
    start_today();
    strokes(3);
    social::hand_in_daily(*app, "2026-10-24", "Teken een kat!");
    EXPECT_FALSE(d().submit_job);
    EXPECT_TRUE(app->teacher.ai_consent_pending);
    const std::size_t from = service::logged_requests().size();
    ai::agree(*app);
    ASSERT_TRUE(d().submit_job);
    wait_hand_in();
    bool found = false;
    const auto logged = service::logged_requests();
    for (std::size_t i = from; i < logged.size(); ++i)
        if (const Json& r = logged[i]; r.value("path", "") == "/wp-json/dabo/v1/daily/submit" &&
                                       r["body"].value("install", "") == update::install_id()) {
            found = true;
            EXPECT_EQ(r["body"]["task"], "Teken een kat!");
            EXPECT_EQ(r["body"]["day"], "2026-10-24");
        }
    EXPECT_TRUE(found);
    EXPECT_GT(service::logged_requests().size(), from);

    // Declining drops the hand-in unsent.
    social::result_answer(*app, 0, std::nullopt);
    store::set("ai_toestemming", false);
    strokes(1);
    social::hand_in_daily(*app, "2026-10-24", "Teken een kat!");
    ai::decline(*app);
    EXPECT_FALSE(d().submit_job);
}

TEST_F(DailyState, StrokesOnTheAssignmentCountAndTheEighthMarksTheDay) {
    start_today();
    strokes(7);
    EXPECT_EQ(d().strokes_since, 7u);
    EXPECT_FALSE(social::done_today());
    strokes(1);
    EXPECT_TRUE(social::done_today());
    EXPECT_EQ(status(), "🔥 Dagopdracht gedaan! Reeks: 1 dag");
    // Strokes on another drawing do not count.
    ASSERT_TRUE(app->execute(main_::Action{main_::Action::NewDrawing{"Los", 300, 300}}));
    strokes(2);
    EXPECT_EQ(d().strokes_since, 8u);
}

TEST_F(DailyState, ReopeningAnAssignmentDrawingRestoresItsDay) {
    start_today();
    const fs::path assignment = folder();
    store::set("daily_stars_2026-10-24", 2.5);
    store::set("daily_tips_2026-10-24", Json::array({"Meer schaduw"}));
    strokes(4);
    ASSERT_TRUE(app->execute(main_::Action{main_::Action::NewDrawing{"Los", 300, 300}}));
    d().active.reset();
    ASSERT_TRUE(app->execute(main_::Action{main_::Action::OpenDrawing{assignment}}));
    ASSERT_TRUE(d().active);
    EXPECT_EQ(d().active->date, "2026-10-24");
    EXPECT_EQ(d().tips_date, "2026-10-24");
    EXPECT_TRUE(d().handed_in);
    EXPECT_EQ(d().strokes_since, 0u);
    social::hand_in_daily(*app, "2026-10-24", d().active->task);
    EXPECT_EQ(status(), "Pas eerst iets aan, dan lever je hem opnieuw in 🙂");
    ASSERT_TRUE(app->games.task_pill);
    EXPECT_EQ(app->games.task_pill->text, "Teken een vulkaan!");
    EXPECT_EQ(app->games.task_pill->colours.size(), 5u);
    EXPECT_EQ(app->games.task_pill->daily, "2026-10-24");

    // Opening any other drawing drops the task and the assignment.
    ASSERT_TRUE(app->execute(main_::Action{main_::Action::NewDrawing{"Los", 300, 300}}));
    const fs::path loose = folder();
    ASSERT_TRUE(app->execute(main_::Action{main_::Action::OpenDrawing{assignment}}));
    ASSERT_TRUE(app->execute(main_::Action{main_::Action::OpenDrawing{loose}}));
    EXPECT_FALSE(app->games.task_pill);
    EXPECT_FALSE(d().active);
}

// The daily task shows on the task pill only while its own drawing is open, and the pill's
// hand-in sends that drawing with the pill's task.
TEST_F(DailyState, TheTaskPillHandsInTheAssignmentDrawing) {
    store::set("ai_toestemming", true);
    start_today();
    const fs::path assignment = folder();
    strokes(3);
    use_app_gui(ImVec2(1200, 800));
    app->shell.canvas_min = ImVec2(100, 60);
    app->shell.canvas_max = ImVec2(1100, 760);
    const auto pill_shown = [&] {
        for (int i = 0; i < 2; ++i) {
            ImGui::NewFrame();
            ui::begin_layout();
            games::games_window(*app, app->shell.gui);
            ui::finish_layers();
            ImGui::Render();
        }
        const auto w = ui::probe::find_window("opdracht-pil");
        return w && w->active;
    };
    EXPECT_TRUE(pill_shown());
    ASSERT_TRUE(app->execute(main_::Action{main_::Action::NewDrawing{"Los", 300, 300}}));
    ASSERT_TRUE(app->games.task_pill) << "a new drawing keeps the task";
    EXPECT_FALSE(pill_shown()) << "but its hand-in would send the wrong drawing";
    ASSERT_TRUE(app->execute(main_::Action{main_::Action::OpenDrawing{assignment}}));
    EXPECT_TRUE(pill_shown());

    // Reopened, it counts as handed in until it changes.
    strokes(1);
    const std::size_t from = service::logged_requests().size();
    games::task_pill_answer(*app, std::nullopt, 2);
    ASSERT_TRUE(d().submit_job);
    wait_hand_in();
    EXPECT_TRUE(app->games.task_pill) << "the pill stays after a hand-in";
    const auto logged = service::logged_requests();
    std::size_t sent = 0;
    for (std::size_t i = from; i < logged.size(); ++i)
        if (const Json& r = logged[i]; r.value("path", "") == "/wp-json/dabo/v1/daily/submit" &&
                                       r["body"].value("install", "") == update::install_id()) {
            ++sent;
            EXPECT_EQ(r["body"]["task"], app->games.task_pill->text);
            EXPECT_EQ(r["body"]["day"], "2026-10-24");
        }
    EXPECT_EQ(sent, 1u);
}

TEST_F(DailyState, ResultAnswersLeadIntoTheLessonWalk) {
    std::vector<std::tuple<teacher::TeacherTechnique, float, float>> shown;
    d().demonstrate = [&](main_::App&, teacher::TeacherTechnique technique, float x, float y) {
        shown.emplace_back(technique, x, y);
        return technique != teacher::Mix;
    };
    ASSERT_TRUE(app->execute(main_::Action{main_::Action::NewDrawing{"Dagopdracht 2026-10-24", 400, 200}}));
    d().lesson_steps = {FeedbackTip{"Kijk goed", std::nullopt, std::nullopt, std::nullopt},
                        FeedbackTip{"Glans", std::nullopt, 0.25f, teacher::Shine},
                        FeedbackTip{"Meng", 0.1f, 0.1f, teacher::Mix}};
    d().result = teacher::DrawingFeedback{};
    social::result_answer(*app, std::nullopt, 1);
    EXPECT_FALSE(d().result);
    EXPECT_TRUE(d().handed_in);
    // A step with a demonstration plays it at its point (a missing x counts as half).
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::make_tuple(teacher::Shine, 200.0f, 50.0f));
    EXPECT_FALSE(d().lesson_open);
    EXPECT_EQ(d().demo_step, 1u);

    // A demonstration that does not start opens the panel at once.
    social::show_lesson_step(*app, 2);
    EXPECT_TRUE(d().lesson_open);
    EXPECT_EQ(d().lesson_step, 2u);
    EXPECT_FALSE(d().demo_step);
    // "volgende" on the last step closes the panel and shows nothing further.
    social::lesson_action(*app, "volgende");
    EXPECT_FALSE(d().lesson_open);
    EXPECT_EQ(shown.size(), 2u);

    d().result = teacher::DrawingFeedback{};
    social::result_answer(*app, 1, std::nullopt);
    EXPECT_TRUE(d().lesson_open);
    EXPECT_EQ(d().lesson_step, 0u);
    social::lesson_action(*app, "zelf");
    EXPECT_FALSE(d().lesson_open);
    EXPECT_EQ(status(), "Doe het nu zelf op je tekening; daarna 📮 opnieuw inleveren");

    // Without learn steps the second button asks for an improved drawing.
    d().lesson_steps.clear();
    d().result = teacher::DrawingFeedback{};
    social::result_answer(*app, 1, std::nullopt);
    EXPECT_FALSE(d().lesson_open);
    EXPECT_EQ(status(), "Pas je tekening aan en lever hem opnieuw in (📮)");
}

TEST_F(DailyState, HandingInAgainFromThePanelTakesTheTeachersLayersAway) {
    store::set("ai_toestemming", true);
    start_today();
    add_teacher_layer("Leraar: glans");
    const std::size_t with_example = app->open_doc()->meta.layers.size();
    d().lesson_steps = {FeedbackTip{"Kijk goed", std::nullopt, std::nullopt, std::nullopt}};
    d().assignment_date = "2026-10-24";
    d().assignment_task = "Teken een kat!";
    d().handed_in = true;
    strokes(1);
    social::show_lesson_step(*app, 0);
    social::lesson_action(*app, "weg");
    EXPECT_EQ(app->open_doc()->meta.layers.size(), with_example - 1);
    EXPECT_TRUE(d().lesson_open);
    add_teacher_layer("Leraar: arcering");
    social::lesson_action(*app, "inleveren");
    EXPECT_FALSE(d().lesson_open);
    EXPECT_EQ(app->open_doc()->meta.layers.size(), with_example - 1);
    EXPECT_TRUE(d().submit_job);
    wait_hand_in();
}

TEST_F(DailyState, TheWindowsAnswerThroughTheirButtons) {
    use_gui();
    // Today's assignment: its ranking button opens the ranking of everyone without a group.
    d().today_open = true;
    frame();
    frame();
    EXPECT_TRUE(anchors.contains("dag:tekenen"));
    tap("dag:rang");
    EXPECT_FALSE(d().today_open);
    EXPECT_TRUE(app->account.windows.ranking_open);
    EXPECT_TRUE(app->account.windows.ranking_everyone);
    app->account.windows.ranking_open = false;
    // The ranking's request ends before the test does: no job thread outlives the process.
    while (app->account.ranking_job && !app->account.ranking_job->finished())
        std::this_thread::sleep_for(2ms);

    // The result: a tip card starts the lesson at that tip.
    teacher::DrawingFeedback j = teacher::DrawingFeedback::from_json(Json::parse(
        R"({"max":5,"stars":4.25,"learn":[{"tip":"Een"},{"tip":"Twee"}],"comment":"Knap"})"));
    d().lesson_steps = j.learn;
    d().result = j;
    for (int i = 0; i < 4; ++i)
        frame();
    EXPECT_TRUE(anchors.contains("dag:klaar"));
    tap("dag:leren");
    EXPECT_FALSE(d().result);
    EXPECT_TRUE(d().lesson_open);
    frame();
    frame();
    EXPECT_TRUE(d().lesson_open);

    // The tips of a day close on "Aan de slag"; a tap beside them does nothing.
    d().lesson_open = false;
    d().tips_date = "2026-10-24";
    for (int i = 0; i < 4; ++i)
        frame();
    click_at(ImVec2(5, 5), [this] { frame(); });
    EXPECT_TRUE(d().tips_date);
    tap("dagtips:ok");
    EXPECT_FALSE(d().tips_date);
}

} // namespace
