// What a time-lapse frame costs the event loop on a 4096 x 4096 drawing: the thumbnail of at
// most 1280 pixels read back from the GPU and handed to the recorder's thread, which makes it
// straight, hashes, encodes and writes it meanwhile. The last benchmark is that thread's part,
// for comparison.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine_setup.h"
#include "export.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch(const char* name) {
    const fs::path p = fs::temp_directory_path() / name;
    fs::remove_all(p);
    return p;
}

// The event loop's share: the thumbnail handed to the GPU in one idle pass, its bytes taken
// on a later pass once the GPU is done and handed to the writer. The wait in between is not
// the event loop's: it goes on serving events meanwhile.
void BM_TimelapseFrame_EventLoop4096(benchmark::State& state) {
    Engine& e = bench_setup::engine();
    bench_setup::painted_drawing(e, 4096, 3, std::nullopt);
    e.ensure_composite();
    const fs::path folder = scratch("brimlet-timelapse-bench");
    {
        export_::TimelapseWriter writer;
        using Clock = std::chrono::steady_clock;
        const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
        // Each call is the event loop's; only the sleeps between the polls are not.
        double start_s = 0, poll_s = 0, take_s = 0, wait_s = 0;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            auto pending = e.start_thumbnail_all_frames(export_::TIMELAPSE_LONGEST);
            if (!pending) state.SkipWithError("no thumbnail");
            const auto t1 = Clock::now();
            Clock::duration polls{};
            for (;;) {
                const auto p0 = Clock::now();
                const bool ready = e.thumbnail_ready(*pending);
                polls += Clock::now() - p0;
                if (ready) break;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            const auto t2 = Clock::now();
            auto thumb = e.take_thumbnail(*pending, writer.spare_pixels());
            if (!thumb) state.SkipWithError("no pixels");
            writer.submit(folder, RgbaImage{thumb->width, thumb->height, std::move(thumb->pixels)});
            const auto t3 = Clock::now();
            start_s += seconds(t1 - t0);
            poll_s += seconds(polls);
            wait_s += seconds(t2 - t1 - polls);
            take_s += seconds(t3 - t2);
            state.SetIterationTime(seconds((t1 - t0) + polls + (t3 - t2)));
        }
        const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
        state.counters["start_ms"] = start_s / n * 1e3;
        state.counters["polls_ms"] = poll_s / n * 1e3;
        state.counters["take_ms"] = take_s / n * 1e3;
        state.counters["gpu_wait_ms"] = wait_s / n * 1e3;
        writer.wait_idle();
    }
    fs::remove_all(folder);
    e.close_document();
}
BENCHMARK(BM_TimelapseFrame_EventLoop4096)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same frame taken at once, waiting for the GPU: what the event loop would pay without
// the later pass.
void BM_TimelapseFrame_Waiting4096(benchmark::State& state) {
    Engine& e = bench_setup::engine();
    bench_setup::painted_drawing(e, 4096, 3, std::nullopt);
    e.ensure_composite();
    for (auto _ : state) {
        auto thumb = e.thumbnail_all_frames(export_::TIMELAPSE_LONGEST);
        if (!thumb) state.SkipWithError("no thumbnail");
        benchmark::DoNotOptimize(thumb->pixels.data());
    }
    e.close_document();
}
BENCHMARK(BM_TimelapseFrame_Waiting4096)->Unit(benchmark::kMillisecond)->UseRealTime();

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
