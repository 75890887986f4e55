// The whole-buffer PNG coder against independent readers and writers: what it writes libpng,
// pngcheck, ImageMagick and its own decoder read back pixel for pixel; what libpng wrote (every filter type,
// many pixel chunks) it reads the same; anything damaged or of another shape it leaves alone.
#include "png_codec.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "io.h"
#include "temp_dir.h"
#include "tool_run.h"

using Bytes = std::vector<uint8_t>;

namespace {

// Noise over a gradient: flat runs, ramps and edges, so libpng's adaptive filtering picks
// each of its five filters somewhere and the deflated pixels fill several chunks.
Bytes picture(uint32_t w, uint32_t h, int channels, uint32_t seed = 1) {
    Bytes px(std::size_t{w} * h * channels);
    uint32_t r = seed;
    for (std::size_t i = 0; i < px.size(); ++i) {
        r = r * 1664525u + 1013904223u;
        const std::size_t x = (i / channels) % w, y = i / channels / w;
        px[i] = static_cast<uint8_t>(y % 3 == 0 ? (r >> 24) : (x * 5 + y * 3 + i % channels * 60));
    }
    return px;
}

Bytes encode(uint32_t w, uint32_t h, int channels, const Bytes& px, int level) {
    Bytes out;
    const std::size_t row = std::size_t{w} * channels;
    EXPECT_TRUE(png_codec::encode(w, h, channels, [&](uint32_t y) { return px.data() + row * y; }, level, out));
    return out;
}

// libpng's own simplified reader, in the file's own channel layout.
Bytes libpng_read(const Bytes& png, int channels) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, png.data(), png.size())) return {};
    static constexpr png_uint_32 FORMAT[5] = {0, PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA};
    img.format = FORMAT[channels];
    Bytes px(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) return {};
    return px;
}

std::size_t chunks_named(const Bytes& png, const char* name) {
    std::size_t n = 0;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const uint32_t len = (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) |
                             (uint32_t{png[at + 2]} << 8) | png[at + 3];
        n += std::memcmp(png.data() + at + 4, name, 4) == 0;
        at += len + 12;
    }
    return n;
}

} // namespace

TEST(PngCodec, WritesWhatLibpngPngcheckAndImageMagickReadBack) {
    struct Case {
        uint32_t w, h;
        int channels, level;
    };
    TempDir dir;
    // RGBA rows of 4, 1024, 148 and 256 bytes: shorter than, a multiple of, and between the
    // steps the decoder takes a row in.
    for (const Case c : {Case{1, 1, 4, 1}, Case{256, 256, 4, 1}, Case{7, 3, 1, 1}, Case{5, 9, 2, 0},
                         Case{33, 17, 3, 1}, Case{64, 64, 4, 0}, Case{37, 5, 4, 1}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " channels " << c.channels << " level " << c.level);
        const Bytes px = picture(c.w, c.h, c.channels);
        const Bytes png = encode(c.w, c.h, c.channels, px, c.level);
        EXPECT_EQ(libpng_read(png, c.channels), px);
        const std::string name = std::to_string(c.w) + "_" + std::to_string(c.channels) + ".png";
        const std::string file = dir.write(name, png).string();
        const ToolRun check = run_tool("/usr/bin/pngcheck", {"-q", file});
        EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
        if (c.channels == 4) {
            Bytes decoded(px.size());
            EXPECT_TRUE(png_codec::decode_rgba8(png, c.w, c.h, decoded.data(), std::size_t{c.w} * 4));
            EXPECT_EQ(decoded, px) << "read back by our own decoder";
            const std::string raw = dir.file(name + ".rgba").string();
            const ToolRun conv = run_tool("/usr/bin/convert", {file, "-depth", "8", "rgba:" + raw});
            ASSERT_EQ(conv.exit_code, 0) << conv.err;
            const std::string got = read_file(raw);
            EXPECT_TRUE(got == std::string(px.begin(), px.end())) << "ImageMagick read other pixels";
        }
    }
}

TEST(PngCodec, ReadsWhatLibpngWroteIntoRowsOfAnyStride) {
    for (const uint32_t side : {1u, 3u, 256u}) {
        SCOPED_TRACE(side);
        const Bytes px = picture(side, side, 4, side);
        // The export's level: libpng's adaptive filters and its 8 KiB pixel chunks.
        auto png = io::encode_png(side, side, px, true);
        ASSERT_TRUE(png.has_value()) << png.error();
        if (side == 256) {
            EXPECT_GT(chunks_named(*png, "IDAT"), 1u);
        }
        EXPECT_EQ(png_codec::rgba8_size(*png).width, side);

        // Rows further apart than a row, as a tile's rows lie in its strip.
        const std::size_t row = std::size_t{side} * 4, stride = row + 12;
        Bytes strip(stride * side, 0xEE);
        ASSERT_TRUE(png_codec::decode_rgba8(*png, side, side, strip.data(), stride));
        for (uint32_t y = 0; y < side; ++y) {
            ASSERT_EQ(std::memcmp(strip.data() + stride * y, px.data() + row * y, row), 0) << "row " << y;
            EXPECT_EQ(strip[stride * y + row], 0xEE) << "wrote past the row";
        }
    }
}

TEST(PngCodec, LeavesDamagedAndOtherFilesToLibpng) {
    const Bytes px = picture(64, 64, 4);
    const Bytes good = encode(64, 64, 4, px, 1);
    Bytes out(64 * 64 * 4);
    ASSERT_TRUE(png_codec::decode_rgba8(good, 64, 64, out.data(), 64 * 4));

    Bytes flipped = good;
    flipped[flipped.size() - 30] ^= 0x40; // inside the pixel chunk
    const Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    const Bytes grey = encode(64, 64, 1, picture(64, 64, 1), 1);
    struct Case {
        const char* what;
        const Bytes& png;
        uint32_t w, h;
    };
    for (const Case c : {Case{"a byte changed", flipped, 64, 64}, Case{"cut in half", cut, 64, 64},
                         Case{"another size", good, 32, 64}, Case{"grey", grey, 64, 64}}) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(png_codec::decode_rgba8(c.png, c.w, c.h, out.data(), 64 * 4));
    }
    EXPECT_EQ(png_codec::rgba8_size(grey).width, 0u);

    // Through the program's reader: libpng takes over and names the fault, or reads the
    // other shape.
    EXPECT_FALSE(io::decode_png_rgba(flipped).has_value());
    EXPECT_FALSE(io::decode_png_rgba(cut).has_value());
    auto widened = io::decode_png_rgba(grey);
    ASSERT_TRUE(widened.has_value()) << widened.error();
    EXPECT_EQ(widened->width, 64u);
}
