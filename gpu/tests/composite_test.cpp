/*
 * Composites small drawings with the engine, reads the `flat` texture back and compares it with a
 * picture from a second source. For blend modes, masks, clipping and paper that source is CPU
 * arithmetic: blend() unpremultiplies, passes straight colours to blend_rgb() and sep(), and
 * returns a premultiplied result that can be the base of the next layer. For live strokes, runs of
 * normal layers and partial redraws it is the engine itself, taking a longer route to the same
 * picture. The usual order is metadata, open, upload, composite, read back. Layer ids count from 1
 * upwards while positions in `layers` count from 0, so id 2 is `layers[1]`.
 */
#include "engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "gpu_contents.h"
#include "gpu_fixture.h"

using fixture::Px;
using fixture::smoothstep;

namespace {

// ---- CPU reference of one compositing pass

float lum(const std::array<float, 3>& c) {
    // The weights add up to 1, so adding d to the three channels raises the result by exactly d;
    // set_lum() depends on this.
    return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
}
float sat(const std::array<float, 3>& c) {
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}
// Brings a colour back into 0..1 by pulling its channels towards their own luminance, which leaves
// that luminance unchanged. With {-0.2, 0.4, 0.4} the luminance is 0.22 and the pull 0.22 / 0.42,
// giving {0, 0.314, 0.314}, whose luminance is again 0.22.
std::array<float, 3> clip_color(std::array<float, 3> c) {
    // Luminance, minimum and maximum are taken once, before either correction, so both loops work
    // with the values of the incoming colour.
    const float l = lum(c), n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    if (n < 0.0f)
        for (float& v : c)
            v = l + (v - l) * l / std::max(l - n, 0.00001f);
    if (x > 1.0f)
        for (float& v : c)
            v = l + (v - l) * (1.0f - l) / std::max(x - l, 0.00001f);
    return c;
}
// Shifts the channels equally to reach luminance l. The shift can push a channel below 0 or above
// 1, which is why the result goes through clip_color() instead of a plain clamp that would change
// the luminance again.
std::array<float, 3> set_lum(std::array<float, 3> c, float l) {
    const float d = l - lum(c);
    for (float& v : c)
        v += d;
    return clip_color(c);
}
// Stretches the channels so that the smallest becomes 0 and the largest s, with the middle one
// keeping its relative place: {0.2, 0.5, 0.8} with s = 0.3 gives {0, 0.15, 0.3}. Luminance is not
// kept, so callers apply set_lum() afterwards.
std::array<float, 3> set_sat(std::array<float, 3> c, float s) {
    const float n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    // A grey has no hue to stretch and would divide by zero. Black is returned, which set_lum()
    // then turns into a grey of the wanted luminance.
    if (x - n <= 0.00001f) return {0, 0, 0};
    for (float& v : c)
        v = (v - n) * s / (x - n);
    return c;
}

// One channel of a separable mode, with b the backdrop and s the source, both unpremultiplied and
// in 0..1. The numbers must match the values of BlendMode, because the tests cast between the two.
float sep(int m, float b, float s) {
    switch (m) {
    case 1:
        return b * s;
    case 2:
        return b + s - b * s;
    case 3:
        // The same curve as case 8 with the roles swapped: here the backdrop chooses between
        // multiplying and screening. For b = 0.75 and s = 0.4 the upper branch gives 0.4 + 0.5 -
        // 0.2 = 0.7.
        return b <= 0.5f ? s * 2 * b : s + (2 * b - 1) - s * (2 * b - 1);
    case 4:
        return std::min(b, s);
    case 5:
        return std::max(b, s);
    case 6:
        // The order of the tests decides the corner case: a black backdrop stays black even under
        // a full source, and the test for s >= 1 then keeps the division away from zero.
        return b <= 0 ? 0 : s >= 1 ? 1 : std::min(1.0f, b / (1 - s));
    case 7:
        // Mirror image of case 6: a full backdrop stays full even where the source is 0, and the
        // source is tested before it is divided by.
        return b >= 1 ? 1 : s <= 0 ? 0 : 1 - std::min(1.0f, (1 - b) / s);
    case 8:
        return s <= 0.5f ? b * 2 * s : b + (2 * s - 1) - b * (2 * s - 1);
    case 9: {
        if (s <= 0.5f) return b - (1 - 2 * s) * b * (1 - b);
        // The two curves meet at b = 0.25, where the polynomial gives ((4 - 12) * 0.25 + 4) * 0.25
        // = 0.5, the same as the square root, so there is no jump at the threshold.
        const float d = b <= 0.25f ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
        return b + (2 * s - 1) * (d - b);
    }
    case 10:
        return std::fabs(b - s);
    case 11:
        return std::min(1.0f, b + s);
    case 12:
        return std::max(0.0f, b + s - 1);
    case 15:
        // Below the middle this is case 7 with the source doubled, above it case 6 with 2s - 1.
        // For s = 0.25 and b = 0.8 it gives 1 - 0.2 / 0.5 = 0.6. At s = 0.5 the backdrop comes out
        // unchanged, so the halves join there.
        if (s <= 0.5f) {
            const float c2 = 2 * s;
            return b >= 1 ? 1 : c2 <= 0 ? 0 : std::max(0.0f, 1 - (1 - b) / c2);
        } else {
            const float c2 = 2 * s - 1;
            return b <= 0 ? 0 : c2 >= 1 ? 1 : std::min(1.0f, b / (1 - c2));
        }
    case 16:
        return std::clamp(b + 2 * s - 1, 0.0f, 1.0f);
    case 17:
        // The source only limits the backdrop: s = 0.3 caps it at 0.6, s = 0.7 lifts it to at
        // least 0.4, and s = 0.5 leaves it alone.
        return s <= 0.5f ? std::min(b, 2 * s) : std::max(b, 2 * s - 1);
    case 18:
        // The small margin lets a sum that is 1 on paper, but was rounded slightly below it by the
        // divisions in blend(), still count as reaching 1.
        return b + s >= 1 - 2e-6f ? 1 : 0;
    case 19:
        return b + s - 2 * b * s;
    case 20:
        return std::max(0.0f, b - s);
    case 21:
        // Division by a zero source is replaced by its limit: 1 for a backdrop above 0, and 0
        // where both are 0.
        return s <= 0 ? (b > 0 ? 1 : 0) : std::min(1.0f, b / s);
    }
    // Mode 0 and numbers without a case here give the source itself.
    return s;
}

// Modes that need the three channels together are handled here and the rest go channel by channel
// to sep(). Backdrop b and source s are unpremultiplied.
std::array<float, 3> blend_rgb(int m, std::array<float, 3> b, std::array<float, 3> s) {
    switch (m) {
    case 13:
        // Cases 13 and 14 take one of the two colours whole, by luminance, so no channel mix that
        // was in neither input can appear. A tie keeps the backdrop.
        return lum(s) < lum(b) ? s : b;
    case 14:
        return lum(s) > lum(b) ? s : b;
    case 22:
        // Cases 22 to 25 differ in which input supplies hue, saturation and luminance. Saturation
        // has to be set before luminance, because set_sat() changes the luminance while set_lum()
        // has the last word on it.
        return set_lum(set_sat(s, sat(b)), lum(b));
    case 23:
        return set_lum(set_sat(b, sat(s)), lum(b));
    case 24:
        return set_lum(s, lum(b));
    case 25:
        return set_lum(b, lum(s));
    }
    return {sep(m, b[0], s[0]), sep(m, b[1], s[1]), sep(m, b[2], s[2])};
}

// Premultiplied layer colour l with opacity over premultiplied base.
Px blend(int mode, Px base, Px l, float opacity) {
    // Opacity scales the colour channels along with alpha, since the layer is premultiplied; from
    // here on s[3] is the coverage the layer really has.
    Px s;
    for (int c = 0; c < 4; ++c)
        s[c] = l[c] * opacity;
    Px r;
    // Plain source-over works directly on premultiplied values, so this mode needs no division and
    // no clamp.
    if (mode == 0) {
        for (int c = 0; c < 4; ++c)
            r[c] = s[c] + base[c] * (1 - s[3]);
        return r;
    }
    // A pixel without coverage changes nothing, and returning here also keeps the next line from
    // dividing by zero.
    if (s[3] <= 0) return base;
    std::array<float, 3> cs{s[0] / s[3], s[1] / s[3], s[2] / s[3]};
    // Under a transparent base the backdrop colour stays black. Its value does not matter for the
    // result, because the blended term further down is weighted by base[3], which is then 0.
    std::array<float, 3> cb{0, 0, 0};
    if (base[3] > 0) cb = {base[0] / base[3], base[1] / base[3], base[2] / base[3]};
    const auto B = blend_rgb(mode, cb, cs);
    // Three parts are added: the layer where the base is absent, the base where the layer is
    // absent, and the blended colour where they overlap. Multiplying an opaque 0.8 at opacity 0.6
    // onto an opaque 0.2 gives 0 + 0.4 * 0.2 + 0.6 * 0.16 = 0.176.
    for (int c = 0; c < 3; ++c)
        r[c] = std::clamp((1 - base[3]) * s[c] + (1 - s[3]) * base[c] + s[3] * base[3] * B[c], 0.0f, 1.0f);
    r[3] = s[3] + base[3] * (1 - s[3]);
    return r;
}

// Flattens pixels into the tightly packed RGBA byte order that the uploads in these tests use,
// leftmost pixel first.
std::vector<uint8_t> bytes(const std::vector<std::array<uint8_t, 4>>& px) {
    std::vector<uint8_t> out;
    for (const auto& p : px)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Calls ensure_composite() before reading, because the tests change layer metadata directly and
// count on this call to bring the picture up to date.
std::vector<uint8_t> flat(Engine& e) {
    e.ensure_composite();
    return fixture::read(e, e.drawing.doc->flat.texture);
}

// Backdrop and layer pairs, premultiplied: opaque, half-transparent and transparent, dark,
// light and mid colours, and the 0.5 thresholds of the piecewise modes.
const std::vector<std::array<uint8_t, 4>> BACKDROPS = {
    {51, 128, 230, 255}, {200, 30, 90, 255}, {0, 0, 0, 255},      {255, 255, 255, 255},
    {60, 100, 20, 128},  {0, 0, 0, 0},       {128, 127, 64, 255}, {10, 250, 120, 255},
    {90, 40, 10, 100},   {255, 0, 128, 255}, {30, 30, 30, 60},    {140, 180, 60, 255},
    {77, 77, 77, 255},   {220, 110, 5, 255}, {1, 2, 3, 4},        {250, 240, 230, 255}};
// Pixel i lies over BACKDROPS[i], so both tables need the same length: the tests take the canvas
// width from one of them and index both. No colour channel may exceed its alpha, as the values are
// premultiplied.
const std::vector<std::array<uint8_t, 4>> SOURCES = {
    {204, 51, 128, 255},  {20, 200, 255, 255}, {100, 150, 200, 255}, {33, 66, 99, 255},
    {90, 20, 110, 128},   {180, 40, 60, 255},  {0, 0, 0, 0},         {127, 129, 200, 255},
    {255, 255, 255, 255}, {0, 0, 0, 255},      {100, 50, 25, 200},   {64, 191, 10, 255},
    {40, 40, 40, 64},     {5, 60, 240, 255},   {128, 128, 128, 255}, {3, 250, 12, 255}};

} // namespace

TEST(Composite, EveryBlendModeAndOpacityMatchesTheFormula) {
    // The canvas is one row with a pixel per pair, so a single composite tests a mode on the whole
    // table.
    const uint32_t n = static_cast<uint32_t>(BACKDROPS.size());
    Engine& e = fixture::open(fixture::meta(n, 1, 2));
    e.drawing.doc->meta.active_layer = 2;
    fixture::upload(e, e.drawing.doc->layers[0].texture.texture, bytes(BACKDROPS));
    fixture::upload(e, e.drawing.doc->layers[1].texture.texture, bytes(SOURCES));
    // The textures are uploaded once and only the metadata changes between rounds. The lower
    // opacity also gives partial coverage over opaque backdrops, where all of blend()'s terms for
    // the layer and the base can count.
    for (float opacity : {1.0f, 0.6f})
        for (uint32_t mode = 0; mode < BLEND_MODE_COUNT; ++mode) {
            e.drawing.doc->meta.layers[1].blend = static_cast<BlendMode>(mode);
            e.drawing.doc->meta.layers[1].opacity = opacity;
            std::vector<Px> want;
            for (uint32_t i = 0; i < n; ++i) {
                const Px b{BACKDROPS[i][0] / 255.0f, BACKDROPS[i][1] / 255.0f, BACKDROPS[i][2] / 255.0f,
                           BACKDROPS[i][3] / 255.0f};
                const Px s{SOURCES[i][0] / 255.0f, SOURCES[i][1] / 255.0f, SOURCES[i][2] / 255.0f,
                           SOURCES[i][3] / 255.0f};
                want.push_back(blend(static_cast<int>(mode), b, s, opacity));
            }
            // A difference of one byte step is accepted for rounding, and the label names the mode
            // and opacity that failed.
            fixture::expect_near(flat(e), want, 1,
                                 std::string(doc::blend_name(static_cast<BlendMode>(mode))) + " at " +
                                     std::to_string(opacity));
        }
    EXPECT_EQ(e.gpu.device.error_count(), 0u);
}

// With the square root in place of the polynomial the result would be about 0.3483, which the
// narrow tolerance of the first check tells apart from 0.3488.
TEST(Composite, SoftLightUsesThePolynomialBelowAQuarter) {
    // 0.2 under 0.8: d = 0.448, result 0.3488.
    EXPECT_NEAR(sep(9, 0.2f, 0.8f), 0.3488f, 1e-5f);
    Engine& e = fixture::open(fixture::meta(1, 1, 2));
    e.drawing.doc->meta.active_layer = 2;
    e.drawing.doc->meta.layers[1].blend = BlendMode::SoftLight;
    // 51 / 255 is 0.2 and 204 / 255 is 0.8, so the GPU gets the same pair as the CPU check. The
    // expected value is 88.94, which bytes 88 and 89 satisfy.
    fixture::upload(e, e.drawing.doc->layers[0].texture.texture, {51, 51, 51, 255});
    fixture::upload(e, e.drawing.doc->layers[1].texture.texture, {204, 204, 204, 255});
    const auto px = flat(e);
    EXPECT_NEAR(px[0], 0.3488 * 255, 1.0);
}

TEST(Composite, HardMixSendsAnExactTieUp) {
    // Each pair sums to exactly 1 in one channel once unpremultiplied (16/64 + 150/200, 64/128 +
    // 100/200, 51/255 + 204/255), where a float division may land just below.
    const std::vector<std::array<uint8_t, 4>> backdrops = {{0, 16, 38, 64}, {64, 0, 0, 128}, {51, 0, 0, 255}};
    const std::vector<std::array<uint8_t, 4>> sources = {
        {50, 150, 200, 200}, {100, 0, 0, 200}, {204, 0, 0, 255}};
    Engine& e = fixture::open(fixture::meta(3, 1, 2));
    e.drawing.doc->meta.active_layer = 2;
    e.drawing.doc->meta.layers[1].blend = BlendMode::HardMix;
    fixture::upload(e, e.drawing.doc->layers[0].texture.texture, bytes(backdrops));
    fixture::upload(e, e.drawing.doc->layers[1].texture.texture, bytes(sources));
    const auto px = flat(e);
    // A tie that went down would lose the last product of the sum: the first pixel would come out
    // near 116 instead of 166 and the second near 64 instead of 164. The third pair is opaque, so
    // it is simply 255 or 0.
    EXPECT_NEAR(px[1], 166, 1); // (191·150 + 55·16 + 200·64) / 255
    EXPECT_NEAR(px[4], 164, 1); // (127·100 + 55·64 + 200·128) / 255
    EXPECT_NEAR(px[8], 255, 1);
    EXPECT_EQ(e.gpu.device.error_count(), 0u);
}

TEST(Composite, HiddenLayerShowsTheBackgroundWithItsPaper) {
    const std::array<float, 3> bg{0.9f, 0.7f, 0.5f};
    for (uint32_t k = 0; k < PAPER_KIND_COUNT; ++k) {
        auto m = fixture::meta(24, 12, 1);
        m.background_visible = true;
        m.background = bg;
        m.paper = static_cast<PaperKind>(k);
        m.layers[0].visible = false;
        Engine& e = fixture::open(m);
        // The hidden layer is filled with opaque white, so it would cover the paper completely if
        // its visibility were ignored.
        fixture::upload(e, e.drawing.doc->layers[0].texture.texture, std::vector<uint8_t>(24 * 12 * 4, 255));
        const float ps = engine::paper_strength(m.paper);
        std::vector<Px> want;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 24; ++x) {
                // The grain is sampled at pixel centres, hence the added 0.5.
                const float t = fixture::paper_tex(x + 0.5f, y + 0.5f, m.paper);
                Px p{bg[0], bg[1], bg[2], 1};
                // Kind 0 leaves the background colour as it is. For the others the grain t is
                // neutral at 0.7, darker below and lighter above: with strength 0.1 and t = 0.5
                // the factor is 1 - 0.1 + 0.06 = 0.96, so red goes from 0.9 to 0.864.
                if (k > 0)
                    for (int c = 0; c < 3; ++c)
                        p[c] = std::clamp(bg[c] * (1 - ps * (1 - t) * 2 + ps * 0.6f), 0.0f, 1.0f);
                want.push_back(p);
            }
        fixture::expect_near(flat(e), want, 1, std::string(doc::paper_name(m.paper)));
    }
    // Hidden background, nothing visible: transparent black.
    Engine& e = fixture::open(fixture::meta(4, 4, 1));
    e.drawing.doc->meta.layers[0].visible = false;
    EXPECT_EQ(flat(e), std::vector<uint8_t>(64, 0));
}

