// The App record: construction, saving, the window title, strokes and quitting.
#include <unistd.h>

#include <SDL.h>

#include "brush.h"
#include "audio.h"
#include "docs.h"
#include "ai.h"
#include "i18n.h"
#include "io.h"
#include "layers.h"
#include "logger.h"
#include "main.h"
#include "net.h"
#include "online.h"
#include "quickmenu.h"
#include "social.h"
#include "store.h"
#include "teacher.h"
#include "sys.h"

namespace main_ {

namespace fs = std::filesystem;

namespace {

// The folder of temporary game drawings inside the drawings root.
constexpr std::string_view GAMES_FOLDER = ".spellen";

// Path equality by components, with "\" and "/" both separating.
bool same_path(const fs::path& a, const fs::path& b) {
    auto parts = [](const fs::path& p) {
        std::string s = p.string();
        for (char& c : s)
            if (c == '\\') c = '/';
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start <= s.size()) {
            const std::size_t end = s.find('/', start);
            std::string part = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!part.empty() && part != ".") out.push_back(std::move(part));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return out;
    };
    return parts(a) == parts(b);
}

} // namespace

App::App(fs::path docs_root, bool fonts_in_background) {
    shell.gui = ui::create_context();
    static_cast<ui::UiSettings&>(tool) = ui::UiSettings::load(docs_root);
    tool.quick_slots = quickmenu::normalize_slots(tool.quick_slots);
    tool.colour_panel.palettes = colorpanel::load_palettes(tool.palette_keys);
    ui::set_dark(tool.dark_ui);
    if (fonts_in_background)
        ui::install_fonts_in_background(shell.gui);
    else
        ui::install_fonts(shell.gui);
    shell.docs_root = std::move(docs_root);
    shell.autosave_stamp = now();
    // The lesson screens report a lesson step through the teacher's report form.
    lesson_state.teacher.report = [](App& app, const std::string& kind, const std::string& prompt,
                                     const std::string& text, const std::string& id) {
        ai::open_ai_report(app, kind, prompt, text, id);
    };
    // The lesson screens ask the teacher and request lessons through the teacher's dialogs.
    lesson_state.teacher.ask = [](App& app, const std::string& context) { ai::ask_teacher(app, context); };
    lesson_state.teacher.custom_lesson = [](App& app, const std::string& topic) {
        ai::request_custom_lesson(app, topic);
    };
    lesson_state.teacher.techniques = [](std::string_view text, std::size_t limit) {
        std::vector<lessons::TechniqueButton> out;
        for (const teacher::TeacherTechnique t : teacher::technique_keywords(text, limit)) {
            const teacher::TechniqueLabel& label = teacher::technique_labels()[t];
            out.push_back({static_cast<std::uint8_t>(t), std::string(label.symbol), std::string(label.title)});
        }
        return out;
    };
    // The lesson screens, the teacher panel and the daily lesson's steps demonstrate through
    // the teacher.
    lesson_state.teacher.demonstrate = [](App& app, std::uint8_t technique) {
        teacher::choose_teacher_demo(app, static_cast<teacher::TeacherTechnique>(technique));
    };
    lesson_state.teacher.trace = [](App& app, std::span<const std::vector<Vec2>> lines) {
        return teacher::teacher_trace(app, lines);
    };
    account.daily.demonstrate = [](App& app, teacher::TeacherTechnique technique, float x, float y) {
        return teacher::teacher_demonstrate(app, technique, x, y);
    };
    // The friends group's play and room cards open the online games and drawing together.
    online::install_room_hooks(*this);
    // The frame asks for the group's information after a join and re-joins a group that lost
    // this device.
    social::install_group_hooks(*this);
    // "🌐 Internetfoto" fetches the picture behind the typed link through the web client.
    tool.colour_panel.fetch_image = [](const std::string& link) { return net::fetch_image(link); };
    // The account window's "Op al je toestellen" opens the sync window.
    account.open_sync = [](App& app) { syncui::refresh_sync_info(app); };
    account.start_pairing = [](App& app) { syncui::start_pairing(app); };
    account.open_take_window = [](App& app) { syncui::open_take_window(app); };
    if (const auto email = store::get("licentie_email"); email.is_string())
        account.email = email.get<std::string>();
    account.typed_email = account.email;
    games.rng = Xorwow::from_time();
    const auto full_tools = store::get("game_full_tools");
    games.full_tools = full_tools.is_boolean() ? full_tools.get<bool>() : true;
    reload_brushes();
}

