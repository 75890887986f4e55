#include "main.h"

#include <gtest/gtest.h>

#include <fstream>

#include "doc.h"
#include "docs.h"
#include "fake_system.h"
#include "i18n.h"
#include "imgui.h"
#include "io.h"
#include "store.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Made on first use and then shared by each start() in the program, as the static is initialised
// once. If no context can be made, the whole test program aborts instead of one test failing.
gpu::GpuContext& context() {
    static gpu::GpuContext c = [] {
        auto r = gpu::GpuContext::new_(gpu::create_instance());
        if (!r) std::abort();
        return std::move(*r);
    }();
    return c;
}

// An App with a stand-in window (nothing is shown) and a clock the test moves.
struct AppFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the folder is still there while the App and the
    // rest go.
    TempDir dir;
    FakeSystem sys;
    fs::path root = dir.path / "Dabo";
    // The time point is shared, not copied: the lambda that start() gives the App reads the same
    // object that advance() changes.
    std::shared_ptr<main_::Clock::time_point> clock =
        std::make_shared<main_::Clock::time_point>(main_::Clock::now());
    std::unique_ptr<main_::App> app;

    // The variables are set before the resets, so that what is read again afterwards finds the
    // temporary data folder and Dutch. The Dutch texts expected in the tests depend on it.
    AppFixture() {
        sys.set("XDG_DATA_HOME", (dir.path / "data").string());
        sys.set("DABO_LANG", "nl");
        store::reset_for_test();
        i18n::reset_for_test();
        fs::create_directories(root);
    }
    // The App goes first and by hand: the members are destroyed only after this body, so the
    // resets would otherwise run under a living App.
    ~AppFixture() override {
        app.reset();
        store::reset_for_test();
        i18n::reset_for_test();
    }

    // The stamp is put on the test's clock so that the autosave interval counts from here, and the
    // window is in place before the engine starts. On a restart, tests call app.reset() first,
    // because the assignment destroys an old App only after the new one is built. A failed ASSERT
    // leaves this function, not the test that called it.
    void start(std::uint32_t side = 256) {
        app = std::make_unique<main_::App>(root);
        app->clock = [c = clock] { return *c; };
        app->shell.autosave_stamp = *clock;
        app->shell.window.emplace();
        ASSERT_TRUE(app->start_engine(context(), side, side));
    }
    // Moving the clock triggers nothing by itself: a test has to call about_to_wait or draw a
    // frame before the App notices the time.
    void advance(main_::Clock::duration d) { *clock += d; }

    // A short mouse stroke across the canvas view.
    void draw_stroke() {
        // Leaves the drawing modified, which is what the save tests need. The check on the pending
        // stroke comes first, as samples without a stroke would prove nothing.
        app->begin_mouse_stroke(10.0f, 10.0f);
        ASSERT_TRUE(app->pending_stroke);
        app->add_stroke_sample(60.0f, 40.0f);
        app->add_stroke_sample(120.0f, 90.0f);
        app->finish_stroke(false);
    }

    // Needs an open drawing: the result is dereferenced unchecked, so call it only after start().
    fs::path folder() const { return *app->drawing_folder(); }

    // Makes the drawing folder unwritable, even for root: a file stands in its place.
    void block_folder() {
        // This also removes what was saved earlier, so a document.json found later must come from
        // a save made after unblock_folder().
        fs::remove_all(folder());
        std::ofstream(folder()) << "in de weg";
    }
    // Nothing is left at the path after this, not even a directory. The next save has to make the
    // folder again.
    void unblock_folder() { fs::remove(folder()); }
};

TEST_F(AppFixture, FirstStartMakesANewDrawingNamedAfterTheFreeNumber) {
    start();
    ASSERT_TRUE(app->engine && app->engine->drawing.doc);
    EXPECT_EQ(app->engine->drawing.doc->meta.name, "Tekening 1");
    EXPECT_EQ(folder().parent_path(), root);
    EXPECT_EQ(folder().extension(), ".dabo");
    EXPECT_EQ(app->shell.window_title, "Brimlet – Tekening 1");
    EXPECT_TRUE(app->shell.window_ready);
}

