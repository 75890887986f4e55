// A change of the layers on a large canvas shows first in a picture of what the view shows, at
// the view's resolution; "flat" follows a band of rows a frame and must come out as the whole
// composite gives it, byte for byte.
#include "engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "gpu_contents.h"
#include "gpu_fixture.h"

namespace {

constexpr uint32_t W = 512, H = 384;

// Soft gradients with a hard-edged block, premultiplied: what a painted layer looks like, so
// that a picture of it at a quarter of the resolution comes close to it away from the edges.
std::vector<uint8_t> painted(size_t layer) {
    std::vector<uint8_t> px(size_t{W} * H * 4);
    const uint32_t bx = 60 + 70 * static_cast<uint32_t>(layer), by = 40 + 45 * static_cast<uint32_t>(layer);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            uint8_t* p = px.data() + (size_t{y} * W + x) * 4;
            const bool block = x >= bx && x < bx + 120 && y >= by && y < by + 90;
            const auto a = static_cast<uint8_t>(block ? 255 : 90 + (x + y * 2 + layer * 37) % 160);
            p[3] = a;
            p[0] = static_cast<uint8_t>(a * ((x + 40 * layer) % W) / W);
            p[1] = static_cast<uint8_t>(a * ((y + 60 * layer) % H) / H);
            p[2] = static_cast<uint8_t>(block ? a / 3 : a * ((layer * 50) % 255) / 255);
        }
    return px;
}

// Zoomed out this far from the fit, the interim picture takes one texel for four canvas texels
// each way: that of the layers' previews.
constexpr float ZOOMED_OUT = 0.8f;

// Six layers with blend modes, opacity, a clipped one and paper under them, in a view of
// 160 x 120 pixels that shows the whole canvas (a third of its sides), then zoomed by `pinch`
// about the view's middle.
Engine& open_stack(uint64_t interim_from_pixels = 0, float pinch = 1.0f) {
    DocMeta m = fixture::meta(W, H, 6);
    m.background_visible = true;
    m.background = {0.95f, 0.92f, 0.85f};
    m.paper = PaperKind::Aquarel;
    m.layers[1].blend = BlendMode::Multiply;
    m.layers[2].blend = BlendMode::Screen;
    m.layers[2].opacity = 0.7f;
    m.layers[3].clip = true;
    m.layers[4].blend = BlendMode::Overlay;
    m.layers[5].opacity = 0.5f;
    m.active_layer = m.layers[2].id;
    Engine& e = fixture::open(m);
    for (size_t i = 0; i < m.layers.size(); ++i)
        fixture::upload(e, e.drawing.doc->layers[i].texture.texture, painted(i));
    e.display.interim_from_pixels = interim_from_pixels;
    e.set_viewport(160, 120);
    e.fit_view();
    if (pinch != 1.0f) e.view_pinch(80.0f, 60.0f, 0.0f, 0.0f, pinch, 0.0f);
    return e;
}

gpu::TextureRecord view_texture(const Engine& e) {
    return gpu::render_texture(e.gpu.device, "venster", 160, 120, gpu::TextureFormat::Rgba8Unorm,
                               gpu::TextureUsage::COPY_SRC | gpu::TextureUsage::COPY_DST);
}

std::vector<uint8_t> frame(Engine& e, const gpu::TextureRecord& view) {
    e.render(view.view, gpu::TextureFormat::Rgba8Unorm, 160, 120);
    return fixture::read(e, view.texture);
}

// Frames until "flat" has caught up; how many it took.
int settle(Engine& e, const gpu::TextureRecord& view) {
    int frames = 0;
    do {
        frame(e, view);
        ++frames;
    } while (e.drawing.doc->interim && frames < 1000);
    return frames;
}

// "flat" as the whole composite gives it now.
std::vector<uint8_t> whole_composite(Engine& e) {
    e.drawing.doc->recomposite = true;
    e.ensure_composite();
    return fixture::read(e, e.drawing.doc->flat.texture);
}

size_t differing_pixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tol) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < std::min(a.size(), b.size()); i += 4)
        for (size_t c = 0; c < 4; ++c)
            if (std::abs(int{a[i + c]} - int{b[i + c]}) > tol) {
                ++n;
                break;
            }
    return n;
}

