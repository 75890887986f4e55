// Brush tips: the built-in procedural tips and tips fitted from grey pictures.
//
// A tip mask is 256 rows of 256 coverage bytes, row 0 at the top, 0 empty and 255 full.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tips {

inline constexpr uint32_t TIP_SIZE = 256;
inline constexpr std::size_t TIP_PIXELS = std::size_t{TIP_SIZE} * TIP_SIZE;

// Always TIP_PIXELS bytes long.
using TipMask = std::vector<uint8_t>;

// The float canvas a procedural tip is drawn into before it becomes bytes.
using WorkCanvas = std::span<float, TIP_PIXELS>;

// Every built-in id, in the order the brush menus list them.
inline constexpr std::array<std::string_view, 22> BUILTIN_IDS{
    "builtin:borstel", "builtin:spons",    "builtin:spetters", "builtin:krijt",    "builtin:blad",
    "builtin:korrel",  "builtin:plat",     "builtin:waaier",   "builtin:haar",     "builtin:gras",
    "builtin:ster",    "builtin:hart",     "builtin:bloem",    "builtin:wolk",     "builtin:sneeuw",
    "builtin:raster",  "builtin:pastel",   "builtin:vlek",     "builtin:arcering", "builtin:vacht",
    "builtin:steen",   "builtin:glinster",
};

// The mask of a built-in tip; nothing for any id outside BUILTIN_IDS (compared byte for byte).
std::optional<TipMask> builtin_tip(std::string_view id);

// Stamps an anti-aliased disc: full out to radius - 1, fading to nothing at radius + 0.5.
// A stamp only ever raises pixels.
void soft_disc(WorkCanvas canvas, float cx, float cy, float radius, float value);

// Fits a width x height grey picture (row-major, one byte per pixel) into a tip: the longer
// side spans 245.76 tip pixels, centred, each tip pixel the box average of up to 16 x 16
// samples. A picture without pixels, or with fewer bytes than it claims, gives an empty tip.
TipMask tip_from_image(std::span<const uint8_t> pixels, uint32_t width, uint32_t height);

} // namespace tips
