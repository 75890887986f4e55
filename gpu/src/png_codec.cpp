#include "png_codec.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace png_codec {

namespace {

constexpr std::array<uint8_t, 8> SIGNATURE{137, 80, 78, 71, 13, 10, 26, 10};
// As large as libpng is allowed to read here: a side of 2^24 and 128 MiB of filtered rows.
constexpr uint32_t MAX_SIDE = 1u << 24;
constexpr uint64_t MAX_FILTERED = 128ull << 20;
constexpr uint32_t MAX_CHUNK = 0x7fffffffu;

uint32_t be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v)};
    out.insert(out.end(), b, b + 4);
}

bool named(const uint8_t* type, const char (&name)[5]) {
    return std::memcmp(type, name, 4) == 0;
}

// A chunk as it lies in the file: `data` spans its payload.
struct Chunk {
    const uint8_t* type = nullptr;
    std::span<const uint8_t> data;
    bool crc_ok() const {
        const uint32_t crc = libdeflate_crc32(libdeflate_crc32(0, type, 4), data.data(), data.size());
        return crc == be32(data.data() + data.size());
    }
};

// The chunk at `at`, which moves past it; false when the file ends inside it.
bool next_chunk(std::span<const uint8_t> png, std::size_t& at, Chunk& c) {
    if (png.size() - at < 12) return false;
    const uint32_t len = be32(png.data() + at);
    if (len > MAX_CHUNK || png.size() - at - 12 < len) return false;
    c.type = png.data() + at + 4;
    c.data = png.subspan(at + 8, len);
    at += std::size_t{len} + 12;
    return true;
}

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// Each worker keeps its coder and buffers from file to file: fresh memory costs a page fault
// a page, which at a tile's size is as much as the inflating.
libdeflate_decompressor* decompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, FreeDecompressor> d(libdeflate_alloc_decompressor());
    return d.get();
}

libdeflate_compressor* compressor(int level) {
    thread_local std::array<std::unique_ptr<libdeflate_compressor, FreeCompressor>, 13> made;
    level = std::clamp(level, 0, 12);
    if (!made[level]) made[level].reset(libdeflate_alloc_compressor(level));
    return made[level].get();
}

// A buffer kept for the next file, unless this one was large: a big picture opened once
// should not hold its size in every thread that ever decoded one.
struct Kept {
    std::vector<uint8_t>& buffer;
    ~Kept() {
        if (buffer.capacity() > (4u << 20)) std::vector<uint8_t>().swap(buffer);
    }
};

uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Sub, the filter every tile is written with: each byte adds the decoded byte a pixel to its
// left, so a row is a running sum of pixels. Byte by byte that is one long chain of additions;
// four pixels at a time it is two shifted additions and the carry of the last pixel.
void unfilter_sub(const uint8_t* in, uint8_t* out, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    __m128i left = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi8(x, left);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), x);
        left = _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3));
    }
#endif
    for (; i < n; ++i)
        out[i] = static_cast<uint8_t>(in[i] + (i >= 4 ? out[i - 4] : 0));
}

// Undoes one row's filter from `in` into `out`; `prior` is the row above as decoded, null for
// the first. False for a filter type PNG does not have.
bool unfilter(int type, const uint8_t* in, uint8_t* out, const uint8_t* prior, std::size_t n) {
    constexpr std::size_t bpp = 4;
    switch (type) {
    case 0:
        std::memcpy(out, in, n);
        return true;
    case 1:
        unfilter_sub(in, out, n);
        return true;
    case 2:
        if (!prior) {
            std::memcpy(out, in, n);
            return true;
        }
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>(in[i] + prior[i]);
        return true;
    case 3:
        for (std::size_t i = 0; i < n; ++i) {
            const int left = i >= bpp ? out[i - bpp] : 0, up = prior ? prior[i] : 0;
            out[i] = static_cast<uint8_t>(in[i] + ((left + up) >> 1));
        }
        return true;
    case 4:
        for (std::size_t i = 0; i < n; ++i) {
            const int left = i >= bpp ? out[i - bpp] : 0, up = prior ? prior[i] : 0,
                      corner = prior && i >= bpp ? prior[i - bpp] : 0;
            out[i] = static_cast<uint8_t>(in[i] + paeth(left, up, corner));
        }
        return true;
    default:
        return false;
    }
}

void put_chunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, std::size_t n) {
    put32(out, static_cast<uint32_t>(n));
    const std::size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + n);
    put32(out, libdeflate_crc32(0, out.data() + at, n + 4));
}

} // namespace

