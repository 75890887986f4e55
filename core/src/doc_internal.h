#pragma once
// What the reader and the writer of "document.json" share: the names of the enumerations as the
// file spells them, and the shortest digits of a float.
#include <array>
#include <charconv>
#include <string>
#include <string_view>

#include "doc.h"

namespace doc::detail {

inline constexpr std::array<std::string_view, BLEND_MODE_COUNT> BLEND_NAMES{
    "normal",        "multiply",    "screen",       "overlay",    "darken",     "lighten",     "color_dodge",
    "color_burn",    "hard_light",  "soft_light",   "difference", "add",        "linear_burn", "darker_color",
    "lighter_color", "vivid_light", "linear_light", "pin_light",  "hard_mix",   "exclusion",   "subtract",
    "divide",        "hue",         "saturation",   "color",      "luminosity",
};
inline constexpr std::array<std::string_view, PAPER_KIND_COUNT> PAPER_NAMES{"glad", "washi", "aquarel",
                                                                            "linnen", "kraft"};
inline constexpr std::array<std::string_view, GUIDE_KIND_COUNT> GUIDE_NAMES{
    "none",         "vertical",     "horizontal",   "quadrant", "radial",  "grid",
    "perspective1", "perspective2", "perspective3", "ruler",    "ellipse", "isometric",
};

// The shortest digits that read back as v, and the decimal exponent of the first one.
struct Shortest {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

template <typename F> Shortest shortest(F v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view t(buf, static_cast<std::size_t>(res.ptr - buf));
    Shortest s;
    std::size_t k = 0;
    if (t[k] == '-') {
        s.negative = true;
        ++k;
    }
    for (; k < t.size() && t[k] != 'e'; ++k)
        if (t[k] != '.') s.digits += t[k];
    int e = 0;
    std::from_chars(t.data() + k + 1 + (t[k + 1] == '+'), t.data() + t.size(), e);
    s.exponent = e;
    return s;
}

} // namespace doc::detail
