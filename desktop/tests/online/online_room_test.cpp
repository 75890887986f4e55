// The online games in their rooms: a whole guessing game and copy rounds between three real
// programs' states over the loopback relay (the game's clock is the test's), matchmaking
// against the test service, and each device's handling of hostile or broken messages.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "ai.h"
#include "app_fixture.h"
#include "base64.h"
#include "collab.h"
#include "logic.h"
#include "matching.h"
#include "online.h"
#include "service/service_fixture.h"
#include "update.h"
#include "utf8.h"

namespace {

using namespace std::chrono_literals;
using collab::Json;
using collab::PlayerId;

// What ImageMagick says of a JPEG: "JPEG <width> <height>".
std::string identify(const fs::path& dir, const std::vector<std::uint8_t>& bytes, const std::string& name) {
    // The stream is a temporary that is destroyed at the end of this statement. That flushes and
    // closes the file before the program below opens it.
    const fs::path file = dir / name;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    // The result is one line such as "JPEG 512 329". Callers compare its start or scan the two
    // numbers.
    std::string out = tool_out("/usr/bin/identify", {"-format", "%m %w %h", file.string()});
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Devices with a room client that has no connection: the test hands its events in and reads the
// frames it sends.
struct OnlineOffline : AppFixture {
    // The receiving end of the current room's outgoing channel. It belongs to the room made last
    // by room(), which replaces it together with the client.
    collab::Receiver<std::optional<std::string>> wire;

    void SetUp() override { start(256); }

    // Puts a fresh client in the app, also in the middle of a test. An own id of 0 stands for a
    // device that has asked for a room but is not in it yet; the error cases below depend on that
    // difference.
    void room(std::vector<std::pair<PlayerId, std::string>> players, PlayerId you, int mode = 0) {
        app->online.lobby_mode = mode;
        collab::RoomClient c;
        c.room = "KBMW";
        c.name = "Anna";
        c.you = you;
        c.players = std::move(players);
        auto [tx, rx] = collab::channel<std::optional<std::string>>();
        c.out = std::move(tx);
        wire = std::move(rx);
        app->online.room = std::move(c);
    }
    // Wraps the data as the relay would, with the sender's id outside it, and runs one frame so
    // that the effect is there on return. A room must exist, because the inbox is reached without
    // a check; after an error or a lost connection call room() first.
    void deliver(Json data, PlayerId from) {
        app->online.room->inbox.push_back(Json{{"t", "msg"}, {"from", from}, {"data", std::move(data)}});
        online::on_frame(*app);
    }
    // For frames that are not a player's message, such as "player", "error" and "closed". It also
    // needs a room, although the frame it runs may remove that room.
    void event(Json e) {
        app->online.room->inbox.push_back(std::move(e));
        online::on_frame(*app);
    }
    // The frames sent since the last call.
    std::vector<Json> sent() {
        std::vector<Json> out;
        while (auto f = wire.try_recv())
            if (*f) out.push_back(Json::parse(**f));
        return out;
    }
    // Takes all waiting frames off the wire and drops those of another kind. Asking for "say" and
    // then for "right" about the same moment would therefore find no "right"; use sent() when two
    // kinds matter.
    std::vector<Json> sent_kind(std::string_view k) {
        std::vector<Json> out;
        for (Json& f : sent())
            if (f["data"].value("k", "") == k) out.push_back(std::move(f));
        return out;
    }
};

TEST(OnlineRules, PointsFeedHostJuryAndScoreObjects) {
    const auto now = main_::Clock::now();
    // First guesser with 60 s left, 80 or more left, the third with 8 s, the sixth without a deadline.
    struct Case {
        // The time left until the deadline; an empty value stands for a turn without a deadline.
        std::optional<main_::Clock::duration> left;
        std::size_t earlier;
        // The expected numbers fit 50, plus 50 times the seconds left out of 80, minus 10 for each
        // earlier right guess, kept between 20 and 100. So 60 s gives 50 + 37 = 87, and 8 s as the
        // third gives 50 + 5 - 20 = 35. 7200 ms gives the same 35, as a started second counts
        // whole. With five earlier guessers 50 - 50 is raised to 20.
        std::int32_t points;
    } cases[] = {{60s, 0, 87}, {80s, 0, 100}, {95s, 0, 100}, {8s, 2, 35}, {std::nullopt, 5, 20}, {7200ms, 2, 35}};
    for (const Case& c : cases) {
        std::optional<main_::Clock::time_point> deadline;
        if (c.left) deadline = now + *c.left;
        EXPECT_EQ(online::right_guess_points(deadline, now, c.earlier), c.points);
    }

    std::map<PlayerId, std::int32_t> scores{{3, 1}, {5, 2}};
    // Reading merges into the map: 3 is overwritten, and 5 stays because the message does not
    // mention it. "+9" counts as id 9. Keys without a number, the key too large for an id and the
    // fraction 2.5 are skipped without spoiling the other entries.
    online::read_scores(Json::parse(R"({"3":10,"x":5,"7":2.5,"+9":4,"-":1,"":1,"99999999999999999999":1})"), scores);
    EXPECT_EQ(scores, (std::map<PlayerId, std::int32_t>{{3, 10}, {5, 2}, {9, 4}}));

    // A key that is no number drops the entry, while a value of the wrong shape keeps the player
    // with 0 points and no comment. That way 8 is still listed and "y" is not.
    const auto results = online::copy_results(Json::parse(R"({"5":[3,"ok"],"2":[7],"8":"x","y":[9]})"));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].id, 2);
    EXPECT_EQ(results[0].points, 7);
    EXPECT_EQ(results[0].comment, "");
    EXPECT_EQ(results[1].id, 5);
    EXPECT_EQ(results[1].comment, "ok");
    EXPECT_EQ(results[2].id, 8);
    EXPECT_EQ(results[2].points, 0);
    EXPECT_TRUE(online::copy_results(Json::array()).empty());

