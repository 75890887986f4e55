// The action games and the window cleaner: one physics step of the road and the rescue, one
// scene step of the cleaner, and one frame of each game on a 1600 × 1000 game drawing — the
// game's frame update, its figures built over the canvas and the canvas view redrawn on the GPU
// (llvmpipe here). The goal for a frame is 4 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <unistd.h>

#include "engine_setup.h"
#include "games.h"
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

struct Frame {
    fs::path root;
    std::unique_ptr<main_::App> app;
    std::shared_ptr<Clock::time_point> clock = std::make_shared<Clock::time_point>(Clock::now());
    ui::GuiContext gui = ui::create_context();

    explicit Frame(std::string_view game) {
        root = fs::temp_directory_path() / ("brimlet_bench_action_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        app = std::make_unique<main_::App>(root);
        app->clock = [c = clock] { return *c; };
        app->shell.window.emplace();
        app->shell.window->surface_width = 1600;
        app->shell.window->surface_height = 1000;
        if (!app->start_engine(bench_setup::context(), 256, 256)) std::abort();
        games::start_game(*app, game);
        if (!app->open_doc() || app->open_doc()->meta.width != 1600) std::abort();
        app->shell.canvas_min = ImVec2(0, 0);
        app->shell.canvas_max = ImVec2(1600, 1000);
        app->redraw();
        ImGui::SetCurrentContext(gui.imgui);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1600, 1000);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~Frame() {
        ImGui::SetCurrentContext(nullptr);
        ui::destroy_context(gui);
        app.reset();
        fs::remove_all(root);
    }
    // One frame: the game's update, its figures, the canvas view.
    void run(benchmark::State& state, const std::function<void()>& update) {
        std::vector<double> ms;
        for (auto _ : state) {
            *clock += std::chrono::microseconds(16667);
            const auto t0 = Clock::now();
            update();
            ImGui::NewFrame();
            ui::paint_canvas_overlays(*app, ImGui::GetForegroundDrawList());
            ImGui::Render();
            app->engine->redraw = true;
            app->redraw();
            app->engine->gpu.device.poll_wait();
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        std::sort(ms.begin(), ms.end());
        if (!ms.empty()) state.counters["median_ms"] = ms[ms.size() / 2];
    }
};

void BM_FrameRoad(benchmark::State& state) {
    Frame f("teken_je_weg");
    action::level_choice(*f.app, 1);
    const std::vector<float> road = long_road(1600, 1000);
    action::on_stroke_end(*f.app, road);
    f.run(state, [&] {
        action::ActionGame& a = *f.app->games.action;
        if (!a.playing) {
            a.road_world.reset();
            action::drive(*f.app);
        }
        action::frame_update(*f.app);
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
            a.countdown_start = *f.clock - std::chrono::seconds(1);
        }
        action::frame_update(*f.app);
    });
}
BENCHMARK(BM_FrameRescue)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_FrameOneLine(benchmark::State& state) {
    Frame f("een_lijn");
    action::level_choice(*f.app, 0);
    f.run(state, [&] { action::frame_update(*f.app); });
}
BENCHMARK(BM_FrameOneLine)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_FrameCleaner(benchmark::State& state) {
    Frame f("glazenwasser");
    std::get<cleaner::phase::Setup>(f.app->games.cleaner->phase).level = 3;
    cleaner::setup_answer(*f.app, true);
    f.app->games.cleaner->scene->duration = 1 << 30;
    f.run(state, [&] { cleaner::tick(*f.app); });
}
BENCHMARK(BM_FrameCleaner)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace
