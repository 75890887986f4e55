// Every filter entry point against a CPU reference of its formula, on random premultiplied
// pixels (transparent, half-transparent and opaque) with and without a selection.
#include "engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "gpu_fixture.h"

using fixture::luma;
using fixture::Px;
using fixture::smoothstep;

namespace {

// Several references below spell out values derived from this size, such as the centre 8 and the
// diagonal std::hypot(16.0f, 16.0f), so changing it means changing those too.
constexpr uint32_t SIDE = 16;
constexpr float PI_F = std::numbers::pi_v<float>;

using fixture::Img;
using fixture::mixp;

// Floor-based, so negative input wraps upwards: -0.25 gives 0.75, where std::fmod would keep the
// sign.
float fract(float v) {
    return v - std::floor(v);
}

// Shared set-up for the tests: two random images a and b and a random selection, on the CPU and on
// the GPU. A test builds its uniforms with record(), then check() runs the shader through run()
// and compares it with a per-pixel lambda. That lambda applies selw() itself wherever the filter
// honours the selection.
struct Filters : ::testing::Test {
    Engine* e = nullptr;
    Img a, b;
    std::vector<uint8_t> sel;
    void SetUp() override {
        e = &fixture::open(fixture::meta(SIDE, SIDE, 1));
        // One generator with a fixed seed fills a, then b, then the selection. Reordering these
        // draws or adding one in between changes the data of every later step.
        fixture::Rng r{7};
        a.px = fixture::random_premultiplied(r, SIDE * SIDE);
        b.px = fixture::random_premultiplied(r, SIDE * SIDE);
        sel.resize(SIDE * SIDE);
        for (auto& v : sel)
            v = r.byte();
        // Pins both extremes, so the weights 0 and 1 are exercised exactly whatever the generator
        // yields.
        sel[0] = 0;
        sel[1] = 255;
        io::upload_rect(e->gpu, e->drawing.doc->selection.texture, {0, 0, SIDE, SIDE}, sel);
        // Keeps the engine's byte copy equal to the texture just uploaded.
        e->drawing.doc->selection_bytes = sel;
    }
    // Bit 1 switches the selection on and bit 2 inverts it; bit 2 alone has no effect. A byte of
    // 51 weighs 0.2 with flags 1 and 0.8 with flags 3.
    float selw(uint32_t flags, int x, int y) const {
        if (!(flags & 1)) return 1.0f;
        const float s = sel[static_cast<size_t>(y) * SIDE + static_cast<size_t>(x)] / 255.0f;
        return flags & 2 ? 1 - s : s;
    }
    // Takes new textures for each run and uploads a and b again, so no result depends on an
    // earlier filter. A given b_view replaces b as the second input; the read comes after the
    // submit because it needs the finished pass.
    std::vector<uint8_t> run(std::string_view entry, const FU& u, const gpu::TextureView* b_view = nullptr) {
        auto ta = e->new_piece_texture(), tb = e->new_piece_texture(), out = e->new_piece_texture();
        fixture::upload(*e, ta.texture, a.px);
        fixture::upload(*e, tb.texture, b.px);
        auto enc = e->gpu.device.create_command_encoder();
        e->run_filter(enc, e->gpu.pipelines.filter(entry), 0, u, ta.view, b_view ? *b_view : tb.view,
                      out.view);
        e->gpu.queue.submit(enc.finish());
        return fixture::read(*e, out.texture);
    }
    // Value-initialised, so m, t and c are zero until a test sets them. A filter that needs a
    // matrix or points must have them filled in afterwards.
    FU record(uint32_t flags, Vec4f params) const {
        FU u{};
        u.size = {static_cast<float>(SIDE), static_cast<float>(SIDE)};
        u.flags = flags;
        u.params = params;
        return u;
    }
    // The reference is evaluated with y outside and x inside, the same row-major order as the
    // selection bytes. The failure label holds only the entry and flags, so cases that differ in
    // params alone share one label.
    void check(std::string_view entry, const FU& u, const std::function<Px(int, int)>& ref, int tol = 1,
               const gpu::TextureView* b_view = nullptr) {
        std::vector<Px> want;
        for (int y = 0; y < static_cast<int>(SIDE); ++y)
            for (int x = 0; x < static_cast<int>(SIDE); ++x)
                want.push_back(ref(x, y));
        fixture::expect_near(run(entry, u, b_view), want, tol,
                             std::string(entry) + " flags " + std::to_string(u.flags));
    }
    // A filter on straight colour: transparent pixels pass, the rest is mixed by the selection.
    void check_straight(std::string_view entry, const FU& u,
                        const std::function<std::array<float, 3>(std::array<float, 3>)>& fn) {
        // Divides by alpha before calling fn and multiplies it back afterwards, so fn sees
        // straight colour and alpha never changes. The early return also avoids dividing by zero.
        check(entry, u, [&](int x, int y) {
            const Px o = a.at(x, y);
            if (o[3] <= 0) return o;
            const auto r = fn({o[0] / o[3], o[1] / o[3], o[2] / o[3]});
            return mixp(o, {r[0] * o[3], r[1] * o[3], r[2] * o[3], o[3]}, selw(u.flags, x, y));
        });
    }
};

// Hue is a fraction of a turn, not degrees. Adding 1 before fract keeps reds that lean to blue
// positive: (1, 0, 0.5) gives -0.5 / 6 + 1 = 0.917. Grey has no hue and gets 0, and black gets
// saturation 0 instead of a division by zero.
std::array<float, 3> rgb2hsv(std::array<float, 3> c) {
    const float mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]}), d = mx - mn;
    float h = 0;
    if (d > 0) {
        if (mx == c[0])
            h = fract(((c[1] - c[2]) / d) / 6 + 1);
        else if (mx == c[1])
            h = ((c[2] - c[0]) / d + 2) / 6;
        else
            h = ((c[0] - c[1]) / d + 4) / 6;
    }
    return {h, mx > 0 ? d / mx : 0, mx};
}
// Each channel is the same clamped triangle wave, read at its own hue offset. For hue 0 with full
// saturation and value, p is 3 for red and 1 for the other two, which yields (1, 0, 0).
std::array<float, 3> hsv2rgb(std::array<float, 3> h) {
    std::array<float, 3> out;
    const float k[3] = {1.0f, 2.0f / 3, 1.0f / 3};
    for (int i = 0; i < 3; ++i) {
        const float p = std::fabs(fract(h[0] + k[i]) * 6 - 3);
        out[i] = h[2] * (1 + (std::clamp(p - 1, 0.0f, 1.0f) - 1) * h[1]);
    }
    return out;
}

} // namespace

