// Displacement fields and shape assist at the sizes the canvas uses.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "liquify.h"
#include "shape.h"
#include "warp.h"

namespace {

// One liquify dab of radius 150 px on a 4096 × 4096 drawing (grid of 1026 × 1026 nodes).
void BM_LiquifyDab(benchmark::State& state) {
    LiquifyField f = LiquifyField::new_(4096, 4096, 1024);
    const LiquifyStrokeState st{{1, 0}, 0.5f, 42};
    const auto mode = static_cast<LiquifyMode>(state.range(0));
    float x = 1000;
    for (auto _ : state) {
        f.apply(mode, x, 2000, 6, 2, 150, 0.5f, st);
        x = x > 3000 ? 1000 : x + 3;
        benchmark::DoNotOptimize(f.offsets.data());
    }
    state.SetLabel("nodes per dab ~" + std::to_string(77 * 77));
}
BENCHMARK(BM_LiquifyDab)->DenseRange(0, 7);

// Converting the whole 1026 × 1026 grid for upload.
void BM_RegionF16Whole(benchmark::State& state) {
    LiquifyField f = LiquifyField::new_(4096, 4096, 1024);
    for (std::size_t i = 0; i < f.offsets.size(); ++i)
        f.offsets[i] = {0.001f * i, -0.37f * (i % 97)};
    for (auto _ : state)
        benchmark::DoNotOptimize(f.region_f16(0, 0, f.cols, f.rows));
    state.SetItemsProcessed(state.iterations() * f.offsets.size());
}
BENCHMARK(BM_RegionF16Whole)->Unit(benchmark::kMillisecond);

// A mesh-warp preview of a 4096 × 4096 drawing (grid of 514 × 514 nodes).
void BM_WarpField(benchmark::State& state) {
    WarpMesh m;
    m.box = {500, 500, 3500, 3500};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.points[4 * i + j] = {500 + j * 1000.0f + (i == 1 ? 300.0f : 0.0f), 500 + i * 1000.0f};
    for (auto _ : state)
        benchmark::DoNotOptimize(warp::warp_field(m, 4096, 4096, 512));
}
BENCHMARK(BM_WarpField)->Unit(benchmark::kMillisecond);

// Snap-to-shape on a wobbly circle of 2,000 pen samples.
void BM_FitShape(benchmark::State& state) {
    std::vector<Vec2> pts;
    for (int i = 0; i <= 2000; ++i) {
        const float t = 6.2831855f * i / 2000;
        const float r = 300 + 4 * std::sin(37 * t);
        pts.push_back({1000 + r * std::cos(t), 1000 + r * std::sin(t)});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(shape::fit_shape(pts, 1.0f));
}
BENCHMARK(BM_FitShape)->Unit(benchmark::kMicrosecond);

} // namespace
