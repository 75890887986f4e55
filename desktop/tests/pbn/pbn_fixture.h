#pragma once
// Small plates made by hand: region i is column 2i (three rows), the odd columns are lines.
#include <vector>

#include "pbnplate.h"

// colours[i] is region i's palette index, or -1 for a skip region; areas default to 3.
inline PbnPlate striped_plate(const std::vector<int>& colours, std::size_t palette = 5,
                              const std::vector<std::uint32_t>& areas = {}) {
    PbnPlate p;
    const auto n = static_cast<std::uint32_t>(colours.size());
    p.width = 2 * n - 1;
    p.height = 3;
    p.pixels.assign(std::size_t{p.width} * p.height, -1);
    for (std::uint32_t y = 0; y < p.height; ++y)
        for (std::uint32_t i = 0; i < n; ++i)
            p.pixels[y * p.width + 2 * i] = static_cast<std::int32_t>(i);
    for (std::size_t c = 0; c < palette; ++c) {
        const auto v = static_cast<std::uint8_t>(250 - 40 * c);
        p.palette.push_back({v, static_cast<std::uint8_t>(v / 2), 30});
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        PbnRegion r;
        r.skip = colours[i] < 0;
        r.colour = r.skip ? 0 : static_cast<std::uint32_t>(colours[i]);
        r.area = i < areas.size() ? areas[i] : 3;
        r.label = {2.0f * static_cast<float>(i) + 0.5f, 1.5f, 0.5f};
        p.regions.push_back(r);
    }
    return p;
}
