// The action queue and its executor: every command of the user interface runs here, after
// the GUI pass of a frame.
#include <SDL.h>
#include <spawn.h>

#include <cmath>
#include <cstring>

#include "custombrush.h"
#include "docs.h"
#include "i18n.h"
#include "io.h"
#include "logger.h"
#include "main.h"
#include "palettes.h"

// Carries out queued user commands one after another: run_actions takes the pending batch, execute
// dispatches each action by its variant kind to an Executor overload, and that overload works on
// the App, its engine or a helper subsystem. Some handlers call execute again with another action,
// whose result then becomes their own. An error goes back up to run_actions, which logs it and
// puts it in the notice, while ordinary outcomes are shown as toasts. Commands that replace the
// drawing first settle the open edit, then reset the tool and save, because the edit can only be
// applied while its tool is still active.
extern char** environ;

namespace main_ {

namespace fs = std::filesystem;

namespace {

// Action::name indexes this table with the variant's index, so the order here must match the order
// of alternatives in Action::kind. Index 0 gives NewDrawing and index 3 gives Save. A swapped pair
// still compiles and gives wrong names, and a missing entry at the end would leave an empty name.
constexpr std::array<std::string_view, ACTION_KINDS> KIND_NAMES = {"NewDrawing",
                                                                   "OpenDrawing",
                                                                   "PickDrawingFolder",
                                                                   "Save",
                                                                   "ExportPng",
                                                                   "ExportPsd",
                                                                   "Tool",
                                                                   "Undo",
                                                                   "Redo",
                                                                   "FitView",
                                                                   "MirrorView",
                                                                   "ShowDrawingsFolder",
                                                                   "InstallUpdate",
                                                                   "FinishPolyline",
                                                                   "ExportJpg",
                                                                   "ExportPdf",
                                                                   "ExportLayerPngs",
                                                                   "ExportCutterSvg",
                                                                   "PickImage",
                                                                   "InsertImageFile",
                                                                   "PickFont",
                                                                   "InstallFont",
                                                                   "OpenReference",
                                                                   "ImportReferencePhoto",
                                                                   "PaletteFromPhoto",
                                                                   "ImportPalette",
                                                                   "ImportBrushes",
                                                                   "PaintByNumbersPhoto",
                                                                   "CaricaturePhoto",
                                                                   "PlaceText",
                                                                   "Copy",
                                                                   "Cut",
                                                                   "Paste",
                                                                   "Layer",
                                                                   "LayerStyle",
                                                                   "ResizeCanvas",
                                                                   "RotateCanvas",
                                                                   "ToggleAnimation",
                                                                   "SetPaper",
                                                                   "SetFullScreen",
                                                                   "Quit",
                                                                   "QuitNow",
                                                                   "ExportAnimation"};

using Result = std::expected<void, std::string>;

// The program file's name as the user finds it.
constexpr std::string_view PROGRAM_FILE = "brimlet";

// The size of the canvas a failed open leaves in place of the drawing.
constexpr std::uint32_t FALLBACK_WIDTH = 2048, FALLBACK_HEIGHT = 1536;

using layers::PAPERS;

// The action's subsystem is not part of this build: one line says so.
Result unavailable(const Action& action) {
    // The line goes to the log only. The success result below keeps run_actions from raising a
    // notice for it.
    logger::warn(TARGET, "niet beschikbaar: " + std::string(action.name()));
    return {};
}

// Runs one action of each kind on the App; kinds whose subsystem this build lacks fall to the
// template at the end.
struct Executor {
    // Both members are references: the Executor is a temporary that lives for one visit, and the
    // action has to outlive that visit. In run_actions the local batch sees to this.
    App& app;
    const Action& action;

