// Paint by numbers in the program: the photo job from a 12-megapixel JPEG file to a plate
// (time, and the job's peak memory measured in a child process), a tap on a 2480 × 3508 plate
// (what the event-loop thread does for it: the fill, the colour counts and the new picture;
// the goal is well under one frame at 60 Hz), the finish replay's picture per frame, the solved
// picture as a PNG, and the library's colour-in page.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "coloring.h"
#include "image.h"
#include "library.h"
#include "pbn.h"
#include "pbn_pictures.h"

namespace {

namespace fs = std::filesystem;

const fs::path& photo_file() {
    static const fs::path path = [] {
        const auto im = pbn_pictures::photo(4000, 3000, 4);
        const auto jpeg = image::encode_jpeg(im.width, im.height, im.rgba, 90);
        const fs::path p = fs::temp_directory_path() / ("pbn_bench_" + std::to_string(::getpid()) + ".jpg");
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
        return p;
    }();
    return path;
}

long resident_kib() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

void BM_PhotoJob12MP(benchmark::State& state) {
    pbn::ImageRequest request;
    request.path = photo_file();
    request.colours = pbn::PHOTO_LEVELS[state.range(0)].colours;
    request.detail = pbn::PHOTO_LEVELS[state.range(0)].detail;
    std::size_t regions = 0;
    for (auto _ : state) {
        auto plate = pbn::image_plate_job(request);
        regions = plate ? plate->regions.size() : 0;
        benchmark::DoNotOptimize(plate);
    }
    state.counters["regions"] = static_cast<double>(regions);
    // The job once more in a child of its own: its peak resident size less what it started with.
    const long before = resident_kib();
    const pid_t child = ::fork();
    if (child == 0) {
        auto plate = pbn::image_plate_job(request);
        ::_exit(plate ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["job_MiB"] = static_cast<double>(usage.ru_maxrss - before) / 1024.0;
}
BENCHMARK(BM_PhotoJob12MP)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(2);

// A colouring page of A4 at 300 dpi as a plate.
const PbnPlate& big_plate() {
    static const PbnPlate plate = [] {
        const auto page = coloring::coloring_page(ColoringKind::Mandala, 13260556017u, 0.45f, 2480, 3508);
        return *pbnplate::plate_from_line_art(page, 2480, 3508, 12, 13260556017u);
    }();
    return plate;
}

// The tap: fill a region, count its colour, repaint the region's box of the picture that
// the texture gets (the box alone is uploaded). Argument 0: a region of median area, 1: the
// largest region.
void BM_TapFill2480x3508(benchmark::State& state) {
    pbn::PbnGame game;
    game.set_plate(big_plate(), "");
    std::vector<std::uint32_t> numbered;
    for (std::uint32_t i = 0; i < game.plate->regions.size(); ++i)
        if (!game.plate->regions[i].skip) numbered.push_back(i);
    std::ranges::sort(numbered, {}, [&](std::uint32_t i) { return game.plate->regions[i].area; });
    const std::uint32_t region = state.range(0) == 0 ? numbered[numbered.size() / 2] : numbered.back();
    game.colour = game.plate->regions[region].colour;
    (void)game.update_picture();
    for (auto _ : state) {
        game.fill_region(region);
        benchmark::DoNotOptimize(game.filled_of_colour(game.colour) >= game.regions_of_colour(game.colour));
        benchmark::DoNotOptimize(pbn::next_open_colour(game, game.colour));
        benchmark::DoNotOptimize(game.update_picture());
        state.PauseTiming();
        game.filled[region] = false;
        game.order.pop_back();
        state.ResumeTiming();
    }
    state.counters["area"] = static_cast<double>(game.plate->regions[region].area);
    state.counters["regions"] = static_cast<double>(game.plate->regions.size());
}
BENCHMARK(BM_TapFill2480x3508)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A chip tap: the highlight moves from one colour's regions to another's.
void BM_ColourChange2480x3508(benchmark::State& state) {
    pbn::PbnGame game;
    game.set_plate(big_plate(), "");
    (void)game.update_picture();
    for (auto _ : state) {
        game.colour = (game.colour + 1) % static_cast<std::uint32_t>(game.plate->palette.size());
        benchmark::DoNotOptimize(game.update_picture());
    }
}
BENCHMARK(BM_ColourChange2480x3508)->Unit(benchmark::kMillisecond);

// The whole picture made anew, as for a new plate.
void BM_WholePicture2480x3508(benchmark::State& state) {
    pbn::PbnGame game;
    game.set_plate(big_plate(), "");
    for (auto _ : state) {
        auto image = game.render_image(std::nullopt);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_WholePicture2480x3508)->Unit(benchmark::kMillisecond);

// One frame of the finish replay: the picture after k of the fills.
void BM_ReplayFrame2480x3508(benchmark::State& state) {
    pbn::PbnGame game;
    game.set_plate(big_plate(), "");
    for (std::uint32_t i = 0; i < game.plate->regions.size(); ++i) {
        game.colour = game.plate->regions[i].colour;
        game.fill_region(i);
    }
    std::size_t k = 0;
    for (auto _ : state) {
        auto image = game.render_image(k);
        benchmark::DoNotOptimize(image);
        k = (k + 97) % (game.order.size() + 1);
    }
}
BENCHMARK(BM_ReplayFrame2480x3508)->Unit(benchmark::kMillisecond);

// "Bewaren in Afbeeldingen": the solved picture and its PNG file.
void BM_SaveSolvedPicture2480x3508(benchmark::State& state) {
    pbn::PbnGame game;
    game.set_plate(big_plate(), "Bank");
    const fs::path dir = fs::temp_directory_path() / ("pbn_bench_png_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (auto _ : state) {
        auto saved = pbn::save_solution(game, dir);
        benchmark::DoNotOptimize(saved);
        state.PauseTiming();
        if (saved) fs::remove(*saved);
        state.ResumeTiming();
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_SaveSolvedPicture2480x3508)->Unit(benchmark::kMillisecond)->Iterations(3);

// The plate's record as the store writes it once per plate.
void BM_PlateRecord2480x3508(benchmark::State& state) {
    for (auto _ : state) {
        auto bytes = big_plate().to_bytes();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_PlateRecord2480x3508)->Unit(benchmark::kMillisecond);

// "🖍 Inkleuren": the page the library opens, drawn on a job.
void BM_ColourInPage(benchmark::State& state) {
    const LibraryPlate plate = library::theme_plates(static_cast<std::uint32_t>(state.range(0)))[1];
    for (auto _ : state) {
        auto page = library::render_plate(plate, 3508);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_ColourInPage)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
