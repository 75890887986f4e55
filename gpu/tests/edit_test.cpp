// Edit sessions: adjustments and gradients against CPU references, transforms and warps on
// small pictures, the gesture arithmetic, and applying, undoing and cancelling.
#include "engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "gpu_fixture.h"

using fixture::luma;
using fixture::Px;
using fixture::smoothstep;
using K = engine::AdjustKind;

namespace {

constexpr uint32_t S = 16;

using fixture::Img;
using fixture::mixp;

// Rounds to the nearest of 256 levels as a write into an 8-bit texture does: 0.5 is 127.5 steps
// and becomes 128 / 255.
float quant(float v) {
    return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f;
}

// Renders the open session whether or not needs_render is set, so a test may change the session
// directly and call this. A session must be open.
std::vector<uint8_t> render_session(Engine& e) {
    auto enc = e.gpu.device.create_command_encoder();
    e.render_edit(enc);
    // Recording alone draws nothing; the commands have to be submitted before the result is read
    // back.
    e.gpu.queue.submit(enc.finish());
    EXPECT_FALSE(e.drawing.edit->needs_render);
    return fixture::read(e, e.drawing.edit->edit_out.texture);
}

// Keeps a CPU copy of the layer and of the selection, from which the expected pictures are
// computed. The open method must run first, as e is null until then.
struct Edit : ::testing::Test {
    Engine* e = nullptr;
    // Must equal the layer's pixels. A test that uploads another picture has to replace this copy
    // too.
    Img a;
    std::vector<uint8_t> sel;

    void open(uint32_t w = S, uint32_t h = S) {
        e = &fixture::open(fixture::meta(w, h, 1));
        a.w = w;
        a.h = h;
        fixture::Rng r{11};
        // Premultiplied: no colour byte may exceed its alpha, the form in which layers are stored
        // and the filters below calculate.
        a.px = fixture::random_premultiplied(r, size_t{w} * h);
        fixture::upload(*e, e->drawing.doc->layers[0].texture.texture, a.px);
    }
    // Random bytes give partly selected pixels, so mixing by the selection is tested and not just
    // on and off. It takes its size from a, so it comes after open.
    void select_random() {
        fixture::Rng r{5};
        sel.resize(size_t{a.w} * a.h);
        for (auto& v : sel)
            v = r.byte();
        // Both extremes are forced in: the first pixel must stay as it was, the second must take
        // the full effect.
        sel[0] = 0;
        sel[1] = 255;
        e->upload_selection(sel);
    }
    // An empty mask stands for no selection and weighs everything 1, so that the formulas work in
    // both cases.
    float selw(int x, int y) const {
        return sel.empty() ? 1.0f : sel[static_cast<size_t>(y) * a.w + x] / 255.0f;
    }
    // Calls f row by row from the top, the order in which the pixels are read back.
    std::vector<Px> each(const std::function<Px(int, int)>& f) const {
        std::vector<Px> out;
        for (int y = 0; y < static_cast<int>(a.h); ++y)
            for (int x = 0; x < static_cast<int>(a.w); ++x)
                out.push_back(f(x, y));
        return out;
    }
    // A filter on straight colour, mixed by the selection.
    std::vector<Px> straight(const std::function<std::array<float, 3>(std::array<float, 3>)>& fn) const {
        return each([&](int x, int y) {
            const Px o = a.at(x, y);
            // A fully transparent pixel has no colour to recover and would divide by zero, so it
            // stays as it is.
            if (o[3] <= 0) return o;
            // The filter sees the colour divided by alpha; its result is multiplied by the
            // unchanged alpha again before mixing.
            const auto r = fn({o[0] / o[3], o[1] / o[3], o[2] / o[3]});
            return mixp(o, {r[0] * o[3], r[1] * o[3], r[2] * o[3], o[3]}, selw(x, y));
        });
    }
    // Two Gaussian passes through 8-bit textures, as the blur adjustments make them.
    Img blurred(float sigma) const {
        // Samples lie one pixel apart up to sigma 6 and further apart above it, which keeps a pass
        // at about 37 samples. Sigma 1.5 gives a radius of 5 and eleven samples.
        const float step = std::max(sigma / 6, 1.0f), radius = std::ceil(3 * sigma);
        Img cur = a;
        for (int dir = 0; dir < 2; ++dir) {
            Img next = cur;
            for (int y = 0; y < static_cast<int>(a.h); ++y)
                for (int x = 0; x < static_cast<int>(a.w); ++x) {
                    Px acc{};
                    float ws = 0;
                    for (float k = -radius; k <= radius; k += step) {
                        const float wgt = std::exp(-k * k / (2 * sigma * sigma));
                        // The first pass goes along x, the second along y over the result of the
                        // first. Together they make the two-dimensional blur.
                        const Px s =
                            dir ? cur.sample(x + 0.5f, y + 0.5f + k) : cur.sample(x + 0.5f + k, y + 0.5f);
                        for (int c = 0; c < 4; ++c)
                            acc[c] += wgt * s[c];
                        // Dividing by the sum of the weights keeps the brightness, since the
                        // cut-off curve does not add up to 1.
                        ws += wgt;
                    }
                    // Rounded after each pass, not just at the end: the second pass reads the
                    // first one's bytes, and skipping this would shift results by a level.
                    for (int c = 0; c < 4; ++c)
                        next.px[(static_cast<size_t>(y) * a.w + x) * 4 + c] =
                            fixture::to_byte(quant(acc[c] / ws));
                }
            cur = next;
        }
        return cur;
    }
};

} // namespace

