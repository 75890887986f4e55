#pragma once
// The tool options: the classic layout's options panel of the active canvas tool and the clone
// option strip. Controls only write tool settings and queue tool actions; the executor changes
// the drawing after the frame. And the touch layout's floating layer: its themed frames, the
// three movable bars with their grips, the layer pill and the size bubble.
#include <imgui.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "adjust.h"
#include "tools.h"
#include "kit.h"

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
    // The tool whose window of all options ("tb-modus") the option bar's "⚙ Alle opties"
    // opened; it closes when another tool becomes active.
    std::optional<tools::Tool> options_window;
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

// ---- Floating frames of the touch layout

// How a floating area is framed: every colour premultiplied.
struct FrameStyle {
    float stroke_width = 0.0f; // 0: no outline
    ui::Premul stroke{0, 0, 0, 0};
    std::array<std::int8_t, 2> shadow_offset{0, 0};
    std::uint8_t shadow_blur = 0;
    std::uint8_t shadow_spread = 0;
    ui::Premul shadow{0, 0, 0, 0};             // fully transparent: no shadow
    std::array<std::int8_t, 4> inner_margin{}; // left, right, top, bottom
    ui::Premul fill{0, 0, 0, 0};
    std::array<std::uint8_t, 4> radius{};
    std::array<std::int8_t, 4> outer_margin{};
    bool operator==(const FrameStyle&) const = default;
};

// The looks of the floating areas.
enum class FrameKind : std::uint8_t {
    DialogCard,
    Sheet,
    MixingPalette,
    Bar,
    LayerPill,
    OptionBar,
    FillBar,
    ToolPopup,
    FloatingColour,
    GameWordBar,
    FloatingGameBar,
    Notice,
    ContextMenu,
};
// The style of a kind in the theme in force now.
FrameStyle frame_style(FrameKind kind);

// How a frame bounds its content.
enum class SizeRule : std::uint8_t {
    None,
    Dialog,      // at most the screen height - 48
    GivenHeight, // at most the given height + 40
    Sheet,       // as GivenHeight, and the body is the given width - 30 wide
};
// One floating area: its id (for sheets and dialogs the first half of the id pair), its look
// and its size rule.
struct FrameClosure {
    std::string_view area;
    FrameKind kind = FrameKind::Bar;
    SizeRule rule = SizeRule::None;
};
// The area's closure; the pairs ("kaart", name) and ("dialoog", key) by their first half.
// None for an area that has no themed frame.
const FrameClosure* frame_closure(std::string_view area_id);

// What a caller hands a frame besides its content.
struct FrameArgs {
    ui::Rect screen;                 // dialogs
    float height = 0.0f;             // sheets and the tool-options window
    float width = 0.0f;              // sheets
    std::optional<FrameStyle> style; // the popup above the option bar brings its own
    bool palette_drag = false;       // a palette colour is being dragged: the colour sheet hides
    ui::Rect* shown = nullptr;       // receives the area's rectangle
};

namespace detail {
struct OpenFrame {
    float body_width = 0.0f;
    float indent = 0.0f;
    bool transparent = false;
    ui::Rect* shown = nullptr;
};
OpenFrame open_frame(ui::Area area, const FrameArgs& args);
void close_frame(const OpenFrame& frame);
} // namespace detail

// Draws `content` in the area with the frame that the area's id names (bar frame for an id
// without one). A content that takes a float gets the body width (0 outside sheets). Returns
// the content's result.
template <class Content> auto themed_frame(ui::Area area, Content&& content, const FrameArgs& args = {}) {
    const detail::OpenFrame open = detail::open_frame(std::move(area), args);
    struct Closer {
        const detail::OpenFrame& frame;
        ~Closer() { detail::close_frame(frame); }
    } closer{open};
    if constexpr (std::is_invocable_v<Content, float>)
        return content(open.body_width);
    else
        return content();
}

// ---- Bar grips and dragging

// The grip that moves a bar: 44 × 28 (horizontal) or 22 × 44; it answers dragging only.
ui::Response drag_grip(bool horizontal);

