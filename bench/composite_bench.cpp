// Compositing the layer stack and drawing one display frame. Compare with gpu_bench's
// BM_FullCanvasPass (one texel read, one written at 4096 x 4096): compositing n layers should
// cost close to n such passes.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine_setup.h"

namespace {

constexpr uint32_t SIDE = 4096;

// A drawing of n layers (the layer limit is not asked here), the active one at the top so that
// a full composite runs every layer but the top through the below group.
void open(uint32_t n, bool all_normal = false) {
    DocMeta m = bench_setup::drawing_meta(SIDE, n);
    m.background = {0.97f, 0.96f, 0.94f};
    for (uint32_t i = 0; i < n; ++i) {
        m.layers[i].blend = i % 2 && !all_normal ? BlendMode::Multiply : BlendMode::Normal;
        m.layers[i].opacity = 0.9f;
    }
    m.active_layer = n;
    bench_setup::open(std::move(m));
}

void composite_all(benchmark::State& state, bool all_normal) {
    const auto n = static_cast<uint32_t>(state.range(0));
    open(n, all_normal);
    Engine& e = bench_setup::engine();
    const IRect all{0, 0, static_cast<int32_t>(SIDE), static_cast<int32_t>(SIDE)};
    e.ensure_composite(); // shaders compiled and textures touched before timing
    e.gpu.device.poll_wait();
    for (auto _ : state) {
        auto enc = e.gpu.device.create_command_encoder();
        e.composite(enc, true, all);
        e.gpu.queue.submit(enc.finish());
        e.gpu.device.poll_wait();
    }
    state.counters["passes"] = n;
    e.drawing.doc.reset();
}

// Every other layer multiplies: those need the backdrop in the shader.
void BM_Composite(benchmark::State& state) {
    composite_all(state, false);
}
BENCHMARK(BM_Composite)->Arg(2)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

// Normal layers only: all but the first of each group are left to the blender. Divide by n and
// by BM_FullCanvasPass for the full-canvas passes one normal layer costs.
void BM_CompositeNormal(benchmark::State& state) {
    composite_all(state, true);
}
BENCHMARK(BM_CompositeNormal)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame during a stroke: only the top group, inside a 256 x 256 changed rectangle.
void BM_CompositeDirtyRect(benchmark::State& state) {
    open(10);
    Engine& e = bench_setup::engine();
    e.drawing.doc->meta.active_layer = 5;
    e.ensure_composite();
    e.gpu.device.poll_wait();
    for (auto _ : state) {
        auto enc = e.gpu.device.create_command_encoder();
        e.composite(enc, false, {1000, 1000, 1256, 1256});
        e.gpu.queue.submit(enc.finish());
        e.gpu.device.poll_wait();
    }
    e.drawing.doc.reset();
}
BENCHMARK(BM_CompositeDirtyRect)->Unit(benchmark::kMillisecond)->UseRealTime();

// One display frame at 1920 x 1080 of a fitted 4096 x 4096 canvas with nothing to composite,
// drawn whole: the view moves by a pixel and back (a frame where nothing changed draws nothing).
void BM_DisplayFrame(benchmark::State& state) {
    open(2);
    Engine& e = bench_setup::engine();
    e.ensure_composite();
    e.display.viewport = {};
    e.set_viewport(1920, 1080);
    auto target = gpu::render_texture(e.gpu.device, "venster", 1920, 1080, gpu::TextureFormat::Rgba8Unorm, 0);
    e.render(target.view, gpu::TextureFormat::Rgba8Unorm, 1920, 1080);
    e.gpu.device.poll_wait();
    float shift = 1.0f;
    for (auto _ : state) {
        e.display.pan.x += shift;
        shift = -shift;
        e.render(target.view, gpu::TextureFormat::Rgba8Unorm, 1920, 1080);
        e.gpu.device.poll_wait();
    }
    e.drawing.doc.reset();
}
BENCHMARK(BM_DisplayFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
