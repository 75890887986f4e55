// A child's line drawing on white, for the fill benchmarks: a face with outlines that do not
// quite close, eyes, a mouth, a nose and hair strokes that cross the outline. Drawn for a
// 4096-pixel side and scaled to the side asked for, so a series keeps the same picture.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace bench_lines {

struct Drawing {
    uint32_t side;
    std::vector<uint8_t> px;

    explicit Drawing(uint32_t s) : side(s), px(std::size_t{s} * s * 4, 255) {}

    float k() const { return static_cast<float>(side) / 4096.0f; }

    void dot(int cx, int cy, int r) {
        const int n = static_cast<int>(side);
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x) {
                if (x < 0 || y < 0 || x >= n || y >= n) continue;
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
                uint8_t* p = px.data() + (std::size_t(y) * side + std::size_t(x)) * 4;
                p[0] = p[1] = p[2] = 20;
            }
    }
    // Coordinates and radii on the 4096 grid.
    void line(float x0, float y0, float x1, float y1, int r) {
        x0 *= k(), y0 *= k(), x1 *= k(), y1 *= k();
        const float len = std::hypot(x1 - x0, y1 - y0);
        const int steps = std::max(1, int(len));
        for (int i = 0; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            dot(int(x0 + (x1 - x0) * t), int(y0 + (y1 - y0) * t), r);
        }
    }
    // An ellipse outline with an opening of `open` radians at angle 0.
    void ellipse(float cx, float cy, float rx, float ry, float open, int r) {
        cx *= k(), cy *= k(), rx *= k(), ry *= k();
        const int n = int((rx + ry) * 2);
        for (int i = 0; i < n; ++i) {
            const float a = open + (6.2831853f - open) * float(i) / float(n);
            dot(int(cx + std::cos(a) * rx), int(cy + std::sin(a) * ry), r);
        }
    }
};

inline Drawing face(uint32_t side) {
    Drawing d(side);
    d.ellipse(2048, 2048, 1700, 1500, 0.004f, 3); // the big outline, a 6-pixel opening at 4096
    d.ellipse(1500, 1500, 300, 250, 0.0f, 2);     // eyes
    d.ellipse(2600, 1500, 300, 250, 0.0f, 2);
    d.line(1400, 2700, 2700, 2750, 3); // mouth
    d.line(2048, 1700, 1900, 2300, 2); // nose
    d.line(1900, 2300, 2150, 2290, 2);
    for (int i = 0; i < 24; ++i) { // hair strokes that cross the outline
        const float a = -2.6f + 0.09f * float(i);
        d.line(2048 + std::cos(a) * 1600, 2048 + std::sin(a) * 1400, 2048 + std::cos(a) * 2100,
               2048 + std::sin(a) * 1900, 2);
    }
    return d;
}

// The cheek: inside the outline, beside the eyes and the nose.
inline std::pair<uint32_t, uint32_t> cheek(uint32_t side) { return {side * 3000 / 4096, side * 2200 / 4096}; }

// ImageMagick's flood fill of the same picture from the same seed, with the same tolerance
// (as a colour distance, in per cent), read and written as raw RGBA so that no codec is timed.
// With `fill` false it only reads and writes the picture: the part of its time that is not the
// fill.
inline std::vector<std::string> imagemagick_fill(const std::string& in, const std::string& out, uint32_t side,
                                                 uint32_t x, uint32_t y, float tolerance, bool fill) {
    std::vector<std::string> a{"/usr/bin/convert", "-size", std::to_string(side) + "x" + std::to_string(side),
                               "-depth", "8", "rgba:" + in};
    if (fill) {
        a.insert(a.end(), {"-fuzz", std::to_string(tolerance * 100.0f) + "%", "-fill", "red", "-floodfill",
                           "+" + std::to_string(x) + "+" + std::to_string(y), "white"});
    }
    a.push_back("rgba:" + out);
    return a;
}

} // namespace bench_lines