TEST_F(Edit, AdjustmentKindsFollowTheirFormulasInsideTheSelection) {
    open();
    select_random();
    e->tools.adjustment_colors = {Rgb{0.1f, 0.0f, 0.3f}, Rgb{0.8f, 0.2f, 0.4f}, Rgb{0.9f, 0.8f, 0.1f}};
    // Copies, because the first tool colour is overwritten further down for the recolouring.
    const Rgb c1 = e->tools.adjustment_colors[0], c2 = e->tools.adjustment_colors[1],
              c3 = e->tools.adjustment_colors[2];
    // Every call opens a new session on the untouched layer and none is applied, so the kinds do
    // not build on each other.
    const auto run = [&](K kind, std::array<float, 4> p) {
        EXPECT_TRUE(e->begin_adjust(kind));
        e->set_adjust_params(p);
        return render_session(*e);
    };
    const auto check = [&](K kind, std::array<float, 4> p, const std::vector<Px>& want, int tol = 1) {
        fixture::expect_near(run(kind, p), want, tol, "kind " + std::to_string(std::to_underlying(kind)));
    };

    check(K::HueSaturationBrightness, {40, 0.3f, -0.4f, 0}, straight([](std::array<float, 3> c) {
              // A hue turn of 40 degrees as the shader's hsv round trip does it.
              const float mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]}), d = mx - mn;
              float h = 0;
              // Grey has no hue: d is 0, the hue stays 0 and the division is skipped.
              if (d > 0) {
                  // The added 1 keeps the hue positive. For (1, 0, 0.5) the quotient is -0.083,
                  // which becomes 0.917.
                  if (mx == c[0])
                      h = std::fmod((c[1] - c[2]) / d / 6 + 1, 1.0f);
                  else if (mx == c[1])
                      h = ((c[2] - c[0]) / d + 2) / 6;
                  else
                      h = ((c[0] - c[1]) / d + 4) / 6;
              }
              h = std::fmod(h + 40.0f / 360 + 1, 1.0f);
              // The parameter is a relative change: 0.3 multiplies the saturation by 1.3. Black
              // gives 0 and does not divide by its zero maximum.
              const float s = std::clamp((mx > 0 ? d / mx : 0) * 1.3f, 0.0f, 1.0f);
              const float k[3] = {1.0f, 2.0f / 3, 1.0f / 3};
              std::array<float, 3> r;
              // Back from hue to channels, with the brightness of -0.4 as the factor 0.6. Pure red
              // has hue 0.111 after the turn and ends as (0.6, 0.4, 0).
              for (int i = 0; i < 3; ++i) {
                  const float q = std::fabs(std::fmod(h + k[i], 1.0f) * 6 - 3);
                  r[i] = std::clamp(mx * (1 + (std::clamp(q - 1, 0.0f, 1.0f) - 1) * s) * 0.6f, 0.0f, 1.0f);
              }
              return r;
          }));
    // Blur: below 0.3 an exact copy (the selection does not matter), above it two passes.
    fixture::expect_near(run(K::Blur, {0.2f, 0, 0, 0}), each([&](int x, int y) { return a.at(x, y); }), 0,
                         "blur 0.2");
    // The parameter is twice the sigma: 3 gives 1.5. The bloom below has 3 as its third value and
    // can use the same picture.
    const Img b3 = blurred(1.5f);
    check(K::Blur, {3, 0, 0, 0},
          each([&](int x, int y) { return mixp(a.at(x, y), b3.at(x, y), selw(x, y)); }));
    const Img b1 = blurred(1.0f);
    check(K::Sharpen, {1.5f, 2, 0, 0}, each([&](int x, int y) {
              const Px o = a.at(x, y), bl = b1.at(x, y);
              // Alpha is sharpened like the colour, so soft edges get harder as well.
              const float alpha = std::clamp(o[3] + (o[3] - bl[3]) * 1.5f, 0.0f, 1.0f);
              Px r{0, 0, 0, alpha};
              for (int c = 0; c < 3; ++c) {
                  // Both colours are divided by their own alpha, with a lower limit against zero.
                  // The difference is then amplified 1.5 times, and so is its rounding, which is
                  // why the tolerance is 2.
                  const float oc = o[c] / std::max(o[3], 0.0001f), bc = bl[c] / std::max(bl[3], 0.0001f);
                  r[c] = std::clamp(oc + (oc - bc) * 1.5f, 0.0f, 1.0f) * alpha;
              }
              return mixp(o, r, selw(x, y));
          }),
          2);
    check(K::Bloom, {0.8f, 0.3f, 3, 0}, each([&](int x, int y) {
              const Px o = a.at(x, y), bl = b3.at(x, y);
              const float m = std::max(bl[3], 0.0001f);
              // Only bright parts glow: nothing up to a luma of 0.3, the full 0.8 from 0.55.
              // Halfway, at 0.425, the factor is 0.4.
              const float k = smoothstep(0.3f, 0.55f, luma(bl[0] / m, bl[1] / m, bl[2] / m)) * 0.8f;
              Px r;
              // A screen blend: the glow is added to what remains below white, so the sum cannot
              // pass 1.
              for (int c = 0; c < 4; ++c)
                  r[c] = bl[c] * k + o[c] * (1 - bl[c] * k);
              return mixp(o, r, selw(x, y));
          }),
          2);
    // Noise with the fixed seed 17: the same grain at every render.
    const auto noise = run(K::Noise, {0.6f, 2, 0, 1});
    // Rendered twice, so a grain that changed between frames would fail. This variant is only
    // checked for being repeatable and different from the layer; the formula of the grain is
    // tested in a later test.
    EXPECT_EQ(run(K::Noise, {0.6f, 2, 0, 1}), noise);
    EXPECT_NE(noise, a.px);
    // Motion blur along x over four pixels: five whole-pixel samples.
    check(K::MotionBlur, {4, 0, 0, 0}, each([&](int x, int y) {
              Px acc{};
              // k - 2 runs from -2 to 2, centred on the pixel, so the picture does not shift.
              for (int k = 0; k <= 4; ++k)
                  for (int c = 0; c < 4; ++c)
                      acc[c] += a.at(x + k - 2, y)[c] / 5;
              return mixp(a.at(x, y), acc, selw(x, y));
          }));
    check(K::Levels, {0.1f, 0.8f, 1.6f, 0}, straight([](std::array<float, 3> c) {
              // Black point 0.1, white point 0.8, gamma 1.6: a value of 0.45 is halfway, and 0.5
              // to the power 0.625 gives 0.648.
              for (float& v : c)
                  v = std::pow(std::clamp((v - 0.1f) / 0.7f, 0.0f, 1.0f), 1 / 1.6f);
              return c;
          }));
    check(K::GradientMap, {0.7f, 0, 0, 0}, straight([&](std::array<float, 3> c) {
              // Luma chooses the place on a ramp of three colours: 0.25 is midway between the
              // first and second, 0.5 is exactly the second. The result is then mixed in for 70 %.
              const float l = std::clamp(luma(c[0], c[1], c[2]), 0.0f, 1.0f);
              for (int i = 0; i < 3; ++i) {
                  const float g =
                      l < 0.5f ? c1[i] + (c2[i] - c1[i]) * 2 * l : c2[i] + (c3[i] - c2[i]) * 2 * (l - 0.5f);
                  c[i] = c[i] + (g - c[i]) * 0.7f;
              }
              return c;
          }));
    check(K::ColourBalance, {0.8f, -0.6f, 0.3f, 2}, straight([](std::array<float, 3> c) {
              // The last parameter, 2, selects the highlights, weighted by the square of the luma.
              // At luma 0.5 the weight is 0.25 and red moves by 0.8 * 0.45 * 0.25 = 0.09.
              const float l = luma(c[0], c[1], c[2]), w = l * l; // highlights
              const float sh[3] = {0.8f * 0.45f * w, -0.6f * 0.45f * w, 0.3f * 0.45f * w};
              // Half of the brightness that the shift brings is taken off again from all three
              // channels.
              const float sl = luma(sh[0], sh[1], sh[2]);
              for (int i = 0; i < 3; ++i)
                  c[i] = std::clamp(c[i] + sh[i] - sl * 0.5f, 0.0f, 1.0f);
              return c;
          }));
    check(K::Curves, {0.9f, -0.7f, 0.4f, 1}, straight([](std::array<float, 3> c) {
              // Five points a quarter apart; the outer two are fixed and the parameters move the
              // inner three, here to 0.448, 0.325 and 0.838.
              const float yv[5] = {0, 0.25f + 0.22f * 0.9f, 0.5f - 0.25f * 0.7f, 0.75f + 0.22f * 0.4f, 1};
              const float t = std::clamp(c[0], 0.0f, 1.0f) * 4;
              // An input of 1 gives t = 4. The limit of 3 keeps it in the last segment with f = 1,
              // where p2 is still inside the table.
              const int i = std::min(static_cast<int>(std::floor(t)), 3);
              const float f = t - static_cast<float>(i);
              // At both ends the missing neighbour is replaced by the end point itself.
              const float p0 = yv[std::max(i - 1, 0)], p1 = yv[i], p2 = yv[i + 1],
                          p3 = yv[std::min(i + 2, 4)];
              c[0] = std::clamp(0.5f * (2 * p1 + (p2 - p0) * f + (2 * p0 - 5 * p1 + 4 * p2 - p3) * f * f +
                                        (3 * p1 - p0 - 3 * p2 + p3) * f * f * f),
                                0.0f, 1.0f); // red only
              return c;
          }));
    // Recolour: the first colour and what lies near it move towards the third.
    const Px src = a.at(3, 0);
    // The colour is taken from the layer itself, so at least one pixel matches it exactly. The
    // division needs a pixel whose alpha is not zero.
    e->tools.adjustment_colors[0] = {src[0] / src[3], src[1] / src[3], src[2] / src[3]};
    const Rgb from = e->tools.adjustment_colors[0];
    check(K::Recolour, {0.4f, 0, 0, 0}, straight([&](std::array<float, 3> c) {
              // Divided by the square root of 3, the distance from black to white, so that it runs
              // from 0 to 1.
              const float d = std::hypot(c[0] - from[0], c[1] - from[1], c[2] - from[2]) / 1.7320508f;
              // The full change applies up to 60 % of the tolerance of 0.4, so to 0.24, and it
              // fades to nothing at 0.4.
              const float k = 1 - smoothstep(0.24f, 0.4f, d);
              // The same offset is added to similar colours, so their small differences remain
              // instead of turning into one flat colour.
              for (int i = 0; i < 3; ++i)
                  c[i] = std::clamp(c[i] + (c3[i] - from[i]) * k, 0.0f, 1.0f);
              return c;
          }));

    // The sampling kinds give what their filter gives with the session's uniform.
    const auto direct = [&](std::string_view entry, FU u) {
        // Runs one filter on the layer without a session. An equal result shows that the session
        // turns its parameters into exactly this uniform.
        auto out = e->new_piece_texture();
        auto enc = e->gpu.device.create_command_encoder();
        e->run_filter(enc, e->gpu.pipelines.filter(entry), 0, u, e->drawing.doc->layers[0].texture.view,
                      e->res.dummy_rgba.view, out.view);
        e->gpu.queue.submit(enc.finish());
        return fixture::read(*e, out.texture);
    };
    FU u = e->filter_uniform_base().first;
    // The flag is 1 here, where a selection has been loaded.
    EXPECT_EQ(u.flags, 1u);
    // The session takes degrees, the shader radians.
    u.params = {5, 30 * 0.017453292f, 1, 0};
    EXPECT_EQ(run(K::Halftone, {5, 30, 1, 0}), direct("fs_halftone", u));
    u.params = {1, 0, 0, 0};
    // A cell of 1 must act like a cell of 2, the smallest size.
    EXPECT_EQ(run(K::Halftone, {1, 0, 0, 0}), direct("fs_halftone", [&] {
                  FU v = u;
                  v.params = {2, 0, 0, 0};
                  return v;
              }()));
    u.params = {3, 0, 0, 0};
    EXPECT_EQ(run(K::ColourShift, {3, 0, 0, 0}), direct("fs_chroma", u));
    u.params = {6, 0, 0, 0};
    // This field holds the blur's centre as a share of the canvas. The session is given 7 and must
    // limit it to 1.
    u.m = {0.25f, 1, 0, 0};
    EXPECT_EQ(run(K::ZoomBlur, {6, 0.25f, 7, 0}), direct("fs_zoomblur", u));
    // The uniform is reused, so the blur centre has to be cleared to the neutral values first.
    u.m = {1, 0, 0, 1};
    // The first value of the session is 2 and must arrive limited to 1.
    u.params = {1, 4, 3, 0};
    EXPECT_EQ(run(K::Glitch, {2, 4, 3, 0}), direct("fs_glitch", u));
    // An unknown kind is the blur.
    EXPECT_EQ(run(engine::adjust_kind(99), {3, 0, 0, 0}), run(K::Blur, {3, 0, 0, 0}));
    // Line art: the threshold is clamped like its size; 50 behaves like 12, 0 like 0.4.
    EXPECT_EQ(run(K::ColouringPage, {50, 1, 0, 0}), run(K::ColouringPage, {12, 1, 0, 0}));
    EXPECT_EQ(run(K::ColouringPage, {0, 0, 0, 0}), run(K::ColouringPage, {0.4f, 0, 0, 0}));
    // The titles are found by the number of the kind, so the table and the enumeration must keep
    // the same order.
    EXPECT_EQ(engine::ADJUST_TITLES[std::to_underlying(K::ColouringPage)], "Kleurplaat van je laag");
    EXPECT_EQ(engine::ADJUST_TITLES[std::to_underlying(K::Recolour)], "Kleur vervangen");
    // WebGPU reports invalid use through the device and not through the call, so without this
    // check a rejected command could go unnoticed.
    EXPECT_EQ(e->gpu.device.error_count(), 0u);
}

