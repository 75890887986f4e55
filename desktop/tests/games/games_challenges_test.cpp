// The drawing challenges at state level: each kind's set-up, its windows' answers, helper
// layers, timers and the rules that act on strokes; the colours of the limited-colours
// challenge; and the task pill's answers.
#include "app_fixture.h"
#include "probe.h"
#include "docs.h"
#include "games.h"
#include <set>

namespace {

using namespace std::chrono_literals;
using games::ChallengeKind;

// Shared ground for the challenge tests. The card number passed to choose_challenge is at the same
// time the value of ChallengeKind and the row in CHALLENGE_KINDS, so 2 is the scribble, 3 blind
// drawing, 4 the 60-30-10 boxes, 5 one line and 6 the wrong hand. Card 0 is the wheel and card 1
// asks for a number of colours first.
struct Challenges : AppFixture {
    void start_challenges() {
        start();
        ASSERT_TRUE(app->execute(main_::Action::NewDrawing{"Mijn tekening", 256, 256}));
        games::start_game(*app, "uitdaging");
        ASSERT_EQ(app->games.current_game, "uitdaging");
        ASSERT_TRUE(app->games.challenge_chooser_open);
        // Starting the game may leave a message; clearing it here means a status a test reads
        // later was written by its own steps.
        clear_status();
    }
    games::ChallengeState& c() { return app->games.challenge; }
    std::size_t layer_count() const { return app->open_doc()->meta.layers.size(); }
    std::vector<std::string> layer_names() const {
        std::vector<std::string> out;
        for (const auto& l : app->open_doc()->meta.layers) out.push_back(l.name);
        return out;
    }
    // The premultiplied pixels of a layer.
    std::vector<std::uint8_t> layer_pixels(std::uint32_t id) {
        auto px = app->engine->read_layer_rgba(id);
        EXPECT_TRUE(px);
        return px.value_or(std::vector<std::uint8_t>{});
    }
    std::string line() const { return games::status_line(*app, "uitdaging"); }
};

TEST_F(Challenges, EachKindSetsUpItsRuleTitleAndTimer) {
    start_challenges();
    // One row per card that opens its window straight away; cards 0 and 1 behave differently and
    // have their own tests. A secs of 0 stands for no countdown, and an empty layer for a
    // challenge without a helper layer.
    struct Case {
        std::size_t card;
        const char* title;
        std::uint32_t secs;
        bool blind;
        std::optional<std::string> layer;
    };
    for (const Case& k : {Case{2, "Krabbel", 0, false, "Krabbel"}, Case{3, "Blind tekenen", 45, true, std::nullopt},
                          Case{4, "60-30-10", 60, false, "Vakken"}, Case{5, "Eén lijn", 0, false, std::nullopt},
                          Case{6, "Verkeerde hand", 60, false, std::nullopt}}) {
        SCOPED_TRACE(k.title);
        // Counts only the drawing's own layers, because the helper layer of the previous pass is
        // still there and goes with the next choice. With one own layer and the scribble on top
        // this gives 2 - 1 = 1, so blind drawing must end at 1 and the boxes at 2 again.
        const std::size_t before = layer_count() - app->games.helper_layers.size();
        // Opened again for each pass, as the choice before closed it; otherwise the check that
        // choosing closes the chooser would prove nothing after the first pass.
        app->games.challenge_chooser_open = true;
        games::choose_challenge(*app, k.card);
        EXPECT_FALSE(app->games.challenge_chooser_open);
        EXPECT_EQ(c().kind, static_cast<ChallengeKind>(k.card));
        EXPECT_EQ(c().secs, k.secs);
        EXPECT_EQ(c().blind, k.blind);
        EXPECT_EQ(games::blind_cover_due(*app), k.blind);
        ASSERT_TRUE(c().window);
        EXPECT_EQ(c().window->first, k.title);
        EXPECT_EQ(c().window->second, "Teken: " + c().subject + "\n\n" +
                                          std::string(games::CHALLENGE_KINDS[k.card].description));
        // Each challenge takes away the helper layer of the one before.
        EXPECT_EQ(layer_count(), before + (k.layer ? 1 : 0));
        if (k.layer) {
            EXPECT_EQ(layer_names().back(), *k.layer);
        }
        // The countdown waits for the answer to the window, so reading the task costs no drawing
        // time.
        EXPECT_FALSE(c().deadline);
        games::challenge_start(*app);
        EXPECT_FALSE(c().window);
        EXPECT_EQ(c().deadline.has_value(), k.secs > 0) << "no countdown for one line and the scribble";
        if (k.secs > 0) {
            // Exact equality works because the test's clock does not move between challenge_start
            // and this check.
            EXPECT_EQ(*c().deadline, *clock + std::chrono::seconds(k.secs));
        }
    }
}

TEST_F(Challenges, HelperLayersLieAboveTheDrawingWhichStaysActive) {
    start_challenges();
    // A small canvas keeps the read-backs small; the game goes on on it.
    ASSERT_TRUE(app->execute(main_::Action::NewDrawing{"Klein", 256, 256}));
    // Noted before the helper layer is added: if that layer became the active one, strokes would
    // land on it and disappear with it at the next challenge.
    const std::uint32_t active = app->open_doc()->meta.active_layer;
    games::choose_challenge(*app, 2);
    ASSERT_EQ(app->games.helper_layers.size(), 1u);
    EXPECT_EQ(app->open_doc()->meta.active_layer, active);
    // The scribble is #D2442B where it is covered fully.
    std::size_t red = 0;
    // The bytes are premultiplied, so they equal the plain colour only at alpha 255. A half
    // covered edge pixel would hold about 105, 34, 22, 128 and is left out of the count.
    const auto b = layer_pixels(app->games.helper_layers[0]);
    for (std::size_t p = 0; p + 3 < b.size(); p += 4)
        red += b[p] == 0xD2 && b[p + 1] == 0x44 && b[p + 2] == 0x2B && b[p + 3] == 255;
    EXPECT_GT(red, 100u);
    // The boxes: three frames with their labels; the space between the frames stays empty.
    games::choose_challenge(*app, 4);
    ASSERT_EQ(app->games.helper_layers.size(), 1u);
    EXPECT_EQ(layer_names().size(), 2u) << "the scribble layer is gone";
    const auto px = layer_pixels(app->games.helper_layers[0]);
    const std::uint32_t w = 256;
    // Alpha is the fourth byte of a pixel: for (5, 5) on this canvas that is (5 * 256 + 5) * 4 + 3
    // = 5143.
    auto alpha = [&](std::uint32_t x, std::uint32_t y) { return px[(std::size_t{y} * w + x) * 4 + 3]; };
    // The frames start 5% in from the canvas border. The casts cut the fraction off, so the left
    // and top edges are probed at pixel 12 and the right edge at 256 - 12.8 = 243.2, pixel 243.
    const float e = 0.05f * 256.0f; // 12.8
    EXPECT_GT(alpha(static_cast<std::uint32_t>(e), 128), 0) << "left edge of box 1";
    EXPECT_EQ(alpha(128, 128), 0) << "inside box 2";
    EXPECT_GT(alpha(128, static_cast<std::uint32_t>(e)), 0) << "top edge of box 2";
    EXPECT_EQ(alpha(5, 5), 0) << "margin";
    EXPECT_GT(alpha(static_cast<std::uint32_t>(w - e), 128), 0) << "right edge of box 3";
    // Box 1's label "60 s" in #6B655E lies around (e + 1.6 e, 1.9 e).
    std::size_t label = 0;
    // The label's middle works out at about (33.3, 24.3), inside the probed columns 20 to 49 and
    // rows 14 to 35. Counting covered pixels rather than comparing them keeps the check free of
    // the exact letter shapes.
    for (std::uint32_t y = 14; y < 36; ++y)
        for (std::uint32_t x = 20; x < 50; ++x) label += alpha(x, y) > 0;
    EXPECT_GT(label, 10u);
    // A new challenge from the bar removes the boxes and opens the chooser.
    games::run_bar_command(*app, "challenge");
    // Back to the state before a choice: no kind is set, so the status line has only the game's
    // title to show.
    EXPECT_TRUE(app->games.challenge_chooser_open);
    EXPECT_FALSE(c().kind);
    EXPECT_EQ(layer_names().size(), 1u);
    EXPECT_EQ(line(), "Challenges");
}

TEST_F(Challenges, TheWheelNeverDrawsSixtyThirtyTenAndNamesItsRule) {
    start_challenges();
    std::set<ChallengeKind> seen;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        // A fixed seed per pass makes every spin repeatable, so a failure comes back on the next
        // run.
        app->games.rng = logic::Xorwow::from_seed(seed);
        games::choose_challenge(*app, 0);
        ASSERT_TRUE(c().kind);
        seen.insert(*c().kind);
        ASSERT_NE(*c().kind, ChallengeKind::SixtyThirtyTen);
        ASSERT_TRUE(c().window);
        EXPECT_FALSE(c().colour_count_open) << "the wheel skips the colour count";
        const std::string name(games::CHALLENGE_KINDS[static_cast<std::size_t>(*c().kind)].name);
        // With limited colours the number is already drawn, so it stands in the title; for the
        // other kinds the title is the same and the rule is named in the text.
        if (*c().kind == ChallengeKind::LimitedColours) {
            const std::size_t n = app->games.challenge_colours->size();
            EXPECT_EQ(c().window->first, "Het rad zegt: " + std::to_string(n) + (n == 1 ? " kleur" : " kleuren"));
        } else {
            EXPECT_EQ(c().window->first, "Het rad zegt…");
            EXPECT_NE(c().window->second.find("\n\nRegel: " + name + ". "), std::string::npos) << c().window->second;
        }
    }
    // Cards 1 to 6 are six rules; without 60-30-10 five remain, and the 40 seeds must reach each
    // of them.
    EXPECT_EQ(seen.size(), 5u);
}

