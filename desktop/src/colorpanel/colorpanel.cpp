/*
 * Converts the working colour to and from packed integers, hex text, HSV and HSL. The hex
 * functions all go through the packed 0xRRGGBB form, so text and number agree on rounding. Hue is
 * lost when a colour turns grey or black, so `rgb_to_hsv` accepts the previous HSV and `HsvCache`
 * feeds it its own last result. That cache is the only state here; the rest works on its
 * arguments, except the date label, which reads the clock.
 */
#include "colorpanel.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>

#include "geom.h"
#include "sys.h"

namespace colorpanel {

namespace {

// NaN is caught first, as it has no place in the range. A channel of 0.5 gives 127.5 and rounds to
// 128.
std::uint32_t rounded_byte(float channel) {
    if (std::isnan(channel)) return 0;
    return geom::sat_cast<std::uint8_t>(std::round(clamp01(channel) * 255.0f));
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

// The tolerance is just over one byte step (1/255 is about 0.0039), so neighbouring byte values
// count as equal. That makes it unsuitable for grouping: a may match b and b match c while a and c
// differ.
bool same_color(const Rgb& a, const Rgb& b) {
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(a[i] - b[i]) > SAME_COLOR) return false;
    }
    return true;
}

std::uint32_t to_display_color(const Rgb& c) {
    const auto byte = [](float channel) {
        return geom::sat_cast<std::uint8_t>(clamp01(channel) * 255.0f + 0.5f);
    };
    return IM_COL32(byte(c[0]), byte(c[1]), byte(c[2]), 255);
}

std::string hex_digits(std::uint32_t packed) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out(6, '0');
    // The shift runs 20, 16, down to 0, so the highest digit comes first: 0xFF8800 gives "FF8800".
    for (int i = 0; i < 6; ++i)
        out[i] = DIGITS[(packed >> (20 - 4 * i)) & 15];
    return out;
}

std::string to_hex_text(const Rgb& c) {
    return hex_digits(to_packed(c));
}

std::uint32_t to_packed(const Rgb& c) {
    return rounded_byte(c[0]) << 16 | rounded_byte(c[1]) << 8 | rounded_byte(c[2]);
}

Rgb from_packed(std::uint32_t v) {
    return {static_cast<float>((v >> 16) & 255) / 255.0f, static_cast<float>((v >> 8) & 255) / 255.0f,
            static_cast<float>(v & 255) / 255.0f};
}

