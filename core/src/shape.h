// Shape assist: recognising lines, ellipses, arcs and polygons in a drawn stroke, and
// turning a recognised shape back into evenly spaced points. Pure float computations.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "doc.h"

// A recognised shape. The engine stores the record and tests `kind`, so the codes are fixed.
// Only the fields of the current kind are meaningful; the others stay zero.
struct FittedShape {
    enum class Kind : uint8_t { Line = 0, Ellipse = 1, Arc = 2, Polygon = 3, None = 255 };

    Kind kind = Kind::None;
    // Line: start and end. Arc: start, middle and end, three points on the arc.
    Vec2 start;
    Vec2 middle;
    Vec2 end;
    // Ellipse: radii along its own axes; angle is the direction of the rx axis, from x towards y.
    Vec2 center;
    float rx = 0.0f;
    float ry = 0.0f;
    float angle = 0.0f;
    // Polygon: corners[0 .. count) are used, the rest hold zeros.
    uint8_t count = 0;
    uint8_t closed = 0;
    std::array<Vec2, 6> corners{};

    static FittedShape line(Vec2 a, Vec2 b);
    static FittedShape ellipse(Vec2 c, float rx, float ry, float angle);
    static FittedShape arc(Vec2 a, Vec2 m, Vec2 b);
    // At most six corners are kept.
    static FittedShape polygon(std::span<const Vec2> corners, bool closed);

    // Points along the shape; spacing below 0.5 counts as 0.5. Both ends are always included,
    // and closed outlines repeat their first point at the end.
    std::vector<Vec2> outline(float spacing) const;

    bool operator==(const FittedShape&) const = default;
};

namespace shape {

// Snap-to-shape: what the stroke looks like; kind None when nothing fits. A larger
// sensitivity accepts rougher drawing.
FittedShape fit_shape(std::span<const Vec2> points, float sensitivity);

// Ramer–Douglas–Peucker: the points that stay when every dropped point lies within epsilon
// of the chord that replaces it.
std::vector<Vec2> simplify(std::span<const Vec2> points, float epsilon);

// A polygon through the corners when it follows the points closely and every tested corner
// is a real turn of the drawn path; kind None otherwise.
FittedShape fit_polygon(std::span<const Vec2> points, std::span<const Vec2> corners, bool closed, float size);

// The first point reached when walking from points[index] in direction -1 or +1 until the
// walked path length reaches distance; the end of the list when it runs out first.
Vec2 point_along(std::span<const Vec2> points, std::size_t index, int direction, float distance);

// Resamples the path at equal steps and smooths it with a moving average that shrinks
// towards the ends, so both ends stay in place.
std::vector<Vec2> smooth_polyline(std::span<const Vec2> points, float spacing, uint32_t window);

} // namespace shape
