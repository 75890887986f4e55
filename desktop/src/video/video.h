#pragma once
// H.264 video in an MP4 file from a sequence of RGB pictures: through the ffmpeg program when
// one is found, otherwise through the libavcodec / libavformat libraries linked in; and a pipe
// to an encoder program for frames that are made one at a time.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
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

namespace video {

// A program that takes bytes on its standard input as they are made (raw frames for ffmpeg);
// its own output and error output are the caller's.
class PipeEncoder {
  public:
    // Starts `program`, looked up through the program search path when it has no slash,
    // with the arguments after its name; the error is the system's text.
    static std::expected<std::unique_ptr<PipeEncoder>, std::string>
    start(const std::string& program, const std::vector<std::string>& args);
    // Closes the input without waiting: the program ends with what it received.
    ~PipeEncoder();
    PipeEncoder(const PipeEncoder&) = delete;
    PipeEncoder& operator=(const PipeEncoder&) = delete;

    bool input_open() const { return input_ >= 0; }
    // Writes every byte (a full pipe blocks); 0, or the error number (EPIPE once the program
    // has gone, EBADF after the input was closed).
    int write(std::span<const uint8_t> bytes);
    // The parts one after another, in as few system calls as the system allows.
    int write(std::span<const std::span<const uint8_t>> parts);
    // Closes the input and waits for the program: its exit code (-1 when a signal ended it),
    // or the system's text when waiting failed.
    std::expected<int, std::string> finish();

  private:
    PipeEncoder() = default;
    int input_ = -1;
    int pid_ = -1;
};

} // namespace video
