/*
 * Keeps a grid of displacement vectors, bends it under brush dabs and packs rectangles of it for
 * upload. Outside Restore, a dab finds for each node in reach the canvas point it should now show,
 * reads the existing field there by bilinear interpolation and stores the total shift, so later
 * dabs build on earlier ones. New values wait in a buffer until the window is done. Changes mark
 * the dirty rectangle; region_f16 leaves it as it is.
 */
#include "liquify.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "geom.h"
#include "hash.h"
#include "panic.h"

namespace {

constexpr float TWO_PI = 6.2831855f;

float lerp(float a, float b, float t) {
    return (b - a) * t + a;
}

// Unit random number in [0, 1] from 32 bits.
float unit_hash(uint32_t z) {
    return static_cast<float>(hash::lowbias32(z)) * 0x1p-32f;
}

float lattice(int32_t i, int32_t j, uint32_t seed) {
    const uint32_t h = (static_cast<uint32_t>(i) * 73856093u) ^ (static_cast<uint32_t>(j) * 19349663u);
    return unit_hash((h * 0x9E3779B9u) ^ seed);
}

float value_noise(float p, float q, uint32_t seed) {
    // Floor before the cast sends negatives down: p = -0.25 gives i = -1 and fp = 0.75, where a
    // bare cast would truncate to 0.
    const int32_t i = geom::sat_cast<int32_t>(std::floor(p));
    const int32_t j = geom::sat_cast<int32_t>(std::floor(q));
    const float fp = p - static_cast<float>(i), fq = q - static_cast<float>(j);
    const float sp = (3.0f - 2.0f * fp) * (fp * fp);
    const float sq = (3.0f - 2.0f * fq) * (fq * fq);
    // Wrap-around neighbours, like the rest of the integer arithmetic of the noise.
    const int32_t i1 = static_cast<int32_t>(static_cast<uint32_t>(i) + 1u);
    const int32_t j1 = static_cast<int32_t>(static_cast<uint32_t>(j) + 1u);
    const float top = lerp(lattice(i, j, seed), lattice(i1, j, seed), sp);
    const float bottom = lerp(lattice(i, j1, seed), lattice(i1, j1, seed), sp);
    return lerp(top, bottom, sq);
}

// Node index range [lo, hi) from float bounds; negative results count as 0.
int64_t node_index(float v) {
    return std::max<int64_t>(0, geom::sat_cast<int32_t>(v));
}

} // namespace

LiquifyField LiquifyField::new_(uint32_t width, uint32_t height, uint32_t target) {
    // A zero target would make the cell infinite; one cell along the longer side is the
    // coarsest grid there is.
    const float n = static_cast<float>(std::max(target, 1u));
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    LiquifyField f;
    // 1000 × 600 with target 64 gives 15.6, so cell 16, then 63 + 2 = 65 columns and 38 + 2 = 40
    // rows. One extra node closes the last cell, the other adds the margin. The minimum of 1 keeps
    // cell a valid divisor for an empty canvas.
    f.cell = std::max(1.0f, std::ceil(std::max(w, h) / n));
    f.cols = geom::sat_cast<uint32_t>(std::ceil(w / f.cell) + 2.0f);
    f.rows = geom::sat_cast<uint32_t>(std::ceil(h / f.cell) + 2.0f);
    f.offsets.assign(std::size_t{f.cols} * f.rows, Vec2{});
    f.dirty = {0, 0, f.cols, f.rows};
    return f;
}

void LiquifyField::reset() {
    std::fill(offsets.begin(), offsets.end(), Vec2{});
    dirty = {0, 0, cols, rows};
}

void LiquifyField::scale(float factor) {
    // fmax returns 0 for a NaN factor, so NaN does not spread through the field.
    const float k = std::fmin(std::fmax(factor, 0.0f), 2.0f);
    for (Vec2& o : offsets)
        o = {o.x * k, o.y * k};
    dirty = {0, 0, cols, rows};
}

