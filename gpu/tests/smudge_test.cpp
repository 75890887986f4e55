// Strokes that move the layer's own paint (smudge, blur, sharpen, wet paint, clone), reshaping a
// stroke into a shape, live layer properties and pixel access, canvas resize and brush previews.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "gpu_fixture.h"

namespace fs = std::filesystem;
using fixture::Px;

namespace {

using Rgba8 = std::array<uint8_t, 4>;

// A hard round brush whose dabs all have radius size / 2 and full flow.
BrushParams hard() {
    // Works on a copy of the preset, so the changes below stay with this test's brush. The taper,
    // jitter and scatter set to zero would otherwise vary the dabs, and the tests work out
    // expected pixels from exact dab positions.
    BrushParams b = *brush::preset_by_key("round_hard");
    b.hardness = 1.0f;
    b.flow = b.flow_min = b.size_min = 1.0f;
    b.spacing = 0.1f;
    b.taper_start = b.taper_end = 0.0f;
    b.streamline = 0.0f;
    b.jitter_size = b.jitter_angle = b.jitter_flow = b.scatter = 0.0f;
    b.jitter_hue = b.jitter_sat = b.jitter_val = 0.0f;
    return b;
}

// Flattens points into the six floats per sample that stroke_points reads: x, y, three fixed
// values and t. The counter t starts at 0 on every call, so a second batch within the same stroke
// starts over at 0.
std::vector<float> samples(std::initializer_list<std::array<float, 2>> pts) {
    std::vector<float> s;
    float t = 0.0f;
    for (auto [x, y] : pts) {
        s.insert(s.end(), {x, y, 1.0f, 0.0f, 0.0f, t});
        t += 16.0f;
    }
    return s;
}

// Opens a fresh document and puts back engine state that lives outside it. A clone source, loaded
// stroke colours or a last shape left by an earlier test would otherwise change what the next
// stroke does.
Engine& smudge_engine(uint32_t w, uint32_t h, size_t layers = 1) {
    Engine& e = fixture::open(fixture::meta(w, h, layers));
    e.tools.speed_pressure = false;
    e.drawing.stroke_dirty = IRect::EMPTY;
    e.drawing.last_shape.reset();
    e.tools.clone_source = {};
    e.tools.clone_source_pinned = false;
    e.tools.stroke_colors.reset();
    return e;
}

// Takes an index into layers, not a layer id. The two differ by one in most tests here (index 0
// holds id 1), and after a resize the ids change while the indexes stay.
std::vector<uint8_t> layer_px(Engine& e, size_t i = 0) {
    return fixture::read(e, e.drawing.doc->layers[i].texture.texture);
}

// Uploads straight into the texture, past the engine, so it adds no undo entry. Tests rely on that
// when they expect a history of exactly one entry after a stroke.
void set_layer(Engine& e, size_t i, const std::vector<uint8_t>& px) {
    fixture::upload(e, e.drawing.doc->layers[i].texture.texture, px);
}

// Rows are tightly packed at four bytes a pixel: (24, 24) in a 48 wide layer starts at byte (24 *
// 48 + 24) * 4 = 4704. Nothing checks the range, so w must be the width the pixels were read with.
Rgba8 at(const std::vector<uint8_t>& px, uint32_t w, uint32_t x, uint32_t y) {
    const size_t i = (size_t{y} * w + x) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

std::vector<uint8_t> solid(uint32_t w, uint32_t h, Rgba8 v) {
    std::vector<uint8_t> px(size_t{w} * h * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        std::copy(v.begin(), v.end(), px.begin() + std::ptrdiff_t(i));
    return px;
}

// Opaque pixels whose colour tells where they are.
std::vector<uint8_t> gradient(uint32_t w, uint32_t h) {
    std::vector<uint8_t> px(size_t{w} * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const size_t i = (size_t{y} * w + x) * 4;
            // Wraps past x = 85 (x = 86 gives 258, stored as 2), but 3 shares no factor with 256,
            // so no two columns of a layer up to 256 wide have the same red. The same holds for
            // rows and green.
            px[i] = uint8_t(x * 3);
            px[i + 1] = uint8_t(y * 3);
            px[i + 2] = uint8_t((x + y) & 0xff);
            px[i + 3] = 255;
        }
    return px;
}

// The wanted colour is in 0..1 and the pixel in bytes; tol is counted in byte steps and allows for
// rounding on the GPU.
void expect_near_rgba(Rgba8 got, std::array<float, 4> want, int tol = 1) {
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], std::lround(want[c] * 255.0f), tol) << "channel " << c;
}

// What a frame does for the open stroke.
void smudge_frame(Engine& e) {
    // Dabs wait in the stroke until they are rendered. Tests that look at the layer, or abort,
    // while the stroke is still open call this first; end_stroke needs no such help.
    gpu::CommandEncoder enc = e.gpu.device.create_command_encoder();
    e.render_stroke_masks(enc);
    e.gpu.queue.submit(enc.finish());
}

// Sets the variable for one scope, or removes it when given null. Unsetting it in the destructor
// keeps a value from one block out of the next.
struct EnvVar {
    explicit EnvVar(const char* v) {
        if (v)
            setenv("DABO_FADE", v, 1);
        else
            unsetenv("DABO_FADE");
    }
    ~EnvVar() { unsetenv("DABO_FADE"); }
};

} // namespace

TEST(SmudgeOpen, FadeLengthFromTheEnvironmentAndTheStrength) {
    {
        // A number in the variable replaces the factor that comes from the strength: 2 x 5 = 10.
        // The minimum of 16 does not apply to a length asked for this way.
        EnvVar v("2");
        EXPECT_FLOAT_EQ(engine::smudge_fade(0.3f, 5.0f), 10.0f); // below 16, as asked
    }
    {
        // Text that is no number counts as not set, so the result equals the one without the
        // variable below: 22 for a size of 10.
        EnvVar v("abc");
        EXPECT_FLOAT_EQ(engine::smudge_fade(0.3f, 10.0f), 22.0f);
    }
    EnvVar none(nullptr);
    EXPECT_FLOAT_EQ(engine::smudge_fade(0.3f, 10.0f), 22.0f);
    // Without the variable a short length is raised to the minimum of 16, here for strength 0 and
    // size 2.
    EXPECT_FLOAT_EQ(engine::smudge_fade(0.0f, 2.0f), 16.0f);
}

// One brush is changed step by step to show which setting wins: blur goes before smudge, wet
// mixing comes when both are zero, and erasing turns all of it off.
TEST(SmudgeOpen, TheBrushDecidesTheKindOfStroke) {
    Engine& e = smudge_engine(32, 32);
    Rgb c{1.0f, 0.0f, 0.0f};
    BrushParams b = hard();
    b.blur = -1.0f; // sharpen
    // Both blur and smudge are set here, and the stroke must still come out as a sharpening one.
    b.smudge = 1.0f;
    e.begin_stroke(b, 20.0f, 1.0f, c, false, 0.0f, 1.0f, true);
    ASSERT_TRUE(e.drawing.stroke && e.drawing.stroke->smudge);
    // The brush's -1 is scaled to -2.4 for the stroke. The strength below is 0.5 at full opacity,
    // while the plain smudge stroke further on takes its opacity of 0.3 over unchanged.
    EXPECT_FLOAT_EQ(e.drawing.stroke->smudge->blur, -2.4f);
    EXPECT_FLOAT_EQ(e.drawing.stroke->smudge->strength, 0.5f);
    e.abort_stroke();

    b.blur = 0.0f;
    e.begin_stroke(b, 20.0f, 0.3f, c, false, 0.0f, 1.0f, true);
    ASSERT_TRUE(e.drawing.stroke && e.drawing.stroke->smudge);
    EXPECT_FLOAT_EQ(e.drawing.stroke->smudge->strength, 0.3f);
    EXPECT_FLOAT_EQ(e.drawing.stroke->smudge->charge, 0.0f);
    e.abort_stroke();

    b.smudge = 0.0f;
    b.wet_mix = 0.6f;
    b.dilution = 0.0f;
    b.pigment = true;
    const std::array<Rgb, 2> load{Rgb{1, 1, 0}, Rgb{0, 0, 1}};
    // The colours have to be loaded before begin_stroke, which takes them into the stroke's own
    // state.
    e.set_stroke_colors(load);
    e.begin_stroke(b, 20.0f, 0.5f, c, false, 0.0f, 1.0f, true);
    ASSERT_TRUE(e.drawing.stroke && e.drawing.stroke->smudge);
    // Refers into the open stroke, so it must not be used after abort_stroke ends that stroke.
    const SmudgeState& st = *e.drawing.stroke->smudge;
    // Even with dilution 0 a little paint is left, so the alpha is 0.02 x 0.5 and not zero.
    EXPECT_FLOAT_EQ(st.paint[3], 0.01f); // 0.02 x opacity
    EXPECT_FLOAT_EQ(st.paint[0], 0.01f);
    // The charge starts at the brush's wet_mix. The second copy keeps the starting value, because
    // the charge itself can change during the stroke and a restart has to fill it again.
    EXPECT_FLOAT_EQ(st.charge, 0.6f);
    EXPECT_FLOAT_EQ(st.initial_charge, 0.6f);
    EXPECT_TRUE(st.pigment);
    ASSERT_EQ(st.load.size(), 2u);
    // Loaded colours are stored multiplied by the paint's alpha: blue 1 x 0.01.
    EXPECT_FLOAT_EQ(st.load[1][2], 0.01f);
    e.abort_stroke();

    // The same brush erases as a plain stroke.
    e.begin_stroke(b, 20.0f, 0.5f, c, true, 0.0f, 1.0f, true);
    ASSERT_TRUE(e.drawing.stroke);
    EXPECT_FALSE(e.drawing.stroke->smudge);
    e.abort_stroke();
}

