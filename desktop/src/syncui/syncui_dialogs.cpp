// The dialog driver: every modal window of a frame in its fixed order. Each window's body only
// draws and reports; what it reports is applied here, on the UI thread, and the records shared
// with the jobs are locked only to copy out or to set one flag.
#include <epoxy/gl.h>
#include <imgui.h>

#include <thread>

#include "account.h"
#include "ai.h"
#include "games.h"
#include "lessons.h"
#include "main.h"
#include "qr.h"
#include "social.h"
#include "sync.h"
#include "syncui.h"

namespace syncui {

namespace {

// Seconds from now to the deadline, never below 0.
std::int64_t seconds_left(std::chrono::steady_clock::time_point deadline) {
    // The cast cuts off fractions: 59.9 s left gives 59, and the last part of a second already
    // gives 0. A deadline that has passed gives a negative count, which the next line turns into
    // 0.
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
    return std::max<std::int64_t>(0, left.count());
}

// Makes the picture at most once per opening: a picture that exists is kept, and an empty text
// means the job has no code yet. The texture lives until `free_qr_picture`, so each way out of a
// window has to call that.
void ensure_picture(std::optional<QrPicture>& picture, const std::string& text, std::uint32_t scale, const char* label) {
    if (picture || text.empty()) return;
    picture = make_qr_picture(text, scale, label);
}

// Runs only while `pair_job` is set, since it reads the record without testing the pointer.
void pairing_window(main_::App& app, const ui::Rect& screen) {
    SyncState& s = app.sync_state;
    const sync_::TransferState::View v = s.pair_job->view();
    ensure_picture(s.pair_picture, v.qr, 6, "koppel-qr");
    const bool backdrop = ui::dialog_backdrop("koppelen");
    ui::begin_dialog("koppelen", PAIR_WINDOW_WIDTH);
    const auto pressed = pair_give_window(ui::dialog_width(screen.width(), PAIR_WINDOW_WIDTH), v.device, v.code,
                                          s.pair_picture, seconds_left(s.pair_deadline), v.text, v.finished);
    ui::end_dialog();
    // Either button and a click on the backdrop all end the pairing window in the same way.
    if (pressed || backdrop) {
        {
            // The flag is for whoever still holds the record after the window lets go of it. The
            // inner scope matters: the guard has to unlock before the reset below, which may
            // destroy the record and its mutex with it.
            std::lock_guard guard(s.pair_job->lock);
            s.pair_job->finished = true;
        }
        s.pair_job.reset();
        free_qr_picture(s.pair_picture);
    }
}

// Needs `take_code` to be set, because the window edits that string in place. The lock covers only
// the copying, so the claim job never waits for drawing.
void take_window(main_::App& app, const ui::Rect& screen) {
    SyncState& s = app.sync_state;
    std::string status;
    bool finished = false;
    std::optional<std::filesystem::path> opened;
    if (s.take_job) {
        std::lock_guard guard(s.take_job->lock);
        status = s.take_job->text;
        finished = s.take_job->finished;
        // Taking the path out, instead of copying it, makes the drawing open once and not again on
        // the next frame.
        opened = std::exchange(s.take_job->opened, std::nullopt);
    }
    bool entered = false;
    const bool backdrop = ui::dialog_backdrop("koppelen-nemen");
    ui::begin_dialog("koppelen-nemen", TAKE_WINDOW_WIDTH);
    const auto pressed = pair_take_window(ui::dialog_width(screen.width(), TAKE_WINDOW_WIDTH),
                                          static_cast<bool>(s.take_job), *s.take_code, entered, status, finished);
    ui::end_dialog();
    // Enter in the code field counts as button 1, but a button pressed in the same frame goes
    // first.
    apply_take_choice(app, entered && !pressed ? std::optional<std::size_t>(1) : pressed, backdrop, opened);
}

// Draws the send window from a view of the job's record and, once there is a sender, its status
// line.
void send_window_step(main_::App& app, const ui::Rect& screen) {
    SyncState& s = app.sync_state;
    const sync_::TransferState::View v = s.send_job->view();
    const std::optional<std::string> summary = s.sender ? s.sender->status() : std::nullopt;
    ensure_picture(s.send_picture, v.qr, 4, "direct-qr");
    const bool backdrop = ui::dialog_backdrop("direct-versturen");
    ui::begin_dialog("direct-versturen", SEND_WINDOW_WIDTH);
    // The picture is shown once the offer exists, also when the code could not be drawn.
    std::optional<QrPicture> shown = s.send_picture;
    // An empty `QrPicture` has texture 0, for which `send_body` leaves a blank square instead of
    // the spinner; the code can still be copied.
    if (!shown && !v.qr.empty()) shown = QrPicture{};
    const auto pressed =
        send_window(ui::dialog_width(screen.width(), SEND_WINDOW_WIDTH), shown, summary, v.text, v.qr);
    ui::end_dialog();
    // Copying leaves the window open, hence the return before the closing branch. Button 1 is
    // offered only with a non-empty offer, so there is text to copy.
    if (pressed == 1u) {
        ImGui::SetClipboardText(v.qr.c_str());
        app.toast("Code gekopieerd.");
        return;
    }
    // When `send_job` is still preparing, its thread holds its own references to both records and
    // finishes into them; they go when the thread ends.
    if (pressed || backdrop) {
        s.send_job.reset();
        s.sender.reset();
        free_qr_picture(s.send_picture);
    }
}

// Without a job the view stays empty and `receive_window` shows the input field. With one, text,
// flag and manifest are copied under a single lock, so they belong together.
void receive_window_step(main_::App& app, const ui::Rect& screen) {
    SyncState& s = app.sync_state;
    std::optional<ReceiveView> view;
    if (s.receive_job) {
        std::lock_guard guard(s.receive_job->lock);
        view = ReceiveView{s.receive_job->text, s.receive_job->finished, s.receive_job->received};
    }
    const bool backdrop = ui::dialog_backdrop("direct-ontvangen");
    ui::begin_dialog("direct-ontvangen", RECEIVE_WINDOW_WIDTH);
    const auto pressed = receive_window(ui::dialog_width(screen.width(), RECEIVE_WINDOW_WIDTH), view, *s.receive_offer);
    ui::end_dialog();
    apply_receive_choice(app, pressed, backdrop);
}

} // namespace

void apply_take_choice(main_::App& app, std::optional<std::size_t> pressed, bool backdrop,
                       std::optional<std::filesystem::path> opened) {
    SyncState& s = app.sync_state;
    if (!s.take_code) return;
    // This goes before the buttons: the path has already left the job's record, so a press or
    // backdrop click in the same frame would otherwise lose it.
    if (opened) {
        app.queue_action(main_::Action::OpenDrawing{*opened});
        s.take_code.reset();
        s.take_job.reset();
        return;
    }
    // Button 1 starts a claim only while there is no job; once a job exists any button falls
    // through to the closing below. A code that does not parse keeps the window and the typed
    // text.
    if (!s.take_job && pressed == 1u) {
        const std::optional<std::string> code = sync_::parse_pair_code(*s.take_code);
        if (!code) {
            app.toast("Dat is geen geldige code. Een code heeft 8 tekens, bijvoorbeeld ABCD-EFGH.");
            return;
        }
        s.take_job = std::make_shared<sync_::TransferState>();
        // The thread gets its own copy of the pointer, so the record outlives a window that closes
        // early. A result that arrives after that is no longer picked up by `take_window`.
        std::thread(claim_job, *code, s.take_job).detach();
        return;
    }
    if (pressed || backdrop) {
        s.take_code.reset();
        s.take_job.reset();
    }
}

// Button numbers come from `receive_window`: 1 is "Ontvangen" at the input stage, 11 is
// "Ontvangen" at the offer stage, and 0 and 10 lead to the closing at the end.
void apply_receive_choice(main_::App& app, std::optional<std::size_t> pressed, bool backdrop) {
    SyncState& s = app.sync_state;
    if (!s.receive_offer || (!pressed && !backdrop)) return;
    if (pressed == 1u && !s.receive_job) {
        const std::optional<sync_::DirectOffer> offer = sync_::parse_offer(*s.receive_offer);
        if (!offer) {
            app.toast("Dat is geen code voor direct overzetten.");
            return;
        }
        s.receive_job = std::make_shared<sync_::TransferState>();
        std::thread(probe_job, *offer, s.receive_job, s.receive_slot).detach();
        return;
    }
    if (pressed == 11u) {
        std::optional<sync_::TransferManifest> manifest;
        if (s.receive_job) {
            std::lock_guard guard(s.receive_job->lock);
            // Taking the manifest out does two things: a second press finds nothing and starts no
            // second import, and `receive_window` leaves the offer stage for the progress text set
            // on the next line.
            manifest = std::exchange(s.receive_job->received, std::nullopt);
            if (manifest) s.receive_job->text = "Ontvangen…";
        }
        if (manifest) std::thread(import_job, std::move(*manifest), s.receive_slot, s.receive_job).detach();
        return;
    }
    // "Stoppen" and every other way out stop the job: a transfer the user ended places
    // nothing more.
    if (s.receive_job) s.receive_job->stop.store(true);
    // The job keeps its own references to the record and the slot, so it can still read the stop
    // flag after these resets.
    s.receive_offer.reset();
    s.receive_job.reset();
    s.receive_slot.reset();
}

std::optional<QrPicture> make_qr_picture(std::string_view text, std::uint32_t scale, const char* label) {
    const auto image = qr::encode({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, scale);
    if (!image) return std::nullopt;
    QrPicture picture;
    picture.side = static_cast<float>(image->width);
    picture.texture = ui::new_rgba_texture(image->width, image->height, image->pixels.data());
    if (picture.texture != 0) {
        // Nearest filtering keeps the module edges sharp when the picture is drawn at another size
        // than its own. These calls name the texture directly and leave the current binding alone.
        glTextureParameteri(picture.texture, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTextureParameteri(picture.texture, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glObjectLabel(GL_TEXTURE, picture.texture, -1, label);
    }
    return picture;
}

// May be called without a picture, as `start_send` does on a first send; it then changes nothing.
void free_qr_picture(std::optional<QrPicture>& picture) {
    if (picture) ui::retire_texture(picture->texture);
    picture.reset();
}

bool progress_window_open(const SyncState& s) {
    return s.sync_window_open || s.pair_job || s.take_code || s.send_job || s.receive_offer;
}

// The sync window comes first, so a window opened by one of its action words is drawn in this same
// frame. The wipe step comes before the notice, so its message is shown at once too.
void transfer_windows(main_::App& app, ui::GuiContext& context) {
    SyncState& s = app.sync_state;
    const ui::Rect screen = ui::screen_rect();
    sync_window_step(app);
    if (s.pair_job) pairing_window(app, screen);
    if (s.take_code) take_window(app, screen);
    if (s.send_job) send_window_step(app, screen);
    if (s.receive_offer) receive_window_step(app, screen);
    wipe_step(app);
    if (s.pending_notice) app.toast(*std::exchange(s.pending_notice, std::nullopt));
    // Job threads only change their records; the windows read them when a frame is drawn. This
    // request keeps frames coming without input, and it is tested after the steps, so a window
    // closed just now no longer counts.
    if (progress_window_open(s)) context.repaint.request_after(std::chrono::milliseconds(400));
}

// The sync windows go last, so a `pending_notice` set earlier in the frame is shown in that frame.
void show_dialogs(main_::App& app, ui::GuiContext& context) {
    lessons::lesson_windows(app, context);
    games::games_window(app, context);
    social::show_dialogs(app);
    ai::teacher_dialogs(app, context);
    account::account_windows(app, context);
    room_windows(app);
    transfer_windows(app, context);
}

} // namespace syncui