App::~App() {
    // No sound may outlive the program's state (or a test's stand-in output).
    if (!audio::stop_all(std::chrono::seconds(1))) logger::warn(TARGET, "geluid stopt niet op tijd");
    docs::set_in_window_dialog(nullptr);
    // The engine's GPU objects and the GUI textures go while their context is still current.
    brushpanel::free_textures(tool.brushes);
    lapse.pending.reset();
    engine.reset();
    if (shell.window) {
        shell.window->kept.reset();
        shell.window->canvas_view = {};
        shell.window->gpu.reset();
    }
    ui::destroy_context(shell.gui);
}

void App::set_dark_mode(bool on) {
    tool.dark_ui = on;
    ui::set_dark(on);
    ui::apply_style(shell.gui);
    // Every colour changes: the kept picture is drawn anew.
    if (shell.window && shell.window->kept) shell.window->kept->forget();
}

std::expected<void, std::string> App::save_document() {
    if (!engine) return {};
    // A save still running in the background is part of this one: it ends first.
    if (engine->drawing.doc && (engine->drawing.doc->modified || io::save_running(*engine))) {
        engine->end_stroke();
        engine->commit_layer_props();
        if (auto saved = io::save_drawing(*engine); !saved)
            return std::unexpected(i18n::trf("Opslaan mislukt: %1$s", saved.error()));
        logger::info(TARGET, "opgeslagen");
    }
    shell.autosave_stamp = now();
    return {};
}

void App::update_title() {
    if (!shell.window || !engine) return;
    const std::string name = engine->drawing.doc ? engine->drawing.doc->meta.name : std::string();
    const std::string title = i18n::trf("Brimlet – %1$s", name);
    if (shell.window->window) set_window_title(shell.window->window, title);
    shell.window_title = title;
}

void App::name_untitled_drawing() {
    if (!shell.untitled_name || !engine || !engine->drawing.doc) return;
    CanvasDoc& doc = *engine->drawing.doc;
    if (doc.meta.name != *shell.untitled_name) {
        shell.untitled_name.reset();
        return;
    }
    const std::string name = docs::next_untitled_name(shell.docs_root);
    if (name == doc.meta.name) return;
    doc.meta.name = name;
    doc.modified = true;
    shell.untitled_name = name;
    update_title();
}

void App::follow_language() {
    name_untitled_drawing();
    update_title();
    if (engine) layers::name_new_layers_in_language(*engine);
}

void App::reset_canvas_state() {
    // A frame on its way was taken before the drawing changed: it belongs to the old folder.
    collect_timelapse_frame(true);
    // The teacher's example layer id may name one of the user's layers in the next drawing.
    teacher::forget_drawing(*this);
    if (engine) {
        engine->end_stroke();
        engine::FrameView off = engine->display.frame_view;
        off.mode = engine::FrameViewMode::Off;
        engine->set_frame_view(off);
        if (engine->drawing.doc) engine->drawing.doc->recomposite = true;
        engine->redraw = true;
    }
    shell.timelapse_deadline.reset();
    // The next drawing may hold a layer of the same id: "Klaar" must never judge it.
    lesson_state.lesson_layer.reset();
    anim.playing = false;
    anim.next_step.reset();
}

