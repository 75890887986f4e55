#pragma once
// The animation export: frames that arrive as separate PNG files become one animated PNG,
// chunk by chunk, without decoding or compressing pixels again.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace anim {

// One chunk of a PNG file: its type and a view of its data inside the file's bytes.
struct PngChunk {
    std::string_view type;
    std::span<const uint8_t> data;
};

// The chunks of one PNG file in order, up to and including IEND; CRCs are not checked.
std::expected<std::vector<PngChunk>, std::string> read_png_chunks(std::span<const uint8_t> png);

// The chunk lists of all frames, or the error of the first frame that is not a PNG.
std::expected<std::vector<std::vector<PngChunk>>, std::string>
read_frame_chunks(std::span<const std::vector<uint8_t>> frames);

// Appends length, type, data and the CRC-32 of type and data.
void write_png_chunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data);

// An animated PNG that plays the frames in order, each for 1 / min(rate, 60) seconds (one
// second at rate 0), repeating without end. Every frame must have the first frame's header.
std::expected<std::vector<uint8_t>, std::string> write_apng(std::span<const std::vector<uint8_t>> frames,
                                                            uint32_t frames_per_second);

} // namespace anim