// With nothing drawn below the active layer and no paper grain, the picture below it is the
// background's one colour: no canvas-sized texture is taken for it. Each case has a canvas size
// of its own, so that no texture of an earlier drawing is handed on to it.
TEST(Composite, NothingBelowTheActiveLayerTakesNoCanvasForIt) {
    // `active` is a position in the stack, not an id, and `canvas_below` says whether the picture
    // below the active layer is expected to occupy a texture of its own.
    struct Case {
        const char* name;
        uint32_t w;
        PaperKind paper;
        std::size_t layers, active;
        bool canvas_below;
    };
    const Case cases[] = {
        {"one layer, smooth paper", 37, PaperKind::Glad, 1, 0, false},
        {"bottom layer of two active", 38, PaperKind::Glad, 2, 0, false},
        {"paper grain", 39, PaperKind::Washi, 1, 0, true},
        {"a layer below the active one", 41, PaperKind::Glad, 2, 1, true},
    };
    for (const Case& c : cases) {
        auto m = fixture::meta(c.w, 23, c.layers);
        m.background_visible = true;
        m.background = {0.2f, 0.6f, 0.4f};
        m.paper = c.paper;
        // The id is looked up from the position, since active_layer holds an id.
        m.active_layer = m.layers[c.active].id;
        Engine& e = fixture::open(m);
        fixture::upload(e, e.drawing.doc->layers[c.active].texture.texture,
                        std::vector<uint8_t>(c.w * 23 * 4, 128));
        (void)flat(e);
        // The callback having run by the time the call returns is taken as the sign that the
        // texture is in use, so the flag is read immediately afterwards.
        bool in_use = false;
        gpu::fill_on_first_use(e.drawing.doc->below.texture, [&](const gpu::Texture&) { in_use = true; });
        EXPECT_EQ(in_use, c.canvas_below) << c.name;
    }
}

