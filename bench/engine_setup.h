// What the GPU benchmarks share: one GPU context for the whole run, one engine on it, the
// drawings they open on it, and a painted picture to fill layers with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <vector>

#include "engine.h"
#include "gpu.h"
#include "io.h"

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

// A side x side drawing of n plain layers "Laag 1" … with ids 1 .. n, the first one active.
inline DocMeta drawing_meta(uint32_t side, uint32_t n) {
    DocMeta m;
    m.width = m.height = side;
    for (uint32_t i = 1; i <= n; ++i) {
        LayerMeta l;
        l.id = i;
        l.name = "Laag " + std::to_string(i);
        m.layers.push_back(l);
    }
    m.active_layer = 1;
    m.next_layer_id = n + 1;
    return m;
}

// The engine with that description open in place of whatever was open, its layers
// transparent.
inline Engine& open(DocMeta m) {
    Engine& e = engine();
    e.drawing = {};
    e.drawing.doc = e.install_document(std::move(m), std::nullopt);
    return e;
}

// A new drawing "Bank" of `layers` layers, each painted over the whole canvas with its own
// picture.
inline void painted_drawing(Engine& e, uint32_t side, size_t layers,
                            std::optional<std::filesystem::path> folder) {
    if (!e.new_document("Bank", side, side, std::move(folder))) std::abort();
    for (size_t i = 1; i < layers; ++i) {
        LayerMeta m;
        m.id = e.drawing.doc->meta.next_layer_id++;
        m.name = "Laag " + std::to_string(m.id);
        e.drawing.doc->meta.layers.push_back(m);
        e.drawing.doc->layers.push_back(GpuLayer::new_(e.gpu, side, side));
    }
    const IRect all{0, 0, static_cast<int32_t>(side), static_cast<int32_t>(side)};
    for (size_t i = 0; i < layers; ++i)
        io::upload_rect(e.gpu, e.drawing.doc->layers[i].texture.texture, all,
                        painting(side, static_cast<uint32_t>(i)));
}

} // namespace bench_setup
