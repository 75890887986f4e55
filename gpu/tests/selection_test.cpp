#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine.h"
#include "fill.h"
#include "gpu_fixture.h"
#include "io.h"

namespace {

using Px8 = std::array<uint8_t, 4>;

// The shared engine with a fresh drawing of `layers` transparent layers (the background
// shown, as a new description has it), layer 1 active, the view at identity and no selection
// state left from another test.
Engine& selection_engine(uint32_t w, uint32_t h, size_t layers = 1) {
    Engine& e = fixture::engine();
    e.drawing.held_selection = {};
    e.set_stay_inside(false);
    e.set_gap_size(0);
    DocMeta m = fixture::meta(w, h, layers);
    m.background_visible = true;
    return fixture::open(std::move(m));
}

IRect canvas_rect(const Engine& e) {
    return {0, 0, static_cast<int32_t>(e.drawing.doc->meta.width),
            static_cast<int32_t>(e.drawing.doc->meta.height)};
}

void fill_rect(Engine& e, size_t layer, IRect r, Px8 px) {
    std::vector<uint8_t> bytes;
    for (int64_t i = 0; i < r.width() * r.height(); ++i)
        bytes.insert(bytes.end(), px.begin(), px.end());
    io::upload_rect(e.gpu, e.drawing.doc->layers[layer].texture.texture, r, bytes);
}

std::vector<uint8_t> layer_rgba(const Engine& e, size_t layer) {
    return io::read_back(e.gpu, e.drawing.doc->layers[layer].texture.texture, canvas_rect(e)).value();
}

Px8 pixel(const std::vector<uint8_t>& px, uint32_t w, uint32_t x, uint32_t y) {
    const size_t i = (size_t{y} * w + x) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

void expect_near(Px8 got, Px8 want, const char* what) {
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(int(got[k]), int(want[k]), 1) << what << " channel " << k;
}

const std::vector<uint8_t>& sel(const Engine& e) {
    return e.drawing.doc->selection_bytes.value();
}
size_t entries(const Engine& e) {
    return e.drawing.doc->undo.history.size();
}

std::vector<uint8_t> rect_mask(uint32_t w, uint32_t h, IRect r, uint8_t v = 255) {
    std::vector<uint8_t> m(size_t{w} * h, 0);
    for (int32_t y = r.y0; y < r.y1; ++y)
        for (int32_t x = r.x0; x < r.x1; ++x)
            m[size_t(y) * w + size_t(x)] = v;
    return m;
}

bool rect_sel(Engine& e, float x0, float y0, float x1, float y1, engine::SelectCombine mode) {
    const std::vector<Vec2> pts{{x0, y0}, {x1, y1}};
    return e.select_shape_canvas(SelectShape::Rectangle, pts, mode);
}

} // namespace

TEST(SelectionState, InstallBoundsAndTheGpuCopy) {
    Engine& e = selection_engine(15, 12);
    std::vector<uint8_t> m(15 * 12, 0);
    m[7 * 15 + 5] = 1;
    e.upload_selection(m);
    EXPECT_EQ(e.drawing.doc->selection_bounds, (IRect{5, 7, 6, 8}));
    // An all-zero mask and a mask of the wrong size (a damaged file) leave no selection.
    e.upload_selection(std::vector<uint8_t>(15 * 12, 0));
    EXPECT_FALSE(e.drawing.doc->selection_bytes);
    EXPECT_EQ(e.drawing.doc->selection_bounds, IRect::EMPTY);
    e.upload_selection(std::vector<uint8_t>(10, 255));
    EXPECT_FALSE(e.drawing.doc->selection_bytes);

    // What the passes see: a copy through a soft mask carries the mask in its alpha.
    fill_rect(e, 0, canvas_rect(e), {255, 255, 255, 255});
    std::vector<uint8_t> soft(15 * 12);
    for (size_t i = 0; i < soft.size(); ++i)
        soft[i] = static_cast<uint8_t>(i * 7 % 256);
    soft[0] = 1;
    e.upload_selection(soft);
    ASSERT_TRUE(e.copy_selection());
    const auto clip = io::read_back(e.gpu, e.clipboard->texture.texture, canvas_rect(e)).value();
    for (size_t i = 0; i < soft.size(); ++i)
        ASSERT_NEAR(int(clip[i * 4 + 3]), int(soft[i]), 1) << i;
}

TEST(SelectionState, SimpleOperationsRecordOnlyChanges) {
    Engine& e = selection_engine(1, 1);
    e.select_all();
    EXPECT_EQ(sel(e), std::vector<uint8_t>{255});
    EXPECT_EQ(e.drawing.doc->selection_bounds, (IRect{0, 0, 1, 1}));
    EXPECT_EQ(entries(e), 1u);
    e.select_all();
    EXPECT_EQ(entries(e), 1u);
    // Inverting a full selection leaves none; that is a change.
    e.invert_selection();
    EXPECT_FALSE(e.drawing.doc->selection_bytes);
    EXPECT_EQ(entries(e), 2u);
    e.drawing.doc->modified = false;
    e.invert_selection();
    e.deselect();
    EXPECT_FALSE(e.drawing.doc->selection_bytes);
    EXPECT_EQ(entries(e), 2u);
    EXPECT_FALSE(e.drawing.doc->modified);

    Engine& f = selection_engine(4, 1);
    f.upload_selection(std::vector<uint8_t>{0, 100, 255, 0});
    f.invert_selection();
    EXPECT_EQ(sel(f), (std::vector<uint8_t>{255, 155, 0, 255}));
    EXPECT_EQ(entries(f), 1u);
    f.deselect();
    EXPECT_FALSE(f.drawing.doc->selection_bytes);
    EXPECT_EQ(entries(f), 2u);
}

TEST(SelectionState, NestedOperationsMakeOneStep) {
    Engine& e = selection_engine(8, 8);
    e.select_all();
    const size_t n = entries(e);
    bool inner = false;
    e.selection_transaction([&] {
        e.deselect();
        e.select_all();
        e.invert_selection();
        inner = e.selection_depth == 1;
        return true;
    });
    EXPECT_TRUE(inner);
    EXPECT_EQ(e.selection_depth, 0u);
    EXPECT_EQ(entries(e), n + 1);
    // The magic wand on an empty layer subtracting everything ends in a nested deselect.
    e.select_all();
    const size_t m = entries(e);
    EXPECT_FALSE(e.wand_select(2, 2, 0.0f, false, engine::SelectCombine::Subtract));
    EXPECT_FALSE(e.drawing.doc->selection_bytes);
    EXPECT_EQ(entries(e), m + 1);
}

TEST(SelectionState, StoredSelections) {
    Engine& e = selection_engine(6, 4);
    EXPECT_EQ(e.store_selection(), 0u);
    e.stored_selections.clear();
    EXPECT_EQ(e.store_selection(), 0u);
    for (uint32_t i = 1; i <= 9; ++i) {
        std::vector<uint8_t> m(24, 0);
        m[i] = static_cast<uint8_t>(i);
        e.upload_selection(m);
        EXPECT_EQ(e.store_selection(), std::min(i, 8u));
    }
    ASSERT_EQ(e.stored_selections.size(), 8u);
    EXPECT_EQ(e.stored_selections.front().mask[2], 2);
    e.deselect();
    const size_t n = entries(e);
    EXPECT_TRUE(e.load_selection(7));
    EXPECT_EQ(sel(e)[9], 9);
    EXPECT_EQ(entries(e), n + 1);
    EXPECT_FALSE(e.load_selection(8));
    EXPECT_EQ(entries(e), n + 1);

    // Another canvas size: the old entries stay but cannot be loaded; the next store drops them.
    Engine& f = selection_engine(5, 5);
    EXPECT_FALSE(f.load_selection(0));
    EXPECT_EQ(f.stored_selections.size(), 8u);
    f.select_all();
    EXPECT_EQ(f.store_selection(), 1u);
    f.deselect();
    EXPECT_TRUE(f.load_selection(0));
    EXPECT_EQ(sel(f), std::vector<uint8_t>(25, 255));
}

TEST(SelectionState, WhatIsSavedIsTheUsersOwnSelection) {
    Engine& e = selection_engine(8, 8);
    EXPECT_FALSE(e.selection_to_save());
    e.upload_selection(rect_mask(8, 8, {1, 1, 3, 3}));
    // A region in force while the user's selection is held aside.
    const auto own = sel(e);
    e.drawing.held_selection = {true, own};
    e.upload_selection(rect_mask(8, 8, {2, 2, 3, 3}));
    EXPECT_EQ(e.selection_to_save(), own);
    e.drawing.held_selection = {true, std::nullopt};
    EXPECT_FALSE(e.selection_to_save());
    e.end_held_selection();
    EXPECT_FALSE(e.drawing.doc->selection_bytes);
    // Nothing lifts a selection, so putting it back changes nothing.
    e.upload_selection(own);
    e.restore_selection_before_transform();
    EXPECT_EQ(sel(e), own);
}

TEST(SelectionTools, ScreenPointsMapThroughTheView) {
    Engine& e = selection_engine(40, 30);
    e.display.zoom = 2.0f;
    e.display.pan = {100.0f, 50.0f};
    e.display.rotation = 3.14159265f / 2.0f;
    const Vec2 p = e.screen_to_canvas(Vec2{100.0f - 2.0f * 7.0f, 50.0f + 2.0f * 3.0f});
    EXPECT_NEAR(p.x, 3.0f, 1e-4f);
    EXPECT_NEAR(p.y, 7.0f, 1e-4f);
    e.display.mirrored = true;
    e.display.rotation = 0.0f;
    EXPECT_NEAR(e.screen_to_canvas(Vec2{90.0f, 50.0f}).x, 5.0f, 1e-5f);
    EXPECT_FALSE(e.screen_to_pixel(102.0f, 50.0f)); // x = -1 under the mirror
    e.display.mirrored = false;
    EXPECT_EQ(e.screen_to_pixel(100.0f + 2.0f * 39.9f, 50.0f), (std::pair<uint32_t, uint32_t>{39, 0}));
    EXPECT_FALSE(e.screen_to_pixel(100.0f + 2.0f * 40.0f, 50.0f));
}

TEST(SelectionTools, ShapesAndTheirCombineModes) {
    Engine& e = selection_engine(32, 32);
    EXPECT_TRUE(rect_sel(e, 10, 10, 20, 20, engine::SelectCombine::Replace));
    EXPECT_EQ(sel(e), rect_mask(32, 32, {10, 10, 20, 20}));
    EXPECT_EQ(e.drawing.doc->selection_bounds, (IRect{10, 10, 20, 20}));
    // A click: replace removes the selection as one step, add changes nothing.
    size_t n = entries(e);
    EXPECT_FALSE(rect_sel(e, 5, 5, 5, 5, engine::SelectCombine::Add));
    EXPECT_TRUE(e.drawing.doc->selection_bytes);
    EXPECT_EQ(entries(e), n);
    EXPECT_FALSE(rect_sel(e, 5, 5, 5, 5, engine::SelectCombine::Replace));
    EXPECT_FALSE(e.drawing.doc->selection_bytes);
    EXPECT_EQ(entries(e), n + 1);
    // Subtracting without a selection starts from everything.
    EXPECT_TRUE(rect_sel(e, 0, 0, 16, 32, engine::SelectCombine::Subtract));
    EXPECT_EQ(sel(e), rect_mask(32, 32, {16, 0, 32, 32}));
    // Adding keeps the larger coverage; a half-covered column subtracted leaves 127.
    EXPECT_TRUE(rect_sel(e, 8, 4, 20, 8, engine::SelectCombine::Add));
    auto want = rect_mask(32, 32, {16, 0, 32, 32});
    for (int y = 4; y < 8; ++y)
        for (int x = 8; x < 16; ++x)
            want[size_t(y) * 32 + size_t(x)] = 255;
    EXPECT_EQ(sel(e), want);
    e.select_all();
    EXPECT_TRUE(rect_sel(e, 2.5f, 0, 6, 32, engine::SelectCombine::Subtract));
    EXPECT_EQ(sel(e)[5 * 32 + 2], 127);
    EXPECT_EQ(sel(e)[5 * 32 + 3], 0);
    // An oval and a lasso through the screen path.
    const float screen[] = {4, 4, 28, 20, 99};
    EXPECT_TRUE(e.select_shape(SelectShape::Oval, screen, engine::SelectCombine::Replace));
    EXPECT_EQ(sel(e)[12 * 32 + 16], 255);
    EXPECT_EQ(sel(e)[4 * 32 + 4], 0);
    const std::vector<Vec2> tri{{0, 0}, {30, 0}, {0, 30}};
    EXPECT_TRUE(e.select_shape_canvas(SelectShape::Lasso, tri, engine::SelectCombine::Replace));
    EXPECT_EQ(sel(e)[2 * 32 + 2], 255);
    EXPECT_EQ(sel(e)[28 * 32 + 28], 0);
}

TEST(SelectionTools, MagicWand) {
    Engine& e = selection_engine(24, 20);
    EXPECT_FALSE(e.wand_select(-1, 3, 0.1f, false, engine::SelectCombine::Replace));
    EXPECT_FALSE(e.wand_select(24, 3, 0.1f, false, engine::SelectCombine::Replace));
    EXPECT_TRUE(e.wand_select(3, 3, 0.1f, false, engine::SelectCombine::Replace));
    EXPECT_EQ(sel(e), std::vector<uint8_t>(24 * 20, 255));
    EXPECT_EQ(e.drawing.doc->selection_bounds, canvas_rect(e));
    // A closed square outline: clicking inside also takes the outline's first pixel.
    fill_rect(e, 0, {4, 4, 14, 14}, {0, 0, 0, 255});
    fill_rect(e, 0, {5, 5, 13, 13}, {0, 0, 0, 0});
    EXPECT_TRUE(e.wand_select(8, 8, 0.1f, false, engine::SelectCombine::Replace));
    EXPECT_EQ(sel(e), rect_mask(24, 20, {4, 4, 14, 14}));
    // Subtracting the inside from everything.
    e.select_all();
    EXPECT_TRUE(e.wand_select(8, 8, 0.1f, false, engine::SelectCombine::Subtract));
    EXPECT_EQ(sel(e)[8 * 24 + 8], 0);
    EXPECT_EQ(sel(e)[0], 255);
}

// Rows of 64 pixels are read where the GPU copied them (rows of 24 are copied out first); the
// wand shares the bucket's kept mask and sees nothing of the fill before it. It takes one pixel
// of the other half too, as it takes an outline's first.
TEST(SelectionTools, MagicWandAfterABucketFillOfEverything) {
    Engine& e = selection_engine(64, 8);
    EXPECT_TRUE(e.fill_at(60, 2, {1, 1, 1}, 1, 0.1f, 0, false));
    fill_rect(e, 0, {0, 0, 32, 8}, {0, 0, 0, 255});
    EXPECT_TRUE(e.wand_select(40, 4, 0.1f, false, engine::SelectCombine::Replace));
    EXPECT_EQ(sel(e), rect_mask(64, 8, {31, 0, 64, 8}));
    EXPECT_TRUE(e.wand_select(5, 5, 0.1f, false, engine::SelectCombine::Replace));
    EXPECT_EQ(sel(e), rect_mask(64, 8, {0, 0, 33, 8}));
}

TEST(SelectionTools, LayerAlpha) {
    Engine& e = selection_engine(8, 8, 2);
    fill_rect(e, 1, {2, 3, 3, 4}, {128, 0, 0, 128});
    EXPECT_TRUE(e.select_layer_alpha(2, engine::SelectCombine::Replace));
    EXPECT_EQ(sel(e), rect_mask(8, 8, {2, 3, 3, 4}, 128));
    EXPECT_FALSE(e.select_layer_alpha(9, engine::SelectCombine::Replace));
    EXPECT_TRUE(e.drawing.doc->selection_bytes);
    const size_t n = entries(e);
    EXPECT_FALSE(e.select_layer_alpha(1, engine::SelectCombine::Replace));
    EXPECT_FALSE(e.drawing.doc->selection_bytes);
    EXPECT_EQ(entries(e), n + 1);
    // Subtract without a selection: everything but the layer's pixels.
    EXPECT_TRUE(e.select_layer_alpha(2, engine::SelectCombine::Subtract));
    EXPECT_EQ(sel(e)[3 * 8 + 2], 127);
    EXPECT_EQ(sel(e)[0], 255);
}

TEST(SelectionTools, FeatherSoftensTheEdge) {
    Engine& e = selection_engine(64, 16);
    EXPECT_FALSE(e.feather_selection(5));
    // Amount 0 and 1 both use radius 1.
    rect_sel(e, 20, 0, 40, 16, engine::SelectCombine::Replace);
    e.feather_selection(0);
    const auto r0 = sel(e);
    rect_sel(e, 20, 0, 40, 16, engine::SelectCombine::Replace);
    e.feather_selection(1);
    EXPECT_EQ(sel(e), r0);
    // Amount 17: radius 10; the edge becomes a ramp, the bounds grow by at most 30 per side.
    rect_sel(e, 28, 0, 36, 16, engine::SelectCombine::Replace);
    EXPECT_TRUE(e.feather_selection(17));
    const auto& m = sel(e);
    const IRect b = e.drawing.doc->selection_bounds;
    EXPECT_LT(b.x0, 28);
    EXPECT_GE(b.x0, 0);
    EXPECT_GT(b.x1, 36);
    EXPECT_EQ(b.y0, 0);
    for (int x = b.x0; x < 32; ++x)
        EXPECT_LE(m[size_t(5) * 64 + size_t(x)], m[5 * 64 + size_t(x) + 1]) << x;
    EXPECT_LT(m[5 * 64 + 32], 255);
    EXPECT_EQ(m[5 * 64 + 31], m[5 * 64 + 32]);
    // Reference: one row of three box passes of radius 10 (rows are all equal vertically).
    std::vector<uint32_t> row(64, 0);
    for (int x = 28; x < 36; ++x)
        row[size_t(x)] = 255;
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<uint32_t> next(64);
        for (int x = 0; x < 64; ++x) {
            uint32_t s = 0;
            for (int k = -10; k <= 10; ++k)
                s += row[size_t(std::clamp(x + k, 0, 63))];
            next[size_t(x)] = (s + 10) / 21;
        }
        row = next;
    }
    for (int x = 0; x < 64; ++x)
        EXPECT_EQ(m[5 * 64 + size_t(x)], row[size_t(x)]) << x;
}

