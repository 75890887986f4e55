#pragma once
// The games' sound effects, synthesised on the spot: filtered noise with a swell, played on the
// sound channel "spel", so that a new game sound replaces one still playing.
#include <cstdint>
#include <vector>

namespace sound {

enum class GameSound : std::uint8_t {
    SwishDown, // 0.35 s, bright to dark
    SwishUp,   // 0.30 s, dark to bright
};

inline constexpr std::uint32_t RATE = 22050;

// The 16-bit samples of an effect; the same list on every call.
std::vector<std::int16_t> samples(GameSound kind);
// Computes the effect and starts it on "spel"; returns at once.
void play(GameSound kind);

} // namespace sound