TEST_F(Filters, MaskAndMixFollowTheSelection) {
    // No selection, plain selection and inverted selection.
    for (uint32_t flags : {0u, 1u, 3u}) {
        check("fs_mask", record(flags, {}), [&](int x, int y) {
            Px o = a.at(x, y);
            // All four channels scale, alpha included, because the pixels are premultiplied.
            for (float& c : o)
                c *= selw(flags, x, y);
            return o;
        });
        check("fs_mix", record(flags, {}),
              [&](int x, int y) { return mixp(a.at(x, y), b.at(x, y), selw(flags, x, y)); });
    }
}

TEST_F(Filters, ColourAdjustmentsOnStraightColour) {
    const auto clamp3 = [](std::array<float, 3> c) {
        for (float& v : c)
            v = std::clamp(v, 0.0f, 1.0f);
        return c;
    };
    // The parameters are a hue shift in degrees, a relative saturation change and a signed
    // brightness. The last set combines a full turn, which must leave the hue as it was, with
    // saturation -1, which leaves grey at the largest channel.
    for (Vec4f p : {Vec4f{40, 0.3f, 0.2f, 0}, Vec4f{-100, -0.5f, -0.4f, 0}, Vec4f{360, -1, 0, 0}})
        check_straight("fs_hsb", record(1, p), [&](std::array<float, 3> c) {
            auto h = rgb2hsv(c);
            h[0] = fract(h[0] + p[0] / 360 + 1);
            h[1] = std::clamp(h[1] * (1 + p[1]), 0.0f, 1.0f);
            auto r = hsv2rgb(h);
            // Positive brightness moves towards white and negative scales towards black: 0.5
            // becomes 0.6 at 0.2 and 0.3 at -0.4.
            for (float& v : r)
                v = p[2] >= 0 ? v + (1 - v) * p[2] : v * (1 + p[2]);
            return clamp3(r);
        });
    for (Vec4f p : {Vec4f{0.1f, 0.8f, 1.6f, 0}, Vec4f{0.5f, 0.5f, 1, 0}}) // equal points: white point 0.504
        check_straight("fs_levels", record(1, p), [&](std::array<float, 3> c) {
            // The minimum gap of 0.004 keeps the divisor above zero when both points coincide.
            const float lo = p[0], hi = std::max(p[1], lo + 0.004f);
            // Clamping comes before the power, since a negative base with a fractional exponent
            // gives NaN. Gamma 1.6 means an exponent of 0.625.
            for (float& v : c)
                v = std::pow(std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f), 1 / std::max(p[2], 0.05f));
            return c;
        });
    {
        // Three colours are packed across the record: dark in m, mid in t plus the first value of
        // c, and light in the last three params. The first param is the strength, 0.7.
        FU u = record(3, {0.7f, 0.9f, 0.8f, 0.1f});
        u.m = {0.1f, 0.0f, 0.3f, 0};
        u.t = {0.8f, 0.2f};
        u.c = {0.4f, 0};
        check_straight("fs_gradmap", u, [&](std::array<float, 3> c) {
            const float l = std::clamp(luma(c[0], c[1], c[2]), 0.0f, 1.0f);
            const float dark[3] = {0.1f, 0, 0.3f}, mid[3] = {0.8f, 0.2f, 0.4f}, light[3] = {0.9f, 0.8f, 0.1f};
            std::array<float, 3> r;
            for (int i = 0; i < 3; ++i) {
                // Two linear pieces that meet at the mid colour when l is 0.5. At l = 0.25 the
                // result lies halfway between dark and mid.
                const float g = l < 0.5f ? dark[i] + (mid[i] - dark[i]) * (2 * l)
                                         : mid[i] + (light[i] - mid[i]) * (2 * (l - 0.5f));
                r[i] = c[i] + (g - c[i]) * 0.7f;
            }
            return r;
        });
    }
    for (float range : {0.0f, 1.0f, 2.0f}) {
        FU u = record(1, {0.8f, -0.6f, 0.3f, 0});
        u.m = {range, 0, 0, 0};
        check_straight("fs_colorbal", u, [&](std::array<float, 3> c) {
            const float l = luma(c[0], c[1], c[2]);
            // The default weight peaks at mid luma; the other two peak at black and at white. For
            // l = 0.25 the weights are 0.5 here, 0.5625 for range 0 and 0.0625 for range 2.
            float w = 1 - std::fabs(2 * l - 1);
            if (range < 0.5f)
                w = (1 - l) * (1 - l);
            else if (range > 1.5f)
                w = l * l;
            // Half of the shift's own luma is taken off again below, which limits how much the
            // balance changes brightness.
            const float sh[3] = {0.8f * 0.45f * w, -0.6f * 0.45f * w, 0.3f * 0.45f * w};
            const float sl = luma(sh[0], sh[1], sh[2]);
            for (int i = 0; i < 3; ++i)
                c[i] = std::clamp(c[i] + sh[i] - sl * 0.5f, 0.0f, 1.0f);
            return c;
        });
    }
    // Channel 0 applies the curve to all three channels; 2 applies it to green alone, as the test
    // on i + 1 shows.
    for (float ch : {0.0f, 2.0f}) {
        const Vec4f p{0.9f, -0.7f, 0.4f, 0};
        FU u = record(0, p);
        u.m = {ch, 0, 0, 0};
        check_straight("fs_curves", u, [&](std::array<float, 3> c) {
            // Five evenly spaced knots with fixed ends. These params put the inner three at 0.448,
            // 0.325 and 0.838, so the curve also has to cope with a falling stretch.
            const float yv[5] = {0, 0.25f + 0.22f * p[0], 0.5f + 0.25f * p[1], 0.75f + 0.22f * p[2], 1};
            const auto curve = [&](float v) {
                const float t = std::clamp(v, 0.0f, 1.0f) * 4;
                // Capped at 3 so that v = 1 uses the last segment with f = 1 instead of reading
                // past the fifth knot. The outer neighbours p0 and p3 repeat the end knots for the
                // same reason.
                const int i = std::min(static_cast<int>(std::floor(t)), 3);
                const float f = t - static_cast<float>(i);
                const float p0 = yv[std::max(i - 1, 0)], p1 = yv[i], p2 = yv[i + 1],
                            p3 = yv[std::min(i + 2, 4)];
                return std::clamp(0.5f * (2 * p1 + (p2 - p0) * f + (2 * p0 - 5 * p1 + 4 * p2 - p3) * f * f +
                                          (3 * p1 - p0 - 3 * p2 + p3) * f * f * f),
                                  0.0f, 1.0f);
            };
            for (int i = 0; i < 3; ++i)
                if (ch == 0 || static_cast<int>(ch) == i + 1) c[i] = curve(c[i]);
            return c;
        });
    }
    // Recolour: the colour of pixel 3 and what lies near it shift towards the new colour.
    const Px src = a.at(3, 0);
    for (float tol : {0.0f, 0.4f}) {
        FU u = record(1, {0.9f, 0.1f, 0.2f, 0});
        // The source colour is divided by the alpha of pixel 3, so that pixel must not be
        // transparent; keep this in mind when changing the seed or the draw order.
        u.m = {src[0] / src[3], src[1] / src[3], src[2] / src[3], 0};
        u.t = {tol, 0};
        check_straight("fs_recolor", u, [&](std::array<float, 3> c) {
            // Dividing by the square root of 3, the diagonal of the colour cube, brings the
            // distance into 0 to 1.
            const float d = std::hypot(c[0] - u.m[0], c[1] - u.m[1], c[2] - u.m[2]) / 1.7320508f;
            const float t = std::max(tol, 0.001f);
            // Full effect up to 0.6 of the tolerance, none from the tolerance on: 0.4 fades
            // between 0.24 and 0.4. The floor of 0.001 keeps the two edges apart at tolerance 0.
            const float k = 1 - smoothstep(0.6f * t, t, d);
            // Adds the offset between the two colours instead of replacing the pixel, so small
            // differences around the source colour survive.
            for (int i = 0; i < 3; ++i)
                c[i] = std::clamp(c[i] + (u.params[i] - u.m[i]) * k, 0.0f, 1.0f);
            return c;
        });
    }
}