TEST_F(AppFixture, NewestDrawingIsOpenedAndADamagedOneGivesANewDrawing) {
    start();
    // A new drawing has no document.json until it is saved, so without this line the second start
    // would find nothing to open.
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
    // "Tekening 1" is still on disk and the damaged drawing takes no number, so 2 is the first
    // free one.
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
    // The tests bracket the interval: 119 s is too early, and the 2 s added below bring the total
    // to 121 s, which is late enough.
    advance(119s);
    app->about_to_wait(loop);
    EXPECT_FALSE(fs::exists(folder() / "document.json"));

    // A stroke in progress postpones the save.
    advance(2s);
    // The interval has passed by now, so only this stroke can be holding the save back.
    app->begin_mouse_stroke(20.0f, 20.0f);
    app->about_to_wait(loop);
    EXPECT_FALSE(fs::exists(folder() / "document.json"));
    app->add_stroke_sample(80.0f, 30.0f);
    app->finish_stroke(false);

    // The clock has not moved since the refused save; the end of the stroke alone lets this one
    // through.
    app->about_to_wait(loop);
    ASSERT_TRUE(fs::exists(folder() / "document.json"));
    EXPECT_FALSE(app->engine->drawing.doc->modified);
    EXPECT_EQ(app->shell.autosave_stamp, *clock);
    std::ifstream in(folder() / "document.json");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(doc::read_document_json(text));
}

TEST_F(AppFixture, AFailingAutosaveIsRetriedAfterTheIntervalNotAtEveryWakeUp) {
    start();
    main_::EventLoop loop;
    draw_stroke();
    block_folder();
    advance(121s);
    app->about_to_wait(loop);
    EXPECT_TRUE(app->engine->drawing.doc->modified);
    // The stamp moves on a failure too. If it stayed, the save would be overdue at each wake-up
    // and be tried again every time.
    EXPECT_EQ(app->shell.autosave_stamp, *clock);
    // The obstacle goes before the 60 s wake-up, so a drawing still modified there shows that no
    // save was tried, not that a second one failed. Another 61 s make it 121 s since the failure,
    // and then the save goes through.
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
    // The file time is compared and not the content, since writing the same drawing again could
    // give the same text.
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
    // request_quit() only sets the flag; the event loop hears of it at the next about_to_wait.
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
    app->shell.update_slot->path = dir.path / "update";
    // This call must not use up the one attempt: the update is waiting but own_path is still
    // empty, and the installation has to follow once it is set.
    app->prepare_exit();
    EXPECT_EQ(calls, 0); // without its own path the program installs nothing
    app->shell.own_path = dir.path / "Dabo";
    app->prepare_exit();
    app->prepare_exit();
    // The installer reported an error, yet the second prepare_exit did not call it again, and the
    // failure does not stop the quit.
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
    // Leaving the program removes the folder of the game drawing that is open, although it was
    // saved a moment ago.
    app->prepare_exit();
    EXPECT_FALSE(fs::exists(games / "a.dabo"));

    ASSERT_TRUE(app->engine->new_document("spel", 64, 64, games / "b.dabo"));
    ASSERT_TRUE(app->save_document());
    app->games.keep_in_gallery = true;
    app->discard_game_drawing(app->drawing_folder());
    EXPECT_FALSE(fs::exists(games / "b.dabo"));
    // With keep_in_gallery set, the drawing leaves the games folder as before, but one drawing is
    // now listed in the root.
    EXPECT_EQ(docs::list_docs(root).size(), 1u);
}