// The first dab of a wet stroke takes no paint along: its centre is the mix of the layer and
// the brush's paint.
TEST(WetPaint, FirstDabMixesTheBrushPaintWithTheLayer) {
    struct Case {
        bool pigment;
        float wet;
    };
    // Plain mixing is linear in wet_mix, while pigment mixing bends it through a power, so pigment
    // is tried at two values to catch a wrong exponent.
    for (const Case k : {Case{false, 0.5f}, Case{true, 0.5f}, Case{true, 0.9f}}) {
        Engine& e = smudge_engine(48, 48);
        const std::array<float, 3> layer{0.9f, 0.8f, 0.1f}, brush{0.1f, 0.3f, 0.9f};
        set_layer(
            e, 0,
            solid(48, 48,
                  {fixture::to_byte(layer[0]), fixture::to_byte(layer[1]), fixture::to_byte(layer[2]), 255}));
        BrushParams b = hard();
        b.wet_mix = k.wet;
        b.dilution = 1.0f;
        b.pigment = k.pigment;
        Rgb c{brush[0], brush[1], brush[2]};
        e.begin_stroke(b, 16.0f, 1.0f, c, false, 0.0f, 1.0f, true);
        // A single sample gives a single dab. The half puts it on the centre of pixel (24, 24),
        // the one read below, well inside the radius of 8.
        e.stroke_points(samples({{24.5f, 24.5f}}));
        e.end_stroke();
        ASSERT_EQ(e.drawing.doc->undo.history.size(), 1u);
        const Rgba8 got = at(layer_px(e), 48, 24, 24);
        std::array<float, 4> want{};
        // The layer holds bytes, so the mix starts from the rounded colour and not from the float
        // it was made of. Leaving this out would add an error of its own to the comparison.
        const auto lb = [](float v) { return std::lround(v * 255.0f) / 255.0f; };
        const std::array<float, 3> ca{lb(layer[0]), lb(layer[1]), lb(layer[2])};
        // For red at wet 0.5 this gives 0.9 x 0.5 + 0.1 x 0.5 = 0.5. The alpha stays 1 because the
        // layer is opaque.
        if (!k.pigment) {
            for (int i = 0; i < 3; ++i)
                want[i] = ca[i] * (1 - k.wet) + brush[i] * k.wet;
            want[3] = 1.0f;
        } else {
            // One dab: step = radius, diameter = 2 radius, so the exponent is 1.5.
            const float cp = 1.0f - std::pow(1.0f - k.wet, 1.5f);
            // The weight is the paint's share of the total. Layer and paint are both opaque here,
            // so the sum is 1 and w equals cp: about 0.65 for wet 0.5.
            const float w = cp / ((1.0f - cp) + cp);
            for (int i = 0; i < 3; ++i) {
                // A weighted geometric mean, which darkens mixes the way pigments do. The 0.02
                // keeps the logarithm away from zero for a channel without any light and is taken
                // off again afterwards.
                const float geo =
                    std::exp((1 - w) * std::log(ca[i] + 0.02f) + w * std::log(brush[i] + 0.02f)) - 0.02f;
                // Three parts linear and seven parts geometric. For blue at wet 0.5 the linear mix
                // is about 0.62 and the geometric one 0.43, which together give about 0.48.
                want[i] = std::clamp((ca[i] + (brush[i] - ca[i]) * w) * 0.3f + geo * 0.7f, 0.0f, 1.0f);
            }
            want[3] = 1.0f;
        }
        SCOPED_TRACE(k.pigment ? "pigment" : "plain");
        expect_near_rgba(got, want, 2);
    }
}

TEST(Smudge, DragsPaintAlongAndUndoAndAbortPutTheLayerBack) {
    Engine& e = smudge_engine(64, 32);
    std::vector<uint8_t> px = solid(64, 32, {0, 0, 0, 0});
    for (uint32_t y = 8; y < 24; ++y)
        for (uint32_t x = 4; x < 20; ++x) {
            const size_t i = (size_t{y} * 64 + x) * 4;
            // Sets red and alpha together, which makes the square opaque red on a clear layer. It
            // covers columns 4 to 19 and rows 8 to 23.
            px[i] = px[i + 3] = 255;
        }
    set_layer(e, 0, px);
    BrushParams b = hard();
    b.smudge = 1.0f;
    // The brush colour is black, so red found to the right of the square can only have come from
    // the layer.
    Rgb c{0, 0, 0};
    const auto drag = [&] {
        e.begin_stroke(b, 10.0f, 1.0f, c, false, 0.0f, 1.0f, true);
        e.stroke_points(samples({{12, 16}, {20, 16}, {28, 16}, {36, 16}, {44, 16}}));
    };
    drag();
    // No frame was rendered before this, so ending the stroke has to paint the dabs that are still
    // waiting.
    e.end_stroke();
    const auto after = layer_px(e);
    EXPECT_GT(at(after, 64, 26, 16)[0], 40); // red carried past the square's edge
    EXPECT_EQ(at(after, 64, 60, 2), (Rgba8{0, 0, 0, 0}));
    // Layer pixels are premultiplied, so no colour may exceed its alpha. Carried paint is mixed
    // with clear pixels here, where a slip between colour and alpha would show.
    for (size_t i = 0; i < after.size(); i += 4)
        for (int ch = 0; ch < 3; ++ch)
            ASSERT_LE(after[i + ch], after[i + 3]);
    ASSERT_EQ(e.drawing.doc->undo.history.size(), 1u);
    // The whole stroke counts as one change of the layer, however many dabs it had.
    EXPECT_EQ(e.drawing.doc->meta.layers[0].rev, 1u);
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(layer_px(e), px);
    ASSERT_TRUE(e.redo());
    EXPECT_EQ(layer_px(e), after);
    // Brings back the starting pixels and empties the history, so that the checks after the abort
    // start from a known state.
    ASSERT_TRUE(e.undo());

    drag();
    // Without a rendered frame the dabs would still be waiting, and the abort would have nothing
    // to put back.
    smudge_frame(e);
    EXPECT_NE(layer_px(e), px); // painted straight into the layer while drawing
    e.abort_stroke();
    EXPECT_EQ(layer_px(e), px);
    EXPECT_TRUE(e.drawing.doc->undo.history.empty());
}