TEST(SelectionTools, StayInsideTheLines) {
    Engine& e = selection_engine(32, 32, 2);
    // Layer 2 is the line drawing: a closed box, and a corner pixel fenced off.
    fill_rect(e, 1, {4, 4, 20, 20}, {0, 0, 0, 255});
    fill_rect(e, 1, {5, 5, 19, 19}, {0, 0, 0, 0});
    fill_rect(e, 1, {0, 1, 2, 2}, {0, 0, 0, 255});
    fill_rect(e, 1, {1, 0, 2, 1}, {0, 0, 0, 255});
    e.drawing.doc->meta.layers[1].reference = true;
    EXPECT_FALSE(e.select_region_at(10, 10)); // switch off
    e.set_stay_inside(true);
    e.drawing.doc->meta.active_layer = 2;
    EXPECT_FALSE(e.select_region_at(10, 10)); // painting on the lines themselves
    e.drawing.doc->meta.active_layer = 1;
    EXPECT_FALSE(e.select_region_at(0.5f, 0.5f)); // one enclosed pixel, grown: still below 16
    EXPECT_FALSE(e.select_region_at(40, 10));
    EXPECT_FALSE(e.drawing.lines_cache && e.drawing.doc->selection_bytes);

    const size_t n = entries(e);
    ASSERT_TRUE(e.select_region_at(10, 10));
    EXPECT_TRUE(e.drawing.held_selection.open);
    EXPECT_EQ(sel(e)[10 * 32 + 10], 255);
    EXPECT_EQ(sel(e)[2 * 32 + 2], 0);
    e.end_stroke();
    EXPECT_FALSE(e.drawing.doc->selection_bytes);
    EXPECT_EQ(entries(e), n);

    // With a selection, the region is limited to it and the selection comes back unchanged.
    e.upload_selection(rect_mask(32, 32, {0, 0, 12, 32}));
    const auto own = sel(e);
    const uint8_t* cached = e.drawing.lines_cache->pixels.data();
    ASSERT_TRUE(e.select_region_at(10, 10));
    EXPECT_EQ(e.drawing.lines_cache->pixels.data(), cached); // not read back again
    EXPECT_EQ(sel(e)[10 * 32 + 10], 255);
    EXPECT_EQ(sel(e)[10 * 32 + 14], 0);
    EXPECT_EQ(sel(e)[30 * 32 + 2], 0);
    EXPECT_EQ(e.selection_to_save(), own);
    e.abort_stroke();
    EXPECT_EQ(sel(e), own);
    EXPECT_FALSE(e.drawing.held_selection.open);

    // A selection that misses the region altogether leaves nothing to paint, not everything.
    e.upload_selection(rect_mask(32, 32, {0, 0, 3, 32}));
    const auto strip = sel(e);
    ASSERT_TRUE(e.select_region_at(10, 10));
    EXPECT_TRUE(std::ranges::all_of(sel(e), [](uint8_t v) { return v == 0; }));
    const auto before = layer_rgba(e, 0);
    Rgb red{1, 0, 0};
    e.begin_stroke(*brush::preset_by_key("round_hard"), 6, 1, red, false, 0, 1, true);
    e.stroke_points(std::vector<float>{8, 10, 1, 0, 0, 0, 16, 10, 1, 0, 0, 16, 1, 10, 1, 0, 0, 32});
    e.end_stroke();
    EXPECT_EQ(layer_rgba(e, 0), before);
    EXPECT_EQ(sel(e), strip);

    // A changed reference layer is read again; switching off drops the cache.
    e.drawing.doc->meta.layers[1].rev += 1;
    ASSERT_TRUE(e.select_region_at(10, 10));
    EXPECT_NE(e.drawing.lines_cache->pixels.data(), cached);
    e.end_stroke();
    e.set_stay_inside(false);
    EXPECT_FALSE(e.drawing.lines_cache);
    EXPECT_EQ(e.set_gap_size(100), 64u);
}

