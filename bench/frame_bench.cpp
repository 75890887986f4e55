// The window's frame cycle without a window: GUI pass, canvas view and engine rendering, on
// an empty drawing and on a big one; the autosave of a big drawing with one changed tile;
// the start of the program up to its first frame; and a layer made active by its row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "engine_setup.h"
#include "layers.h"
#include "main.h"
#include "sheets.h"
#include "store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path fresh_root(const char* name) {
    fs::path root =
        fs::temp_directory_path() / (std::string("brimlet_bench_") + name + "_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    return root;
}

// An App with a stand-in window of 1400 x 900 pixels on the benchmarks' GPU context.
std::unique_ptr<main_::App> make_app(const fs::path& root, std::uint32_t side) {
    auto app = std::make_unique<main_::App>(root);
    app->shell.window.emplace();
    app->shell.window->surface_width = 1400;
    app->shell.window->surface_height = 900;
    if (!app->start_engine(bench_setup::context(), side, side)) std::abort();
    return app;
}

// Fills the drawing to ten painted layers.
void paint_layers(main_::App& app, std::uint32_t side) {
    Engine& e = *app.engine;
    while (e.drawing.doc->layers.size() < 10)
        e.add_layer();
    for (std::size_t i = 0; i < e.drawing.doc->layers.size(); ++i) {
        const auto px = bench_setup::painting(side, static_cast<std::uint32_t>(i + 1));
        e.put_layer_pixels(e.drawing.doc->meta.layers[i].id, 0, 0, static_cast<int32_t>(side),
                           static_cast<int32_t>(side), px);
    }
}

void report(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

// The value p per cent of the way up the sorted values (0 the smallest, 100 the largest).
double percentile(std::vector<double>& v, std::size_t p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, v.size() * p / 100)];
}