TEST_F(Edit, HalftoneScreenTurnsByItsAngle) {
    // The screen is the pixel grid turned by the angle, as every other rotation turns points:
    // (cos, -sin / sin, cos). A screen turned the other way would give -30 degrees.
    open(24, 24);
    ASSERT_TRUE(e->begin_adjust(K::Halftone));
    e->set_adjust_params({5, 30, 1, 0});
    const float th = 30 * 0.017453292f, cs = std::cos(th), sn = std::sin(th), cell = 5;
    fixture::expect_near(
        render_session(*e), each([&](int x, int y) {
            const float px = x + 0.5f, py = y + 0.5f;
            // Pixel to screen coordinates, counted in cells. Pixel (0, 0) has its centre at (0.5,
            // 0.5) and lands at (0.037, 0.137), in cell 0.
            const float qx = (cs * px - sn * py) / cell, qy = (sn * px + cs * py) / cell;
            const float cx = std::floor(qx) + 0.5f, cy = std::floor(qy) + 0.5f;
            // The cell's centre goes back through the opposite turn: (0.5, 0.5) becomes canvas
            // (3.415, 0.915). A whole dot takes its colour from this one place.
            const Px s = a.sample((cs * cx + sn * cy) * cell, (-sn * cx + cs * cy) * cell);
            const float m = std::max(s[3], 0.0001f);
            const float sc[3] = {s[0] / m, s[1] / m, s[2] / m};
            // The area of a dot must follow the darkness, so the radius follows its square root.
            // Black gives 0.7 of a cell, almost out to the corner at 0.707.
            const float r = std::sqrt(std::clamp(1 - luma(sc[0], sc[1], sc[2]), 0.0f, 1.0f)) * 0.7f;
            // The rim is softened over 0.7 pixel on either side, converted to cells because the
            // distance is in cells.
            const float dot = 1 - smoothstep(r - 0.7f / cell, r + 0.7f / cell, std::hypot(qx - cx, qy - cy));
            Px o{0, 0, 0, s[3]};
            // A dot is the sampled colour at 85 % on white paper; multiplying by the sampled alpha
            // makes it premultiplied again.
            for (int c = 0; c < 3; ++c)
                o[c] = (1 + (sc[c] * 0.85f - 1) * dot) * s[3];
            return o;
        }),
        2, "halftone");
    EXPECT_EQ(e->gpu.device.error_count(), 0u);
}

