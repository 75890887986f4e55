#pragma once
// QR codes (Model 2, byte mode, error-correction level M, versions 1 to 10) as pictures that
// the sync and transfer dialogs show for another device to scan.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "io.h"

namespace qr {

// The symbol with a quiet zone of 2 modules, each module scale x scale opaque pixels, black
// on white. Nothing when the bytes do not fit into version 10 (more than 213 bytes).
std::optional<RgbaImage> encode(std::span<const uint8_t> bytes, uint32_t scale);

// size x size modules, row by row; true is dark.
struct Grid {
    int size = 0;
    std::vector<bool> dark;
    std::vector<bool> function; // finder, separator, timing, alignment, format and version areas
    bool get(int row, int col) const { return dark[static_cast<std::size_t>(row) * size + col]; }
};

// Inverts the data modules that mask pattern 0 to 7 selects; applying it twice undoes it.
void apply_mask(Grid& grid, int mask);
// Writes the 15 format bits for level M and `mask` into both format areas, and the dark module.
void draw_format_bits(Grid& grid, int mask);

// The symbol of `bytes` before it is drawn as a picture (what `encode` draws), for tests and
// for `encode` itself; nothing when the bytes do not fit.
std::optional<Grid> encode_grid(std::span<const uint8_t> bytes);

} // namespace qr
