// The action games and the window cleaner: one physics step of the road and the rescue, one
// scene step of the cleaner, and one frame of each game on a 1600 × 1000 game drawing in a
// 1600 × 1000 frame, timed by its parts: the interface pass, the canvas view on the GPU and the
// interface on the GPU (llvmpipe here). The goal for a whole frame is 4 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <unistd.h>

#include "demo.h"
#include "engine_setup.h"
#include "games.h"
#include "imgui.h"
#include "main.h"
#include "ui.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A road of many short segments from the start ledge to the goal ledge of "Heuvel op".
std::vector<float> long_road(float w, float h) {
    const action::RoadLevel l = action::road_levels()[1];
    std::vector<float> pts;
    const float x0 = l.start_b.x * w, y0 = l.start_b.y * h, x1 = (l.finish_a.x + 0.01f) * w, y1 = l.finish_a.y * h;
    for (int k = 0; k <= 300; ++k) {
        const float f = static_cast<float>(k) / 300.0f;
        pts.insert(pts.end(), {x0 + (x1 - x0) * f, y0 + (y1 - y0) * f + 3.0f * std::sin(static_cast<float>(k))});
    }
    return pts;
}

void BM_RoadStep(benchmark::State& state) {
    const std::vector<std::vector<float>> lines{long_road(1600, 1000)};
    action::RoadWorld w = action::build_road_world(action::road_levels()[1], lines, 1600, 1000);
    const action::RoadWorld start = w;
    for (auto _ : state) {
        if (w.won || w.lost) w = start;
        action::road_step(w);
        benchmark::DoNotOptimize(w.world.particles.data());
    }
}
BENCHMARK(BM_RoadStep)->Unit(benchmark::kMicrosecond);

void BM_RescueStep(benchmark::State& state) {
    const std::vector<float> roof{400, 700, 800, 650, 1200, 700};
    const action::RescueWorld start =
        *action::build_rescue_world(action::rescue_levels()[0], roof, 1600, 1000);
    action::RescueWorld w = start;
    // Every ball in flight.
    while (w.balls.size() < 9) action::rescue_step(w);
    const action::RescueWorld full = w;
    for (auto _ : state) {
        if (w.hit || w.elapsed >= action::RESCUE_SECONDS) w = full;
        action::rescue_step(w);
        benchmark::DoNotOptimize(w.world.particles.data());
    }
}
BENCHMARK(BM_RescueStep)->Unit(benchmark::kMicrosecond);

void BM_CleanerSceneStep(benchmark::State& state) {
    // A turn that never ends within the run, so every step walks and wipes.
    cleaner::CleanerScene s = cleaner::new_scene(cleaner::LEVELS[3], 1, std::numeric_limits<std::int64_t>::max() / 2);
    for (auto _ : state) benchmark::DoNotOptimize(cleaner::step_scene(s, 100));
}
BENCHMARK(BM_CleanerSceneStep)->Unit(benchmark::kMicrosecond);

// A game frame as the window makes it, in its parts: the interface pass (the game's update and
// physics steps, its figures over the canvas, bars and dialogs, tessellated), the canvas view
// rendered on the GPU, and the interface drawn on the GPU. Without a window the interface is
// drawn into the off-screen frame of the demo recorder, which also reads the frame back; that
// read-back, which a window does not do, is timed on its own and taken off.
struct Frame {
    fs::path root;
    std::unique_ptr<main_::App> app;
    std::unique_ptr<demo::OffscreenFrames> frames;
    double time = 0.0;