// A red stroke of a hard round brush across the canvas, left open.
void open_red_stroke(Engine& e, float size = 12.0f, Vec2 from = {100, 100}, Vec2 to = {300, 200}) {
    BrushParams b = *brush::preset_by_key("round_hard");
    b.taper_start = b.taper_end = b.streamline = 0.0f;
    e.tools.speed_pressure = false;
    Rgb colour{0.9f, 0.1f, 0.1f};
    e.begin_stroke(b, size, 1.0f, colour, false, 0.0f, 1.0f, true);
    e.stroke_points(std::vector<float>{from.x, from.y, 1, 0, 0, 0, to.x, to.y, 1, 0, 0, 50});
}

struct Change {
    const char* what;
    std::function<void(Engine&)> apply;
};

const Change CHANGES[] = {
    {"eye",
     [](Engine& e) {
         e.set_layer_props(2, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, true);
     }},
    {"opacity",
     [](Engine& e) {
         e.set_layer_props(5, std::nullopt, std::nullopt, 0.25f, std::nullopt, std::nullopt, true);
     }},
    {"blend",
     [](Engine& e) {
         e.set_layer_props(1, std::nullopt, std::nullopt, std::nullopt, BlendMode::Difference, std::nullopt, true);
     }},
    {"reorder", [](Engine& e) { e.move_layer(5, 0); }},
    {"delete", [](Engine& e) { e.delete_layer(6); }},
};

} // namespace

// The first picture reads the layers' previews when they are up to date (a frame with nothing
// else to do has made them) and the view is zoomed out to their step or near it: between a
// half and a third it takes their coarser picture. With most of them out of date (a large edit
// since), or closer in, it reads the layers themselves at the view's step.
TEST(LayerChange, FirstFrameShowsTheChangeAndFlatCatchesUpExactly) {
    struct Way {
        const char* what;
        float pinch;
        bool previews_stale;
        uint32_t step, shift;
        // At most one view pixel in this many differs between the first picture and the
        // finished view: a texel spread over two view pixels loses more of the edges.
        uint32_t detail_share = 10;
    };
    const Way ways[] = {
        {"a third, the previews' coarser picture", 1.0f, false, 4, 2},
        {"a half, the previews' coarser picture", 1.6f, false, 4, 2, 8},
        {"a quarter, the previews", ZOOMED_OUT, false, 4, 2},
        {"a third, previews out of date", 1.0f, true, 3, 0},
        {"a quarter, previews out of date", ZOOMED_OUT, true, 4, 0},
        {"zoom 1, the layers", 3.2f, false, 1, 0},
    };
    for (const Way& way : ways)
    for (const bool zoom_in_meanwhile : {false, true})
        for (const Change& c : CHANGES) {
            const std::string what = std::string(c.what) + (zoom_in_meanwhile ? ", zoomed in meanwhile" : "") +
                                     ", zoomed out to " + way.what;
            Engine& e = open_stack(0, way.pinch);
            const auto view = view_texture(e);
            settle(e, view);
            const auto before = frame(e, view);
            EXPECT_FALSE(e.redraw) << what;
            if (way.previews_stale)
                for (std::size_t i = 0; i < e.drawing.doc->layers.size(); ++i)
                    e.mark_tiles_dirty(i, {0, 0, static_cast<int32_t>(W), static_cast<int32_t>(H)});
            c.apply(e);
            const auto first = frame(e, view);
            // The first frame composited the view's picture, not the canvas.
            ASSERT_TRUE(e.drawing.doc->interim) << what;
            EXPECT_EQ(e.drawing.doc->interim->done, 0) << what;
            EXPECT_EQ(e.drawing.doc->interim->step, way.step) << what;
            EXPECT_EQ(e.drawing.doc->interim->shift, way.shift) << what;
            EXPECT_GT(differing_pixels(first, before, 4), 200u) << what;
            // Zoomed in, the next frame makes the picture of the part now shown.
            auto shown = first;
            if (zoom_in_meanwhile) {
                e.view_pinch(80.0f, 60.0f, 0.0f, 0.0f, 2.5f / way.pinch, 0.0f);
                shown = frame(e, view);
                ASSERT_TRUE(e.drawing.doc->interim) << what;
                EXPECT_EQ(e.drawing.doc->interim->step, 1u) << what;
            }
            const int frames = settle(e, view);
            EXPECT_GE(frames, 2) << what;
            EXPECT_LE(frames, static_cast<int>(H / 16) + 2) << what;
            const auto last = frame(e, view);
            // The view shows "flat" in full again, as a frame drawn whole would.
            e.display.shown.valid = false;
            EXPECT_EQ(differing_pixels(last, frame(e, view), 0), 0u) << what;
            const auto banded = fixture::read(e, e.drawing.doc->flat.texture);
            EXPECT_EQ(differing_pixels(banded, whole_composite(e), 0), 0u) << what;
            // What the interim picture showed is the finished view but for the detail a view
            // pixel holds: the edges of the blocks and the paper's grain.
            EXPECT_LT(differing_pixels(shown, last, 24), 160u * 120u / way.detail_share) << what;
        }
    EXPECT_EQ(fixture::engine().gpu.device.error_count(), 0u);
}

