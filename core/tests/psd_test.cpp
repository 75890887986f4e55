#include "psd.h"
#include "packbits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "temp_dir.h"
#include "tool_run.h"
#include "hash.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t be32(const Bytes& b, std::size_t at) {
    return uint32_t{b.at(at)} << 24 | uint32_t{b.at(at + 1)} << 16 | uint32_t{b.at(at + 2)} << 8 |
           b.at(at + 3);
}
uint16_t be16(const Bytes& b, std::size_t at) {
    return static_cast<uint16_t>(b.at(at) << 8 | b.at(at + 1));
}
Bytes slice(const Bytes& b, std::size_t at, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at),
                 b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

Bytes packed(const Bytes& row) {
    Bytes out;
    psd::pack_bits(row, out);
    return out;
}

// The reader's side of PackBits, to check that whatever we pack comes back.
Bytes unpack(const Bytes& in) {
    Bytes out;
    for (std::size_t i = 0; i < in.size();) {
        const auto h = static_cast<int8_t>(in[i++]);
        EXPECT_NE(h, -128);
        if (h >= 0) {
            out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                       in.begin() + static_cast<std::ptrdiff_t>(i + h + 1));
            i += static_cast<std::size_t>(h) + 1;
        } else {
            out.insert(out.end(), static_cast<std::size_t>(1 - h), in.at(i++));
        }
    }
    return out;
}

Bytes write_psd(uint32_t w, uint32_t h, const std::vector<PsdLayer>& layers, const Bytes& flat) {
    auto r = psd::write_psd(w, h, layers, flat);
    EXPECT_TRUE(r.has_value()) << r.error();
    return r ? *r : Bytes{};
}

// The first layer record starts right after the layer count.
constexpr std::size_t RECORD = 44;

TEST(PackBits, Examples) {
    struct Case {
        Bytes row, want;
    };
    const Bytes b128(128, 7), b129(129, 7);
    const std::vector<Case> cases{
        {{}, {}},
        {{9}, {0x00, 9}},
        {b128, {0x81, 7}},
        {b129, {0x81, 7, 0x00, 7}},
        {{1, 1, 2, 3}, {0xFF, 1, 0x01, 2, 3}},
        {{1, 2, 2, 2}, {0x00, 1, 0xFE, 2}},
        {{1, 2, 2, 3}, {0x03, 1, 2, 2, 3}}, // a pair inside a literal stays in it
        {{4, 4}, {0xFF, 4}},
        {{1, 2, 3, 3}, {0x03, 1, 2, 3, 3}}, // a pair at the end cannot start a triple
    };
    for (const Case& c : cases)
        EXPECT_EQ(packed(c.row), c.want) << ::testing::PrintToString(c.row);

    Bytes distinct(130);
    for (std::size_t i = 0; i < distinct.size(); ++i)
        distinct[i] = static_cast<uint8_t>(i);
    const Bytes p = packed(distinct);
    ASSERT_EQ(p.size(), 1 + 128 + 1 + 2u);
    EXPECT_EQ(p[0], 0x7F);
    EXPECT_EQ(p[129], 0x01);
}

TEST(PackBits, RoundTripsMixedRows) {
    for (uint32_t seed = 0; seed < 40; ++seed) {
        Bytes row(1 + hash::lowbias32(seed) % 700);
        for (std::size_t i = 0; i < row.size(); ++i) {
            const uint32_t h = hash::lowbias32(seed * 7919 + static_cast<uint32_t>(i) / (1 + seed % 5));
            row[i] = static_cast<uint8_t>(h % (2 + seed % 4)); // few values: runs of every length
        }
        const Bytes p = packed(row);
        EXPECT_EQ(unpack(p), row) << seed;
        EXPECT_LE(p.size(), row.size() + (row.size() + 127) / 128) << seed;
    }
}

