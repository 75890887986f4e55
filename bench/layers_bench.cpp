// Opening the layer panel on a big drawing: the thumbnails come two per frame, so no frame
// may wait for many read-backs. Reports the worst and the median frame until every layer has
// its picture.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <unistd.h>

#include "engine_setup.h"
#include "layers.h"
#include "main.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Fills a document with 64 painted layers, then builds the panel in a bare ImGui frame of its own,
// without `redraw`, so the times hold the panel's work and not that of the rest of the screen.
void BM_LayerPanelOpen4096x64Layers(benchmark::State& state) {
    constexpr std::uint32_t side = 4096;
    constexpr std::size_t count = 64;
    const fs::path root = fs::temp_directory_path() / ("brimlet_bench_layers_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    auto app = std::make_unique<main_::App>(root);
    app->shell.window.emplace();
    if (!app->start_engine(bench_setup::context(), side, side)) std::abort();
    Engine& e = *app->engine;
    if (!e.new_document("Bank", side, side, std::nullopt)) std::abort();
    const auto picture = bench_setup::painting(side, 7);
    const IRect all{0, 0, static_cast<int32_t>(side), static_cast<int32_t>(side)};
    for (std::size_t i = 0; i < count; ++i) {
        // The new document is taken to have its first layer already, so only layers 1 to 63 are
        // added. The description and the texture go into two lists that must stay in step, as one
        // index serves both.
        if (i > 0) {
            LayerMeta m;
            m.id = e.drawing.doc->meta.next_layer_id++;
            m.name = "Laag " + std::to_string(m.id);
            e.drawing.doc->meta.layers.push_back(m);
            e.drawing.doc->layers.push_back(GpuLayer::new_(e.gpu, side, side));
        }
        io::upload_rect(e.gpu, e.drawing.doc->layers[i].texture.texture, all, picture);
    }
    // Waits for the uploads to finish, so that their cost does not land in the first timed frame.
    e.gpu.device.poll_wait();

    ImGui::SetCurrentContext(app->shell.gui.imgui);
    // ImGui wants a display size and a time step before `NewFrame`; they are set by hand here.
    ImGui::GetIO().DisplaySize = ImVec2(1400, 900);
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    std::vector<double> frames;
    double worst = 0.0;
    for (auto _ : state) {
        layers::clear_thumbnails(app->tool.layer_panel);
        // At two thumbnails per frame, 64 layers take 32 frames; the loop ends only once the panel
        // has stored one for each layer.
        while (app->tool.layer_panel.layer_thumbnails.size() < count) {
            const auto t0 = Clock::now();
            ImGui::NewFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(420, 900));
            ImGui::Begin("lagen", nullptr, ImGuiWindowFlags_NoDecoration);
            layers::layer_panel(*app);
            ImGui::End();
            // Closes the ImGui frame, which the next `NewFrame` requires, and makes the draw
            // lists; nothing here draws them to a surface.
            ImGui::Render();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            frames.push_back(ms);
            worst = std::max(worst, ms);
        }
    }
    std::sort(frames.begin(), frames.end());
    state.counters["worst_frame_ms"] = worst;
    state.counters["median_frame_ms"] = frames.empty() ? 0.0 : frames[frames.size() / 2];
    // `frames` gathers over all iterations, so this is the mean per opening: 64 frames in 2
    // iterations give 32.
    state.counters["frames"] = static_cast<double>(frames.size()) / static_cast<double>(state.iterations());
    layers::clear_thumbnails(app->tool.layer_panel);
    // Leaves no current context pointing into the app when it is destroyed on the next line.
    ImGui::SetCurrentContext(nullptr);
    app.reset();
    fs::remove_all(root);
}
BENCHMARK(BM_LayerPanelOpen4096x64Layers)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
