#pragma once
// What the drawing-folder files share inside `io`: the PNG encoder the save writes tiles with.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace io::detail {

// libpng reports through longjmp; the message is kept for the caller.
struct PngError {
    std::jmp_buf jump;
    std::string message;
};

// Rows of `stride` bytes from `px` on; the encoder reads only the first w x channels of each.
// `colour` is a PNG colour type; level 1 and below also pick the fastest filter.
bool encode_into(uint32_t w, uint32_t h, int colour, const uint8_t* px, std::size_t stride, int level,
                 PngError& err, std::vector<uint8_t>& out);

} // namespace io::detail
