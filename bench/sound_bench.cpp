// Sound: synthesising the seven relax loops; decoding a 30-second spoken reply (Ogg Opus) beside
// opusdec on the same file; the tempo change of that reply; one block of the relax generator.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "relax.h"
#include "run_tool.h"
#include "voice.h"

namespace {

namespace fs = std::filesystem;

using bench_tool::run;

// 30 s of a voice-like sound (a gliding tone with its overtones and a little noise), made by sox
// and encoded by opusenc as the service's replies are.
struct Reply {
    fs::path folder = fs::temp_directory_path() / ("brimlet_sound_bench_" + std::to_string(::getpid()));
    fs::path ogg = folder / "antwoord.opus";
    std::vector<std::uint8_t> bytes;
    Reply() {
        fs::create_directories(folder);
        const std::string wav = (folder / "antwoord.wav").string();
        if (!run({"/usr/bin/sox", "-r", "48000", "-c", "4", "-n", "-b", "16", "-c", "1", wav, "synth", "30", "sine", "120-260",
                  "sine", "240-520", "sine", "720-1560", "pinknoise", "remix", "1-4", "tremolo", "4", "60", "gain",
                  "-n", "-3"}) ||
            !run({"/usr/bin/opusenc", "--quiet", wav, ogg.string()}))
            std::abort();
        std::ifstream in(ogg, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ~Reply() { fs::remove_all(folder); }
};

const Reply& reply() {
    static Reply r;
    return r;
}

void BM_SynthAllSevenLoops(benchmark::State& state) {
    for (auto _ : state)
        for (std::uint8_t kind = 0; kind < relax::KIND_COUNT; ++kind)
            benchmark::DoNotOptimize(relax::synth_ambient(kind, relax::SEED));
}
BENCHMARK(BM_SynthAllSevenLoops)->Unit(benchmark::kMillisecond);

void BM_SynthLoop(benchmark::State& state) {
    const auto kind = static_cast<std::uint8_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(relax::synth_ambient(kind, relax::SEED));
    state.SetLabel(std::string(relax::KINDS[kind].id));
}
BENCHMARK(BM_SynthLoop)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void BM_DecodeReply30s(benchmark::State& state) {
    const auto& bytes = reply().bytes;
    for (auto _ : state) {
        const auto samples = voice::decode_ogg_opus(bytes);
        if (!samples || samples->size() < 30u * 48000) state.SkipWithError("decode");
        benchmark::DoNotOptimize(samples);
    }
}
BENCHMARK(BM_DecodeReply30s)->Unit(benchmark::kMillisecond);

// The same file through opusdec, written as WAV: the yardstick for the decoder above.
void BM_OpusdecReply30s(benchmark::State& state) {
    const std::string in = reply().ogg.string(), out = (reply().folder / "opusdec.wav").string();
    for (auto _ : state)
        if (!run({"/usr/bin/opusdec", "--quiet", "--rate", "48000", in, out})) state.SkipWithError("opusdec");
}
BENCHMARK(BM_OpusdecReply30s)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpeakPreparation30s(benchmark::State& state) {
    const auto samples = *voice::decode_ogg_opus(reply().bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(voice::change_tempo(voice::trim_silence(samples), 1.14f));
}
BENCHMARK(BM_SpeakPreparation30s)->Unit(benchmark::kMillisecond);

// What the sound thread asks of the relax generator for each 100 ms block.
void BM_AmbientBlock(benchmark::State& state) {
    relax::AmbientSource source{std::make_shared<std::atomic<float>>(0.6f),
                                std::make_shared<const std::vector<std::int16_t>>(relax::synth_ambient(3, relax::SEED)),
                                0, 0.0f};
    std::vector<std::int16_t> block(2205);
    for (auto _ : state) {
        source(block);
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_AmbientBlock)->Unit(benchmark::kMicrosecond);

} // namespace
