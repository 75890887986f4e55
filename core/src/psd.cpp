#include "psd.h"

#include "panic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geom.h"
#include "packbits.h"
#include "utf8.h"

namespace {

constexpr std::array<std::string_view, BLEND_MODE_COUNT> BLEND_KEYS{
    "norm", "mul ", "scrn", "over", "dark", "lite", "div ", "idiv", "hLit", "sLit", "diff", "lddg", "lbrn",
    "dkCl", "lgCl", "vLit", "lLit", "pLit", "hMix", "smud", "fsub", "fdiv", "hue ", "sat ", "colr", "lum ",
};

// Channel ids of a layer record and the pixel byte each one takes.
constexpr std::array<int16_t, 4> CHANNEL_IDS{-1, 0, 1, 2};
constexpr std::array<uint32_t, 4> CHANNEL_BYTES{3, 0, 1, 2};

// Offsets of the two length fields that are filled in once the layers are written.
constexpr std::size_t SECTION_LENGTH_AT = 34;
constexpr std::size_t LAYER_INFO_LENGTH_AT = 38;
// The first layer record, after the layer count.
constexpr std::size_t RECORDS_AT = LAYER_INFO_LENGTH_AT + 6;

constexpr std::string_view TOO_LARGE = "Deze tekening is met al haar lagen te groot voor een PSD-bestand.";

void put8(std::vector<uint8_t>& out, uint8_t v) {
    out.push_back(v);
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v >> 16));
    put16(out, static_cast<uint16_t>(v));
}
void put_text(std::vector<uint8_t>& out, std::string_view s) {
    out.insert(out.end(), s.begin(), s.end());
}
// Code points of a UTF-8 text; a byte that does not start a well-formed sequence stands for
// one U+FFFD, so a damaged name still yields a name.
std::vector<char32_t> decode_utf8(std::string_view s) {
    std::vector<char32_t> cps;
    cps.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const utf8::Decoded d = utf8::decode(s, i);
        cps.push_back(d.cp);
        i += d.valid ? d.size : 1;
    }
    return cps;
}

// The smallest rectangle of rows y0 <= y < y1 that holds every pixel with alpha above 0.
IRect alpha_bounds(std::span<const uint8_t> px, uint32_t width, std::size_t stride, uint32_t y0, uint32_t y1) {
    IRect r = IRect::EMPTY;
    for (uint32_t y = y0; y < y1; ++y) {
        const uint8_t* row = px.data() + std::size_t{y} * stride;
        uint32_t first = width;
        for (uint32_t x = 0; x < width; ++x)
            if (row[x * 4 + 3] != 0) {
                first = x;
                break;
            }
        if (first == width) continue;
        uint32_t last = first;
        for (uint32_t x = width; x-- > first + 1;)
            if (row[x * 4 + 3] != 0) {
                last = x;
                break;
            }
        r = IRect::union_(r, IRect{static_cast<int32_t>(first), static_cast<int32_t>(y),
                                   static_cast<int32_t>(last + 1), static_cast<int32_t>(y + 1)});
    }
    return r;
}

// The four channels of n RGBA pixels, each into a row of its own: planes[c][x] = rgba[4x + c].
void split_channels(const uint8_t* rgba, std::size_t n, std::array<uint8_t*, 4> planes) {
    std::size_t x = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time: three rounds of interleaving sort their bytes by channel.
    for (; x + 16 <= n; x += 16) {
        const auto* in = reinterpret_cast<const __m128i*>(rgba + x * 4);
        const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1), c = _mm_loadu_si128(in + 2),
                      d = _mm_loadu_si128(in + 3);
        const __m128i t0 = _mm_unpacklo_epi8(a, b), t1 = _mm_unpackhi_epi8(a, b), t2 = _mm_unpacklo_epi8(c, d),
                      t3 = _mm_unpackhi_epi8(c, d);
        const __m128i u0 = _mm_unpacklo_epi8(t0, t1), u1 = _mm_unpackhi_epi8(t0, t1),
                      u2 = _mm_unpacklo_epi8(t2, t3), u3 = _mm_unpackhi_epi8(t2, t3);
        // Pixels 0-7 then 8-15: red and green in v0 and v2, blue and alpha in v1 and v3.
        const __m128i v0 = _mm_unpacklo_epi8(u0, u1), v1 = _mm_unpackhi_epi8(u0, u1),
                      v2 = _mm_unpacklo_epi8(u2, u3), v3 = _mm_unpackhi_epi8(u2, u3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[0] + x), _mm_unpacklo_epi64(v0, v2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[1] + x), _mm_unpackhi_epi64(v0, v2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[2] + x), _mm_unpacklo_epi64(v1, v3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[3] + x), _mm_unpackhi_epi64(v1, v3));
    }