    Result operator()(const Action::NewDrawing& a) {
        if (!app.engine) return std::unexpected("geen tekening");
        // Another drawing ends drawing together: the room's tiles belong to the shared one.
        together::stop(app);
        // Comes before reset_tool_interaction, which may change the active tool that
        // apply_open_edit looks at, and before the save, so that the applied edit is part of what
        // is saved.
        app.apply_open_edit();
        app.reset_canvas_state();
        app.reset_tool_interaction();
        // A failed save ends the command before a new document is made, so the old drawing stays
        // open with its unsaved work.
        if (auto saved = app.save_document(); !saved) return saved;
        // Reading the flag also clears it, so it counts for one new drawing and the next one is
        // ordinary again.
        const bool game = std::exchange(app.shell.next_drawing_is_game, false);
        fs::path folder;
        if (game) {
            // Only an ordinary drawing is remembered. Starting a second game from within a game
            // drawing keeps the folder of the drawing that was open before the first.
            if (!app.is_game_drawing()) app.previous_drawing = app.drawing_folder();
            folder = docs::new_doc_dir(App::games_dir(app.shell.docs_root));
        } else {
            folder = docs::new_doc_dir(app.shell.docs_root);
        }
        // The engine refuses a size it cannot hold before it lets go of the open drawing, which
        // then stays open.
        const auto previous = app.drawing_folder();
        // On failure this returns before settle_game_drawing, so the folder of the drawing that is
        // still open is left alone.
        if (auto made = app.engine->new_document(a.name, a.width, a.height, folder); !made)
            return std::unexpected(i18n::trf("Nieuwe tekening mislukt: %1$s", made.error()));
        // Gets the folder that was read before new_document ran, since by now the engine holds the
        // new drawing.
        app.settle_game_drawing(previous);
        shown();
        if (!game) app.toast(i18n::trf("Nieuwe tekening: %1$s", a.name));
        return {};
    }

    Result operator()(const Action::OpenDrawing& a) {
        // Checked before anything is touched: a wrong folder leaves the current drawing, its open
        // edit and the shared session as they were.
        if (!docs::is_doc_dir(a.folder))
            return std::unexpected(i18n::trf("Geen Brimlet-tekening: %1$s (document.json ontbreekt)", a.folder.string()));
        together::stop(app);
        app.apply_open_edit();
        app.reset_canvas_state();
        app.reset_tool_interaction();
        if (auto saved = app.save_document(); !saved) return saved;
        // Unlike NewDrawing, the old drawing is closed before the new one is known to load. That
        // is why the failure branch below has to make a fresh canvas.
        replace_drawing();
        if (auto opened = app.engine->open_document(a.folder); !opened) {
            // The user keeps a canvas to draw on.
            (void)app.engine->new_document(docs::next_untitled_name(app.shell.docs_root), FALLBACK_WIDTH,
                                           FALLBACK_HEIGHT, docs::new_doc_dir(app.shell.docs_root));
            shown();
            return std::unexpected(i18n::trf("Openen mislukt: %1$s", opened.error()));
        }
        shown();
        app.toast("Tekening geopend");
        // A task belongs to the drawing it was given for; reopening an assignment drawing
        // restores its assignment.
        app.games.task_pill.reset();
        // Runs after the task has been cleared, so that whatever it sets up for this drawing is
        // not wiped again.
        social::drawing_opened(app);
        return {};
    }

    Result operator()(const Action::Save&) {
        if (!app.engine) return std::unexpected("geen tekening");
        // The running stroke and the pending layer properties are settled first, so that the saved
        // file includes them.
        app.engine->end_stroke();
        app.engine->commit_layer_props();
        if (auto saved = io::save_drawing(*app.engine); !saved)
            return std::unexpected(i18n::trf("Opslaan mislukt: %1$s", saved.error()));
        // Set only after a successful save; a failed one leaves the autosave's time stamp
        // unchanged.
        app.shell.autosave_stamp = app.now();
        app.toast("Opgeslagen");
        return {};
    }

