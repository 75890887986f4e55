#pragma once
// Enlarging pictures: Catmull-Rom bicubic resampling with straight colour, and the mild
// sharpening that takes the softness out of an enlargement.
#include <cstdint>
#include <span>
#include <vector>

namespace upscale {

// The picture resampled to exactly target width x height with bicubic (Catmull-Rom) weights,
// colour weighted by alpha so that transparent neighbours add none; the result is straight.
// When `sharpen_amount` is above 0 and the picture grew in either direction it is then
// sharpened by that amount. Zero sizes or a short source give an all-transparent result.
std::vector<uint8_t> upscale_bicubic(std::span<const uint8_t> src, uint32_t src_width, uint32_t src_height,
                                     uint32_t target_width, uint32_t target_height, float sharpen_amount);

// Each colour channel of every inner, not fully transparent pixel pushed away from the mean
// of its 3 x 3 neighbourhood by `amount`; alpha and the border stay. Pictures under 3 pixels
// wide or high, or a buffer that does not hold width x height pixels, come back unchanged.
std::vector<uint8_t> sharpen(std::span<const uint8_t> rgba, uint32_t width, uint32_t height, float amount);

} // namespace upscale
