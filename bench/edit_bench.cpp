// One frame of a live edit session at 4096 x 4096 (an adjustment with its blur passes, a box
// transform, a bent mesh) and a liquify stroke of 200 dabs with its upload and render.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine_setup.h"

namespace {

constexpr uint32_t SIDE = 4096;

void open() {
    bench_setup::open(bench_setup::drawing_meta(SIDE, 1));
}

// Renders the session as the frame does and waits for the GPU.
void frame(Engine& e) {
    e.drawing.edit->needs_render = true;
    auto enc = e.gpu.device.create_command_encoder();
    e.render_edit(enc);
    e.gpu.queue.submit(enc.finish());
    e.gpu.device.poll_wait();
}

// Kinds 0 (one pass), 3 (two blur passes and the sharpen) and 2 (five passes).
void BM_AdjustFrame(benchmark::State& state) {
    open();
    Engine& e = bench_setup::engine();
    if (!e.begin_adjust(engine::adjust_kind(static_cast<uint32_t>(state.range(0))))) std::abort();
    e.set_adjust_params({20.0f, 2.0f, 0.3f, 0.0f});
    frame(e);
    for (auto _ : state)
        frame(e);
    e.cancel_edit();
    e.drawing.doc.reset();
}
BENCHMARK(BM_AdjustFrame)->Arg(0)->Arg(3)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A rotated and scaled box (bicubic when the argument is 2), and the same through a mesh.
void BM_TransformFrame(benchmark::State& state) {
    open();
    Engine& e = bench_setup::engine();
    if (!e.begin_transform()) std::abort();
    e.set_transform_interpolation(static_cast<uint32_t>(state.range(0)));
    e.transform_set(40.0f, -25.0f, 0.8f, 17.0f);
    if (state.range(1) != 0) e.transform_to_perspective();
    frame(e);
    for (auto _ : state) {
        if (e.drawing.edit->transform()->mesh) e.transform_drag_mesh_point(5, 1500.0f, 1400.0f);
        frame(e);
    }
    e.cancel_edit();
    e.drawing.doc.reset();
    e.tools.interpolation = engine::Interpolation::Bilinear;
}
BENCHMARK(BM_TransformFrame)
    ->Args({0, 0})
    ->Args({2, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 200 dabs of a push stroke across the canvas, then the frame that uploads and renders it.
void BM_LiquifyStroke(benchmark::State& state) {
    open();
    Engine& e = bench_setup::engine();
    if (!e.begin_warp()) std::abort();
    frame(e);
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i)
            e.warp_dab(500.0f + 15.0f * static_cast<float>(i), 2000.0f + static_cast<float>(i % 7), 0.8f,
                       16.0f, i == 0);
        frame(e);
    }
    e.cancel_edit();
    e.drawing.doc.reset();
}
BENCHMARK(BM_LiquifyStroke)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