// The packing rule position by position, as plainly as it can be written.
Bytes packed_by_the_rule(const Bytes& row) {
    Bytes out;
    const std::size_t n = row.size();
    for (std::size_t i = 0; i < n;) {
        std::size_t run = 1;
        if (i + 1 < n)
            while (i + run < n && run < 128 && row[i + run] == row[i])
                ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        std::size_t end = i + 1;
        while (end < n && end - i < 128 &&
               !(end + 2 < n && row[end] == row[end + 1] && row[end] == row[end + 2]))
            ++end;
        out.push_back(static_cast<uint8_t>(end - i - 1));
        out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
                   row.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
    return out;
}

TEST(PackBits, FollowsTheRuleAtEveryLengthAndPlace) {
    // Rows of every length up to 300 (runs and triples across every word boundary), with few
    // values so that runs, pairs and triples fall everywhere, and rows of long runs and literals.
    for (uint32_t seed = 0; seed < 1500; ++seed) {
        const std::size_t n = seed % 301;
        Bytes row(n);
        const uint32_t values = 2 + seed % 7, stretch = 1 + seed / 301 % 5 * 40;
        for (std::size_t i = 0; i < n; ++i)
            row[i] = static_cast<uint8_t>(
                hash::lowbias32(seed * 104729 + static_cast<uint32_t>(i) / stretch) % values);
        ASSERT_EQ(packed(row), packed_by_the_rule(row)) << "seed " << seed << ", " << n << " bytes";
    }
}

// The packer's fast scan marks pairs and triples sixteen bytes at a time into 64-bit words
// and packs from the marks: runs and triples that straddle those edges, literals and runs at
// and past the 128-byte limit, the bytes left after the last block, and rows too short for one.
TEST(PackBits, TheFastScanPacksAsThePortableOne) {
    std::vector<Bytes> rows;
    const auto noise = [](std::size_t n, uint32_t seed) {
        Bytes row(n);
        for (std::size_t i = 0; i < n; ++i) // no two neighbours equal: one literal after another
            row[i] = static_cast<uint8_t>(i == 0 ? seed : row[i - 1] + 1 + hash::lowbias32(seed + i) % 255);
        return row;
    };
    for (std::size_t n : {1, 2, 3, 15, 16, 17, 18, 19, 33, 63, 64, 65, 127, 128, 129, 130, 255, 256, 257, 1000}) {
        rows.push_back(Bytes(n, 42));
        Bytes alternating(n);
        for (std::size_t i = 0; i < n; ++i)
            alternating[i] = static_cast<uint8_t>(i % 2 ? 200 : 7);
        rows.push_back(alternating);
        rows.push_back(noise(n, static_cast<uint32_t>(n)));
        Bytes few(n);
        for (std::size_t i = 0; i < n; ++i)
            few[i] = static_cast<uint8_t>(hash::lowbias32(static_cast<uint32_t>(n * 31 + i)) % 3);
        rows.push_back(few);
        // A run of 2, 3 or 4 planted at every place near a block's or word's edge and the row's end.
        const std::vector<std::size_t> places{13, 14, 15, 16, 17, 30, 31, 62, 63, 64, 126, 127, 128, 129,
                                              n - 4, n - 3, n - 2};
        for (std::size_t length : {2, 3, 4})
            for (std::size_t at : places) {
                if (at >= n || at + length > n) continue;
                Bytes row = noise(n, static_cast<uint32_t>(at * 7 + length));
                std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(at), length, row[at]);
                rows.push_back(row);
            }
        // Runs and literals about as long as the 64 marks the packer looks at for one packet,
        // starting anywhere in a word of marks.
        for (std::size_t length : {62, 63, 64, 65, 66})
            for (std::size_t at : {1, 31, 63, 64, 65, 100})
                if (at + 2 * length + 3 <= n) {
                    Bytes row = noise(n, static_cast<uint32_t>(at * 5 + length));
                    std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(at), length, row[at]);
                    rows.push_back(row);
                    // A literal of `length` between two triples.
                    row = noise(n, static_cast<uint32_t>(at * 3 + length));
                    std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(at), 3, row[at]);
                    std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(at + 3 + length), 3, row[at + 3 + length]);
                    rows.push_back(row);
                }
        // Runs one short of, at, and past the limit, between literals.
        for (std::size_t run : {127, 128, 129, 256, 257})
            if (run + 2 <= n) {
                Bytes row = noise(n, static_cast<uint32_t>(run));
                std::fill_n(row.begin() + 1, run, row[1]);
                rows.push_back(row);
            }
    }
    for (const Bytes& row : rows) {
        Bytes fast(packbits::bound(row.size())), portable(packbits::bound(row.size()));
        fast.resize(packbits::pack(row.data(), row.size(), fast.data()));
        portable.resize(packbits::pack_portable(row.data(), row.size(), portable.data()));
        ASSERT_EQ(fast, portable) << ::testing::PrintToString(row);
        ASSERT_EQ(fast, packed_by_the_rule(row)) << ::testing::PrintToString(row);
        ASSERT_EQ(unpack(fast), row) << ::testing::PrintToString(row);
    }
}

TEST(EncodeRows, GathersOneChannelOfTheRectangle) {
    // 4 x 3 image; channel byte = 10 * y + x + 100 * channel.
    Bytes px(4 * 3 * 4);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            for (uint32_t c = 0; c < 4; ++c)
                px[(y * 4 + x) * 4 + c] = static_cast<uint8_t>(10 * y + x + 100 * c);
    const psd::EncodedRows r = psd::encode_rows(px, 4, 1, 1, 3, 3, 2);
    EXPECT_EQ(r.counts, (std::vector<uint16_t>{3, 3}));
    EXPECT_EQ(r.data, (Bytes{0x01, 211, 212, 0x01, 221, 222}));
}

