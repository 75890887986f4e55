// A click of the Fill tool on a 4096 x 4096 drawing, through the App's tool press: the flood
// fill, its undo step and the recorded refill, until the GPU has finished.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "engine_setup.h"
#include "main.h"

namespace {

namespace fs = std::filesystem;

void BM_FillToolClick4096(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("brimlet_bench_tool_fill_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    {
        auto app = std::make_unique<main_::App>(root);
        app->shell.window.emplace();
        app->shell.window->surface_width = 1400;
        app->shell.window->surface_height = 900;
        if (!app->start_engine(bench_setup::context(), 4096, 4096)) std::abort();
        app->tool.screens.language_dialog_shown = true; // no dialog over the canvas
        app->redraw();
        // Half of the page is cut off by a line, so the fill stops at it.
        Engine& e = *app->engine;
        e.select_shape_canvas(::SelectShape::Rectangle, std::vector<Vec2>{{2040, 0}, {2056, 4096}},
                              engine::SelectCombine::Replace);
        (void)e.fill_selection({0.1f, 0.1f, 0.1f}, 1.0f);
        e.deselect();
        e.gpu.device.poll_wait();
        (void)app->execute(main_::Action::Tool{tools::ToolAction::SetTool{tools::Tool::Fill}});
        const Vec2 at = e.canvas_to_screen(Vec2{1000, 2000});
        bool red = true;
        for (auto _ : state) {
            app->tool.colour = red ? Rgb{1, 0, 0} : Rgb{0, 0, 1};
            red = !red;
            if (!app->tool_press(at.x, at.y, main_::MOUSE, 1.0f) || !app->tool.canvas.last_fill.present) {
                state.SkipWithError("the click did not fill");
                break;
            }
            e.gpu.device.poll_wait();
        }
    }
    fs::remove_all(root);
}
BENCHMARK(BM_FillToolClick4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
