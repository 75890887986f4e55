// Colouring pages: a theme, a seed, a detail level and a page size become printable line art.
// Everything here is pure and deterministic: the same arguments give the same page, byte for
// byte, on every call and every thread, because the library caches and re-creates plates from
// those numbers alone. All geometry is f32, evaluated in the order written.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "doc.h"

// Connected straight segments; a closed outline repeats its first point as its last.
using Polyline = std::vector<Vec2>;

// The page theme. Any value past Space draws the Shapes page.
enum class ColoringKind : uint32_t {
    Mandala = 0,
    Flowers = 1,
    Patterns = 2,
    Shapes = 3,
    Mosaic = 4,
    Zentangle = 5,
    Underwater = 6,
    Space = 7,
};

// One circle placed by the packer.
struct PackedCircle {
    float x = 0.0f;
    float y = 0.0f;
    float r = 0.0f;
    bool operator==(const PackedCircle&) const = default;
};

namespace coloring {

// The line colour of every page, before premultiplying.
inline constexpr uint8_t LINE_RGB[3] = {30, 28, 26};

// The page's one random stream (xorshift64 over a mixed seed); themes and the packer draw from
// it in turn. Every draw advances the state by exactly one step.
class PageRng {
  public:
    explicit PageRng(uint64_t seed);

    uint64_t next();
    // 0 … 1 inclusive: the high word times 2^-32.
    float unit();
    // a + unit × (b − a).
    float range(float a, float b);
    // The high word modulo n; n must not be 0.
    uint32_t pick(uint32_t n);
    // The two lowest bits of the high word.
    uint32_t low2();
    // The lowest bit of the high word.
    uint32_t coin();

    uint64_t state() const { return state_; }

  private:
    uint64_t state_;
};

// ---- line-art renderer

// Draws every segment as a capsule of the line width (at least 1 pixel) with a one-pixel
// anti-aliased edge; overlapping lines keep the larger coverage, so crossings never darken.
// Returns width × height premultiplied RGBA8 pixels, transparent where nothing is drawn;
// anything outside the page is clipped. Polylines of fewer than two points draw nothing.
std::vector<uint8_t> render_lines(std::span<const Polyline> lines, uint32_t width, uint32_t height,
                                  float line_width);

// ---- shape primitives (angles in radians, page coordinates: pi/2 points down)

// A closed circle of clamp(floor(0.6 r), 24, 360) segments.
Polyline circle(Vec2 centre, float r);
// A closed 81-point petal between radius r0 and r1 around the centre, about the axis angle,
// widest half-way out; `round` swells the profile (square root) instead of a pointed one.
Polyline petal(Vec2 centre, float axis, float r0, float r1, float half_width, bool round);
// A closed star of 2 × points vertices, alternating the even and odd radius from `start`.
Polyline star(Vec2 centre, uint32_t points, float even_radius, float odd_radius, float start);
Polyline regular_polygon(Vec2 centre, uint32_t sides, float radius, float rotation);
Polyline ellipse(Vec2 centre, float a, float b, float tilt, uint32_t segments);
// A closed 121-point heart; at tilt 0 the notch is at 5/17 size above the centre, the tip size
// below it.
Polyline heart(Vec2 centre, float size, float tilt);

// Up to `wanted` non-overlapping circles inside 0..width × 0..height, in placement order, the
// radius range narrowing as the page fills. Spends at most 400 attempts per wanted circle and
// exactly three draws per attempt.
std::vector<PackedCircle> pack_circles(PageRng& rng, float width, float height, uint64_t wanted, float r_min,
                                       float r_max);

// ---- pages

// The page as polylines in pixel coordinates, in drawing order. Detail is clamped to 0..1.
// A page with a zero side has no strokes.
std::vector<Polyline> page_strokes(ColoringKind kind, uint64_t seed, float detail, uint32_t width,
                                   uint32_t height);

// The line width of a page: thinner for more detail, at least 1.5 pixels.
float page_line_width(float detail, uint32_t width, uint32_t height);

// The rendered page: width × height premultiplied RGBA8 pixels (none for a zero side).
std::vector<uint8_t> coloring_page(ColoringKind kind, uint64_t seed, float detail, uint32_t width,
                                   uint32_t height);

} // namespace coloring