// Another active layer changes no pixel: the frame after it composites nothing and draws no
// pixel of the view, while "below" is made again under the new layer in the frames after it,
// or at once when a stroke comes first. What the stroke then paints comes out as the whole
// composite gives it.
TEST(LayerChange, AnotherActiveLayerLeavesTheViewAndRemakesBelowBeforeAStroke) {
    for (const bool wait : {false, true}) {
        const char* what = wait ? "after the frames that make \"below\"" : "at once";
        Engine& e = open_stack();
        const auto view = view_texture(e);
        settle(e, view);
        const auto before = frame(e, view);
        ASSERT_FALSE(e.redraw);
        const uint64_t rev = e.drawing.doc->flat_rev;
        e.set_active_layer(5);
        if (wait) {
            int frames = 0;
            do {
                EXPECT_EQ(differing_pixels(frame(e, view), before, 0), 0u) << what;
                EXPECT_TRUE(e.display.shown.drawn.is_empty()) << what;
                ++frames;
            } while (e.redraw && frames < 1000);
            EXPECT_LE(frames, static_cast<int>(H / 16) + 2) << what;
            EXPECT_FALSE(e.drawing.doc->interim) << what;
            EXPECT_FALSE(e.drawing.doc->below_done) << what;
            EXPECT_EQ(e.drawing.doc->flat_rev, rev) << what;
        }
        open_red_stroke(e);
        frame(e, view);
        EXPECT_GT(e.drawing.doc->flat_rev, rev) << what;
        const auto painted_flat = fixture::read(e, e.drawing.doc->flat.texture);
        EXPECT_EQ(differing_pixels(painted_flat, whole_composite(e), 0), 0u) << what;
        e.end_stroke();
    }
    EXPECT_EQ(fixture::engine().gpu.device.error_count(), 0u);
}

// A fill of much of the canvas shows first in the picture at the view's resolution, as a change
// of the layers does, and "flat" catches up to the whole composite.
TEST(LayerChange, AFillOfMuchOfTheCanvasShowsAtTheViewsResolutionFirst) {
    Engine& e = open_stack();
    const auto view = view_texture(e);
    // Painted on the processor, and on the GPU within a selection.
    for (const bool selection : {false, true}) {
        settle(e, view);
        const auto before = frame(e, view);
        if (selection) {
            e.select_shape_canvas(::SelectShape::Rectangle, std::vector<Vec2>{{0, 100}, {float{W}, float{H}}},
                                  engine::SelectCombine::Replace);
            frame(e, view);
        }
        const Rgb colour = selection ? Rgb{0.1f, 0.6f, 0.2f} : Rgb{0.8f, 0.5f, 0.1f};
        ASSERT_TRUE(e.fill_at(80.0f, 100.0f, colour, 1.0f, 1.0f, 0, false)) << selection;
        const auto first = frame(e, view);
        ASSERT_TRUE(e.drawing.doc->interim) << selection;
        EXPECT_GT(differing_pixels(first, before, 4), 2000u) << selection;
        settle(e, view);
        const auto banded = fixture::read(e, e.drawing.doc->flat.texture);
        EXPECT_EQ(differing_pixels(banded, whole_composite(e), 0), 0u) << selection;
    }
    // The paint of a stroke over as much of the canvas was shown at full resolution while it was
    // drawn, and stays so when the stroke ends.
    e.deselect();
    open_red_stroke(e, 40.0f, {20, 20}, {490, 360});
    frame(e, view);
    e.end_stroke();
    frame(e, view);
    EXPECT_FALSE(e.drawing.doc->interim);
    EXPECT_EQ(differing_pixels(fixture::read(e, e.drawing.doc->flat.texture), whole_composite(e), 0), 0u);
    EXPECT_EQ(fixture::engine().gpu.device.error_count(), 0u);
}