TEST(Smudge, SmudgeBlurAndWetPaintKeepToTheSelectionAndToAlphaLock) {
    Engine& e = smudge_engine(64, 32);
    std::vector<uint8_t> px = solid(64, 32, {0, 0, 0, 0});
    for (uint32_t y = 8; y < 24; ++y)
        for (uint32_t x = 4; x < 20; ++x) {
            const size_t i = (size_t{y} * 64 + x) * 4;
            px[i] = px[i + 3] = 255;
        }
    // One byte per pixel, 255 for selected. The selection reaches four columns past the square's
    // last column, 19, so there is clear selected room to paint in, and the drag goes on to x =
    // 44, well outside it.
    std::vector<uint8_t> left(64 * 32, 0); // the left 24 columns
    for (uint32_t y = 0; y < 32; ++y)
        std::fill_n(left.begin() + y * 64, 24, 255);
    BrushParams smudge = hard(), blur = hard(), wet = hard();
    smudge.smudge = 1.0f;
    blur.smudge = 1.0f;
    blur.blur = 1.0f;
    wet.wet_mix = 0.6f;
    wet.dilution = 0.0f;
    Rgb c{0, 0, 1};
    for (const BrushParams* b : {&smudge, &blur, &wet}) {
        const auto drag = [&] {
            // Each run starts from the same square, so no brush sees what the one before it
            // painted.
            set_layer(e, 0, px);
            e.begin_stroke(*b, 10.0f, 1.0f, c, false, 0.0f, 1.0f, true);
            // An EXPECT and not an ASSERT, because this lambda returns a value and GoogleTest's
            // ASSERT macros need a void function.
            EXPECT_TRUE(e.drawing.stroke && e.drawing.stroke->smudge);
            e.stroke_points(samples({{12, 16}, {20, 16}, {28, 16}, {36, 16}, {44, 16}}));
            e.end_stroke();
            return layer_px(e);
        };
        e.upload_selection(left);
        auto got = drag();
        EXPECT_NE(got, px);
        // Every pixel outside the selection was clear and has to be exactly clear still. No
        // tolerance is given, since a faint leak past the edge is the thing to catch.
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 24; x < 64; ++x)
                ASSERT_EQ(at(got, 64, x, y), (Rgba8{0, 0, 0, 0})) << x << "," << y;
        // Guards against passing by painting too little: column 22 lies beyond the square but
        // inside the selection, so red must have arrived there.
        if (b == &smudge) {
            EXPECT_GT(at(got, 64, 22, 16)[0], 40); // dragged up to the edge
        }
        // With the selection gone, the alpha lock is the one thing that holds the second run back.
        e.deselect();
        e.drawing.doc->meta.layers[0].alpha_lock = true;
        got = drag();
        // Starts at byte 3 and steps by 4, so it visits just the alpha bytes. Colours may change
        // under the lock; alpha may not, neither inside the square nor on the clear pixels around
        // it.
        for (size_t i = 3; i < got.size(); i += 4)
            ASSERT_EQ(got[i], px[i]) << i / 4;
        // Unlocked again, or the next brush's run with the selection would be limited by both.
        e.drawing.doc->meta.layers[0].alpha_lock = false;
    }
    EXPECT_EQ(e.gpu.device.error_count(), 0u);
}

TEST(Smudge, SharpeningKeepsEveryColourAtOrBelowAlpha) {
    Engine& e = smudge_engine(40, 40);
    fixture::Rng rng{77};
    // The input already has every colour at or below its alpha, so a pixel that breaks the rule
    // afterwards was broken by the stroke. Sharpening pushes values away from their neighbours and
    // overshoots easily on noise like this, and the fixed seed keeps a failure repeatable.
    const auto px = fixture::random_premultiplied(rng, 40 * 40);
    set_layer(e, 0, px);
    BrushParams b = hard();
    b.blur = -2.0f;
    Rgb c{0, 0, 0};
    e.begin_stroke(b, 30.0f, 1.0f, c, false, 0.0f, 1.0f, true);
    e.stroke_points(samples({{5, 5}, {35, 12}, {8, 30}, {34, 36}}));
    e.end_stroke();
    const auto got = layer_px(e);
    EXPECT_NE(got, px);
    for (size_t i = 0; i < got.size(); i += 4)
        for (int ch = 0; ch < 3; ++ch)
            ASSERT_LE(got[i + ch], got[i + 3]) << "pixel " << i / 4;
}

TEST(Smudge, BlurLeavesAnEvenLayerAsItIs) {
    Engine& e = smudge_engine(40, 40);
    // The average of equal pixels is that same pixel, so a change of more than one rounding step
    // means that the blur's weights do not add up to 1.
    const auto px = solid(40, 40, {100, 50, 20, 255});
    set_layer(e, 0, px);
    BrushParams b = hard();
    b.blur = 1.0f;
    Rgb c{0, 0, 0};
    e.begin_stroke(b, 16.0f, 1.0f, c, false, 0.0f, 1.0f, true);
    e.stroke_points(samples({{10, 20}, {30, 20}}));
    e.end_stroke();
    const auto got = layer_px(e);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], px[i], 1) << "byte " << i;
}

TEST(Clone, NeedsASourceAndCopiesFromItWithOneOffset) {
    Engine& e = smudge_engine(64, 32);
    const auto px = gradient(64, 32);
    set_layer(e, 0, px);
    const BrushParams b = hard();
    // smudge_engine cleared the source, so the stroke is refused and none is left open.
    EXPECT_FALSE(e.begin_clone_stroke(b, 6.0f, 1.0f, 0.0f, 1.0f, true, false));
    EXPECT_FALSE(e.drawing.stroke);

    e.set_clone_source(10.5f, 10.5f);
    ASSERT_TRUE(e.begin_clone_stroke(b, 6.0f, 1.0f, 0.0f, 1.0f, true, false));
    // The first sample fixes the offset as stroke minus source: (40.5 - 10.5, 10.5 - 10.5) = (30,
    // 0). Pixel (44, 14) then copies from (14, 14), and source and target lie too far apart to
    // overlap.
    e.stroke_points(samples({{40.5f, 10.5f}, {44.5f, 14.5f}}));
    e.end_stroke();
    auto got = layer_px(e);
    EXPECT_EQ(at(got, 64, 40, 10), at(px, 64, 10, 10));
    EXPECT_EQ(at(got, 64, 44, 14), at(px, 64, 14, 14));
    ASSERT_TRUE(e.tools.clone_source.offset_fixed);
    EXPECT_EQ(e.tools.clone_source.offset, (Vec2{30.0f, 0.0f}));

    // Aligned: the next stroke keeps the offset.
    set_layer(e, 0, px);
    ASSERT_TRUE(e.begin_clone_stroke(b, 6.0f, 1.0f, 0.0f, 1.0f, true, false));
    // With the kept offset, (50, 20) copies from (20, 20). Starting over at the source point would
    // have copied (10, 10).
    e.stroke_points(samples({{50.5f, 20.5f}}));
    e.end_stroke();
    EXPECT_EQ(at(layer_px(e), 64, 50, 20), at(px, 64, 20, 20));

    // A new source; the first stroke from it is aborted, so the next one fixes its own offset.
    set_layer(e, 0, px);
    // Setting a source drops the fixed offset. The stroke below starts at x = 30 and reads x = 5,
    // which the old offset of 30 would not give.
    e.set_clone_source(5.5f, 5.5f);
    ASSERT_TRUE(e.begin_clone_stroke(b, 6.0f, 1.0f, 0.0f, 1.0f, true, false));
    e.stroke_points(samples({{30.5f, 5.5f}}));
    // The pixels are read while the stroke is still open, so the dabs have to be rendered first.
    smudge_frame(e);
    EXPECT_EQ(at(layer_px(e), 64, 30, 5), at(px, 64, 5, 5));
    e.abort_stroke();
    // The offset becomes fixed by a finished stroke. An aborted one leaves the choice open, so
    // that a stroke the user took back does not decide where later ones copy from.
    EXPECT_FALSE(e.tools.clone_source.offset_fixed);
    EXPECT_EQ(layer_px(e), px);
    ASSERT_TRUE(e.begin_clone_stroke(b, 6.0f, 1.0f, 0.0f, 1.0f, true, false));
    // This start gives an offset of (45, 20), so (50, 25) reads the source point itself. Had the
    // aborted stroke's offset of (25, 0) been kept, it would have read (25, 25).
    e.stroke_points(samples({{50.5f, 25.5f}}));
    e.end_stroke();
    EXPECT_EQ(at(layer_px(e), 64, 50, 25), at(px, 64, 5, 5));
}