    explicit Frame(std::string_view game) {
        root = fs::temp_directory_path() / ("brimlet_bench_action_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        app = std::make_unique<main_::App>(root);
        app->shell.window.emplace();
        app->shell.window->surface_width = 1600;
        app->shell.window->surface_height = 1000;
        if (!app->start_engine(bench_setup::context(), 256, 256)) std::abort();
        // No first-start questions over the game.
        app->tool.screens.language_dialog_shown = true;
        app->tool.screens.level_prompt_shown = true;
        app->shell.window_ready = true;
        ui::install_fonts(app->shell.gui);
        auto made = demo::OffscreenFrames::create(*app, bench_setup::context(), 1600, 1000, 1.0f, "bank",
                                                  "bank-uitlezen");
        if (!made) std::abort();
        frames = std::move(*made);
        games::start_game(*app, game);
        if (!app->open_doc() || app->open_doc()->meta.width != 1600) std::abort();
        // The first frames lay the window out and give the canvas view its size.
        for (int i = 0; i < 3; ++i) step();
    }
    ~Frame() {
        frames.reset();
        app.reset();
        fs::remove_all(root);
    }
    void step() {
        time += 1.0 / 60.0;
        if (frames->run_ui(time, 1.0f / 60.0f, {})) frames->render_canvas();
        (void)frames->read_back([](const demo::FramePixels&) -> std::expected<void, std::string> { return {}; });
    }
    // Frames after `update`, each timed by its parts; the canvas is rendered in every frame,
    // although the window renders it only when the drawing or the view changed.
    void run(benchmark::State& state, const std::function<void()>& update) {
        std::vector<double> ui_ms, canvas_ms, gpu_ms, total_ms;
        const auto since = [](Clock::time_point t) {
            return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
        };
        const auto none = [](const demo::FramePixels&) -> std::expected<void, std::string> { return {}; };
        for (auto _ : state) {
            update();
            time += 1.0 / 60.0;
            const auto t0 = Clock::now();
            frames->run_ui(time, 1.0f / 60.0f, {});
            const double ui = since(t0);
            const auto t1 = Clock::now();
            frames->render_canvas();
            app->engine->gpu.device.poll_wait();
            const double canvas = since(t1);
            const auto t2 = Clock::now();
            (void)frames->read_back(none);
            const double gpu = since(t2);
            ui_ms.push_back(ui);
            canvas_ms.push_back(canvas);
            gpu_ms.push_back(gpu);
            total_ms.push_back(ui + canvas + gpu);
        }
        // The read-back alone: a frame without interface to draw.
        std::vector<double> readback_ms;
        {
            ui::CurrentGui current(app->shell.gui.imgui);
            for (int i = 0; i < 30; ++i) {
                ImGui::NewFrame();
                ImGui::EndFrame();
                const auto t = Clock::now();
                (void)frames->read_back(none);
                readback_ms.push_back(since(t));
            }
        }
        const auto median = [](std::vector<double>& v) {
            if (v.empty()) return 0.0;
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        const double readback = median(readback_ms);
        state.counters["ui_pass_ms"] = median(ui_ms);
        state.counters["canvas_ms"] = median(canvas_ms);
        state.counters["ui_gpu_ms"] = std::max(median(gpu_ms) - readback, 0.0);
        state.counters["readback_ms"] = readback;
        state.counters["median_ms"] = std::max(median(total_ms) - readback, 0.0);
    }
};

// The frame's interface pass runs the game's own update: the benchmarks only restart a run
// that ended, as "Nog een keer" does.
void BM_FrameRoad(benchmark::State& state) {
    Frame f("teken_je_weg");
    action::level_choice(*f.app, 1);
    const std::vector<float> road = long_road(1600, 1000);
    action::on_stroke_end(*f.app, road);
    f.run(state, [&] {
        action::ActionGame& a = *f.app->games.action;
        if (!a.playing) {
            if (a.dialog.kind == action::DialogKind::End) action::end_answer(*f.app, "nog");
            a.road_world.reset();
            action::drive(*f.app);
        }
    });
}
BENCHMARK(BM_FrameRoad)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_FrameRescue(benchmark::State& state) {
    Frame f("teken_je_redding");
    action::level_choice(*f.app, 2);
    const std::vector<float> roof{400, 700, 800, 650, 1200, 700};
    f.run(state, [&] {
        action::ActionGame& a = *f.app->games.action;
        if (!a.rescue_world || (!a.playing && !a.countdown_start)) {
            action::start_rescue(*f.app, 2);
            action::on_stroke_end(*f.app, roof);
            a.countdown_start = f.app->now() - std::chrono::seconds(1);
        }
    });
}
BENCHMARK(BM_FrameRescue)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_FrameOneLine(benchmark::State& state) {
    Frame f("een_lijn");
    action::level_choice(*f.app, 0);
    f.run(state, [] {});
}
BENCHMARK(BM_FrameOneLine)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_FrameCleaner(benchmark::State& state) {
    Frame f("glazenwasser");
    std::get<cleaner::phase::Setup>(f.app->games.cleaner->phase).level = 3;
    cleaner::setup_answer(*f.app, true);
    f.app->games.cleaner->scene->duration = 1 << 30;
    f.run(state, [] {});
}
BENCHMARK(BM_FrameCleaner)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace
