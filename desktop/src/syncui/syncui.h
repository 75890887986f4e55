#pragma once
// The sync window ("Op al je toestellen"): its panel body, the wipe confirmation, the two short
// jobs behind them (cloud wipe, storage figures) and the steps of the frame that show them.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync.h"
#include "kit.h"

namespace main_ {
struct App;
}
namespace docs {
struct DocEntry;
}

namespace syncui {

// The probe's result, put by the probe job and taken by the import job.
struct ProbeSlot {
    std::mutex lock;
    std::optional<sync_::ReceiveProbe> probe;
    void put(sync_::ReceiveProbe p) {
        std::lock_guard guard(lock);
        probe = std::move(p);
    }
    std::optional<sync_::ReceiveProbe> take() {
        std::lock_guard guard(lock);
        return std::exchange(probe, std::nullopt);
    }
};

// A QR picture of a window: the GUI texture, made once per opening.
struct QrPicture {
    std::uint32_t texture = 0;
    float side = 0.0f;
};

using Shared = std::shared_ptr<sync_::TransferState>;

// The sync windows' part of the App.
struct SyncState {
    bool sync_window_open = false;
    bool wipe_confirm_open = false;
    // "koppelen": open while its exchange record exists.
    Shared pair_job;
    std::optional<QrPicture> pair_picture;
    std::chrono::steady_clock::time_point pair_deadline{};
    // "koppelen-nemen": open while the code input exists.
    std::optional<std::string> take_code;
    Shared take_job;
    // "direct-versturen": open while its exchange record exists.
    Shared send_job;
    std::shared_ptr<sync_::SenderSlot> sender;
    std::optional<QrPicture> send_picture;
    // "direct-ontvangen": open while the offer input exists.
    std::optional<std::string> receive_offer;
    Shared receive_job;
    std::shared_ptr<ProbeSlot> receive_slot;
    // One message for the toast at the end of the frame.
    std::optional<std::string> pending_notice;
    // The last automatic start attempt of a run; none before the first poll.
    std::optional<std::chrono::steady_clock::time_point> last_auto_sync;
};

// What the panel shows, gathered fresh each frame.
struct PanelInputs {
    bool sync_on = false;
    bool logged_in = false;
    bool configured = true;
    std::uint64_t used = 0;
    std::uint64_t quota = 0;
    std::int64_t drawings = 0;
    std::string status;
    bool busy = false;
};

struct Card {
    std::string_view title;
    std::string_view text;
    std::string_view action;
};

// One row of cards under an optional section caption.
struct PanelRow {
    std::string_view caption;
    Card first;
    std::optional<Card> second;
};
// The rows of the panel for these inputs, top to bottom.
std::vector<PanelRow> panel_rows(const PanelInputs& in);

// From the preferences, the login and the running run.
PanelInputs gather_inputs();

void sync_panel(float window_width, const ui::Rect& screen, const PanelInputs& in, std::optional<std::string>& out);
void sync_panel_body(const PanelInputs& in, std::optional<std::string>& out);
void sync_status_lines(const PanelInputs& in);
// The content width of the panel and the width of one card in a row of two.
float content_width(float window_width);
float card_width(float available);
void card_row(float card_width, const Card& first, const std::optional<Card>& second, std::optional<std::string>& out);
// 0 "Annuleren", 1 "Wissen".
std::optional<std::size_t> wipe_confirm_body(float window_width);

// The usage line: "<used> van <quota> gebruikt · <n> tekening(en) in de cloud".
std::string usage_line(std::uint64_t used, std::uint64_t quota, std::int64_t drawings);
// Whether the window behind an action word exists in this build.
bool action_available(std::string_view action);

// Carries out an action word of the panel.
void apply_action(main_::App& app, std::string_view action);
// The sync window's and the wipe confirmation's steps of the frame.
void sync_window_step(main_::App& app);
void wipe_step(main_::App& app);

void wipe_job();
void sync_info_job();
// Opens the sync window and, when logged in, fetches the storage figures in the background.
void refresh_sync_info(main_::App& app);
// The drawing id of the drawing open in the editor, when it has a folder.
std::optional<std::string> open_drawing_id(const main_::App& app);
// The frame's automatic start: at the first poll, then after more than 600 s.
void auto_sync(main_::App& app, std::chrono::steady_clock::time_point now);

// ---- Pairing and continuing on another device (syncui_pair.cpp)

void start_pairing(main_::App& app);
void pairing_job(std::optional<std::filesystem::path> folder, Shared state);
void handoff_upload_job(std::filesystem::path folder, std::string pair, Shared state);
void claim_job(std::string code, Shared state);
void await_handoff(std::string pair, std::string doc, Shared state);
void open_take_window(main_::App& app);
// "Nog m:ss", or "Verlopen" at 0.
std::string countdown_text(std::int64_t seconds);
void pair_give_body(const std::string& device, const std::string& code, const std::optional<QrPicture>& picture,
                    std::int64_t seconds, const std::string& status);
// The giving window's one button (0): "Klaar" or "Annuleren".
std::optional<std::size_t> pair_give_window(float width, const std::string& device, const std::string& code,
                                            const std::optional<QrPicture>& picture, std::int64_t seconds,
                                            const std::string& status, bool finished);
std::optional<std::size_t> pair_take_window(float width, bool has_job, std::string& code, bool& entered,
                                            const std::string& status, bool finished);
// How long the giving and taking jobs wait between polls (tests shorten them).
void set_poll_interval_for_test(std::chrono::milliseconds interval);

// ---- Direct transfer (syncui_direct.cpp)

void start_send(main_::App& app, std::optional<std::vector<std::filesystem::path>> folders);
std::vector<std::filesystem::path> without_game_drawings(const std::vector<docs::DocEntry>& entries);
void send_job(std::vector<std::filesystem::path> folders, Shared state, std::shared_ptr<sync_::SenderSlot> slot);
void probe_job(sync_::DirectOffer offer, Shared state, std::shared_ptr<ProbeSlot> slot);
void import_job(sync_::TransferManifest manifest, std::shared_ptr<ProbeSlot> slot, Shared state);
// The offer stage's text of the receive window.
std::string offer_summary(const sync_::TransferManifest& manifest);
void send_body(const std::optional<QrPicture>& picture, const std::optional<std::string>& summary,
               const std::string& status, const std::string& offer);
// 0 "Klaar"; 1 copies the offer text.
std::optional<std::size_t> send_window(float width, const std::optional<QrPicture>& picture,
                                       const std::optional<std::string>& summary, const std::string& status,
                                       const std::string& offer);
struct ReceiveView {
    std::string text;
    bool finished = false;
    std::optional<sync_::TransferManifest> received;
};
std::optional<std::size_t> receive_window(float width, const std::optional<ReceiveView>& view, std::string& offer);

// ---- The driver (syncui_dialogs.cpp)

// Every modal window of this frame in its fixed order, then the notice and the repaint.
void show_dialogs(main_::App& app, ui::GuiContext& context);
// The steps of the sync windows alone (5 to 12), which `show_dialogs` runs after the others.
void transfer_windows(main_::App& app, ui::GuiContext& context);
// What the continue and receive windows' presses do (`opened`: the fetched drawing taken out
// of the claim job's record this frame).
void apply_take_choice(main_::App& app, std::optional<std::size_t> pressed, bool backdrop,
                       std::optional<std::filesystem::path> opened);
void apply_receive_choice(main_::App& app, std::optional<std::size_t> pressed, bool backdrop);
// Whether any window that shows the progress of a background job is open.
bool progress_window_open(const SyncState& s);
// A QR picture of the text at `scale` pixels per module; none when it does not fit.
std::optional<QrPicture> make_qr_picture(std::string_view text, std::uint32_t scale, const char* label);
void free_qr_picture(std::optional<QrPicture>& picture);

// ---- The room notice and report windows

// A player of the current room that can be reported.
struct ReportPlayer {
    std::int64_t id = 0;
    std::string name;
};
// The other players of the room the report is about (the drawing-together room for game
// kind 2, else the online game's room); empty without that room.
std::vector<ReportPlayer> report_players(const main_::App& app);
// The matchmaking notice's body; true when "OK" was pressed.
bool random_join_body(const std::string& text);
// The report window's body: the index of the picked player, or `players.size()` for "Terug".
std::optional<std::size_t> report_player_body(const std::vector<ReportPlayer>& players);
// Applies the report window's answer (a player's index, or `players.size()` for "Terug").
void apply_report_choice(main_::App& app, const std::vector<ReportPlayer>& players, std::size_t choice);
// The dialog driver's step for both windows.
void room_windows(main_::App& app);
inline constexpr float RANDOM_JOIN_WIDTH = 340.0f;
inline constexpr float REPORT_WIDTH = 300.0f;

inline constexpr float SYNC_WINDOW_WIDTH = 640.0f;
inline constexpr float PAIR_WINDOW_WIDTH = 440.0f;
inline constexpr float TAKE_WINDOW_WIDTH = 420.0f;
inline constexpr float SEND_WINDOW_WIDTH = 460.0f;
inline constexpr float RECEIVE_WINDOW_WIDTH = 460.0f;
inline constexpr float WIPE_WINDOW_WIDTH = 420.0f;

} // namespace syncui
