// Colouring pages at print size, 2480 × 3508 (A4 at 300 dpi), the size the library draws a plate
// for printing or painting: every theme at three detail levels, in pages per second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "coloring.h"

namespace {

void BM_ColoringPage(benchmark::State& state) {
    const auto kind = static_cast<ColoringKind>(state.range(0));
    const float detail = static_cast<float>(state.range(1)) / 100.0f;
    uint64_t seed = 1;
    for (auto _ : state) {
        auto px = coloring::coloring_page(kind, seed, detail, 2480, 3508);
        benchmark::DoNotOptimize(px.data());
        seed = seed % 4 + 1; // a few different pages, the same ones on every run
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("pages");
}
BENCHMARK(BM_ColoringPage)
    ->ArgNames({"kind", "detail%"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 45, 100}})
    ->Unit(benchmark::kMillisecond);

// The strokes alone, without drawing them.
void BM_PageStrokes(benchmark::State& state) {
    const auto kind = static_cast<ColoringKind>(state.range(0));
    for (auto _ : state) {
        auto strokes = coloring::page_strokes(kind, 1, 1.0f, 2480, 3508);
        benchmark::DoNotOptimize(strokes.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PageStrokes)->ArgName("kind")->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

} // namespace
