#include "main.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <fstream>
#include <map>

#include "app_fixture.h"
#include "doc.h"
#include "docs.h"
#include "fake_system.h"
#include "i18n.h"
#include "imgui.h"
#include "io.h"
#include "main_flow.h"
#include "pen.h"
#include "store.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST_F(AppFixture, FirstStartMakesANewDrawingNamedAfterTheFreeNumber) {
    start();
    ASSERT_TRUE(app->engine && app->engine->drawing.doc);
    EXPECT_EQ(app->engine->drawing.doc->meta.name, "Tekening 1");
    EXPECT_EQ(folder().parent_path(), root);
    EXPECT_EQ(folder().extension(), ".dabo");
    EXPECT_EQ(app->shell.window_title, "Brimlet – Tekening 1");
    EXPECT_TRUE(app->shell.window_ready);
}

// The drawing of the first start is made before the user picks a language: it is named again in
// the chosen one, unless it was renamed meanwhile.
TEST_F(AppFixture, TheFirstDrawingTakesTheNameOfTheChosenLanguage) {
    sys.unset("DABO_LANG");
    i18n::reset_for_test();
    start();
    ASSERT_EQ(app->engine->drawing.doc->meta.name, "Tekening 1");
    i18n::set_language("en");
    app->name_untitled_drawing();
    EXPECT_EQ(app->engine->drawing.doc->meta.name, "Drawing 1");
    EXPECT_EQ(app->shell.window_title, "Brimlet – Drawing 1");
    EXPECT_TRUE(app->engine->drawing.doc->modified);
    i18n::set_language("de");
    app->name_untitled_drawing();
    EXPECT_EQ(app->engine->drawing.doc->meta.name, "Zeichnung 1");
    app->engine->drawing.doc->meta.name = "Mijn kat";
    i18n::set_language("fr");
    app->name_untitled_drawing();
    EXPECT_EQ(app->engine->drawing.doc->meta.name, "Mijn kat");
}

TEST_F(AppFixture, NewestDrawingIsOpenedAndADamagedOneGivesANewDrawing) {
    start();
    ASSERT_TRUE(app->save_document());
    const fs::path saved = folder();
    ASSERT_TRUE(fs::exists(saved / "document.json"));
    app.reset();
    start();
    EXPECT_EQ(folder(), saved);

    // A newer drawing whose description cannot be read: a new drawing takes its place.
    app.reset();
    fs::create_directories(root / "kapot.dabo");
    std::ofstream(root / "kapot.dabo" / "document.json")
        << R"({"name":"kapot","modified_ms":99999999999999})";
    start();
    EXPECT_NE(folder(), saved);
    EXPECT_EQ(app->engine->drawing.doc->meta.name, "Tekening 2");
}

TEST_F(AppFixture, TemporaryGameDrawingsDoNotSurviveAStart) {
    fs::create_directories(root / ".spellen" / "oud.dabo");
    start();
    EXPECT_FALSE(fs::exists(root / ".spellen"));
}

