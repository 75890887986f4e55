#include "packbits.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace packbits {

namespace {

// Eight bytes from p, the first in the lowest bits.
uint64_t load8(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
    return v;
}

// Marks the lowest zero byte of v exactly (0 when there is none); bytes above it may be
// marked wrongly, so only the lowest mark counts.
uint64_t lowest_zero_byte(uint64_t v) {
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    return (v - ones) & ~v & highs;
}

// The first j in [from, limit) with row[j] != b, else limit.
std::size_t run_end(const uint8_t* row, std::size_t from, std::size_t limit, uint8_t b) {
    const uint64_t all_b = 0x0101010101010101ull * b;
    for (; from + 8 <= limit; from += 8)
        if (const uint64_t diff = load8(row + from) ^ all_b) return from + std::countr_zero(diff) / 8;
    while (from < limit && row[from] == b)
        ++from;
    return from;
}

// The first p in [from, limit) where row[p], row[p + 1] and row[p + 2] are equal, else
// limit; the row holds at least limit + 2 bytes.
std::size_t triple_at(const uint8_t* row, std::size_t from, std::size_t limit) {
    for (; from + 8 <= limit; from += 8) {
        const uint64_t x = load8(row + from), y = load8(row + from + 1), z = load8(row + from + 2);
        if (const uint64_t t = lowest_zero_byte((x ^ y) | (y ^ z))) return from + std::countr_zero(t) / 8;
    }
    while (from < limit && !(row[from] == row[from + 1] && row[from] == row[from + 2]))
        ++from;
    return from;
}

#if defined(__SSE2__)

// Bit p of `pairs` tells whether row[p] == row[p + 1], of `triples` whether row[p + 2] equals
// them too; bits from the row's end on are clear. Both hold words(n) words.
constexpr std::size_t words(std::size_t n) {
    return n / 64 + 2;
}

void mark(const uint8_t* row, std::size_t n, uint64_t* pairs, uint64_t* triples) {
    auto* pair_bytes = reinterpret_cast<unsigned char*>(pairs);
    auto* triple_bytes = reinterpret_cast<unsigned char*>(triples);
    std::size_t p = 0;
    // The row against itself shifted by one and by two, sixteen places at a time.
    for (; p + 18 <= n; p += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + p));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + p + 1));
        const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + p + 2));
        const __m128i xy = _mm_cmpeq_epi8(x, y);
        const auto pm = static_cast<uint16_t>(_mm_movemask_epi8(xy));
        const auto tm = static_cast<uint16_t>(_mm_movemask_epi8(_mm_and_si128(xy, _mm_cmpeq_epi8(y, z))));
        std::memcpy(pair_bytes + p / 8, &pm, 2);
        std::memcpy(triple_bytes + p / 8, &tm, 2);
    }
    std::memset(pair_bytes + p / 8, 0, words(n) * 8 - p / 8);
    std::memset(triple_bytes + p / 8, 0, words(n) * 8 - p / 8);
    for (; p + 1 < n; ++p) {
        const uint64_t bit = uint64_t{1} << (p % 64);
        if (row[p] != row[p + 1]) continue;
        pairs[p / 64] |= bit;
        if (p + 2 < n && row[p + 2] == row[p]) triples[p / 64] |= bit;
    }
}

// The first set bit in [from, limit), else limit.
std::size_t first_set(const uint64_t* bits, std::size_t from, std::size_t limit) {
    if (from >= limit) return limit;
    std::size_t w = from / 64;
    uint64_t v = bits[w] & (~uint64_t{0} << (from % 64));
    while (v == 0) {
        if (++w * 64 >= limit) return limit;
        v = bits[w];
    }
    return std::min(limit, w * 64 + static_cast<std::size_t>(std::countr_zero(v)));
}

// The first clear bit at or after `from`, below limit, else limit; there is one before the
// bits end.
std::size_t first_clear(const uint64_t* bits, std::size_t from, std::size_t limit) {
    std::size_t w = from / 64;
    uint64_t v = ~bits[w] & (~uint64_t{0} << (from % 64));
    while (v == 0)
        v = ~bits[++w];
    return std::min(limit, w * 64 + static_cast<std::size_t>(std::countr_zero(v)));
}

// The 64 bits from bit `from` on, the first lowest; the bits hold a word past it.
uint64_t bits_from(const uint64_t* bits, std::size_t from) {
    const std::size_t w = from / 64;
    const unsigned s = from % 64;
    // Shifted in two steps so that s == 0 shifts the next word out whole.
    return bits[w] >> s | bits[w + 1] << 1 << (63 - s);
}

