// The sync window in the frame, what its action words do, and the two short jobs behind it:
// the cloud wipe and the storage figures. The jobs report only through the preferences.
#include <imgui.h>

#include <thread>

#include "account.h"
#include "main.h"
#include "store.h"
#include "sync.h"
#include "syncui.h"

namespace syncui {

namespace {

using Json = nlohmann::json;

// A stored figure: a whole number of at least 0, else 0.
std::uint64_t figure(const Json& v) {
    // The unsigned test goes first because the JSON library also calls unsigned numbers integers,
    // and a value above the signed range would not survive the second line. So 12 stays 12, while
    // -5, 3.5 and a text give 0.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer()) return static_cast<std::uint64_t>(std::max<std::int64_t>(0, v.get<std::int64_t>()));
    return 0;
}

void start_detached(void (*job)()) {
    std::thread(job).detach();
}

} // namespace

// Each preference has a fallback for a missing or wrongly typed value: sync counts as off, the
// service as configured, and the figures as 0.
PanelInputs gather_inputs() {
    PanelInputs in;
    const Json on = store::get("sync_aan");
    in.sync_on = on.is_boolean() && on.get<bool>();
    in.logged_in = account::load_token().has_value();
    const Json configured = store::get("sync_configured");
    in.configured = !configured.is_boolean() || configured.get<bool>();
    in.used = figure(store::get("sync_used"));
    in.quota = figure(store::get("sync_quota"));
    const Json drawings = store::get("sync_drawings");
    in.drawings = drawings.is_number_integer() ? sync_::json_i64(drawings).value_or(0) : 0;
    // The running flag is read once, so `busy` and the choice of status text agree within a frame.
    in.busy = sync_::SYNC_RUNNING.load();
    in.status = in.busy ? sync_::progress_text() : store::get_string("sync_status");
    return in;
}

// A drawing without a folder and a folder without an id give the same answer: none.
std::optional<std::string> open_drawing_id(const main_::App& app) {
    const auto folder = app.drawing_folder();
    if (!folder) return std::nullopt;
    const std::string id = sync_::doc_id_of(*folder);
    if (id.empty()) return std::nullopt;
    return id;
}

void auto_sync(main_::App& app, std::chrono::steady_clock::time_point now) {
    auto& last = app.sync_state.last_auto_sync;
    // The open drawing is passed on at each call, also when no run is due.
    sync_::set_open_drawing(open_drawing_id(app));
    // At exactly 600 s it still waits. The time is noted before the start and whatever its
    // outcome, so a refused start is tried again only after another interval.
    if (last && now - *last <= std::chrono::seconds(600)) return;
    last = now;
    (void)sync_::start_sync(open_drawing_id(app), false);
}

// A word that matches no branch does nothing.
void apply_action(main_::App& app, std::string_view action) {
    SyncState& s = app.sync_state;
    if (action == "close") {
        s.sync_window_open = false;
    } else if (action == "now") {
        // A refusal because a run is already going stays silent, since the panel shows that run;
        // the toast is for a refusal with nothing running.
        if (!sync_::start_sync(open_drawing_id(app), true) && !sync_::SYNC_RUNNING.load())
            app.toast("Synchroniseren lukt nu niet (niet ingelogd?).");
    } else if (action == "toggle") {
        const Json on = store::get("sync_aan");
        const bool was_on = on.is_boolean() && on.get<bool>();
        // The new value is stored before the run is started. Switching off starts nothing.
        store::set("sync_aan", !was_on);
        if (!was_on) (void)sync_::start_sync(open_drawing_id(app), true);
    } else if (action == "wipe") {
        s.wipe_confirm_open = true;
    } else if (action == "give") {
        start_pairing(app);
    } else if (action == "take") {
        open_take_window(app);
    } else if (action == "recv") {
        // An empty string still counts as a value, and that opens the window. Clearing the job
        // brings back the input stage, and the new slot keeps a probe of an earlier opening out of
        // this one.
        s.receive_offer = std::string();
        s.receive_job.reset();
        s.receive_slot = std::make_shared<ProbeSlot>();
    } else if (action == "send_all") {
        start_send(app, std::nullopt);
    } else if (action == "send_one") {
        const auto folder = app.drawing_folder();
        if (!folder) {
            app.toast("Er is geen tekening open.");
            return;
        }
        // Checked here because `start_send` does not filter a list it is given.
        if (app.is_game_drawing()) {
            app.toast("Spel-tekeningen blijven op deze computer.");
            return;
        }
        app.queue_action(main_::Action::Save{});
        start_send(app, std::vector<std::filesystem::path>{*folder});
    }
}

void sync_window_step(main_::App& app) {
    SyncState& s = app.sync_state;
    if (!s.sync_window_open) return;
    const ui::Rect screen = ui::screen_rect();
    const PanelInputs in = gather_inputs();
    std::optional<std::string> action;
    const bool backdrop = ui::dialog_backdrop("sync");
    ui::begin_dialog("sync", SYNC_WINDOW_WIDTH);
    sync_panel(ui::dialog_width(screen.width(), SYNC_WINDOW_WIDTH) + 0.0f, screen, in, action);
    ui::end_dialog();
    // A word from the panel goes before a backdrop click in the same frame. It is carried out
    // after the dialog has ended, so the state does not change halfway through drawing.
    if (!action && backdrop) action = "close";
    if (action) apply_action(app, *action);
}

void wipe_step(main_::App& app) {
    SyncState& s = app.sync_state;
    if (!s.wipe_confirm_open) return;
    const ui::Rect screen = ui::screen_rect();
    const bool backdrop = ui::dialog_backdrop("sync-wissen");
    ui::begin_dialog("sync-wissen", WIPE_WINDOW_WIDTH);
    const auto pressed = wipe_confirm_body(ui::dialog_width(screen.width(), WIPE_WINDOW_WIDTH));
    ui::end_dialog();
    // Any answer closes the confirmation, but only button 1 starts the wipe. The notice is shown
    // by `transfer_windows` later in the same frame.
    if (pressed || backdrop) {
        s.wipe_confirm_open = false;
        if (pressed == 1u) {
            start_detached(wipe_job);
            s.pending_notice = "Cloudtekeningen wissen…";
        }
    }
}

void wipe_job() {
    const sync_::SyncReply reply = sync_::post_json("sync/wipe", Json::object());
    // Sync is switched off and the local state reset only after the server has confirmed the wipe.
    // On an error both stay as they were and only the status text changes.
    if (sync_::reply_ok(reply)) {
        store::set("sync_aan", false);
        sync_::reset_state();
        store::set("sync_status", "Cloudtekeningen gewist.");
    } else {
        store::set("sync_status", sync_::error_text(reply));
    }
}

void sync_info_job() {
    const sync_::SyncReply reply = sync_::post_json("sync/info", Json::object());
    if (sync_::reply_ok(reply)) {
        const Json& j = *reply.json;
        // A figure missing from the reply is stored as 0, so no old value stays behind. Values are
        // stored as received; `gather_inputs` checks their type when it reads them.
        for (const char* name : {"used", "quota", "drawings"})
            store::set(std::string("sync_") + name, j.contains(name) ? j[name] : Json(0));
        store::set("sync_configured", j.contains("configured") ? j["configured"] : Json(true));
        return;
    }
    // A "token" error leaves the status text and the stored figures as they were.
    if (sync_::error_code(reply) == "token") return;
    store::set("sync_status", sync_::error_text(reply));
}

// The window opens at once with the stored figures. The job writes newer ones to the preferences,
// which `gather_inputs` reads again each frame, so they appear without further signalling.
void refresh_sync_info(main_::App& app) {
    app.sync_state.sync_window_open = true;
    if (account::load_token()) start_detached(sync_info_job);
}

} // namespace syncui
