#pragma once
// The tool options: the classic layout's options panel of the active canvas tool and the clone
// option strip. Controls only write tool settings and queue tool actions; the executor changes
// the drawing after the frame.
#include <imgui.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adjust.h"

namespace tools {
enum class Tool : std::uint8_t;
}
namespace ui {
struct GuiContext;
}
namespace main_ {
struct Action;
struct App;
struct ToolState;
} // namespace main_

namespace bars {

inline constexpr std::uint8_t NO_POPUP = 255;

// The panel's settings that no other record keeps; never saved.
struct ToolOptions {
    float fill_opacity = 1.0f;
    bool clone_fixed = false; // the clone source stays put (stamp) instead of moving with the brush
    // The touch layout's option bars.
    // The open tool popup: 0 feather, 1 to layer, 2 load, 3 precise placement, 4 transform
    // mode, 5 interpolation; NO_POPUP for none.
    std::uint8_t tool_popup = NO_POPUP;
    // The precise placement's fields: offset right, offset down, size in %, rotation in degrees.
    std::array<std::string, 4> placement_texts;
    bool fill_new_selection = false; // every new selection is filled with the colour at once
    std::optional<std::chrono::steady_clock::time_point> fill_option_changed;
    // When the strips first saw the last tap-fill.
    std::optional<std::chrono::steady_clock::time_point> fill_seen;
    // The last shape the edit-shape button offered (the engine's change count of it) and when
    // it was drawn; no time once it was taken or forgotten.
    std::optional<std::uint64_t> shape_key;
    std::optional<std::chrono::steady_clock::time_point> shape_drawn;
};

// What the panel needs to know of the open drawing, read once a frame.
struct PanelFacts {
    bool drawing = false;
    bool selection = false;
    bool can_refill = false;
    std::uint32_t width = 0, height = 0;
    std::uint32_t stored = 0; // stored selections of the canvas's size
    std::vector<adjust::MoveTarget> targets;
    // The open layer or selection transform: its 2 × 2 part and its offset in pixels.
    bool transform_open = false;
    std::array<float, 4> m{1.0f, 0.0f, 0.0f, 1.0f}; // m00, m01, m10, m11
    float offset_x = 0.0f, offset_y = 0.0f;
    bool clone_source = false;
    std::vector<adjust::Colour> palette; // the active palette, for the gradient-map presets
};
PanelFacts panel_facts(const main_::App& app);

// The controls as the panel showed them in its last frame, with their text as shown.
struct Shown {
    std::string text;
    bool enabled = true;
    bool selected = false;
    ImVec2 centre;
};
struct Trace {
    std::vector<Shown> items;
    // The first control with exactly that text; none when it was not shown.
    const Shown* find(std::string_view text) const;
};

// What the panel leaves to its caller: engine calls that must follow the frame's controls,
// and a status message.
struct PanelEffects {
    bool deselect = false;
    bool invert = false;
    bool close_polygon = false; // with the selection's combine mode
    std::optional<std::string> status;
};

// The section of the active tool, drawn into the current GUI window.
PanelEffects tool_options_body(main_::ToolState& tool, const PanelFacts& facts,
                               std::vector<main_::Action>& pending, Trace* trace = nullptr,
                               float slider_width = 150.0f);
// The same for the App: runs every frame while the classic tool panel shows a tool other than
// the brush.
void tool_options_ui(main_::App& app);

// The clone tool's source mode, hint and buttons.
PanelEffects clone_options_body(main_::ToolState& tool, const PanelFacts& facts,
                                std::vector<main_::Action>& pending, Trace* trace = nullptr);
void clone_options_ui(main_::App& app);

// The upper end of the liquify size slider: half the canvas's longer side, at least 11; 1024
// without a drawing.
float liquify_size_limit(const PanelFacts& facts);

// A number as a person types it: a decimal comma or point, blanks around it. None for
// anything else, and for values that are not finite.
std::optional<float> parse_number(std::string_view text);

// The open transform as the placement fields show it: the size in percent and the angle in
// degrees.
float scale_percent(const std::array<float, 4>& m);
float angle_degrees(const std::array<float, 4>& m);

// ---- touch option bar
// The touch layout's option bar at the bottom of the canvas, its popups, the fill bar, the
// tool-options window and the edit-shape button. Each body draws into the current GUI window
// and takes what it needs of the drawing from the facts; the App forms carry out the effects.

// The option bar of the active tool: its rows of pills for the tool, or the guide-edit bar.
PanelEffects tool_bar_body(main_::ToolState& tool, const PanelFacts& facts,
                           std::vector<main_::Action>& pending, float width, Trace* trace = nullptr);
void tool_bar_contents(main_::App& app, float width);

// The brushes tab's steady-hand row: 0 off, 1 light, 2 strong; true when the value changed.
bool steady_hand_row(std::uint32_t& value, Trace* trace = nullptr);
// The row for the App: stores the value and explains a steady hand when it was switched on.
void steady_hand_ui(main_::App& app);

// Whether the option bar belongs on screen: for its tools, and for Draw while the drawing
// guide's handles are edited.
bool option_bar_wanted(const main_::App& app);

// The popup's width: 280 for kinds 0-2, 320 for 3-5.
float tool_popup_width(std::uint8_t kind);
// The content of the popup of the kind; `close` asks the caller to close it.
PanelEffects tool_popup_body(std::uint8_t kind, main_::ToolState& tool, const PanelFacts& facts,
                             std::vector<main_::Action>& pending, bool& close, Trace* trace = nullptr);
void tool_popup_ui(main_::App& app, std::uint8_t kind, bool& close);

// The fill bar's controls in one row; `close` asks the caller to close the bar.
PanelEffects fill_bar_body(bool fill_tool_active, main_::ToolState& tool, const PanelFacts& facts,
                           std::vector<main_::Action>& pending, std::chrono::steady_clock::time_point now,
                           bool& close, Trace* trace = nullptr);
void fill_bar_row(bool fill_tool_active, main_::App& app, std::chrono::steady_clock::time_point now,
                  bool& close);
// The gap after the pill's click: 0 (off), 4, 8, 16, 32, then off again.
std::uint32_t next_fill_gap(std::uint32_t gap);

// The floating tool-options window's content: the options panel of the active tool, 420 wide
// with a round close button in its top-right corner.
void tool_options_window(float width, main_::App& app, tools::Tool tool);
void tool_options_window_body(main_::App& app);

// The edit-shape button over the canvas: shown for 8 seconds after a shape was drawn while
// the engine still offers its handles and the brush is active.
bool edit_shape_wanted(main_::App& app);
// The button itself; a tap forgets the shape and switches to editing it.
void edit_shape_card(std::vector<main_::Action>& pending, ToolOptions& record, Trace* trace = nullptr);
// The frame's step: the button at the top centre of the canvas while it is wanted.
void edit_shape_offer(main_::App& app, ui::GuiContext& context);

// ---- touch strips, game panels and status box
// What the touch layout shows around the canvas besides its three bars; the floating bars call
// these after their own bars, in this order.

// The fill strip, the option bar and its popup.
void option_strips_ui(main_::App& app);
// While a game runs: the stop panel and the floating game bar.
void game_panels_ui(main_::App& app);
// Where the status box goes and the box itself. The bottoms are those of the navigation bar
// and the tool bar while they sit at a top corner.
struct StatusPlace {
    ImVec2 pos, pivot;
};
StatusPlace status_box_place(const main_::App& app, std::optional<float> nav_bottom,
                             std::optional<float> tools_bottom);
void status_box_ui(main_::App& app, std::optional<float> nav_bottom, std::optional<float> tools_bottom);

// The fill strip's clock: true while it shows; starts the timer at the first frame that sees
// the fill and clears the fill 6 seconds after it unless the fill tool is active.
bool fill_strip_due(main_::ToolState& tool, std::chrono::steady_clock::time_point now);
// The open popup's kind when it still matches the tool; clears it otherwise.
std::optional<std::uint8_t> checked_popup(main_::ToolState& tool);
// The game's status line without its leading blanks and pictographs.
std::string bare_status_line(std::string_view line);

} // namespace bars