// A software rasterizer compiles a pass's texture reads anew for each mix of power-of-two and
// other sides: with none among the stand-ins, the first pass (the background into the picture
// below) and the layer's pass over it share one shader on a canvas of a screen's size.
TEST(Composite, StandInsHaveNoPowerOfTwoSide) {
    Engine& e = fixture::open(fixture::meta(43, 23, 1));
    for (const gpu::TextureRecord* t : {&e.res.dummy_rgba, &e.drawing.doc->below_one}) {
        const gpu::TextureDescriptor& d = t->texture.desc();
        EXPECT_FALSE(std::has_single_bit(d.width) || std::has_single_bit(d.height))
            << d.label << " " << d.width << "x" << d.height;
    }
}

TEST(Composite, MasksAndClippingToTheBase) {
    // Layers bottom first: 0 base (alpha pattern), 1 mask of the base, 2 clipped, 3 clipped,
    // 4 unclipped top with its own mask 5.
    const uint32_t w = 6;
    auto m = fixture::meta(w, 1, 6);
    // Masks and clipped layers are flags on ordinary entries of the stack. A mask belongs to the
    // layer beneath it, and a clipped layer refers down past masks and other clipped layers to its
    // base.
    m.layers[1].mask = true;
    m.layers[2].clip = true;
    m.layers[3].clip = true;
    m.layers[5].mask = true;
    Engine& e = fixture::open(m);
    const std::vector<std::array<uint8_t, 4>> base = {{200, 0, 0, 255}, {100, 0, 0, 128}, {0, 0, 0, 0},
                                                      {200, 0, 0, 255}, {200, 0, 0, 255}, {50, 0, 0, 64}};
    const std::vector<std::array<uint8_t, 4>> mask = {{255, 255, 255, 255}, {0, 0, 0, 255},
                                                      {128, 128, 128, 255}, {0, 0, 0, 0},
                                                      {64, 64, 64, 255},    {255, 0, 0, 255}};
    const std::vector<std::array<uint8_t, 4>> clip2(w, {0, 0, 200, 200});
    const std::vector<std::array<uint8_t, 4>> clip3(w, {0, 100, 0, 100});
    const std::vector<std::array<uint8_t, 4>> top = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
                                                     {0, 0, 0, 0}, {9, 9, 9, 9}, {0, 0, 0, 0}};
    const std::vector<std::array<uint8_t, 4>> top_mask(w, {0, 0, 0, 255});
    const std::vector<std::vector<std::array<uint8_t, 4>>> all = {base, mask, clip2, clip3, top, top_mask};
    // The order of `all` is the order of the layers, bottom first, so index i serves both.
    for (size_t i = 0; i < all.size(); ++i)
        fixture::upload(e, e.drawing.doc->layers[i].texture.texture, bytes(all[i]));

    const auto px = [](const std::array<uint8_t, 4>& p) {
        return Px{p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
    };
    // A mask is read as a grey value over white, so its transparent parts let everything through:
    // {0, 0, 0, 0} gives 1, opaque black gives 0, opaque grey 64 gives 0.251 and opaque red 0.299.
    // These weights are not the ones lum() uses.
    const auto mask_lum = [&](const Px& mk) {
        return std::clamp(0.299f * (mk[0] + 1 - mk[3]) + 0.587f * (mk[1] + 1 - mk[3]) +
                              0.114f * (mk[2] + 1 - mk[3]),
                          0.f, 1.f);
    };
    // Scales alpha with the colour, which keeps the pixel premultiplied; it works on a copy of its
    // argument.
    const auto scale = [](Px p, float k) {
        for (float& c : p)
            c *= k;
        return p;
    };
    std::vector<Px> want;
    for (uint32_t i = 0; i < w; ++i) {
        const float ml = mask_lum(px(mask[i]));
        Px r = scale(px(base[i]), ml);        // the base through its mask
        // Pixel 4 has an opaque base under mask grey 64, so `ca` is 0.251 and the first clipped
        // layer's alpha drops from 0.784 to about 0.197. Pixels 1 and 2 reach 0 through a black
        // mask and a transparent base, so nothing clipped shows there.
        const float ca = px(base[i])[3] * ml; // clip alpha with the base's mask
        r = blend(0, r, scale(px(clip2[i]), ca), 1);
        r = blend(0, r, scale(px(clip3[i]), ca), 1); // clips to the lowest unclipped layer
        r = blend(0, r, scale(px(top[i]), mask_lum(px(top_mask[i]))), 1); // black mask removes the top
        want.push_back(r);
    }
    fixture::expect_near(flat(e), want, 1, "mask and clip");

    // A hidden mask does not mask; a clipped layer at the bottom is not clipped.
    e.drawing.doc->meta.layers[1].visible = false;
    e.drawing.doc->meta.layers[5].visible = false;
    e.drawing.doc->meta.layers[0].clip = true;
    e.drawing.doc->meta.layers[2].clip = false;
    e.drawing.doc->meta.layers[3].clip = false;
    // The same uploads are now stacked at full strength without the mask layers. Pixel 4 of `top`,
    // its one pixel with content, was removed by the black mask before and has to appear here.
    want.clear();
    for (uint32_t i = 0; i < w; ++i) {
        Px r = px(base[i]);
        for (const auto* l : {&clip2, &clip3, &top})
            r = blend(0, r, px((*l)[i]), 1);
        want.push_back(r);
    }
    fixture::expect_near(flat(e), want, 1, "hidden masks");
}

