#pragma once
// A picture of one colour, for the tests that encode, decode and show pictures.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image.h"

inline RgbaImage solid(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> c) {
    RgbaImage img{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
    for (std::size_t i = 0; i < img.pixels.size(); i += 4)
        std::memcpy(img.pixels.data() + i, c.data(), 4);
    return img;
}
