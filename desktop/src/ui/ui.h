#pragma once
// The main window's user interface on the widget kit (kit.h): the level chooser, the side
// sheets, the UI settings file, the status message and recents, the language dialog, time
// texts, point lists, small shared functions, the keyboard shortcuts, the windows the frame
// hosts and the frame with its hosts. The gallery has a header of its own (ui_home.h).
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
#include "doc.h"
#include "docs.h"
#include "icons.h"
#include "imgui.h"
#include "kit.h"
#include "text.h"
#include "tools.h"

struct SDL_Window;

namespace main_ {
struct App;
}
namespace bars {
struct Trace;
}

namespace ui {

// ---- Side sheets of the touch layout

inline constexpr std::uint8_t NO_SHEET = 255;
enum Sheet : std::uint8_t {
    SHEET_ACTIONS = 0,
    SHEET_ADJUST = 1,
    SHEET_EXTRAS = 2,
    SHEET_SHARE = 3,
    SHEET_SETTINGS = 4,
    SHEET_COLOUR = 5,
    SHEET_BRUSHES = 6,
    SHEET_LAYERS = 7,
    SHEET_TEACHER = 8,
    SHEET_STICKERS = 9,
    SHEET_MORE = 10,
};
inline constexpr std::uint8_t SHEET_COUNT = 11;
std::string_view sheet_id(std::uint8_t sheet);

// The open sheet and what its shell keeps between frames.
struct SheetState {
    std::uint8_t open = NO_SHEET;
    Rect anchor;
    Rect last; // the sheet's rectangle in the last frame
    bool close_request = false;
    std::map<std::string, bool> large;
};
// What a sheet button does: opens the sheet at the anchor, or closes it when it is open.
void toggle_sheet(SheetState& state, std::uint8_t sheet, Rect anchor);

// Where a sheet goes and how tall it may be.
struct SheetPlacement {
    float width = 0.0f;
    ImVec2 pos{0, 0};          // the corner given by the pivot
    ImVec2 pivot{0, 0};        // 0 or 1 on each axis
    float height = 0.0f;       // the height limit H
    float inner_height = 0.0f; // brushes only: the height its tab lays out in
};
SheetPlacement place_sheet(std::uint8_t sheet, Rect anchor, Rect screen);
// Whether a sheet of this size counts as large on the screen.
bool sheet_is_large(float shown_height, float width, Rect screen);

// Draws the open sheet with `content` in its scrolling body; closes it afterwards when the
// close request was set. `keep_place`: the sheet stays where it was this frame.
void sheet_shell(SheetState& state, const std::function<void(const SheetPlacement&)>& content,
                 bool keep_place = false);

// ---- UI settings file

inline constexpr std::string_view SETTINGS_FILE = "desktop-instellingen.json";
// Where a settings file that is not JSON is kept instead of being overwritten.
inline constexpr std::string_view DAMAGED_SETTINGS_FILE = "desktop-instellingen-beschadigd.json";

using Rgb = std::array<float, 3>;

// The brush of one drawing mode.
struct BrushSlot {
    std::string key;
    float size = 1.0f;    // pixels, 1..2000
    float opacity = 1.0f; // 0.01..1
    bool operator==(const BrushSlot&) const = default;

