// The games window's side of the online games: the copy round's start message, the round
// results and their buttons, and the lobby's actions, with a room whose wire the test reads.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "online.h"

namespace {

// A room without a connection: join() keeps the receiving end of the room's outgoing channel in
// wire, and frames() reads there what the code under test sent. Nothing comes back from a relay,
// so a test sets by hand any state that a reply would have brought.
struct Online : AppFixture {
    collab::Receiver<std::optional<std::string>> wire;

    void SetUp() override { start_bare(); }

    // A connected room with these players; the own id is `you`.
    void join(std::vector<std::pair<collab::PlayerId, std::string>> players, collab::PlayerId you) {
        // The room gets the sending end and the test keeps the receiving end. A second join()
        // replaces both, so unread frames of the earlier room are gone.
        auto [out, in] = collab::channel<std::optional<std::string>>();
        collab::RoomClient room;
        room.out = std::move(out);
        room.room = "KBMW";
        room.players = std::move(players);
        room.you = you;
        app->online.room = std::move(room);
        wire = std::move(in);
    }
    // The messages sent so far (the "data" of each frame), and their frames as text.
    std::vector<std::string> frames() {
        std::vector<std::string> out;
        // The outer optional tells whether an item was waiting, the inner one whether it holds
        // text. Reading empties the channel, so a call gives just the frames sent since the
        // previous call.
        while (auto f = wire.try_recv())
            if (*f) out.push_back(**f);
        return out;
    }
    static nlohmann::json data(const std::string& frame) { return nlohmann::json::parse(frame)["data"]; }
};

} // namespace

TEST_F(Online, TheCopyStartKeepsItsKeyOrderByteForByte) {
    // The seed has its top bit set and travels as a signed 64-bit number: 0xF123456789ABCDEF
    // becomes -1070935975390360081. The ï in the title checks that text goes out as raw UTF-8 and
    // not as an escape.
    const auto m = online::ccopy_message(2, 3, 90, "pinguïn", "blind", "een draak", 0xF123456789ABCDEFull, 4);
    const std::string text = online::message_text(m);
    // Python writes a dict in insertion order, so its output fixes the order of the keys as well
    // as the separators. The ï is an escape in the script, which keeps the command line plain
    // ASCII.
    const std::string python =
        "import json, sys\n"
        "sys.stdout.buffer.write(json.dumps({'k':'ccopy','round':2,'rounds':3,'secs':90,'pic':'pingu\\u00efn','mode':'blind',"
        "'subject':'een draak','seed':" +
        std::to_string(static_cast<std::int64_t>(0xF123456789ABCDEFull)) +
        ",'jury':4}, separators=(',',':'), ensure_ascii=False).encode('utf-8'))\n";
    EXPECT_EQ(text, tool_out(BRIMLET_PYTHON, {"-c", python}));
    // On the wire the frame keeps its own members in byte order around the message.
    join({{4, "Anna"}}, 4);
    ASSERT_TRUE(online::send(*app, m, 9));
    const auto sent = frames();
    ASSERT_EQ(sent.size(), 1u);
    // The message's own keys (k, round, rounds, secs, pic) are not in sorted order, so its text
    // has to reach the frame without passing through a JSON type that sorts them.
    EXPECT_EQ(sent[0], "{\"data\":" + text + ",\"t\":\"msg\",\"to\":9}");
}