TEST_F(Edit, SamplingAdjustmentsAgainstTheirFormulas) {
    // Width and height differ, so a filter that swaps them cannot pass.
    open(24, 20);
    select_random();
    const auto run = [&](K kind, std::array<float, 4> p) {
        EXPECT_TRUE(e->begin_adjust(kind));
        e->set_adjust_params(p);
        return render_session(*e);
    };
    // The distance from the centre to a corner, about 15.6, serves as the unit for both the
    // fringes and the zoom blur.
    const float W = 24, H = 20, half = std::hypot(W, H) / 2;
    // Colour fringes: red from outwards, blue from inwards, green in place.
    fixture::expect_near(run(K::ColourShift, {3, 0, 0, 0}), each([&](int x, int y) {
                             const float px = x + 0.5f, py = y + 0.5f;
                             // The offset grows from nothing at the centre to the full 3 pixels in
                             // a corner.
                             const float ox = (px - W / 2) / half * 3, oy = (py - H / 2) / half * 3;
                             const Px r = a.sample(px + ox, py + oy), b = a.sample(px - ox, py - oy),
                                      o = a.at(x, y);
                             // Three places supply the channels, so the largest of their alphas is
                             // used; with a smaller one a channel could exceed alpha.
                             return mixp(o, {r[0], o[1], b[2], std::max({r[3], b[3], o[3]})}, selw(x, y));
                         }),
                         1, "chroma");
    // Zoom blur towards a centre a quarter across and at the top.
    fixture::expect_near(run(K::ZoomBlur, {6, 0.25f, -1, 0}), each([&](int x, int y) {
                             const float px = x + 0.5f, py = y + 0.5f, dx = px - W / 4, dy = py;
                             // The lower limit avoids dividing by zero for a pixel on the centre,
                             // whose reach is zero anyway.
                             const float len = std::hypot(dx, dy), d = std::max(len, 0.001f);
                             // The centre lies at x = 6 and, as -1 is limited to 0, at y = 0.
                             // Distances beyond half the diagonal get the full reach of 6 pixels
                             // and no more.
                             const float reach = 6 * std::clamp(len / half, 0.0f, 1.0f);
                             Px acc{};
                             // Sixteen samples with equal weight from the pixel itself up to the
                             // full reach; the division by 15 includes both ends.
                             for (int k = 0; k < 16; ++k) {
                                 const Px q =
                                     a.sample(px - dx / d * reach * k / 15, py - dy / d * reach * k / 15);
                                 for (int c = 0; c < 4; ++c)
                                     acc[c] += q[c] / 16;
                             }
                             return mixp(a.at(x, y), acc, selw(x, y));
                         }),
                         1, "zoom blur");
    // Grain of two-pixel cells with the fixed seed, one value for all channels.
    const auto hash = [](float qx, float qy, float sd) {
        // Worked out in float in this order on purpose: the result is just the fraction of a
        // larger number, so other rounding along the way could move it.
        float r[3] = {qx * 0.1031f, qy * 0.1030f, sd * 0.0973f};
        for (float& v : r)
            v -= std::floor(v);
        const float d = r[0] * (r[1] + 33.33f) + r[1] * (r[2] + 33.33f) + r[2] * (r[0] + 33.33f);
        for (float& v : r)
            v += d;
        const float f = (r[0] + r[1]) * r[2];
        return f - std::floor(f);
    };
    fixture::expect_near(run(K::Noise, {0.6f, 2, 0, 0}), each([&](int x, int y) {
                             const Px o = a.at(x, y);
                             // Pixels 0 and 1 fall into cell 0, pixels 2 and 3 into cell 1.
                             // Subtracting a half makes the grain darken as often as it brightens.
                             const float n =
                                 hash(std::floor((x + 0.5f) / 2), std::floor((y + 0.5f) / 2), 17) - 0.5f;
                             Px r = o;
                             // The grain is scaled by alpha and limited to it, which keeps the
                             // pixel valid in premultiplied form and leaves transparent pixels
                             // empty.
                             for (int c = 0; c < 3; ++c)
                                 r[c] = std::clamp(o[c] + n * 0.6f * o[3], 0.0f, o[3]);
                             return mixp(o, r, selw(x, y));
                         }),
                         1, "noise");
    // Motion blur turned by its angle in degrees: six samples along 5 pixels at 120 degrees.
    const float mc = std::cos(120 * 0.017453292f), ms = std::sin(120 * 0.017453292f);
    fixture::expect_near(run(K::MotionBlur, {5, 120, 0, 0}), each([&](int x, int y) {
                             Px acc{};
                             // Offsets run from -2.5 to 2.5 along the direction, one pixel apart.
                             // At 120 degrees the points fall between pixels and need
                             // interpolation, unlike the horizontal case.
                             for (int k = 0; k <= 5; ++k) {
                                 const float f = (k / 5.0f - 0.5f) * 5;
                                 const Px q = a.sample(x + 0.5f + mc * f, y + 0.5f + ms * f);
                                 for (int c = 0; c < 4; ++c)
                                     acc[c] += q[c] / 6;
                             }
                             return mixp(a.at(x, y), acc, selw(x, y));
                         }),
                         1, "motion");
    EXPECT_EQ(e->gpu.device.error_count(), 0u);
}

TEST_F(Edit, HugeBlurRadiiEndAndMatchAWideBlur) {
    // Past the canvas every sample but the middle one lands on the border, so any wider blur
    // looks like one of a million pixels; the largest floats must not blank the picture.
    open(16, 12);
    const auto run = [&](K kind, std::array<float, 4> p) {
        EXPECT_TRUE(e->begin_adjust(kind));
        e->set_adjust_params(p);
        return render_session(*e);
    };
    const Img wide = blurred(1.0e6f);
    // In the reference formula half of this times 3 is 4.5e38, more than a float can hold, so the
    // engine has to limit the radius before using it.
    fixture::expect_near(run(K::Blur, {3.0e38f, 0, 0, 0}), each([&](int x, int y) { return wide.at(x, y); }),
                         1, "blur");
    // A width of 2.0e6 is a sigma of a million, the same as the reference above. Both calls must
    // give identical bytes.
    EXPECT_EQ(run(K::Sharpen, {1, 3.0e38f, 0, 0}), run(K::Sharpen, {1, 2.0e6f, 0, 0}));
    EXPECT_EQ(run(K::Bloom, {0.5f, 0.2f, 3.0e38f, 0}), run(K::Bloom, {0.5f, 0.2f, 2.0e6f, 0}));
    EXPECT_EQ(e->gpu.device.error_count(), 0u);
}

TEST_F(Edit, GradientOverTheLayer) {
    open();
    ASSERT_TRUE(e->begin_gradient(false, {1, 0.2f, 0, 1}, {0.1f, 0.9f, 0.3f, 0.5f}));
    // Before the line is dragged the layer shows unchanged.
    EXPECT_EQ(render_session(*e), a.px);
    // Loaded while the session is already open: the selection is looked up at rendering, so later
    // changes to it still count.
    select_random();
    e->display.zoom = 2.0f; // screen points go through the view
    // At zoom 2 the line runs from canvas (2, 3) to (13, 9), which gives the direction (11, 6)
    // used below.
    e->gradient_set_points(4, 6, 26, 18);
    const auto want = [&](bool radial, bool lock) {
        return each([&](int x, int y) {
            const float px = x + 0.5f, py = y + 0.5f, bx = 11, by = 6, l2 = bx * bx + by * by;
            // The linear form projects the pixel onto the line; the radial form is the distance
            // from the start in line lengths. Both are then limited, so the end colours continue
            // outside the line.
            float f =
                radial ? std::hypot(px - 2, py - 3) / std::sqrt(l2) : ((px - 2) * bx + (py - 3) * by) / l2;
            f = std::clamp(f, 0.0f, 1.0f);
            const Px k = mixp({1, 0.2f, 0, 1}, {0.1f, 0.9f, 0.3f, 0.5f}, f);
            const Px o = a.at(x, y);
            Px r;
            // With locked alpha the gradient only recolours what is there and is scaled by the
            // layer's alpha. Otherwise it is laid over the layer and adds its own coverage.
            for (int c = 0; c < 3; ++c)
                r[c] = lock ? o[c] + (k[c] * o[3] - o[c]) * k[3] : k[c] * k[3] + o[c] * (1 - k[3]);
            r[3] = lock ? o[3] : k[3] + o[3] * (1 - k[3]);
            return mixp(o, r, selw(x, y));
        });
    };
    fixture::expect_near(render_session(*e), want(false, false), 1, "linear");
    // Changed directly in the session; this works because render_session always renders again.
    e->drawing.edit->gradient()->radial = true;
    e->drawing.doc->meta.layers[0].alpha_lock = true;
    fixture::expect_near(render_session(*e), want(true, true), 1, "radial on an alpha-locked layer");
    e->drawing.doc->meta.layers[0].alpha_lock = false;
    e->cancel_edit();
    e->gradient_set_points(0, 0, 1, 1); // no session: nothing happens
    EXPECT_FALSE(e->drawing.edit);
}

