// Exports of the open drawing: the flattened PNG and the layered PSD of a 10-layer 4096 x 4096
// drawing, and the GIF frames of a 20-layer animation of 60 frames (20 frame layers, each held
// for two more), the histogram walk included, as the animation export runs them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "engine_setup.h"
#include "export.h"
#include "files.h"
#include "io.h"
#include "imagemagick_psd.h"

namespace {

// A drawing of `layers` painted layers, the background shown.
void drawing(Engine& e, uint32_t side, size_t layers, uint32_t hold) {
    bench_setup::painted_drawing(e, side, layers, std::nullopt);
    for (LayerMeta& l : e.drawing.doc->meta.layers)
        l.hold = hold;
    e.ensure_composite();
}

void BM_ExportPng_10Layers4096(benchmark::State& state) {
    Engine& e = bench_setup::engine();
    drawing(e, 4096, 10, 0);
    for (auto _ : state) {
        auto png = e.export_png();
        if (!png) state.SkipWithError(png.error().c_str());
        benchmark::DoNotOptimize(png);
    }
    e.close_document();
}
BENCHMARK(BM_ExportPng_10Layers4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportPsd_10Layers4096(benchmark::State& state) {
    Engine& e = bench_setup::engine();
    drawing(e, 4096, 10, 0);
    for (auto _ : state) {
        auto psd = e.export_psd();
        if (!psd) state.SkipWithError(psd.error().c_str());
        benchmark::DoNotOptimize(psd);
    }
    e.close_document();
}
BENCHMARK(BM_ExportPsd_10Layers4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// The layered PSD as the export menu makes it, written as it is made and placed safely (flushed,
// then its folder), at 2048² and 4096² with 10 layers, against ImageMagick writing a PSD of the
// same flattened picture and layers from raw straight RGBA in the same run (the raw files are
// written outside its timing, so its time is reading them and writing the PSD). ImageMagick
// leaves its file to the system to flush: "vs_imagemagick" times it so, "vs_imagemagick_flushed"
// with a flush of its file and folder after it, the work the menu does. Each is how many times
// faster, the median of the iterations with the least and most; "flush_ms" is ImageMagick's
// flush, the median. From the second iteration on both write over their file of the one before:
// ImageMagick truncates it as it opens it, inside its time; the menu takes its name with the new
// file and lets the old one go after it returns, which is waited for before ImageMagick runs again
// so that the two never share the disk.
void BM_ExportPsdMenu(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto side = static_cast<uint32_t>(state.range(0));
    constexpr size_t LAYERS = 10;
    Engine& e = bench_setup::engine();
    drawing(e, side, LAYERS, 0);
    bench_psd::ImageMagickPsd magick("menu", side);
    const IRect all{0, 0, static_cast<int32_t>(side), static_cast<int32_t>(side)};
    const auto raw = [&](const gpu::Texture& t) {
        auto px = io::read_back(e.gpu, t, all);
        if (!px) std::abort();
        io::unpremultiply_rgba(*px);
        magick.add(*px);
    };
    raw(e.drawing.doc->flat.texture);
    for (size_t i = 0; i < LAYERS; ++i)
        raw(e.drawing.doc->layers[i].texture.texture);

    std::vector<double> ratios, flushed_ratios, flushes;
    for (auto _ : state) {
        files::wait_for_releases();
        const std::optional<double> yardstick = magick.seconds();
        const std::optional<double> flush = yardstick ? magick.flush_seconds() : std::nullopt;
        if (!flush) {
            state.SkipWithError("convert failed");
            break;
        }
        const auto t0 = Clock::now();
        if (auto saved = export_::save_psd(e, magick.dir() / "menu.psd"); !saved) {
            state.SkipWithError(saved.error().c_str());
            break;
        }
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        ratios.push_back(*yardstick / s);
        flushed_ratios.push_back((*yardstick + *flush) / s);
        flushes.push_back(*flush);
    }
    const auto spread = [&](std::vector<double> v, const std::string& name) {
        if (v.empty()) return;
        std::sort(v.begin(), v.end());
        state.counters[name] = v[v.size() / 2];
        state.counters[name + "_min"] = v.front();
        state.counters[name + "_max"] = v.back();
    };
    spread(ratios, "vs_imagemagick");
    spread(flushed_ratios, "vs_imagemagick_flushed");
    if (!flushes.empty()) {
        std::sort(flushes.begin(), flushes.end());
        state.counters["flush_ms"] = flushes[flushes.size() / 2] * 1e3;
    }
    e.close_document();
}
BENCHMARK(BM_ExportPsdMenu)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// 20 frame layers of 1024 x 1024 held twice each: 60 frames at the export's 800 pixels.
void BM_AnimationGif_60Frames20Layers(benchmark::State& state) {
    Engine& e = bench_setup::engine();
    drawing(e, 1024, 20, 2);
    uint64_t frames = 0;
    for (auto _ : state) {
        std::vector<uint32_t> hist(gif::HISTOGRAM_SIZE);
        std::optional<std::pair<uint32_t, uint32_t>> size;
        const uint64_t counted = e.anim_color_histogram(800, false, size, gif::Histogram(hist));
        if (counted != 60 || !size) state.SkipWithError("not 60 frames");
        GifWriter writer(static_cast<uint16_t>(size->first), static_cast<uint16_t>(size->second),
                         gif::build_palette(gif::Histogram(hist)), 10);
        frames += e.anim_frames_gif(800, false, size->first, size->second, writer);
        benchmark::DoNotOptimize(std::move(writer).finish());
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    e.close_document();
}
BENCHMARK(BM_AnimationGif_60Frames20Layers)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
