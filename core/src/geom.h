// Small geometric types shared by the painting core and the canvas engine.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "doc.h"

// Integer pixel rectangle, end exclusive. Empty rectangles have no position.
struct IRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    static const IRect EMPTY;

    bool is_empty() const { return x0 >= x1 || y0 >= y1; }
    // Only meaningful on non-empty rectangles.
    int64_t width() const { return int64_t{x1} - x0; }
    int64_t height() const { return int64_t{y1} - y0; }
    static IRect union_(const IRect& a, const IRect& b);
    static IRect intersect(const IRect& a, const IRect& b);
    bool operator==(const IRect&) const = default;
};

inline constexpr IRect IRect::EMPTY{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                                    std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};

// Coverage limited to a rectangle: byte (x, y) sits at (y - y0) * width + (x - x0).
struct RectMask {
    IRect rect = IRect::EMPTY;
    std::vector<uint8_t> bytes;
};

namespace geom {

// Row-major [h0 h1 h2; h3 h4 h5; h6 h7 1].
using Homography = std::array<float, 9>;

// The projective map carrying from[i] onto to[i]; none when the points do not determine one.
std::optional<Homography> homography(const std::array<Vec2, 4>& from, const std::array<Vec2, 4>& to);

// The one float-to-integer conversion: NaN becomes 0, out-of-range values the nearest
// limit, everything else truncates toward zero like a cast.
template <typename I> constexpr I sat_cast(double v) {
    static_assert(std::is_integral_v<I>);
    if (std::isnan(v)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    // max() may not be representable; compare against 2^bits instead.
    constexpr double hi_excl = static_cast<double>(std::numeric_limits<I>::max()) + 1.0;
    if (v <= lo) return std::numeric_limits<I>::min();
    if (v >= hi_excl) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

} // namespace geom
