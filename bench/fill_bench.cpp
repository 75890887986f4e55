// Flood fills on a 4096 × 4096 drawing: a blank page, and a child's line drawing with outlines
// that do not quite close.
#include <benchmark/benchmark.h>

#include <unistd.h>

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
// beside ImageMagick filling the same picture from the same seed: the cost should grow with the
// pixels.
const bench_lines::Drawing& line_drawing_of(uint32_t side) {
    static std::map<uint32_t, bench_lines::Drawing> made;
    auto it = made.find(side);
    if (it == made.end()) it = made.emplace(side, bench_lines::face(side)).first;
    return it->second;
}

constexpr float TOOL_TOLERANCE = 0.12f;
constexpr uint32_t TOOL_GROW = 2;

void BM_FloodFillSeries(benchmark::State& state) {
    const auto side = static_cast<uint32_t>(state.range(0));
    const bench_lines::Drawing& d = line_drawing_of(side);
    const auto [x, y] = bench_lines::cheek(side);
    std::size_t filled = 0;
    for (auto _ : state) {
        auto f = fill::flood_fill(d.px, side, side, x, y, TOOL_TOLERANCE, TOOL_GROW);
        filled = f ? static_cast<std::size_t>(f->bounds.width()) : 0;
        benchmark::DoNotOptimize(f);
    }
    if (filled == 0) state.SkipWithError("nothing filled");
    state.counters["Mpixel/s"] = benchmark::Counter(double(side) * side * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FloodFillSeries)->RangeMultiplier(2)->Range(1024, 8192)->Unit(benchmark::kMillisecond);

// The same with the mask kept from one fill to the next, as the fill tool keeps it.
void BM_FloodFillSeriesKeptMask(benchmark::State& state) {
    const auto side = static_cast<uint32_t>(state.range(0));
    const bench_lines::Drawing& d = line_drawing_of(side);
    const auto [x, y] = bench_lines::cheek(side);
    FillMask kept;
    for (auto _ : state) {
        if (!fill::flood_fill_into(kept, d.px, side, side, x, y, TOOL_TOLERANCE, TOOL_GROW)) {
            state.SkipWithError("nothing filled");
            break;
        }
        benchmark::DoNotOptimize(kept.mask.data());
    }
    state.counters["Mpixel/s"] = benchmark::Counter(double(side) * side * double(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FloodFillSeriesKeptMask)->RangeMultiplier(2)->Range(1024, 8192)->Unit(benchmark::kMillisecond);

std::filesystem::path raw_picture(uint32_t side) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("brimlet_fill_bench_" + std::to_string(getpid()) + "_" + std::to_string(side) + ".rgba");
    if (!std::filesystem::exists(path)) {
        const auto& px = line_drawing_of(side).px;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(px.data()),
                                                    static_cast<std::streamsize>(px.size()));
    }
    return path;
}

void imagemagick(benchmark::State& state, bool fill) {
    const auto side = static_cast<uint32_t>(state.range(0));
    const auto in = raw_picture(side);
    const auto out = in.string() + ".out";
    const auto [x, y] = bench_lines::cheek(side);
    const auto args = bench_lines::imagemagick_fill(in.string(), out, side, x, y, TOOL_TOLERANCE, fill);
    for (auto _ : state)
        if (!bench_tool::run(args)) {
            state.SkipWithError("convert failed");
            break;
        }
    std::filesystem::remove(out);
    std::filesystem::remove(in);
}

void BM_ImageMagickFloodfill(benchmark::State& state) { imagemagick(state, true); }
BENCHMARK(BM_ImageMagickFloodfill)->RangeMultiplier(2)->Range(1024, 8192)->Unit(benchmark::kMillisecond)->UseRealTime();

// Only reading and writing the raw picture: the part of ImageMagick's time that is not the fill.
void BM_ImageMagickReadWrite(benchmark::State& state) { imagemagick(state, false); }
BENCHMARK(BM_ImageMagickReadWrite)->RangeMultiplier(2)->Range(1024, 8192)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
