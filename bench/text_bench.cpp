// Re-rendering a text layer while the user types: each keystroke renders the whole text again
// into a canvas-sized image, as the text tool's update does.
#include <benchmark/benchmark.h>

#include "text.h"

namespace {

const std::string& sample() {
    static const std::string s = [] {
        const std::string words = "De kat zit op de mat en kijkt naar de vogels in de boom. ";
        std::string t;
        while (t.size() < 500)
            t += words;
        t.resize(500);
        return t;
    }();
    return s;
}

void text_layer_keystroke(benchmark::State& state) {
    const std::uint32_t w = 2048, h = 1536;
    const std::vector<text::FontEntry> fonts = text::available_fonts("/nonexistent");
    text::TextSpec spec;
    spec.size = static_cast<float>(state.range(0));
    std::size_t typed = 400;
    for (auto _ : state) {
        // One more character each time, as while typing.
        spec.text = sample().substr(0, typed);
        typed = typed >= 500 ? 400 : typed + 1;
        auto pixels = text::render_text_default_width(spec, fonts, w, h, w / 2.0f, h / 2.0f);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(text_layer_keystroke)->Arg(48)->Arg(120)->Unit(benchmark::kMillisecond);

void text_measure_line(benchmark::State& state) {
    const auto& fonts = text::system_fonts();
    const text::TextFontSet set{fonts.front().font, text::fallback_fonts(), 48.0f};
    for (auto _ : state)
        benchmark::DoNotOptimize(text::measure_text_width(set, sample().substr(0, 80)));
}
BENCHMARK(text_measure_line)->Unit(benchmark::kMicrosecond);

} // namespace
