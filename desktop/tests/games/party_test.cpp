// The party games and dice a face at state level, on a real game drawing with the test's clock
// and fixed seeds: set-up, hand-overs, turns, votes, points, end screens and the dialogs'
// buttons through their demo anchors.
#include <array>
#include <map>

#include "app_fixture.h"
#include "gui_test_context.h"
#include "games.h"
#include "menu.h"

namespace {

using namespace std::chrono_literals;

struct Party : AppFixture {
    // The button positions by anchor id, as the last drawn frame reported them. It stays empty
    // until use_gui installs the sink.
    std::map<std::string, ui::Rect> anchors;

    // The drawing gives the games a document to work on. Both seeds are set before a game starts,
    // so the draws repeat from run to run. The status is cleared last, so that a message a test
    // finds there was not left by this set-up.
    void SetUp() override {
        start();
        ASSERT_TRUE(app->execute(main_::Action::NewDrawing{"Mijn tekening", 256, 256}));
        app->games.party_seed = 7;
        app->games.rng = logic::Xorwow::from_seed(11);
        clear_status();
    }
    // The sink installed by use_gui holds a pointer to this fixture, so it has to go before the
    // fixture does.
    void TearDown() override { ui::set_anchor_sink(nullptr); }

    // This accessor and those below it look straight into the game, so the matching game must be
    // running. After stop_game, references taken through them no longer hold.
    party::PartyGame& p() { return *app->games.party; }
    dice::DiceGame& d() { return *app->games.dice; }
    template <class T> bool in() const { return std::holds_alternative<T>(app->games.party->phase); }
    template <class T> bool on() const { return std::holds_alternative<T>(app->games.dice->screen); }
    // Throws std::bad_variant_access in any other phase, so a test that has strayed from the
    // expected course fails here and does not read a wrong message.
    const party::phase::HandOver& hand() const { return std::get<party::phase::HandOver>(app->games.party->phase); }