TEST(Fills, BucketFill) {
    Engine& e = selection_engine(20, 16);
    fill_rect(e, 0, {10, 0, 20, 16}, {0, 0, 255, 255});
    EXPECT_FALSE(e.fill_at(-1, 2, {1, 0, 0}, 1, 0.1f, 2, false));
    EXPECT_FALSE(e.fill_at(2, 16, {1, 0, 0}, 1, 0.1f, 2, false));
    EXPECT_EQ(entries(e), 0u);
    // Half opacity over transparent pixels: alpha 128, colour premultiplied.
    ASSERT_TRUE(e.fill_at(2, 2, {1, 0.5f, 0}, 0.5f, 0.1f, 0, false));
    auto px = layer_rgba(e, 0);
    expect_near(pixel(px, 20, 0, 0), {128, 64, 0, 128}, "filled");
    expect_near(pixel(px, 20, 15, 3), {0, 0, 255, 255}, "untouched");
    EXPECT_EQ(entries(e), 1u);
    EXPECT_EQ(e.drawing.doc->meta.layers[0].rev, 1u);
    // Opacity above 1 acts as 1; alpha lock recolours opaque pixels only.
    e.drawing.doc->meta.layers[0].alpha_lock = true;
    ASSERT_TRUE(e.fill_at(15, 3, {1, 0, 0}, 0.5f, 0.1f, 0, false));
    expect_near(pixel(layer_rgba(e, 0), 20, 15, 3), {128, 0, 128, 255}, "alpha lock");
    e.drawing.doc->meta.layers[0].alpha_lock = false;
    ASSERT_TRUE(e.fill_at(15, 3, {0, 1, 0}, 7.0f, 0.4f, 0, false));
    expect_near(pixel(layer_rgba(e, 0), 20, 15, 3), {0, 255, 0, 255}, "opacity 7");

    // A selection elsewhere: nothing to fill; a soft selection limits the fill.
    e.upload_selection(rect_mask(20, 16, {0, 0, 4, 4}));
    EXPECT_FALSE(e.fill_at(15, 3, {0, 0, 0}, 1, 0.1f, 0, false));
    e.upload_selection(rect_mask(20, 16, {12, 0, 14, 16}, 128));
    ASSERT_TRUE(e.fill_at(15, 3, {0, 0, 1}, 1, 0.1f, 0, false));
    px = layer_rgba(e, 0);
    expect_near(pixel(px, 20, 12, 0), {0, 127, 128, 255}, "soft selection");
    expect_near(pixel(px, 20, 15, 0), {0, 255, 0, 255}, "outside the selection");

    e.drawing.doc->meta.layers[0].locked = true;
    EXPECT_FALSE(e.fill_at(15, 3, {0, 0, 1}, 1, 0.1f, 0, false));
}

