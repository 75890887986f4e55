#include "audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "audio/fake_output.h"
#include "logging.h"
#include "temp_dir.h"
#include "tool_run.h"

using namespace std::chrono_literals;

namespace {

// A source that never ends: a steady value in every block, and how often it was asked.
struct Endless {
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::int16_t value = 1000;
    bool operator()(std::span<std::int16_t> b) {
        ++*calls;
        std::fill(b.begin(), b.end(), value);
        return true;
    }
};

bool idle(std::string_view channel) {
    return FakeOutput::wait_until([&] { return !audio::is_playing(channel); }, 3s);
}

std::mutex g_log_lock;
std::vector<std::string> g_log;
void record(logging::Level, std::string_view target, std::string_view message) {
    std::lock_guard guard(g_log_lock);
    g_log.push_back(std::string(target) + " " + std::string(message));
}

} // namespace

TEST(Audio, BlockLengthFollowsTheRate) {
    const std::pair<std::uint32_t, std::size_t> cases[] = {
        {48000, 4800}, {22050, 2205}, {8000, 800}, {2000, 256}, {2569, 256}, {2570, 257}};
    for (auto [rate, block] : cases)
        EXPECT_EQ(audio::block_length(rate), block) << rate;
}

TEST(Audio, ShortSoundIsOneBlockPaddedWithSilence) {
    FakeOutput out(20.0);
    std::vector<std::int16_t> tone(100, 1234);
    audio::play_pcm("stem", 48000, tone);
    EXPECT_TRUE(audio::is_playing("stem"));
    ASSERT_TRUE(idle("stem"));
    ASSERT_TRUE(FakeOutput::wait_until([&] { return out.all_closed(); }, 20s));
    const auto streams = out.streams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0]->rate, 48000u);
    ASSERT_EQ(streams[0]->blocks.size(), 1u);
    const auto& block = streams[0]->blocks[0];
    ASSERT_EQ(block.size(), 4800u);
    EXPECT_EQ(std::count(block.begin(), block.begin() + 100, 1234), 100);
    EXPECT_EQ(std::count(block.begin() + 100, block.end(), 0), 4700);
}

TEST(Audio, LongSoundPlaysEverySampleInOrder) {
    FakeOutput out(50.0);
    std::vector<std::int16_t> ramp(22050 * 2 + 17);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(i % 30000);
    audio::play_pcm("rust", 22050, ramp);
    ASSERT_TRUE(idle("rust"));
    ASSERT_TRUE(FakeOutput::wait_until([&] { return out.all_closed(); }, 20s));
    const auto s = out.streams().at(0)->samples();
    ASSERT_EQ(s.size(), 2205u * 21);
    EXPECT_TRUE(std::equal(ramp.begin(), ramp.end(), s.begin()));
    EXPECT_TRUE(std::all_of(s.begin() + static_cast<std::ptrdiff_t>(ramp.size()), s.end(),
                            [](std::int16_t v) { return v == 0; }));
}

TEST(Audio, EmptySoundFreesTheChannelAtOnce) {
    // An output so slow that one block, even of silence, would keep the channel for 100 s:
    // freed within the limit means freed without waiting for anything to play.
    FakeOutput out(0.001);
    audio::play_pcm("spel", 22050, {});
    // A real clock for the wait only, one generous limit: a busy machine may start the thread late.
    ASSERT_TRUE(FakeOutput::wait_until([&] { return !audio::is_playing("spel"); }, 20s));
    ASSERT_TRUE(FakeOutput::wait_until([&] { return out.all_closed(); }, 20s));
    EXPECT_TRUE(out.streams().at(0)->blocks.empty());
}

TEST(Audio, StopBeforeTheOutputOpensQueuesNothing) {
    FakeOutput out;
    out.hold_open();
    Endless source;
    audio::play("test", 8000, source);
    EXPECT_TRUE(audio::is_playing("test"));
    audio::stop("test");
    EXPECT_FALSE(audio::is_playing("test"));
    out.release_open();
    ASSERT_TRUE(FakeOutput::wait_until([&] { return out.all_closed() && !out.streams().empty(); }, 20s));
    EXPECT_TRUE(out.streams()[0]->blocks.empty());
    EXPECT_TRUE(out.streams()[0]->reset);
    EXPECT_EQ(*source.calls, 0);
}

