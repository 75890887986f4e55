#pragma once
// The widget kit: the program's one adapter to the GUI toolkit. The GUI context with its
// repaint handle, the theme and its colour roles, the docked panels, areas and layers a frame
// is built from, the shared widgets, the dialog frame and the fonts; below them, in `ui::kit`,
// the widgets' interaction sensing, text preparation, icon painting and what the program reads
// of the toolkit's inner state. Only the kit's own sources look into the toolkit's internals.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "icons.h"
#include "imgui.h"
#include "repaint.h"

namespace ui {

// ---- GUI context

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
    // The whole atlas is in place and the start's scratch memory not yet given back.
    bool start_scratch_held = false;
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
// The outline of a framed text field.
Premul field_outline_color();
// The background colour at alpha `a`, premultiplied.
Premul background_alpha(std::uint8_t a);
// The text colour as three numbers in 0..1, for drawing outside the toolkit.
std::array<float, 3> text_rgb();

// ---- Toolkit adapter: panels, areas, layers and points
//
// The frame is built from docked panels (classic layout), a central region and areas
// anchored at a point. Areas lie on layers, lowest first; panels lie below all of them.
// Sizes are the toolkit's units, which are points at the window's UI scale.

// Notice: a question the user must answer or a message to read, over everything else (the
// dialog cards of the Tooltip layer too), whichever window drew it first.
enum class Layer : std::uint8_t { Panel, Middle, Foreground, Tooltip, Notice };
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
    bool whole_height = false;       // as high as `max_height`, whatever the content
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
// Whether the keys belong to the interface rather than to the canvas behind it: a control holds
// the keyboard, a modal popup is open, a dialog card is shown (whether one of its fields has
// the focus or not), or a window over the canvas that takes text has the focus.
bool keys_taken_by_window();
// Gives the next item the keyboard focus, unless another control holds the mouse or the keyboard
// now: a text field that keeps the focus every frame would otherwise take the press of a
// button beside it away from the button before it is let go.
void keep_keyboard_focus_here();
// Whether this frame's input holds a press of Escape; the press stays for others to see.
bool escape_pressed();
// Closes the open menus and popups, a modal one and those over it excepted, when Escape was
// pressed in this frame and no field takes text: true when it closed any. That Escape is theirs.
bool close_popups_on_escape();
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
// Where a run learns the value range of a slider it drags (the touch brush bar's size), by the
// slider's anchor id; none outside a recording.
using RangeSink = std::function<void(std::string_view id, float minimum, float maximum)>;
void set_range_sink(RangeSink sink);
void demo_range(std::string_view id, float minimum, float maximum);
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
// The width `pill_button` gives that text (translated as the button translates it).
float pill_width(std::string_view text, bool selected, bool primary, bool emphasised);
// Between two items of a row: the next one, `next_width` wide, goes on the same line when it
// still fits the window's content width, else it starts the next line.
void same_line_or_wrap(float next_width);
// The width the toolkit's own button gives that label, as shown.
float button_width(std::string_view shown);
// The hover text of the last item, framed and padded as everywhere, also inside an area
// without a frame of its own (whose margins and outline a plain tooltip would take).
void hover_tip(std::string_view shown);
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
// While one lives, `install_fonts` builds the atlas once and hands that same atlas to every
// context it installs fonts into, as one program's context has it: for a process that makes
// one context after another (a test running many screenshots), which would build the same
// atlas again each time. It must outlive the contexts that took its atlas.
class KeptFonts {
  public:
    KeptFonts();
    ~KeptFonts();
    KeptFonts(const KeptFonts&) = delete;
    KeptFonts& operator=(const KeptFonts&) = delete;
};
// Only the style of the current theme: the atlas does not depend on the theme, and building it
// again costs about half a second.
void apply_style(GuiContext& context);
// The same for a window that should show its first frame soon: an atlas of what a first frame
// shows (the Latin, Greek and Cyrillic letters, the common punctuation and every character of
// the interface's own texts, each as wide as in the whole atlas), built on a thread
// while the window and the canvas are made, and the whole one built after it on that thread
// once the first frame is shown (the next `adopt_fonts`, or a second at the latest).
// `adopt_fonts` puts each in place, the first before any frame uses a font, and the context
// repaints once the whole one is done.
void install_fonts_in_background(GuiContext& context);
// Before a frame: the first atlas (waited for) and, once built, the background atlas in place
// of it. True when the atlas changed; the renderer then uploads it again.
bool adopt_fonts(GuiContext& context);
// Once the whole atlas is in place and no frame has been drawn for START_QUIET: what the start
// freed (the first atlas, the unpacked fonts, the shaders' compiling, the first frames'
// scratch) goes back to the system instead of staying in the heaps of the threads that used it,
// and the built-in fonts' pages of the program file are let go until they are read again.
// The frames right after the start still have the driver compile shaders and write them to its
// cache on a thread of its own, so the moment is one without frames, not the first wait. While
// that moment is still to come: when to look again.
constexpr std::chrono::milliseconds START_QUIET{500};
std::optional<std::chrono::steady_clock::time_point> settle_start(GuiContext& context,
                                                                  std::chrono::steady_clock::time_point now,
                                                                  std::chrono::steady_clock::time_point last_frame);

// The font of a family at the size nearest to `size` points among those built, and the
// size it was built at.
std::pair<ImFont*, float> font(Family family, float size);
// Text at any size in a family, laid out as one item of the current window.
void label(Family family, float size, ImU32 colour, std::string_view text);
// Text of a family and size drawn into `dl` with its anchor point at `align` (0..1 of its
// size) on `at`, rounded to whole pixels.
void aligned_text(ImDrawList* dl, Family family, float size, ImVec2 at, ImVec2 align, ImU32 colour,
                  std::string_view text);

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
// Textures that keep the pixels they were made with until they are deleted (the icons, the
// games' cards): the window's kept picture draws any other texture again every frame, as it
// may have changed under the same draw commands, and these only when their commands change.
// The owner names one when it has made it; retiring it (below) ends that, as GL gives a
// deleted texture's name to the next one made. The count tells two textures of one name apart:
// a number that no texture made before had, and 0 for a texture not named fixed.
void fixed_texture_made(std::uint32_t name);
void fixed_texture_deleted(std::uint32_t name);
std::uint64_t fixed_texture_count(std::uint32_t name);
// A GUI texture its owner no longer needs. The frame being built may still name it in its draw
// commands (a game ended by a click in the window that shows its pictures), and those are drawn
// only after the interface's actions ran: the texture is deleted when the next frame starts,
// by `delete_retired_textures`, which each frame loop calls before it builds its interface.
// Any thread may retire a texture; every GUI texture of the program goes this way.
void retire_texture(std::uint32_t name);
void delete_retired_textures();

// ---- Below the widgets: sensing, text preparation and the toolkit's inner state

namespace kit {

// A widget's rectangle of `size` at the cursor, with click sensing when `clickable`.
Response sense(const char* id, ImVec2 size, bool clickable);
// Called right after a clickable item: in the frame in which the item first shows it takes no
// press, so a press made at what lay there before clicks nothing. `sense` does it for its own
// items, whose ids follow their place; for an item named by its label (a plain toolkit button)
// `moved_counts` makes a move to another place count as showing anew. With `settle_seconds`
// the item takes no press until it has stood where it is that long on the toolkit's clock: a
// control that starts something, which a change of the layout may bring under a pointer
// that is about to click what lay there.
void refuse_press_of_new_item(bool moved_counts, double settle_seconds = 0.0);
// Marks the current window as one that takes text: while it has the focus its keys are its own
// (`keys_taken_by_window`). The kit's text fields do it; a plain toolkit field calls it itself.
void note_text_field();
// How long a press must be held to count as a long press.
inline constexpr float LONG_PRESS_SECONDS = 0.5f;
// A press held on the last item for LONG_PRESS_SECONDS without moving, once per press.
bool long_press_on_item();
// A one-line text field bound to a string; `hint` shows while it is empty. True on a change.
bool text_field(const char* id, std::string& text, const char* hint = "", ImGuiInputTextFlags flags = 0);
// The text without joiners and variation selectors, which the toolkit would show as boxes.
std::string drawable(std::string_view text);
// One of the program's icons in the rectangle, tinted (straight colour); nothing without a
// GPU context.
void paint_icon(icons::Icon icon, Rect rect, ImU32 colour);

// The toolkit's strong (brighter) and weak (dimmer) text styles; texts as they are given.
ImU32 strong_text_colour();
ImU32 weak_text_colour();
void strong_label(std::string_view text);
void weak_label(std::string_view text, bool wrapped = false);
// A text field over a string that grows as the user types, with a hint while it is empty;
// a height above 0 makes it a multi-line field. True when the text changed.
bool text_field(const char* id, std::string_view hint, std::string& text, float width, float height = 0.0f);
// A one-line text field with an outline and a fill of its own, for a card whose fill is the
// field's own (a white card in the light theme would hide the plain field): `width` wide, at
// most `max_chars` characters (0: no bound), `flags` as the toolkit's (Enter returns true).
// True as the toolkit's field: on a change, or with Enter-returns-true on Enter.
bool framed_field(const char* id, std::string_view hint, std::string& text, float width, std::size_t max_chars = 0,
                  ImGuiInputTextFlags flags = 0);

// A vertical line between the items of a row.
void vertical_separator();
// An id of the current window's stack made from `text` under `seed` (for values kept in the
// window's state storage beside a widget's own).
ImGuiID sub_id(ImGuiID seed, const char* text);
// The id of the widget that holds the mouse or the keyboard now; 0 for none.
ImGuiID active_id();
// Whether the window being built is a popup or a menu.
bool in_popup();
// The font scale of the window being built; 1 outside a window.
float window_font_scale();
// The size the window being built takes in the next frame when it fits what it holds now;
// zero outside a window.
ImVec2 window_next_fit_size();
// Calls `ended` once the context is destroyed, with that context.
void on_context_end(ImGuiContext* context, void (*ended)(ImGuiContext*));
// Sets the toolkit's clock (seconds); the next frame adds its own time step to it.
void set_time(double seconds);

// ---- Input the toolkit holds

// The key presses of this frame in order, each with the modifiers held at that moment: a
// modifier starts from its state before the frame's first event for it (the window layer
// reports a modifier before the key, and under load Ctrl can go down, Z down and Ctrl up
// again in one frame).
struct KeyEvent {
    ImGuiKey key = ImGuiKey_None;
    bool ctrl = false, shift = false, alt = false;
};
std::vector<KeyEvent> frame_key_presses();
// Keeps the key from every widget for the rest of this frame; `owner` names who took it.
void take_key(ImGuiKey key, const char* owner);
// Whether a press of a mouse button still waits in the toolkit's input queue (it takes one
// press per frame), and whether anything waits there at all.
bool press_waiting(const ImGuiContext& context);
bool input_waiting(const ImGuiContext& context);
// Whether a modal popup is open.
bool modal_open();
// Whether a control took the last press: a widget is active, not merely a window being
// remembered as the one pressed on.
bool control_active();
// The ids of the windows that are shown and take input (no child windows or tooltips), then
// of the open popups, in the toolkit's order.
std::vector<ImGuiID> input_window_ids(const ImGuiContext& context);
std::vector<ImGuiID> open_popup_ids(const ImGuiContext& context);
// Whether a window that opened in this frame is still laid out hidden (it shows in the next).
bool window_still_hidden(const ImGuiContext& context);
// Whether a window that fits its contents takes another size in the next frame, as what it
// holds changed size in this one: until then it shows them cut off. Called once after each
// frame; a window whose contents change size in every frame counts for a few dozen frames.
bool window_still_fitting(ImGuiContext& context);

} // namespace kit

} // namespace ui
