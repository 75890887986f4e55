// One frame of each action game and of the window cleaner in a real window of 1600 × 1000
// pixels on the X display that DISPLAY names (Xvfb will do; without one the benchmarks are
// skipped): the program's own frame, from the window's events to the picture in the window,
// all waited for. Argument 0 takes the way of a window whose swap flips buffers (the kept
// picture of its own, copied whole into the back buffer, swapped); 1 the way this window chose
// at its start (with llvmpipe on X11: the kept picture in the back buffer, and only the
// rectangles drawn again copied into the window).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "action_games.h"
#include "games.h"
#include "main.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool video_ready() {
    static const bool ready = [] {
        if (!std::getenv("DISPLAY")) return false;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    }();
    return ready;
}

// One window for the whole run: what the toolkit keeps of a GL context (its painter's
// textures) stays with the first window's context.
struct WindowFrame {
    fs::path root;
    std::unique_ptr<main_::App> app;
    main_::EventLoop loop;
    // The games' clock goes on by one frame of a 60 Hz screen per frame, as in play on a screen
    // that shows every frame: each frame has the game's changes of a frame.
    std::shared_ptr<main_::Clock::time_point> clock =
        std::make_shared<main_::Clock::time_point>(Clock::now());

    WindowFrame() {
        root = fs::temp_directory_path() / ("brimlet_bench_window_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        app = std::make_unique<main_::App>(root);
        app->clock = [c = clock] { return *c; };
        // No first-start questions over the game.
        app->tool.screens.language_dialog_shown = true;
        app->tool.screens.level_prompt_shown = true;
        app->resumed(loop);
        if (!app->shell.window || !app->shell.window->window) return;
        SDL_SetWindowSize(app->shell.window->window, 1600, 1000);
        // The window takes its size, and the first frames lay it out.
        for (int i = 0; i < 10; ++i)
            frame();
    }
    ~WindowFrame() {
        app->close_window();
        app.reset();
        fs::remove_all(root);
    }
    bool start(const bench_games::Play& game) {
        if (!app->shell.window || !app->shell.window->window) return false;
        games::start_game(*app, game.game);
        for (int i = 0; i < 3; ++i)
            frame();
        game.setup(*app);
        const main_::WindowState& ws = *app->shell.window;
        return ws.surface_width == 1600 && ws.surface_height == 1000 && app->open_doc() &&
               app->open_doc()->meta.width == 1600;
    }
    void frame() {
        *clock += std::chrono::microseconds(16667);
        SDL_Event e;
        while (SDL_PollEvent(&e))
            app->window_event(loop, e);
        app->redraw();
        glFinish();
    }
};

void play(benchmark::State& state, const bench_games::Play& game) {
    if (!video_ready()) {
        state.SkipWithError("no X display");
        return;
    }
    static WindowFrame f;
    if (!f.start(game)) {
        state.SkipWithError("no window of 1600 x 1000 with the game's drawing");
        return;
    }
    main_::WindowState& ws = *f.app->shell.window;
    const bool chosen = ws.presents_rects;
    ws.presents_rects = state.range(0) != 0 && chosen;
    state.counters["presents_rects"] = ws.presents_rects ? 1 : 0;
    std::vector<double> total_ms;
    std::vector<std::int64_t> pixels, copies;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        game.frame(*f.app);
        f.frame();
        total_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        pixels.push_back(ws.kept ? ws.kept->stats().pixels : 0);
        copies.push_back(
            ws.kept ? static_cast<std::int64_t>(main_::window_copy_rects(ws.kept->stats().redrawn).size())
                    : 0);
    }
    ws.presents_rects = chosen;
    game.end(*f.app);
    std::sort(total_ms.begin(), total_ms.end());
    state.counters["median_ms"] = total_ms[total_ms.size() / 2];
    state.counters["p90_ms"] = total_ms[total_ms.size() * 9 / 10];
    std::sort(pixels.begin(), pixels.end());
    state.counters["drawn_px"] = static_cast<double>(pixels[pixels.size() / 2]);
    std::sort(copies.begin(), copies.end());
    state.counters["copies"] = static_cast<double>(copies[copies.size() / 2]);
}

void BM_WindowRoad(benchmark::State& state) {
    play(state, bench_games::road());
}
void BM_WindowRescue(benchmark::State& state) {
    play(state, bench_games::rescue());
}
void BM_WindowOneLine(benchmark::State& state) {
    play(state, bench_games::one_line());
}
void BM_WindowCleaner(benchmark::State& state) {
    play(state, bench_games::cleaner());
}
BENCHMARK(BM_WindowRoad)->Unit(benchmark::kMillisecond)->Iterations(300)->Arg(0)->Arg(1);
BENCHMARK(BM_WindowRescue)->Unit(benchmark::kMillisecond)->Iterations(300)->Arg(0)->Arg(1);
BENCHMARK(BM_WindowOneLine)->Unit(benchmark::kMillisecond)->Iterations(300)->Arg(0)->Arg(1);
BENCHMARK(BM_WindowCleaner)->Unit(benchmark::kMillisecond)->Iterations(300)->Arg(0)->Arg(1);

} // namespace