TEST(Clone, StampCopiesTheSourceAreaWhereverTheDabIs) {
    Engine& e = smudge_engine(64, 32);
    auto px = gradient(64, 32);
    const Rgba8 mark{200, 10, 90, 255};
    // The patch runs from 3 to 13 around the source point at 8.5, much wider than a dab of radius
    // 2. A stamped dab is therefore one even colour, and the overlap of neighbouring dabs cannot
    // blur the check.
    for (uint32_t y = 3; y < 14; ++y)
        for (uint32_t x = 3; x < 14; ++x)
            std::copy(mark.begin(), mark.end(), px.begin() + (y * 64 + x) * 4);
    set_layer(e, 0, px);
    e.set_clone_source(8.5f, 8.5f);
    // The last argument turns on stamping: the source stays at the chosen point and does not move
    // along with the pen.
    ASSERT_TRUE(e.begin_clone_stroke(hard(), 4.0f, 1.0f, 0.0f, 1.0f, true, true));
    e.stroke_points(samples({{24.5f, 8.5f}, {60.5f, 8.5f}, {60.5f, 28.5f}}));
    // Copied before end_stroke, which uses up the dabs and closes the stroke.
    const std::vector<Dab> dabs = e.drawing.stroke->pending_dabs;
    e.end_stroke();
    // Makes sure that the loop below has a real row of dabs to check.
    ASSERT_GE(dabs.size(), 8u);
    const auto got = layer_px(e);
    for (const Dab& d : dabs)
        EXPECT_EQ(at(got, 64, uint32_t(d.x), uint32_t(d.y)), mark) << d.x << "," << d.y;
    // Stamping needs no offset, so it must not fix one that a later aligned stroke would pick up.
    EXPECT_FALSE(e.tools.clone_source.offset_fixed);
}

TEST(Reshape, SmoothingNeedsFourSamplesAndClampsItsLevel) {
    Engine& e = smudge_engine(64, 64);
    Rgb c{0, 0, 0};
    e.begin_stroke(hard(), 4.0f, 1.0f, c, false, 0.0f, 1.0f, true);
    e.stroke_points(samples({{10, 30}, {20, 10}, {25, 40}}));
    // A copy, so that it can show the refused call left the dabs alone.
    const auto before = e.drawing.stroke->pending_dabs;
    EXPECT_FALSE(e.smooth_stroke(3));
    EXPECT_EQ(e.drawing.stroke->pending_dabs, before);
    // Brings the stroke to eight samples, past the minimum of four. Level 0 is then accepted and
    // raised into the valid range.
    e.stroke_points(samples({{33, 5}, {38, 45}, {44, 8}, {50, 42}, {58, 12}}));
    // A zigzag is no shape: smoothing rebuilds the dabs, the samples stay.
    ASSERT_TRUE(e.smooth_stroke(0));
    EXPECT_EQ(e.drawing.stroke->points.size(), 8u);
    // What was rendered from the old dabs has to be wiped before the rebuilt ones are drawn, or
    // both versions would show.
    EXPECT_TRUE(e.drawing.stroke->clear_masks);
    EXPECT_EQ(e.drawing.stroke->shape.kind, FittedShape::Kind::None);
    EXPECT_FLOAT_EQ(e.drawing.stroke->stroker.settings.streamline, 0.0f);
    e.end_stroke();
    EXPECT_EQ(e.drawing.doc->undo.history.size(), 1u);
    EXPECT_FALSE(e.drawing.last_shape);
}

TEST(Reshape, ASnappedLineFollowsThePenAndAnEllipseLetsGoOutsideTheHoldCircle) {
    Engine& e = smudge_engine(200, 200);
    Rgb c{0, 0, 0};
    e.begin_stroke(hard(), 4.0f, 1.0f, c, false, 0.5f, 1.0f, true);
    // The points wobble by one pixel, which is close enough to straight for the fit to choose a
    // line.
    e.stroke_points(samples({{20, 20}, {40, 21}, {60, 20}, {80, 21}, {100, 20}}));
    ASSERT_TRUE(e.snap_stroke_to_shape());
    ASSERT_EQ(e.drawing.stroke->shape.kind, FittedShape::Kind::Line);
    EXPECT_FALSE(e.snap_stroke_to_shape()); // already snapped
    // In a snapped line a new sample moves the end point and adds nothing to the path. The end
    // lies exactly at the pen, without lag from the 0.5 streamline given to begin_stroke, and no
    // distance makes the line let go.
    e.stroke_points(samples({{190, 150}}));
    EXPECT_EQ(e.drawing.stroke->shape.kind, FittedShape::Kind::Line);
    EXPECT_EQ(e.drawing.stroke->shape.end, (Vec2{190, 150}));
    e.abort_stroke();

    std::vector<float> s;
    // One full turn around (100, 100) with radii 50 and 30. The last sample falls on the first, at
    // (150, 100), so the shape is closed and that point becomes the centre of the hold circle.
    for (int i = 0; i <= 40; ++i) {
        const float a = float(i) / 40.0f * 6.2831853f;
        s.insert(s.end(), {100 + 50 * std::cos(a), 100 + 30 * std::sin(a), 1, 0, 0, float(i) * 16});
    }
    e.begin_stroke(hard(), 4.0f, 1.0f, c, false, 0.5f, 1.0f, true);
    e.stroke_points(s);
    ASSERT_TRUE(e.snap_stroke_to_shape());
    ASSERT_EQ(e.drawing.stroke->shape.kind, FittedShape::Kind::Ellipse);
    EXPECT_FLOAT_EQ(e.drawing.stroke->hold_radius, 30.0f); // max(30, 0.2 x 100)
    e.stroke_points(samples({{160, 100}}));                // 10 px from the hold point: still snapped
    EXPECT_EQ(e.drawing.stroke->shape.kind, FittedShape::Kind::Ellipse);
    // This is 40 px from the hold point at (150, 100), outside the radius of 30. The stroke goes
    // back to freehand, drops its hold and gets back the settings put aside at the snap, among
    // them the streamline of 0.5.
    e.stroke_points(samples({{190, 100}}));
    EXPECT_EQ(e.drawing.stroke->shape.kind, FittedShape::Kind::None);
    EXPECT_FALSE(e.drawing.stroke->hold);
    EXPECT_FALSE(e.drawing.stroke->saved_setup);
    EXPECT_FLOAT_EQ(e.drawing.stroke->stroker.settings.streamline, 0.5f);
    e.abort_stroke();
}

