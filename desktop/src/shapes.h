#pragma once
// The shape tool's geometry: the outline of each ready-made shape in a dragged box and the
// resampling of point lists into evenly spaced points. Point lists are x, y pairs.
#include <cstdint>
#include <span>
#include <vector>

namespace shapes {

// 0 circle, 1 oval, 2 square, 3 rectangle, 4 triangle, 5 star, 6 heart, 7 line, 8 line
// segments (tapped point by point); every value above 7 draws as a line.
enum class ShapeKind : std::uint8_t {
    Circle = 0,
    Oval = 1,
    Square = 2,
    Rectangle = 3,
    Triangle = 4,
    Star = 5,
    Heart = 6,
    Line = 7,
    LineSegments = 8
};

// The outline of the shape dragged from (x0, y0) to (x1, y1), resampled at the spacing.
std::vector<float> shape_outline(std::uint8_t kind, float x0, float y0, float x1, float y1, float spacing);

// Every input point kept, neighbours at most max(spacing, 0.5) apart.
std::vector<float> resample_path(std::span<const float> points, float spacing);

// As resample_path; a closed list of three points or more goes back to its first point.
std::vector<float> resample_polyline(std::span<const float> points, bool close, float spacing);

} // namespace shapes