    // Takes the route of the set-up dialog: the names go into its text field, then answer 1
    // starts. With too few names the game stays in the set-up, which TooFewPlayersStayInTheSetup
    // uses.
    void start_with(std::string_view id, std::string names) {
        games::start_game(*app, id);
        // A failed ASSERT in a helper returns from the helper only; the test that called it runs
        // on.
        ASSERT_TRUE(app->games.party);
        std::get<party::phase::Setup>(p().phase).text = std::move(names);
        party::setup_answer(*app, 1);
    }
    // One stroke of the player whose turn it is.
    void stroke() {
        app->begin_stroke(20.0f, 20.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
        app->continue_stroke(90.0f, 60.0f, 1.0f, 0.0f, 0.0f);
        app->continue_stroke(150.0f, 120.0f, 1.0f, 0.0f, 0.0f);
        app->finish_stroke(false);
    }
    bool stroke_refused() {
        app->begin_stroke(30.0f, 30.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
        // A refused stroke shows as nothing pending after the begin. The finish below closes a
        // stroke that was accepted, so that it does not stay open for the rest of the test.
        const bool refused = !app->stroke.pending;
        app->finish_stroke(false);
        return refused;
    }
    // Plays the fake artist up to the votes: every secret seen, every line drawn.
    void play_lines() {
        // The secrets take one hand-over per player and the lines two rounds, so three players
        // give three secrets and then six line turns. It leaves the game at the first voter's
        // hand-over.
        const std::size_t n = p().players.size();
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(hand().kind, party::HandOverKind::ViewSecret);
            party::hand_over_pressed(*app);
            ASSERT_TRUE(in<party::phase::Secret>());
            party::secret_seen(*app);
        }
        for (std::size_t t = 0; t < 2 * n; ++t) {
            ASSERT_EQ(hand().kind, party::HandOverKind::DrawLine);
            party::hand_over_pressed(*app);
            ASSERT_TRUE(in<party::phase::Drawing>());
            // The pen follows the player, not the turn: with three players, turn 3 has the first
            // player's colour again.
            EXPECT_EQ(app->games.game_pen_colour, party::player_colour(t % n));
            stroke();
            // This first poll must leave the turn open. The one 600 ms later closes it and brings
            // the next hand-over.
            party::poll(*app);
            ASSERT_TRUE(in<party::phase::Drawing>()) << "the line turn waits 0.6 s";
            advance(600ms);
            party::poll(*app);
        }
    }
    // Checks that it is this voter's turn before pressing on, so a vote that was skipped or
    // counted twice shows at once.
    void vote(std::size_t voter, std::size_t chosen) {
        ASSERT_EQ(hand().kind, party::HandOverKind::CastVote);
        ASSERT_EQ(hand().player, voter);
        party::hand_over_pressed(*app);
        party::vote_answer(*app, chosen);
    }

    // The covered pixels of the drawing's active layer.
    std::size_t inked_pixels() {
        const auto rgba = app->engine->read_layer_rgba(app->open_doc()->meta.active_layer);
        std::size_t n = 0;
        // Alpha is every fourth byte, starting at 3. A layer that cannot be read counts as 0
        // pixels.
        if (rgba)
            for (std::size_t i = 3; i < rgba->size(); i += 4) n += (*rgba)[i] > 0;
        return n;
    }

    // One frame of the games window as the frame draws it; the anchors of its buttons.
    void frame() {
        // Cleared first, so the map holds just what this frame drew. The tests that expect a
        // button to be absent depend on that.
        anchors.clear();
        // NewFrame and Render enclose the drawing, and finish_layers has to run before Render
        // closes the frame.
        ImGui::NewFrame();
        ui::begin_layout();
        games::games_window(*app, app->shell.gui);
        ui::finish_layers();
        ImGui::Render();
    }
    void use_gui() {
        use_app_gui(ImVec2(1200, 800));
        // An id reported twice within a frame keeps its last rectangle.
        ui::set_anchor_sink([this](std::string_view id, ui::Rect r) { anchors[std::string(id)] = r; });
        frame();
        frame();
    }
    void press(const std::string& anchor) {
        // A dialog that just appeared finds its size and place in its first frames.
        for (int i = 0; i < 3; ++i) frame();
        ASSERT_TRUE(anchors.contains(anchor)) << anchor;
        // The centre is worked out before click_at starts. The frames it draws through the
        // callback clear the map, so the position could not be looked up later.
        click_at(anchors[anchor].centre(), [this] { frame(); });
    }
};

TEST_F(Party, PreferencesAreReadAndClamped) {
    struct Case {
        store::Json secs, level;
        std::uint32_t want_secs, want_level;
    };
    // Seconds are held between 30 and 90 and the level between 0 and 3. A stored value of the
    // wrong type does not count as out of range but gives the defaults, 60 and 0.
    for (const Case& c : {Case{10, -1, 30, 0}, Case{200, 7, 90, 3}, Case{"lang", "x", 60, 0}, Case{45, 2, 45, 2}}) {
        store::set("party_secs", c.secs);
        store::set("party_level", c.level);
        // A number where the names should be reads as an empty text, so the set-up opens with a
        // blank field.
        store::set("party_names", store::Json(12));
        party::start_party(*app, "wie_tekende");
        const auto& s = std::get<party::phase::Setup>(p().phase);
        EXPECT_EQ(s.seconds, c.want_secs) << c.secs;
        EXPECT_EQ(s.level, c.want_level) << c.level;
        EXPECT_EQ(s.text, "");
        EXPECT_TRUE(p().line_done);
    }
}

TEST_F(Party, TooFewPlayersStayInTheSetup) {
    struct Case {
        const char* game;
        const char* names;
        const char* message;
    };
    // The fake artist needs three players and the other two games two. Blank or empty text does
    // not reach either minimum.
    for (const Case& c : {Case{"doorteken", "   ", "Met minstens 2 spelers"}, Case{"valse_kunstenaar", "", "Met minstens 3 spelers"},
                          Case{"wie_tekende", "Jij", "Met minstens 2 spelers"},
                          Case{"valse_kunstenaar", "Anna, Bram", "Met minstens 3 spelers"}}) {
        clear_status();
        start_with(c.game, c.names);
        EXPECT_TRUE(in<party::phase::Setup>()) << c.game << " " << c.names;
        EXPECT_EQ(status(), c.message);
        // The refused start leaves the player list empty, so a later attempt does not begin with
        // half a list.
        EXPECT_TRUE(p().players.empty());
    }
    start_with("doorteken", "A, B, C, D, E, F, G, H, I");
    // Nine names are cut to eight and "I" does not play, but the text is remembered as it was
    // typed.
    EXPECT_EQ(p().players.size(), 8u);
    EXPECT_EQ(p().players.back(), "H");
    EXPECT_EQ(store::get_string("party_names"), "A, B, C, D, E, F, G, H, I");
    // "Jij" is dropped while the text is blank, since nobody typed it, and kept once it was typed
    // as a name.
    EXPECT_EQ(party::filter_player_names({"Jij", "Bo", "Jij"}, " \t"), (std::vector<std::string>{"Bo"}));
    EXPECT_EQ(party::filter_player_names({"Jij"}, "Jij"), (std::vector<std::string>{"Jij"}));
}

TEST_F(Party, RankingsAndVoteLinesKeepPlayerOrderOnTies) {
    party::start_party(*app, "valse_kunstenaar");
    p().players = {"Anna", "Bram", "Cas"};
    p().totals = {3, 5, 5};
    // Bram and Cas both have 5, and Bram comes first because he is earlier in the player list. The
    // cup takes the place of "1."; the other lines carry their number.
    EXPECT_EQ(party::ranking_lines(p()), (std::vector<std::string>{"🏆 Bram 5", "2. Cas 5", "3. Anna 3"}));
    p().totals = {4, 4, 1};
    EXPECT_EQ(party::ranking_lines(p())[0], "🏆 Anna 4");
    party::FakeArtistRound f;
    f.names = {"Anna", "Bram", "Cas"};
    f.votes = {2, 2, 1};
    // The votes are counts per player, sorted from high to low with ties in player order. One vote
    // reads "stem", other numbers including 0 read "stemmen".
    EXPECT_EQ(party::vote_lines(f), (std::vector<std::string>{"Anna: 2 stemmen", "Bram: 2 stemmen", "Cas: 1 stem"}));
    f.votes = {0, 1, 2};
    EXPECT_EQ(party::vote_lines(f), (std::vector<std::string>{"Cas: 2 stemmen", "Bram: 1 stem", "Anna: 0 stemmen"}));
    EXPECT_EQ(party::player_colour(7), 0xFFE53935u) << "the eighth player draws in the first player's red";
    EXPECT_EQ(party::seconds_label(45), "45s");
    // 90 seconds are one minute and 30 seconds. Below a minute the label is the bare number with
    // an s.
    EXPECT_EQ(party::seconds_label(90), "1:30");
}

TEST_F(Party, FakeArtistTiedVotesLetTheFakeEscape) {
    start_with("valse_kunstenaar", "Anna, Bram, Cas");
    ASSERT_TRUE(p().fake_round);
    EXPECT_EQ(p().fake_round->rounds, 2u);
    EXPECT_EQ(hand().message, "Alleen Anna kijkt! Klik op Bekijk.");
    play_lines();
    // Two rounds of three players: the turn counter has run through all six turns.
    EXPECT_EQ(p().fake_round->line_turn, 6u);
    // 1-1-1: nobody alone at the top.
    vote(0, 1);
    vote(1, 2);
    vote(2, 0);
    ASSERT_TRUE(in<party::phase::FakeEnd>());
    const auto& end = std::get<party::phase::FakeEnd>(p().phase);
    // Who is the fake comes from the generator, so it is read from the round and not assumed. The
    // three votes are spread evenly, so the result is the same whoever it is.
    const std::size_t fake = p().fake_round->fake;
    const std::string name = p().players[fake];
    EXPECT_EQ(end.title, "🕵️ " + name + " was de valse kunstenaar!");
    // Compares just the beginning, because further text follows the blank line.
    EXPECT_TRUE(end.text.starts_with(name + " is ontsnapt! Het onderwerp was " + p().fake_round->subject + ". " + name + " +2\n\n"))
        << end.text;
    // The escape gives the fake 2 points and the others nothing.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(p().totals[i], i == fake ? 2 : 0);
    // The players drew on one canvas, so there is one picture under the shared key and not one per
    // player.
    EXPECT_TRUE(p().captures.contains(party::SHARED_KEY));
    EXPECT_EQ(std::max(p().captures[party::SHARED_KEY].width, p().captures[party::SHARED_KEY].height), 640u);
    // Another round: a new fake and word from the same generator; the totals stay.
    party::end_answer(*app, 1);
    EXPECT_EQ(hand().kind, party::HandOverKind::ViewSecret);
    // The previous round's picture is dropped, or it would turn up in the new round.
    EXPECT_TRUE(p().captures.empty());
    EXPECT_EQ(p().round_counter, 2u);
    EXPECT_EQ(p().totals[fake], 2);
}

TEST_F(Party, FakeArtistCaughtGuessesOrTheOthersScore) {
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right);
        start_with("valse_kunstenaar", "Anna, Bram, Cas");
        play_lines();
        const std::size_t fake = p().fake_round->fake;
        // With three players (fake + 1) % 3 is never the fake: fake 2 gives 0.
        const std::size_t other = (fake + 1) % 3;
        // Everybody but the fake votes for the fake; the fake votes for another player. A vote for
        // oneself is ignored and brings the same voter back.
        for (std::size_t v = 0; v < 3; ++v) {
            if (v == 0) {
                party::hand_over_pressed(*app);
                party::vote_answer(*app, 0);
                EXPECT_EQ(p().fake_round->voted, 0u);
                // The ignored vote leads back to the hand-over of the same voter, so vote() below
                // can press it again as if nothing had happened.
                EXPECT_EQ(hand().player, 0u);
            }
            // The fake ends with two votes and the other player with one. Alone at the top, the
            // fake is caught and may guess.
            vote(v, v == fake ? other : fake);
        }
        ASSERT_TRUE(in<party::phase::FakeGuess>());
        const std::string subject = p().fake_round->subject;
        // The guess is either the exact word or one that is no word at all, so neither case
        // depends on how strictly spelling is compared.
        party::resolve_fake_artist(*app, right ? subject : std::string("zzzzzzzzzzzz"));
        ASSERT_TRUE(in<party::phase::FakeEnd>());
        const std::string& text = std::get<party::phase::FakeEnd>(p().phase).text;
        // A right guess gives the fake 2 and the others 0; a wrong one gives the fake 0 and the
        // others 1 each.
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(p().totals[i], right ? (i == fake ? 2 : 0) : (i == fake ? 0 : 1));
        if (right)
            EXPECT_TRUE(text.starts_with("Ontmaskerd… maar " + p().players[fake] + " raadde het onderwerp (" + subject + ")!"));
        else
            EXPECT_TRUE(text.starts_with("Ontmaskerd! Het onderwerp was " + subject + ". Alle anderen +1"));
        EXPECT_NE(text.find(p().players[fake] + ": 2 stemmen"), std::string::npos) << text;
        // Ends the party before the second pass. The text above refers into its phase and must not
        // be read after this.
        games::stop_game(*app);
        EXPECT_FALSE(app->games.party);
    }
}