TEST_F(Filters, TwoInputFilters) {
    check("fs_sharpen", record(1, {1.5f, 0, 0, 0}), [&](int x, int y) {
        const Px o = a.at(x, y), bl = b.at(x, y);
        // Alpha is sharpened as well: 0.5 against 0.6 in b gives 0.5 - 0.15 = 0.35. Colour is
        // sharpened in straight form and then multiplied by this new alpha, not the old one.
        const float alpha = std::clamp(o[3] + (o[3] - bl[3]) * 1.5f, 0.0f, 1.0f);
        Px r{0, 0, 0, alpha};
        for (int c = 0; c < 3; ++c) {
            const float oc = o[c] / std::max(o[3], 0.0001f), bc = bl[c] / std::max(bl[3], 0.0001f);
            r[c] = std::clamp(oc + (oc - bc) * 1.5f, 0.0f, 1.0f) * alpha;
        }
        return mixp(o, r, selw(1, x, y));
    });
    check("fs_bloom", record(1, {0.8f, 0.3f, 0, 0}), [&](int x, int y) {
        const Px o = a.at(x, y), bl = b.at(x, y);
        const float m = std::max(bl[3], 0.0001f);
        const float k = smoothstep(0.3f, 0.55f, luma(bl[0] / m, bl[1] / m, bl[2] / m)) * 0.8f;
        Px r;
        // A screen blend over all four channels, so the sum cannot exceed 1.
        for (int c = 0; c < 4; ++c)
            r[c] = bl[c] * k + o[c] * (1 - bl[c] * k);
        return mixp(o, r, selw(1, x, y));
    });
    check("fs_lines", record(0, {0.1f, 0, 0, 0}), [&](int x, int y) {
        const Px p = a.at(x, y), q = b.at(x, y);
        float c1[3], c2[3];
        // Both inputs are laid over white first, so a transparent pixel counts as white.
        for (int c = 0; c < 3; ++c) {
            c1[c] = p[c] + 1 - p[3];
            c2[c] = q[c] + 1 - q[3];
        }
        const float mag = std::hypot(c1[0] - c2[0], c1[1] - c2[1], c1[2] - c2[2]);
        // Only the side where a is darker than b draws a line; without this factor both sides of
        // an edge would.
        const float side = smoothstep(-0.004f, 0.004f, luma(c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]));
        return Px{0, 0, 0, smoothstep(0.1f, 0.22f, mag) * side};
    });
    for (uint32_t flags : {1u, 5u}) {
        check("fs_fill", record(flags, {0.2f, 0.6f, 0.9f, 0.75f}), [&](int x, int y) {
            const Px l = a.at(x, y);
            // Coverage is the red channel of b times the opacity times the selection. The
            // selection is already in m, so there is no final mix, which would apply it twice.
            const float m = b.at(x, y)[0] * 0.75f * selw(flags, x, y);
            const float col[3] = {0.2f, 0.6f, 0.9f};
            Px r;
            if (flags & 4) {
                for (int c = 0; c < 3; ++c)
                    r[c] = l[c] * (1 - m) + col[c] * l[3] * m;
                r[3] = l[3]; // alpha lock: a transparent pixel stays transparent
            } else {
                for (int c = 0; c < 3; ++c)
                    r[c] = col[c] * m + l[c] * (1 - m);
                r[3] = m + l[3] * (1 - m);
            }
            return r;
        });
    }
    check("fs_applymask", record(0, {}), [&](int x, int y) {
        Px l = a.at(x, y);
        const Px mk = b.at(x, y);
        // The mask is read as luma over white: a transparent mask pixel keeps the layer whole, an
        // opaque black one clears it.
        const float k = std::clamp(luma(mk[0] + 1 - mk[3], mk[1] + 1 - mk[3], mk[2] + 1 - mk[3]), 0.0f, 1.0f);
        for (float& c : l)
            c *= k;
        return l;
    });
}

