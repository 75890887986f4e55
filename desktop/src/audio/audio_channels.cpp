// The channel registry and the sounds' threads.
#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "audio.h"

namespace audio {

namespace {

using StopFlag = std::shared_ptr<std::atomic<bool>>;

struct Registry {
    std::mutex lock;
    std::map<std::string, StopFlag, std::less<>> channels;
    // Sound threads not yet ended, and the signal of one ending.
    std::size_t running = 0;
    std::condition_variable ended;
};

// Never destroyed: a sound thread may still end after the program's statics are gone.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

void thread_ended() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    --r.running;
    r.ended.notify_all();
}

// Removes the channel's entry only while it is still this sound's own: a newer sound on the
// same channel keeps its entry.
void release_channel(const std::string& channel, const StopFlag& flag) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto it = r.channels.find(channel);
    if (it != r.channels.end() && it->second == flag) r.channels.erase(it);
}

void sound_thread(std::string channel, std::uint32_t rate, SampleSource source, StopFlag flag) {
    // Thread names hold at most 15 bytes.
    const std::string name = ("geluid-" + channel).substr(0, 15);
    pthread_setname_np(pthread_self(), name.c_str());
    play_blocking(rate, source, *flag);
    source = nullptr;
    release_channel(channel, flag);
    thread_ended();
}

} // namespace

bool PcmSource::operator()(std::span<std::int16_t> buffer) {
    if (position >= samples.size()) return false;
    const std::size_t n = std::min(samples.size() - position, buffer.size());
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(position), n, buffer.begin());
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.end(), std::int16_t{0});
    position += n;
    return true;
}

std::size_t block_length(std::uint32_t rate) {
    return std::max<std::size_t>(256, rate / 10);
}

void play(std::string_view channel, std::uint32_t rate, SampleSource source) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    std::string name(channel);
    {
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        auto [it, inserted] = r.channels.try_emplace(name, flag);
        if (!inserted) {
            it->second->store(true);
            it->second = flag;
        }
        ++r.running;
    }
    try {
        std::thread(sound_thread, name, rate, std::move(source), flag).detach();
    } catch (const std::system_error&) {
        // No thread, no sound; the channel must not stay marked as playing.
        release_channel(name, flag);
        thread_ended();
    }
}

void stop(std::string_view channel) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (const auto it = r.channels.find(channel); it != r.channels.end()) it->second->store(true);
}

bool stop_all(std::chrono::milliseconds wait) {
    Registry& r = registry();
    std::unique_lock guard(r.lock);
    for (auto& [name, flag] : r.channels)
        flag->store(true);
    return r.ended.wait_for(guard, wait, [&] { return r.running == 0; });
}

bool is_playing(std::string_view channel) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto it = r.channels.find(channel);
    return it != r.channels.end() && !it->second->load();
}

void play_pcm(std::string_view channel, std::uint32_t rate, std::vector<std::int16_t> samples) {
    play(channel, rate, PcmSource{std::move(samples), 0});
}

} // namespace audio