TEST(Reshape, TheLastLineTurnsIntoAnArcInPlaceOfItsUndoEntry) {
    Engine& e = smudge_engine(120, 80, 2);
    // active_layer holds an id, so this picks layers[1].
    e.drawing.doc->meta.active_layer = 2;
    Rgb c{1, 0, 0};
    e.begin_stroke(hard(), 4.0f, 1.0f, c, false, 0.0f, 1.0f, true);
    e.stroke_points(samples({{10, 40}, {40, 41}, {70, 40}, {110, 40}}));
    ASSERT_TRUE(e.snap_stroke_to_shape());
    e.end_stroke();
    e.drawing.doc->meta.active_layer = 1; // the shape's layer is no longer the active one
    ASSERT_TRUE(e.drawing.last_shape);
    // A line has three handles: its start, its middle and its end. The middle of (10, 40) and
    // (110, 40) is (60, 40).
    const auto handles = e.last_shape_handles();
    ASSERT_EQ(handles.size(), 3u);
    EXPECT_EQ(handles[1], (Vec2{60, 40}));
    EXPECT_EQ(at(layer_px(e, 1), 120, 60, 40)[3], 255);

    const size_t len = e.drawing.doc->undo.history.size();
    // Dragging the middle handle, index 1, bends the line into an arc through (60, 10).
    ASSERT_TRUE(e.edit_last_shape(1, 60, 10));
    // The edit takes the old shape's entry out and puts the new one in its place. The history
    // keeps its length, and the replaced line must not remain in the redo list, where it could
    // come back.
    EXPECT_EQ(e.drawing.doc->undo.history.size(), len);
    EXPECT_TRUE(e.drawing.doc->undo.redo.empty());
    // Drawing on the shape's own layer must not change which layer the user has active.
    EXPECT_EQ(e.drawing.doc->meta.active_layer, 1u);
    ASSERT_EQ(e.drawing.last_shape->shape.kind, FittedShape::Kind::Arc);
    const auto arc = e.last_shape_handles();
    ASSERT_EQ(arc.size(), 3u);
    EXPECT_EQ(arc[1], (Vec2{60, 10}));
    const auto px = layer_px(e, 1);
    EXPECT_EQ(at(px, 120, 60, 40)[3], 0); // the straight line is gone
    EXPECT_EQ(at(px, 120, 60, 10)[3], 255);
    // The active layer, id 1, stays empty: the arc goes to the layer that the line was on.
    EXPECT_EQ(at(layer_px(e, 0), 120, 60, 10)[3], 0);

    // One undo removes the arc and does not bring back the line. With its entry gone the shape can
    // no longer be edited.
    ASSERT_TRUE(e.undo());
    EXPECT_TRUE(e.last_shape_handles().empty());
    EXPECT_FALSE(e.edit_last_shape(0, 5, 5));
    EXPECT_EQ(at(layer_px(e, 1), 120, 60, 10)[3], 0);
}

TEST(LayerProps, ALiveDragIsOneUndoStep) {
    Engine& e = smudge_engine(16, 16, 2);
    // Empty optionals leave a property as it is. The last argument says whether the change is
    // finished: with false it is applied at once but stays open, so the four steps join into one
    // entry.
    for (float o : {0.9f, 0.7f, 0.55f, 0.4f})
        e.set_layer_props(1, {}, {}, o, {}, {}, false);
    EXPECT_TRUE(e.drawing.doc->undo.history.empty());
    e.commit_layer_props();
    ASSERT_EQ(e.drawing.doc->undo.history.size(), 1u);
    const auto& p = std::get<engine::UndoEntry::LayerProps>(e.drawing.doc->undo.history.back().kind);
    // The entry keeps the value from before the first step, 1.0, and not the one before the last
    // step.
    EXPECT_FLOAT_EQ(p.before.opacity, 1.0f);
    EXPECT_FLOAT_EQ(p.after.opacity, 0.4f);
    ASSERT_TRUE(e.undo());
    EXPECT_FLOAT_EQ(e.drawing.doc->meta.layers[0].opacity, 1.0f);

    // A drag that ends where it began records nothing.
    e.set_layer_props(1, {}, {}, 0.2f, {}, {}, false);
    // The last argument is true, so this closes the drag; before and after are both 1.0 and no
    // entry is made.
    e.set_layer_props(1, {}, {}, 1.0f, {}, {}, true);
    EXPECT_TRUE(e.drawing.doc->undo.history.empty());

    // Layer A, then layer B: two entries, A's first; limits on the way.
    e.set_layer_props(1, {}, {}, 1.7f, BlendMode::Multiply, {}, false);
    // A change to another layer first closes the open one, so only this one is still pending. The
    // opacities are limited to 0..1: 1.7 becomes 1 and -0.2 becomes 0.
    e.set_layer_props(2, {}, false, -0.2f, {}, true, false);
    ASSERT_TRUE(e.drawing.doc->pending_props);
    EXPECT_FLOAT_EQ(e.drawing.doc->meta.layers[1].opacity, 0.0f);
    EXPECT_TRUE(e.read_layer_rgba(2).has_value()); // reading commits
    ASSERT_EQ(e.drawing.doc->undo.history.size(), 2u);
    EXPECT_EQ(std::get<engine::UndoEntry::LayerProps>(e.drawing.doc->undo.history[0].kind).layer_id, 1u);
    EXPECT_EQ(std::get<engine::UndoEntry::LayerProps>(e.drawing.doc->undo.history[1].kind).after.alpha_lock,
              true);
    // Layer 1 had opacity 1 already, so the limited 1.7 changes nothing there. It is the blend
    // mode that gives the entry its reason.
    EXPECT_FLOAT_EQ(e.drawing.doc->meta.layers[0].opacity, 1.0f);
    EXPECT_EQ(e.drawing.doc->meta.layers[0].blend, BlendMode::Multiply);

    // Alternates characters of one and two bytes, 70 characters in 105 bytes, so a limit that
    // counted bytes would cut at another place and could split a character.
    std::string name;
    for (int i = 0; i < 70; ++i)
        name += i % 2 ? "é" : "a";
    e.set_layer_props(1, name, {}, {}, {}, {}, true);
    EXPECT_EQ(e.drawing.doc->meta.layers[0].name, name.substr(0, 32 * 3)); // 64 characters, 96 bytes

    e.set_layer_hold(1, 75);
    // 60 is the longest hold. Setting that same value again below is no change and adds no undo
    // entry.
    EXPECT_EQ(e.drawing.doc->meta.layers[0].hold, 60u);
    const size_t n = e.drawing.doc->undo.history.size();
    e.set_layer_hold(1, 60);
    EXPECT_EQ(e.drawing.doc->undo.history.size(), n);
}

TEST(LayerPixels, BlocksAreCheckedAndPngsOfPrivateLayersRefused) {
    Engine& e = smudge_engine(20, 10, 2);
    // Four by three pixels of four bytes, 48 in all. The third refusal below comes from the size:
    // a block of 4 x 2 would need 32 bytes.
    const std::vector<uint8_t> block(4 * 3 * 4, 200);
    EXPECT_FALSE(e.put_layer_pixels(1, 17, 0, 4, 3, block)); // one column too far
    EXPECT_FALSE(e.put_layer_pixels(1, 0, -1, 4, 3, block));
    EXPECT_FALSE(e.put_layer_pixels(1, 0, 0, 4, 2, block));
    EXPECT_FALSE(e.put_layer_pixels(9, 0, 0, 4, 3, block));
    // A refused block writes nothing at all, not even the part that would have fitted.
    EXPECT_EQ(layer_px(e), solid(20, 10, {0, 0, 0, 0}));
    // The largest position that still fits: 16 + 4 = 20 columns and 7 + 3 = 10 rows, so the last
    // pixel is (19, 9).
    ASSERT_TRUE(e.put_layer_pixels(1, 16, 7, 4, 3, block));
    EXPECT_EQ(at(layer_px(e), 20, 19, 9), (Rgba8{200, 200, 200, 200}));
    // Writing a block cannot be undone, but it does count as a change of the layer. The four
    // refused calls did not raise rev.
    EXPECT_TRUE(e.drawing.doc->undo.history.empty());
    EXPECT_EQ(e.drawing.doc->meta.layers[0].rev, 1u);

    // Replacing a layer takes all of its pixels, 20 x 10 x 4 = 800 bytes, so the 48 byte block is
    // refused. Unlike a block, a replacement can be undone.
    EXPECT_FALSE(e.set_layer_rgba(2, block));
    const auto full = solid(20, 10, {10, 20, 30, 40});
    ASSERT_TRUE(e.set_layer_rgba(2, full));
    EXPECT_EQ(layer_px(e, 1), full);
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(layer_px(e, 1), solid(20, 10, {0, 0, 0, 0}));

    auto png = e.layer_png(2);
    ASSERT_TRUE(png.has_value());
    auto img = io::decode_png_rgba(*png);
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(img->pixels, solid(20, 10, {0, 0, 0, 0}));
    e.set_layer_private(2, true);
    // The error text is compared literally, so a change of wording must be made here too.
    EXPECT_EQ(e.layer_png(2).error(), "privélaag");
    EXPECT_EQ(e.layer_png(7).error(), "laag bestaat niet");
}