TEST_F(Party, FakeArtistLineTurnAllowsOneStrokeAndNoFinishButton) {
    start_with("valse_kunstenaar", "Anna, Bram, Cas");
    EXPECT_TRUE(stroke_refused()) << "no turn open while secrets are viewed";
    // Every secret has to be seen before the first line turn is handed over.
    for (int i = 0; i < 3; ++i) {
        party::hand_over_pressed(*app);
        party::secret_seen(*app);
    }
    EXPECT_EQ(hand().message, "Ronde 1 van 2: zet één lijn. Eén streek, niet meer!");
    party::hand_over_pressed(*app);
    EXPECT_FALSE(party::finish_offered(p()));
    EXPECT_FALSE(p().drawing_deadline) << "a line turn has no timer";
    EXPECT_EQ(games::status_line(*app, "valse_kunstenaar"), "🕵️ Anna: één lijn   ·   ronde 1 van 2");
    advance(10min);
    party::poll(*app);
    EXPECT_TRUE(in<party::phase::Drawing>()) << "the game waits for the stroke";
    stroke();
    // The one stroke is spent, so a second is refused although the turn is still on screen.
    EXPECT_TRUE(stroke_refused());
    EXPECT_EQ(status(), "Wacht even: nu is iemand anders aan de beurt");
    // Nothing polls between the stroke and this step, so the 600 ms must run from the stroke and
    // not from the first poll after it. At 599 ms the turn is open; one millisecond later it is
    // Bram's.
    advance(599ms);
    party::poll(*app);
    EXPECT_TRUE(in<party::phase::Drawing>());
    advance(1ms);
    party::poll(*app);
    EXPECT_EQ(hand().kind, party::HandOverKind::DrawLine);
    EXPECT_EQ(hand().name, "Bram");
}

