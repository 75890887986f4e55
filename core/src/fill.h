// Flood fills over RGBA read-backs: the magic wand, the paint bucket and the "stay inside the
// lines" region. The four bytes of a pixel are compared as they are, channel by channel.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geom.h"

// A whole-image mask (255 filled, 0 not) and a rectangle holding its filled pixels (the
// smallest one, or a little more after a grow): every byte outside it is 0.
struct FillMask {
    std::vector<uint8_t> mask;
    IRect bounds = IRect::EMPTY;
    uint32_t width = 0; // of the image, whose rows the mask's rows are
    // Working memory of the fills into this mask (rows of bits), kept with it so that the next
    // fill takes no fresh memory.
    std::vector<uint64_t> work;
};

namespace fill {

// The 4-connected area around the seed whose every channel lies within the tolerance (0 … 1 of
// the byte range) of the seed's, grown by a square of `grow` pixels. Nothing when the seed lies
// off the image or the image is shorter than width × height × 4 bytes.
std::optional<FillMask> flood_fill(std::span<const uint8_t> image, uint32_t width, uint32_t height,
                                   uint32_t seed_x, uint32_t seed_y, float tolerance, uint32_t grow);
// The same into `out`, whose memory is kept: a mask of this width and height as a fill left it
// is cleared only within its bounds, so a tap that fills little costs little on a large image. False (and
// `out` left as it was) where flood_fill gives nothing.
bool flood_fill_into(FillMask& out, std::span<const uint8_t> image, uint32_t width, uint32_t height,
                     uint32_t seed_x, uint32_t seed_y, float tolerance, uint32_t grow);

// Like flood_fill, but the fill does not pass openings in the lines (the non-matching pixels)
// narrower than `gap`; `grow` then dilates by a disc. With gap 0 it is flood_fill.
std::optional<FillMask> flood_fill_gaps(std::span<const uint8_t> image, uint32_t width, uint32_t height,
                                        uint32_t seed_x, uint32_t seed_y, float tolerance, uint32_t grow,
                                        uint32_t gap);
// The same into `out`, as flood_fill_into.
bool flood_fill_gaps_into(FillMask& out, std::span<const uint8_t> image, uint32_t width, uint32_t height,
                          uint32_t seed_x, uint32_t seed_y, float tolerance, uint32_t grow, uint32_t gap);

// The two chamfer passes (steps 1 and 1.4142), forward from the top-left and back from the
// bottom-right, lowering every value of the width × height image in place to a neighbour's value
// plus the step. Seeds carry their own start distance, every other pixel starts at 1e9.
void chamfer(std::vector<float>& d, std::size_t w, std::size_t h);

// Chamfer distance (steps 1 and 1.4142) of every pixel to the nearest non-zero byte of the mask;
// 1e9 everywhere without one. Bytes missing at the end of a short mask count as zero.
std::vector<float> distance_field(std::span<const uint8_t> mask, uint32_t width, uint32_t height);

// Sets every byte of the width x height mask (255 filled, 0 not) that lies within Chebyshev
// distance g of a filled byte: a square of side 2g + 1 around each, cut at the image border.
void dilate_square(std::vector<uint8_t>& mask, uint32_t width, uint32_t height, uint32_t g);

} // namespace fill
