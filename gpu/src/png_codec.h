// The PNG shapes the drawing folder lives on, coded a whole buffer at a time with libdeflate:
// 8-bit RGBA tiles read on open, and the fast-level tiles the save writes. Opening a large
// drawing spends most of its time inflating; libdeflate inflates a buffer held whole several
// times faster than zlib's streaming inflater, which libpng drives.
//
// Both sides speak plain PNG: what is written here any reader opens, and anything this
// decoder does not take on (another colour type or depth, interlacing, a damaged file) is left
// to libpng, which decodes it or says what is wrong with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace png_codec {

// The image size an 8-bit RGBA, non-interlaced PNG says it has; {0, 0} for any other.
struct Size {
    uint32_t width = 0, height = 0;
};
Size rgba8_size(std::span<const uint8_t> png);

// Decodes an 8-bit RGBA, non-interlaced PNG of `width` x `height` into rows of `stride` bytes
// from `first` on. False, with the rows' contents undefined, for anything else and for every
// fault of the file: the caller then asks libpng.
bool decode_rgba8(std::span<const uint8_t> png, uint32_t width, uint32_t height, uint8_t* first,
                  std::size_t stride);

// Appends to `out` a PNG of w x h pixels of `channels` bytes each (1 grey, 2 grey and alpha,
// 3 RGB, 4 RGBA), row y taken from `row(y)`, each row Sub-filtered and the whole deflated at
// `level` (0 stores). False only when the compressor cannot be made.
bool encode(uint32_t w, uint32_t h, int channels, const std::function<const uint8_t*(uint32_t)>& row,
            int level, std::vector<uint8_t>& out);

} // namespace png_codec
