// Looping animated GIF export in memory: one shared 256-colour palette, no transparency.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace gif {

// Counts per 15-bit colour key (R >> 3) << 10 | (G >> 3) << 5 | (B >> 3).
inline constexpr std::size_t HISTOGRAM_SIZE = 32768;
using Histogram = std::span<uint32_t, HISTOGRAM_SIZE>;

// Always 256 RGB triples: the global colour table announces that many.
inline constexpr std::size_t PALETTE_SIZE = 256;
using Palette = std::array<std::array<uint8_t, 3>, PALETTE_SIZE>;

// Adds one RGBA frame to the histogram, sampling every second pixel.
void count_colors(Histogram histogram, std::span<const uint8_t> pixels);

// Median cut of the counted colours into one palette.
Palette build_palette(std::span<const uint32_t, HISTOGRAM_SIZE> histogram);

} // namespace gif

class GifWriter {
  public:
    // delay: hundredths of a second between frames.
    GifWriter(uint16_t width, uint16_t height, const gif::Palette& palette, uint16_t delay);

    // One frame of exactly width * height RGBA pixels (extra bytes are ignored, too few abort).
    void add_frame(std::span<const uint8_t> pixels);

    // Appends the trailer and hands over the file.
    std::vector<uint8_t> finish() &&;

  private:
    uint8_t index_of(uint8_t r, uint8_t g, uint8_t b);
    void encode(std::span<const uint8_t> pixels, std::size_t count);

    std::vector<uint8_t> bytes_;
    gif::Palette palette_;
    std::vector<uint16_t> lookup_; // palette index per colour key, 0xFFFF until first met
    uint16_t width_;
    uint16_t height_;
    uint16_t delay_;
    // Scratch reused across frames.
    std::vector<uint32_t> table_; // open-addressed (prefix, index) -> code
    std::vector<uint8_t> codes_;
};
