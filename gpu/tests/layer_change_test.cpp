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

// Six layers with blend modes, opacity, a clipped one and paper under them, in a view of
// 160 x 120 pixels that shows the whole canvas: the interim picture is a quarter of its sides.
Engine& open_stack(uint64_t interim_from_pixels = 0) {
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

struct Change {
    const char* what;
    std::function<void(Engine&)> apply;
    bool shows = true;
};

const Change CHANGES[] = {
    {"eye", [](Engine& e) { e.set_layer_props(2, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, true); }},
    {"opacity",
     [](Engine& e) { e.set_layer_props(5, std::nullopt, std::nullopt, 0.25f, std::nullopt, std::nullopt, true); }},
    {"blend",
     [](Engine& e) {
         e.set_layer_props(1, std::nullopt, std::nullopt, std::nullopt, BlendMode::Difference, std::nullopt, true);
     }},
    {"reorder", [](Engine& e) { e.move_layer(5, 0); }},
    {"delete", [](Engine& e) { e.delete_layer(6); }},
    // Nothing to see, but "below" is built anew under another layer.
    {"active layer", [](Engine& e) { e.set_active_layer(5); }, false},
};

} // namespace

TEST(LayerChange, FirstFrameShowsTheChangeAndFlatCatchesUpExactly) {
    for (const bool zoom_in_meanwhile : {false, true})
        for (const Change& c : CHANGES) {
            const std::string what = std::string(c.what) + (zoom_in_meanwhile ? ", zoomed in meanwhile" : "");
            Engine& e = open_stack();
            const auto view = view_texture(e);
            settle(e, view);
            const auto before = frame(e, view);
            c.apply(e);
            const auto first = frame(e, view);
            // The first frame composited the view's picture, not the canvas.
            ASSERT_TRUE(e.drawing.doc->interim) << what;
            EXPECT_EQ(e.drawing.doc->interim->done, 0) << what;
            if (c.shows) {
                EXPECT_GT(differing_pixels(first, before, 4), 200u) << what;
            }
            // Zoomed in, the next frame makes the picture of the part now shown.
            auto shown = first;
            if (zoom_in_meanwhile) {
                e.view_pinch(80.0f, 60.0f, 0.0f, 0.0f, 2.5f, 0.0f);
                shown = frame(e, view);
                ASSERT_TRUE(e.drawing.doc->interim) << what;
                EXPECT_EQ(e.drawing.doc->interim->step, 1u) << what;
            }
            const int frames = settle(e, view);
            EXPECT_GE(frames, 2) << what;
            EXPECT_LE(frames, static_cast<int>(H / 16) + 2) << what;
            const auto last = frame(e, view);
            const auto banded = fixture::read(e, e.drawing.doc->flat.texture);
            EXPECT_EQ(differing_pixels(banded, whole_composite(e), 0), 0u) << what;
            // What the interim picture showed is the finished view but for the detail a view
            // pixel holds: the edges of the blocks and the paper's grain.
            EXPECT_LT(differing_pixels(shown, last, 24), 160u * 120u / 10) << what;
        }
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
        {"a stroke's frame",
         [](Engine& e, const gpu::TextureRecord& view) {
             BrushParams b = *brush::preset_by_key("round_hard");
             b.taper_start = b.taper_end = b.streamline = 0.0f;
             e.tools.speed_pressure = false;
             Rgb colour{0.9f, 0.1f, 0.1f};
             e.begin_stroke(b, 12, 1.0f, colour, false, 0.0f, 1.0f, true);
             e.stroke_points(std::vector<float>{100, 100, 1, 0, 0, 0, 300, 200, 1, 0, 0, 50});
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
