// The ambient loops: their lengths, level and seams, checked by our own counting and by sox
// reading them as WAV files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "relax.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace {

// Each kind is made once for all tests of this file.
const std::vector<std::int16_t>& loop_of(std::uint8_t kind) {
    // Inserting into a std::map moves none of its elements, so a reference returned for one kind
    // stays valid while other kinds are added.
    static std::map<std::uint8_t, std::vector<std::int16_t>> loops;
    auto it = loops.find(kind);
    if (it == loops.end()) it = loops.emplace(kind, relax::synth_ambient(kind, relax::SEED)).first;
    return it->second;
}

// The numbers go out in the machine's own byte order, which is WAV's order on a little-endian
// host. The stream closes on return, so sox finds a complete file afterwards.
void write_wav(const std::filesystem::path& path, const std::vector<std::int16_t>& s, std::uint32_t rate) {
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<std::uint32_t>(s.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the fmt chunk and 8 for the
    // data header make 36, then come the samples.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    // The fmt body is 16 bytes: PCM, one channel, the rate, two bytes per sample in each second,
    // two bytes per frame, 16 bits.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(bytes));
}

// A number that `sox … -n stat` printed under the name.
double stat_field(const std::string& report, const std::string& name) {
    const auto at = report.find(name);
    if (at == std::string::npos) {
        ADD_FAILURE() << name << " missing in\n" << report;
        // The failure is already recorded; the return value only lets the caller carry on.
        return NAN;
    }
    // Parsing starts behind the first colon after the name; stod skips the blanks and stops where
    // the number ends.
    return std::stod(report.substr(report.find(':', at) + 1));
}

} // namespace

TEST(RelaxSynth, EveryLoopHasItsLengthNoOffsetAndPeaksAtSeventyPercent) {
    for (std::uint8_t kind = 0; kind < relax::KIND_COUNT; ++kind) {
        SCOPED_TRACE(std::string(relax::KINDS[kind].id));
        const auto& s = loop_of(kind);
        ASSERT_EQ(s.size(), relax::KINDS[kind].loop_length);
        int peak = 0;
        double sum = 0.0;
        for (std::int16_t v : s) {
            peak = std::max(peak, std::abs(int{v}));
            sum += v;
        }
        // 0.7 × 32767 = 22936.9, cut to a whole number.
        EXPECT_EQ(peak, 22936);
        EXPECT_LT(std::fabs(sum / s.size()), 1.0);
        // The seam: the last sample runs into the first no more steeply than the loop does
        // anywhere else (the steepest step in a thousand).
        std::vector<int> steps;
        for (std::size_t i = 1; i < s.size(); ++i)
            steps.push_back(std::abs(s[i] - s[i - 1]));
        // nth_element puts only this one element in its sorted place. With 10000 steps that is
        // index 9990, so at most nine steps can be steeper than the limit.
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
        EXPECT_LE(std::abs(s.front() - s.back()), steps[steps.size() * 999 / 1000]);
    }
}

TEST(RelaxSynth, TheSameSeedGivesTheSameSamplesAnotherChangesTheNoise) {
    for (std::uint8_t kind = 0; kind < relax::KIND_COUNT; ++kind) {
        SCOPED_TRACE(std::string(relax::KINDS[kind].id));
        EXPECT_TRUE(relax::synth_ambient(kind, relax::SEED) == loop_of(kind));
        const auto other = relax::synth_ambient(kind, 8);
        ASSERT_EQ(other.size(), loop_of(kind).size());
        std::size_t same = 0;
        for (std::size_t i = 0; i < other.size(); ++i)
            same += other[i] == loop_of(kind)[i];
        // Kind 5 need only differ somewhere. The others may match in fewer than a tenth of the
        // samples, since two noises can hit the same value by chance.
        if (kind == 5)
            EXPECT_FALSE(other == loop_of(kind)) << "the melody is drawn anew";
        else
            EXPECT_LT(same, other.size() / 10) << "every sample of the noise changes";
    }
}

TEST(RelaxSynth, SoxReadsEachLoopAsWavOfItsLengthPeakAndNoOffset) {
    TempDir dir;
    for (std::uint8_t kind = 0; kind < relax::KIND_COUNT; ++kind) {
        SCOPED_TRACE(std::string(relax::KINDS[kind].id));
        const auto path = dir.path / (std::string(relax::KINDS[kind].id) + ".wav");
        write_wav(path, loop_of(kind), relax::RATE);
        const ToolRun info = run_tool("/usr/bin/sox", {"--i", "-s", path.string()});
        ASSERT_EQ(info.exit_code, 0) << info.err;
        EXPECT_EQ(std::stoul(info.out), relax::KINDS[kind].loop_length);
        // sox writes the stat report to stderr, so the fields are read from err.
        const ToolRun stat = run_tool("/usr/bin/sox", {path.string(), "-n", "stat"});
        ASSERT_EQ(stat.exit_code, 0) << stat.err;
        // The tolerance is about two samples: 1e-4 × 22050 = 2.2.
        EXPECT_NEAR(stat_field(stat.err, "Length (seconds)"), relax::KINDS[kind].loop_length / 22050.0, 1e-4);
        // The peak may lie on either side of zero, so the minimum is negated first. sox scales to
        // 32768, which gives 22936 / 32768 = 0.69995.
        const double top = std::max(stat_field(stat.err, "Maximum amplitude"),
                                    -stat_field(stat.err, "Minimum amplitude"));
        EXPECT_NEAR(top, 0.7, 0.001);
        EXPECT_NEAR(stat_field(stat.err, "Mean    amplitude"), 0.0, 1e-4);
    }
}
