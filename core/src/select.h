// Selection masks on the CPU: their run-length code, the outlines of selection gestures and the
// anti-aliased rasterising of an outline.
//
// The namespace is `select_`, not `select`: POSIX declares a global function select() in
// <sys/select.h>, which the C library pulls in through <cstdlib>, and a namespace of the same
// name does not compile next to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "doc.h"
#include "geom.h"

// How a selection gesture becomes an outline. Every value other than the two named shapes is
// freehand: the points are the outline.
enum class SelectShape : uint8_t { Rectangle = 0, Oval = 1, Lasso = 2 };

namespace select_ {

// Runs of equal bytes, each written as its length (base-128 groups, least significant first,
// bit 7 on every byte but the last) followed by the byte.
std::vector<uint8_t> rle_encode(std::span<const uint8_t> bytes);

// Streams come back from undo steps and files, so anything is accepted as input: the result is
// exactly `expected_len` bytes or nothing. A malformed stream allocates nothing.
std::optional<std::vector<uint8_t>> rle_decode(std::span<const uint8_t> stream, std::size_t expected_len);

// For a drag, points.front() is where it began and points.back() where the pointer is now.
// Rectangle and oval outlines do not repeat their first point.
std::vector<Vec2> shape_outline(SelectShape kind, std::span<const Vec2> points);

// Even-odd coverage of the closed outline, limited to `clip` and to the outline's box grown by
// one pixel. Exact horizontally, four samples per pixel vertically.
RectMask polygon_mask(std::span<const Vec2> outline, const IRect& clip);

} // namespace select_
