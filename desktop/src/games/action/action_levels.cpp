// The action games' levels and figures as data, the level made from a seed, the challenge code
// and its parser, the ink measure and the one-stroke check.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "action.h"
#include "logic.h"
#include "uitext.h"

namespace action {

namespace {

// Builds a level with two horizontal ledges: the start from sx0 to sx1 at height sy, the finish
// from gx0 to gx1 at gy. All are fractions of the canvas with y growing downwards, and
// build_road_world turns them into pixels.
RoadLevel flat(std::string_view name, float sx0, float sx1, float sy, float gx0, float gx1, float gy) {
    RoadLevel l;
    l.name = std::string(name);
    l.start_a = {sx0, sy};
    l.start_b = {sx1, sy};
    l.finish_a = {gx0, gy};
    l.finish_b = {gx1, gy};
    return l;
}

} // namespace

// The position in this list is the level's number in level_choice and in the "next" button, and
// the name is the key of its best time. Reordering changes the numbers; renaming leaves the stored
// record behind.
std::vector<RoadLevel> road_levels() {
    std::vector<RoadLevel> out;
    out.push_back(flat(uitext::nl("Over het gat"), 0.02f, 0.22f, 0.55f, 0.75f, 0.98f, 0.60f));
    // The finish at 0.38 lies above the start at 0.70, because a smaller y is higher up.
    out.push_back(flat(uitext::nl("Heuvel op"), 0.02f, 0.20f, 0.70f, 0.78f, 0.98f, 0.38f));
    out.push_back(flat(uitext::nl("Diep dal"), 0.02f, 0.18f, 0.30f, 0.80f, 0.98f, 0.45f));
    out.push_back(flat(uitext::nl("Eilandje"), 0.02f, 0.18f, 0.50f, 0.82f, 0.98f, 0.50f));
    // An extra segment is x0, y0, x1, y1 in canvas fractions; here a flat island in the middle,
    // lower than both ledges.
    out.back().extra_segments.push_back({0.44f, 0.72f, 0.56f, 0.72f});
    out.push_back(flat(uitext::nl("Bergop en bergaf"), 0.02f, 0.16f, 0.75f, 0.84f, 0.98f, 0.75f));
    out.back().extra_segments.push_back({0.45f, 0.35f, 0.55f, 0.35f});
    return out;
}

// Each event is a time in seconds, a start position in canvas fractions and a sideways speed in
// widths per second. Events have to be in order of time, because rescue_step walks through them
// with a single index.
std::vector<RescueLevel> rescue_levels() {
    std::vector<RescueLevel> out(4);
    out[0].name = uitext::nl("Ballenregen");
    static constexpr float RAIN_X[3] = {0.38f, 0.50f, 0.62f};
    // Nine balls, one each half second from 0.5 to 4.5 s, cycling through the three columns. A y
    // of -0.05 starts them just above the canvas.
    for (int i = 0; i < 9; ++i)
        out[0].events.push_back({0.5f * static_cast<float>(i + 1), RAIN_X[i % 3], -0.05f, 0.0f});
    out[1].name = uitext::nl("Van links");
    for (float t : {0.5f, 1.2f, 1.9f, 2.6f, 3.3f, 4.0f}) out[1].events.push_back({t, -0.02f, 0.25f, 0.45f});
    out[2].name = uitext::nl("Van twee kanten");
    static constexpr float BOTH_T[8] = {0.5f, 1.1f, 1.7f, 2.3f, 2.9f, 3.5f, 4.1f, 4.7f};
    for (int i = 0; i < 8; ++i) {
        // Even turns come from the left edge moving right, odd ones from the right edge moving
        // left, so the sign of the speed follows the side.
        const bool left = i % 2 == 0;
        out[2].events.push_back({BOTH_T[i], left ? -0.02f : 1.02f, 0.3f, left ? 0.4f : -0.4f});
    }
    // build_rescue_run compares this name to decide on the big balls, so the two texts have to
    // stay equal.
    out[3].name = uitext::nl("Grote kei");
    out[3].events = {{1.0f, 0.5f, -0.1f, 0.0f}, {1.5f, 0.45f, -0.1f, 0.0f}};
    return out;
}

// The same seed has to give the same road on every machine, since a challenge code sends only the
// seed. The order and number of draws are part of that: an extra draw before the heights would
// change the levels of all existing codes.
RoadLevel road_level_from_seed(std::int64_t seed) {
    const std::uint64_t x = static_cast<std::uint64_t>(seed) * 7919u + 13u;
    logic::Xorwow rng = logic::Xorwow::from_seed(x);
    RoadLevel l;
    l.name = uitext::nl("Level van de dag");
    // Heights start at 0.3 and span 0.45 of the canvas; a draw of 0.5 puts the ledge at 0.3 +
    // 0.225 = 0.525.
    const float y1 = 0.3f + 0.45f * rng.next_f32();
    const float y2 = 0.3f + 0.45f * rng.next_f32();
    l.start_a = {0.02f, y1};
    l.start_b = {0.20f, y1};
    l.finish_a = {0.78f, y2};
    l.finish_b = {0.98f, y2};
    // The bar's two heights are drawn only when there is a bar. They differ as a rule, so it
    // usually slopes, and it sits in the gap between the ledges that end at 0.20 and begin at
    // 0.78.
    if (rng.next_bool()) {
        const float a = 0.4f + 0.4f * rng.next_f32();
        const float b = 0.4f + 0.4f * rng.next_f32();
        l.extra_segments.push_back({0.42f, a, 0.55f, b});
    }
    return l;
}

std::int64_t date_number(std::int64_t unix_seconds) {
    using namespace std::chrono;
    // Rounds down to whole days, also before 1970, where plain division would round toward zero.
    // Second -1 gives -((1 + 86399) / 86400) = day -1, so 19691231.
    const sys_days day{days{unix_seconds >= 0 ? unix_seconds / 86400 : -((-unix_seconds + 86399) / 86400)}};
    const year_month_day ymd{day};
    return static_cast<std::int64_t>(static_cast<int>(ymd.year())) * 10000 +
           static_cast<std::int64_t>(static_cast<unsigned>(ymd.month())) * 100 +
           static_cast<std::int64_t>(static_cast<unsigned>(ymd.day()));
}

// The day is counted in UTC, so the number changes at the same moment for everyone. As a seed of
// eight digits it fits in a challenge code.
std::int64_t today_number() {
    using namespace std::chrono;
    return date_number(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

std::string one_decimal(float v) {
    char buf[64];
    // A value that is not finite is written as 0.0, so no "inf" or "nan" can end up in a text or a
    // challenge code.
    std::snprintf(buf, sizeof buf, "%.1f", std::isfinite(v) ? static_cast<double>(v) : 0.0);
    // The C locale is the program's, but a point is written whatever a library set.
    for (char& c : buf)
        if (c == ',') c = '.';
    return buf;
}

// Seed 42 with 7.46 s gives "W-42-7.5", and without a time "W-42". The time is rounded to one
// decimal, so the receiver's target can differ slightly from the real drive.
std::string challenge_code(std::int64_t seed, bool with_time, float seconds) {
    std::string code = "W-" + std::to_string(seed);
    if (with_time) code += "-" + one_decimal(seconds);
    return code;
}

// Finds a code inside a longer text, so a whole pasted message works. "w-42-8,5" gives seed 42 and
// target 8.5. No prefix or no digits after it gives nothing, while a bad time only loses the
// target.
std::optional<ChallengeCode> parse_challenge_code(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    std::size_t at = std::string_view::npos;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if ((text[i] == 'W' || text[i] == 'w') && text[i + 1] == '-') {
            at = i;
            break;
        }
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t i = at + 2, digits = 0;
    std::int64_t seed = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // More than nine digits rejects the code outright, which also keeps the sum below far from
        // overflowing.
        if (++digits > 9) return std::nullopt;
        seed = seed * 10 + (text[i] - '0');
        ++i;
    }
    if (digits == 0) return std::nullopt;
    ChallengeCode code;
    code.seed = seed;
    if (i >= text.size() || text[i] != '-') return code;
    ++i;
    std::string number;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ',' || text[i] == '.')) {
        // A typed decimal comma becomes a point, the form strtof reads in the C locale.
        number += text[i] == ',' ? '.' : text[i];
        ++i;
    }
    const std::size_t points = static_cast<std::size_t>(std::count(number.begin(), number.end(), '.'));
    const bool has_digit = std::any_of(number.begin(), number.end(), [](char c) { return c != '.'; });
    if (points <= 1 && has_digit) code.target = std::strtof(number.c_str(), nullptr);
    return code;
}