TEST(Resize, RefusesBadSizesAndLeavesTheDrawing) {
    Engine& e = smudge_engine(100, 100);
    // The limit is the smaller of the GPU's own and 16384, and the message has to name the one
    // that applies on this machine.
    const uint32_t most = std::min<uint32_t>(e.gpu.max_texture_side, 16384);
    for (auto [w, h] : {std::pair{0u, 500u}, {20000u, 500u}}) {
        // The argument holds a 2 x 2 matrix, a shift, and the new width and height.
        auto r = e.resize_canvas({{1, 0, 0, 1}, {}, w, h});
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), "canvas moet tussen 1 en " + std::to_string(most) + " pixels zijn");
    }
    EXPECT_EQ(e.drawing.doc->meta.width, 100u);
    // With no document open, the resize reports an error before it touches anything.
    e.drawing.doc.reset();
    EXPECT_EQ(e.resize_canvas({{1, 0, 0, 1}, {}, 50, 50}).error(), "geen document");
}

TEST(Resize, ExtendCropAndScaleMapEveryLayer) {
    {
        Engine& e = smudge_engine(100, 100, 2);
        e.drawing.doc->meta.active_layer = 2;
        // Makes the renumbering visible: the two layers must get 7 and 8, the active layer 2
        // becomes 8, and the next free id is 9.
        e.drawing.doc->meta.next_layer_id = 7;
        const auto px = gradient(100, 100);
        set_layer(e, 0, px);
        e.set_layer_props(1, {}, {}, 0.5f, {}, {}, true);
        ASSERT_TRUE(e.resize_canvas({{1, 0, 0, 1}, {100, 0}, 200, 100}).has_value());
        // The property change above left an undo entry. Its ids and pixels belong to the old
        // canvas, so the resize throws the history away.
        EXPECT_FALSE(e.undo());
        ASSERT_EQ(e.drawing.doc->meta.layers.size(), 2u);
        EXPECT_EQ(e.drawing.doc->meta.layers[0].id, 7u);
        EXPECT_EQ(e.drawing.doc->meta.layers[1].id, 8u);
        EXPECT_EQ(e.drawing.doc->meta.active_layer, 8u);
        EXPECT_EQ(e.drawing.doc->meta.next_layer_id, 9u);
        EXPECT_FLOAT_EQ(e.drawing.doc->meta.layers[0].opacity, 0.5f);
        // The old ids are remembered so that a later save can remove those layers' files from
        // disk.
        EXPECT_EQ(e.drawing.doc->removed_layers, (std::set<uint32_t>{1, 2}));
        const auto got = layer_px(e);
        // The shift of 100 moves the drawing to the right, so new column 150 shows old column 50,
        // and the columns below 100 are clear.
        for (uint32_t y = 0; y < 100; ++y)
            for (uint32_t x = 0; x < 200; ++x)
                ASSERT_EQ(at(got, 200, x, y), (x < 100 ? Rgba8{0, 0, 0, 0} : at(px, 100, x - 100, y)))
                    << x << "," << y;
        EXPECT_EQ(e.drawing.doc->layers[0].dirty_tiles.size(), 1u);
    }
    {
        Engine& e = smudge_engine(200, 200);
        const auto px = gradient(200, 200);
        set_layer(e, 0, px);
        // A negative shift crops: new (0, 0) shows old (50, 50), and what falls outside the 100 x
        // 100 canvas is lost.
        ASSERT_TRUE(e.resize_canvas({{1, 0, 0, 1}, {-50, -50}, 100, 100}).has_value());
        const auto got = layer_px(e);
        for (uint32_t y = 0; y < 100; ++y)
            for (uint32_t x = 0; x < 100; ++x)
                ASSERT_EQ(at(got, 100, x, y), at(px, 200, x + 50, y + 50));
    }
    {
        Engine& e = smudge_engine(100, 100);
        Guide g;
        g.kind = GuideKind::Perspective2;
        g.center = {100, 100};
        g.vp1 = {10, 20};
        e.drawing.doc->meta.guide = g;
        // An even layer, so that interpolation while scaling cannot change a pixel and the
        // comparison can be exact.
        set_layer(e, 0, solid(100, 100, {40, 80, 120, 160}));
        // The matrix goes from the new canvas to the old one, so 0.5 makes the drawing twice as
        // large: new (150, 30) reads around old (75, 15). Guide points go the other way and are
        // divided by it, 100 to 200 and (10, 20) to (20, 40).
        ASSERT_TRUE(e.resize_canvas({{0.5f, 0, 0, 0.5f}, {}, 200, 200}).has_value());
        EXPECT_EQ(e.drawing.doc->meta.guide->center, (Vec2{200, 200}));
        EXPECT_EQ(e.drawing.doc->meta.guide->vp1, (Vec2{20, 40}));
        EXPECT_EQ(at(layer_px(e), 200, 150, 30), (Rgba8{40, 80, 120, 160}));
    }
}

// More layers than uniform slots: each layer still gets its own placement.
TEST(Resize, TenLayersEachKeepTheirPixels) {
    Engine& e = smudge_engine(32, 32, 10);
    // Every layer has its own red, from 0 to 180 in steps of 20, so a layer drawn with another
    // one's placement or texture shows up by its colour.
    for (size_t i = 0; i < 10; ++i)
        set_layer(e, i, solid(32, 32, {uint8_t(20 * i), 0, 0, 255}));
    // Moves everything down 8 rows on a canvas 8 rows taller. Row 3 is therefore new and clear,
    // and row 20 holds what was in row 12.
    ASSERT_TRUE(e.resize_canvas({{1, 0, 0, 1}, {float(0), float(8)}, 32, 40}).has_value());
    for (size_t i = 0; i < 10; ++i) {
        const auto got = layer_px(e, i);
        EXPECT_EQ(at(got, 32, 5, 3), (Rgba8{0, 0, 0, 0})) << i;
        EXPECT_EQ(at(got, 32, 5, 20), (Rgba8{uint8_t(20 * i), 0, 0, 255})) << i;
    }
}

// Refused sizes and renumberings change nothing: same size, ids, pixels and flags.
TEST(Resize, RefusesTooManyLayersForTheSizeAndRunningOutOfIds) {
    struct Case {
        size_t layers;
        uint32_t next_id, w, h;
        std::string error;
    };
    // This value means that there is no layer, so the highest id a layer can get is one below it.
    // The resize needs a new id for each layer: with next_id at last - 1 there is one left, too
    // few for two layers.
    const uint32_t last = doc::NO_LAYER_ID;
    for (const Case& c :
         {Case{5, 6, 8192, 8192, "canvas te groot voor 5 lagen (max 4 lagen bij 8192 × 8192)"},
          Case{15, 16, 4096, 4096, "canvas te groot voor 15 lagen (max 14 lagen bij 4096 × 4096)"},
          Case{2, last - 1, 50, 50, "canvas aanpassen kan niet: er zijn geen laagnummers meer vrij"},
          Case{1, last, 50, 50, "canvas aanpassen kan niet: er zijn geen laagnummers meer vrij"}}) {
        Engine& e = smudge_engine(40, 30, c.layers);
        e.drawing.doc->meta.next_layer_id = c.next_id;
        // Cleared by hand, so that a refused resize that marks the document as changed is noticed.
        e.drawing.doc->modified = false;
        set_layer(e, 0, solid(40, 30, {1, 2, 3, 4}));
        // The JSON covers the size, the ids and the layer properties in one comparison, so a
        // partly applied resize cannot slip through.
        const std::string before = doc::write_document_json(e.drawing.doc->meta);
        auto r = e.resize_canvas({{1, 0, 0, 1}, {}, c.w, c.h});
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), c.error);
        EXPECT_EQ(doc::write_document_json(e.drawing.doc->meta), before);
        EXPECT_FALSE(e.drawing.doc->modified);
        EXPECT_TRUE(e.drawing.doc->removed_layers.empty());
        EXPECT_EQ(layer_px(e), solid(40, 30, {1, 2, 3, 4}));
    }
    // The last free id is still handed out; then none is left.
    Engine& e = smudge_engine(40, 30, 1);
    // One layer and one id left is just enough. Afterwards the counter stands at the value for no
    // layer, which is how layer_id_left knows that none remain.
    e.drawing.doc->meta.next_layer_id = last - 1;
    ASSERT_TRUE(e.resize_canvas({{1, 0, 0, 1}, {}, 50, 50}).has_value());
    EXPECT_EQ(e.drawing.doc->meta.layers[0].id, last - 1);
    EXPECT_EQ(e.drawing.doc->meta.next_layer_id, last);
    EXPECT_FALSE(e.drawing.doc->meta.layer_id_left());
}