#endif
    for (; x < n; ++x)
        for (std::size_t c = 0; c < 4; ++c)
            planes[c][x] = rgba[x * 4 + c];
}

// The colour planes of n premultiplied pixels made straight, as the Source promises.
void straighten(std::array<uint8_t*, 4> planes, std::size_t n) {
    std::size_t x = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time in floats, which are exact here: (c * 255 + a / 2 + 0.5) / a
    // lies at least 0.5 / a from a whole number and its two roundings (1 / a, the product) are
    // off by less than that for every numerator below 2^22, so truncating gives the quotient.
    // Alpha 0 makes the reciprocal infinite, which converts to the least integer and so packs
    // to 0; quotients past 255 saturate to it.
    const __m128i zero = _mm_setzero_si128();
    const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
    for (; x + 16 <= n; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[3] + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_set1_epi8(-1))) == 0xFFFF) continue; // opaque: as held
        const __m128i a16[2]{_mm_unpacklo_epi8(a, zero), _mm_unpackhi_epi8(a, zero)};
        const __m128i half_a[2]{_mm_srli_epi16(a16[0], 1), _mm_srli_epi16(a16[1], 1)};
        __m128 inverse[4];
        for (std::size_t q = 0; q < 4; ++q) {
            const __m128i a32 = q % 2 ? _mm_unpackhi_epi16(a16[q / 2], zero) : _mm_unpacklo_epi16(a16[q / 2], zero);
            inverse[q] = _mm_div_ps(one, _mm_cvtepi32_ps(a32));
        }
        for (std::size_t c = 0; c < 3; ++c) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[c] + x));
            __m128i quotient[4];
            for (std::size_t h = 0; h < 2; ++h) {
                const __m128i c16 = h ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero);
                // c * 255 + a / 2 is below 2^16.
                const __m128i num = _mm_add_epi16(_mm_sub_epi16(_mm_slli_epi16(c16, 8), c16), half_a[h]);
                for (std::size_t q = 0; q < 2; ++q) {
                    const __m128i n32 = q ? _mm_unpackhi_epi16(num, zero) : _mm_unpacklo_epi16(num, zero);
                    quotient[2 * h + q] = _mm_cvttps_epi32(
                        _mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(n32), half), inverse[2 * h + q]));
                }
            }
            const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(quotient[0], quotient[1]),
                                                    _mm_packs_epi32(quotient[2], quotient[3]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[c] + x), packed);
        }
    }
#endif
    for (; x < n; ++x) {
        const uint32_t a = planes[3][x];
        if (a == 255) continue;
        for (std::size_t c = 0; c < 3; ++c)
            planes[c][x] = a == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (planes[c][x] * 255u + a / 2) / a));
    }
}