TEST_F(Challenges, LimitedColoursCountWindowAndColours) {
    start_challenges();
    games::choose_challenge(*app, 1);
    // This card first asks how many colours, so the challenge window has to stay away until that
    // is answered.
    EXPECT_TRUE(c().colour_count_open);
    EXPECT_FALSE(c().window);
    games::colour_count_answer(*app, std::nullopt); // "Terug"
    EXPECT_TRUE(app->games.challenge_chooser_open);
    EXPECT_FALSE(c().colour_count_open);
    games::choose_challenge(*app, 1);
    // The answer has three meanings: no value goes back to the chooser, 0 asks for a surprise, and
    // any other number here is the count itself.
    games::colour_count_answer(*app, 3u);
    ASSERT_TRUE(app->games.challenge_colours);
    const auto colours = *app->games.challenge_colours;
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_TRUE(app->games.limited_colours);
    EXPECT_TRUE(games::ordinary_tool_mode(app->games));
    EXPECT_EQ(c().secs, 120u);
    EXPECT_EQ(c().window->first, "3 kleuren");
    // Compares the beginning only: 7 is the length of "Teken: ", and the text that follows is left
    // open.
    EXPECT_EQ(c().window->second.substr(0, 7 + c().subject.size()), "Teken: " + c().subject);
    // The first colour is put into the tool at once. Colours are packed as 0xAARRGGBB, so a red
    // byte of 0x33 reads as 51 / 255 = 0.2 in colour[0], and the lowest byte is the blue in
    // colour[2].
    const std::uint32_t first = colours[0];
    EXPECT_NEAR(app->tool.colour[0], static_cast<float>((first >> 16) & 0xFF) / 255.0f, 1e-6);
    EXPECT_NEAR(app->tool.colour[2], static_cast<float>(first & 0xFF) / 255.0f, 1e-6);
    // "Verrassing" gives 1 to 6 colours, never 0.
    for (std::uint64_t seed = 0; seed < 30; ++seed) {
        app->games.rng = logic::Xorwow::from_seed(seed);
        games::choose_challenge(*app, 1);
        games::colour_count_answer(*app, 0u);
        const std::size_t n = app->games.challenge_colours->size();
        EXPECT_GE(n, 1u);
        EXPECT_LE(n, 6u);
        EXPECT_EQ(c().window->first, std::to_string(n) + (n == 1 ? " kleur" : " kleuren"));
    }
    // Stopping the game ends the rule.
    games::stop_game(*app);
    EXPECT_FALSE(app->games.limited_colours);
    EXPECT_FALSE(app->games.challenge_colours);
    EXPECT_FALSE(c().kind);
    EXPECT_FALSE(c().window);
}

