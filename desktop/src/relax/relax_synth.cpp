// The seven ambient loops, computed in double precision from one xorshift generator whose draws
// come strictly in the order of each recipe, so a kind and seed always give the same samples.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "relax.h"

namespace relax {

namespace {

// Builds a loop by letting one recipe per kind fill a buffer of doubles that is one second longer
// than the loop, then folding that extra second into the start and scaling to 16 bits. The recipes
// share small stateful filters, a burst generator and one random generator passed by reference.
// Each draw moves that generator on, so adding, dropping or reordering a draw changes everything
// drawn after it. Recipes add their events on top of a background bed and must clip them at the
// buffer's end themselves.
constexpr double SR = 22050.0;
constexpr double TWO_PI = 2.0 * std::numbers::pi;

struct Random {
    std::uint64_t x;
    // The lowest bit is forced on because an xorshift state of zero would stay zero for ever. The
    // kind is mixed in, so kinds sharing a seed get different sequences.
    Random(std::uint8_t kind, std::uint64_t seed)
        : x((seed * 0x28B7BD766A05068BULL + kind * 0x9E3779B97F4A7C15ULL) | 1ULL) {}
    double u() {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // The top 53 bits fill a double's precision exactly, giving 0 up to but not including 1.
        return static_cast<double>(x >> 11) * 0x1p-53;
    }
    double white() { return 2.0 * u() - 1.0; }
};

// A duration or position drawn as a double, as a sample count (towards zero).
std::size_t count(double v) {
    return v <= 0.0 ? 0 : static_cast<std::size_t>(v);
}

// One-pole low-pass that keeps its last output, so each signal needs its own instance. A higher
// cutoff makes `a` smaller and lets the output follow faster: 2,600 Hz gives about 0.48.
struct LowPass {
    double a, y = 0.0;
    explicit LowPass(double cutoff) : a(std::exp(-TWO_PI * cutoff / SR)) {}
    double step(double x) {
        y = a * y + (1.0 - a) * x;
        return y;
    }
};

struct Brown {
    double b = 0.0;
    double step(double white) {
        // The factor 0.998 leaks the running sum, so it cannot wander off: with input within ±1 it
        // stays below 10.
        b = (b + 0.02 * white) * 0.998;
        return b;
    }
};

// Paul Kellet's refined pink-noise filter.
struct Pink {
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    double step(double w) {
        b0 = 0.99886 * b0 + 0.0555179 * w;
        b1 = 0.99332 * b1 + 0.0750759 * w;
        b2 = 0.969 * b2 + 0.153852 * w;
        b3 = 0.8665 * b3 + 0.3104856 * w;
        b4 = 0.55 * b4 + 0.5329522 * w;
        b5 = -0.7616 * b5 - 0.016898 * w;
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + 0.5362 * w;
        // Set after the sum, so this term carries the previous sample's noise.
        b6 = 0.115926 * w;
        return pink;
    }
};

// A drop or bubble: a sine with a 2 ms attack, an exponential decay and an optional upward glide.
struct Burst {
    double frequency, amplitude, glide = 0.0, glide_time = 1.0, decay;
};
// Adds to what is in the buffer without a bounds check; the caller keeps `at + length` within its
// size. The phase is summed step by step, so a gliding frequency causes no jumps in the wave.
void add_burst(std::vector<double>& buffer, std::size_t at, std::size_t length, const Burst& b) {
    double phase = 0.0;
    for (std::size_t j = 0; j < length; ++j) {
        const double t = static_cast<double>(j) / SR;
        phase += TWO_PI * b.frequency * (1.0 + b.glide * std::min(t / b.glide_time, 1.0)) / SR;
        buffer[at + j] += std::sin(phase) * b.amplitude * std::min(t / 0.002, 1.0) * std::exp(-t / b.decay);
    }
}

// A position anywhere in the buffer.
std::size_t position(Random& rng, std::size_t total) {
    // The cap keeps the result a valid index, so the callers' `g - p` is at least 1.
    return std::min(count(rng.u() * static_cast<double>(total)), total - 1);
}

void rain(std::vector<double>& buf, Random& rng) {
    const std::size_t g = buf.size();
    Pink pink;
    LowPass lp(2600);
    for (double& v : buf)
        v = 0.5 * lp.step(0.11 * pink.step(rng.white()));
    for (int i = 0; i < 750; ++i) {
        const std::size_t p = position(rng, g);
        const double f = 1800 + 2800 * rng.u();
        const double a = 0.02 + 0.05 * rng.u();
        // 793 samples are six decay times of 6 ms, by which the drop has faded to about 0.25 %.
        // The 750 drops over 25 s make 30 a second.
        add_burst(buf, p, std::min<std::size_t>(793, g - p), {f, a, 0.0, 1.0, 0.006});
    }
    // Fewer, lower and longer drops, about two a second, whose pitch rises 40 % within 18 ms.
    for (int i = 0; i < 50; ++i) {
        const std::size_t p = position(rng, g);
        const double f = 600 + 500 * rng.u();
        const double a = 0.08 + 0.06 * rng.u();
        add_burst(buf, p, std::min<std::size_t>(2381, g - p), {f, a, 0.4, 0.018, 0.018});
    }
}

void sea(std::vector<double>& buf, Random& rng) {
    const std::size_t g = buf.size();
    std::vector<double> envelope(g, 0.0);
    // Lays waves of 6 to 10 s end to end; the last one is cut off at the buffer's end.
    for (std::size_t s = 0; s < g;) {
        const std::size_t l = count((6 + 4 * rng.u()) * SR);
        const double h = 0.6 + 0.4 * rng.u();
        for (std::size_t j = 0; j < l && s + j < g; ++j) {
            const double x = static_cast<double>(j) / static_cast<double>(l);
            // The swell climbs along a quarter sine to 1 at 35 % of the wave, then decays to about
            // 0.07 at its end. Both branches give 1 at the join.
            const double shape =
                x < 0.35 ? std::sin(x / 0.35 * std::numbers::pi / 2) : std::exp(-4.2 * (x - 0.35));
            envelope[s + j] = h * shape + 0.18;
        }
        s += l;
    }
    Pink pink;
    Brown brown;
    LowPass hiss_lp(5000), body_lp(700), env_lp(3);
    for (std::size_t i = 0; i < g; ++i) {
        const double w1 = rng.white();
        const double w2 = rng.white();
        const double hiss = hiss_lp.step(0.11 * pink.step(w2));
        const double body = body_lp.step(3.5 * brown.step(w1));
        // The 3 Hz filter rounds the small step in the envelope where one wave ends and the next
        // begins.
        const double env = env_lp.step(envelope[i]);
        // The hiss follows the square of the envelope, so it nearly vanishes between waves and
        // stands out at the crests.
        buf[i] = body * env + 0.35 * hiss * env * env;
    }
}

void forest(std::vector<double>& buf, Random& rng) {
    const std::size_t g = buf.size();
    Brown brown;
    LowPass lp(400);
    for (std::size_t i = 0; i < g; ++i) {
        const double y = lp.step(3.5 * brown.step(rng.white()));
        // The slow sine moves the wind between 10 % and full strength about every 14 s.
        buf[i] = 0.6 * y * (0.55 + 0.45 * std::sin(TWO_PI * 0.07 * static_cast<double>(i) / SR));
    }
    for (std::size_t c = count(rng.u() * SR); c < g;) {
        // Gives 2 to 6 chirps.
        const std::size_t chirps = std::min<std::size_t>(count(5 * rng.u()), 4) + 2;
        const double base = 2400 + 1600 * rng.u();
        std::size_t s = c;
        for (std::size_t k = 1; k <= chirps; ++k) {
            const double ratio = 0.9 + 0.25 * rng.u();
            const double amp = 0.07 + 0.06 * rng.u();
            const std::size_t l = std::min(count((0.06 + 0.1 * rng.u()) * SR), g - s);
            double phase = 0.0;
            for (std::size_t j = 0; j < l; ++j) {
                const double x = static_cast<double>(j) / static_cast<double>(l);
                const double vibrato = std::sin(TWO_PI * 28 * static_cast<double>(j) / SR);
                // The pitch climbs 25 % over the chirp, with a vibrato of 120 Hz either way around
                // it.
                phase += (120 * vibrato + base * ratio * (1 + 0.25 * x)) * TWO_PI / SR;
                buf[s + j] += std::sin(std::numbers::pi * x) * std::sin(phase) * amp;
            }
            // Drawn before the check for the last chirp, so that chirp uses up a draw too. The gap
            // counts from the start of a chirp, not its end, so neighbours may overlap.
            const std::size_t gap = count((0.1 + 0.12 * rng.u()) * SR);
            if (k == chirps) break;
            s += gap;
            if (s >= g) break;
        }
        c += count((1.5 + 3.5 * rng.u()) * SR);
    }
}

// y = b·(w − w₋₂) + a1·y₋₁ + a2·y₋₂
struct BandPass {
    // The caller passes in the sample from two steps back, so both filters in the brook share one
    // noise history. A constant input gives no output, since its difference is zero.
    double b, a1, a2;
    double y1 = 0, y2 = 0;
    double step(double w, double w2) {
        const double y = b * (w - w2) + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

void brook(std::vector<double>& buf, Random& rng) {
    const std::size_t g = buf.size();
    BandPass low{0.15339030676516907, 1.637842414530201, -0.6932193864696619};
    BandPass high{0.19641924474401803, 1.3015655753165971, -0.6071615105119639};
    LowPass level_lp(9);
    double w_1 = 0.0, w_2 = 0.0;
    for (std::size_t i = 0; i < g; ++i) {
        const double w = rng.white();
        const double v = rng.u();
        const double y1 = low.step(w, w_2);
        const double y2 = high.step(w, w_2);
        // The older sample must be moved first, or both would hold the newest one.
        w_2 = w_1;
        w_1 = w;
        const double level = level_lp.step(v);
        // The smoothed draws hover around 0.5, so the gain wavers around 1.
        buf[i] = (level + 0.5) * (0.6 * y1 + 0.25 * y2);
    }
    for (int i = 0; i < 294; ++i) {
        const std::size_t p = position(rng, g);
        const double f = 380 + 500 * rng.u();
        const double a = 0.03 + 0.04 * rng.u();
        add_burst(buf, p, std::min<std::size_t>(1587, g - p), {f, a, 1.2, 0.012, 0.012});
    }
}

void fire(std::vector<double>& buf, Random& rng) {
    const std::size_t g = buf.size();
    Brown brown;
    LowPass lp(300);
    for (double& v : buf)
        v = 0.7 * lp.step(3.5 * brown.step(rng.white()));
    std::size_t group = 0;
    do {
        const std::size_t crackles = std::min<std::size_t>(count(4 * rng.u()), 3) + 1;
        std::size_t c = group;
        for (std::size_t k = 0; k < crackles && c < g; ++k) {
            const std::size_t l = count((0.002 + 0.004 * rng.u()) * SR);
            const std::size_t m = std::min(l, g - c);
            const double strength = 0.1 + 0.35 * rng.u();
            // A fresh filter for each crackle; subtracting its output from the noise leaves the
            // high part.
            LowPass h(3000);
            for (std::size_t j = 0; j < m; ++j) {
                const double w = rng.white();
                const double low = h.step(w);
                buf[c + j] += (w - low) * strength *
                              std::exp(-3.0 * static_cast<double>(j) / static_cast<double>(m));
            }
            c += count((0.01 + 0.05 * rng.u()) * SR);
        }
        // Counted from the start of the group, so groups may overlap. At least 0.05 s is added, so
        // the loop ends.
        group += count((0.05 + 0.4 * rng.u()) * SR);
    } while (group < g);
}

void music(std::vector<double>& buf, Random& rng) {
    const std::size_t g = buf.size();
    const double fifth = 65.4075 * std::pow(2.0, 7.0 / 12.0);
    for (std::size_t i = 0; i < g; ++i) {
        const double s = static_cast<double>(i) / SR;
        buf[i] = (0.05 * std::sin(TWO_PI * 65.4075 * s) + 0.035 * std::sin(TWO_PI * fifth * s)) *
                 (0.7 + 0.3 * std::sin(TWO_PI * 0.05 * s));
    }
    constexpr int SCALE[5] = {0, 2, 4, 7, 9};
    // Adds one note with two overtones and a 30 ms attack, clipped at the buffer's end. The
    // lengths passed in are five times their decay, such as 11 s for 2.2 s.
    const auto note = [&](std::size_t q, double frequency, std::size_t length, double amp, double decay) {
        for (std::size_t k = 0; k < std::min(length, g - q); ++k) {
            const double s = static_cast<double>(k) / SR;
            const double phi = TWO_PI * frequency * s;
            buf[q + k] += amp * (std::sin(phi) + 0.25 * std::sin(2 * phi) + 0.06 * std::sin(3 * phi)) *
                          std::min(s / 0.03, 1.0) * std::exp(-s / decay);
        }
    };
    int degree = 2;
    for (std::size_t q = 11025; q < g;) {
        const int step = static_cast<int>(std::min<std::size_t>(count(5 * rng.u()), 4));
        // Moves the melody by -2 to +2 degrees and keeps it within 0 to 9: from 9, a step of 4
        // gives 13, clamped to 11, minus 2 is 9 again.
        degree = std::clamp(degree + step, 2, 11) - 2;
        // Degrees 5 to 9 repeat the scale an octave higher: degree 7 gives 4 + 12 = 16 semitones,
        // about 659 Hz.
        const int semitone = degree >= 5 ? SCALE[degree - 5] + 12 : SCALE[degree];
        const double frequency = 261.63 * std::pow(2.0, semitone / 12.0);
        note(q, frequency, 242550, 0.14, 2.2);
        if (count(4 * rng.u()) == 0) note(q, frequency / 2, 308700, 0.06, 2.8);
        q += count((1.2 + 1.8 * rng.u()) * SR);
    }
    // A feedback delay: the echo runs in place, so every echo is echoed again.
    for (std::size_t i = 7276; i < g; ++i)
        buf[i] += 0.35 * buf[i - 7276];
}

void bowl(std::vector<double>& buf, Random& rng) {
    const std::size_t g = buf.size();
    const double f = 196 + 20 * rng.u();
    // Two sines a few tenths of a hertz to a few hertz apart beat against each other: a detune of
    // 0.8 Hz swells every 1.25 s.
    const auto partial = [f](double t, double m, double detune, double amp, double decay) {
        return 0.5 * amp * (std::sin(TWO_PI * m * f * t) + std::sin(TWO_PI * (m * f + detune) * t)) *
               std::exp(-t / decay);
    };
    for (std::size_t q = 4410; q < g;) {
        for (std::size_t k = 0; k < std::min<std::size_t>(308700, g - q); ++k) {
            const double t = static_cast<double>(k) / SR;
            buf[q + k] += 0.6 * std::min(t / 0.01, 1.0) *
                          (partial(t, 1, 0.8, 0.5, 5.5) + partial(t, 2.71, 1.8, 0.28, 3.4375) +
                           partial(t, 5.15, 2.8, 0.14, 2.5) + partial(t, 8.4, 3.8, 0.06, 1.9642857142857144));
        }
        // Strikes come 9 to 13 s apart while each rings for up to 14 s, so they overlap.
        q += count((9 + 4 * rng.u()) * SR);
    }
}

} // namespace

std::vector<std::int16_t> synth_ambient(std::uint8_t kind, std::uint64_t seed) {
    // `at` throws for a kind out of range, so the default branch below is reached by kind 6 alone.
    const std::size_t n = KINDS.at(kind).loop_length;
    const std::size_t extra = static_cast<std::size_t>(SR);
    std::vector<double> buf(n + extra, 0.0);
    Random rng(kind, seed);
    switch (kind) {
    case 0:
        rain(buf, rng);
        break;
    case 1:
        sea(buf, rng);
        break;
    case 2:
        forest(buf, rng);
        break;
    case 3:
        brook(buf, rng);
        break;
    case 4:
        fire(buf, rng);
        break;
    case 5:
        music(buf, rng);
        break;
    default:
        bowl(buf, rng);
        break;
    }
    // The second after the loop fades out over the loop's first second while the start fades in
    // (equal power), so the loop's last sample flows into its first.
    std::vector<double> out(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
    // At i = 0 the output is exactly `buf[n]`, the sample that followed the loop's last one,
    // `buf[n - 1]`.
    for (std::size_t i = 0; i < extra; ++i) {
        const double x = static_cast<double>(i) / SR;
        out[i] = std::sin(x * std::numbers::pi / 2) * buf[i] + std::sin((1 - x) * std::numbers::pi / 2) * buf[n + i];
    }
    double sum = 0.0;
    for (double v : out)
        sum += v;
    const double mean = sum / static_cast<double>(n);
    // The tiny floor avoids a division by zero when the buffer is silent.
    double peak = 1e-9;
    for (double v : out)
        peak = std::max(peak, std::fabs(v - mean));
    std::vector<std::int16_t> samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = static_cast<std::int16_t>(std::clamp((out[i] - mean) * 22936.9 / peak, -32767.0, 32767.0));
    return samples;
}

std::string_view kind_emoji(std::uint8_t kind) {
    return kind < KIND_COUNT ? KINDS[kind].emoji : std::string_view("🌿");
}

} // namespace relax