// What a drag of the navigation or tool bar's grip did this frame.
struct BarDrag {
    ImVec2 offset{0, 0}; // the live offset to add to the bar's place from the next frame on
    bool dropped = false;
    std::uint32_t corner = 0;         // 0 top left, 1 top right, 2 bottom left, 3 bottom right
    std::array<float, 2> shift{0, 0}; // from the corner position, screen directions
};
inline constexpr float BAR_MARGIN = 12.0f;
inline constexpr float BAR_SNAP = 32.0f;
// The drag of bar "nav" or "tools" with the grip's response and the bar's rectangle of this
// frame.
BarDrag bar_drag(std::string_view bar, const ui::Response& grip, ui::Rect bar_rect,
                 float margin = BAR_MARGIN);
// The live offset under the id, moved by this frame's pointer movement while the grip is held.
ImVec2 grip_offset(std::string_view id, const ui::Response& grip);
// Where a bar dropped with rectangle `bar` on `screen` belongs (no offset involved).
BarDrag drop_place(ui::Rect screen, ui::Rect bar, float margin = BAR_MARGIN);

// The temporary memory of the floating layer: gone with the GUI context, never saved.
std::optional<ui::Rect> remembered_rect(std::string_view id);
void remember_rect(std::string_view id, ui::Rect rect);
std::optional<ImVec2> drag_offset(std::string_view id);
void set_drag_offset(std::string_view id, ImVec2 offset);
// The id of a bar's drag offset: ("balk-slepen", bar).
std::string bar_drag_id(std::string_view bar);

// ---- Small surfaces of the floating layer

// The eye button that ends focus mode; closes an open sheet too.
void show_buttons_button(main_::App& app);
// Covers the rectangle while the teacher waits for a tap: a tap fills `tap` (when the pointer
// position is known); a long touch or a secondary click sets `cancel`.
void teacher_tap_catcher(ui::Rect cover, std::optional<ImVec2>& tap, bool& cancel);
// The backdrop under the canvas context menu; true when it was clicked, long-touched or
// secondary-clicked.
bool context_menu_backdrop(ui::Rect cover);

// ---- Placing the bars of the touch layout

// Where a bar's area goes: the point and which corner of the area sits on it (0..1 each).
struct BarPlace {
    ImVec2 pos{0, 0};
    ImVec2 pivot{0, 0};
};
// The corners and shifts the settings keep for the navigation and tool bars.
struct BarCorners {
    std::uint32_t nav_corner = 0, tools_corner = 1;
    std::array<float, 2> nav_shift{0, 0}, tools_shift{0, 0};
};
inline constexpr ImVec2 NAV_BAR_SIZE{480.0f, 52.0f};
inline constexpr ImVec2 TOOL_BAR_SIZE{390.0f, 52.0f};
// The two bars from their corners and shifts, last frame's sizes and their live drag offsets.
struct BarsPlace {
    BarPlace nav, tools;
};
BarsPlace place_bars(ui::Rect screen, const BarCorners& corners, ImVec2 nav_size, ImVec2 tools_size,
                     ImVec2 nav_offset = {0, 0}, ImVec2 tools_offset = {0, 0});

// The side bar: its slider length, its place and the centre range it moves in.
struct SideBarPlace {
    float slider_length = 0.0f;
    float height = 0.0f;
    float lowest = 0.0f, highest = 0.0f; // of the bar's centre
    BarPlace place;
};
SideBarPlace place_side_bar(ui::Rect screen, bool right, std::optional<float> fraction,
                            std::optional<float> last_height, ImVec2 offset = {0, 0});
// Where a side bar dropped with this centre belongs: its side and its height fraction.
struct SideBarDrop {
    bool right = false;
    float fraction = 0.5f;
};
SideBarDrop side_bar_drop(ui::Rect screen, const SideBarPlace& place, ImVec2 centre);

// Takes a drop of bar "nav" or "tools" into the App: a changed place is stored, saved and
// announced. True when it changed.
bool take_bar_drop(main_::App& app, std::string_view bar, const BarDrag& drag);