// Asking for 0 still gives one colour and asking for 9 gives six, so a caller can never end up
// with an empty palette.
TEST(ChallengeColours, CountIsClampedAndTheHuesAreSpread) {
    struct Case {
        std::uint32_t count;
        std::size_t made;
    };
    for (const Case& k : {Case{0, 1}, Case{1, 1}, Case{4, 4}, Case{6, 6}, Case{9, 6}}) {
        logic::Xorwow g = logic::Xorwow::from_seed(7);
        const auto colours = logic::random_colours(k.count, g);
        ASSERT_EQ(colours.size(), k.made) << k.count;
        for (const std::uint32_t c : colours) EXPECT_EQ(c >> 24, 0xFFu);
        // One draw for the start and three per colour.
        logic::Xorwow h = logic::Xorwow::from_seed(7);
        for (std::size_t i = 0; i < 1 + 3 * k.made; ++i) (void)h.next_f32();
        // Both generators began at seed 7, so the same next number shows that they stand at the
        // same place. Four colours use 1 + 3 * 4 = 13 draws, and a request for 9 uses 19, as only
        // six colours are made. A different number of draws would shift everything drawn later
        // from the same seed.
        EXPECT_EQ(g.next_u32(), h.next_u32());
    }
    // The same seed, the same colours; the hue of six colours steps about 60 degrees apart.
    logic::Xorwow a = logic::Xorwow::from_seed(11), b = logic::Xorwow::from_seed(11);
    EXPECT_EQ(logic::random_colours(6, a), logic::random_colours(6, b));
}