TEST(Fills, BucketReadsTheReferenceLayerAndClosesGaps) {
    Engine& e = selection_engine(32, 32, 2);
    // Lines on layer 2 with a 2-pixel opening in the box's right side.
    fill_rect(e, 1, {4, 4, 20, 20}, {0, 0, 0, 255});
    fill_rect(e, 1, {5, 5, 19, 19}, {0, 0, 0, 0});
    fill_rect(e, 1, {19, 10, 20, 12}, {0, 0, 0, 0});
    e.drawing.doc->meta.layers[1].reference = true;
    e.set_gap_size(4);
    ASSERT_TRUE(e.fill_at(10, 10, {1, 0, 0}, 1, 0.1f, 0, false));
    const auto px = layer_rgba(e, 0);
    EXPECT_EQ(pixel(px, 32, 10, 10)[3], 255);
    EXPECT_EQ(pixel(px, 32, 26, 26)[3], 0); // the fill stopped at the gap
}

TEST(Fills, AllLayersFillLeavesTheCompositeAsAWholeOneWouldBe) {
    // Rows that the read-back packs (64 pixels) and rows it pads (70).
    for (const uint32_t w : {64u, 70u}) {
        Engine& e = selection_engine(w, 40, 3);
        const auto wi = static_cast<int32_t>(w);
        fill_rect(e, 0, {0, 0, wi, 40}, {250, 250, 250, 255}); // the paper
        fill_rect(e, 2, {10, 5, 12, 35}, {0, 0, 0, 255});     // a line on the top layer
        fill_rect(e, 2, {40, 0, 46, 40}, {0, 0, 0, 255});     // and a wide one across the page
        e.set_active_layer(e.drawing.doc->meta.layers[1].id);
        ASSERT_TRUE(e.fill_at(3, 20, {1, 0, 0}, 1, 0.12f, 2, true));
        // The second fill reads the composite with the first in it; another colour over the same
        // area, and one beside it.
        ASSERT_TRUE(e.fill_at(3, 20, {0, 0, 1}, 0.5f, 0.12f, 2, true));
        ASSERT_TRUE(e.fill_at(50, 20, {0, 1, 0}, 1, 0.12f, 2, true));
        const auto px = layer_rgba(e, 1);
        expect_near(pixel(px, w, 3, 20), {128, 0, 127, 255}, "filled twice");
        expect_near(pixel(px, w, 11, 20), {128, 0, 127, 255}, "the short line, grown over from both sides");
        expect_near(pixel(px, w, 41, 20), {128, 0, 127, 255}, "grown under the wide line");
        expect_near(pixel(px, w, 42, 20), {0, 0, 0, 0}, "the wide line, out of reach of both grows");
        expect_near(pixel(px, w, 44, 20), {0, 255, 0, 255}, "grown under it from the other side");
        expect_near(pixel(px, w, 50, 20), {0, 255, 0, 255}, "the second area");
        EXPECT_EQ(entries(e), 3u);

        e.update_composite();
        const auto flat = io::read_back(e.gpu, e.drawing.doc->flat.texture, canvas_rect(e)).value();
        e.drawing.doc->recomposite = true;
        e.ensure_composite();
        EXPECT_EQ(io::read_back(e.gpu, e.drawing.doc->flat.texture, canvas_rect(e)).value(), flat) << w;

        // Undone, the layer is as it was.
        ASSERT_TRUE(e.undo() && e.undo() && e.undo());
        EXPECT_TRUE(std::ranges::all_of(layer_rgba(e, 1), [](uint8_t v) { return v == 0; }));
    }
}

namespace {

// A fill by the plain road: the whole mask from the whole read-back of what the tap samples,
// and the fill pass over the whole canvas, from the layer into a texture of its own.
std::vector<uint8_t> whole_canvas_fill(Engine& e, size_t layer, uint32_t x, uint32_t y, Vec4f colour,
                                       float tolerance, uint32_t grow, bool sample_all) {
    CanvasDoc& d = *e.drawing.doc;
    const uint32_t w = d.meta.width, h = d.meta.height;
    if (sample_all) e.update_composite();
    const gpu::Texture& src = sample_all ? d.flat.texture : d.layers[layer].texture.texture;
    const auto region =
        fill::flood_fill(io::read_back(e.gpu, src, canvas_rect(e)).value(), w, h, x, y, tolerance, grow)
            .value();
    gpu::TextureDescriptor md;
    md.label = "whole mask";
    md.width = w;
    md.height = h;
    md.format = gpu::TextureFormat::R8Unorm;
    md.usage = gpu::TextureUsage::COPY_DST | gpu::TextureUsage::TEXTURE_BINDING;
    const auto mask = gpu::make_texture(e.gpu.device, md);
    e.gpu.queue.write_texture({mask.texture, 0, {}}, region.mask, {0, w, h}, {w, h, 1});
    const auto out = gpu::render_texture(e.gpu.device, "whole fill", w, h, gpu::TextureFormat::Rgba8Unorm,
                                         gpu::TextureUsage::COPY_SRC);
    FU u{};
    u.m = {1, 0, 0, 1};
    u.size = {static_cast<float>(w), static_cast<float>(h)};
    u.flags = (d.selection_bytes ? 1u : 0u) | (d.meta.layers[layer].alpha_lock ? 4u : 0u);
    u.params = colour;
    gpu::CommandEncoder enc = e.gpu.device.create_command_encoder();
    e.run_filter(enc, e.gpu.pipelines.filter("fs_fill"), 0, u, d.layers[layer].texture.view, mask.view,
                 out.view, std::nullopt);
    e.gpu.queue.submit(enc.finish());
    return io::read_back(e.gpu, out.texture, canvas_rect(e)).value();
}

} // namespace