    // Applies the fields of an object one by one; anything else leaves the slot as it is.
    static void from_json(const nlohmann::json& value, BrushSlot& slot);
    nlohmann::json to_json() const;
};

// Whether a brush key names a brush (a custom brush, else a built-in preset).
bool brush_exists(std::string_view key);
// The quick menu's slots as stored when the file has none.
std::vector<std::string> default_quick_slots();

// The stored part of the App's tool state: "desktop-instellingen.json" in the drawings
// folder, read once when the App is built and written whole.
struct UiSettings {
    bool ai_voice = false;
    BrushSlot brush;
    bool classic_ui = false;
    Rgb colour{0.118f, 0.110f, 0.102f};
    bool dark_ui = false;
    BrushSlot eraser;
    bool fill_all_layers = true;
    std::uint32_t fill_gap = 0;
    float fill_tolerance = 0.12f;
    bool finger_draw = true;
    bool finger_draw_set = false;
    bool finger_speed = false;
    bool fullscreen_chosen = false;
    bool inside_lines = false;
    std::uint32_t nav_corner = 0;
    std::array<float, 2> nav_shift{0.0f, 0.0f};
    std::string online_name;
    bool outline = true;
    std::string pen_button = "erase";
    std::vector<std::string> pinned_brushes;
    std::uint32_t predictive = 0;
    std::uint32_t predictive_last = 4;
    float pressure_gamma = 1.0f;
    bool quick_button = false;
    std::vector<std::string> quick_slots = default_quick_slots();
    std::vector<Rgb> recent;
    std::vector<std::string> recent_brushes;
    bool repeat_offer = true;
    std::uint32_t select_shape = 0;
    bool shape_assist = true;
    std::uint32_t shape_hold = 1;
    bool sidebar_right = false;
    std::optional<float> sidebar_y;
    BrushSlot smudge;
    std::uint32_t steady_hand = 0;
    std::map<std::string, float> streamline;
    std::uint32_t teacher_tempo = 0;
    std::string teacher_voice = "man";
    bool timelapse = true;
    std::uint32_t tools_corner = 1;
    std::array<float, 2> tools_shift{0.0f, 0.0f};
    std::uint32_t transform_interp = 0;
    bool transform_magnet = false;
    // The palette keys as they were read, written back unchanged.
    nlohmann::json palette_keys = nlohmann::json::object();

    // Not stored: the brush list's category, taken from the brush mode's slot on load.
    std::string brush_category;

