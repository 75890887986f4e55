/*
 * Checks that pixels survive the trip from a CPU vector to a GPU texture and back. io::upload_rect
 * writes tightly packed rows into a rectangle, and read_back or read_back_into fetches one the
 * same way. Rectangles are left, top, right, bottom, with the last two exclusive. Tests that
 * provoke a refused copy silence the device's error handler first and must put
 * gpu::on_device_error back, as the context comes from the shared fixture.
 */
#include "io.h"

#include <gtest/gtest.h>

#include "gpu_fixture.h"

namespace {

// The default usage allows both directions: COPY_DST for uploads, COPY_SRC for read-backs.
gpu::Texture io_texture(uint32_t w, uint32_t h, gpu::TextureFormat f = gpu::TextureFormat::Rgba8Unorm,
                     uint32_t usage = gpu::TextureUsage::COPY_SRC | gpu::TextureUsage::COPY_DST) {
    gpu::TextureDescriptor d;
    d.label = "t";
    d.width = w;
    d.height = h;
    d.format = f;
    d.usage = usage;
    return fixture::ctx().device.create_texture(d);
}

} // namespace

TEST(ReadBack, RectanglesComeBackTightRowsTopToBottom) {
    // 70 pixels make rows of 280 bytes, padded to 512 on the GPU side.
    const uint32_t w = 70, h = 9;
    gpu::Texture t = io_texture(w, h);
    std::vector<uint8_t> pic(size_t{w} * h * 4);
    // Each row starts 280 * 31 + 1 = 8681 higher than the one above, which is 233 modulo 256, so a
    // read with the wrong row stride does not match.
    for (size_t i = 0; i < pic.size(); ++i)
        pic[i] = static_cast<uint8_t>(i * 31 + i / 280);
    io::upload_rect(fixture::ctx(), t, {0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)}, pic);
    EXPECT_EQ(io::read_back(fixture::ctx(), t, {0, 0, 70, 9}).value(), pic);

    // This part is 64 pixels wide, so its rows are 256 bytes and need no padding. Byte 0 of its
    // second row, part[256], must be pic[3 * 280 + 20] = pic[860].
    auto part = io::read_back(fixture::ctx(), t, {5, 2, 69, 4}).value();
    ASSERT_EQ(part.size(), 64u * 2 * 4);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 64 * 4; ++x)
            EXPECT_EQ(part[y * 256 + x], pic[(y + 2) * 280 + 20 + x]);

    EXPECT_TRUE(io::read_back(fixture::ctx(), t, IRect::EMPTY).value().empty());
}

TEST(ReadBack, IntoTheCallersBufferOnlyWhatTheCopyWrote) {
    const uint32_t w = 70, h = 9;
    gpu::Texture t = io_texture(w, h), other = io_texture(w, h);
    std::vector<uint8_t> pic(size_t{w} * h * 4);
    for (size_t i = 0; i < pic.size(); ++i)
        pic[i] = static_cast<uint8_t>(i * 31 + i / 280);
    io::upload_rect(fixture::ctx(), t, {0, 0, 70, 9}, pic);
    // The 0xEE filling makes bytes that the read-back leaves unwritten stand out.
    std::vector<uint8_t> out(pic.size(), 0xEE);
    ASSERT_TRUE(io::read_back_into(fixture::ctx(), t, {0, 0, 70, 9}, out).has_value());
    EXPECT_EQ(out, pic);

    // The staging buffer is reused without clearing: a later read-back of another texture
    // must show that texture, and a refused copy an error, never the bytes before it.
    EXPECT_EQ(io::read_back(fixture::ctx(), other, {0, 0, 70, 9}).value(),
              std::vector<uint8_t>(pic.size(), 0));
    // The span must have exactly the size of the rectangle, 512 bytes, so only the front of the
    // larger vector is passed.
    ASSERT_TRUE(
        io::read_back_into(fixture::ctx(), t, {5, 2, 69, 4}, std::span(out).first(64 * 2 * 4)).has_value());
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 256, pic.begin() + 2 * 280 + 20));
    fixture::ctx().device.set_uncaptured_error_handler([](const gpu::Error&) {});
    EXPECT_FALSE(io::read_back(fixture::ctx(), t, {0, 0, 71, 9}).has_value());
    fixture::ctx().device.set_uncaptured_error_handler(gpu::on_device_error);

    // A buffer of the wrong size is refused and left alone; an empty rectangle needs none.
    std::vector<uint8_t> small(10, 0xAB);
    // The rectangle needs 70 * 9 * 4 = 2520 bytes and gets room for 10.
    EXPECT_EQ(io::read_back_into(fixture::ctx(), t, {0, 0, 70, 9}, small).error(), "uitlezen mislukt");
    EXPECT_EQ(small, std::vector<uint8_t>(10, 0xAB));
    EXPECT_TRUE(io::read_back_into(fixture::ctx(), t, IRect::EMPTY, {}).has_value());
}

TEST(ReadBack, UploadsLandInTheirRectangleAndOneByteFormatsWork) {
    gpu::Texture t = io_texture(6, 5);
    const std::vector<uint8_t> red = {255, 0, 0, 255, 255, 0, 0, 255};
    io::upload_rect(fixture::ctx(), t, {3, 4, 5, 5}, red);
    auto all = io::read_back(fixture::ctx(), t, {0, 0, 6, 5}).value();
    // Only the red byte of each pixel is compared; pixel (3, 4) has it at (4 * 6 + 3) * 4 = 108.
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 6; ++x)
            EXPECT_EQ(all[(y * 6 + x) * 4], (y == 4 && (x == 3 || x == 4)) ? 255 : 0);
    io::upload_rect(fixture::ctx(), t, IRect::EMPTY, {});

    // At one byte a pixel the rows are 3 bytes long, not even a multiple of four.
    gpu::Texture sel = io_texture(3, 2, gpu::TextureFormat::R8Unorm);
    const std::vector<uint8_t> mask = {1, 2, 3, 4, 5, 6};
    io::upload_rect(fixture::ctx(), sel, {0, 0, 3, 2}, mask);
    EXPECT_EQ(io::read_back(fixture::ctx(), sel, {0, 0, 3, 2}).value(), mask);
}

TEST(ReadBack, ACopyTheGpuRefusesIsAnErrorNotZeros) {
    fixture::ctx().device.set_uncaptured_error_handler([](const gpu::Error&) {});
    gpu::Texture t = io_texture(4, 4);
    auto outside = io::read_back(fixture::ctx(), t, {0, 0, 5, 4});
    ASSERT_FALSE(outside.has_value());
    EXPECT_EQ(outside.error(), "uitlezen mislukt");
    // Without COPY_SRC the texture cannot be the source of a copy, even for a rectangle that fits.
    gpu::Texture no_copy = io_texture(4, 4, gpu::TextureFormat::Rgba8Unorm, gpu::TextureUsage::TEXTURE_BINDING);
    EXPECT_FALSE(io::read_back(fixture::ctx(), no_copy, {0, 0, 4, 4}).has_value());
    // The refusals before this must not spoil later read-backs.
    EXPECT_TRUE(io::read_back(fixture::ctx(), t, {0, 0, 4, 4}).has_value());
    fixture::ctx().device.set_uncaptured_error_handler(gpu::on_device_error);
}
