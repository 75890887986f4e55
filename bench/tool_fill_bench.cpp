// A click of the Fill tool through the App's tool press, with the tool's defaults (grow 2, all
// layers sampled): the flood fill, its undo step and the recorded refill, until the GPU has
// finished; and a tap on a child's line drawing up to the frame that shows it, at 1024² to
// 8192², against ImageMagick filling the same picture from the same seed in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine_setup.h"
#include "line_drawing.h"
#include "main.h"
#include "run_tool.h"

namespace {

namespace fs = std::filesystem;

fs::path fresh_root(const std::string& name) {
    const fs::path root = fs::temp_directory_path() / ("brimlet_bench_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    return root;
}

std::unique_ptr<main_::App> make_app(const fs::path& root, uint32_t side) {
    auto app = std::make_unique<main_::App>(root);
    app->shell.window.emplace();
    app->shell.window->surface_width = 1400;
    app->shell.window->surface_height = 900;
    if (!app->start_engine(bench_setup::context(), side, side)) std::abort();
    app->tool.screens.language_dialog_shown = true; // no dialog over the canvas
    app->redraw();
    return app;
}

// Taps of the Fill tool at one point, each in the other colour, each until the GPU has finished
// it (with `frame`, the frame that shows it too).
void taps(benchmark::State& state, main_::App& app, Vec2 at, bool frame) {
    bool red = true;
    for (auto _ : state) {
        app.tool.colour = red ? Rgb{1, 0, 0} : Rgb{0, 0, 1};
        red = !red;
        if (!app.tool_press(at.x, at.y, main_::MOUSE, 1.0f) || !app.tool.canvas.last_fill.present) {
            state.SkipWithError("the tap did not fill");
            break;
        }
        if (frame) app.redraw();
        app.engine->gpu.device.poll_wait();
    }
}

void BM_FillToolClick4096(benchmark::State& state) {
    const fs::path root = fresh_root("tool_fill");
    {
        auto app = make_app(root, 4096);
        // Half of the page is cut off by a line, so the fill stops at it.
        Engine& e = *app->engine;
        e.select_shape_canvas(::SelectShape::Rectangle, std::vector<Vec2>{{2040, 0}, {2056, 4096}},
                              engine::SelectCombine::Replace);
        (void)e.fill_selection({0.1f, 0.1f, 0.1f}, 1.0f);
        e.deselect();
        e.gpu.device.poll_wait();
        (void)app->execute(main_::Action::Tool{tools::ToolAction::SetTool{tools::Tool::Fill}});
        const Vec2 at = e.canvas_to_screen(Vec2{1000, 2000});
        taps(state, *app, at, false);
    }
    fs::remove_all(root);
}
BENCHMARK(BM_FillToolClick4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// Bytes of memory the machine can still give without swapping.
uint64_t memory_available() {
    std::ifstream in("/proc/meminfo");
    std::string key, unit;
    uint64_t kib = 0;
    while (in >> key >> kib >> unit)
        if (key == "MemAvailable:") return kib * 1024;
    return 0;
}

// ImageMagick filling the picture the tap fills (the composite: the line drawing on white), with
// the tool's tolerance, read and written raw: the median of three runs, in seconds.
double imagemagick_tap(const fs::path& root, const bench_lines::Drawing& page) {
    const fs::path in = root / "page.rgba";
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(page.px.data()), static_cast<std::streamsize>(page.px.size()));
    const auto [x, y] = bench_lines::cheek(page.side);
    const bench_tool::RoomyImageMagick roomy(root);
    const double seconds = bench_tool::median_run_seconds(
        bench_lines::imagemagick_fill(in.string(), (root / "filled.rgba").string(), page.side, x, y, 0.12f, true), 3);
    fs::remove(in);
    fs::remove(root / "filled.rgba");
    return seconds;
}

// A drawing of three layers as a child colours a page: the line drawing at the bottom, the
// colours layer above it (active, where the paint goes) and an empty one on top; or, with
// `page`, the colouring page as the program opens one (its lines on a locked reference layer
// over the colours). Each tap fills the cheek in the other colour, so every tap fills the same
// area.
void fill_tool_tap(benchmark::State& state, uint32_t side, bool page_layers = false) {
    // The engine holds about ten canvases of four bytes a pixel at this size.
    if (memory_available() < uint64_t{side} * side * 4 * 12) {
        state.SkipWithError("not enough free memory on this machine for this size");
        return;
    }
    const fs::path root = fresh_root("tool_fill_tap");
    {
        const auto page = bench_lines::face(side);
        const double yardstick = imagemagick_tap(root, page);
        if (yardstick <= 0) {
            state.SkipWithError("convert failed");
            fs::remove_all(root);
            return;
        }
        auto app = make_app(root, side);
        Engine& e = *app->engine;
        if (page_layers) {
            if (!app->open_coloring_page(side, side, page.px, false)) std::abort();
        } else {
            const uint32_t lines = e.drawing.doc->meta.layers[0].id;
            e.put_layer_pixels(lines, 0, 0, static_cast<int32_t>(side), static_cast<int32_t>(side), page.px);
            const auto colours = e.add_layer();
            (void)e.add_layer();
            if (!colours) std::abort();
            e.set_active_layer(*colours);
        }
        (void)app->execute(main_::Action::Tool{tools::ToolAction::SetTool{tools::Tool::Fill}});
        // The frames the program draws by itself after a change (the composite follows the view's
        // first picture a band a frame) come before a child's tap, as they do in the window.
        for (int frame = 0; frame < 1000 && (frame == 0 || e.redraw); ++frame)
            app->redraw();
        e.gpu.device.poll_wait();
        const auto [x, y] = bench_lines::cheek(side);
        const Vec2 at = e.canvas_to_screen(Vec2{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
        const auto start = std::chrono::steady_clock::now();
        taps(state, *app, at, true);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["vs_imagemagick"] = yardstick * static_cast<double>(state.iterations()) / seconds;
        state.counters["imagemagick_ms"] = yardstick * 1e3;
    }
    fs::remove_all(root);
}

void BM_FillToolTap4096(benchmark::State& state) { fill_tool_tap(state, 4096); }
BENCHMARK(BM_FillToolTap4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_FillToolTapColouringPage4096(benchmark::State& state) {
    fill_tool_tap(state, 4096, true);
}
BENCHMARK(BM_FillToolTapColouringPage4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The series around it.
void BM_FillToolTap(benchmark::State& state) { fill_tool_tap(state, static_cast<uint32_t>(state.range(0))); }
BENCHMARK(BM_FillToolTap)->RangeMultiplier(2)->Range(1024, 8192)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
