// The home screen over a drawings folder of 500 drawings, each with its thumbnail: the frames
// from opening it until every thumbnail in view is shown, while the list scrolls. What counts
// is the worst frame, since a frame that waits on the disk is a visible hitch.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine_setup.h"
#include "io.h"
#include "main.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path make_root(std::size_t drawings) {
    const fs::path root = fs::temp_directory_path() / ("brimlet_bench_home_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    std::vector<std::uint8_t> px(256 * 192 * 4);
    for (std::size_t i = 0; i < drawings; ++i) {
        for (std::size_t k = 0; k < px.size(); ++k)
            px[k] = static_cast<std::uint8_t>((k * 7 + i * 13) & 255);
        const auto png = io::encode_png(256, 192, px, false);
        if (!png) std::abort();
        const fs::path folder = root / ("tekening-" + std::to_string(i) + ".dabo");
        fs::create_directories(folder);
        std::ofstream(folder / "document.json")
            << R"({"name":"Tekening )" << i << R"(","modified_ms":)" << 1'700'000'000'000ULL + i
            << R"(,"width":2048,"height":1536})";
        std::ofstream(folder / "thumb.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
    return root;
}

void BM_HomeScreen500Drawings(benchmark::State& state) {
    const fs::path root = make_root(500);
    auto app = std::make_unique<main_::App>(root);
    app->shell.window.emplace();
    app->shell.window->surface_width = 1400;
    app->shell.window->surface_height = 900;
    if (!app->start_engine(bench_setup::context(), 1024, 1024)) std::abort();
    app->tool.screens.language_dialog_shown = true;
    app->redraw();
    double worst = 0.0;
    std::vector<double> ms;
    for (auto _ : state) {
        ui::open_home(app->tool.screens);
        // Opening, then scrolling down a screen's worth of rows per frame.
        for (int frame = 0; frame < 60; ++frame) {
            const auto t0 = Clock::now();
            app->redraw();
            const double took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            ms.push_back(took);
            worst = std::max(worst, took);
            ImGui::SetCurrentContext(app->shell.gui.imgui);
            ImGui::GetIO().AddMousePosEvent(700.0f, 600.0f);
            ImGui::GetIO().AddMouseWheelEvent(0.0f, -8.0f);
        }
        state.PauseTiming();
        app->tool.screens.home.reset();
        state.ResumeTiming();
    }
    std::sort(ms.begin(), ms.end());
    state.counters["worst_frame_ms"] = worst;
    state.counters["median_frame_ms"] = ms.empty() ? 0.0 : ms[ms.size() / 2];
    app.reset();
    fs::remove_all(root);
}
BENCHMARK(BM_HomeScreen500Drawings)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
