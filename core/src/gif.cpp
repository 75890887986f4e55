/*
 * Turns RGBA frames into an animated GIF with one shared palette. count_colors gathers a histogram
 * of 15-bit colours, which build_palette cuts into boxes and averages into palette entries. A
 * GifWriter writes the header and palette when constructed, add_frame appends one complete image
 * per call, and finish closes the stream. For each frame, encode maps pixels to palette indices
 * through a cache kept across frames and leaves its LZW codes in codes_, which add_frame cuts into
 * blocks.
 */
#include "gif.h"

#include "panic.h"

#include <algorithm>
#include <limits>

namespace {

// Keeps the top five bits of each channel, red highest: (255, 128, 7) gives 31 << 10 | 16 << 5 | 0
// = 32256.
constexpr uint32_t color_key(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t{r} >> 3 << 10 | uint32_t{g} >> 3 << 5 | uint32_t{b} >> 3;
}
constexpr uint32_t key_channel(uint32_t key, int c) {
    return key >> (10 - 5 * c) & 31u;
}

constexpr uint16_t NOT_LOOKED_UP = 0xFFFF;
constexpr uint32_t CLEAR_CODE = 256;
constexpr uint32_t END_CODE = 257;
constexpr uint32_t FIRST_FREE = 258;
constexpr uint32_t CODE_LIMIT = 4096;
constexpr uint32_t MAX_WIDTH = 12;

// Twice the most codes a table holds, so probes stay short.
constexpr uint32_t TABLE_BITS = 13;
constexpr uint32_t TABLE_SLOTS = 1u << TABLE_BITS;

void put16le(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

struct BitSink {
    std::vector<uint8_t>& out;
    uint64_t acc = 0;
    uint32_t bits = 0;
    // Codes fill each byte from its lowest bit up, as GIF wants. Fewer than 8 bits stay behind for
    // the next call; flush pads them with zeros.
    void put(uint32_t code, uint32_t width) {
        acc |= uint64_t{code} << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    void flush() {
        if (bits > 0) out.push_back(static_cast<uint8_t>(acc));
        acc = 0;
        bits = 0;
    }
};

} // namespace

namespace gif {

void count_colors(Histogram histogram, std::span<const uint8_t> pixels) {
    const std::size_t n = pixels.size() / 4;
    // Samples every second pixel and adds to the counts already there, so several frames can share
    // one histogram. A full counter stays at its maximum instead of wrapping to 0.
    for (std::size_t i = 0; i < n; i += 2) {
        const uint8_t* p = pixels.data() + i * 4;
        uint32_t& c = histogram[color_key(p[0], p[1], p[2])];
        if (c != std::numeric_limits<uint32_t>::max()) ++c;
    }
}

// Median cut: the box with the most pixels is split along its widest channel until the palette is
// full or no box holds two different keys. Entries left over stay black.
Palette build_palette(std::span<const uint32_t, HISTOGRAM_SIZE> histogram) {
    struct Entry {
        uint32_t key;
        uint32_t count;
    };
    struct Box {
        std::vector<Entry> entries;
        uint64_t sum = 0;
    };
    Palette palette{};
    Box all;
    for (uint32_t key = 0; key < HISTOGRAM_SIZE; ++key)
        if (histogram[key] != 0) {
            all.entries.push_back({key, histogram[key]});
            all.sum += histogram[key];
        }
    if (all.entries.empty()) return palette;

    std::vector<Box> boxes;
    boxes.reserve(PALETTE_SIZE);
    boxes.push_back(std::move(all));
    while (boxes.size() < PALETTE_SIZE) {
        std::size_t best = boxes.size();
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].entries.size() >= 2 && (best == boxes.size() || boxes[i].sum >= boxes[best].sum))
                best = i;
        if (best == boxes.size()) break;
        Box box = std::move(boxes[best]);
        if (best + 1 != boxes.size()) boxes[best] = std::move(boxes.back());
        boxes.pop_back();

        std::array<uint32_t, 3> lo{31, 31, 31}, hi{0, 0, 0};
        for (const Entry& e : box.entries)
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], key_channel(e.key, c));
                hi[c] = std::max(hi[c], key_channel(e.key, c));
            }
        const uint32_t rr = hi[0] - lo[0], rg = hi[1] - lo[1], rb = hi[2] - lo[2];
        // Equal ranges prefer blue, then green.
        const int axis = rb >= std::max(rr, rg) ? 2 : rg >= rr ? 1 : 0;
        std::stable_sort(box.entries.begin(), box.entries.end(), [axis](const Entry& a, const Entry& b) {
            return key_channel(a.key, axis) < key_channel(b.key, axis);
        });

        const std::size_t n = box.entries.size();
        std::size_t split = n - 1;
        uint64_t acc = 0;
        for (std::size_t k = 0; k < n; ++k) {
            acc += box.entries[k].count;
            if (2 * acc >= box.sum) {
                // The cut falls after the entry that reaches half the pixels, but neither side may
                // be empty: counts 1 and 9 get there at k = 1, and min(2, 1) leaves the 9 for the
                // upper box.
                split = std::min(k + 1, n - 1);
                break;
            }
        }
        Box low, high;
        low.entries.assign(box.entries.begin(), box.entries.begin() + static_cast<std::ptrdiff_t>(split));
        high.entries.assign(box.entries.begin() + static_cast<std::ptrdiff_t>(split), box.entries.end());
        for (const Entry& e : low.entries)
            low.sum += e.count;
        high.sum = box.sum - low.sum;
        boxes.push_back(std::move(low));
        boxes.push_back(std::move(high));
    }

    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const uint64_t div = boxes[i].sum == 0 ? 1 : boxes[i].sum;
        for (int c = 0; c < 3; ++c) {
            uint64_t total = 0;
            // Weighted mean of bucket centres: channel value 10 three times and 12 once gives (84
            // * 3 + 100) / 4 = 88.
            for (const Entry& e : boxes[i].entries)
                total += (8 * uint64_t{key_channel(e.key, c)} + 4) * e.count;
            palette[i][c] = static_cast<uint8_t>(std::min<uint64_t>(total / div, 255));
        }
    }
    return palette;
}

} // namespace gif

