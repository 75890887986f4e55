// SVG text rendered small: the cost model, which refuses a page before any of its work is
// done, foresees at least the work of each kind that the rasteriser then does.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "promise.h"
#include "svg.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const auto doc = svg::parse_svg(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!doc) return 0;
    const std::uint32_t width = 16 + (size > 0 ? data[0] % 64 : 0), height = 16 + (size > 1 ? data[1] % 64 : 0);
    const svg::RenderWork foreseen = svg::render_work(*doc, width, height);
    svg::RenderWork done;
    svg::render_line_art(*doc, width, height, &done);
    const std::pair<double, double> kinds[] = {
        {foreseen.page_pixels, done.page_pixels},   {foreseen.segments, done.segments},
        {foreseen.stroke_pixels, done.stroke_pixels}, {foreseen.fills, done.fills},
        {foreseen.edges, done.edges},               {foreseen.sample_lines, done.sample_lines},
        {foreseen.crossings, done.crossings},       {foreseen.crossing_sorts, done.crossing_sorts},
        {foreseen.fill_columns, done.fill_columns},
    };
    for (const auto& [model, work] : kinds)
        if (!(model >= work)) fail("the cost model counts less work than the render does");
    if (!(svg::work_cost(foreseen) >= svg::work_cost(done))) fail("the cost model costs less than the render");
    return 0;
}
