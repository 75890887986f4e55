// The colour ring of the colour tab at its largest size (300 points): making its hue mesh,
// which happens once per size, the cached look-up every later frame uses, and a whole frame of
// the tab's ring (hue strip and saturation/value square) into a draw list.
#include <benchmark/benchmark.h>

#include "colorpanel.h"
#include "kit.h"

namespace {

constexpr float LARGEST = 300.0f;

void ring_mesh_made(benchmark::State& state) {
    for (auto _ : state) {
        auto mesh = colorpanel::make_ring_mesh(LARGEST);
        benchmark::DoNotOptimize(mesh);
    }
}
BENCHMARK(ring_mesh_made)->Unit(benchmark::kMicrosecond);

void ring_mesh_cached(benchmark::State& state) {
    for (auto _ : state) {
        const auto& mesh = colorpanel::ring_mesh(LARGEST);
        benchmark::DoNotOptimize(&mesh);
    }
}
BENCHMARK(ring_mesh_cached)->Unit(benchmark::kNanosecond);

// The ring's part of one frame of the colour tab, the tab laid out in a 340-point sheet.
void ring_frame(benchmark::State& state) {
    ui::GuiContext ctx = ui::create_context();
    ImGui::SetCurrentContext(ctx.imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 900);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    colorpanel::Hsv hsv{200, 0.6f, 0.7f};
    for (auto _ : state) {
        ImGui::NewFrame();
        ImGui::SetNextWindowSize(ImVec2(340, 400));
        ImGui::Begin("ring", nullptr, ImGuiWindowFlags_NoDecoration);
        colorpanel::draw_ring(hsv, 340);
        ImGui::End();
        ImGui::EndFrame();
        hsv.h = hsv.h >= 359 ? 0 : hsv.h + 1;
    }
    ui::destroy_context(ctx);
}
BENCHMARK(ring_frame)->Unit(benchmark::kMicrosecond);

} // namespace