// A frame that redraws the whole canvas view, as one after a view change does: the view moves
// by a pixel and back (a frame with nothing changed draws nothing).
void frame_cycle(benchmark::State& state, std::uint32_t side, bool big) {
    const fs::path root = fresh_root(big ? "frame_big" : "frame_empty");
    auto app = make_app(root, side);
    if (big) paint_layers(*app, side);
    app->redraw(); // the canvas view texture gets its size
    std::vector<double> ms;
    float shift = 1.0f;
    for (auto _ : state) {
        app->engine->display.pan.x += shift;
        shift = -shift;
        app->engine->redraw = true;
        const auto t0 = Clock::now();
        app->redraw();
        app->engine->gpu.device.poll_wait();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    report(state, ms);
    app.reset();
    fs::remove_all(root);
}

void BM_FrameEmptyDrawing(benchmark::State& state) {
    frame_cycle(state, 2048, false);
}
BENCHMARK(BM_FrameEmptyDrawing)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_Frame4096x10Layers(benchmark::State& state) {
    frame_cycle(state, 4096, true);
}
BENCHMARK(BM_Frame4096x10Layers)->Unit(benchmark::kMillisecond)->Iterations(30);

// From a change of a layer as the layer panel makes it (the eye's queued action, the opacity
// slider's and the blend menu's property change) to the first frame that shows it, on a 4096 x
// 10 drawing, and on to the frame that shows it at full resolution. The yardstick, in the same
// run and round robin with it, is the same change with the whole canvas composited at once
// before that first frame. The layer changed is the third of ten, under the active one. The
// layers are painted before the timing, as an opened drawing is: the frames in between make
// the layers' previews, as the frames after an opening do. The view is at the fit zoom (0) or
// zoomed in about its centre to the zoom given in hundredths: how much of the canvas the first
// picture covers, and how finely, follows from it.
enum class LayerChange { Eye, Opacity, Blend };

void layer_change_first_frame(benchmark::State& state, LayerChange kind, std::int64_t zoom_pct) {
    const fs::path root = fresh_root("layer_change");
    auto app = make_app(root, 4096);
    paint_layers(*app, 4096);
    Engine& e = *app->engine;
    app->redraw(); // the view gets its size and the fit zoom
    if (zoom_pct > 0) {
        const float z = static_cast<float>(zoom_pct) / 100.0f;
        e.view_pinch(700.0f, 450.0f, 0.0f, 0.0f, z / e.display.zoom, 0.0f);
    }
    const std::uint64_t interim_from = e.display.interim_from_pixels;
    const auto settle = [&] {
        for (int i = 0; i < 400 && (e.redraw || e.drawing.doc->interim); ++i)
            app->redraw();
        e.gpu.device.poll_wait();
    };
    app->redraw();
    settle();
    const std::uint32_t id = e.drawing.doc->meta.layers[2].id;
    bool flip = false;
    const auto change = [&] {
        flip = !flip;
        switch (kind) {
        case LayerChange::Eye:
            app->queue_action(main_::Action::Layer{layers::LayerOp::SetVisible{id, !flip}});
            break;
        case LayerChange::Opacity:
            e.set_layer_props(id, std::nullopt, std::nullopt, flip ? 0.35f : 1.0f, std::nullopt, std::nullopt, false);
            break;
        case LayerChange::Blend:
            e.set_layer_props(id, std::nullopt, std::nullopt, std::nullopt,
                              flip ? BlendMode::Multiply : BlendMode::Normal, std::nullopt, true);
            break;
        }
    };
    // The time to the first frame that shows the change, and to the one that shows it in full.
    bool interim_shown = true;
    int from_previews = 0;
    std::uint32_t step = 0;
    const auto measure = [&](std::vector<double>& first, std::vector<double>* full) {
        const auto t0 = Clock::now();
        change();
        app->redraw();
        e.gpu.device.poll_wait();
        first.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (full && !e.drawing.doc->interim) interim_shown = false;
        if (full && e.drawing.doc->interim && e.drawing.doc->interim->shift > 0) ++from_previews;
        if (full && e.drawing.doc->interim) step = e.drawing.doc->interim->step;
        settle();
        if (full) full->push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    };
    std::vector<double> first, full, whole;
    // The shaders and the interim picture's texture are made before timing.
    std::vector<double> warm;
    measure(warm, nullptr);
    measure(warm, nullptr);
    for (auto _ : state) {
        e.display.interim_from_pixels = interim_from;
        measure(first, &full);
        e.display.interim_from_pixels = UINT64_MAX;
        measure(whole, nullptr);
    }
    e.display.interim_from_pixels = interim_from;
    // A first frame that composited the whole canvas would be the yardstick timed twice.
    if (!interim_shown) state.SkipWithError("de eerste beeldjes tonen geen tussenbeeld");
    state.counters["p50_ms"] = percentile(first, 50);
    state.counters["p99_ms"] = percentile(first, 99);
    state.counters["min_ms"] = percentile(first, 0);
    state.counters["full_p50_ms"] = percentile(full, 50);
    state.counters["whole_p50_ms"] = percentile(whole, 50);
    state.counters["whole_p99_ms"] = percentile(whole, 99);
    state.counters["whole_min_ms"] = percentile(whole, 0);
    state.counters["x_whole"] = percentile(whole, 50) / std::max(percentile(first, 50), 1e-9);
    // The share of first frames that read the layers' previews rather than the layers.
    state.counters["from_previews"] = static_cast<double>(from_previews) / std::max<std::size_t>(first.size(), 1);
    state.counters["zoom"] = e.display.zoom;
    state.counters["step"] = step;
    app.reset();
    fs::remove_all(root);
}

void BM_LayerChangeFirstFrame4096x10(benchmark::State& state) {
    layer_change_first_frame(state, static_cast<LayerChange>(state.range(0)), state.range(1));
}
BENCHMARK(BM_LayerChangeFirstFrame4096x10)
    ->ArgNames({"eye_opacity_blend", "zoom_pct"})
    ->ArgsProduct({{0, 1, 2}, {0, 62, 41, 29}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// A click on a layer's row, which makes that layer the active one and changes no pixel of the
// canvas: from the panel taking the click to the frame that shows it, with the layer sheet open,
// on a 4096 x 10 drawing; and the time until the program draws no more frames of its own. With
// `after_eye_ms`, the click comes that long after a click on another layer's eye, with the
// frames of a 60 Hz screen in between, as in the window. The yardstick, in the same run and
// round robin with it, is a frame of the same program in which nothing changed.
void BM_LayerRowSelect4096x10(benchmark::State& state) {
    const fs::path root = fresh_root("row_select");
    auto app = make_app(root, 4096);
    paint_layers(*app, 4096);
    app->tool.screens.language_dialog_shown = true;
    app->tool.screens.language_dialog_open = false;
    app->tool.screens.language_choice_open = false;
    app->tool.sheet.open = ui::SHEET_LAYERS;
    Engine& e = *app->engine;
    const auto settle = [&] {
        for (int i = 0; i < 1000 && (e.redraw || e.drawing.doc->interim); ++i)
            app->redraw();
        e.gpu.device.poll_wait();
    };
    const auto frame_ms = [&](auto&& before) {
        const auto t0 = Clock::now();
        before();
        app->redraw();
        e.gpu.device.poll_wait();
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    // The thumbnails and the shaders come before the timing.
    for (int i = 0; i < 40; ++i)
        app->redraw();
    settle();
    const auto wait = std::chrono::milliseconds(state.range(0));
    const std::uint32_t eye = e.drawing.doc->meta.layers[2].id;
    bool shown = true;
    std::size_t row = 5;
    std::vector<double> select, quiet, idle;
    // How often the select's frame, and the frames after it, composited "flat".
    double first_flat = 0, all_flat = 0;
    for (auto _ : state) {
        if (wait.count() > 0) {
            shown = !shown;
            app->queue_action(main_::Action::Layer{layers::LayerOp::SetVisible{eye, shown}});
            const auto until = Clock::now() + wait;
            for (auto next = Clock::now(); next < until; next += std::chrono::microseconds(16667)) {
                std::this_thread::sleep_until(next);
                app->redraw();
            }
            e.gpu.device.poll_wait();
        }
        row = row == 5 ? 7 : 5;
        const std::uint32_t id = e.drawing.doc->meta.layers[row].id;
        const auto t0 = Clock::now();
        const std::uint64_t rev = e.drawing.doc->flat_rev;
        select.push_back(frame_ms([&] { layers::make_active(*app, id); }));
        first_flat += static_cast<double>(e.drawing.doc->flat_rev - rev);
        if (e.drawing.doc->meta.active_layer != id) state.SkipWithError("de laag wordt niet actief");
        settle();
        quiet.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        all_flat += static_cast<double>(e.drawing.doc->flat_rev - rev);
        idle.push_back(frame_ms([] {}));
    }
    state.counters["p50_ms"] = percentile(select, 50);
    state.counters["p90_ms"] = percentile(select, 90);
    state.counters["max_ms"] = percentile(select, 100);
    state.counters["quiet_p50_ms"] = percentile(quiet, 50);
    state.counters["idle_frame_ms"] = percentile(idle, 50);
    state.counters["x_idle_frame"] = percentile(select, 50) / std::max(percentile(idle, 50), 1e-9);
    state.counters["flat_first"] = first_flat / static_cast<double>(std::max<std::size_t>(select.size(), 1));
    state.counters["flat_until_quiet"] =
        all_flat / static_cast<double>(std::max<std::size_t>(select.size(), 1));
    app.reset();
    fs::remove_all(root);
}
BENCHMARK(BM_LayerRowSelect4096x10)
    ->ArgName("after_eye_ms")
    ->Arg(0)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// A frame during a stroke: a few new samples, then the frame. The first frame of a first start
// opens the language dialog, which would keep the stroke from starting: it is answered first.
// The stroke runs across the canvas, not the workspace beside it, and every measured frame
// must draw new dabs of it, or the figure would be that of a frame with nothing to paint.
void BM_StrokeFrame4096x10Layers(benchmark::State& state) {
    const fs::path root = fresh_root("stroke_big");
    auto app = make_app(root, 4096);
    paint_layers(*app, 4096);
    app->redraw();
    app->tool.screens.language_dialog_open = false;
    app->tool.screens.language_choice_open = false;
    app->redraw();
    Engine& e = *app->engine;
    // A short stroke first, as a painter's first one: the shaders a stroke needs are built on
    // first use, once per run, and the cursor ring shows from then on.
    const Vec2 warm = e.canvas_to_screen(Vec2{600.0f, 800.0f});
    app->begin_stroke(warm.x, warm.y, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    for (int i = 1; i <= 5; ++i) {
        app->continue_stroke(warm.x + 4.0f * static_cast<float>(i), warm.y, 1.0f, 0.0f, 0.0f);
        app->redraw();
    }
    app->finish_stroke(false);
    app->redraw();
    e.gpu.device.poll_wait();
    std::vector<double> ms;
    const Vec2 start = e.canvas_to_screen(Vec2{600.0f, 2048.0f});
    const Vec2 end = e.canvas_to_screen(Vec2{3500.0f, 2048.0f});
    const float step = (end.x - start.x) / (4.0f * static_cast<float>(state.max_iterations));
    float x = start.x;
    app->begin_stroke(x, start.y, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    if (!app->stroke.pending || !e.drawing.stroke) {
        state.SkipWithError("de streek begint niet");
        return;
    }
    int idle = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < 4; ++i)
            app->continue_stroke(x += step, start.y + static_cast<float>(i % 2), 1.0f, 0.0f, 0.0f);
        const auto& stroke = e.drawing.stroke;
        const bool dabs = stroke && !stroke->pending_dabs.empty();
        app->redraw();
        e.gpu.device.poll_wait();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        // New dabs that the frame did not draw count as a frame without paint, too.
        if (!dabs || (stroke && !stroke->pending_dabs.empty())) ++idle;
    }
    const Vec2 last = e.screen_to_canvas(Vec2{x, start.y});
    app->finish_stroke(false);
    if (idle > 0) state.SkipWithError("frames zonder verf");
    if (last.x <= 600.0f || last.x > 4096.0f) state.SkipWithError("de streek loopt niet over het canvas");
    report(state, ms);
    app.reset();
    fs::remove_all(root);
}
BENCHMARK(BM_StrokeFrame4096x10Layers)->Unit(benchmark::kMillisecond)->Iterations(60);

// What the event-loop thread spends on an autosave when one tile changed since the last: what
// the loop itself calls (the layer properties committed, the save started), not the rest of
// the save, which runs on in the background and is settled outside the timing.
void BM_AutosaveOneDirtyTile4096x10Layers(benchmark::State& state) {
    const fs::path root = fresh_root("autosave");
    auto app = make_app(root, 4096);
    paint_layers(*app, 4096);
    if (!app->save_document()) std::abort();
    std::vector<std::uint8_t> dab(32 * 32 * 4, 200);
    std::vector<double> ms;
    int n = 0, in_background = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!io::settle_save(*app->engine)) std::abort();
        const std::uint32_t layer =
            app->engine->drawing.doc->meta.layers[static_cast<std::size_t>(n++ % 10)].id;
        app->engine->put_layer_pixels(layer, 1000, 1000, 32, 32, dab);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        app->engine->commit_layer_props();
        if (!io::start_save(*app->engine)) std::abort();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        state.PauseTiming();
        if (io::save_running(*app->engine)) ++in_background;
        state.ResumeTiming();
    }
    if (!io::settle_save(*app->engine)) std::abort();
    state.counters["in_background"] = static_cast<double>(in_background) / std::max(n, 1);
    report(state, ms);
    app.reset();
    fs::remove_all(root);
}
BENCHMARK(BM_AutosaveOneDirtyTile4096x10Layers)->Unit(benchmark::kMillisecond)->Iterations(20);

// The part of that save which the thumbnail takes: the whole stack composited and reduced.
void BM_SaveThumbnail4096x10Layers(benchmark::State& state) {
    const fs::path root = fresh_root("thumb");
    auto app = make_app(root, 4096);
    paint_layers(*app, 4096);
    std::vector<std::uint8_t> dab(32 * 32 * 4, 200);
    for (auto _ : state) {
        state.PauseTiming();
        app->engine->put_layer_pixels(app->engine->drawing.doc->meta.layers[0].id, 1000, 1000, 32, 32, dab);
        state.ResumeTiming();
        benchmark::DoNotOptimize(app->engine->thumbnail_all_frames(512));
    }
    app.reset();
    fs::remove_all(root);
}
BENCHMARK(BM_SaveThumbnail4096x10Layers)->Unit(benchmark::kMillisecond)->Iterations(10);

// The App with its fonts, the engine with its first drawing and the first frame, as the
// program does them after its window exists (the GPU context is already made).
void BM_StartToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        const fs::path root = fresh_root("start");
        auto app = make_app(root, 2560);
        app->redraw();
        app->engine->gpu.device.poll_wait();
        state.PauseTiming();
        app.reset();
        fs::remove_all(root);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
