// What the engine tests share: one GPU context and engine for the process, small drawings,
// pixel upload and read-back, and the comparison of read-backs with a CPU reference.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "engine.h"
#include "io.h"
#include "logging.h"

namespace fixture {

// The log records of the process from the first call on, one line each as the log file
// writes them: "<level, five wide> <target>: <message>".
struct CapturedLog {
    std::mutex lock;
    std::string text;
};

inline CapturedLog& captured_log() {
    static CapturedLog c;
    return c;
}

inline void capture_log() {
    static const bool installed = [] {
        logging::set_sink({[](logging::Level level, std::string_view target, std::string_view message) {
                               std::string name(logging::level_name(level));
                               name.resize(5, ' ');
                               CapturedLog& c = captured_log();
                               std::lock_guard guard(c.lock);
                               c.text +=
                                   name + " " + std::string(target) + ": " + std::string(message) + "\n";
                           },
                           nullptr});
        return true;
    }();
    (void)installed;
}

inline std::string log_text() {
    CapturedLog& c = captured_log();
    std::lock_guard guard(c.lock);
    return c.text;
}

inline gpu::GpuContext& ctx() {
    static gpu::GpuContext c = [] {
        auto r = gpu::GpuContext::new_(gpu::create_instance());
        if (!r) {
            std::fprintf(stderr, "%s\n", r.error().c_str());
            std::abort();
        }
        return *r;
    }();
    return c;
}

inline Engine& engine() {
    static Engine e = Engine::new_(ctx());
    return e;
}

inline DocMeta meta(uint32_t w, uint32_t h, size_t layers) {
    DocMeta m;
    m.width = w;
    m.height = h;
    m.background_visible = false;
    for (size_t i = 0; i < layers; ++i) {
        LayerMeta l;
        l.id = static_cast<uint32_t>(i + 1);
        l.name = "Laag " + std::to_string(i + 1);
        m.layers.push_back(l);
    }
    m.active_layer = 1;
    m.next_layer_id = static_cast<uint32_t>(layers + 1);
    return m;
}

// The shared engine with a fresh drawing of that description open and a neutral view.
inline Engine& open(DocMeta m) {
    Engine& e = engine();
    e.drawing = {};
    e.display = {};
    e.drawing.doc = e.install_document(std::move(m), std::nullopt);
    return e;
}

inline void upload(const Engine& e, const gpu::Texture& t, const std::vector<uint8_t>& px) {
    io::upload_rect(e.gpu, t, {0, 0, static_cast<int32_t>(t.width()), static_cast<int32_t>(t.height())}, px);
}

inline std::vector<uint8_t> read(const Engine& e, const gpu::Texture& t) {
    auto px =
        io::read_back(e.gpu, t, {0, 0, static_cast<int32_t>(t.width()), static_cast<int32_t>(t.height())});
    EXPECT_TRUE(px.has_value());
    return px.value_or(std::vector<uint8_t>{});
}

using Px = std::array<float, 4>;

inline uint8_t to_byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

inline Px from_bytes(const std::vector<uint8_t>& px, size_t i) {
    return {px[i * 4] / 255.0f, px[i * 4 + 1] / 255.0f, px[i * 4 + 2] / 255.0f, px[i * 4 + 3] / 255.0f};
}

// A small straight CPU copy of a read-back, for computing references: clamped reads at the
// edges and bilinear samples at pixel-centre coordinates, as the GPU samples.
struct Img {
    std::vector<uint8_t> px;
    uint32_t w = 16, h = 16;
    Px at(int x, int y) const {
        x = std::clamp(x, 0, static_cast<int>(w) - 1);
        y = std::clamp(y, 0, static_cast<int>(h) - 1);
        return from_bytes(px, static_cast<size_t>(y) * w + static_cast<size_t>(x));
    }
    Px sample(float qx, float qy) const {
        const float gx = qx - 0.5f, gy = qy - 0.5f;
        const int x0 = static_cast<int>(std::floor(gx)), y0 = static_cast<int>(std::floor(gy));
        const float fx = gx - static_cast<float>(x0), fy = gy - static_cast<float>(y0);
        Px o{};
        for (int c = 0; c < 4; ++c) {
            const float a = at(x0, y0)[c] * (1 - fx) + at(x0 + 1, y0)[c] * fx;
            const float b = at(x0, y0 + 1)[c] * (1 - fx) + at(x0 + 1, y0 + 1)[c] * fx;
            o[c] = a * (1 - fy) + b * fy;
        }
        return o;
    }
};

// GLSL's smoothstep.
inline float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The paper texture as paper.glsl computes it: the pixel hash, the value noise and the height
// of each paper kind at a canvas point. mix is written a·(1−t) + b·t, the form GLSL defines.
inline float paper_hash(int32_t px, int32_t py) {
    uint32_t x =
        (static_cast<uint32_t>(px) * 2654435761u) ^ (static_cast<uint32_t>(py) * 2246822519u + 3266489917u);
    x ^= x >> 15;
    x *= 739982445u;
    x ^= x >> 12;
    x *= 695872825u;
    x ^= x >> 15;
    return static_cast<float>(x) / 4294967295.0f;
}
inline float glsl_mix(float a, float b, float t) {
    return a * (1.0f - t) + b * t;
}
inline float paper_noise(float qx, float qy) {
    const float ix = std::floor(qx), iy = std::floor(qy);
    const float fx = qx - ix, fy = qy - iy;
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    const auto x = static_cast<int32_t>(ix), y = static_cast<int32_t>(iy);
    return glsl_mix(glsl_mix(paper_hash(x, y), paper_hash(x + 1, y), sx),
                    glsl_mix(paper_hash(x, y + 1), paper_hash(x + 1, y + 1), sx), sy);
}
inline float paper_tex(float wx, float wy, PaperKind kind) {
    switch (kind) {
    case PaperKind::Washi: {
        const float r1x = 0.6f * wx + 0.8f * wy, r1y = -0.8f * wx + 0.6f * wy;
        const float r2x = 0.9f * wx - 0.43f * wy, r2y = 0.43f * wx + 0.9f * wy;
        const float f1 = smoothstep(0.62f, 0.9f, paper_noise(0.04f * r1x, 0.6f * r1y));
        const float f2 = smoothstep(0.66f, 0.92f, paper_noise(0.03f * r2x + 31.0f, 0.5f * r2y + 7.0f));
        const float base =
            0.5f * paper_noise(0.18f * wx, 0.18f * wy) + 0.5f * paper_noise(0.05f * wx, 0.05f * wy);
        return std::clamp(0.35f + 0.5f * base + 0.18f * std::max(f1, f2), 0.0f, 1.0f);
    }
    case PaperKind::Aquarel: {
        const float n = 0.45f * paper_noise(wx / 4, wy / 4) + 0.35f * paper_noise(wx / 2 + 13, wy / 2 + 5) +
                        0.2f * paper_noise(wx / 10, wy / 10);
        return smoothstep(0.12f, 0.88f, n);
    }
    case PaperKind::Linnen: {
        const float cx = std::floor(wx / 4), cy = std::floor(wy / 4);
        const bool horizontal = (static_cast<int32_t>(cx + cy) & 1) == 0;
        const float v = horizontal ? wx / 4 : wy / 4;
        const float thread = std::sin((v - std::floor(v)) * 3.14159f);
        return std::clamp(0.15f + 0.6f * thread + 0.3f * paper_noise(0.35f * wx, 0.35f * wy), 0.0f, 1.0f);
    }
    case PaperKind::Kraft: {
        const float rx = 0.8f * wx + 0.6f * wy, ry = -0.6f * wx + 0.8f * wy;
        const float fib = smoothstep(0.6f, 0.9f, paper_noise(0.08f * rx, 0.7f * ry));
        return std::clamp(0.2f + 0.5f * paper_noise(0.45f * wx, 0.45f * wy) +
                              0.3f * paper_noise(0.12f * wx, 0.12f * wy) + 0.25f * fib - 0.1f,
                          0.0f, 1.0f);
    }
    case PaperKind::Glad:
        break;
    }
    return 1.0f;
}

// The luma the adjustments and filters use (Rec. 601 weights).
inline float luma(float r, float g, float b) {
    return 0.299f * r + 0.587f * g + 0.114f * b;
}

inline Px mixp(Px a, Px b, float t) {
    for (int c = 0; c < 4; ++c)
        a[c] = a[c] + (b[c] - a[c]) * t;
    return a;
}

// Every channel of the read-back within tol of the reference.
inline void expect_near(const std::vector<uint8_t>& got, const std::vector<Px>& want, int tol,
                        const std::string& what) {
    ASSERT_EQ(got.size(), want.size() * 4) << what;
    int bad = 0;
    for (size_t i = 0; i < want.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            const int g = got[i * 4 + c], w = to_byte(want[i][c]);
            if (std::abs(g - w) > tol && bad++ < 6)
                ADD_FAILURE() << what << ": pixel " << i << " channel " << c << " is " << g << ", want " << w;
        }
}

// Reproducible pseudo-random bytes.
struct Rng {
    uint32_t s;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    uint8_t byte() { return static_cast<uint8_t>(next() >> 24); }
};

// Premultiplied pixels: a random alpha (some 0, some 255) and colours at most that alpha.
inline std::vector<uint8_t> random_premultiplied(Rng& r, size_t n) {
    std::vector<uint8_t> px(n * 4);
    for (size_t i = 0; i < n; ++i) {
        uint8_t a = r.byte();
        if (i % 7 == 0) a = 0;
        if (i % 5 == 1) a = 255;
        for (int c = 0; c < 3; ++c)
            px[i * 4 + c] = a == 0 ? 0 : static_cast<uint8_t>(r.byte() % (a + 1));
        px[i * 4 + 3] = a;
    }
    return px;
}

} // namespace fixture