    // Blanks, tabs and line breaks are skipped, also in the middle of the text. The missing
    // padding in the next case makes the whole text invalid.
    EXPECT_EQ(online::decode_base64(" aGFs\nbG8=\t"), (std::vector<std::uint8_t>{'h', 'a', 'l', 'l', 'o'}));
    EXPECT_FALSE(online::decode_base64("aGFsbG8"));
}

TEST(OnlineRules, TheGuessFilter) {
    // Case, blanks, dots and digits between the letters do not hide a word, and a word inside a
    // longer one counts too. The second list guards against the filter catching ordinary guesses
    // or an empty one.
    for (const char* bad : {"KUT", "k u t", "k.u.t", "k1u2t", "schoolsukkels", "Fuck!", "p o r n o"})
        EXPECT_TRUE(online::has_bad_word(bad)) << bad;
    for (const char* fine : {"kat", "paard", "hond en kat", "", "12345"}) EXPECT_FALSE(online::has_bad_word(fine)) << fine;

    // What is left of a guess is letters with single blanks between them, at most 20 characters:
    // the alphabet is cut after the t. Accented letters stay. A guess without letters, or with a
    // bad word in it, gives nothing instead of an empty string.
    struct Case {
        const char* in;
        std::optional<std::string> out;
    } cases[] = {{"  Grote  12 Beer!! ", "Grote Beer"},
                 {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
                 {"Éénhoorn", "Éénhoorn"},
                 {"1234 !!", std::nullopt},
                 {"", std::nullopt},
                 {"een s.h.i.t huis", std::nullopt},
                 {"kanker", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(online::clean_guess(c.in), c.out) << c.in;
}

TEST_F(OnlineOffline, HostAndJuryFollowTheRoom) {
    EXPECT_EQ(online::host_id(*app), 0) << "no room";
    room({{7, "Anna"}, {3, "Bram"}, {12, "Cas"}}, 7);
    EXPECT_EQ(online::host_id(*app), 3);
    EXPECT_EQ(online::jury_id(*app), 3);
    // A "player" frame with only an id says that this player left. Host and jury are both the
    // lowest id in the list, so the role moves from 3 to 7 without any message about it.
    event(Json{{"t", "player"}, {"id", 3}});
    EXPECT_EQ(online::host_id(*app), 7);
    app->online.room->players.clear();
    EXPECT_EQ(online::host_id(*app), 7) << "an empty list: the own id";
    // Nine plain lines and the one from "close" make ten, of which six stay. The plain lines are
    // not highlighted, so a highlighted front shows that new lines go in at the front.
    for (int i = 0; i < 9; ++i) online::push_feed_line(app->online, std::to_string(i), false);
    deliver(Json{{"k", "close"}}, 7);
    ASSERT_EQ(app->online.feed.size(), 6u);
    EXPECT_TRUE(app->online.feed.front().highlight) << "the newest first";
}

TEST_F(OnlineOffline, TurnPointsAndEndsComeOnlyFromTheDrawerOrHost) {
    // Three roles on three ids: 3 is the host, 5 becomes the drawer and 9 is this device, a plain
    // guesser. The sender given to deliver() is what decides in the checks below.
    room({{3, "Anna"}, {5, "Bram"}, {9, "Cas"}}, 9);
    deliver(Json{{"k", "turn"}, {"drawer", 5}, {"turn", 1}, {"total", 6}, {"hard", false}, {"lvl", 0}}, 9);
    EXPECT_FALSE(app->online.guess_running) << "a guesser cannot start a turn";
    deliver(Json{{"k", "turn"}, {"drawer", 5}, {"turn", 1}, {"total", 6}, {"hard", true}, {"lvl", 7}}, 3);
    EXPECT_TRUE(app->online.guess_running);
    EXPECT_EQ(app->online.drawer, 5);
    EXPECT_EQ(app->online.level, 4u) << "lvl limited to 4";
    EXPECT_EQ(app->online.hint_line, "Even wachten…");
    // The host may start the turn but may not give points: the same message counts only when it
    // comes from 5.
    deliver(Json{{"k", "right"}, {"who", 9}, {"pts", 100000}, {"dpts", 25}}, 3);
    EXPECT_TRUE(app->online.guess_scores.empty()) << "points only from the drawer";
    // Both amounts are limited on arrival: 100000 points become 100 for the guesser, and 900
    // become 25 for the drawer.
    deliver(Json{{"k", "right"}, {"who", 9}, {"pts", 100000}, {"dpts", 900}}, 5);
    EXPECT_EQ(app->online.guess_scores[9], 100);
    EXPECT_EQ(app->online.guess_scores[5], 25);
    EXPECT_TRUE(app->online.guessed);
    // The total of 1000 in this message does not change the score of 100 that is already known.
    deliver(Json{{"k", "end"}, {"word", "vals"}, {"scores", {{"9", 1000}}}}, 3);
    EXPECT_EQ(app->online.guess_scores[9], 100);
    deliver(Json{{"k", "start"}, {"len", 4}, {"hint", "_ _ _ _"}}, 5);
    // The game reads the test's clock, which stands still between calls, so the time left can be
    // compared exactly.
    EXPECT_EQ(*app->online.guess_deadline - *clock, 5s) << "no secs: 5 seconds";
    deliver(Json{{"k", "start"}, {"len", 4}, {"hint", "_ _ _ _"}, {"secs", 1000}}, 5);
    EXPECT_EQ(*app->online.guess_deadline - *clock, 300s);
    deliver(Json{{"k", "over"}, {"scores", {{"9", 1}}}}, 9);
    EXPECT_TRUE(app->online.guess_running) << "a guesser cannot end the game";
    // The totals that come with "over" replace the known ones, even downwards: player 9 goes from
    // 100 to 1.
    deliver(Json{{"k", "over"}, {"scores", {{"9", 1}}}}, 5);
    EXPECT_FALSE(app->online.guess_running);
    EXPECT_TRUE(app->online.guess_over);
    EXPECT_EQ(app->online.guess_scores[9], 1);
    // "ccopy" only from the host: the room client drops it from anyone else on arrival.
    app->online.lobby_mode = 1;
    // The start message is converted to the Json type that deliver() takes. The order of its keys
    // matters only on the wire.
    deliver(online::ccopy_message(1, 3, 30, "x", "opdracht", "een draak", 1, 5).get<Json>(), 5);
    EXPECT_FALSE(app->online.copy_round_open);
}

TEST_F(OnlineOffline, RoomErrorsAndTheLostConnection) {
    // An own id other than 0 means that the device is in the room. There "busy" gives a notice and
    // nothing else, while the loop below, with id 0, expects any of its errors to end the attempt
    // and reopen the lobby.
    room({{3, "Anna"}}, 3);
    event(Json{{"t", "error"}, {"code", "busy"}});
    ASSERT_TRUE(app->online.room) << "in the room the device stays";
    EXPECT_EQ(app->online.lobby_notice, "Het is even te druk. Probeer het zo nog eens.");
    struct Case {
        // Null here leaves "code" out of the frame altogether, which gives empty brackets in the
        // text. A code that is not known is shown between those brackets.
        Json code;
        const char* text;
    } cases[] = {{"full", "Die kamer is vol (8 spelers)."},
                 {"net", "Geen verbinding met de spelkamer. Staat internet aan?"},
                 {"unknown", "Die kamer bestaat niet (meer). Klopt de code?"},
                 {"limit", "Het is even te druk. Probeer het zo nog eens."},
                 {"raar", "Er ging iets mis (raar)."},
                 {nullptr, "Er ging iets mis ()."}};
    for (const Case& c : cases) {
        // Each case needs its own room, since the error before it removed the last one.
        room({}, 0);
        Json e{{"t", "error"}};
        if (!c.code.is_null()) e["code"] = c.code;
        event(e);
        EXPECT_FALSE(app->online.room) << c.text;
        EXPECT_TRUE(app->online.lobby_open);
        EXPECT_EQ(app->online.lobby_notice, c.text);
    }
    // "net" clears the own id in the room client, so it always ends the room.
    // The lobby then says the room's connection broke: no question of the user's internet.
    room({{3, "Anna"}}, 3);
    event(Json{{"t", "error"}, {"code", "net"}});
    EXPECT_FALSE(app->online.room);
    EXPECT_EQ(app->online.lobby_notice, "De verbinding met de kamer is weg. Je tekening blijft bewaard.");
    // A lost connection during a game: the drawing stays.
    room({{3, "Anna"}}, 3);
    app->online.lobby_secs = 90;
    // With a game running the message goes to the status line, and the game is closed along with
    // the room.
    app->games.current_game = "raden";
    event(Json{{"t", "closed"}});
    EXPECT_FALSE(app->online.room);
    EXPECT_FALSE(app->games.current_game);
    EXPECT_EQ(app->online.lobby_secs, 90u) << "the lobby's choices outlive the room";
    EXPECT_EQ(status(), "De verbinding met de kamer is weg. Je tekening blijft bewaard.");
}

TEST_F(OnlineOffline, TheDrawersHintsSnapshotsAndJudging) {
    app->engine->set_viewport(1400, 900);
    // This device is both the host and the first drawer, so one set of state shows the whole
    // course of a turn: choosing the word, snapshots, judging, hints and the hand-over.
    room({{3, "Anna"}, {5, "Bram"}, {9, "Cas"}}, 3);
    deliver(Json{{"k", "turn"}, {"drawer", 3}, {"turn", 1}, {"total", 6}, {"hard", false}, {"lvl", 0}}, 3);
    ASSERT_TRUE(app->online.word);
    // The word is picked by the program, so the test copies it and derives the expected hint and
    // guesses from it.
    const std::string word = *app->online.word;
    EXPECT_EQ(app->games.current_game, "raden");
    auto start = sent_kind("start");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0]["data"]["secs"], 80);
    EXPECT_EQ(start[0]["data"]["hint"], logic::word_hint(word, 0));

    // A busy drawing: the snapshot is at most 512 px and under 44,000 bytes.
    for (int i = 0; i < 40; ++i) {
        // Forty long lines across nearly the whole 1400 by 900 view give a picture that compresses
        // badly, which puts the size limit to work.
        app->begin_stroke(10.0f + 30.0f * i, 10.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
        app->continue_stroke(1300.0f - 25.0f * i, 850.0f, 1.0f, 0.0f, 0.0f);
        app->finish_stroke(false);
    }
    // The test's clock has to move before a snapshot is due. From here on the seconds add up
    // against the 80-second turn.
    advance(1s);
    online::on_frame(*app);
    auto img = sent_kind("img");
    ASSERT_EQ(img.size(), 1u);
    const auto jpeg = base64::decode(img[0]["data"]["b64"].get<std::string>());
    ASSERT_TRUE(jpeg);
    EXPECT_LT(jpeg->size(), 44'000u);
    const std::string id = identify(dir.path, *jpeg, "img.jpg");
    EXPECT_EQ(id.substr(0, 5), "JPEG ") << id;
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(id.c_str(), "JPEG %d %d", &w, &h), 2);
    // The longer side is exactly 512, so the picture is scaled down to fit and not just cut off at
    // a limit.
    EXPECT_EQ(std::max(w, h), 512);
    // Unchanged within 4 seconds: no new snapshot; after that one more.
    app->online.changed = false;
    advance(1s);
    online::on_frame(*app);
    EXPECT_TRUE(sent_kind("img").empty());
    // Five seconds have now passed since the snapshot. The two frames together must give one more,
    // not one each.
    advance(4s);
    online::on_frame(*app);
    advance(1s);
    online::on_frame(*app);
    EXPECT_EQ(sent_kind("img").size(), 1u);

    // Judging: the drawer's own guess is ignored, a wrong one is said, a right one scores once.
    deliver(Json{{"k", "guess"}, {"g", word}}, 3);
    EXPECT_TRUE(sent_kind("right").empty());
    deliver(Json{{"k", "guess"}, {"g", "qqqqqqqqq"}}, 5);
    auto say = sent_kind("say");
    ASSERT_EQ(say.size(), 1u);
    EXPECT_EQ(say[0]["data"]["g"], "qqqqqqqqq");
    deliver(Json{{"k", "guess"}, {"g", word}}, 5);
    deliver(Json{{"k", "guess"}, {"g", word}}, 5);
    EXPECT_EQ(sent_kind("right").size(), 1u);
    EXPECT_EQ(app->online.right_guessers, (std::vector<PlayerId>{5}));

    // Hints at 40 and 20 seconds left (the second only for words of more than 4 characters).
    advance(72s - 8s);
    online::on_frame(*app);
    const auto hints = sent_kind("hint");
    std::size_t chars = 0;
    // Counts characters and not bytes: the decoder's size steps over a whole UTF-8 sequence, so an
    // accented letter counts once.
    for (std::size_t i = 0; i < word.size(); i += utf8::decode(word, i).size) ++chars;
    EXPECT_EQ(hints.size(), chars > 4 ? 2u : 1u);
    // Time is up: "end" and, 3.5 s later, the next turn.
    advance(10s);
    online::on_frame(*app);
    EXPECT_TRUE(app->online.turn_ended);
    EXPECT_EQ(sent_kind("end").size(), 1u);
    // Just over the 3.5 seconds between the end of a turn and the next one. The order of play
    // follows the player list, so 5 draws after 3.
    advance(3600ms);
    online::on_frame(*app);
    auto next = sent_kind("turn");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0]["data"]["drawer"], 5);
    EXPECT_EQ(next[0]["data"]["turn"], 2);
    EXPECT_FALSE(app->online.word) << "the word is dropped 3 seconds after the end";
}

