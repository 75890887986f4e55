// Animated GIF export: 60 frames of 800 x 600, histogram, palette and writing.
#include <benchmark/benchmark.h>

#include "gif.h"
#include "hash.h"

namespace {

// A moving gradient with a noisy sprite: many colours, as flattened drawings have.
std::vector<std::vector<uint8_t>> frames() {
    const uint32_t w = 800, h = 600;
    std::vector<std::vector<uint8_t>> out;
    for (uint32_t f = 0; f < 60; ++f) {
        std::vector<uint8_t> px(std::size_t{w} * h * 4);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t* p = px.data() + (std::size_t{y} * w + x) * 4;
                // The subtraction is unsigned, so one comparison tests both edges: at f = 3, x =
                // 29 wraps to a huge value and fails, while 30 to 149 pass. At f = 59 the sprite
                // spans x 590 to 709 and y 295 to 414, still wholly inside the picture.
                const bool sprite = x - f * 10 < 120 && y - f * 5 < 120;
                const uint32_t n = sprite ? hash::lowbias32(x * 977 + y * 131 + f) : 0;
                // The cast keeps the low byte, so red wraps around: x = 799 at f = 59 gives 254 +
                // 177 = 431, stored as 175. Outside the sprite n is 0 and the XOR leaves the
                // gradient as it is.
                p[0] = static_cast<uint8_t>((x * 255 / w + f * 3) ^ n);
                p[1] = static_cast<uint8_t>((y * 255 / h) ^ (n >> 8));
                p[2] = static_cast<uint8_t>(((x + y) / 6) ^ (n >> 16));
                p[3] = 255;
            }
        out.push_back(std::move(px));
    }
    return out;
}

void BM_Gif60x800x600(benchmark::State& state) {
    const auto fr = frames();
    std::vector<uint32_t> hist(gif::HISTOGRAM_SIZE);
    std::size_t size = 0;
    for (auto _ : state) {
        // One histogram gathers the counts of all the frames, so it has to start from zero in each
        // iteration.
        std::fill(hist.begin(), hist.end(), 0);
        for (const auto& px : fr)
            gif::count_colors(gif::Histogram(hist.data(), gif::HISTOGRAM_SIZE), px);
        // The palette needs the counts of every frame before the first is written, hence two
        // passes over the frames.
        const gif::Palette pal = gif::build_palette(
            std::span<const uint32_t, gif::HISTOGRAM_SIZE>(hist.data(), gif::HISTOGRAM_SIZE));
        GifWriter g(800, 600, pal, 8);
        for (const auto& px : fr)
            g.add_frame(px);
        auto bytes = std::move(g).finish();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 60, benchmark::Counter::kIsRate);
    // Counts the raw RGBA input, 115.2 MB an iteration, not the encoded file.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 60 * 800 * 600 * 4);
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_Gif60x800x600)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