// Packs the listed channels (pixel bytes: 0 R ... 3 A) of rows y0 <= y < y1, columns
// x0 <= x < x1, of an RGBA image, row by row so that each row is fetched from memory once;
// the band's part k gets channels[k]. The band's memory holds room for the worst case of every
// part, and its counts, from `memory` on: the pages past what a part uses are never touched.
void pack_band(std::span<const uint8_t> px, const psd::Source& source, uint32_t x0, uint32_t y0, uint32_t x1,
               uint32_t y1, std::span<const uint32_t> channels, uint8_t* memory, psd::PackedBand& band) {
    const std::size_t n = x1 - x0, rows = y1 - y0, room = rows * packbits::bound(n);
    band.rows = static_cast<uint32_t>(rows);
    band.bytes = memory;
    band.counts = memory + room * channels.size();
    // The row split into its channels, and made straight there while it is in the cache.
    const auto planes = std::make_unique_for_overwrite<uint8_t[]>(n * 4);
    const std::array<uint8_t*, 4> plane{planes.get(), planes.get() + n, planes.get() + 2 * n, planes.get() + 3 * n};
    for (std::size_t c = 0; c < channels.size(); ++c) {
        band.at[c] = c * room;
        band.size[c] = 0;
    }
    for (std::size_t k = 0; k < rows; ++k) {
        split_channels(px.data() + (y0 + k) * source.stride + std::size_t{x0} * 4, n, plane);
        if (source.premultiplied) straighten(plane, n);
        for (std::size_t c = 0; c < channels.size(); ++c) {
            const std::size_t len = packbits::pack(plane[channels[c]], n, band.bytes + band.at[c] + band.size[c]);
            // A packed row is at most width + width / 128 + 1 bytes, well inside 16 bits for MAX_SIDE.
            uint8_t* count = band.counts + 2 * (c * rows + k);
            count[0] = static_cast<uint8_t>(len >> 8);
            count[1] = static_cast<uint8_t>(len);
            band.size[c] += len;
        }
    }
}

// `image`'s memory with room for `total` bytes: what it holds when that is enough, else fresh.
uint8_t* room_for(psd::Packed& image, std::size_t total) {
    if (image.room < total || !image.memory) {
        image.memory.reset();
        image.memory = std::make_unique_for_overwrite<uint8_t[]>(std::max<std::size_t>(total, 1));
        image.room = total;
    }
    return image.memory.get();
}

// Rows per piece of packing work: small enough to spread a layer over every thread, large
// enough that a piece costs far more than handing it out.
constexpr uint32_t BAND_ROWS = 64;

void run(const psd::ParallelFor& parallel, std::size_t count, const std::function<void(std::size_t)>& body) {
    if (parallel) {
        parallel(count, body);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            body(i);
    }
}

// Memory for a band of BAND_ROWS rows of `width` bytes a channel, every channel and its counts.
std::size_t band_room(std::size_t width, std::size_t channels) {
    return BAND_ROWS * (packbits::bound(width) + 2) * channels;
}

// Every channel of the rectangle's rows, a band at a time, into `out`'s memory.
psd::Packed pack_rect(std::span<const uint8_t> px, const psd::Source& source, IRect r,
                      const psd::ParallelFor& parallel, psd::Packed out) {
    out.bounds = r;
    out.bands.clear();
    if (r.is_empty()) return out;
    const auto y0 = static_cast<uint32_t>(r.y0), y1 = static_cast<uint32_t>(r.y1);
    out.bands.resize((y1 - y0 + BAND_ROWS - 1) / BAND_ROWS);
    const std::size_t each = band_room(static_cast<std::size_t>(r.width()), 4);
    uint8_t* const memory = room_for(out, each * out.bands.size());
    run(parallel, out.bands.size(), [&](std::size_t i) {
        constexpr std::array<uint32_t, 4> all{0, 1, 2, 3};
        const auto top = static_cast<uint32_t>(y0 + i * BAND_ROWS);
        pack_band(px, source, static_cast<uint32_t>(r.x0), top, static_cast<uint32_t>(r.x1),
                  std::min(y1, top + BAND_ROWS), all, memory + i * each, out.bands[i]);
    });
    return out;
}