    // The defaults of every field, brush slots from the built-in presets.
    static UiSettings defaults();
    // "desktop-instellingen.json" of the folder, key by key; whatever is missing or not
    // accepted keeps its default. A file that is not JSON is moved aside.
    static UiSettings load(const std::filesystem::path& folder);
    // The fields from a parsed file (a top level that is no object counts as empty).
    static UiSettings from_json(const nlohmann::json& file);
    nlohmann::json to_json() const;
    // One compact line of JSON with the keys of every object in byte order.
    std::string to_bytes() const;
    // Replaces the file in the folder; the error is the system's text.
    std::expected<void, std::string> save(const std::filesystem::path& folder) const;
};

// The colour arrays of the file: each element that is an array whose first three elements
// are numbers, at most `limit`.
std::vector<Rgb> read_color_list(const nlohmann::json& array, std::size_t limit);
// Colours in the form the file stores them: an array of [r, g, b] arrays.
nlohmann::json color_list_json(std::span<const Rgb> colours);

// ---- Status message, recent colours and brushes

// The status message that any part of the program can show for a few seconds.
struct StatusMessage {
    std::string text;
    std::chrono::steady_clock::time_point at;
};
inline constexpr std::chrono::seconds STATUS_SHOWN_FOR{5};
// The message in the current language (a text without a translation stays as it is).
StatusMessage status_message(std::string_view text, std::chrono::steady_clock::time_point now);
// The text while the message is younger than five seconds.
std::optional<std::string> active_status(const std::optional<StatusMessage>& message,
                                         std::chrono::steady_clock::time_point now);

inline constexpr std::size_t RECENT_COLOURS = 10;
inline constexpr std::size_t RECENT_BRUSHES = 12;
inline constexpr std::size_t PINNED_BRUSHES = 8;
// Puts the colour first; entries within 0.004 on every channel go, at most ten stay.
void push_recent_color(std::vector<Rgb>& recent, const Rgb& colour);
// The first recent colour that differs from `colour` by more than 0.004 in some channel.
std::optional<Rgb> previous_colour(const std::vector<Rgb>& recent, const Rgb& colour);

// Which slot the Draw tool paints with.
enum class DrawMode : std::uint8_t { Brush = 0, Smudge = 1, Eraser = 2 };
BrushSlot& slot_for(UiSettings& settings, DrawMode mode);
// Makes a brush the current one of the mode: first in the recent brushes; the brush mode's
// slot takes its default size and opacity, the other two keep theirs.
void use_brush(UiSettings& settings, DrawMode mode, const BrushParams& brush);

// ---- Time texts and screen size

// The age of a time stamp (ms since 1970, UTC) as a short text: "zojuist", "%1$s min
// geleden" … "gisteren", "%1$s dagen geleden".
std::string time_ago(std::uint64_t stamp_ms);
// The same against a given now (ms since 1970).
std::string time_ago(std::uint64_t stamp_ms, std::uint64_t now_ms);
// "7-3-2025 (age)": the UTC calendar date and the age.
std::string date_label(std::uint64_t stamp_ms);
struct CivilDate {
    std::int64_t year = 1970;
    unsigned month = 1, day = 1;
    bool operator==(const CivilDate&) const = default;
};
CivilDate civil_date(std::int64_t days_since_1970);

// The size of the window's monitor (2560 × 1600 when it reports less than 800 × 600), each
// side capped at `limit`.
std::pair<std::uint32_t, std::uint32_t> screen_size_capped(SDL_Window* window, std::uint32_t limit);
std::pair<std::uint32_t, std::uint32_t> screen_size_capped(std::uint32_t monitor_width,
                                                           std::uint32_t monitor_height, std::uint32_t limit);

// ---- Point list conversions

// View pixels to GUI points: origin + p / scale.
struct ScreenMapping {
    float origin_x = 0.0f, origin_y = 0.0f;
    float scale = 1.0f;
};
struct CanvasView {
    float zoom = 1.0f;
    float rotation = 0.0f;
    float pan_x = 0.0f, pan_y = 0.0f;
    bool mirrored = false;
};
using Point = std::array<float, 2>;
// The canvas view's own transform from canvas pixels to GUI points, the one every overlay on the
// canvas uses: mirror, rotate, zoom and pan in physical pixels, then from the canvas area's
// top-left corner in points.
struct CanvasToScreen {
    float zoom = 1.0f;
    float rotation = 0.0f;
    float pan_x = 0.0f, pan_y = 0.0f;
    bool mirrored = false;
    float origin_x = 0.0f, origin_y = 0.0f; // the canvas area's top-left corner, points
    float pixels_per_point = 1.0f;
    ImVec2 point(float x, float y) const;
    // A length in canvas pixels as points on the screen.
    float length(float canvas_pixels) const;
};
// The transform of the open drawing's view in the canvas area of this frame (the identity view
// without an engine).
CanvasToScreen canvas_to_screen(const main_::App& app);
// The overlays over the canvas image, in their fixed order (the blind cover last but one).
void paint_canvas_overlays(const main_::App& app, ImDrawList* dl);
// The previews of the gesture or tool in progress (selection, gradient, shape, the last
// shape's handles, the transform box and its perspective grid), first of the overlays.
void paint_tool_previews(const main_::App& app, ImDrawList* dl);
// A polyline in dashes of `dash` points with gaps of `gap`, the pattern running on over the
// corners.
void dashed_polyline(ImDrawList* dl, std::span<const ImVec2> points, ImU32 colour, float width, float dash,
                     float gap);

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
// Row `row` of the 4 × 4 grid (32 numbers, row by row), columns a..b.
std::vector<Point> map_points_to_rect(const ScreenMapping& m, std::span<const float, 32> grid,
                                      std::size_t row, std::size_t a, std::size_t b);
// Column `column` of the grid, rows a..b.
std::vector<Point> map_points_to_rect2(const ScreenMapping& m, std::span<const float, 32> grid,
                                       std::size_t column, std::size_t a, std::size_t b);
// Points a..b of four.
std::vector<Point> map_quad_to_rect(const ScreenMapping& m, std::span<const float, 8> quad, std::size_t a,
                                    std::size_t b);
// The first two numbers of every complete chunk of n (n ≥ 2).
std::vector<Point> map_chunks_to_rect(const ScreenMapping& m, std::span<const float> list, std::size_t n);
// Canvas coordinates through the canvas view, then mapped.
std::vector<Point> canvas_points_to_screen(const ScreenMapping& m, const CanvasView& view,
                                           std::span<const float> list, std::size_t n);

// ---- Small shared functions

// The search key: white space trimmed at both ends, then lower case (Unicode both).
std::string search_key(std::string_view query);

// Upper case, only A–Z without I and O, at most four.
std::string clean_room_code(std::string_view typed);
// Whether the file name's extension is one of `extensions` (ASCII letters in any case).
bool has_extension(const std::filesystem::path& path, std::span<const std::string_view> extensions);
// A JSON text "#RRGGBB" (any number of leading "#") as 0xRRGGBB.
std::optional<std::uint32_t> parse_hex_color(const nlohmann::json& value);
float luma(const std::array<float, 3>& rgb);
// Sorts colours by luma, keeping the order of equals.
void sort_by_luma(std::vector<std::array<float, 3>>& colours);
// The brush search: with an empty search (after trimming) the preset's category must be the
// selected one; else the lower-cased search must be in its name, its category or its key.
bool brush_search_match(std::string_view search, std::string_view category, const BrushParams& preset);
// A jury result: (number from the key, score, text).
struct JuryEntry {
    std::int64_t number = 0;
    std::int64_t score = 0;
    std::string text;
    bool operator==(const JuryEntry&) const = default;
};
std::optional<JuryEntry> jury_entry(std::string_view key, const nlohmann::json& value);
bool layer_in_list(std::span<const std::uint32_t> ids, std::uint32_t layer);
bool together_layer_filter(std::span<const std::uint32_t> excluded, bool single_layer,
                           std::uint32_t own_layer, std::uint32_t layer);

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
};

