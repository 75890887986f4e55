#pragma once
// H.264 video in an MP4 file from a sequence of RGB pictures: through the ffmpeg program when
// one is found, otherwise through the libavcodec / libavformat libraries linked in.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace video {

// Frame i as width x height x 3 bytes of RGB, rows from the top, or the error that ends the film.
using FrameFn = std::function<std::expected<std::vector<uint8_t>, std::string>(std::size_t)>;
// Called after each frame with the fraction done, (i + 1) / count.
using ProgressFn = std::function<void(float)>;

// Writes `count` frames at `fps` frames per second to `path` (".mp4"). The film is written
// under a temporary name beside `path` and moved into place only when it is complete, so a
// failure leaves no partial file under the final name. Blocks the calling thread.
std::expected<void, std::string> write_mp4(const std::filesystem::path& path, uint32_t width, uint32_t height,
                                           uint32_t fps, std::size_t count, const FrameFn& frame,
                                           const ProgressFn& progress);

// The two encoders behind `write_mp4`, for callers that must choose one.
std::expected<void, std::string> write_mp4_ffmpeg(const std::filesystem::path& program,
                                                  const std::filesystem::path& path, uint32_t width,
                                                  uint32_t height, uint32_t fps, std::size_t count,
                                                  const FrameFn& frame, const ProgressFn& progress);
std::expected<void, std::string> write_mp4_libav(const std::filesystem::path& path, uint32_t width,
                                                 uint32_t height, uint32_t fps, std::size_t count,
                                                 const FrameFn& frame, const ProgressFn& progress);

// "ffmpeg" beside the running program, else on the absolute folders of PATH; a regular,
// executable file only.
std::optional<std::filesystem::path> find_ffmpeg();
// The encoder the next film will use: "ffmpeg" or "libavcodec".
std::string engine_name();

struct Size {
    uint32_t width;
    uint32_t height;
    bool operator==(const Size&) const = default;
};
// The film size for a picture: scaled down to at most `longest` pixels on the longer side,
// each side rounded down to a multiple of 16, and 16 where that leaves less than 32.
Size fit_size(uint32_t width, uint32_t height, uint32_t longest);

// max(5 x width x height, 1,500,000) bits per second.
uint32_t bit_rate(uint32_t width, uint32_t height);

// The arguments ffmpeg gets after its own name, raw RGB on standard input to `output`.
std::vector<std::string> ffmpeg_arguments(uint32_t width, uint32_t height, uint32_t fps,
                                          const std::filesystem::path& output);

// "Video maken mislukt (<step>): <message>" for a failing step of the library encoder.
std::string step_error_text(std::string_view step, std::string_view message);

} // namespace video