// Why a file of this size and this many layers cannot be written; none when it can.
std::optional<std::string> refusal(uint32_t width, uint32_t height, std::size_t layers) {
    if (width == 0 || height == 0 || width > psd::MAX_SIDE || height > psd::MAX_SIDE)
        return "Een PSD-bestand kan alleen tekeningen van 1 tot 30000 pixels breed en hoog bevatten.";
    if (layers > static_cast<std::size_t>(std::numeric_limits<int16_t>::max()))
        return "Een PSD-bestand kan niet meer dan 32767 lagen bevatten.";
    return std::nullopt;
}

void check_length(std::span<const uint8_t> pixels, uint32_t width, uint32_t height, const char* what) {
    if (pixels.size() != std::size_t{width} * height * 4) panic::fail(what);
}

// The source's rows with its stride filled in; they must lie inside the pixels.
psd::Source checked(psd::Source source, std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                    const char* what) {
    const std::size_t row = std::size_t{width} * 4;
    if (source.stride == 0) {
        check_length(pixels, width, height, what);
        source.stride = row;
    } else if (source.stride < row || pixels.size() < source.stride * (height - std::size_t{height > 0}) + row) {
        panic::fail(what);
    }
    return source;
}

// Bytes of one channel (by pixel byte) over all bands of a packed image.
std::size_t packed_bytes(const psd::Packed& p, uint32_t channel) {
    std::size_t n = 0;
    for (const psd::PackedBand& b : p.bands)
        n += b.size[channel];
    return n;
}

// The compression marks and the zeros of the padding and the global layer mask length.
constexpr std::array<uint8_t, 2> RAW{0, 0}, PACKBITS{0, 1};
constexpr std::array<uint8_t, 7> ZEROS{};

// The pieces of one channel of a packed image as the file holds them: its row counts, then
// its rows, band after band.
void counts_of(const psd::Packed& p, uint32_t channel, std::vector<std::span<const uint8_t>>& pieces) {
    for (const psd::PackedBand& b : p.bands)
        pieces.emplace_back(b.counts + 2 * std::size_t{channel} * b.rows, 2 * std::size_t{b.rows});
}
void rows_of(const psd::Packed& p, uint32_t channel, std::vector<std::span<const uint8_t>>& pieces) {
    for (const psd::PackedBand& b : p.bands)
        if (b.size[channel] > 0) pieces.emplace_back(b.bytes + b.at[channel], b.size[channel]);
}