TEST(Composite, PartialRectangleKeepsTheRestOfFlat) {
    Engine& e = fixture::open(fixture::meta(8, 8, 1));
    fixture::upload(e, e.drawing.doc->layers[0].texture.texture, std::vector<uint8_t>(8 * 8 * 4, 255));
    e.ensure_composite();
    // The layer becomes transparent while `flat` still holds the opaque picture, so alpha 0 shows
    // which pixels were composited again and 255 which were left alone.
    fixture::upload(e, e.drawing.doc->layers[0].texture.texture, std::vector<uint8_t>(8 * 8 * 4, 0));
    auto enc = e.gpu.device.create_command_encoder();
    // The rectangle is left, top, right, bottom with the last two exclusive: {2, 3, 5, 4} covers x
    // = 2 to 4 on row 3 alone.
    e.composite(enc, false, {2, 3, 5, 4});
    e.gpu.queue.submit(enc.finish());
    const auto px = fixture::read(e, e.drawing.doc->flat.texture);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 5 && y == 3;
            EXPECT_EQ(px[(y * 8 + x) * 4 + 3], inside ? 0 : 255) << x << "," << y;
        }
    // The frame render composites only the dirty rectangle, clipped to the canvas, and clears it.
    EXPECT_FALSE(e.drawing.doc->recomposite);
    // Reaches outside the canvas on two sides. Clipped to 8 by 8 it becomes {6, 0, 8, 1}, the last
    // two pixels of the top row.
    e.drawing.doc->dirty = {6, -4, 20, 1};
    e.set_viewport(8, 8);
    auto target = gpu::render_texture(e.gpu.device, "venster", 8, 8, gpu::TextureFormat::Rgba8Unorm, 0);
    e.render(target.view, gpu::TextureFormat::Rgba8Unorm, 8, 8);
    EXPECT_TRUE(e.drawing.doc->dirty.is_empty());
    const auto after = fixture::read(e, e.drawing.doc->flat.texture);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The pixels cleared by the earlier partial composite stay cleared, so both rectangles
            // are expected together.
            const bool cleared = (x >= 2 && x < 5 && y == 3) || (x >= 6 && y == 0);
            EXPECT_EQ(after[(y * 8 + x) * 4 + 3], cleared ? 0 : 255) << x << "," << y;
        }
}

TEST(FrameView, FactorsAndFrameLayers) {
    // Five visible frame layers, current frame 3, two onion frames before, none after.
    std::vector<LayerMeta> layers(5);
    engine::FrameView fv;
    fv.mode = engine::FrameViewMode::On;
    fv.current = 3;
    fv.onion_before = 2;
    fv.onion_opacity = 0.5f;
    // Captures `fv` and `layers` by reference, so the changes made to them further down apply to
    // later calls of f.
    const auto f = [&](size_t i) { return Engine::frame_view_factor(fv, false, layers, i, 0); };
    // Frames that do not show give an empty result, so this has to hold before the result is
    // dereferenced.
    ASSERT_TRUE(f(3));
    EXPECT_EQ(f(3)->factor, 1.0f);
    EXPECT_FLOAT_EQ(f(2)->factor, 0.5f);
    EXPECT_FLOAT_EQ(f(1)->factor, 0.25f);
    // The offset is counted from the current frame, 1 - 3 = -2. Frame 0 lies three back, beyond
    // the two onion frames, and frame 4 comes after the current one, where none are asked for.
    EXPECT_EQ(f(1)->offset, -2);
    EXPECT_FALSE(f(0));
    EXPECT_FALSE(f(4));
    // The bottom layer in every frame, the top one as an overlay; a clipped layer follows its base.
    fv.bottom_in_every_frame = true;
    layers[4].clip = true;
    EXPECT_EQ(f(0)->factor, 1.0f);
    EXPECT_EQ(Engine::frame_view_factor(fv, true, layers, 4, 0)->factor, 1.0f); // clipped to 3, the top frame
    // Following the active layer: the active layer's frame is current.
    fv.follow_active = true;
    // `current` is still 3, but with layer 1 active the count starts there: layer 2 is the one
    // onion frame after it and layer 3 lies one too far.
    fv.bottom_in_every_frame = false;
    layers[4].clip = false;
    fv.onion_after = 1;
    EXPECT_EQ(Engine::frame_view_factor(fv, false, layers, 1, 1)->factor, 1.0f);
    EXPECT_FLOAT_EQ(Engine::frame_view_factor(fv, false, layers, 2, 1)->factor, 0.5f);
    EXPECT_FALSE(Engine::frame_view_factor(fv, false, layers, 3, 1));

    // [visible, hidden, visible mask, visible, visible clipped, visible]
    auto m = fixture::meta(2, 2, 6);
    m.layers[1].visible = false;
    m.layers[2].mask = true;
    m.layers[4].clip = true;
    Engine& e = fixture::open(m);
    // Hidden layers, masks and clipped layers are no frames of their own, which leaves positions
    // 0, 3 and 5, with ids 1, 4 and 6. Passing true takes the bottom layer out, and
    // top_layer_fixed then takes out the top one.
    EXPECT_EQ(e.frame_layer_ids(false), (std::vector<uint32_t>{1, 4, 6}));
    EXPECT_EQ(e.frame_layer_ids(true), (std::vector<uint32_t>{4, 6}));
    e.display.top_layer_fixed = true;
    EXPECT_EQ(e.frame_layer_ids(true), (std::vector<uint32_t>{4}));
    auto one = fixture::meta(2, 2, 1);
    Engine& e1 = fixture::open(one);
    // With a single layer, taking out the bottom and the top would leave no frame, so that layer
    // is expected to remain.
    e1.display.top_layer_fixed = true;
    EXPECT_EQ(e1.frame_layer_ids(true), (std::vector<uint32_t>{1}));
}