    Result operator()(const Action::Tool& a) {
        app.finish_stroke(false);
        if (!app.engine) return unavailable(action);
        // The clone stamp paints with the painting brush's slot.
        if (const auto* set = std::get_if<tools::ToolAction::SetTool>(&a.action.kind);
            set && set->tool == tools::Tool::Clone)
            app.tool.draw_mode = ui::DrawMode::Brush;
        // Success and failure both carry a text, and either is shown as a toast. A tool that fails
        // therefore raises no error notice, and an empty text shows nothing.
        auto said =
            tools::run_tool_action(*app.engine, app, a.action, app.tool.colour, app.tool.brush.opacity);
        const std::string& message = said ? *said : said.error();
        if (!message.empty()) app.toast(message);
        app.request_redraw();
        return {};
    }

    Result operator()(const Action::Undo&) {
        using tools::Tool;
        // The active tool gets the first say: Liquify takes back its own last stroke, and an open
        // Transform, Adjust or Gradient is cancelled. The drawing's history is touched only when
        // none of these cases applies.
        const Tool t = app.tool.active_tool;
        if (t == Tool::Liquify) return app.execute(Action::Tool{tools::ToolAction::LiquifyUndoStroke{}});
        if (t == Tool::Transform || t == Tool::Adjust || t == Tool::Gradient)
            return app.execute(Action::Tool{tools::ToolAction::Cancel{}});
        // While a polyline is being placed, undo removes its last point. With three points, three
        // undos empty it and the fourth reaches the engine's history.
        if (t == Tool::Shape && !app.tool.polyline.empty()) {
            app.tool.polyline.pop_back();
            app.request_redraw();
            return {};
        }
        // Without an engine the user gets the same message as with an empty history.
        if (!app.engine || !app.engine->undo()) app.toast("Niets meer ongedaan te maken");
        return {};
    }

    Result operator()(const Action::Redo&) {
        if (!app.engine || !app.engine->redo()) app.toast("Niets om opnieuw te doen");
        return {};
    }

    Result operator()(const Action::FitView&) {
        if (app.engine) app.engine->fit_view();
        return {};
    }

    Result operator()(const Action::MirrorView&) {
        if (!app.engine) return {};
        app.toast(app.engine->toggle_mirror() ? "Weergave gespiegeld" : "Spiegelen uit");
        return {};
    }

    Result operator()(const Action::ShowDrawingsFolder&) {
        show_in_explorer(app.shell.docs_root);
        return {};
    }

    Result operator()(const Action::InstallUpdate& a) { return app.install_update(a.folder); }

    Result operator()(const Action::FinishPolyline&) {
        app.finish_polyline(false);
        return {};
    }

    Result operator()(const Action::PickDrawingFolder&) {
        const auto chosen = docs::pick_folder("Kies een .dabo-map", app.shell.docs_root);
        // Closing the picker without a choice is no error, and the gallery stays open.
        if (!chosen) return {};
        // The chosen drawing replaces the gallery it was chosen from.
        app.tool.screens.home.reset();
        // Runs at once within this action instead of being queued, so an error from opening comes
        // back as this action's own result.
        return app.execute(Action::OpenDrawing{*chosen});
    }

    // The six export kinds hand over the whole action, so run_export itself tells the formats
    // apart.
    Result operator()(const Action::ExportPng&) { return app.run_export(action); }
    Result operator()(const Action::ExportPsd&) { return app.run_export(action); }
    Result operator()(const Action::ExportJpg&) { return app.run_export(action); }
    Result operator()(const Action::ExportPdf&) { return app.run_export(action); }
    Result operator()(const Action::ExportLayerPngs&) { return app.run_export(action); }
    Result operator()(const Action::ExportCutterSvg&) { return app.run_export(action); }

    Result operator()(const Action::PickImage&) {
        app.queue_file_open(docs::OpenKind::ImageLayer);
        return {};
    }

    Result operator()(const Action::PickFont&) {
        app.queue_file_open(docs::OpenKind::Font);
        return {};
    }