// Makes room for `total` bytes of file. Its fresh pages are faulted in on every thread first:
// one thread alone spent longer faulting them than all the packing took.
void make_room(std::vector<uint8_t>& out, std::size_t total, const psd::ParallelFor& parallel) {
    out.reserve(total);
    constexpr std::size_t PIECE = 8u << 20;
    if (parallel && total > PIECE) {
        const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        const auto p = reinterpret_cast<uintptr_t>(out.data());
        const uintptr_t first = (p + page - 1) / page * page, end = (p + total) / page * page;
        if (end > first)
            run(parallel, (end - first + PIECE - 1) / PIECE, [&](std::size_t i) {
                const uintptr_t from = first + i * PIECE, to = std::min(end, from + PIECE);
                // Only a hint: where the system cannot, the first write faults the pages as ever.
                (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
            });
    }
    out.resize(total);
}

std::string_view blend_key(BlendMode m) {
    const auto i = static_cast<std::size_t>(m);
    return i < BLEND_KEYS.size() ? BLEND_KEYS[i] : BLEND_KEYS[0];
}

void append_record(std::vector<uint8_t>& out, const PsdLayer& layer, IRect b, const std::array<uint32_t, 4>& lengths) {
    const bool empty = b.is_empty();
    put32(out, empty ? 0 : static_cast<uint32_t>(b.y0));
    put32(out, empty ? 0 : static_cast<uint32_t>(b.x0));
    put32(out, empty ? 0 : static_cast<uint32_t>(b.y1));
    put32(out, empty ? 0 : static_cast<uint32_t>(b.x1));
    put16(out, 4);
    for (std::size_t c = 0; c < 4; ++c) {
        put16(out, static_cast<uint16_t>(CHANNEL_IDS[c]));
        put32(out, lengths[c]);
    }
    put_text(out, "8BIM");
    put_text(out, blend_key(layer.blend));
    const float opacity = std::clamp(layer.opacity, 0.0f, 1.0f);
    put8(out, geom::sat_cast<uint8_t>(std::round(opacity * 255.0f)));
    put8(out, layer.clip ? 1 : 0);
    put8(out, layer.visible ? 0 : 2);
    put8(out, 0);

    const std::vector<char32_t> cps = decode_utf8(layer.name);
    const std::size_t pascal_len = std::min<std::size_t>(cps.size(), 255);
    const std::size_t pascal_padded = (1 + pascal_len + 3) / 4 * 4;
    std::vector<uint16_t> units;
    units.reserve(cps.size());
    for (char32_t cp : cps) {
        if (cp < 0x10000) {
            units.push_back(static_cast<uint16_t>(cp));
        } else {
            units.push_back(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    const std::size_t luni_len = (4 + 2 * units.size() + 3) / 4 * 4;
    put32(out, static_cast<uint32_t>(8 + pascal_padded + 12 + luni_len));
    put32(out, 0);
    put32(out, 0);
    put8(out, static_cast<uint8_t>(pascal_len));
    for (std::size_t i = 0; i < pascal_len; ++i)
        put8(out, cps[i] >= 32 && cps[i] <= 126 ? static_cast<uint8_t>(cps[i]) : uint8_t{'_'});
    out.resize(out.size() + pascal_padded - 1 - pascal_len);

    put_text(out, "8BIM");
    put_text(out, "luni");
    put32(out, static_cast<uint32_t>(luni_len));
    put32(out, static_cast<uint32_t>(units.size()));
    for (uint16_t u : units)
        put16(out, u);
    out.resize(out.size() + luni_len - 4 - 2 * units.size());
}

} // namespace

namespace psd {

void pack_bits(std::span<const uint8_t> row, std::vector<uint8_t>& out) {
    const std::size_t at = out.size();
    out.resize(at + packbits::bound(row.size()));
    out.resize(at + packbits::pack(row.data(), row.size(), out.data() + at));
}

EncodedRows encode_rows(std::span<const uint8_t> pixels, uint32_t width, uint32_t x0, uint32_t y0,
                        uint32_t x1, uint32_t y1, uint32_t channel) {
    if (x1 <= x0 || y1 <= y0) return {};
    PackedBand band;
    std::vector<uint8_t> memory(std::size_t{y1 - y0} * (packbits::bound(x1 - x0) + 2));
    pack_band(pixels, Source{std::size_t{width} * 4}, x0, y0, x1, y1, std::span(&channel, 1), memory.data(), band);
    EncodedRows out;
    for (uint32_t k = 0; k < band.rows; ++k)
        out.counts.push_back(static_cast<uint16_t>(band.counts[2 * k] << 8 | band.counts[2 * k + 1]));
    out.data.assign(band.bytes + band.at[0], band.bytes + band.at[0] + band.size[0]);
    return out;
}

Packed pack_layer(uint32_t width, uint32_t height, std::span<const uint8_t> pixels, const ParallelFor& parallel,
                  Source source, Packed reuse) {
    source = checked(source, pixels, width, height, "psd::pack_layer: laagpixels hebben de verkeerde lengte");
    // The bounds a band of rows at a time.
    std::vector<IRect> bounds((height + BAND_ROWS - 1) / BAND_ROWS);
    run(parallel, bounds.size(), [&](std::size_t i) {
        const auto y0 = static_cast<uint32_t>(i * BAND_ROWS);
        bounds[i] = alpha_bounds(pixels, width, source.stride, y0, std::min(height, y0 + BAND_ROWS));
    });
    IRect all = IRect::EMPTY;
    for (const IRect& b : bounds)
        all = IRect::union_(all, b);
    return pack_rect(pixels, source, all, parallel, std::move(reuse));
}

Packed pack_flattened(uint32_t width, uint32_t height, std::span<const uint8_t> pixels, const ParallelFor& parallel,
                      Source source, Packed reuse) {
    source = checked(source, pixels, width, height,
                     "psd::pack_flattened: samengevoegd beeld heeft de verkeerde lengte");
    return pack_rect(pixels, source, {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)}, parallel,
                     std::move(reuse));
}

Packed pack_filled(uint32_t width, uint32_t height, std::array<uint8_t, 4> rgba) {
    Packed out;
    if (width == 0 || height == 0 || rgba[3] == 0) return out;
    out.bounds = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    // Every row of a channel packs alike: packed once, copied into every band.
    std::array<std::vector<uint8_t>, 4> rows;
    std::size_t row_bytes = 0;
    for (std::size_t c = 0; c < 4; ++c) {
        pack_bits(std::vector<uint8_t>(width, rgba[c]), rows[c]);
        row_bytes += rows[c].size() + 2;
    }
    out.bands.resize((height + BAND_ROWS - 1) / BAND_ROWS);
    uint8_t* memory = room_for(out, row_bytes * height);
    for (std::size_t i = 0; i < out.bands.size(); ++i) {
        PackedBand& band = out.bands[i];
        band.rows = std::min<uint32_t>(BAND_ROWS, height - static_cast<uint32_t>(i) * BAND_ROWS);
        band.bytes = memory;
        std::size_t total = 0;
        for (std::size_t c = 0; c < 4; ++c) {
            band.at[c] = total;
            band.size[c] = rows[c].size() * band.rows;
            total += band.size[c];
        }
        band.counts = memory + total;
        memory += total + std::size_t{band.rows} * 8;
        for (std::size_t c = 0; c < 4; ++c)
            for (uint32_t k = 0; k < band.rows; ++k) {
                std::memcpy(band.bytes + band.at[c] + k * rows[c].size(), rows[c].data(), rows[c].size());
                band.counts[2 * (c * band.rows + k)] = static_cast<uint8_t>(rows[c].size() >> 8);
                band.counts[2 * (c * band.rows + k) + 1] = static_cast<uint8_t>(rows[c].size());
            }
    }
    return out;
}

std::expected<void, std::string> BytesSink::append(std::span<const std::span<const uint8_t>> pieces) {
    for (std::span<const uint8_t> p : pieces)
        bytes.insert(bytes.end(), p.begin(), p.end());
    return {};
}

std::expected<void, std::string> BytesSink::write_at(std::size_t at, std::span<const uint8_t> b) {
    if (at + b.size() > bytes.size()) panic::fail("psd::BytesSink: schrijft voorbij het einde");
    std::memcpy(bytes.data() + at, b.data(), b.size());
    return {};
}

Writer::Writer(uint32_t width, uint32_t height, std::span<const PsdLayer> layers, Sink& sink, std::size_t head)
    : width_(width), height_(height), layers_(layers), sink_(&sink), head_size_(head) {}

std::expected<Writer, std::string> Writer::start(uint32_t width, uint32_t height, std::span<const PsdLayer> layers,
                                                 Sink& sink) {
    if (auto why = refusal(width, height, layers.size())) return std::unexpected(*why);
    Writer w(width, height, layers, sink, 0);
    // The head's size does not depend on what its fields will hold.
    w.head_size_ = RECORDS_AT + w.records().size();
    const std::vector<uint8_t> room(w.head_size_, 0);
    const std::span<const uint8_t> piece[] = {room};
    if (auto r = sink.append(piece); !r) return std::unexpected(r.error());
    return w;
}

// The layer count, the records and the channel data, with `more` bytes of channel data to come.
std::size_t Writer::layer_info(std::size_t more) const {
    return 2 + (head_size_ - RECORDS_AT) + channel_data_ + more;
}

// The layer and mask section after its length field: the layer information's length, the layer
// information padded to four bytes, and the global layer mask's empty length.
std::size_t Writer::section_length(std::size_t more) const {
    const std::size_t info = layer_info(more);
    return 4 + info + (4 - info % 4) % 4 + 4;
}

// The layer records, from the plans made so far.
std::vector<uint8_t> Writer::records() const {
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const Plan plan = i < plans_.size() ? plans_[i] : Plan{};
        append_record(out, layers_[i], plan.bounds, plan.lengths);
    }
    return out;
}

// Header and empty sections, the layer count and the records.
std::vector<uint8_t> Writer::head() const {
    const std::vector<uint8_t> records = this->records();
    const std::size_t section = section_length(0);
    std::vector<uint8_t> head;
    head.reserve(LAYER_INFO_LENGTH_AT + 6 + records.size());
    put_text(head, "8BPS");
    put16(head, 1);
    head.resize(head.size() + 6);
    put16(head, 4);
    put32(head, height_);
    put32(head, width_);
    put16(head, 8);
    put16(head, 3);
    put32(head, 0); // colour mode data
    put32(head, 0); // image resources
    put32(head, static_cast<uint32_t>(section));
    put32(head, static_cast<uint32_t>(section - 8));
    put16(head, static_cast<uint16_t>(-static_cast<int16_t>(layers_.size())));
    head.insert(head.end(), records.begin(), records.end());
    return head;
}

std::expected<void, std::string> Writer::add(const Packed& packed) {
    if (plans_.size() >= layers_.size()) panic::fail("psd::Writer: meer lagen dan aangekondigd");
    Plan plan{packed.bounds, {}};
    const bool empty = packed.bounds.is_empty();
    const auto rows = static_cast<std::size_t>(std::max<int64_t>(packed.bounds.height(), 0));
    std::size_t data = 0;
    for (std::size_t c = 0; c < 4; ++c) {
        const std::size_t n = empty ? 2 : 2 + 2 * rows + packed_bytes(packed, CHANNEL_BYTES[c]);
        // Lengths past 32 bits are caught with the section length below.
        plan.lengths[c] = static_cast<uint32_t>(n);
        data += n;
    }
    // The section holds every layer's data: a stack that outgrows it is refused before the
    // layer that makes it too long is written.
    if (section_length(data) > std::numeric_limits<uint32_t>::max()) return std::unexpected(std::string(TOO_LARGE));
    std::vector<std::span<const uint8_t>> pieces;
    for (std::size_t c = 0; c < 4; ++c) {
        if (empty) {
            pieces.emplace_back(RAW);
            continue;
        }
        pieces.emplace_back(PACKBITS);
        counts_of(packed, CHANNEL_BYTES[c], pieces);
        rows_of(packed, CHANNEL_BYTES[c], pieces);
    }
    if (auto r = sink_->append(pieces); !r) return r;
    plans_.push_back(plan);
    channel_data_ += data;
    return {};
}

std::expected<void, std::string> Writer::finish(const Packed& flattened) {
    if (plans_.size() != layers_.size()) panic::fail("psd::Writer: niet elke laag is geschreven");
    if (flattened.bounds != IRect{0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)})
        panic::fail("psd::Writer: het samengevoegde beeld is niet heel");
    if (section_length(0) > std::numeric_limits<uint32_t>::max()) return std::unexpected(std::string(TOO_LARGE));
    const std::vector<uint8_t> h = head();
    if (h.size() != head_size_) panic::fail("psd::Writer: de kop kwam niet op zijn lengte uit");
    // Padding of the layer information to four bytes, the empty global layer mask, then the
    // flattened image: every channel's row counts, then every channel's rows.
    const std::size_t padding = (4 - layer_info(0) % 4) % 4;
    std::vector<std::span<const uint8_t>> pieces{std::span(ZEROS).first(padding + 4), std::span(PACKBITS)};
    for (uint32_t c = 0; c < 4; ++c)
        counts_of(flattened, c, pieces);
    for (uint32_t c = 0; c < 4; ++c)
        rows_of(flattened, c, pieces);
    if (auto r = sink_->append(pieces); !r) return r;
    return sink_->write_at(0, h);
}

namespace {

// Keeps where every piece goes, to copy them into one buffer at once, in any order. The pieces
// are borrowed: the packed images outlive the copy.
class Gathered final : public Sink {
  public:
    std::expected<void, std::string> append(std::span<const std::span<const uint8_t>> pieces) override {
        for (std::span<const uint8_t> p : pieces) {
            pieces_.push_back({p, size_});
            size_ += p.size();
        }
        return {};
    }
    std::expected<void, std::string> write_at(std::size_t at, std::span<const uint8_t> bytes) override {
        over_.push_back({std::vector<uint8_t>(bytes.begin(), bytes.end()), at});
        return {};
    }
    std::vector<uint8_t> bytes(const ParallelFor& parallel) const {
        std::vector<uint8_t> out;
        make_room(out, size_, parallel);
        run(parallel, pieces_.size(), [&](std::size_t i) {
            std::memcpy(out.data() + pieces_[i].at, pieces_[i].bytes.data(), pieces_[i].bytes.size());
        });
        for (const Over& o : over_)
            std::memcpy(out.data() + o.at, o.bytes.data(), o.bytes.size());
        return out;
    }

  private:
    struct Piece {
        std::span<const uint8_t> bytes;
        std::size_t at;
    };
    struct Over {
        std::vector<uint8_t> bytes;
        std::size_t at;
    };
    std::vector<Piece> pieces_;
    std::vector<Over> over_;
    std::size_t size_ = 0;
};

} // namespace

std::expected<std::vector<uint8_t>, std::string> write_packed(uint32_t width, uint32_t height,
                                                              std::span<const PsdLayer> layers,
                                                              std::span<const Packed> packed, const Packed& flattened,
                                                              const ParallelFor& parallel) {
    if (packed.size() != layers.size()) panic::fail("psd::write_packed: niet elke laag is ingepakt");
    Gathered file;
    auto writer = Writer::start(width, height, layers, file);
    if (!writer) return std::unexpected(writer.error());
    for (const Packed& p : packed)
        if (auto r = writer->add(p); !r) return std::unexpected(r.error());
    if (auto r = writer->finish(flattened); !r) return std::unexpected(r.error());
    return file.bytes(parallel);
}

std::expected<std::vector<uint8_t>, std::string> write_psd(uint32_t width, uint32_t height,
                                                           std::span<const PsdLayer> layers,
                                                           std::span<const uint8_t> flattened,
                                                           const ParallelFor& parallel) {
    if (auto why = refusal(width, height, layers.size())) return std::unexpected(*why);
    check_length(flattened, width, height, "psd::write_psd: samengevoegd beeld heeft de verkeerde lengte");
    for (const PsdLayer& l : layers)
        check_length(l.pixels, width, height, "psd::write_psd: laagpixels hebben de verkeerde lengte");
    std::vector<Packed> packed;
    packed.reserve(layers.size());
    for (const PsdLayer& l : layers)
        packed.push_back(pack_layer(width, height, l.pixels, parallel));
    return write_packed(width, height, layers, packed, pack_flattened(width, height, flattened, parallel), parallel);
}

void apply_mask_layer(std::span<uint8_t> target, std::span<const uint8_t> mask) {
    const std::size_t n = std::min(target.size(), mask.size()) / 4;
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t* m = mask.data() + i * 4;
        const float ma = static_cast<float>(m[3]) / 255.0f;
        const float r = static_cast<float>(m[0]) / 255.0f * ma + (1.0f - ma);
        const float g = static_cast<float>(m[1]) / 255.0f * ma + (1.0f - ma);
        const float b = static_cast<float>(m[2]) / 255.0f * ma + (1.0f - ma);
        const float lum = std::clamp(0.299f * r + 0.587f * g + 0.114f * b, 0.0f, 1.0f);
        uint8_t& a = target[i * 4 + 3];
        a = geom::sat_cast<uint8_t>(std::round(static_cast<float>(a) * lum));
    }
}

} // namespace psd
