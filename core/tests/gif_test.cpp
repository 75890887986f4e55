/*
 * Builds palettes and GIF files and checks them in two ways: with a strict reader of its own, and
 * with external programs. The path is pixels to histogram, histogram to palette, palette and
 * frames to GifWriter, then the finished bytes through parse_gif(), which hands each frame's data
 * to lzw_decode(). The reader accepts only the exact layout it expects and reports deviations as
 * test failures. The last test needs gifsicle and ImageMagick at fixed paths under /usr/bin.
 */
#include "gif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include "temp_dir.h"
#include "tool_run.h"
#include "hash.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rgb = std::array<uint8_t, 3>;

// Packs five bits per channel with red on top, so white is key 0x7FFF. Each argument must be below
// 32, or it spills into the channel above.
constexpr uint32_t key_of(uint32_t r5, uint32_t g5, uint32_t b5) {
    return r5 << 10 | g5 << 5 | b5;
}

struct Hist {
    std::vector<uint32_t> counts = std::vector<uint32_t>(gif::HISTOGRAM_SIZE, 0);
    // The span points into counts, so counting through it changes this object, and it is valid
    // only as long as the object lives and the vector is not resized.
    gif::Histogram span() { return gif::Histogram(counts.data(), gif::HISTOGRAM_SIZE); }
    gif::Palette palette() const {
        return gif::build_palette(
            std::span<const uint32_t, gif::HISTOGRAM_SIZE>(counts.data(), gif::HISTOGRAM_SIZE));
    }
};

// ---- a reader of our own: strict GIF structure and a textbook LZW decoder ----

struct Frame {
    uint16_t delay = 0;
    std::vector<uint8_t> indices;
    int clears = 0; // clear codes after the first
};
struct Parsed {
    uint16_t width = 0, height = 0;
    gif::Palette palette{};
    std::vector<Frame> frames;
};

// Turns the joined data blocks of one frame back into palette indices. A broken stream adds a test
// failure and returns what was decoded so far, so the caller's size check will usually fail as
// well.
std::vector<uint8_t> lzw_decode(const Bytes& data, Frame& frame) {
    std::vector<uint8_t> out;
    std::size_t bitpos = 0;
    // Codes are packed from the lowest bit up and may cross byte borders. In the bytes 00 01 04
    // 04, nine bits at a time give 256, then 0, then 257. A read past the end returns -1, which no
    // real code can be.
    auto read = [&](uint32_t width) -> int64_t {
        if (bitpos + width > data.size() * 8) return -1;
        uint32_t v = 0;
        for (uint32_t k = 0; k < width; ++k, ++bitpos)
            v |= ((data[bitpos / 8] >> (bitpos % 8)) & 1u) << k;
        return v;
    };
    std::vector<Bytes> dict;
    auto reset = [&] {
        // Entries 256 and 257 are empty placeholders for the clear and end codes, so the first
        // string learned gets number 258.
        dict.assign(258, {});
        for (int i = 0; i < 256; ++i)
            dict[i] = {static_cast<uint8_t>(i)};
    };
    reset();
    uint32_t width = 9;
    int64_t prev = -1;
    if (read(9) != 256) {
        ADD_FAILURE() << "stream does not start with a clear code";
        return out;
    }
    for (;;) {
        const int64_t code = read(width);
        if (code < 0) {
            ADD_FAILURE() << "stream ends without an end code";
            return out;
        }
        if (code == 256) {
            // Stricter than the format asks for: a clear code is accepted only once the table
            // holds all 4096 entries.
            EXPECT_EQ(dict.size(), 4096u) << "clear before the table is full";
            reset();
            width = 9;
            prev = -1;
            ++frame.clears;
            continue;
        }
        if (code == 257) break;
        // The first code after a clear has no predecessor to build a string from, so it must be a
        // plain index and adds nothing to the table.
        if (prev < 0) {
            if (code > 255) {
                ADD_FAILURE() << "first code after a clear is " << code;
                return out;
            }
            out.push_back(static_cast<uint8_t>(code));
            prev = code;
            continue;
        }
        Bytes entry;
        if (code < static_cast<int64_t>(dict.size())) {
            entry = dict[code];
        } else if (code == static_cast<int64_t>(dict.size())) {
            // The code names the entry that is only about to be added, which happens on runs: for
            // the indices 5 5 5 the codes are 5 and 258, while the table still ends at 257. The
            // missing string is then the previous one followed by its own first index.
            entry = dict[prev];
            entry.push_back(dict[prev][0]);
        } else {
            ADD_FAILURE() << "code " << code << " beyond the table of " << dict.size();
            return out;
        }
        out.insert(out.end(), entry.begin(), entry.end());
        if (dict.size() < 4096) {
            // A new entry is the previous string plus the first index of the current one. This has
            // to happen before prev moves on.
            Bytes added = dict[prev];
            added.push_back(entry[0]);
            dict.push_back(std::move(added));
            // The code length grows as soon as the table size reaches a power of two: at 512
            // entries the next code is read with 10 bits. It stops at 12 bits, which is enough for
            // all 4096 entries.
            if (dict.size() == (1u << width) && width < 12) ++width;
        }
        prev = code;
    }
    // The end code must finish in the last byte. Rounding up counts a partly used byte as used,
    // and the check below it wants the unused high bits to be zero.
    EXPECT_EQ((bitpos + 7) / 8, data.size()) << "bytes after the end code";
    if (bitpos % 8 != 0) {
        EXPECT_EQ(data.back() >> (bitpos % 8), 0) << "padding bits are not zero";
    }
    return out;
}

Parsed parse_gif(const Bytes& b) {
    Parsed p;
    std::size_t i = 0;
    // Throws instead of returning, because the readers below are lambdas and could not leave
    // parse_gif() by themselves. The catch at the end turns it into a test failure and keeps the
    // frames read so far.
    auto need = [&](std::size_t n) {
        if (i + n > b.size()) throw std::runtime_error("file ends early at " + std::to_string(i));
    };
    auto u8 = [&] {
        need(1);
        return b[i++];
    };
    auto u16 = [&] {
        need(2);
        i += 2;
        // Numbers are stored with the low byte first: 2C 01 is 300.
        return static_cast<uint16_t>(b[i - 2] | b[i - 1] << 8);
    };
    // A wrong byte is reported but still skipped, so parsing goes on and later deviations are
    // reported too.
    auto expect = [&](const Bytes& want) {
        need(want.size());
        EXPECT_EQ(Bytes(b.begin() + i, b.begin() + i + want.size()), want) << "at " << i;
        i += want.size();
    };
    try {
        expect({'G', 'I', 'F', '8', '9', 'a'});
        p.width = u16();
        p.height = u16();
        expect({0xF7, 0, 0});
        for (auto& rgb : p.palette)
            for (auto& c : rgb)
                c = u8();
        expect({0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
        for (;;) {
            const uint8_t tag = u8();
            if (tag == 0x3B) break;
            EXPECT_EQ(tag, 0x21) << "at " << i - 1;
            expect({0xF9, 0x04, 0x04});
            Frame f;
            f.delay = u16();
            expect({0x00, 0x00, 0x2C, 0, 0, 0, 0});
            EXPECT_EQ(u16(), p.width);
            EXPECT_EQ(u16(), p.height);
            expect({0x00, 0x08});
            Bytes data;
            // Frame data comes in blocks of up to 255 bytes, each led by its length, and a length
            // of 0 ends the list. The blocks are joined first, as a code may start in one and end
            // in the next.
            for (uint8_t n; (n = u8()) != 0;) {
                need(n);
                data.insert(data.end(), b.begin() + i, b.begin() + i + n);
                i += n;
            }
            f.indices = lzw_decode(data, f);
            EXPECT_EQ(f.indices.size(), std::size_t{p.width} * p.height);
            p.frames.push_back(std::move(f));
        }
        EXPECT_EQ(i, b.size()) << "bytes after the trailer";
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    return p;
}

// A palette whose entry i is a bucket centre of its own, so that pixels of exactly that colour
// must come out as index i.
gif::Palette distinct_palette() {
    gif::Palette p{};
    // Red takes 32 steps and green 8, so no two entries share a key: entry 33 is {12, 12, 4}.
    for (uint32_t i = 0; i < 256; ++i)
        p[i] = {static_cast<uint8_t>(8 * (i % 32) + 4), static_cast<uint8_t>(8 * (i / 32) + 4), 4};
    return p;
}

Bytes frame_of(const gif::Palette& pal, const std::vector<uint8_t>& indices) {
    Bytes px;
    for (uint8_t i : indices)
        px.insert(px.end(), {pal[i][0], pal[i][1], pal[i][2], 255});
    return px;
}

Bytes one_frame_file(uint16_t w, uint16_t h, const gif::Palette& pal, const Bytes& px, uint16_t delay = 5) {
    // finish() is called on an rvalue, so the writer is given up at that point and must not be
    // used for more frames.
    GifWriter g(w, h, pal, delay);
    g.add_frame(px);
    return std::move(g).finish();
}

// ---- the palette ----

TEST(CountColors, SamplesEverySecondWholePixelAndSaturates) {
    Hist h;
    h.counts[key_of(31, 31, 31)] = 0xFFFFFFFE;
    // Five whole pixels and two stray bytes. Pixels 0 and 2 are white and pixel 4 is {16, 0, 0},
    // so each call adds two to white and one to key (2, 0, 0). The colour {0, 0, 8} sits at pixels
    // 1 and 3 and is never sampled.
    const Bytes px{
        255, 255, 255, 0, 0, 0, 8, 255, 255, 255, 255, 9, 0, 0, 8, 255, 16, 0, 0, 1, 1, 2, // partial
    };
    gif::count_colors(h.span(), px);
    gif::count_colors(h.span(), px);
    EXPECT_EQ(h.counts[key_of(31, 31, 31)], 0xFFFFFFFFu); // 4 more, held at the top
    EXPECT_EQ(h.counts[key_of(2, 0, 0)], 2u);
    EXPECT_EQ(h.counts[key_of(0, 0, 1)], 0u); // only at odd positions
    EXPECT_EQ(h.counts[0], 0u);
}

TEST(BuildPalette, MedianCutOrderAndTieRules) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> counts; // key, count
        std::vector<Rgb> head;                             // the rest is black
    };
    // A box with a single key gives the centre of its bucket, 8 * v + 4 per channel: key (2, 3, 4)
    // becomes {20, 28, 36} and key 0x7FFF becomes {252, 252, 252}. The order of the entries is
    // checked too, not just which colours appear.
    const std::vector<Case> cases{
        {"empty", {}, {}},
        {"single key", {{0x7FFF, 5}}, {{252, 252, 252}}},
        {"two reds", {{key_of(2, 3, 4), 1}, {key_of(9, 3, 4), 3}}, {{20, 28, 36}, {76, 28, 36}}},
        // Equal sums: the later box is cut first, and the last box moves into the gap.
        {"box tie",
         {{key_of(0, 0, 0), 1}, {key_of(0, 0, 1), 1}, {key_of(0, 0, 8), 1}, {key_of(0, 0, 9), 1}},
         {{4, 4, 76}, {4, 4, 68}, {4, 4, 4}, {4, 4, 12}}},
        // Equal ranges: blue before green before red; the stable sort keeps key order.
        {"axis ties",
         {{key_of(0, 0, 2), 1}, {key_of(0, 2, 0), 1}, {key_of(2, 0, 0), 1}},
         {{4, 4, 20}, {20, 4, 4}, {4, 20, 4}}},
    };
    for (const Case& c : cases) {
        Hist h;
        for (auto [k, n] : c.counts)
            h.counts[k] = n;
        const gif::Palette p = h.palette();
        for (std::size_t i = 0; i < p.size(); ++i)
            EXPECT_EQ(p[i], i < c.head.size() ? c.head[i] : (Rgb{0, 0, 0})) << c.what << " entry " << i;
    }
}

TEST(BuildPalette, LastUncutBoxTakesTheWeightedMean) {
    // 257 colours: 255 heavy ones and a light pair at the corner. The pair is never cut apart,
    // and with 256 boxes made it stays one box: blue (4 * 1 + 12 * 2) / 3 = 9 (rounded down).
    Hist h;
    std::set<Rgb> want{{4, 4, 9}};
    h.counts[key_of(0, 0, 0)] = 1;
    h.counts[key_of(0, 0, 1)] = 2;
    // Red and green together number the 255 colours, so they are all different. Their counts of
    // 1000 and more dwarf the pair's 1 and 2, which keeps the pair last in line for cutting.
    for (uint32_t i = 0; i < 255; ++i) {
        const uint32_t r = 2 + i % 16, g = 2 + i / 16, b = 2 + i % 3;
        h.counts[key_of(r, g, b)] = 1000 + i;
        want.insert({static_cast<uint8_t>(8 * r + 4), static_cast<uint8_t>(8 * g + 4),
                     static_cast<uint8_t>(8 * b + 4)});
    }
    const gif::Palette p = h.palette();
    // Compared as sets, since only the colours matter here. All 256 entries differ, so none is
    // lost in the conversion.
    EXPECT_EQ(std::set<Rgb>(p.begin(), p.end()), want);
}

// ---- the writer ----

TEST(GifWriter, EmptyAnimationIsHeaderTableLoopAndTrailer) {
    gif::Palette pal{};
    pal[1] = {9, 8, 7};
    GifWriter g(300, 2, pal, 4);
    const Bytes b = std::move(g).finish();
    // Signature 6, screen description 7, palette 256 * 3 = 768, loop block 19 and trailer 1. The
    // palette therefore starts at byte 13 and its entry 1 at byte 16.
    ASSERT_EQ(b.size(), 6 + 7 + 768 + 19 + 1u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 13),
              (Bytes{'G', 'I', 'F', '8', '9', 'a', 0x2C, 0x01, 2, 0, 0xF7, 0, 0}));
    EXPECT_EQ(Bytes(b.begin() + 16, b.begin() + 19), (Bytes{9, 8, 7}));
    const Parsed p = parse_gif(b);
    EXPECT_EQ(p.palette, pal);
    EXPECT_TRUE(p.frames.empty());
}

