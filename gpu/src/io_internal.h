#pragma once
// What the drawing-folder files share inside `io`: the PNG encoder the save writes tiles with
// and the read-back that leaves the bytes where the GPU put them.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geom.h"
#include "gpu.h"
#include "io.h"

namespace io::detail {

// libpng reports through longjmp; the message is kept for the caller.
struct PngError {
    std::jmp_buf jump;
    std::string message;
};

// The rectangle's bytes where the read-back buffer holds them: `rows` rows of `row` bytes,
// `stride` bytes apart from `data()` on. No copy is made and no fresh memory is touched. The
// buffer stays out of the reuse pool while this is kept, so keep it only as long as the bytes
// are read, and end it on the thread that owns the GPU context.
struct MappedRead {
    gpu::MappedRange bytes;
    std::size_t row, stride, rows;
    const uint8_t* data() const { return bytes.data(); }
};
// Waits for the copy. An empty rectangle, or one the GPU refused, gives "uitlezen mislukt".
std::expected<MappedRead, std::string> read_back_mapped(const gpu::GpuContext& ctx, const gpu::Texture& texture,
                                                        IRect rect);
// The rectangle's bytes as rows that follow each other without padding: read where the
// read-back buffer holds them so, copied out of it only where its rows are padded. A copy of a
// whole canvas into fresh memory costs as much as a fill over it.
struct PackedRead {
    std::optional<MappedRead> mapped;
    std::vector<uint8_t> copied;
    std::span<const uint8_t> bytes() const {
        if (mapped) return {mapped->data(), mapped->row * mapped->rows};
        return copied;
    }
};
std::expected<PackedRead, std::string> read_back_packed(const gpu::GpuContext& ctx, const gpu::Texture& texture,
                                                        IRect rect);

// Rows of `stride` bytes from `px` on; the encoder reads only the first w x channels of each.
// `colour` is a PNG colour type; level 1 and below also pick the fastest filter.
bool encode_into(uint32_t w, uint32_t h, int colour, const uint8_t* px, std::size_t stride, int level,
                 PngError& err, std::vector<uint8_t>& out);
// The same with row y taken from `row(y)` when the encoder needs it.
bool encode_rows(uint32_t w, uint32_t h, int colour, const std::function<const uint8_t*(uint32_t)>& row,
                 int level, PngError& err, std::vector<uint8_t>& out);

} // namespace io::detail