TEST_F(Filters, NoiseAndGradients) {
    const auto h = [](float px, float py, float s) {
        float q[3] = {fract(px * 0.1031f), fract(py * 0.1030f), fract(s * 0.0973f)};
        // Computed from all three values before any of them changes; adding inside the sum would
        // give a different hash.
        const float d = q[0] * (q[1] + 33.33f) + q[1] * (q[2] + 33.33f) + q[2] * (q[0] + 33.33f);
        for (float& v : q)
            v += d;
        return fract((q[0] + q[1]) * q[2]);
    };
    for (float colour : {0.0f, 1.0f})
        check("fs_noise", record(1, {0.6f, 3, 5, colour}), [&](int x, int y) {
            const Px o = a.at(x, y);
            // Pixels in a 3 by 3 cell share one noise value. Pixel 15 falls in cell 5, which the
            // canvas edge cuts to a single column.
            const float cx = std::floor((x + 0.5f) / 3), cy = std::floor((y + 0.5f) / 3);
            float n[3];
            // Without the colour flag the channels share a seed and the noise is grey; with it
            // green and blue get seeds of their own.
            for (int c = 0; c < 3; ++c)
                n[c] = h(cx, cy, colour > 0.5f ? 5 + (c == 1 ? 7.1f : c == 2 ? 13.7f : 0) : 5) - 0.5f;
            Px r = o;
            // The noise scales with alpha and is clamped to it, so the pixel stays valid
            // premultiplied colour and a transparent one stays empty.
            for (int c = 0; c < 3; ++c)
                r[c] = std::clamp(o[c] + n[c] * 0.6f * o[3], 0.0f, o[3]);
            return mixp(o, r, selw(1, x, y));
        });
    for (uint32_t flags : {1u, 9u, 5u}) {
        FU u = record(flags, {0.1f, 0.9f, 0.3f, 0.5f});
        // The gradient runs from the colour in m at point t to the colour in params at point c,
        // hence the (11, 6) vector below.
        u.m = {1, 0.2f, 0, 1};
        u.t = {2, 3};
        u.c = {13, 9};
        check("fs_gradfill", u, [&](int x, int y) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float bx = 11, by = 6, l2 = bx * bx + by * by;
            // Flag 8 takes the distance from the start point, otherwise the projection on the
            // line. Pixel (7, 5) gives 0.482 by distance and 75.5 / 157 = 0.481 by projection.
            float f =
                flags & 8 ? std::hypot(px - 2, py - 3) / std::sqrt(l2) : ((px - 2) * bx + (py - 3) * by) / l2;
            f = std::clamp(f, 0.0f, 1.0f);
            const Px k = mixp({1, 0.2f, 0, 1}, {0.1f, 0.9f, 0.3f, 0.5f}, f);
            const Px o = a.at(x, y);
            Px r;
            if (flags & 4) {
                // Alpha lock: the gradient colour is scaled by the pixel's own alpha before
                // mixing, and that alpha is kept.
                for (int c = 0; c < 3; ++c)
                    r[c] = o[c] + (k[c] * o[3] - o[c]) * k[3];
                r[3] = o[3];
            } else {
                for (int c = 0; c < 3; ++c)
                    r[c] = k[c] * k[3] + o[c] * (1 - k[3]);
                r[3] = k[3] + o[3] * (1 - k[3]);
            }
            return mixp(o, r, selw(flags, x, y));
        });
    }
}

