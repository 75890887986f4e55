// One pen stroke of 10,000 samples at 1,000 Hz through the stroker, as the canvas engine
// drives it: add a point, take the dabs into kept buffers, ask for the provisional end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "brush.h"

namespace {

std::vector<StrokePoint> pen_stroke() {
    std::vector<StrokePoint> pts;
    pts.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        const float t = static_cast<float>(i);
        // About 3 px per sample along a slow wave, pressure and tilt changing.
        pts.push_back({100.0f + 3.0f * t, 500.0f + 200.0f * std::sin(t * 0.002f), static_cast<double>(i),
                       0.6f + 0.4f * std::sin(t * 0.01f), 0.4f + 0.3f * std::cos(t * 0.003f), t * 0.001f});
    }
    return pts;
}

void run(benchmark::State& state, const BrushParams& brush) {
    const std::vector<StrokePoint> pts = pen_stroke();
    StrokeSettings st;
    st.brush = brush;
    st.size = brush.default_size;
    st.streamline = brush.streamline;
    st.color = {0.8f, 0.2f, 0.1f};
    st.secondary_color = {0.1f, 0.3f, 0.9f};
    int64_t dabs = 0, previews = 0;
    uint32_t seed = 1;
    for (auto _ : state) {
        // A new seed per stroke, counted from 1, so two runs of equal length go through the same
        // series.
        st.seed = seed++;
        Stroker s(st);
        // Both buffers last for the whole stroke. The totals add the full size after each take,
        // which relies on take_dabs leaving only the new dabs in the buffer.
        std::vector<Dab> out, out2;
        for (const StrokePoint& p : pts) {
            s.add_point(p);
            s.take_dabs(out);
            dabs += static_cast<int64_t>(out.size());
            // A second tip hands out its dabs separately, hence the buffer of its own.
            if (s.second_tip) {
                s.second_tip->take_dabs(out2);
                dabs += static_cast<int64_t>(out2.size());
            }
            if (!s.held.empty()) previews += static_cast<int64_t>(s.preview_end().size());
            benchmark::DoNotOptimize(out.data());
        }
        s.finish();
        // One more take, so that dabs released by finish() are counted too.
        s.take_dabs(out);
        dabs += static_cast<int64_t>(out.size());
    }
    // 10000 repeats the sample count of pen_stroke and has to change with it.
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 10000.0, benchmark::Counter::kIsRate);
    state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(dabs), benchmark::Counter::kIsRate);
    // The counter is left out for brushes that gave no provisional dabs.
    if (previews)
        state.counters["preview dabs/s"] =
            benchmark::Counter(static_cast<double>(previews), benchmark::Counter::kIsRate);
    state.counters["dabs/stroke"] =
        benchmark::Counter(static_cast<double>(dabs) / static_cast<double>(state.iterations()));
}

void BM_RoundHard(benchmark::State& state) {
    run(state, *brush::preset_by_key("round_hard"));
}

void BM_Confetti(benchmark::State& state) {
    run(state, *brush::preset_by_key("confetti"));
}

// Changes a copy, so the preset keeps its own settings for other users of it.
void BM_DualTip(benchmark::State& state) {
    BrushParams b = *brush::preset_by_key("sponge");
    DualBrush d;
    d.tip = "builtin:korrel";
    d.scatter = 0.3f;
    d.jitter_angle = 1;
    d.size_ratio = 0.6f;
    d.spacing = 0.1f;
    b.dual = d;
    run(state, b);
}

void BM_TaperedInk(benchmark::State& state) {
    run(state, *brush::preset_by_key("brush_pen"));
}

} // namespace

BENCHMARK(BM_RoundHard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Confetti)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DualTip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaperedInk)->Unit(benchmark::kMillisecond);
