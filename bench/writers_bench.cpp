// The export writers beside the common tools doing the same conversion from PNG files in
// the same run: a PDF page and an animated PNG of a 4096 x 4096 drawing (ImageMagick and
// ffmpeg), and a film of 300 frames at 1920 x 1080 (ffmpeg reading PNG files).
#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "anim.h"
#include "export.h"
#include "io.h"
#include "run_tool.h"
#include "video.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t SIDE = 4096;
constexpr uint32_t FILM_W = 1920, FILM_H = 1080, FILM_FPS = 30;
constexpr std::size_t FILM_FRAMES = 300, APNG_FRAMES = 4;

const fs::path& work_dir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("brimlet_writers_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

using bench_tool::run;

void save(const fs::path& p, std::span<const uint8_t> bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A drawing-like picture: soft gradients under hard-edged blocks, shifted by `seed`.
std::vector<uint8_t> picture(uint32_t w, uint32_t h, uint32_t seed) {
    std::vector<uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            const bool block = ((x + seed * 9) / 96 + (y + seed * 5) / 96) % 2 == 0;
            p[0] = static_cast<uint8_t>((x + seed) * 255 / w);
            p[1] = static_cast<uint8_t>(y * 255 / h);
            p[2] = block ? 210 : 50;
            p[3] = 255;
        }
    return px;
}

const std::vector<uint8_t>& drawing() {
    static const std::vector<uint8_t> px = picture(SIDE, SIDE, 0);
    return px;
}

// The drawing as a PNG file, the form the other tools start from.
const fs::path& drawing_png() {
    static const fs::path p = [] {
        const fs::path file = work_dir() / "tekening.png";
        save(file, *io::encode_png(SIDE, SIDE, drawing(), false));
        return file;
    }();
    return p;
}

const std::vector<std::vector<uint8_t>>& apng_frames() {
    static const std::vector<std::vector<uint8_t>> frames = [] {
        std::vector<std::vector<uint8_t>> out;
        for (std::size_t i = 0; i < APNG_FRAMES; ++i) {
            out.push_back(*io::encode_png(SIDE, SIDE, picture(SIDE, SIDE, static_cast<uint32_t>(i)), false));
            save(work_dir() / ("beeld" + std::to_string(i) + ".png"), out.back());
        }
        return out;
    }();
    return frames;
}

std::vector<uint8_t> encode_jpeg(const std::vector<uint8_t>& rgba, uint32_t w, uint32_t h) {
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, rgba.data(), static_cast<int>(w), 0, static_cast<int>(h), TJPF_RGBA, &out, &size,
                TJSAMP_420, 92, 0);
    std::vector<uint8_t> jpeg(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

// As the PDF export runs: the flattened drawing arrives as PNG, is decoded, encoded as JPEG at
// quality 92 and wrapped into the document.
void BM_PdfExport(benchmark::State& state) {
    std::ifstream in(drawing_png(), std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        const auto img = io::decode_png_rgba(png);
        std::vector<export_::PdfPage> pages{{encode_jpeg(img->pixels, SIDE, SIDE), std::nullopt, SIDE, SIDE}};
        auto pdf = export_::write_pdf(pages);
        benchmark::DoNotOptimize(pdf.data());
        state.counters["bytes"] = static_cast<double>(pdf.size());
    }
}
BENCHMARK(BM_PdfExport)->Unit(benchmark::kMillisecond)->Iterations(3);

// Debian's ImageMagick policy forbids writing PDF, so ImageMagick does the part of the
// conversion that costs: PNG in, JPEG at quality 92 out (the PDF writer only copies those bytes).
void BM_PdfImageMagickPngToJpeg(benchmark::State& state) {
    const std::string in = drawing_png().string(), out = (work_dir() / "im.jpg").string();
    for (auto _ : state)
        if (!run({"/usr/bin/convert", in, "-quality", "92", "-sampling-factor", "2x2", out}))
            state.SkipWithError("convert failed");
}
BENCHMARK(BM_PdfImageMagickPngToJpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The frames arrive as PNG files; the writer only re-chunks them.
void BM_ApngExport(benchmark::State& state) {
    const auto& frames = apng_frames();
    for (auto _ : state) {
        auto apng = anim::write_apng(frames, 8);
        benchmark::DoNotOptimize(apng->data());
    }
}
BENCHMARK(BM_ApngExport)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same with the frames' PNG encoding counted in, as the animation export pays it.
void BM_ApngExportWithPngEncoding(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> pixels;
    for (std::size_t i = 0; i < APNG_FRAMES; ++i)
        pixels.push_back(picture(SIDE, SIDE, static_cast<uint32_t>(i)));
    for (auto _ : state) {
        std::vector<std::vector<uint8_t>> frames;
        for (const auto& px : pixels)
            frames.push_back(*io::encode_png(SIDE, SIDE, px, false));
        auto apng = anim::write_apng(frames, 8);
        benchmark::DoNotOptimize(apng->data());
    }
}
BENCHMARK(BM_ApngExportWithPngEncoding)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ApngFfmpegFromPngs(benchmark::State& state) {
    apng_frames();
    const std::string in = (work_dir() / "beeld%d.png").string(), out = (work_dir() / "ff.apng").string();
    for (auto _ : state)
        if (!run({"/usr/bin/ffmpeg", "-y", "-framerate", "8", "-i", in, "-plays", "0", "-f", "apng", out}))
            state.SkipWithError("ffmpeg failed");
}
BENCHMARK(BM_ApngFfmpegFromPngs)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Film frames: one picture sliding sideways, handed over as RGB.
struct Film {
    std::vector<uint8_t> base; // RGB, twice as wide as the film
    Film() {
        const auto rgba = picture(FILM_W * 2, FILM_H, 0);
        base.reserve(rgba.size() / 4 * 3);
        for (std::size_t p = 0; p < rgba.size(); p += 4)
            base.insert(base.end(), &rgba[p], &rgba[p] + 3);
    }
    std::vector<uint8_t> frame(std::size_t i) const {
        std::vector<uint8_t> rgb(static_cast<std::size_t>(FILM_W) * FILM_H * 3);
        const std::size_t shift = (i * 4) % FILM_W;
        for (uint32_t y = 0; y < FILM_H; ++y)
            std::copy_n(&base[(static_cast<std::size_t>(y) * FILM_W * 2 + shift) * 3], FILM_W * 3,
                        &rgb[static_cast<std::size_t>(y) * FILM_W * 3]);
        return rgb;
    }
};

const Film& film() {
    static const Film f;
    return f;
}

video::FrameFn film_frames() {
    return [](std::size_t i) -> std::expected<std::vector<uint8_t>, std::string> { return film().frame(i); };
}

void BM_Mp4ThroughFfmpeg(benchmark::State& state) {
    const fs::path out = work_dir() / "film-ffmpeg.mp4";
    for (auto _ : state)
        if (!video::write_mp4_ffmpeg("/usr/bin/ffmpeg", out, FILM_W, FILM_H, FILM_FPS, FILM_FRAMES,
                                     film_frames(), {}))
            state.SkipWithError("ffmpeg failed");
    state.counters["fps"] = benchmark::Counter(static_cast<double>(FILM_FRAMES * state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mp4ThroughFfmpeg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Mp4ThroughLibav(benchmark::State& state) {
    const fs::path out = work_dir() / "film-libav.mp4";
    for (auto _ : state)
        if (!video::write_mp4_libav(out, FILM_W, FILM_H, FILM_FPS, FILM_FRAMES, film_frames(), {}))
            state.SkipWithError("libav failed");
    state.counters["fps"] = benchmark::Counter(static_cast<double>(FILM_FRAMES * state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mp4ThroughLibav)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ffmpeg alone, reading the same 300 frames from PNG files.
void BM_Mp4FfmpegFromPngs(benchmark::State& state) {
    const fs::path dir = work_dir() / "film";
    fs::create_directories(dir);
    for (std::size_t i = 0; i < FILM_FRAMES; ++i) {
        const auto rgb = film().frame(i);
        std::vector<uint8_t> rgba(rgb.size() / 3 * 4, 255);
        for (std::size_t p = 0, q = 0; p < rgb.size(); p += 3, q += 4)
            std::copy_n(&rgb[p], 3, &rgba[q]);
        char name[32];
        std::snprintf(name, sizeof name, "%03zu.png", i);
        save(dir / name, *io::encode_png(FILM_W, FILM_H, rgba, false));
    }
    const std::string rate = std::to_string(video::bit_rate(FILM_W, FILM_H));
    for (auto _ : state)
        if (!run({"/usr/bin/ffmpeg",
                  "-hide_banner",
                  "-loglevel",
                  "error",
                  "-y",
                  "-framerate",
                  "30",
                  "-i",
                  (dir / "%03d.png").string(),
                  "-c:v",
                  "libx264",
                  "-pix_fmt",
                  "yuv420p",
                  "-b:v",
                  rate,
                  "-g",
                  "30",
                  "-movflags",
                  "+faststart",
                  (work_dir() / "film-png.mp4").string()}))
            state.SkipWithError("ffmpeg failed");
    state.counters["fps"] = benchmark::Counter(static_cast<double>(FILM_FRAMES * state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mp4FfmpegFromPngs)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Removes the work folder when the program ends.
struct Cleanup {
    Cleanup() { work_dir(); } // made first, so it is still there when this ends
    ~Cleanup() {
        std::error_code ec;
        fs::remove_all(work_dir(), ec);
    }
} cleanup;

} // namespace