TEST(GifWriter, SmallestFramesByteForByte) {
    const Bytes tail{0x3B};
    // 1 x 1, index 0: codes 256, 0, 257 at 9 bits.
    Bytes b = one_frame_file(1, 1, gif::Palette{}, {0, 0, 0, 255}, 12);
    const Bytes frame1{0x21, 0xF9, 0x04, 0x04, 12, 0,    0,    0,    0x2C, 0,    0,    0,    0,
                       1,    0,    1,    0,    0,  0x08, 0x04, 0x00, 0x01, 0x04, 0x04, 0x00, 0x3B};
    EXPECT_EQ(Bytes(b.end() - static_cast<std::ptrdiff_t>(frame1.size()), b.end()), frame1);
    // No pixels: the clear and the end code.
    b = one_frame_file(0, 0, gif::Palette{}, {});
    // Two codes of nine bits make 18 bits, hence three data bytes: 256 sets bit 8, and 257 sets
    // bits 9 and 17, which reads as 00 03 02.
    EXPECT_EQ(Bytes(b.end() - 7, b.end()), (Bytes{0x08, 0x03, 0x00, 0x03, 0x02, 0x00, 0x3B}));
}

TEST(GifWriter, DelaysBelowTwoHundredthsBecomeOne) {
    // Only 0 is changed, to 1; the other values, up to the largest 16-bit one, must come back as
    // given.
    for (auto [delay, want] :
         {std::pair<uint16_t, uint16_t>{0, 1}, {1, 1}, {2, 2}, {12, 12}, {65535, 65535}}) {
        const Parsed p = parse_gif(one_frame_file(2, 1, gif::Palette{}, Bytes(8, 0), delay));
        ASSERT_EQ(p.frames.size(), 1u);
        EXPECT_EQ(p.frames[0].delay, want) << delay;
    }
}

