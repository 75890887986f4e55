// The games hub at state level: the game drawing's life, the guessing game at one computer,
// the bar's commands, the status line and the small helpers.
#include <fcntl.h>
#include <map>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app_fixture.h"
#include "bars.h"
#include "game_ids.h"
#include "games.h"
#include "gui_test_context.h"
#include "probe.h"
#include "ui.h"

namespace {

using namespace std::chrono_literals;

struct Games : AppFixture {
    // A drawing of the user's own is open before the game starts.
    void start_app() {
        start();
        ASSERT_TRUE(app->execute(main_::Action::NewDrawing{"Mijn tekening", 256, 256}));
        own = folder();
        clear_status();
    }
    games::GuessGame& guess() { return app->games.guess; }
    void start_raden_with(std::string players) {
        games::start_game(*app, "raden");
        ASSERT_TRUE(guess().player_text);
        *guess().player_text = std::move(players);
        games::guess_start_players(*app);
    }
    std::string line() const { return games::status_line(*app, "raden"); }
    fs::path own;
};

TEST(GamesHelpers, CanvasSizePenWidthAndTime) {
    EXPECT_EQ(games::game_canvas_size(std::nullopt, 2.0f, 8192), (std::pair<std::uint32_t, std::uint32_t>{1600, 1000}));
    EXPECT_EQ(games::game_canvas_size(std::pair{100.0f, 80.0f}, 2.0f, 8192), (std::pair<std::uint32_t, std::uint32_t>{256, 256}));
    EXPECT_EQ(games::game_canvas_size(std::pair{3000.0f, 2000.0f}, 2.0f, 8192),
              (std::pair<std::uint32_t, std::uint32_t>{4096, 4000}));
    EXPECT_EQ(games::game_canvas_size(std::pair{3000.0f, 2000.0f}, 1.0f, 100), (std::pair<std::uint32_t, std::uint32_t>{256, 256}));
    EXPECT_NEAR(games::pen_width_for(1600, 1000), 22.22f, 0.01f);
    EXPECT_EQ(games::pen_width_for(256, 256), 8.0f);
    EXPECT_EQ(games::pen_width_for(4096, 4096), 60.0f);
    struct Case {
        std::uint32_t secs;
        const char* text;
    };
    for (const Case& c : {Case{0, "0:00"}, Case{65, "1:05"}, Case{600, "10:00"}, Case{3599, "59:59"}, Case{3600, "60:00"}})
        EXPECT_EQ(games::format_mm_ss(c.secs), c.text);
    const auto now = games::Clock::now();
    EXPECT_EQ(games::secs_left(now + 59200ms, now), 60u);
    EXPECT_EQ(games::secs_left(now + 300ms, now), 1u);
    EXPECT_EQ(games::secs_left(now + std::chrono::microseconds(400), now), 0u);
    EXPECT_EQ(games::secs_left(now - 1s, now), 0u);
    EXPECT_EQ(games::secs_left(std::nullopt, now), 0u);
    const std::vector<float> cov{0.5f, 1.7f, 0.0f, -1.0f};
    EXPECT_EQ(games::mask_to_rgba(cov, 0xFFD2442B),
              (std::vector<std::uint8_t>{105, 34, 22, 128, 210, 68, 43, 255, 0, 0, 0, 0, 0, 0, 0, 0}));
    const std::vector<float> pts{0.5f, 0.25f, 1.0f, 0.0f, 0.3f};
    EXPECT_EQ(games::canvas_points(pts, 200, 100), (std::vector<std::pair<float, float>>{{100, 25}, {200, 0}}));
}

TEST(GamesHelpers, Catalogue) {
    EXPECT_EQ(games::game_title("natekenen_online"), "Tegelijk tekenen online");
    EXPECT_EQ(games::game_title("samen"), "Samen werken");
    EXPECT_EQ(games::game_title(""), "Spel");
    EXPECT_EQ(games::game_title("Raden"), "Spel");
    std::vector<std::size_t> online;
    for (std::size_t i = 0; i < games::GAME_COUNT; ++i)
        if (!games::GAME_CARDS[i].online_id.empty()) online.push_back(i);
    EXPECT_EQ(online, (std::vector<std::size_t>{6, 7}));
    // Every card is in the chooser exactly once; the ids without a card are not.
    std::vector<std::string_view> shown;
    for (const auto& group : games::chooser_groups()) shown.insert(shown.end(), group.ids.begin(), group.ids.end());
    EXPECT_EQ(shown.size(), games::GAME_COUNT);
    for (const auto& card : games::GAME_CARDS) EXPECT_EQ(std::count(shown.begin(), shown.end(), card.id), 1) << card.id;
    for (const char* id : {"samen", "online", "natekenen_online"}) EXPECT_FALSE(games::card_index(id)) << id;
}

TEST(GamesHelpers, EveryGameIdIsOneConstantOfTheTable) {
    // The constants are the table's ids in its order, each once: a game named in code is a row.
    ASSERT_EQ(logic::ids::ALL.size(), games::GAME_INFO_COUNT);
    for (std::size_t i = 0; i < games::GAME_INFO_COUNT; ++i)
        EXPECT_EQ(logic::ids::ALL[i], games::GAME_INFO[i].id) << i;
    for (const auto& card : games::GAME_CARDS)
        EXPECT_NE(std::find(logic::ids::ALL.begin(), logic::ids::ALL.end(), card.id), logic::ids::ALL.end()) << card.id;
}

// One game has one name in every language: its card reads as its title does, after the emoji.
TEST_F(Games, EachGameHasOneNameInEveryLanguage) {
    for (const char* code : {"nl", "en", "de", "fr"}) {
        sys.set("DABO_LANG", code);
        i18n::reset_for_test();
        for (const games::GameCard& card : games::GAME_CARDS) {
            const std::string shown = i18n::tr(card.name), title = i18n::tr(games::game_title(card.id));
            EXPECT_TRUE(shown.ends_with(" " + title)) << code << ": " << shown << " / " << title;
        }
    }
}

// The game drawing is named in the user's language, and the window's title with it.
TEST_F(Games, TheGameDrawingIsNamedInTheUsersLanguage) {
    sys.set("DABO_LANG", "fr");
    i18n::reset_for_test();
    start_app();
    games::start_game(*app, "een_lijn");
    EXPECT_EQ(app->engine->drawing.doc->meta.name, "Une ligne");
    app->update_title();
    EXPECT_EQ(app->shell.window_title, "Brimlet – Une ligne");
}

TEST_F(Games, RadenOpensAGameDrawingAndStoppingDeletesIt) {
    start_app();
    games::start_game(*app, "raden");
    ASSERT_EQ(app->games.current_game, "raden");
    EXPECT_TRUE(app->is_game_drawing());
    const fs::path game = folder();
    EXPECT_EQ(game.parent_path().filename(), ".spellen");
    EXPECT_EQ(app->engine->drawing.doc->meta.name, "Raad de tekening");
    EXPECT_EQ(app->engine->drawing.doc->meta.width, 1600u);
    EXPECT_EQ(app->previous_drawing, own);
    EXPECT_EQ(guess().player_text, "");
    EXPECT_EQ(take_queued(*app), (std::vector<std::string>{"Tool:SetTool 0"}));
    EXPECT_NEAR(app->games.game_pen_width, 22.22f, 0.01f);
    games::end_game(*app, false);
    EXPECT_FALSE(app->games.current_game);
    EXPECT_FALSE(fs::exists(game));
    EXPECT_EQ(folder(), own);
    EXPECT_EQ(status(), "Spel gestopt.");
    EXPECT_FALSE(app->games.chooser_open);
}

// The game drawing takes the visible view's size in pixels, each side clamped on its own.
TEST_F(Games, TheGameDrawingHasTheViewsSize) {
    start_app();
    app->shell.canvas_min = ImVec2(0, 0);
    app->shell.canvas_max = ImVec2(3000, 2000);
    app->shell.pixels_per_point = 2.0f;
    app->engine->gpu.max_texture_side = 8192;
    games::start_game(*app, "raden");
    ASSERT_TRUE(app->is_game_drawing());
    EXPECT_EQ(folder().parent_path().filename(), ".spellen");
    const auto& meta = app->engine->drawing.doc->meta;
    EXPECT_EQ(meta.name, "Raad de tekening");
    EXPECT_EQ(std::pair(meta.width, meta.height), (std::pair<std::uint32_t, std::uint32_t>{4096, 4000}));
    EXPECT_EQ(app->games.game_pen_width, 60.0f);
}

TEST_F(Games, KeptGameDrawingGoesIntoTheGallery) {
    start_app();
    games::start_game(*app, "omkeerbril");
    EXPECT_EQ(app->games.mirror_drawing, 1);
    EXPECT_EQ(status(), "Omkeerbril: alles wat je tekent komt aan de andere kant!");
    const fs::path game = folder();
    games::apply_menu_choice(*app, 3);
    EXPECT_EQ(status(), "Deze tekening wordt bewaard in je galerij");
    games::end_game(*app, true);
    EXPECT_FALSE(fs::exists(game));
    EXPECT_EQ(status(), "Spel gestopt. De tekening staat in je galerij.");
    EXPECT_TRUE(app->games.chooser_open);
    EXPECT_FALSE(app->games.keep_game_drawing);
    EXPECT_EQ(app->games.mirror_drawing, 0);
    std::size_t kept = 0;
    for (const auto& d : docs::list_docs(root)) kept += d.name == "Omkeerbril";
    EXPECT_EQ(kept, 1u);
}

// Makes a folder refuse new entries while it lives: closed to writing for a plain user, and
// immutable for root, whom permissions do not stop.
struct Unwritable {
    fs::path folder;
    bool ok = false;
    explicit Unwritable(fs::path f) : folder(std::move(f)) {
        if (::geteuid() != 0) {
            fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
            ok = true;
        } else {
            ok = set_immutable(true);
        }
    }
    ~Unwritable() {
        if (::geteuid() != 0)
            fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
        else if (ok)
            set_immutable(false);
    }
    bool set_immutable(bool on) const {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
};

TEST_F(Games, AFailedMoveIsReportedAndTheDrawingStays) {
    start_app();
    games::start_game(*app, "raden");
    const fs::path game = folder();
    app->games.keep_game_drawing = true;
    {
        const Unwritable closed(root);
        if (!closed.ok) GTEST_SKIP() << "this file system lets root write into every folder";
        games::end_game(*app, false);
    }
    EXPECT_TRUE(fs::exists(game));
    ASSERT_TRUE(app->tool.notice);
    EXPECT_NE(app->tool.notice->find("Spel-tekening bewaren mislukt"), std::string::npos) << *app->tool.notice;
}

TEST_F(Games, StartingAnotherGameStopsTheRunningOne) {
    start_app();
    games::start_game(*app, "kinderen");
    EXPECT_FALSE(app->is_game_drawing());
    EXPECT_EQ(status(), "Kies een kleur en teken maar!");
    const fs::path toddler = folder();
    games::start_game(*app, "vingerverf");
    EXPECT_EQ(app->games.game_pen_colour, games::FINGER_RED);
    ASSERT_TRUE(app->games.mixing_palette);
    EXPECT_EQ(app->games.mixing_palette->width, 420u);
    // "kinderen" and "vingerverf" keep their drawings: the end leaves it open, no second message.
    clear_status();
    games::end_game(*app, true);
    EXPECT_TRUE(fs::exists(toddler));
    EXPECT_EQ(status(), "Spel gestopt. De tekening blijft bewaard.");
    EXPECT_FALSE(app->games.mixing_palette);
    EXPECT_TRUE(app->games.chooser_open);
    // Stopping without a game changes nothing.
    clear_status();
    games::stop_game(*app);
    EXPECT_EQ(status(), "");
    // The ball machine and drawing together open their own windows and leave the drawing.
    const fs::path open = folder();
    games::start_game(*app, "samen");
    EXPECT_TRUE(app->together.lobby_open);
    EXPECT_EQ(folder(), open);
}

TEST_F(Games, AnOpenStrokeEndsOnTheDrawingItWasDrawnOn) {
    start_app();
    app->begin_stroke(10.0f, 10.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    ASSERT_TRUE(app->stroke.pending);
    app->continue_stroke(80.0f, 60.0f, 1.0f, 0.0f, 0.0f);
    games::start_game(*app, "raden");
    EXPECT_FALSE(app->stroke.pending);
    EXPECT_TRUE(app->is_game_drawing());
    // The new game drawing has nothing to undo: the stroke stayed with the drawing it began on.
    EXPECT_FALSE(app->engine->undo());
}

TEST_F(Games, EndingAGameWhoseReturnDrawingWentOpensTheNewestOrANewOne) {
    start_app();
    games::start_game(*app, "raden");
    fs::remove_all(own);
    games::end_game(*app, false);
    EXPECT_FALSE(app->is_game_drawing());
    EXPECT_EQ(app->engine->drawing.doc->meta.name, "Tekening 1");
}

TEST_F(Games, AWholeGuessingGameAtOneComputer) {
    start_app();
    start_raden_with("a, b\nb\n  c ");
    EXPECT_EQ(store::get_string("guess_players"), "a\nb\nb\nc");
    ASSERT_TRUE(guess().scoreboard);
    EXPECT_EQ(guess().scoreboard->names, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(guess().handover_pending);
    EXPECT_FALSE(guess().turn_deadline);
    EXPECT_FALSE(guess().word.empty());
    // The hand-over starts the 60 s clock.
    games::guess_ready(*app);
    advance(800ms);
    EXPECT_EQ(line(), "✏️ a: Klik hier voor je woord   ·   ⏱ 60s   ·   beurt 1/6");
    games::guess_bar_action(*app, "toon");
    EXPECT_EQ(line(), "✏️ a: " + guess().word + "   ·   ⏱ 60s   ·   beurt 1/6");
    // Guessed with 30 s left: +3 for the guesser, +1 for the drawer.
    advance(29200ms);
    games::guess_bar_action(*app, "geraden");
    EXPECT_EQ(guess().who_guessed, 30u);
    EXPECT_FALSE(guess().turn_deadline);
    games::guess_pick(*app, 1);
    EXPECT_EQ(guess().scoreboard->points, (std::vector<std::int32_t>{1, 3, 0}));
    EXPECT_EQ(status(), "🎉 b raadde het! +3 punten");
    EXPECT_TRUE(guess().handover_pending);
    // Turn 2 (b draws): "Toch niet" restarts the clock with what was left; 29 s gives +2.
    games::guess_ready(*app);
    advance(31s);
    games::guess_bar_action(*app, "geraden");
    EXPECT_EQ(guess().who_guessed, 29u);
    games::guess_pick(*app, std::nullopt);
    ASSERT_TRUE(guess().turn_deadline);
    EXPECT_EQ(games::secs_left(guess().turn_deadline, app->now()), 29u);
    games::guess_bar_action(*app, "geraden");
    games::guess_pick(*app, 2);
    EXPECT_EQ(guess().scoreboard->points, (std::vector<std::int32_t>{1, 4, 2}));
    EXPECT_EQ(line(), "✏️ c: Klik hier voor je woord   ·   ⏱ 0s   ·   beurt 3/6   ·   🏆 b 4");
    // Turn 3 times out: the word shows, then after 3 s the next hand-over.
    games::guess_ready(*app);
    const std::string word = guess().word;
    advance(60s);
    games::poll_timers(*app);
    EXPECT_EQ(status(), "Tijd om! Het woord was: " + word);
    EXPECT_EQ(guess().scoreboard->turn, 3u);
    EXPECT_FALSE(guess().handover_pending);
    advance(3s);
    games::poll_timers(*app);
    EXPECT_TRUE(guess().handover_pending);
    // Interim standings during turn 4 of 6.
    games::guess_bar_action(*app, "tussenstand");
    EXPECT_EQ(guess().standings, false);
    games::guess_standings_answer(*app, 3);
    EXPECT_FALSE(guess().standings);
    // Turns 4 to 6 are skipped: nobody scores, then the final ranking.
    for (int i = 0; i < 3; ++i) {
        games::guess_ready(*app);
        games::guess_bar_action(*app, "overslaan");
    }
    EXPECT_EQ(guess().standings, true);
    EXPECT_EQ(guess().scoreboard->ranking(),
              (std::vector<logic::RankRow>{{"b", 1, 4}, {"c", 2, 2}, {"a", 3, 1}}));
    // "geraden" after the last turn does nothing.
    games::guess_bar_action(*app, "geraden");
    EXPECT_FALSE(guess().who_guessed);
    // "Nog een potje": the same players from 0.
    games::guess_standings_answer(*app, 1);
    EXPECT_EQ(guess().scoreboard->points, (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_TRUE(guess().handover_pending);
    games::guess_standings_answer(*app, 2);
    EXPECT_FALSE(guess().scoreboard);
}

TEST_F(Games, EveryTurnStartsOnAnEmptyLayerWithNothingToUndo) {
    start_app();
    games::start_game(*app, "raden");
    games::guess_play_loose(*app);
    EXPECT_EQ(status(), "Klik op het woord om het te zien (alleen jij!)");
    draw_stroke();
    const std::string first = guess().word;
    advance(5s);
    games::guess_bar_action(*app, "geraden");
    EXPECT_EQ(status(), "Goed zo! Het woord was: " + first);
    EXPECT_EQ(guess().loose_points, 1u);
    EXPECT_FALSE(app->engine->undo());
    EXPECT_NE(guess().word, first);
    EXPECT_EQ(guess().used_words.size(), 2u);
    // A loose time-out shows the word and waits.
    advance(61s);
    games::poll_timers(*app);
    EXPECT_TRUE(guess().word_shown);
    games::guess_bar_action(*app, "geraden");
    EXPECT_EQ(status(), "Net te laat, geen punt. Nieuw woord!");
    EXPECT_EQ(line(), "Klik hier voor je woord   ·   ⏱ 60s   ·   ★ 1");
    // Fewer than two names: loose play with its message.
    games::start_game(*app, "raden");
    *guess().player_text = "solo";
    games::guess_start_players(*app);
    EXPECT_FALSE(guess().scoreboard);
    EXPECT_EQ(status(), "Zonder namen: je speelt los, met één puntentelling");
}

TEST_F(Games, BarCommandsAndPickedColours) {
    start_app();
    games::start_game(*app, "raden");
    EXPECT_TRUE(app->games.full_tools);
    games::run_bar_command(*app, "alles");
    EXPECT_FALSE(app->games.full_tools);
    EXPECT_EQ(store::get("game_full_tools"), store::Json(false));
    EXPECT_EQ(status(), "Eenvoudige spelknoppen");
    // A swatch in simple mode becomes the game pen and puts the eraser away.
    games::run_bar_command(*app, "gum");
    games::apply_picked_colour(*app, 0xFFE53935);
    EXPECT_EQ(app->games.game_pen_colour, 0xFFE53935u);
    EXPECT_FALSE(app->games.game_eraser);
    app->games.game_pen_width = 20.0f;
    games::run_bar_command(*app, "dik");
    EXPECT_EQ(app->games.game_pen_width, 30.0f);
    games::run_bar_command(*app, "dik");
    EXPECT_EQ(app->games.game_pen_width, 10.0f);
    // In ordinary-tool mode a swatch is the drawing colour.
    games::run_bar_command(*app, "alles");
    games::apply_picked_colour(*app, 0xFF336699);
    EXPECT_NEAR(app->tool.colour[0], 0x33 / 255.0f, 1e-6);
    EXPECT_EQ(app->games.game_pen_colour, 0xFFE53935u);
    games::run_bar_command(*app, "moeilijk");
    EXPECT_EQ(guess().level, 0u);
    games::run_bar_command(*app, "terug");
    EXPECT_EQ(take_queued(*app).back(), "Undo");
    games::run_bar_command(*app, "stop");
    EXPECT_FALSE(app->games.current_game);
    // Stored as something else than a boolean, the preference counts as all tools.
    store::set("game_full_tools", store::Json(3));
    start_bare();
    EXPECT_TRUE(app->games.full_tools);
}

TEST_F(Games, ScreenshotSetupSkipsThePlayerWindow) {
    start_app();
    games::start_game(*app, "raden");
    games::skip_player_setup(*app);
    EXPECT_FALSE(guess().player_text);
    EXPECT_EQ(guess().word, "kat");
    EXPECT_EQ(games::secs_left(guess().turn_deadline, app->now()), 60u);
    // The copy game's set-up window closes too.
    games::start_game(*app, "natekenen");
    ASSERT_TRUE(app->games.copy.setup);
    games::skip_player_setup(*app);
    EXPECT_FALSE(app->games.copy.setup);
}

// The touch layout's floating game bar with all tools on ("✏️ Simpel") and the guessing game's
// standings button: its row goes on under itself, so every control lies inside the panel.
TEST_F(Games, TheFloatingGameBarKeepsEveryControlInsideItsPanel) {
    start_app();
    start_raden_with("Anna, Bram");
    app->games.full_tools = true;
    ASSERT_TRUE(guess().scoreboard);
    for (const float width : {1600.0f, 420.0f}) {
        SCOPED_TRACE(width);
        use_app_gui(ImVec2(width, 800));
        for (int i = 0; i < 3; ++i) {
            ImGui::NewFrame();
            ui::begin_layout();
            std::vector<ui::Rect> covers;
            bars::game_panels_ui(*app, covers);
            ui::finish_layers();
            ImGui::Render();
        }
        // The game bar and the stop panel with the title and the stop buttons.
        for (const char* name : {"spelbalk-zwevend", "spel-stoppen"}) {
            const auto bar = ui::probe::find_window(name);
            ASSERT_TRUE(bar) << name;
            EXPECT_LE(bar->cursor_max.x, bar->work.max.x + 0.5f)
                << name << ": a control runs " << bar->cursor_max.x - bar->work.max.x << " points off the panel";
        }
    }
}

// In the toddlers' game the simple tools ("Dik", "Gum", "Netjes", "↩ Terug") and the game's own
// "Opnieuw" are as big as the colour swatches beside them: the pointer finds each over the
// swatches' full height.
TEST_F(Games, TheSimpleToolsAreAsTallAsTheSwatches) {
    start_app();
    games::start_game(*app, "kinderen");
    use_app_gui(ImVec2(1200, 400));
    const auto frame = [&] { panel_frame("spelbalk", [&] { games::game_bar(*app, false); }, ImVec2(1200, 160)); };
    frame();
    // What answers to the pointer with a pointing hand, probed every 4 × 2 points.
    struct Box {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    };
    std::map<ImGuiID, Box> pressable;
    for (float y = 0.0f; y < 160.0f; y += 2.0f)
        for (float x = 0.0f; x < 1200.0f; x += 4.0f) {
            ImGui::GetIO().AddMousePosEvent(x, y);
            frame();
            if (ImGui::GetMouseCursor() != ImGuiMouseCursor_Hand || !ui::probe::hovered_id()) continue;
            Box& b = pressable[ui::probe::hovered_id()];
            b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
        }
    // The eight colours and the five buttons, 40 points high (the last probe 2 points short).
    const auto tall = std::ranges::count_if(pressable, [](const auto& p) {
        return std::abs(p.second.y1 - p.second.y0 - 38.0f) <= 2.5f;
    });
    EXPECT_EQ(tall, 13);
}

// The frame's poll runs the game clocks and then asks for the next frame within 250 ms while
// one runs; with nothing running it asks for none.
TEST_F(Games, TheFrameLooksAtARunningClockFourTimesASecond) {
    start_app();
    const ui::Repaint& repaint = app->shell.gui.repaint;
    (void)repaint.take_request(main_::Clock::now());
    app->poll_jobs();
    EXPECT_FALSE(repaint.take_request(main_::Clock::now())) << "no clock runs";
    games::start_game(*app, "raden");
    games::guess_play_loose(*app);
    const std::string word = guess().word;
    const auto asked = main_::Clock::now();
    app->poll_jobs();
    const auto answered = main_::Clock::now();
    const auto when = repaint.take_request(answered);
    ASSERT_TRUE(when);
    EXPECT_GE(*when - asked, 250ms);
    EXPECT_LE(*when - answered, 250ms);
    // The turn runs out in the poll itself; loose play then waits with the word shown.
    advance(60s);
    app->poll_jobs();
    EXPECT_EQ(status(), "Tijd om! Het woord was: " + word);
    EXPECT_FALSE(guess().turn_deadline);
    (void)repaint.take_request(main_::Clock::now());
    app->poll_jobs();
    EXPECT_FALSE(repaint.take_request(main_::Clock::now())) << "the clock stands still";
    // The ball machine animates: it keeps the frames coming as a clock does.
    games::start_game(*app, "ballen");
    EXPECT_TRUE(games::clocks_running(*app));
}

// While an online guessing turn runs in "raden", the bar's title and status line are the online
// turn's, and the clock at one computer stands aside.
TEST_F(Games, AnOnlineTurnShowsItselfInTheBarAndKeepsTheLocalClockOut) {
    start_app();
    games::start_game(*app, "raden");
    games::guess_play_loose(*app);
    app->online.word = "appel";
    app->online.turn_ended = false;
    app->online.turn_deadline = app->now() + 44200ms;
    EXPECT_EQ(line(), "Teken: appel   ·   ⏱ 45s   ·   geraden 0/0");
    advance(61s);
    clear_status();
    games::poll_timers(*app);
    EXPECT_TRUE(guess().turn_deadline) << "the local turn is not timed out";
    EXPECT_EQ(status(), "");
    app->online.turn_ended = true;
    EXPECT_EQ(line().substr(0, line().find("   ")), "Klik hier voor je woord");
    // Stopping the game takes the turn's word and its clocks along: the next game's bar and
    // timer are its own.
    app->online.end_at = app->now() + 5s;
    games::stop_game(*app);
    EXPECT_FALSE(app->online.word);
    EXPECT_FALSE(app->online.turn_deadline);
    EXPECT_FALSE(app->online.end_at);
    games::start_game(*app, "raden");
    games::guess_play_loose(*app);
    EXPECT_EQ(line().find("appel"), std::string::npos) << line();
}

// "spel-waar" offers both ways: "Terug" returns to the chooser, the online card opens the
// online lobby of the card's game without a game drawing.
TEST_F(Games, WhereToPlayOpensTheOnlineLobby) {
    start_app();
    use_app_gui(ImVec2(1200, 900));
    const auto frame = [&] {
        ImGui::NewFrame();
        games::games_window(*app, app->shell.gui);
        ui::finish_layers();
        ImGui::Render();
    };
    for (const auto& [card, mode] : {std::pair<std::size_t, int>{6, 0}, std::pair<std::size_t, int>{7, 1}}) {
        SCOPED_TRACE(card);
        app->online.lobby_open = false;
        app->games.where_card = card;
        frame();
        frame();
        const auto w = ui::probe::find_window(ui::id_pair("spel", "spel-waar").c_str());
        ASSERT_TRUE(w);
        const ImVec2 top = w->pos, size = w->size;
        // From the bottom up near the right edge: the "Terug" button first, then the online card.
        bool back = false;
        for (float y = top.y + size.y - 4.0f; y > top.y && !app->online.lobby_open; y -= 6.0f) {
            app->games.where_card = card;
            app->games.chooser_open = false;
            click_at(ImVec2(top.x + size.x - 50.0f, y), frame);
            ASSERT_FALSE(app->games.current_game) << "the card of play here came before the online one";
            if (app->games.chooser_open && !app->games.where_card) back = true;
        }
        EXPECT_TRUE(back);
        ASSERT_TRUE(app->online.lobby_open);
        EXPECT_EQ(app->online.lobby_mode, mode);
        EXPECT_FALSE(app->games.where_card);
        EXPECT_FALSE(app->games.chooser_open);
        EXPECT_FALSE(app->is_game_drawing());
    }
}

// Each game dialog's button row answers with its own results, left to right, and leaves the
// owner's slot alone while nothing is clicked.
TEST(GamesWidgets, ButtonRowsAnswerLeftToRight) {
    const GuiTestScope gui;
    int n = 0;
    std::optional<std::uint32_t> count;
    bool back = false;
    std::optional<std::string> command;
    const auto slot = [&] {
        if (count) return "count " + std::to_string(*count);
        if (back) return std::string("back");
        return command.value_or(std::to_string(n));
    };
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::string left, right;
    };
    const std::vector<Case> cases{
        {"ball task", [&] { games::ball_task_buttons(n); }, "1", "2"},
        {"copy final", [&] { games::copy_final_buttons(n); }, "1", "2"},
        {"players", [&] { games::guess_players_buttons(n); }, "1", "2"},
        {"final standings", [&] { games::guess_standings_buttons(true, n); }, "1", "2"},
        {"interim standings", [&] { games::guess_standings_buttons(false, n); }, "3", "2"},
        {"colour count", [&] { games::colour_count_buttons(count, back); }, "count 0", "back"},
        {"bar header", [&] { games::bar_header_buttons(command); }, "stop", "ander"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImVec2 first, last;
        const auto frame = [&] {
            panel_frame("rij", [&] {
                first = ImGui::GetCursorScreenPos();
                c.draw();
                last = ImGui::GetItemRectMin();
            });
        };
        for (int side = 0; side < 2; ++side) {
            n = 0;
            count.reset();
            back = false;
            command.reset();
            ImGui::GetIO().AddMousePosEvent(790, 590);
            frame();
            frame();
            EXPECT_EQ(slot(), "0");
            const ImVec2 at = side == 0 ? first : last;
            click_at(ImVec2(at.x + 6, at.y + 6), frame);
            EXPECT_EQ(slot(), side == 0 ? c.left : c.right);
        }
    }
}

// A game button that a change of the layout brings under the pointer in the frame of a press
// (the online host changed and the buttons swapped places, or a button appeared there) takes
// no press made at what lay there before; a press on a button that stood there counts.
TEST(GamesWidgets, AButtonBroughtUnderThePointerTakesNoEarlierPress) {
    const GuiTestScope gui;
    struct Case {
        const char* what;
        std::vector<const char*> before, after; // the buttons from the top, before and from the press
        bool clicks;
    };
    const Case cases[] = {
        {"the buttons swap places", {"Start", "Stoppen"}, {"Stoppen", "Start"}, false},
        {"a button appears", {}, {"Start"}, false},
        {"the button stood there", {"Start", "Stoppen"}, {"Start", "Stoppen"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<const char*>* shown = &c.before;
        std::string clicked;
        const auto frame = [&] {
            panel_frame(c.what, [&] {
                for (std::size_t i = 0; i < shown->size(); ++i) {
                    ImGui::SetCursorPos(ImVec2(20, 20 + 50 * static_cast<float>(i)));
                    if (games::strong_button((*shown)[i], i == 0, ImVec2(120, 40))) clicked = (*shown)[i];
                }
            });
        };
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(60, 40);
        frame();
        frame();
        io.AddMouseButtonEvent(0, true);
        shown = &c.after;
        frame();
        io.AddMouseButtonEvent(0, false);
        frame();
        frame();
        EXPECT_EQ(clicked, c.clicks ? c.after.front() : "");
        // The next click on the same place counts.
        clicked.clear();
        click_at(ImVec2(60, 40), frame);
        EXPECT_EQ(clicked, c.after.front());
    }
}

// The zoom and pan that show a drawing whole and centred in a room of the view.
TEST(GameView, ADrawingFitsCentredIntoTheRoom) {
    struct Case {
        float w, h;
        ui::Rect room;
        bool mirrored;
        games::FittedView view;
    };
    const Case cases[] = {
        {1000, 500, {{100, 50}, {900, 650}}, false, {0.8f, 0, 100, 150, false}},
        {1000, 500, {{100, 50}, {900, 650}}, true, {0.8f, 0, 900, 150, true}},
        {500, 1000, {{0, 0}, {1400, 700}}, false, {0.7f, 0, 525, 0, false}},
    };
    for (const Case& c : cases) {
        const games::FittedView v = games::view_into(c.w, c.h, c.room, c.mirrored);
        EXPECT_FLOAT_EQ(v.zoom, c.view.zoom);
        EXPECT_FLOAT_EQ(v.pan_x, c.view.pan_x);
        EXPECT_FLOAT_EQ(v.pan_y, c.view.pan_y);
        EXPECT_EQ(v.mirrored, c.mirrored);
    }
}

// In the touch layout a game's drawing shows whole where the bars and the game's panels leave
// the canvas free, in a large and in a small window; a view the player zoomed stays theirs.
TEST_F(Games, AGameDrawingShowsWholeInTheFreeCanvas) {
    start_app();
    for (const ImVec2 size : {ImVec2(1400, 900), ImVec2(760, 520)}) {
        SCOPED_TRACE(size.x);
        use_app_gui(size);
        app->shell.canvas_min = ImVec2(0, 0);
        app->shell.canvas_max = size;
        app->engine->set_viewport(static_cast<std::uint32_t>(size.x), static_cast<std::uint32_t>(size.y));
        games::start_game(*app, "stippen");
        ASSERT_TRUE(app->open_doc());
        const auto frames = [&] {
            for (int i = 0; i < 4; ++i) {
                ImGui::NewFrame();
                ui::begin_layout();
                bars::floating_bars_ui(*app, app->shell.gui);
                ui::finish_layers();
                ImGui::Render();
            }
        };
        frames();
        const ui::Rect free = ui::free_canvas_rect(*app);
        EXPECT_GT(free.min.y, 0.0f) << "the bars and the stop panel at the top";
        EXPECT_LT(free.max.y, size.y) << "the game bar at the bottom";
        const auto& meta = app->open_doc()->meta;
        const float W = static_cast<float>(meta.width), H = static_cast<float>(meta.height);
        for (const Vec2 corner : {Vec2{0, 0}, Vec2{W, 0}, Vec2{W, H}, Vec2{0, H}}) {
            const Vec2 p = app->engine->canvas_to_screen(corner);
            EXPECT_GE(p.x, free.min.x - 1.0f);
            EXPECT_LE(p.x, free.max.x + 1.0f);
            EXPECT_GE(p.y, free.min.y - 1.0f);
            EXPECT_LE(p.y, free.max.y + 1.0f);
        }
        app->engine->view_pinch(size.x / 2, size.y / 2, 0, 0, 2.0f, 0);
        const float zoomed = app->engine->view().zoom;
        frames();
        EXPECT_FLOAT_EQ(app->engine->view().zoom, zoomed);
        games::end_game(*app, false);
    }
}

} // namespace