TEST_F(Filters, BlursAndDistortions) {
    for (float dir : {0.0f, 1.0f})
        for (float step : {1.0f, 2.0f})
            check("fs_blur", record(1, {1.5f, step, 0, dir}), [&](int x, int y) {
                Px acc{};
                float ws = 0;
                // Step 1 takes 11 taps; step 2 takes the 6 odd offsets and skips the centre.
                // Dividing by the summed weights keeps the brightness equal in both cases.
                for (float k = -5; k <= 5; k += step) {
                    const float w = std::exp(-k * k / (2 * 1.5f * 1.5f));
                    const int o = static_cast<int>(k);
                    const Px s = dir > 0.5f ? a.at(x, y + o) : a.at(x + o, y);
                    for (int c = 0; c < 4; ++c)
                        acc[c] += w * s[c];
                    ws += w;
                }
                for (float& c : acc)
                    c /= ws;
                return acc; // no selection: the caller mixes
            });
    // Length 4 at angle 0 averages five pixels, from x - 2 to x + 2.
    check("fs_motion", record(1, {4, 0, 0, 0}), [&](int x, int y) {
        Px acc{};
        for (int k = 0; k <= 4; ++k)
            for (int c = 0; c < 4; ++c)
                acc[c] += a.at(x + k - 2, y)[c] / 5;
        return mixp(a.at(x, y), acc, selw(1, x, y));
    });
    // A length this short must return the input unchanged.
    check("fs_motion", record(0, {0.3f, 1, 0, 0}), [&](int x, int y) { return a.at(x, y); });
    check(
        "fs_zoomblur",
        [&] {
            FU u = record(1, {6, 0, 0, 0});
            // The centre is a fraction of the canvas, so this is the point (4, 8) used below.
            u.m = {0.25f, 0.5f, 0, 0};
            return u;
        }(),
        [&](int x, int y) {
            const float px = x + 0.5f, py = y + 0.5f, dx = px - 4, dy = py - 8, dl = std::hypot(dx, dy);
            // The reach grows with the distance from the centre and is capped at 6 from half the
            // diagonal on, about 11.3 pixels; at 5.66 pixels it is 3. The 16 taps run from the
            // pixel itself towards the centre.
            const float reach = 6 * std::clamp(dl / (std::hypot(16.0f, 16.0f) / 2), 0.0f, 1.0f);
            Px acc{};
            for (int k = 0; k < 16; ++k) {
                const float t = reach * static_cast<float>(k) / 15 / std::max(dl, 0.001f);
                const Px s = a.sample(px - dx * t, py - dy * t);
                for (int c = 0; c < 4; ++c)
                    acc[c] += s[c] / 16;
            }
            return mixp(a.at(x, y), acc, selw(1, x, y));
        },
        2);
    check(
        "fs_chroma", record(1, {3, 0, 0, 0}),
        [&](int x, int y) {
            // The offset grows linearly from the canvas centre and would be 3 pixels at the
            // corner. Red is read outwards, blue inwards, and green stays put.
            const float px = x + 0.5f, py = y + 0.5f, k = 3 / (std::hypot(16.0f, 16.0f) / 2);
            const float ox = (px - 8) * k, oy = (py - 8) * k;
            const Px r = a.sample(px + ox, py + oy), bl = a.sample(px - ox, py - oy), o = a.at(x, y);
            // Taking the largest alpha keeps every channel at or below it, although the channels
            // come from different places.
            return mixp(o, {r[0], o[1], bl[2], std::max({r[3], bl[3], o[3]})}, selw(1, x, y));
        },
        2);
    check(
        "fs_halftone", record(1, {4, 0, 1, 0}),
        [&](int x, int y) {
            // Works in cells of 4 pixels and takes the colour at the cell centre, so one cell has
            // one dot colour: pixel 5 lies at 1.375, its cell centre at 1.5, sampled at 6.
            const float qx = (x + 0.5f) / 4, qy = (y + 0.5f) / 4;
            const float cx = std::floor(qx) + 0.5f, cy = std::floor(qy) + 0.5f;
            const Px s = a.sample(cx * 4, cy * 4);
            const float m = std::max(s[3], 0.0001f);
            const float sc[3] = {s[0] / m, s[1] / m, s[2] / m};
            // The root makes the dot's area, not its radius, follow the darkness.
            const float radius = std::sqrt(std::clamp(1 - luma(sc[0], sc[1], sc[2]), 0.0f, 1.0f)) * 0.7f;
            const float dot = 1 - smoothstep(radius - 0.175f, radius + 0.175f, std::hypot(qx - cx, qy - cy));
            Px r{0, 0, 0, s[3]};
            // White paper outside the dot and ink at 0.85 of the colour inside, both times the
            // alpha of the cell centre.
            for (int c = 0; c < 3; ++c)
                r[c] = (1 + (sc[c] * 0.85f - 1) * dot) * s[3];
            return mixp(a.at(x, y), r, selw(1, x, y));
        },
        2);
    const auto gh = [](float vx, float vy) {
        return fract(std::sin(vx * 12.9898f + vy * 78.233f) * 43758.5453f);
    };
    check(
        "fs_glitch", record(1, {0.5f, 4, 3, 0}),
        [&](int x, int y) {
            const float px = x + 0.5f, py = y + 0.5f, row = std::floor(py / 4);
            // The draw depends on the band of 4 rows alone, so a whole band glitches or stays as
            // it is.
            const float on = gh(row, 3) >= 1 - 0.3f ? 1 : 0;
            // Adding 7 to the row gives a second draw, separate from the on/off one. The shift
            // stays within 0.48 pixels, and red and blue are read 3 pixels to either side of it.
            const float shift = (gh(row + 7, 3) - 0.5f) * 16 * 0.12f * 0.5f * on, cs = 3 * on;
            const Px r = a.sample(px + shift + cs, py), g = a.sample(px + shift, py),
                     bl = a.sample(px + shift - cs, py);
            return mixp(a.at(x, y), {r[0], g[1], bl[2], std::max({r[3], g[3], bl[3]})}, selw(1, x, y));
        },
        2);
    check("fs_glitch", record(1, {0, 4, 3, 0}), [&](int x, int y) { return a.at(x, y); });
}

