/*
 * Drives the App through its queue of actions and checks what the user and the disk get to see. A
 * test starts the fixture's App, queues actions and lets run_actions work them off as one batch,
 * then reads the status message, the notice, the captured log lines, the document and the saved
 * folder. Failures are provoked with blocked folders, broken files or a replaced update installer,
 * mostly to show that the open drawing survives them. The log sink and its list of lines are
 * shared by the tests, so the fixture clears the list before each test and takes the sink away
 * after it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "app_fixture.h"
#include "docs.h"
#include "logging.h"
#include "main.h"
#include "main_test_support.h"

namespace {

using namespace std::chrono_literals;
using main_::Action;

// The records the executor logs, by level and text.
struct ActionTest : AppFixture {
    // The list outlives a single test, so it is emptied before the sink starts to fill it again.
    ActionTest() {
        log_lines.clear();
        logging::set_sink({keep_record, nullptr});
    }
    ~ActionTest() override { logging::set_sink({}); }

    // The App with the canvas view over the whole drawing, so that strokes land on it.
    void start() {
        AppFixture::start();
        // The viewport has to be set first, because fit_view fits the drawing to it.
        app->engine->set_viewport(256, 256);
        app->engine->fit_view();
    }

    // Runs the actions as one frame's batch.
    void run(std::vector<Action> actions) {
        // Everything is queued before the single run_actions call; running after each push would
        // make several batches and hide effects between actions of one frame.
        for (auto& a : actions)
            app->pending_actions.push_back(std::move(a));
        app->run_actions();
    }
    std::vector<LogLine> lines(logging::Level level) const {
        std::vector<LogLine> out;
        for (const auto& l : log_lines)
            if (l.level == level) out.push_back(l);
        return out;
    }
    const CanvasDoc& doc() const { return *app->engine->drawing.doc; }
};

// Every tile file of the folder passes pngcheck; the number of tiles.
std::size_t check_tiles(const fs::path& folder) {
    std::size_t n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // The thumbnail lies in the same folder but is no tile, and counting it would let a save
        // without tiles pass the callers' check for at least one.
        if (entry.path().extension() != ".png" || entry.path().filename() == "thumb.png") continue;
        const auto r = run_tool("/usr/bin/pngcheck", {"-q", entry.path().string()});
        EXPECT_EQ(r.exit_code, 0) << entry.path() << r.out;
        ++n;
    }
    return n;
}

TEST_F(ActionTest, EveryKindHasItsNumberAndName) {
    // These numbers and names are spot checks spread over the list, so a kind added or moved ahead
    // of one of them shows up here.
    EXPECT_EQ(Action(Action::NewDrawing{}).number(), 0u);
    EXPECT_EQ(Action(Action::Tool{tools::ToolAction::Apply{}}).number(), 6u);
    EXPECT_EQ(Action(Action::MirrorView{}).number(), 10u);
    EXPECT_EQ(Action(Action::PlaceText{}).number(), 29u);
    EXPECT_EQ(Action(Action::Layer{layers::LayerOp::NewLayer{}}).number(), 33u);
    EXPECT_EQ(Action(Action::QuitNow{}).number(), 41u);
    EXPECT_EQ(Action(Action::ImportReferencePhoto{}).name(), "ImportReferencePhoto");
    EXPECT_EQ(Action(Action::SetFullScreen{}).name(), "SetFullScreen");
}

TEST_F(ActionTest, ABatchRunsInOrderAndEveryErrorIsLoggedAndBecomesTheNotice) {
    start();
    // Both folders exist but have no document.json, so each open fails with its own path in the
    // message and the two errors can be told apart.
    const fs::path bad1 = dir.path / "leeg1", bad2 = dir.path / "leeg2";
    fs::create_directories(bad1);
    fs::create_directories(bad2);
    // With timelapse on, a batch that ran sets the next capture to 700 ms after the test's clock.
    app->tool.timelapse = true;
    run({Action::OpenDrawing{bad1}, Action::MirrorView{}, Action::OpenDrawing{bad2}});
    EXPECT_TRUE(app->pending_actions.empty());
    const auto errors = lines(logging::Level::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].target, "Dabo");
    EXPECT_EQ(errors[0].message, "Geen Brimlet-tekening: " + bad1.string() + " (document.json ontbreekt)");
    // The log keeps both errors, but there is one notice, so the later failure replaces the
    // earlier.
    EXPECT_EQ(app->tool.notice, "Geen Brimlet-tekening: " + bad2.string() + " (document.json ontbreekt)");
    // The action between the two failures ran; success messages are not logged.
    EXPECT_TRUE(app->engine->view().mirrored);
    EXPECT_EQ(status(), "Weergave gespiegeld");
    EXPECT_EQ(app->shell.timelapse_deadline, *clock + 700ms);

    // An empty batch leaves the capture deadline alone.
    app->shell.timelapse_deadline.reset();
    app->run_actions();
    EXPECT_FALSE(app->shell.timelapse_deadline);
}

TEST_F(ActionTest, AFailedFontInstallSaysWhatFailed) {
    start();
    // The file is never created, yet the message speaks of the kind of file: .woff is refused by
    // its extension.
    run({Action::InstallFont{dir.path / "brief.woff"}});
    EXPECT_EQ(app->tool.notice, "Lettertype inladen lukt niet: kies een .ttf- of .otf-bestand");
}

TEST_F(ActionTest, ABrushImportReportsAsAStatusMessageNeverAsAnError) {
    start();
    run({Action::ImportBrushes{dir.path / "ontbreekt.abr"}});
    // An unreadable file is reported through the status line, so neither the notice nor the error
    // log may change, unlike the failed opens above.
    EXPECT_EQ(status(), "Inlezen mislukt: kan bestand niet lezen");
    EXPECT_FALSE(app->tool.notice);
    EXPECT_TRUE(lines(logging::Level::Error).empty());
}

// The last kind that waited for its subsystem: the photo for paint by numbers now opens the
// detail page of the chooser, and the drawing stays as it was.
TEST_F(ActionTest, PaintByNumbersPhotoOpensTheDetailPage) {
    start();
    run({Action::PaintByNumbersPhoto{"f.jpg"}});
    EXPECT_TRUE(lines(logging::Level::Warn).empty());
    EXPECT_TRUE(app->pbn_game.open);
    // The photo does not exist either; its path is only remembered while the page opens.
    EXPECT_EQ(app->pbn_game.chooser, (pbn::ChooserPage{3, 0}));
    EXPECT_EQ(app->pbn_game.photo_path, fs::path("f.jpg"));
    EXPECT_FALSE(app->tool.notice);
    EXPECT_EQ(doc().meta.layers.size(), 1u);
}

TEST_F(ActionTest, SaveWritesTheFolderThatOtherReadersAccept) {
    start();
    draw_stroke();
    // Moves the clock on, so that a stamp equal to it can only come from this save and not from
    // the start.
    advance(5s);
    run({Action::Save{}});
    EXPECT_EQ(status(), "Opgeslagen");
    EXPECT_EQ(app->shell.autosave_stamp, *clock);
    EXPECT_FALSE(doc().modified);
    EXPECT_EQ(json_field(folder(), "d['name']"), "Tekening 1");
    EXPECT_EQ(json_field(folder(), "len(d['layers'])"), "1");
    EXPECT_GE(check_tiles(folder()), 1u);

    // A folder that cannot be written: the error names the save, the drawing stays changed.
    draw_stroke();
    block_folder();
    run({Action::Save{}});
    ASSERT_TRUE(app->tool.notice);
    EXPECT_TRUE(app->tool.notice->starts_with("Opslaan mislukt: ")) << *app->tool.notice;
    EXPECT_TRUE(doc().modified);
    unblock_folder();
}

TEST_F(ActionTest, NewDrawingSavesTheOldOneFirstAndAFailedSaveKeepsIt) {
    start();
    const fs::path first = folder();
    draw_stroke();
    run({Action::NewDrawing{"Mijn boom", 320, 200}});
    EXPECT_EQ(json_field(first, "d['name']"), "Tekening 1");
    // The stroke was never saved by hand, so a tile in the first folder proves that making the new
    // drawing saved the old one.
    EXPECT_GE(check_tiles(first), 1u);
    EXPECT_NE(folder(), first);
    EXPECT_EQ(folder().parent_path(), root);
    EXPECT_EQ(doc().meta.name, "Mijn boom");
    EXPECT_EQ(doc().meta.width, 320u);
    EXPECT_EQ(doc().meta.height, 200u);
    EXPECT_EQ(app->shell.window_title, "Brimlet – Mijn boom");
    EXPECT_EQ(status(), "Nieuwe tekening: Mijn boom");

    // The save before a new drawing fails: nothing is replaced.
    draw_stroke();
    const fs::path second = folder();
    block_folder();
    run({Action::NewDrawing{"Nog een", 100, 100}});
    // The failed save stops the action before the replacement: folder, name and unsaved state all
    // stay those of "Mijn boom".
    ASSERT_TRUE(app->tool.notice);
    EXPECT_TRUE(app->tool.notice->starts_with("Opslaan mislukt: "));
    EXPECT_EQ(folder(), second);
    EXPECT_EQ(doc().meta.name, "Mijn boom");
    EXPECT_TRUE(doc().modified);
    unblock_folder();

    // A size the engine refuses: the drawing stays open.
    run({Action::NewDrawing{"Te groot", 0, 100}});
    // The folder can be written again, so the save before it succeeds and this failure comes from
    // the width of 0, as the different prefix shows.
    EXPECT_TRUE(app->tool.notice->starts_with("Nieuwe tekening mislukt: ")) << *app->tool.notice;
    EXPECT_EQ(folder(), second);
    EXPECT_EQ(doc().meta.name, "Mijn boom");
}

TEST_F(ActionTest, AGameDrawingGoesIntoTheGamesFolderAndRemembersTheDrawingToReturnTo) {
    start();
    const fs::path ordinary = folder();
    // The flag applies to the next new drawing only. NewDrawing clears it, which is why it is set
    // again before the second game.
    app->shell.next_drawing_is_game = true;
    run({Action::NewDrawing{"Spel", 200, 200}});
    EXPECT_FALSE(app->shell.next_drawing_is_game);
    EXPECT_EQ(folder().parent_path(), root / ".spellen");
    // Remembers the folder of the ordinary drawing, not of a game; the second game below must not
    // overwrite it with the first game's folder, which is removed.
    EXPECT_EQ(app->previous_drawing, ordinary);
    EXPECT_TRUE(status().empty());

    // A second game drawing keeps the drawing to return to; the first game drawing is tidied.
    const fs::path game = folder();
    app->shell.next_drawing_is_game = true;
    run({Action::NewDrawing{"Spel 2", 200, 200}});
    EXPECT_EQ(app->previous_drawing, ordinary);
    EXPECT_FALSE(fs::exists(game));

    run({Action::OpenDrawing{ordinary}});
    EXPECT_EQ(folder(), ordinary);
    EXPECT_EQ(status(), "Tekening geopend");
}

TEST_F(ActionTest, ADamagedDrawingLeavesAFreshCanvasAndSaysWhy) {
    start();
    draw_stroke();
    const fs::path first = folder();
    fs::create_directories(root / "kapot.dabo");
    // The file is there but its JSON breaks off, so opening gets past the check for a missing
    // document.json and fails while reading it.
    std::ofstream(root / "kapot.dabo" / "document.json") << "{ niet af";
    run({Action::OpenDrawing{root / "kapot.dabo"}});
    ASSERT_TRUE(app->tool.notice);
    EXPECT_TRUE(app->tool.notice->starts_with("Openen mislukt: ")) << *app->tool.notice;
    EXPECT_EQ(doc().meta.width, 2048u);
    EXPECT_EQ(doc().meta.height, 1536u);
    EXPECT_EQ(doc().meta.name, "Tekening 2");
    EXPECT_EQ(folder().parent_path(), root);
    // The fresh canvas gets a folder of its own, so a later save cannot write over what is left of
    // the damaged drawing.
    EXPECT_NE(folder(), root / "kapot.dabo");
    // The drawing that was open was saved before.
    EXPECT_GE(check_tiles(first), 1u);
}

TEST_F(ActionTest, UndoAndRedoWalkTheHistoryAndSayWhenItEnds) {
    start();
    draw_stroke();
    // One stroke is one step: this undo takes it back without a word, and the next finds the
    // history empty and says so.
    run({Action::Undo{}});
    EXPECT_TRUE(status().empty());
    run({Action::Undo{}});
    EXPECT_EQ(status(), "Niets meer ongedaan te maken");
    // The message would otherwise still stand and spoil the check that a successful redo is
    // silent.
    clear_status();
    run({Action::Redo{}});
    EXPECT_TRUE(status().empty());
    run({Action::Redo{}});
    EXPECT_EQ(status(), "Niets om opnieuw te doen");

    // The shape tool's polyline takes its points back first.
    app->tool.active_tool = tools::Tool::Shape;
    app->tool.polyline = {{1, 1}, {2, 2}, {3, 3}};
    // Counted with the stroke redone, so the history holds a step that a wrong undo could take
    // away.
    const auto history = doc().undo.history.size();
    run({Action::Undo{}, Action::Undo{}});
    EXPECT_EQ(app->tool.polyline.size(), 1u);
    EXPECT_EQ(doc().undo.history.size(), history);
    // One point is left of the three. The first undo removes it, and only the second, finding no
    // polyline, reaches the document and takes back the stroke.
    run({Action::Undo{}, Action::Undo{}});
    EXPECT_TRUE(app->tool.polyline.empty());
    EXPECT_EQ(doc().undo.history.size(), history - 1);
}

// Enter and the "Tekenen" button finish the polyline open; a single point is only dropped.
TEST_F(ActionTest, FinishPolylineDrawsTheOpenLine) {
    start();
    app->engine->set_viewport(256, 256);
    app->tool.active_tool = tools::Tool::Shape;
    const auto history = doc().undo.history.size();
    // One point makes no line, so finishing it must not leave an empty undo step behind.
    app->tool.polyline = {{5, 5}};
    run({Action::FinishPolyline{}});
    EXPECT_TRUE(app->tool.polyline.empty());
    EXPECT_EQ(doc().undo.history.size(), history);
    app->tool.polyline = {{10, 10}, {120, 40}, {60, 200}};
    run({Action::FinishPolyline{}});
    EXPECT_TRUE(app->tool.polyline.empty());
    // Three points give two segments but a single step, so one undo removes the whole line.
    EXPECT_EQ(doc().undo.history.size(), history + 1);
}

TEST_F(ActionTest, UndoWithAnEditToolTakesBackTheToolsOwnStep) {
    start();
    draw_stroke();
    const auto history = doc().undo.history.size();
    struct Case {
        tools::Tool tool;
        const char* message;
    };
    // Each tool answers an undo with a message of its own; the stroke drawn before serves as the
    // document step that must survive all three.
    for (const Case& c : {Case{tools::Tool::Transform, "Transformatie geannuleerd"},
                          Case{tools::Tool::Liquify, "Niets meer terug te zetten"},
                          Case{tools::Tool::Gradient, "Geannuleerd: alles is zoals het was"}}) {
        run({Action::Tool{tools::ToolAction::SetTool{c.tool}}});
        run({Action::Undo{}});
        EXPECT_EQ(status(), c.message);
        EXPECT_EQ(doc().undo.history.size(), history) << c.message;
        // For Transform and Gradient, undo cancels the edit and returns to drawing. Liquify only
        // reports that there is nothing left to put back, so it is left out of these checks.
        if (c.tool != tools::Tool::Liquify) {
            EXPECT_FALSE(app->engine->drawing.edit) << c.message;
            EXPECT_EQ(app->tool.active_tool, tools::Tool::Draw) << c.message;
        }
        // Ends what may still be open, so that the next case does not begin inside the previous
        // tool's edit.
        run({Action::Tool{tools::ToolAction::Cancel{}}});
    }
}

TEST_F(ActionTest, MirrorKeepsTheCentreAndSaysWhichWay) {
    start();
    app->engine->set_viewport(400, 300);
    app->engine->fit_view();
    // (200, 150) is the middle of the 400 by 300 viewport. Mirroring has to turn about this point,
    // or the drawing would jump sideways out of view.
    const Vec2 centre = app->engine->screen_to_canvas(Vec2{200, 150});
    run({Action::MirrorView{}});
    EXPECT_EQ(status(), "Weergave gespiegeld");
    const Vec2 after = app->engine->screen_to_canvas(Vec2{200, 150});
    EXPECT_NEAR(after.x, centre.x, 0.01);
    EXPECT_NEAR(after.y, centre.y, 0.01);
    run({Action::MirrorView{}});
    EXPECT_EQ(status(), "Spiegelen uit");
    EXPECT_FALSE(app->engine->view().mirrored);
}

TEST_F(ActionTest, PaperChangesAreUndoStepsAndAnUnchangedPaperIsNone) {
    start();
    const auto history = doc().undo.history.size();
    struct Case {
        bool own;
        PaperKind kind;
        bool step;
        std::string message;
    };
    // The flag says whether the paper brings its own colour. Expected step totals are 0, 1, 1 and
    // 2: Glad is already the paper and the second Kraft changes nothing, yet both still report
    // their name.
    const std::vector<Case> cases = {
        {false, PaperKind::Glad, false, "Papier: Glad"},
        {true, PaperKind::Kraft, true, "Papier: Kraftpapier"},
        {true, PaperKind::Kraft, false, "Papier: Kraftpapier"},
        {false, PaperKind::Washi, true, "Papier: Washi (Japans papier)"},
    };
    std::size_t steps = 0;
    for (const Case& c : cases) {
        run({Action::SetPaper{c.own, c.kind}});
        steps += c.step ? 1 : 0;
        EXPECT_EQ(doc().undo.history.size(), history + steps) << c.message;
        EXPECT_EQ(status(), c.message);
        EXPECT_EQ(doc().meta.paper, c.kind);
    }
    // Washi kept the kraft colour; undo brings back kraft, then the first paper.
    EXPECT_NEAR(doc().meta.background[0], 0.78f, 1e-6);
    // Saving in between must not empty the history: both undos below still find their steps.
    run({Action::Save{}});
    EXPECT_EQ(json_field(folder(), "d['paper']"), "washi");
    run({Action::Undo{}});
    EXPECT_EQ(doc().meta.paper, PaperKind::Kraft);
    run({Action::Undo{}});
    EXPECT_EQ(doc().meta.paper, PaperKind::Glad);
}

TEST_F(ActionTest, CopyCutAndPasteThroughTheEngineClipboard) {
    start();
    // Runs before anything was copied, so the clipboard is certain to be empty.
    run({Action::Paste{}});
    EXPECT_EQ(status(), "Er is nog niets gekopieerd");
    draw_stroke();
    run({Action::Copy{}});
    EXPECT_EQ(status(), "Laag gekopieerd · Ctrl+V = plakken als nieuwe laag");
    run({Action::Paste{}});
    EXPECT_EQ(status(), "Geplakt als nieuwe laag");
    EXPECT_EQ(doc().meta.layers.size(), 2u);

    // Cutting would change the layer, so the lock refuses it, and the refusal comes as a notice
    // instead of a status message.
    app->engine->set_layer_locked(doc().meta.active_layer, true);
    run({Action::Cut{}});
    EXPECT_EQ(app->tool.notice, "Deze laag is vergrendeld");
}

TEST_F(ActionTest, TheAnimationFrameViewStartsAtTheActiveLayer) {
    start();
    app->engine->add_layer();
    const uint32_t top = doc().meta.active_layer;
    app->engine->add_layer();
    // Selects the middle of three layers. Counted from 0 that is frame 1, which neither a fixed
    // start at the bottom (0) nor one at the top (2) would give.
    app->engine->set_active_layer(top);
    run({Action::ToggleAnimation{}});
    EXPECT_TRUE(app->anim.active);
    EXPECT_EQ(app->engine->display.frame_view.mode, engine::FrameViewMode::On);
    EXPECT_EQ(app->engine->display.frame_view.current, 1u);
    run({Action::ToggleAnimation{}});
    EXPECT_FALSE(app->anim.active);
    EXPECT_EQ(app->engine->display.frame_view.mode, engine::FrameViewMode::Off);
}

TEST_F(ActionTest, FullScreenIsRememberedInTheSettings) {
    start();
    // Without a window the action must still work and store the choice.
    app->shell.window.reset();
    run({Action::SetFullScreen{true}});
    EXPECT_EQ(status(), "Volledig scherm · F11 of Esc = terug naar een venster");
    // Loading anew from the folder shows that the choice was written at once, not merely kept in
    // memory.
    EXPECT_TRUE(ui::UiSettings::load(root).fullscreen_chosen);
    clear_status();
    run({Action::SetFullScreen{false}});
    EXPECT_FALSE(ui::UiSettings::load(root).fullscreen_chosen);
    EXPECT_TRUE(status().empty());
}

TEST_F(ActionTest, QuitSavesFirstAndQuitNowDoesNot) {
    start();
    draw_stroke();
    block_folder();
    run({Action::Quit{}});
    // The blocked folder makes the save fail, and that holds back the quit and sets quit_error
    // instead of losing the stroke.
    EXPECT_FALSE(app->shell.quit);
    EXPECT_TRUE(app->shell.quit_error);
    // The folder is still blocked, so quitting now succeeds only because no save stands in its
    // way.
    run({Action::QuitNow{}});
    EXPECT_TRUE(app->shell.quit);
    unblock_folder();
}

TEST_F(ActionTest, AFailedUpdateInstallLeavesTheUpdatePendingOrDropsIt) {
    start();
    int applied = 0;
    // Stands in for the real installer: it counts its calls and fails each time, so the counter
    // tells a refusal before the install from a failure during it.
    app->shell.apply_update = [&](const fs::path&, const fs::path&) -> std::expected<void, std::string> {
        ++applied;
        return std::unexpected("kapot pakket");
    };
    const fs::path unpacked = dir.path / "update";
    ready_update(unpacked);
    // Takes a new snapshot at each call, so the checks below see the phase as it is then.
    const auto phase = [&] { return update::snapshot(*app->shell.update_slot).phase.kind; };
    // Without the program's own path.
    run({Action::InstallUpdate{unpacked}});
    EXPECT_EQ(app->tool.notice, "Pad van brimlet onbekend");
    EXPECT_FALSE(app->shell.update_restart_queued);

    // The save fails: the update stays for the quit to install, and a later restart may try
    // again (the queued flag does not stay stuck).
    app->shell.own_path = dir.path / "brimlet";
    app->tool.notice.reset(); // dismissed: a notice keeps strokes off the canvas
    draw_stroke();
    block_folder();
    app->shell.update_restart_queued = true; // as the notice leaves it
    run({Action::InstallUpdate{unpacked}});
    EXPECT_TRUE(app->tool.notice->starts_with("Opslaan mislukt: "));
    EXPECT_FALSE(app->shell.update_installed);
    EXPECT_FALSE(app->shell.update_restart_queued);
    // A failed save is no fault of the update, so it stays Ready; the two failures further down
    // put the phase back to Idle.
    EXPECT_EQ(phase(), update::UpdatePhase::Kind::Ready);
    EXPECT_EQ(applied, 0);
    unblock_folder();

    // A program file changed after its checks is not installed.
    std::ofstream(unpacked / "Dabo") << "anders";
    run({Action::InstallUpdate{unpacked}});
    // The count is still 0: the change is noticed before the installer is called, and the notice
    // names the file.
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(app->tool.notice, "Bijwerken mislukt: Dabo is veranderd na de controle; niet geïnstalleerd");
    EXPECT_EQ(phase(), update::UpdatePhase::Kind::Idle);

    // The install itself fails: the pending update is dropped.
    ready_update(unpacked);
    // The update was made ready again because the refusal above had dropped it; this is the first
    // run that gets as far as the installer.
    run({Action::InstallUpdate{unpacked}});
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(app->tool.notice, "Bijwerken mislukt: kapot pakket");
    EXPECT_FALSE(app->shell.update_installed);
    EXPECT_FALSE(app->shell.update_restart_queued);
    EXPECT_EQ(phase(), update::UpdatePhase::Kind::Idle);
    EXPECT_FALSE(app->shell.quit);

    // Quitting then installs nothing.
    app->prepare_exit();
    // An update still pending would be tried once more on exit and bring the count to 2.
    EXPECT_EQ(applied, 1);
}

} // namespace