TEST(Fills, ATapChangesTheLayerAsTheWholeCanvasFillAndUndoesExactly) {
    // Paper with a box drawn on the bottom layer, a line on the top one and half-covered paint on
    // the active middle one.
    struct Case {
        const char* what;
        uint32_t x, y;
        float opacity;
        uint32_t grow;
        bool sample_all, alpha_lock, selection;
    };
    const Case cases[] = {
        {"around the box, out to three edges of the canvas", 2, 2, 1.0f, 2, true, false, false},
        {"inside the box, grown into its lines", 30, 20, 0.5f, 2, true, false, false},
        {"only the active layer sampled: out to the other edge, and a grow past the bounds", 30, 20, 1.0f, 3, false, false,
         false},
        {"inside a soft selection", 2, 2, 1.0f, 2, true, false, true},
        {"on an alpha-locked layer", 2, 2, 0.5f, 2, true, true, false},
    };
    for (const Case& c : cases) {
        Engine& e = selection_engine(70, 41, 3);
        fill_rect(e, 0, {0, 0, 70, 41}, {250, 250, 250, 255});
        fill_rect(e, 0, {20, 10, 45, 31}, {0, 0, 0, 255});
        fill_rect(e, 0, {22, 12, 43, 29}, {250, 250, 250, 255});
        fill_rect(e, 1, {0, 0, 35, 41}, {40, 20, 0, 128});
        fill_rect(e, 1, {25, 15, 40, 26}, {0, 0, 0, 0});
        fill_rect(e, 2, {55, 0, 57, 41}, {0, 0, 0, 255});
        e.set_active_layer(e.drawing.doc->meta.layers[1].id);
        e.drawing.doc->meta.layers[1].alpha_lock = c.alpha_lock;
        if (c.selection) {
            auto m = rect_mask(70, 41, {0, 0, 60, 41});
            for (size_t y = 0; y < 41; ++y)
                m[y * 70 + 50] = 128;
            e.upload_selection(m);
        }
        const auto before = layer_rgba(e, 1);
        // Each round in another colour; from the third on, the undo copies are the memory of the
        // steps that an earlier round's new fill dropped from the redo list, still holding them.
        for (int round = 0; round < 3; ++round) {
            const Vec4f colour{0.2f * static_cast<float>(round), 0.6f, 1.0f, c.opacity};
            const auto want = whole_canvas_fill(e, 1, c.x, c.y, colour, 0.12f, c.grow, c.sample_all);
            ASSERT_NE(want, before) << c.what;
            ASSERT_TRUE(e.fill_at(static_cast<float>(c.x) + 0.5f, static_cast<float>(c.y) + 0.5f,
                                  {colour[0], colour[1], colour[2]}, c.opacity, 0.12f, c.grow, c.sample_all))
                << c.what;
            EXPECT_EQ(layer_rgba(e, 1), want) << c.what << ", round " << round;
            ASSERT_TRUE(e.undo());
            EXPECT_EQ(layer_rgba(e, 1), before) << c.what << ", undone in round " << round;
            ASSERT_TRUE(e.redo());
            EXPECT_EQ(layer_rgba(e, 1), want) << c.what << ", redone in round " << round;
            ASSERT_TRUE(e.undo());
        }
    }
}

namespace {

std::vector<uint8_t> flat_rgba(Engine& e) {
    e.update_composite();
    return io::read_back(e.gpu, e.drawing.doc->flat.texture, canvas_rect(e)).value();
}

// "flat" as composited afresh from the whole stack.
std::vector<uint8_t> recomposited(Engine& e) {
    e.drawing.doc->recomposite = true;
    e.ensure_composite();
    return io::read_back(e.gpu, e.drawing.doc->flat.texture, canvas_rect(e)).value();
}

std::vector<uint8_t> solid(int32_t w, int32_t h, Px8 px) {
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < w * h; ++i)
        out.insert(out.end(), px.begin(), px.end());
    return out;
}

} // namespace

TEST(Fills, TapsOnTheCompositeSeeEveryChangeAndLeaveItAsTheStackGivesIt) {
    // Paper with lines at the bottom, the colours layer and an empty layer above it made as a
    // new layer is, as a child colours a page; each step taps at (3, 20) after its change.
    struct Step {
        const char* what;
        Rgb colour;
        float opacity = 1.0f;
        std::function<void(Engine&)> change = nullptr;
    };
    const Step steps[] = {
        {"the first tap", {1, 0, 0}},
        {"a second one over the first, in another colour", {0, 0, 1}},
        {"after a line drawn across the paint", {0, 1, 0},
         1.0f,
         [](Engine& e) {
             (void)e.put_layer_pixels(e.drawing.doc->meta.layers[1].id, 20, 0, 2, 40, solid(2, 40, {0, 0, 0, 255}));
         }},
        {"at half opacity", {1, 1, 0}, 0.5f},
        {"with the colours layer at half opacity", {0, 1, 1}, 1.0f,
         [](Engine& e) {
             e.set_layer_props(e.drawing.doc->meta.layers[1].id, std::nullopt, std::nullopt, 0.5f, std::nullopt,
                               std::nullopt, true);
         }},
        {"with a line on the layer above", {1, 0, 1}, 1.0f,
         [](Engine& e) {
             e.set_layer_props(e.drawing.doc->meta.layers[1].id, std::nullopt, std::nullopt, 1.0f, std::nullopt,
                               std::nullopt, true);
             (void)e.put_layer_pixels(e.drawing.doc->meta.layers[2].id, 8, 0, 1, 40, solid(1, 40, {0, 0, 0, 255}));
         }},
    };
    for (const uint32_t w : {64u, 70u}) {
        Engine& e = selection_engine(w, 40, 1);
        const auto wi = static_cast<int32_t>(w);
        fill_rect(e, 0, {0, 0, wi, 40}, {250, 250, 250, 255});
        fill_rect(e, 0, {40, 0, 42, 40}, {0, 0, 0, 255});
        const auto colours = e.add_layer();
        ASSERT_TRUE(colours && e.add_layer());
        e.set_active_layer(*colours);
        e.update_composite();
        const size_t made = entries(e);
        for (const Step& s : steps) {
            if (s.change) s.change(e);
            const auto want = whole_canvas_fill(e, 1, 3, 20, {s.colour[0], s.colour[1], s.colour[2], s.opacity},
                                                0.12f, 2, true);
            ASSERT_TRUE(e.fill_at(3.5f, 20.5f, s.colour, s.opacity, 0.12f, 2, true)) << s.what;
            EXPECT_EQ(layer_rgba(e, 1), want) << s.what << ", " << w;
        }
        // The line drawn across the paint stopped the fills after it.
        EXPECT_EQ(pixel(layer_rgba(e, 1), w, 30, 20), (Px8{0, 0, 255, 255})) << w;
        const auto flat = flat_rgba(e);
        EXPECT_EQ(recomposited(e), flat) << w;
        while (entries(e) > made)
            ASSERT_TRUE(e.undo());
        EXPECT_TRUE(std::ranges::all_of(layer_rgba(e, 1), [](uint8_t v) { return v == 0; }));
        EXPECT_EQ(flat_rgba(e), recomposited(e)) << w << ", undone";
    }
}

namespace {

const engine::UndoEntry::PixelRect& last_pixel_step(const Engine& e) {
    return std::get<engine::UndoEntry::PixelRect>(e.drawing.doc->undo.history.back().kind);
}

// Paper with a box drawn on it, and two new layers over it, the first of them active: a tap
// on the paper fills around the box, out to every edge. The active layer, none if not made.
std::optional<uint32_t> boxed_paper(Engine& e) {
    fill_rect(e, 0, {0, 0, 64, 40}, {250, 250, 250, 255});
    fill_rect(e, 0, {20, 10, 45, 31}, {0, 0, 0, 255});
    fill_rect(e, 0, {22, 12, 43, 29}, {250, 250, 250, 255});
    const auto colours = e.add_layer();
    if (!colours || !e.add_layer()) return std::nullopt;
    e.set_active_layer(*colours);
    return colours;
}

} // namespace