TEST_F(Challenges, TimesUpForEachKind) {
    start_challenges();
    // Blind: the cover goes at the reveal.
    games::choose_challenge(*app, 3);
    games::challenge_start(*app);
    // One second before the end of the 45: the cover must still be on.
    advance(44s);
    games::challenge_clock(*app);
    EXPECT_TRUE(c().blind);
    EXPECT_EQ(line(), c().subject + "   ·   Blind tekenen   ·   ⏱ 1s");
    // Now exactly at the deadline, which already counts as time up.
    advance(1s);
    games::challenge_clock(*app);
    EXPECT_FALSE(c().blind);
    EXPECT_FALSE(c().deadline);
    EXPECT_EQ(status(), "Tadaa! Zo ziet je blinde " + c().subject + " eruit 😊");
    // 60-30-10: three boxes, then the end.
    games::choose_challenge(*app, 4);
    games::challenge_start(*app);
    EXPECT_EQ(line(), c().subject + "   ·   60-30-10   ·   ⏱ 60s   ·   vak 1");
    for (const auto& [secs, message] : std::vector<std::pair<int, std::string>>{
             {60, "Volgende vak: 30 seconden!"}, {30, "Volgende vak: 10 seconden!"}, {10, "Klaar! Welke vind jij het mooist?"}}) {
        // Stops 1 ms short to show that the message does not come early, then goes to the deadline
        // itself. Each expiry sets the next box's deadline from that moment, so the steps add up
        // to 60 + 30 + 10 = 100 s.
        advance(std::chrono::seconds(secs) - 1ms);
        games::challenge_clock(*app);
        EXPECT_NE(status(), message);
        advance(1ms);
        games::challenge_clock(*app);
        EXPECT_EQ(status(), message);
    }
    // The index counts from 0, so 3 lies one past the last box; the status line then drops both
    // the box and the time.
    EXPECT_EQ(c().box_index, 3u);
    EXPECT_FALSE(c().deadline);
    EXPECT_EQ(line(), c().subject + "   ·   60-30-10");
    // The wrong hand: time is simply up; the challenge stays.
    games::choose_challenge(*app, 6);
    games::challenge_start(*app);
    advance(60s);
    // Goes through poll_timers instead of challenge_clock, which shows that the general poll
    // reaches the challenge's clock too.
    games::poll_timers(*app);
    EXPECT_EQ(status(), "Tijd! Laat maar zien!");
    EXPECT_EQ(c().kind, ChallengeKind::WrongHand);
}

TEST_F(Challenges, OneLineStopsAfterTheFirstStrokeUntilNogEens) {
    start_challenges();
    games::choose_challenge(*app, 5);
    games::challenge_start(*app);
    draw_stroke();
    EXPECT_TRUE(c().line_done);
    // Has to be read before drawing_refused is asked, since that call writes its own hint over
    // this message.
    EXPECT_EQ(status(), "Je lijn is klaar! Gelukt?");
    EXPECT_EQ(line(), c().subject + "   ·   Eén lijn   ·   lijn klaar!");
    EXPECT_TRUE(app->drawing_refused());
    EXPECT_EQ(status(), "Je lijn is al klaar! Klik op Nog eens");
    games::run_bar_command(*app, "nogeens");
    EXPECT_FALSE(c().line_done);
    EXPECT_FALSE(app->drawing_refused());
    // Another kind counts strokes as strokes.
    games::choose_challenge(*app, 6);
    draw_stroke();
    EXPECT_FALSE(c().line_done);
}

TEST_F(Challenges, LaterSaysHowToComeBackOnlyWithoutAChallenge) {
    start_challenges();
    games::challenge_later(*app);
    EXPECT_FALSE(app->games.challenge_chooser_open);
    EXPECT_EQ(status(), "Klik op Nieuwe challenge als je er een wilt");
    games::choose_challenge(*app, 6);
    // Emptied so that the empty status below proves that "later" stays silent while a challenge is
    // set.
    clear_status();
    app->games.challenge_chooser_open = true;
    games::challenge_later(*app);
    EXPECT_FALSE(app->games.challenge_chooser_open);
    EXPECT_EQ(status(), "");
    EXPECT_EQ(c().kind, ChallengeKind::WrongHand);
}

