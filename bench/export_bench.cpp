// Exports of the open drawing: the flattened PNG and the layered PSD of a 10-layer 4096 x 4096
// drawing, and the GIF frames of a 20-layer animation of 60 frames (20 frame layers, each held
// for two more), the histogram walk included, as the animation export runs them.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine_setup.h"
#include "io.h"

namespace {

// A drawing of `layers` painted layers, the background shown.
void drawing(Engine& e, uint32_t side, size_t layers, uint32_t hold) {
    bench_setup::painted_drawing(e, side, layers, std::nullopt);
    for (LayerMeta& l : e.drawing.doc->meta.layers)
        l.hold = hold;
    e.ensure_composite();
}

void BM_ExportPng_10Layers4096(benchmark::State& state) {
    Engine& e = bench_setup::engine();
    drawing(e, 4096, 10, 0);
    for (auto _ : state) {
        auto png = e.export_png();
        if (!png) state.SkipWithError(png.error().c_str());
        benchmark::DoNotOptimize(png);
    }
    e.close_document();
}
BENCHMARK(BM_ExportPng_10Layers4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportPsd_10Layers4096(benchmark::State& state) {
    Engine& e = bench_setup::engine();
    drawing(e, 4096, 10, 0);
    for (auto _ : state) {
        auto psd = e.export_psd();
        if (!psd) state.SkipWithError(psd.error().c_str());
        benchmark::DoNotOptimize(psd);
    }
    e.close_document();
}
BENCHMARK(BM_ExportPsd_10Layers4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// 20 frame layers of 1024 x 1024 held twice each: 60 frames at the export's 800 pixels.
void BM_AnimationGif_60Frames20Layers(benchmark::State& state) {
    Engine& e = bench_setup::engine();
    drawing(e, 1024, 20, 2);
    uint64_t frames = 0;
    for (auto _ : state) {
        std::vector<uint32_t> hist(gif::HISTOGRAM_SIZE);
        std::optional<std::pair<uint32_t, uint32_t>> size;
        const uint64_t counted = e.anim_color_histogram(800, false, size, gif::Histogram(hist));
        if (counted != 60 || !size) state.SkipWithError("not 60 frames");
        GifWriter writer(static_cast<uint16_t>(size->first), static_cast<uint16_t>(size->second),
                         gif::build_palette(gif::Histogram(hist)), 10);
        frames += e.anim_frames_gif(800, false, size->first, size->second, writer);
        benchmark::DoNotOptimize(std::move(writer).finish());
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    e.close_document();
}
BENCHMARK(BM_AnimationGif_60Frames20Layers)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
