// An AI colouring page as SVG, read and rasterised at the A4 page size of 2480 × 3508: a flower
// mandala of curves and arcs, a frame, stars, little houses and filled dark details.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

#include "icons.h"
#include "svg.h"

namespace {

constexpr std::uint32_t PAGE_W = 2480, PAGE_H = 3508;

std::string coloring_page_svg() {
    std::ostringstream s;
    s << "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1240 1754\">\n"
      << "<g fill=\"none\" stroke=\"#111\" stroke-width=\"3\" stroke-linecap=\"round\">\n"
      << "<rect x=\"20\" y=\"20\" width=\"1200\" height=\"1714\" rx=\"30\"/>\n";
    // The mandala: rings of petals as cubic curves, circles between them.
    for (int ring = 0; ring < 8; ++ring) {
        const double r0 = 60.0 + ring * 55.0, r1 = r0 + 50.0;
        const int petals = 8 + ring * 4;
        for (int i = 0; i < petals; ++i) {
            const double a = 2 * std::numbers::pi * i / petals, w = std::numbers::pi / petals;
            const auto at = [](double r, double t) {
                return std::to_string(620 + r * std::cos(t)) + " " + std::to_string(700 + r * std::sin(t));
            };
            s << "<path d=\"M" << at(r0, a - w) << " C" << at(r1, a - w) << " " << at(r1 + 20, a) << " "
              << at(r1, a) << " S" << at(r1, a + w) << " " << at(r0, a + w) << " A" << r0 << " " << r0
              << " 0 0 0 " << at(r0, a - w) << " Z\"/>\n";
        }
        s << "<circle cx=\"620\" cy=\"700\" r=\"" << r0 - 4 << "\"/>\n";
    }
    s << "<circle cx=\"620\" cy=\"700\" r=\"30\" fill=\"#222\"/>\n";
    // Stars along the bottom, houses with windows, and a wavy ground line.
    for (int i = 0; i < 12; ++i) {
        s << "<polygon transform=\"translate(" << 80 + i * 95 << " 1300) rotate(" << i * 7 << ")\" points=\"";
        for (int k = 0; k < 10; ++k) {
            const double r = k % 2 ? 16 : 40, t = std::numbers::pi * k / 5 - std::numbers::pi / 2;
            s << r * std::cos(t) << "," << r * std::sin(t) << " ";
        }
        s << "\"/>\n";
    }
    for (int i = 0; i < 5; ++i) {
        s << "<g transform=\"translate(" << 70 + i * 230 << " 1450)\">"
          << "<rect width=\"160\" height=\"140\"/><path d=\"M-10 0 L80 -70 L170 0\"/>"
          << "<rect x=\"20\" y=\"30\" width=\"40\" height=\"40\" style=\"fill:#000\"/>"
          << "<rect x=\"95\" y=\"60\" width=\"40\" height=\"80\"/>"
          << "<ellipse cx=\"128\" cy=\"100\" rx=\"4\" ry=\"4\" fill=\"black\"/></g>\n";
    }
    s << "<path d=\"M20 1650";
    for (int i = 0; i < 40; ++i)
        s << " q15 -20 30 0";
    s << "\"/>\n</g>\n</svg>\n";
    return s.str();
}

const std::string& page_text() {
    static const std::string text = coloring_page_svg();
    return text;
}

void BM_ReadColoringPage(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(svg::parse_svg(page_text()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page_text().size()));
}
BENCHMARK(BM_ReadColoringPage)->Unit(benchmark::kMillisecond);

void BM_RasteriseColoringPage(benchmark::State& state) {
    const svg::SvgDoc doc = *svg::parse_svg(page_text());
    for (auto _ : state)
        benchmark::DoNotOptimize(svg::render_line_art(doc, PAGE_W, PAGE_H));
    state.counters["shapes"] = static_cast<double>(doc.shapes.size());
}
BENCHMARK(BM_RasteriseColoringPage)->Unit(benchmark::kMillisecond);

// What the finished-page job does: the text in, the page's pixels out.
void BM_ColoringPageFromSvg(benchmark::State& state) {
    for (auto _ : state) {
        auto doc = std::make_shared<const svg::SvgDoc>(*svg::parse_svg(page_text()));
        svg::ColoringRenderJob job{std::move(doc), 0, PAGE_W, PAGE_H, 0, 0};
        benchmark::DoNotOptimize(job.run(nullptr));
    }
}
BENCHMARK(BM_ColoringPageFromSvg)->Unit(benchmark::kMillisecond);

void BM_PreviewFromSvg(benchmark::State& state) {
    const auto doc = std::make_shared<const svg::SvgDoc>(*svg::parse_svg(page_text()));
    for (auto _ : state) {
        svg::ColoringPreviewJob job{doc, 0, 636, 900, 0, 0, 1};
        benchmark::DoNotOptimize(job.run(nullptr));
    }
}
BENCHMARK(BM_PreviewFromSvg)->Unit(benchmark::kMillisecond);

// All 41 icons at tool-bar size, as the first frame draws them.
void BM_IconBitmaps(benchmark::State& state) {
    for (auto _ : state)
        for (std::size_t i = 0; i < icons::ICON_COUNT; ++i)
            benchmark::DoNotOptimize(
                icons::rasterize_icon(*icons::icon_lines(static_cast<icons::Icon>(i)), 32));
}
BENCHMARK(BM_IconBitmaps)->Unit(benchmark::kMicrosecond);

} // namespace