TEST(WritePsd, TheSameBytesHoweverThePiecesAreRun) {
    // Taller than one band of rows, with a layer that is partly, one that is wholly and one
    // that is not at all visible.
    const uint32_t w = 301, h = 203;
    std::vector<Bytes> px(4, Bytes(std::size_t{w} * h * 4, 0));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < 4; ++c) {
                const auto v = static_cast<uint8_t>(hash::lowbias32(x / 7 + y * 31 + c * 1000) % 5 * 60);
                px[0][(y * w + x) * 4 + c] = v;
                if (x > 20 && x < 250 && y > 70 && y < 190) px[1][(y * w + x) * 4 + c] = c == 3 ? 255 : v;
                px[3][(y * w + x) * 4 + c] = static_cast<uint8_t>(x ^ y);
            }
    std::vector<PsdLayer> layers;
    for (const Bytes& p : px)
        layers.push_back(PsdLayer{"l", p, 1.0f, BlendMode::Normal, true, false});
    const Bytes serial = write_psd(w, h, layers, px[3]);
    const auto backwards = [](std::size_t n, const std::function<void(std::size_t)>& body) {
        for (std::size_t i = n; i-- > 0;)
            body(i);
    };
    const auto odd_first = [](std::size_t n, const std::function<void(std::size_t)>& body) {
        for (std::size_t i = 1; i < n; i += 2)
            body(i);
        for (std::size_t i = 0; i < n; i += 2)
            body(i);
    };
    for (const psd::ParallelFor& order : {psd::ParallelFor(backwards), psd::ParallelFor(odd_first)}) {
        auto r = psd::write_psd(w, h, layers, px[3], order);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, serial);
    }
}

// Premultiplied colours made straight as the GPU's reads are: (c * 255 + a / 2) / a, at most
// 255, and 0 where alpha is 0.
Bytes made_straight(Bytes px) {
    for (std::size_t i = 0; i < px.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c) {
            const uint32_t a = px[i + 3];
            if (a != 255)
                px[i + c] = a == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (px[i + c] * 255u + a / 2) / a));
        }
    return px;
}

// Pixels as the GPU hands them back, rows padded and colours not yet straight, pack to the same
// file as the straight pixels: over a layer's bounds off the left edge, a wholly and a not at
// all visible layer, and the flattened image, which holds every pair of colour and alpha (some
// no premultiplied pixel has, colours above alpha), in runs of sixteen and a row's last few.
TEST(WritePsd, PixelsHeldWithAStrideAndPremultipliedPackTheSame) {
    const uint32_t w = 259, h = 260; // more than one band of rows
    const std::size_t row = std::size_t{w} * 4, stride = 1100;
    std::vector<Bytes> held_tight(4, Bytes(row * h, 0));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const std::size_t at = y * row + x * 4, i = std::size_t{y} * w + x;
            for (uint32_t c = 0; c < 4; ++c) {
                const auto v = static_cast<uint8_t>(hash::lowbias32(x / 3 + y * 17 + c * 100) % 7 * 40);
                if (x > 9 && x < 61 && y > 30 && y < 140) held_tight[0][at + c] = v;
                held_tight[1][at + c] = c == 3 ? 255 : v;
                held_tight[3][at + c] = static_cast<uint8_t>(c == 3 ? i / 256 : (i + c * 85) % 256);
            }
        }
    std::vector<Bytes> held;
    for (const Bytes& px : held_tight) {
        Bytes padded(stride * (h - 1) + row, 0xEE);
        for (uint32_t y = 0; y < h; ++y)
            std::copy_n(px.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                        padded.begin() + static_cast<std::ptrdiff_t>(y * stride));
        held.push_back(std::move(padded));
    }
    std::vector<PsdLayer> layers;
    std::vector<psd::Packed> packed;
    const psd::Source source{stride, true};
    for (std::size_t i = 0; i < 3; ++i) {
        layers.push_back(PsdLayer{"l", {}, 1.0f, BlendMode::Normal, true, false});
        packed.push_back(psd::pack_layer(w, h, held[i], {}, source));
    }
    const auto file = psd::write_packed(w, h, layers, packed, psd::pack_flattened(w, h, held[3], {}, source));
    ASSERT_TRUE(file.has_value());
    std::vector<Bytes> straight;
    for (const Bytes& px : held_tight)
        straight.push_back(made_straight(px));
    for (std::size_t i = 0; i < 3; ++i)
        layers[i].pixels = straight[i];
    EXPECT_EQ(*file, write_psd(w, h, layers, straight[3]));
}