    Result operator()(const Action::InsertImageFile& a) { return app.insert_image_file(a.path); }

    Result operator()(const Action::InstallFont& a) { return text::install_font(app, a.path); }

    Result operator()(const Action::PlaceText& a) {
        return text::place_text(app, a.spec, a.previous, a.mode, a.layer_id);
    }

    Result operator()(const Action::PaintByNumbersPhoto& a) {
        // Only the path is stored here. The photo is not read yet, so an unreadable file gives no
        // error at this step.
        app.pbn_game.photo_path = a.path;
        app.pbn_game.chooser = pbn::ChooserPage{3, 0};
        app.pbn_game.open = true;
        return {};
    }

    Result operator()(const Action::CaricaturePhoto& a) {
        // If inserting fails, its error is the result and no caricature is started.
        if (auto inserted = app.insert_image_file(a.path); !inserted) return inserted;
        // With the offer pending the user answers it first; no caricature then.
        if (!app.shell.upscale_offer) app.start_caricature();
        return {};
    }

    Result operator()(const Action::Layer& a) {
        app.finish_stroke(false);
        app.apply_open_edit();
        if (!app.engine) return {};
        const bool colour_in = std::holds_alternative<layers::LayerOp::ColorIn>(a.op.kind);
        // Set before the operation runs and whatever its outcome; the setting is not turned back
        // when the operation fails.
        if (colour_in) app.tool.inside_lines = true;
        return said(layers::apply_layer_op(*app.engine, a.op), true);
    }

    Result operator()(const Action::LayerStyle& a) {
        app.apply_open_edit();
        if (!app.engine) return std::unexpected("geen tekening");
        const layers::StyleRequest& r = a.request;
        return said(layers::apply_layer_style(*app.engine, r.layer_id, r.kind, r.size_level, app.tool.colour),
                    false);
    }

    Result operator()(const Action::Copy&) { return copy(false); }
    Result operator()(const Action::Cut&) { return copy(true); }

    Result operator()(const Action::Paste&) {
        app.apply_open_edit();
        if (!app.engine) return std::unexpected("geen tekening");
        // A false result has two causes, told apart by the clipboard: with content the layer limit
        // was reached, without content nothing has been copied yet.
        if (app.engine->paste_as_layer())
            app.toast("Geplakt als nieuwe laag");
        else
            app.toast(app.engine->clipboard ? "Maximum aantal lagen bereikt" : "Er is nog niets gekopieerd");
        return {};
    }

    Result operator()(const Action::ToggleAnimation&) {
        anim::toggle(app);
        return {};
    }

    Result operator()(const Action::ExportAnimation& a) { return anim::export_animation(app, a.format); }

    Result operator()(const Action::SetPaper& a) {
        const auto index = static_cast<std::size_t>(a.kind);
        // The index comes from an enum value, so it is checked against the table before use. A
        // value outside it is ignored without a message.
        if (index >= PAPERS.size()) return {};
        // A running stroke ends before the paper changes, so it does not continue across the
        // paper's undo entry.
        if (app.engine) app.engine->end_stroke();
        if (app.open_doc()) {
            CanvasDoc& doc = *app.engine->drawing.doc;
            const Rgb before = doc.meta.background;
            // Without own_colour the paper kind changes but the drawing keeps its present
            // background.
            const Rgb after = a.own_colour ? PAPERS[index].background : before;
            // Choosing what is already set records no undo step and does not mark the drawing as
            // modified. The same paper still counts as a change when its own colour differs from
            // the current background.
            if (a.kind != doc.meta.paper || after != before) {
                engine::UndoEntry::PaperChange change;
                // The old values have to be taken before the metadata is overwritten below,
                // because undo restores from this entry and redo needs the new values.
                change.before_paper = doc.meta.paper;
                change.before_background = before;
                change.after_paper = a.kind;
                change.after_background = after;
                doc.meta.paper = a.kind;
                doc.meta.background = after;
                doc.recomposite = true;
                doc.modified = true;
                doc.undo.push(engine::UndoEntry{change});
                app.engine->redraw = true;
            }
        }
        // Shown even when nothing changed or no drawing is open.
        app.toast(i18n::trf("Papier: %1$s", i18n::tr(PAPERS[index].name)));
        return {};
    }

