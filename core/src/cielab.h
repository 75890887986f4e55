// sRGB and CIE L*a*b* (D65 white), computed in f32 so that every caller gets the same bits.
// Paint-by-numbers palettes are chosen in Lab; the colour panels can measure with it too.
#pragma once

#include <array>
#include <cstdint>

namespace cielab {

// L*, a*, b*.
using Lab = std::array<float, 3>;
using Rgb8 = std::array<uint8_t, 3>;

// Channels 0 … 255 (not only whole numbers: blurred pictures have fractions).
Lab srgb_to_lab(float r, float g, float b);
inline Lab srgb_to_lab(Rgb8 c) {
    return srgb_to_lab(c[0], c[1], c[2]);
}

// Colours outside the sRGB gamut are clamped channel by channel.
Rgb8 lab_to_srgb(Lab lab);

// The two halves of the way back that other white points share: the inverse of the Lab
// companding function, and linear light to the sRGB curve (0 … 1, not clamped).
float f_inverse(float t);
float srgb_encode(float linear);

// Squared Euclidean distance, ΔE² in the CIE 1976 sense: thresholds compare with this directly.
inline float distance2(const Lab& p, const Lab& q) {
    const float dl = p[0] - q[0], da = p[1] - q[1], db = p[2] - q[2];
    return dl * dl + da * da + db * db;
}

} // namespace cielab