TEST_F(Online, ACopyRoundNeverRepeatsThePictureOrSubjectOfTheRoundBefore) {
    online::start_copy_round(*app, 1);
    EXPECT_FALSE(app->online.room) << "without a room nothing is sent";
    join({{7, "Anna"}, {3, "Bob"}, {9, "Cas"}}, 7);
    app->online.lobby_rounds = 5;
    app->online.lobby_secs = 90;
    app->online.lobby_copy_mode = "opdracht";
    // The loop feeds each sent picture and subject back into the state as the round before. Both
    // start empty, so round 1 also checks that neither pick is empty. One round could differ by
    // luck; forty in a row make a repeat likely to show.
    std::string pic, subject;
    for (int n = 1; n <= 40; ++n) {
        app->online.picture_title = pic;
        app->online.subject = subject;
        online::start_copy_round(*app, n);
        const auto sent = frames();
        ASSERT_EQ(sent.size(), 1u);
        const nlohmann::json d = data(sent[0]);
        EXPECT_EQ(d["k"], "ccopy");
        EXPECT_EQ(d["round"], n);
        EXPECT_EQ(d["rounds"], 5);
        EXPECT_EQ(d["secs"], 90);
        EXPECT_EQ(d["mode"], "opdracht");
        EXPECT_EQ(d["jury"], 3) << "the lowest id judges";
        EXPECT_NE(d["pic"], pic);
        EXPECT_NE(d["subject"], subject);
        pic = d["pic"];
        subject = d["subject"];
    }
}

TEST_F(Online, TheRoundResultRanksThePlayersStillInTheRoom) {
    join({{1, "Anna"}, {2, "Bob"}, {3, "Cas"}}, 2);
    app->online.round = 3;
    app->online.rounds = 3;
    // Player 8 has the most points but is not in the player list, so Bob's 7 wins. A winner is
    // named because round equals rounds; at round 1 of 3, further down, the title is just the
    // round's number.
    app->online.copy_scores = {{1, 5}, {2, 7}, {3, 5}, {8, 20}};
    EXPECT_EQ(online::round_result_title(*app), "🏆 Bob wint!") << "player 8 left the room";
    // Anna and Cas tie at 9, and the lower id goes first, which also decides whose name the title
    // shows.
    app->online.copy_scores = {{3, 9}, {1, 9}, {2, 4}};
    EXPECT_EQ(online::round_scores(*app), (std::vector<std::pair<online::PlayerId, std::int32_t>>{{1, 9}, {3, 9}, {2, 4}}));
    EXPECT_EQ(online::round_result_title(*app), "🏆 Anna wint!");
    app->online.round = 1;
    EXPECT_EQ(online::round_result_title(*app), "Ronde 1");
    EXPECT_FALSE(online::is_host(*app));
    EXPECT_EQ(online::player_name(*app, 12), "Speler 12");

    // "OK" only drops the result; the host's "Volgende ronde" starts round 2; "Stoppen" leaves.
    app->online.round_result = nlohmann::json{{"round", 1}, {"res", nlohmann::json::object()}};
    online::round_result_answer(*app, 2);
    EXPECT_FALSE(app->online.round_result);
    EXPECT_TRUE(frames().empty());
    app->online.round_result = nlohmann::json::object();
    online::round_result_answer(*app, 1);
    // Counting the frames also takes them off the wire, so the next check starts from zero.
    ASSERT_EQ(frames().size(), 1u);
    // With round 3 of 3 played, the answer that otherwise asks for the next round starts again at
    // round 1.
    app->online.round = 3;
    app->online.jury_silent = true;
    online::jury_silent_answer(*app, 1);
    const auto after_all = frames();
    ASSERT_EQ(after_all.size(), 1u);
    EXPECT_EQ(data(after_all[0])["round"], 1) << "a new game after the last round";
    EXPECT_FALSE(app->online.jury_silent);
    app->online.jury_silent = true;
    online::jury_silent_answer(*app, 2);
    EXPECT_FALSE(app->online.jury_silent);
    EXPECT_TRUE(frames().empty());
    app->online.lobby_open = true;
    online::round_result_answer(*app, 3);
    EXPECT_FALSE(app->online.room);
    EXPECT_FALSE(app->online.lobby_open);
    EXPECT_EQ(app->tool.status->text, "Gestopt. De tekening blijft bewaard.");

    EXPECT_TRUE(online::copy_results(nlohmann::json::array()).empty());
    // The results do not come in numeric order of the ids: 12 stands before 9, as the keys do when
    // compared as text.
    const auto sorted = online::copy_results(nlohmann::json{{"9", 1}, {"12", 2}, {"-3", 3}});
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].id, -3);
    EXPECT_EQ(sorted[1].id, 12);
}