// ---- Three devices over the loopback relay

struct OnlineRoom : AppFixture {
    const service::Info& info = service::test_service();
    // The devices besides the fixture's own app. They are held by pointer so that the references
    // device() gave out stay valid when the vector grows.
    std::vector<std::unique_ptr<main_::App>> others;

    void SetUp() override {
        // The route must be set before any room is opened, or the devices would not look for the
        // relay of the test service.
        collab::set_test_route(service::route_for(info, info.room_port));
        start(256);
    }
    void TearDown() override {
        // The rooms are left first, while the apps that own them still exist. Then the route is
        // reset and the extra devices are destroyed.
        for (main_::App* a : devices())
            if (a->online.room) a->online.room->leave();
        collab::set_test_route(std::nullopt);
        // ImGui keeps a global pointer to its current context. If that belongs to a device about
        // to be destroyed it is cleared first, or the pointer would dangle.
        for (auto& o : others)
            if (ImGui::GetCurrentContext() == o->shell.gui.imgui) ImGui::SetCurrentContext(nullptr);
        others.clear();
        // The matchmaking's detached requests end before the test does: one still running at
        // the program's exit would meet the libraries' clean-up.
        EXPECT_TRUE(net::wait_for_jobs(std::chrono::seconds(20)));
    }
    // Makes one more complete app with its own directory, so that settings and files are not
    // shared through it. The reference stays good until TearDown.
    main_::App& device(const std::string& name) {
        auto a = std::make_unique<main_::App>(root / name);
        fs::create_directories(root / name);
        // The lambda holds a copy of the handle to the test's clock and not the time itself, so
        // one advance() moves the time for all devices at once.
        a->clock = [c = clock] { return *c; };
        a->shell.autosave_stamp = *clock;
        a->shell.window.emplace();
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(a->start_engine(context(), 256, 256));
        others.push_back(std::move(a));
        return *others.back();
    }
    std::vector<main_::App*> devices() {
        std::vector<main_::App*> out{app.get()};
        for (auto& o : others) out.push_back(o.get());
        return out;
    }
    // Runs frames on all devices by turns until the condition holds. The limit is measured on the
    // real clock while the games use the test's clock, so waiting for the network costs no game
    // time and points or deadlines stay exact. It returns false when the limit passes, which
    // callers must check.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
        for (const auto end = main_::Clock::now() + limit; main_::Clock::now() < end;) {
            for (main_::App* a : devices()) {
                online::on_frame(*a);
                matching::poll(*a);
            }
            if (done()) return true;
            // Gives the connections' own threads time to deliver before the next pass.
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    // The tests take 0 to mean that the device is not in a room yet, and wait for another value
    // after creating or joining one.
    static PlayerId me(const main_::App& a) { return online::own_id(a); }
    // Anna makes a room in the mode and Bram and Cas join it by its code.
    void three_in_a_room(main_::App& b, main_::App& c, int mode) {
        online::open_lobby(*app, mode);
        app->tool.online_name = "Anna";
        online::lobby_action(*app, "create");
        // The room's code is needed for the others to join, so Anna must be in the room before
        // they start.
        ASSERT_TRUE(until([&] { return me(*app) != 0; }));
        for (auto [a, name] : {std::pair{&b, "Bram"}, std::pair{&c, "Cas"}}) {
            online::open_lobby(*a, mode);
            a->tool.online_name = name;
            a->online.code_input = app->online.room->room;
            online::lobby_action(*a, "join");
            // Waiting for each device before the next one joins fixes the order of arrival: Anna,
            // Bram, Cas. The tests expect the turns in that order.
            ASSERT_TRUE(until([&] { return me(*a) != 0; }));
        }
        // Each device hears of the others through its own connection, so having three ids is not
        // enough: all three lists must be complete before a game starts.
        ASSERT_TRUE(until([&] {
            for (main_::App* a : devices())
                if (a->online.room->players.size() != 3) return false;
            return true;
        }));
        ASSERT_EQ(online::host_id(*app), me(*app)) << "the room's maker has the lowest id";
    }
};

TEST_F(OnlineRoom, AGuessingGameOfThreeDevices) {
    main_::App& b = device("b");
    main_::App& c = device("c");
    three_in_a_room(b, c, 0);
    const PlayerId anna = me(*app), bram = me(b), cas = me(c);
    app->online.level = 0;
    online::lobby_action(*app, "startguess");
    // The word exists only at the drawer, and a deadline at a guesser shows that "start" has
    // arrived there. With all three in place the clock may be moved.
    ASSERT_TRUE(until([&] { return app->online.word && b.online.guess_deadline && c.online.guess_deadline; }));
    const std::string word = *app->online.word;
    EXPECT_EQ(b.online.drawer, anna);
    EXPECT_EQ(b.online.total, 6);
    EXPECT_EQ(b.online.hint_line, logic::word_hint(word, 0));
    EXPECT_NE(c.online.feed.front().text.find("Anna begint!"), std::string::npos) << c.online.feed.front().text;
    EXPECT_FALSE(online::lobby_shown(*app)) << "the drawer's lobby hides";
    EXPECT_TRUE(online::lobby_shown(b)) << "the guessers type in the lobby";

    // Anna draws; her snapshot reaches the guessers.
    draw_stroke();
    // This makes a snapshot due and also sets up the score below: 80 - 20 leaves 60 seconds.
    advance(20s);
    ASSERT_TRUE(until([&] { return b.online.picture && c.online.picture; }));
    EXPECT_LE(std::max(b.online.picture->width, b.online.picture->height), 512u);

    // Bram is right first with 60 s left: 87 points.
    b.online.typed_guess = "  " + word + "  ";
    online::lobby_action(b, "guess");
    EXPECT_TRUE(b.online.typed_guess.empty());
    // The points are worked out by the drawer's device, so they are awaited on both guessers'
    // devices to show that all of them hear of it.
    ASSERT_TRUE(until([&] { return b.online.guess_scores[bram] == 87 && c.online.guess_scores[bram] == 87; }));
    EXPECT_TRUE(b.online.guessed);
    EXPECT_TRUE(b.online.feed.front().highlight);

    // 8 s left: both hints, then Cas is wrong once and right second: 45; Anna 2 × 25.
    advance(52s);
    ASSERT_TRUE(until([&] { return c.online.hint_line != logic::word_hint(word, 0); }));
    c.online.typed_guess = "qqqqqqqq";
    online::lobby_action(c, "guess");
    ASSERT_TRUE(until([&] { return !b.online.feed.empty() && b.online.feed.front().text == "Cas: qqqqqqqq"; }));
    c.online.typed_guess = word;
    online::lobby_action(c, "guess");
    // Cas is second with 8 seconds left: 50 + 5 - 10 = 45. The drawer gets 25 for each right
    // guess, so Anna has 50.
    ASSERT_TRUE(until([&] { return b.online.guess_scores[cas] == 45 && b.online.guess_scores[anna] == 50; }));
    // Everybody guessed: the turn ends 1.2 s later, the next turn 3.5 s after that, Bram's.
    ASSERT_TRUE(until([&] { return app->online.end_at.has_value(); }));
    advance(1300ms);
    ASSERT_TRUE(until([&] { return b.online.hint_line == word && c.online.hint_line == word; }));
    EXPECT_EQ(c.online.feed.front().text, "Het woord was: " + word);
    advance(3600ms);
    ASSERT_TRUE(until([&] { return b.online.word && app->online.guess_deadline && c.online.drawer == bram; }));
    EXPECT_EQ(c.online.turn, 2);
    EXPECT_EQ(app->online.guess_scores, b.online.guess_scores);

    // Bram leaves during his turn: the host hands the turn to Cas.
    online::leave_room(b);
    ASSERT_TRUE(until([&] { return c.online.word && app->online.drawer == cas; }));
    EXPECT_EQ(app->online.turn, 3);
    ASSERT_FALSE(c.online.feed.empty());
    EXPECT_EQ(c.online.feed.front().text, "👋 Bram is weg");
    // Cas leaves too: the host alone ends the game.
    online::leave_room(c);
    ASSERT_TRUE(until([&] { return app->online.guess_over; }));
    EXPECT_FALSE(app->online.guess_running);
}

TEST_F(OnlineRoom, CopyRoundsOfThreeDevicesWithTheJury) {
    store::set("ai_toestemming", true);
    main_::App& b = device("b");
    main_::App& c = device("c");
    three_in_a_room(b, c, 1);
    // Only the host's device gets these choices; the others learn them from the start message.
    app->online.lobby_copy_mode = "kleuren";
    app->online.lobby_secs = 30;
    app->online.lobby_rounds = 3;
    online::lobby_action(*app, "startcopy");
    // Each device works out its own deadline when the start message arrives, so all three must
    // have one before the clock is moved.
    ASSERT_TRUE(until([&] {
        for (main_::App* a : devices())
            if (!a->online.submit_deadline) return false;
        return true;
    }));
    for (main_::App* a : devices()) {
        EXPECT_EQ(a->games.current_game, "natekenen");
        EXPECT_EQ(a->online.jury, me(*app));
        // Without this check the comparison below would also pass when no device had any colours.
        ASSERT_TRUE(a->games.challenge_colours);
        EXPECT_EQ(a->games.challenge_colours, app->games.challenge_colours) << "one seed, one set of colours";
        EXPECT_EQ(a->games.game_pen_colour, app->games.game_pen_colour);
        EXPECT_TRUE(online::round_banner(*a).starts_with("🌍 Ronde 1 van 3   ·   0:")) << online::round_banner(*a);
    }
    // Only Anna draws. The others hand in an untouched sheet, and the jury still has to receive
    // and score three drawings.
    draw_stroke();
    // One second past the 30-second round, so each device hands in by itself on its next frame.
    advance(31s);
    ASSERT_TRUE(until([&] {
        for (main_::App* a : devices())
            if (!a->online.round_result) return false;
        return true;
    }, 30s));
    // The jury's device is the one that collects, so the drawings are looked at there; the scores
    // below are compared on all three.
    ASSERT_EQ(app->online.submissions.size(), 3u);
    for (const auto& [id, s] : app->online.submissions) {
        EXPECT_LE(s.jpeg.size(), 32'000u);
        EXPECT_EQ(identify(dir.path, s.jpeg, "hand-in-" + std::to_string(id) + ".jpg").substr(0, 5), "JPEG ");
    }
    for (main_::App* a : devices()) {
        EXPECT_EQ(a->online.copy_scores.size(), 3u);
        for (const auto& [id, points] : a->online.copy_scores) EXPECT_EQ(points, 6) << "the test jury's points";
        EXPECT_EQ(online::copy_results((*a->online.round_result)["res"]).size(), 3u);
    }
    // The deadline is gone after the hand-in, so the same round is not handed in twice.
    EXPECT_FALSE(b.online.submit_deadline);
    EXPECT_EQ(b.online.own_submission->value("k", ""), "cdraw");

    // Round 2 from the results window: the totals grow.
    online::round_result_answer(*app, 1);
    // Every device has the round's deadline before the clock moves past it: one that starts the
    // round after the jump would hand in only after a jump that never comes.
    ASSERT_TRUE(until([&] {
        for (main_::App* a : devices())
            if (a->online.round != 2 || !a->online.submit_deadline) return false;
        return true;
    }));
    advance(31s);
    // Another 6 points on top of the 6 from round 1.
    ASSERT_TRUE(until([&] { return c.online.round_result && c.online.copy_scores[me(b)] == 12; }));
}

TEST_F(OnlineOffline, CopyRoundVariantsAndTheJuryHandOver) {
    // This device is 5, neither host nor jury at first: Anna, 3, is both. When she leaves, it
    // becomes both.
    room({{3, "Anna"}, {5, "Bram"}, {9, "Cas"}}, 5, 1);
    // Delivers a start message from the host, with 3 as the jury. Each call replaces the round
    // before it, so the variants can follow each other in one room.
    auto ccopy = [&](const char* mode, std::int64_t secs, std::uint64_t seed) {
        deliver(online::ccopy_message(1, 3, static_cast<std::uint32_t>(secs), "", mode, "een draak", seed, 3)
                    .get<Json>(),
                3);
    };
    ccopy("blind", 5, 1);
    ASSERT_TRUE(app->online.copy_round_open);
    EXPECT_EQ(*app->online.submit_deadline - *clock, 10s) << "5 s gives a 10-second round";
    EXPECT_TRUE(games::blind_cover_due(*app));
    EXPECT_EQ(status(), "Ronde 1: teken een draak!");
    // The time is limited at both ends: 900 seconds become 600, as 5 became 10 above. The cover of
    // the blind round must be gone when the next rule starts.
    ccopy("omkeer", 900, 1);
    EXPECT_EQ(*app->online.submit_deadline - *clock, 600s);
    EXPECT_FALSE(games::blind_cover_due(*app));
    EXPECT_TRUE(app->online.mirrored);
    ccopy("kleuren", 60, 77);
    // A copy, since the next round sets the colours again. The same seed must give the same three,
    // which is what lets each device work them out for itself.
    const auto colours = app->games.challenge_colours;
    ASSERT_TRUE(colours);
    EXPECT_EQ(colours->size(), 3u);
    ccopy("kleuren", 60, 77);
    EXPECT_EQ(app->games.challenge_colours, colours);
    // A picture this device does not know: it stays out and refuses strokes.
    deliver(online::ccopy_message(1, 3, 60, "bestaat-niet", "natekenen", "", 1, 3).get<Json>(), 3);
    EXPECT_FALSE(app->online.submit_deadline);
    EXPECT_TRUE(app->drawing_refused());
    // Mode "opdracht" with 9 seconds left in round 2 of 3.
    deliver(online::ccopy_message(2, 3, 10, "", "opdracht", "een draak", 1, 3).get<Json>(), 3);
    advance(1s);
    EXPECT_EQ(online::round_banner(*app), "🌍 Ronde 2 van 3   ·   0:09   ·   een draak");
    (void)sent();
    // The hand-in goes to the jury (Anna), then again to the host when Anna leaves.
    online::submit_drawing(*app);
    auto handed = sent_kind("cdraw");
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0]["to"], 3);
    EXPECT_TRUE(app->drawing_refused()) << "handed in: no more strokes";
    // The jury leaves after the hand-in but before its verdict. The lowest id left is 5, so this
    // device takes over and files its own drawing under its own id instead of sending it.
    event(Json{{"t", "player"}, {"id", 3}});
    EXPECT_EQ(app->online.jury, 5);
    EXPECT_TRUE(sent_kind("cdraw").empty()) << "the new jury is this device: it keeps its own drawing";
    EXPECT_TRUE(app->online.submissions.contains(5));
    EXPECT_TRUE(app->online.jury_wait);
    // "cscore" from anyone but the jury is ignored; the jury's own comes back to it.
    deliver(Json{{"k", "cscore"}, {"round", 2}, {"res", Json::object()}, {"tot", {{"9", 50}}}}, 9);
    EXPECT_FALSE(app->online.round_result);
}