TEST(FrameView, OnionSkinsAreTintedAndFaded) {
    // Three frames side by side, each a white pixel of its own; current frame 1.
    Engine& e = fixture::open(fixture::meta(3, 1, 3));
    // Giving each frame its own column keeps them from overlapping, so each pixel of the result
    // shows the factor and tint of one frame.
    for (size_t i = 0; i < 3; ++i) {
        std::vector<uint8_t> px(12, 0);
        for (int c = 0; c < 4; ++c)
            px[i * 4 + c] = 255;
        fixture::upload(e, e.drawing.doc->layers[i].texture.texture, px);
    }
    engine::FrameView fv;
    fv.mode = engine::FrameViewMode::ColouredOnion;
    fv.current = 1;
    fv.onion_before = 1;
    fv.onion_after = 1;
    fv.onion_opacity = 0.4f;
    e.set_frame_view(fv);
    EXPECT_TRUE(e.drawing.doc->recomposite);
    // White times tint times opacity, premultiplied: the frame before turns reddish, the one after
    // bluish, both with alpha 0.4, while the current frame stays untinted and opaque.
    fixture::expect_near(flat(e),
                         {{0.86f * 0.4f, 0.22f * 0.4f, 0.18f * 0.4f, 0.4f},
                          {1, 1, 1, 1},
                          {0.18f * 0.4f, 0.45f * 0.4f, 0.9f * 0.4f, 0.4f}},
                         1, "coloured onion skins");
    // Plain mode fades without a tint, so the earlier frame is 0.4 in all four channels; with no
    // onion frames after, the last column is empty.
    fv.mode = engine::FrameViewMode::On;
    fv.onion_after = 0;
    e.set_frame_view(fv);
    fixture::expect_near(flat(e), {{0.4f, 0.4f, 0.4f, 0.4f}, {1, 1, 1, 1}, {0, 0, 0, 0}}, 1,
                         "plain onion skins");
}

namespace {

// Works on a copy of the preset, leaving the preset itself untouched. Jitter, scatter, taper and
// streamlining are set to 0 so that strokes are simple and repeatable; callers then switch on the
// one property they test.
BrushParams hard_brush() {
    BrushParams b = *brush::preset_by_key("round_hard");
    b.hardness = 1.0f;
    b.flow = b.flow_min = b.size_min = 1.0f;
    b.spacing = 0.1f;
    b.taper_start = b.taper_end = b.streamline = 0.0f;
    b.jitter_size = b.jitter_angle = b.jitter_flow = b.scatter = 0.0f;
    return b;
}

// Renders a whole frame but returns `flat`, not the target. This way the composite is read as the
// frame render leaves it with a stroke still in progress, without the call to ensure_composite()
// that flat() makes.
std::vector<uint8_t> rendered_flat(Engine& e) {
    auto target =
        gpu::render_texture(e.gpu.device, "venster", e.display.viewport.width, e.display.viewport.height,
                            gpu::TextureFormat::Rgba8Unorm, gpu::TextureUsage::COPY_SRC);
    e.render(target.view, gpu::TextureFormat::Rgba8Unorm, e.display.viewport.width,
             e.display.viewport.height);
    return fixture::read(e, e.drawing.doc->flat.texture);
}

} // namespace

TEST(Composite, LiveStrokeShowsWhatCommittingGives) {
    struct Case {
        const char* name;
        bool erase, alpha_lock, dye, on_mask;
        BlendMode blend;
        bool mask_hidden = false;
    };
    // The flags follow the order erase, alpha_lock, dye, on_mask; the trailing `true` of the last
    // case sets mask_hidden.
    const Case cases[] = {{"paint", false, false, false, false, BlendMode::Normal},
                          {"paint under multiply", false, false, false, false, BlendMode::Multiply},
                          {"erase", true, false, false, false, BlendMode::Normal},
                          {"alpha lock", false, true, false, false, BlendMode::Normal},
                          {"transparent ink", false, false, true, false, BlendMode::Normal},
                          {"on a mask layer", false, false, false, true, BlendMode::Normal},
                          {"on a hidden mask layer", false, false, false, true, BlendMode::Normal, true}};
    for (const Case& c : cases) {
        auto m = fixture::meta(40, 24, 3);
        m.background_visible = true;
        m.background = {0.9f, 0.9f, 0.8f};
        m.layers[1].alpha_lock = c.alpha_lock;
        m.layers[1].blend = c.blend;
        m.layers[2].mask = c.on_mask;
        m.layers[2].visible = !c.mask_hidden;
        // These are ids: 3 is the top layer, used as the mask, and 2 the middle one, which the
        // other cases paint on.
        m.active_layer = c.on_mask ? 3 : 2;
        Engine& e = fixture::open(m);
        e.tools.speed_pressure = false;
        e.drawing.stroke_dirty = IRect::EMPTY;
        e.set_viewport(40, 24);
        e.display.zoom = 1.0f;
        e.display.pan = {};
        fixture::Rng r{5};
        fixture::upload(e, e.drawing.doc->layers[0].texture.texture,
                        fixture::random_premultiplied(r, 40 * 24));
        // Only the upper 12 of 24 rows have paint. The stroke runs from (4, 4) to (36, 20) and so
        // crosses from painted into empty pixels, where erasing, alpha lock and transparent ink
        // act differently.
        std::vector<uint8_t> half(40 * 24 * 4, 0);
        for (size_t i = 0; i < 40 * 12; ++i)
            half[i * 4] = 120, half[i * 4 + 1] = 30, half[i * 4 + 3] = 160;
        fixture::upload(e, e.drawing.doc->layers[1].texture.texture, half);
        if (c.on_mask)
            fixture::upload(e, e.drawing.doc->layers[2].texture.texture,
                            std::vector<uint8_t>(40 * 24 * 4, 255));
        BrushParams b = hard_brush();
        b.dye = c.dye;
        // The mask is uploaded fully white, so black paint on it hides part of the layer beneath
        // and makes the stroke visible.
        Rgb colour = c.on_mask ? Rgb{0, 0, 0} : Rgb{0.1f, 0.5f, 0.9f};
        e.begin_stroke(b, 8, 0.7f, colour, c.erase, 0.0f, 1.0f, true);
        ASSERT_TRUE(e.drawing.stroke) << c.name;
        // Two samples of six numbers each, beginning with x and y.
        const std::vector<float> samples{4, 4, 1, 0, 0, 0, 36, 20, 1, 0, 0, 16};
        e.stroke_points(samples);
        // Has to be read before end_stroke(), which turns the live stroke into layer pixels; the
        // second read then gives the picture to compare with.
        const auto live = rendered_flat(e);
        e.end_stroke();
        e.ensure_composite();
        const auto committed = fixture::read(e, e.drawing.doc->flat.texture);
        std::vector<Px> want;
        for (size_t i = 0; i < committed.size() / 4; ++i)
            want.push_back(fixture::from_bytes(committed, i));
        // Transparent ink commits in two passes, each rounded to 8 bits.
        fixture::expect_near(live, want, c.dye ? 2 : 1, c.name);
        // A hidden mask does not affect the picture, so painting on it shows nothing and the case
        // is left out.
        if (!c.mask_hidden) {
            EXPECT_NE(live, fixture::read(e, e.drawing.doc->below.texture)) << c.name; // the stroke did show
        }
    }
}

