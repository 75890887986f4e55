/*
 * Checks three decisions of App around drawing: whether the current game lets the user draw, which
 * colour a stroke ends up with, and what a fill does to the list of recent colours. SetUp builds
 * an App on the fixture's root, and the first two tests write its state fields directly before
 * asking for an answer. The fill test needs a canvas, so it replaces that App through start() and
 * lays out the view by hand. Refusals and fill errors are read back through the fixture's
 * status().
 */
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "main.h"

namespace {

using namespace std::chrono_literals;

struct GateTest : AppFixture {
    void SetUp() override { app = std::make_unique<main_::App>(root); }
};

// Each case builds one game state from scratch; a refusal is checked twice, as the returned bool
// and as the message it leaves in the status.
TEST_F(GateTest, EachGameRefusesDrawingWithItsOwnReason) {
    using main_::App;
    struct Case {
        const char* what;
        std::function<void(App&)> set_up;
        const char* refusal; // none: drawing is allowed
    };
    // One instant serves both the deadlines and the app's clock, so "0.4 s left" and "at its end"
    // are exact and do not depend on how fast the test runs.
    const auto now = main_::Clock::now();
    const std::vector<Case> cases = {
        {"no game", [](App&) {}, nullptr},
        {"copying before the round", [](App& a) { a.games.current_game = "natekenen"; },
         "Wacht tot de tijd loopt (Start!)"},
        {"copying, local round running",
         [&](App& a) {
             a.games.current_game = "natekenen";
             a.games.copy_round_deadline = now + 30s;
         },
         nullptr},
        {"online copy round with 0.4 s left",
         [&](App& a) {
             a.games.current_game = "natekenen";
             a.online.copy_round_open = true;
             // 400 ms is less than a whole second but still counts as time left, so the check must
             // not round down to seconds.
             a.online.submit_deadline = now + 400ms;
         },
         nullptr},
        {"online copy round at its end, whatever the local deadline",
         [&](App& a) {
             a.games.current_game = "natekenen";
             a.games.copy_round_deadline = now + 30s;
             a.online.copy_round_open = true;
             // A deadline equal to the clock already counts as over. The local deadline is still
             // 30 s away, so an open online round takes precedence over it.
             a.online.submit_deadline = now;
         },
         "De tijd is om"},
        {"online copy round without a deadline",
         [](App& a) {
             a.games.current_game = "natekenen";
             // A missing deadline in an open online round reads as time up, unlike the local round
             // above, which then asks the user to wait for the start.
             a.online.copy_round_open = true;
         },
         "De tijd is om"},
        {"one-line challenge, line drawn",
         [](App& a) {
             a.games.current_game = "uitdaging";
             // The kind decides here: the next case has the same finished line with Blind and may
             // go on drawing.
             a.games.challenge.kind = games::ChallengeKind::OneLine;
             a.games.challenge.line_done = true;
         },
         "Je lijn is al klaar! Klik op Nog eens"},
        {"another challenge, line drawn",
         [](App& a) {
             a.games.current_game = "uitdaging";
             a.games.challenge.kind = games::ChallengeKind::Blind;
             a.games.challenge.line_done = true;
         },
         nullptr},
        {"party game between turns", [](App& a) { a.games.current_game = "wie_tekende"; },
         "Wacht even: nu is iemand anders aan de beurt"},
        {"fake artist after the turn's line",
         [](App& a) {
             a.games.current_game = "valse_kunstenaar";
             a.games.party.emplace();
             a.games.party->game = "valse_kunstenaar";
             a.games.party->phase = party::phase::Drawing{};
             // The phase is Drawing, as in the allowed party case below; the finished line is what
             // ends the right to draw.
             a.games.party->line_done = true;
         },
         "Wacht even: nu is iemand anders aan de beurt"},
        {"party game in a turn",
         [](App& a) {
             a.games.current_game = "doorteken";
             a.games.party.emplace();
             a.games.party->game = "doorteken";
             a.games.party->phase = party::phase::Drawing{};
             a.games.party->line_done = false;
         },
         nullptr},
        {"window cleaner set up, not started",
         [](App& a) {
             a.games.current_game = "glazenwasser";
             a.games.cleaner.emplace();
         },
         "Druk eerst op Start"},
        {"draw-your-way playing out",
         [](App& a) {
             a.games.current_game = "teken_je_redding";
             a.games.action.emplace();
             // A rescue_world inside the action blocks drawing; the next case has an action
             // without one and is allowed.
             a.games.action->rescue_world.emplace();
         },
         "Even kijken wat er gebeurt…"},
        {"draw-your-way while drawing",
         [](App& a) {
             a.games.current_game = "teken_je_weg";
             a.games.action.emplace();
         },
         nullptr},
        {"an unknown game", [](App& a) { a.games.current_game = "memory"; }, nullptr},
    };
    app->clock = [now] { return now; };
    for (const Case& c : cases) {
        // State and status are reset for each case, since an allowed case expects an empty status
        // and would otherwise see the previous refusal.
        app->games = {};
        app->online = {};
        clear_status();
        c.set_up(*app);
        // This call has to come before the status check, because it is what writes the message.
        EXPECT_EQ(app->drawing_refused(), c.refusal != nullptr) << c.what;
        EXPECT_EQ(status(), c.refusal ? c.refusal : "") << c.what;
    }
}

TEST_F(GateTest, AStrokeTakesTheNearestColourOfTheGameByWeightedDistance) {
    // Colours are compared as rounded bytes, so tiny float differences from dividing by 255 do not
    // matter.
    auto bytes = [](const Rgb& c) {
        return std::array<int, 3>{int(std::lround(c[0] * 255)), int(std::lround(c[1] * 255)),
                                  int(std::lround(c[2] * 255))};
    };
    const Rgb grey{100 / 255.0f, 100 / 255.0f, 100 / 255.0f};
    EXPECT_EQ(app->game_stroke_colour(grey), grey); // no colour set
    app->games.colour_set = std::vector<std::uint32_t>{0x649664, 0x6464A0};
    // By plain distance the first colour would win: it is 50 off in green, the second 60 off in
    // blue. The second is expected, so green must weigh more than blue.
    EXPECT_EQ(bytes(app->game_stroke_colour(grey)), (std::array<int, 3>{100, 100, 160}));
    app->games.colour_set = std::vector<std::uint32_t>{0xFF0000, 0xFFFF00};
    // Green 0.5 becomes byte 128, which is 128 away from red's 0 but 127 from yellow's 255, so
    // yellow wins by one step.
    EXPECT_EQ(bytes(app->game_stroke_colour({1.0f, 0.5f, 0.0f})), (std::array<int, 3>{255, 255, 0}));
    // A tie goes to the earlier colour; an empty set keeps the quantised colour.
    app->games.colour_set = std::vector<std::uint32_t>{0x000010, 0x000030};
    // Blue 0x20 is 32, exactly 16 away from both 16 and 48.
    EXPECT_EQ(bytes(app->game_stroke_colour({0, 0, 0x20 / 255.0f})), (std::array<int, 3>{0, 0, 0x10}));
    app->games.colour_set = std::vector<std::uint32_t>{};
    // Quantising also clamps: 2.0 becomes 255 and -1.0 becomes 0. Without any set, as in the first
    // check, the colour comes back untouched.
    EXPECT_EQ(bytes(app->game_stroke_colour({0.5f, 2.0f, -1.0f})), (std::array<int, 3>{128, 255, 0}));

    // The simple tool set of the finger-paint game keeps the colour as it is.
    app->games.colour_set = std::vector<std::uint32_t>{0xFF0000};
    app->games.current_game = "vingerverf";
    EXPECT_FALSE(app->game_uses_all_tools());
    EXPECT_EQ(app->game_stroke_colour(grey), grey);
    // Limited colours switch the full tool set on even for this game, and with it the matching
    // against the colour set.
    app->games.limited_colours = true;
    EXPECT_TRUE(app->game_uses_all_tools());
    app->games.limited_colours = false;
    app->games.current_game.reset();
    app->games.full_tools = false;
    EXPECT_FALSE(app->game_uses_all_tools());
}

TEST_F(GateTest, AFillAtAScreenPointKeepsTheRecentColoursUnique) {
    // The App from SetUp is dropped first; start() then provides the one with an engine.
    app.reset();
    start();
    app->engine->set_viewport(256, 256);
    app->engine->fit_view();
    // The canvas view is 256 by 256, like the viewport, but shifted by 10, so (20, 20) lies inside
    // it and (300, 300) outside.
    app->shell.canvas_min = {10, 10};
    app->shell.canvas_max = {266, 266};
    const Rgb red{1, 0, 0}, blue{0, 0, 1};
    // Eleven entries, one over the limit, with red values up to 0.5, so the count of colours above
    // 0.9 at the end finds just the reds.
    for (int i = 0; i < 11; ++i)
        app->tool.recent.push_back({0.05f * static_cast<float>(i), 0.5f, 0.5f});
    // Differs from pure red by 0.002 in green, so an exact comparison would leave both in the
    // list.
    app->tool.recent[4] = {1.0f, 0.002f, 0.0f};

    // Outside the canvas view, or under a panel: nothing happens.
    app->tool.colour = red;
    // The last argument forces a fill through panels, but not outside the canvas view.
    app->fill_at_screen_point(300, 300, true);
    app->shell.gui_areas.push_back({{0, 0}, {50, 50}});
    app->fill_at_screen_point(20, 20, false);
    EXPECT_FALSE(app->tool.fill_done);
    EXPECT_EQ(app->tool.recent.size(), 11u);

    // Forced through the panel: filled; the near-equal entry goes, the list keeps ten.
    app->fill_at_screen_point(20, 20, true);
    EXPECT_TRUE(app->tool.fill_done);
    // The point is remembered in screen coordinates, not relative to the canvas view, where it
    // would be (10, 10).
    EXPECT_EQ(app->tool.last_fill_point, (Vec2{20, 20}));
    // Eleven entries minus the near-red one plus the new red make eleven again, cut to ten.
    ASSERT_EQ(app->tool.recent.size(), 10u);
    EXPECT_EQ(app->tool.recent[0], red);
    EXPECT_EQ(std::ranges::count_if(app->tool.recent, [](const Rgb& c) { return c[0] > 0.9f; }), 1);

    // A fill error is the status message and leaves the list as it was.
    app->engine->set_layer_locked(app->engine->drawing.doc->meta.active_layer, true);
    app->tool.colour = blue;
    const auto before = app->tool.recent;
    // (100, 100) is clear of the panel, so the unforced fill gets as far as the locked layer and
    // fails there.
    app->fill_at_screen_point(100, 100, false);
    EXPECT_EQ(status(), "Deze laag is vergrendeld");
    EXPECT_EQ(app->tool.recent, before);
}

} // namespace
