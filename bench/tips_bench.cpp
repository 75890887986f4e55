/*
 * Times three jobs on brush tips: building the built-in ones, turning a grey picture into one, and
 * reading a brush file of 100 brushes. The picture and the file are made in memory before the
 * timed loops, so neither disk reads nor their making count. The file is put together byte by
 * byte, raw or compressed by the benchmark's argument.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "abr.h"
#include "tips.h"

namespace {

void BM_AllBuiltinTips(benchmark::State& state) {
    for (auto _ : state)
        for (auto id : tips::BUILTIN_IDS)
            benchmark::DoNotOptimize(tips::builtin_tip(id));
}
BENCHMARK(BM_AllBuiltinTips)->Unit(benchmark::kMillisecond);

void BM_TipFromImage1000(benchmark::State& state) {
    std::vector<uint8_t> pic(1000 * 1000);
    for (std::size_t i = 0; i < pic.size(); ++i)
        pic[i] = static_cast<uint8_t>(i * 31 % 251);
    for (auto _ : state)
        benchmark::DoNotOptimize(tips::tip_from_image(pic, 1000, 1000));
}
BENCHMARK(BM_TipFromImage1000)->Unit(benchmark::kMillisecond);

// Appends big-endian: u16(301) gives the bytes 1 and 45. u8 keeps the low eight bits, so callers
// pass wider values unmasked.
struct Out {
    std::vector<uint8_t> b;
    void u8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) {
        u8(v >> 8);
        u8(v);
    }
    void u32(uint32_t v) {
        u16(v >> 16);
        u16(v);
    }
};

// A version 6 file of `count` sampled brushes of side × side, raw or PackBits-compressed.
std::vector<uint8_t> abr_file(int count, uint32_t side, bool rle) {
    Out samp;
    for (int k = 0; k < count; ++k) {
        Out item;
        item.u8(3);
        for (char c : {'i', 'd', static_cast<char>('0' + k % 10)})
            item.u8(static_cast<uint8_t>(c));
        // The length byte and three id characters fill 4 bytes; zeros follow up to 301, where the
        // bounds start.
        while (item.b.size() < 301)
            item.u8(0);
        item.u32(0);
        item.u32(0);
        item.u32(side);
        item.u32(side);
        item.u16(8);
        item.u8(rle ? 1 : 0);
        if (rle) {
            // Each row: a blank margin, a literal stretch, a blank margin.
            Out row;
            // For side 1000 the margins are 250 and the middle 500, so a row packs into 4 + 504 +
            // 4 = 512 bytes.
            const uint32_t margin = side / 4, middle = side - 2 * margin;
            for (uint32_t left = margin; left > 0;) {
                const uint32_t n = std::min(left, 128u);
                // A run of n has header 257 - n. For n = 1 that wraps to 0, a literal of one byte,
                // which still decodes to a single zero.
                row.u8(257 - n);
                row.u8(0);
                left -= n;
            }
            for (uint32_t left = middle, x = 0; left > 0;) {
                const uint32_t n = std::min(left, 128u);
                row.u8(n - 1);
                for (uint32_t i = 0; i < n; ++i)
                    row.u8(static_cast<uint8_t>(x++ * 7));
                left -= n;
            }
            for (uint32_t left = margin; left > 0;) {
                const uint32_t n = std::min(left, 128u);
                row.u8(257 - n);
                row.u8(0);
                left -= n;
            }
            // The packed length of every row comes before the first row's data, 16 bits each.
            for (uint32_t y = 0; y < side; ++y)
                item.u16(static_cast<uint32_t>(row.b.size()));
            for (uint32_t y = 0; y < side; ++y)
                item.b.insert(item.b.end(), row.b.begin(), row.b.end());
        } else {
            for (uint32_t i = 0; i < side * side; ++i)
                item.u8(i * 13);
        }
        // The length is taken before padding, so it leaves out the zeros that align the next brush
        // to four bytes.
        samp.u32(static_cast<uint32_t>(item.b.size()));
        samp.b.insert(samp.b.end(), item.b.begin(), item.b.end());
        while (samp.b.size() % 4)
            samp.u8(0);
    }
    Out f;
    f.u16(6);
    f.u16(2);
    for (char c : {'8', 'B', 'I', 'M', 's', 'a', 'm', 'p'})
        f.u8(static_cast<uint8_t>(c));
    f.u32(static_cast<uint32_t>(samp.b.size()));
    f.b.insert(f.b.end(), samp.b.begin(), samp.b.end());
    return f.b;
}

void BM_ReadAbr100x1000(benchmark::State& state) {
    const auto file = abr_file(100, 1000, state.range(0) != 0);
    for (auto _ : state) {
        auto r = abr::read_abr(file);
        if (!r || r->size() != 100) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(r);
    }
    // Counts file bytes, not decoded pixels: about 100 MB a pass raw, 51 MB compressed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_ReadAbr100x1000)->ArgName("rle")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