    Result operator()(const Action::SetFullScreen& a) {
        // The choice is stored before the window is looked up, so it is kept and saved below even
        // when there is no window.
        app.tool.fullscreen_chosen = a.on;
        SDL_Window* window = app.shell.window ? app.shell.window->window : nullptr;
        if (window) {
            if (a.on) {
                SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
            } else {
                // Flag 0 returns SDL to windowed mode. Maximizing comes after that, as it applies
                // to a window and not to a full screen.
                SDL_SetWindowFullscreen(window, 0);
                SDL_MaximizeWindow(window);
            }
        }
        app.save_settings(app.shell.docs_root);
        if (a.on) app.toast("Volledig scherm · F11 of Esc = terug naar een venster");
        return {};
    }

    Result operator()(const Action::Quit&) {
        app.request_quit();
        return {};
    }

    Result operator()(const Action::QuitNow&) {
        app.prepare_exit();
        return {};
    }

    Result operator()(const Action::OpenReference&) {
        reference::open_window(app);
        return {};
    }

    Result operator()(const Action::ImportReferencePhoto& a) { return reference::load_photo(app, a.path); }

    Result operator()(const Action::ResizeCanvas& a) { return app.resize_canvas(a.transform, a.keep_copy); }

    Result operator()(const Action::RotateCanvas& a) {
        if (!app.open_doc()) return std::unexpected("geen tekening");
        const DocMeta& meta = app.open_doc()->meta;
        // The transform depends on the current width and height, so they are read before the
        // resize. An unknown turn gives an empty result and leaves the canvas untouched.
        const auto turn = docs::turn_transform(a.turn, meta.width, meta.height);
        if (!turn) return std::unexpected("onbekende draaiing " + std::to_string(a.turn));
        // The second argument is keep_copy: a rotation always keeps a copy, whereas ResizeCanvas
        // passes on the choice in its action.
        return app.resize_canvas(*turn, true);
    }

    // Whatever this build has no subsystem for.
    Result operator()(const Action::ImportBrushes& a) {
        const Engine* e = app.engine ? &*app.engine : nullptr;
        const std::string message = custombrush::import_file(a.path, custombrush::free_tip_slots(e));
        // Runs whatever the import reported, since the message alone does not tell success from
        // failure here. It refreshes the panel and hands the brush tips to the engine.
        app.reload_brushes();
        app.toast(message);
        return {};
    }

    Result operator()(const Action::ImportPalette& a) {
        app.toast(palettes::import_palette_action(app.tool.colour_panel.palettes, a.path));
        return {};
    }

    Result operator()(const Action::PaletteFromPhoto& a) {
        auto& colours = app.tool.colour_panel;
        const std::size_t before = colours.palettes.palettes.size();
        app.toast(palettes::photo_palette_action(colours.palettes, a.path));
        // Success is read from the number of palettes: going from 4 to 5 closes the list, staying
        // at 4 leaves it open beside the message.
        if (colours.palettes.palettes.size() != before) colours.palette_list_open = false;
        return {};
    }

    // An exact overload above wins over this template. A new action kind without its own overload
    // therefore still compiles and ends here as a warning in the log.
    template <class K> Result operator()(const K&) { return unavailable(action); }

    // A layer operation's answer: a status text for the toast or the error notice. After a
    // change of the stack the animation follows it.
    Result said(const layers::OpResult& result, bool follow_animation) {
        if (!result) return std::unexpected(result.error());
        if (!result->empty()) app.toast(*result);
        // Reached only when the operation succeeded. The animation first moves to the active layer
        // and is then passed to the engine, so the engine receives the updated state.
        if (follow_animation && app.anim.active) {
            anim::follow_active_layer(app);
            app.sync_anim_to_engine();
        }
        app.request_redraw();
        return {};
    }