// A layer of one colour packs as a buffer filled with it does: rows of every length of run
// (one byte, a run past 128), one band and several, and a colour that shows nothing.
TEST(WritePsd, AFilledLayerIsTheFileOfItsFilledBuffer) {
    struct Case {
        uint32_t w, h;
        std::array<uint8_t, 4> rgba;
    };
    for (const Case& k : {Case{1, 1, {9, 8, 7, 255}}, Case{129, 64, {250, 0, 3, 255}}, Case{300, 65, {1, 2, 3, 40}},
                          Case{7, 130, {5, 5, 5, 0}}}) {
        Bytes px(std::size_t{k.w} * k.h * 4);
        for (std::size_t i = 0; i < px.size(); i += 4)
            std::copy(k.rgba.begin(), k.rgba.end(), px.begin() + static_cast<std::ptrdiff_t>(i));
        const Bytes flat(px.size(), 77);
        const std::vector<PsdLayer> layers{{"a", px, 1.0f, BlendMode::Normal, true, false}};
        std::vector<psd::Packed> packed(1);
        packed[0] = psd::pack_filled(k.w, k.h, k.rgba);
        const auto file = psd::write_packed(k.w, k.h, layers, packed, psd::pack_flattened(k.w, k.h, flat));
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(*file, write_psd(k.w, k.h, layers, flat)) << k.w << " x " << k.h;
    }
}

// Written as its images are packed, each into one of two images used in turn, the file is the
// whole file: a layer wider than the one packed into its image before (fresh memory) and
// narrower (memory used again), an empty one, and the flattened image into used memory.
TEST(WritePsd, AFileWrittenAsItsImagesArePackedIsTheWholeFile) {
    const uint32_t w = 90, h = 140; // more than one band of rows
    const std::size_t n = std::size_t{w} * h * 4;
    struct Shown {
        uint32_t x0, y0, x1, y1;
    };
    const std::vector<Shown> shown{{10, 5, 20, 139}, {30, 0, 40, 10}, {0, 0, 90, 140}, {0, 0, 0, 0},
                                   {44, 70, 46, 72}, {1, 1, 89, 139}};
    std::vector<Bytes> px;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        Bytes p(n, 0);
        for (uint32_t y = shown[i].y0; y < shown[i].y1; ++y)
            for (uint32_t x = shown[i].x0; x < shown[i].x1; ++x)
                for (uint32_t c = 0; c < 4; ++c)
                    p[(std::size_t{y} * w + x) * 4 + c] =
                        static_cast<uint8_t>(c == 3 ? 200 : hash::lowbias32(x / 4 + y * 13 + c * 7 + i) % 6 * 50);
        px.push_back(std::move(p));
    }
    Bytes flat(n);
    for (std::size_t i = 0; i < n; ++i)
        flat[i] = static_cast<uint8_t>(hash::lowbias32(static_cast<uint32_t>(i / 12)) % 4 * 80);
    std::vector<PsdLayer> layers;
    for (const Bytes& p : px)
        layers.push_back(PsdLayer{"l", p, 0.7f, BlendMode::Overlay, true, false});

    psd::BytesSink file;
    auto writer = psd::Writer::start(w, h, layers, file);
    ASSERT_TRUE(writer.has_value());
    std::array<psd::Packed, 2> images;
    for (std::size_t i = 0; i < px.size(); ++i) {
        images[i % 2] = psd::pack_layer(w, h, px[i], {}, {}, std::move(images[i % 2]));
        ASSERT_TRUE(writer->add(images[i % 2]));
    }
    images[0] = psd::pack_flattened(w, h, flat, {}, {}, std::move(images[0]));
    ASSERT_TRUE(writer->finish(images[0]));
    EXPECT_EQ(file.bytes, write_psd(w, h, layers, flat));
}

// A small drawing of every kind of layer, against the length and hash of the file this writer
// has always made of it: any change to the bytes, however the work is split, shows here.
TEST(WritePsd, AMixedDrawingKeepsItsBytes) {
    const uint32_t w = 333, h = 157;
    const std::size_t n = std::size_t{w} * h * 4;
    std::vector<Bytes> px(6, Bytes(n, 0));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const std::size_t at = (std::size_t{y} * w + x) * 4;
            for (uint32_t c = 0; c < 4; ++c) {
                const uint32_t noise = hash::lowbias32(x * 131 + y * 7919 + c);
                // Flat runs, short repeats and noise, so every kind of packet is made.
                px[0][at + c] = static_cast<uint8_t>(c == 3 ? 255 : (x / 40 + y / 30) * 37 + c);
                px[1][at + c] = static_cast<uint8_t>((x % 9 < 3 ? 200 : noise) >> (c == 3 ? 0 : 1));
                if (x > 100 && x < 290 && y > 20 && y < 140)
                    px[2][at + c] = static_cast<uint8_t>(c == 3 ? (x % 2 ? 255 : 0) : noise);
                px[5][at + c] = static_cast<uint8_t>(c == 3 ? 255 : (x ^ y) + c * 50);
            }
        }
    px[4][(std::size_t{99} * w + 7) * 4 + 3] = 9; // one faint pixel; layer 3 stays empty
    const std::vector<PsdLayer> layers{
        {"Achtergrond", px[0], 1.0f, BlendMode::Normal, true, false},
        {"Ruis", px[1], 0.5f, BlendMode::Multiply, true, false},
        {"Strepen \xc3\xbc \xf0\x9f\x8e\xa8", px[2], 0.8f, BlendMode::Overlay, false, true},
        {"Leeg", px[3], 1.0f, BlendMode::Screen, true, false},
        {"Punt", px[4], 1.0f, BlendMode::Luminosity, true, true},
    };
    const Bytes file = write_psd(w, h, layers, px[5]);
    EXPECT_EQ(file.size(), 473842u);
    EXPECT_EQ(hash::fnv1a64(file), 14107190178082200654u);
}

