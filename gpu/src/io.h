// The one way between GPU textures and memory.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "geom.h"
#include "gpu.h"

namespace io {

// The rectangle's texels as the texture holds them, tightly packed, rows top to bottom
// (4 bytes per pixel for the colour textures). An empty rectangle gives no bytes. A copy
// the GPU refused, or a device error while it ran, gives "uitlezen mislukt" instead of
// bytes that only look like pixels.
std::expected<std::vector<uint8_t>, std::string> read_back(const gpu::GpuContext& ctx, const gpu::Texture& texture,
                                                           IRect rect);

// Writes tightly packed texels into the rectangle with one queue write; an empty rectangle
// writes nothing. `bytes` must hold exactly the rectangle.
void upload_rect(const gpu::GpuContext& ctx, const gpu::Texture& texture, IRect rect, std::span<const uint8_t> bytes);

}  // namespace io
