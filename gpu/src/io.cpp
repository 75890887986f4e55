#include "io.h"

#include <cstring>

namespace io {

std::expected<std::vector<uint8_t>, std::string> read_back(const gpu::GpuContext& ctx, const gpu::Texture& texture,
                                                           IRect rect) {
    if (rect.is_empty()) return std::vector<uint8_t>{};
    if (rect.x0 < 0 || rect.y0 < 0) return std::unexpected("uitlezen mislukt");
    const auto w = static_cast<uint32_t>(rect.width()), h = static_cast<uint32_t>(rect.height());
    const uint32_t texel = gpu::bytes_per_texel(texture.format());
    const uint64_t row = uint64_t{w} * texel;
    const uint64_t padded = (row + gpu::COPY_BYTES_PER_ROW_ALIGNMENT - 1) / gpu::COPY_BYTES_PER_ROW_ALIGNMENT *
                            gpu::COPY_BYTES_PER_ROW_ALIGNMENT;
    if (padded > UINT32_MAX) return std::unexpected("uitlezen mislukt");

    const uint64_t errors_before = ctx.device.error_count();
    gpu::Buffer buf = ctx.device.create_buffer({"readback", padded * h, gpu::BufferUsage::MAP_READ | gpu::BufferUsage::COPY_DST});
    gpu::CommandEncoder enc = ctx.device.create_command_encoder();
    enc.copy_texture_to_buffer({texture, 0, {static_cast<uint32_t>(rect.x0), static_cast<uint32_t>(rect.y0), 0}}, buf,
                               {0, static_cast<uint32_t>(padded), h}, {w, h, 1});
    ctx.queue.submit(enc.finish());
    auto mapped = buf.map_read();
    if (!mapped || ctx.device.error_count() != errors_before) return std::unexpected("uitlezen mislukt");

    if (padded == row) {
        mapped->resize(row * h);
        return std::move(*mapped);
    }
    std::vector<uint8_t> out(row * h);
    for (uint32_t y = 0; y < h; ++y) std::memcpy(out.data() + y * row, mapped->data() + y * padded, row);
    return out;
}

void upload_rect(const gpu::GpuContext& ctx, const gpu::Texture& texture, IRect rect, std::span<const uint8_t> bytes) {
    if (rect.is_empty() || rect.x0 < 0 || rect.y0 < 0) return;
    const auto w = static_cast<uint32_t>(rect.width()), h = static_cast<uint32_t>(rect.height());
    const uint32_t texel = gpu::bytes_per_texel(texture.format());
    ctx.queue.write_texture({texture, 0, {static_cast<uint32_t>(rect.x0), static_cast<uint32_t>(rect.y0), 0}},
                            bytes, {0, w * texel, h}, {w, h, 1});
}

}  // namespace io
