// Copy the picture at one computer, at state level: set-up, turns with their clock, results,
// rounds and the final ranking, the local likeness on the real engine, and the daily challenge.
#include <gtest/gtest.h>

#include "ai.h"
#include "app_fixture.h"
#include "image.h"

using namespace std::chrono_literals;

namespace {

struct Copy : AppFixture {
    void SetUp() override {
        start();
        ASSERT_TRUE(app->execute(main_::Action::NewDrawing{"Mijn tekening", 256, 256}));
        app->games.rng = logic::Xorwow::from_seed(5);
        store::set("ai_toestemming", true);
    }
    games::CopyGame& c() { return app->games.copy; }
    // The game started with these players, level and rounds, up to the first hand-over.
    void begin(std::string names, std::uint64_t level, std::uint32_t rounds) {
        games::start_game(*app, "natekenen");
        ASSERT_TRUE(c().setup);
        c().setup->names_text = std::move(names);
        c().setup->level = level;
        c().setup->rounds = rounds;
        games::copy_setup_answer(*app, 1);
        ASSERT_TRUE(c().board);
        ASSERT_TRUE(c().handover_open);
    }
    // One judged turn with these points, continued.
    void turn(std::int32_t points) {
        ASSERT_TRUE(c().handover_open);
        games::copy_turn_start(*app);
        ASSERT_TRUE(app->games.copy_round_deadline);
        c().turn_result = games::CopyTurnResult{c().board->current_name(), "", true, points, false};
        app->games.copy_round_deadline.reset();
        games::copy_result_answer(*app, 1);
    }
    // The example's lines painted on a layer as the player would trace them.
    void trace_on(std::uint32_t layer) {
        pictures::Picture lines = *c().example;
        lines.fills.clear();
        const std::uint32_t w = app->open_doc()->meta.width, h = app->open_doc()->meta.height;
        std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4, 0);
        pictures::rasterize(rgba, w, h, lines, pictures::bounds(lines, static_cast<float>(h) * 0.8f, 1.0f),
                            static_cast<float>(h) / 100.0f, true);
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            for (int k = 0; k < 3; ++k) rgba[i + k] = static_cast<std::uint8_t>(rgba[i + k] * rgba[i + 3] / 255);
        ASSERT_TRUE(app->engine->set_layer_rgba(layer, rgba));
    }
    std::string status() { return app->tool.status ? app->tool.status->text : ""; }
};

} // namespace

TEST_F(Copy, TwoPlayersPlayTheirRoundsToTheRanking) {
    begin("Anna, Bob", 0, 2);
    EXPECT_EQ(c().example->lv, 0);
    EXPECT_EQ(c().example_pixels.size(), 640u * 640u * 4u);
    const std::string first = c().example->t;
    EXPECT_EQ(c().used_pictures, std::vector<std::string>{first});
    EXPECT_EQ(games::copy_status_line(*app), "✏ Anna tekent   ·   ronde 1 van 2");
    turn(7);
    EXPECT_EQ(c().example->t, first) << "the round's second player copies the same picture";
    turn(14); // a jury answer above 10 counts as 10
    EXPECT_NE(c().example->t, first) << "a new round, a new picture";
    EXPECT_EQ(status(), "Nieuwe ronde, nieuw plaatje!");
    turn(3);
    turn(0);
    EXPECT_TRUE(c().final_open);
    EXPECT_FALSE(c().handover_open);
    EXPECT_EQ(c().board->points, (std::vector<std::int32_t>{10, 10}));
    EXPECT_EQ(games::copy_status_line(*app), "Klaar!");
    // A result arriving after the last round adds nothing.
    c().turn_result = games::CopyTurnResult{"Anna", "", true, 9, false};
    games::copy_result_answer(*app, 1);
    EXPECT_EQ(c().board->points, (std::vector<std::int32_t>{10, 10}));
    EXPECT_EQ(games::copy_final_title(*c().board), "🏆 Anna wint!");
    // "Nog een spel": the same players from 0 with a fresh picture.
    games::copy_final_answer(*app, 1);
    EXPECT_EQ(c().board->points, (std::vector<std::int32_t>{0, 0}));
    EXPECT_TRUE(c().handover_open);
    EXPECT_EQ(c().used_pictures.size(), 3u);
    games::copy_final_answer(*app, 2);
    EXPECT_FALSE(app->games.current_game);
    EXPECT_FALSE(c().board);
    EXPECT_EQ(c().used_pictures.size(), 3u) << "the used pictures outlive the game";
}

