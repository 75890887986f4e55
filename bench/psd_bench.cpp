// The layered PSD writer on a large drawing: 10 layers and the flattened image at 2048² and
// 4096², on one thread and on the engine's worker pool as its export runs it, against
// ImageMagick writing a PSD of the same layers in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "hash.h"
#include "imagemagick_psd.h"
#include "pool.h"
#include "psd.h"

namespace {

// Painting-like content: soft shapes with flat runs and noisy edges, a different one per layer.
std::vector<uint8_t> layer_pixels(uint32_t side, uint32_t seed) {
    std::vector<uint8_t> px(std::size_t{side} * side * 4, 0);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const uint32_t cell = ((x + seed * 97) / 64) ^ ((y + seed * 31) / 48);
            uint8_t* p = px.data() + (std::size_t{y} * side + x) * 4;
            if (cell % 3 == 0) continue; // transparent
            const uint32_t h = hash::lowbias32(cell * 131 + seed);
            const uint32_t n = (x % 64 < 3) ? hash::lowbias32(x * 7 + y * 13) & 15 : 0;
            p[0] = static_cast<uint8_t>(h + n);
            p[1] = static_cast<uint8_t>((h >> 8) + n);
            p[2] = static_cast<uint8_t>(h >> 16);
            p[3] = cell % 3 == 1 ? 255 : static_cast<uint8_t>(128 + n);
        }
    return px;
}

// Each iteration times ImageMagick and then the writer on the same pixels; "vs_imagemagick"
// is how many times faster the writer is (median of the iterations, with the least and most).
void write_psd_10_layers(benchmark::State& state, const psd::ParallelFor& parallel) {
    using Clock = std::chrono::steady_clock;
    const auto side = static_cast<uint32_t>(state.range(0));
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<PsdLayer> layers;
    for (uint32_t i = 0; i < 10; ++i)
        pixels.push_back(layer_pixels(side, i));
    for (uint32_t i = 0; i < 10; ++i)
        layers.push_back(PsdLayer{"Laag", pixels[i], 1.0f, static_cast<BlendMode>(i), true, false});
    const std::vector<uint8_t>& flat = pixels[1];
    bench_psd::ImageMagickPsd magick(parallel ? "pool" : "serial", side);
    magick.add(flat);
    for (const auto& p : pixels)
        magick.add(p);

    std::size_t out = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        const std::optional<double> yardstick = magick.seconds();
        if (!yardstick) {
            state.SkipWithError("convert failed");
            break;
        }
        const auto t0 = Clock::now();
        auto file = psd::write_psd(side, side, layers, flat, parallel);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        out = file->size();
        benchmark::DoNotOptimize(file->data());
        state.SetIterationTime(s);
        ratios.push_back(*yardstick / s);
    }
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    state.counters["vs_imagemagick"] = ratios[ratios.size() / 2];
    state.counters["vs_imagemagick_min"] = ratios.front();
    state.counters["vs_imagemagick_max"] = ratios.back();
    // Input bytes: the ten layers and the flattened image.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 11 * side * side * 4);
    state.counters["file_MB"] = static_cast<double>(out) / 1e6;
}

void BM_WritePsd10Layers(benchmark::State& state) {
    write_psd_10_layers(state, {});
}
BENCHMARK(BM_WritePsd10Layers)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_WritePsd10LayersPool(benchmark::State& state) {
    pool::Pool workers;
    state.counters["threads"] = workers.size();
    write_psd_10_layers(state, [&](std::size_t count, const std::function<void(std::size_t)>& body) {
        workers.parallel_for(0, count, body);
    });
}
BENCHMARK(BM_WritePsd10LayersPool)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace
