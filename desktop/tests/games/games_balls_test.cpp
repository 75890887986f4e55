// The ball machine at state level: filling and physics, clicks, knob and drop, tasks without
// repeats, the window's answers, and that "Tekenen!" leaves an ordinary drawing of the user's own.
#include <set>

#include "app_fixture.h"
#include "docs.h"
#include "games.h"

namespace {

using namespace std::chrono_literals;
using games::BallMachine;
using games::Clock;

constexpr float W = 460.0f, H = 520.0f;

struct Machine : ::testing::Test {
    BallMachine m;
    Clock::time_point now = Clock::now();
    games::BallGeometry geo = games::ball_geometry(W, H);
    Machine() { m.rng = logic::Xorwow::from_seed(5); }
    // Frames of 1/60 s, without clicks, for the given time.
    void run(Clock::duration d) {
        const Clock::time_point end = now + d;
        while (now < end) {
            now += 16667us;
            games::ball_machine_step(m, W, H, std::nullopt, now);
        }
    }
    void click(float x, float y) {
        now += 16667us;
        games::ball_machine_step(m, W, H, std::pair{x, y}, now);
    }
    void click_knob() { click(geo.knob_x, geo.knob_y); }
    // Turns the knob and waits for the card.
    void draw_task() {
        click_knob();
        run(2s);
        ASSERT_TRUE(m.task);
    }
};

TEST_F(Machine, FillsTheGlobeAndKeepsEveryBallInside) {
    run(16ms);
    ASSERT_EQ(m.balls.size(), games::BALL_COUNT);
    const auto accents = logic::accent_colours();
    for (std::size_t i = 0; i < m.balls.size(); ++i) EXPECT_EQ(m.balls[i].colour, accents[i % 8]);
    EXPECT_EQ(m.width, W);
    // Shaken hard and left to settle: no ball leaves the glass. (Pushing two touching balls
    // apart comes after the wall, so a ball may stand a fraction of a point in the wall.)
    for (int shake = 0; shake < 5; ++shake) {
        click(geo.cx, geo.cy);
        run(500ms);
        for (const games::Ball& b : m.balls)
            ASSERT_LE(std::hypot(b.x - geo.cx, b.y - geo.cy), geo.radius - geo.ball + 0.25f * geo.ball);
    }
    // A long frame advances the physics by 0.033 s only: a resting ball does not jump.
    const float y = m.balls[0].y;
    now += 5s;
    games::ball_machine_step(m, W, H, std::nullopt, now);
    EXPECT_LT(std::abs(m.balls[0].y - y), 1600.0f * 0.033f * 0.033f * 4.0f + 60.0f);
}

TEST_F(Machine, ClicksShakeTurnTheKnobOrDoNothing) {
    run(16ms);
    // On the globe: only a shake.
    click(geo.cx, geo.cy);
    EXPECT_FALSE(m.knob_started);
    // Elsewhere: the knob turns (and the balls are shaken).
    click(10.0f, 10.0f);
    ASSERT_TRUE(m.knob_started);
    const auto turning = *m.knob_started;
    // While it turns, a click elsewhere does nothing and one on the globe only shakes.
    click(10.0f, 10.0f);
    EXPECT_EQ(m.knob_started, turning);
    run(500ms);
    EXPECT_GT(m.knob_angle, 150.0f);
    EXPECT_LT(m.knob_angle, 360.0f);
    // After 0.95 s one ball rolls out.
    run(500ms);
    EXPECT_FALSE(m.knob_started);
    ASSERT_TRUE(m.drop_started);
    EXPECT_EQ(m.balls.size(), games::BALL_COUNT - 1);
    EXPECT_EQ(m.knob_angle, 360.0f);
    click(10.0f, 10.0f); // a ball rolls: nothing
    EXPECT_FALSE(m.knob_started);
    // After 0.9 s it opens into the card; its ball is replaced.
    run(950ms);
    ASSERT_TRUE(m.task);
    EXPECT_EQ(m.task->accent, m.drop_colour);
    EXPECT_EQ(m.balls.size(), games::BALL_COUNT);
    EXPECT_EQ(m.used_subjects, std::vector<std::string>{m.task->subject});
    run(400ms);
    EXPECT_FALSE(m.drop_started);
    // With the card shown clicks do nothing.
    const auto balls = m.balls.size();
    const auto vx = m.balls[3].vx;
    click_knob();
    click(geo.cx, geo.cy);
    EXPECT_FALSE(m.knob_started);
    EXPECT_EQ(m.balls.size(), balls);
    EXPECT_NEAR(m.balls[3].vx, vx, 200.0f);
}

TEST_F(Machine, TasksDoNotRepeatUntilAllSubjectsAreUsed) {
    run(16ms);
    std::set<std::string> subjects;
    const std::size_t all = logic::challenge_subjects().size();
    ASSERT_EQ(all, 42u);
    for (std::size_t i = 0; i < all; ++i) {
        draw_task();
        EXPECT_TRUE(subjects.insert(m.task->subject).second) << m.task->subject;
        m.task.reset();
        run(300ms);
    }
    EXPECT_EQ(subjects.size(), all);
    // All 42 handed out: the machine draws from all of them again.
    draw_task();
    EXPECT_TRUE(subjects.contains(m.task->subject));
    EXPECT_EQ(m.balls.size(), games::BALL_COUNT);
}

struct BallApp : AppFixture {
    void start_machine() {
        start();
        ASSERT_TRUE(app->execute(main_::Action::NewDrawing{"Mijn tekening", 256, 256}));
        own = folder();
        games::start_game(*app, "ballen");
        ASSERT_TRUE(app->games.ball_machine);
        app->games.ball_machine->rng = logic::Xorwow::from_seed(3);
    }
    BallMachine& m() { return *app->games.ball_machine; }
    void step(Clock::duration d, std::optional<std::pair<float, float>> click = std::nullopt) {
        advance(d);
        games::ball_machine_step(m(), W, H, click, app->now());
    }
    fs::path own;
};

TEST_F(BallApp, NogEenBalDuringTheRollAddsNoExtraBall) {
    start_machine();
    const auto geo = games::ball_geometry(W, H);
    step(16ms);
    step(16ms, std::pair{geo.knob_x, geo.knob_y});
    step(960ms); // the ball leaves the globe
    ASSERT_TRUE(m().drop_started);
    step(920ms); // the card opens
    ASSERT_TRUE(m().task);
    ASSERT_EQ(m().balls.size(), games::BALL_COUNT);
    const std::string first = m().task->subject;
    // Still rolling (between 0.9 s and 1.2 s): the card goes, the knob does not turn.
    games::ball_machine_answer(*app, 1);
    EXPECT_FALSE(m().task);
    EXPECT_FALSE(m().knob_started);
    step(16ms);
    ASSERT_TRUE(m().task) << "a new task from the same ball";
    EXPECT_NE(m().task->subject, first);
    EXPECT_EQ(m().balls.size(), games::BALL_COUNT) << "no 27th ball";
    // Once it has rolled, "Nog een bal" turns the knob again.
    step(400ms);
    games::ball_machine_answer(*app, 1);
    EXPECT_TRUE(m().knob_started);
}

TEST_F(BallApp, TekenenOpensAnOrdinaryDrawingThatStaysInTheGallery) {
    start_machine();
    const auto geo = games::ball_geometry(W, H);
    step(16ms);
    step(16ms, std::pair{geo.knob_x, geo.knob_y});
    for (int i = 0; i < 150 && !m().task; ++i) step(16ms);
    ASSERT_TRUE(m().task);
    const logic::Challenge task = *m().task;
    games::ball_machine_answer(*app, 2);
    EXPECT_FALSE(app->games.ball_machine);
    EXPECT_FALSE(app->is_game_drawing());
    const fs::path drawing = folder();
    EXPECT_EQ(drawing.parent_path(), root) << "in the drawings folder, not in .spellen";
    EXPECT_EQ(app->engine->drawing.doc->meta.name, "Opdracht: " + task.subject);
    ASSERT_TRUE(app->games.task_pill);
    EXPECT_EQ(app->games.task_pill->text, "Teken " + task.subject + "!");
    EXPECT_EQ(app->games.task_pill->colours, task.colours);
    EXPECT_FALSE(app->games.task_pill->daily);
    const std::uint32_t c = task.colours.front();
    EXPECT_NEAR(app->tool.colour[0], static_cast<float>((c >> 16) & 0xFF) / 255.0f, 1e-6);
    // The next new drawing leaves it where it is.
    draw_stroke();
    ASSERT_TRUE(app->execute(main_::Action::NewDrawing{"Nog een", 256, 256}));
    EXPECT_TRUE(fs::exists(drawing));
    std::size_t found = 0;
    for (const auto& d : docs::list_docs(root)) found += d.path == drawing;
    EXPECT_EQ(found, 1u);
}

TEST_F(BallApp, RunsBesideAGameAndClosingEndsIt) {
    start_machine();
    games::start_game(*app, "uitdaging");
    games::start_game(*app, "ballen");
    EXPECT_EQ(app->games.current_game, "uitdaging") << "the running game stays";
    ASSERT_TRUE(app->games.ball_machine);
    EXPECT_TRUE(m().balls.empty()) << "a fresh machine";
    games::stop_game(*app);
    EXPECT_TRUE(app->games.ball_machine);
    games::ball_machine_answer(*app, 0);
    EXPECT_FALSE(app->games.ball_machine);
}

} // namespace