TEST(WritePsd, NoLayersIsTheWholeFileByteForByte) {
    const Bytes file = write_psd(1, 1, {}, {10, 20, 30, 40});
    const Bytes want{
        '8', 'B', 'P', 'S', 0, 1,  0, 0,  0, 0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0, 3, // header
        0,   0,   0,   0,   0, 0,  0, 0,                          // two empty sections
        0,   0,   0,   12,  0, 0,  0, 4,  0, 0, 0, 0, 0, 0, 0, 0, // section 12, layer info 4: count 0 and
                                                                  // padding
        0,   1,   0,   2,   0, 2,  0, 2,  0, 2,                   // PackBits, row counts of R, G, B, A
        0,   10,  0,   20,  0, 30, 0, 40,
    };
    EXPECT_EQ(file, want);
}

TEST(WritePsd, SinglePixelLayerRecordAndChannels) {
    const uint32_t w = 8, h = 9;
    Bytes px(w * h * 4, 0);
    const std::size_t at = (7 * w + 5) * 4;
    px[at] = 11, px[at + 1] = 22, px[at + 2] = 33, px[at + 3] = 200;
    px[0] = 99; // colour without alpha is not a visible pixel
    const Bytes file =
        write_psd(w, h, {PsdLayer{"", px, 1.0f, BlendMode::Normal, true, false}}, Bytes(w * h * 4, 255));

    EXPECT_EQ(be16(file, 42), 0xFFFF); // -1 layers
    EXPECT_EQ(be32(file, RECORD), 7u);
    EXPECT_EQ(be32(file, RECORD + 4), 5u);
    EXPECT_EQ(be32(file, RECORD + 8), 8u);
    EXPECT_EQ(be32(file, RECORD + 12), 6u);
    EXPECT_EQ(be16(file, RECORD + 16), 4);
    const int16_t ids[] = {-1, 0, 1, 2};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(static_cast<int16_t>(be16(file, RECORD + 18 + 6 * c)), ids[c]);
        EXPECT_EQ(be32(file, RECORD + 20 + 6 * c), 6u); // 2 + 2 * 1 row + 2 packed bytes
    }
    EXPECT_EQ(slice(file, RECORD + 42, 12), (Bytes{'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 0, 0}));
    EXPECT_EQ(be32(file, RECORD + 54), 28u); // 8 + Pascal 4 + Unicode block 16
    const std::size_t data = RECORD + 86;
    const uint8_t values[] = {200, 11, 22, 33};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(slice(file, data + 6 * c, 6), (Bytes{0, 1, 0, 2, 0x00, values[c]})) << c;
    EXPECT_EQ(be32(file, 38), data + 24 - 42); // no padding needed
    EXPECT_EQ(be32(file, 34), be32(file, 38) + 8);
    EXPECT_EQ(be16(file, be32(file, 34) + 38), 1); // image data follows the section
}

TEST(WritePsd, TransparentLayerHasNoBoundsAndRawEmptyChannels) {
    Bytes px(3 * 2 * 4, 77);
    for (std::size_t i = 3; i < px.size(); i += 4)
        px[i] = 0;
    const Bytes file =
        write_psd(3, 2, {PsdLayer{"", px, 1.0f, BlendMode::Normal, true, false}}, Bytes(3 * 2 * 4, 0));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(be32(file, RECORD + 4 * k), 0u);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(be32(file, RECORD + 20 + 6 * c), 2u);
    EXPECT_EQ(slice(file, RECORD + 86, 8), Bytes(8, 0));
    EXPECT_EQ(be32(file, 38), 2 + 86 + 8u);
}

TEST(WritePsd, LayerInformationIsPaddedToFourBytes) {
    // Channels of 6, 7, 6 and 6 bytes: count 2 + record 86 + 25 = 113, padded to 116.
    const Bytes px{1, 5, 5, 255, 2, 5, 5, 255};
    const Bytes file = write_psd(2, 1, {PsdLayer{"", px}}, px);
    EXPECT_EQ(be32(file, RECORD + 20), 6u);
    EXPECT_EQ(be32(file, RECORD + 26), 7u);
    EXPECT_EQ(be32(file, 38), 116u);
    EXPECT_EQ(slice(file, 42 + 113, 3), Bytes(3, 0));
    EXPECT_EQ(be32(file, 42 + 116), 0u); // global mask length
    EXPECT_EQ(be32(file, 34), 124u);
}

TEST(WritePsd, OpacityClippingAndVisibilityBytes) {
    struct Case {
        float opacity;
        bool visible, clip;
        Bytes want; // opacity, clipping, flags, filler
    };
    const std::vector<Case> cases{
        {0.5f, true, false, {128, 0, 0, 0}},        {1.3f, false, true, {255, 1, 2, 0}},
        {-0.2f, true, true, {0, 1, 0, 0}},          {NAN, true, false, {0, 0, 0, 0}},
        {1.0f / 255.0f, true, false, {1, 0, 0, 0}},
    };
    const Bytes px{1, 2, 3, 4};
    for (const Case& c : cases) {
        const Bytes file =
            write_psd(1, 1, {PsdLayer{"x", px, c.opacity, BlendMode::Screen, c.visible, c.clip}}, px);
        EXPECT_EQ(slice(file, RECORD + 46, 8),
                  (Bytes{'s', 'c', 'r', 'n', c.want[0], c.want[1], c.want[2], c.want[3]}))
            << c.opacity;
    }
}

TEST(WritePsd, PascalAndUnicodeNames) {
    struct Case {
        std::string name;
        Bytes pascal;                // length byte, bytes, padding
        std::vector<uint16_t> units; // UTF-16 of the Unicode block
    };
    std::string long_name(300, 'a');
    for (std::size_t i = 0; i < long_name.size(); ++i)
        long_name[i] = static_cast<char>('a' + i % 26);
    Bytes long_pascal{255};
    long_pascal.insert(long_pascal.end(), long_name.begin(), long_name.begin() + 255);
    const std::vector<uint16_t> long_units(long_name.begin(), long_name.end());
    const std::vector<Case> cases{
        {"Laag \xC3\xBC", {6, 'L', 'a', 'a', 'g', ' ', '_', 0}, {'L', 'a', 'a', 'g', ' ', 0xFC}},
        {long_name, long_pascal, long_units},
        {"\xF0\x9F\x8E\xA8\t~", {3, '_', '_', '~'}, {0xD83C, 0xDFA8, 9, '~'}}, // emoji, tab
        {"a\xFF"
         "b",
         {3, 'a', '_', 'b'},
         {'a', 0xFFFD, 'b'}}, // broken UTF-8
        {"", {0, 0, 0, 0}, {}},
    };
    const Bytes px{1, 2, 3, 4};
    for (const Case& c : cases) {
        const Bytes file = write_psd(1, 1, {PsdLayer{c.name, px, 1.0f, BlendMode::Normal, true, false}}, px);
        const std::size_t name_at = RECORD + 66;
        EXPECT_EQ(slice(file, name_at, c.pascal.size()), c.pascal);
        const std::size_t block = name_at + c.pascal.size();
        EXPECT_EQ(slice(file, block, 8), (Bytes{'8', 'B', 'I', 'M', 'l', 'u', 'n', 'i'}));
        const uint32_t len = be32(file, block + 8);
        EXPECT_EQ(len, (4 + 2 * c.units.size() + 3) / 4 * 4);
        EXPECT_EQ(be32(file, block + 12), c.units.size());
        std::vector<uint16_t> units;
        for (std::size_t k = 0; k < c.units.size(); ++k)
            units.push_back(be16(file, block + 16 + 2 * k));
        EXPECT_EQ(units, c.units);
        EXPECT_EQ(be32(file, RECORD + 54), 8 + c.pascal.size() + 12 + len);
    }
}

TEST(WritePsd, RefusesWhatTheFormatCannotHold) {
    const Bytes none;
    for (auto [w, h] : {std::pair{0u, 5u}, {5u, 0u}, {30001u, 1u}, {1u, 30001u}}) {
        const auto r = psd::write_psd(w, h, {}, none);
        ASSERT_FALSE(r.has_value()) << w << "x" << h;
        EXPECT_EQ(r.error(),
                  "Een PSD-bestand kan alleen tekeningen van 1 tot 30000 pixels breed en hoog bevatten.");
    }
}

TEST(WritePsdDeathTest, WrongBufferLengthIsAProgrammingError) {
    const Bytes px(4 * 4, 0), short_px(3 * 4, 0);
    EXPECT_DEATH((void)psd::write_psd(2, 2, {}, short_px), "PANIEK");
    EXPECT_DEATH((void)psd::write_psd(2, 2, std::vector{PsdLayer{"", short_px}}, px), "PANIEK");
    // Rows held further apart: a stride shorter than a row, or a buffer that ends inside the last row.
    EXPECT_DEATH((void)psd::pack_layer(2, 2, px, {}, psd::Source{4}), "PANIEK");
    EXPECT_DEATH((void)psd::pack_flattened(2, 2, px, {}, psd::Source{12}), "PANIEK");
}

TEST(ApplyMaskLayer, LuminanceOverWhiteScalesAlpha) {
    struct Case {
        std::array<uint8_t, 4> mask;
        uint8_t alpha, want;
    };
    const std::vector<Case> cases{
        {{0, 0, 0, 128}, 255, 127},       {{0, 0, 0, 0}, 200, 200},    {{0, 0, 0, 255}, 255, 0},
        {{255, 255, 255, 255}, 90, 90},   {{255, 0, 0, 255}, 255, 76}, // 0.299 * 255 = 76.2
        {{0, 255, 0, 255}, 100, 59},      {{0, 0, 255, 255}, 255, 29}, // 58.7, 29.07
        {{128, 128, 128, 255}, 255, 128},
    };
    for (const Case& c : cases) {
        Bytes target{1, 2, 3, c.alpha};
        const Bytes mask(c.mask.begin(), c.mask.end());
        psd::apply_mask_layer(target, mask);
        EXPECT_EQ(target, (Bytes{1, 2, 3, c.want}))
            << int(c.mask[0]) << "," << int(c.mask[1]) << "," << int(c.mask[2]) << "," << int(c.mask[3]);
    }
    // Only the pixels both buffers hold, and only whole ones.
    Bytes target{0, 0, 0, 255, 0, 0, 0, 255};
    psd::apply_mask_layer(target, Bytes{0, 0, 0, 255, 0, 0, 0});
    EXPECT_EQ(target, (Bytes{0, 0, 0, 0, 0, 0, 0, 255}));
}

// ---- an independent reader: Debian's psd-tools ----

constexpr const char* READ_PSD = R"(
import sys
from psd_tools import PSDImage
psd = PSDImage.open(sys.argv[1])
layers = list(psd)  # clipped layers also appear under their base in descendants()
print("size", psd.width, psd.height, len(layers))
for l in layers:
    img = l.topil()
    px = "-" if img is None else img.convert("RGBA").tobytes().hex()
    # The reader hands back UTF-16 code units one by one; join surrogate pairs first.
    name = l.name.encode("utf-16-be", "surrogatepass").decode("utf-16-be")
    print("layer", name.encode("utf-8").hex() or "-", l.blend_mode.value.decode("ascii").replace(" ", "_"),
          l.opacity, int(l.visible), int(l.clipping_layer), *l.bbox, px)
print("flat", psd.topil().convert("RGBA").tobytes().hex())
)";

std::string hex(std::span<const uint8_t> b) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t v : b)
        s += {d[v >> 4], d[v & 15]};
    return s;
}