TEST_F(Copy, GrowingLevelsFollowTheRoundAndOnePlayerPlaysAlone) {
    begin("", 3, 2);
    EXPECT_EQ(c().board->names, std::vector<std::string>{"Jij"});
    EXPECT_EQ(c().example->lv, 0);
    turn(6);
    EXPECT_EQ(c().example->lv, 1);
    turn(4);
    EXPECT_TRUE(c().final_open);
    EXPECT_EQ(games::copy_final_title(*c().board), "Klaar! 10 punten");
}

TEST_F(Copy, TheClockWarnsOnceAndHandsTheTurnIn) {
    begin("Anna", 1, 1);
    app->tool.status.reset();
    store::set("ai_toestemming", false); // withdrawn after the start: counted here at the send
    games::copy_turn_start(*app);
    advance(49s);
    games::poll_timers(*app);
    EXPECT_EQ(status(), "");
    advance(1s);
    games::poll_timers(*app);
    EXPECT_EQ(status(), "Nog 10 seconden!");
    app->tool.status.reset();
    advance(500ms);
    games::poll_timers(*app);
    EXPECT_EQ(status(), "") << "the warning comes once";
    advance(10s);
    games::poll_timers(*app);
    EXPECT_FALSE(app->games.copy_round_deadline);
    ASSERT_TRUE(c().turn_result);
    EXPECT_FALSE(c().jury_job) << "nothing is sent without the consent";
    EXPECT_EQ(c().turn_result->comment, "Geteld door Brimlet zelf.");
    EXPECT_TRUE(c().turn_result->counted_locally);
    EXPECT_EQ(c().turn_result->points, 0) << "nothing was drawn";
    EXPECT_EQ(games::copy_result_headline(*c().turn_result), "Anna: 0 punten");
    EXPECT_EQ(games::copy_result_headline(games::CopyTurnResult{"Bob", "", true, 1, false}), "Bob: 1 punt");
    EXPECT_EQ(games::copy_result_headline(games::CopyTurnResult{"Bob", "x", false, 0, false}), "Geen punten");
}

TEST_F(Copy, TheLikenessReadsTheLayersTheVariantRewards) {
    begin("Anna", 0, 1);
    EXPECT_EQ(games::score_copy_likeness(*app), 0) << "an empty layer";
    const std::uint32_t base = app->open_doc()->meta.active_layer;
    trace_on(base);
    EXPECT_EQ(games::score_copy_likeness(*app), 10);
    // Traced on another layer: the plain game reads only the active layer, the master test
    // (which rewards layers) all visible layers.
    ASSERT_TRUE(app->engine->set_layer_rgba(
        base, std::vector<std::uint8_t>(std::size_t{app->open_doc()->meta.width} * app->open_doc()->meta.height * 4, 0)));
    const auto top = app->engine->add_layer();
    ASSERT_TRUE(top);
    trace_on(*top);
    app->engine->set_active_layer(base);
    ASSERT_EQ(app->open_doc()->meta.active_layer, base);
    EXPECT_EQ(games::score_copy_likeness(*app), 0);
    c().master = true;
    EXPECT_EQ(games::score_copy_likeness(*app), 10);
}

TEST_F(Copy, TheExampleGoesToTheJuryAt512Pixels) {
    begin("Anna", 2, 1);
    const auto jpeg = games::example_jpeg(*app);
    ASSERT_TRUE(jpeg);
    const auto decoded = image::decode_image(*jpeg);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width, 512u);
    EXPECT_EQ(decoded->height, 512u);
    games::stop_game(*app);
    EXPECT_FALSE(games::example_jpeg(*app));
    // Without an example nothing can be judged.
    begin("Anna", 2, 1);
    c().example_pixels.clear();
    games::copy_turn_start(*app);
    games::submit_copy_to_jury(*app);
    ASSERT_TRUE(c().turn_result);
    EXPECT_FALSE(c().turn_result->has_points);
    EXPECT_EQ(c().turn_result->comment, "Je tekening kon niet gelezen worden.");
    // "Brimlet telt zelf" counts here.
    games::copy_result_answer(*app, 3);
    EXPECT_TRUE(c().turn_result->has_points);
    EXPECT_TRUE(c().turn_result->counted_locally);
}

TEST_F(Copy, TheSetUpWaitsForTheConsentAndItsOtherWaysOut) {
    store::set("ai_toestemming", false);
    games::start_game(*app, "natekenen");
    c().setup->names_text = "Anna";
    games::copy_setup_answer(*app, 1);
    EXPECT_FALSE(c().board) << "parked until the consent";
    EXPECT_EQ(store::get("copy_names"), "Anna");
    ai::decline(*app);
    EXPECT_FALSE(c().board);
    games::start_game(*app, "natekenen");
    games::copy_setup_answer(*app, 1);
    ai::agree(*app);
    EXPECT_TRUE(c().board);
    // "Later" leaves the game on with nothing to do; "Online" stops it and opens the lobby.
    games::start_game(*app, "natekenen");
    EXPECT_FALSE(c().board) << "a new game starts without the old board";
    games::copy_setup_answer(*app, 3);
    EXPECT_EQ(app->games.current_game, "natekenen");
    EXPECT_FALSE(c().setup);
    games::start_game(*app, "natekenen");
    games::copy_setup_answer(*app, 2);
    EXPECT_FALSE(app->games.current_game);
    EXPECT_TRUE(app->online.lobby_open);
    EXPECT_EQ(app->online.lobby_mode, 1);
}

