#pragma once
// The main window's user interface on the widget kit (kit.h): the side sheets' frame, the
// canvas overlays and pointer, the keyboard shortcuts, the windows the frame hosts and the
// frame with its hosts. The vocabulary every feature shares is the kit's (sheets.h,
// settings.h, values.h); the gallery has a header of its own (ui_home.h).
#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brush.h"
#include "canvas_view.h"
#include "doc.h"
#include "docs.h"
#include "hosts.h"
#include "icons.h"
#include "imgui.h"
#include "kit.h"
#include "settings.h"
#include "sheets.h"
#include "text.h"
#include "tools.h"
#include "values.h"

struct SDL_Window;

namespace main_ {
struct App;
}
namespace bars {
struct Trace;
}

namespace ui {

// ---- Canvas overlays and the pointer

// The overlays over the canvas image, in their fixed order (the blind cover last but one).
void paint_canvas_overlays(const main_::App& app, ImDrawList* dl);
// The previews of the gesture or tool in progress (selection, gradient, shape, the last
// shape's handles, the transform box and its perspective grid), first of the overlays.
void paint_tool_previews(const main_::App& app, ImDrawList* dl);
// The pointer shape over the canvas. The toolkit's own cursors lack some of these, so the
// window shows them itself (`show_pointer`).
enum class Pointer : std::uint8_t {
    Default,
    OpenHand,
    ClosedHand,
    Crosshair,
    Cell,
    Move,
    Alias,
    ResizeNwSe,
    ResizeNeSw,
    Text,
    ResizeNs,
    ResizeEw,
    NotAllowed,
    Hidden
};
// The pointer over the canvas area for a pointer at `at` (points) that is over the area.
Pointer canvas_pointer(const main_::App& app, ImVec2 at);
// The toolkit's cursor of this frame as a pointer shape.
Pointer pointer_of(ImGuiMouseCursor cursor);
// Shows the pointer shape in the window (the toolkit's backend leaves the cursor alone).
void show_pointer(Pointer pointer);
// ---- Keyboard shortcuts

// One key press of this frame with the modifiers held at that moment.
struct KeyPress {
    ImGuiKey key = ImGuiKey_None;
    bool ctrl = false, shift = false, alt = false;
    bool consumed = false;
};
// The frame's key presses; the shortcuts consume from this list, so a consumed press
// reaches nothing after them.
std::vector<KeyPress>& frame_presses();
// The layer the layer shortcuts work on.
struct ActiveLayer {
    std::uint32_t id = 0;
    bool clipping = false;
};
// Consumes Ctrl+Q, Alt+F4 (quit) and F11 (full screen).
struct GlobalKeys {
    bool quit = false, fullscreen = false;
};
GlobalKeys quit_and_fullscreen_keys(std::vector<KeyPress>& presses);
// The shortcut table: queues actions and changes window state of the App.
void shortcut_actions(std::vector<KeyPress>& presses, std::optional<ActiveLayer> layer, main_::App& app);
// The frame's keyboard step: the global keys, then the table unless a text field has the
// focus or a window that keeps the keys for itself is open.
void keyboard_step(main_::App& app);

// ---- New-drawing dialog

struct SizePreset {
    std::string_view name; // Dutch, translated where it is shown
    std::uint32_t width = 0, height = 0;
};
inline constexpr std::size_t SCREEN_PRESET = 0, OWN_SIZE_PRESET = 7;
// The eight presets; the screen size and the own size carry 0 × 0.
std::span<const SizePreset> size_presets();

struct NewDrawingDialog {
    std::string name;
    std::size_t preset = SCREEN_PRESET;
    std::uint32_t width = 0, height = 0; // 0 × 0 until the host fills them
};
using ScreenSize = std::pair<std::uint32_t, std::uint32_t>;
// ---- Screens: the open states of the windows above

struct HomeState;
// The home screen's state while it is open, held apart so that the gallery's header
// (ui_home.h) stays out of the files that only carry the App; it behaves as an optional.
class OpenHome {
  public:
    OpenHome();
    ~OpenHome();
    OpenHome(OpenHome&&) noexcept;
    OpenHome& operator=(OpenHome&&) noexcept;
    OpenHome& operator=(HomeState&& state);
    // A fresh state in place of any open one.
    HomeState& emplace();
    void reset();
    bool has_value() const { return state_ != nullptr; }
    explicit operator bool() const { return state_ != nullptr; }
    HomeState& operator*() { return *state_; }
    const HomeState& operator*() const { return *state_; }
    HomeState* operator->() { return state_.get(); }
    const HomeState* operator->() const { return state_.get(); }

