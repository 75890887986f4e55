// Recording a 60-second demo at 1920 x 1080: the whole run (the real interface rendered off
// screen, read back and piped into ffmpeg) in frames per second of video, against ffmpeg
// alone encoding the same frames, every one of them, with the same arguments: the raw RGBA the
// recorder writes, kept in a file by a stand-in for ffmpeg during a run of its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "demo.h"
#include "run_tool.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path& scratch() {
    static const fs::path folder = [] {
        const fs::path p = fs::temp_directory_path() / ("brimlet-demo-bench-" + std::to_string(::getpid()));
        fs::remove_all(p);
        fs::create_directories(p / "data");
        // The run's App keeps its settings in a data folder of the benchmark's own.
        ::setenv("XDG_DATA_HOME", (p / "data").c_str(), 1);
        ::setenv("DABO_LANG", "nl", 1);
        return p;
    }();
    return folder;
}

// Three phases of twelve strokes each, on two layers, fitted to 58 s between a lead and a tail
// of one second. At half the default pace the choices before each phase's strokes (layer, brush,
// size, colour) fit in its time, so the video lasts the plan's 60 s; at the default pace they
// alone would outlast the first two phases.
void write_plan(const fs::path& plan, const fs::path& durations) {
    nlohmann::json strokes = nlohmann::json::array();
    for (int phase = 0; phase < 3; ++phase)
        for (int i = 0; i < 12; ++i) {
            const double y = 150 + 110 * i;
            strokes.push_back({{"p", {{200, y}, {800, y + 60, 0.6}, {1400, y - 40}, {1800, y + 20}}},
                               {"c", {0.2 * phase, 0.4, 0.9 - 0.25 * phase}},
                               {"b", phase == 0 ? "pencil_hb" : "fineliner"},
                               {"s", 8 + 6 * phase},
                               {"phase", phase}});
        }
    const nlohmann::json file = {{"w", 2000}, {"h", 1500}, {"title", "Bank"}, {"strokes", strokes},
                                 {"phases", {{"0", {{"layer", "Schets"}}}, {"1", {{"layer", "Inkt"}}}}}};
    std::ofstream(plan) << file.dump();
    std::ofstream(durations) << R"({"lead": 1, "tail": 1, "phases": {"0": 20, "1": 19, "2": 19}})";
}

std::expected<demo::DemoArgs, std::string> recording(const fs::path& video) {
    const fs::path plan = scratch() / "plan.json", durs = scratch() / "tijden.json";
    write_plan(plan, durs);
    auto args = demo::parse_args({"brimlet", "--demo", plan.string(), "--durs", durs.string(), "--record",
                                  video.string(), "--size", "1920x1080", "--pace", "0.5"});
    if (!args) return std::unexpected(std::string("options"));
    if (!*args) return std::unexpected(args->error());
    return **args;
}

// The frames of a video, as ffprobe counts them in its stream; 0 when it cannot.
std::uint64_t frames_in(const fs::path& video) {
    const fs::path count = scratch() / "frames.txt";
    std::uint64_t frames = 0;
    if (bench_tool::run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                         "stream=nb_read_frames", "-of", "default=nw=1:nk=1", video.string()},
                        count.string()))
        std::ifstream(count) >> frames;
    return frames;
}

// The whole recording through demo::run, as the command line starts it.
void BM_Demo_Record60s_1080p(benchmark::State& state) {
    const fs::path video = scratch() / "demo.mp4";
    auto args = recording(video);
    if (!args) {
        state.SkipWithError(args.error().c_str());
        return;
    }
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const auto done = demo::run(*args);
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        if (!done) {
            state.SkipWithError(done.error().c_str());
            return;
        }
    }
    const std::uint64_t frames = frames_in(video);
    state.counters["video_frames"] = static_cast<double>(frames);
    state.counters["frames_per_s"] = static_cast<double>(frames) * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_Demo_Record60s_1080p)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// ffmpeg alone: every frame the recorder writes, as raw RGBA in a file (about 15 GB for the
// 1,801 frames of 60 s), encoded with the recorder's own arguments.
void BM_Demo_FfmpegFromRawFile_1080p(benchmark::State& state) {
    const fs::path video = scratch() / "demo.mp4", raw = scratch() / "frames.rgba", out = scratch() / "again.mp4";
    const std::uint64_t recorded = fs::exists(video) ? frames_in(video) : 0;
    if (recorded == 0) {
        state.SkipWithError("the recording benchmark runs first");
        return;
    }
    constexpr std::uint64_t FRAME_BYTES = 1920ull * 1080 * 4;
    // Room for the raw frames of 60 s at 30 frames a second, and some to spare.
    if (fs::space(scratch()).available < 2000 * FRAME_BYTES) {
        state.SkipWithError("no room for the raw frames");
        return;
    }
    // The same recording once more, its frames taken by a stand-in that the program search
    // finds first.
    const fs::path stand_in = scratch() / "stand-in";
    fs::create_directories(stand_in);
    std::ofstream(stand_in / "ffmpeg") << "#!/bin/sh\nexec cat > '" << raw.string() << "'\n";
    fs::permissions(stand_in / "ffmpeg", fs::perms::owner_all);
    auto args = recording(scratch() / "unused.mp4");
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (stand_in.string() + ":" + path).c_str(), 1);
    const auto captured = args ? demo::run(*args) : std::unexpected(args.error());
    ::setenv("PATH", path.c_str(), 1);
    const std::uint64_t frames = fs::exists(raw) ? fs::file_size(raw) / FRAME_BYTES : 0;
    if (!captured || frames != recorded || fs::file_size(raw) != frames * FRAME_BYTES) {
        state.SkipWithError("raw frames");
        return;
    }
    std::vector<std::string> ffmpeg = {"ffmpeg"};
    for (std::string a : demo::encoder_arguments(1920, 1080, out))
        ffmpeg.push_back(a == "-" ? raw.string() : a);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!bench_tool::run(ffmpeg)) {
            state.SkipWithError("ffmpeg");
            return;
        }
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    // Every frame went through the encoder: as many in its video as the recorder wrote.
    state.counters["video_frames"] = static_cast<double>(frames_in(out));
    state.counters["frames_per_s"] = static_cast<double>(frames) * static_cast<double>(state.iterations()) / seconds;
    std::error_code ignored;
    fs::remove_all(scratch(), ignored);
}
BENCHMARK(BM_Demo_FfmpegFromRawFile_1080p)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
