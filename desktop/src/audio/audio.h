#pragma once
// Sound output: 16-bit mono sounds on named channels ("stem" speech, "rust" relax sound, "spel"
// game sounds). Each sound plays on a thread of its own ("geluid-" and the channel name) through
// an output stream of its own, so sounds on different channels play at once; a new sound on a
// channel replaces the one playing there. There is no mixer and no volume: a generator applies
// its own gain.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace audio {

// Fills the whole buffer (exactly one block) and returns true, or returns false when it has
// nothing more to play: that buffer is not played and the generator is not called again. It
// lives on the sound's thread and is dropped there.
using SampleSource = std::move_only_function<bool(std::span<std::int16_t>)>;

// A finished buffer of samples; the last block is padded with silence.
struct PcmSource {
    std::vector<std::int16_t> samples;
    std::size_t position = 0;
    bool operator()(std::span<std::int16_t> buffer);
};

// Samples per block: max(256, rate / 10), 100 ms at the rates in use.
std::size_t block_length(std::uint32_t rate);
// Blocks a sound keeps in flight.
inline constexpr std::size_t BLOCKS = 4;

// Starts the sound on the channel and returns at once; an older sound there stops.
void play(std::string_view channel, std::uint32_t rate, SampleSource source);
// Stops the channel's sound; a channel without one is left alone.
void stop(std::string_view channel);
// True from `play` until the sound ends, is stopped or is replaced (even before its output has
// opened); false once it is stopped, even while its thread still closes the output.
bool is_playing(std::string_view channel);
// Stops every sound and waits at most `wait` until their threads have ended, so that none
// still plays while the program or a test ends; false when one was still running.
bool stop_all(std::chrono::milliseconds wait);
void play_pcm(std::string_view channel, std::uint32_t rate, std::vector<std::int16_t> samples);

// ---- The output behind the sounds

// One open output stream for one sound: it plays queued blocks in the order they were queued.
class Stream {
  public:
    virtual ~Stream() = default;
    // Queues block `index` (0..BLOCKS-1), which stays untouched until it is done.
    virtual void queue(std::size_t index, std::span<const std::int16_t> block) = 0;
    // Whether the queued block has been played out.
    virtual bool done(std::size_t index) const = 0;
    // Stops at once; every queued block counts as done.
    virtual void reset() = 0;
    // Waits until what was handed to the device has been heard (a sound that ends by itself).
    virtual void drain() {}
};

// Opens a stream for mono 16-bit sound at the rate with blocks of the given length; none when
// no output can be opened (the error text for the log).
using Opener = std::function<std::unique_ptr<Stream>(std::uint32_t rate, std::size_t block, std::string& error)>;
// The system's output: one SDL audio device per stream.
std::unique_ptr<Stream> open_sdl_stream(std::uint32_t rate, std::size_t block, std::string& error);
// Replaces the output (tests); an empty one brings SDL back.
void set_opener(Opener opener);

// Plays the source on a new stream until it ends or `stop` is set; the body of every sound's
// thread.
void play_blocking(std::uint32_t rate, SampleSource& source, const std::atomic<bool>& stop);

} // namespace audio