void App::request_quit() {
    finish_stroke(false);
    // What an open transform, adjustment, gradient or liquify shows is kept, as a tool change would.
    apply_open_edit();
    const auto saved = save_document();
    save_settings(shell.docs_root);
    if (!saved) {
        logger::error(TARGET, saved.error());
        shell.quit_error = saved.error();
        request_redraw();
        return;
    }
    prepare_exit();
}

void App::prepare_exit() {
    shell.quit_error.reset();
    save_settings(shell.docs_root);
    if (is_game_drawing()) settle_game_drawing(drawing_folder());
    // A Ready update goes in now, once per run, unless a restart is installing it.
    if (!shell.update_installed && !shell.update_restart_queued && shell.update_slot) {
        const update::UpdatePhase phase = update::snapshot(*shell.update_slot).phase;
        if (phase.is(update::UpdatePhase::Kind::Ready) && shell.own_path && shell.apply_update) {
            auto applied = update::verify_ready(phase);
            if (applied) applied = shell.apply_update(phase.folder, *shell.own_path);
            if (applied)
                logger::info(TARGET,
                             "update geïnstalleerd bij afsluiten; de volgende start is de nieuwe versie");
            else
                logger::error(TARGET, "update bij afsluiten mislukt: " + applied.error());
            shell.update_installed = true;
        }
    }
    shell.quit = true;
}

void App::save_settings(const fs::path& folder) {
    // Failures are not reported: the settings are written again at the next occasion.
    tool.palette_keys = colorpanel::palette_keys(tool.colour_panel.palettes);
    tool.quick_slots = quickmenu::normalize_slots(tool.quick_slots);
    (void)tool.save(folder);
}

fs::path App::games_dir(const fs::path& docs_root) {
    fs::path dir = docs_root / GAMES_FOLDER;
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    return dir;
}

bool App::is_game_drawing() const {
    const auto folder = drawing_folder();
    return folder && same_path(folder->parent_path(), shell.docs_root / GAMES_FOLDER);
}

void App::settle_game_drawing(const std::optional<fs::path>& folder) {
    if (!folder || !same_path(folder->parent_path(), shell.docs_root / GAMES_FOLDER)) return;
    std::error_code ec;
    if (games.keep_game_drawing) {
        const fs::path target = docs::new_doc_dir(shell.docs_root);
        fs::rename(*folder, target, ec);
        if (ec) {
            // Another file system, or a rename the system refuses: a copy keeps the drawing.
            std::error_code copied;
            fs::copy(*folder, target, fs::copy_options::recursive, copied);
            if (!copied) {
                fs::remove_all(*folder, copied);
                ec.clear();
            } else {
                std::error_code ignored;
                fs::remove_all(target, ignored);
            }
        }
        if (ec) {
            // The player asked to keep it: saying it was kept would lose it at the next start.
            logger::warn(TARGET, "spel-tekening bewaren mislukt: " + ec.message());
            games.keep_failed = true;
            // A notice, not only a toast: the drawing opened next replaces the status line at once.
            tool.notice = i18n::trf("Spel-tekening bewaren mislukt: %1$s", ec.message());
            toast(*tool.notice);
        } else {
            toast("💾 Spel-tekening bewaard in je galerij");
        }
        return;
    }
    fs::remove_all(*folder, ec);
    if (ec) logger::warn(TARGET, "tijdelijke spel-tekening opruimen mislukt: " + ec.message());
}

std::optional<fs::path> App::drawing_folder() const {
    if (!open_doc()) return std::nullopt;
    return engine->drawing.doc->folder;
}

void App::toast(std::string_view text) {
    tool.status = ui::status_message(text, now());
}

void App::request_redraw() {
    if (shell.window) shell.window->redraw_requested = true;
}

} // namespace main_

namespace main_ {

std::optional<std::string> App::active_toast() const {
    return ui::active_status(tool.status, now());
}

void App::push_recent_color() {
    ui::push_recent_color(tool.recent, tool.colour);
}

void App::use_brush(const BrushParams& brush) {
    ui::use_brush(tool, tool.draw_mode, brush);
}

} // namespace main_