// Adds up the distances between neighbouring points and divides by scale, which must not be zero.
// Gaps between separate lines do not count. On a scale of 1000 a straight line of 500 pixels
// yields 0.5.
float path_length(std::span<const std::vector<float>> lines, float scale) {
    double sum = 0.0;
    for (const auto& line : lines) {
        if (line.size() < 4) continue;
        for (std::size_t i = 2; i + 1 < line.size(); i += 2)
            sum += std::hypot(static_cast<double>(line[i] - line[i - 2]), static_cast<double>(line[i + 1] - line[i - 1]));
    }
    return static_cast<float>(sum / static_cast<double>(scale));
}

// Each polyline is a route of x, y pairs in a 1000-unit square that passes through the whole
// figure without lifting the pen, so each figure can be solved in one stroke. Their order gives
// the numbers level_choice uses.
std::vector<OneLineShape> one_line_shapes() {
    return {
        {uitext::nl("Huisje"), {{300, 900, 300, 450, 500, 200, 700, 450, 300, 450, 700, 900, 300, 900, 700, 450, 700, 900}}},
        {uitext::nl("Ster"), {{500, 120, 735, 850, 120, 400, 880, 400, 265, 850, 500, 120}}},
        {uitext::nl("Visje"), {{150, 500, 400, 300, 650, 500, 850, 350, 850, 650, 650, 500, 400, 700, 150, 500}}},
        {uitext::nl("Ruit met kruis"), {{500, 150, 850, 500, 500, 850, 150, 500, 500, 150, 500, 850}}},
        {uitext::nl("Strik"), {{500, 500, 200, 300, 200, 700, 500, 500, 800, 300, 800, 700, 500, 500}}},
        {uitext::nl("Envelop"), {{200, 300, 800, 300, 800, 750, 200, 750, 200, 300, 500, 550, 800, 300}}},
    };
}

