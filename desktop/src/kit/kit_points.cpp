// Point lists of the canvas's tool overlays, from view pixels or canvas coordinates to GUI
// points.
#include <cmath>

#include "values.h"

namespace ui {

namespace {

// View pixels are divided by the scale before the origin is added: with origin_x 10 and scale 2, x
// 30 gives 25.
Point map(const ScreenMapping& m, float x, float y) {
    return {m.origin_x + x / m.scale, m.origin_y + y / m.scale};
}

} // namespace

// The grid is 4 by 4 points stored row by row as x, y pairs. Row 1, j 2 is point 6, read from
// floats 12 and 13. The range a to b excludes b and is cut at 4; a row past 3 gives an empty list.
std::vector<Point> map_points_to_rect(const ScreenMapping& m, std::span<const float, 32> grid,
                                      std::size_t row, std::size_t a, std::size_t b) {
    std::vector<Point> out;
    for (std::size_t j = a; j < b && row < 4 && j < 4; ++j) {
        const std::size_t i = 4 * row + j;
        out.push_back(map(m, grid[2 * i], grid[2 * i + 1]));
    }
    return out;
}

// Walks down one column of the same grid, so the point index steps by 4: column 1, r 2 is point 9,
// floats 18 and 19.
std::vector<Point> map_points_to_rect2(const ScreenMapping& m, std::span<const float, 32> grid,
                                       std::size_t column, std::size_t a, std::size_t b) {
    std::vector<Point> out;
    for (std::size_t r = a; r < b && column < 4 && r < 4; ++r) {
        const std::size_t i = 4 * r + column;
        out.push_back(map(m, grid[2 * i], grid[2 * i + 1]));
    }
    return out;
}

std::vector<Point> map_quad_to_rect(const ScreenMapping& m, std::span<const float, 8> quad, std::size_t a,
                                    std::size_t b) {
    std::vector<Point> out;
    for (std::size_t i = a; i < b && i < 4; ++i)
        out.push_back(map(m, quad[2 * i], quad[2 * i + 1]));
    return out;
}

std::vector<Point> map_chunks_to_rect(const ScreenMapping& m, std::span<const float> list, std::size_t n) {
    std::vector<Point> out;
    // A record needs x and y, and with n at 0 the loop below would never advance.
    if (n < 2) return out;
    for (std::size_t i = 0; i + n <= list.size(); i += n)
        out.push_back(map(m, list[i], list[i + 1]));
    return out;
}

// Takes the first two floats of each record of n and skips the rest; an incomplete record at the
// end is dropped, so 7 floats with n 3 give two points.
std::vector<Point> canvas_points_to_screen(const ScreenMapping& m, const CanvasView& view,
                                           std::span<const float> list, std::size_t n) {
    std::vector<Point> out;
    if (n < 2) return out;
    const float c = std::cos(view.rotation), s = std::sin(view.rotation);
    for (std::size_t i = 0; i + n <= list.size(); i += n) {
        // Mirroring comes before the rotation, so it flips the canvas's own x axis. Zoom and pan
        // follow: mirrored x 10 with rotation 0, zoom 2 and pan_x 100 lands on view pixel 80.
        const float x = view.mirrored ? -list[i] : list[i];
        const float y = list[i + 1];
        const float vx = view.pan_x + view.zoom * (c * x - s * y);
        const float vy = view.pan_y + view.zoom * (s * x + c * y);
        out.push_back(map(m, vx, vy));
    }
    return out;
}

} // namespace ui
