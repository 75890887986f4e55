// What a time-lapse frame costs the event loop on a 4096 x 4096 drawing: the thumbnail of at
// most 1280 pixels read back from the GPU and handed to the recorder's thread, which makes it
// straight, hashes, encodes and writes it meanwhile. The second benchmark is that thread's
// part, for comparison.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine_setup.h"
#include "export.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch(const char* name) {
    const fs::path p = fs::temp_directory_path() / name;
    fs::remove_all(p);
    return p;
}

void BM_TimelapseFrame_EventLoop4096(benchmark::State& state) {
    Engine& e = bench_setup::engine();
    bench_setup::painted_drawing(e, 4096, 3, std::nullopt);
    e.ensure_composite();
    const fs::path folder = scratch("brimlet-timelapse-bench");
    {
        export_::TimelapseWriter writer;
        for (auto _ : state) {
            auto thumb = e.thumbnail_all_frames(export_::TIMELAPSE_LONGEST);
            if (!thumb) state.SkipWithError("no thumbnail");
            writer.submit(folder, RgbaImage{thumb->width, thumb->height, std::move(thumb->pixels)});
        }
        writer.wait_idle();
    }
    fs::remove_all(folder);
    e.close_document();
}
BENCHMARK(BM_TimelapseFrame_EventLoop4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TimelapseFrame_Store1280(benchmark::State& state) {
    const std::vector<uint8_t> px = bench_setup::painting(1280, 7);
    const fs::path folder = scratch("brimlet-timelapse-store-bench");
    uint32_t n = 0;
    for (auto _ : state) {
        export_::TimelapseRecorder recorder; // empty: every frame is stored
        std::vector<uint8_t> straight = px;
        straight[0] = static_cast<uint8_t>(++n);
        io::unpremultiply_rgba(straight);
        auto stored = export_::record_timelapse_frame(recorder, folder, 1280, 1280, straight);
        if (!stored || !*stored) state.SkipWithError("not stored");
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_TimelapseFrame_Store1280)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
