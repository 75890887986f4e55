// What the GPU benchmarks share: one GPU context for the whole run, one engine on it, and a
// painted picture to fill layers with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine.h"
#include "gpu.h"

namespace bench_setup {

// Without a GPU there is nothing to measure.
inline gpu::GpuContext& context() {
    static gpu::GpuContext c = [] {
        auto r = gpu::GpuContext::new_(gpu::create_instance());
        if (!r) std::abort();
        return std::move(*r);
    }();
    return c;
}

// Benchmarks open and close their own drawings on it.
inline Engine& engine() {
    static Engine e = Engine::new_(context());
    return e;
}

// Soft gradients with a little grain, premultiplied: compresses like painted paper, not like
// noise or nothing. `seed` varies the picture from layer to layer.
inline std::vector<uint8_t> painting(uint32_t side, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> px(size_t{side} * side * 4);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            uint8_t* p = px.data() + (size_t{y} * side + x) * 4;
            const auto a = static_cast<uint8_t>(((x + seed * 131) ^ y) >> 4);
            const uint8_t grain = static_cast<uint8_t>(rng() & 7);
            p[3] = a;
            p[0] = static_cast<uint8_t>(std::min<uint32_t>(a, (x >> 4) + grain));
            p[1] = static_cast<uint8_t>(std::min<uint32_t>(a, (y >> 4) + grain));
            p[2] = static_cast<uint8_t>(std::min<uint32_t>(a, grain * 16));
        }
    return px;
}

}  // namespace bench_setup