TEST(FrameView, OnlyAChangeOtherThanTheFrameFinishesTheStroke) {
    Engine& e = fixture::open(fixture::meta(32, 32, 2));
    e.set_viewport(32, 32);
    e.display.zoom = 1.0f;
    e.display.pan = {};
    Rgb colour{1, 0, 0};
    e.begin_stroke(hard_brush(), 4, 1, colour, false, 0, 1, true);
    e.stroke_points(std::vector<float>{4, 4, 1, 0, 0, 0, 20, 20, 1, 0, 0, 16});
    ASSERT_TRUE(e.drawing.stroke);
    engine::FrameView fv;
    fv.mode = engine::FrameViewMode::On;
    e.set_frame_view(fv); // switching the frame view on
    EXPECT_FALSE(e.drawing.stroke);
    // The previous stroke was finished by the mode change, so a new one is needed. The frame view
    // is already on by now, which leaves `current` as the only difference in the next call.
    e.begin_stroke(hard_brush(), 4, 1, colour, false, 0, 1, true);
    fv.current = 1;
    e.set_frame_view(fv); // another frame only
    EXPECT_TRUE(e.drawing.stroke);
    fv.onion_before = 1;
    e.set_frame_view(fv);
    EXPECT_FALSE(e.drawing.stroke);
}

// Long stacks where normal layers are left to the blender between shader passes: hidden and
// alpha-locked layers, runs of normal layers and backdrop modes in both groups, with the
// picture rounded to bytes after every layer as the GPU stores it.
TEST(Composite, MixedStacksMatchTheFormulaLayerByLayer) {
    struct Case {
        const char* what;
        std::vector<int> modes; // -1: a hidden normal layer
        uint32_t active_id;
        bool background;
    };
    const int M = static_cast<int>(BlendMode::Multiply), S = static_cast<int>(BlendMode::Screen),
              O = static_cast<int>(BlendMode::Overlay);
    const std::vector<Case> cases{
        {"normal only", {0, 0, 0, 0, 0, 0, 0}, 5, true},
        {"normal runs between modes", {0, 0, M, 0, 0, S, 0, 0, O, 0}, 7, true},
        {"modes first and last", {M, 0, 0, O, 0, -1, 0, S}, 4, false},
        {"hidden in runs", {0, -1, 0, -1, M, -1, 0, -1}, 3, true},
        {"single modes", {O, M, S, 0, M, 0}, 6, false},
    };
    const uint32_t n = static_cast<uint32_t>(SOURCES.size());
    for (const Case& c : cases) {
        auto m = fixture::meta(n, 1, c.modes.size());
        m.background_visible = c.background;
        m.background = {0.9f, 0.7f, 0.5f};
        for (std::size_t i = 0; i < c.modes.size(); ++i) {
            // The marker -1 becomes mode 0, so a hidden layer is a normal one with its visibility
            // switched off.
            m.layers[i].blend = static_cast<BlendMode>(std::max(c.modes[i], 0));
            m.layers[i].visible = c.modes[i] >= 0;
            // Opacity and alpha lock follow the position with different periods, so they fall on
            // different layers: 0.7 at positions 1, 4 and 7, alpha lock at 2 and 6. The formula
            // ignores alpha lock, since it must not change how a layer is composited.
            m.layers[i].opacity = i % 3 == 1 ? 0.7f : 1.0f;
            m.layers[i].alpha_lock = i % 4 == 2;
        }
        m.active_layer = c.active_id;
        Engine& e = fixture::open(m);
        std::vector<Px> want(n, Px{0, 0, 0, 0});
        // The background enters as unrounded floats; rounding starts with the first visible layer.
        if (c.background) want.assign(n, Px{0.9f, 0.7f, 0.5f, 1});
        for (std::size_t i = 0; i < c.modes.size(); ++i) {
            std::vector<std::array<uint8_t, 4>> px(n);
            // Layers alternate between the two tables and shift by three more pixels per position,
            // so a column meets different colours in each layer. Column 0 gets SOURCES[0], then
            // BACKDROPS[3], then SOURCES[6].
            for (uint32_t x = 0; x < n; ++x)
                px[x] = (i % 2 ? BACKDROPS : SOURCES)[(x + 3 * i) % n];
            fixture::upload(e, e.drawing.doc->layers[i].texture.texture, bytes(px));
            // Skipped after the upload, so a hidden layer does have content that would show if the
            // engine drew it.
            if (c.modes[i] < 0) continue;
            for (uint32_t x = 0; x < n; ++x) {
                const Px l{px[x][0] / 255.0f, px[x][1] / 255.0f, px[x][2] / 255.0f, px[x][3] / 255.0f};
                want[x] = blend(c.modes[i], want[x], l, m.layers[i].opacity);
                // Repeats the loss of an 8-bit target between layers: 0.5 becomes 128 / 255, about
                // 0.502, and the next layer blends over that. Without it the errors of a long
                // stack could exceed the tolerance of 1.
                for (float& v : want[x])
                    v = std::round(v * 255.0f) / 255.0f;
            }
        }
        fixture::expect_near(flat(e), want, 1, c.what);
    }
    EXPECT_EQ(fixture::engine().gpu.device.error_count(), 0u);
}

