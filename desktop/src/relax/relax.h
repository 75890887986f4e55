#pragma once
// Relax mode ("Rustmodus"): an ambient sound synthesised from noise, filters and oscillators
// that loops on the channel "rust", an optional timer, and the zen screen that hides every
// button. The state lives in the App; the sound is made on a short thread "rustgeluid" and kept
// for the rest of the run. Both layouts show the pill and the dialog through `frame_step`.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit.h"

namespace main_ {
struct App;
}

namespace relax {

using Clock = std::chrono::steady_clock;

// ---- The sounds

// The kinds 0-6; the value 255 stands for none.
inline constexpr std::uint8_t NO_SOUND = 255;
inline constexpr std::uint8_t KIND_COUNT = 7;
inline constexpr std::uint32_t RATE = 22050;
inline constexpr std::string_view CHANNEL = "rust";

// Rain, sea, forest with birds, brook, fireplace, calm music and singing bowl; their names are
// `kind_name`.
struct AmbientKind {
    std::string_view emoji;
    std::string_view id;       // the value of the preference "relax_sound"
    std::uint32_t loop_length; // samples at 22,050 Hz
};
inline constexpr std::array<AmbientKind, KIND_COUNT> KINDS{{
    {"🌧", "RAIN", 529200},
    {"🌊", "SEA", 705600},
    {"🌳", "FOREST", 661500},
    {"💧", "STREAM", 441000},
    {"🔥", "FIRE", 529200},
    {"🎹", "MUSIC", 882000},
    {"🔔", "BOWL", 705600},
}};
// The kind's name, translated ("Regen", "Zee", "Bos met vogels", "Beekje", "Haardvuur",
// "Rustige muziek", "Klankschaal").
std::string kind_name(std::uint8_t kind);
// The relax thread's seed.
inline constexpr std::uint64_t SEED = 7;

// The kind's loop: its loop length of samples at 22,050 Hz, without offset, peaking at 70 % of
// full scale, its end flowing into its start. The same kind and seed give the same samples.
// `kind` must be below KIND_COUNT.
std::vector<std::int16_t> synth_ambient(std::uint8_t kind, std::uint64_t seed);

// The pill's emoji: 🌿 without a sound.
std::string_view kind_emoji(std::uint8_t kind);

// ---- The state

using Loop = std::shared_ptr<const std::vector<std::int16_t>>;
// The loops made so far this run, in the order they were made.
struct LoopCache {
    std::mutex lock;
    std::vector<std::pair<std::uint8_t, Loop>> loops;
};

// Which choice of sound is the latest: a choice whose loop is still being made when a newer one
// comes (another kind or "Stil") never starts.
struct SoundTurn {
    std::mutex lock;
    std::uint64_t generation = 0;
    // The latest generation whose thread has finished: it started its sound, or could not.
    std::atomic<std::uint64_t> settled{0};
    // Threads still making or starting a sound.
    std::atomic<int> busy{0};
};

struct RelaxState {
    // 0 to 1; 0.0 means not loaded from the preferences yet.
    std::shared_ptr<std::atomic<float>> volume = std::make_shared<std::atomic<float>>(0.0f);
    std::shared_ptr<LoopCache> cache = std::make_shared<LoopCache>();
    std::uint32_t timer_minutes = 0;
    std::optional<Clock::time_point> timer_start;
    std::uint8_t kind = NO_SOUND;
    bool dialog_open = false;
    bool zen = false;
    std::shared_ptr<SoundTurn> turn = std::make_shared<SoundTurn>();

    // Active while a sound plays, a timer runs or the zen screen is on.
    bool active() const { return timer_start.has_value() || kind != NO_SOUND || zen; }
};

// The generator of a relax sound: the cached loop, faded in, at the shared volume, for ever.
struct AmbientSource {
    std::shared_ptr<std::atomic<float>> volume;
    Loop samples;
    std::size_t position = 0;
    float fade = 0.0f;
    bool operator()(std::span<std::int16_t> buffer);
};

// Records the kind and starts its sound (the volume loaded first when it is not yet), or with
// NO_SOUND stops it.
void set_ambient(RelaxState& state, std::uint8_t kind);
// The body of a "rustgeluid" thread: the loop from the cache or made anew, then played unless
// a newer choice came meanwhile.
void ambient_thread(std::shared_ptr<LoopCache> cache, std::shared_ptr<std::atomic<float>> volume,
                    std::shared_ptr<SoundTurn> turn, std::uint64_t generation, std::uint8_t kind);
// The kind's loop from the cache, or none.
Loop cached_loop(LoopCache& cache, std::uint8_t kind);
// The volume that the preference "relax_vol" gives: 0.6 unless it is a number.
float stored_volume();
// A sound that could not start (no sound device, no thread) is no longer shown as playing.
void settle_kind(RelaxState& state);

// ---- Texts

// "Geen"; below 60 the minutes and " min"; otherwise the whole hours and " uur" (Dutch).
std::string timer_label(std::uint32_t minutes);
// The remaining time, any part of a second counting whole: "4:59", from an hour "1:00:00".
std::string remaining_label(std::int64_t milliseconds);
// Milliseconds left of a running timer (0 when none runs or it has run out).
std::int64_t remaining_ms(const RelaxState& state, Clock::time_point now);
// The pill's label, translated: "🌊 Rust", or the emoji and the remaining time while a timer runs.
std::string pill_text(const RelaxState& state, Clock::time_point now);

// ---- The dialog and the pill

struct DialogResult {
    bool zen_toggle = false, off = false, done = false;
};
// The timers offered, in minutes.
inline constexpr std::array<std::uint32_t, 8> TIMER_CHOICES{0, 5, 10, 15, 20, 30, 45, 60};

// The dialog's body for a dialog of the given outer width.
void dialog_ui(float width, RelaxState& state, Clock::time_point now, DialogResult& result);
// The two rows of pills: the sounds ("Stil" first) and the timers.
void sound_buttons(RelaxState& state, float width);
void timer_buttons(RelaxState& state, float width, Clock::time_point now);
// The relax pill at the cursor; true when it was clicked.
bool mode_button(std::string_view label, bool zen);

// One frame of relax mode in either layout: the timer, the pill at the given top-left corner,
// the dialog and what its answers do.
void frame_step(main_::App& app, ImVec2 pill_position);
// Zen on or off: the focus mode follows it directly and the open side sheet closes.
void set_zen(main_::App& app, bool on);

} // namespace relax