TEST_F(AppFixture, TheIdleHandlerSleepsUntilTheEarliestDeadline) {
    start();
    main_::EventLoop loop;
    // Both flags are cleared because a redraw still wanted from the start would ask for a frame at
    // once, as the last step of this test shows.
    app->engine->redraw = false;
    app->shell.window->redraw_requested = false;
    app->about_to_wait(loop);
    ASSERT_TRUE(loop.wait_until);
    EXPECT_EQ(*loop.wait_until, *clock + 30s);

    // Without a repaint deadline the sleep is 30 s. A deadline replaces that and is not capped by
    // it: 5 s gives 5 s, while 500 s gives 120 s, where the autosave falls due first.
    app->shell.repaint_deadline = *clock + 5s;
    app->about_to_wait(loop);
    EXPECT_EQ(*loop.wait_until, *clock + 5s);
    app->shell.repaint_deadline = *clock + 500s;
    app->about_to_wait(loop);
    EXPECT_EQ(*loop.wait_until, *clock + 120s);
    EXPECT_FALSE(app->shell.window->redraw_requested);

    // A deadline that passed asks for a frame and waits for the next event.
    advance(501s);
    // 501 s is past the 500 s deadline. The deadline is cleared when it is used, so it asks for
    // one frame and not for another at each later wake-up.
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
    // No start() here, so there is neither a window nor an engine; each of these calls has to
    // return without touching them.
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
    // The view follows the 640 x 480 surface and not the 512 x 512 drawing.
    EXPECT_EQ(app->shell.window->canvas_view_width, 640u);
    EXPECT_EQ(app->shell.window->canvas_view_height, 480u);
    EXPECT_FALSE(app->engine->redraw);
    EXPECT_FALSE(app->shell.fit_on_first_view);
    // An unchanged area keeps the texture.
    const auto name = app->shell.window->canvas_view.texture.gl_name();
    app->redraw();
    EXPECT_EQ(app->shell.window->canvas_view.texture.gl_name(), name);
}

TEST(Unattended, TheDemoIsAskedFirstAndErrorsEndWithCodeOne) {
    using R = std::expected<void, std::string>;
    auto modes = [](std::optional<std::expected<main_::Runner, std::string>> demo,
                    std::optional<main_::Runner> shot) {
        main_::UnattendedModes m;
        // The captures are copies, because the parameters of the outer lambda are gone by the time
        // the modes are asked.
        m.demo = [demo](const std::vector<std::string>&) { return demo; };
        m.shot = [shot](const std::vector<std::string>&) { return shot; };
        return m;
    };
    const main_::Runner ok = [] { return R{}; };
    const main_::Runner fails = [] { return R(std::unexpected("stuk")); };
    // The demo has three answers: nullopt when it was not asked for, an error when its options are
    // wrong, or a runner. A code of nullopt means that nothing unattended was chosen.
    struct Case {
        std::optional<std::expected<main_::Runner, std::string>> demo;
        std::optional<main_::Runner> shot;
        std::optional<int> code;
        std::string err;
    };
    // In the second row the demo's error wins although the screenshot would succeed: the code is 1
    // and the screenshot is not tried.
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
    // Until the recorder and the screenshot maker exist, no option selects them.
    std::string err;
    EXPECT_FALSE(main_::run_unattended({"brimlet", "--demo", "--shot"}, main_::unattended_modes(), err));
}

TEST(Xorwow, SeedsDifferByTimeAndProcess) {
    const auto a = main_::Xorwow::from_seed(1'700'000'000'000'000'000ULL, 100);
    const auto b = main_::Xorwow::from_seed(1'700'000'000'000'000'001ULL, 100);
    const auto c = main_::Xorwow::from_seed(1'700'000'000'000'000'000ULL, 101);
    const auto again = main_::Xorwow::from_seed(1'700'000'000'000'000'000ULL, 100);
    EXPECT_NE(a.v, b.v);
    EXPECT_NE(a.v, c.v);
    EXPECT_EQ(a.v, again.v);
    EXPECT_EQ(a.x, again.x);
    // The counter is not stepped by the warm-up.
    const std::uint64_t seed = 1'700'000'000'000'000'000ULL ^ (100ULL << 20);
    // The process number is shifted before it is mixed in: 100 << 20 is 104857600. Numbers 100 and
    // 101 therefore give seeds that differ in bit 20 only, and that has to be enough to change the
    // state.
    const auto lo = static_cast<std::uint32_t>(seed), hi = static_cast<std::uint32_t>(seed >> 32);
    // The shift and the sum wrap at 32 bits, as unsigned arithmetic does.
    EXPECT_EQ(a.d, ((hi >> 4) ^ (lo << 10)) + 23195968u);
}