TEST_F(AppFixture, AutosaveWaitsTheIntervalAndTheEndOfAStroke) {
    start();
    main_::EventLoop loop;
    draw_stroke();
    advance(119s);
    app->about_to_wait(loop);
    EXPECT_FALSE(fs::exists(folder() / "document.json"));

    // A stroke in progress postpones the save.
    advance(2s);
    app->begin_stroke(20.0f, 20.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    app->about_to_wait(loop);
    EXPECT_FALSE(fs::exists(folder() / "document.json"));
    app->continue_stroke(80.0f, 30.0f, 1.0f, 0.0f, 0.0f);
    app->finish_stroke(false);

    app->about_to_wait(loop);
    // The autosave goes on in the background; the event loop records it once it is done.
    EXPECT_TRUE(io::save_running(*app->engine));
    ASSERT_TRUE(io::settle_save(*app->engine));
    ASSERT_TRUE(fs::exists(folder() / "document.json"));
    EXPECT_FALSE(app->engine->drawing.doc->modified);
    EXPECT_EQ(app->shell.autosave_stamp, *clock);
    std::ifstream in(folder() / "document.json");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(doc::read_document_json(text));
}

// A pen is still only once the loop has taken all it sent: after a long frame its moves still
// wait in the window layer's queue, and the shape assist must not snap the stroke of a pen that
// kept moving meanwhile.
TEST_F(AppFixture, TheShapeAssistWaitsForThePensQueuedMoves) {
    start();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    main_::EventLoop loop;
    ASSERT_TRUE(app->tool.shape_assist);
    app->begin_stroke(20.0f, 20.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    app->continue_stroke(80.0f, 30.0f, 1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(app->stroke.pending);
    advance(3s);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 120;
    move.motion.y = 40;
    ASSERT_EQ(SDL_PushEvent(&move), 1);
    app->about_to_wait(loop);
    EXPECT_FALSE(app->stroke.pending->snapped);
    // The loop comes back at once for the waiting move.
    ASSERT_TRUE(loop.wait_until);
    EXPECT_LE(*loop.wait_until, *clock);

    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    app->about_to_wait(loop);
    EXPECT_TRUE(app->stroke.pending->snapped);
    app->finish_stroke(false);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(AppFixture, AFailingAutosaveIsRetriedAfterTheIntervalNotAtEveryWakeUp) {
    start();
    main_::EventLoop loop;
    draw_stroke();
    block_folder();
    advance(121s);
    app->about_to_wait(loop);
    EXPECT_TRUE(app->engine->drawing.doc->modified);
    EXPECT_EQ(app->shell.autosave_stamp, *clock);
    unblock_folder();
    advance(60s);
    app->about_to_wait(loop);
    EXPECT_TRUE(app->engine->drawing.doc->modified);
    advance(61s);
    app->about_to_wait(loop);
    EXPECT_FALSE(app->engine->drawing.doc->modified);
}

TEST_F(AppFixture, SavingAnUnchangedDrawingOnlyRestartsTheInterval) {
    start();
    ASSERT_TRUE(app->save_document());
    const auto written = fs::last_write_time(folder() / "document.json");
    advance(10s);
    ASSERT_TRUE(app->save_document());
    EXPECT_EQ(fs::last_write_time(folder() / "document.json"), written);
    EXPECT_EQ(app->shell.autosave_stamp, *clock);
}

TEST_F(AppFixture, AFailedSaveAtQuitKeepsTheWindowOpenAndLosesNothing) {
    start();
    draw_stroke();
    block_folder();
    app->request_quit();
    EXPECT_FALSE(app->shell.quit);
    ASSERT_TRUE(app->shell.quit_error);
    EXPECT_TRUE(app->shell.quit_error->starts_with("Opslaan mislukt: ")) << *app->shell.quit_error;
    EXPECT_TRUE(app->engine->drawing.doc->modified);
    EXPECT_TRUE(fs::exists(root / ui::SETTINGS_FILE)); // written whatever the save did

    // Closing again retries.
    unblock_folder();
    app->request_quit();
    EXPECT_TRUE(app->shell.quit);
    EXPECT_FALSE(app->shell.quit_error);
    EXPECT_TRUE(fs::exists(folder() / "document.json"));
    main_::EventLoop loop;
    app->about_to_wait(loop);
    EXPECT_TRUE(loop.exit_requested);
}

TEST_F(AppFixture, ExitingSavesSilently) {
    start();
    draw_stroke();
    app->exiting();
    EXPECT_TRUE(fs::exists(folder() / "document.json"));
}

TEST_F(AppFixture, AnUpdateIsInstalledAtMostOncePerRun) {
    start();
    int calls = 0;
    app->shell.apply_update = [&](const fs::path&, const fs::path&) -> std::expected<void, std::string> {
        ++calls;
        return std::unexpected("kapot");
    };
    ready_update(dir.path / "update");
    app->prepare_exit();
    EXPECT_EQ(calls, 0); // without its own path the program installs nothing
    app->shell.own_path = dir.path / "Dabo";
    app->prepare_exit();
    app->prepare_exit();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(app->shell.quit);
}

TEST_F(AppFixture, GameDrawingsAreRecognisedByTheirFolderAndTidiedAway) {
    start();
    EXPECT_FALSE(app->is_game_drawing());
    const fs::path games = main_::App::games_dir(root);
    ASSERT_TRUE(fs::is_directory(games));
    ASSERT_TRUE(app->engine->new_document("spel", 64, 64, games / "a.dabo"));
    ASSERT_TRUE(app->save_document());
    EXPECT_TRUE(app->is_game_drawing());
    app->prepare_exit();
    EXPECT_FALSE(fs::exists(games / "a.dabo"));

    ASSERT_TRUE(app->engine->new_document("spel", 64, 64, games / "b.dabo"));
    ASSERT_TRUE(app->save_document());
    app->games.keep_game_drawing = true;
    app->settle_game_drawing(app->drawing_folder());
    EXPECT_FALSE(fs::exists(games / "b.dabo"));
    EXPECT_EQ(docs::list_docs(root).size(), 1u);
}

TEST_F(AppFixture, TheIdleHandlerSleepsUntilTheEarliestDeadline) {
    start();
    main_::EventLoop loop;
    app->engine->redraw = false;
    app->shell.window->redraw_requested = false;
    app->about_to_wait(loop);
    ASSERT_TRUE(loop.wait_until);
    EXPECT_EQ(*loop.wait_until, *clock + 30s);

    app->shell.repaint_deadline = *clock + 5s;
    app->about_to_wait(loop);
    EXPECT_EQ(*loop.wait_until, *clock + 5s);
    app->shell.repaint_deadline = *clock + 500s;
    app->about_to_wait(loop);
    EXPECT_EQ(*loop.wait_until, *clock + 120s);
    EXPECT_FALSE(app->shell.window->redraw_requested);

    // A deadline that passed asks for a frame and waits for the next event.
    advance(501s);
    app->about_to_wait(loop);
    EXPECT_TRUE(app->shell.window->redraw_requested);
    EXPECT_FALSE(loop.wait_until);
    EXPECT_FALSE(app->shell.repaint_deadline);

    // The engine asking for a redraw asks for a frame at once.
    app->shell.window->redraw_requested = false;
    app->engine->redraw = true;
    app->about_to_wait(loop);
    EXPECT_TRUE(app->shell.window->redraw_requested);
}

TEST_F(AppFixture, BeforeTheWindowExistsNothingRuns) {
    app = std::make_unique<main_::App>(root);
    main_::EventLoop loop;
    app->redraw();
    app->about_to_wait(loop);
    EXPECT_FALSE(loop.wait_until);
    EXPECT_FALSE(loop.exit_requested);
    app->update_title();
    EXPECT_EQ(app->shell.window_title, "");
}

TEST_F(AppFixture, AFrameRendersTheCanvasViewAtTheCanvasAreaSize) {
    start(512);
    app->shell.window->surface_width = 640;
    app->shell.window->surface_height = 480;
    app->redraw();
    EXPECT_EQ(app->shell.window->canvas_view_width, 640u);
    EXPECT_EQ(app->shell.window->canvas_view_height, 480u);
    EXPECT_FALSE(app->engine->redraw);
    EXPECT_FALSE(app->shell.fit_on_first_view);
    // An unchanged area keeps the texture.
    const auto name = app->shell.window->canvas_view.texture.gl_name();
    app->redraw();
    EXPECT_EQ(app->shell.window->canvas_view.texture.gl_name(), name);
}

// The free canvas: back to drawing, the sheet closed and the hint how to get the buttons back;
// switching off only closes the sheet.
TEST_F(AppFixture, FocusModeLeavesTheToolClosesTheSheetAndSaysHowBack) {
    start(256);
    app->tool.active_tool = tools::Tool::Fill;
    app->tool.sheet.open = ui::SHEET_LAYERS;
    app->set_focus_mode(true);
    EXPECT_TRUE(app->tool.focus_mode);
    EXPECT_EQ(app->tool.sheet.open, ui::NO_SHEET);
    ASSERT_EQ(app->pending_actions.size(), 1u);
    EXPECT_EQ(app->pending_actions[0].name(), "Tool");
    EXPECT_EQ(status(), "Vrij canvas · tik rechtsboven op het oogje om de knoppen terug te halen");
    app->pending_actions.clear();
    clear_status();
    app->tool.sheet.open = ui::SHEET_LAYERS;
    app->set_focus_mode(false);
    EXPECT_FALSE(app->tool.focus_mode);
    EXPECT_EQ(app->tool.sheet.open, ui::NO_SHEET);
    EXPECT_TRUE(app->pending_actions.empty());
    EXPECT_EQ(status(), "");
}

// Another layout gives the canvas another area, and the whole drawing is fitted into it.
TEST_F(AppFixture, ALayoutChangeFitsTheViewAgain) {
    start(512);
    app->shell.window->surface_width = 1200;
    app->shell.window->surface_height = 800;
    app->redraw();
    app->engine->display.zoom *= 4.0f;
    app->tool.classic_ui = true;
    app->redraw();
    app->redraw();
    EXPECT_LT(app->shell.window->canvas_view_width, 1200u);
    const float zoomed = app->engine->display.zoom;
    app->engine->fit_view();
    EXPECT_FLOAT_EQ(zoomed, app->engine->display.zoom);
}

TEST(Unattended, TheDemoIsAskedFirstAndErrorsEndWithCodeOne) {
    using R = std::expected<void, std::string>;
    auto modes = [](std::optional<std::expected<main_::Runner, std::string>> demo,
                    std::optional<main_::Runner> shot) {
        main_::UnattendedModes m;
        m.demo = [demo](const std::vector<std::string>&) { return demo; };
        m.shot = [shot](const std::vector<std::string>&) { return shot; };
        return m;
    };
    const main_::Runner ok = [] { return R{}; };
    const main_::Runner fails = [] { return R(std::unexpected("stuk")); };
    struct Case {
        std::optional<std::expected<main_::Runner, std::string>> demo;
        std::optional<main_::Runner> shot;
        std::optional<int> code;
        std::string err;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, ""},
        {std::unexpected("onbekende optie --x"), ok, 1, "video-studio mislukt: onbekende optie --x\n"},
        {fails, std::nullopt, 1, "video-studio mislukt: stuk\n"},
        {ok, fails, 0, ""}, // both given: only the demo runs
        {std::nullopt, fails, 1, "schermafdruk mislukt: stuk\n"},
        {std::nullopt, ok, 0, ""},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(main_::run_unattended({"brimlet"}, modes(c.demo, c.shot), err), c.code);
        EXPECT_EQ(err, c.err);
    }
    // The real modes: a demo option without "--record" is the recorder's error.
    std::string err;
    EXPECT_EQ(main_::run_unattended({"brimlet", "--demo", "--shot"}, main_::unattended_modes(), err), 1);
    EXPECT_EQ(err, "video-studio mislukt: --record <uit.mp4> ontbreekt\n");
}

// ---- Strokes and input on the canvas

// The fixture with a canvas area of the whole 256-pixel view at one pixel per point.
struct CanvasFixture : AppFixture {
    void start_canvas() {
        start();
        app->shell.canvas_min = ImVec2(0, 0);
        app->shell.canvas_max = ImVec2(256, 256);
        app->shell.window->surface_width = 256;
        app->shell.window->surface_height = 256;
        app->shell.mouse_inside = true;
    }
    std::size_t history() const { return app->engine->drawing.doc->undo.history.size(); }
    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x / 256.0f;
        e.tfinger.y = y / 256.0f;
        app->finger_event(e);
    }
};

TEST_F(CanvasFixture, TwoFingersSoonAfterEachOtherPanInsteadOfDrawing) {
    start_canvas();
    finger(SDL_FINGERDOWN, 1, 50, 50);
    ASSERT_TRUE(app->stroke.pending) << "the first finger starts drawing";
    finger(SDL_FINGERMOTION, 1, 60, 55);
    advance(200ms);
    finger(SDL_FINGERDOWN, 2, 150, 50);
    EXPECT_FALSE(app->stroke.pending);
    EXPECT_FALSE(app->engine->drawing.stroke);
    const float zoom = app->engine->view().zoom;
    finger(SDL_FINGERMOTION, 2, 200, 50);
    EXPECT_GT(app->engine->view().zoom, zoom);
    finger(SDL_FINGERUP, 1, 50, 50);
    finger(SDL_FINGERUP, 2, 200, 50);
    EXPECT_TRUE(app->stroke.history.empty());

    // 300 ms apart the first finger keeps drawing and the second is ignored.
    app->engine->fit_view();
    advance(1s);
    finger(SDL_FINGERDOWN, 3, 50, 50);
    advance(300ms);
    finger(SDL_FINGERDOWN, 4, 150, 50);
    finger(SDL_FINGERMOTION, 4, 200, 80);
    ASSERT_TRUE(app->stroke.pending);
    EXPECT_EQ(app->stroke.pending->owner, main_::pointer(3));
    finger(SDL_FINGERMOTION, 3, 90, 90);
    finger(SDL_FINGERUP, 4, 200, 80);
    finger(SDL_FINGERUP, 3, 90, 90);
    EXPECT_FALSE(app->stroke.pending);
    EXPECT_EQ(app->stroke.history.size(), 1u);
}

TEST_F(CanvasFixture, AQuickTwoFingerTapQueuesUndoAndAPalmNearThePenDoesNothing) {
    start_canvas();
    app->tool.finger_draw = false; // fingers pan and zoom
    finger(SDL_FINGERDOWN, 1, 50, 50);
    finger(SDL_FINGERDOWN, 2, 90, 50);
    advance(150ms);
    finger(SDL_FINGERUP, 1, 50, 50);
    finger(SDL_FINGERUP, 2, 90, 50);
    ASSERT_EQ(app->pending_actions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<main_::Action::Undo>(app->pending_actions[0].kind));

    app->shell.last_pen_activity = *clock - 100ms;
    finger(SDL_FINGERDOWN, 3, 50, 50);
    EXPECT_TRUE(app->input.fingers.empty());
    EXPECT_FALSE(app->input.multi);
    EXPECT_FALSE(app->stroke.pending);
}

TEST_F(CanvasFixture, StrongSteadyingAtOneAndAHalfPixelsPerPoint) {
    start_canvas();
    app->tool.steady_hand = 2;
    app->shell.pixels_per_point = 1.5f;
    app->begin_stroke(10, 10, 1, 0, 0, main_::MOUSE, true, false);
    ASSERT_TRUE(app->stroke.pending);
    EXPECT_FLOAT_EQ(app->stroke.pending->steady_radius, 45.0f);
    app->continue_stroke(50, 10, 1, 0, 0);
    EXPECT_FLOAT_EQ(app->stroke.pending->steady_x, 10.0f);
    app->continue_stroke(100, 10, 1, 0, 0);
    EXPECT_FLOAT_EQ(app->stroke.pending->steady_x, 55.0f);
    app->finish_stroke(false);
}

TEST_F(CanvasFixture, BrokenDeviceValuesNeverReachTheEngine) {
    start_canvas();
    app->begin_stroke(NAN, 10, 1, 0, 0, main_::MOUSE, true, false);
    EXPECT_FALSE(app->stroke.pending);
    app->begin_stroke(10, 10, NAN, INFINITY, NAN, main_::MOUSE, true, false);
    ASSERT_TRUE(app->stroke.record);
    EXPECT_EQ(app->stroke.record->samples[2], 0.0f);
    EXPECT_EQ(app->stroke.record->samples[3], 0.0f);
    app->continue_stroke(INFINITY, 20, 1, 0, 0);
    app->continue_stroke(30, 30, 7.0f, NAN, 0);
    ASSERT_EQ(app->stroke.record->samples.size(), 12u);
    EXPECT_EQ(app->stroke.record->samples[8], 1.0f);
    for (const float v : app->stroke.record->samples)
        EXPECT_TRUE(std::isfinite(v));
    app->finish_stroke(false);
}

TEST_F(CanvasFixture, TheHistoryKeepsTwelveAndAnEraserStrokeEmptiesIt) {
    start_canvas();
    for (int i = 0; i < 13; ++i) {
        app->begin_stroke(10, 10.0f + static_cast<float>(i), 1, 0, 0, main_::MOUSE, true, false);
        app->continue_stroke(80, 20, 1, 0, 0);
        app->finish_stroke(false);
    }
    EXPECT_EQ(app->stroke.history.size(), 12u);
    // The pen's eraser end paints with the eraser slot: no record.
    app->begin_stroke(10, 10, 1, 0, 0, main_::pointer(9), false, true);
    ASSERT_TRUE(app->stroke.pending);
    EXPECT_FALSE(app->stroke.record);
    app->finish_stroke(false);
    EXPECT_TRUE(app->stroke.history.empty());

    // A cancelled stroke leaves no undo entry and no history.
    const std::size_t before = history();
    app->begin_stroke(10, 10, 1, 0, 0, main_::MOUSE, true, false);
    app->continue_stroke(90, 90, 1, 0, 0);
    app->finish_stroke(true);
    EXPECT_EQ(history(), before);
    EXPECT_TRUE(app->stroke.history.empty());
}

// A game that refuses drawing stops strokes and tool presses alike, before anything is drawn;
// a selection press is not asked.
TEST_F(CanvasFixture, TheGameGateStopsStrokesAndToolPresses) {
    start_canvas();
    app->games.current_game = "glazenwasser"; // set up nothing: "Druk eerst op Start"
    app->begin_stroke(10, 10, 1, 0, 0, main_::MOUSE, true, false);
    EXPECT_FALSE(app->stroke.pending);
    EXPECT_EQ(status(), "Druk eerst op Start");
    clear_status();
    const std::size_t before = history();
    app->tool.active_tool = tools::Tool::Fill;
    EXPECT_TRUE(app->tool_press(10, 10, main_::MOUSE, 1.0f));
    EXPECT_EQ(history(), before);
    EXPECT_EQ(status(), "Druk eerst op Start");
    clear_status();
    app->tool.active_tool = tools::Tool::Select;
    EXPECT_TRUE(app->tool_press(10, 10, main_::MOUSE, 1.0f));
    EXPECT_EQ(status(), "");
    app->games.current_game.reset();
    app->begin_stroke(10, 10, 1, 0, 0, main_::MOUSE, true, false);
    EXPECT_TRUE(app->stroke.pending);
    app->finish_stroke(true);
}

// Streaks picked from the mixing palette load the brush while the colour is still the one they
// came with; another colour, or a game, paints one colour.
TEST_F(CanvasFixture, MixingStreaksLoadTheBrushWhileTheirColourIsCurrent) {
    start_canvas();
    auto& mixing = app->tool.colour_panel.mixing;
    const std::vector<ui::Rgb> streaks = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    struct Case {
        const char* what;
        ui::Rgb colour;
        bool game;
        bool loaded;
    };
    for (const Case& c : {Case{"the picked colour", {1, 0, 0}, false, true},
                          Case{"another colour chosen since", {0.5f, 0.5f, 0.5f}, false, false},
                          Case{"a game runs", {1, 0, 0}, true, false}}) {
        SCOPED_TRACE(c.what);
        mixing.loaded_colors = streaks;
        mixing.loaded_color = {1, 0, 0};
        app->tool.colour = c.colour;
        app->games.current_game = c.game ? std::optional<std::string>("natekenen") : std::nullopt;
        // The copying game lets a stroke start once its round runs.
        app->games.copy_round_deadline = app->now() + std::chrono::seconds(30);
        app->begin_stroke(10, 10, 1, 0, 0, main_::MOUSE, true, false);
        ASSERT_TRUE(app->stroke.pending);
        EXPECT_EQ(app->engine->tools.stroke_colors.has_value(), c.loaded);
        app->finish_stroke(true);
    }
}

// Every move of a stroke that the window layer queued reaches the stroke in order, with its own
// place and the moment it was made: the press and thirty moves of a zigzag, made 20 ms apart and
// all read in one batch after a long frame, keep their spacing in time, which the brush's
// smoothing and speed go by, instead of seeming to come at one instant.
TEST_F(CanvasFixture, ThirtyMovesReadInOneFrameKeepTheirPlacesAndMoments) {
    start_canvas();
    app->engine->set_viewport(256, 256);
    app->tool.steady_hand = 0;
    main_::EventLoop loop;
    // Event i was made 700 ms before it is handed over, less 20 ms for each one before it. Its
    // handling reads the window layer's ticks once, at some moment of the `took` milliseconds it
    // lasts, which shifts its moment by at most that much.
    std::vector<Uint32> took;
    const auto event = [&](Uint32 type, int i) {
        SDL_Event e{};
        e.type = type;
        const int x = 20 + 7 * i, y = i % 2 ? 220 : 20;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        const Uint32 handed = SDL_GetTicks();
        e.common.timestamp = handed - 700u + 20u * static_cast<Uint32>(i);
        app->window_event(loop, e);
        took.push_back(SDL_GetTicks() - handed);
    };
    event(SDL_MOUSEBUTTONDOWN, 0);
    for (int i = 1; i <= 30; ++i)
        event(SDL_MOUSEMOTION, i);
    ASSERT_TRUE(app->stroke.pending);
    ASSERT_TRUE(app->engine->drawing.stroke);
    EXPECT_EQ(app->engine->drawing.stroke->points.size(), 31u);
    ASSERT_TRUE(app->stroke.record);
    const std::vector<float>& samples = app->stroke.record->samples;
    ASSERT_EQ(samples.size(), 31u * 6u);
    for (std::size_t i = 1; i <= 30; ++i) {
        SCOPED_TRACE(i);
        const Vec2 at = app->engine->screen_to_canvas(
            Vec2{static_cast<float>(20 + 7 * i), static_cast<float>(i % 2 ? 220 : 20)});
        EXPECT_NEAR(samples[i * 6], at.x, 0.01f);
        EXPECT_NEAR(samples[i * 6 + 1], at.y, 0.01f);
        const float gap = samples[i * 6 + 5] - samples[(i - 1) * 6 + 5];
        EXPECT_GE(gap, 19.0f - static_cast<float>(took[i]));
        EXPECT_LE(gap, 21.0f + static_cast<float>(took[i - 1]));
    }
    event(SDL_MOUSEBUTTONUP, 30);
    EXPECT_FALSE(app->stroke.pending);
}

TEST_F(CanvasFixture, AfterSixtyThousandSamplesTheRecordStopsGrowing) {
    start_canvas();
    // The view as a window shows it: with the fixture's 1 x 1 viewport the canvas is fitted
    // into one pixel and every point would cost thousands of dabs.
    app->engine->set_viewport(256, 256);
    app->begin_stroke(10, 10, 1, 0, 0, main_::MOUSE, true, false);
    for (int i = 0; i < 60'010; ++i)
        app->continue_stroke(10.0f + static_cast<float>(i % 200), 10.0f + static_cast<float>(i % 7), 1, 0, 0);
    EXPECT_EQ(app->stroke.record->samples.size(), main_::STROKE_RECORD_LIMIT);
    app->finish_stroke(true);
}

TEST_F(CanvasFixture, DropsQueueByExtensionOrShowTheHint) {
    start_canvas();
    app->drop_event("/tmp/foto.JPG");
    ASSERT_EQ(app->pending_actions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<main_::Action::InsertImageFile>(app->pending_actions[0].kind));
    app->drop_event("/tmp/archief.zip");
    EXPECT_EQ(app->pending_actions.size(), 1u);
    EXPECT_EQ(app->active_toast(),
              "Sleep een PNG- of JPG-bestand (afbeelding), een lettertype of een .dabo-map");
}

TEST_F(CanvasFixture, ShapeEditWithoutAHandleNearReturnsToDraw) {
    start_canvas();
    app->tool.active_tool = tools::Tool::ShapeEdit;
    EXPECT_TRUE(app->tool_press(100, 100, main_::MOUSE, 1));
    EXPECT_EQ(app->tool.active_tool, tools::Tool::Draw);
    EXPECT_EQ(app->active_toast(), "Vorm klaar");
    EXPECT_FALSE(app->tool_press(100, 100, main_::MOUSE, 1));
}

// ---- Resizing with a safety copy, and the reference window on the App

// The pixel of a layer at (x, y), premultiplied as the engine keeps it.
std::array<uint8_t, 4> layer_pixel(Engine& e, uint32_t layer_id, uint32_t x, uint32_t y) {
    const auto px = e.read_layer_rgba(layer_id);
    if (!px) return {};
    const uint8_t* p = px->data() + (std::size_t{y} * e.drawing.doc->meta.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

struct ResizeFixture : AppFixture {
    // A fresh 800 x 600 drawing "Boom" with one red pixel at the top-left corner of a layer.
    uint32_t start_boom() {
        start();
        EXPECT_TRUE(app->execute(main_::Action::NewDrawing{"Boom", 800, 600}));
        std::vector<uint8_t> px(800 * 600 * 4, 0);
        px[0] = 255, px[3] = 255;
        const auto id = app->engine->add_image_layer(px, "Rood");
        EXPECT_TRUE(id);
        return id ? *id : 0;
    }
    uint32_t top_layer() const { return app->engine->drawing.doc->meta.layers.back().id; }
    std::vector<docs::DocEntry> copies() const {
        std::vector<docs::DocEntry> out;
        for (const auto& d : docs::list_docs(root))
            if (d.name.ends_with(" kopie")) out.push_back(d);
        return out;
    }
};

TEST_F(ResizeFixture, AQuarterTurnKeepsTheDrawingAsACopy) {
    start_boom();
    ASSERT_TRUE(app->execute(main_::Action::RotateCanvas{0}));
    const DocMeta& meta = app->engine->drawing.doc->meta;
    EXPECT_EQ(meta.width, 600u);
    EXPECT_EQ(meta.height, 800u);
    // The old top-left corner is the new top-right one.
    EXPECT_EQ(layer_pixel(*app->engine, top_layer(), 599, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(layer_pixel(*app->engine, top_layer(), 0, 0)[3], 0);
    EXPECT_EQ(app->active_toast(), "Nieuw formaat 600 × 800; het origineel staat als kopie bij Openen");
    // Saved: the folder holds the turned drawing, the copy the drawing as it was.
    EXPECT_EQ(io::read_document(folder())->width, 600u);
    const auto kept = copies();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].name, "Boom kopie");
    EXPECT_EQ(kept[0].width, 800u);
    EXPECT_EQ(kept[0].height, 600u);
    EXPECT_TRUE(io::read_document(kept[0].path));
}

TEST_F(ResizeFixture, MirroringTwiceGivesThePictureBackAndTwoCopies) {
    start_boom();
    ASSERT_TRUE(app->execute(main_::Action::RotateCanvas{3}));
    EXPECT_EQ(layer_pixel(*app->engine, top_layer(), 799, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    ASSERT_TRUE(app->execute(main_::Action::RotateCanvas{3}));
    EXPECT_EQ(layer_pixel(*app->engine, top_layer(), 0, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(copies().size(), 2u);
    EXPECT_FALSE(app->execute(main_::Action::RotateCanvas{5}));
}

TEST_F(ResizeFixture, AFailureHalfWayLeavesTheDrawingAsItWas) {
    const uint32_t red = start_boom();
    // The copy cannot be made: its folder would lie inside a file.
    const fs::path real_root = app->shell.docs_root;
    std::ofstream(dir.path / "blokkade") << "x";
    app->shell.docs_root = dir.path / "blokkade";
    const auto no_copy = app->execute(main_::Action::RotateCanvas{0});
    ASSERT_FALSE(no_copy);
    EXPECT_TRUE(no_copy.error().starts_with("Kopie maken mislukt: ")) << no_copy.error();
    app->shell.docs_root = real_root;
    EXPECT_EQ(app->engine->drawing.doc->meta.width, 800u);
    EXPECT_EQ(layer_pixel(*app->engine, red, 0, 0)[0], 255);
    // The folder is saved and whole: a fresh open reads it as it was.
    EXPECT_EQ(io::read_document(folder())->width, 800u);
    ASSERT_TRUE(app->execute(main_::Action::OpenDrawing{folder()}));
    EXPECT_EQ(app->engine->drawing.doc->meta.width, 800u);

    // A size the engine refuses: the copy is made, the drawing stays.
    main_::CanvasTransform zero;
    zero.width = 0;
    zero.height = 600;
    const auto refused = app->execute(main_::Action::ResizeCanvas{zero, true});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("Lukt niet: ")) << refused.error();
    EXPECT_EQ(app->engine->drawing.doc->meta.width, 800u);
    EXPECT_EQ(copies().size(), 1u);

    // The save before anything else fails: no copy, nothing changed.
    block_folder();
    app->engine->drawing.doc->modified = true;
    const auto unsaved = app->resize_canvas(*docs::turn_transform(2, 800, 600), true);
    ASSERT_FALSE(unsaved);
    EXPECT_TRUE(unsaved.error().starts_with("Opslaan mislukt: ")) << unsaved.error();
    EXPECT_EQ(copies().size(), 1u);
    unblock_folder();
}

TEST_F(ResizeFixture, AnOpenTransformIsAppliedFirstAndDrawIsLeftSelected) {
    start_boom();
    ASSERT_TRUE(app->execute(main_::Action::Tool{tools::ToolAction::SetTool{tools::Tool::Transform}}));
    ASSERT_TRUE(app->engine->drawing.edit);
    main_::CanvasTransform grow;
    grow.width = 900;
    grow.height = 700;
    ASSERT_TRUE(app->resize_canvas(grow, false));
    EXPECT_FALSE(app->engine->drawing.edit);
    EXPECT_EQ(app->tool.active_tool, tools::Tool::Draw);
    EXPECT_EQ(app->engine->drawing.doc->meta.width, 900u);
    EXPECT_EQ(app->active_toast(), "Nieuw formaat 900 × 700");
    EXPECT_TRUE(copies().empty());
}

// One GUI frame with the reference window.
void reference_frame(main_::App& app) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(app.shell.gui.imgui);
    ImGui::GetIO().DisplaySize = ImVec2(800, 600);
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    reference::show_window(app, app.shell.gui);
    ImGui::Render();
    ImGui::SetCurrentContext(previous);
}

TEST_F(AppFixture, TheReferenceWindowOpensLiveWithoutAPhotoAndKeepsAnImportedOne) {
    start();
    ASSERT_TRUE(app->execute(main_::Action::OpenReference{}));
    ASSERT_TRUE(app->reference);
    EXPECT_TRUE(app->reference->live);
    reference::close_window(*app);

    const fs::path photo = dir.path / "foto.png";
    const std::vector<uint8_t> png = *io::encode_png(40, 20, std::vector<uint8_t>(40 * 20 * 4, 200), false);
    std::ofstream(photo, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    ASSERT_TRUE(app->execute(main_::Action::ImportReferencePhoto{photo}));
    ASSERT_TRUE(app->reference);
    EXPECT_FALSE(app->reference->live);
    EXPECT_EQ(app->reference->width, 40u);
    reference::close_window(*app);
    // Opened again, the window shows the stored photo.
    ASSERT_TRUE(app->execute(main_::Action::OpenReference{}));
    EXPECT_FALSE(app->reference->live);
    EXPECT_EQ(app->reference->height, 20u);

    const auto failed = reference::load_photo(*app, dir.path / "weg.png");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with("Foto laden mislukt: ")) << failed.error();
    EXPECT_EQ(app->reference->width, 40u); // the picture stays
    app->engine->close_document();
    EXPECT_EQ(reference::load_photo(*app, photo).error(), "geen tekening");
}

TEST_F(AppFixture, TheLiveCopyWaitsForStrokesAndRefreshesAtMostEvery900Ms) {
    start();
    reference::open_window(*app);
    ASSERT_TRUE(app->reference->live);
    app->begin_stroke(10.0f, 10.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    reference_frame(*app); // drawing: no copy yet
    EXPECT_FALSE(app->reference->pixels);
    app->finish_stroke(false);
    reference_frame(*app);
    ASSERT_TRUE(app->reference->pixels);
    const auto first = app->reference->last_refresh;
    // A change within 0.9 s waits.
    ASSERT_TRUE(app->engine->add_layer());
    advance(500ms);
    reference_frame(*app);
    EXPECT_EQ(app->reference->last_refresh, first);
    advance(500ms);
    reference_frame(*app);
    EXPECT_NE(app->reference->last_refresh, first);
    // Nothing changed: no new copy however long it waits.
    const auto second = app->reference->last_refresh;
    advance(5s);
    reference_frame(*app);
    EXPECT_EQ(app->reference->last_refresh, second);
}

// A pen or a finger that touches the canvas waits until the GUI has had the press, as a mouse
// press does: it paints when nothing took it, and nothing when a sheet opened under it.
TEST_F(AppFixture, APenOrFingerPressWaitsForTheGuiAndIsDroppedWhenASheetOpens) {
    // A level chosen before: the first start's question, whose backdrop covers the canvas from its
    // first frame, stays away.
    store::set("niveau", 2);
    start(512);
    app->shell.window->surface_width = 640;
    app->shell.window->surface_height = 480;
    app->tool.finger_draw = true;
    app->tool.finger_draw_set = true;
    app->redraw();
    const float x = 320.0f, y = 240.0f;
    ASSERT_TRUE(app->canvas_hit(x / app->shell.pixels_per_point, y / app->shell.pixels_per_point));
    pen::PenSample touch;
    touch.in_contact = touch.pressure_reported = true;
    touch.pressure = 0.5f;
    touch.x = x;
    touch.y = y;
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 3;
    finger.tfinger.x = x / 640.0f;
    finger.tfinger.y = y / 480.0f;
    // The GUI hears of the press through the pointer the window system moves along.
    const auto gui_button = [&](bool down) {
        ImGui::SetCurrentContext(app->shell.gui.imgui);
        ImGui::GetIO().AddMousePosEvent(x / app->shell.pixels_per_point, y / app->shell.pixels_per_point);
        ImGui::GetIO().AddMouseButtonEvent(0, down);
        ImGui::SetCurrentContext(nullptr);
    };
    const auto press = [&](bool pen) {
        advance(2s); // no resting hand, no pen just seen
        gui_button(true);
        return pen ? main_::hold_pen_samples(*app, 7, {touch}) : main_::hold_pointer_event(*app, finger);
    };
    const auto lift = [&] {
        if (app->stroke.pending) app->finish_stroke(false);
        app->input.candidate.reset();
        gui_button(false);
        app->redraw();
    };
    const auto frames = [&] {
        for (int i = 0; i < 5 && !app->shell.flow.held_input.empty(); ++i) app->redraw();
    };
    for (const bool pen : {true, false}) {
        SCOPED_TRACE(pen ? "pen" : "finger");
        ASSERT_TRUE(press(pen));
        EXPECT_FALSE(app->stroke.pending) << "painted before the GUI saw the press";
        frames();
        EXPECT_TRUE(app->shell.flow.held_input.empty());
        ASSERT_TRUE(app->stroke.pending);
        lift();
        // A tap beside an open sheet closes it in the same frame, so only the pen shows this.
        if (!pen) continue;

        ASSERT_TRUE(press(pen));
        app->tool.sheet.open = ui::SHEET_ACTIONS; // the frame that answers the press opens a sheet
        frames();
        EXPECT_TRUE(app->shell.flow.held_input.empty());
        EXPECT_FALSE(app->stroke.pending) << "the press under the opening sheet painted";
        app->tool.sheet.open = ui::NO_SHEET;
        lift();
    }
}

} // namespace

// "--help" and a bad option answer in the language the window would have (the same choice,
// without a window), with the same exit codes; Dutch stays Dutch.
TEST(CommandLine, HelpAndABadOptionSpeakTheWindowsLanguage) {
    TempDir dir;
    FakeSystem system;
    struct Case {
        std::map<std::string, std::string> env;
        const char* usage;
        const char* refusal;
    };
    const Case cases[] = {
        {{{"DABO_LANG", "en"}}, "Usage: brimlet", "Brimlet: unknown option: --kleur (see --help)\n"},
        {{{"DABO_LANG", "de"}}, "Aufruf: brimlet", "Brimlet: unbekannte Option: --kleur (siehe --help)\n"},
        {{{"DABO_LANG", "fr"}}, "Utilisation : brimlet", "Brimlet : option inconnue : --kleur (voir --help)\n"},
        {{{"LC_MESSAGES", "de_AT.UTF-8"}}, "Aufruf: brimlet", "Brimlet: unbekannte Option: --kleur (siehe --help)\n"},
        {{{"LANG", "nl_NL.UTF-8"}}, "Gebruik: brimlet", "Brimlet: onbekende optie: --kleur (zie --help)\n"},
    };
    for (const Case& c : cases) {
        system.clear();
        system.set("XDG_DATA_HOME", dir.path.string());
        for (const auto& [k, v] : c.env)
            system.set(k, v);
        store::reset_for_test();
        i18n::reset_for_test();
        std::string out, err;
        EXPECT_EQ(main_::answer_help({"brimlet", "--help"}, out), 0);
        EXPECT_TRUE(out.starts_with(c.usage)) << out;
        EXPECT_NE(out.find("--screenshot"), std::string::npos);
        EXPECT_EQ(main_::refuse_unknown_options({"brimlet", "--kleur"}, err), 1);
        EXPECT_EQ(err, c.refusal);
    }
    store::reset_for_test();
    i18n::reset_for_test();
}