TEST(Fills, EachOfTwoTapsOverTheSameAreaUndoesToWhatWasBeforeIt) {
    // Two taps that fill the same rectangle, with a change of the colours layer or none between
    // them: undoing the second gives the layer as it was just before it, redoing it the second
    // fill, undoing both the layer before the first.
    struct Case {
        const char* what;
        std::function<void(Engine&)> between;
        bool shares = false;
    };
    const Case cases[] = {
        {"nothing", [](Engine&) {}, true},
        // Inside the filled area, where the second tap's grow paints over it again.
        {"a dot put on the layer", [](Engine& e) {
             const uint32_t id = e.drawing.doc->meta.layers[1].id;
             (void)e.put_layer_pixels(id, 5, 5, 1, 1, solid(1, 1, {0, 0, 0, 255}));
         }},
        {"the first tap undone and redone", [](Engine& e) {
             ASSERT_TRUE(e.undo());
             ASSERT_TRUE(e.redo());
         }},
        {"the layer hidden and shown", [](Engine& e) {
             const uint32_t id = e.drawing.doc->meta.layers[1].id;
             e.set_layer_props(id, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, true);
             e.set_layer_props(id, std::nullopt, true, std::nullopt, std::nullopt, std::nullopt, true);
         }},
    };
    for (const Case& c : cases) {
        Engine& e = selection_engine(64, 40, 1);
        ASSERT_TRUE(boxed_paper(e));
        const auto empty = layer_rgba(e, 1);
        const size_t made = entries(e);
        ASSERT_TRUE(e.fill_at(3.5f, 20.5f, {1, 0, 0}, 1.0f, 0.12f, 2, true)) << c.what;
        const IRect first = last_pixel_step(e).rect;
        const auto first_fills = last_pixel_step(e).fills;
        c.between(e);
        const auto before = layer_rgba(e, 1);
        ASSERT_TRUE(e.fill_at(3.5f, 20.5f, {0, 0, 1}, 1.0f, 0.12f, 2, true)) << c.what;
        ASSERT_EQ(last_pixel_step(e).rect, first) << c.what;
        // Straight after the first tap, the second starts from what the first left: no copy.
        if (c.shares) {
            EXPECT_FALSE(last_pixel_step(e).before) << c.what;
            EXPECT_EQ(last_pixel_step(e).fills.size(), 2u) << c.what;
            EXPECT_EQ(last_pixel_step(e).fills.front(), first_fills.at(0)) << c.what;
        }
        const auto after = layer_rgba(e, 1);
        ASSERT_NE(after, before) << c.what;
        ASSERT_TRUE(e.undo());
        EXPECT_EQ(layer_rgba(e, 1), before) << c.what;
        ASSERT_TRUE(e.redo());
        EXPECT_EQ(layer_rgba(e, 1), after) << c.what << ", redone";
        while (entries(e) > made)
            ASSERT_TRUE(e.undo());
        EXPECT_EQ(layer_rgba(e, 1), empty) << c.what << ", all undone";
    }
}

TEST(Fills, ALongRunOfTapsOverTheSameAreaUndoesAndRedoesTapByTap) {
    // A child trying colour after colour: more taps over one area than one before image serves,
    // on a new layer and on one painted before, each undo giving the layer after the tap before.
    for (const bool painted : {false, true}) {
        const char* what = painted ? "painted layer" : "new layer";
        Engine& e = selection_engine(64, 40, 1);
        const auto colours = boxed_paper(e);
        ASSERT_TRUE(colours);
        // Half-transparent paint within the area (the fills go round it): no longer a blank layer.
        if (painted) (void)e.put_layer_pixels(*colours, 2, 30, 10, 4, solid(10, 4, {60, 30, 0, 128}));
        std::vector<std::vector<uint8_t>> states{layer_rgba(e, 1)};
        const size_t made = entries(e);
        const int taps = 20;
        for (int k = 0; k < taps; ++k) {
            const float v = static_cast<float>(k) / taps;
            ASSERT_TRUE(e.fill_at(3.5f, 5.5f, {v, 1.0f - v, 0.5f}, 1.0f, 0.12f, 2, true)) << what;
            states.push_back(layer_rgba(e, 1));
            ASSERT_NE(states.back(), states[states.size() - 2]) << what << ", tap " << k;
            const auto& step = last_pixel_step(e);
            // Taps after the first start from the first's before image, up to sixteen fills a step.
            EXPECT_EQ(step.fills.size(), static_cast<size_t>(k % 16 + 1)) << what << ", tap " << k;
            EXPECT_EQ(step.before.has_value(), painted || k >= 16) << what << ", tap " << k;
        }
        for (int k = taps; k > 0; --k) {
            ASSERT_TRUE(e.undo());
            ASSERT_EQ(layer_rgba(e, 1), states[static_cast<size_t>(k - 1)])
                << what << ", undoing tap " << k - 1;
        }
        EXPECT_EQ(entries(e), made) << what;
        for (int k = 1; k <= taps; ++k) {
            ASSERT_TRUE(e.redo());
            ASSERT_EQ(layer_rgba(e, 1), states[static_cast<size_t>(k)]) << what << ", redoing tap " << k - 1;
        }
    }
}

TEST(Fills, AWholeCoverageTapWritesEachColourAsTheFillPassDoes) {
    // Every byte and the floats half-way between two, in each channel.
    Engine& e = selection_engine(8, 4, 1);
    for (uint32_t k = 0; k < 512; ++k) {
        const auto channel = [&](uint32_t m) {
            const uint32_t v = m % 512;
            return (static_cast<float>(v / 2) + (v % 2 ? 0.5f : 0.0f)) / 255.0f;
        };
        const Rgb c{channel(k), channel(k * 7 + 3), channel(511 - k)};
        const auto want = whole_canvas_fill(e, 0, 1, 1, {c[0], c[1], c[2], 1.0f}, 1.0f, 0, false);
        ASSERT_TRUE(e.fill_at(1.5f, 1.5f, c, 1.0f, 1.0f, 0, false));
        ASSERT_EQ(layer_rgba(e, 0), want) << c[0] << " " << c[1] << " " << c[2];
    }
    // Out of range as the pass clamps it.
    const auto want = whole_canvas_fill(e, 0, 1, 1, {-0.5f, 1.5f, 0.25f, 1.0f}, 1.0f, 0, false);
    ASSERT_TRUE(e.fill_at(1.5f, 1.5f, {-0.5f, 1.5f, 0.25f}, 1.0f, 1.0f, 0, false));
    EXPECT_EQ(layer_rgba(e, 0), want);
}

TEST(Fills, FillSelectionAndClear) {
    Engine& e = selection_engine(16, 8, 2);
    EXPECT_FALSE(e.fill_selection({1, 0, 0}, 1));
    e.upload_selection(rect_mask(16, 8, {2, 2, 6, 6}));
    ASSERT_TRUE(e.fill_selection({1, 0, 0}, 1));
    auto px = layer_rgba(e, 0);
    expect_near(pixel(px, 16, 3, 3), {255, 0, 0, 255}, "filled");
    expect_near(pixel(px, 16, 7, 3), {0, 0, 0, 0}, "outside");

    // Clearing through a soft edge keeps 127/255 of a pixel under coverage 128.
    fill_rect(e, 0, {0, 0, 16, 8}, {200, 100, 0, 255});
    auto m = rect_mask(16, 8, {0, 0, 8, 8});
    for (size_t y = 0; y < 8; ++y)
        m[y * 16 + 8] = 128;
    e.upload_selection(m);
    const size_t n = entries(e);
    e.clear_layer(1);
    px = layer_rgba(e, 0);
    expect_near(pixel(px, 16, 3, 3), {0, 0, 0, 0}, "cleared");
    expect_near(pixel(px, 16, 8, 3), {100, 50, 0, 127}, "soft edge");
    expect_near(pixel(px, 16, 12, 3), {200, 100, 0, 255}, "kept");
    EXPECT_EQ(entries(e), n + 1);
    e.clear_layer(77);
    EXPECT_EQ(entries(e), n + 1);

    // A locked layer is never changed: fill and clear refuse, with and without a selection.
    e.drawing.doc->meta.layers[0].locked = true;
    const auto before = layer_rgba(e, 0);
    EXPECT_FALSE(e.fill_selection({0, 1, 0}, 1));
    e.clear_layer(1);
    e.upload_selection(std::nullopt);
    e.clear_layer(1);
    EXPECT_EQ(layer_rgba(e, 0), before);
    EXPECT_EQ(entries(e), n + 1);
    // Unlocked and without a selection, the whole layer goes.
    e.drawing.doc->meta.layers[0].locked = false;
    e.clear_layer(1);
    EXPECT_TRUE(std::ranges::all_of(layer_rgba(e, 0), [](uint8_t v) { return v == 0; }));
    EXPECT_EQ(entries(e), n + 2);
}

