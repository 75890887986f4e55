// The online games' windows in the App's real frame, rendered off screen: each view of the
// lobby, the results and the jury prompt, told apart by their colours; the pictures stay
// beside the test program. And the views' parts at state level.
#include <gtest/gtest.h>

#include <fstream>

#include "app_fixture.h"
#include "demo.h"
#include "io.h"
#include "online.h"

namespace {

using collab::PlayerId;

struct OnlineWindows : AppFixture {
    std::unique_ptr<demo::OffscreenFrames> frames;
    double time = 0.0;

    void SetUp() override {
        ImGui::SetCurrentContext(nullptr);
        start();
        ui::install_fonts(app->shell.gui);
        app->tool.screens.language_dialog_shown = true;
        auto made = demo::OffscreenFrames::create(*app, context(), 1000, 900, 1.0f, "online", "online-uitlezen");
        ASSERT_TRUE(made) << made.error();
        frames = std::move(*made);
    }
    void room(std::vector<std::pair<PlayerId, std::string>> players, PlayerId you, int mode) {
        collab::RoomClient c;
        c.room = "KBMW";
        c.name = players.empty() ? "Anna" : players.front().second;
        c.you = you;
        c.players = std::move(players);
        app->online.room = std::move(c);
        app->online.lobby_mode = mode;
        app->online.lobby_open = true;
    }
    // The frame as a picture, kept under the name; the count of pixels near the colour.
    RgbaImage shot(const std::string& name) {
        // A few frames, so that the fonts of every size are built; the first start's level
        // question stays away.
        for (int i = 0; i < 8; ++i) {
            app->tool.menus.level_dialog = false;
            frames->run_ui(time, 0.1f, {});
            time += 0.1;
        }
        RgbaImage image;
        auto read = frames->read_back([&](const demo::FramePixels& p) -> std::expected<void, std::string> {
            image.width = p.width;
            image.height = p.height;
            for (std::uint32_t r = 0; r < p.height; ++r) {
                const auto row = p.row(r);
                image.pixels.insert(image.pixels.end(), row.begin(), row.end());
            }
            return {};
        });
        EXPECT_TRUE(read);
        const auto png = io::encode_png(image.width, image.height, image.pixels, false);
        EXPECT_TRUE(png);
        if (png) {
            std::ofstream(fs::path(::testing::TempDir()) / ("online-" + name + ".png"), std::ios::binary)
                .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
        }
        return image;
    }
    static std::size_t near(const RgbaImage& image, std::uint32_t rgb) {
        std::size_t n = 0;
        for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
            const int dr = image.pixels[i] - static_cast<int>((rgb >> 16) & 0xFF);
            const int dg = image.pixels[i + 1] - static_cast<int>((rgb >> 8) & 0xFF);
            const int db = image.pixels[i + 2] - static_cast<int>(rgb & 0xFF);
            if (std::abs(dr) + std::abs(dg) + std::abs(db) < 24) ++n;
        }
        return n;
    }
};

constexpr std::uint32_t NOTICE = 0xF09678, CODE = 0xD64836, HIGHLIGHT = 0xE8624A;

// The outline of the framed fields in the current theme, as #RRGGBB.
std::uint32_t field_outline() {
    const ui::Premul c = ui::field_outline_color();
    return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
}