TEST_F(OnlineOffline, TheJuryCollectsAndWatches) {
    room({{3, "Anna"}, {5, "Bram"}, {9, "Cas"}}, 3, 1);
    deliver(online::ccopy_message(1, 3, 30, "", "opdracht", "een draak", 1, 3).get<Json>(), 3);
    ASSERT_TRUE(app->online.submit_deadline);
    const std::string b64 = base64::encode(std::vector<std::uint8_t>{1, 2, 3});
    // The round in a hand-in must match the running one; a late drawing of an earlier round would
    // otherwise be judged as the new one.
    deliver(Json{{"k", "cdraw"}, {"round", 0}, {"jpg", b64}, {"local", 4}}, 5);
    EXPECT_TRUE(app->online.submissions.empty()) << "an earlier round";
    deliver(Json{{"k", "cdraw"}, {"round", 1}, {"jpg", "!!"}, {"local", 4}}, 5);
    // Three things in one message: it replaces the earlier hand-in of the same player, a local
    // value of 15 is limited to 10, and the bytes are kept as they came, although these three are
    // no JPEG.
    deliver(Json{{"k", "cdraw"}, {"round", 1}, {"jpg", b64}, {"local", 15}}, 5);
    ASSERT_TRUE(app->online.submissions.contains(5));
    EXPECT_EQ(app->online.submissions[5].local, 10);
    EXPECT_EQ(app->online.submissions[5].jpeg.size(), 3u) << "the second replaces the first";
    // At the deadline this device files its own drawing. With Bram's that makes two of three, so
    // the jury waits instead of starting.
    advance(30s);
    online::on_frame(*app);
    EXPECT_EQ(status(), "Jij bent de jury: wachten op de tekeningen…");
    EXPECT_TRUE(app->online.jury_watch) << "the host watches the jury";
    EXPECT_FALSE(app->online.jury_job) << "Cas has not handed in yet";
    // Without this limit one player who does not hand in would keep the round open.
    advance(25s);
    online::on_frame(*app);
    EXPECT_TRUE(app->online.jury_job) << "25 seconds after its own hand-in the jury judges what it has";
    // Drops the job without a verdict, so the round stays without scores while the clock goes on.
    app->online.jury_job.reset();
    // Now 125 seconds after the deadline, past the 120 at which a silent jury is reported below.
    // No report may come, because the jury is this device.
    advance(100s);
    online::on_frame(*app);
    EXPECT_FALSE(app->online.jury_silent) << "the host judged this round itself";

    // The host named Bram the jury; Bram does not answer within 120 s.
    deliver(online::ccopy_message(2, 3, 30, "", "opdracht", "een draak", 1, 5).get<Json>(), 3);
    advance(30s);
    online::on_frame(*app);
    const auto handed = sent_kind("cdraw");
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0]["to"], 5);
    // 119 seconds are still within the limit, and the two that follow make 121. The two checks pin
    // the limit from both sides.
    advance(119s);
    online::on_frame(*app);
    EXPECT_FALSE(app->online.jury_silent);
    advance(2s);
    online::on_frame(*app);
    EXPECT_TRUE(app->online.jury_silent);
    // A verdict after the warning still counts: it takes the warning away, sets the totals and
    // shows this player's own points and comment.
    deliver(Json{{"k", "cscore"}, {"round", 2}, {"res", {{"3", {7, "mooi"}}}}, {"tot", {{"3", 7}, {"5", 2}}}}, 5);
    EXPECT_FALSE(app->online.jury_silent);
    EXPECT_EQ(app->online.copy_scores, (std::map<PlayerId, std::int32_t>{{3, 7}, {5, 2}}));
    EXPECT_EQ(status(), "7 punten. mooi");
}