void LiquifyField::apply(LiquifyMode mode, float x, float y, float dx, float dy, float radius, float strength,
                         const LiquifyStrokeState& state) {
    // A cast can put any byte in the enum; past this check an unknown value would match no case
    // and leave the source at (0, 0).
    if (static_cast<uint8_t>(mode) > 7) panic::fail("onbekende vloeimodus");
    const float R = std::fmax(radius, 1.0f);
    // With x = 100, R = 30 and cell = 16 the columns run from floor(4.375) = 4 to ceil(8.125) + 1
    // = 10, end exclusive. Nodes in the window but outside the circle keep their offsets.
    const int64_t cx0 = node_index(std::floor((x - R) / cell));
    const int64_t cy0 = node_index(std::floor((y - R) / cell));
    const int64_t cx1 = std::min<int64_t>(cols, node_index(std::ceil((x + R) / cell) + 1.0f));
    const int64_t cy1 = std::min<int64_t>(rows, node_index(std::ceil((y + R) / cell) + 1.0f));
    if (cx0 >= cx1 || cy0 >= cy1) return;

    const uint32_t seed_a = state.seed * 0x85EBCA6Bu;
    const uint32_t seed_b = (state.seed ^ 0x51EDu) * 0x85EBCA6Bu;
    const uint32_t seed_c = (state.seed ^ 0x9E37u) * 0x85EBCA6Bu;
    const float noise = state.noise > 0.0f ? std::fmin(state.noise, 1.0f) : 0.0f;

    Vec2 u{1.0f, 0.0f};
    const float dlen =
        std::sqrt(state.direction.x * state.direction.x + state.direction.y * state.direction.y);
    if (dlen > 0.0001f) u = {state.direction.x / dlen, state.direction.y / dlen};
    const Vec2 v{-u.y, u.x};

    // Every node reads the field as it was before the dab.
    const auto sample = [this](float ix, float iy) {
        const float gxf = std::floor(ix / cell), gyf = std::floor(iy / cell);
        const int64_t gx = geom::sat_cast<int32_t>(gxf), gy = geom::sat_cast<int32_t>(gyf);
        const float fx = ix / cell - static_cast<float>(gx), fy = iy / cell - static_cast<float>(gy);
        const auto node = [this](int64_t c, int64_t r) -> const Vec2& {
            return at(static_cast<uint32_t>(std::clamp<int64_t>(c, 0, cols - 1)),
                      static_cast<uint32_t>(std::clamp<int64_t>(r, 0, rows - 1)));
        };
        // Beyond the grid both neighbours clamp to the same border node, so the edge offset
        // continues outward whatever the weights: columns -3 and -2 both read 0.
        const Vec2 &a = node(gx, gy), &b = node(gx + 1, gy), &c = node(gx, gy + 1), &d = node(gx + 1, gy + 1);
        return Vec2{lerp(lerp(a.x, b.x, fx), lerp(c.x, d.x, fx), fy),
                    lerp(lerp(a.y, b.y, fx), lerp(c.y, d.y, fx), fy)};
    };

    const std::size_t w = static_cast<std::size_t>(cx1 - cx0);
    std::vector<Vec2> fresh;
    fresh.reserve(w * static_cast<std::size_t>(cy1 - cy0));
    for (int64_t r = cy0; r < cy1; ++r) {
        for (int64_t c = cx0; c < cx1; ++c) {
            const Vec2 old = at(static_cast<uint32_t>(c), static_cast<uint32_t>(r));
            const float X = static_cast<float>(c) * cell, Yp = static_cast<float>(r) * cell;
            const float yx = X - x, yy = Yp - y;
            const float d = std::sqrt(yx * yx + yy * yy);
            // Negated so that a NaN distance also copies the old value. Each path through the loop
            // pushes exactly one entry, which the write-back counts on.
            if (!(d < R)) {
                fresh.push_back(old);
                continue;
            }
            const float t = 1.0f - d / R;
            // Smooth falloff from 1 at the centre to 0 at the rim; halfway out, t = 0.5 gives 2 *
            // 0.25 = 0.5.
            const float f = (3.0f - 2.0f * t) * (t * t);
            const float s = strength * f;
            float ix = 0.0f, iy = 0.0f, amp = strength * R * 0.12f;
            switch (mode) {
            case LiquifyMode::Push:
                // The node reads from behind the motion, so content travels with (dx, dy);
                // strength has no effect in this mode.
                ix = X - f * dx;
                iy = Yp - f * dy;
                amp = std::sqrt(dx * dx + dy * dy);
                break;
            case LiquifyMode::TwirlClockwise:
            case LiquifyMode::TwirlCounterClockwise: {
                const float th = mode == LiquifyMode::TwirlClockwise ? -0.6f * s : 0.6f * s;
                const float ct = std::cos(th), st = std::sin(th);
                ix = x + (yx * ct - yy * st);
                iy = y + (yx * st + yy * ct);
                break;
            }
            case LiquifyMode::Pinch:
            case LiquifyMode::Bloat: {
                // Reading farther out shrinks content towards the centre, reading nearer enlarges
                // it: s = 1 multiplies the distance by 1.25 or 0.75.
                const float k = mode == LiquifyMode::Pinch ? 1.0f + 0.25f * s : 1.0f - 0.25f * s;
                ix = x + yx * k;
                iy = y + yy * k;
                break;
            }
            case LiquifyMode::Restore: {
                // Fades the node's own offset without resampling or noise; s = 1 halves it, and
                // beyond s = 2 fmax prevents a sign flip.
                const float k = std::fmax(0.0f, 1.0f - 0.5f * s);
                fresh.push_back({old.x * k, old.y * k});
                continue;
            }
            case LiquifyMode::Crumple: {
                const int32_t sector =
                    geom::sat_cast<int32_t>(std::floor((std::atan2(yy, yx) / TWO_PI + 0.5f) * 11.0f));
                const uint32_t k = static_cast<uint32_t>(sector);
                const float p = 2.0f * unit_hash((k * 0x9E3779B9u) ^ seed_a) - 1.0f;
                const float q = unit_hash((k * 0x5384540Fu + 0xDAA66D2Bu) ^ seed_b);
                // q pushes p further from zero, so m lies in [-1.5, 1.5] and scale_by at s = 1 in
                // [0.475, 1.525].
                const float m = p + std::copysign(1.0f, p) * 0.5f * q;
                const float scale_by = 1.0f - 0.35f * s * m;
                ix = x + yx * scale_by;
                iy = y + yy * scale_by;
                break;
            }
            case LiquifyMode::Squeeze: {
                // Only the part across the pen direction grows in the source, so content narrows
                // towards that axis: at s = 1, 10 pixels aside reads 13 aside.
                const float along = yx * u.x + yy * u.y;
                const float across = (1.0f + 0.3f * s) * (yx * v.x + yy * v.y);
                ix = x + (along * u.x + across * v.x);
                iy = y + (along * u.y + across * v.y);
                break;
            }
            }
            if (noise > 0.0f) {
                const float b = f * amp * noise * 1.5f;
                // Noise features span a quarter radius, at least 4 pixels. Sampling by node
                // position lets close neighbours jitter alike, and f fades the jitter at the rim.
                const float g = std::fmax(0.25f * R, 4.0f);
                ix += b * (2.0f * value_noise(X / g, Yp / g, seed_a) - 1.0f);
                iy += b * (2.0f * value_noise(X / g + 31.7f, Yp / g - 12.3f, seed_c) - 1.0f);
            }
            const Vec2 base = sample(ix, iy);
            // Composes the two shifts: a source 10 pixels to the left whose old x offset is 3
            // gives 3 - 10 = -7.
            fresh.push_back({base.x + (ix - X), base.y + (iy - Yp)});
        }
    }

    // Written back only now, since sample would otherwise mix new offsets into later nodes.
    std::size_t k = 0;
    for (int64_t r = cy0; r < cy1; ++r)
        for (int64_t c = cx0; c < cx1; ++c)
            at(static_cast<uint32_t>(c), static_cast<uint32_t>(r)) = fresh[k++];

    const NodeRect rect{static_cast<uint32_t>(cx0), static_cast<uint32_t>(cy0), static_cast<uint32_t>(cx1),
                        static_cast<uint32_t>(cy1)};
    // An empty rectangle is replaced, not merged: a cleared {0, 0, 0, 0} would pull the union to
    // the origin.
    if (dirty.x1 <= dirty.x0) {
        dirty = rect;
    } else {
        dirty = {std::min(dirty.x0, rect.x0), std::min(dirty.y0, rect.y0), std::max(dirty.x1, rect.x1),
                 std::max(dirty.y1, rect.y1)};
    }
}