  private:
    std::unique_ptr<HomeState> state_;
};

struct Screens {
    OpenHome home;
    std::optional<NewDrawingDialog> new_drawing;
    bool info_open = false;
    bool help_open = false;      // the shortcuts-and-controls window
    bool timelapse_open = false; // the time-lapse window
    bool language_dialog_open = false;
    bool language_dialog_shown = false; // opened by itself once this run
    bool language_choice_open = false;  // opened because no language was chosen yet
    // The level dialog's first-start prompt was shown (the dialog is the quick menu's).
    bool level_prompt_shown = false;
};
// Opens the home screen with a fresh state (a home screen already open stays as it is).
void open_home(Screens& screens);
// Opens the new-drawing dialog from preset 0 with an empty name and size 0 × 0.
void open_new_drawing(Screens& screens);

// What the hosts do with their contents' answers; the hosts call them after the content.
// New drawing: create queues the drawing (the name trimmed, a blank one replaced by the next
// free untitled name); cancel, the title-bar × and Escape close it.
void new_drawing_result(main_::App& app, bool create, bool cancel, bool still_open, bool escape);
// Upscale question: 0 keeps the picture's size, 1 enlarges it by the offered factor.
void upscale_result(main_::App& app, std::optional<int> choice);
// Quit prompt: button 1 quits without saving; any other button or the backdrop drops it.
void quit_result(main_::App& app, std::optional<std::size_t> button, bool backdrop);
// The largest side a new drawing may have: the GPU's capped at 16384, 4096 without an engine.
std::uint32_t largest_new_side(const main_::App& app);
// ---- Bars: top bar, status bar, tool panel and glossary, drawing aids, More menu, text tool

// The text tool while its window is open.
struct TextToolState {
    std::string text;
    text::TextSpec kept;    // the edited layer's settings, passed on unchanged
    std::uint32_t mode = 0; // 0 a new text, 1 the text layer `layer_id`
    std::uint32_t layer_id = 0;
    std::shared_ptr<const std::vector<text::FontEntry>> fonts;
    std::size_t font = 0;
    std::uint32_t alignment = 1; // 0 left, 1 centre, 2 right
    float size = 48.0f;          // pixels, 12..600 on the slider
    Rgb colour{0.0f, 0.0f, 0.0f};
    bool bold = false;
    bool focus_request = true; // one-shot: the text field takes the keyboard focus
};
// A new text on a canvas of that size in the drawing colour.
TextToolState new_text_tool(std::uint32_t canvas_width, std::uint32_t canvas_height, const Rgb& colour,
                            std::shared_ptr<const std::vector<text::FontEntry>> fonts);
// The text of an existing text layer.
TextToolState edit_text_tool(const text::TextSpec& spec, std::uint32_t layer_id,
                             std::shared_ptr<const std::vector<text::FontEntry>> fonts);
// What the window answers in one frame.
struct TextToolAnswers {
    bool place = false, cancel = false, load_font = false;
};
// One frame of the window's content.
void text_tool_window(TextToolState& state, const Rgb& drawing_colour, TextToolAnswers& answers);
// Whether the text may be placed: not blank.
bool text_placeable(std::string_view text);
// 0xFFRRGGBB, each channel clamped to 0..1, times 255, to the nearest whole number.
std::uint32_t opaque_argb(const Rgb& colour);
// The text as it is placed: trailing white space dropped, the colour of a new text taken now.
text::TextSpec text_to_place(const TextToolState& state, const Rgb& drawing_colour);

// The five settings of a drawing aid as its window edits them.
using AidSettings = tools::GuideSettings;
// The drawing's guide as settings; without one 6 segments, 100 px and all switches off.
AidSettings aid_settings(const std::optional<Guide>& guide);
enum class HandleRequest : std::uint8_t { None, On, Off };
// A click on a kind button: another kind becomes the working one, and the ruler and the
// ellipse ask for the handles; the chosen kind again does nothing.
void click_guide_kind(GuideKind& kind, HandleRequest& request, GuideKind clicked);
// The grid of the twelve kinds; choosing the ruler or the ellipse asks for the handles.
void guide_kind_grid(GuideKind& kind, HandleRequest& request);
// The window "Tekenhulp": the kinds and the controls of the chosen one.
void drawing_aid_panel(AidSettings& settings, bool handles_editing, HandleRequest& request);
// The label and the handle name of a kind, shown in Dutch in every language.
std::string_view guide_kind_label(GuideKind kind);
std::string_view guide_handle_name(GuideKind kind);
// What the window's host queues after the content ran.
struct AidOutcome {
    std::optional<AidSettings> set_guide;
    std::optional<bool> edit_guide;
};
AidOutcome aid_outcome(const AidSettings& before, const AidSettings& after, bool handles_editing,
                       HandleRequest request, bool closed);

// The tool grid's pick: the tool and, for the three drawing modes, the mode.
struct ToolPick {
    tools::Tool tool = tools::Tool::Draw;
    std::optional<DrawMode> mode;
    bool operator==(const ToolPick&) const = default;
};
// The nine buttons of the grid, row by row.
inline constexpr std::size_t TOOL_BUTTONS = 9;
struct ToolButton {
    std::string_view label, tooltip;
};
const std::array<ToolButton, TOOL_BUTTONS>& tool_buttons();
// Whether button `index` shows selected, and what a click on it picks (none for the text and
// drawing-aid buttons, which act at once).
bool tool_button_selected(const main_::App& app, std::size_t index);
std::optional<ToolPick> tool_button_pick(std::size_t index, tools::Tool current);
// Stores the pick's draw mode at once and queues the switch when the tool changes (always for
// Transform).
void apply_tool_pick(main_::App& app, const ToolPick& pick);
std::optional<ToolPick> tool_grid(main_::App& app, GuiContext& context);
void tool_panel(main_::App& app, GuiContext& context);
void brush_search(main_::App& app, GuiContext& context);
void brush_category_chips(main_::App& app, GuiContext& context);
inline constexpr int PREVIEWS_PER_FRAME = 3;
void brush_card(main_::App& app, GuiContext& context, const BrushParams& brush, int& budget, float width,
                bool searching);
// The preview stroke of a brush card, rendered while the frame's budget lasts and cached.
void brush_preview_step(main_::App& app, const BrushParams& brush, int& budget);
void word_list_window(main_::App& app, GuiContext& context);

// The top bar's and status bar's texts.
std::string document_label(const std::string& name, bool modified);
std::string document_hover(std::uint32_t width, std::uint32_t height,
                           const std::optional<std::filesystem::path>& folder);
std::string zoom_rotation_text(float zoom, float rotation);
void top_bar(main_::App& app, GuiContext& context);
void status_bar(main_::App& app, GuiContext& context);

// The More menu of the touch layout.
// n: 1 at the levels Basis and Spelen, 4 otherwise (`store::level`, -1 for none).
std::uint32_t more_level_count(int level);
// The positions of the navigation entries shown: n − k ≤ p < n.
std::pair<std::uint32_t, std::uint32_t> more_entry_range(std::uint32_t n, std::uint64_t overflow);
enum class MoreChoice : std::uint8_t { Extras, Select, Transform, Adjust, Language, Fullscreen, Quit };
void more_menu_choose(main_::App& app, MoreChoice choice);
// The body of the sheet "meer"; a trace notes each tile and row as it is drawn.
void more_menu(main_::App& app, GuiContext& context, bars::Trace* trace = nullptr);

// The frame's hosts of the windows above: the classic drawing-aid window "Tekenhulp", the text
// tool "Tekst" / "Tekst bewerken" and the glossary "Woordenlijst Engels".
void drawing_aid_host(main_::App& app, GuiContext& context);
void text_tool_host(main_::App& app, GuiContext& context);
void glossary_host(main_::App& app, GuiContext& context);

// The state of the bars and their windows, kept for the run.
struct BarsState {
    bool account_window_open = false;
    std::string brush_query;
    // Preview strokes by brush key; never pruned.
    std::map<std::string, ImTextureID> brush_previews;
    bool drawing_aid_open = false;
    std::string word_list_query;
    bool word_list_open = false;
    std::optional<TextToolState> text_tool;
    // How many optional navigation entries did not fit into the touch side bar this frame.
    std::uint64_t nav_overflow = 0;
    // Where the touch side bar's actions button and the tool bar's layers button stood in
    // this frame (panels and sheets open beside them).
    Rect actions_button, layers_button;
    // The bottoms of the navigation bar and the tool bar in this frame while they sit at a top
    // corner; the status box goes below them.
    std::optional<float> nav_bottom, tools_bottom;
    // The game's stop panel in this frame, which the status box passes below.
    std::optional<Rect> game_panel;
};

// ---- Where the canvas lies, for the widgets placed by it

namespace kit {
// The canvas rectangle of the last frame, or the screen's corner before there is one.
ImVec2 canvas_corner(const main_::App& app);
float canvas_right(const main_::App& app);
} // namespace kit

// ---- The frame

// The frame's own steps: the canvas region (its rectangle for the shell and the canvas view in
// it) and the language dialog of the first start.
void canvas_region(main_::App& app, GuiContext& context);
void language_window(main_::App& app, GuiContext& context);

// Draws the rows of the App's layer over the canvas that show in `layout`, in their order.
void draw_layer(main_::App& app, GuiContext& context, Layouts layout);

// The panels of the classic layout.
inline constexpr std::string_view TOP_PANEL = "bovenbalk";
inline constexpr std::string_view STATUS_PANEL = "statusbalk";
inline constexpr std::string_view GAME_PANEL = "spelbalk";
inline constexpr std::string_view TOOL_PANEL = "penselen";
inline constexpr std::string_view COLOUR_PANEL = "kleur_lagen";
inline constexpr float BAR_MIN_HEIGHT = 20.0f;
inline constexpr float TOOL_PANEL_WIDTH = 280.0f;
inline constexpr float COLOUR_PANEL_WIDTH = 300.0f;

// The game bar's panel: only in the classic layout while a game runs.
void game_bar_panel(main_::App& app, GuiContext& context);

// Builds the whole window for one frame inside the GUI pass.
void draw_frame(main_::App& app, GuiContext& context);

} // namespace ui
