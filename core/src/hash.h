// The small hashes that are specified bit by bit; everything that needs one calls these.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace hash {

// Bytes as lower-case hexadecimal digits, two a byte (digests, ids).
inline std::string to_hex(std::span<const uint8_t> bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out(bytes.size() * 2, '0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        out[2 * i] = DIGITS[bytes[i] >> 4];
        out[2 * i + 1] = DIGITS[bytes[i] & 15];
    }
    return out;
}
inline std::string to_hex(std::string_view bytes) {
    return to_hex(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

inline constexpr uint64_t FNV64_OFFSET = 0xcbf29ce484222325ull;
inline constexpr uint64_t FNV64_PRIME = 0x100000001b3ull;
inline constexpr uint32_t FNV32_OFFSET = 0x811c9dc5u;
inline constexpr uint32_t FNV32_PRIME = 0x01000193u;

// FNV-1a over bytes; pass the previous result as `h` to continue a hash.
constexpr uint64_t fnv1a64(std::span<const uint8_t> bytes, uint64_t h = FNV64_OFFSET) {
    for (uint8_t b : bytes)
        h = (h ^ b) * FNV64_PRIME;
    return h;
}
constexpr uint64_t fnv1a64(std::string_view s, uint64_t h = FNV64_OFFSET) {
    for (char c : s)
        h = (h ^ static_cast<uint8_t>(c)) * FNV64_PRIME;
    return h;
}
// FNV-1a step over one whole 16-bit code unit (a UTF-16 text hashes unit by unit).
constexpr uint64_t fnv1a64_unit(uint16_t unit, uint64_t h) {
    return (h ^ unit) * FNV64_PRIME;
}
constexpr uint32_t fnv1a32(std::span<const uint8_t> bytes, uint32_t h = FNV32_OFFSET) {
    for (uint8_t b : bytes)
        h = (h ^ b) * FNV32_PRIME;
    return h;
}
constexpr uint32_t fnv1a32(std::string_view s, uint32_t h = FNV32_OFFSET) {
    for (char c : s)
        h = (h ^ static_cast<uint8_t>(c)) * FNV32_PRIME;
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

// One step of the 64-bit 13/7/17 xorshift; the new state is also the draw.
constexpr uint64_t xorshift64(uint64_t& s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

// SipHash-1-3 (one compression round, three finalisation rounds) over a byte stream that
// may arrive in pieces; the pieces hash as if they were one message.
class SipHash13 {
  public:
    constexpr SipHash13(uint64_t k0 = 0, uint64_t k1 = 0)
        : v0_(k0 ^ 0x736f6d6570736575ull), v1_(k1 ^ 0x646f72616e646f6dull), v2_(k0 ^ 0x6c7967656e657261ull),
          v3_(k1 ^ 0x7465646279746573ull) {}

    constexpr void write(std::span<const uint8_t> bytes) {
        for (uint8_t b : bytes) {
            tail_ |= uint64_t{b} << (8 * (len_ & 7));
            ++len_;
            if ((len_ & 7) == 0) {
                compress(tail_);
                tail_ = 0;
            }
        }
    }
    constexpr void write_u64_le(uint64_t v) {
        const uint8_t b[8] = {uint8_t(v),       uint8_t(v >> 8),  uint8_t(v >> 16), uint8_t(v >> 24),
                              uint8_t(v >> 32), uint8_t(v >> 40), uint8_t(v >> 48), uint8_t(v >> 56)};
        write(b);
    }
    constexpr uint64_t finish() const {
        SipHash13 s = *this;
        s.compress(s.tail_ | (uint64_t{s.len_ & 0xff} << 56));
        s.v2_ ^= 0xff;
        for (int i = 0; i < 3; ++i)
            s.round();
        return s.v0_ ^ s.v1_ ^ s.v2_ ^ s.v3_;
    }

  private:
    static constexpr uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
    constexpr void round() {
        v0_ += v1_;
        v1_ = rotl(v1_, 13);
        v1_ ^= v0_;
        v0_ = rotl(v0_, 32);
        v2_ += v3_;
        v3_ = rotl(v3_, 16);
        v3_ ^= v2_;
        v0_ += v3_;
        v3_ = rotl(v3_, 21);
        v3_ ^= v0_;
        v2_ += v1_;
        v1_ = rotl(v1_, 17);
        v1_ ^= v2_;
        v2_ = rotl(v2_, 32);
    }
    constexpr void compress(uint64_t m) {
        v3_ ^= m;
        round();
        v0_ ^= m;
    }
    uint64_t v0_, v1_, v2_, v3_;
    uint64_t tail_ = 0;
    uint64_t len_ = 0;
};

} // namespace hash