TEST(Audio, StopAndReplaceOnOneChannel) {
    FakeOutput out;
    // Unknown channels: nothing to stop, nothing playing.
    audio::stop("a");
    EXPECT_FALSE(audio::is_playing("a"));

    Endless first{.value = 1};
    audio::play("stem", 48000, first);
    ASSERT_TRUE(FakeOutput::wait_until([&] { return *first.calls >= 4; }, 20s));
    // Four blocks in flight, no more, while the first are still playing.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(*first.calls, 4);

    Endless second{.value = 2};
    audio::play("stem", 48000, second);
    EXPECT_TRUE(audio::is_playing("stem"));
    // The first sound's thread ends soon and leaves the newer entry alone.
    ASSERT_TRUE(FakeOutput::wait_until(
        [&] {
            const auto s = out.streams();
            return s.size() == 2 && s[0]->closed;
        },
        20s));
    EXPECT_TRUE(out.streams()[0]->reset);
    EXPECT_TRUE(audio::is_playing("stem"));
    // Another channel plays beside it.
    Endless other{.value = 3};
    audio::play("rust", 22050, other);
    EXPECT_TRUE(audio::is_playing("rust"));
    audio::stop("stem");
    EXPECT_FALSE(audio::is_playing("stem"));
    EXPECT_TRUE(audio::is_playing("rust"));
    audio::stop("rust");
    ASSERT_TRUE(FakeOutput::wait_until([&] { return out.all_closed(); }, 20s));
}

// At the end every sound's thread has ended, so none outlives what it plays into.
TEST(Audio, StopAllEndsEverySoundThread) {
    FakeOutput out;
    Endless first{.value = 1}, second{.value = 2};
    audio::play("stem", 48000, first);
    audio::play("rust", 22050, second);
    ASSERT_TRUE(FakeOutput::wait_until([&] { return *first.calls >= 4 && *second.calls >= 4; }, 20s));
    EXPECT_TRUE(audio::stop_all(5s));
    EXPECT_FALSE(audio::is_playing("stem"));
    EXPECT_FALSE(audio::is_playing("rust"));
    EXPECT_TRUE(out.all_closed());
    EXPECT_TRUE(audio::stop_all(0ms)) << "nothing left to wait for";
}

TEST(Audio, WithoutADeviceNothingPlaysAndTheLogSaysWhy) {
    logging::set_sink({record, nullptr});
    FakeOutput out(1.0, false);
    audio::play_pcm("spel", 22050, std::vector<std::int16_t>(22050, 5));
    ASSERT_TRUE(idle("spel"));
    EXPECT_EQ(out.refused(), 1u);
    logging::set_sink({});
    std::lock_guard guard(g_log_lock);
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log.back().rfind("Dabo::audio geluid: uitvoer openen mislukt", 0), 0u) << g_log.back();
}

// SDL's disk driver writes what the device was given to a file; sox measures it.
TEST(Audio, RealOutputThroughSdlsDiskDriver) {
    TempDir dir;
    const auto file = dir.path / "uit.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    std::vector<std::int16_t> tone(11025); // half a second of 1 kHz at 22,050 Hz
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(std::lround(16000.0 * std::sin(2.0 * M_PI * 1000.0 * i / 22050.0)));
    audio::play_pcm("spel", 22050, tone);
    ASSERT_TRUE(FakeOutput::wait_until([&] { return !audio::is_playing("spel"); }, 5s));
    const std::string raw = read_file(file);
    // Every sample went out, the padded block included; silence around it only.
    ASSERT_GE(raw.size(), 2u * 2205 * 5);
    const ToolRun stat = run_tool("/usr/bin/sox", {"-t", "raw", "-r", "22050", "-e", "signed", "-b", "16", "-c", "1",
                                                   file.string(), "-n", "stat"});
    ASSERT_EQ(stat.exit_code, 0) << stat.err;
    const auto field = [&](const std::string& name) {
        const auto at = stat.err.find(name);
        EXPECT_NE(at, std::string::npos) << stat.err;
        return std::stod(stat.err.substr(stat.err.find(':', at) + 1));
    };
    EXPECT_NEAR(field("Maximum amplitude"), 16000.0 / 32768.0, 0.001);
    EXPECT_NEAR(field("Minimum amplitude"), -16000.0 / 32768.0, 0.001);
    EXPECT_GE(field("Length (seconds)"), 0.5);
    // The whole tone, in one piece: as many samples above half its height as the tone has.
    std::size_t loud = 0;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[i]) |
                                                 (static_cast<std::uint8_t>(raw[i + 1]) << 8));
        if (std::abs(v) > 8000) ++loud;
    }
    const auto expected = std::count_if(tone.begin(), tone.end(), [](std::int16_t v) { return std::abs(v) > 8000; });
    EXPECT_EQ(loud, static_cast<std::size_t>(expected));
}
