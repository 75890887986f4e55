#pragma once
// A filled star as one fan of triangles from its centre.
#include <array>
#include <cstdint>

#include "imgui.h"

namespace stars {

// One mesh of eleven vertices (the centre, then the ten points of the ring in order) and ten
// triangles, in one colour, with the painter's plain white texture coordinate.
void fan_mesh(ImVec2 centre, const std::array<ImVec2, 10>& ring, ImDrawList& painter, ImU32 colour);

} // namespace stars