// ---- Where the canvas lies, for the widgets placed by it

namespace kit {
// The canvas rectangle of the last frame, or the screen's corner before there is one.
ImVec2 canvas_corner(const main_::App& app);
float canvas_right(const main_::App& app);
} // namespace kit

// ---- The frame

// The steps of the frame that other modules fill, in the order the frame calls them.
enum class Host : std::uint8_t {
    TopBar,
    UpdateNotice,
    StatusBar,
    GameBar,
    ToolPanel,
    ColourLayerPanel,
    CanvasRegion,
    FloatingBars,
    ShapeOffer,
    RepeatOffer,
    NewDrawing,
    HomeScreen,
    Help,
    UpscalePrompt,
    ErrorDialog,
    DrawingAid,
    TextTool,
    LayerStyle,
    Paper,
    DrawingInfo,
    Glossary,
    TimelapsePlayer,
    TimelapseDialog,
    Reference,
    Animation,
    TogetherWindow,
    TogetherPill,
    ZoomPill,
    SyncDialogs,
    LanguageDialog,
    QuitPrompt,
    DemoOverlays,
};
inline constexpr std::size_t HOST_COUNT = static_cast<std::size_t>(Host::DemoOverlays) + 1;
std::string_view host_name(Host host);

// One step's content; an empty slot is a host that is not built yet and shows nothing.
using HostFn = std::function<void(main_::App&, GuiContext&)>;
struct FrameHosts {
    std::array<HostFn, HOST_COUNT> slots;
    HostFn& operator[](Host h) { return slots[static_cast<std::size_t>(h)]; }
    const HostFn& operator[](Host h) const { return slots[static_cast<std::size_t>(h)]; }
};
// The hosts built so far.
FrameHosts default_hosts();
// Fills the slots of the new-drawing window, the home screen, help, the upscale question, the
// error dialog, the drawing's information and the quit prompt.
void screen_hosts(FrameHosts& hosts);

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
// Whether the classic layout shows its two side panels.
bool side_panels_shown(const main_::App& app);

// Builds the whole window for one frame inside the GUI pass.
void draw_frame(main_::App& app, GuiContext& context);

} // namespace ui
