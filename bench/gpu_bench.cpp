// Yardsticks of the GPU layer on this machine: one full-canvas copy and one full-canvas render
// pass (one texel read, one texel written) at 4096 x 4096, and a full-canvas read-back. Later engine work is
// measured against these: compositing n layers should cost close to n such passes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine_setup.h"
#include "io.h"
#include "io_internal.h"

namespace {

constexpr uint32_t SIDE = 4096;

gpu::TextureRecord canvas(const char* label, uint32_t side = SIDE) {
    using namespace gpu::TextureUsage;
    gpu::TextureDescriptor d;
    d.label = label;
    d.width = side;
    d.height = side;
    d.usage = COPY_SRC | COPY_DST | TEXTURE_BINDING | RENDER_ATTACHMENT;
    return gpu::make_texture(bench_setup::context().device, d);
}

void BM_FullCanvasCopy(benchmark::State& state) {
    auto a = canvas("a"), b = canvas("b");
    for (auto _ : state) {
        auto enc = bench_setup::context().device.create_command_encoder();
        enc.copy_texture_to_texture({a.texture, 0, {}}, {b.texture, 0, {}}, {SIDE, SIDE, 1});
        bench_setup::context().queue.submit(enc.finish());
        bench_setup::context().device.poll_wait();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SIDE * SIDE * 4);
}
BENCHMARK(BM_FullCanvasCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullCanvasPass(benchmark::State& state) {
    const char* src = R"(
layout(binding = 1) uniform sampler2D a_t;
#ifdef ENTRY_vs
void main() {
    gl_Position = full_screen_triangle(gl_VertexID);
}
#endif
#ifdef ENTRY_fs
layout(location = 0) out vec4 o;
void main() { o = texelFetch(a_t, ivec2(gl_FragCoord.xy), 0); }
#endif
)";
    const auto& dev = bench_setup::context().device;
    auto layout =
        dev.create_bind_group_layout("pass", {{1, gpu::TextureBinding{false, gpu::TextureDimension::D2}}});
    gpu::RenderPipelineDescriptor d;
    d.label = "pass";
    d.layout = {layout};
    d.module = dev.create_shader_module("pass", std::string(gpu::shader_source("common")) + src);
    d.vertex_entry = "vs";
    d.fragment_entry = "fs";
    d.targets = {{gpu::TextureFormat::Rgba8Unorm, std::nullopt}};
    auto pipe = dev.create_render_pipeline(d);
    auto a = canvas("a"), b = canvas("b");
    auto group = dev.create_bind_group("pass", layout, {{1, a.view}});
    for (auto _ : state) {
        auto enc = dev.create_command_encoder();
        {
            auto pass = enc.begin_render_pass({"pass", {{b.view, 0, 0, gpu::Color{}}}});
            pass.set_pipeline(pipe);
            pass.set_bind_group(0, group);
            pass.draw(3);
        }
        bench_setup::context().queue.submit(enc.finish());
        dev.poll_wait();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SIDE * SIDE * 4);
}
BENCHMARK(BM_FullCanvasPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading a whole canvas back to memory, as saving and exports do, against the memcpy of the
// same bytes between two buffers already in memory: "memcpys" is how many of those one
// read-back costs, "ns_per_MiB" its time per mebibyte, which stays level across the series
// when the cost grows with the bytes alone. Into a fresh vector (what `io::read_back`
// returns), into a buffer the caller keeps (`io::read_back_into`) and seen where the read-back
// buffer holds it; a series from 1024 x 1024 to 8192 x 8192.
size_t canvas_bytes(uint32_t side) {
    return size_t{side} * side * 4;
}

double memcpy_seconds(uint32_t side) {
    const size_t n = canvas_bytes(side);
    std::vector<uint8_t> a(n, 1), b(n, 2);
    double t = 1e9;
    for (int i = 0; i < 8; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), n);
        benchmark::ClobberMemory();
        t = std::min(t, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return t;
}

// One round first: the staging buffer, the driver's first mapping and the pages of a buffer
// kept by the caller are one-time costs, not those of a read-back. That round is reported on
// its own ("first_memcpys"): it is what the first save or export of a session waits for.
template <class F> void read_backs(benchmark::State& state, uint32_t side, F&& once) {
    const double yardstick = memcpy_seconds(side);
    const auto first = std::chrono::steady_clock::now();
    once();
    state.counters["first_memcpys"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count() / yardstick;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        once();
    const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(canvas_bytes(side)));
    state.counters["memcpys"] = each / yardstick;
    state.counters["ns_per_MiB"] = each * 1e9 / (static_cast<double>(canvas_bytes(side)) / (1 << 20));
}

IRect whole_of(uint32_t side) {
    return {0, 0, static_cast<int32_t>(side), static_cast<int32_t>(side)};
}

void BM_FullCanvasMemcpy(benchmark::State& state) {
    const auto side = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> a(canvas_bytes(side), 1), b(canvas_bytes(side), 2);
    read_backs(state, side, [&] {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    });
}

void BM_FullCanvasReadBack(benchmark::State& state) {
    const auto side = static_cast<uint32_t>(state.range(0));
    auto a = canvas("a", side);
    read_backs(state, side, [&] {
        auto px = io::read_back(bench_setup::context(), a.texture, whole_of(side));
        benchmark::DoNotOptimize(px);
    });
}

void BM_FullCanvasReadBackInto(benchmark::State& state) {
    const auto side = static_cast<uint32_t>(state.range(0));
    auto a = canvas("a", side);
    std::vector<uint8_t> px(canvas_bytes(side));
    read_backs(state, side, [&] {
        auto r = io::read_back_into(bench_setup::context(), a.texture, whole_of(side), px);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    });
}

// Seen where the read-back buffer holds it, as the save stores a big layer block: no copy out.
void BM_FullCanvasReadBackMapped(benchmark::State& state) {
    const auto side = static_cast<uint32_t>(state.range(0));
    auto a = canvas("a", side);
    read_backs(state, side, [&] {
        auto m = io::detail::read_back_mapped(bench_setup::context(), a.texture, whole_of(side));
        benchmark::DoNotOptimize(m);
    });
}

void canvas_sides(benchmark::internal::Benchmark* b) {
    b->ArgName("side")->Arg(1024)->Arg(2048)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_FullCanvasMemcpy)->Apply(canvas_sides);
BENCHMARK(BM_FullCanvasReadBack)->Apply(canvas_sides);
BENCHMARK(BM_FullCanvasReadBackInto)->Apply(canvas_sides);
BENCHMARK(BM_FullCanvasReadBackMapped)->Apply(canvas_sides);

// What a pass costs beyond its pixels: many small passes, as a stroke's dab batches make.
void BM_SmallPassOverhead(benchmark::State& state) {
    const auto& dev = bench_setup::context().device;
    auto layout = dev.create_bind_group_layout("none", {});
    gpu::RenderPipelineDescriptor d;
    d.label = "small";
    d.layout = {layout};
    d.module = dev.create_shader_module("small", std::string(gpu::shader_source("common")) + R"(
#ifdef ENTRY_vs
void main() {
    gl_Position = full_screen_triangle(gl_VertexID);
}
#endif
#ifdef ENTRY_fs
layout(location = 0) out vec4 o;
void main() { o = vec4(1.0); }
#endif
)");
    d.vertex_entry = "vs";
    d.fragment_entry = "fs";
    d.targets = {{gpu::TextureFormat::Rgba8Unorm, std::nullopt}};
    auto pipe = dev.create_render_pipeline(d);
    auto group = dev.create_bind_group("none", layout, {});
    auto t = gpu::render_texture(dev, "small", 16, 16, gpu::TextureFormat::Rgba8Unorm, 0);
    for (auto _ : state) {
        auto enc = dev.create_command_encoder();
        for (int i = 0; i < 100; ++i) {
            auto pass = enc.begin_render_pass({"small", {{t.view, 0, 0, std::nullopt}}});
            pass.set_pipeline(pipe);
            pass.set_bind_group(0, group);
            pass.draw(3);
        }
        bench_setup::context().queue.submit(enc.finish());
        dev.poll_wait();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100);
}
BENCHMARK(BM_SmallPassOverhead)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