TEST_F(Edit, ApplyIsOneStepThatUndoesExactly) {
    open();
    select_random();
    // Counts below are relative to this, so steps already recorded by opening the drawing do not
    // matter.
    const size_t n = e->drawing.doc->undo.history.size();
    // A session is rendered by the frame and shown in place of its layer.
    ASSERT_TRUE(e->begin_adjust(K::Levels));
    e->set_adjust_params({0.2f, 0.7f, 1, 0});
    // Set directly, without the fitting that set_viewport does.
    e->display.viewport = {S, S};
    auto target = gpu::render_texture(e->gpu.device, "venster", S, S, gpu::TextureFormat::Rgba8Unorm,
                                      gpu::TextureUsage::COPY_SRC);
    e->render(target.view, gpu::TextureFormat::Rgba8Unorm, S, S);
    EXPECT_FALSE(e->drawing.edit->needs_render);
    const auto shown = fixture::read(*e, e->drawing.edit->edit_out.texture);
    // With a single layer the merged picture must equal the session's output, which proves that
    // the preview has replaced the layer there.
    EXPECT_EQ(fixture::read(*e, e->drawing.doc->flat.texture), shown);
    EXPECT_EQ(fixture::read(*e, e->drawing.doc->layers[0].texture.texture),
              a.px); // the layer itself is untouched
    // Read before applying: the layer's revision must go up by exactly one, so that users of the
    // layer notice the change once.
    const uint64_t rev = e->drawing.doc->meta.layers[0].rev;
    e->apply_edit();
    EXPECT_FALSE(e->drawing.edit);
    EXPECT_EQ(fixture::read(*e, e->drawing.doc->layers[0].texture.texture), shown);
    EXPECT_EQ(e->drawing.doc->undo.history.size(), n + 1);
    EXPECT_EQ(e->drawing.doc->meta.layers[0].rev, rev + 1);
    EXPECT_TRUE(e->drawing.doc->selection_bytes); // an adjustment keeps the selection
    ASSERT_TRUE(e->undo());
    EXPECT_EQ(fixture::read(*e, e->drawing.doc->layers[0].texture.texture), a.px);
    ASSERT_TRUE(e->redo());
    EXPECT_EQ(fixture::read(*e, e->drawing.doc->layers[0].texture.texture), shown);
    // Leaves the original pixels and n steps, the state from which the next part counts.
    ASSERT_TRUE(e->undo());

    // Applying unchanged parameters still records a step; a never-dragged gradient copies.
    ASSERT_TRUE(e->begin_gradient(true, {1, 0, 0, 1}, {0, 0, 1, 1}));
    e->apply_edit();
    EXPECT_EQ(e->drawing.doc->undo.history.size(), n + 1);
    EXPECT_EQ(fixture::read(*e, e->drawing.doc->layers[0].texture.texture), a.px);

    // A transform drops the selection; its undo gives back pixels and selection together.
    ASSERT_TRUE(e->begin_transform());
    // Offset x and y, scale and angle in degrees. Any real move will do here, as only the
    // bookkeeping is tested.
    e->transform_set(3, 0, 1, 0);
    e->apply_edit();
    EXPECT_FALSE(e->drawing.doc->selection_bytes);
    EXPECT_EQ(e->drawing.doc->undo.history.size(), n + 2);
    ASSERT_TRUE(e->undo());
    EXPECT_EQ(fixture::read(*e, e->drawing.doc->layers[0].texture.texture), a.px);
    // The selection is part of the same step; without it, an undone transform would leave the
    // drawing without its selection.
    EXPECT_EQ(e->drawing.doc->selection_bytes, sel);

    // Cancel leaves nothing; a locked layer refuses and still drops the open session.
    ASSERT_TRUE(e->begin_warp());
    e->cancel_edit();
    EXPECT_FALSE(e->drawing.edit);
    ASSERT_TRUE(e->begin_adjust(K::HueSaturationBrightness));
    e->drawing.doc->meta.layers[0].locked = true;
    // The refusal comes after the earlier session has been dropped, so a false result does not
    // mean that the old session is still open.
    EXPECT_FALSE(e->begin_adjust(K::HueSaturationBrightness));
    EXPECT_FALSE(e->drawing.edit);
    EXPECT_FALSE(e->begin_transform());
    EXPECT_FALSE(e->begin_warp());
    e->drawing.doc->meta.layers[0].locked = false;
    // One step remains from the gradient. The cancelled and refused sessions must not have added
    // any.
    EXPECT_EQ(e->drawing.doc->undo.history.size(), n + 1);
    EXPECT_EQ(fixture::read(*e, e->drawing.doc->layers[0].texture.texture), a.px);

    // The edited layer went away: applying drops the session quietly.
    ASSERT_TRUE(e->begin_adjust(K::HueSaturationBrightness));
    // An id that no layer has stands in for a deleted layer. Applying must look the layer up by id
    // again and not rely on its former place.
    e->drawing.edit->layer_id = 77;
    e->apply_edit();
    EXPECT_FALSE(e->drawing.edit);
    EXPECT_EQ(e->drawing.doc->undo.history.size(), n + 1);
}

TEST_F(Edit, TransformMovesTheLiftedContent) {
    open();
    // Without a selection the whole layer floats; nearest sampling moves it by whole pixels.
    ASSERT_TRUE(e->begin_transform());
    EXPECT_EQ(e->drawing.edit->transform()->box, (IRect{0, 0, S, S}));
    // The setter returns the value it kept: 7 is limited to 2. In these tests 0 is bilinear, 1
    // nearest and 2 bicubic.
    EXPECT_EQ(e->set_transform_interpolation(7), 2u);
    EXPECT_EQ(e->set_transform_interpolation(1), 1u);
    e->transform_set(3, -2, 1, 0);
    // Builds the expected picture: what was lifted, drawn at its offset over a layer with a hole
    // where it came from. The function lifted says which source pixels took part.
    const auto shifted = [&](int dx, int dy, const std::function<bool(int, int)>& lifted) {
        return each([&](int x, int y) {
            const int sx = x - dx, sy = y - dy;
            Px f{};
            if (sx >= 0 && sy >= 0 && sx < static_cast<int>(S) && sy < static_cast<int>(S) && lifted(sx, sy))
                f = a.at(sx, sy);
            Px hole = lifted(x, y) ? Px{} : a.at(x, y);
            Px r;
            // The usual rule for premultiplied colours: the layer shows through as far as the
            // moved pixel is transparent.
            for (int c = 0; c < 4; ++c)
                r[c] = f[c] + hole[c] * (1 - f[3]);
            return r;
        });
    };
    fixture::expect_near(render_session(*e), shifted(3, -2, [](int, int) { return true; }), 0, "shift");

    // With a selection only the selected part moves, leaving a hole; the pass ignores the
    // selection itself.
    std::vector<uint8_t> m(S * S, 0);
    // Rows 4 to 9 and columns 2 to 7. The box is exclusive at its right and bottom, so it reads 2,
    // 4, 8, 10 with its centre at (5, 7).
    for (int y = 4; y < 10; ++y)
        for (int x = 2; x < 8; ++x)
            m[static_cast<size_t>(y) * S + x] = 255;
    // The old session is dropped first, because it has lifted the whole layer; the next one must
    // lift by the new selection.
    e->cancel_edit();
    e->upload_selection(m);
    ASSERT_TRUE(e->begin_transform());
    EXPECT_EQ(e->drawing.edit->transform()->box, (IRect{2, 4, 8, 10}));
    EXPECT_EQ(e->drawing.edit->transform()->centre, (Vec2{5, 7}));
    const auto in_sel = [&](int x, int y) { return m[static_cast<size_t>(y) * S + x] != 0; };
    // Takes the gesture's centre, the movement, the scale factor and the turn; with 1 and 0 it is
    // a pure move.
    e->transform_move(0, 0, 5, 1, 1, 0);
    fixture::expect_near(render_session(*e), shifted(5, 1, in_sel), 0, "selection moved");

    // A free corner: the picture follows the homography from the corners to the box.
    e->transform_flip_rotate(engine::FlipRotate::Reset);
    e->set_transform_interpolation(0);
    // Drags the bottom right corner from (8, 10) to (11, 12). The last argument asks for free
    // corners.
    e->transform_drag_handle(2, 11, 12, true);
    ASSERT_EQ(e->drawing.edit->transform()->mode, TransformMode::Corners);
    // The map goes from the dragged corners back to the box, the direction rendering needs: for
    // each output pixel, the place to sample.
    const auto H = geom::homography(e->drawing.edit->transform()->corners,
                                    {Vec2{2, 4}, Vec2{8, 4}, Vec2{8, 10}, Vec2{2, 10}});
    ASSERT_TRUE(H);
    // The lifted content alone: unselected pixels are transparent, so samples along the edge fade
    // out instead of picking up neighbours.
    const Img fl{[&] {
        std::vector<uint8_t> px(a.px.size(), 0);
        for (size_t i = 0; i < S * S; ++i)
            if (m[i]) std::copy_n(a.px.begin() + i * 4, 4, px.begin() + i * 4);
        return px;
    }()};
    const auto got = render_session(*e);
    const auto want = each([&](int x, int y) {
        const float px = x + 0.5f, py = y + 0.5f,
                    h[9] = {(*H)[0], (*H)[1], (*H)[2], (*H)[3], (*H)[4], (*H)[5], (*H)[6], (*H)[7], 1};
        // The division by w makes the perspective. The ninth coefficient is fixed at 1, so eight
        // numbers describe the map.
        const float w = h[6] * px + h[7] * py + 1;
        const float sx = (h[0] * px + h[1] * py + h[2]) / w, sy = (h[3] * px + h[4] * py + h[5]) / w;
        Px f{};
        if (sx >= 0 && sx <= S && sy >= 0 && sy <= S) f = fl.sample(sx, sy);
        const Px hole = in_sel(x, y) ? Px{} : a.at(x, y);
        for (int c = 0; c < 4; ++c)
            f[c] = f[c] + hole[c] * (1 - f[3]);
        return f;
    });
    fixture::expect_near(got, want, 2, "perspective");
    EXPECT_EQ(e->gpu.device.error_count(), 0u);
}

