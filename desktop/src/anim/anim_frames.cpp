// The animation state's start values, the playback steps and their timing, and the texts
// that describe them.
#include <algorithm>
#include <limits>

#include "anim.h"
#include "i18n.h"
#include "store.h"

namespace anim {

namespace {

// A stored whole number, saturated to the signed range; none for anything else.
std::optional<std::int64_t> whole(const store::Json& v) {
    // Tested before the signed case, since an unsigned value above the signed maximum would turn
    // negative there and be clamped to the wrong end.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        return static_cast<std::int64_t>(
            std::min<std::uint64_t>(u, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    return std::nullopt;
}

std::uint32_t onion_frames(std::string_view key, std::uint32_t fallback) {
    const auto v = whole(store::get(key));
    // A stored 40 becomes 12 and -3 becomes 0; a value that is not a whole number gives the
    // fallback.
    return v ? static_cast<std::uint32_t>(std::clamp<std::int64_t>(*v, 0, 12)) : fallback;
}

} // namespace

AnimState AnimState::from_prefs() {
    // Settings that are missing or of the wrong type leave the defaults of AnimState in place.
    AnimState s;
    const store::Json colour = store::get("anim_onion_color");
    s.onion_colour = colour.is_boolean() && colour.get<bool>();
    s.before = onion_frames("anim_before", 2);
    s.after = onion_frames("anim_after", 0);
    const store::Json opacity = store::get("anim_opacity");
    if (opacity.is_number()) s.opacity = static_cast<float>(std::clamp(opacity.get<double>(), 0.05, 1.0));
    if (const auto fps = whole(store::get("anim_fps")))
        s.fps = *fps < 2 ? 1 : static_cast<std::uint32_t>(std::min<std::int64_t>(*fps, 60));
    return s;
}

void advance(AnimState& s, std::uint64_t n) {
    if (n == 0) return;
    switch (s.loop) {
    case LoopMode::Round:
        s.current = (s.current + 1) % n;
        return;
    case LoopMode::BackAndForth: {
        // A single frame has no neighbour on either side, so turning round would not help.
        if (n == 1) {
            s.current = 0;
            return;
        }
        const auto last = static_cast<std::int64_t>(n - 1);
        // The index may lie past the end after layers were removed, so it is first brought back
        // into the list.
        const auto at = static_cast<std::int64_t>(std::min<std::uint64_t>(s.current, n - 1));
        std::int64_t next = at + s.direction;
        // At an end the direction flips and the step is taken again from the same place, so the
        // end frame is not shown twice: three frames run 0, 1, 2, 1, 0, 1.
        if (next < 0 || next > last) {
            s.direction = -s.direction;
            next = at + s.direction;
        }
        s.current = static_cast<std::uint64_t>(std::clamp<std::int64_t>(next, 0, last));
        return;
    }
    case LoopMode::Once:
        // The index stays on the last frame, which remains on screen.
        if (s.current + 1 >= n) {
            s.playing = false;
            s.next_step.reset();
        } else {
            ++s.current;
        }
        return;
    }
}

std::chrono::milliseconds frame_duration(std::uint32_t hold, std::uint32_t fps) {
    const std::uint64_t f = std::clamp<std::uint32_t>(fps, 1, 60);
    // Widened before adding 1, so the largest hold cannot wrap to 0. Hold 2 at 8 frames a second
    // gives 3 * 1000 / 8 = 375 ms; fractions are dropped, so one frame at 60 lasts 16 ms.
    return std::chrono::milliseconds((std::uint64_t{hold} + 1) * 1000 / f);
}

std::uint16_t gif_delay(std::uint32_t fps) {
    // Whole hundredths only: 8 frames a second gives 12, 30 gives 3, and 50 or more gives 2.
    return static_cast<std::uint16_t>(100 / std::clamp<std::uint32_t>(fps, 1, 50));
}

std::string status_line(const AnimState& s, std::uint64_t frames) {
    if (s.playing) return i18n::trn(s.fps, "Afspelen · %1$s beeldje per seconde", "Afspelen · %1$s beeldjes per seconde", s.fps);
    // The smaller of the two keeps an empty list at "0 van 0" instead of "1 van 0".
    return i18n::trf("Beeldje %1$s van %2$s", std::min(s.current + 1, frames), frames);
}

std::string_view loop_label(LoopMode mode) {
    switch (mode) {
    case LoopMode::BackAndForth:
        return i18n::tr_static("⇄ Heen en terug");
    case LoopMode::Once:
        return i18n::tr_static("→ Eén keer");
    case LoopMode::Round:
        // Shares the return below the switch, which also gives a value outside the enum a label.
        break;
    }
    return i18n::tr_static("↻ Rond");
}

std::string hold_choice_label(std::uint32_t hold) {
    return i18n::trn(hold + 1, "%1$s beeldje", "%1$s beeldjes", hold + 1);
}

} // namespace anim