// The layer pill's text for layer `index` (1-based) of `count`.
std::string layer_pill_text(std::size_t index, std::size_t count, std::string_view name, bool locked,
                            bool hidden);

// The size bubble's values: the size and the second slider's value of the tool's brush.
struct BubbleValues {
    float size = 1.0f, second = 1.0f;
};
BubbleValues bubble_values(const main_::ToolState& tool, tools::Tool active);
// Its text while the size slider (`second` false) or the second slider is dragged; `top` is
// the size slider's top.
std::string size_bubble_text(tools::Tool active, const BubbleValues& values, float top, bool second,
                             int level);

// ---- The floating layer of the touch layout

// The touch layout's bars, once a frame, first of the layer over the canvas: the three floating
// bars (or focus mode's button), the option strips and the game panels.
void floating_bars_ui(main_::App& app, ui::GuiContext& context);
// The status box of the layer, placed below the bars that `floating_bars_ui` drew this frame.
void status_box_host(main_::App& app, ui::GuiContext& context);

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

// The fill strip, the option bar and its popup; the strip or bar shown joins `covers`.
void option_strips_ui(main_::App& app, std::vector<ui::Rect>& covers);
// While a game runs: the stop panel at the top left and the floating game bar at the bottom,
// each kept clear of `covers` (what the bars and strips took this frame), which they join.
// Returns the stop panel's rectangle.
std::optional<ui::Rect> game_panels_ui(main_::App& app, std::vector<ui::Rect>& covers);

// ---- Where the game panels go and what they leave of the canvas

// The part of `canvas` that none of `covers` overlaps: each cover in turn is cut away on the
// side that leaves the rectangle in which a picture of the canvas's shape shows largest (the
// larger one when two are alike).
ui::Rect free_rect(ui::Rect canvas, std::span<const ui::Rect> covers);
// `wanted` moved down, past every cover it would overlap, with `gap` between them.
ui::Rect below_covers(ui::Rect wanted, std::span<const ui::Rect> covers, float gap);
// The first place for `wanted` that lies on the screen: moved down past the covers from its own
// left edge, else from the right edge of one of the covers (nearest first); moved down from its
// own left edge when none fits.
ui::Rect clear_place(ui::Rect wanted, std::span<const ui::Rect> covers, ui::Rect screen, float gap);
// The floating game bar with its frame: `height` high, its bottom 14 above the screen's bottom,
// centred, its content clamp(screen width - 40, 300, 820) wide and `frame` more with the frame.
// A cover in its band narrows the room it is centred in, from the cover's side of the screen;
// when that room would leave less than 300 for the content, the bar goes up above the cover.
ui::Rect game_bar_rect(ui::Rect screen, float height, float frame, std::span<const ui::Rect> covers);

// Where the status box goes and the box itself. The bottoms are those of the navigation bar
// and the tool bar while they sit at a top corner; `panel` is the game's stop panel, which a
// box of `box_width` passes below when they would meet.
struct StatusPlace {
    ImVec2 pos, pivot;
};
StatusPlace status_box_place(const main_::App& app, std::optional<float> nav_bottom,
                             std::optional<float> tools_bottom, std::optional<ui::Rect> panel = std::nullopt,
                             float box_width = 0.0f);
void status_box_ui(main_::App& app, std::optional<float> nav_bottom, std::optional<float> tools_bottom,
                   std::optional<ui::Rect> panel = std::nullopt);

// The fill strip's clock: true while it shows; starts the timer at the first frame that sees
// the fill and clears the fill 6 seconds after it unless the fill tool is active.
bool fill_strip_due(main_::ToolState& tool, std::chrono::steady_clock::time_point now);
// The open popup's kind when it still matches the tool; clears it otherwise.
std::optional<std::uint8_t> checked_popup(main_::ToolState& tool);
// The game's status line without its leading blanks and pictographs.
std::string bare_status_line(std::string_view line);

} // namespace bars