Size rgba8_size(std::span<const uint8_t> png) {
    if (png.size() < SIGNATURE.size() || std::memcmp(png.data(), SIGNATURE.data(), SIGNATURE.size()) != 0)
        return {};
    std::size_t at = SIGNATURE.size();
    Chunk c;
    if (!next_chunk(png, at, c) || !named(c.type, "IHDR") || c.data.size() != 13) return {};
    const uint8_t* d = c.data.data();
    const uint32_t w = be32(d), h = be32(d + 4);
    // Depth 8, RGBA, deflate, adaptive filtering, not interlaced.
    if (d[8] != 8 || d[9] != 6 || d[10] != 0 || d[11] != 0 || d[12] != 0) return {};
    if (w == 0 || h == 0 || w > MAX_SIDE || h > MAX_SIDE) return {};
    if (uint64_t{h} * (uint64_t{w} * 4 + 1) > MAX_FILTERED) return {};
    return {w, h};
}

bool decode_rgba8(std::span<const uint8_t> png, uint32_t width, uint32_t height, uint8_t* first,
                  std::size_t stride) {
    const Size size = rgba8_size(png);
    if (size.width == 0 || size.width != width || size.height != height) return false;
    std::size_t at = SIGNATURE.size();
    Chunk c;
    next_chunk(png, at, c);
    if (!c.crc_ok()) return false;

    // Ancillary chunks before the pixels are skipped unread, as the libpng path skips them;
    // a critical one other than the pixels' is left to libpng.
    thread_local std::vector<uint8_t> joined;
    const Kept keep_joined{joined};
    std::span<const uint8_t> deflated;
    std::size_t idats = 0;
    while (next_chunk(png, at, c)) {
        const bool idat = named(c.type, "IDAT");
        if (!idat) {
            if (idats > 0) break;
            if ((c.type[0] & 0x20) == 0) return false;
            continue;
        }
        if (!c.crc_ok()) return false;
        // One chunk is inflated where it lies; several are joined first.
        if (idats == 1) joined.assign(deflated.begin(), deflated.end());
        if (idats >= 1) joined.insert(joined.end(), c.data.begin(), c.data.end());
        else deflated = c.data;
        ++idats;
    }
    if (idats == 0) return false;
    if (idats > 1) deflated = joined;

    const std::size_t row = std::size_t{width} * 4;
    thread_local std::vector<uint8_t> filtered;
    const Kept keep_filtered{filtered};
    filtered.resize((row + 1) * height);
    // No room for a byte more: a stream that holds more or fewer rows than the image has is
    // a fault of the file.
    if (libdeflate_zlib_decompress(decompressor(), deflated.data(), deflated.size(), filtered.data(),
                                   filtered.size(), nullptr) != LIBDEFLATE_SUCCESS)
        return false;
    const uint8_t* prior = nullptr;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = filtered.data() + (row + 1) * y;
        uint8_t* out = first + stride * y;
        if (!unfilter(in[0], in + 1, out, prior, row)) return false;
        prior = out;
    }
    return true;
}

bool encode(uint32_t w, uint32_t h, int channels, const std::function<const uint8_t*(uint32_t)>& row, int level,
            std::vector<uint8_t>& out) {
    static constexpr uint8_t COLOUR_TYPE[5] = {0, 0, 4, 2, 6};
    libdeflate_compressor* c = compressor(level);
    if (!c || channels < 1 || channels > 4) return false;
    const std::size_t bpp = static_cast<std::size_t>(channels), n = std::size_t{w} * bpp;
    thread_local std::vector<uint8_t> filtered;
    const Kept keep_filtered{filtered};
    filtered.resize((n + 1) * h);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* in = row(y);
        uint8_t* f = filtered.data() + (n + 1) * y;
        f[0] = 1; // Sub: each byte less the one a pixel to its left
        std::memcpy(f + 1, in, std::min(bpp, n));
        for (std::size_t i = bpp; i < n; ++i)
            f[1 + i] = static_cast<uint8_t>(in[i] - in[i - bpp]);
    }
    thread_local std::vector<uint8_t> deflated;
    const Kept keep_deflated{deflated};
    deflated.resize(libdeflate_zlib_compress_bound(c, filtered.size()));
    const std::size_t size =
        libdeflate_zlib_compress(c, filtered.data(), filtered.size(), deflated.data(), deflated.size());
    if (size == 0) return false;

    out.insert(out.end(), SIGNATURE.begin(), SIGNATURE.end());
    uint8_t ihdr[13] = {};
    for (int i = 0; i < 4; ++i) {
        ihdr[i] = static_cast<uint8_t>(w >> (24 - 8 * i));
        ihdr[4 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
    }
    ihdr[8] = 8;
    ihdr[9] = COLOUR_TYPE[channels];
    put_chunk(out, "IHDR", ihdr, sizeof ihdr);
    // A chunk holds at most 2^31 - 1 bytes; readers take IDAT chunks of any size below that.
    constexpr std::size_t PART = 1u << 30;
    for (std::size_t at = 0; at < size; at += PART)
        put_chunk(out, "IDAT", deflated.data() + at, std::min(PART, size - at));
    put_chunk(out, "IEND", nullptr, 0);
    return true;
}

} // namespace png_codec
