#pragma once
// The main window's user interface: the GUI context with its repaint handle, the theme and
// the shared widgets, the toolkit adapter (panels, areas, layers), the dialog frame, the side
// sheets, the UI settings file, the status message and recents, time texts, point lists,
// small shared functions, the keyboard shortcuts and the frame with its hosts.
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
#include "text.h"
#include "tools.h"

struct SDL_Window;

namespace main_ {
struct App;
}
namespace bars {
struct Trace;
}
namespace export_ {
struct TimelapsePlayer;
struct TimelapseDialogAnswers;
} // namespace export_

namespace ui {

// ---- GUI context

// How background work asks the window for a new frame. Copies share one state; every
// member is safe to call from any thread.
class Repaint {
  public:
    using Clock = std::chrono::steady_clock;
    Repaint();
    // A frame as soon as possible: wakes the event loop through the installed waker.
    void request() const;
    // A frame no later than `delay` from now; the frame turns it into its repaint deadline.
    void request_after(Clock::duration delay) const;
    // What wakes the event loop (the event-loop proxy); none before the window exists.
    void set_waker(std::function<void()> waker) const;
    // Takes what was asked since the last call: the earliest instant a frame is wanted.
    std::optional<Clock::time_point> take_request(Clock::time_point now) const;
    // How many immediate requests were made (for tests).
    std::uint64_t requests() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// The GUI toolkit's context as the program holds it; background threads get the repaint
// handle only.
struct FontJob;
struct GuiContext {
    ImGuiContext* imgui = nullptr;
    Repaint repaint;
    // The whole font atlas being built in the background while a first one serves.
    std::shared_ptr<FontJob> font_job;
    // The first atlas, built while the window opens; the first frame waits for it.
    std::shared_ptr<FontJob> first_font_job;
};

// Makes a GUI context with the toolkit's defaults (no settings file of its own).
GuiContext create_context();
void destroy_context(GuiContext& context);

// Makes a GUI context current for a scope; the one current before comes back after it (when
// there was one).
struct CurrentGui {
    ImGuiContext* previous;
    explicit CurrentGui(ImGuiContext* c) : previous(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(c);
    }
    ~CurrentGui() {
        if (previous) ImGui::SetCurrentContext(previous);
    }
    CurrentGui(const CurrentGui&) = delete;
    CurrentGui& operator=(const CurrentGui&) = delete;
};

// The font families.
enum class Family { Proportional, Monospace, Medium, Serif };

// ---- Theme flag and colour roles

// The process-wide dark-theme flag that every widget reads when it draws.
bool is_dark();
void set_dark(bool on);

// A colour as the toolkit's style describes it: premultiplied 8-bit RGBA.
struct Premul {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Premul&) const = default;
};
// Straight RGBA from a colour given premultiplied.
ImU32 from_premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
ImU32 straight(Premul c);
// An opaque #RRGGBB.
Premul opaque(std::uint32_t rgb);

// The colour roles of the current theme.
Premul text_color();
Premul grey_color();
Premul hint_color();
Premul accent_color();
Premul on_accent_color();
Premul background_color();
Premul panel_color();
Premul raised_color();
Premul strong_hover_color();
Premul hover_wash();
Premul selection_wash();
Premul dimmed_grey();
// The background colour at alpha `a`, premultiplied.
Premul background_alpha(std::uint8_t a);
// The text colour as three numbers in 0..1, for drawing outside the toolkit.
std::array<float, 3> text_rgb();

// ---- Toolkit adapter: panels, areas, layers and points
//
// The frame is built from docked panels (classic layout), a central region and areas
// anchored at a point. Areas lie on layers, lowest first; panels lie below all of them.
// Sizes are the toolkit's units, which are points at the window's UI scale.

enum class Layer : std::uint8_t { Panel, Middle, Foreground, Tooltip };
enum class Side : std::uint8_t { Top, Bottom, Left, Right };

struct Rect {
    ImVec2 min{0, 0}, max{0, 0};
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    ImVec2 centre() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
    bool contains(ImVec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
    bool empty() const { return !(max.x > min.x && max.y > min.y); }
    // Spelled out: ImVec2 has no comparison unless the toolkit's math operators came first.
    bool operator==(const Rect& o) const {
        return min.x == o.min.x && min.y == o.min.y && max.x == o.max.x && max.y == o.max.y;
    }
};

// How an area's card is framed.
struct Shadow {
    ImVec2 offset{0, 0};
    float blur = 0.0f;
    std::uint8_t alpha = 0; // black at this alpha; 0 draws none
};
struct FrameStyle {
    Premul fill;
    float rounding = 0.0f;
    float margin_side = 0.0f; // left and right alike
    float margin_top = 0.0f, margin_bottom = 0.0f;
    float outline = 0.0f; // width; 0 draws none
    Premul outline_color;
    Shadow shadow;
};

// Starts the layout of a frame: the whole window is free for panels.
void begin_layout();
// The screen rectangle (the whole window).
Rect screen_rect();
// What the panels have left so far.
Rect free_rect();

// A docked panel with the toolkit id `id`: top and bottom panels take the free width and at
// least `size` of height (more when their content needs it); left and right panels are
// exactly `size` wide and take the free height. Content goes between begin and end.
void begin_panel(std::string_view id, Side side, float size);
void end_panel();
// The region that the panels left, without a frame of its own (the canvas shows through).
Rect begin_central(std::string_view id);
void end_central();

// An area on a layer, fixed with its pivot (0..1 of its size) at `pos`, never movable.
// `max_height` bounds its content; 0 leaves it free.
struct Area {
    std::string id;
    Layer layer = Layer::Middle;
    ImVec2 pos{0, 0};
    ImVec2 pivot{0, 0};
    bool place = true;  // false: keep the place of the last frame
    float width = 0.0f; // content width; 0 from the content
    float max_height = 0.0f;
    std::optional<FrameStyle> frame; // none: no fill, no margin
};
void begin_area(const Area& area);
// An area over the whole rectangle, in front of everything else.
Area covering_area(std::string id, const Rect& r);
// The rectangle the area took on screen.
Rect end_area();
// Two-part ids of the areas: ("dialoog", id) and the like.
std::string id_pair(std::string_view a, std::string_view b);

// Puts the current toolkit window (one that is no area) on a layer, and marks it as
// covering the canvas.
void register_window(Layer layer);
// Puts the areas of this frame in their layers' order; the last step of a frame.
void finish_layers();
// Whether the pointer is over an area of the foreground layer or above (a sheet, a dialog,
// a popup, a tooltip).
bool pointer_over_foreground();
// Whether this frame's input holds a press of Escape; the press stays for others to see.
bool escape_pressed();
// The same for Enter (either Enter key).
bool enter_pressed();
// The screen rectangles of everything this frame put over the canvas.
const std::vector<Rect>& covered_areas();

// ---- Demo anchors

// Where widgets given a demo-anchor id register their rectangles while a demo is recorded;
// none outside a recording.
using AnchorSink = std::function<void(std::string_view id, Rect rect)>;
void set_anchor_sink(AnchorSink sink);
// Whether a demo is being recorded (an anchor sink is installed).
bool demo_recording();
void demo_anchor(std::string_view id, Rect rect);
// While anchors are recorded, the item that marks this id scrolls itself into view.
void set_scroll_target(std::optional<std::string> id);

// ---- Shared widgets

// What a widget reports of this frame's interaction.
struct Response {
    Rect rect;
    bool hovered = false;
    bool clicked = false;  // primary button released on it
    bool pressed = false;  // held down on it now
    bool dragged = false;  // held and moving
    bool released = false; // a drag ended this frame
};

// Font descriptions of the families.
struct FontSpec {
    Family family = Family::Proportional;
    float size = 14.0f;
};
FontSpec medium_font(float size);
FontSpec serif_font(float size);
ImVec2 text_size(FontSpec font, std::string_view text, float wrap = 0.0f);

void heading(std::string_view text);
void hint_text(std::string_view text);
void section_caption(std::string_view text);
void small_text(std::string_view text);
// A card that cannot be chosen is drawn at 40 % and answers to nothing.
Response choice_card(std::string_view title, std::string_view subtitle, bool selected, bool clickable = true);
Response pill_button(std::string_view text, bool selected, bool primary, bool clickable, bool emphasised);
Response square_button(icons::Icon icon, bool selected, bool clickable, float side,
                       std::string_view hover_text);
bool switch_(bool& on);
// A turning arc of `size` points at the cursor in the accent colour, drawn for the current time.
void spinner(float size);
// One of the program's icons in the rectangle, tinted (straight colour).
void paint_icon(icons::Icon icon, Rect rect, ImU32 colour);
bool toggle_row(std::string_view title, std::string_view description, bool& on, float row_width);
struct SliderResult {
    bool changed = false, finished = false;
};
SliderResult slider(float& value, float minimum, float maximum, float width);
void bar_label(std::string_view text, float font_size);
bool menu_row(std::string_view text);
void menu_entry(std::string_view text);

// A tool option's value as a label text.
struct OptionValue {
    std::string label; // Dutch, used as it is
    std::string unit;
    std::uint32_t index = 0;
    std::uint8_t kind = 0; // 0 whole number, 1 percent, 2 two decimals, 3 label only
};
std::string value_label(const OptionValue& option, float value);
// The value texts of the toolkit's sliders.
enum class ValueFormat : std::uint8_t { OneDecimal, Percent, Pixels, TwoDecimals };
std::string format_value(ValueFormat format, double value);

// The hover and disabled looks of the widgets, on premultiplied colours.
Premul card_hover(Premul c, bool dark);
Premul pill_hover(Premul c);
Premul pill_disabled(Premul c);

// ---- Dialog frame

// The outer width of a dialog: min(screen width − 32, maximum); its content is 48 narrower.
float dialog_width(float screen_width, float maximum);
// The dimmed backdrop of dialog `id`; true when it was clicked this frame.
bool dialog_backdrop(std::string_view id);
// The dialog card, centred on the screen; the content is exactly `dialog_width − 48` wide.
void begin_dialog(std::string_view id, float maximum_width);
Rect end_dialog();
// The text buttons of a dialog, right-aligned in label order; the index clicked this frame.
// `ids` are demo anchors, parallel to `labels` (a shorter list leaves the rest without).
std::optional<std::size_t> dialog_buttons(std::span<const std::string_view> labels,
                                          std::span<const std::string_view> ids = {});

// ---- Level chooser

// What the level dialog's body reports: a card clicked, or its one button.
struct LevelChoice {
    std::optional<int> level;
    std::optional<std::size_t> button; // "Later kiezen" at the first start, else "Annuleren"
};
// A level card's title, translated, with "  ✔" for the current level (-1: none).
std::string level_card_title(int level, int current);
LevelChoice level_chooser_ui(float available_width, bool first_start, int current);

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

// ---- Fonts and theme

// Font data under names and the families as ordered lists of those names: a glyph missing
// in one font comes from the next.
struct FontDefinitions {
    std::map<std::string, std::vector<std::span<const unsigned char>>> data;
    std::map<Family, std::vector<std::string>> families;
};

// The toolkit's own fonts as the program ships them: "Ubuntu-Light", the colour emoji
// "twemoji" and the monospace "Hack".
FontDefinitions default_fonts();
// Registers one built-in font under a name; a font of the same name is replaced.
void add_font(FontDefinitions& defs, const std::string& name, std::span<const unsigned char> bytes);
// The program's fonts in their families.
FontDefinitions program_fonts();
// Installs the fonts and the style of the current theme (`is_dark`) into the context.
void install_fonts(GuiContext& context);
// The same for a window that should show its first frame soon: an atlas of what a first frame
// shows (the Latin, Greek and Cyrillic letters and the common punctuation), built on a thread
// while the window and the canvas are made, and the whole one built on a thread of its own.
// `adopt_fonts` puts each in place, the first before any frame uses a font, and the context
// repaints once the whole one is done.
void install_fonts_in_background(GuiContext& context);
// Before a frame: the first atlas (waited for) and, once built, the background atlas in place
// of it. True when the atlas changed; the renderer then uploads it again.
bool adopt_fonts(GuiContext& context);

// The font of a family at the size nearest to `size` points among those built, and the
// size it was built at.
std::pair<ImFont*, float> font(Family family, float size);
// Text at any size in a family, laid out as one item of the current window.
void label(Family family, float size, ImU32 colour, std::string_view text);

// ---- Language dialog

struct LanguageDialogState {
    bool choice_open = false;           // first start: no language chosen yet
    std::string stored;                 // the stored "app_language" preference
    std::string current;                // the language in force
    std::optional<std::string> clicked; // a code, "" for automatic
};

// Whether a language's row is shown selected: the language in force while the choice is
// open, else the stored preference.
bool language_row_selected(const LanguageDialogState& state, std::string_view code);
// The automatic choice's line, with "  ✔" when automatic is the stored choice.
std::string automatic_choice_text(const LanguageDialogState& state);
// The body of the dialog "taal": title, the four languages and the automatic choice.
void language_dialog(LanguageDialogState& state);
// The four language rows.
void language_option(LanguageDialogState& state);
// The flag of nl, de, fr or (any other code) the English one, in the rectangle.
void paint_language_flag(ImDrawList* painter, std::string_view code, ImVec2 min, ImVec2 max);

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

// ---- Home screen and gallery

// The order of the gallery's cards.
enum class HomeSort : std::uint8_t { Edited = 0, Name = 1, Size = 2 };
// The sort button's tooltip: "⇅ Bewerkt", "⇅ Naam", "⇅ Formaat".
std::string_view sort_label(HomeSort sort);
// Bewerkt → Naam → Formaat → Bewerkt.
HomeSort next_sort(HomeSort sort);

// A drawing's thumbnail as the gallery draws it.
struct Thumbnail {
    std::uint32_t texture = 0; // the GUI texture; 0 where no GL context was current
    std::uint32_t width = 0, height = 0;
};

// The thumbnails of the drawings shown: each folder's "thumb.png" is decoded once on a worker
// thread of the cache's own, so no frame waits on the disk, and uploaded by the frame that
// finds it decoded. Empty and cheap until the first look-up.
class ThumbnailCache {
  public:
    enum class State : std::uint8_t { Loading, Missing, Ready };
    struct Lookup {
        State state = State::Loading;
        const Thumbnail* thumb = nullptr; // while Ready
    };
    ThumbnailCache();
    ~ThumbnailCache();
    ThumbnailCache(ThumbnailCache&&) noexcept;
    ThumbnailCache& operator=(ThumbnailCache&&) noexcept;

