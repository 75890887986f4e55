// Playing one sound: four blocks in flight on an output stream, polled every 15 ms; and the SDL
// stream behind it, whose callback only copies queued blocks (no lock, no allocation).
#include <SDL.h>

#include <array>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "audio.h"
#include "logging.h"

namespace audio {

namespace {

constexpr std::string_view TARGET = "Dabo::audio";

std::mutex& opener_lock() {
    static std::mutex m;
    return m;
}
// Never destroyed, like the channel registry: a sound thread may open its stream late.
Opener& opener_slot() {
    static Opener* o = new Opener;
    return *o;
}

// SDL's audio calls that open and close devices are not made for several threads at once; the
// callbacks run outside this lock.
std::mutex& sdl_lock() {
    static std::mutex m;
    return m;
}

class SdlStream final : public Stream {
  public:
    SdlStream(std::size_t block) : block_(block) {
        for (auto& d : done_)
            d.store(true);
    }
    ~SdlStream() override {
        if (device_ != 0) {
            std::lock_guard guard(sdl_lock());
            SDL_CloseAudioDevice(device_);
        }
    }

    bool open(std::uint32_t rate, std::string& error) {
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(rate);
        want.format = AUDIO_S16LSB;
        want.channels = 1;
        want.samples = 1024;
        want.callback = &SdlStream::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        std::lock_guard guard(sdl_lock());
        static const bool initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!initialised) {
            error = std::string("SDL_InitSubSystem: ") + SDL_GetError();
            return false;
        }
        // No changes allowed: SDL converts to what the device takes.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            error = std::string("SDL_OpenAudioDevice: ") + SDL_GetError();
            return false;
        }
        rate_ = rate;
        device_samples_ = have.samples;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void queue(std::size_t index, std::span<const std::int16_t> block) override {
        data_[index] = block.data();
        done_[index].store(false, std::memory_order_relaxed);
        const std::uint32_t t = tail_.load(std::memory_order_relaxed);
        order_[t % BLOCKS] = static_cast<std::uint32_t>(index);
        tail_.store(t + 1, std::memory_order_release);
    }
    bool done(std::size_t index) const override { return done_[index].load(std::memory_order_acquire); }
    void reset() override {
        // Pausing waits for a running callback; afterwards the callback no longer runs.
        SDL_PauseAudioDevice(device_, 1);
        head_.store(tail_.load());
        offset_ = 0;
        for (auto& d : done_)
            d.store(true);
    }
    void drain() override {
        // The device's own buffer, twice over for the backend's.
        const auto ms = 2000u * device_samples_ / std::max<std::uint32_t>(rate_, 1) + 10u;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

  private:
    static void callback(void* user, Uint8* bytes, int length) {
        auto* self = static_cast<SdlStream*>(user);
        auto* out = reinterpret_cast<std::int16_t*>(bytes);
        std::size_t left = static_cast<std::size_t>(length) / 2;
        while (left > 0) {
            const std::uint32_t h = self->head_.load(std::memory_order_relaxed);
            if (h == self->tail_.load(std::memory_order_acquire)) {
                std::memset(out, 0, left * 2);
                return;
            }
            const std::uint32_t index = self->order_[h % BLOCKS];
            const std::size_t take = std::min(self->block_ - self->offset_, left);
            std::memcpy(out, self->data_[index] + self->offset_, take * 2);
            out += take;
            left -= take;
            self->offset_ += take;
            if (self->offset_ == self->block_) {
                self->offset_ = 0;
                self->done_[index].store(true, std::memory_order_release);
                self->head_.store(h + 1, std::memory_order_release);
            }
        }
    }

    SDL_AudioDeviceID device_ = 0;
    std::uint32_t rate_ = 0, device_samples_ = 0;
    const std::size_t block_;
    std::array<const std::int16_t*, BLOCKS> data_{};
    std::array<std::atomic<bool>, BLOCKS> done_;
    // The queued blocks in queue order: written by the sound's thread, read by the callback.
    std::array<std::uint32_t, BLOCKS> order_{};
    std::atomic<std::uint32_t> head_{0}, tail_{0};
    std::size_t offset_ = 0; // the callback's place in the block at the head
};

} // namespace

std::unique_ptr<Stream> open_sdl_stream(std::uint32_t rate, std::size_t block, std::string& error) {
    auto stream = std::make_unique<SdlStream>(block);
    if (!stream->open(rate, error)) return nullptr;
    return stream;
}

void set_opener(Opener opener) {
    std::lock_guard guard(opener_lock());
    opener_slot() = std::move(opener);
}

void play_blocking(std::uint32_t rate, SampleSource& source, const std::atomic<bool>& stop) {
    Opener opener;
    {
        std::lock_guard guard(opener_lock());
        opener = opener_slot();
    }
    const std::size_t block = block_length(rate);
    // Made before the stream, so that they outlive it.
    std::array<std::vector<std::int16_t>, BLOCKS> buffers;
    for (auto& b : buffers)
        b.assign(block, 0);
    std::string error;
    const std::unique_ptr<Stream> stream = opener ? opener(rate, block, error) : open_sdl_stream(rate, block, error);
    if (!stream) {
        logging::info(TARGET, "geluid: uitvoer openen mislukt: " + error);
        return;
    }
    if (stop.load()) {
        stream->reset();
        return;
    }
    std::array<bool, BLOCKS> queued{};
    bool more = true;
    bool ended = false;
    for (;;) {
        bool busy = false;
        for (std::size_t i = 0; i < BLOCKS; ++i) {
            if (queued[i]) {
                if (!stream->done(i)) {
                    busy = true;
                    continue;
                }
                queued[i] = false;
            }
            if (!more) continue;
            if (source(buffers[i])) {
                stream->queue(i, buffers[i]);
                queued[i] = true;
                busy = true;
            } else {
                more = false;
            }
        }
        if (!busy) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        if (stop.load()) break;
    }
    // A sound that ended by itself is heard to its last sample.
    if (ended && !stop.load()) stream->drain();
    stream->reset();
}

} // namespace audio
