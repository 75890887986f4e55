// Reading and writing the description of a big drawing: 64 layers, 10,000 tile entries.
#include "doc.h"

#include <benchmark/benchmark.h>

namespace {

DocMeta big_drawing() {
    DocMeta m;
    m.name = "Grote tekening";
    m.width = 4096;
    m.height = 4096;
    m.background = {0.976f, 0.965f, 0.941f};
    constexpr std::size_t LAYERS = 64, TILES = 10000, CELLS = 16 * 16;
    for (uint32_t k = 0; k < LAYERS; ++k) {
        LayerMeta l;
        l.id = k + 1;
        l.name = "Laag " + std::to_string(k + 1);
        // Runs from 0.8 to 0.989 for the last layer (k = 63), so each layer has its own opacity
        // and stays below 1.
        l.opacity = 0.8f + 0.003f * static_cast<float>(k);
        l.blend = static_cast<BlendMode>(k % BLEND_MODE_COUNT);
        l.rev = 1000 + k;
        // The remainder is spread over the first layers so the counts add up to exactly TILES:
        // 10000 / 64 is 156 with 16 left, so 16 layers get 157 tiles and 48 get 156.
        const std::size_t count = TILES / LAYERS + (k < TILES % LAYERS ? 1 : 0);
        for (std::size_t t = 0; t < count; ++t) {
            // 37 shares no factor with 256 and a layer has fewer than 256 tiles, so no cell
            // repeats within it; t = 7 in layer 0 gives 259 % 256 = 3, column 3, row 0.
            const std::size_t cell = (t * 37 + k) % CELLS;
            // The third value stays between 1 and the layer's own rev, 1000 + k.
            l.tiles.push_back({cell % 16, cell / 16, 1 + (t * 7) % (1000 + k)});
        }
        m.layers.push_back(std::move(l));
    }
    m.active_layer = 64;
    // One above the highest layer id, 64.
    m.next_layer_id = 65;
    m.rev = 300;
    m.created_ms = 1765700000000;
    m.modified_ms = 1765700062000;
    m.strokes = 123456;
    m.draw_ms = 98765432;
    return m;
}

void BM_WriteDocumentJson(benchmark::State& state) {
    const DocMeta m = big_drawing();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = doc::write_document_json(m);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteDocumentJson);

void BM_ReadDocumentJson(benchmark::State& state) {
    // Written once, before the loop, so that only the reading is timed.
    const std::string text = doc::write_document_json(big_drawing());
    for (auto _ : state) {
        auto m = doc::read_document_json(text);
        if (!m) state.SkipWithError(m.error().c_str());
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadDocumentJson);

} // namespace