TEST(Clipboard, CopyCutAndPaste) {
    Engine& e = selection_engine(16, 12, 1);
    EXPECT_FALSE(e.copy_selection()); // empty layer, no selection
    fill_rect(e, 0, {2, 2, 6, 6}, {0, 255, 0, 255});
    ASSERT_TRUE(e.copy_selection());
    const IRect first = e.clipboard->rect;
    EXPECT_LE(first.x0, 2);
    EXPECT_GE(first.x1, 6);
    // A copy through a selection over transparent pixels still copies.
    e.upload_selection(rect_mask(16, 12, {10, 8, 14, 12}));
    ASSERT_TRUE(e.copy_selection());
    EXPECT_EQ(e.clipboard->rect, (IRect{10, 8, 14, 12}));
    e.deselect();
    // The cut of an empty layer copies nothing and keeps the clipboard.
    e.upload_selection(rect_mask(16, 12, {2, 2, 4, 6}));
    ASSERT_TRUE(e.cut_selection());
    auto px = layer_rgba(e, 0);
    EXPECT_EQ(pixel(px, 16, 3, 3), (Px8{0, 0, 0, 0}));
    EXPECT_EQ(pixel(px, 16, 4, 3), (Px8{0, 255, 0, 255}));
    EXPECT_EQ(e.drawing.doc->meta.layers[0].rev, 1u);

    const auto id = e.paste_as_layer();
    ASSERT_TRUE(id);
    ASSERT_EQ(e.drawing.doc->meta.layers.size(), 2u);
    EXPECT_EQ(e.drawing.doc->meta.layers[1].name, "Geplakt");
    EXPECT_EQ(e.drawing.doc->meta.active_layer, *id);
    px = layer_rgba(e, 1);
    EXPECT_EQ(pixel(px, 16, 3, 3), (Px8{0, 255, 0, 255}));
    EXPECT_EQ(pixel(px, 16, 4, 3), (Px8{0, 0, 0, 0}));

    // A cut from a locked layer is refused as a whole.
    e.drawing.doc->meta.layers[1].locked = true;
    EXPECT_FALSE(e.cut_selection());
    EXPECT_EQ(layer_rgba(e, 1), px);
}

TEST(Clipboard, PasteLimits) {
    Engine& e = selection_engine(16, 12, 1);
    fill_rect(e, 0, {0, 0, 16, 12}, {9, 9, 9, 255});
    e.upload_selection(rect_mask(16, 12, {8, 6, 16, 12}));
    ASSERT_TRUE(e.copy_selection());
    // A smaller canvas takes the part that fits; one the rectangle misses gives an empty layer.
    Engine& f = selection_engine(12, 8, 1);
    ASSERT_TRUE(f.paste_as_layer());
    auto px = layer_rgba(f, 1);
    EXPECT_EQ(pixel(px, 12, 11, 7), (Px8{9, 9, 9, 255}));
    EXPECT_EQ(pixel(px, 12, 7, 7), (Px8{0, 0, 0, 0}));
    Engine& g = selection_engine(6, 4, 1);
    EXPECT_FALSE(g.copy_selection()); // an empty layer keeps the clipboard as it was
    EXPECT_EQ(g.clipboard->rect, (IRect{8, 6, 16, 12}));
    ASSERT_TRUE(g.paste_as_layer());
    EXPECT_TRUE(std::ranges::all_of(layer_rgba(g, 1), [](uint8_t v) { return v == 0; }));
    // At the layer limit nothing is added.
    Engine& h = selection_engine(6, 4, engine::layer_limit(6, 4));
    EXPECT_FALSE(h.paste_as_layer());
    EXPECT_EQ(h.drawing.doc->meta.layers.size(), engine::layer_limit(6, 4));
}

TEST(Clipboard, MoveToALayer) {
    Engine& e = selection_engine(8, 8, 3);
    fill_rect(e, 0, {0, 0, 4, 4}, {128, 0, 0, 128});
    fill_rect(e, 1, {0, 0, 8, 8}, {0, 0, 255, 255});
    e.upload_selection(rect_mask(8, 8, {0, 0, 2, 2}));
    EXPECT_FALSE(e.move_selection_to_layer(true, 1)); // itself
    EXPECT_FALSE(e.move_selection_to_layer(true, 9));
    e.drawing.doc->meta.layers[2].locked = true;
    EXPECT_FALSE(e.move_selection_to_layer(true, 3));
    e.drawing.doc->meta.layers[2].locked = false;
    e.drawing.doc->meta.layers[2].mask = true;
    EXPECT_FALSE(e.move_selection_to_layer(true, 3));
    const size_t n = entries(e);
    e.upload_selection(rect_mask(8, 8, {6, 6, 8, 8})); // over transparent pixels
    EXPECT_FALSE(e.move_selection_to_layer(true, 2));
    EXPECT_EQ(entries(e), n);

    e.upload_selection(rect_mask(8, 8, {0, 0, 2, 2}));
    EXPECT_EQ(e.move_selection_to_layer(true, 2), 2u);
    auto t = layer_rgba(e, 1);
    EXPECT_EQ(pixel(t, 8, 1, 1), (Px8{128, 0, 127, 255}));
    EXPECT_EQ(pixel(t, 8, 2, 2), (Px8{0, 0, 255, 255}));
    auto s = layer_rgba(e, 0);
    EXPECT_EQ(pixel(s, 8, 1, 1), (Px8{0, 0, 0, 0}));
    EXPECT_EQ(pixel(s, 8, 2, 2), (Px8{128, 0, 0, 128}));
    EXPECT_EQ(entries(e), n + 1);
    EXPECT_EQ(e.drawing.doc->meta.active_layer, 1u);
    EXPECT_TRUE(e.drawing.doc->selection_bytes);

    // Into a new layer, without a selection: the whole visible piece moves.
    e.deselect();
    const auto id = e.move_selection_to_layer(false, 0);
    ASSERT_TRUE(id);
    ASSERT_EQ(e.drawing.doc->meta.layers.size(), 4u);
    EXPECT_EQ(e.drawing.doc->meta.layers[1].name, "Laag 1 (stuk)");
    EXPECT_EQ(e.drawing.doc->meta.active_layer, *id);
    EXPECT_EQ(pixel(layer_rgba(e, 1), 8, 3, 3), (Px8{128, 0, 0, 128}));
    EXPECT_TRUE(std::ranges::all_of(layer_rgba(e, 0), [](uint8_t v) { return v == 0; }));
    EXPECT_EQ(e.gpu.device.error_count(), 0u);
}

namespace {

// Every layer's pixels and the selection, to compare states byte for byte.
struct Snapshot {
    std::vector<uint32_t> ids;
    std::vector<std::vector<uint8_t>> layers;
    std::optional<std::vector<uint8_t>> selection;
    uint32_t active = 0;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const Engine& e) {
    Snapshot s;
    for (size_t i = 0; i < e.drawing.doc->layers.size(); ++i) {
        s.ids.push_back(e.drawing.doc->meta.layers[i].id);
        s.layers.push_back(layer_rgba(e, i));
    }
    s.selection = e.drawing.doc->selection_bytes;
    s.active = e.drawing.doc->meta.active_layer;
    return s;
}

// A drawing with something on both layers and a soft-edged selection over part of it.
Engine& busy(uint32_t layers = 2) {
    Engine& e = selection_engine(24, 16, layers);
    fill_rect(e, 0, {2, 2, 12, 12}, {120, 30, 0, 200});
    fill_rect(e, 1, {8, 0, 24, 10}, {0, 0, 255, 255});
    auto m = rect_mask(24, 16, {4, 4, 10, 10});
    for (size_t y = 4; y < 10; ++y)
        m[y * 24 + 10] = 128;
    e.upload_selection(m);
    return e;
}

} // namespace

