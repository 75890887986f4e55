// From a pointer event to the dab on the screen: the window-event handler feeds the stroke one
// motion event, then the next frame renders it, on a 4096 x 4096 drawing with a size-40 brush.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "engine_setup.h"
#include "main.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void BM_MotionEventToDab4096(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("brimlet_bench_input_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    {
        auto app = std::make_unique<main_::App>(root);
        app->shell.window.emplace();
        app->shell.window->surface_width = 1400;
        app->shell.window->surface_height = 900;
        if (!app->start_engine(bench_setup::context(), 4096, 4096)) std::abort();
        app->tool.brush.size = 40.0f;
        app->tool.screens.language_dialog_shown = true; // no dialog over the canvas
        app->redraw();                          // the canvas view gets its size
        app->engine->gpu.device.poll_wait();

        float x = 100.0f, y = 200.0f;
        app->begin_stroke(x, y, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
        if (!app->stroke.pending || !app->engine->drawing.stroke) {
            state.SkipWithError("no stroke opened");
            return;
        }
        std::vector<double> ms, event_ms;
        int step = 0;
        for (auto _ : state) {
            // A zig-zag across the view, three pixels per event as a quick hand gives.
            x += 3.0f;
            y += (step++ / 100) % 2 == 0 ? 1.0f : -1.0f;
            if (x > 1200.0f) x = 100.0f;
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.x = static_cast<Sint32>(x);
            e.motion.y = static_cast<Sint32>(y);
            const auto t0 = Clock::now();
            app->mouse_event(e);
            app->engine->gpu.device.poll_wait();
            event_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            app->redraw();
            app->engine->gpu.device.poll_wait();
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        app->finish_stroke(true);
        std::sort(ms.begin(), ms.end());
        std::sort(event_ms.begin(), event_ms.end());
        if (!ms.empty()) {
            state.counters["event_median_ms"] = event_ms[event_ms.size() / 2];
            state.counters["median_ms"] = ms[ms.size() / 2];
            state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        }
    }
    fs::remove_all(root);
}
BENCHMARK(BM_MotionEventToDab4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

} // namespace