// A frame of the catch-up keeps the previews' coarser picture while the view it was made for
// stays, and makes a new one for a view moved past it; the catch-up goes on where it was.
TEST(LayerChange, TheCoarserPictureServesItsViewUntilTheViewMovesPastIt) {
    // Zoomed to a half: the view shows the middle of the canvas.
    Engine& e = open_stack(0, 1.6f);
    const auto view = view_texture(e);
    settle(e, view);
    frame(e, view);
    ASSERT_FALSE(e.redraw);
    CHANGES[0].apply(e);
    frame(e, view);
    ASSERT_TRUE(e.drawing.doc->interim);
    ASSERT_EQ(e.drawing.doc->interim->step, 4u);
    const IRect region = e.drawing.doc->interim->region;
    frame(e, view);
    ASSERT_TRUE(e.drawing.doc->interim);
    EXPECT_EQ(e.drawing.doc->interim->region, region);
    const int32_t done = e.drawing.doc->interim->done;
    EXPECT_GT(done, 0);
    e.view_pinch(80.0f, 60.0f, 60.0f, 0.0f, 1.0f, 0.0f);
    frame(e, view);
    ASSERT_TRUE(e.drawing.doc->interim);
    EXPECT_EQ(e.drawing.doc->interim->step, 4u);
    EXPECT_EQ(e.drawing.doc->interim->shift, 2u);
    EXPECT_NE(e.drawing.doc->interim->region, region);
    EXPECT_GE(e.drawing.doc->interim->done, done);
    EXPECT_EQ(fixture::engine().gpu.device.error_count(), 0u);
}

// Whatever reads "flat" or paints into it while the view shows the interim picture gets the
// whole composite first, and the view shows "flat" again.
TEST(LayerChange, ReadsAndStrokesDuringTheCatchUpGetTheWholeComposite) {
    struct During {
        const char* what;
        std::function<void(Engine&, const gpu::TextureRecord&)> act;
    };
    const During cases[] = {
        {"the thumbnail's and the fill's update", [](Engine& e, const gpu::TextureRecord&) { e.update_composite(); }},
        {"the colour picker", [](Engine& e, const gpu::TextureRecord&) { (void)e.pick_color(80.0f, 60.0f); }},
        {"an export", [](Engine& e, const gpu::TextureRecord&) { ASSERT_TRUE(e.export_png()); }},
        {"a stroke's frame",
         [](Engine& e, const gpu::TextureRecord& view) {
             open_red_stroke(e);
             frame(e, view);
         }},
    };
    for (const During& c : cases) {
        Engine& e = open_stack();
        const auto view = view_texture(e);
        settle(e, view);
        CHANGES[0].apply(e);
        frame(e, view);
        ASSERT_TRUE(e.drawing.doc->interim) << c.what;
        c.act(e, view);
        EXPECT_FALSE(e.drawing.doc->interim) << c.what;
        const auto now = fixture::read(e, e.drawing.doc->flat.texture);
        EXPECT_EQ(differing_pixels(now, whole_composite(e), 0), 0u) << c.what;
        EXPECT_EQ(e.display_record().source, (Vec4f{0.0f, 0.0f, float{W}, float{H}})) << c.what;
        e.end_stroke();
    }
    // Below the size from which it pays, the first frame composites the whole canvas.
    Engine& e = open_stack(uint64_t{W} * H + 1);
    const auto view = view_texture(e);
    settle(e, view);
    CHANGES[0].apply(e);
    frame(e, view);
    EXPECT_FALSE(e.drawing.doc->interim);
    EXPECT_EQ(fixture::engine().gpu.device.error_count(), 0u);
}

// An export or a save right after a change gives the files of the whole composite: the same bytes
// as once the view has caught up.
TEST(LayerChange, ExportsRightAfterAChangeAreThoseOfTheWholeComposite) {
    for (const Change& c : CHANGES) {
        Engine& e = open_stack(0, ZOOMED_OUT);
        const auto view = view_texture(e);
        settle(e, view);
        frame(e, view);
        c.apply(e);
        frame(e, view);
        ASSERT_TRUE(e.drawing.doc->interim) << c.what;
        const auto png = e.export_png();
        const auto psd = e.export_psd();
        ASSERT_TRUE(png && psd) << c.what;
        settle(e, view);
        EXPECT_EQ(*png, *e.export_png()) << c.what;
        EXPECT_EQ(*psd, *e.export_psd()) << c.what;
    }
    EXPECT_EQ(fixture::engine().gpu.device.error_count(), 0u);
}