namespace {

// The layers' opacities and contents as the stack tests give them: layer i of the drawing
// holds its own random premultiplied picture.
constexpr float OPACITIES[] = {1.0f, 0.9f, 0.5f, 0.33f, 0.7f, 0.999f, 0.25f};

std::vector<uint8_t> layer_picture(size_t i, uint32_t pixels) {
    // The seed depends on i alone (17, 48, 79 and so on), so a layer number gives the same picture
    // on each call, and two drawings can be compared byte for byte.
    fixture::Rng r{static_cast<uint32_t>(17 + 31 * i)};
    return fixture::random_premultiplied(r, pixels);
}

// Reads a render target back; `frame_into` renders a frame into it first.
std::vector<uint8_t> frame_into(Engine& e, const gpu::TextureRecord& target) {
    // The size passed on is that of the target itself, so targets of different sizes can be used.
    e.render(target.view, gpu::TextureFormat::Rgba8Unorm, target.width(), target.height());
    return fixture::read(e, target.texture);
}

// Counts unequal bytes. Pictures of unequal length return the larger length, which is above 0, so
// a comparison that expects 0 fails instead of reading past the end.
size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

} // namespace

// A run of normal layers is composited in passes of several layers each; with a transparent
// multiply layer between every two of them each is blended on its own. The pictures must agree
// to the byte: in both groups, with hidden and alpha-locked layers inside the runs, runs longer
// than one pass, over the background and its paper and over nothing.
TEST(Composite, RunsOfNormalLayersGiveWhatBlendingThemOneByOneGives) {
    constexpr uint32_t W = 48, H = 40;
    struct Case {
        const char* what;
        size_t layers;
        size_t active; // position of the active layer
        bool background;
        PaperKind paper;
    };
    const Case cases[] = {{"all below the active one", 8, 7, true, PaperKind::Glad},
                          {"runs in both groups", 12, 5, false, PaperKind::Glad},
                          {"longer than one pass, on paper", 13, 0, true, PaperKind::Aquarel},
                          {"two layers", 3, 2, false, PaperKind::Glad}};
    for (const Case& c : cases) {
        std::vector<std::vector<uint8_t>> flats;
        for (const bool one_by_one : {false, true}) {
            // With step 2 the real layers sit at the even positions and each is followed by a
            // blank multiply layer. A transparent source leaves its base unchanged, so the blanks
            // break up the runs without altering the picture.
            const size_t step = one_by_one ? 2 : 1;
            DocMeta m = fixture::meta(W, H, c.layers * step);
            m.background_visible = c.background;
            m.background = {0.93f, 0.81f, 0.62f};
            m.paper = c.paper;
            for (size_t i = 0; i < c.layers; ++i) {
                LayerMeta& l = m.layers[i * step];
                // Opacity, visibility and alpha lock depend on the layer's number i and not on its
                // position in the doubled stack, so both variants have the same settings. Layers 3
                // and 8 are hidden, and 2, 6 and 10 are alpha-locked.
                l.opacity = OPACITIES[i % std::size(OPACITIES)];
                l.visible = i % 5 != 3;
                l.alpha_lock = i % 4 == 2;
                if (one_by_one) m.layers[i * step + 1].blend = BlendMode::Multiply;
            }
            m.active_layer = m.layers[c.active * step].id;
            Engine& e = fixture::open(m);
            // With step 1 the remainder is 0 for each layer, so all get a picture; with step 2 the
            // odd positions get transparent pixels.
            for (size_t i = 0; i < m.layers.size(); ++i)
                fixture::upload(e, e.drawing.doc->layers[i].texture.texture,
                                i % step == 0 ? layer_picture(i / step, W * H)
                                              : std::vector<uint8_t>(size_t{W} * H * 4, 0));
            flats.push_back(flat(e));
            // Every pass builds its group's picture in place: no working canvas takes memory.
            for (const gpu::TextureRecord* t : {&e.drawing.doc->scratch_a, &e.drawing.doc->scratch_b}) {
                bool in_use = false;
                gpu::fill_on_first_use(t->texture, [&](const gpu::Texture&) { in_use = true; });
                EXPECT_FALSE(in_use) << c.what << ": " << t->texture.desc().label;
            }
        }
        // Index 0 is the picture blended one by one, index 1 the one made in runs. No tolerance is
        // given, because rounding has to agree as well.
        EXPECT_EQ(differing(flats[0], flats[1]), 0u) << c.what;
    }
    EXPECT_EQ(fixture::engine().gpu.device.error_count(), 0u);
}

namespace {

// A stroke painted frame by frame while the cursor ring follows it. After every frame the
// composite and the view must be what a whole composite and a whole view show; both are made
// without changing what the engine knows about the view.
void expect_stroke_frames_whole(Engine& e, const char* what, const BrushParams& brush, bool erase) {
    // Must equal the viewport the caller has set, 90 by 70.
    const uint32_t vw = 90, vh = 70;
    auto view = gpu::render_texture(e.gpu.device, "venster", vw, vh, gpu::TextureFormat::Rgba8Unorm,
                                    gpu::TextureUsage::COPY_SRC);
    auto whole_view = gpu::render_texture(e.gpu.device, "heel", vw, vh, gpu::TextureFormat::Rgba8Unorm,
                                          gpu::TextureUsage::COPY_SRC);
    // Draws one full frame before the stroke begins, so the frames that follow have an earlier
    // view to build on.
    frame_into(e, view);
    Rgb colour{0.2f, 0.6f, 0.3f};
    e.begin_stroke(brush, 7, 0.8f, colour, erase, 0.0f, 1.0f, true);
    // A fatal assertion returns from this helper only, so the calling test goes on with its next
    // case.
    ASSERT_TRUE(e.drawing.stroke) << what;
    const auto check = [&](int step) {
        // The order matters: the partial frame and its composite are read first, because the whole
        // redraw that follows writes to the same `flat` texture.
        const auto shown = frame_into(e, view);
        const auto composite = fixture::read(e, e.drawing.doc->flat.texture);
        // Saved before drawing into the second target and restored afterwards, so that the next
        // frame continues from `view` and stays a partial one. Without this the check would
        // disturb the very behaviour it tests.
        const engine::ShownView kept = e.display.shown;
        const auto whole_shown = frame_into(e, whole_view);
        e.ensure_composite();
        e.display.shown = kept;
        EXPECT_EQ(differing(composite, fixture::read(e, e.drawing.doc->flat.texture)), 0u)
            << what << ": composite after frame " << step;
        EXPECT_EQ(differing(shown, whole_shown), 0u) << what << ": view after frame " << step;
    };
    // The stroke moves 7 pixels right per step, from x = 8 to 57, while y cycles through 10, 14
    // and 18. The cursor ring moves along, so a frame also has to restore what lay under the
    // previous ring.
    for (int step = 0; step < 8; ++step) {
        const float x = 8.0f + 7.0f * static_cast<float>(step),
                    y = 10.0f + 4.0f * static_cast<float>(step % 3);
        e.display.cursor = {true, x + 3.0f, y - 2.0f, 6.0f};
        e.stroke_points(std::vector<float>{x, y, 0.8f, 0, 0, 16.0f * static_cast<float>(step), x + 3.5f,
                                           y + 2.0f, 1.0f, 0, 0, 16.0f * static_cast<float>(step) + 8.0f});
        check(step);
    }
    // Ending the stroke has its own frame to get right: the committed pixels must match a whole
    // redraw too.
    e.end_stroke();
    check(8);
}

} // namespace