// Packs with the row's pairs and triples marked first: each packet then costs a few word
// scans instead of a byte-by-byte look for its end.
std::size_t pack_marked(const uint8_t* row, std::size_t n, uint8_t* out, uint64_t* pairs, uint64_t* triples) {
    mark(row, n, pairs, triples);
    uint8_t* o = out;
    uint8_t* const room_end = out + bound(n);
    std::size_t i = 0;
    // Where the row has 128 bytes left and the room a whole literal, each packet is found in
    // two words of marks without a branch on its kind or its length: a run's one byte is the
    // first of the bytes a literal copies, and 32 bytes are copied whatever the packet (more
    // only for the few longer literals). Looks for each end that stop at a changing place were
    // mispredicted about once a packet.
    while (i + 128 <= n && o + 129 <= room_end) {
        const uint64_t p0 = bits_from(pairs, i), p1 = bits_from(pairs, i + 64);
        const uint64_t t0 = bits_from(triples, i + 1), t1 = bits_from(triples, i + 65);
        const bool run = p0 & 1;
        // Equal pairs from i on, and bytes from i + 1 to the first triple; 128 when none.
        const unsigned ones = static_cast<unsigned>(std::countr_one(p0)) +
                              (~p0 == 0 ? static_cast<unsigned>(std::countr_one(p1)) : 0u);
        const unsigned to_triple = t0 != 0 ? static_cast<unsigned>(std::countr_zero(t0))
                                           : 64u + static_cast<unsigned>(std::countr_zero(t1));
        const unsigned length = std::min(run ? ones : to_triple, 127u) + 1;
        *o = static_cast<uint8_t>(run ? 257 - length : length - 1);
        const unsigned copied = run ? 1 : length;
        for (std::size_t b = 0; b < 32; b += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 1 + b),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i + b)));
        for (std::size_t b = 32; b < copied; b += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 1 + b),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i + b)));
        o += 1 + copied;
        i += length;
    }
    while (i < n) {
        if (pairs[i / 64] >> (i % 64) & 1) {
            // row[i] repeats up to the first unequal pair, at most 128 bytes in all.
            const std::size_t run = first_clear(pairs, i, i + 127) + 1 - i;
            *o++ = static_cast<uint8_t>(257 - run);
            *o++ = row[i];
            i += run;
            continue;
        }
        const std::size_t stop = first_set(triples, i + 1, std::min(n, i + 128));
        *o++ = static_cast<uint8_t>(stop - i - 1);
        // Literals are as long as the triples around them make them: copying the longest one
        // whole, where the row and the room have it, costs less than a copy of each length.
        if (i + 128 <= n && o + 128 <= room_end) {
            for (std::size_t b = 0; b < 128; b += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + b),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i + b)));
        } else {
            std::memcpy(o, row + i, stop - i);
        }
        o += stop - i;
        i = stop;
    }
    return static_cast<std::size_t>(o - out);
}

#endif

} // namespace

std::size_t pack_portable(const uint8_t* row, std::size_t n, uint8_t* out) {
    uint8_t* o = out;
    std::size_t i = 0;
    while (i < n) {
        const std::size_t run = i + 1 < n ? run_end(row, i + 1, std::min(n, i + 128), row[i]) - i : 1;
        if (run >= 2) {
            *o++ = static_cast<uint8_t>(257 - run);
            *o++ = row[i];
            i += run;
            continue;
        }
        // The literal ends at 128 bytes, at the row's end, or where a triple starts.
        const std::size_t cap = std::min(n, i + 128);
        const std::size_t triples_below = n >= 2 ? std::min(cap, n - 2) : 0; // wholly inside the row
        const std::size_t triple =
            i + 1 < triples_below ? triple_at(row, i + 1, triples_below) : triples_below;
        const std::size_t stop = triple < triples_below ? triple : cap;
        *o++ = static_cast<uint8_t>(stop - i - 1);
        std::memcpy(o, row + i, stop - i);
        o += stop - i;
        i = stop;
    }
    return static_cast<std::size_t>(o - out);
}

std::size_t pack(const uint8_t* row, std::size_t n, uint8_t* out) {
#if defined(__SSE2__)
    // Marks for rows as wide as a drawing can be live on the stack.
    constexpr std::size_t ON_STACK = 512;
    if (words(n) <= ON_STACK) {
        uint64_t pairs[ON_STACK], triples[ON_STACK];
        return pack_marked(row, n, out, pairs, triples);
    }
    const auto marks = std::make_unique_for_overwrite<uint64_t[]>(2 * words(n));
    return pack_marked(row, n, out, marks.get(), marks.get() + words(n));
#else
    return pack_portable(row, n, out);
#endif
}

} // namespace packbits
