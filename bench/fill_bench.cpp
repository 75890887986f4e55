// Flood fills on a 4096 × 4096 drawing: a blank page, and a child's line drawing with outlines
// that do not quite close.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "fill.h"

namespace {

constexpr uint32_t SIDE = 4096;

struct Drawing {
    std::vector<uint8_t> px = std::vector<uint8_t>(std::size_t{SIDE} * SIDE * 4, 255);

    void dot(int cx, int cy, int r) {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x) {
                if (x < 0 || y < 0 || x >= int(SIDE) || y >= int(SIDE)) continue;
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
                uint8_t* p = px.data() + (std::size_t(y) * SIDE + std::size_t(x)) * 4;
                p[0] = p[1] = p[2] = 20;
            }
    }
    void line(float x0, float y0, float x1, float y1, int r) {
        const float len = std::hypot(x1 - x0, y1 - y0);
        const int steps = std::max(1, int(len));
        for (int i = 0; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            dot(int(x0 + (x1 - x0) * t), int(y0 + (y1 - y0) * t), r);
        }
    }
    // An ellipse outline with an opening of `open` radians at angle 0.
    void ellipse(float cx, float cy, float rx, float ry, float open, int r) {
        const int n = int((rx + ry) * 2);
        for (int i = 0; i < n; ++i) {
            const float a = open + (6.2831853f - open) * float(i) / float(n);
            dot(int(cx + std::cos(a) * rx), int(cy + std::sin(a) * ry), r);
        }
    }
};

const Drawing& line_drawing() {
    static const Drawing d = [] {
        Drawing d;
        d.ellipse(2048, 2048, 1700, 1500, 0.004f, 3); // the big outline, a 6-pixel opening
        d.ellipse(1500, 1500, 300, 250, 0.0f, 2);     // eyes
        d.ellipse(2600, 1500, 300, 250, 0.0f, 2);
        d.line(1400, 2700, 2700, 2750, 3); // mouth
        d.line(2048, 1700, 1900, 2300, 2); // nose
        d.line(1900, 2300, 2150, 2290, 2);
        for (int i = 0; i < 24; ++i) { // hair strokes that cross the outline
            const float a = -2.6f + 0.09f * float(i);
            d.line(2048 + std::cos(a) * 1600, 2048 + std::sin(a) * 1400, 2048 + std::cos(a) * 2100,
                   2048 + std::sin(a) * 1900, 2);
        }
        return d;
    }();
    return d;
}

void report(benchmark::State& state) {
    state.counters["Mpixel/s"] = benchmark::Counter(double(SIDE) * SIDE * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}

void BM_PlainFillBlankPage(benchmark::State& state) {
    const std::vector<uint8_t> px(std::size_t{SIDE} * SIDE * 4, 255);
    for (auto _ : state)
        benchmark::DoNotOptimize(fill::flood_fill(px, SIDE, SIDE, 100, 100, 0.0f, 0));
    report(state);
}
BENCHMARK(BM_PlainFillBlankPage)->Unit(benchmark::kMillisecond);

void BM_WandFillLineDrawing(benchmark::State& state) {
    const Drawing& d = line_drawing();
    for (auto _ : state)
        benchmark::DoNotOptimize(fill::flood_fill(d.px, SIDE, SIDE, 3000, 2200, 0.1f, 1));
    report(state);
}
BENCHMARK(BM_WandFillLineDrawing)->Unit(benchmark::kMillisecond);

void BM_GapFillLineDrawing(benchmark::State& state) {
    const Drawing& d = line_drawing();
    const auto gap = static_cast<uint32_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(fill::flood_fill_gaps(d.px, SIDE, SIDE, 3000, 2200, 0.25f, 2, gap));
    report(state);
}
BENCHMARK(BM_GapFillLineDrawing)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// The common case: a small closed shape (an eye) on the large page.
void BM_GapFillSmallArea(benchmark::State& state) {
    const Drawing& d = line_drawing();
    for (auto _ : state)
        benchmark::DoNotOptimize(fill::flood_fill_gaps(d.px, SIDE, SIDE, 1500, 1500, 0.25f, 2, 8));
    report(state);
}
BENCHMARK(BM_GapFillSmallArea)->Unit(benchmark::kMillisecond);

void BM_DistanceField(benchmark::State& state) {
    const Drawing& d = line_drawing();
    std::vector<uint8_t> walls(std::size_t{SIDE} * SIDE);
    for (std::size_t i = 0; i < walls.size(); ++i)
        walls[i] = d.px[i * 4] != 255;
    for (auto _ : state)
        benchmark::DoNotOptimize(fill::distance_field(walls, SIDE, SIDE));
    report(state);
}
BENCHMARK(BM_DistanceField)->Unit(benchmark::kMillisecond);

} // namespace
