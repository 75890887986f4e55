/*
 * Resamples RGBA pictures with a 4 x 4 Catmull-Rom kernel and can sharpen the result. For each
 * target pixel the resampler finds its place in the source, sums sixteen neighbours with colour
 * weighted by alpha, and divides that weight out again. An enlarged picture may then go through
 * the sharpening pass, which can also be called alone. Both work on tightly packed rows of 4 bytes
 * per pixel, return a new buffer and keep no state.
 */
#include "upscale.h"

#include <algorithm>
#include <cmath>

namespace upscale {

namespace {

// The weight for a source pixel at distance d: 1 at 0 and 0 at 1 and 2, so an unscaled picture
// keeps its values. Halfway between pixels the four weights are -0.0625, 0.5625, 0.5625 and
// -0.0625, which add up to 1.
float catmull_rom(float d) {
    const float t = std::fabs(d);
    if (t < 1.0f) return 1.5f * t * t * t - 2.5f * t * t + 1.0f;
    if (t < 2.0f) return -0.5f * t * t * t + 2.5f * t * t - 4.0f * t + 2.0f;
    return 0.0f;
}

// The cast cuts off the fraction, so callers add 0.5 to round. Clamping comes first because the
// negative weights can push a sum outside 0 to 255, where the cast would be undefined.
uint8_t to_byte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

} // namespace

std::vector<uint8_t> upscale_bicubic(std::span<const uint8_t> src, uint32_t src_width, uint32_t src_height,
                                     uint32_t target_width, uint32_t target_height, float sharpen_amount) {
    std::vector<uint8_t> out(std::size_t{target_width} * target_height * 4, 0);
    if (out.empty() || src_width == 0 || src_height == 0 ||
        src.size() / 4 < std::size_t{src_width} * src_height)
        return out;
    const float kx = static_cast<float>(src_width) / static_cast<float>(target_width);
    const float ky = static_cast<float>(src_height) / static_cast<float>(target_height);
    // Positions outside the picture take the nearest edge pixel, so -1 reads index 0.
    const auto clamp_index = [](int64_t i, uint32_t side) {
        return static_cast<std::size_t>(std::clamp<int64_t>(i, 0, int64_t{side} - 1));
    };
    for (uint32_t y = 0; y < target_height; ++y) {
        // Maps pixel centres, not corners. Going from 2 rows to 4, row 0 lands at 0.5 * 0.5 - 0.5
        // = -0.25, so fy is -1 and ty 0.75.
        const float v = (static_cast<float>(y) + 0.5f) * ky - 0.5f;
        const float fy = std::floor(v);
        const float ty = v - fy;
        const auto cy = static_cast<int64_t>(fy);
        // Weights for rows cy - 1 to cy + 2, in that order; the loop over j relies on it.
        const float wy[4] = {catmull_rom(ty + 1.0f), catmull_rom(ty), catmull_rom(ty - 1.0f),
                             catmull_rom(ty - 2.0f)};
        for (uint32_t x = 0; x < target_width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) * kx - 0.5f;
            const float fx = std::floor(u);
            const float tx = u - fx;
            const auto cx = static_cast<int64_t>(fx);
            const float wx[4] = {catmull_rom(tx + 1.0f), catmull_rom(tx), catmull_rom(tx - 1.0f),
                                 catmull_rom(tx - 2.0f)};
            float s = 0.0f, w = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f;
            for (int j = 0; j < 4; ++j) {
                const std::size_t row = clamp_index(cy - 1 + j, src_height) * src_width;
                for (int i = 0; i < 4; ++i) {
                    const uint8_t* p = src.data() + (row + clamp_index(cx - 1 + i, src_width)) * 4;
                    const float k = wx[i] * wy[j];
                    const float weight = k * static_cast<float>(p[3]) / 255.0f;
                    s += weight;
                    w += k;
                    r += static_cast<float>(p[0]) * weight;
                    g += static_cast<float>(p[1]) * weight;
                    b += static_cast<float>(p[2]) * weight;
                }
            }
            // Hardly any alpha: the pixel stays transparent black, and the division by s below is
            // avoided.
            if (s <= 0.0001f) continue;
            uint8_t* o = out.data() + (std::size_t{y} * target_width + x) * 4;
            o[0] = to_byte(r / s + 0.5f);
            o[1] = to_byte(g / s + 0.5f);
            o[2] = to_byte(b / s + 0.5f);
            // Colour was divided by the alpha-weighted sum s, but alpha is s over the plain kernel
            // sum w; fully opaque neighbours give 1, thus 255.
            o[3] = to_byte(std::clamp(s / w, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    }
    if (sharpen_amount > 0.0f && (target_width > src_width || target_height > src_height))
        return sharpen(out, target_width, target_height, sharpen_amount);
    return out;
}

std::vector<uint8_t> sharpen(std::span<const uint8_t> rgba, uint32_t width, uint32_t height, float amount) {
    // Means are read from the input and results go to this copy, so pixels already sharpened do
    // not affect their neighbours.
    std::vector<uint8_t> out(rgba.begin(), rgba.end());
    if (width < 3 || height < 3 || rgba.size() / 4 < std::size_t{width} * height) return out;
    const std::size_t stride = std::size_t{width} * 4;
    for (uint32_t y = 1; y + 1 < height; ++y) {
        for (uint32_t x = 1; x + 1 < width; ++x) {
            const std::size_t at = y * stride + std::size_t{x} * 4;
            if (rgba[at + 3] == 0) continue;
            for (int c = 0; c < 3; ++c) {
                uint32_t sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        sum += rgba[at + c + dy * static_cast<std::ptrdiff_t>(stride) + dx * 4];
                const float m = static_cast<float>(sum) / 9.0f;
                const float v = static_cast<float>(rgba[at + c]);
                // With value 100, mean 90 and amount 0.5 this is 100 + 5 + 0.5, stored as 105.
                out[at + c] = to_byte(v + amount * (v - m) + 0.5f);
            }
        }
    }
    return out;
}

} // namespace upscale