struct ReadLayer {
    std::string name_hex, blend;
    int opacity = 0, visible = 0, clip = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::string pixels;
};
struct ReadPsd {
    int width = 0, height = 0;
    std::vector<ReadLayer> layers;
    std::string flat;
};

ReadPsd read_with_psd_tools(const TempDir& dir, const Bytes& file) {
    const auto script = dir.write("read_psd.py", std::string(READ_PSD));
    const auto path = dir.write("out.psd", file);
    const ToolRun r = run_tool(BRIMLET_PYTHON, {script.string(), path.string()});
    EXPECT_EQ(r.exit_code, 0) << "psd-tools (python3-psd-tools) could not read the file:\n" << r.err;
    ReadPsd out;
    std::istringstream in(r.out);
    std::string word;
    std::size_t count = 0;
    while (in >> word) {
        if (word == "size") {
            in >> out.width >> out.height >> count;
        } else if (word == "layer") {
            ReadLayer l;
            in >> l.name_hex >> l.blend >> l.opacity >> l.visible >> l.clip >> l.left >> l.top >> l.right >>
                l.bottom >> l.pixels;
            if (l.name_hex == "-") l.name_hex.clear();
            out.layers.push_back(l);
        } else if (word == "flat") {
            in >> out.flat;
        }
    }
    EXPECT_EQ(out.layers.size(), count);
    return out;
}

