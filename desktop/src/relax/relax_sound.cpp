// Starting and stopping the relax sound, its generator, and the timer's texts.
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <thread>

#include "audio.h"
#include "i18n.h"
#include "relax.h"
#include "store.h"

namespace relax {

// Plays, starts and stops the ambient loop and turns the timer into text. A choice of sound takes
// a new generation number under the turn's lock; a detached thread then finds or makes the loop
// and starts it only if that number is still the latest. The generator started this way reads the
// shared loop and the shared volume, so a volume change is heard from its next buffer on. The
// settled number tells the frame code that the latest choice has been dealt with, after which a
// silent channel means that the sound is not playing.
bool AmbientSource::operator()(std::span<std::int16_t> buffer) {
    const float gain = volume->load(std::memory_order_relaxed);
    const std::vector<std::int16_t>& loop = *samples;
    if (loop.empty()) {
        std::fill(buffer.begin(), buffer.end(), std::int16_t{0});
        return true;
    }
    for (std::int16_t& out : buffer) {
        // Each sample closes 0.04 % of the remaining gap to full level, so about 63 % is reached
        // after 2,500 samples, or 0.11 s.
        fade = fade + (1.0f - fade) * 0.0004f;
        const float v = static_cast<float>(loop[position]) * fade * gain;
        out = static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
        if (++position == loop.size()) position = 0;
    }
    return true;
}

float stored_volume() {
    const store::Json v = store::get("relax_vol");
    if (v.is_number()) {
        const float f = v.get<float>();
        if (std::isfinite(f)) return f;
    }
    return 0.6f;
}

Loop cached_loop(LoopCache& cache, std::uint8_t kind) {
    std::lock_guard guard(cache.lock);
    for (const auto& [k, loop] : cache.loops)
        if (k == kind) return loop;
    return nullptr;
}

void ambient_thread(std::shared_ptr<LoopCache> cache, std::shared_ptr<std::atomic<float>> volume,
                    std::shared_ptr<SoundTurn> turn, std::uint64_t generation, std::uint8_t kind) {
    pthread_setname_np(pthread_self(), "rustgeluid");
    // Lowers the busy count on the early return as well as at the normal end.
    struct Done {
        SoundTurn& turn;
        ~Done() { turn.busy.fetch_sub(1); }
    } done{*turn};
    Loop loop = cached_loop(*cache, kind);
    if (!loop) {
        // Made outside the lock: two threads making the same kind both add theirs, and the
        // first one is used later.
        loop = std::make_shared<const std::vector<std::int16_t>>(synth_ambient(kind, SEED));
        std::lock_guard guard(cache->lock);
        cache->loops.emplace_back(kind, loop);
    }
    // Under the turn's lock a newer choice cannot slip between the check and the start.
    std::lock_guard guard(turn->lock);
    // An outdated thread leaves without settling; the newer choice settles its own generation.
    if (turn->generation != generation) return;
    audio::play(CHANNEL, RATE, AmbientSource{std::move(volume), std::move(loop), 0, 0.0f});
    // Set only after the start was tried, since settle_kind reads a settled but silent channel as
    // a sound that is not playing.
    turn->settled.store(generation);
}

void set_ambient(RelaxState& state, std::uint8_t kind) {
    state.kind = kind;
    std::uint64_t generation = 0;
    {
        // Stopping under the same lock keeps a thread that is still making its loop from starting
        // it after the stop.
        std::lock_guard guard(state.turn->lock);
        generation = ++state.turn->generation;
        if (kind >= KIND_COUNT) {
            state.kind = NO_SOUND;
            audio::stop(CHANNEL);
            state.turn->settled.store(generation);
            return;
        }
    }
    if (state.volume->load() == 0.0f) state.volume->store(stored_volume());
    // Counted before the thread exists, so its own decrement cannot come first.
    state.turn->busy.fetch_add(1);
    try {
        std::thread(ambient_thread, state.cache, state.volume, state.turn, generation, kind).detach();
    } catch (const std::system_error&) {
        state.turn->busy.fetch_sub(1);
        state.turn->settled.store(generation);
    }
}

void settle_kind(RelaxState& state) {
    if (state.kind == NO_SOUND) return;
    const std::uint64_t latest = [&] {
        std::lock_guard guard(state.turn->lock);
        return state.turn->generation;
    }();
    if (state.turn->settled.load() == latest && !audio::is_playing(CHANNEL)) state.kind = NO_SOUND;
}

std::string timer_label(std::uint32_t minutes) {
    if (minutes == 0) return i18n::tr("Geen");
    if (minutes < 60) return i18n::trf("%1$s min", minutes);
    return i18n::trn(minutes / 60, "%1$s uur", "%1$s uur", minutes / 60);
}

std::string remaining_label(std::int64_t milliseconds) {
    // Rounds up to whole seconds: 299,001 ms gives 300 and shows "5:00", 1 ms shows "0:01", and
    // zero or less shows "0:00".
    const std::int64_t s = std::max<std::int64_t>(milliseconds, 0) / 1000 + (milliseconds > 0 && milliseconds % 1000 != 0);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60),
                      static_cast<long long>(s % 60));
    return text;
}

std::int64_t remaining_ms(const RelaxState& state, Clock::time_point now) {
    if (!state.timer_start || state.timer_minutes == 0) return 0;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *state.timer_start).count();
    return std::max<std::int64_t>(static_cast<std::int64_t>(state.timer_minutes) * 60000 - elapsed, 0);
}

std::string pill_text(const RelaxState& state, Clock::time_point now) {
    const std::string emoji(kind_emoji(state.kind));
    if (!state.timer_start || state.timer_minutes == 0) return i18n::trf("%1$s Rust", emoji);
    return emoji + " " + remaining_label(remaining_ms(state, now));
}

} // namespace relax