TEST_F(Party, WhoDrewThisTwoPlayersTimedTurnsAndGuesses) {
    start_with("wie_tekende", "Anna, Bram");
    ASSERT_TRUE(p().whodrew);
    // Copied now, because the later messages and the end text have to name the same subject.
    const std::string subject = p().subject;
    EXPECT_FALSE(subject.empty());
    EXPECT_EQ(hand().kind, party::HandOverKind::DrawSubject);
    EXPECT_TRUE(hand().message.starts_with("Teken: " + subject + "\n\n"));
    // Anna draws until the time is up; Bram presses "Klaar!".
    party::hand_over_pressed(*app);
    EXPECT_EQ(app->games.game_pen_colour, 0xFFE53935u);
    // Unlike the fake artist's line turn, a timed drawing may be ended early.
    EXPECT_TRUE(party::finish_offered(p()));
    EXPECT_EQ(games::status_line(*app, "wie_tekende"), "🔍 Anna tekent: " + subject + "   ·   1:00");
    // The stroke is deliberately left unfinished, so that the end of the time has to deal with it.
    app->begin_stroke(20.0f, 20.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    app->continue_stroke(120.0f, 90.0f, 1.0f, 0.0f, 0.0f);
    // The turn lasts 60 seconds: it is still open one millisecond before and closes exactly on
    // time.
    advance(59999ms);
    party::poll(*app);
    EXPECT_TRUE(in<party::phase::Drawing>());
    advance(1ms);
    party::poll(*app);
    EXPECT_FALSE(app->stroke.pending) << "the stroke in progress ends with the turn and is captured";
    ASSERT_TRUE(p().captures.contains(0));
    const party::RgbaImage& anna = p().captures[0];
    // Counts the covered pixels in the captured picture itself. More than 50 shows that the
    // cut-off stroke got into it.
    std::size_t inked = 0;
    for (std::size_t i = 3; i < anna.pixels.size(); i += 4) inked += anna.pixels[i] > 0;
    EXPECT_GT(inked, 50u);
    EXPECT_EQ(hand().name, "Bram");
    // Bram's hand-over does not show Anna's drawing behind it, nor can he undo back to it.
    EXPECT_EQ(inked_pixels(), 0u) << "the previous drawing shows behind the hand-over";
    EXPECT_FALSE(menu::can_undo(*app));
    party::hand_over_pressed(*app);
    stroke();
    // Goes through the bar's command, the other way to end a turn besides the clock. Bram is
    // player 1, and his picture is stored under that key.
    games::run_bar_command(*app, "partyklaar");
    ASSERT_TRUE(p().captures.contains(1));
    // Guessing: each drawing by the one other player, in the shuffled order.
    const std::vector<std::size_t> order = p().whodrew->order;
    for (std::size_t k = 0; k < 2; ++k) {
        const std::size_t author = order[k];
        EXPECT_EQ(hand().kind, party::HandOverKind::GuessAuthor);
        // With two players the one who is not the author is 1 - author.
        EXPECT_EQ(hand().player, 1 - author);
        party::hand_over_pressed(*app);
        ASSERT_TRUE(in<party::phase::WhoGuess>());
        // The first guess is right, the second wrong (the guesser picks themself).
        party::whodrew_answer(*app, k == 0 ? author : 1 - author);
        ASSERT_TRUE(in<party::phase::Reveal>());
        EXPECT_EQ(std::get<party::phase::Reveal>(p().phase).author, author);
        party::show_whodrew_turn(*app);
    }
    ASSERT_TRUE(in<party::phase::RoundEnd>());
    const auto& end = std::get<party::phase::RoundEnd>(p().phase);
    EXPECT_EQ(end.title, "🔍 Zo zat het!");
    EXPECT_TRUE(end.text.starts_with("Onderwerp: " + subject + "\n")) << end.text;
    EXPECT_EQ(p().totals[0] + p().totals[1], 2) << "each drawing gives n - 1 points";
    // Drawing 0 was guessed right (a point for its guesser), drawing 1 wrong (a point for its
    // author): with two players both points go to the author of drawing 1.
    EXPECT_EQ(p().totals[order[1]], 2);
    const auto entries = party::end_entries(p());
    ASSERT_EQ(entries.size(), 2u);
    // The entries follow the players, not the shuffled order in which the drawings were guessed.
    EXPECT_EQ(entries[0].label, "Anna");
    EXPECT_EQ(*entries[0].text, "+" + std::to_string(p().whodrew->round_points[0]));
}

TEST_F(Party, WhoDrewThisGuessersSkipTheAuthorAndOrdersAreShuffled) {
    start_with("wie_tekende", "A, B, C, D");
    std::vector<std::vector<std::size_t>> orders;
    for (int round = 0; round < 4; ++round) {
        orders.push_back(p().whodrew->order);
        // Works on a copy, so the guesses below do not touch the running game.
        party::WhoDrewRound w = *p().whodrew;
        // The author last in the list: after the second-to-last guesser the drawing is done.
        w.order = {3, 0, 1, 2};
        w.drawing = 0;
        w.guesser = 0;
        // The author is player 3, so players 0, 1 and 2 guess. All are right and get a point, and
        // after player 2 the next in line would be the author, who is passed over, so the drawing
        // is done.
        for (std::size_t g = 0; g < 3; ++g) party::register_whodrew_guess(w, 3);
        EXPECT_EQ(w.drawing, 1u);
        EXPECT_EQ(w.guesser, 0u);
        EXPECT_EQ(w.round_points, (std::vector<std::int32_t>{1, 1, 1, 0}));
        // Drawing 1 (author 0): guesser 0 is skipped.
        party::register_whodrew_guess(w, 2);
        EXPECT_EQ(w.round_points[0], 2) << "a wrong guess by player 1 scores for author 0";
        EXPECT_EQ(w.guesser, 2u);
        party::end_answer(*app, 1); // nothing outside the end screen
        // Puts the game straight on its end screen, so that the next round can start without
        // playing this one.
        p().phase = party::phase::RoundEnd{};
        party::end_answer(*app, 1);
    }
    // Two rounds in a row may draw the same order by chance, so one difference among the four is
    // enough.
    EXPECT_TRUE(orders[0] != orders[1] || orders[1] != orders[2] || orders[2] != orders[3]) << "shuffled per round";
}

TEST_F(Party, ChainTwoPlayersTakeTurnsAndTheFirstWriterMovesOn) {
    start_with("doorteken", "Anna, Bram");
    ASSERT_TRUE(p().chain);
    // Two players still make a full chain of writing, drawing and writing, with Anna playing the
    // first and last step.
    EXPECT_EQ(p().chain->steps, 3u);
    EXPECT_EQ(hand().kind, party::HandOverKind::WriteChain);
    EXPECT_EQ(hand().name, "Anna");
    EXPECT_EQ(hand().message, "Jij begint: verzin een zin (of houd deze).");
    party::hand_over_pressed(*app);
    const auto& write = std::get<party::phase::ChainWrite>(p().phase);
    const auto prompts = logic::silly_prompts();
    // Which prompt is offered depends on the generator, so the test asks only whether it comes
    // from the list.
    EXPECT_NE(std::find(prompts.begin(), prompts.end(), write.text), prompts.end());
    party::chain_other_idea(*app);
    EXPECT_NE(std::find(prompts.begin(), prompts.end(), std::get<party::phase::ChainWrite>(p().phase).text), prompts.end());
    // The spaces around the sentence are taken off, as the hand-over message below shows.
    std::get<party::phase::ChainWrite>(p().phase).text = "  Een kat die pizza bakt ";
    party::chain_text_done(*app);
    EXPECT_EQ(hand().kind, party::HandOverKind::DrawChain);
    EXPECT_EQ(hand().name, "Bram");
    EXPECT_EQ(hand().message, "Teken dit (alleen jij ziet het):\n\n“Een kat die pizza bakt”");
    party::hand_over_pressed(*app);
    EXPECT_EQ(app->games.game_pen_colour, 0xFFFF9800u) << "step 1 draws in orange";
    EXPECT_EQ(games::status_line(*app, "doorteken"), "🔗 Bram tekent: Een kat die pizza bakt   ·   1:00");
    stroke();
    party::finish_drawing(*app);
    EXPECT_TRUE(p().captures.contains(1));
    EXPECT_EQ(hand().name, "Anna");
    EXPECT_EQ(hand().message, "Kijk naar de tekening en schrijf op wat het is.");
    party::hand_over_pressed(*app);
    // The field is empty here: a suggested sentence would stand in the way of describing the
    // drawing.
    EXPECT_EQ(std::get<party::phase::ChainWrite>(p().phase).text, "");
    party::chain_other_idea(*app); // only at step 0
    EXPECT_EQ(std::get<party::phase::ChainWrite>(p().phase).text, "");
    std::get<party::phase::ChainWrite>(p().phase).text = "   ";
    // A blank text does not hold up the chain. It is recorded as "…" and the round ends.
    party::chain_text_done(*app);
    ASSERT_TRUE(in<party::phase::RoundEnd>());
    EXPECT_EQ(std::get<party::phase::RoundEnd>(p().phase).text, "Van “Een kat die pizza bakt” naar “…”");
    const auto entries = party::end_entries(p());
    // The end screen has one entry per step, in order: text, picture, text.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].label, "Anna");
    EXPECT_EQ(*entries[0].text, "“Een kat die pizza bakt”");
    EXPECT_TRUE(entries[1].has_picture);
    EXPECT_EQ(entries[1].label, "Bram");
    EXPECT_EQ(*entries[2].text, "“…”");
    // The chain is played for fun and gives no points.
    EXPECT_EQ(p().totals, (std::vector<std::int32_t>{0, 0}));
    // Round 2: Bram writes, Anna draws, Bram guesses.
    party::end_answer(*app, 1);
    EXPECT_EQ(p().chain->start, 1u);
    EXPECT_EQ(hand().name, "Bram");
    // The start moves on by one each round and the step is added to it: step 1 gives (1 + 1) % 2 =
    // 0, Anna, and step 2 gives (1 + 2) % 2 = 1, Bram.
    EXPECT_EQ(p().chain->player(1), "Anna");
    EXPECT_EQ(p().chain->player(2), "Bram");
}

TEST_F(Party, ChainLengthsTextsAndColours) {
    // The number of steps is odd, so a chain begins and ends with a text: an odd number of players
    // gives that many steps, an even number one more.
    for (const auto& [n, steps] : std::vector<std::pair<std::size_t, std::size_t>>{{3, 3}, {4, 5}, {5, 5}, {6, 7}, {7, 7}, {8, 9}}) {
        std::string names;
        for (std::size_t i = 0; i < n; ++i) names += std::string(i ? ", " : "") + static_cast<char>('A' + i);
        start_with("doorteken", names);
        EXPECT_EQ(p().chain->steps, steps) << n;
        if (n == 4) {
            EXPECT_EQ(p().chain->player(4), "A") << "the first player plays steps 0 and 4";
        }
    }
    party::ChainRound c;
    c.names = {"A", "B"};
    // Nine steps leave room to record at step 2 without that being the end of the chain.
    c.steps = 9;
    // The text is cut to 80 characters and the round moves to step 1, which is why the next text
    // is refused.
    EXPECT_TRUE(party::record_chain_text(c, std::string(100, 'x')));
    EXPECT_EQ(c.texts[0], std::string(80, 'x'));
    EXPECT_FALSE(party::record_chain_text(c, "te laat")) << "step 1 is a drawing";
    c.step = 2;
    // 79 letters and two ë are 81 characters, so one ë goes. A cut at 80 bytes would split the
    // first ë, which takes two bytes.
    EXPECT_TRUE(party::record_chain_text(c, std::string(79, 'y') + "ëë"));
    EXPECT_EQ(c.texts[2], std::string(79, 'y') + "ë") << "characters, not bytes";
    // The colour belongs to the step. Seven colours go round, so step 7 is back at the red of
    // index 0.
    for (const auto& [step, colour] : std::vector<std::pair<std::size_t, std::uint32_t>>{
             {1, 0xFFFF9800}, {3, 0xFF43A047}, {5, 0xFF8E24AA}, {7, 0xFFE53935}})
        EXPECT_EQ(party::player_colour(step), colour) << step;
}

TEST_F(Party, DialogButtonsDriveAChainRound) {
    use_gui();
    games::start_game(*app, "doorteken");
    std::get<party::phase::Setup>(p().phase).text = "Anna, Bram";
    press("party:start");
    ASSERT_EQ(hand().kind, party::HandOverKind::WriteChain);
    press("party:ok");
    ASSERT_TRUE(in<party::phase::ChainWrite>());
    // The text field is left alone: the suggested sentence is accepted as it stands.
    press("party:klaar");
    ASSERT_EQ(hand().kind, party::HandOverKind::DrawChain);
    press("party:ok");
    ASSERT_TRUE(in<party::phase::Drawing>());
    // The map still holds the buttons of the last frame before the press took effect, so a new
    // frame is needed before looking for absent ones.
    frame();
    EXPECT_FALSE(anchors.contains("party:ok")) << "no dialog while drawing";
    stroke();
    party::finish_drawing(*app);
    press("party:ok");
    frame();
    EXPECT_FALSE(anchors.contains("party:klaar")) << "only the first step has the anchored Klaar";
    // The last step has no anchor to click, so the text and the Klaar are given directly.
    std::get<party::phase::ChainWrite>(p().phase).text = "een kat";
    party::chain_text_done(*app);
    ASSERT_TRUE(in<party::phase::RoundEnd>());
    frame();
    frame();
    ASSERT_TRUE(anchors.contains("party:nog"));
    // Stopping from the end screen removes the party and also clears the current game.
    press("party:stop");
    EXPECT_FALSE(app->games.party);
    EXPECT_FALSE(app->games.current_game);
}

// ---- Dice a face

struct Dice : Party {
    // Like start_with, but for the dice: one name leads straight to the throw, more names first to
    // a hand-over. Blank text gives the single player "Jij".
    void start_dice(std::string names) {
        games::start_game(*app, "dobbel");
        ASSERT_TRUE(app->games.dice);
        std::get<dice::screen::Setup>(d().screen).text = std::move(names);
        dice::setup_answer(*app, 1);
    }
    // A throw asked for and left to run out.
    void roll() {
        // Must be called with the throw on screen, so for a second player the hand-over has to be
        // pressed first. On return the part's own layer exists and the drawing has begun.
        ASSERT_TRUE(on<dice::screen::Throw>());
        dice::throw_pressed(*app);
        // The die tumbles for 1200 ms and then shows its result until 1900 ms; a roll is not done
        // before that.
        advance(1900ms);
        ASSERT_TRUE(dice::throw_view(std::get<dice::screen::Throw>(d().screen), app->now()).done);
        dice::take_roll(*app);
        ASSERT_TRUE(on<dice::screen::Drawing>());
    }
    // The names in the document's order, in which later layers lie higher, so the newest parts are
    // at the end.
    std::vector<std::string> layer_names() const {
        std::vector<std::string> out;
        for (const auto& l : app->open_doc()->meta.layers) out.push_back(l.name);
        return out;
    }
};

TEST_F(Dice, ThrowShowsTumblingFacesThenTheResult) {
    const auto t0 = main_::Clock::now();
    // A roll that began at t0, with 1 as the stored face and 4 as the result.
    dice::screen::Throw t{t0, 1, 4};
    struct Case {
        std::chrono::milliseconds at;
        std::uint8_t face;
        float tumble;
        bool done;
    };
    // The tumble grows by 0.009 per millisecond: 300 ms gives 2.7. The face changes between 58 and
    // 60 ms. Face 3 at 1199 ms means 20 changes, since 20 % 6 + 1 = 3; steps of a full 60 ms would
    // make 19 and show 2. From 1200 ms the result lies still, and at 1900 ms the throw is done.
    for (const Case& c : {Case{0ms, 1, 0.0f, false}, Case{58ms, 1, 0.522f, false}, Case{60ms, 2, 0.54f, false},
                          Case{300ms, 6, 2.7f, false}, Case{1199ms, 3, 10.791f, false}, Case{1200ms, 4, 0.0f, false},
                          Case{1899ms, 4, 0.0f, false}, Case{1900ms, 4, 0.0f, true}}) {
        const dice::ThrowView v = dice::throw_view(t, t0 + c.at);
        EXPECT_EQ(v.face, c.face) << c.at.count();
        EXPECT_NEAR(v.tumble, c.tumble, 1e-3) << c.at.count();
        EXPECT_EQ(v.done, c.done) << c.at.count();
    }
    EXPECT_EQ(dice::throw_view(dice::screen::Throw{std::nullopt, 1, 6}, t0).face, 1) << "no roll: the stored face";
    EXPECT_EQ(dice::pip_offsets(6).size(), 6u);
    // A number above 6 draws the six pips of the highest face.
    EXPECT_EQ(dice::pip_offsets(9).size(), 6u);
    EXPECT_EQ(dice::pip_offsets(1).size(), 1u);
}

// The animal's cat ears stand up from the head: each ear's tip is its top point, well above both
// corners of its base, and not the corner that points sideways at the other ear.
TEST(DiceCatalogue, TheCatsEarsPointUp) {
    const auto themes = dice::themes();
    const auto animal = std::ranges::find(themes, std::string("dier"), &dice::DiceTheme::id);
    ASSERT_NE(animal, themes.end());
    ASSERT_GE(animal->parts.size(), 5u);
    const auto ears = std::ranges::find(animal->parts[4], std::string("poezenoren"), &dice::DiceOption::n);
    ASSERT_NE(ears, animal->parts[4].end());
    ASSERT_EQ(ears->pic.lines.size(), 2u);
    for (const auto& ear : ears->pic.lines) {
        ASSERT_GE(ear.size(), 3u);
        // y grows downwards, so the smallest y is the highest point.
        const auto tip = std::ranges::min_element(ear, {}, &pictures::Point::y);
        // The leftmost and rightmost points give the ear's width, the measure for how far the tip
        // must stand out.
        const auto [left, right] = std::ranges::minmax_element(ear, {}, &pictures::Point::x);
        // In an ear 100 units wide, every other point has to lie at least 75 below the tip. Points
        // equal to the tip are skipped, because a closed outline may contain it twice.
        for (const pictures::Point& p : ear)
            if (!(p == *tip)) EXPECT_GE(p.y - tip->y, 0.75f * (right->x - left->x)) << p.x << "," << p.y;
    }
}

TEST_F(Dice, SetupNamesAndThemes) {
    store::set("dice_theme", store::Json("draak"));
    games::start_game(*app, "dobbel");
    // A remembered theme that does not exist falls back to the first one.
    EXPECT_EQ(std::get<dice::screen::Setup>(d().screen).theme, 0u);
    EXPECT_EQ(games::status_line(*app, "dobbel"), "🎲 Dobbel een gezicht");
    store::set("dice_theme", store::Json("dier"));
    start_dice("Anna, Bram en Cas; Anna");
    EXPECT_EQ(d().theme, 2u);
    // Commas, semicolons and the word "en" separate names, and the second Anna is dropped, which
    // leaves three.
    ASSERT_EQ(d().players.size(), 3u);
    EXPECT_EQ(d().players[2].name, "Cas");
    EXPECT_TRUE(on<dice::screen::HandOver>());
    EXPECT_EQ(dice::theme_label(dice::current_theme(d())), "dier");
    // Set out of range by hand to show that current_theme holds the index within the list.
    d().theme = 9;
    EXPECT_EQ(dice::current_theme(d()).id, "dier") << "past the end: the last theme";
    start_dice("  ");
    ASSERT_EQ(d().players.size(), 1u);
    EXPECT_EQ(d().players[0].name, "Jij");
    EXPECT_TRUE(on<dice::screen::Throw>()) << "one player never sees the hand-over";
    EXPECT_EQ(store::get_string("dice_theme"), "dier") << "the theme is remembered";
}

TEST_F(Dice, TwoPlayersBuildFacesOnPartLayersAndVote) {
    start_dice("Anna, Bram");
    // Taken after the start and before the first throw, as every throw adds a layer for its part.
    const std::size_t base_layers = app->open_doc()->meta.layers.size();
    dice::hand_over_pressed(*app);
    EXPECT_EQ(games::status_line(*app, "dobbel"), "🎲 Anna   ·   ronde 1 van 6") << "never round 0";
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        // A second press while the die rolls throws nothing new.
        dice::throw_pressed(*app);
        // The result is fixed at the press, not when the die comes to rest, so it can be read
        // while the die still tumbles.
        const std::uint8_t result = std::get<dice::screen::Throw>(d().screen).result;
        advance(500ms);
        dice::throw_pressed(*app);
        EXPECT_EQ(std::get<dice::screen::Throw>(d().screen).result, result);
        // 500 + 1400 = 1900 ms since the first press. Had the second press restarted the roll, it
        // would not be done here.
        advance(1400ms);
        dice::take_roll(*app);
        ASSERT_TRUE(on<dice::screen::Drawing>());
        EXPECT_EQ(d().players[0].rolls.back(), result);
        EXPECT_EQ(d().part, k);
        // The die counts from 1 and the options from 0: a throw of 3 picks option 2.
        EXPECT_EQ(d().option, result - 1u);
        const dice::DiceTheme& theme = dice::current_theme(d());
        const std::string part(dice::PART_NAMES[k]);
        const std::string option(dice::option_name(theme, k, result - 1u));
        ASSERT_TRUE(app->games.copy.example) << "the option's picture is the example";
        EXPECT_EQ(app->games.copy.example->t, option);
        EXPECT_EQ(status(), part + ": " + option + "! Teken het op je gezicht.");
        EXPECT_EQ(games::status_line(*app, "dobbel"),
                  "🎲 Anna   ·   ronde " + std::to_string(k + 1) + " van 6   ·   " + part + ": " + option);
        EXPECT_TRUE(dice::part_offered(d()));
        stroke();
        dice::finish_part(*app);
        // After the sixth part there is no new throw: the face is finished and the next player is
        // up.
        if (k < 5) {
            EXPECT_TRUE(on<dice::screen::Throw>());
        }
    }
    // The parts went onto layers named in part order, which are gone again for Bram.
    EXPECT_EQ(d().part_layers.size(), 0u);
    EXPECT_EQ(app->open_doc()->meta.layers.size(), base_layers);
    EXPECT_TRUE(d().faces.contains(0));
    // The face is kept as a picture before its layers are removed, measured here by its longer
    // side.
    EXPECT_EQ(std::max(d().faces[0].width, d().faces[0].height), 480u);
    EXPECT_TRUE(on<dice::screen::HandOver>());
    EXPECT_EQ(d().current, 1u);
    // 0 means that nothing has been thrown yet.
    EXPECT_EQ(d().rolled, 0);
    dice::hand_over_pressed(*app);
    for (std::size_t k = 0; k < 6; ++k) {
        roll();
        // The throw itself makes the layer, so the third name is there before anything is drawn on
        // it.
        if (k == 2) {
            const auto names = layer_names();
            ASSERT_GE(names.size(), 3u);
            EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
                      (std::vector<std::string>{"Vorm", "Ogen", "Neus"}));
        }
        dice::finish_part(*app);
    }
    ASSERT_TRUE(on<dice::screen::Gallery>());
    EXPECT_EQ(d().faces.size(), 2u);
    dice::result_answer(*app, 1);
    ASSERT_TRUE(on<dice::screen::Vote>());
    dice::vote_answer(*app, 0); // Anna for herself: ignored
    EXPECT_EQ(d().voted, 0u);
    // Anna votes for Bram, then Bram for Anna. The tie gives both names as winners, in player
    // order.
    dice::vote_answer(*app, 1);
    dice::vote_answer(*app, 0);
    ASSERT_TRUE(on<dice::screen::End>());
    EXPECT_EQ(d().votes, (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(dice::top_voted_names(d()), (std::vector<std::string>{"Anna", "Bram"}));
    // Again with the same players: no faces, no votes.
    dice::result_answer(*app, 1);
    EXPECT_TRUE(on<dice::screen::HandOver>());
    EXPECT_TRUE(d().faces.empty());
    EXPECT_EQ(d().votes, (std::vector<std::int32_t>{0, 0}));
    EXPECT_TRUE(d().players[0].rolls.empty());
}

// The box (x0, y0, x1, y1) of a layer's painted pixels; none when nothing is painted.
std::optional<std::array<std::uint32_t, 4>> painted_box(main_::App& app, std::uint32_t layer) {
    const auto px = app.engine->read_layer_rgba(layer);
    const std::uint32_t w = app.open_doc()->meta.width, h = app.open_doc()->meta.height;
    if (!px) return std::nullopt;
    // Empty until the first painted pixel, so an unpainted layer gives no box and not one at (0,
    // 0).
    std::optional<std::array<std::uint32_t, 4>> box;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // Pixels less than half covered are passed over, so the soft fringe of a line does not
            // widen the box.
            if ((*px)[(std::size_t{y} * w + x) * 4 + 3] < 128) continue;
            // The first painted pixel is a box by itself that later ones stretch. Both corners lie
            // inside the box.
            if (!box) box = std::array<std::uint32_t, 4>{x, y, x, y};
            auto& b = *box;
            b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
        }
    return box;
}

