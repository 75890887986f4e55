// Noise through a one-pole low-pass filter whose coefficient moves over the sound, shaped by a
// half-sine swell and a 10 ms fade-out. The generator starts afresh on every call, so an effect
// sounds the same each time.
#include "sound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio.h"

namespace sound {

namespace {

constexpr std::uint64_t MASK48 = (std::uint64_t{1} << 48) - 1;
constexpr std::size_t FADE = 220;
constexpr float FULL_SCALE = 32000.0f;

} // namespace

std::vector<std::int16_t> samples(GameSound kind) {
    const std::size_t n = kind == GameSound::SwishDown ? 7717 : 6615;
    std::vector<float> buffer(n, 0.0f);
    std::uint64_t state = 0x5DEECE66A;
    float y = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        state = (state * 0x5DEECE66D + 11) & MASK48;
        const float r = static_cast<float>(state >> 24) / 16777216.0f;
        const float noise = 2.0f * r - 1.0f;
        const float fi = static_cast<float>(i);
        const float c = kind == GameSound::SwishDown ? 0.55f - 0.5f * (fi / 7717.0f) : 0.05f + 0.5f * (fi / 6615.0f);
        y = y + (noise - y) * c;
        const float t = fi / static_cast<float>(n);
        buffer[i] = y * 0.9f * static_cast<float>(std::sin(std::numbers::pi * static_cast<double>(t)));
    }
    for (std::size_t j = 0; j < FADE && j < n; ++j) buffer[n - 1 - j] *= static_cast<float>(j) / static_cast<float>(FADE);
    std::vector<std::int16_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float v = std::clamp(std::clamp(buffer[i], -1.0f, 1.0f) * FULL_SCALE, -32768.0f, 32767.0f);
        out[i] = static_cast<std::int16_t>(v); // truncates toward zero
    }
    return out;
}

void play(GameSound kind) { audio::play_pcm("spel", RATE, samples(kind)); }

} // namespace sound
