#pragma once
// The sync window ("Op al je toestellen"): its panel body, the wipe confirmation, the two short
// jobs behind them (cloud wipe, storage figures) and the steps of the frame that show them.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui.h"

namespace main_ {
struct App;
}

namespace syncui {

// The sync windows' part of the App.
struct SyncState {
    bool sync_window_open = false;
    bool wipe_confirm_open = false;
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
// Whether the window behind an action word exists in this build (the pairing and direct
// transfer windows come later; their cards are shown disabled until then).
bool action_available(std::string_view action);

// Carries out an action word of the panel.
void apply_action(main_::App& app, std::string_view action);
// The sync window and the wipe confirmation of this frame, then the pending notice.
void sync_windows(main_::App& app, ui::GuiContext& context);

void wipe_job();
void sync_info_job();
// Opens the sync window and, when logged in, fetches the storage figures in the background.
void refresh_sync_info(main_::App& app);
// The drawing id of the drawing open in the editor, when it has a folder.
std::optional<std::string> open_drawing_id(const main_::App& app);
// The frame's automatic start: at the first poll, then after more than 600 s.
void auto_sync(main_::App& app, std::chrono::steady_clock::time_point now);

inline constexpr float SYNC_WINDOW_WIDTH = 640.0f;
inline constexpr float WIPE_WINDOW_WIDTH = 420.0f;

} // namespace syncui