TEST_F(Online, LobbyActionsCheckTheirInputFirst) {
    app->online.lobby_open = true;
    // Both the name and the code are wrong here, and the notice is about the name, so the name is
    // checked first. Once it is filled in, the same code gives the second notice.
    app->tool.online_name = "  ";
    app->online.code_input = "ab1";
    online::lobby_action(*app, "join");
    EXPECT_EQ(app->online.lobby_notice, "Vul je naam in.");
    app->tool.online_name = "Anna";
    online::lobby_action(*app, "join");
    EXPECT_EQ(app->online.lobby_notice, "De code heeft 4 letters.");
    EXPECT_FALSE(app->online.room);

    join({{4, "Anna"}, {7, "Bob"}, {9, "Cas"}}, 4);
    app->online.drawer = 7;
    // The guess is trimmed before it is cut to 40 characters. Cutting first would leave two blanks
    // and 38 letters.
    app->online.typed_guess = "  " + std::string(50, 'x') + " ";
    online::lobby_action(*app, "guess");
    auto sent = frames();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "{\"data\":{\"k\":\"guess\",\"g\":\"" + std::string(40, 'x') + "\"},\"t\":\"msg\",\"to\":7}");
    EXPECT_TRUE(app->online.typed_guess.empty());

    struct Level {
        std::uint32_t level;
        bool hard;
    } levels[] = {{4, false}, {2, true}, {3, true}, {0, false}};
    for (const Level& l : levels) {
        app->online.level = l.level;
        // An old score is put back before each start, to show that starting a game clears the
        // totals of the previous one.
        app->online.guess_scores = {{4, 20}};
        online::lobby_action(*app, "startguess");
        sent = frames();
        ASSERT_EQ(sent.size(), 1u);
        const nlohmann::json d = data(sent[0]);
        // Parsed objects are compared here, so the order of the keys plays no part, unlike in the
        // byte comparison of the guess above.
        EXPECT_EQ(d, (nlohmann::json{{"k", "turn"}, {"drawer", 4}, {"turn", 1}, {"total", 6}, {"hard", l.hard},
                                     {"lvl", l.level}}));
        EXPECT_TRUE(app->online.guess_scores.empty());
    }
    // The lobby hides while a copy round runs in drawing-together mode.
    app->online.lobby_mode = 1;
    EXPECT_TRUE(online::lobby_shown(*app));
    app->online.round = 1;
    app->online.submit_deadline = *clock;
    EXPECT_FALSE(online::lobby_shown(*app));
    // Closing it during a game keeps the room; in the waiting room it leaves.
    online::lobby_closed(*app);
    EXPECT_TRUE(app->online.room);
    app->online.lobby_open = true;
    // Between the two closings the test changes only lobby_open and round; the deadline stays set.
    // It is round 0 that makes the second closing leave the room.
    app->online.round = 0;
    online::lobby_closed(*app);
    EXPECT_FALSE(app->online.room);
}

TEST_F(Online, TheTaskPillNamesTheRule) {
    app->games.current_game = "natekenen";
    app->online.copy_round_open = true;
    app->online.subject = "een draak";
    struct Case {
        const char* rule;
        // An empty optional means no pill at all, as for plain copying, where there is no task to
        // name.
        std::optional<std::string> text;
    } cases[] = {
        {"blind", "✏ Teken een draak\n🙈 blind: je ziet niets!"},
        {"kleuren", "✏ Teken een draak\n🎨 met deze 3 kleuren"},
        {"omkeer", "✏ Teken een draak\n🔄 met de omkeerbril"},
        {"opdracht", "✏ Teken een draak"},
        {"natekenen", std::nullopt},
    };
    for (const Case& c : cases) {
        app->online.rule = c.rule;
        EXPECT_EQ(online::task_pill_text(*app), c.text) << c.rule;
    }
    app->online.rule = "blind";
    // The rule is still one that has a text, so the empty result comes from the closed round.
    app->online.copy_round_open = false;
    EXPECT_FALSE(online::task_pill_text(*app));
}