TEST_F(Edit, TurnedAndScaledTransformSamplesBicubically) {
    open(20, 20);
    ASSERT_TRUE(e->begin_transform());
    e->set_transform_interpolation(2);
    e->transform_set(2, -1, 1.5f, 30);
    const auto& M = e->drawing.edit->transform()->m;
    // The determinant is the scale squared, about 2.25 here. Its inverse is needed because the
    // matrix maps source to output and sampling goes the other way.
    const float det = M[0] * M[3] - M[1] * M[2];
    const float im[4] = {M[3] / det, -M[1] / det, -M[2] / det, M[0] / det};
    // Catmull-Rom weights for four neighbours. They sum to 1: at f = 0 they are 0, 1, 0, 0 and at
    // f = 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625.
    const auto cubic = [](float f) {
        const float f2 = f * f, f3 = f2 * f;
        return std::array<float, 4>{-0.5f * f3 + f2 - 0.5f * f, 1.5f * f3 - 2.5f * f2 + 1,
                                    -1.5f * f3 + 2 * f2 + 0.5f * f, 0.5f * f3 - 0.5f * f2};
    };
    fixture::expect_near(render_session(*e), each([&](int x, int y) {
                             // Output point to source point about the box centre (10, 10).
                             const float dx = x + 0.5f - 12, dy = y + 0.5f - 9;
                             // The output centre is (12, 9), the box centre plus the offset (2,
                             // -1). The inverse matrix is applied about it and the box centre is
                             // added back.
                             const float sx = im[0] * dx + im[1] * dy + 10, sy = im[2] * dx + im[3] * dy + 10;
                             Px o{};
                             // Points outside the layer stay transparent. Nothing lies underneath,
                             // as the whole layer was lifted.
                             if (sx < 0 || sy < 0 || sx > 20 || sy > 20) return o;
                             const float gx = sx - 0.5f, gy = sy - 0.5f;
                             const int ix = static_cast<int>(std::floor(gx)),
                                       iy = static_cast<int>(std::floor(gy));
                             const auto wx = cubic(gx - ix), wy = cubic(gy - iy);
                             for (int j = 0; j < 4; ++j)
                                 for (int i = 0; i < 4; ++i) {
                                     const Px t = a.at(ix + i - 1, iy + j - 1);
                                     for (int c = 0; c < 4; ++c)
                                         o[c] += wx[i] * wy[j] * t[c];
                                 }
                             // The negative weights can overshoot. Alpha is limited first, because
                             // the colours are then limited to that alpha.
                             o[3] = std::clamp(o[3], 0.0f, 1.0f);
                             for (int c = 0; c < 3; ++c)
                                 o[c] = std::clamp(o[c], 0.0f, o[3]);
                             return o;
                         }),
                         1, "bicubic");
    EXPECT_EQ(e->gpu.device.error_count(), 0u);
}

TEST_F(Edit, TransformMeshBendsTheFloat) {
    open(32, 32);
    // An 8 x 8 block in the middle of an empty layer; the mesh covers its content box.
    std::vector<uint8_t> px(32 * 32 * 4, 0);
    fixture::Rng r{3};
    for (int y = 12; y < 20; ++y)
        for (int x = 12; x < 20; ++x)
            for (int c = 0; c < 4; ++c)
                px[(static_cast<size_t>(y) * 32 + x) * 4 + c] = c == 3 ? 255 : r.byte();
    // The copy and the layer are replaced together, since the expected picture below reads from
    // the copy.
    a.px = px;
    fixture::upload(*e, e->drawing.doc->layers[0].texture.texture, px);
    ASSERT_TRUE(e->begin_transform());
    const IRect b = e->drawing.edit->transform()->box;
    // The box may be somewhat larger than the block but must be smaller than the canvas, so its
    // exact edges are not fixed here.
    EXPECT_TRUE(b.x0 <= 12 && b.y0 <= 12 && b.x1 >= 20 && b.y1 >= 20 && b.x1 - b.x0 < 32);
    e->transform_set(0, 0, 2, 30);
    // Kept by value, to compare with the corners after the change to a mesh.
    const auto turned = *e->transform_box();
    ASSERT_TRUE(e->transform_to_perspective());
    const auto mesh = e->drawing.edit->transform()->mesh->mesh;
    ASSERT_TRUE(e->transform_to_perspective()); // a second call changes nothing
    EXPECT_EQ(e->drawing.edit->transform()->mesh->mesh.points, mesh.points);
    // The mesh starts where the transformed corners were, its rows a third apart.
    const auto box = *e->transform_box();
    for (int i : {0, 1, 2, 3}) {
        EXPECT_NEAR(box[i].x, turned[i].x, 1e-4);
        EXPECT_NEAR(box[i].y, turned[i].y, 1e-4);
    }
    // The points are stored in rows of four. Point 4 starts the second row, a third of the way
    // down the left side from corner 0 to corner 3.
    EXPECT_NEAR(mesh.points[4].x, turned[0].x + (turned[3].x - turned[0].x) / 3, 1e-4);
    // The mesh points now contain the scale and turn. If the matrix kept them as well, they would
    // be applied twice.
    EXPECT_EQ(e->drawing.edit->transform()->m, (std::array<float, 4>{1, 0, 0, 1}));
    // Back to an undeformed mesh, then moved by whole pixels.
    e->transform_flip_rotate(engine::FlipRotate::Reset);
    EXPECT_FALSE(e->drawing.edit->transform()->mesh);
    ASSERT_TRUE(e->transform_to_perspective());
    e->transform_move(10, 10, 4, 2, 1, 0);
    // One entry for each control point, four rows of four.
    EXPECT_EQ(e->transform_perspective_points().size(), 16u);
    const auto got = render_session(*e);
    // Rendering has built the field from the mesh and cleared the flag. Only a changed mesh needs
    // a new field.
    EXPECT_FALSE(e->drawing.edit->transform()->mesh->changed);
    ASSERT_TRUE(e->drawing.edit->transform()->mesh->field);
    fixture::expect_near(got, each([&](int x, int y) { return a.at(x - 4, y - 2); }), 2, "mesh shift");
    // Dragging one control point bends only part of the picture.
    e->transform_drag_mesh_point(5, 40, 40);
    // Point 5 is the second point of the second row, so an inner one; moving it must mark the
    // field as out of date.
    EXPECT_TRUE(e->drawing.edit->transform()->mesh->changed);
    EXPECT_NE(render_session(*e), got);
    EXPECT_EQ(e->gpu.device.error_count(), 0u);
}