// ---- Matchmaking against the test service

struct Matching : OnlineRoom {
    // The requests of one kind from the service's log, picked by the end of their path. The log is
    // shared with other tests, so callers still have to find their own among them.
    static std::vector<Json> requests(std::string_view path) {
        std::vector<Json> out;
        for (Json& r : service::logged_requests())
            if (r.value("path", "").ends_with(path)) out.push_back(std::move(r));
        return out;
    }
};

TEST_F(Matching, StrangersMeetHandTokensRoundAndReport) {
    main_::App& b = device("b");
    online::open_lobby(*app, 0);
    matching::find_room(*app, 0);
    // No frame has run since the first call, so this one meets a search that is still going on.
    matching::find_room(*app, 0);
    // Other tests use the one service at the same time: this room's requests are told by its code.
    const auto for_room = [&](std::string_view path) {
        std::optional<Json> body;
        if (me(*app) != 0)
            for (Json& r : requests(path))
                if (r["body"].value("room", "") == app->online.room->room) body = r["body"];
        return body;
    };
    ASSERT_TRUE(until([&] { return for_room("match/open").has_value(); }));
    EXPECT_TRUE(app->session.active);
    // Kept for the comparison with the room that the second device ends up in.
    const std::string code = app->online.room->room;
    EXPECT_EQ(app->online.room->name.substr(0, 4), "Vos ");
    const Json open = *for_room("match/open");
    EXPECT_EQ(open["game"], "raden");
    EXPECT_EQ(open["install"], update::install_id());

    matching::find_room(b, 0);
    ASSERT_TRUE(until([&] { return me(b) != 0; }));
    EXPECT_EQ(b.online.room->room, code) << "the offered room is joined";
    EXPECT_TRUE(b.online.lobby_open);
    ASSERT_TRUE(until([&] {
        // The players hand each other their tokens inside the room, filed by player id. A later
        // report needs the other's token, so the exchange must be complete on both sides.
        return app->session.tokens[me(b)] == b.session.own_token && b.session.tokens[me(*app)] == app->session.own_token;
    }));
    // The host starts: the room is withdrawn, the match stays.
    online::lobby_action(*app, "startguess");
    ASSERT_TRUE(until([&] { return for_room("match/close").has_value(); }));
    EXPECT_TRUE(app->session.active);
    // Taken before the report, because reporting ends the match and the token is still needed to
    // recognise the request in the log.
    const std::string bram_token = b.session.own_token;
    matching::report_player(*app, me(b));
    EXPECT_FALSE(app->online.room);
    EXPECT_FALSE(app->session.active);
    EXPECT_EQ(status(), "Bedankt, gemeld. Je hebt de kamer verlaten.");
    // The service logs tokens only by their hash; the report of this test is the one with Bram's.
    const std::string hashed = tool_out(BRIMLET_PYTHON, {"-c",
                                                          "import hashlib, sys\n"
                                                          "print('sha256:' + hashlib.sha256(sys.argv[1].encode()).hexdigest(), end='')",
                                                          bram_token});
    Json report;
    // The report goes out in the background after the room has been left. The value stays null
    // until the request turns up, and until() keeps the devices running meanwhile.
    ASSERT_TRUE(until([&] {
        for (Json& r : requests("match/report"))
            if (r["body"].value("token", "") == hashed) report = r["body"];
        return report.is_object();
    }));
    EXPECT_EQ(report["why"], "gedrag");
}

