#include "psd.h"

#include "panic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "geom.h"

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

void put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v >> 16));
    put16(out, static_cast<uint16_t>(v));
}
void put_text(std::vector<uint8_t>& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }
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
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<uint8_t>(s[i]);
        std::size_t len = 0;
        char32_t cp = 0, min = 0;
        if (b0 < 0x80) { len = 1; cp = b0; }
        else if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1Fu; min = 0x80; }
        else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0Fu; min = 0x800; }
        else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07u; min = 0x10000; }
        bool ok = len != 0 && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto b = static_cast<uint8_t>(s[i + k]);
            ok = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3Fu);
        }
        ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!ok) { cps.push_back(0xFFFD); ++i; continue; }
        cps.push_back(cp);
        i += len;
    }
    return cps;
}

IRect alpha_bounds(std::span<const uint8_t> px, uint32_t width, uint32_t height) {
    IRect r = IRect::EMPTY;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = px.data() + std::size_t{y} * width * 4;
        uint32_t first = width;
        for (uint32_t x = 0; x < width; ++x)
            if (row[x * 4 + 3] != 0) { first = x; break; }
        if (first == width) continue;
        uint32_t last = first;
        for (uint32_t x = width; x-- > first + 1;)
            if (row[x * 4 + 3] != 0) { last = x; break; }
        r = IRect::union_(r, IRect{static_cast<int32_t>(first), static_cast<int32_t>(y),
                                   static_cast<int32_t>(last + 1), static_cast<int32_t>(y + 1)});
    }
    return r;
}

// Appends the packed rows of one channel of a rectangle and puts their byte counts into the
// 2 * (y1 - y0) bytes already reserved at counts_at.
void append_rows(std::vector<uint8_t>& out, std::size_t counts_at, std::span<const uint8_t> px, uint32_t width,
                 uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t channel, std::vector<uint8_t>& row) {
    row.resize(x1 - x0);
    for (uint32_t y = y0; y < y1; ++y) {
        const uint8_t* src = px.data() + (std::size_t{y} * width + x0) * 4 + channel;
        for (uint32_t x = 0; x < x1 - x0; ++x) row[x] = src[std::size_t{x} * 4];
        const std::size_t before = out.size();
        psd::pack_bits(row, out);
        // A packed row is at most width + width / 128 + 1 bytes, well inside 16 bits for MAX_SIDE.
        patch16(out, counts_at + 2 * std::size_t{y - y0}, static_cast<uint16_t>(out.size() - before));
    }
}

struct LayerPlan {
    IRect bounds;
    std::array<std::size_t, 4> length_at{};  // where each channel's length sits in its record
};

std::string_view blend_key(BlendMode m) {
    const auto i = static_cast<std::size_t>(m);
    return i < BLEND_KEYS.size() ? BLEND_KEYS[i] : BLEND_KEYS[0];
}

void append_record(std::vector<uint8_t>& out, const PsdLayer& layer, LayerPlan& plan) {
    const IRect& b = plan.bounds;
    const bool empty = b.is_empty();
    put32(out, empty ? 0 : static_cast<uint32_t>(b.y0));
    put32(out, empty ? 0 : static_cast<uint32_t>(b.x0));
    put32(out, empty ? 0 : static_cast<uint32_t>(b.y1));
    put32(out, empty ? 0 : static_cast<uint32_t>(b.x1));
    put16(out, 4);
    for (std::size_t c = 0; c < 4; ++c) {
        put16(out, static_cast<uint16_t>(CHANNEL_IDS[c]));
        plan.length_at[c] = out.size();
        put32(out, 0);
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
    for (uint16_t u : units) put16(out, u);
    out.resize(out.size() + luni_len - 4 - 2 * units.size());
}

}  // namespace

namespace psd {

void pack_bits(std::span<const uint8_t> row, std::vector<uint8_t>& out) {
    const std::size_t n = row.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = 1;
        if (i + 1 < n)
            while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        // A literal gives way only to a triple: a pair costs as much inside it as on its own.
        std::size_t end = i + 1;
        while (end < n && end - i < 128 && !(end + 2 < n && row[end] == row[end + 1] && row[end] == row[end + 2]))
            ++end;
        out.push_back(static_cast<uint8_t>(end - i - 1));
        out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i), row.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
}

