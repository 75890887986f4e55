// A 12-megapixel photo to a paint-by-numbers plate of 24 colours, as the photo job in the
// program does it (long side 1,100 pixels); it runs on a background job, so seconds count.
// Two photos: a clean scene, and the same scene with strong grain and a fine texture, whose
// many specks keep the region merge busy.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "hash.h"
#include "pbn_pictures.h"
#include "pbnplate.h"

namespace {

// Grain, and blotches of 12 × 12 source pixels (a few pixels of the plate) as foliage and
// gravel give: they survive the reduction and the blur and leave many specks to merge.
pbn_pictures::Image textured(pbn_pictures::Image im) {
    for (uint32_t y = 0; y < im.height; ++y)
        for (uint32_t x = 0; x < im.width; ++x) {
            uint8_t* p = im.at(x, y);
            const uint32_t grain = hash::lowbias32(y * 40503u + x);
            const uint32_t blotch = hash::lowbias32((y / 12) * 9973u + x / 12 + 0x5bd1e995u);
            for (int c = 0; c < 3; ++c) {
                const int v = p[c] + static_cast<int>((grain >> (8 * c)) & 31) - 16 +
                              static_cast<int>((blotch >> (8 * c)) & 63) - 32;
                p[c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
            }
        }
    return im;
}

void photo_to_plate(benchmark::State& state, const pbn_pictures::Image& photo) {
    const float detail = static_cast<float>(state.range(0)) / 2.0f;
    std::size_t regions = 0;
    for (auto _ : state) {
        auto plate = pbnplate::plate_from_image(photo.rgba, photo.width, photo.height, 24, detail, 1100);
        regions = plate ? plate->regions.size() : 0;
        benchmark::DoNotOptimize(plate);
    }
    state.counters["regions"] = static_cast<double>(regions);
}

void BM_PlateFromPhoto12MP(benchmark::State& state) {
    static const pbn_pictures::Image photo = pbn_pictures::photo(4000, 3000, 4);
    photo_to_plate(state, photo);
}
BENCHMARK(BM_PlateFromPhoto12MP)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlateFromTexturedPhoto12MP(benchmark::State& state) {
    static const pbn_pictures::Image photo = textured(pbn_pictures::photo(4000, 3000, 4));
    photo_to_plate(state, photo);
}
BENCHMARK(BM_PlateFromTexturedPhoto12MP)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_PlateFromLineArt(benchmark::State& state) {
    const pbn_pictures::Image page = pbn_pictures::line_art(1100, 1400);
    for (auto _ : state) {
        auto plate = pbnplate::plate_from_line_art(page.rgba, page.width, page.height, 12, 7);
        benchmark::DoNotOptimize(plate);
    }
}
BENCHMARK(BM_PlateFromLineArt)->Unit(benchmark::kMillisecond);

} // namespace
