#pragma once
// Stars painted as shapes: a filled star as one fan of triangles from its centre, and a row of
// them, each filled from the left to its share.
#include <array>
#include <cstdint>
#include <span>

#include "imgui.h"

namespace stars {

// One mesh of eleven vertices (the centre, then the ten points of the ring in order) and ten
// triangles, in one colour, with the painter's plain white texture coordinate.
void fan_mesh(ImVec2 centre, const std::array<ImVec2, 10>& ring, ImDrawList& painter, ImU32 colour);

// A row of stars `size` points high, 1.1 x size apart, each filled to its share (0..1), at the
// cursor of the current window; the row's space is reserved in the layout.
void paint_row(std::span<const double> fills, float size);

// The colours of a painted star: its empty face, its filled face and its outline.
inline constexpr ImU32 EMPTY_STAR = IM_COL32(0xE7, 0xE1, 0xD6, 255), FILLED_STAR = IM_COL32(0xFF, 0xC1, 0x07, 255),
                       STAR_OUTLINE = IM_COL32(0xB9, 0x8A, 0x00, 255);

} // namespace stars