TEST(UndoRedo, EveryOperationIsOneStepBothWays) {
    using Op = std::function<bool(Engine&)>;
    struct Case {
        const char* name;
        bool selected;
        Op op;
    };
    const Case cases[] = {
        {"fill_at", true,
         [](Engine& e) {
             return e.fill_at(5, 5, {0, 1, 0}, 0.7f, 0.1f, 2, false);
         }},
        {"fill_selection", true,
         [](Engine& e) {
             return e.fill_selection({0, 1, 0}, 0.5f);
         }},
        {"clear_layer", true,
         [](Engine& e) {
             e.clear_layer(1);
             return true;
         }},
        {"clear a whole layer", false,
         [](Engine& e) {
             e.clear_layer(2);
             return true;
         }},
        {"cut", true, [](Engine& e) { return e.cut_selection(); }},
        {"cut without a selection", false, [](Engine& e) { return e.cut_selection(); }},
        {"paste", true, [](Engine& e) { return e.copy_selection() && e.paste_as_layer(); }},
        {"move to a layer", true, [](Engine& e) { return e.move_selection_to_layer(true, 2).has_value(); }},
        {"move to a new layer", true,
         [](Engine& e) { return e.move_selection_to_layer(false, 0).has_value(); }},
        {"move without a selection", false,
         [](Engine& e) { return e.move_selection_to_layer(true, 2).has_value(); }},
        {"rectangle", true, [](Engine& e) { return rect_sel(e, 1, 1, 7, 5, engine::SelectCombine::Add); }},
        {"wand", true,
         [](Engine& e) { return e.wand_select(20, 3, 0.1f, false, engine::SelectCombine::Replace); }},
        {"layer alpha", true,
         [](Engine& e) { return e.select_layer_alpha(2, engine::SelectCombine::Subtract); }},
        {"feather", true, [](Engine& e) { return e.feather_selection(4); }},
        {"invert", true,
         [](Engine& e) {
             e.invert_selection();
             return true;
         }},
        {"deselect", true,
         [](Engine& e) {
             e.deselect();
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine& e = busy();
        if (!c.selected) e.upload_selection(std::nullopt);
        const Snapshot before = snapshot(e);
        const size_t n = entries(e);
        ASSERT_TRUE(c.op(e));
        ASSERT_EQ(entries(e), n + 1);
        const Snapshot after = snapshot(e);
        EXPECT_NE(after, before);
        ASSERT_TRUE(e.undo());
        EXPECT_EQ(snapshot(e), before);
        ASSERT_TRUE(e.redo());
        EXPECT_EQ(snapshot(e), after);
    }
    Engine& e = busy();
    EXPECT_EQ(e.gpu.device.error_count(), 0u);
}

TEST(UndoRedo, SelectionStreamsThatDoNotFitRemoveTheSelection) {
    Engine& e = selection_engine(8, 8);
    e.select_all();
    e.drawing.held_selection = {true, std::nullopt};
    e.apply_selection_stream(select_::rle_encode(std::vector<uint8_t>(10, 255)));
    EXPECT_FALSE(e.drawing.doc->selection_bytes);
    EXPECT_FALSE(e.drawing.held_selection.open);
    e.apply_selection_stream(select_::rle_encode(std::vector<uint8_t>(64, 9)));
    EXPECT_EQ(sel(e), std::vector<uint8_t>(64, 9));
}

TEST(SelectionTools, TheRegionHoldsForOneStroke) {
    Engine& e = selection_engine(32, 32, 2);
    fill_rect(e, 1, {4, 4, 20, 20}, {0, 0, 0, 255});
    fill_rect(e, 1, {6, 6, 18, 18}, {0, 0, 0, 0});
    e.drawing.doc->meta.layers[1].reference = true;
    e.set_stay_inside(true);
    const size_t n = entries(e);
    ASSERT_TRUE(e.select_region_at(10, 10));
    const auto region = sel(e);
    Rgb colour{1, 0, 0};
    e.begin_stroke(brush::preset_by_key("round_hard").value(), 4, 1, colour, false, 0, 1, true);
    ASSERT_TRUE(e.drawing.stroke);
    // The stroke paints through the region: it stays in force until the stroke ends.
    EXPECT_TRUE(e.drawing.held_selection.open);
    EXPECT_EQ(sel(e), region);
    const float samples[] = {10, 12, 1, 0, 0, 0, 30, 12, 1, 0, 0, 100};
    e.stroke_points(samples);
    e.end_stroke();
    EXPECT_FALSE(e.drawing.doc->selection_bytes);
    EXPECT_FALSE(e.drawing.held_selection.open);
    EXPECT_LE(entries(e), n + 1); // at most the stroke's own step
    // The paint landed inside the enclosed area and nowhere past its lines.
    const auto painted = layer_rgba(e, 0);
    expect_near(pixel(painted, 32, 12, 12), {255, 0, 0, 255}, "inside the lines");
    expect_near(pixel(painted, 32, 25, 12), {0, 0, 0, 0}, "past the lines");

    // An undo of a selection step while a region is in force discards the held selection.
    e.select_all();
    ASSERT_TRUE(e.select_region_at(10, 10));
    e.apply_undo_entry(engine::UndoEntry{engine::UndoEntry::SelectionChange{std::nullopt, std::nullopt}},
                       true);
    EXPECT_FALSE(e.drawing.held_selection.open);
    e.end_stroke();
    EXPECT_FALSE(e.drawing.doc->selection_bytes);

    // A fill on a locked layer refuses before it settles anything.
    e.begin_stroke(brush::preset_by_key("round_hard").value(), 4, 1, colour, false, 0, 1, true);
    ASSERT_TRUE(e.drawing.stroke);
    e.drawing.doc->meta.layers[0].locked = true;
    EXPECT_FALSE(e.fill_at(2, 2, {1, 1, 1}, 1, 0.1f, 2, false));
    EXPECT_TRUE(e.drawing.stroke);
    e.abort_stroke();
}

// A region in force when the drawing is closed or replaced (the stroke is dropped with it)
// belongs to that drawing: the next one must neither save nor get back its selection.
TEST(SelectionTools, TheRegionEndsWithItsDrawing) {
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "new drawing" : "closed");
        Engine& e = selection_engine(32, 32, 2);
        fill_rect(e, 1, {4, 4, 20, 20}, {0, 0, 0, 255});
        fill_rect(e, 1, {6, 6, 18, 18}, {0, 0, 0, 0});
        e.drawing.doc->meta.layers[1].reference = true;
        e.upload_selection(rect_mask(32, 32, {0, 0, 12, 32}));
        e.set_stay_inside(true);
        ASSERT_TRUE(e.select_region_at(10, 10));
        Rgb colour{1, 0, 0};
        e.begin_stroke(brush::preset_by_key("round_hard").value(), 4, 1, colour, false, 0, 1, true);
        ASSERT_TRUE(e.drawing.stroke);
        if (replace) {
            ASSERT_TRUE(e.new_document("Nieuw", 32, 32, std::nullopt));
        } else {
            e.close_document();
            e.drawing.doc = e.install_document(fixture::meta(32, 32, 1), std::nullopt);
        }
        EXPECT_FALSE(e.drawing.held_selection.open);
        EXPECT_FALSE(e.selection_to_save());
        e.end_stroke();
        EXPECT_FALSE(e.drawing.doc->selection_bytes);
    }
}

// A smudge stroke that cannot selection_engine (its layer is not there) ends the region it was to paint
// through, as a refused plain stroke does.
TEST(SelectionTools, ARefusedSmudgeStrokeEndsTheRegion) {
    Engine& e = selection_engine(32, 32, 2);
    fill_rect(e, 1, {4, 4, 20, 20}, {0, 0, 0, 255});
    fill_rect(e, 1, {6, 6, 18, 18}, {0, 0, 0, 0});
    e.drawing.doc->meta.layers[1].reference = true;
    e.drawing.doc->meta.active_layer = 9; // a description naming no layer of its own
    e.set_stay_inside(true);
    ASSERT_TRUE(e.select_region_at(10, 10));
    BrushParams b = brush::preset_by_key("round_hard").value();
    b.smudge = 1.0f;
    Rgb colour{1, 0, 0};
    e.begin_stroke(b, 4, 1, colour, false, 0, 1, true);
    ASSERT_FALSE(e.drawing.stroke);
    EXPECT_FALSE(e.drawing.held_selection.open);
    EXPECT_FALSE(e.drawing.doc->selection_bytes);
}