// ---- Resizing with a safety copy, and the reference window on the App

// The pixel of a layer at (x, y), premultiplied as the engine keeps it.
std::array<uint8_t, 4> layer_pixel(Engine& e, uint32_t layer_id, uint32_t x, uint32_t y) {
    // The offset uses the document's present width: in a drawing 600 wide, (599, 0) starts at byte
    // 2396. The point must lie inside the drawing. A failed read gives four zeros, the same as a
    // transparent pixel, so tests check a red pixel as well.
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
        // Red needs its alpha too; at full alpha the premultiplied pixel has the same values as
        // the plain one.
        px[0] = 255, px[3] = 255;
        const auto id = app->engine->add_image_layer(px, "Rood");
        EXPECT_TRUE(id);
        return id ? *id : 0;
    }
    // Layers are kept bottom first, so the last one is the picture that start_boom() added.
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
    // Turn 0 is clockwise: a pixel (x, y) goes to (599 - y, x), so (0, 0) lands on (599, 0).
    ASSERT_TRUE(app->execute(main_::Action::RotateCanvas{0}));
    const DocMeta& meta = app->engine->drawing.doc->meta;
    EXPECT_EQ(meta.width, 600u);
    EXPECT_EQ(meta.height, 800u);
    // The old top-left corner is the new top-right one.
    EXPECT_EQ(layer_pixel(*app->engine, top_layer(), 599, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(layer_pixel(*app->engine, top_layer(), 0, 0)[3], 0);
    EXPECT_EQ(app->shell.status, "Nieuw formaat 600 × 800; het origineel staat als kopie bij Openen");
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
    // Turn 3 mirrors left and right: x becomes 799 - x, so 0 goes to 799 and back to 0.
    ASSERT_TRUE(app->execute(main_::Action::RotateCanvas{3}));
    EXPECT_EQ(layer_pixel(*app->engine, top_layer(), 799, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    ASSERT_TRUE(app->execute(main_::Action::RotateCanvas{3}));
    EXPECT_EQ(layer_pixel(*app->engine, top_layer(), 0, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(copies().size(), 2u);
    // Turns run from 0 to 4; 5 is refused.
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
    // Put back before the next steps, which need the copy to succeed.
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
    // The copy is made before the engine is asked for the new size, so it remains after the
    // refusal.
    EXPECT_EQ(copies().size(), 1u);

    // The save before anything else fails: no copy, nothing changed.
    block_folder();
    // An unchanged drawing is not written again, so without this flag the save could succeed
    // despite the blocked folder.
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
    // No copy was asked for, so the status gives only the size and leaves out the sentence about
    // the original.
    EXPECT_EQ(app->shell.status, "Nieuw formaat 900 × 700");
    EXPECT_TRUE(copies().empty());
}

// One GUI frame with the reference window.
void reference_frame(main_::App& app) {
    // ImGui works on one current context at a time, so the App's is set for this frame and the
    // earlier one put back. Size and frame time are filled in by hand, as no platform window does
    // it here.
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
    // The photo file itself is good, so the error below can only come from the missing drawing.
    app->engine->close_document();
    EXPECT_EQ(reference::load_photo(*app, photo).error(), "geen tekening");
}

TEST_F(AppFixture, TheLiveCopyWaitsForStrokesAndRefreshesAtMostEvery900Ms) {
    start();
    reference::open_window(*app);
    ASSERT_TRUE(app->reference->live);
    app->begin_mouse_stroke(10.0f, 10.0f);
    reference_frame(*app); // drawing: no copy yet
    EXPECT_FALSE(app->reference->pixels);
    app->finish_stroke(false);
    // The clock has not moved since the window opened: the first copy waited for the end of the
    // stroke, not for time to pass.
    reference_frame(*app);
    ASSERT_TRUE(app->reference->pixels);
    const auto first = app->reference->last_refresh;
    // A change within 0.9 s waits.
    ASSERT_TRUE(app->engine->add_layer());
    // At 500 ms the copy is younger than 900 ms and stays; the next 500 ms make it 1000 ms old and
    // it is replaced.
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

} // namespace
