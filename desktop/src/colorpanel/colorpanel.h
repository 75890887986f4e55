#pragma once
// The colour model that the colour tab, the floating picker and the palette list share: the
// forms a colour is held in, the conversions between them and the rule for "the same colour".
// Pure functions that never fail: bad input is clamped, only the hex parser can say "none".
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine.h" // the working colour `Rgb`: three floats 0..1, always opaque
#include "palettes.h"
#include "pigment.h"
#include "kit.h"

namespace main_ {
struct App;
}

namespace colorpanel {

inline float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Hue in degrees 0..360 (360 excluded once wrapped), saturation and value 0..1.
struct Hsv {
    float h = 0.0f, s = 0.0f, v = 0.0f;
};
// Hue in degrees, saturation and lightness 0..1.
struct Hsl {
    float h = 0.0f, s = 0.0f, l = 0.0f;
};

// Channels differing by at most this much make the same colour.
inline constexpr float SAME_COLOR = 0.004f;
bool same_color(const Rgb& a, const Rgb& b);

// The GUI toolkit's colour (red in the low byte, alpha 255).
std::uint32_t to_display_color(const Rgb& c);
// Six upper-case hex digits, red first, no "#".
std::string to_hex_text(const Rgb& c);
// The six digits of a packed 0xRRGGBB (bits above 23 ignored).
std::string hex_digits(std::uint32_t packed);
// 0xRRGGBB, each channel rounded half away from zero and clamped (NaN counts as 0).
std::uint32_t to_packed(const Rgb& c);
Rgb from_packed(std::uint32_t packed);
// "#ff8800", " F80 ", "##f80": three or six hex digits after any number of "#".
std::optional<Rgb> parse_hex_color(std::string_view text);

// The hue of `previous` is kept for a colour too dark or too grey to have one of its own.
Hsv rgb_to_hsv(const Rgb& c, const std::optional<Hsv>& previous);
// Not clamped: callers clamp saturation and value where they scale them.
Rgb hsv_to_rgb(const Hsv& c);
// The channels of hue sector 0..5 (anything above 4 counts as 5) at fraction `f` within it.
Rgb hsv_sector_rgb(int sector, float f, float s, float v);
Hsv hsl_to_hsv(const Hsl& c);
Hsl hsv_to_hsl(const Hsv& c);
// Packed 0xAARRGGBB with alpha 0xFF.
std::uint32_t hsl_to_color(float h, float s, float l);

// The HSV that the panels show for the current colour: worked out again only when the colour
// changed (exactly), from the previous HSV, so that a grey or black keeps the hue last chosen.
struct HsvCache {
    std::optional<Hsv> hsv;
    Rgb source{};
    const Hsv& of(const Rgb& current);
};

// The first colour of the list that is not the same colour as `reference`.
std::optional<Rgb> next_other_color(std::span<const Rgb> colors, const Rgb& reference);

// Today's date (UTC) as the day without a leading zero and the Dutch month abbreviation, the
// way generated palettes are named: "14 dec".
std::string date_label();

// ---- What the colour panels keep in the App

// The mixing palette panel of the touch layout and the brush loaded from it.
struct MixingState {
    bool open = false;
    bool wet_latch = false; // opened already for the wet brush chosen now
    std::optional<ImVec2> position;
    std::optional<pigment::MixingPalette> palette;
    std::vector<Rgb> loaded_colors; // streaks of the next strokes; empty: one colour
    Rgb loaded_color{};
};

struct ColourState {
    palettes::PaletteList palettes = palettes::PaletteList::defaults();
    palettes::PaletteDialogs dialogs; // also the palette menu, share and internet requests
    HsvCache hsv;
    std::string hex_text;
    bool hex_editing = false;
    bool rgb_sliders = false;
    unsigned harmony = 0;
    std::optional<Rgb> previous_color;
    bool palette_list_open = false;
    bool floating_color_open = false;
    std::optional<ImVec2> floating_color_pos;
    std::optional<Rgb> dragged_palette_color;
    MixingState mixing;
    // How "palet-internet" fetches a picture (the App gives the web client's); none: the pill is
    // disabled.
    palettes::FetchImage fetch_image;
};

// The palette list from the settings file's palette keys (the older "palette" included).
palettes::PaletteList load_palettes(const nlohmann::json& palette_keys);
// The palette keys as the settings file stores them: the list, the active index and the
// working colours under "palette".
nlohmann::json palette_keys(const palettes::PaletteList& list);

// ---- Widgets

// Theme colours of the colour panels.
ImU32 text_colour();
ImU32 grey_colour();
ImU32 accent_colour();
ImU32 accent_tint();
ImU32 hover_tint();

// What a swatch reports: a hold is a secondary click or a long touch.
struct SwatchResponse {
    ui::Rect rect;
    bool hovered = false, clicked = false, held = false;
    bool drag_started = false, dragging = false, drag_stopped = false;
};
SwatchResponse swatch(const Rgb& colour, float size, bool selected);
void section_header(std::string_view dutch);
bool wide_button(std::string_view dutch);
bool chip(std::string_view dutch, bool selected);
struct SliderChange {
    bool changed = false;
    float position = 0.0f;
};
SliderChange gradient_slider(std::span<const Rgb> stops, float position, float width);
// The colour of column k (0..48) of a gradient bar: piecewise linear between the stops.
Rgb gradient_column(std::span<const Rgb> stops, int k);

// ---- Colour tab and sheet

// Harmony offsets in degrees of kind 0..3 (larger counts as 3).
std::span<const float> harmony_offsets(unsigned kind);
// The four light-and-shadow variants (not the base) of an HSV, in display order without
// "basis": licht, schaduw, diep, blos.
std::array<Rgb, 4> light_and_shadow(const Hsv& c);
// The sixteen skin tones, packed, light to dark.
std::span<const std::uint32_t, 16> skin_tones();

// The ring's geometry for a side: the vertices of the hue ring (inner, outer per step), made
// once per side and kept.
struct RingMesh {
    float side = 0.0f;
    std::vector<ImVec2> inner, outer; // offsets from the centre, 121 steps
    std::vector<ImU32> colours;
};
RingMesh make_ring_mesh(float side);
const RingMesh& ring_mesh(float side);
// Allocates the ring's region (the available width by its side, reacting to presses) and
// paints the hue ring, the saturation/value square for the hue and the two markers.
struct RingGeometry {
    ImVec2 centre{0, 0};
    float side = 0.0f;
    ui::Rect square;
};
RingGeometry draw_ring(const Hsv& hsv, float available_width);
// The ring's target at a distance from its centre: hue when at least r − 6.
enum class RingTarget : int { None = 0, Ring = 1, Square = 2 };
RingTarget ring_target(float distance, float side);
// Hue of a point relative to the centre, 0..360.
float ring_hue(ImVec2 offset);
// The colour a press on the ring at that hue makes of the current one: the hue alone, unless
// the colour is too grey or too dark for any hue to show (saturation below 0.15 or value
// below 0.25), which then takes the ring's own full saturation and value as well.
Hsv ring_pick(const Hsv& current, float hue);

void color_sheet_body(main_::App& app, float sheet_width);
void color_tab(main_::App& app);
// The colour sheet's palette list.
void palette_list(main_::App& app);
// A palette from a picture's colours, first and active; closes the palette list.
void new_palette_from_colors(main_::App& app, std::span<const std::uint32_t> colors,
                             std::string_view source_word);

// ---- Floating colour picker

ImVec2 clamp_to_rounded_rect(ImVec2 p, ui::Rect rect, float radius);
void floating_window_content(main_::App& app, ImVec2 window_pos, bool& close);
void floating_picker(main_::App& app);

// ---- Mixing palette panel

// The six pots: red, yellow, blue, white, black (0xRRGGBB) and the current colour.
inline constexpr std::array<std::uint32_t, 5> POTS = {0xE02B20, 0xFFD60A, 0x1E5BD8, 0xFFFFFF, 0x202020};
// Colours of the hand-over are 0xAARRGGBB, so that black is no "0".
struct MixingHandOver {
    bool close_request = false;
    std::optional<std::uint32_t> pot_request; // 0: the smear button
    std::optional<ImVec2> position;           // set when the header was dragged
    std::uint32_t current_colour = 0;
    struct Picked {
        std::uint32_t colour = 0;        // at the picked point
        std::vector<std::uint32_t> list; // one colour or six, left to right
    };
    std::optional<Picked> picked;
};
void mixing_palette_panel(pigment::MixingPalette& palette, MixingHandOver& hand, ImVec2 panel_pos,
                          const ui::Repaint& repaint);
// The palette's size for a screen width (points).
std::pair<std::uint32_t, std::uint32_t> mixing_size(float screen_width);
// The panel in its area while open and no game runs; then `apply_mixing`.
void mixing_window(main_::App& app, ui::GuiContext& context);
// What the caller does with the hand-over.
void apply_mixing(main_::App& app, const MixingHandOver& hand);
// Every frame: opens the panel once for a newly chosen wet brush.
void wet_brush_latch(main_::App& app);

// ---- Hosts

// The colour part of the classic side panel: the picker, the basic colours, the recent
// colours and the eyedropper hint.
void colour_section(main_::App& app);
// The touch layout's colour windows: the colour sheet when it is open, the floating picker,
// the mixing palette and the palette dialogs.
void touch_colour_windows(main_::App& app, ui::GuiContext& context);
// The palette dialogs on their backdrops, and the internet job's result.
void palette_dialogs(main_::App& app);

} // namespace colorpanel
