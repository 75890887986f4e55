/*
 * Checks the QR encoder at the lengths where the symbol has to grow, by drawing each symbol to a
 * PNG and having an outside reader return the exact bytes. The other tests look at the picture and
 * the grid directly: quiet zone, pure black and white pixels, and masks that leave the function
 * modules alone. A fixed text generator supplies the input, so each run encodes the same symbols.
 * The decoding test needs zbarimg installed under /usr/bin.
 */
#include "qr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tool_run.h"
#include "writer_env.h"

namespace fs = std::filesystem;

namespace {

// The same length gives the same bytes, and a shorter text is the start of a longer one. The index
// begins at 3 and steps by 7, so the text opens with d, k, r, y, F, M.
std::vector<uint8_t> text_bytes(std::size_t n) {
    // Letters, digits and punctuation as the invitation and pairing links use them.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_/:.?=&";
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(static_cast<uint8_t>(alphabet[(i * 7 + 3) % alphabet.size()]));
    return out;
}

// Both version information blocks, beside the top-right and the bottom-left finder, are
// function modules.
bool has_version_blocks(const qr::Grid& g) {
    // Each block is 6 by 3 modules, and the second is the first with row and column exchanged. For
    // a grid of 45 the columns are 34 to 36. One module not marked as function is enough for
    // false.
    for (int a = 0; a < 6; ++a)
        for (int b = g.size - 11; b < g.size - 8; ++b)
            if (!g.function[static_cast<std::size_t>(a) * g.size + b] ||
                !g.function[static_cast<std::size_t>(b) * g.size + a])
                return false;
    return true;
}

} // namespace

// The version boundaries, read back by zbar to the exact input.
TEST_F(WriterTest, QrVersionsDecodeToTheInput) {
    struct Case {
        std::size_t length;
        int version;
    };
    // Pairs such as 14 and 15, or 180 and 181, sit on either side of a step to the next version.
    // The empty text must still give a readable symbol.
    for (const Case c : {Case{0, 1}, Case{14, 1}, Case{15, 2}, Case{62, 4}, Case{122, 7}, Case{180, 9},
                         Case{181, 10}, Case{213, 10}}) {
        const auto bytes = text_bytes(c.length);
        const auto grid = qr::encode_grid(bytes);
        ASSERT_TRUE(grid.has_value()) << c.length;
        // Version 1 is 21 modules wide and each version adds 4, so version 7 has 45. The version
        // blocks exist from 7 on.
        EXPECT_EQ(grid->size, 4 * c.version + 17) << c.length;
        EXPECT_EQ(has_version_blocks(*grid), c.version >= 7) << c.length;

        const auto img = qr::encode(bytes, 6);
        ASSERT_TRUE(img.has_value());
        // The 4 extra modules are the quiet zone, 2 on each side, and every module is drawn 6
        // pixels wide.
        ASSERT_EQ(img->width, static_cast<uint32_t>(grid->size + 4) * 6);
        ASSERT_EQ(img->height, img->width);
        const auto png = io::encode_png(img->width, img->height, img->pixels, false);
        ASSERT_TRUE(png.has_value());
        const fs::path file = dir.path / ("qr" + std::to_string(c.length) + ".png");
        write_file(file, std::string(png->begin(), png->end()));
        const auto scan = run_tool("/usr/bin/zbarimg", {"--quiet", "--raw", "-Sbinary", file.string()});
        ASSERT_EQ(scan.exit_code, 0) << c.length << " " << scan.err;
        EXPECT_EQ(scan.out, std::string(bytes.begin(), bytes.end())) << c.length;
    }
    // One byte more than the longest text accepted above: the answer is no picture, not a larger
    // version.
    EXPECT_EQ(qr::encode(text_bytes(214), 6), std::nullopt);
}

TEST(Qr, PictureLayout) {
    const std::string link = "https://dabo.example/koppel/ABCD-1234";
    const auto a = qr::encode({reinterpret_cast<const uint8_t*>(link.data()), link.size()}, 4);
    const auto b = qr::encode({reinterpret_cast<const uint8_t*>(link.data()), link.size()}, 4);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->pixels, b->pixels) << "the same text gives the same picture";
    const auto empty = qr::encode({}, 6);
    ASSERT_TRUE(empty.has_value());
    // The empty text fits version 1: (21 + 4) * 6 = 150.
    EXPECT_EQ(empty->width, 150u);

    // Quiet zone of 2 modules, opaque white; the finder's corner module is black.
    const uint32_t side = a->width, scale = 4;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const uint8_t* p = &a->pixels[(static_cast<std::size_t>(y) * side + x) * 4];
            EXPECT_EQ(p[3], 255);
            const bool border =
                x < 2 * scale || y < 2 * scale || x >= side - 2 * scale || y >= side - 2 * scale;
            if (border) {
                // ASSERT ends the test at the first wrong pixel, where EXPECT would report
                // thousands.
                ASSERT_EQ(p[0], 255) << x << "," << y;
            }
            ASSERT_TRUE(p[0] == p[1] && p[1] == p[2] && (p[0] == 0 || p[0] == 255));
        }
    // The first pixel after the quiet zone, 8 pixels in from the top and from the left.
    EXPECT_EQ(a->pixels[(static_cast<std::size_t>(2 * scale) * side + 2 * scale) * 4], 0);
}

TEST(Qr, MaskTwiceRestoresAndSparesFunctionModules) {
    const auto bytes = text_bytes(100);
    auto grid = *qr::encode_grid(bytes);
    const auto before = grid.dark;
    for (int mask = 0; mask < 8; ++mask) {
        qr::apply_mask(grid, mask);
        // Without this check a mask that does nothing would pass the other two.
        EXPECT_NE(grid.dark, before) << mask;
        for (std::size_t i = 0; i < before.size(); ++i)
            if (grid.function[i]) {
                ASSERT_EQ(grid.dark[i], before[i]) << mask;
            }
        // A mask flips modules, so the second pass undoes the first and the next round starts from
        // the same grid.
        qr::apply_mask(grid, mask);
        EXPECT_EQ(grid.dark, before) << mask;
    }
}