EncodedRows encode_rows(std::span<const uint8_t> pixels, uint32_t width, uint32_t x0, uint32_t y0, uint32_t x1,
                        uint32_t y1, uint32_t channel) {
    EncodedRows r;
    if (x1 <= x0 || y1 <= y0) return r;
    const std::size_t rows = y1 - y0;
    std::vector<uint8_t> bytes(2 * rows), row;
    append_rows(bytes, 0, pixels, width, x0, y0, x1, y1, channel, row);
    r.counts.resize(rows);
    for (std::size_t k = 0; k < rows; ++k) r.counts[k] = static_cast<uint16_t>(bytes[2 * k] << 8 | bytes[2 * k + 1]);
    r.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(2 * rows), bytes.end());
    return r;
}

std::expected<std::vector<uint8_t>, std::string> write_psd(uint32_t width, uint32_t height,
                                                           std::span<const PsdLayer> layers,
                                                           std::span<const uint8_t> flattened) {
    if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE)
        return std::unexpected("Een PSD-bestand kan alleen tekeningen van 1 tot 30000 pixels breed en hoog bevatten.");
    if (layers.size() > static_cast<std::size_t>(std::numeric_limits<int16_t>::max()))
        return std::unexpected("Een PSD-bestand kan niet meer dan 32767 lagen bevatten.");
    const std::size_t image_bytes = std::size_t{width} * height * 4;
    if (flattened.size() != image_bytes) panic::fail("psd::write_psd: samengevoegd beeld heeft de verkeerde lengte");
    for (const PsdLayer& l : layers)
        if (l.pixels.size() != image_bytes) panic::fail("psd::write_psd: laagpixels hebben de verkeerde lengte");

    std::vector<uint8_t> out;
    out.reserve(image_bytes / 2 + 4096);
    put_text(out, "8BPS");
    put16(out, 1);
    out.resize(out.size() + 6);
    put16(out, 4);
    put32(out, height);
    put32(out, width);
    put16(out, 8);
    put16(out, 3);
    put32(out, 0);  // colour mode data
    put32(out, 0);  // image resources
    put32(out, 0);  // section length, filled in below
    put32(out, 0);  // layer information length, filled in below
    put16(out, static_cast<uint16_t>(-static_cast<int16_t>(layers.size())));

    std::vector<LayerPlan> plans(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        plans[i].bounds = alpha_bounds(layers[i].pixels, width, height);
        append_record(out, layers[i], plans[i]);
    }
    std::vector<uint8_t> row;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const IRect& b = plans[i].bounds;
        for (std::size_t c = 0; c < 4; ++c) {
            const std::size_t start = out.size();
            if (b.is_empty()) {
                put16(out, 0);
            } else {
                put16(out, 1);
                const std::size_t counts_at = out.size();
                out.resize(out.size() + 2 * static_cast<std::size_t>(b.height()));
                append_rows(out, counts_at, layers[i].pixels, width, static_cast<uint32_t>(b.x0), static_cast<uint32_t>(b.y0),
                            static_cast<uint32_t>(b.x1), static_cast<uint32_t>(b.y1), CHANNEL_BYTES[c], row);
            }
            // Lengths past 32 bits are caught with the section length below.
            patch32(out, plans[i].length_at[c], static_cast<uint32_t>(out.size() - start));
        }
    }
    while ((out.size() - (LAYER_INFO_LENGTH_AT + 4)) % 4 != 0) put8(out, 0);
    put32(out, 0);  // global layer mask information
    const std::size_t section = out.size() - (SECTION_LENGTH_AT + 4);
    if (section > std::numeric_limits<uint32_t>::max())
        return std::unexpected("Deze tekening is met al haar lagen te groot voor een PSD-bestand.");
    patch32(out, SECTION_LENGTH_AT, static_cast<uint32_t>(section));
    patch32(out, LAYER_INFO_LENGTH_AT, static_cast<uint32_t>(section - 8));

    put16(out, 1);
    const std::size_t counts_at = out.size();
    out.resize(out.size() + 2 * std::size_t{height} * 4);
    for (uint32_t c = 0; c < 4; ++c)
        append_rows(out, counts_at + 2 * std::size_t{height} * c, flattened, width, 0, 0, width, height, c, row);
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

}  // namespace psd