GifWriter::GifWriter(uint16_t width, uint16_t height, const gif::Palette& palette, uint16_t delay)
    : palette_(palette), lookup_(gif::HISTOGRAM_SIZE, NOT_LOOKED_UP), width_(width), height_(height),
      delay_(delay) {
    const char sig[] = "GIF89a";
    bytes_.insert(bytes_.end(), sig, sig + 6);
    put16le(bytes_, width_);
    put16le(bytes_, height_);
    // 0xF7 announces a global table of 256 colours, so the palette written next must have exactly
    // that many.
    bytes_.insert(bytes_.end(), {0xF7, 0x00, 0x00});
    for (const auto& rgb : palette_)
        bytes_.insert(bytes_.end(), rgb.begin(), rgb.end());
    const char app[] = "NETSCAPE2.0";
    bytes_.insert(bytes_.end(), {0x21, 0xFF, 0x0B});
    bytes_.insert(bytes_.end(), app, app + 11);
    // Loop count 0 repeats the animation forever.
    bytes_.insert(bytes_.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
}

uint8_t GifWriter::index_of(uint8_t r, uint8_t g, uint8_t b) {
    // One slot serves all colours with the same top five bits per channel; the first one looked up
    // settles the index for the rest.
    uint16_t& slot = lookup_[color_key(r, g, b)];
    if (slot != NOT_LOOKED_UP) return static_cast<uint8_t>(slot);
    // Bit 2 set puts the probe in the middle of its 8-wide bucket, like the palette's centres.
    const int32_t pr = r | 4, pg = g | 4, pb = b | 4;
    uint32_t best = 0;
    int64_t best_d = std::numeric_limits<int64_t>::max();
    for (uint32_t i = 0; i < gif::PALETTE_SIZE; ++i) {
        const int32_t dr = palette_[i][0] - pr, dg = palette_[i][1] - pg, db = palette_[i][2] - pb;
        const int64_t d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    slot = static_cast<uint16_t>(best);
    return static_cast<uint8_t>(best);
}

void GifWriter::add_frame(std::span<const uint8_t> pixels) {
    const std::size_t count = std::size_t{width_} * height_;
    if (pixels.size() / 4 < count) panic::fail("GifWriter::add_frame: te weinig pixels voor het beeld");

    // In hundredths of a second; 0 is raised to 1.
    const uint16_t delay = delay_ <= 1 ? 1 : delay_;
    bytes_.insert(bytes_.end(), {0x21, 0xF9, 0x04, 0x04});
    put16le(bytes_, delay);
    bytes_.insert(bytes_.end(), {0x00, 0x00});
    bytes_.push_back(0x2C);
    put16le(bytes_, 0);
    put16le(bytes_, 0);
    put16le(bytes_, width_);
    put16le(bytes_, height_);
    bytes_.push_back(0x00);

    encode(pixels, count);
    // The minimum code size, 8 bits, matches CLEAR_CODE = 1 << 8. Blocks of at most 255 bytes
    // follow, each after its length: 600 bytes go out as 255, 255 and 90, and a 0 ends the image.
    bytes_.push_back(0x08);
    for (std::size_t at = 0; at < codes_.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes_.size() - at);
        bytes_.push_back(static_cast<uint8_t>(n));
        bytes_.insert(bytes_.end(), codes_.begin() + static_cast<std::ptrdiff_t>(at),
                      codes_.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    bytes_.push_back(0x00);
}

// LZW: prefix is the code of the longest string matched so far, extended while the table knows it
// with the next index added. Four pixels of index 7 come out as 256, 7, 258, 7, 257.
void GifWriter::encode(std::span<const uint8_t> pixels, std::size_t count) {
    codes_.clear();
    BitSink sink{codes_};
    // Two words per slot: the key (prefix << 8 | index) plus one, 0 when free, and its code.
    table_.assign(TABLE_SLOTS * 2, 0);
    // Finds the key's slot, or the free one where it belongs. Probing ends because at most 3838
    // codes, 258 to 4095, occupy the 8192 slots.
    auto slot_of = [&](uint32_t key) {
        uint32_t s = (key * 2654435761u) >> (32 - TABLE_BITS);
        while (table_[2 * s] != 0 && table_[2 * s] != key + 1)
            s = (s + 1) & (TABLE_SLOTS - 1);
        return s;
    };

    uint32_t width = 9;
    uint32_t next = FIRST_FREE;
    sink.put(CLEAR_CODE, width);
    if (count == 0) {
        sink.put(END_CODE, width);
        sink.flush();
        return;
    }
    const uint8_t* p = pixels.data();
    uint32_t prefix = index_of(p[0], p[1], p[2]);
    for (std::size_t i = 1; i < count; ++i) {
        const uint8_t* q = p + i * 4;
        const uint32_t b = index_of(q[0], q[1], q[2]);
        const uint32_t key = prefix << 8 | b;
        const uint32_t s = slot_of(key);
        if (table_[2 * s] != 0) {
            prefix = table_[2 * s + 1];
            continue;
        }
        sink.put(prefix, width);
        // With every code given out, the decoder is told to start over. CLEAR_CODE still goes out
        // at the old width; only then are table, next and width reset together.
        if (next >= CODE_LIMIT) {
            sink.put(CLEAR_CODE, width);
            std::fill(table_.begin(), table_.end(), 0);
            next = FIRST_FREE;
            width = 9;
        } else {
            table_[2 * s] = key + 1;
            table_[2 * s + 1] = next;
            // The decoder's table runs one entry behind, so the width grows only once code 1 <<
            // width itself is stored: after 512 the next code takes 10 bits.
            if (next == 1u << width && width < MAX_WIDTH) ++width;
            ++next;
        }
        prefix = b;
    }
    sink.put(prefix, width);
    // Reading the last prefix gives the decoder one more entry, which can widen its codes: with
    // next at 512, END_CODE must take 10 bits or it is misread.
    if (next < CODE_LIMIT && next == 1u << width && width < MAX_WIDTH) ++width;
    sink.put(END_CODE, width);
    sink.flush();
}

// Call it once, last: the trailer byte ends the stream and the buffer is moved out of the writer.
std::vector<uint8_t> GifWriter::finish() && {
    bytes_.push_back(0x3B);
    return std::move(bytes_);
}