// "🖍 Stempel" puts the rolled option's picture on a layer of its own in the face's frame, and
// every later part, drawn or stamped, lies over the earlier ones.
TEST_F(Dice, StampedPartsShareTheFaceFrameAndStackInOrder) {
    start_dice("");
    roll();
    // The layer the throw made for drawing on. The stamp gets a second one above it, so a stamped
    // part accounts for two layers.
    const std::uint32_t shape_layer = d().part_layers.back();
    dice::stamp_part(*app);
    ASSERT_EQ(d().part_layers.size(), 2u);
    EXPECT_EQ(app->open_doc()->meta.active_layer, shape_layer) << "the player goes on drawing on the part layer";
    const auto names = layer_names();
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()), (std::vector<std::string>{"Vorm", "Vorm"}));
    const auto face = painted_box(*app, d().part_layers.back());
    ASSERT_TRUE(face) << "the shape's picture is on its layer";
    // The face box (150, 100)-(850, 860) fills 80 % of the canvas's width or 72 % of its
    // height; every shape of the theme spans 200..840 of it, outlined 1/150 of the canvas wide.
    const DocMeta& m = app->open_doc()->meta;
    // The smaller scale wins, so the face box fits in both directions. On a 256 by 256 canvas
    // these are 0.293 and 0.243. The shape is then 640 * 0.243, about 155 px high, and the line
    // adds 1.7.
    const float scale = std::min(0.8f * static_cast<float>(m.width) / 700.0f, 0.72f * static_cast<float>(m.height) / 760.0f);
    // Half the outline falls outside the shape at the top and half at the bottom, which together
    // adds one line width.
    const float line = static_cast<float>(std::min(m.width, m.height)) / 150.0f;
    EXPECT_NEAR(static_cast<float>((*face)[3] - (*face)[1]), 640.0f * scale + line, 2.0f);
    dice::finish_part(*app);
    roll();
    const std::uint32_t eyes_layer = d().part_layers.back();
    dice::stamp_part(*app);
    ASSERT_EQ(d().part_layers.size(), 4u);
    const auto& layers = app->open_doc()->meta.layers;
    std::vector<std::uint32_t> top4;
    // Later layers lie higher, so these are the top four, from low to high.
    for (std::size_t i = layers.size() - 4; i < layers.size(); ++i) top4.push_back(layers[i].id);
    EXPECT_EQ(top4, d().part_layers) << "each part above the parts before it";
    EXPECT_EQ(app->open_doc()->meta.active_layer, eyes_layer);
    const auto eyes = painted_box(*app, d().part_layers.back());
    ASSERT_TRUE(eyes);
    // Left and top must be larger than the face's, right and bottom smaller. That holds only if
    // both stamps use the same frame.
    for (int k : {0, 1}) EXPECT_GT((*eyes)[k], (*face)[k]) << "the eyes sit inside the face";
    for (int k : {2, 3}) EXPECT_LT((*eyes)[k], (*face)[k]) << "the eyes sit inside the face";
    // A stamp needs a roll.
    d().rolled = 0;
    dice::stamp_part(*app);
    EXPECT_EQ(d().part_layers.size(), 4u);
    // Puts a roll back, so that the part can be finished in the usual way.
    d().rolled = 1;
    // The eyes are part 1 and still open, so five parts remain to be finished but only four to be
    // thrown.
    for (int k = 1; k < 6; ++k) {
        dice::finish_part(*app);
        if (k < 5) roll();
    }
    EXPECT_TRUE(d().part_layers.empty()) << "the stamps go with the face";
}