std::vector<uint16_t> LiquifyField::region_f16(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                                               float scale) const {
    // Comes before the bounds check, so an empty rectangle returns an empty vector even when it
    // lies outside the grid.
    if (x1 <= x0 || y1 <= y0) return {};
    if (x1 > cols || y1 > rows) panic::fail("vloeiveld: gebied buiten het rooster");
    std::vector<uint16_t> out(std::size_t{x1 - x0} * (y1 - y0) * 4);
    uint16_t* q = out.data();
    // A value too large for a half becomes infinity; its remainder would then be the
    // opposite infinity and the sum NaN, so the remainder is 0 there instead.
    const auto split = [](float v, uint16_t& hi, uint16_t& lo) {
        // Near 1000 halves are 0.5 apart: 1000.3 gives hi = 1000.5 and lo about -0.2.
        hi = liquify::float_to_half(v);
        const float back = liquify::half_to_float(hi);
        lo = std::isinf(back) ? uint16_t{0} : liquify::float_to_half(v - back);
    };
    for (uint32_t r = y0; r < y1; ++r) {
        for (uint32_t c = x0; c < x1; ++c) {
            const Vec2 o = at(c, r);
            split(o.x * scale, q[0], q[2]);
            split(o.y * scale, q[1], q[3]);
            q += 4;
        }
    }
    return out;
}

