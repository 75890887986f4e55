// Flood fills on a 4096 × 4096 drawing: a blank page, and a child's line drawing with outlines
// that do not quite close.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "fill.h"
#include "line_drawing.h"
#include "run_tool.h"

namespace {

constexpr uint32_t SIDE = 4096;

const bench_lines::Drawing& line_drawing() {
    static const bench_lines::Drawing d = bench_lines::face(SIDE);
    return d;
}

void report(benchmark::State& state) {
    state.counters["Mpixel/s"] = benchmark::Counter(double(SIDE) * SIDE * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}

void BM_PlainFillBlankPage(benchmark::State& state) {
    const std::vector<uint8_t> px(std::size_t{SIDE} * SIDE * 4, 255);
    for (auto _ : state)
        benchmark::DoNotOptimize(fill::flood_fill(px, SIDE, SIDE, 100, 100, 0.0f, 0));
    report(state);
}
BENCHMARK(BM_PlainFillBlankPage)->Unit(benchmark::kMillisecond);

void BM_WandFillLineDrawing(benchmark::State& state) {
    const bench_lines::Drawing& d = line_drawing();
    for (auto _ : state)
        benchmark::DoNotOptimize(fill::flood_fill(d.px, SIDE, SIDE, 3000, 2200, 0.1f, 1));
    report(state);
}
BENCHMARK(BM_WandFillLineDrawing)->Unit(benchmark::kMillisecond);

void BM_GapFillLineDrawing(benchmark::State& state) {
    const bench_lines::Drawing& d = line_drawing();
    const auto gap = static_cast<uint32_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(fill::flood_fill_gaps(d.px, SIDE, SIDE, 3000, 2200, 0.25f, 2, gap));
    report(state);
}
BENCHMARK(BM_GapFillLineDrawing)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// The common case: a small closed shape (an eye) on the large page.
void BM_GapFillSmallArea(benchmark::State& state) {
    const bench_lines::Drawing& d = line_drawing();
    for (auto _ : state)
        benchmark::DoNotOptimize(fill::flood_fill_gaps(d.px, SIDE, SIDE, 1500, 1500, 0.25f, 2, 8));
    report(state);
}
BENCHMARK(BM_GapFillSmallArea)->Unit(benchmark::kMillisecond);

void BM_DistanceField(benchmark::State& state) {
    const bench_lines::Drawing& d = line_drawing();
    std::vector<uint8_t> walls(std::size_t{SIDE} * SIDE);
    for (std::size_t i = 0; i < walls.size(); ++i)
        walls[i] = d.px[i * 4] != 255;
    for (auto _ : state)
        benchmark::DoNotOptimize(fill::distance_field(walls, SIDE, SIDE));
    report(state);
}
BENCHMARK(BM_DistanceField)->Unit(benchmark::kMillisecond);

// The fill as the tool asks for it (tolerance 0.12, grow 2) on the line drawing at each size,
// against ImageMagick filling the same picture from the same seed in the same run: the cost
// should grow with the pixels.
const bench_lines::Drawing& line_drawing_of(uint32_t side) {
    static std::map<uint32_t, bench_lines::Drawing> made;
    auto it = made.find(side);
    if (it == made.end()) it = made.emplace(side, bench_lines::face(side)).first;
    return it->second;
}

constexpr float TOOL_TOLERANCE = 0.12f;
constexpr uint32_t TOOL_GROW = 2;

// ImageMagick's runs on the raw picture of this side, filling (`fill`) or only reading and
// writing it: the medians of three, in seconds, measured once a side.
double imagemagick_seconds(uint32_t side, bool fill) {
    static std::map<std::pair<uint32_t, bool>, double> measured;
    if (const auto it = measured.find({side, fill}); it != measured.end()) return it->second;
    const auto dir =
        std::filesystem::temp_directory_path() / ("brimlet_fill_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto in = dir / (std::to_string(side) + ".rgba");
    const auto& px = line_drawing_of(side).px;
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size()));
    const auto out = in.string() + ".out";
    const auto [x, y] = bench_lines::cheek(side);
    const bench_tool::RoomyImageMagick roomy(dir);
    for (const bool f : {true, false})
        measured[{side, f}] = bench_tool::median_run_seconds(
            bench_lines::imagemagick_fill(in.string(), out, side, x, y, TOOL_TOLERANCE, f), 3);
    std::filesystem::remove_all(dir);
    return measured[{side, fill}];
}

// The counters of a series run: `seconds` of wall time for the state's iterations.
void against_imagemagick(benchmark::State& state, uint32_t side, double seconds) {
    state.counters["Mpixel/s"] = benchmark::Counter(double(side) * side * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
    const double yardstick = imagemagick_seconds(side, true);
    if (yardstick <= 0) {
        state.SkipWithError("convert failed");
        return;
    }
    state.counters["vs_imagemagick"] = yardstick * double(state.iterations()) / seconds;
    state.counters["imagemagick_ms"] = yardstick * 1e3;
    // Against ImageMagick's fill alone: its run with the fill less its run without.
    const double fill_alone = yardstick - imagemagick_seconds(side, false);
    state.counters["vs_imagemagick_fill"] = fill_alone * double(state.iterations()) / seconds;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FloodFillSeries(benchmark::State& state) {
    const auto side = static_cast<uint32_t>(state.range(0));
    const bench_lines::Drawing& d = line_drawing_of(side);
    const auto [x, y] = bench_lines::cheek(side);
    std::size_t filled = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto f = fill::flood_fill(d.px, side, side, x, y, TOOL_TOLERANCE, TOOL_GROW);
        filled = f ? static_cast<std::size_t>(f->bounds.width()) : 0;
        benchmark::DoNotOptimize(f);
    }
    const double seconds = seconds_since(start);
    if (filled == 0) state.SkipWithError("nothing filled");
    against_imagemagick(state, side, seconds);
}
BENCHMARK(BM_FloodFillSeries)
    ->RangeMultiplier(2)
    ->Range(1024, 8192)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same with the mask kept from one fill to the next, as the fill tool keeps it.
void BM_FloodFillSeriesKeptMask(benchmark::State& state) {
    const auto side = static_cast<uint32_t>(state.range(0));
    const bench_lines::Drawing& d = line_drawing_of(side);
    const auto [x, y] = bench_lines::cheek(side);
    FillMask kept;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!fill::flood_fill_into(kept, d.px, side, side, x, y, TOOL_TOLERANCE, TOOL_GROW)) {
            state.SkipWithError("nothing filled");
            break;
        }
        benchmark::DoNotOptimize(kept.mask.data());
    }
    against_imagemagick(state, side, seconds_since(start));
}
BENCHMARK(BM_FloodFillSeriesKeptMask)
    ->RangeMultiplier(2)
    ->Range(1024, 8192)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Only reading and writing the raw picture: the part of ImageMagick's time that is not the fill.
void BM_ImageMagickReadWrite(benchmark::State& state) {
    const auto side = static_cast<uint32_t>(state.range(0));
    for (auto _ : state)
        state.SetIterationTime(imagemagick_seconds(side, false));
}
BENCHMARK(BM_ImageMagickReadWrite)
    ->RangeMultiplier(2)
    ->Range(1024, 8192)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace
