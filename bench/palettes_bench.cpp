// Colours from a 12-megapixel photo: the reduction to 160 pixels a side, then k-means to 16
// colours (the most the extraction takes), and the same with the 8 colours the program asks.
#include <benchmark/benchmark.h>

#include "palettes.h"
#include "pbn_pictures.h"

namespace {

const pbn_pictures::Image& twelve_megapixels() {
    static const pbn_pictures::Image photo = pbn_pictures::photo(4000, 3000);
    return photo;
}

void photo_colours(benchmark::State& state) {
    const auto& photo = twelve_megapixels();
    const auto k = static_cast<std::uint32_t>(state.range(0));
    std::size_t found = 0;
    for (auto _ : state) {
        const auto small =
            palettes::downscale_nearest(photo.width, photo.height, photo.rgba, palettes::PICTURE_LIMIT);
        const auto colours = palettes::extract_colors(small, k);
        found = colours.size();
        benchmark::DoNotOptimize(colours);
    }
    state.counters["colours"] = static_cast<double>(found);
}
BENCHMARK(photo_colours)->Arg(16)->Arg(8)->Unit(benchmark::kMillisecond);

void reduction_only(benchmark::State& state) {
    const auto& photo = twelve_megapixels();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            palettes::downscale_nearest(photo.width, photo.height, photo.rgba, palettes::PICTURE_LIMIT));
}
BENCHMARK(reduction_only)->Unit(benchmark::kMillisecond);

} // namespace
