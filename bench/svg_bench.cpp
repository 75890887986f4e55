// An AI colouring page as SVG, read and rasterised at the A4 page size of 2480 × 3508: a flower
// mandala of curves and arcs, a frame, stars, little houses and filled dark details.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <limits>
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

std::string repeat(const std::string& piece, long n) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i)
        out += piece;
    return out;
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

// ---- Pages at the cost bound

// Pages of one kind of work each, made as large as the cost bound admits at A4: each renders
// in about the two seconds the bound promises on one processor. A page that takes more than
// 2.5 times that, or less than a 2.5th, shows the model off for its kind and is reported as
// an error.
std::string page_of(const std::string& body) {
    return "<svg viewBox=\"0 0 1000 1000\">" + body + "</svg>";
}

std::string number(double v) {
    return std::to_string(static_cast<long>(std::lround(v)));
}

using PageMaker = std::string (*)(long n);

const std::pair<const char*, PageMaker> BOUND_PAGES[] = {
    // One polygon whose every edge spans the page: every sample line sorts all its crossings.
    {"zigzag polygon", [](long n) {
         std::string s = "<polygon points=\"";
         for (long i = 0; i < n; ++i)
             s += number(i * 1000.0 / n) + "," + (i % 2 ? "0 " : "1000 ");
         return page_of(s + "\"/>");
     }},
    // Edges that cross each other, so that the crossings come in no order.
    {"star polygon", [](long n) {
         std::string s = "<polygon points=\"";
         for (long i = 0; i < n; ++i) {
             const double a = i * 2 * std::numbers::pi * 0.4999;
             s += number(500 + 500 * std::cos(a)) + "," + number(500 + 500 * std::sin(a)) + " ";
         }
         return page_of(s + "\"/>");
     }},
    {"full-page fills", [](long n) { return page_of(repeat("<rect width=\"1000\" height=\"1000\"/>", n)); }},
    {"many small fills", [](long n) {
         std::string s;
         for (long i = 0; i < n; ++i)
             s += "<path d=\"M" + number((i * 37) % 990) + " " + number((i * 53) % 990) + "h12l-6 12z\"/>";
         return page_of(s);
     }},
    {"tiny stroke segments", [](long n) {
         std::string s;
         for (long i = 0; i < n; i += 1000)
             s += "<path fill=\"none\" stroke=\"black\" d=\"M0 0" + repeat("l1 1", std::min(1000L, n - i)) + "\"/>";
         return page_of(s);
     }},
    {"wide level strokes", [](long n) {
         return page_of(repeat("<line x1=\"0\" y1=\"500\" x2=\"1000\" y2=\"500\" stroke=\"black\" stroke-width=\"100\"/>", n));
     }},
    {"wide slanted strokes", [](long n) {
         return page_of(repeat("<line x1=\"0\" y1=\"0\" x2=\"1000\" y2=\"1000\" stroke=\"black\" stroke-width=\"50\"/>", n));
     }},
    {"stroked circles", [](long n) {
         std::string s;
         for (long i = 0; i < n; ++i)
             s += "<circle cx=\"500\" cy=\"500\" r=\"" + number(10 + i % 480) + "\" fill=\"none\" stroke=\"black\" stroke-width=\"3\"/>";
         return page_of(s);
     }},
};

// The page of the kind with the largest size whose cost stays within the bound at A4.
svg::SvgDoc page_at_bound(PageMaker make) {
    const auto cost = [&](long n) {
        const auto d = svg::parse_svg(make(n));
        return d ? svg::render_cost(*d, PAGE_W, PAGE_H) : std::numeric_limits<double>::infinity();
    };
    long n = 16;
    for (int step = 0; step < 6; ++step) {
        const double c = cost(n);
        n = std::max(1L, static_cast<long>(static_cast<double>(n) * svg::RENDER_COST_LIMIT / c * 0.98));
    }
    while (n > 1 && cost(n) > svg::RENDER_COST_LIMIT)
        n = n * 97 / 100;
    return *svg::parse_svg(make(n));
}

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_PageAtTheCostBound(benchmark::State& state) {
    const auto& [name, make] = BOUND_PAGES[state.range(0)];
    state.SetLabel(name);
    const svg::SvgDoc doc = page_at_bound(make);
    const double promised = svg::render_cost(doc, PAGE_W, PAGE_H) * 1e-9;
    double seconds = 0;
    for (auto _ : state) {
        const double t0 = thread_seconds();
        benchmark::DoNotOptimize(svg::render_line_art(doc, PAGE_W, PAGE_H));
        seconds = thread_seconds() - t0;
    }
    state.counters["promised_s"] = promised;
    state.counters["rendered_s"] = seconds;
    state.counters["ratio"] = seconds / promised;
    if (seconds > 2.5 * promised || seconds < promised / 2.5)
        state.SkipWithError("outside 2.5 times the promised time");
}
BENCHMARK(BM_PageAtTheCostBound)
    ->DenseRange(0, std::size(BOUND_PAGES) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// All 41 icons at tool-bar size, as the first frame draws them.
void BM_IconBitmaps(benchmark::State& state) {
    for (auto _ : state)
        for (std::size_t i = 0; i < icons::ICON_COUNT; ++i)
            benchmark::DoNotOptimize(
                icons::rasterize_icon(*icons::icon_lines(static_cast<icons::Icon>(i)), 32));
}
BENCHMARK(BM_IconBitmaps)->Unit(benchmark::kMicrosecond);

} // namespace