TEST_F(OnlineWindows, EachViewOfTheLobbyShows) {
    // The start screen while a find runs, with an error above it.
    online::open_lobby(*app, 0);
    app->online.lobby_notice = "Die kamer is vol (8 spelers).";
    app->session.searching = true;
    const RgbaImage start = shot("start");
    EXPECT_GT(near(start, NOTICE), 100u) << "the error line";
    EXPECT_EQ(near(start, CODE), 0u);
    // The name and code fields show their frames on the white card: two outlines of at least
    // 2 × (240 + 90) points.
    EXPECT_GT(near(start, field_outline()), 600u) << "the fields' frames";

    // The waiting room: the code in its colour; the host alone waits for a second player.
    app->online.lobby_notice.reset();
    app->session.searching = false;
    room({{3, "Anna"}}, 3, 0);
    const RgbaImage waiting = shot("wachtkamer");
    EXPECT_GT(near(waiting, CODE), 300u) << "the room code in 48 points";

    // A match: no code, the nickname line and the report button.
    app->session.active = true;
    room({{3, "Vos 12"}, {5, "Uil 4"}}, 3, 0);
    EXPECT_EQ(near(shot("match"), CODE), 0u);
    app->session.active = false;

    // Copy rounds: the host's settings; Bram's view of the same room.
    room({{3, "Anna"}, {5, "Bram"}, {9, "Cas"}}, 3, 1);
    (void)shot("tegelijk-host");
    room({{3, "Anna"}, {5, "Bram"}, {9, "Cas"}}, 5, 1);
    (void)shot("tegelijk-gast");

    // The guesser's view: Anna draws; the feed's highlighted line and the picture.
    room({{3, "Anna"}, {5, "Bram"}, {9, "Cas"}}, 5, 0);
    auto& o = app->online;
    o.guess_running = true;
    o.drawer = 3;
    o.hint_line = "_ _ _ _ _";
    o.guess_deadline = app->now() + std::chrono::seconds(42);
    o.guess_scores = {{3, 25}, {5, 87}};
    online::push_feed_line(o, "Cas: boot", false);
    online::push_feed_line(o, "🎉 Jij hebt het geraden! +87", true);
    RgbaImage picture;
    picture.width = 200;
    picture.height = 120;
    picture.pixels.assign(200u * 120u * 4u, 255);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) picture.pixels[i + 1] = picture.pixels[i + 2] = 40;
    o.picture = picture;
    o.picture_serial = 1;
    const RgbaImage guessing = shot("raden");
    EXPECT_GT(near(guessing, HIGHLIGHT), 100u) << "the timer and the right guess";
    EXPECT_GT(near(guessing, 0xFF2828), 2000u) << "the drawer's picture";
    EXPECT_GT(near(guessing, field_outline()), 600u) << "the guess field's frame";
    // The drawer's own turn hides the lobby.
    o.drawer = 5;
    EXPECT_FALSE(online::lobby_shown(*app));

    // The final scores.
    o.guess_over = true;
    (void)shot("klaar");
}

TEST_F(OnlineWindows, TheResultsAndTheJuryPrompt) {
    room({{3, "Anna"}, {5, "Bram"}, {9, "Cas"}}, 3, 1);
    auto& o = app->online;
    o.lobby_open = false;
    o.round = 1;
    o.rounds = 3;
    o.copy_scores = {{3, 6}, {5, 9}, {9, 6}};
    o.round_result = nlohmann::json::parse(R"({"round":1,"res":{"3":[6,"Mooie lijnen"],"5":[9,"Heel goed"],"9":[6,""]}})");
    (void)shot("uitslag");
    o.round_result.reset();
    o.jury_silent = true;
    (void)shot("jury-stil");
}

TEST(OnlineViews, TimerScoreLineAndPlayerLines) {
    const auto now = main_::Clock::now();
    EXPECT_EQ(online::time_left_label(std::nullopt, now), "⏱ –");
    EXPECT_EQ(online::time_left_label(now + std::chrono::milliseconds(3200), now), "⏱ 4");
    EXPECT_EQ(online::time_left_label(now - std::chrono::seconds(3), now), "⏱ 0");
    EXPECT_EQ(online::lobby_level_label(4), "Woorden: Groeiend");
}

struct OnlineViewState : AppFixture {
    void SetUp() override { start_bare(); }
};

TEST_F(OnlineViewState, PlayerOrderAndLines) {
    collab::RoomClient c;
    c.you = 9;
    c.players = {{7, "Bram"}, {3, "Anna"}, {9, "Cas"}};
    app->online.room = std::move(c);
    app->online.guess_scores = {{3, 5}, {9, 5}, {7, 2}};
    EXPECT_EQ(online::players_by_points(*app), (std::vector<PlayerId>{3, 9, 7})) << "equal points in list order";
    const auto ranked = online::players_by_points(*app);
    EXPECT_EQ(online::score_line(*app, ranked), "Anna ★5   Cas ★5   Bram ★2");
    app->online.lobby_mode = 1;
    EXPECT_EQ(online::waiting_room_lines(*app), (std::vector<std::string>{"• Bram", "👑 Anna  ⚖ jury", "• Cas (jij)"}));
    app->online.jury = 7;
    EXPECT_EQ(online::waiting_room_lines(*app)[0], "• Bram  ⚖ jury");
    app->online.level = 4;
    for (const char* name : {"Makkelijk", "Gemiddeld", "Moeilijk", "Expert", "Groeiend"}) {
        app->online.level = (app->online.level + 1) % 5;
        EXPECT_EQ(online::lobby_level_label(app->online.level), std::string("Woorden: ") + name);
    }
    // The lobby's first opening sets its choices; later ones keep them, leaving too.
    app->online.lobby_mode = 0;
    online::open_lobby(*app, 1);
    EXPECT_FALSE(app->online.room) << "a room of the other mode is left first";
    EXPECT_EQ(app->online.lobby_secs, 60u);
    app->online.lobby_secs = 90;
    online::leave_room(*app);
    online::open_lobby(*app, 1);
    EXPECT_EQ(app->online.lobby_secs, 90u);
    EXPECT_EQ(app->online.lobby_copy_mode, "natekenen");
}

} // namespace
