// Displacement fields for liquify: a coarse grid of node offsets over the canvas, changed by
// liquify dabs and uploaded to the GPU as half floats.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "doc.h"

// The user interface offers Push … Restore; the other two are only reachable from code.
enum class LiquifyMode : uint8_t {
    Push = 0,
    TwirlClockwise = 1,
    TwirlCounterClockwise = 2,
    Pinch = 3,
    Bloat = 4,
    Restore = 5,
    Crumple = 6,
    Squeeze = 7,
};

// Kept by the engine for one liquify stroke.
struct LiquifyStrokeState {
    Vec2 direction;     // recent pen motion, any length
    float noise = 0.0f; // jitter amount, used clamped to [0, 1]; 0 or less means none
    uint32_t seed = 0;  // changed for every new stroke
};

struct LiquifyField {
    // Node rectangle, end exclusive; empty when x1 <= x0.
    struct NodeRect {
        uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool operator==(const NodeRect&) const = default;
    };

    // Node (c, r) stands at pixel (c * cell, r * cell) and shows what the undisplaced layer
    // holds at that position plus offsets[r * cols + c].
    std::vector<Vec2> offsets;
    NodeRect dirty; // changed since the last upload; the consumer clears it
    uint32_t cols = 0;
    uint32_t rows = 0;
    float cell = 1.0f;

    // Grid over a width × height canvas with about `target` cells along the longer side,
    // reaching at least one cell beyond the right and bottom edges; all offsets zero.
    static LiquifyField new_(uint32_t width, uint32_t height, uint32_t target);

    void reset();
    // The factor is clamped to [0, 2].
    void scale(float factor);
    // One dab centred at canvas point (x, y). (dx, dy) is the push vector of Push; strength
    // drives the other modes.
    void apply(LiquifyMode mode, float x, float y, float dx, float dy, float radius, float strength,
               const LiquifyStrokeState& state);
    // Four halves per node of [x0, x1) × [y0, y1), row by row: hi(x), hi(y), lo(x), lo(y), so
    // that one node fills one RGBA16F texel and (R + B, G + A) gives back the offset × scale.
    std::vector<uint16_t> region_f16(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                                     float scale = 1.0f) const;

    Vec2& at(uint32_t c, uint32_t r) { return offsets[std::size_t{r} * cols + c]; }
    const Vec2& at(uint32_t c, uint32_t r) const { return offsets[std::size_t{r} * cols + c]; }
};

namespace liquify {

// Labels of the modes the user interface offers, indexed by mode value (Push … Restore).
inline constexpr std::array<std::string_view, 6> MODE_LABELS{
    "Duwen", "Draaien ↻", "Draaien ↺", "Knijpen", "Opblazen", "Herstellen",
};

// IEEE 754 binary16, round to nearest even; overflow gives infinity, NaN keeps its sign.
uint16_t float_to_half(float v);
float half_to_float(uint16_t h);

} // namespace liquify