    // Uploads up to `most` decoded thumbnails; asks `repaint` for a frame when the worker
    // finishes one. Once per frame, before the look-ups.
    void poll(const Repaint& repaint, std::size_t most = 6);
    // The folder's thumbnail; the first look-up asks the worker for it.
    Lookup find(const std::filesystem::path& folder);
    // Forgets every entry and releases the textures; reads under way are dropped.
    void clear();
    // Waits until the worker has nothing left to read (tests and benchmarks).
    void wait_idle();
    // How many folders were tried (each at most once while the cache lives).
    std::size_t entries() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Deletes the thumbnail textures released in the last frame; at the start of a frame.
void release_retired_thumbnails();

// The state of the open home screen ("Openen" in the classic layout).
struct HomeState {
    std::vector<docs::DocEntry> entries; // newest first; empty = not read yet
    std::string query;
    std::optional<std::filesystem::path> menu_for; // the card whose menu is open
    ThumbnailCache thumbs;
    bool menu_open = false; // the folder menu under "⋯"
    HomeSort sort = HomeSort::Edited;
};

// What the home screen answers for one frame.
struct HomeAnswers {
    std::optional<std::filesystem::path> open;
    std::optional<std::filesystem::path> duplicate;
    std::optional<std::string> command;
    bool close = false;
};

// The search key: white space trimmed at both ends, then lower case (Unicode both).
std::string search_key(std::string_view query);
// Copies of the entries whose lower-cased name contains the key, in their order.
std::vector<docs::DocEntry> matching_drawings(std::span<const docs::DocEntry> entries, std::string_view key);
// A stable sort by the gallery's order.
void sort_drawings(std::vector<docs::DocEntry>& entries, HomeSort sort);
// 3 below 960 points of screen width, 4 from 960, 5 from 1200.
std::size_t gallery_columns(float screen_width);
// The width of one card in a row of `columns` with 16 points between them.
float gallery_card_width(float available, std::size_t columns);
// The size and age line of a card: "✏️ " + age + "  ·  " + width + " × " + height.
std::string card_detail(const docs::DocEntry& entry, std::uint64_t now_ms);
// Whether two folder paths name the same folder, component by component.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

// The full-window gallery of the touch layout for one frame.
void home_screen(Rect screen, bool drawing_open, HomeState& home, bool fullscreen,
                 const std::optional<std::filesystem::path>& current, HomeAnswers& answers);

// What the "Openen" window answers for one frame.
struct OpenWindowAnswers {
    std::optional<std::filesystem::path> open;
    bool choose_folder = false, show_folder = false, together = false;
};
// The classic layout's "Openen" window content.
void open_drawing_window(const std::filesystem::path& root, HomeState& home,
                         const std::optional<std::filesystem::path>& current, OpenWindowAnswers& answers);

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
// The size a chosen preset gives: the screen's, the table's, or (own size) the one set.
void choose_preset(NewDrawingDialog& dialog, std::size_t preset, ScreenSize screen);
// Each side into 16 up to the largest allowed side.
void clamp_new_size(NewDrawingDialog& dialog, std::uint32_t largest);
// The dialog's content for one frame.
void new_drawing_dialog(NewDrawingDialog& dialog, ScreenSize screen, std::uint32_t largest, bool& create,
                        bool& cancel);

// ---- Small windows

// The help table: 32 rows of a control and what it does (Dutch).
struct HelpRow {
    std::string_view control, effect;
};
std::span<const HelpRow> help_rows();
void help_window(const std::filesystem::path& root);
// "✨ Scherp opschalen" answers 1, "Zo laten" 0.
void upscale_prompt(std::optional<int>& choice);
void error_dialog(std::string_view text, bool& ok);
// The rows of the drawing information, labels and values in Dutch (values untranslated).
std::vector<std::pair<std::string, std::string>>
drawing_info_rows(const DocMeta& meta, const std::optional<std::filesystem::path>& folder);
void drawing_info_window(const DocMeta& meta, const std::optional<std::filesystem::path>& folder);
// The quit question after a failed save: 0 "Annuleren", 1 "Toch afsluiten".
std::optional<std::size_t> quit_prompt(float width, std::string_view error);

// ---- Screens: the open states of the windows above

struct Screens {
    std::optional<HomeState> home;
    std::optional<NewDrawingDialog> new_drawing;
    bool info_open = false;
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
// Home screen (touch layout).
void home_result(main_::App& app, const HomeAnswers& answers, bool escape);
// "Openen" window (classic layout).
void open_window_result(main_::App& app, const OpenWindowAnswers& answers, bool still_open, bool escape);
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

// ---- Small toolkit helpers

// The text input's resize callback for a std::string passed as its user data.
int grow_string(ImGuiInputTextCallbackData* data);
// Whether GUI textures can be made and drawn now: a window's GL context is current, or an
// off-screen run has said that its own one is.
bool gl_current();
void set_offscreen_gl(bool on);
// A new GUI texture with the RGBA pixels (rows top to bottom, no padding), linear filtering,
// edges clamped; 0 for an empty picture or without a current OpenGL context (tests).
std::uint32_t new_rgba_texture(std::uint32_t width, std::uint32_t height, const void* rgba);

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

// ---- The time-lapse dialog and player

// Fills the slots of the time-lapse player and dialog.
void timelapse_hosts(FrameHosts& hosts);
// The full-window view "time-lapse-speler": the frame as large as fits above the control
// strip; a click on it plays or pauses. True when the player is to close.
bool timelapse_screen(Rect screen, export_::TimelapsePlayer& player,
                      std::chrono::steady_clock::time_point now);
// The control strip: the position slider and the button row. True on "Sluiten".
bool timelapse_player_controls(export_::TimelapsePlayer& player, float width,
                               std::chrono::steady_clock::time_point now);
// Play or pause, "⏮ Begin", the speed and the time label, "Sluiten" (sets `close`).
void timelapse_player_buttons(export_::TimelapsePlayer& player, bool& close,
                              std::chrono::steady_clock::time_point now);
// The player's clock and frame reading for this frame: closed on an empty list, the finished
// read taken as the new picture, the next read started.
void timelapse_player_step(main_::App& app);
// What the dialog's answers do, after the window: close, play, wipe, the film's save dialog
// and thread, and the result message.
void timelapse_dialog_result(main_::App& app, const export_::TimelapseDialogAnswers& answers, bool confirming,
                             bool backdrop);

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