TEST_F(Edit, TransformGestureArithmetic) {
    open(200, 100);
    ASSERT_TRUE(e->begin_transform()); // content everywhere: the box is the canvas
    // Refers into the open session, so nothing in this test may cancel or reopen it while t is
    // used.
    TransformEdit& t = *e->drawing.edit->transform();
    EXPECT_EQ(t.box, (IRect{0, 0, 200, 100}));
    EXPECT_EQ(t.centre, (Vec2{100, 50}));

    e->transform_flip_rotate(engine::FlipRotate::FlipHorizontal);
    e->transform_flip_rotate(engine::FlipRotate::FlipHorizontal);
    // A flip only changes signs, so two flips give back the exact matrix.
    EXPECT_EQ(t.m, (std::array<float, 4>{1, 0, 0, 1}));
    for (int i = 0; i < 4; ++i)
        e->transform_flip_rotate(engine::FlipRotate::TurnQuarter);
    // Quarter turns go through sine and cosine, so four of them leave a small remainder of about
    // 1.7e-7. Only Reset restores the exact identity.
    EXPECT_NEAR(std::fabs(t.m[1]), 0.00000017f, 0.00000002f);
    e->transform_flip_rotate(engine::FlipRotate::Reset);
    EXPECT_EQ(t.m, (std::array<float, 4>{1, 0, 0, 1}));

    e->transform_set(10, 20, 100, 0);
    // The scale is limited to between 0.01 and 50, so 100 becomes 50 and the 0.001 below becomes
    // 0.01. A scale of zero could not be inverted for sampling.
    EXPECT_FLOAT_EQ((*e->transform_params())[2], 50);
    e->transform_set(10, 20, 0.001f, 90);
    const auto p = *e->transform_params();
    EXPECT_FLOAT_EQ(p[0], 10);
    EXPECT_FLOAT_EQ(p[2], 0.01f);
    EXPECT_NEAR(p[3], 90, 1e-3);
    // Values that are not numbers are refused: they would spoil the whole layer.
    e->transform_set(NAN, 0, 1, 0);
    e->transform_move(0, 0, INFINITY, 0, 1, 0);
    e->transform_drag_handle(0, NAN, 0, true);
    EXPECT_EQ(e->drawing.edit->transform()->mode, TransformMode::Box);
    // The scale of 0.01 from before is still there: a refused call leaves the whole transform as
    // it was.
    EXPECT_FLOAT_EQ((*e->transform_params())[2], 0.01f);
    e->transform_flip_rotate(engine::FlipRotate::Reset);

    // A bow-tie is refused; a convex drag switches to free corners.
    e->transform_drag_handle(0, 210, 110, true);
    // The first corner was dragged past the opposite one at (200, 100). The sides then cross and
    // no usable map to the box exists.
    EXPECT_EQ(e->drawing.edit->transform()->mode, TransformMode::Box);
    e->transform_drag_handle(0, -10, -5, true);
    EXPECT_EQ(e->drawing.edit->transform()->mode, TransformMode::Corners);
    EXPECT_EQ(t.corners[0], (Vec2{-10, -5}));
    // Setting offset, scale and angle means giving up the free corners, so the mode returns to the
    // plain box.
    e->transform_set(0, 0, 1, 0);
    EXPECT_EQ(e->drawing.edit->transform()->mode, TransformMode::Box);

    // Uniform handle drags: within a pixel of the centre nothing changes; else scale about it.
    e->transform_drag_handle(1, 100.5f, 50.2f, false);
    // The pointer was 0.54 from the centre (100, 50), too near to give a meaningful ratio or
    // direction.
    EXPECT_EQ(t.m, (std::array<float, 4>{1, 0, 0, 1}));
    e->transform_drag_handle(2, 300, 150, false); // corner (200, 100) dragged twice as far
    // The corner lies (100, 50) from the centre and was dragged to (200, 100) from it, so the
    // factor is 2 on both axes.
    EXPECT_FLOAT_EQ(t.m[0], 2);
    EXPECT_FLOAT_EQ(t.m[3], 2);
    e->transform_flip_rotate(engine::FlipRotate::Reset);

    // Stretching along the edges keeps the opposite corner; crossing it mirrors.
    e->transform_drag_corner(2, 100, 150);
    // Width went from 200 to 100 and height from 100 to 150, factors 0.5 and 1.5, while corner 0
    // stays at the origin.
    auto c = *e->transform_box();
    EXPECT_NEAR(c[0].x, 0, 1e-3);
    EXPECT_NEAR(c[0].y, 0, 1e-3);
    EXPECT_NEAR(c[2].x, 100, 1e-3);
    EXPECT_NEAR(c[2].y, 150, 1e-3);
    e->transform_drag_corner(2, -100, 50);
    // The corner now lies left of the fixed one, so the width is negative and the picture is
    // mirrored.
    EXPECT_LT(t.m[0], 0.0f);
    c = *e->transform_box();
    EXPECT_NEAR(c[0].x, 0, 1e-3);
    e->transform_flip_rotate(engine::FlipRotate::Reset);
    e->transform_drag_corner(2, 200, 1000000); // factors clamp to 50
    // The height factor would be 10000. The width stays 1, as each axis is limited on its own.
    EXPECT_FLOAT_EQ(t.m[3], 50);
    EXPECT_FLOAT_EQ(t.m[0], 1);
    e->transform_flip_rotate(engine::FlipRotate::Reset);
    // 0.1 / 200 is 0.0005. The whole drag is ignored, also the axis whose factor would be valid,
    // so the content never collapses to a line.
    e->transform_drag_corner(2, 0.1f, 100); // a factor below 0.01 changes nothing
    EXPECT_EQ(t.m, (std::array<float, 4>{1, 0, 0, 1}));

    // Snapping: angle within 3 degrees of a multiple of 15, scale within 0.03 of 1, position
    // to a half or quarter of the canvas and back to the start.
    e->drawing.edit->transform()->snap = true;
    const float deg = 0.017453292f;
    // Scale 1.02 and 43 degrees are both within reach, so 1 and 45 are shown. The unsnapped values
    // are kept beside them.
    e->transform_move(100, 50, 0, 0, 1.02f, 43 * deg);
    auto q = *e->transform_params();
    EXPECT_NEAR(q[3], 45, 1e-3);
    EXPECT_FLOAT_EQ(q[2], 1);
    e->transform_move(100, 50, 0, 0, 1, -43 * deg);
    // Movements add up on the unsnapped angle: 43 - 43 + 41 is 41, which is 4 from 45 and stays.
    // Added to the snapped 45 it would be 43 and snap again, so a slow gesture could never get
    // free.
    e->transform_move(100, 50, 0, 0, 1, 41 * deg);
    q = *e->transform_params();
    EXPECT_NEAR(q[3], 41, 1e-2);
    e->set_transform_snap(false);
    // Switching snapping off shows the gesture's real values again.
    EXPECT_EQ(t.m, t.raw_m);
    e->set_transform_snap(true);
    e->transform_flip_rotate(engine::FlipRotate::Reset);
    e->transform_move(100, 50, 0, 0, 1.04f, 0);
    // 0.04 from 1 is beyond the reach of 0.03, so the scale is left alone.
    EXPECT_NEAR((*e->transform_params())[2], 1.04f, 1e-5);
    e->transform_flip_rotate(engine::FlipRotate::Reset);
    e->transform_move(0, 0, 3, 0, 1, 0); // back to the start
    // At zoom 1 the reach is 10 canvas pixels, so an offset of 3 goes back to the start.
    EXPECT_EQ(t.t, (Vec2{0, 0}));
    // The unsnapped offset continues from 3 to 55. Three quarters of the canvas is x = 150, so the
    // offset shown is 50.
    e->transform_move(0, 0, 52, 0, 1, 0); // centre at x 155: 5 from three quarters
    EXPECT_FLOAT_EQ(t.t.x, 50);
    EXPECT_FLOAT_EQ(t.raw_t.x, 55);
    e->transform_flip_rotate(engine::FlipRotate::Reset);
    e->display.zoom = 4; // T = 2.5 canvas pixels
    // 220 screen pixels are 55 on the canvas at this zoom. The centre is again 5 from the line,
    // now outside the reach of 2.5: snapping is felt in screen pixels.
    e->transform_move(0, 0, 4 * 55, 0, 1, 0);
    EXPECT_FLOAT_EQ(t.t.x, 55);
    e->display.zoom = 1;
    // A mirrored transform keeps its angle but its position still snaps.
    e->transform_flip_rotate(engine::FlipRotate::Reset);
    e->transform_flip_rotate(engine::FlipRotate::FlipHorizontal);
    e->transform_move(0, 0, 2, 0, 1.01f, 2 * deg);
    // Unmirrored, 1.01 and 2 degrees would both have snapped. The offset of 2 still does.
    EXPECT_EQ(t.m, t.raw_m);
    EXPECT_EQ(t.t, (Vec2{0, 0}));
}

