// The brush search as the brushes tab runs it every frame while the user types: all built-in
// presets plus 500 own brushes, one search per keystroke of a word, near misses included.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "brush.h"
#include "brushsearch.h"

namespace {

const std::vector<BrushParams>& all_brushes() {
    static const std::vector<BrushParams> list = [] {
        std::vector<BrushParams> brushes = brush::builtin_presets();
        const BrushParams base = brushes.front();
        for (int i = 0; i < 500; ++i) {
            BrushParams own = base;
            own.key = "custom_" + std::to_string(1700000000000LL + i);
            own.name = "Mijn penseel " + std::to_string(i) + (i % 3 ? " (eigen)" : " waterverf");
            own.category = i % 2 ? "Mijn penselen" : "Geïmporteerd";
            brushes.push_back(own);
        }
        return brushes;
    }();
    return list;
}

// Every prefix of the query, as one keystroke after another.
void search_per_keystroke(benchmark::State& state, const char* query) {
    const auto& brushes = all_brushes();
    const std::string q = query;
    std::size_t hits = 0;
    std::size_t i = 1;
    for (auto _ : state) {
        const auto found = brushsearch::search_brushes(q.substr(0, i), brushes);
        hits = found.size();
        benchmark::DoNotOptimize(found);
        i = i % q.size() + 1;
    }
    state.counters["brushes"] = static_cast<double>(brushes.size());
    state.counters["hits_last"] = static_cast<double>(hits);
}
BENCHMARK_CAPTURE(search_per_keystroke, waterverf, "waterverf")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(search_per_keystroke, wattercolor, "wattercolor")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(search_per_keystroke, aquarél, "aquarél")->Unit(benchmark::kMicrosecond);

} // namespace