// Paint put on a layer after its preview was made shows in the first frame after a change of
// another layer: the preview is brought up to date where the paint went, whichever way it came.
TEST(LayerChange, PaintSinceThePreviewsWereMadeShowsInTheFirstFrame) {
    // A red block on the top layer, left of the middle, in canvas and in view pixels.
    constexpr int32_t X0 = 80, Y0 = 120, X1 = 240, Y1 = 260;
    // The view pixels well inside the block, and how many of them differ between two frames.
    size_t block_pixels = 0;
    const auto block_differs = [&](const Engine& e, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        const Vec2 lo = e.canvas_to_screen(Vec2{float{X0}, float{Y0}}), hi = e.canvas_to_screen(Vec2{float{X1}, float{Y1}});
        size_t n = 0;
        block_pixels = 0;
        for (int y = static_cast<int>(lo.y) + 2; y < static_cast<int>(hi.y) - 2; ++y)
            for (int x = static_cast<int>(lo.x) + 2; x < static_cast<int>(hi.x) - 2; ++x) {
                ++block_pixels;
                const size_t at = (static_cast<size_t>(y) * 160 + static_cast<size_t>(x)) * 4;
                for (size_t c = 0; c < 3; ++c)
                    if (std::abs(int{a[at + c]} - int{b[at + c]}) > 24) {
                        ++n;
                        break;
                    }
            }
        return n;
    };
    struct Paint {
        const char* how;
        std::function<void(Engine&, const gpu::TextureRecord&)> apply;
    };
    const auto block = [](Engine& e) {
        std::vector<uint8_t> red(size_t{X1 - X0} * (Y1 - Y0) * 4, 0);
        for (size_t i = 0; i < red.size(); i += 4)
            red[i] = red[i + 3] = 255;
        ASSERT_TRUE(e.put_layer_pixels(6, X0, Y0, X1 - X0, Y1 - Y0, red));
    };
    const auto stroke = [](Engine& e) {
        BrushParams b = *brush::preset_by_key("round_hard");
        b.taper_start = b.taper_end = b.streamline = 0.0f;
        e.tools.speed_pressure = false;
        e.set_active_layer(6);
        Rgb red{1.0f, 0.0f, 0.0f};
        e.begin_stroke(b, 100, 1.0f, red, false, 0.0f, 1.0f, true);
        std::vector<float> points;
        float t = 0.0f;
        for (int y = Y0 + 40; y <= Y1 - 40; y += 10)
            for (float x : {float{X0 + 40}, float{X1 - 40}}) {
                const Vec2 at = e.canvas_to_screen(Vec2{x, static_cast<float>(y)});
                points.insert(points.end(), {at.x, at.y, 1, 0, 0, t += 10.0f});
            }
        e.stroke_points(points);
        e.end_stroke();
    };
    const Paint paints[] = {
        {"pixels put on the layer", [&](Engine& e, const gpu::TextureRecord&) { block(e); }},
        {"a stroke", [&](Engine& e, const gpu::TextureRecord&) { stroke(e); }},
        {"a stroke's undo and redo",
         [&](Engine& e, const gpu::TextureRecord& view) {
             stroke(e);
             frame(e, view);
             ASSERT_TRUE(e.undo());
             frame(e, view);
             ASSERT_TRUE(e.redo());
         }},
    };
    for (const Paint& p : paints)
        for (const bool frames_between : {false, true}) {
            const std::string what = std::string(p.how) + (frames_between ? ", frames between" : "");
            Engine& e = open_stack(0, ZOOMED_OUT);
            const auto view = view_texture(e);
            settle(e, view);
            const auto before = frame(e, view);
            ASSERT_FALSE(e.redraw) << what;
            p.apply(e, view);
            if (frames_between)
                for (int i = 0; i < 100 && (frame(e, view), e.redraw); ++i) {
                }
            const auto painted = frame(e, view);
            ASSERT_GT(block_differs(e, painted, before), block_pixels / 2) << what << ": the paint does not show";
            // The eye of a layer under the block.
            CHANGES[0].apply(e);
            const auto first = frame(e, view);
            ASSERT_TRUE(e.drawing.doc->interim) << what;
            // Right after the paint, the previews may be too far behind to pay.
            if (frames_between) {
                EXPECT_EQ(e.drawing.doc->interim->shift, 2u) << what;
            }
            settle(e, view);
            const auto last = frame(e, view);
            EXPECT_LT(block_differs(e, first, last), block_pixels / 10) << what;
        }
    EXPECT_EQ(fixture::engine().gpu.device.error_count(), 0u);
}
