// The selection and fill operations of the open drawing at 4096 x 4096: the magic wand and the
// paint bucket (each one full read-back, a flood fill and, for the bucket, one filter pass),
// selecting by a layer's alpha, and pasting a full-canvas copy as a new layer.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine_setup.h"
#include "io.h"

namespace {

constexpr uint32_t SIDE = 4096;

Engine& engine_with_drawing() {
    static Engine& e = []() -> Engine& {
        Engine& en = bench_setup::open(bench_setup::drawing_meta(SIDE, 1));
        // A closed ring in the middle so that the fills have an edge to stop at.
        std::vector<uint8_t> px(size_t{SIDE} * SIDE * 4, 0);
        for (uint32_t y = 0; y < SIDE; ++y)
            for (uint32_t x = 0; x < SIDE; ++x) {
                const int dx = int(x) - 2048, dy = int(y) - 2048;
                const int d2 = dx * dx + dy * dy;
                if (d2 > 1500 * 1500 && d2 < 1510 * 1510) px[(size_t{y} * SIDE + x) * 4 + 3] = 255;
            }
        io::upload_rect(en.gpu, en.drawing.doc->layers[0].texture.texture, {0, 0, int(SIDE), int(SIDE)}, px);
        return en;
    }();
    return e;
}

void reset(Engine& e) {
    e.drawing.doc->undo.history.clear();
    e.drawing.doc->undo.redo.clear();
    while (e.drawing.doc->meta.layers.size() > 1) {
        e.drawing.doc->meta.layers.pop_back();
        e.drawing.doc->layers.pop_back();
    }
    e.drawing.doc->meta.active_layer = 1;
}

void BM_MagicWand(benchmark::State& state) {
    Engine& e = engine_with_drawing();
    for (auto _ : state) {
        e.upload_selection(std::nullopt);
        benchmark::DoNotOptimize(e.wand_select(2048, 2048, 0.1f, false, engine::SelectCombine::Replace));
    }
    reset(e);
}
BENCHMARK(BM_MagicWand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BucketFill(benchmark::State& state) {
    Engine& e = engine_with_drawing();
    e.upload_selection(std::nullopt);
    for (auto _ : state) {
        benchmark::DoNotOptimize(e.fill_at(2048, 2048, {1, 0, 0}, 0.0f, 0.1f, 2, false));
        e.gpu.device.poll_wait();
        e.drawing.doc->undo.history.clear();
    }
    reset(e);
}
BENCHMARK(BM_BucketFill)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SelectLayerAlpha(benchmark::State& state) {
    Engine& e = engine_with_drawing();
    for (auto _ : state) {
        e.upload_selection(std::nullopt);
        benchmark::DoNotOptimize(e.select_layer_alpha(1, engine::SelectCombine::Replace));
    }
    reset(e);
}
BENCHMARK(BM_SelectLayerAlpha)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PasteFullCanvas(benchmark::State& state) {
    Engine& e = engine_with_drawing();
    e.select_all();
    e.copy_selection();
    e.upload_selection(std::nullopt);
    for (auto _ : state) {
        benchmark::DoNotOptimize(e.paste_as_layer());
        e.gpu.device.poll_wait();
        state.PauseTiming();
        reset(e);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteFullCanvas)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
