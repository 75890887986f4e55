// The main window's time-lapse screens: the full-window player with its control strip, and
// the dialog with what its answers do.

#include <algorithm>

#include "export.h"
#include "i18n.h"
#include "image.h"
#include "kit.h"
#include "logger.h"
#include "main.h"
#include "ui.h"
#include "ui_timelapse.h"

namespace ui {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Height kept free at the bottom of the screen for the controls. In an area 600 high the picture
// gets the upper 460.
constexpr float STRIP_HEIGHT = 140.0f;
constexpr float MAX_DIALOG_WIDTH = 400.0f;

// Hands the texture's name over and then empties the optional, so a second call on the same player
// finds nothing to give away.
void free_texture(export_::TimelapsePlayer& p) {
    // Without a GL context (tests) the name is 0 and nothing was made.
    if (p.texture) retire_texture(*p.texture);
    p.texture.reset();
}

// The texture goes first, because resetting the slot destroys the player that holds its name.
// Without a player this does nothing.
void close_player(main_::App& app) {
    if (app.lapse.player) free_texture(*app.lapse.player);
    app.lapse.player.reset();
}

} // namespace

// The step runs before the slot is tested because it closes the player itself when the frame list
// is empty.
void timelapse_player_host(main_::App& app, GuiContext&) {
    timelapse_player_step(app);
    if (!app.lapse.player) return;
    const Rect s = screen_rect();
    begin_area(covering_area("time-lapse-speler", s));
    const bool close = timelapse_screen(s, *app.lapse.player, app.now());
    end_area();
    // Closing waits until the area has ended: timelapse_screen works on a reference to the player,
    // which close_player destroys.
    if (close || escape_pressed()) close_player(app);
}

namespace {

// Needs an open document, since the result of open_doc() is dereferenced untested. The dialog
// calls it after drawing_folder() has given a folder.
bool has_private_layer(const main_::App& app) {
    const auto& layers = app.open_doc()->meta.layers;
    return std::ranges::any_of(layers, [](const LayerMeta& l) { return l.private_; });
}

} // namespace

// Fills a fresh view every frame, lets the dialog write its answers, and carries them out once the
// window has ended.
void timelapse_dialog_host(main_::App& app, GuiContext& context) {
    if (!app.tool.screens.timelapse_open) return;
    const auto folder = app.drawing_folder();
    if (!folder) return;
    export_::TimelapseDialogView view;
    view.count = export_::list_timelapse_frames(*folder).size();
    view.private_layers = has_private_layer(app);
    view.progress = app.lapse.progress->get();
    // The state from before the dialog ran. timelapse_dialog_result gets this value, so a press is
    // judged by the question that was on screen when it was made.
    view.confirming = app.lapse.confirm_wipe;
    view.width = dialog_width(screen_rect().width(), MAX_DIALOG_WIDTH) - 48.0f;
    const bool backdrop = dialog_backdrop("time-lapse");
    begin_dialog("time-lapse", MAX_DIALOG_WIDTH);
    export_::TimelapseDialogAnswers answers;
    export_::timelapse_dialog_ui(view, answers, app.tool.timelapse, app.lapse.confirm_wipe);
    end_dialog();
    // The progress is changed by another thread, so while there is some the window asks to be
    // drawn again, about five times a second.
    if (view.progress) context.repaint.request_after(std::chrono::milliseconds(200));
    timelapse_dialog_result(app, answers, view.confirming, backdrop);
}

namespace {

// Starts the film's thread; the progress text shows until the thread takes it away.
void start_film(main_::App& app, const fs::path& folder, const fs::path& destination,
                export_::FilmChoice choice) {
    auto& lapse = app.lapse;
    // Set before the thread starts. The other way round a quick thread could clear the text first,
    // and it would then stay up.
    lapse.progress->set(choice.kind == export_::FilmKind::Video ? "Video maken…" : "GIF maken…");
    // Every film gets a new flag, so one raised for an earlier film does not stop this one. The
    // thread shares its ownership, which keeps it alive after lapse.cancel is replaced.
    lapse.cancel = std::make_shared<std::atomic<bool>>(false);
    export_::TimelapseExport request{folder, destination, choice.seconds, choice.kind};
    try {
        // std::thread copies or moves its arguments, so the detached thread does not depend on
        // this function's locals.
        std::thread(export_::timelapse_export_thread, std::move(request), lapse.progress, lapse.result,
                    app.shell.gui.repaint, lapse.cancel)
            .detach();
    } catch (const std::system_error& e) {
        // Without its thread the export would look busy for ever.
        lapse.progress->clear();
        app.toast(i18n::trf("Time-lapse maken mislukt: %1$s", e.what()));
    }
}

} // namespace

// One frame's work in a fixed order: move the clock, take over a finished read, then start the
// next read.
void timelapse_player_step(main_::App& app) {
    auto& slot = app.lapse.player;
    if (!slot) return;
    if (slot->frames.empty()) {
        close_player(app);
        return;
    }
    // Bound after the empty check, because close_player above destroys what the reference would
    // point to.
    export_::TimelapsePlayer& p = *slot;
    advance_player(p, app.now());
    // About 30 frames a second, asked for while playing. When paused, a finishing read has the
    // repaint handle it was spawned with.
    if (p.playing) app.shell.gui.repaint.request_after(std::chrono::milliseconds(33));
    if (p.load) {
        if (auto picture = p.load->job.poll()) {
            // Copied out first, because the reset on the next line destroys the load that holds
            // it.
            const uint64_t index = p.load->index;
            p.load.reset();
            // A read that gave no picture leaves the old texture, its size and `shown` as they
            // were.
            if (*picture) {
                free_texture(p);
                p.texture =
                    new_rgba_texture((*picture)->width, (*picture)->height, (*picture)->pixels.data());
                p.texture_width = (*picture)->width;
                p.texture_height = (*picture)->height;
                // The index the read was started for, not p.current, which may have moved on while
                // the file was loading.
                p.shown = index;
            }
        }
    }
    // Comes after the finished read is taken, so the next one can start in the same frame.
    if (const auto index = export_::frame_to_load(p)) {
        // The job captures its own copy of the path and does not reach into p.frames, which goes
        // when the player is closed.
        p.load = export_::TimelapsePlayer::Load{
            *index, net::spawn_job([file = p.frames[*index]] { return image::load_image_file(file); },
                                   app.shell.gui.repaint)};
    }
}

bool timelapse_screen(Rect s, export_::TimelapsePlayer& p, Clock::time_point now) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(s.min, s.max, straight(opaque(0x141312)));
    // The bottom edge never rises above the top: in an area 100 high it would land at -40, so the
    // picture gets height 0 instead.
    const Rect picture{s.min, ImVec2(s.max.x, std::max(s.min.y, s.max.y - STRIP_HEIGHT))};
    ImGui::SetCursorScreenPos(picture.min);
    const Response r = kit::sense(
        "##beeld", ImVec2(std::max(1.0f, picture.width()), std::max(1.0f, picture.height())), true);
    if (p.texture && p.texture_width > 0 && p.texture_height > 0) {
        // The smaller ratio makes the whole frame fit. A 1600 by 1200 frame in an area of 1000 by
        // 600 gives 0.625 and 0.5, so it is drawn at 800 by 600 with 100 free on either side.
        // Small frames are enlarged the same way.
        const float scale = std::min(picture.width() / static_cast<float>(p.texture_width),
                                     picture.height() / static_cast<float>(p.texture_height));
        const ImVec2 size(static_cast<float>(p.texture_width) * scale,
                          static_cast<float>(p.texture_height) * scale);
        const ImVec2 c = picture.centre();
        dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(*p.texture)),
                     ImVec2(c.x - size.x * 0.5f, c.y - size.y * 0.5f),
                     ImVec2(c.x + size.x * 0.5f, c.y + size.y * 0.5f));
    }
    if (r.clicked) export_::toggle_playing(p, now);
    // The strip starts 14 in from the left; the width passed below is 28 less, for the margins on
    // both sides.
    ImGui::SetCursorScreenPos(ImVec2(s.min.x + 14.0f, picture.max.y + 14.0f));
    return timelapse_player_controls(p, std::max(1.0f, s.width() - 28.0f), now);
}