    // The open drawing goes; a temporary game drawing moves into the gallery or is deleted.
    void replace_drawing() {
        // The folder must be read while the drawing is still open; settle_game_drawing needs it
        // after the close.
        const auto previous = app.drawing_folder();
        app.engine->close_document();
        app.settle_game_drawing(previous);
    }

    // A drawing that has just been opened or made is shown whole.
    void shown() {
        app.engine->fit_view();
        app.update_title();
        app.request_redraw();
    }

    Result copy(bool cut) {
        app.apply_open_edit();
        if (!app.engine) return std::unexpected("geen tekening");
        Engine& e = *app.engine;
        // Only cutting is refused on a locked layer, because copying leaves the layer as it is.
        if (cut && e.drawing.doc && e.active_layer_locked())
            return std::unexpected("Deze laag is vergrendeld");
        // Determined before the cut or copy, so the toast names what the command worked on: a cut
        // with a selection reads "Selectie geknipt", without one "Laag geknipt".
        const bool selection = e.drawing.doc && e.drawing.doc->selection_bytes.has_value();
        if (!(cut ? e.cut_selection() : e.copy_selection())) {
            app.toast("Hier valt niets te kopiëren");
            return {};
        }
        app.toast(i18n::trf("%1$s %2$s · Ctrl+V = plakken als nieuwe laag",
                            selection ? i18n::tr_static("Selectie") : i18n::tr_static("Laag"),
                            cut ? i18n::tr_static("geknipt") : i18n::tr_static("gekopieerd")));
        return {};
    }
};

} // namespace

std::string_view Action::name() const {
    return KIND_NAMES[kind.index()];
}

void App::run_actions() {
    // The queue is emptied before the first action runs. Actions queued by a handler land in the
    // fresh queue and wait for the next call, and they cannot disturb the loop over this batch.
    std::vector<Action> batch = std::exchange(pending_actions, {});
    // Moved once per non-empty batch, before its actions run: 700 ms from now, however many
    // actions the batch holds.
    if (!batch.empty() && tool.timelapse) shell.timelapse_deadline = now() + std::chrono::milliseconds(700);
    for (const Action& action : batch) {
        if (auto done = execute(action); !done) {
            logger::error(TARGET, done.error());
            // A failure does not stop the rest of the batch. The notice holds one text, so after
            // two failures the log has both and the notice shows the last.
            tool.notice = done.error();
        }
    }
}

void App::apply_open_edit() {
    // Does nothing unless the active tool is one that holds an open edit, so callers may call it
    // without checking.
    if (!engine || !tools::works_on_open_edit(tool.active_tool)) return;
    (void)tools::run_tool_action(*engine, *this, tools::ToolAction::Apply{}, tool.colour, tool.brush.opacity);
}

void App::reset_tool_interaction() {
    // Fill and Select stay active in the next drawing; every other tool, such as Liquify or
    // Transform, falls back to Draw. Call this after apply_open_edit, or the open edit's tool is
    // no longer known.
    if (tool.active_tool != tools::Tool::Fill && tool.active_tool != tools::Tool::Select)
        tool.active_tool = tools::Tool::Draw;
    tool.polyline.clear();
    // Layer ids and revisions start again in another drawing.
    tool.canvas.polygon_points.clear();
    tool.canvas.last_fill = {};
}

std::expected<void, std::string> App::install_update(const fs::path& folder) {
    // Quitting must not install the same update a second time; every failure below lets a
    // later restart or the install at exit try again.
    shell.update_restart_queued = true;
    shell.update_installed = true;
    // Used for failures up to and including the installation. It clears both flags, so the update
    // counts as not installed again.
    const auto failed = [this](std::string text) -> std::expected<void, std::string> {
        shell.update_installed = false;
        shell.update_restart_queued = false;
        return std::unexpected(std::move(text));
    };
    // The stroke is finished and the open edit applied before the save, because the program quits
    // at the end and the restarted one has only what was saved.
    finish_stroke(false);
    apply_open_edit();
    // The new program starts outside the room.
    together::stop(*this);
    if (auto saved = save_document(); !saved) return failed(saved.error());
    save_settings(shell.docs_root);
    if (!shell.own_path) return failed(i18n::trf("Pad van %1$s onbekend", PROGRAM_FILE));
    const fs::path program = *shell.own_path;
    // Starts out as a failure, so nothing is installed unless the checks below replace it with
    // success. Without an update slot this text remains and becomes the reason shown.
    std::expected<void, std::string> applied = std::unexpected(std::string("niet ingebouwd"));
    if (shell.update_slot) {
        // Only the folder that passed the download's checks, with its program file unchanged.
        update::UpdatePhase phase = update::snapshot(*shell.update_slot).phase;
        if (!phase.is(update::UpdatePhase::Kind::Ready) || phase.folder != folder)
            applied = std::unexpected(i18n::trf("%1$s ontbreekt in de update", build_info::PROGRAM_FILE));
        else
            applied = update::verify_ready(phase);
    }
    // apply_update runs only after verify_ready has succeeded, and its own result then takes the
    // place of that success.
    if (applied) {
        if (shell.apply_update) applied = shell.apply_update(folder, program);
        else applied = std::unexpected(std::string("niet ingebouwd"));
    }
    if (!applied) {
        // From here on a failure also puts the update back to idle; the earlier exits, for the
        // save and the unknown path, leave its phase as it was.
        if (shell.update_slot) update::set_phase(*shell.update_slot, update::UpdatePhase::idle());
        return failed(i18n::trf("Bijwerken mislukt: %1$s", applied.error()));
    }
    logger::info(TARGET, "bijgewerkt; opnieuw starten: " + program.string());
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Kept in named strings because argv points into path, which must stay alive until posix_spawn
    // has returned.
    const std::string dir = program.parent_path().string(), path = program.string();
    // The new process starts in the program's own folder: /opt/app/brimlet would start in
    // /opt/app. A path without a folder part keeps the current directory.
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&files, dir.c_str());
    // The list must end with a null pointer. The cast only satisfies the parameter type;
    // posix_spawn does not change the strings.
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    // The error number is the return value itself and not errno, which is why the message below
    // uses strerror(rc). The child receives this process's environment.
    const int rc = posix_spawn(&pid, path.c_str(), &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
        // The new version is installed: only the start failed, and quitting installs nothing more.
        shell.update_restart_queued = false;
        // Returns directly instead of through failed, so update_installed stays true while the
        // restart flag is cleared.
        return std::unexpected(i18n::trf(
            "Brimlet is bijgewerkt, maar opnieuw starten lukte niet (%1$s). Start %2$s zelf opnieuw.",
            std::strerror(rc), program.filename().string()));
    }
    // Set only once the new process has been started, so a failed start leaves this program
    // running with its notice.
    shell.quit = true;
    return {};
}

std::expected<void, std::string> App::execute(const Action& action) {
    // The action is passed twice: the visit picks the overload from its kind, and the Executor
    // keeps the whole action for run_export and for the name in the log. Errors are only returned
    // here; logging and the notice belong to run_actions.
    return std::visit(Executor{*this, action}, action.kind);
}

} // namespace main_

namespace main_ {

void App::reload_brushes() {
    brushpanel::reload(tool.brushes);
    // Follows the panel's reload, so that the tips match the new brush list. Without an engine
    // only the panel is refreshed.
    if (engine) custombrush::upload_tips(*engine, tool.tip_generation_seen);
}

} // namespace main_
