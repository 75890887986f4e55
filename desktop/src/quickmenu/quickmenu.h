#pragma once
// The quick menu of the touch layout: the catalogue of 25 actions, the six slots the user
// fills with them, the ring that opens at a point, the chooser of a slot's action, what each
// action does, the edit menu of a long press on the canvas and the level dialog.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imgui.h"
#include "kit.h"

namespace main_ {
struct App;
}

namespace quickmenu {

struct QuickAction {
    std::string_view id;
    std::string_view icon;
    std::string_view label; // Dutch
};
extern const std::array<QuickAction, 25> CATALOGUE;
inline constexpr std::size_t SLOTS = 6;
inline constexpr float RING_RADIUS = 96.0f;
inline constexpr float BUTTON_RADIUS = 34.0f;

// The catalogue entry with exactly this id.
std::optional<QuickAction> action_by_id(std::string_view id);
// Known ids in their order (repeats kept), at most six, filled up with the defaults not yet in.
std::vector<std::string> normalize_slots(std::span<const std::string> saved);
// The slots after choosing `id` for slot k: an id already in another slot swaps with slot k's.
std::vector<std::string> assign_slot(std::span<const std::string> slots, std::size_t k, std::string_view id);

// The ring's centre for a point asked for: 138 from every edge of the screen, the left and top
// edges winning on a screen too small for both.
ImVec2 ring_centre(ui::Rect screen, ImVec2 point);
// Slot i sits i × 60 degrees clockwise from straight up.
ImVec2 slot_centre(ImVec2 centre, float ring_radius, std::size_t i);
// The edit menu's left edge for a press at x: 8 from the screen's edges, the left one winning.
float edit_menu_left(ui::Rect screen, float x);

// What the ring reports in one frame.
struct RingResult {
    std::optional<std::string> chosen;    // run this action
    std::optional<std::size_t> configure; // open the chooser for this slot
    bool close = false;
};
RingResult ring_ui(ui::Rect screen, ImVec2 centre, std::span<const std::string> slots, float ring_radius,
                   float button_radius);
struct ChooserResult {
    std::optional<std::string> chosen;
    bool close = false;
};
ChooserResult slot_chooser_ui(std::size_t k);

// What the menus keep between frames (the points they open at live in the tool state).
struct MenuState {
    std::optional<std::size_t> configuring; // the slot whose action is being chosen
    bool level_dialog = false;
    // The next lasso selection is filled; the selection tool reads and clears it.
    bool lasso_fill = false;
    // The shape tool's alternative (template) mode.
    bool shape_template = false;
    // The games hub is asked to open (level "Spelen" was chosen); the hub takes it.
    bool games_hub = false;
};

// Carries out a catalogue action at once (queued actions run after the frame).
void run_action(main_::App& app, std::string_view id);
// The chosen action goes into slot k; the status message names it.
void choose_for_slot(main_::App& app, std::size_t k, std::string_view id);
// One command of the edit menu opened at `at` (points).
void run_edit_command(main_::App& app, std::string_view id, ImVec2 at);
// A level chosen in the level dialog (or, with none, the dialog closed at the first start).
void apply_level(main_::App& app, std::optional<int> chosen, bool first_time);

// The quick menu and its slot chooser for one frame.
void menus_ui(main_::App& app);
// The level dialog, while it is asked for.
void level_dialog(main_::App& app);

} // namespace quickmenu
