// The games' random generator and the date functions of the daily content.
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "logging.h"
#include "logic.h"
#include "sys.h"

namespace logic {

// The same seed gives the same sequence. x0 and x4 are each other's complement, so the shifted
// words can never all be zero, a state they could not leave. The 64 discarded draws mix the seed
// through all words before the first value is used.
Xorwow Xorwow::from_seed(std::uint64_t seed) {
    const auto lo = static_cast<std::uint32_t>(seed);
    const auto hi = static_cast<std::uint32_t>(seed >> 32);
    Xorwow g;
    g.x0 = lo;
    g.x1 = hi;
    g.x4 = ~lo;
    g.d = (lo << 10) ^ (hi >> 4);
    for (int i = 0; i < 64; ++i) g.next_u32();
    return g;
}

// Dividing and multiplying by 100 cuts the last two digits: 1234567 becomes 1234500. A clock
// before 1970 counts as 1. The process id makes two programs started in the same tick differ.
std::uint64_t time_seed(std::int64_t nanoseconds_since_1970, std::uint64_t process_id) {
    // The seed is defined on a clock of 100-nanosecond ticks; finer digits are not part of it.
    const std::uint64_t n =
        nanoseconds_since_1970 < 0 ? 1 : static_cast<std::uint64_t>(nanoseconds_since_1970 / 100) * 100;
    return n ^ (process_id << 20);
}

Xorwow Xorwow::from_time() {
    const auto since = sys::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return from_seed(time_seed(ns, static_cast<std::uint64_t>(::getpid())));
}

// The day number is the entire seed, so the daily content is the same wherever that day is asked
// for.
Xorwow Xorwow::for_day(std::int32_t day_number) {
    return from_seed(static_cast<std::uint64_t>(static_cast<std::int64_t>(day_number)));
}

// A xorshift over five words plus a counter that is added to the result. v must be saved before x4
// is overwritten; the unsigned sums are meant to wrap.
std::uint32_t Xorwow::next_u32() {
    const std::uint32_t t = x0 ^ (x0 >> 2);
    const std::uint32_t v = x4;
    x0 = x1;
    x1 = x2;
    x2 = x3;
    x3 = v;
    x4 = (v ^ (v << 4)) ^ (t ^ (t << 1));
    d += 362437u;
    return x4 + d;
}

// Evenly spread over 0 to n - 1. Even n = 1 uses up a draw, so picking from a pool of one still
// moves the sequence on.
std::uint32_t Xorwow::below(std::int32_t n) {
    if (n <= 0) logging::panic("assertion failed: n > 0");
    const auto un = static_cast<std::uint32_t>(n);
    // For a power of two the top bits of a 31-bit draw suffice, without refusals: with n = 8 the
    // result is r >> 28.
    if ((un & (un - 1)) == 0) {
        const std::uint64_t r = next_u32() >> 1;
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(un) * r) >> 31);
    }
    for (;;) {
        // For n = 3 the draws 2147483646 and 2147483647 are refused, as they would favour 0 and 1.
        // The number of draws used can therefore vary.
        const std::uint32_t r = next_u32() >> 1;
        const std::uint32_t v = r % un;
        // Refuses the draws of the last, incomplete block of n values below 2^31.
        if (static_cast<std::uint64_t>(r) - v + (un - 1) <= 0x7FFFFFFFull) return v;
    }
}

// Uses 24 bits, as many as a float holds exactly, so the result is at least 0 and stays below 1.
float Xorwow::next_f32() {
    return static_cast<float>(next_u32() >> 8) * (1.0f / 16777216.0f);
}

std::uint32_t Xorwow::next_bool() {
    return next_u32() >> 31;
}

// The year times 1000 plus the day of the year: 1 March 2024 is 2024000 + 59 + 1 + 1 = 2024061.
// Numbers rise with the date but jump at New Year, so subtracting them does not give a count of
// days. The month is clamped to 1..12, the day is not.
std::int32_t day_number(std::int32_t year, std::uint32_t month, std::int32_t day) {
    static constexpr std::array<std::int32_t, 12> BEFORE{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const std::uint32_t m = month == 0 ? 1 : (month > 12 ? 12 : month);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return year * 1000 + BEFORE[m - 1] + day + (leap && m > 2 ? 1 : 0);
}

// Takes days since 1 January 1970. The shift moves the start to 1 March of year 0, so that a leap
// day falls at the end of its year. For z = 0 this leads to era 4, yoe 369, doy 306 and mp 10: 1
// January 1970.
Date date_from_days(std::int64_t z) {
    z += 719468;
    // Division rounds towards zero, so negative days are lowered first; this keeps doe within
    // 0..146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the shifted year and belong to the next calendar year.
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return Date{static_cast<std::int32_t>(year), static_cast<std::uint32_t>(month), static_cast<std::uint32_t>(day)};
}

std::string date_text(std::int32_t year, std::uint32_t month, std::uint32_t day) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", year, month, day);
    return buf;
}

} // namespace logic
