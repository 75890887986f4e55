#pragma once
// The painter's mixing palette: a grid of colour cells on which paint is dabbed and smeared
// the way wet paint mixes (mostly a weighted geometric mean, so mixes come out darker than a
// straight average), and from which a mixed colour, or the streaks around it, is picked.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "doc.h"
#include "repaint.h"

namespace pigment {

// Colours are 0xAARRGGBB; the palette always writes alpha 0xFF. Paper marks an empty cell.
inline constexpr std::uint32_t PAPER = 0xFFF3EEE4;

struct MixingPalette {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint32_t> cells;         // row after row from the top
    std::optional<unsigned> texture;          // "mengpalet", made by the widget
    std::vector<std::uint32_t> loaded_colors; // the last pick: one colour or six streaks
    Vec2 last_point{0, 0}, press_point{0, 0}, pointer{0, 0};
    double press_time = 0.0;
    bool marker_shown = false;
    Vec2 marker{0, 0};
    std::uint32_t brush_color = 0xFFE02B20;
    std::uint32_t finger_color = 0;
    float load = 0.0f;
    std::uint32_t swatch_color = 0xFFE02B20;
    bool smear_mode = false;
    bool moved = false, picked = false, pressed = false;
    bool changed = true;

    MixingPalette(std::uint32_t width, std::uint32_t height);
    MixingPalette(const MixingPalette&) = delete;
    MixingPalette& operator=(const MixingPalette&) = delete;
    MixingPalette(MixingPalette&& other) noexcept;
    MixingPalette& operator=(MixingPalette&&) = delete;
    ~MixingPalette();
    void clear();
};

// Weight t of b (0..1), per channel in double precision.
std::uint32_t mix_colours(std::uint32_t a, std::uint32_t b, double t);
// The cell at (trunc(x), trunc(y)), clamped into the grid.
std::uint32_t palette_color_at(const MixingPalette& p, float x, float y);
// One smear step of the finger at (x, y).
void smear(MixingPalette& p, float x, float y);
// Picks the mixed colour at (x, y): whether it picked, and the colour.
std::pair<bool, std::uint32_t> pick(MixingPalette& p, float x, float y);
// The widget for one frame at the cursor: whether a colour was picked now, and the colour.
// A long press in progress asks `repaint` for a frame 60 ms later.
std::pair<bool, std::uint32_t> mixing_palette_ui(MixingPalette& p, const ui::Repaint& repaint);

} // namespace pigment