// Straight RGBA pixels of the layer's visible rectangle, as the reader hands them back.
std::string crop_hex(const Bytes& px, uint32_t w, int l, int t, int r, int b) {
    Bytes out;
    for (int y = t; y < b; ++y)
        out.insert(out.end(), px.begin() + (y * w + l) * 4, px.begin() + (y * w + r) * 4);
    return hex(out);
}

// What the reader calls each blend mode, in BlendMode order (a blank shown as "_").
const char* const BLEND_KEYS[BLEND_MODE_COUNT] = {
    "norm", "mul_", "scrn", "over", "dark", "lite", "div_", "idiv", "hLit", "sLit", "diff", "lddg", "lbrn",
    "dkCl", "lgCl", "vLit", "lLit", "pLit", "hMix", "smud", "fsub", "fdiv", "hue_", "sat_", "colr", "lum_",
};

TEST(WritePsdReader, SixtyFourLayersOpenWithEveryPropertyAndPixel) {
    const uint32_t w = 7, h = 5;
    const int n = 64;
    std::vector<std::string> names;
    std::vector<Bytes> pixels;
    std::vector<PsdLayer> layers;
    for (int i = 0; i < n; ++i) {
        static const char* forms[] = {"Laag \xC3\xBC %d", "\xF0\x9F\x8E\xA8 kleur %d", "Layer %d",
                                      "%d \xE2\x80\x94 lucht"};
        char buf[64];
        std::snprintf(buf, sizeof buf, forms[i % 4], i);
        names.emplace_back(buf);
        Bytes px(w * h * 4);
        for (uint32_t k = 0; k < px.size(); ++k)
            px[k] = static_cast<uint8_t>(hash::lowbias32(i * 1000 + k));
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t& a = px[(y * w + x) * 4 + 3];
                // Transparent border of varying width, and now and then a whole layer of it.
                if (i % 9 == 4 || x < static_cast<uint32_t>(i % 3) || y + (i % 2) >= h)
                    a = 0;
                else if (i % 4 == 1)
                    a = 255;
            }
        pixels.push_back(std::move(px));
    }
    for (int i = 0; i < n; ++i)
        layers.push_back(PsdLayer{names[i], pixels[i], static_cast<float>(i) / (n - 1),
                                  static_cast<BlendMode>(i % BLEND_MODE_COUNT), i % 3 != 0, i % 5 == 2});
    // Opaque, as with the background shown: readers un-matte a see-through composite from white.
    Bytes flat(w * h * 4);
    for (uint32_t k = 0; k < flat.size(); ++k)
        flat[k] = k % 4 == 3 ? 255 : static_cast<uint8_t>(k * 37);

    TempDir dir;
    const ReadPsd got = read_with_psd_tools(dir, write_psd(w, h, layers, flat));
    EXPECT_EQ(got.width, 7);
    EXPECT_EQ(got.height, 5);
    ASSERT_EQ(got.layers.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const ReadLayer& l = got.layers[i];
        SCOPED_TRACE("layer " + std::to_string(i));
        EXPECT_EQ(l.name_hex,
                  hex(std::span(reinterpret_cast<const uint8_t*>(names[i].data()), names[i].size())));
        EXPECT_EQ(l.blend, BLEND_KEYS[i % BLEND_MODE_COUNT]);
        EXPECT_EQ(l.opacity, static_cast<int>(std::lround(255.0 * i / (n - 1))));
        EXPECT_EQ(l.visible, i % 3 != 0);
        EXPECT_EQ(l.clip, i % 5 == 2);
        if (i % 9 == 4) {
            EXPECT_EQ(l.right - l.left, 0);
            continue;
        }
        EXPECT_EQ(l.left, i % 3);
        EXPECT_EQ(l.top, 0);
        EXPECT_EQ(l.right, 7);
        EXPECT_EQ(l.bottom, 5 - i % 2);
        EXPECT_EQ(l.pixels, crop_hex(pixels[i], w, l.left, l.top, l.right, l.bottom));
    }
    EXPECT_EQ(got.flat, hex(flat));
}