bool timelapse_player_controls(export_::TimelapsePlayer& p, float width, Clock::time_point now) {
    const std::size_t count = p.frames.size();
    float value = static_cast<float>(p.current);
    // Ten frames give a range of 0 to 9. With one frame or none the top is 1, which keeps the
    // range from being empty and count - 1 from wrapping below zero.
    const float top = count > 1 ? static_cast<float>(count - 1) : 1.0f;
    // Seeks on a change by the user and not every frame, so the slider follows playback without
    // steering it.
    if (slider(value, 0.0f, top, width).changed) export_::seek_player(p, value);
    bool close = false;
    timelapse_player_buttons(p, close, now);
    return close;
}

void timelapse_player_buttons(export_::TimelapsePlayer& p, bool& close, Clock::time_point now) {
    const auto button = [](std::string_view dutch) {
        return ImGui::Button(kit::drawable(i18n::tr(dutch)).c_str());
    };
    if (button(p.playing ? "⏸ Pauze" : "▶ Afspelen")) export_::toggle_playing(p, now);
    ImGui::SameLine();
    if (button("⏮ Begin")) export_::rewind_player(p);
    ImGui::SameLine();
    const std::string speed = std::to_string(p.speed) + "×##snelheid";
    if (ImGui::Button(speed.c_str())) export_::next_speed(p, now);
    ImGui::SameLine();
    const FontSpec f{Family::Proportional, 13.0f};
    const std::string time = export_::player_time_label(p.current, p.frames.size());
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 ts = text_size(f, time);
    const float row = ImGui::GetFrameHeight();
    ImGui::GetWindowDrawList()->AddText(font(f.family, f.size).first, f.size,
                                        ImVec2(at.x, at.y + (row - ts.y) * 0.5f), straight(grey_color()),
                                        time.c_str());
    // Text put straight on the draw list takes no room in the layout. This reserves its width, so
    // that the next button lands beside it.
    ImGui::Dummy(ImVec2(ts.x, row));
    ImGui::SameLine();
    if (button("Sluiten")) close = true;
}

// Closing comes first and does not stop the rest. Of play, wipe and film at most one is carried
// out per call, in that order of preference.
void timelapse_dialog_result(main_::App& app, const export_::TimelapseDialogAnswers& answers, bool confirming,
                             bool backdrop) {
    auto& lapse = app.lapse;
    // While the wipe is being confirmed, the button leads back out of the question and the dialog
    // stays open. Otherwise the button closes it, as a click on the backdrop does in both cases.
    if (confirming && answers.button)
        lapse.confirm_wipe = false;
    else if (answers.button || backdrop)
        app.tool.screens.timelapse_open = false;
    const auto folder = app.drawing_folder();
    if (!folder) return;
    if (answers.play) {
        app.tool.screens.timelapse_open = false;
        // Assigning over a running player would lose the name of its texture, so that one is
        // closed first.
        close_player(app);
        lapse.player = export_::start_player(export_::list_timelapse_frames(*folder), app.now());
    } else if (answers.wipe) {
        // A frame still on its way or being stored would come back after the folder went.
        app.collect_timelapse_frame(true);
        // Blocks until the writer is done, and so has to stand before the folder is removed.
        lapse.writer.wait_idle();
        // With an error code remove_all reports a failure here instead of throwing. A folder that
        // does not exist counts as success.
        std::error_code ec;
        fs::remove_all(export_::timelapse_dir(*folder), ec);
        // Also done after a failure, since part of the frames may be gone by then.
        lapse.writer.forget();
        if (ec) {
            logger::warn("Dabo::export", "time-lapse wissen: " + ec.message());
            app.toast(i18n::trf("Time-lapse wissen mislukt: %1$s", ec.message()));
        } else {
            app.toast("Time-lapse gewist");
        }
    } else if (answers.film) {
        const std::string name = app.open_doc()->meta.name;
        const std::string extension = answers.film->kind == export_::FilmKind::Video ? "mp4" : "gif";
        // Without a chosen path no film is started. For a drawing called "Boom" and a GIF the
        // proposed name is "Boom-timelapse" with extension "gif".
        if (const auto path = export_::pick_save_path(app.shell.docs_root, name + "-timelapse", extension))
            start_film(app, *folder, *path, *answers.film);
    }
    // Looked at on every call that has a folder, whatever the answers were, as the export thread
    // finishes at a moment of its own.
    if (auto message = lapse.result->take()) app.toast(*message);
}

} // namespace ui
