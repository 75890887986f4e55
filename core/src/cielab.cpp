/*
 * Converts between sRGB and Lab by way of linear light and XYZ. srgb_to_lab undoes the sRGB curve,
 * applies a matrix, divides by the white point and compands; lab_to_srgb runs the same steps
 * backwards and ends in encode. No state is kept between calls.
 */
#include "cielab.h"

#include <algorithm>
#include <cmath>

namespace cielab {

namespace {

// White Y is 1, so y goes into f undivided.
constexpr float WHITE_X = 0.95047f, WHITE_Z = 1.08883f;
constexpr float EPSILON = 0.008856f, KAPPA_SLOPE = 7.787f, KAPPA_OFFSET = 0.13793103f;

float linear(float c) {
    const float v = c / 255.0f;
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float f(float t) {
    // The straight piece replaces the cube root near zero, where its slope is unbounded; f(0) is
    // 0.1379, which brings L for black to about 0.
    return t > EPSILON ? std::cbrt(t) : KAPPA_SLOPE * t + KAPPA_OFFSET;
}

uint8_t encode(float c) {
    c = srgb_encode(std::clamp(c, 0.0f, 1.0f));
    return static_cast<uint8_t>(std::clamp(std::round(c * 255.0f), 0.0f, 255.0f));
}

} // namespace

float f_inverse(float t) {
    const float cube = t * t * t;
    // The cube is the candidate result, so it meets the same threshold as in f.
    return cube > EPSILON ? cube : (t - KAPPA_OFFSET) / KAPPA_SLOPE;
}

float srgb_encode(float c) {
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 0.41666666f) - 0.055f;
}

Lab srgb_to_lab(float r, float g, float b) {
    const float lr = linear(r), lg = linear(g), lb = linear(b);
    const float x = 0.4124f * lr + 0.3576f * lg + 0.1805f * lb;
    const float y = 0.2126f * lr + 0.7152f * lg + 0.0722f * lb;
    const float z = 0.0193f * lr + 0.1192f * lg + 0.9505f * lb;
    const float fx = f(x / WHITE_X), fy = f(y), fz = f(z / WHITE_Z);
    return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

Rgb8 lab_to_srgb(Lab lab) {
    const float fy = (lab[0] + 16.0f) / 116.0f;
    const float fx = fy + lab[1] / 500.0f;
    const float fz = fy - lab[2] / 200.0f;
    const float x = WHITE_X * f_inverse(fx), y = f_inverse(fy), z = WHITE_Z * f_inverse(fz);
    const float r = 3.2406f * x - 1.5372f * y - 0.4986f * z;
    const float g = -0.9689f * x + 1.8758f * y + 0.0415f * z;
    const float b = 0.0557f * x - 0.2040f * y + 1.0570f * z;
    return {encode(r), encode(g), encode(b)};
}

} // namespace cielab
