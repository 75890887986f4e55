#pragma once
// Pictures in and out: PNG and JPEG files decoded into straight RGBA (JPEG photos turned
// upright by their EXIF orientation), JPEG written over white, and the area-averaging
// downscaler that fits a picture into a box.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "io.h"

namespace image {

// What a file may make us hold. Every limit is checked on what the file claims, before the
// buffer it would need is allocated.
// - A file is read whole only up to MAX_FILE_BYTES; links are followed, but only to a
//   regular file (never a device or a pipe).
// - PNG: the engine's decoder (`io::decode_png_rgba`) refuses sides above 2^24 and images
//   that need more than 64 MiB of decoder memory before they are widened to RGBA.
// - JPEG: sides up to MAX_JPEG_SIDE and at most MAX_JPEG_PIXELS pixels (256 MiB of RGBA,
//   a 64-megapixel camera's photo); the decoder stops at its first warning, so a truncated
//   file is refused rather than filled up with grey.
// - JPEG out: sides up to MAX_JPEG_WRITE_SIDE, the format's own limit.
inline constexpr uint64_t MAX_FILE_BYTES = 200'000'000;
inline constexpr uint32_t MAX_JPEG_SIDE = 32768;
inline constexpr uint64_t MAX_JPEG_PIXELS = 64ull << 20;
inline constexpr uint32_t MAX_JPEG_WRITE_SIDE = 65535;

// A PNG (by its signature) through the engine's decoder, else a JPEG, upright by its EXIF
// orientation. Texts: "onbekend bestandstype (alleen PNG of JPG)", the translated
// "JPG lezen mislukt: %1$s", "JPG zonder kop", or the PNG decoder's own.
std::expected<RgbaImage, std::string> decode_image(std::span<const uint8_t> bytes);

// The file read whole and decoded; "bestand is te groot" above MAX_FILE_BYTES, the system's
// text when it cannot be read.
std::expected<RgbaImage, std::string> load_image_file(const std::filesystem::path& path);

// A baseline JPEG of the pixels laid over white (transparent becomes white), quality 1 to
// 100. "te groot voor JPG" for a side above MAX_JPEG_WRITE_SIDE; a buffer shorter than
// width x height x 4 bytes is refused. Trailing bytes are ignored.
std::expected<std::vector<uint8_t>, std::string> encode_jpeg(uint32_t width, uint32_t height,
                                                             std::span<const uint8_t> rgba, int quality);

// The picture made as large as fits into the target box without enlarging it, centred, the
// rest transparent; each output pixel is the area average of the source cell it covers.
// The colour comes out weighted by alpha (premultiplied): a straight result needs
// `io::unpremultiply_rgba`. Zero sizes or a source shorter than its size give an
// all-transparent box (or nothing for an empty box); nothing outside the source is read.
std::vector<uint8_t> fit_into(uint32_t src_width, uint32_t src_height, std::span<const uint8_t> src,
                              uint32_t target_width, uint32_t target_height);

// The orientation (1 to 8) that an EXIF block gives, with or without its leading
// "Exif\0\0"; 1 when it names none, names a value outside 1 to 8 or is cut short.
int exif_orientation(std::span<const uint8_t> exif);
// The first EXIF block of a JPEG's header (the APP1 segment's payload), or an empty span.
std::span<const uint8_t> jpeg_exif_block(std::span<const uint8_t> jpeg);
// The picture turned upright from EXIF orientation 2 to 8; 1 and other values leave it.
RgbaImage apply_orientation(RgbaImage img, int orientation);

} // namespace image
