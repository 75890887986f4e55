// The action games: level data and challenge codes, the physics world and its fixed-step clock,
// the one-stroke check, and the three games played at state level on a real game drawing with
// the test's clock.
#include <cmath>
#include <tuple>

#include "app_fixture.h"
#include "games.h"
#include "imgui.h"
#include "kit.h"

namespace {

using namespace std::chrono_literals;
using action::DialogKind;

TEST(ActionLevels, ChallengeCodesWriteAndParse) {
    EXPECT_EQ(action::challenge_code(48213, true, 12.36f), "W-48213-12.4");
    EXPECT_EQ(action::challenge_code(48213, false, 12.36f), "W-48213");
    EXPECT_EQ(action::challenge_code(-5, false, 0.0f), "W--5");
    // There and back: the code of a seed and a time parses to both and writes the same code again.
    const std::string written = action::challenge_code(48213, true, 12.4f);
    EXPECT_EQ(written, "W-48213-12.4");
    const auto back = action::parse_challenge_code(written);
    ASSERT_TRUE(back && back->target);
    EXPECT_EQ(back->seed, 48213);
    EXPECT_FLOAT_EQ(*back->target, 12.4f);
    EXPECT_EQ(action::challenge_code(back->seed, true, *back->target), written);
    struct Case {
        const char* text;
        std::optional<std::int64_t> seed;
        std::optional<float> target;
    };
    const Case cases[] = {
        {"W-48213-12.4", 48213, 12.4f},
        {"w-48213-12.4", 48213, 12.4f},
        {"W-48213-12,4", 48213, 12.4f},
        {"  Code: W-48213-12.4  ", 48213, 12.4f},
        {"Haal jij mijn weg in Brimlet (Teken je weg)? Code: W-48213-12.4", 48213, 12.4f},
        {"W-48213", 48213, std::nullopt},
        {"W-48213-", 48213, std::nullopt},
        {"W-48213-1.2.3", 48213, std::nullopt},
        {"W-48213abc", 48213, std::nullopt},
        {"W-123456789", 123456789, std::nullopt},
        {"W-", std::nullopt, std::nullopt},
        {"W-abc", std::nullopt, std::nullopt},
        {"48213", std::nullopt, std::nullopt},
        {"W-1234567890", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto code = action::parse_challenge_code(c.text);
        ASSERT_EQ(code.has_value(), c.seed.has_value());
        if (!code) continue;
        EXPECT_EQ(code->seed, *c.seed);
        ASSERT_EQ(code->target.has_value(), c.target.has_value());
        if (c.target) {
            EXPECT_FLOAT_EQ(*code->target, *c.target);
        }
    }
}

TEST(ActionLevels, SeededLevelsDatesAndInk) {
    const auto levels = action::road_levels();
    ASSERT_EQ(levels.size(), 5u);
    EXPECT_EQ(levels[1].name, "Heuvel op");
    EXPECT_EQ(levels[3].extra_segments.size(), 1u);
    EXPECT_EQ(action::rescue_levels().size(), 4u);
    EXPECT_EQ(action::rescue_levels()[0].events.size(), 9u);
    // 14 March 2025 and the day before 1970.
    EXPECT_EQ(action::date_number(1741910400), 20250314);
    EXPECT_EQ(action::date_number(-1), 19691231);
    bool with_island = false, without = false;
    for (std::int64_t seed : {20250314LL, 0LL, 1LL, 48213LL, 999999998LL, -7LL, 123LL, 77LL}) {
        const action::RoadLevel a = action::road_level_from_seed(seed), b = action::road_level_from_seed(seed);
        EXPECT_EQ(a.name, "Level van de dag");
        EXPECT_EQ(a.start_a.y, b.start_a.y);
        EXPECT_EQ(a.finish_a.y, b.finish_a.y);
        for (float y : {a.start_a.y, a.finish_b.y}) {
            EXPECT_GE(y, 0.3f);
            EXPECT_LT(y, 0.75f);
        }
        for (const auto& s : a.extra_segments)
            for (float y : {s[1], s[3]}) {
                EXPECT_GE(y, 0.4f);
                EXPECT_LT(y, 0.8f);
            }
        (a.extra_segments.empty() ? without : with_island) = true;
    }
    EXPECT_TRUE(with_island && without);
    const std::vector<std::vector<float>> lines{{0, 0, 300, 400}, {5, 5}};
    EXPECT_FLOAT_EQ(action::path_length(lines, 1000.0f), 0.5f);
}

TEST(ActionShapes, CoverageAndPrecision) {
    const auto shapes = action::one_line_shapes();
    ASSERT_EQ(shapes.size(), 6u);
    EXPECT_EQ(shapes[5].name, "Envelop");
    // Every figure traced densely, forwards and backwards, passes in full.
    for (const auto& shape : shapes) {
        std::vector<float> forward;
        const auto& p = shape.polylines[0];
        for (std::size_t i = 0; i + 3 < p.size(); i += 2)
            for (int k = 0; k < 40; ++k) {
                forward.push_back(p[i] + (p[i + 2] - p[i]) * static_cast<float>(k) / 40.0f);
                forward.push_back(p[i + 1] + (p[i + 3] - p[i + 1]) * static_cast<float>(k) / 40.0f);
            }
        std::vector<float> backward;
        for (std::size_t i = forward.size(); i >= 2; i -= 2) backward.insert(backward.end(), {forward[i - 2], forward[i - 1]});
        for (const auto* stroke : {&forward, &backward}) {
            const auto c = action::check_one_line(shape, *stroke, 45.0f);
            EXPECT_FLOAT_EQ(c.coverage, 1.0f) << shape.name;
            EXPECT_FLOAT_EQ(c.precision, 1.0f) << shape.name;
        }
        // A scribble far away of as many points as the trace halves the precision only.
        std::vector<float> scribble = forward;
        for (std::size_t i = 0; i < forward.size() / 2; ++i) scribble.insert(scribble.end(), {5000.0f, 5000.0f});
        const auto c = action::check_one_line(shape, scribble, 45.0f);
        EXPECT_FLOAT_EQ(c.coverage, 1.0f);
        EXPECT_FLOAT_EQ(c.precision, 0.5f);
    }
    // The diamond of "Ruit met kruis" without its cross: 4 × 21 edge samples and 5 samples of the
    // cross near its ends, of 115.
    std::vector<float> diamond;
    const auto& r = shapes[3].polylines[0];
    for (std::size_t i = 0; i + 3 < 10; i += 2)
        for (int k = 0; k < 60; ++k) {
            diamond.push_back(r[i] + (r[i + 2] - r[i]) * static_cast<float>(k) / 60.0f);
            diamond.push_back(r[i + 1] + (r[i + 3] - r[i + 1]) * static_cast<float>(k) / 60.0f);
        }
    EXPECT_FLOAT_EQ(action::check_one_line(shapes[3], diamond, 45.0f).coverage, 89.0f / 115.0f);
    // One point: on the figure or not.
    const float on[] = {300.0f, 700.0f}, off[] = {0.0f, 0.0f};
    EXPECT_FLOAT_EQ(action::check_one_line(shapes[0], on, 45.0f).precision, 1.0f);
    EXPECT_FLOAT_EQ(action::check_one_line(shapes[0], off, 45.0f).precision, 0.0f);
}

TEST(ActionPhysics, ABallLandsOnASegmentAndTheCarFallsWithoutARoad) {
    action::PhysicsWorld w;
    w.gravity = 1000.0f;
    w.friction = 0.5f;
    w.bounce = 0.3f;
    w.segments.push_back({0, 100, 200, 100});
    action::Particle p;
    p.x = p.px = 100.0f;
    p.y = p.py = 80.0f;
    p.radius = 10.0f;
    w.particles.push_back(p);
    for (int i = 0; i < 240; ++i) action::world_step(w);
    EXPECT_NEAR(w.particles[0].y, 90.0f, 0.05f);
    EXPECT_TRUE(w.particles[0].on_ground);
    EXPECT_FLOAT_EQ(w.particles[0].ny, -1.0f);

    action::RoadWorld r = action::build_road_world(action::road_levels()[0], {}, 1600.0f, 1000.0f);
    int steps = 0;
    while (!r.won && !r.lost && steps < 4000) {
        action::road_step(r);
        ++steps;
    }
    EXPECT_TRUE(r.lost);
    EXPECT_FALSE(r.won);
    EXPECT_LT(r.elapsed, 25.0f);
    // A car on its roof is lost even at rest.
    action::RoadWorld upside = action::build_road_world(action::road_levels()[0], {}, 1600.0f, 1000.0f);
    std::swap(upside.world.particles[2].y, upside.world.particles[0].y);
    upside.world.particles[2].py = upside.world.particles[2].y;
    upside.world.particles[0].py = upside.world.particles[0].y;
    action::road_step(upside);
    EXPECT_TRUE(upside.lost);
}

TEST(ActionPhysics, RescueSpawnsBallsOnTimeAndRefusesLinesThroughTheFigure) {
    const auto levels = action::rescue_levels();
    const float through[] = {700.0f, 840.0f, 900.0f, 840.0f};
    EXPECT_FALSE(action::build_rescue_world(levels[0], through, 1600.0f, 1000.0f));
    const float one_point[] = {100.0f, 100.0f};
    EXPECT_FALSE(action::build_rescue_world(levels[0], one_point, 1600.0f, 1000.0f));
    // A roof over the figure stops the rain; the balls spawn at their times.
    const float roof[] = {500.0f, 700.0f, 1100.0f, 700.0f};
    auto w = action::build_rescue_world(levels[0], roof, 1600.0f, 1000.0f);
    ASSERT_TRUE(w);
    int first = -1;
    for (int i = 0; i < 2000 && !w->hit && w->elapsed < action::RESCUE_SECONDS; ++i) {
        action::rescue_step(*w);
        if (first < 0 && !w->balls.empty()) first = i;
    }
    // The first step that begins at or past 0.5 s: sixty 32-bit steps of 1/120 s add up to just
    // under it.
    EXPECT_EQ(first, 61);
    EXPECT_EQ(w->balls.size(), 9u);
    EXPECT_FALSE(w->hit);
    EXPECT_FLOAT_EQ(w->world.particles[w->balls[0]].radius, 0.03f * 1600.0f);
    // Without a line the rain hits; boulders are big.
    const float far[] = {0.0f, 100.0f, 50.0f, 100.0f};
    auto open = action::build_rescue_world(levels[0], far, 1600.0f, 1000.0f);
    ASSERT_TRUE(open);
    while (!open->hit && open->elapsed < action::RESCUE_SECONDS) action::rescue_step(*open);
    EXPECT_TRUE(open->hit);
    auto boulders = action::build_rescue_world(levels[3], far, 1600.0f, 1000.0f);
    ASSERT_TRUE(boulders);
    while (boulders->balls.empty()) action::rescue_step(*boulders);
    EXPECT_FLOAT_EQ(boulders->world.particles[boulders->balls[0]].radius, 0.08f * 1600.0f);
}

// The games on a 1600 × 1000 game drawing.
struct ActionGames : AppFixture {
    void play(std::string_view id) {
        start();
        games::start_game(*app, id);
        ASSERT_TRUE(app->games.action);
        ASSERT_EQ(a().dialog.kind, DialogKind::Levels);
        ASSERT_EQ(app->open_doc()->meta.width, 1600u);
        ASSERT_EQ(app->open_doc()->meta.height, 1000u);
    }
    action::ActionGame& a() { return *app->games.action; }
    // Frames at `fps` until the simulation ends or `seconds` have passed.
    void run(double fps, double seconds) {
        const auto frame = std::chrono::duration_cast<main_::Clock::duration>(std::chrono::duration<double>(1.0 / fps));
        for (double t = 0; t < seconds; t += 1.0 / fps) {
            action::frame_update(*app);
            if (a().dialog.kind == DialogKind::End) return;
            advance(frame);
        }
    }
    // A straight road from the start ledge's end to the goal ledge, as canvas points.
    std::vector<float> road(const action::RoadLevel& l) {
        std::vector<float> pts;
        const float x0 = l.start_b.x * 1600.0f, y0 = l.start_b.y * 1000.0f;
        const float x1 = (l.finish_a.x + 0.01f) * 1600.0f, y1 = l.finish_a.y * 1000.0f;
        for (int k = 0; k <= 100; ++k) {
            const float f = static_cast<float>(k) / 100.0f;
            pts.insert(pts.end(), {x0 + (x1 - x0) * f, y0 + (y1 - y0) * f});
        }
        return pts;
    }
};

TEST_F(ActionGames, TheRoadRunIsTheSameAtEveryFrameRateAndKeepsItsBest) {
    play("teken_je_weg");
    action::level_choice(*app, 1);
    ASSERT_EQ(a().road_level->name, "Heuvel op");
    const std::vector<float> line = road(*a().road_level);
    std::optional<float> elapsed;
    for (double fps : {30.0, 60.0, 144.0}) {
        SCOPED_TRACE(fps);
        action::end_answer(*app, "wissen");
        action::on_stroke_end(*app, line);
        ASSERT_EQ(a().lines.size(), 1u);
        action::bar_command(*app, "rijden");
        ASSERT_TRUE(a().playing);
        EXPECT_EQ(action::bar_buttons(*app).size(), 1u); // only "Levels" while driving
        action::on_stroke_end(*app, line);
        EXPECT_EQ(a().lines.size(), 1u); // no line while the car drives
        run(fps, 30.0);
        ASSERT_EQ(a().dialog.kind, DialogKind::End);
        EXPECT_EQ(a().dialog.result.title, "Gehaald!");
        if (!elapsed) elapsed = a().road_world->elapsed;
        EXPECT_EQ(a().road_world->elapsed, *elapsed);
    }
    // The first finish stored its time; the equal ones after it carry the record suffix.
    const store::Json best = store::get("road_best_Heuvel op");
    ASSERT_TRUE(best.is_number());
    EXPECT_FLOAT_EQ(best.get<float>(), *elapsed);
    EXPECT_NE(a().dialog.result.message.find("   ·   record "), std::string::npos);
    EXPECT_EQ(a().dialog.result.buttons.front().id, "volgende");
    EXPECT_EQ(a().dialog.result.buttons.size(), 2u); // no "uitdagen" for a built-in level
    // A little over 8 s with little ink: two stars.
    EXPECT_EQ(a().dialog.result.message.rfind("Tijd: 8.1 s", 0), 0u) << a().dialog.result.message;
    EXPECT_EQ(a().dialog.result.stars, 2);
    // "Nog een keer" keeps the road and offers driving again.
    action::end_answer(*app, "nog");
    EXPECT_FALSE(a().road_world);
    EXPECT_EQ(a().lines.size(), 1u);
    EXPECT_EQ(action::bar_buttons(*app).front().first, "rijden");
}

TEST_F(ActionGames, ALostRunAndALongPauseBetweenFrames) {
    play("teken_je_weg");
    action::level_choice(*app, 0);
    action::drive(*app);
    action::frame_update(*app);
    advance(5s);
    action::frame_update(*app);
    // A stall of five seconds simulated a quarter second at most.
    EXPECT_LE(a().road_world->elapsed, 0.25f + 1e-4f);
    run(60.0, 30.0);
    EXPECT_EQ(a().dialog.result.title, "Oei!");
    EXPECT_EQ(a().dialog.result.stars, 0);
    action::end_answer(*app, "wissen");
    EXPECT_TRUE(a().lines.empty());
    EXPECT_EQ(a().dialog.kind, DialogKind::None);
}

// The window's own frames, with nobody touching anything: a frame comes only when one was asked
// for, at once or at the asked time. A run far longer than the toolkit settles after the press
// on "▶ Rijden" still ends on its result dialog: the frames that show it come by themselves.
TEST_F(ActionGames, ALongRunEndsOnItsDialogWithoutInput) {
    play("teken_je_weg");
    // No first-start question over the game.
    app->tool.screens.language_dialog_shown = true;
    app->tool.screens.level_prompt_shown = true;
    action::level_choice(*app, 0);
    action::on_stroke_end(*app, road(*a().road_level));
    action::drive(*app);
    // The level's status message went long before the player had drawn and pressed.
    clear_status();
    main_::ShellState& shell = app->shell;
    // One frame when one is due; false when the window would wait for input.
    const auto due_frame = [&] {
        if (shell.window->redraw_requested) {
            shell.window->redraw_requested = false;
        } else if (shell.repaint_deadline) {
            *clock = std::max(*clock, *shell.repaint_deadline);
            shell.repaint_deadline.reset();
        } else {
            return false;
        }
        app->redraw();
        return true;
    };
    app->redraw(); // the frame of the press
    int frames = 1;
    while (a().dialog.kind != DialogKind::End && frames < 3000 && due_frame())
        ++frames;
    ASSERT_EQ(a().dialog.kind, DialogKind::End) << "the frames stopped after " << frames;
    EXPECT_GT(frames, 60);
    // The frame that decided laid the dialog out; the next shows it, the one after its shadow.
    int after = 0;
    while (after < 300 && due_frame())
        ++after;
    EXPECT_GE(after, 2);
    EXPECT_LT(after, 300) << "then the window rests";
}

TEST_F(ActionGames, ChallengeCodesRoundTripThroughTheClipboard) {
    play("teken_je_weg");
    use_app_gui(ImVec2(1280, 800));
    action::level_choice(*app, -2);
    ASSERT_EQ(a().road_level_index, -1);
    const std::int64_t seed = a().road_seed;
    EXPECT_GE(seed, 1);
    EXPECT_LE(seed, 999999998);
    EXPECT_EQ(a().road_level->name, "Level van de dag");
    action::on_stroke_end(*app, road(*a().road_level));
    action::drive(*app);
    run(60.0, 30.0);
    ASSERT_EQ(a().dialog.kind, DialogKind::End);
    if (a().dialog.result.title == "Gehaald!") {
        EXPECT_EQ(a().dialog.result.buttons.back().id, "uitdagen");
    }
    action::end_answer(*app, "uitdagen");
    EXPECT_FALSE(a().road_world);
    const std::string pasted = ImGui::GetClipboardText();
    EXPECT_NE(pasted.find("Code: W-" + std::to_string(seed)), std::string::npos) << pasted;
    // Another player pastes the whole message into the code window.
    action::level_choice(*app, -3);
    ASSERT_EQ(a().dialog.kind, DialogKind::CodeEntry);
    a().dialog.code = pasted;
    action::code_answer(*app, true);
    EXPECT_EQ(a().road_seed, seed);
    EXPECT_EQ(a().dialog.kind, DialogKind::None);
    // A bad code goes back to the levels.
    action::level_choice(*app, -3);
    a().dialog.code = "hallo";
    action::code_answer(*app, true);
    EXPECT_EQ(status(), "Dat is geen goede code");
    EXPECT_EQ(a().dialog.kind, DialogKind::Levels);
}

TEST_F(ActionGames, RescueOutcomesAndARestartDuringTheCountdown) {
    play("teken_je_redding");
    action::level_choice(*app, 0);
    EXPECT_TRUE(a().rescue_started);
    const std::vector<float> through{700.0f, 840.0f, 900.0f, 840.0f};
    action::on_stroke_end(*app, through);
    EXPECT_EQ(status(), "Niet door het figuurtje heen! Probeer het nog eens.");
    EXPECT_FALSE(a().rescue_world);
    EXPECT_TRUE(a().lines.empty());
    // A line far away: accepted, then restarted within the countdown.
    const std::vector<float> far{0.0f, 100.0f, 50.0f, 100.0f};
    action::on_stroke_end(*app, far);
    ASSERT_TRUE(a().rescue_world);
    advance(300ms);
    action::frame_update(*app);
    action::bar_command(*app, "opnieuw");
    advance(600ms);
    action::frame_update(*app);
    EXPECT_FALSE(a().playing); // no run without a world
    // The same line again: lost.
    action::on_stroke_end(*app, far);
    run(60.0, 10.0);
    EXPECT_EQ(a().dialog.result.title, "Au!");
    EXPECT_EQ(a().rescue_result, -1);
    // A roof: saved, and the next level offered; the last level offers none.
    const std::vector<float> roof{500.0f, 700.0f, 1100.0f, 700.0f};
    action::end_answer(*app, "nog");
    action::on_stroke_end(*app, roof);
    run(60.0, 10.0);
    EXPECT_EQ(a().dialog.result.title, "Gered!");
    EXPECT_EQ(a().dialog.result.buttons.front().id, "volgende");
    a().rescue_level = 3;
    a().rescue_world = action::build_rescue_run(action::rescue_levels()[3], roof, 1600.0f, 1000.0f);
    a().rescue_world->elapsed = action::RESCUE_SECONDS;
    a().playing = true;
    action::frame_update(*app);
    EXPECT_EQ(a().dialog.result.buttons.front().id, "nog");
}

TEST_F(ActionGames, OneLinePlacesTheFigureAndJudgesOneStroke) {
    play("een_lijn");
    // "Later" before any figure ends the game.
    action::level_later(*app);
    EXPECT_FALSE(app->games.action);
    games::start_game(*app, "een_lijn");
    ASSERT_TRUE(app->games.action);
    action::level_choice(*app, 3);
    EXPECT_FLOAT_EQ(a().shape_scale, 0.8f);
    EXPECT_FLOAT_EQ(a().shape_offset.x, 400.0f);
    EXPECT_FLOAT_EQ(a().shape_offset.y, 100.0f);
    auto to_canvas = [&](float u, float v) { return std::pair{u * 0.8f + 400.0f, v * 0.8f + 100.0f}; };
    const auto shapes = action::one_line_shapes();
    const auto& r = shapes[3].polylines[0];
    auto trace = [&](std::size_t points) {
        std::vector<float> out;
        for (std::size_t i = 0; i + 3 < points * 2; i += 2)
            for (int k = 0; k < 60; ++k) {
                const float f = static_cast<float>(k) / 60.0f;
                const auto [x, y] = to_canvas(r[i] + (r[i + 2] - r[i]) * f, r[i + 1] + (r[i + 3] - r[i + 1]) * f);
                out.insert(out.end(), {x, y});
            }
        return out;
    };
    // The diamond alone covers 89 of 115 samples: 77 %.
    action::on_stroke_end(*app, trace(5));
    EXPECT_EQ(status(), "Nog niet alle lijnen (77 %). Nog eens!");
    ASSERT_TRUE(a().retry_start);
    {
        // Four of the star's five edges pass 150 of its 167 samples, a coverage of 0.898: the
        // number is cut to 89, not rounded to 90.
        a().shape_index = 1;
        action::start_one_line(*app);
        const auto& star = shapes[1].polylines[0];
        std::vector<float> four, units;
        for (std::size_t i = 0; i + 3 < 10; i += 2)
            for (int k = 0; k <= 60; ++k) {
                const float f = static_cast<float>(k) / 60.0f;
                const float u = star[i] + (star[i + 2] - star[i]) * f, v = star[i + 1] + (star[i + 3] - star[i + 1]) * f;
                units.insert(units.end(), {u, v});
                const auto [x, y] = to_canvas(u, v);
                four.insert(four.end(), {x, y});
            }
        EXPECT_FLOAT_EQ(action::check_one_line(shapes[1], units, 45.0f).coverage, 150.0f / 167.0f);
        action::on_stroke_end(*app, four);
        EXPECT_EQ(status(), "Nog niet alle lijnen (89 %). Nog eens!");
        a().shape_index = 3;
        action::start_one_line(*app);
        action::on_stroke_end(*app, trace(5));
    }
    // A second stroke within the 900 ms restarts at once, and the pending retry with it.
    advance(400ms);
    action::on_stroke_end(*app, trace(2));
    EXPECT_EQ(status(), "Oeps, je pen ging van het scherm. Nog eens!");
    EXPECT_TRUE(a().lines.empty());
    EXPECT_FALSE(a().retry_start);
    // The whole figure in one stroke.
    std::vector<float> whole = trace(6);
    const auto [ex, ey] = to_canvas(r[10], r[11]);
    whole.insert(whole.end(), {ex, ey});
    action::on_stroke_end(*app, whole);
    EXPECT_TRUE(a().shape_solved);
    EXPECT_EQ(a().dialog.result.title, "In één lijn!");
    EXPECT_EQ(a().dialog.result.message, "Knap gedaan: Ruit met kruis.");
    // Strokes after the solution are recorded, not judged.
    action::on_stroke_end(*app, trace(2));
    EXPECT_EQ(a().lines.size(), 2u);
    EXPECT_TRUE(a().shape_solved);
    // After the sixth figure "Figuren".
    a().shape_index = 5;
    action::start_one_line(*app);
    const auto& e = shapes[5].polylines[0];
    std::vector<float> env;
    for (std::size_t i = 0; i + 3 < e.size(); i += 2)
        for (int k = 0; k <= 60; ++k) {
            const float f = static_cast<float>(k) / 60.0f;
            const auto [x, y] = to_canvas(e[i] + (e[i + 2] - e[i]) * f, e[i + 1] + (e[i + 3] - e[i + 1]) * f);
            env.insert(env.end(), {x, y});
        }
    action::on_stroke_end(*app, env);
    ASSERT_TRUE(a().shape_solved);
    EXPECT_EQ(a().dialog.result.buttons.front().id, "levels");
    // "Later" after a figure was placed only closes the dialog.
    action::bar_command(*app, "levels");
    action::level_later(*app);
    EXPECT_TRUE(app->games.action);
    EXPECT_EQ(a().dialog.kind, DialogKind::None);
}

TEST_F(ActionGames, AStrokeOnTheCanvasBecomesAGameLine) {
    play("teken_je_weg");
    action::level_choice(*app, 0);
    draw_stroke();
    ASSERT_EQ(a().lines.size(), 1u);
    EXPECT_GE(a().lines[0].size(), 4u);
    // A tap adds no line.
    app->begin_stroke(50.0f, 50.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    app->finish_stroke(false);
    EXPECT_EQ(a().lines.size(), 1u);
    // While the car drives the drawing is refused.
    action::drive(*app);
    app->begin_stroke(50.0f, 50.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    EXPECT_FALSE(app->stroke.pending);
    EXPECT_EQ(games::status_line(*app, "teken_je_weg"), "🚗 Over het gat   ·   0.0 s");
}

// A result window keeps the game behind it only while it shows: a tap on the dimmed backdrop
// beside its card closes it as Escape does, and the round stays as it was.
TEST_F(ActionGames, ATapBesideTheResultWindowClosesIt) {
    play("teken_je_redding");
    action::level_choice(*app, 0);
    a().dialog.kind = DialogKind::End;
    a().dialog.result.title = "Gered!";
    use_app_gui(ImVec2(1000, 700));
    ImGuiIO& io = ImGui::GetIO();
    const auto frame = [&] {
        ImGui::NewFrame();
        ui::begin_layout();
        action::dialogs(*app);
        ui::finish_layers();
        ImGui::Render();
    };
    // A tap on the card itself leaves it open.
    for (const auto& [x, y, open] : {std::tuple{500.0f, 350.0f, true}, std::tuple{30.0f, 650.0f, false}}) {
        SCOPED_TRACE(x);
        io.AddMousePosEvent(x, y);
        frame();
        io.AddMouseButtonEvent(0, true);
        frame();
        io.AddMouseButtonEvent(0, false);
        frame();
        frame();
        EXPECT_EQ(a().dialog.kind == DialogKind::End, open);
    }
}

} // namespace