// Measures both ways: coverage is the share of the figure with a stroke point nearby, precision
// the share of stroke points near the figure. Direction and starting point play no part. Shape and
// stroke must be in the same units.
LineCheck check_one_line(const OneLineShape& shape, std::span<const float> stroke, float r) {
    std::vector<Pt> samples;
    for (const auto& line : shape.polylines)
        for (std::size_t i = 0; i + 3 < line.size(); i += 2) {
            const float x0 = line[i], y0 = line[i + 1], x1 = line[i + 2], y1 = line[i + 3];
            const float len = std::hypot(x1 - x0, y1 - y0);
            // Samples lie about half a radius apart: an edge of 450 with r = 45 gets 450 / 22.5 =
            // 20. Very short edges still get two, which also keeps the division by n valid.
            const std::size_t n = std::max<std::size_t>(2, static_cast<std::size_t>(len / (r / 2.0f)));
            for (std::size_t k = 0; k < n; ++k) {
                const float f = static_cast<float>(k) / static_cast<float>(n);
                samples.push_back({x0 + (x1 - x0) * f, y0 + (y1 - y0) * f});
            }
        }
    const std::size_t points = stroke.size() / 2;
    // Compares squared distances, which spares a square root for each of the many pairs of samples
    // and points.
    auto near = [](float ax, float ay, float bx, float by, float d) {
        const float dx = ax - bx, dy = ay - by;
        return dx * dx + dy * dy <= d * d;
    };
    std::size_t covered = 0;
    for (const Pt& s : samples)
        for (std::size_t i = 0; i < points; ++i)
            if (near(s.x, s.y, stroke[2 * i], stroke[2 * i + 1], r)) {
                ++covered;
                break;
            }
    std::size_t close = 0;
    // Straying is judged more mildly than missing: with r = 45 a stroke point may lie 63 units
    // from a sample, where coverage demands 45.
    for (std::size_t i = 0; i < points; ++i)
        for (const Pt& s : samples)
            if (near(s.x, s.y, stroke[2 * i], stroke[2 * i + 1], 1.4f * r)) {
                ++close;
                break;
            }
    LineCheck c;
    // The lower bound of 1 makes an empty figure or stroke score 0 instead of dividing by zero.
    c.coverage = static_cast<float>(covered) / static_cast<float>(std::max<std::size_t>(samples.size(), 1));
    c.precision = static_cast<float>(close) / static_cast<float>(std::max<std::size_t>(points, 1));
    return c;
}

} // namespace action