// White space is stripped before the "#" signs and not again after them, so "# f80" has four
// characters left and is refused.
std::optional<Rgb> parse_hex_color(std::string_view text) {
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    while (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    std::string digits;
    if (text.size() == 3) {
        // Each digit is doubled, so "f80" becomes "ff8800".
        for (char c : text)
            digits.append(2, c);
    } else if (text.size() == 6) {
        digits = text;
    } else {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // The parser stops at the first character that is no hex digit and still reports success, so
    // the end must be checked too: "12345g" is refused here.
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return from_packed(value);
}

Hsv rgb_to_hsv(const Rgb& c, const std::optional<Hsv>& previous) {
    const float r = c[0], g = c[1], b = c[2];
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float d = max - min;
    Hsv out;
    // Without this, a grey would divide by a difference of zero.
    if (d < 0.000001f) {
        out.h = 0.0f;
    } else if (max == r) {
        // Red lies on both sides of the wrap, so more blue than green gives a negative sector. For
        // (1, 0, 0.5) it is -0.5, raised to 5.5, which is 330 degrees.
        float sector = std::fmod((g - b) / d, 6.0f);
        if (sector < 0.0f) sector += 6.0f;
        out.h = 60.0f * sector;
    } else if (max == g) {
        out.h = 60.0f * ((b - r) / d + 2.0f);
    } else {
        out.h = 60.0f * ((r - g) / d + 4.0f);
    }
    out.s = max > 0.0f ? d / max : 0.0f;
    out.v = max;
    // Comes last so that it overrides the hue worked out above; saturation and value stay the
    // colour's own.
    if (previous && (out.v < 0.0001f || out.s < 0.0001f)) out.h = previous->h;
    return out;
}

// `p` is the lowest channel, `q` the one falling and `t` the one rising as `f` goes from 0 to 1.
Rgb hsv_sector_rgb(int sector, float f, float s, float v) {
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (sector) {
    case 0:
        return {v, t, p};
    case 1:
        return {q, v, p};
    case 2:
        return {p, v, t};
    case 3:
        return {p, q, v};
    case 4:
        return {t, p, v};
    default:
        return {v, p, q};
    }
}

Rgb hsv_to_rgb(const Hsv& c) {
    // fmod keeps the sign, so -30 needs the added turn to become 330: sector 5, fraction 0.5.
    float h = std::fmod(c.h, 360.0f);
    if (h < 0.0f) h += 360.0f;
    h /= 60.0f;
    const float sector = std::floor(h);
    return hsv_sector_rgb(geom::sat_cast<int>(sector), h - sector, c.s, c.v);
}

Hsv hsl_to_hsv(const Hsl& c) {
    const float v = c.l + c.s * std::min(c.l, 1.0f - c.l);
    // Black has no value to divide by and gets saturation 0. For s = 1 and l = 0.25, v is 0.5 and
    // the result 2 * (1 - 0.5) = 1.
    const float s = v > 0.0f ? 2.0f * (1.0f - c.l / v) : 0.0f;
    return {c.h, clamp01(s), clamp01(v)};
}

Hsl hsv_to_hsl(const Hsv& c) {
    const float l = c.v * (1.0f - c.s / 2.0f);
    // At lightness 0 or 1 the divisor would be zero, so saturation is 0 there.
    const float s = l <= 0.0f || l >= 1.0f ? 0.0f : (c.v - l) / std::min(l, 1.0f - l);
    return {c.h, s, l};
}

std::uint32_t hsl_to_color(float h, float s, float l) {
    const float hue = std::fmod(std::fmod(h, 360.0f) + 360.0f, 360.0f);
    s = clamp01(s);
    l = clamp01(l);
    std::array<float, 3> rgb{l, l, l};
    if (s != 0.0f) {
        const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
        const float p = 2.0f * l - q;
        const auto channel = [&](float t) {
            // The offsets of a third keep `t` between -1/3 and 4/3, so one step either way is
            // enough to wrap it.
            if (t < 0.0f) t += 1.0f;
            if (t > 1.0f) t -= 1.0f;
            if (t < 1.0f / 6.0f) return p + (q - p) * 6.0f * t;
            if (t < 0.5f) return q;
            if (t < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
            return p;
        };
        const float base = hue / 360.0f;
        rgb = {channel(base + 1.0f / 3.0f), channel(base), channel(base - 1.0f / 3.0f)};
    }
    std::uint32_t out = 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
        out |= static_cast<std::uint32_t>(geom::sat_cast<std::uint8_t>(rgb[i] * 255.0f + 0.5f))
               << (16 - 8 * i);
    }
    return out;
}

// The returned reference points into the cache, and its content changes when a later call brings
// another colour.
const Hsv& HsvCache::of(const Rgb& current) {
    if (!hsv || current != source) {
        // The old HSV is read before it is replaced, which carries the hue through a run of greys.
        hsv = rgb_to_hsv(current, hsv);
        source = current;
    }
    return *hsv;
}

std::optional<Rgb> next_other_color(std::span<const Rgb> colors, const Rgb& reference) {
    for (const Rgb& c : colors) {
        if (!same_color(c, reference)) return c;
    }
    return std::nullopt;
}

std::string date_label() {
    static constexpr std::array<const char*, 12> MONTHS = {"jan", "feb", "mrt", "apr", "mei", "jun",
                                                           "jul", "aug", "sep", "okt", "nov", "dec"};
    const auto ms = std::chrono::time_point_cast<std::chrono::milliseconds>(sys::now());
    // Floor, not truncation, gives the right day for times before 1970 as well.
    const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(ms)};
    return std::to_string(static_cast<unsigned>(date.day())) + " " +
           MONTHS[static_cast<unsigned>(date.month()) - 1];
}

} // namespace colorpanel
