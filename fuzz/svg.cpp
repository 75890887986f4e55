// SVG text as an AI service or a colouring file hands it over: what the reader gives back
// stays within its bounds (shapes, points), every shape has at least two points and only
// closed shapes are filled. Numbers past the float range read as infinities, which the
// rasterizer skips, so coordinates are not required to be finite.
#include <cstdio>
#include <cstdlib>

#include "promise.h"
#include "svg.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& sub : svg::parse_path_data(text)) {
        if (sub.points.size() < 4 || sub.points.size() % 2 != 0) fail("path piece with fewer than two points");
        if (sub.points.size() / 2 > svg::PATH_POINT_LIMIT) fail("path past the point limit");
    }
    const auto doc = svg::parse_svg(text);
    if (!doc) return 0;
    if (doc->shapes.size() > svg::SVG_MAX_SHAPES) fail("more shapes than the bound");
    std::size_t points = 0;
    for (const auto& s : doc->shapes) {
        if (s.points.size() < 4 || s.points.size() % 2 != 0) fail("shape with fewer than two points");
        if (s.fill && !s.closed) fail("open shape filled");
        points += s.points.size() / 2;
    }
    if (points > svg::SVG_MAX_POINTS) fail("more points than the bound");
    return 0;
}
