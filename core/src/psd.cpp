#include "psd.h"

#include "panic.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "geom.h"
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
void patch16(std::vector<uint8_t>& out, std::size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v >> 8);
    out[at + 1] = static_cast<uint8_t>(v);
}
void patch32(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
    patch16(out, at, static_cast<uint16_t>(v >> 16));
    patch16(out, at + 2, static_cast<uint16_t>(v));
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
IRect alpha_bounds(std::span<const uint8_t> px, uint32_t width, uint32_t y0, uint32_t y1) {
    IRect r = IRect::EMPTY;
    for (uint32_t y = y0; y < y1; ++y) {
        const uint8_t* row = px.data() + std::size_t{y} * width * 4;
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

// The most bytes PackBits makes of a row of n bytes: one header per 128 literal bytes.
std::size_t packed_bound(std::size_t n) {
    return n + (n + 127) / 128;
}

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

// Writes the PackBits form of a row to `out`, which has room for packed_bound(n) bytes;
// returns its length.
std::size_t pack_row(const uint8_t* row, std::size_t n, uint8_t* out) {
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
        // A literal gives way only to a triple: a pair costs as much inside it as on its own.
        // It ends at 128 bytes, at the row's end, or where a triple starts.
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

// Rows y0 <= y < y1, columns x0 <= x < x1 of one channel, packed: the byte count of every
// row and the rows' bytes one after the other.
struct PackedRows {
    std::vector<uint16_t> counts;
    std::vector<uint8_t> data;
};

// Packs the listed channels (pixel bytes: 0 R ... 3 A) of those rows of an RGBA image, row by
// row so that each row is fetched from memory once; out[k] gets channels[k].
void pack_rows(std::span<const uint8_t> px, uint32_t width, uint32_t x0, uint32_t y0, uint32_t x1,
               uint32_t y1, std::span<const uint32_t> channels, std::span<PackedRows> out) {
    const std::size_t n = x1 - x0, rows = y1 - y0, room_size = rows * packed_bound(n);
    // Packed into room for the worst case, then kept at the size it came to.
    auto room = std::make_unique_for_overwrite<uint8_t[]>(room_size * channels.size());
    auto row = std::make_unique_for_overwrite<uint8_t[]>(n);
    std::vector<std::size_t> used(channels.size(), 0);
    for (PackedRows& r : out)
        r.counts.resize(rows);
    for (std::size_t k = 0; k < rows; ++k) {
        const uint8_t* src = px.data() + ((y0 + k) * width + x0) * 4;
        for (std::size_t c = 0; c < channels.size(); ++c) {
            const uint8_t* s = src + channels[c];
            for (std::size_t x = 0; x < n; ++x)
                row[x] = s[x * 4];
            const std::size_t len = pack_row(row.get(), n, room.get() + c * room_size + used[c]);
            // A packed row is at most width + width / 128 + 1 bytes, well inside 16 bits for MAX_SIDE.
            out[c].counts[k] = static_cast<uint16_t>(len);
            used[c] += len;
        }
    }
    for (std::size_t c = 0; c < channels.size(); ++c)
        out[c].data.assign(room.get() + c * room_size, room.get() + c * room_size + used[c]);
}

// Rows per piece of packing work: small enough to spread a layer over every thread, large
// enough that a piece costs far more than handing it out.
constexpr uint32_t BAND_ROWS = 64;

// A band of rows of one image (a layer or the flattened image), packed channel by channel
// (by pixel byte: 0 R ... 3 A).
struct Band {
    std::span<const uint8_t> pixels;
    uint32_t x0, y0, x1, y1;
    std::array<PackedRows, 4> channels;
};

// Splits rows y0 <= y < y1 of an image into bands.
void add_bands(std::vector<Band>& bands, std::span<const uint8_t> pixels, uint32_t x0, uint32_t y0,
               uint32_t x1, uint32_t y1) {
    for (uint32_t y = y0; y < y1; y += BAND_ROWS)
        bands.push_back(Band{pixels, x0, y, x1, std::min(y1, y + BAND_ROWS), {}});
}

void run(const psd::ParallelFor& parallel, std::size_t count, const std::function<void(std::size_t)>& body) {
    if (parallel) {
        parallel(count, body);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            body(i);
    }
}

struct LayerPlan {
    IRect bounds;
    std::size_t first_band = 0, bands = 0; // its bands in the list of all bands
    std::array<uint32_t, 4> lengths{};     // of each channel's image data, in record order
};

std::string_view blend_key(BlendMode m) {
    const auto i = static_cast<std::size_t>(m);
    return i < BLEND_KEYS.size() ? BLEND_KEYS[i] : BLEND_KEYS[0];
}

void append_record(std::vector<uint8_t>& out, const PsdLayer& layer, const LayerPlan& plan) {
    const IRect& b = plan.bounds;
    const bool empty = b.is_empty();
    put32(out, empty ? 0 : static_cast<uint32_t>(b.y0));
    put32(out, empty ? 0 : static_cast<uint32_t>(b.x0));
    put32(out, empty ? 0 : static_cast<uint32_t>(b.y1));
    put32(out, empty ? 0 : static_cast<uint32_t>(b.x1));
    put16(out, 4);
    for (std::size_t c = 0; c < 4; ++c) {
        put16(out, static_cast<uint16_t>(CHANNEL_IDS[c]));
        put32(out, plan.lengths[c]);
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
    out.resize(at + packed_bound(row.size()));
    out.resize(at + pack_row(row.data(), row.size(), out.data() + at));
}

EncodedRows encode_rows(std::span<const uint8_t> pixels, uint32_t width, uint32_t x0, uint32_t y0,
                        uint32_t x1, uint32_t y1, uint32_t channel) {
    if (x1 <= x0 || y1 <= y0) return {};
    std::array<PackedRows, 1> r;
    pack_rows(pixels, width, x0, y0, x1, y1, std::span(&channel, 1), r);
    return {std::move(r[0].counts), std::move(r[0].data)};
}

std::expected<std::vector<uint8_t>, std::string> write_psd(uint32_t width, uint32_t height,
                                                           std::span<const PsdLayer> layers,
                                                           std::span<const uint8_t> flattened,
                                                           const ParallelFor& parallel) {
    if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE)
        return std::unexpected(
            "Een PSD-bestand kan alleen tekeningen van 1 tot 30000 pixels breed en hoog bevatten.");
    if (layers.size() > static_cast<std::size_t>(std::numeric_limits<int16_t>::max()))
        return std::unexpected("Een PSD-bestand kan niet meer dan 32767 lagen bevatten.");
    const std::size_t image_bytes = std::size_t{width} * height * 4;
    if (flattened.size() != image_bytes)
        panic::fail("psd::write_psd: samengevoegd beeld heeft de verkeerde lengte");
    for (const PsdLayer& l : layers)
        if (l.pixels.size() != image_bytes)
            panic::fail("psd::write_psd: laagpixels hebben de verkeerde lengte");

    // The bounds of every layer, a band of rows at a time.
    const std::size_t bands_per_image = (height + BAND_ROWS - 1) / BAND_ROWS;
    std::vector<IRect> band_bounds(layers.size() * bands_per_image);
    run(parallel, band_bounds.size(), [&](std::size_t i) {
        const auto y0 = static_cast<uint32_t>(i % bands_per_image * BAND_ROWS);
        band_bounds[i] =
            alpha_bounds(layers[i / bands_per_image].pixels, width, y0, std::min(height, y0 + BAND_ROWS));
    });
    std::vector<LayerPlan> plans(layers.size());
    std::vector<Band> bands;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        for (std::size_t k = 0; k < bands_per_image; ++k)
            plans[i].bounds = IRect::union_(plans[i].bounds, band_bounds[i * bands_per_image + k]);
        const IRect& b = plans[i].bounds;
        plans[i].first_band = bands.size();
        if (!b.is_empty())
            add_bands(bands, layers[i].pixels, static_cast<uint32_t>(b.x0), static_cast<uint32_t>(b.y0),
                      static_cast<uint32_t>(b.x1), static_cast<uint32_t>(b.y1));
        plans[i].bands = bands.size() - plans[i].first_band;
    }
    const std::size_t flat_band = bands.size();
    add_bands(bands, flattened, 0, 0, width, height);

    // Every band of every image packed, on whatever threads the caller lends.
    run(parallel, bands.size(), [&](std::size_t i) {
        Band& b = bands[i];
        constexpr std::array<uint32_t, 4> all{0, 1, 2, 3};
        pack_rows(b.pixels, width, b.x0, b.y0, b.x1, b.y1, all, b.channels);
    });
    const auto packed_bytes = [&](std::size_t first, std::size_t count, uint32_t channel) {
        std::size_t n = 0;
        for (std::size_t k = first; k < first + count; ++k)
            n += bands[k].channels[channel].data.size();
        return n;
    };
    std::size_t channel_data = 0;
    for (LayerPlan& plan : plans)
        for (std::size_t c = 0; c < 4; ++c) {
            const std::size_t rows = static_cast<std::size_t>(plan.bounds.height());
            const std::size_t n =
                plan.bounds.is_empty()
                    ? 2
                    : 2 + 2 * rows + packed_bytes(plan.first_band, plan.bands, CHANNEL_BYTES[c]);
            // Lengths past 32 bits are caught with the section length below.
            plan.lengths[c] = static_cast<uint32_t>(n);
            channel_data += n;
        }

    std::vector<uint8_t> records;
    for (std::size_t i = 0; i < layers.size(); ++i)
        append_record(records, layers[i], plans[i]);
    std::size_t flat_data = 0;
    for (uint32_t c = 0; c < 4; ++c)
        flat_data += packed_bytes(flat_band, bands.size() - flat_band, c);

    // The whole file goes into one buffer of its final size: header and empty sections, the
    // layer count, the records and channel data with their padding, the global mask length,
    // and the flattened image's compression, row counts and rows.
    const std::size_t layer_info = 2 + records.size() + channel_data;
    const std::size_t padding = (4 - layer_info % 4) % 4;
    std::vector<uint8_t> out;
    out.reserve(LAYER_INFO_LENGTH_AT + 4 + layer_info + padding + 4 + 2 + 8 * std::size_t{height} +
                flat_data);
    put_text(out, "8BPS");
    put16(out, 1);
    out.resize(out.size() + 6);
    put16(out, 4);
    put32(out, height);
    put32(out, width);
    put16(out, 8);
    put16(out, 3);
    put32(out, 0); // colour mode data
    put32(out, 0); // image resources
    put32(out, 0); // section length, filled in below
    put32(out, 0); // layer information length, filled in below
    put16(out, static_cast<uint16_t>(-static_cast<int16_t>(layers.size())));
    out.insert(out.end(), records.begin(), records.end());

    const auto put_rows = [&](std::size_t first, std::size_t count, uint32_t channel) {
        for (std::size_t k = first; k < first + count; ++k)
            for (uint16_t n : bands[k].channels[channel].counts)
                put16(out, n);
    };
    const auto put_data = [&](std::size_t first, std::size_t count, uint32_t channel) {
        for (std::size_t k = first; k < first + count; ++k) {
            const std::vector<uint8_t>& d = bands[k].channels[channel].data;
            out.insert(out.end(), d.begin(), d.end());
        }
    };
    for (const LayerPlan& plan : plans)
        for (std::size_t c = 0; c < 4; ++c) {
            if (plan.bounds.is_empty()) {
                put16(out, 0);
                continue;
            }
            put16(out, 1);
            put_rows(plan.first_band, plan.bands, CHANNEL_BYTES[c]);
            put_data(plan.first_band, plan.bands, CHANNEL_BYTES[c]);
        }
    out.resize(out.size() + padding);
    put32(out, 0); // global layer mask information
    const std::size_t section = out.size() - (SECTION_LENGTH_AT + 4);
    if (section > std::numeric_limits<uint32_t>::max())
        return std::unexpected("Deze tekening is met al haar lagen te groot voor een PSD-bestand.");
    patch32(out, SECTION_LENGTH_AT, static_cast<uint32_t>(section));
    patch32(out, LAYER_INFO_LENGTH_AT, static_cast<uint32_t>(section - 8));

    put16(out, 1);
    for (uint32_t c = 0; c < 4; ++c)
        put_rows(flat_band, bands.size() - flat_band, c);
    for (uint32_t c = 0; c < 4; ++c)
        put_data(flat_band, bands.size() - flat_band, c);
    return out;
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