TEST(Resize, AFailedSaveLeavesTheOldDrawingOnDisk) {
    char t[] = "/tmp/brimlet-resize-XXXXXX";
    // mkdtemp fills in the X characters in place, so t has to be a writable array and not a
    // pointer to a literal.
    const fs::path dir = fs::path(mkdtemp(t)) / "tekening.dabo";
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 64, 64, dir).has_value());
    const uint32_t old_id = e.drawing.doc->meta.layers[0].id;
    // Gives the layer a tile to save. The same pixel is looked up at (10, 10) after the resize and
    // the reload.
    ASSERT_TRUE(e.put_layer_pixels(old_id, 0, 0, 1, 1, std::vector<uint8_t>{9, 9, 9, 9}));
    e.select_all();
    ASSERT_TRUE(e.save().has_value());
    ASSERT_TRUE(fs::exists(dir / "selectie.png"));
    ASSERT_TRUE(e.resize_canvas({{1, 0, 0, 1}, {10, 10}, 80, 80}).has_value());
    const uint32_t new_id = e.drawing.doc->meta.layers[0].id;
    fs::remove(dir / "document.json");
    // A directory that is not empty cannot be replaced by a file, so the save fails when it comes
    // to document.json.
    fs::create_directories(dir / "document.json" / "x");
    EXPECT_FALSE(e.save().has_value());
    // Old layer files may go only after the new document.json is in place. Deleting them earlier
    // would lose pixels when a save breaks off halfway.
    EXPECT_TRUE(fs::exists(io::tile_path(dir, old_id, 0, 0)));

    fs::remove_all(dir / "document.json");
    // The failed save must have kept its list of removed layers, because it is this second one
    // that has to delete the old layer's directory.
    ASSERT_TRUE(e.save().has_value());
    EXPECT_FALSE(fs::exists(dir / "layers" / std::to_string(old_id)));
    EXPECT_FALSE(fs::exists(dir / "selectie.png")); // the resize removed the selection
    ASSERT_TRUE(e.open_document(dir).has_value());
    EXPECT_EQ(e.drawing.doc->meta.width, 80u);
    EXPECT_EQ(at(layer_px(e), 80, 10, 10), (Rgba8{9, 9, 9, 9}));
    EXPECT_EQ(e.drawing.doc->meta.layers[0].id, new_id);
    // The document is closed before its directory is deleted, so the engine no longer holds a
    // drawing whose files are gone.
    e.close_document();
    fs::remove_all(dir.parent_path());
}

TEST(BrushPreview, SizesRepeatsAndCorners) {
    Engine& e = smudge_engine(16, 16);
    // Taken at the start because earlier tests may have added to the count; the end of the test
    // compares with it.
    const uint64_t errors = e.gpu.device.error_count();
    const BrushParams b = *brush::preset_by_key("round_hard");
    const Rgb c{0.2f, 0.4f, 0.8f};
    // Both sides must be at least 8, so 7 is refused in either place, and 8 x 8 below is accepted.
    EXPECT_FALSE(e.brush_preview(b, 7, 100, c));
    EXPECT_FALSE(e.brush_preview(b, 100, 7, c));
    // Beyond the GPU's largest texture there is no preview (and no GPU error).
    EXPECT_FALSE(e.brush_preview(b, e.gpu.max_texture_side + 1, 8, c));
    EXPECT_FALSE(e.brush_preview(b, 8, e.gpu.max_texture_side + 1, c));
    const auto tiny = e.brush_preview(b, 8, 8, c);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->pixels.size(), 8u * 8 * 4);

    const auto a = e.brush_preview(b, 120, 40, c);
    // Equal bytes mean that the jitter comes from a fixed seed and that the first preview leaves
    // nothing behind that changes the second.
    const auto again = e.brush_preview(b, 120, 40, c);
    ASSERT_TRUE(a && again);
    EXPECT_EQ(a->pixels, again->pixels);
    EXPECT_EQ(at(a->pixels, 120, 0, 0), (Rgba8{0, 0, 0, 0}));
    EXPECT_EQ(at(a->pixels, 120, 119, 39), (Rgba8{0, 0, 0, 0}));
    const Rgba8 mid = at(a->pixels, 120, 60, 20);
    EXPECT_GT(mid[3], 200);
    // The alpha wanted is the pixel's own, so this line checks just the colour; the alpha has its
    // check above.
    expect_near_rgba(mid, {0.2f, 0.4f, 0.8f, mid[3] / 255.0f}, 2);
    // Textured, wet, second-tip and per-dab-colour brushes repeat byte for byte too.
    BrushParams both = *brush::preset_by_key("pencil_hb");
    both.dual = DualBrush{};
    both.dual->tip = "builtin:spons";
    both.stamp_hue = 0.3f;
    for (const BrushParams& p : {*brush::preset_by_key("pencil_hb"), *brush::preset_by_key("oil"), both}) {
        const auto x = e.brush_preview(p, 64, 32, c), y = e.brush_preview(p, 64, 32, c);
        ASSERT_TRUE(x && y) << p.key;
        EXPECT_EQ(x->pixels, y->pixels) << p.key;
        // Two blank images would be equal as well, so each preview must also contain something.
        EXPECT_NE(x->pixels, std::vector<uint8_t>(x->pixels.size(), 0)) << p.key;
    }
    EXPECT_TRUE(e.has_brush_tip("builtin:spons"));
    EXPECT_FALSE(e.has_brush_tip("builtin:bestaatniet"));

    BrushParams wet = hard();
    wet.wet_mix = 0.5f;
    wet.dilution = 0.2f;
    const auto w = e.brush_preview(wet, 100, 40, c);
    ASSERT_TRUE(w);
    EXPECT_NEAR(at(w->pixels, 100, 50, 20)[3], 115, 1); // 0.45 opacity

    Rgb col{0, 0, 0};
    e.begin_stroke(b, 5.0f, 1.0f, col, false, 0.0f, 1.0f, true);
    e.stroke_points(samples({{3, 3}, {9, 9}}));
    const auto dabs = e.drawing.stroke->pending_dabs;
    // While a stroke is open no preview is made, and the stroke keeps its dabs and can go on.
    EXPECT_FALSE(e.brush_preview(b, 40, 40, c));
    ASSERT_TRUE(e.drawing.stroke);
    EXPECT_EQ(e.drawing.stroke->pending_dabs, dabs);
    e.abort_stroke();
    EXPECT_EQ(e.gpu.device.error_count(), errors);
}

TEST(BrushPreview, SecondaryColour) {
    const auto near3 = [](Rgb got, Rgb want) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-5f) << i;
    };
    near3(engine::preview_secondary({0, 0, 0}), {0.28f, 0.7f, 0.574f}); // hue 0.45, s 0.6, v 0.7
    // Grey has no hue of its own, so the test looks at the largest and smallest channel and not at
    // which is which: 0.7 for the value, and 0.7 x (1 - 0.6) = 0.28 for the saturation.
    const Rgb grey = engine::preview_secondary({0.5f, 0.5f, 0.5f});
    EXPECT_NEAR(std::max({grey[0], grey[1], grey[2]}), 0.7f, 1e-6f);
    EXPECT_NEAR(std::min({grey[0], grey[1], grey[2]}), 0.28f, 1e-6f);
}

