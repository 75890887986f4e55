// The drawing folder at 4096 x 4096 with 10 layers: the automatic save after one stroke (a
// few dirty tiles; this runs on the event-loop thread, so it is what the user waits for), a
// full save of every tile, and opening the folder again. Bytes are the raw layer bytes of the
// tiles handled, so MB/s compare with the read-back and copy yardsticks of gpu_bench.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine_setup.h"
#include "io.h"

namespace {

constexpr uint32_t SIDE = 4096;
constexpr size_t LAYERS = 10;

// The run's own folder under /tmp, with everything the benchmarks left in it, goes when the
// program ends.
struct RunFolder {
    std::filesystem::path root;
    RunFolder() {
        char t[] = "/tmp/brimlet-save-bench-XXXXXX";
        if (!mkdtemp(t)) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        root = t;
    }
    ~RunFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

std::filesystem::path bench_folder() {
    static const RunFolder run;
    return run.root / "tekening.dabo";
}

size_t tile_count(const Engine& e) {
    size_t n = 0;
    for (const auto& l : e.drawing.doc->meta.layers)
        n += l.tiles.size();
    return n;
}

// A saved drawing whose every layer is painted over the whole canvas.
void full_drawing(Engine& e, const std::filesystem::path& folder = bench_folder()) {
    bench_setup::painted_drawing(e, SIDE, LAYERS, folder);
    const IRect all{0, 0, SIDE, SIDE};
    for (size_t i = 0; i < LAYERS; ++i)
        e.mark_tiles_dirty(i, all);
}

// One stroke across a tile corner of the fifth layer: four dirty tiles. How the save finds the
// composite after the stroke: the frames showed it already (0), no frame ran since (1), or the
// frame view is on, so the thumbnail of all frames needs a composite of its own (2). That one is
// made whole by the first save after the frame view went on and kept up to date after it: the
// timing is of the saves that follow.
size_t one_stroke(Engine& e, int64_t composite) {
    static const std::vector<uint8_t> dab(size_t{120} * 120 * 4, 180);
    const IRect r{1000, 1000, 1120, 1120};
    io::upload_rect(e.gpu, e.drawing.doc->layers[4].texture.texture, r, dab);
    e.mark_tiles_dirty(4, r);
    e.drawing.doc->dirty = IRect::union_(e.drawing.doc->dirty, r);
    if (composite != 1) e.ensure_composite();
    e.gpu.device.poll_wait();
    return e.drawing.doc->layers[4].dirty_tiles.size();
}

// The frame view on, and the save that first makes the composite of all frames.
void frame_view_on(Engine& e) {
    e.display.frame_view.mode = engine::FrameViewMode::On;
    one_stroke(e, 2);
    if (!e.save()) std::abort();
}

// The whole save after a stroke, as saving by hand and quitting run it.
void BM_SaveAfterOneStroke(benchmark::State& state) {
    Engine& e = bench_setup::engine();
    full_drawing(e);
    if (!e.save()) std::abort();
    if (state.range(0) == 2) frame_view_on(e);
    size_t tiles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tiles += one_stroke(e, state.range(0));
        state.ResumeTiming();
        if (!e.save()) std::abort();
        // What the event-loop thread waits for includes the GPU work the save left queued.
        e.gpu.device.poll_wait();
    }
    e.display.frame_view.mode = engine::FrameViewMode::Off;
    state.counters["tiles/s"] = benchmark::Counter(static_cast<double>(tiles), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(tiles) * 256 * 256 * 4);
}
BENCHMARK(BM_SaveAfterOneStroke)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The autosave after a stroke: what the event-loop thread spends before the save goes on in
// the background (the rest is waited for outside the timing).
void BM_AutosaveAfterOneStroke(benchmark::State& state) {
    Engine& e = bench_setup::engine();
    full_drawing(e);
    if (!e.save()) std::abort();
    if (state.range(0) == 2) frame_view_on(e);
    for (auto _ : state) {
        state.PauseTiming();
        one_stroke(e, state.range(0));
        state.ResumeTiming();
        if (!io::start_save(e)) std::abort();
        e.gpu.device.poll_wait();
        state.PauseTiming();
        if (!io::settle_save(e)) std::abort();
        state.ResumeTiming();
    }
    e.display.frame_view.mode = engine::FrameViewMode::Off;
}
BENCHMARK(BM_AutosaveAfterOneStroke)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where the full save and its yardstick write: new folders, whose files are all removed only
// at the end. Files removed just before would slow the writes that follow on some file
// systems (ext4 without a journal does not reuse the numbers of files removed in the last
// minute, and looks past each of them under the folder's lock), and so time the removal.
std::filesystem::path full_save_root() {
    return bench_folder().parent_path() / "vol";
}

// The yardstick of the full save: the same tiles of the same pictures written by libpng on one
// thread at the save's settings (fastest level, the Sub filter), each into a file of its own,
// without syncing any. Seconds for all layers; the pictures are made outside the timing.
double yardstick_seconds() {
    static const double seconds = [] {
        const std::filesystem::path dir = full_save_root() / "yardstick";
        double total = 0;
        for (size_t i = 0; i < LAYERS; ++i) {
            const std::vector<uint8_t> px = bench_setup::painting(SIDE, static_cast<uint32_t>(i));
            std::filesystem::create_directories(dir / std::to_string(i));
            const auto start = std::chrono::steady_clock::now();
            for (uint32_t ty = 0; ty < SIDE / 256; ++ty)
                for (uint32_t tx = 0; tx < SIDE / 256; ++tx) {
                    const std::filesystem::path file =
                        dir / std::to_string(i) / (std::to_string(tx) + "_" + std::to_string(ty) + ".png");
                    FILE* f = std::fopen(file.c_str(), "wb");
                    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
                    png_infop info = png_create_info_struct(png);
                    if (!f || !png || !info || setjmp(png_jmpbuf(png))) std::abort();
                    png_init_io(png, f);
                    png_set_IHDR(png, info, 256, 256, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
                    png_set_compression_level(png, 1);
                    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
                    png_write_info(png, info);
                    for (uint32_t y = 0; y < 256; ++y)
                        png_write_row(png, const_cast<png_bytep>(px.data() +
                                                                 (size_t{ty * 256 + y} * SIDE + tx * 256) * 4));
                    png_write_end(png, info);
                    png_destroy_write_struct(&png, &info);
                    if (std::fclose(f) != 0) std::abort();
                }
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        return total;
    }();
    return seconds;
}

// The processor time of all the process's threads so far, in seconds.
double process_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

// Every tile of every layer. "vs_yardstick" is how many times faster than the yardstick above;
// "cores_busy" the processor time of all threads over the time on the clock (what the save
// could use of the machine, with whatever else runs on it), "cpu_vs_yardstick" that processor
// time over the yardstick's (the work the save does beyond the yardstick's).
void BM_FullSave(benchmark::State& state) {
    Engine& e = bench_setup::engine();
    const double yardstick = yardstick_seconds();
    size_t tiles = 0;
    double seconds = 0, cpu = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        full_drawing(e, full_save_root() / std::to_string(run++) / "tekening.dabo");
        state.ResumeTiming();
        const double cpu_start = process_cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        if (!e.save()) std::abort();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += process_cpu_seconds() - cpu_start;
        tiles += tile_count(e);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["tiles/s"] = benchmark::Counter(static_cast<double>(tiles), benchmark::Counter::kIsRate);
    state.counters["vs_yardstick"] = yardstick * n / seconds;
    state.counters["cores_busy"] = cpu / seconds;
    state.counters["cpu_vs_yardstick"] = cpu / (yardstick * n);
    std::filesystem::remove_all(full_save_root());
    state.counters["threads"] = e.workers->size();
    state.SetBytesProcessed(static_cast<int64_t>(tiles) * 256 * 256 * 4);
}
BENCHMARK(BM_FullSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The yardstick of opening: every tile file of the folder read and decoded by libpng into
// 8-bit RGBA on one thread, as a plain program would load them. Seconds for all of them.
double libpng_open_seconds(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> tiles;
    for (const auto& f : std::filesystem::recursive_directory_iterator(folder / "layers"))
        if (f.path().extension() == ".png") tiles.push_back(f.path());
    std::vector<uint8_t> bytes, px;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& t : tiles) {
        FILE* f = std::fopen(t.c_str(), "rb");
        if (!f) std::abort();
        bytes.resize(static_cast<size_t>(std::filesystem::file_size(t)));
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
        std::fclose(f);
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) std::abort();
        img.format = PNG_FORMAT_RGBA;
        px.resize(PNG_IMAGE_SIZE(img));
        if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) std::abort();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The resident memory of the process, in bytes.
double resident_bytes() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f || std::fscanf(f, "%ld %ld", &pages, &resident) != 2) std::abort();
    std::fclose(f);
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Opening a saved drawing of side² x layers, as the gallery does, against libpng reading the
// same tiles on one thread ("vs_libpng"), which reads them again before each open outside the
// timing: on a machine whose load moves, one yardstick at the start would weigh each open
// against other conditions. Cold is the first open of a session: nothing of an
// earlier drawing is held, so every texture is made new. Warm is opening another drawing of the
// same size over the open one, which takes over its textures; the two drawings are opened in
// turn. "rss_vs_raw" is the process's resident memory
// with the drawing open and its composite made (as the first frame shows it) over the
// drawing's raw layer bytes: whatever else the process holds counts against it, as it does for
// the user. "drawing_vs_raw" is what opening and compositing added to the process with no
// drawing open, over the same bytes (cold only). "cores_busy" is the processor time of all the
// process's threads (the driver's included) over the time on the clock while opening, and
// "cpu_vs_libpng" that processor time over the yardstick's: what opening could use of the
// cores it had, and the work it does beyond the yardstick's.
void BM_Open(benchmark::State& state) {
    const auto side = static_cast<uint32_t>(state.range(0));
    const auto layers = static_cast<size_t>(state.range(1));
    const bool warm = state.range(2) != 0;
    Engine& e = bench_setup::engine();
    const std::filesystem::path root = bench_folder().parent_path() / ("open" + std::to_string(side));
    const std::array<std::filesystem::path, 2> folders{root / "o.dabo", root / "p.dabo"};
    bench_setup::painted_drawing(e, side, layers, folders[0]);
    for (size_t i = 0; i < layers; ++i)
        e.mark_tiles_dirty(i, IRect{0, 0, static_cast<int32_t>(side), static_cast<int32_t>(side)});
    if (!e.save()) std::abort();
    std::filesystem::copy(folders[0], folders[1], std::filesystem::copy_options::recursive);
    if (warm && !e.open_document(folders[1])) std::abort();
    size_t tiles = 0, opened = 0;
    double seconds = 0, cpu = 0, resident = 0, added = 0, yardstick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        yardstick += libpng_open_seconds(folders[opened % 2]);
        state.ResumeTiming();
        if (!warm) {
            e.close_document();
            e.res.spare_canvas.clear();
            e.gpu.device.release_idle_memory();
        }
        e.gpu.device.poll_wait();
        const double before = resident_bytes();
        const double cpu_start = process_cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        if (!e.open_document(folders[opened++ % 2])) std::abort();
        e.gpu.device.poll_wait();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += process_cpu_seconds() - cpu_start;
        tiles += tile_count(e);
        state.PauseTiming();
        e.ensure_composite();
        e.gpu.device.poll_wait();
        resident = resident_bytes();
        added = resident - before;
        state.ResumeTiming();
    }
    const double raw = static_cast<double>(side) * side * 4 * static_cast<double>(layers);
    state.counters["tiles/s"] = benchmark::Counter(static_cast<double>(tiles), benchmark::Counter::kIsRate);
    state.counters["vs_libpng"] = yardstick / seconds;
    state.counters["cores_busy"] = cpu / seconds;
    state.counters["cpu_vs_libpng"] = cpu / yardstick;
    state.counters["rss_vs_raw"] = resident / raw;
    if (!warm) state.counters["drawing_vs_raw"] = added / raw;
    state.counters["threads"] = e.workers->size();
    state.SetBytesProcessed(static_cast<int64_t>(tiles) * 256 * 256 * 4);
    e.close_document();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_Open)
    ->ArgNames({"side", "layers", "warm"})
    ->Args({1024, 10, 0})
    ->Args({2048, 10, 0})
    ->Args({2048, 10, 1})
    ->Args({4096, 10, 0})
    ->Args({4096, 10, 1})
    ->Args({8192, 4, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace
