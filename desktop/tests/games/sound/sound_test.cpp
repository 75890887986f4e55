// The synthesised game sounds: their length, repeatability and range, checked in our own
// samples and, written out as a WAV file, by an independent reader (sox); and that a new game
// sound replaces the one still playing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "audio/fake_output.h"
#include "sound.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace {

using namespace std::chrono_literals;
using sound::GameSound;

// A 16-bit mono PCM WAV file of the samples.
void write_wav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
    f.write("RIFF", 4);
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(sound::RATE);
    u32(sound::RATE * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    f.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// The number after `label` in sox's report.
double sox_field(const std::string& report, const std::string& label) {
    const auto at = report.find(label);
    if (at == std::string::npos) return -1.0;
    const auto colon = report.find(':', at);
    return std::stod(report.substr(colon + 1));
}

TEST(GameSounds, LengthRangeAndRepeat) {
    struct Case {
        GameSound kind;
        std::size_t length;
    };
    TempDir dir;
    for (const Case& c : {Case{GameSound::SwishDown, 7717}, Case{GameSound::SwishUp, 6615}}) {
        const auto samples = sound::samples(c.kind);
        ASSERT_EQ(samples.size(), c.length);
        EXPECT_EQ(sound::samples(c.kind), samples) << "the generator starts afresh";
        EXPECT_EQ(samples.front(), 0);
        EXPECT_EQ(samples.back(), 0);
        int peak = 0;
        for (const std::int16_t s : samples) peak = std::max(peak, std::abs(int{s}));
        EXPECT_LE(peak, 32000);
        // Filtered noise with a swell: clearly audible, not near silence.
        EXPECT_GT(peak, 2000);
        // The fade-out: the last samples shrink towards zero.
        for (std::size_t j = 1; j < 20; ++j)
            EXPECT_LE(std::abs(int{samples[c.length - 1 - j]}), 32000 * static_cast<int>(j) / 220 + 1);

        const auto wav = dir.path / "klank.wav";
        write_wav(wav, samples);
        const std::string info = tool_out("/usr/bin/sox", {"--i", "-s", wav.string()});
        EXPECT_EQ(std::stoul(info), c.length);
        const std::string rate = tool_out("/usr/bin/sox", {"--i", "-r", wav.string()});
        EXPECT_EQ(std::stoul(rate), sound::RATE);
        // "stat" reports on standard error, amplitudes as fractions of 32768.
        const ToolRun run = run_tool("/usr/bin/sox", {wav.string(), "-n", "stat"});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const std::string stat = run.err;
        EXPECT_LE(sox_field(stat, "Maximum amplitude"), 32000.0 / 32768.0 + 1e-4) << stat;
        EXPECT_GE(sox_field(stat, "Minimum amplitude"), -32000.0 / 32768.0 - 1e-4) << stat;
        EXPECT_NEAR(sox_field(stat, "Length (seconds)"), static_cast<double>(c.length) / 22050.0, 1e-4);
    }
    // The two effects differ: one closes its filter, the other opens it.
    auto down = sound::samples(GameSound::SwishDown);
    down.resize(6615);
    EXPECT_NE(down, sound::samples(GameSound::SwishUp));
}

TEST(GameSounds, ANewSoundReplacesTheOneStillPlaying) {
    FakeOutput out(1.0);
    sound::play(GameSound::SwishDown);
    ASSERT_TRUE(FakeOutput::wait_until([&] { return out.streams().size() == 1; }, 2s));
    sound::play(GameSound::SwishUp);
    ASSERT_TRUE(FakeOutput::wait_until(
        [&] {
            const auto s = out.streams();
            return s.size() == 2 && s[0]->closed;
        },
        2s));
    const auto streams = out.streams();
    EXPECT_TRUE(streams[0]->reset) << "SwishDown was cut off";
    EXPECT_EQ(streams[1]->rate, sound::RATE);
    ASSERT_TRUE(FakeOutput::wait_until([&] { return !audio::is_playing("spel"); }, 3s));
    const auto played = out.streams()[1]->samples();
    const auto up = sound::samples(GameSound::SwishUp);
    ASSERT_GE(played.size(), up.size());
    EXPECT_EQ(std::vector<std::int16_t>(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(up.size())), up);
}

} // namespace
