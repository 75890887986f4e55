// Reader for Photoshop brush files (".abr"): the sampled tips and, from newer files, the
// preset values that go with them. Everything in the file is untrusted: each failure ends in
// one Dutch text for the user, and nothing is allocated that the file's bytes do not back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The values of one brush preset, as stored (no unit conversion except the colour jitters,
// which are brought to percent).
struct AbrPreset {
    std::optional<double> spacing;
    std::optional<double> diameter;
    std::optional<double> hardness;
    std::optional<double> angle;
    std::optional<double> roundness;
    std::optional<double> size_jitter;
    std::optional<double> angle_jitter;
    std::optional<double> scatter;
    std::optional<double> opacity_jitter;
    std::optional<double> hue_jitter;
    std::optional<double> saturation_jitter;
    std::optional<double> brightness_jitter;
    std::optional<std::string> preset_name; // may be empty
    bool operator==(const AbrPreset&) const = default;
};

struct AbrBrush {
    std::optional<std::string> name; // never empty
    uint32_t width = 0;              // 1 … 10,000
    uint32_t height = 0;             // 1 … 10,000
    std::vector<uint8_t> image;      // width × height grey bytes, top row first
    std::optional<std::string> sample_id;
    std::optional<uint16_t> legacy_spacing;
    std::optional<AbrPreset> preset;
};

struct DescEntry;

// One value of a descriptor tree.
struct DescValue {
    enum class Kind { Number, Flag, Text, Object, List, Ignored };
    Kind kind = Kind::Ignored;
    double number = 0.0;
    bool flag = false;
    std::string text;
    std::vector<DescEntry> object; // in file order, duplicate keys kept
    std::vector<DescValue> list;
};

struct DescEntry {
    std::string key;
    DescValue value;
};

namespace abr {

// A read position inside one slice of the file. Reads never leave the slice.
struct Cursor {
    std::span<const uint8_t> bytes;
    std::size_t pos = 0;

    std::size_t remaining() const { return bytes.size() - pos; }
    std::expected<uint8_t, std::string> u8();
    std::expected<uint16_t, std::string> u16();
    std::expected<uint32_t, std::string> u32();
    std::expected<uint64_t, std::string> u64();
    std::expected<void, std::string> skip(std::size_t n);
    std::expected<std::span<const uint8_t>, std::string> take(std::size_t n);
};

// How many image bytes one file may still decode. Compressed samples can claim far more than
// their bytes hold; the budget grows with the file so honest files always fit.
struct DecodeBudget {
    uint64_t left;
    static DecodeBudget for_file(std::size_t file_size);
};

struct Sample {
    uint32_t width = 0;
    uint32_t height = 0;
    std::optional<std::vector<uint8_t>> image; // none for depths and compressions not read
};

std::expected<std::vector<AbrBrush>, std::string> read_abr(std::span<const uint8_t> bytes);

std::expected<std::string, std::string> read_unicode_string(Cursor& c);
std::expected<std::string, std::string> read_key(Cursor& c);
std::expected<DescValue, std::string> parse_descriptor(Cursor& c, uint32_t depth);
std::expected<DescValue, std::string> parse_value(Cursor& c, std::span<const uint8_t, 4> type,
                                                  uint32_t depth);
std::expected<Sample, std::string> read_sample(Cursor& c, int32_t top, int32_t left, int32_t bottom,
                                               int32_t right, uint16_t depth, uint8_t compression,
                                               DecodeBudget& budget);

} // namespace abr