TEST_F(Copy, TheStatusLineLeavesOutAPassedDeadline) {
    begin("Anna, Bob", 0, 3);
    turn(1);
    turn(1);
    games::copy_turn_start(*app);
    advance(59'200ms);
    EXPECT_EQ(games::copy_status_line(*app), "✏ Anna tekent   ·   0:01   ·   ronde 2 van 3");
    advance(1s);
    EXPECT_EQ(games::copy_status_line(*app), "✏ Anna tekent   ·   ronde 2 van 3");
}

TEST_F(Copy, TheDailyChallengeGoesOnTheTaskPill) {
    games::start_daily_challenge(*app, "2026-10-24");
    ASSERT_TRUE(app->games.task_pill);
    const logic::Challenge c = logic::day_challenge(2026, 10, 24);
    EXPECT_EQ(c.subject, "een vulkaan");
    EXPECT_EQ(app->games.task_pill->text, "Teken een vulkaan!");
    EXPECT_EQ(app->games.task_pill->colours, c.colours);
    EXPECT_EQ(app->games.task_pill->colours.size(), 5u);
    EXPECT_EQ(app->games.task_pill->daily, "2026-10-24");
    ASSERT_TRUE(app->account.daily.active);
    EXPECT_EQ(app->account.daily.active->date, "2026-10-24");
    EXPECT_EQ(app->account.daily.active->folder, app->drawing_folder());
    EXPECT_EQ(app->account.daily.strokes_since, 0u);
    EXPECT_TRUE(app->account.daily.handed_in) << "an assignment drawing is handed in until it changes";
    EXPECT_EQ(app->account.daily.tips_date, "2026-10-24") << "the tips of its day show again";
    app->account.daily.strokes_since = 5;
    games::start_daily_challenge(*app, "24-10-2026");
    EXPECT_EQ(app->games.task_pill->daily, "2026-10-24") << "an unreadable date changes nothing";
    EXPECT_EQ(app->account.daily.strokes_since, 5u);
}

// The master variant: a technique scene as the example, the techniques the turn shows, the hint,
// and the points of the result.
TEST_F(Copy, TheMasterTestScoresTechniquesBesideTheLikeness) {
    games::start_game(*app, "natekenen");
    ASSERT_TRUE(c().setup);
    c().setup->names_text = "Anna";
    c().setup->level = 1;
    c().setup->rounds = 2;
    c().setup->variant = 1;
    games::copy_setup_answer(*app, 1);
    EXPECT_EQ(store::get("copy_variant"), 1);
    ASSERT_TRUE(c().board);
    ASSERT_TRUE(c().scene);
    EXPECT_EQ(c().scene->lv, 1);
    EXPECT_EQ(c().example, logic::scene_to_picture(*c().scene));
    EXPECT_EQ(c().example_pixels, master::render_scene(*c().scene, 640).rgba);
    EXPECT_EQ(c().used_pictures.back(), c().scene->t);
    // The round's scene is "zonsondergang" from here on: it asks for verloop, vullen and lagen.
    c().scene = master::catalogue().scenes[0];
    c().example = logic::scene_to_picture(*c().scene);

    // Before the turn nothing is recorded; during it the fill tool and a new layer count.
    games::copy_note_tool(*app, games::CopyTool::Fill);
    games::copy_turn_start(*app);
    EXPECT_FALSE(c().technique_use.fill);
    games::copy_note_tool(*app, games::CopyTool::Fill);
    const auto layer = app->engine->add_layer();
    ASSERT_TRUE(layer);
    c().hint_used = true;
    store::set("ai_toestemming", false); // counted here, so the turn ends at once
    games::submit_copy_to_jury(*app);
    ASSERT_TRUE(c().technique_check);
    std::vector<std::string> hits;
    for (const auto& t : c().technique_check->hit) hits.push_back(t.id);
    EXPECT_EQ(hits, (std::vector<std::string>{"vullen", "lagen"}));
    EXPECT_EQ(c().technique_check->score, 4) << "two found, less the hint";
    // Asking again keeps the techniques of the turn.
    c().turn_result = games::CopyTurnResult{"Anna", "", false, 0, false};
    games::copy_result_answer(*app, 2);
    ASSERT_TRUE(c().technique_check);
    EXPECT_EQ(c().technique_check->score, 4);

    // A jury score of 7 with 9 technique points: 16 for the player.
    c().technique_check = logic::check_techniques(c().scene->techs,
                                                  std::vector<std::string_view>{"lagen", "verloop", "vullen"}, false);
    c().turn_result = games::CopyTurnResult{"Anna", "Mooi!", true, 7, false};
    EXPECT_EQ(games::copy_result_headline(*c().turn_result, c().technique_check), "Anna: 16 punten");
    games::copy_result_answer(*app, 1);
    EXPECT_EQ(c().board->points, std::vector<std::int32_t>{16});
    EXPECT_FALSE(c().technique_check);
    EXPECT_TRUE(c().scene) << "the next round has a scene again";
}

// The master variant's likeness reads every visible layer that is not private, and a scene
// painted without outlines is followed along its shapes' edges.
TEST_F(Copy, TheMasterLikenessReadsAllVisibleLayers) {
    games::start_game(*app, "natekenen");
    c().setup->names_text = "Anna";
    c().setup->variant = 1;
    games::copy_setup_answer(*app, 1);
    ASSERT_TRUE(c().master);
    c().scene = master::catalogue().scenes[2]; // "zeepbellen": three outlined circles
    c().example = logic::scene_to_picture(*c().scene);
    const std::uint32_t base = app->open_doc()->meta.active_layer;
    const auto top = app->engine->add_layer();
    ASSERT_TRUE(top);
    trace_on(*top);
    app->engine->set_active_layer(base);
    EXPECT_EQ(games::score_copy_likeness(*app), 10);
    c().scene = master::catalogue().scenes[0]; // "zonsondergang": no outlines at all
    c().example = logic::scene_to_picture(*c().scene);
    ASSERT_TRUE(c().example->lines.empty());
    pictures::Picture edges = *c().example;
    for (const auto& f : edges.fills) edges.lines.push_back(f.p);
    c().example = edges;
    trace_on(*top);
    c().example = logic::scene_to_picture(*c().scene);
    EXPECT_EQ(games::score_copy_likeness(*app), 10);
}

// A picture traced closely through the real stroke path, one stroke per line with the ordinary
// tools and with the simple game pen, large and small on the game's canvas, scores high
// whatever its shape: a wide car of boxes and wheels as well as a tall balloon.
TEST_F(Copy, ACloseTraceThroughTheStrokesScoresHigh) {
    begin("Anna", 1, 1);
    struct Case {
        bool full_tools;
        float size; // of the picture, as a share of the canvas's shorter side
    };
    for (const Case& way : {Case{true, 0.8f}, Case{false, 0.8f}, Case{true, 0.3f}, Case{false, 0.3f}})
        for (const char* title : {"ballon", "autootje", "treintje"}) {
            SCOPED_TRACE(std::string(title) + (way.full_tools ? " ordinary tools " : " game pen ") + std::to_string(way.size));
            const auto picture = pictures::find(title);
            ASSERT_TRUE(picture);
            app->games.full_tools = way.full_tools;
            games::show_copy_example(*app, *picture);
            c().handover_open = true;
            games::copy_turn_start(*app);
            const std::uint32_t w = app->open_doc()->meta.width, h = app->open_doc()->meta.height;
            const pictures::Fit fit = pictures::bounds(*picture, static_cast<float>(std::min(w, h)), way.size);
            const engine::ViewTransform v = app->engine->view();
            const auto on_screen = [&](float x, float y) {
                return Engine::canvas_to_screen(v, Vec2{x * fit.scale + fit.dx, y * fit.scale + fit.dy});
            };
            for (const auto& line : picture->lines) {
                std::vector<Vec2> screen;
                for (std::size_t i = 0; i + 1 < line.size(); ++i)
                    for (int k = 0; k < 6; ++k) {
                        const float t = static_cast<float>(k) / 6.0f;
                        screen.push_back(on_screen(line[i].x + (line[i + 1].x - line[i].x) * t,
                                                   line[i].y + (line[i + 1].y - line[i].y) * t));
                    }
                screen.push_back(on_screen(line.back().x, line.back().y));
                app->begin_stroke(screen[0].x, screen[0].y, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
                ASSERT_TRUE(app->stroke.pending);
                for (std::size_t i = 1; i < screen.size(); ++i)
                    app->continue_stroke(screen[i].x, screen[i].y, 1.0f, 0.0f, 0.0f);
                app->finish_stroke(false);
            }
            EXPECT_GE(games::score_copy_likeness(*app), 9);
        }
}
