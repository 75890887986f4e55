// A stroke of 2,000 dabs on a 4096 x 4096 canvas, from the first point to the committed layer,
// at brush sizes 40 and 400. The frames in between draw the new dabs into the mask as the
// window would. Counters: dabs per second over the whole stroke and the time of the commit
// alone (end of stroke until the GPU is done). Compare with gpu_bench's full-canvas pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "engine_setup.h"

namespace {

constexpr uint32_t SIDE = 4096;
constexpr uint32_t DABS = 2000;

BrushParams brush_for_bench() {
    BrushParams b = *brush::preset_by_key("round_hard");
    b.spacing = 0.1f;
    b.size_min = 1.0f;
    b.taper_start = b.taper_end = 0.0f;
    b.jitter_size = b.scatter = 0.0f;
    return b;
}

// Rows across the canvas whose total length gives DABS dabs at the brush's spacing.
std::vector<float> path(float size, float spacing) {
    const float length = static_cast<float>(DABS) * spacing * size;
    const float margin = size, row = size * 0.5f;
    std::vector<float> s;
    float done = 0.0f, x = margin, y = margin, t = 0.0f;
    int dir = 1;
    const float step = 8.0f;
    while (done < length) {
        s.insert(s.end(), {x, y, 1.0f, 0.0f, 0.0f, t});
        t += 4.0f;
        x += static_cast<float>(dir) * step;
        done += step;
        if (x > static_cast<float>(SIDE) - margin || x < margin) {
            dir = -dir;
            y += row;
            if (y > static_cast<float>(SIDE) - margin) y = margin;
        }
    }
    return s;
}

void BM_Stroke(benchmark::State& state) {
    Engine& e = bench_setup::open(bench_setup::drawing_meta(SIDE, 1));
    e.tools.speed_pressure = false;
    const float size = static_cast<float>(state.range(0));
    const BrushParams b = brush_for_bench();
    const std::vector<float> pts = path(size, b.spacing);
    double commit_s = 0.0;
    uint64_t dabs = 0;
    for (auto _ : state) {
        Rgb c{0.2f, 0.4f, 0.8f};
        e.begin_stroke(b, size, 1.0f, c, false, 0.0f, 1.0f, true);
        // About 60 samples per frame, as a fast pen at 240 Hz.
        for (std::size_t i = 0; i < pts.size(); i += 6 * 60) {
            const std::size_t n = std::min<std::size_t>(6 * 60, pts.size() - i);
            e.stroke_points(std::span(pts).subspan(i, n));
            dabs += e.drawing.stroke->pending_dabs.size();
            gpu::CommandEncoder enc = e.gpu.device.create_command_encoder();
            e.render_stroke_masks(enc);
            e.gpu.queue.submit(enc.finish());
        }
        e.gpu.device.poll_wait(); // the frames' dabs are drawn; what follows is the commit
        const auto t0 = std::chrono::steady_clock::now();
        e.end_stroke();
        e.gpu.device.poll_wait();
        commit_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        e.drawing.doc->undo.history.clear();
    }
    state.counters["dabs"] = static_cast<double>(dabs) / static_cast<double>(state.iterations());
    state.counters["dabs_per_s"] = benchmark::Counter(static_cast<double>(dabs), benchmark::Counter::kIsRate);
    state.counters["commit_ms"] = commit_s * 1000.0 / static_cast<double>(state.iterations());
    e.drawing.doc.reset();
}
BENCHMARK(BM_Stroke)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