TEST(WritePsdReader, ExtremeShapesOpen) {
    struct Case {
        uint32_t w, h;
    };
    // Noise rows as wide as the largest canvas are the longest packed rows there are.
    for (const Case c : {Case{1, 1}, Case{16384, 2}, Case{2, 600}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Bytes px(std::size_t{c.w} * c.h * 4);
        Bytes flat(px.size());
        for (std::size_t k = 0; k < px.size(); ++k) {
            px[k] = static_cast<uint8_t>(hash::lowbias32(static_cast<uint32_t>(k)) | 1);
            flat[k] = k % 4 == 3 ? 255 : px[k];
        }
        const Bytes clear(px.size(), 0);
        const std::vector<PsdLayer> layers{PsdLayer{"ruis", px}, PsdLayer{"leeg", clear}};
        TempDir dir;
        const ReadPsd got = read_with_psd_tools(dir, write_psd(c.w, c.h, layers, flat));
        EXPECT_EQ(got.width, static_cast<int>(c.w));
        EXPECT_EQ(got.height, static_cast<int>(c.h));
        ASSERT_EQ(got.layers.size(), 2u);
        EXPECT_EQ(got.layers[0].pixels, hex(px));
        EXPECT_EQ(got.layers[1].pixels, "-");
        EXPECT_EQ(got.flat, hex(flat));
    }
    TempDir dir;
    Bytes grey(36, 9);
    for (std::size_t k = 3; k < grey.size(); k += 4)
        grey[k] = 255;
    const ReadPsd none = read_with_psd_tools(dir, write_psd(3, 3, {}, grey));
    EXPECT_EQ(none.width, 3);
    EXPECT_EQ(none.layers.size(), 0u);
    EXPECT_EQ(none.flat, hex(grey));
}

} // namespace
