// Mesh warp: a bicubic Bézier patch of 4 × 4 control points turned into a displacement field.
#pragma once

#include <array>
#include <cstdint>

#include "doc.h"
#include "liquify.h"

struct WarpMesh {
    // Row-major 4 × 4: point 4 * i + j is row i (downwards) and column j (rightwards).
    std::array<Vec2, 16> points{};
    // The undeformed rectangle in canvas pixels that the patch deforms: x0, y0, x1, y1.
    std::array<float, 4> box{};
};

namespace warp {

// Offset of nodes that no part of the patch covers: they sample far outside the layer and
// show nothing.
inline constexpr float UNCOVERED = -60000.0f;

// A whole field realising the mesh deformation. The patch is extended a little beyond its
// edges so the deformation continues smoothly outside the box.
LiquifyField warp_field(const WarpMesh& mesh, uint32_t width, uint32_t height, uint32_t target);

} // namespace warp
