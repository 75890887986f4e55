// The small hashes that are specified bit by bit; everything that needs one calls these.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace hash {

inline constexpr uint64_t FNV64_OFFSET = 0xcbf29ce484222325ull;
inline constexpr uint64_t FNV64_PRIME = 0x100000001b3ull;
inline constexpr uint32_t FNV32_OFFSET = 0x811c9dc5u;
inline constexpr uint32_t FNV32_PRIME = 0x01000193u;

// FNV-1a over bytes; pass the previous result as `h` to continue a hash.
constexpr uint64_t fnv1a64(std::span<const uint8_t> bytes, uint64_t h = FNV64_OFFSET) {
    for (uint8_t b : bytes) h = (h ^ b) * FNV64_PRIME;
    return h;
}
constexpr uint64_t fnv1a64(std::string_view s, uint64_t h = FNV64_OFFSET) {
    for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * FNV64_PRIME;
    return h;
}
// FNV-1a step over one whole 16-bit code unit (a UTF-16 text hashes unit by unit).
constexpr uint64_t fnv1a64_unit(uint16_t unit, uint64_t h) { return (h ^ unit) * FNV64_PRIME; }
constexpr uint32_t fnv1a32(std::span<const uint8_t> bytes, uint32_t h = FNV32_OFFSET) {
    for (uint8_t b : bytes) h = (h ^ b) * FNV32_PRIME;
    return h;
}
constexpr uint32_t fnv1a32(std::string_view s, uint32_t h = FNV32_OFFSET) {
    for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * FNV32_PRIME;
    return h;
}

constexpr uint32_t lowbias32(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// The MurmurHash2 finaliser step: spreads the bits of a lattice key.
constexpr uint32_t murmur2_mix(uint32_t h) {
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// One step of Marsaglia's 13/17/5 xorshift; the new state is also the draw.
constexpr uint32_t xorshift32(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

}  // namespace hash