TEST_F(Dice, OnePlayerGoesFromTheGalleryStraightToAnotherGame) {
    start_dice("");
    for (int k = 0; k < 6; ++k) {
        roll();
        dice::finish_part(*app);
    }
    ASSERT_TRUE(on<dice::screen::Gallery>());
    // With one player there is nobody to vote for, so the answer that leads two players to the
    // vote begins a new game here.
    dice::result_answer(*app, 1);
    EXPECT_TRUE(on<dice::screen::Throw>());
    EXPECT_TRUE(d().players[0].rolls.empty());
    // At the end screen this answer would stop the game. The throw is on screen now, so the game
    // must still be there afterwards.
    dice::result_answer(*app, 0); // not at the end screen: nothing
    EXPECT_TRUE(app->games.dice);
}

TEST_F(Dice, DialogButtonsDriveTheThrow) {
    use_gui();
    games::start_game(*app, "dobbel");
    std::get<dice::screen::Setup>(d().screen).text = "Anna";
    press("dobbel:start");
    ASSERT_TRUE(on<dice::screen::Throw>());
    press("dobbel:gooi");
    // A start time means that the roll is under way; it is empty until the die is thrown.
    ASSERT_TRUE(std::get<dice::screen::Throw>(d().screen).roll_start);
    advance(1900ms);
    // Drawing the window is enough: it takes the finished roll by itself, without the call to
    // take_roll that the other tests make.
    frame();
    EXPECT_TRUE(on<dice::screen::Drawing>());
    EXPECT_EQ(d().part_layers.size(), 1u);
}

} // namespace