TEST_F(Filters, TransformAndWarpSampling) {
    // Identity with nearest pixels: the floating content over the hole, exactly.
    FU id = record(32, {});
    // record() leaves the matrix at zero, so the identity has to be set here.
    id.m = {1, 0, 0, 1};
    check(
        "fs_xform", id,
        [&](int x, int y) {
            const Px f = b.at(x, y), h = a.at(x, y);
            Px r;
            for (int c = 0; c < 4; ++c)
                r[c] = f[c] + h[c] * (1 - f[3]);
            return r;
        },
        0);
    // A shift by whole pixels, by the inverse matrix and by the projective form, in every
    // interpolation: nothing is repeated outside the canvas.
    for (uint32_t interp : {0u, 32u, 64u})
        for (bool projective : {false, true}) {
            // Flag 4 selects the projective form here, while in the fill filters it means alpha
            // lock: flag bits are read per entry point.
            FU u = record(interp | (projective ? 4u : 0u), {});
            u.m = {1, 0, 0, 1};
            if (projective)
                u.params = {-3, 2, 0, 0};
            else
                u.c = {-3, 2};
            check("fs_xform", u, [&](int x, int y) {
                // The matrix maps output to source, so content moves 3 right and 2 up. Columns 0
                // to 2 and rows 14 and 15 have no source and show only the hole. Whole-pixel
                // shifts let all interpolations share one reference.
                const int sx = x - 3, sy = y + 2;
                Px f{};
                if (sx >= 0 && sy < static_cast<int>(SIDE)) f = b.at(sx, sy);
                const float sxf = x + 0.5f - 3;
                if (sxf < 0) f = {};
                const Px h = a.at(x, y);
                Px r;
                for (int c = 0; c < 4; ++c)
                    r[c] = f[c] + h[c] * (1 - f[3]);
                return r;
            });
        }

    // Warp: a constant field (coarse 1 + 0.5 right, 0 - 1 up) in cells of 4 pixels.
    gpu::TextureDescriptor d;
    d.label = "warpveld";
    // One more node than cells, 5 for 4, so that the last cell has a node on both sides.
    d.width = SIDE / 4 + 1;
    d.height = SIDE / 4 + 1;
    d.format = gpu::TextureFormat::Rgba16Float;
    d.usage = gpu::TextureUsage::TEXTURE_BINDING | gpu::TextureUsage::COPY_DST;
    const auto field = gpu::make_texture(e->gpu.device, d);
    std::vector<uint8_t> half;
    // Half floats for 1, 0, 0.5 and -1, stored low byte first. The same value at every node makes
    // the result independent of how the field is interpolated.
    for (uint32_t i = 0; i < d.width * d.height; ++i)
        for (uint16_t v : {uint16_t{0x3C00}, uint16_t{0}, uint16_t{0x3800}, uint16_t{0xBC00}}) {
            half.push_back(static_cast<uint8_t>(v & 0xFF));
            half.push_back(static_cast<uint8_t>(v >> 8));
        }
    // Four half floats take 8 bytes per texel, so a row is 40 bytes.
    e->gpu.queue.write_texture({field.texture, 0, {}}, half, {0, d.width * 8, d.height},
                               {d.width, d.height, 1});
    for (uint32_t interp : {32u, 0u})
        check(
            "fs_warp", record(interp | 1, {4, 0, 0, 0}),
            [&](int x, int y) {
                // The sum of both parts moves the reading point by (1.5, -1). Horizontally that
                // lands on a pixel border: x = 4 reads at 6.0, where nearest takes pixel 6 and the
                // smooth path blends 5 and 6.
                const float sx = x + 0.5f + 1.5f, sy = y + 0.5f - 1;
                Px c{};
                // Reading points outside the canvas give transparent, not a repeated edge: row 0
                // reads at -0.5 and column 15 at 17.
                if (sx >= 0 && sx <= SIDE && sy >= 0 && sy <= SIDE)
                    c = interp ? a.at(static_cast<int>(std::floor(sx)), static_cast<int>(std::floor(sy)))
                               : a.sample(sx, sy);
                return mixp(a.at(x, y), c, selw(1, x, y));
            },
            1, &field.view);
    // Matching pixels are not enough: the device must not have reported an error either.
    EXPECT_EQ(e->gpu.device.error_count(), 0u);
}
