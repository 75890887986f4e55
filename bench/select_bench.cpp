// Selection masks at 4096 × 4096: rasterising a long lasso and the run-length code of the result.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "select.h"

namespace {

// Times filling a polygon into a mask, run-length encoding that mask and decoding it again. Each
// benchmark prepares its input before the timed loop, and the rates count canvas pixels, not
// selected ones, so the three compare directly.
constexpr int32_t SIDE = 4096;

// A wobbly closed freehand loop of 2,000 points across most of the canvas.
std::vector<Vec2> lasso() {
    std::vector<Vec2> pts;
    for (int i = 0; i < 2000; ++i) {
        const float a = 6.2831853f * float(i) / 2000.0f;
        // The radius stays within 1700 ± 240, so x lies between 108 and 3988 and the loop never
        // touches the canvas edge.
        const float r = 1700.0f + 180.0f * std::sin(a * 7.0f) + 60.0f * std::sin(a * 31.0f);
        pts.push_back({2048.0f + std::cos(a) * r, 2048.0f + std::sin(a) * r * 0.9f});
    }
    return pts;
}

void report(benchmark::State& state) {
    // Needs the final iteration count, so call it after the loop: ten iterations give about 167.8
    // Mpixel, which kIsRate divides by the time.
    state.counters["Mpixel/s"] = benchmark::Counter(double(SIDE) * SIDE * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}

std::vector<uint8_t> canvas_mask() {
    const RectMask m = select_::polygon_mask(lasso(), {0, 0, SIDE, SIDE});
    std::vector<uint8_t> full(std::size_t(SIDE) * SIDE, 0);
    // The mask holds only its rect, packed at the rect's width: with a corner at (108, 302), byte
    // 0 lands at 302 * 4096 + 108 = 1237100.
    for (int32_t y = m.rect.y0; y < m.rect.y1; ++y)
        for (int32_t x = m.rect.x0; x < m.rect.x1; ++x)
            full[std::size_t(y) * SIDE + std::size_t(x)] =
                m.bytes[std::size_t(y - m.rect.y0) * std::size_t(m.rect.width()) +
                        std::size_t(x - m.rect.x0)];
    return full;
}

void BM_PolygonMaskLasso(benchmark::State& state) {
    const auto pts = lasso();
    for (auto _ : state)
        benchmark::DoNotOptimize(select_::polygon_mask(pts, {0, 0, SIDE, SIDE}));
    report(state);
}
BENCHMARK(BM_PolygonMaskLasso)->Unit(benchmark::kMillisecond);

void BM_RleEncode(benchmark::State& state) {
    const auto mask = canvas_mask();
    for (auto _ : state)
        benchmark::DoNotOptimize(select_::rle_encode(mask));
    report(state);
}
BENCHMARK(BM_RleEncode)->Unit(benchmark::kMillisecond);

void BM_RleDecode(benchmark::State& state) {
    // Encoded once here, so the loop times decoding alone.
    const auto code = select_::rle_encode(canvas_mask());
    state.counters["stream bytes"] = double(code.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(select_::rle_decode(code, std::size_t(SIDE) * SIDE));
    report(state);
}
BENCHMARK(BM_RleDecode)->Unit(benchmark::kMillisecond);

} // namespace
