// Strokes that paint straight into the layer on a 4096 x 4096 canvas: a smudge stroke of
// 2,000 dabs and a pigment wet-paint stroke at size 100, drawn frame by frame as the window
// does; and a resize of a ten-layer 4096 x 4096 drawing (one placement pass per layer).
// Counters: dabs per second over the whole stroke; milliseconds per resize.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine_setup.h"

namespace {

constexpr uint32_t SIDE = 4096;
constexpr uint32_t DABS = 2000;

// Something to move around: an opaque layer.
void fill_layer(Engine& e, std::size_t i) {
    std::vector<uint8_t> px(std::size_t{SIDE} * SIDE * 4);
    for (std::size_t k = 0; k < px.size(); k += 4) {
        px[k] = static_cast<uint8_t>(k >> 6);
        px[k + 1] = static_cast<uint8_t>(k >> 14);
        px[k + 2] = 90;
        px[k + 3] = 255;
    }
    io::upload_rect(e.gpu, e.drawing.doc->layers[i].texture.texture, {0, 0, int32_t(SIDE), int32_t(SIDE)},
                    px);
}

BrushParams even_brush() {
    BrushParams b = *brush::preset_by_key("round_soft");
    b.spacing = 0.1f;
    b.size_min = 1.0f;
    b.taper_start = b.taper_end = 0.0f;
    b.jitter_size = b.scatter = b.jitter_angle = 0.0f;
    return b;
}

// Rows across the canvas long enough for `dabs` dabs at the brush's spacing.
std::vector<float> path(float size, float spacing, uint32_t dabs) {
    const float length = static_cast<float>(dabs) * spacing * size;
    std::vector<float> s;
    float done = 0.0f, x = size, y = size, t = 0.0f;
    int dir = 1;
    while (done < length) {
        s.insert(s.end(), {x, y, 1.0f, 0.0f, 0.0f, t});
        t += 4.0f;
        x += static_cast<float>(dir) * 8.0f;
        done += 8.0f;
        if (x > static_cast<float>(SIDE) - size || x < size) {
            dir = -dir;
            y += size * 0.5f;
        }
    }
    return s;
}

void run_stroke(benchmark::State& state, const BrushParams& b, float size, uint32_t dabs) {
    Engine& e = bench_setup::engine();
    e.drawing.doc = e.install_document(bench_setup::drawing_meta(SIDE, 1), std::nullopt);
    e.tools.speed_pressure = false;
    fill_layer(e, 0);
    const std::vector<float> pts = path(size, b.spacing, dabs);
    uint64_t drawn = 0;
    for (auto _ : state) {
        Rgb c{0.1f, 0.3f, 0.9f};
        e.begin_stroke(b, size, 1.0f, c, false, 0.0f, 1.0f, true);
        for (std::size_t i = 0; i < pts.size(); i += 6 * 60) {
            e.stroke_points(std::span(pts).subspan(i, std::min<std::size_t>(6 * 60, pts.size() - i)));
            drawn += e.drawing.stroke->pending_dabs.size();
            gpu::CommandEncoder enc = e.gpu.device.create_command_encoder();
            e.render_stroke_masks(enc);
            e.gpu.queue.submit(enc.finish());
        }
        e.end_stroke();
        e.gpu.device.poll_wait();
        e.drawing.doc->undo.history.clear();
    }
    state.counters["dabs"] = static_cast<double>(drawn) / static_cast<double>(state.iterations());
    state.counters["dabs_per_s"] =
        benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kIsRate);
    e.drawing.doc.reset();
}

void BM_SmudgeStroke(benchmark::State& state) {
    BrushParams b = even_brush();
    b.smudge = 0.8f;
    run_stroke(state, b, 40.0f, DABS);
}
BENCHMARK(BM_SmudgeStroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_WetPaintStroke(benchmark::State& state) {
    BrushParams b = even_brush();
    b.wet_mix = 0.6f;
    b.pigment = true;
    run_stroke(state, b, 100.0f, 600);
}
BENCHMARK(BM_WetPaintStroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ResizeTenLayers(benchmark::State& state) {
    Engine& e = bench_setup::engine();
    for (auto _ : state) {
        state.PauseTiming();
        e.drawing.doc = e.install_document(bench_setup::drawing_meta(SIDE, 10), std::nullopt);
        for (std::size_t i = 0; i < 10; ++i)
            fill_layer(e, i);
        e.gpu.device.poll_wait();
        state.ResumeTiming();
        // Crop 96 pixels off every side and move the rest to the corner.
        auto r = e.resize_canvas({{1, 0, 0, 1}, {-96, -96}, SIDE - 192, SIDE - 192});
        if (!r) state.SkipWithError(r.error().c_str());
        e.gpu.device.poll_wait();
    }
    e.drawing.doc.reset();
}
BENCHMARK(BM_ResizeTenLayers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