TEST_F(Matching, FailedFindsAndOddReplies) {
    const std::string install = update::install_id();
    // Tells the test service what to answer to the next match request of this install, so tests
    // running at the same time keep their own replies.
    auto next = [&](int status, Json body) {
        const auto r = net::api_call("test/match-next", Json{{"install", install}, {"status", status}, {"body", body}}, 10s);
        ASSERT_EQ(r.status, 200);
    };
    struct Case {
        // The status and the "ok" in the body must both be good: 200 with false fails with the
        // service's own message, and 503 fails although the body says true.
        int status;
        Json body;
        const char* error;
    } failures[] = {{200, Json{{"ok", false}, {"message", "Nu even niet."}}, "Nu even niet."},
                    {500, nullptr, "Dat lukt nu niet. Staat internet aan?"},
                    {503, Json{{"ok", true}}, "Dat lukt nu niet. Staat internet aan?"}};
    for (const Case& c : failures) {
        next(c.status, c.body);
        matching::find_room(*app, 1);
        ASSERT_TRUE(until([&] { return !app->session.searching; }));
        EXPECT_EQ(app->session.find_error, c.error);
        EXPECT_FALSE(app->session.active);
    }
    // A nickname of blanks is "Speler"; "room": "null" or five letters: a room of one's own.
    for (const Json& room : {Json("null"), Json("ABCDE"), Json(7)}) {
        next(200, Json{{"ok", true}, {"token", "t"}, {"nick", "   "}, {"room", room}});
        matching::find_room(*app, 1);
        ASSERT_TRUE(until([&] { return me(*app) != 0; }));
        EXPECT_EQ(app->online.room->name, "Speler");
        EXPECT_EQ(app->online.room->room.size(), 4u);
        // The code of five letters must not be cut down to its first four.
        EXPECT_NE(app->online.room->room, "ABCD");
        EXPECT_EQ(app->online.lobby_mode, 1);
        // Sets the own id back to 0, without which the next round of the loop would not wait for
        // its new room.
        online::leave_room(*app);
    }
}

} // namespace
