#pragma once
// The colour model that the colour tab, the floating picker and the palette list share: the
// forms a colour is held in, the conversions between them and the rule for "the same colour".
// Pure functions that never fail: bad input is clamped, only the hex parser can say "none".
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine.h" // the working colour `Rgb`: three floats 0..1, always opaque

namespace colorpanel {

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

} // namespace colorpanel
