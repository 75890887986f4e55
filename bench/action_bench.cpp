// The action games and the window cleaner: one physics step of the road and the rescue, one
// scene step of the cleaner, and one frame of play of each game on a 1600 × 1000 game drawing
// in a 1600 × 1000 window, on llvmpipe here. The goal for a whole frame is 4 ms.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <unistd.h>

#include "action_games.h"
#include "demo.h"
#include "engine_setup.h"
#include "games.h"
#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "kit.h"
#include "main.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void BM_RoadStep(benchmark::State& state) {
    const std::vector<std::vector<float>> lines{bench_games::long_road(1600, 1000)};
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
    const action::RescueWorld start =
        *action::build_rescue_world(action::rescue_levels()[0], bench_games::rescue_roof(), 1600, 1000);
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

// A game frame as the window makes it: the interface pass (the game's update and physics
// steps, its figures over the canvas, bars and dialogs, tessellated), the canvas view rendered
// on the GPU when the window would render it, and the interface drawn into a stand-in window
// of 1600 × 1000 pixels, all waited for. Argument 0 draws the whole interface every frame, as
// the window did before it kept its picture; 1 draws it through a kept picture of its own,
// copied whole into the window, as a window whose swap flips buffers does; 2 keeps the picture
// in the window itself, as the window of a software rasterizer on X11 does. What reaches the
// screen after that (the swap, or the copy of the rectangles drawn) needs a real window: the
// window benchmark measures it.
struct Frame {
    fs::path root;
    std::unique_ptr<main_::App> app;
    std::unique_ptr<demo::OffscreenFrames> frames;
    gpu::TextureRecord window;
    GLuint window_fbo = 0;
    std::optional<main_::KeptInterface> kept;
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
        window = gpu::render_texture(bench_setup::context().device, "venster", 1600, 1000,
                                     gpu::TextureFormat::Rgba8Unorm, 0);
        glCreateFramebuffers(1, &window_fbo);
        glNamedFramebufferTexture(window_fbo, GL_COLOR_ATTACHMENT0, window.texture.gl_name(), 0);
        games::start_game(*app, game);
        if (!app->open_doc() || app->open_doc()->meta.width != 1600) std::abort();
        // The first frames lay the window out and give the canvas view its size.
        for (int i = 0; i < 3; ++i) step(1);
    }
    ~Frame() {
        {
            ui::CurrentGui current(app->shell.gui.imgui);
            kept.reset();
        }
        if (window_fbo) glDeleteFramebuffers(1, &window_fbo);
        frames.reset();
        app.reset();
        fs::remove_all(root);
    }
    // One frame; whether it rendered the canvas view, and what the kept picture drew.
    struct Step {
        bool canvas = false;
        std::int64_t pixels = 0;
        double ui_ms = 0.0, draw_ms = 0.0; // the interface pass; the calls that draw
    };
    Step step(int keep) {
        time += 1.0 / 60.0;
        const auto t0 = Clock::now();
        const bool resized = frames->run_ui(time, 1.0f / 60.0f, {});
        Step out;
        out.ui_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const auto t1 = Clock::now();
        out.canvas = resized || main_::canvas_view_due(*app->engine);
        if (out.canvas) frames->render_canvas();
        const main_::WindowState& ws = *app->shell.window;
        ui::CurrentGui current(app->shell.gui.imgui);
        const ImVec4 background(0.08f, 0.08f, 0.09f, 1.0f);
        if (keep != 0) {
            main_::CanvasShown shown{
                reinterpret_cast<ImTextureID>(static_cast<intptr_t>(ws.canvas_view.texture.gl_name())), {}};
            if (out.canvas)
                shown.redrawn = main_::canvas_redrawn_on_frame(*app->engine, app->shell.canvas_origin_x,
                                                               app->shell.canvas_origin_y);
            if (!kept) kept.emplace();
            out.pixels = keep == 1
                             ? kept->present(*ImGui::GetDrawData(), window_fbo, 1600, 1000, background, shown).pixels
                             : kept->draw(*ImGui::GetDrawData(), window_fbo, 1600, 1000, background, shown).pixels;
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, window_fbo);
            glDisable(GL_SCISSOR_TEST);
            glViewport(0, 0, 1600, 1000);
            glClearColor(background.x, background.y, background.z, background.w);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            out.pixels = 1600 * 1000;
        }
        out.draw_ms = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
        glFinish();
        return out;
    }
    // Frames after `update`, each timed whole, with how many rendered the canvas view, the
    // median of the pixels drawn, and the medians of the interface pass and of the drawing calls
    // (the rest of a frame is the wait for the GPU).
    void run(benchmark::State& state, const std::function<void()>& update) {
        const int keep = static_cast<int>(state.range(0));
        std::vector<double> total_ms, ui_ms, draw_ms;
        std::vector<std::int64_t> pixels;
        int canvas_frames = 0;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            update();
            const Step s = step(keep);
            total_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            canvas_frames += s.canvas ? 1 : 0;
            pixels.push_back(s.pixels);
            ui_ms.push_back(s.ui_ms);
            draw_ms.push_back(s.draw_ms);
        }
        std::sort(ui_ms.begin(), ui_ms.end());
        std::sort(draw_ms.begin(), draw_ms.end());
        state.counters["ui_pass_ms"] = ui_ms[ui_ms.size() / 2];
        state.counters["draw_calls_ms"] = draw_ms[draw_ms.size() / 2];
        std::sort(total_ms.begin(), total_ms.end());
        std::sort(pixels.begin(), pixels.end());
        state.counters["median_ms"] = total_ms[total_ms.size() / 2];
        state.counters["p90_ms"] = total_ms[total_ms.size() * 9 / 10];
        state.counters["canvas_frames"] = canvas_frames;
        state.counters["drawn_px"] = static_cast<double>(pixels[pixels.size() / 2]);
    }
};

void play(benchmark::State& state, const bench_games::Play& game) {
    Frame f(game.game);
    game.setup(*f.app);
    f.run(state, [&] { game.frame(*f.app); });
    game.end(*f.app);
}

void BM_FrameRoad(benchmark::State& state) { play(state, bench_games::road()); }
void BM_FrameRescue(benchmark::State& state) { play(state, bench_games::rescue()); }
void BM_FrameOneLine(benchmark::State& state) { play(state, bench_games::one_line()); }
void BM_FrameCleaner(benchmark::State& state) { play(state, bench_games::cleaner()); }
BENCHMARK(BM_FrameRoad)->Unit(benchmark::kMillisecond)->Iterations(300)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_FrameRescue)->Unit(benchmark::kMillisecond)->Iterations(300)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_FrameOneLine)->Unit(benchmark::kMillisecond)->Iterations(300)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_FrameCleaner)->Unit(benchmark::kMillisecond)->Iterations(300)->Arg(0)->Arg(1)->Arg(2);

} // namespace
