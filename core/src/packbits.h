// PackBits, the run-length packing of Photoshop's image rows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace packbits {

// The most bytes a row of n bytes packs into: one header per 128 literal bytes.
constexpr std::size_t bound(std::size_t n) {
    return n + (n + 127) / 128;
}

// Writes the packed form of row[0, n) to `out`, which has room for bound(n) bytes, and returns
// its length; the room past that length may have been written over too. A run of two or more equal bytes is a run; a literal gives way only to three
// equal bytes, since a pair costs as much inside it as on its own; both end at 128 bytes.
std::size_t pack(const uint8_t* row, std::size_t n, uint8_t* out);

// The same bytes, found by the portable scan that `pack` falls back to without SSE2.
std::size_t pack_portable(const uint8_t* row, std::size_t n, uint8_t* out);

} // namespace packbits
