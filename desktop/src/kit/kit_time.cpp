// Ages and dates of time stamps, and the screen size a new drawing may take.
#include <SDL.h>

#include <algorithm>
#include <chrono>

#include "i18n.h"
#include "sys.h"
#include "values.h"

namespace ui {

namespace {

constexpr std::uint64_t MINUTE_MS = 60'000, HOUR_MS = 3'600'000, DAY_MS = 86'400'000;

} // namespace

// The limits rise, so each test only sees ages the earlier ones let through; divisions round down,
// and 7,199,999 ms still reads "1 uur geleden".
std::string time_ago(std::uint64_t stamp_ms, std::uint64_t now_ms) {
    // A stamp ahead of the clock counts as age 0, since the unsigned subtraction would wrap to a
    // huge age.
    const std::uint64_t elapsed = now_ms > stamp_ms ? now_ms - stamp_ms : 0;
    if (elapsed < MINUTE_MS) return i18n::tr("zojuist");
    if (elapsed < HOUR_MS) return i18n::trf("%1$s min geleden", std::to_string(elapsed / MINUTE_MS));
    if (elapsed < 2 * HOUR_MS) return i18n::tr("1 uur geleden");
    if (elapsed < DAY_MS) return i18n::trf("%1$s uur geleden", std::to_string(elapsed / HOUR_MS));
    // Means 24 to 48 hours elapsed, not the previous calendar day.
    if (elapsed < 2 * DAY_MS) return i18n::tr("gisteren");
    return i18n::trf("%1$s dagen geleden", std::to_string(elapsed / DAY_MS));
}

std::string time_ago(std::uint64_t stamp_ms) {
    const auto since =
        std::chrono::duration_cast<std::chrono::milliseconds>(sys::now().time_since_epoch()).count();
    // A clock before 1970 is caught here because the cast would turn a negative count into a huge
    // one.
    if (since < 0) return i18n::tr("zojuist");
    return time_ago(stamp_ms, static_cast<std::uint64_t>(since));
}

CivilDate civil_date(std::int64_t days) {
    // Days from 0000-03-01, in 400-year eras of 146097 days.
    const std::int64_t z = days + 719468;
    // Division truncates toward zero, so negative days are shifted first to round down: z = -1
    // gives era -1 and doe 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing, keeping the year within 0..399 even on the era's
    // last day.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    // Years here start in March, so January and February belong to the next one: day 0 gives yoe
    // 369, era 4, month 1, hence 1970.
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::string date_label(std::uint64_t stamp_ms) {
    const CivilDate d = civil_date(static_cast<std::int64_t>(stamp_ms / DAY_MS));
    return std::to_string(d.day) + "-" + std::to_string(d.month) + "-" + std::to_string(d.year) + " (" +
           time_ago(stamp_ms) + ")";
}

std::pair<std::uint32_t, std::uint32_t> screen_size_capped(std::uint32_t w, std::uint32_t h,
                                                           std::uint32_t limit) {
    // One short side replaces both; the cap comes afterwards, per side, so 1920 × 500 with limit
    // 2048 gives 2048 × 1600.
    if (w < 800 || h < 600) {
        w = 2560;
        h = 1600;
    }
    return {std::min(w, limit), std::min(h, limit)};
}

std::pair<std::uint32_t, std::uint32_t> screen_size_capped(SDL_Window* window, std::uint32_t limit) {
    // The monitor's full size, not its work area; an unreadable one counts as too small.
    std::uint32_t w = 0, h = 0;
    SDL_DisplayMode mode;
    if (window) {
        const int display = SDL_GetWindowDisplayIndex(window);
        // `mode` is uninitialised until the call succeeds, so its sides are tested last.
        if (display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            w = static_cast<std::uint32_t>(mode.w);
            h = static_cast<std::uint32_t>(mode.h);
        }
    }
    return screen_size_capped(w, h, limit);
}

} // namespace ui
