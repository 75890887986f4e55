/*
 * Draws brush strokes on a real GPU device, reads the layer pixels back and compares them with
 * colours worked out by hand, along with the undo history, stroke counters, seeds and guide state.
 * A test usually calls stroke_engine for a fresh document, sends samples through begin_stroke,
 * stroke_points and end_stroke (or abort_stroke), then reads the result with stroke_layer_px and
 * px_at. The engines live as long as the process, so settings that stroke_engine does not reset,
 * such as the zoom and pan, carry over from one test to the next. Pixel values are premultiplied
 * RGBA bytes, so half-opaque red is {128, 0, 0, 128}.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine.h"
#include "gpu_fixture.h"
#include "io.h"
#include "select.h"

namespace {

using Px8 = std::array<uint8_t, 4>;

// The same device with 8-bit stroke masks, whatever format the device chose.
gpu::GpuContext rgba8_ctx() {
    gpu::GpuContext c = fixture::ctx();
    c.mask_format = gpu::TextureFormat::Rgba8Unorm;
    // The pipelines are built for a given mask format, so the ones copied from the fixture have to
    // be replaced once mask_format changes; the device itself stays shared.
    c.pipelines = gpu::build_pipelines(c.device, c.mask_format);
    return c;
}

Engine& engine_for(bool rgba8_mask) {
    Engine& chosen = fixture::engine();
    // The static is built on the first call, even when that call asks for the other engine. The
    // fixture's engine is fetched before it, so it exists by then.
    static Engine rgba8 = Engine::new_(rgba8_ctx());
    return rgba8_mask ? rgba8 : chosen;
}

// Gives back one of two long-lived engines with a new, empty document, not a new engine. A second
// call with the same rgba8_mask returns the same object and replaces its document, so pixels
// needed for a comparison must be read back before it.
Engine& stroke_engine(uint32_t w, uint32_t h, size_t layers = 1, bool rgba8_mask = false) {
    Engine& e = engine_for(rgba8_mask);
    // A test may have left a stroke or an edit open, and an open edit makes begin_stroke refuse.
    // Both are dropped before the new document goes in.
    e.drawing.stroke.reset();
    e.drawing.edit.reset();
    e.tools.speed_pressure = false;
    e.drawing.stroke_dirty = IRect::EMPTY;
    DocMeta m;
    m.width = w;
    m.height = h;
    for (size_t i = 0; i < layers; ++i) {
        LayerMeta l;
        // Ids count from 1 while the layers vector counts from 0: active_layer = 1 below is the id
        // of layers[0], the layer that the helpers read by default. next_layer_id follows the last
        // id used, so two layers give 3.
        l.id = static_cast<uint32_t>(i + 1);
        m.layers.push_back(l);
    }
    m.active_layer = 1;
    m.next_layer_id = static_cast<uint32_t>(layers + 1);
    e.drawing.doc = e.install_document(std::move(m), std::nullopt);
    return e;
}

// A hard round brush with even dabs: every spot it passes is fully covered.
BrushParams hard_tip() {
    BrushParams b = *brush::preset_by_key("round_hard");
    // The preset is copied and its variable parts are pinned, so that a test can work out the
    // expected pixels from size, opacity and colour. A test that needs one effect switches just
    // that one on again.
    b.hardness = 1.0f;
    b.flow = 1.0f;
    b.flow_min = 1.0f;
    b.size_min = 1.0f;
    b.spacing = 0.1f;
    b.taper_start = 0.0f;
    b.taper_end = 0.0f;
    b.streamline = 0.0f;
    b.jitter_size = b.jitter_angle = b.jitter_flow = b.scatter = 0.0f;
    return b;
}

struct Line {
    std::vector<std::array<float, 2>> points;
};

std::vector<float> line_samples(const Line& l) {
    std::vector<float> s;
    float t = 0.0f;
    for (auto [x, y] : l.points) {
        // Six floats per sample, the layout stroke_points takes: x, y, pressure, two pen angles
        // left at 0, and the time. Pressure is full, and times rise by 16 from one sample to the
        // next. An empty line gives an empty vector.
        s.insert(s.end(), {x, y, 1.0f, 0.0f, 0.0f, t});
        t += 16.0f;
    }
    return s;
}

// Runs a whole stroke from begin to end. The colour is taken by value because begin_stroke can
// write a jittered colour back into its argument; a test that wants to see that change calls
// begin_stroke itself.
void stroke(Engine& e, const BrushParams& b, const Line& l, float size, float opacity, Rgb colour,
            bool erase = false) {
    e.begin_stroke(b, size, opacity, colour, erase, 0.0f, 1.0f, true);
    e.stroke_points(line_samples(l));
    e.end_stroke();
}

std::vector<uint8_t> stroke_layer_px(Engine& e, size_t i = 0) {
    const auto& t = e.drawing.doc->layers[i].texture.texture;
    return io::read_back(e.gpu, t, {0, 0, static_cast<int32_t>(t.width()), static_cast<int32_t>(t.height())})
        .value();
}

Px8 px_at(const std::vector<uint8_t>& px, uint32_t w, uint32_t x, uint32_t y) {
    // Rows are tightly packed at four bytes per pixel: in a 64 px wide image, pixel (32, 32)
    // starts at byte (32 * 64 + 32) * 4 = 8320. x must be below w, and y below the height of the
    // image that was read.
    const size_t i = (size_t{y} * w + x) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

// Writes one premultiplied colour into every pixel of a layer. It goes straight to the texture and
// adds no undo step, so tests can still count history entries from zero after it.
void fill(Engine& e, size_t layer, Px8 v) {
    const uint32_t w = e.drawing.doc->meta.width, h = e.drawing.doc->meta.height;
    std::vector<uint8_t> px(size_t{w} * h * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        std::copy(v.begin(), v.end(), px.begin() + static_cast<std::ptrdiff_t>(i));
    fixture::upload(e, e.drawing.doc->layers[layer].texture.texture, px);
}

// Allows one step of difference per channel for rounding on the GPU. Pixels that a stroke must not
// touch are compared with EXPECT_EQ instead, since those have to stay identical.
void near(Px8 got, Px8 want) {
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], want[c], 1) << "channel " << c;
}

// The way back runs half a pixel lower at its end, so the stroke covers its own path a second time
// with dabs that do not fall on quite the same spots.
const Line ACROSS_AND_BACK{{{10, 32}, {54, 32}, {10, 32.5f}}};
const Line ACROSS{{{10, 32}, {54, 32}}};

// Runs a test once per mask format: false takes the format the device chose, true takes 8-bit
// masks. The expected values are the same for both.
class BothMasks : public testing::TestWithParam<bool> {};

} // namespace

TEST_P(BothMasks, HalfOpacityStrokeCrossingItselfAndASecondStrokeOverIt) {
    Engine& e = stroke_engine(64, 64, 1, GetParam());
    ASSERT_TRUE(e.gpu.pipelines.dab.usable() && e.gpu.pipelines.commit_paint.usable());
    stroke(e, hard_tip(), ACROSS_AND_BACK, 12, 0.5f, {1, 0, 0});
    auto px = stroke_layer_px(e);
    // Opacity applies to the stroke as a whole, so passing the same spot twice does not build up:
    // 0.5 * 255 rounds to 128, where two separate layers of paint would give 191.
    near(px_at(px, 64, 32, 32), {128, 0, 0, 128});
    EXPECT_EQ(px_at(px, 64, 32, 50), (Px8{0, 0, 0, 0}));
    EXPECT_EQ(e.drawing.doc->undo.history.size(), 1u);
    stroke(e, hard_tip(), ACROSS, 12, 0.5f, {1, 0, 0});
    px = stroke_layer_px(e);
    // A second stroke does add to the first: 0.5 + 0.5 * (1 - 0.5) = 0.75, and 0.75 * 255 is about
    // 191.
    near(px_at(px, 64, 32, 32), {191, 0, 0, 191});
    EXPECT_EQ(e.drawing.doc->undo.history.size(), 2u);
    EXPECT_EQ(e.drawing.doc->meta.strokes, 2u);
    EXPECT_EQ(e.drawing.doc->meta.layers[0].rev, 2u);
    // Tiles are marked by column and row, and the stroke's pixels lie in the first one. The
    // revision and the stroke counter above rise by one per stroke.
    EXPECT_TRUE(e.drawing.doc->layers[0].dirty_tiles.contains({0, 0}));
}

TEST_P(BothMasks, CommitModes) {
    struct Case {
        const char* name;
        Px8 under;
        Rgb colour;
        bool erase, dye, lock;
        Px8 want;
    };
    // Ink (dye) multiplies with what lies under it and acts as plain paint where nothing does.
    // Over half red, yellow ink gives red on the covered half and yellow on the empty half: red
    // 255, green 255 - 128 = 127, alpha 255. With the alpha locked, the alpha of the layer stays
    // as it was, so an empty pixel stays empty.
    const Case cases[] = {
        {"paint over nothing", {0, 0, 0, 0}, {0, 1, 0}, false, false, false, {0, 255, 0, 255}},
        {"erase", {10, 200, 30, 255}, {0, 0, 0}, true, false, false, {0, 0, 0, 0}},
        {"lock over nothing", {0, 0, 0, 0}, {1, 0, 0}, false, false, true, {0, 0, 0, 0}},
        {"lock over opaque", {0, 0, 255, 255}, {1, 0, 0}, false, false, true, {255, 0, 0, 255}},
        {"ink over blue", {0, 0, 255, 255}, {1, 1, 0}, false, true, false, {0, 0, 0, 255}},
        {"ink over nothing", {0, 0, 0, 0}, {1, 1, 0}, false, true, false, {255, 255, 0, 255}},
        {"ink locked over nothing", {0, 0, 0, 0}, {1, 1, 0}, false, true, true, {0, 0, 0, 0}},
        {"ink over half red", {128, 0, 0, 128}, {1, 1, 0}, false, true, false, {255, 127, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine& e = stroke_engine(48, 48, 1, GetParam());
        fill(e, 0, c.under);
        e.drawing.doc->meta.layers[0].alpha_lock = c.lock;
        BrushParams b = hard_tip();
        b.dye = c.dye;
        stroke(e, b, {{{8, 24}, {40, 24}}}, 14, 1.0f, c.colour, c.erase);
        const auto px = stroke_layer_px(e);
        near(px_at(px, 48, 24, 24), c.want);
        // The stroke is 14 px wide around y = 24 and ends near y = 31, so row 44 must still hold
        // the exact fill.
        EXPECT_EQ(px_at(px, 48, 24, 44), c.under);
    }
}

INSTANTIATE_TEST_SUITE_P(Masks, BothMasks, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Rgba8" : "Chosen"; });

TEST(Stroke, SelectionKeepsOutsidePixelsExactly) {
    Engine& e = stroke_engine(48, 48);
    fill(e, 0, {20, 40, 60, 200});
    std::vector<uint8_t> mask(48 * 48, 0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 24; ++x)
            mask[size_t(y) * 48 + x] = 255;
    // The selection exists twice, as bytes on the CPU and as a texture on the GPU, with one byte
    // per pixel. A test that sets it by hand has to fill both with the same mask.
    e.drawing.doc->selection_bytes = mask;
    io::upload_rect(e.gpu, e.drawing.doc->selection.texture, {0, 0, 48, 48}, mask);
    stroke(e, hard_tip(), {{{4, 24}, {44, 24}}}, 12, 1.0f, {1, 1, 1});
    const auto px = stroke_layer_px(e);
    near(px_at(px, 48, 10, 24), {255, 255, 255, 255});
    // The comparison is exact: blending with a weight of zero must not shift a pixel even by one
    // through rounding. The fill has an alpha of 200, so a needless conversion would have room to
    // show.
    for (uint32_t x = 24; x < 48; ++x)
        ASSERT_EQ(px_at(px, 48, x, 24), (Px8{20, 40, 60, 200})) << x;
}

TEST(Stroke, UndoAndRedoOfAStrokeRoundTripByteForByte) {
    Engine& e = stroke_engine(64, 48, 2);
    fill(e, 0, {0, 0, 90, 90});
    const auto before = stroke_layer_px(e);
    stroke(e, hard_tip(), {{{5, 5}, {60, 40}, {20, 44}}}, 9, 0.8f, {0.2f, 0.7f, 0.1f});
    const auto after = stroke_layer_px(e);
    ASSERT_NE(before, after);
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(stroke_layer_px(e), before);
    ASSERT_TRUE(e.redo());
    EXPECT_EQ(stroke_layer_px(e), after);

    // Undo with a stroke open commits it as its own step and takes that step back.
    Rgb c{1, 0, 0};
    e.begin_stroke(hard_tip(), 8, 1.0f, c, false, 0.0f, 1.0f, true);
    e.stroke_points(line_samples({{{30, 10}, {30, 40}}}));
    ASSERT_TRUE(e.undo());
    EXPECT_FALSE(e.drawing.stroke.has_value());
    EXPECT_EQ(stroke_layer_px(e), after);
    // The entry left over is the first stroke. The open stroke was pushed as a second one and
    // taken back by the same undo call.
    EXPECT_EQ(e.drawing.doc->undo.history.size(), 1u);
}

TEST(Stroke, EmptyAbortedAndRefusedStrokes) {
    Engine& e = stroke_engine(32, 32, 2);
    Rgb c{0, 0, 0};
    e.begin_stroke(hard_tip(), 8, 1.0f, c, false, 0.0f, 1.0f, true);
    ASSERT_TRUE(e.drawing.stroke.has_value());
    e.end_stroke();
    EXPECT_TRUE(e.drawing.doc->undo.history.empty());
    // A stroke without samples changes no pixels and so records no undo step, yet it still counts
    // as a stroke.
    EXPECT_EQ(e.drawing.doc->meta.strokes, 1u);

    e.begin_stroke(hard_tip(), 8, 1.0f, c, false, 0.0f, 1.0f, true);
    e.stroke_points(line_samples(ACROSS));
    e.abort_stroke();
    EXPECT_EQ(stroke_layer_px(e), std::vector<uint8_t>(32 * 32 * 4, 0));
    EXPECT_TRUE(e.drawing.doc->undo.history.empty());
    stroke(e, hard_tip(), {{{2, 2}, {3, 3}}}, 2, 1.0f, c); // the mask was cleared by the abort
    EXPECT_EQ(px_at(stroke_layer_px(e), 32, 16, 16)[3], 0);

    // Three reasons to refuse a stroke follow: a locked layer, an open edit and no document. Each
    // is set up after the one before it is lifted, so a refusal has one cause. A refused
    // begin_stroke leaves no open stroke behind.
    e.drawing.doc->meta.layers[0].locked = true;
    e.begin_stroke(hard_tip(), 8, 1.0f, c, false, 0.0f, 1.0f, true);
    EXPECT_FALSE(e.drawing.stroke.has_value());
    e.drawing.doc->meta.layers[0].locked = false;
    e.drawing.edit.emplace();
    e.begin_stroke(hard_tip(), 8, 1.0f, c, false, 0.0f, 1.0f, true);
    EXPECT_FALSE(e.drawing.stroke.has_value());
    e.drawing.edit.reset();
    e.drawing.doc.reset();
    e.begin_stroke(hard_tip(), 8, 1.0f, c, false, 0.0f, 1.0f, true);
    EXPECT_FALSE(e.drawing.stroke.has_value());
}

TEST(Stroke, SeedsAndColourMemory) {
    Engine& e = stroke_engine(16, 16);
    e.tools.stroke_seed = 1;
    e.tools.last_stroke_color_valid = false;
    Rgb a{1, 0, 0}, b{0, 0, 1}, w{1, 1, 1};
    stroke(e, hard_tip(), {}, 4, 1, a);
    // Unsigned arithmetic wraps at 32 bits, so the two steps of the seed can be written as one
    // expression. The seed moves on even though the stroke has no samples.
    EXPECT_EQ(e.tools.stroke_seed, (1u * 1664525u + 1013904223u) * 747796405u + 2891336453u);
    stroke(e, hard_tip(), {}, 4, 1, b);
    stroke(e, hard_tip(), {}, 4, 1, b);
    // Drawing twice in the same colour does not push the older colour out: after red, blue, blue,
    // the last colour is blue and the previous one still red.
    EXPECT_EQ(e.tools.previous_stroke_color, a);
    const uint32_t seed = e.tools.stroke_seed;
    BrushParams smudgy = hard_tip();
    smudgy.smudge = 1.0f;
    smudgy.jitter_hue = 1.0f;
    stroke(e, smudgy, {}, 4, 1, w, true); // erasing: no jitter, no colour memory, seed stepped twice
    EXPECT_EQ(w, (Rgb{1, 1, 1}));
    EXPECT_EQ(e.tools.last_stroke_color, b);
    EXPECT_EQ(e.tools.stroke_seed, (seed * 1664525u + 1013904223u) * 747796405u + 2891336453u);

    // Colour jitter: grey has no hue, so only value moves, by the seed's draw.
    BrushParams jit = hard_tip();
    jit.jitter_val = 0.5f;
    Rgb grey{0.5f, 0.5f, 0.5f};
    e.begin_stroke(jit, 4, 1, grey, false, 0, 1, true);
    // begin_stroke writes the jittered colour back through its argument, so the caller's grey is
    // now the colour the stroke paints with.
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);
    EXPECT_NE(grey[0], 0.5f);
    EXPECT_EQ(e.drawing.stroke->colour, grey);
    e.abort_stroke();
}

TEST(Stroke, SamplesAreSixFloatsInScreenSpace) {
    Engine& e = stroke_engine(64, 64);
    e.display.zoom = 2.0f;
    e.display.pan = {10, 20};
    // Thirteen floats hold two full samples and one left over, which is ignored. The view is
    // undone by taking off the pan and dividing by the zoom: x = (30 - 10) / 2 = 10 and y = (40 -
    // 20) / 2 = 10.
    const float s[13] = {30, 40, 0.5f, 0.2f, 1.0f, 5, 50, 60, 1, 0, 0, 6, 99};
    const auto pts = e.to_stroke_points(s);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_FLOAT_EQ(pts[0].x, 10);
    EXPECT_FLOAT_EQ(pts[0].y, 10);
    EXPECT_FLOAT_EQ(pts[0].pressure, 0.5f);
    EXPECT_FLOAT_EQ(pts[0].azimuth, 1.0f - std::numbers::pi_v<float> / 2);
    EXPECT_EQ(pts[1].time, 6.0);
    // stroke_engine does not reset the view, so it is put back here; otherwise the samples of
    // later tests would land elsewhere on the canvas.
    e.display.zoom = 1.0f;
    e.display.pan = {};
}

TEST(Stroke, EllipsePullsOntoTheEllipseItDraws) {
    // The major axis dragged out to 200 with the minor one left at its default: the minor
    // handle, the drawn ring and the snap all sit 18 px off the centre (0.6 × 3 × spacing).
    Engine& e = stroke_engine(1000, 1000);
    e.display.zoom = 1.0f;
    e.display.pan = {};
    e.display.rotation = 0.0f;
    e.display.mirrored = false;
    Guide g;
    g.kind = GuideKind::Ellipse;
    g.center = {500, 500};
    g.spacing = 10;
    e.drawing.doc->meta.guide = g;
    // Handle 1 sits at the end of the major axis: dragged to x = 700 with the centre at 500, it
    // sets rx to 200. Handle 2, checked below, belongs to the minor axis.
    e.drag_guide_handle(1, 700, 500);
    ASSERT_FLOAT_EQ(e.drawing.doc->meta.guide->rx, 200);
    const auto handles = engine::guide_handles(*e.drawing.doc->meta.guide);
    ASSERT_EQ(handles.size(), 3u);
    EXPECT_NEAR(handles[2].x, 500, 1e-3);
    EXPECT_NEAR(handles[2].y, 518, 1e-3);
    const Vec2 q = brush::nearest_point(*e.drawing.doc->meta.guide, 500, 530);
    EXPECT_NEAR(q.y, 518, 1e-3);
    Rgb c{0, 0, 0};
    // The snap is decided by where the stroke starts: y = 518 lies on the ring, while y = 620 is
    // 120 px from the centre and so 102 px outside it. The stroke must still be open when
    // ruler_snap is read.
    for (auto [y, snap] : {std::pair{518.0f, RulerSnap::On}, {620.0f, RulerSnap::Off}}) {
        e.begin_stroke(hard_tip(), 4, 1, c, false, 0, 1, true);
        e.stroke_points(line_samples({{{500, y}, {510, y}}}));
        EXPECT_EQ(e.drawing.stroke->ruler_snap, snap) << y;
        e.abort_stroke();
    }
    e.drawing.doc->meta.guide.reset();
}

TEST(Stroke, RulerPullsSamplesOnlyWhenStartedNearIt) {
    Engine& e = stroke_engine(64, 64);
    Guide g;
    g.kind = GuideKind::Ruler;
    g.center = {0, 32};
    e.drawing.doc->meta.guide = g;
    Rgb c{0, 0, 0};
    e.begin_stroke(hard_tip(), 4, 1, c, false, 0, 1, true);
    e.stroke_points(line_samples({{{10, 40}, {50, 20}}})); // 8 px from the line: pulled
    EXPECT_EQ(e.drawing.stroke->ruler_snap, RulerSnap::On);
    e.end_stroke();
    auto px = stroke_layer_px(e);
    EXPECT_GT(px_at(px, 64, 30, 32)[3], 200);
    // Left alone, the samples would cross x = 30 near y = 30 and paint row 28 with the 4 px tip.
    // Once pulled, both samples lie on y = 32, and neither that row nor the end point at (50, 20)
    // gets paint.
    EXPECT_EQ(px_at(px, 64, 30, 28)[3] + px_at(px, 64, 50, 20)[3], 0);

    // A layer can opt out of the guide: the document still has its ruler, but the new stroke takes
    // no assist guide from it.
    e.drawing.doc->meta.layers[0].guide_off = true;
    e.begin_stroke(hard_tip(), 4, 1, c, false, 0, 1, true);
    EXPECT_FALSE(e.drawing.stroke->assist_guide.has_value());
    e.abort_stroke();
}

TEST(Dabs, TinyDabsAndBufferGrowth) {
    Engine& e = stroke_engine(16, 16);
    Rgb c{1, 1, 1};
    e.begin_stroke(hard_tip(), 4, 1, c, false, 0, 1, true);
    std::vector<Dab> dabs(6000, Dab{8.5f, 8.5f, 0.1f, 1.0f, 0, 1, 0, 0, 1, 1, 1, 1});
    dabs[0].radius = 0.1f;
    gpu::CommandEncoder enc = e.gpu.device.create_command_encoder();
    // The call returns the bytes written: a dab is twelve floats, or 48 bytes, so 6000 dabs take
    // 288000. That is more than the 262144 bytes the buffer starts with, so it has to grow. Both
    // calls record into one encoder before the submit, so it grows while the first draw is still
    // waiting.
    EXPECT_EQ(e.render_dab_colors(enc, std::span(dabs).first(1), 0, 0, false), 48u);
    EXPECT_EQ(e.res.dab_buffer.size(), 262144u);
    EXPECT_EQ(e.render_dab_colors(enc, dabs, 0, 0, false), 288000u);
    EXPECT_EQ(e.res.dab_buffer.size(), 1048576u);
    e.gpu.queue.submit(enc.finish());
    e.abort_stroke();
    stroke(e, hard_tip(), {{{8.5f, 8.5f}}}, 0.2f, 1, c); // radius 0.1 is drawn as 0.35
    const auto px = stroke_layer_px(e);
    EXPECT_GT(px_at(px, 16, 8, 8)[3], 0);
    EXPECT_EQ(px_at(px, 16, 10, 8)[3], 0);
}

TEST(Dabs, WetEdgeDarkensTheRim) {
    Engine& e = stroke_engine(64, 64);
    BrushParams b = hard_tip();
    b.wet_edge = 1.0f;
    stroke(e, b, {{{32, 32}, {32.01f, 32}}}, 40, 1.0f, {0, 0, 0});
    const auto px = stroke_layer_px(e);
    near(px_at(px, 64, 32, 32), {0, 0, 0, 128}); // inside: half
    // The tip has a radius of 20 around y = 32, so the centre of row 13, at 13.5, is 18.5 px away,
    // just inside the rim.
    EXPECT_GT(px_at(px, 64, 32, 13)[3], 140);    // rim: darker
    BrushParams dry = hard_tip();
    Engine& f = stroke_engine(64, 64);
    stroke(f, dry, {{{32, 32}, {32.01f, 32}}}, 40, 1.0f, {0, 0, 0});
    near(px_at(stroke_layer_px(f), 64, 32, 32), {0, 0, 0, 255});
}

TEST(Stroke, SymmetryGuideMirrorsTheDabsInOneStep) {
    Engine& e = stroke_engine(64, 48);
    Guide g;
    g.kind = GuideKind::Vertical;
    g.center = {32, 24};
    e.drawing.doc->meta.guide = g;
    stroke(e, hard_tip(), {{{6, 24}, {16, 24}}}, 6, 1.0f, {0, 0, 0});
    const auto px = stroke_layer_px(e);
    EXPECT_EQ(px_at(px, 64, 10, 24)[3], 255);
    // Pixel 10 has its centre at 10.5, and mirrored at x = 32 that is 64 - 10.5 = 53.5, the centre
    // of pixel 53. Column 32 lies between the two halves and stays empty.
    EXPECT_EQ(px_at(px, 64, 53, 24)[3], 255);
    EXPECT_EQ(px_at(px, 64, 32, 24)[3], 0);
    ASSERT_EQ(e.drawing.doc->undo.history.size(), 1u);
    // One undo step has to hold both halves: the drawn one starts at 6 - 3 = 3 and the mirrored
    // one ends at 58 + 3 = 61. std::get throws if the entry is of another kind, so the kind is
    // checked too.
    const auto& r = std::get<engine::UndoEntry::PixelRect>(e.drawing.doc->undo.history.back().kind).rect;
    EXPECT_LE(r.x0, 3);
    EXPECT_GE(r.x1, 61);
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(stroke_layer_px(e), std::vector<uint8_t>(64 * 48 * 4, 0));
}

TEST(Stroke, PerDabColourIsCommittedFromTheColourTexture) {
    Engine& e = stroke_engine(64, 32);
    // With no valid last colour, beginning the stroke leaves previous_stroke_color alone, and the
    // blue set here serves as the secondary colour. If the last colour were valid, the result
    // would depend on earlier tests.
    e.tools.last_stroke_color_valid = false;
    e.tools.previous_stroke_color = {0, 0, 1};
    BrushParams b = hard_tip();
    b.stamp_secondary = 1.0f; // each dab somewhere between red and the secondary blue
    stroke(e, b, {{{6, 16}, {58, 16}}}, 8, 1.0f, {1, 0, 0});
    ASSERT_TRUE(e.res.stroke_color_texture.has_value());
    const auto px = stroke_layer_px(e);
    int blueish = 0;
    for (uint32_t x = 8; x < 56; ++x) {
        const Px8 p = px_at(px, 64, x, 16);
        EXPECT_EQ(p[3], 255);
        // A mix of pure red and pure blue keeps red + blue at 255 when opaque. The two channels
        // are rounded separately, hence the tolerance of 2.
        EXPECT_NEAR(p[0] + p[2], 255, 2);
        EXPECT_EQ(p[1], 0);
        blueish += p[2] > 40;
    }
    EXPECT_GT(blueish, 5);
}

TEST(Dabs, SecondTipCutsTheCoverageAndItsMissingMaskIsNoFailure) {
    // Where both tips cover fully, multiply gives 1 * 1 and minimum gives min(1, 1), so the paint
    // stays at 255; subtract gives 1 - 1 = 0 and takes it all away.
    for (auto [mode, want] : {std::pair{0u, 255}, {1u, 255}, {2u, 0}}) {
        Engine& e = stroke_engine(64, 32);
        BrushParams b = hard_tip();
        b.dual = DualBrush{};
        b.dual->mode = mode; // multiply, minimum, subtract; the second tip covers the middle fully
        b.dual->hardness = 1.0f;
        b.dual->spacing = 0.1f;
        stroke(e, b, {{{6, 16}, {58, 16}}}, 8, 1.0f, {0, 0, 0});
        EXPECT_NEAR(px_at(stroke_layer_px(e), 64, 32, 16)[3], want, 2) << mode;
    }

    Engine& f = stroke_engine(64, 32);
    f.res.stroke_second_texture.reset();
    Rgb c{0, 0, 0};
    f.begin_stroke(hard_tip(), 8, 1, c, false, 0, 1, true);
    // The second tip is added to the open stroke after begin_stroke has seen a brush without one,
    // and its texture is dropped again. The dabs must then be drawn with the main tip alone, at
    // full coverage.
    f.drawing.stroke->params.dual = DualBrush{};
    f.res.stroke_second_texture.reset();
    f.stroke_points(line_samples({{{6, 16}, {58, 16}}}));
    f.end_stroke();
    EXPECT_EQ(px_at(stroke_layer_px(f), 64, 32, 16)[3], 255);
}

TEST_P(BothMasks, LiveViewEqualsTheCommittedLayerWithWetEdgeAndSelection) {
    for (bool wet : {false, true}) {
        SCOPED_TRACE(wet ? "wet edge" : "dry");
        Engine& e = stroke_engine(48, 32, 1, GetParam());
        e.drawing.doc->meta.background = {1, 1, 1};
        e.set_viewport(48, 32);
        fill(e, 0, {0, 60, 0, 120});
        std::vector<uint8_t> mask(48 * 32, 255);
        // The first eight rows are selected at 90 of 255, about a third, so the comparison also
        // covers pixels where the selection lets part of the paint through.
        for (size_t i = 0; i < 48 * 8; ++i)
            mask[i] = 90;
        e.drawing.doc->selection_bytes = mask;
        io::upload_rect(e.gpu, e.drawing.doc->selection.texture, {0, 0, 48, 32}, mask);
        BrushParams b = hard_tip();
        b.hardness = 0.5f;
        b.wet_edge = wet ? 1.0f : 0.0f;
        Rgb c{0.9f, 0.2f, 0.4f};
        e.begin_stroke(b, 14, 0.8f, c, false, 0, 1, true);
        e.stroke_points(line_samples({{{6, 6}, {40, 26}, {40, 8}}}));
        const gpu::TextureRecord target = gpu::render_texture(
            e.gpu.device, "ziel", 48, 32, gpu::TextureFormat::Rgba8Unorm, gpu::TextureUsage::COPY_SRC);
        e.render(target.view, gpu::TextureFormat::Rgba8Unorm, 48, 32);
        // Both pictures come from the flat texture, the layers put together over the background.
        // The live one has to be read while the stroke is open, because ensure_composite writes
        // the committed picture into the same texture.
        const auto live = io::read_back(e.gpu, e.drawing.doc->flat.texture, {0, 0, 48, 32}).value();
        e.end_stroke();
        e.ensure_composite();
        const auto committed = io::read_back(e.gpu, e.drawing.doc->flat.texture, {0, 0, 48, 32}).value();
        ASSERT_NE(live, stroke_layer_px(e));
        int worst = 0;
        for (size_t i = 0; i < live.size(); ++i)
            worst = std::max(worst, std::abs(int(live[i]) - int(committed[i])));
        EXPECT_LE(worst, 1);
    }
}

TEST(Stroke, LayerGoneUnderTheStrokeCommitsNothingAndLeavesAClearMask) {
    Engine& e = stroke_engine(32, 32, 2);
    Rgb c{0, 0, 0};
    e.begin_stroke(hard_tip(), 8, 1, c, false, 0, 1, true);
    e.stroke_points(line_samples({{{4, 16}, {28, 16}}}));
    gpu::CommandEncoder enc = e.gpu.device.create_command_encoder();
    e.render_stroke_masks(enc); // a frame draws the dabs into the mask
    e.gpu.queue.submit(enc.finish());
    // The document has layers 1 and 2, so id 99 finds none when the stroke ends. That happens
    // after its dabs are already in the mask, which then has to be cleared without a commit.
    e.drawing.stroke->layer_id = 99;
    e.end_stroke();
    EXPECT_TRUE(e.drawing.doc->undo.history.empty());
    EXPECT_EQ(e.drawing.doc->meta.strokes, 1u);
    stroke(e, hard_tip(), {{{2, 2}, {30, 2}, {30, 30}}}, 2, 1, c); // its bounds hold the old dabs' place
    EXPECT_EQ(px_at(stroke_layer_px(e), 32, 16, 16)[3], 0);
}

TEST(Stroke, GridGuidePullsOntoTheChosenDirectionOnlyWithAssist) {
    for (bool assist : {true, false}) {
        SCOPED_TRACE(assist ? "assist" : "no assist");
        Engine& e = stroke_engine(64, 40);
        Guide g;
        g.kind = GuideKind::Grid;
        g.spacing = 16;
        g.assist = assist;
        e.drawing.doc->meta.guide = g;
        stroke(e, hard_tip(), {{{6, 10}, {20, 11}, {40, 12}, {58, 18}}}, 4, 1.0f, {0, 0, 0});
        const auto px = stroke_layer_px(e);
        // The samples start at y = 10 and drift down to 18. With assist they are held on the row
        // they started on, so column 56 is painted at y = 10; without it the path passes that
        // column near y = 17.
        EXPECT_EQ(px_at(px, 64, 56, 10)[3] > 200, assist);
        EXPECT_EQ(px_at(px, 64, 56, 17)[3] > 200, !assist);
    }
}

namespace {

// Draws the waiting dabs into the stroke masks and submits them, the part of a screen frame that
// matters to a stroke, without putting a picture together.
void stroke_frame(Engine& e) {
    gpu::CommandEncoder enc = e.gpu.device.create_command_encoder();
    e.render_stroke_masks(enc);
    e.gpu.queue.submit(enc.finish());
}

BrushParams small_second_tip() {
    BrushParams b = hard_tip();
    b.dual = DualBrush{};
    b.dual->hardness = 1.0f;
    b.dual->spacing = 0.1f;
    b.dual->size_ratio = 0.3f; // the second tip covers only the middle of the main dabs
    return b;
}

BrushParams near_own_colour() {
    BrushParams b = hard_tip();
    b.hardness = 0.5f;
    b.stamp_hue = 0.001f; // per-dab colour, each dab almost the stroke's own colour
    return b;
}

} // namespace

// A stroke drawn and undone first leaves its companions behind; the next stroke, crossing it,
// is ended with or without frames drawn while it was stroke_engine (a quick tap, or smoothing at pen-up
// right before the end): what reaches the layer must be the same. (A frame between the samples
// of a second-tip stroke would change it: its main dabs only meet the second-tip dabs drawn
// before them.)
TEST(Stroke, TheCommitDoesNotDependOnFramesDrawnDuringTheStroke) {
    const Line zigzag{
        {{8, 40}, {14, 10}, {20, 40}, {26, 10}, {32, 40}, {38, 10}, {44, 40}, {50, 10}, {56, 40}}};
    struct Case {
        const char* what;
        BrushParams brush;
        Rgb first, second;
        bool smooth;
        bool frame_between_samples;
    };
    for (const Case& k : {Case{"second tip", small_second_tip(), {0, 0, 0}, {0, 0, 0}, false, false},
                          Case{"per-dab colour", near_own_colour(), {0, 0, 1}, {1, 0, 0}, false, true},
                          Case{"smoothed at pen-up", hard_tip(), {0, 0, 0}, {0, 0, 0}, true, true}}) {
        SCOPED_TRACE(k.what);
        std::vector<uint8_t> got[2];
        // The first pass draws no frames and the second one does. Seed and colour memory are set
        // to the same values in both, so random draws cannot cause a difference between them.
        for (int frames = 0; frames < 2; ++frames) {
            Engine& e = stroke_engine(64, 48);
            e.tools.stroke_seed = 7;
            e.tools.last_stroke_color_valid = false;
            e.tools.previous_stroke_color = {1, 1, 1};
            if (!k.smooth) {
                stroke(e, k.brush, {{{4, 24}, {60, 24}}}, 8, 1.0f, k.first);
                ASSERT_TRUE(e.undo());
            }
            Rgb c = k.second;
            e.begin_stroke(k.brush, 8, 1.0f, c, false, 0.0f, 1.0f, true);
            if (frames) stroke_frame(e);
            const Line path = k.smooth ? zigzag : Line{{{32, 4}, {32, 24}, {32, 44}}};
            const std::vector<float> s = line_samples(path);
            // Cuts at a whole sample by rounding down to a multiple of six: three samples are 18
            // floats, half is 9, and the cut falls at 6, so one sample goes first and two follow.
            // The zigzag's 54 floats are cut at 24, after four samples.
            const size_t half = s.size() / 2 / 6 * 6;
            e.stroke_points(std::span(s).first(half));
            if (frames && k.frame_between_samples) stroke_frame(e);
            e.stroke_points(std::span(s).subspan(half));
            if (frames && k.frame_between_samples) stroke_frame(e);
            if (k.smooth) {
                // With frames on, the mask already holds the dabs of the rough zigzag at this
                // point. Smoothing changes the path, so those dabs must not reach the layer.
                ASSERT_TRUE(e.smooth_stroke(10));
            }
            e.end_stroke();
            got[frames] = stroke_layer_px(e);
        }
        int worst = 0;
        for (size_t i = 0; i < got[0].size(); ++i)
            worst = std::max(worst, std::abs(int(got[0][i]) - int(got[1][i])));
        EXPECT_LE(worst, 1);
    }
}

// A shape that lands wholly off the canvas records no undo step, so it cannot be the last
// shape: editing it would take back the stroke before it for good.
TEST(Stroke, AShapeOffTheCanvasIsNotTheLastShape) {
    Engine& e = stroke_engine(120, 80);
    stroke(e, hard_tip(), {{{10, 60}, {110, 60}}}, 4, 1.0f, {0, 0, 1});
    const auto drawn = stroke_layer_px(e);
    Rgb c{1, 0, 0};
    e.begin_stroke(hard_tip(), 4.0f, 1.0f, c, false, 0.0f, 1.0f, true);
    e.stroke_points(line_samples({{{10, -40}, {40, -39}, {70, -40}, {110, -40}}}));
    // The snap itself succeeds, since the shape is found from the samples. That nothing touched
    // the canvas shows when the stroke ends.
    ASSERT_TRUE(e.snap_stroke_to_shape());
    e.end_stroke();
    EXPECT_EQ(e.drawing.doc->undo.history.size(), 1u);
    EXPECT_TRUE(e.last_shape_handles().empty());
    EXPECT_FALSE(e.edit_last_shape(0, 10, 10));
    EXPECT_EQ(stroke_layer_px(e), drawn);
    EXPECT_EQ(e.drawing.doc->undo.history.size(), 1u);
}

// With the history full, every push drops the oldest entry and its length stays the same:
// a later step must still make the last shape stale.
TEST(Stroke, TheLastShapeGoesStaleAlsoInAFullHistory) {
    Engine& e = stroke_engine(120, 80);
    // Fills the history to its limit of 250 with entries that switch from layer 1 to layer 1,
    // which cost no pixels.
    for (int i = 0; i < 250; ++i)
        e.push_undo(engine::UndoEntry{engine::UndoEntry::ActiveLayerChange{1, 1}});
    Rgb c{1, 0, 0};
    e.begin_stroke(hard_tip(), 4.0f, 1.0f, c, false, 0.0f, 1.0f, true);
    e.stroke_points(line_samples({{{10, 40}, {40, 41}, {70, 40}, {110, 40}}}));
    ASSERT_TRUE(e.snap_stroke_to_shape());
    e.end_stroke();
    ASSERT_EQ(e.last_shape_handles().size(), 3u);
    e.select_all();
    // 252 steps have been pushed by now: the 250 fillers, the shape and the selection. The size is
    // still 250, so comparing sizes could not tell that a step came after the shape.
    ASSERT_EQ(e.drawing.doc->undo.history.size(), 250u);
    EXPECT_TRUE(e.last_shape_handles().empty());
    EXPECT_FALSE(e.edit_last_shape(0, 10, 10));
    EXPECT_TRUE(e.drawing.doc->selection_bytes.has_value()); // the selection step was not taken back
}