// Frames during a stroke composite and draw only what changed: over stacks of blend modes and
// opacities, hidden layers, masks and clipped layers, with the stroke on a plain layer, on a
// mask, erasing, with a wet edge and mirrored, at three zooms and turned.
TEST(Composite, StrokeFramesShowWhatAWholeRedrawShows) {
    constexpr uint32_t W = 80, H = 56;
    const int M = static_cast<int>(BlendMode::Multiply), S = static_cast<int>(BlendMode::Screen),
              O = static_cast<int>(BlendMode::Overlay), N = 0;
    // `active` is a position. mask_above and clip_above mark the layers directly over it, at
    // active + 1 and at active + 2 and + 3, so a case that sets them needs that many layers.
    struct Case {
        const char* what;
        std::vector<int> modes;
        size_t active;
        float zoom, rotation;
        bool erase = false;
        float wet = 0.0f;
        bool mirror = false;
        bool mask_above = false, clip_above = false;
    };
    // The text "on the mask layer" is also compared further down to choose which layer is painted,
    // so changing it changes what that case tests.
    const Case cases[] = {
        {"normal layers, active in the middle", {N, N, N, N, N, N, N}, 3, 1.0f, 0.0f},
        {"blend modes and opacity", {N, M, S, N, O, N, M}, 2, 0.6f, 0.0f},
        {"a mask and clipped layers above",
         {N, N, N, N, N, N},
         1,
         1.3f,
         0.3f,
         false,
         0.0f,
         false,
         true,
         true},
        {"erasing, zoomed in", {N, S, N, N}, 2, 3.5f, 0.0f, true},
        {"a wet edge", {N, N, M, N, N}, 2, 1.0f, 0.0f, false, 0.8f},
        {"mirrored", {N, N, N, N}, 1, 0.8f, -0.2f, false, 0.0f, true},
        {"on the mask layer", {N, N, N, N, N}, 3, 1.0f, 0.0f, false, 0.0f, false, true},
    };
    for (const Case& c : cases) {
        DocMeta m = fixture::meta(W, H, c.modes.size());
        m.background_visible = true;
        m.background = {0.95f, 0.92f, 0.85f};
        for (size_t i = 0; i < c.modes.size(); ++i) {
            m.layers[i].blend = static_cast<BlendMode>(c.modes[i]);
            m.layers[i].opacity = OPACITIES[i % std::size(OPACITIES)];
        }
        // Applies to the stacks of six and seven layers, where position 5 lies above the active
        // one.
        if (c.modes.size() > 5) m.layers[5].visible = false;
        if (c.mask_above) m.layers[c.active + 1].mask = true;
        if (c.clip_above) m.layers[c.active + 2].clip = m.layers[c.active + 3].clip = true;
        // "On the mask layer": the mask above the active position is what the stroke paints.
        m.active_layer = m.layers[c.active + (std::string_view(c.what) == "on the mask layer" ? 1 : 0)].id;
        if (c.mirror) {
            Guide g;
            g.kind = GuideKind::Vertical;
            // The mirror axis runs through the middle of the canvas, so the mirrored dabs fall
            // away from the original ones and a frame has two separate areas to update.
            g.center = {W / 2.0f, H / 2.0f};
            m.guide = g;
        }
        Engine& e = fixture::open(m);
        for (size_t i = 0; i < m.layers.size(); ++i)
            fixture::upload(e, e.drawing.doc->layers[i].texture.texture, layer_picture(i, W * H));
        e.tools.speed_pressure = false;
        // The viewport is larger than the 80 by 56 canvas, and together with zoom, rotation and
        // pan the edge of the canvas can come into view.
        e.set_viewport(90, 70);
        e.display.zoom = c.zoom;
        e.display.rotation = c.rotation;
        e.display.pan = {6.0f, 4.0f};
        BrushParams b = hard_brush();
        // A softer edge gives partly covered pixels at the rim of the dabs, where a changed area
        // taken too small would show up.
        b.hardness = 0.6f;
        b.wet_edge = c.wet;
        expect_stroke_frames_whole(e, c.what, b, c.erase);
    }
    EXPECT_EQ(fixture::engine().gpu.device.error_count(), 0u);
}

// A frame during a long stroke composites and draws the new dabs and the cursor ring, not the
// whole stroke: a pixel the stroke painted frames ago is neither composited nor drawn again.
TEST(Composite, StrokeFramesRedrawOnlyWhatChanged) {
    constexpr uint32_t W = 160, H = 40;
    Engine& e = fixture::open(fixture::meta(W, H, 2));
    fixture::upload(e, e.drawing.doc->layers[0].texture.texture, layer_picture(0, W * H));
    e.tools.speed_pressure = false;
    e.set_viewport(W, H);
    // With zoom 1 and no pan, view and canvas coordinates coincide, so the same pixel positions
    // can be checked in both textures.
    e.display.zoom = 1.0f;
    e.display.pan = {};
    // COPY_DST is needed because the test writes its mark straight into this target.
    auto view = gpu::render_texture(e.gpu.device, "venster", W, H, gpu::TextureFormat::Rgba8Unorm,
                                    gpu::TextureUsage::COPY_SRC | gpu::TextureUsage::COPY_DST);
    e.display.cursor = {true, 80.0f, 34.0f, 5.0f};
    frame_into(e, view);
    Rgb colour{0.9f, 0.1f, 0.1f};
    e.begin_stroke(hard_brush(), 6, 1.0f, colour, false, 0.0f, 1.0f, true);
    ASSERT_TRUE(e.drawing.stroke);
    // Paints along y = 20 from x = 10 to 60 with a frame after each sample, so the beginning of
    // the stroke has been shown several frames before it is marked.
    for (int x = 10; x <= 60; x += 10) {
        e.stroke_points(std::vector<float>{static_cast<float>(x), 20, 1, 0, 0, static_cast<float>(x)});
        frame_into(e, view);
    }
    // Marks where the stroke began, in the composite and in the view, which only a frame that
    // draws that part again overwrites.
    const std::vector<uint8_t> mark{1, 2, 3, 4};
    // One pixel at (12, 20), on the stroke's path, is overwritten behind the engine's back in both
    // textures.
    io::upload_rect(e.gpu, e.drawing.doc->flat.texture, {12, 20, 13, 21}, mark);
    io::upload_rect(e.gpu, view.texture, {12, 20, 13, 21}, mark);
    // Moves the ring from (80, 34) to (140, 10). Both places have to be redrawn, and both lie far
    // from the marked pixel.
    e.display.cursor = {true, 140.0f, 10.0f, 5.0f};
    e.stroke_points(std::vector<float>{120, 20, 1, 0, 0, 200});
    const auto shown = frame_into(e, view);
    const auto composite = fixture::read(e, e.drawing.doc->flat.texture);
    const auto at = [&](const std::vector<uint8_t>& px, uint32_t x, uint32_t y) {
        const size_t i = (size_t{y} * W + x) * 4;
        return std::vector<uint8_t>(px.begin() + static_cast<std::ptrdiff_t>(i),
                                    px.begin() + static_cast<std::ptrdiff_t>(i) + 4);
    };
    EXPECT_EQ(at(composite, 12, 20), mark);
    EXPECT_EQ(at(shown, 12, 20), mark);
    // The new dabs and the ring did show.
    EXPECT_GT(at(shown, 100, 20)[0], 200);
    EXPECT_LT(at(shown, 100, 20)[1], 60);
    // The ring has its centre at (140, 10) and radius 5, so (145, 10) is on its right edge, where
    // a dark line is expected.
    const auto ring = at(shown, 145, 10);
    for (int c = 0; c < 3; ++c)
        EXPECT_LT(ring[c], 70) << c;
    e.end_stroke();
    EXPECT_EQ(fixture::engine().gpu.device.error_count(), 0u);
}