// Several loaded colours lie side by side across the brush: the first on the left of the
// direction of travel, the last on the right.
TEST(WetPaint, LoadedColoursLieAcrossTheStroke) {
    Engine& e = smudge_engine(96, 48);
    BrushParams b = hard();
    b.wet_mix = 1.0f;
    b.dilution = 1.0f;
    b.pigment = true;
    const std::array<Rgb, 2> load{Rgb{1, 0.9f, 0}, Rgb{0, 0.1f, 1}};
    e.set_stroke_colors(load);
    // The grey must not show up: with colours loaded, those are what the stroke paints.
    Rgb c{0.5f, 0.5f, 0.5f};
    e.begin_stroke(b, 24.0f, 1.0f, c, false, 0.0f, 1.0f, true);
    e.stroke_points(samples({{10, 24}, {30, 24}, {50, 24}, {70, 24}}));
    e.end_stroke();
    const auto px = layer_px(e);
    // The stroke runs to the right along y = 24 with radius 12, and y grows downwards, so the left
    // of travel is the upper side. Rows 15 and 33 lie near the two edges, away from the blend in
    // the middle.
    const Rgba8 above = at(px, 96, 40, 15), below = at(px, 96, 40, 33);
    EXPECT_GT(above[3], 200);
    EXPECT_GT(below[3], 200);
    EXPECT_GT(above[0], above[2] + 60) << "yellow above";
    EXPECT_GT(below[2], below[0] + 60) << "blue below";
}

// The mirror image of a clone dab copies the mirror image of the source.
TEST(Clone, MirroredDabsCopyTheMirroredSource) {
    Engine& e = smudge_engine(64, 32);
    const auto px = gradient(64, 32);
    set_layer(e, 0, px);
    Guide g;
    g.kind = GuideKind::Vertical;
    g.center = {32, 16};
    e.drawing.doc->meta.guide = g;
    e.set_clone_source(10.5f, 10.5f);
    ASSERT_TRUE(e.begin_clone_stroke(hard(), 4.0f, 1.0f, 0.0f, 1.0f, true, false));
    e.stroke_points(samples({{20.5f, 10.5f}}));
    e.end_stroke();
    const auto got = layer_px(e);
    EXPECT_EQ(at(got, 64, 20, 10), at(px, 64, 10, 10));
    // The guide stands at x = 32, so the dab at 20.5 has its mirror at 43.5 and the source at 10.5
    // has its at 53.5. Using the plain offset of 10 for the mirrored dab would have read column
    // 33.
    EXPECT_EQ(at(got, 64, 43, 10), at(px, 64, 53, 10));
}

// Snapping a stroke that paints straight into the layer first puts back what it painted.
TEST(Reshape, SnappingAWetStrokeStartsItAgainFromTheUntouchedLayer) {
    Engine& e = smudge_engine(128, 48);
    const auto px = gradient(128, 48);
    set_layer(e, 0, px);
    BrushParams b = hard();
    b.wet_mix = 0.7f;
    Rgb c{1, 0, 0};
    e.begin_stroke(b, 8.0f, 1.0f, c, false, 0.0f, 1.0f, true);
    e.stroke_points(samples({{10, 20}, {40, 21}, {70, 20}, {100, 21}}));
    smudge_frame(e);
    ASSERT_NE(layer_px(e), px);
    // Stands for a brush that has used up part of its paint. The restart must fill it again to
    // wet_mix, 0.7, or the snapped line would begin with too little.
    e.drawing.stroke->smudge->charge = 0.2f;
    ASSERT_TRUE(e.snap_stroke_to_shape());
    EXPECT_EQ(layer_px(e), px);
    const SmudgeState& st = *e.drawing.stroke->smudge;
    // Nothing painted and not started: the next dab is treated as the first of a stroke and drags
    // along no paint from the abandoned attempt.
    EXPECT_TRUE(st.dirty.is_empty());
    EXPECT_FALSE(st.started);
    EXPECT_FLOAT_EQ(st.charge, 0.7f);
    // The dabs of the fitted line are already waiting, so the stroke can end without any further
    // pen movement.
    EXPECT_FALSE(e.drawing.stroke->pending_dabs.empty());
    e.end_stroke();
    EXPECT_NE(layer_px(e), px);
    EXPECT_FALSE(e.drawing.last_shape); // only plain strokes leave a shape to edit
    ASSERT_TRUE(e.undo());
    // Undo leads back to the layer from before the first attempt, so nothing of the freehand
    // version was kept as the starting point.
    EXPECT_EQ(layer_px(e), px);
}

TEST(Reshape, SmoothingLevelsAboveTenActAsTen) {
    Engine& e = smudge_engine(96, 64);
    const auto smoothed = [&](uint32_t level) {
        Rgb c{0, 0, 0};
        e.begin_stroke(hard(), 4.0f, 1.0f, c, false, 0.0f, 1.0f, true);
        e.stroke_points(
            samples({{10, 30}, {20, 10}, {25, 40}, {33, 5}, {38, 45}, {44, 8}, {50, 42}, {58, 12}}));
        EXPECT_TRUE(e.smooth_stroke(level));
        auto d = e.drawing.stroke->pending_dabs;
        e.abort_stroke();
        return d;
    };
    EXPECT_EQ(smoothed(25), smoothed(10));
    // Shows that the level matters for this zigzag; otherwise the line above would hold even if
    // levels were ignored.
    EXPECT_NE(smoothed(10), smoothed(1));
}

TEST(LayerPixels, ReplacingEndsTheStrokeEvenWhenRefusedAndClearingIsUndone) {
    Engine& e = smudge_engine(16, 16);
    Rgb c{1, 0, 0};
    e.begin_stroke(hard(), 6.0f, 1.0f, c, false, 0.0f, 1.0f, true);
    e.stroke_points(samples({{4, 8}, {12, 8}}));
    // Opens an edit without any content, to see that it is dropped along with the stroke.
    e.drawing.edit.emplace();
    // Ten bytes are far from the 16 x 16 x 4 = 1024 needed. The stroke is committed and the edit
    // closed before the size is checked, so both are gone although the call fails.
    EXPECT_FALSE(e.set_layer_rgba(1, std::vector<uint8_t>(10, 0)));
    EXPECT_FALSE(e.drawing.stroke);
    EXPECT_FALSE(e.drawing.edit);
    ASSERT_EQ(e.drawing.doc->undo.history.size(), 1u); // the stroke was committed
    const auto painted = layer_px(e);
    EXPECT_EQ(at(painted, 16, 8, 8), (Rgba8{255, 0, 0, 255}));

    e.clear_layer_all(1);
    EXPECT_EQ(layer_px(e), solid(16, 16, {0, 0, 0, 0}));
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(layer_px(e), painted);
    ASSERT_TRUE(e.redo());
    EXPECT_EQ(layer_px(e), solid(16, 16, {0, 0, 0, 0}));
}

// A live property change not yet closed is a change since the shape: editing the shape then
// would undo that change instead of the shape and throw it away.
TEST(Reshape, AnOpenPropertyChangeMakesTheLastShapeStale) {
    Engine& e = smudge_engine(120, 80, 2);
    Rgb c{1, 0, 0};
    e.begin_stroke(hard(), 4.0f, 1.0f, c, false, 0.0f, 1.0f, true);
    e.stroke_points(samples({{10, 40}, {40, 41}, {70, 40}, {110, 40}}));
    ASSERT_TRUE(e.snap_stroke_to_shape());
    e.end_stroke();
    ASSERT_EQ(e.last_shape_handles().size(), 3u);
    const size_t len = e.drawing.doc->undo.history.size();

    // The last argument leaves the change open, so it is not in the history yet. The shape's entry
    // is still the newest one there, and the history alone would not show that something has
    // changed.
    e.set_layer_props(1, std::nullopt, std::nullopt, 0.5f, std::nullopt, std::nullopt, false);
    EXPECT_TRUE(e.last_shape_handles().empty());
    EXPECT_FALSE(e.edit_last_shape(1, 60, 10));
    EXPECT_FLOAT_EQ(e.drawing.doc->meta.layers[0].opacity, 0.5f);
    e.commit_layer_props();
    // The refused edit left the open change intact, and closing it adds its own entry after the
    // line's.
    EXPECT_EQ(e.drawing.doc->undo.history.size(), len + 1);
    // The shape remembers a layer id, which has to be turned into an index before the pixels can
    // be read.
    const auto px = layer_px(e, *e.drawing.doc->meta.layer_index(e.drawing.last_shape->layer_id));
    EXPECT_EQ(at(px, 120, 60, 40)[3], 255); // the line stays, and no arc was drawn
    EXPECT_EQ(at(px, 120, 60, 10)[3], 0);
}