namespace liquify {

uint16_t float_to_half(float v) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const uint32_t mag = bits & 0x7FFFFFFFu;
    // The quiet bit keeps the fraction nonzero when the shift drops the whole payload; a zero
    // fraction would mean infinity.
    if (mag > 0x7F800000u) return sign | 0x7E00u | static_cast<uint16_t>((mag >> 13) & 0x3FFu); // NaN, quiet
    if (mag >= 0x477FF000u) return sign | 0x7C00u; // 65520 and above round to infinity
    if (mag >= 0x38800000u) {                      // normal half
        // Moves the exponent bias from 127 to 15: 1.0 is 0x3F800000 and becomes 0x07800000 >> 13 =
        // 0x3C00.
        uint32_t h = (mag - 0x38000000u) >> 13;
        const uint32_t rest = mag & 0x1FFFu;
        if (rest > 0x1000u || (rest == 0x1000u && (h & 1u))) ++h;
        return sign | static_cast<uint16_t>(h);
    }
    if (mag < 0x33000000u) return sign; // at most half the smallest subnormal: zero
    const uint32_t exp = mag >> 23;
    const uint32_t mant = (mag & 0x7FFFFFu) | 0x800000u;
    // exp is 102 to 112 here, so the shift runs from 24 to 14. 2^-24 has exp 103 and shift 23,
    // giving h = 1.
    const uint32_t shift = 126u - exp;
    uint32_t h = mant >> shift;
    const uint32_t rest = mant & ((1u << shift) - 1u);
    const uint32_t halfway = 1u << (shift - 1u);
    if (rest > halfway || (rest == halfway && (h & 1u))) ++h;
    return sign | static_cast<uint16_t>(h);
}

float half_to_float(uint16_t h) {
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000u) << 16;
    const uint32_t exp = (h >> 10) & 0x1Fu;
    const uint32_t mant = h & 0x3FFu;
    if (exp == 0) {
        const float m = static_cast<float>(mant) * 0x1p-24f;
        return sign ? -m : m;
    }
    if (exp == 31) return std::bit_cast<float>(sign | 0x7F800000u | (mant << 13));
    // 112 is 127 - 15: 0x3C00 has exp 15, which becomes 127, hence 1.0.
    return std::bit_cast<float>(sign | ((exp + 112u) << 23) | (mant << 13));
}

} // namespace liquify