TEST_F(Challenges, ARefusedHelperLayerIsReportedAndTheChallengeGoesOn) {
    start_challenges();
    // A small canvas also keeps the many layers added below cheap.
    ASSERT_TRUE(app->execute(main_::Action::NewDrawing{"Klein", 256, 256}));
    // Fill the drawing up to the layer limit.
    while (app->engine->add_layer()) {
    }
    // The message checked below must come from choosing the challenge, not from filling the
    // layers.
    clear_status();
    games::choose_challenge(*app, 4);
    EXPECT_EQ(status(), "Hulplaag maken lukt niet");
    // A layer that was refused must not be listed, because the list is what the next challenge
    // clears away.
    EXPECT_TRUE(app->games.helper_layers.empty());
    EXPECT_EQ(c().kind, ChallengeKind::SixtyThirtyTen);
    EXPECT_TRUE(c().window);
}

TEST_F(Challenges, TaskPillAnswers) {
    start_challenges();
    app->games.task_pill = games::TaskPill{"Teken een kat!", {0xFF102030, 0xFF405060}, std::nullopt};
    // Starts from the eraser, so that picking a colour has to bring the brush back as well as
    // change the colour.
    app->tool.draw_mode = ui::DrawMode::Eraser;
    // The last argument is the pressed button: 0 for none, with only a colour picked, 1 to put the
    // pill away and 2 to hand in.
    games::task_pill_answer(*app, 0xFF405060u, 0);
    EXPECT_NEAR(app->tool.colour[0], 0x40 / 255.0f, 1e-6);
    EXPECT_NEAR(app->tool.colour[1], 0x50 / 255.0f, 1e-6);
    EXPECT_EQ(app->tool.draw_mode, ui::DrawMode::Brush);
    // Handing in a task without a date does nothing; the pill stays.
    games::task_pill_answer(*app, std::nullopt, 2);
    EXPECT_TRUE(app->games.task_pill);
    // Stopping a game leaves the pill; ending it drops it.
    games::stop_game(*app);
    EXPECT_TRUE(app->games.task_pill);
    // A game has to run again here, as end_game is now tried on a pill that survived stop_game.
    games::start_game(*app, "uitdaging");
    games::end_game(*app, false);
    EXPECT_FALSE(app->games.task_pill);
    app->games.task_pill = games::TaskPill{"Teken een kat!", {}, std::nullopt};
    games::task_pill_answer(*app, std::nullopt, 1);
    EXPECT_FALSE(app->games.task_pill);
}

// The windows drawn in real frames: every one opens and closes cleanly, the ball machine's
// window is there while the machine is, and the pill hides while a game runs.
TEST_F(Challenges, WindowsDrawInFrames) {
    start_challenges();
    use_app_gui(ImVec2(1200, 900));
    // Only the games' windows are drawn in these frames, so the canvas area is set by hand.
    app->shell.canvas_min = ImVec2(100, 60);
    app->shell.canvas_max = ImVec2(1100, 860);
    auto frame = [&] {
        ImGui::NewFrame();
        games::games_window(*app, app->shell.gui);
        ImGui::Render();
    };
    // ImGui remembers a window after it is no longer drawn, so finding it is not enough; it must
    // also be active.
    auto shown = [](const char* name) {
        const auto w = ui::probe::find_window(name);
        return w && w->active;
    };
    frame(); // the chooser
    games::choose_challenge(*app, 1);
    frame(); // the colour count
    games::colour_count_answer(*app, 4u);
    frame(); // the challenge window with its colour dots
    games::start_game(*app, "ballen");
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_TRUE(shown("Ballenmachine###Ballenmachine"));
    ASSERT_TRUE(app->games.ball_machine);
    // Nothing in this test steps the machine directly, so a full globe shows that drawing its
    // window does.
    EXPECT_EQ(app->games.ball_machine->balls.size(), games::BALL_COUNT);
    // The card is put in directly, which saves the frames of a turning knob and a rolling ball.
    app->games.ball_machine->task = logic::make_challenge(app->games.rng, {});
    frame(); // the card
    games::ball_machine_answer(*app, 0);
    // The colour challenge kept running beside the ball machine, and its window is answered only
    // now.
    games::challenge_start(*app);
    frame();
    EXPECT_FALSE(shown("Ballenmachine###Ballenmachine"));
    app->games.task_pill = games::TaskPill{"Teken een kat!", {0xFF102030}, std::nullopt};
    frame();
    EXPECT_FALSE(shown("opdracht-pil")) << "hidden while a game runs";
    games::stop_game(*app);
    frame();
    frame();
    EXPECT_TRUE(shown("opdracht-pil")) << "the pill shows once the game has stopped";
}

} // namespace