TEST_F(Edit, WarpFieldBrushAndHistory) {
    open(100, 100);
    ASSERT_TRUE(e->begin_warp());
    // Lives inside the session; after cancel_edit at the end it must not be used again.
    WarpEdit& w = *e->drawing.edit->warp();
    EXPECT_EQ(w.field.cell, 1.0f);
    // One node per pixel and two extra for a canvas of 100. The texture has a texel for each node,
    // hence the same width.
    EXPECT_EQ(w.field.cols, 102u);
    EXPECT_EQ(w.size, 16.0f);
    EXPECT_EQ(w.texture.width(), 102u);
    e->set_warp_brush(9, 1, 1.5f);
    // Values out of range are replaced: mode 9 becomes Push, size 1 becomes 2 and strength 1.5
    // becomes 1.
    EXPECT_EQ(w.mode, LiquifyMode::Push);
    EXPECT_EQ(w.size, 2.0f);
    EXPECT_EQ(w.strength, 1.0f);
    e->set_warp_brush(0, 30, 0.8f);

    // A push stroke: the first dab moves nothing but opens a history entry.
    e->warp_dab(40, 50, 1, 16, true);
    // The start of a stroke stores the field for undo, even though a push has no direction until
    // the second dab.
    EXPECT_EQ(w.history.size(), 1u);
    EXPECT_TRUE(
        std::all_of(w.field.offsets.begin(), w.field.offsets.end(), [](Vec2 v) { return v == Vec2{}; }));
    e->warp_dab(52, 50, 1, 16, false);
    // The direction is the step from the last dab, 52 - 40 in x.
    EXPECT_EQ(w.direction, (Vec2{12, 0}));
    EXPECT_FALSE(
        std::all_of(w.field.offsets.begin(), w.field.offsets.end(), [](Vec2 v) { return v == Vec2{}; }));

    // The render samples the layer through the field, inside the selection.
    select_random();
    const auto got = render_session(*e);
    // An empty rectangle: the render has uploaded the changes and nothing is waiting.
    EXPECT_EQ(w.field.dirty, (LiquifyField::NodeRect{0, 0, 0, 0}));
    // Reads the field when it is called, so the same function gives the new expectation after
    // later dabs.
    const auto want = [&] {
        return each([&](int x, int y) {
            const float px = x + 0.5f, py = y + 0.5f;
            // Nodes lie on whole canvas coordinates, pixel centres on halves. Pixel 0 therefore
            // lies midway between nodes 0 and 1.
            const int cx = static_cast<int>(std::floor(px)), cy = static_cast<int>(std::floor(py));
            const float fx = px - cx, fy = py - cy;
            const auto node = [&](int c, int r) {
                c = std::clamp(c, 0, 101);
                r = std::clamp(r, 0, 101);
                return w.field.at(static_cast<uint32_t>(c), static_cast<uint32_t>(r));
            };
            // The offsets of the four surrounding nodes are interpolated, first along x and then
            // along y.
            const Vec2 n00 = node(cx, cy), n10 = node(cx + 1, cy), n01 = node(cx, cy + 1),
                       n11 = node(cx + 1, cy + 1);
            const float dx =
                (n00.x * (1 - fx) + n10.x * fx) * (1 - fy) + (n01.x * (1 - fx) + n11.x * fx) * fy;
            const float dy =
                (n00.y * (1 - fx) + n10.y * fx) * (1 - fy) + (n01.y * (1 - fx) + n11.y * fx) * fy;
            // An offset says where a pixel comes from, not where it goes, so it is added to the
            // output position.
            const float sx = px + dx, sy = py + dy;
            Px c{};
            // Pixels fetched from outside the canvas are transparent, not repeated from the edge.
            if (sx >= 0 && sx <= 100 && sy >= 0 && sy <= 100) c = a.sample(sx, sy);
            return mixp(a.at(x, y), c, selw(x, y));
        });
    };
    fixture::expect_near(got, want(), 2, "warp");
    // A later dab uploads only its part of the field, at its place in the texture.
    e->warp_dab(70, 75, 1, 16, true);
    e->warp_dab(78, 70, 1, 16, false);
    // The dabs lie well away from the left and top, so a rectangle starting at 0 would mean that
    // the whole field is marked again. The picture check after it catches an upload at the wrong
    // place.
    EXPECT_GT(w.field.dirty.x0, 0u);
    EXPECT_GT(w.field.dirty.y0, 0u);
    fixture::expect_near(render_session(*e), want(), 2, "warp, part uploaded");

    // A twirl held still: nothing at dt 0, a full dab from 64 ms on.
    e->set_warp_brush(1, 30, 1);
    // A copy, needed twice: to show that time step 0 does nothing, and to start the second dab
    // from the same field.
    const auto before = w.field.offsets;
    e->warp_dab(50, 50, 1, 0, true);
    EXPECT_EQ(w.field.offsets, before);
    e->warp_dab(50, 50, 1, 64, false);
    const auto full = w.field.offsets;
    // Restored directly and not through undo, so that both dabs differ only in their time step.
    // 500 ms must do no more than 64, or a stall would cause a jump.
    w.field.offsets = before;
    e->warp_dab(50, 50, 1, 500, false);
    EXPECT_EQ(w.field.offsets, full);

    // Thirteen more strokes: the history keeps the last twelve starts.
    w.history.clear();
    std::vector<std::vector<Vec2>> starts;
    e->set_warp_brush(0, 30, 1);
    for (int s = 0; s < 13; ++s) {
        // Taken before the stroke begins, so starts[s] is the state that undoing stroke s must
        // bring back.
        starts.push_back(w.field.offsets);
        e->warp_dab(30, 30 + s, 1, 16, true);
        e->warp_dab(36, 30 + s, 1, 16, false);
    }
    EXPECT_EQ(w.history.size(), 12u);
    // Undo returns the newest start first, down to starts[1]. The oldest, starts[0], was pushed
    // out by the thirteenth stroke.
    for (int k = 12; k >= 1; --k) {
        ASSERT_TRUE(e->warp_undo());
        EXPECT_EQ(w.field.offsets, starts[static_cast<size_t>(k)]);
    }
    EXPECT_FALSE(e->warp_undo());
    // Reset clears the field; undo then brings back the last stroke's start.
    e->warp_dab(30, 30, 1, 16, true);
    e->warp_dab(40, 30, 1, 16, false);
    // The field between two strokes, so also the start of the second one.
    const auto mid = w.field.offsets;
    e->warp_dab(40, 30, 1, 16, true);
    e->warp_dab(50, 30, 1, 16, false);
    e->warp_reset();
    EXPECT_TRUE(
        std::all_of(w.field.offsets.begin(), w.field.offsets.end(), [](Vec2 v) { return v == Vec2{}; }));
    ASSERT_TRUE(e->warp_undo());
    // The reset adds no history entry of its own, so one undo passes over it and the second stroke
    // together.
    EXPECT_EQ(w.field.offsets, mid);
    e->cancel_edit();
    // Without a session there is no history, and undo must say so instead of reaching into the
    // closed one.
    EXPECT_FALSE(e->warp_undo());
    EXPECT_EQ(e->gpu.device.error_count(), 0u);
}