TEST(GifWriter, NearestColourIsWeightedAndFirstFoundIsKept) {
    struct Case {
        std::vector<Rgb> entries; // the rest is black
        Rgb pixel;
        uint8_t want;
    };
    const std::vector<Case> cases{
        // Red weighs 3, green 4, blue 2: 3 * 10^2 < 4 * 9^2 although 10 > 9.
        // (100 already has bit 2 set, and black lies far away.)
        {{{110, 100, 100}, {100, 109, 100}}, {100, 100, 100}, 0},
        {{{100, 100, 110}, {100, 108, 100}}, {100, 100, 100}, 0}, // 2 * 100 < 4 * 64
        {{{109, 100, 100}, {100, 100, 110}}, {100, 100, 100}, 1}, // 3 * 81 > 2 * 100
        // Bit 2 is set before measuring: 8 is probed as 12, 15 as 15.
        {{{10, 4, 4}, {17, 4, 4}}, {8, 0, 0}, 0},
        {{{10, 4, 4}, {17, 4, 4}}, {15, 0, 0}, 1},
        // Equal distances: the first entry wins, also among the black fill.
        {{{60, 4, 4}, {60, 4, 4}}, {60, 4, 4}, 0},
        {{{200, 200, 200}, {200, 200, 200}}, {0, 0, 0}, 2},
    };
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        // Entries that are not set stay black and take part in the search. In the last case the
        // probe {0, 0, 0} finds its first black one at index 2, behind the two greys.
        gif::Palette pal{};
        std::copy(c.entries.begin(), c.entries.end(), pal.begin());
        const Parsed p = parse_gif(one_frame_file(1, 1, pal, {c.pixel[0], c.pixel[1], c.pixel[2], 255}));
        ASSERT_EQ(p.frames.size(), 1u);
        EXPECT_EQ(p.frames[0].indices, std::vector<uint8_t>{c.want}) << "case " << n;
    }

    // A colour key keeps the index found for its first pixel, across frames: 15 would pick 1.
    gif::Palette pal{};
    pal[0] = {10, 4, 4};
    pal[1] = {17, 4, 4};
    GifWriter g(2, 1, pal, 5);
    // The values 8 and 15 fall into the same bucket, 1. The pixel with 8 comes first and is
    // measured as 12, nearest to 10, so index 0 is stored for the key. The 15 after it, and {15,
    // 7, 7} in the next frame, then get index 0 without a search of their own.
    g.add_frame(Bytes{8, 0, 0, 255, 15, 0, 0, 255});
    g.add_frame(Bytes{15, 0, 0, 0, 15, 7, 7, 0}); // alpha plays no part
    const Parsed p = parse_gif(std::move(g).finish());
    ASSERT_EQ(p.frames.size(), 2u);
    EXPECT_EQ(p.frames[0].indices, (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(p.frames[1].indices, (std::vector<uint8_t>{0, 0}));
}

TEST(GifWriter, LzwWidthChangesAndTableResetsDecode) {
    const gif::Palette pal = distinct_palette();
    struct Case {
        const char* what;
        uint16_t w, h;
        uint32_t levels; // 1: one colour; 256: noise over the whole palette
        uint32_t salt;
        bool expect_clears;
    };
    // One colour: code k covers k pixels, so 254 codes fill the table up to 511 after 32385
    // pixels; the end code then moves up to 10 bits. Only where the codes before it end on a
    // byte boundary does that wider end code take one more byte: after five clears in this noise.
    const std::vector<Case> cases{
        {"fill to 511, end widens", 32386, 1, 1, 0, false},
        {"fill to 511 plus 15", 32400, 1, 1, 0, false},
        {"one short of 511", 32385, 1, 1, 0, false},
        {"widened end code takes a byte", 19990, 1, 256, 0, true},
        {"two colours", 997, 13, 2, 9, false},
        {"noise clears at 4096", 320, 200, 256, 1, true},
        {"few colours clears", 640, 480, 4, 2, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> idx(std::size_t{c.w} * c.h);
        // A hash of the position gives noise that is the same on each run. The result stays below
        // levels, at most 256, so it fits into a byte; with one level it is always 0.
        for (std::size_t k = 0; k < idx.size(); ++k)
            idx[k] = static_cast<uint8_t>(hash::lowbias32(static_cast<uint32_t>(k) * 31 + c.salt) % c.levels);
        // The indices become colours and must come back as the same numbers, which works only
        // because each palette entry has a key of its own.
        const Parsed p = parse_gif(one_frame_file(c.w, c.h, pal, frame_of(pal, idx)));
        ASSERT_EQ(p.frames.size(), 1u) << c.what;
        // Comparing through EXPECT_TRUE keeps a failure from printing hundreds of thousands of
        // indices.
        EXPECT_TRUE(p.frames[0].indices == idx) << c.what;
        EXPECT_EQ(p.frames[0].clears > 0, c.expect_clears) << c.what;
    }
}

TEST(GifWriterDeathTest, TooFewPixelsIsAProgrammingError) {
    GifWriter g(2, 2, gif::Palette{}, 5);
    // A 2 x 2 frame needs 16 bytes and gets 12. The death test runs the call in a child process
    // and wants it to die with this word in its error output.
    EXPECT_DEATH(g.add_frame(Bytes(3 * 4, 0)), "PANIEK");
}

// ---- independent readers: gifsicle and ImageMagick ----

TEST(GifWriterReader, AnimationDecodesWithItsFramesDelaysAndPixels) {
    const uint16_t w = 320, h = 240;
    // At most 256 colour keys, each on pixel pairs so that sampling every second pixel sees it:
    // every pixel then comes back within half a bucket (4) of what it was.
    std::vector<Bytes> frames;
    for (int f = 0; f < 3; ++f) {
        Bytes px(std::size_t{w} * h * 4);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                // The width is even, so a pair never crosses a row end and its first pixel is
                // always at an even position, the one that gets sampled.
                const uint32_t pair = (y * w + x) / 2;
                uint8_t* q = px.data() + (std::size_t{y} * w + x) * 4;
                uint32_t r, g, b;
                if (f == 0) { // smooth: 8 x 16 bands, 128 keys
                    r = x * 8 / w, g = y * 16 / h, b = 3;
                } else if (f == 1) { // noise over 127 more keys
                    const uint32_t v = hash::lowbias32(pair) % 127;
                    r = v % 8 + 16, g = v / 8, b = 9;
                } else { // flat
                    r = 20, g = 5, b = 30;
                }
                // Moves the value around within its bucket: 0 to 7 for red and green, 0 to 3 for
                // blue. The key stays the same, and a bucket centre is at most 4 away.
                const uint32_t jitter = hash::lowbias32(pair + 77) % 8;
                q[0] = static_cast<uint8_t>(8 * r + jitter);
                q[1] = static_cast<uint8_t>(8 * g + 7 - jitter);
                q[2] = static_cast<uint8_t>(8 * b + jitter / 2);
                q[3] = 255;
                // The odd pixel repeats its left neighbour, so no colour can occur only at
                // positions the sampling skips. With x at least 1, q - 4 stays in the same row.
                if (x % 2 == 1) std::copy_n(q - 4, 4, q);
            }
        frames.push_back(std::move(px));
    }
    Hist hist;
    // All frames have to be counted before the writer is made, because the file has one palette
    // for all of them. The 128, 127 and 1 keys add up to 256, so each can have an entry of its
    // own.
    for (const Bytes& px : frames)
        gif::count_colors(hist.span(), px);
    GifWriter g(w, h, hist.palette(), 7);
    for (const Bytes& px : frames)
        g.add_frame(px);

    TempDir dir;
    const auto path = dir.write("anim.gif", std::move(g).finish());
    const ToolRun info = run_tool("/usr/bin/gifsicle", {"--info", path.string()});
    ASSERT_EQ(info.exit_code, 0) << "gifsicle (package gifsicle) failed:\n" << info.err;
    EXPECT_NE(info.out.find("3 images"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("logical screen 320x240"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("loop forever"), std::string::npos) << info.out;
    std::size_t delays = 0;
    // Stepping on by one after each hit keeps find() from returning the same place again. A delay
    // of 7 hundredths is printed as 0.07s, once per frame.
    for (std::size_t at = 0; (at = info.out.find("delay 0.07s", at)) != std::string::npos; ++at)
        ++delays;
    EXPECT_EQ(delays, 3u) << info.out;

    const auto raw = dir.file("frames.rgba");
    // Coalescing gives complete pictures, written one after another as plain RGBA bytes, so frame
    // f starts at f times the size of one frame.
    const ToolRun conv = run_tool("/usr/bin/convert", {path.string(), "-coalesce", "rgba:" + raw.string()});
    ASSERT_EQ(conv.exit_code, 0) << "ImageMagick (package imagemagick) failed:\n" << conv.err;
    std::ifstream in(raw, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const Bytes decoded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Must stop the test on failure, because the loop below indexes decoded by the sizes of the
    // source frames.
    ASSERT_EQ(decoded.size(), 3 * std::size_t{w} * h * 4);
    for (int f = 0; f < 3; ++f) {
        int worst = 0;
        for (std::size_t k = 0; k < frames[f].size(); ++k)
            worst = std::max(worst, std::abs(int{decoded[f * frames[f].size() + k]} - int{frames[f][k]}));
        EXPECT_LE(worst, 4) << "frame " << f;
    }
}

} // namespace
