// Layer masks, merging a range of layers, clipping, groups, locks and the reference layer:
// each one undo step, refusals leaving the drawing as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "gpu_fixture.h"

using fixture::open;

namespace {

// The list runs from the bottom layer to the top one, so comparing it checks the order as well as
// which layers exist.
std::vector<uint32_t> ids(const Engine& e) {
    std::vector<uint32_t> v;
    for (const auto& l : e.drawing.doc->meta.layers)
        v.push_back(l.id);
    return v;
}

// meta.layers and doc->layers run in parallel: the index found by id in the one picks the texture
// in the other. The id must exist, or value() throws.
const gpu::Texture& ops_texture(const Engine& e, uint32_t id) {
    return e.drawing.doc->layers[e.drawing.doc->meta.layer_index(id).value()].texture.texture;
}

std::vector<uint8_t> pixels(const Engine& e, uint32_t id) {
    return fixture::read(e, ops_texture(e, id));
}

// Writing through this reference bypasses the engine: no undo step is recorded and the drawing is
// not marked modified. The tests use that to set up flags while still expecting an empty history.
// Look the layer up again after layers are added or removed, since the reference points into the
// vector.
LayerMeta& layer_meta(Engine& e, uint32_t id) {
    return e.drawing.doc->meta.layers[e.drawing.doc->meta.layer_index(id).value()];
}

std::vector<uint8_t> filled_layer(const Engine& e, std::array<uint8_t, 4> px) {
    std::vector<uint8_t> v(size_t{e.drawing.doc->meta.width} * e.drawing.doc->meta.height * 4);
    for (size_t i = 0; i < v.size(); i += 4)
        std::copy(px.begin(), px.end(), v.begin() + i);
    return v;
}

// An undone step leaves this count, so it tells how many steps can still be undone.
std::size_t history(const Engine& e) {
    return e.drawing.doc->undo.history.size();
}

} // namespace

TEST(MaskLayer, AddedWhiteAboveTheLayerAndRefusedWhereAMaskCannotGo) {
    Engine& e = open(fixture::meta(16, 8, 3));
    e.drawing.doc->meta.layers[0].name = "Lucht";
    // Layer 3 is made active so that the check below proves the new mask takes over as the active
    // layer.
    e.drawing.doc->meta.active_layer = 3;
    const uint32_t m = e.add_mask_layer(1).value();
    EXPECT_EQ(ids(e), (std::vector<uint32_t>{1, m, 2, 3}));
    const LayerMeta& l = layer_meta(e, m);
    EXPECT_EQ(l.name, "Masker Lucht");
    EXPECT_TRUE(l.mask && l.visible);
    EXPECT_EQ(l.opacity, 1.0f);
    EXPECT_FALSE(l.clip || l.locked || l.reference || l.private_ || l.group || l.text);
    EXPECT_EQ(e.drawing.doc->meta.active_layer, m);
    EXPECT_EQ(pixels(e, m), filled_layer(e, {255, 255, 255, 255}));
    EXPECT_EQ(history(e), 1u);

    // A layer has at most one mask, and a mask has none.
    EXPECT_FALSE(e.add_mask_layer(1).has_value());
    // A mask as target and an id that is not in the drawing are refused too, adding neither a
    // layer nor an undo step.
    EXPECT_FALSE(e.add_mask_layer(m).has_value());
    EXPECT_FALSE(e.add_mask_layer(99).has_value());
    EXPECT_EQ(e.drawing.doc->meta.layers.size(), 4u);
    EXPECT_EQ(history(e), 1u);

    ASSERT_TRUE(e.undo());
    EXPECT_EQ(ids(e), (std::vector<uint32_t>{1, 2, 3}));

    Engine& full = open(fixture::meta(8, 8, 64)); // the limit of a small canvas
    EXPECT_FALSE(full.add_mask_layer(1).has_value());
    EXPECT_EQ(full.drawing.doc->meta.layers.size(), 64u);
}

TEST(MaskLayer, ApplyKeepsWhiteAndTransparentAndTakesAwayBlackAsOneStep) {
    // Columns of the mask: opaque black, transparent, opaque red, half-covering grey.
    const std::array<std::array<uint8_t, 4>, 4> mask_px{
        {{0, 0, 0, 255}, {0, 0, 0, 0}, {255, 0, 0, 255}, {40, 40, 40, 128}}};
    const uint32_t w = 8, h = 4;
    Engine& e = open(fixture::meta(w, h, 3));
    fixture::Rng rng{7};
    const std::vector<uint8_t> below = fixture::random_premultiplied(rng, w * h);
    std::vector<uint8_t> mask(w * h * 4);
    // (i % 8) / 2 gives each mask colour two columns: pixel 13 lies in column 5 and takes entry 2,
    // the red one.
    for (uint32_t i = 0; i < w * h; ++i)
        std::copy_n(mask_px[(i % w) / 2].begin(), 4, mask.begin() + i * 4);
    fixture::upload(e, ops_texture(e, 2), below);
    fixture::upload(e, ops_texture(e, 3), mask);
    // The flag alone turns layer 3 into a mask, without an undo step, so applying it is the only
    // step counted below.
    layer_meta(e, 3).mask = true;
    e.drawing.doc->meta.active_layer = 1;
    const uint64_t rev = layer_meta(e, 2).rev;

    ASSERT_TRUE(e.apply_mask_layer(3));
    EXPECT_EQ(ids(e), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(e.drawing.doc->meta.active_layer, 2u);
    EXPECT_EQ(layer_meta(e, 2).rev, rev + 1);
    EXPECT_TRUE(e.drawing.doc->removed_layers.contains(3));
    EXPECT_EQ(history(e), 1u);
    std::vector<fixture::Px> want(w * h);
    for (uint32_t i = 0; i < w * h; ++i) {
        const fixture::Px mk = fixture::from_bytes(mask, i), b = fixture::from_bytes(below, i);
        // The mask is laid over white before its luminance is taken; being premultiplied, each
        // channel becomes c + 1 - a. Transparent gives 1 and keeps the layer, opaque black gives
        // 0, opaque red gives 0.299, and the grey gives 40/255 + 1 - 128/255, about 0.65.
        const float lum = std::clamp(0.299f * (mk[0] + 1 - mk[3]) + 0.587f * (mk[1] + 1 - mk[3]) +
                                         0.114f * (mk[2] + 1 - mk[3]),
                                     0.0f, 1.0f);
        // Alpha is scaled along with the colours, which keeps the result premultiplied.
        want[i] = {b[0] * lum, b[1] * lum, b[2] * lum, b[3] * lum};
    }
    fixture::expect_near(pixels(e, 2), want, 1, "masked layer");

    ASSERT_TRUE(e.undo());
    EXPECT_EQ(ids(e), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(e.drawing.doc->meta.active_layer, 1u);
    EXPECT_TRUE(layer_meta(e, 3).mask);
    // Undo must return the exact bytes, without the tolerance used above. They have to come from
    // stored pixels: under the black columns everything became zero, so no calculation could bring
    // them back.
    EXPECT_EQ(pixels(e, 2), below);
    EXPECT_EQ(pixels(e, 3), mask);
    ASSERT_TRUE(e.redo());
    EXPECT_EQ(ids(e), (std::vector<uint32_t>{1, 2}));
    fixture::expect_near(pixels(e, 2), want, 1, "masked layer after redo");
}

TEST(MaskLayer, ApplyIsRefusedOnTheBottomOnANonMaskAndOnLockedLayers) {
    Engine& e = open(fixture::meta(8, 8, 3));
    layer_meta(e, 1).mask = true;
    layer_meta(e, 3).mask = true;
    EXPECT_FALSE(e.apply_mask_layer(1)); // nothing below it
    EXPECT_FALSE(e.apply_mask_layer(2)); // not a mask
    EXPECT_FALSE(e.apply_mask_layer(42));
    // Both layers of the pair are tried, since applying changes the lower one and removes the
    // mask. Each lock is set alone so that one refusal cannot hide the other.
    layer_meta(e, 2).locked = true; // the layer that would change
    EXPECT_FALSE(e.apply_mask_layer(3));
    layer_meta(e, 2).locked = false;
    layer_meta(e, 3).locked = true; // the layer that would go
    EXPECT_FALSE(e.apply_mask_layer(3));
    EXPECT_EQ(ids(e), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(history(e), 0u);
    EXPECT_FALSE(e.drawing.doc->modified);
}

// A mask taken away by applying it and brought back by undo is on disk again after the
// next save, whether a save came between or not.
TEST(MaskLayer, UndoneApplyKeepsTheMaskTilesThroughTheNextSave) {
    for (const bool save_between : {false, true}) {
        // mkdtemp fills in the XXXXXX in place, so this has to be a writable array rather than a
        // pointer to a literal.
        char t[] = "/tmp/brimlet-mask-XXXXXX";
        const std::filesystem::path dir = std::filesystem::path(mkdtemp(t)) / "masker.dabo";
        Engine& e = fixture::engine();
        ASSERT_TRUE(e.new_document("masker", 300, 20, dir).has_value());
        fixture::upload(e, ops_texture(e, 1), filled_layer(e, {0, 0, 200, 200}));
        // The upload goes straight to the texture, so the engine has to be told which pixels
        // changed for the save to take them. The first argument is the layer's index, 0, not its
        // id, 1.
        e.mark_tiles_dirty(0, {0, 0, 300, 20});
        const uint32_t m = e.add_mask_layer(1).value();
        ASSERT_TRUE(e.save().has_value());
        ASSERT_TRUE(e.apply_mask_layer(m));
        // With a save in between, the drawing is written while the mask is gone, and the save
        // after the undo has to write its tiles again. Without one, the mask's tiles from the
        // first save must not be lost because applying put its id in removed_layers.
        if (save_between) {
            ASSERT_TRUE(e.save().has_value());
        }
        ASSERT_TRUE(e.undo());
        ASSERT_TRUE(e.save().has_value());

        // Opening the drawing again makes the checks below read what was saved, not the textures
        // still in memory.
        ASSERT_TRUE(e.open_document(dir).has_value()) << save_between;
        ASSERT_EQ(ids(e), (std::vector<uint32_t>{1, m}));
        EXPECT_TRUE(layer_meta(e, m).mask);
        EXPECT_EQ(pixels(e, m), filled_layer(e, {255, 255, 255, 255})) << save_between;
        EXPECT_EQ(pixels(e, 1), filled_layer(e, {0, 0, 200, 200})) << save_between;
        e.close_document();
        std::filesystem::remove_all(dir.parent_path());
    }
}

TEST(MergeRange, FourLayersBecomeOneAndOneUndoBringsThemAllBack) {
    Engine& e = open(fixture::meta(8, 8, 5));
    fixture::Rng rng{3};
    std::vector<std::vector<uint8_t>> before;
    for (uint32_t id = 1; id <= 5; ++id) {
        before.push_back(fixture::random_premultiplied(rng, 64));
        fixture::upload(e, ops_texture(e, id), before.back());
    }
    e.drawing.doc->meta.active_layer = 5;
    // The result is the number of layers that disappear: ids 2 to 5 are four layers, so 3. The
    // merged picture stays in the lowest of them, id 2.
    EXPECT_EQ(e.merge_layer_range(5, 2), 3u); // either order
    EXPECT_EQ(ids(e), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(history(e), 1u);
    const std::vector<uint8_t> merged = pixels(e, 2);
    EXPECT_NE(merged, before[1]);

    ASSERT_TRUE(e.undo());
    EXPECT_EQ(ids(e), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    for (uint32_t id = 1; id <= 5; ++id)
        EXPECT_EQ(pixels(e, id), before[id - 1]) << id;
    EXPECT_EQ(e.drawing.doc->meta.active_layer, 5u);
    ASSERT_TRUE(e.redo());
    EXPECT_EQ(ids(e), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(pixels(e, 2), merged);

    // Two layers: the merge's own entry, not a group around it.
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(e.merge_layer_range(1, 2), 1u);
    EXPECT_EQ(e.drawing.doc->undo.history.back().tag(), 9u);
    // std::get throws when the entry holds another kind, so this checks the kind as well as the
    // size. A group wrapped around a single merge would hold one entry, not four.
    EXPECT_EQ(std::get<engine::UndoEntry::EntryGroup>(e.drawing.doc->undo.history.back().kind).entries.size(),
              4u);
}

TEST(MergeRange, AFullHistoryStillTakesTheRangeBackInOneUndo) {
    Engine& e = open(fixture::meta(8, 8, 4));
    // These entries change nothing; they only bring the history to its limit of 250.
    for (int k = 0; k < 250; ++k)
        e.push_undo(engine::UndoEntry{engine::UndoEntry::ActiveLayerChange{1, 1}});
    EXPECT_EQ(e.merge_layer_range(1, 4), 3u);
    // At the limit an added step pushes out an old one, so the length stays 250 and does not show
    // how many steps the merge recorded. The single undo below does: it has to bring all four
    // layers back.
    EXPECT_EQ(history(e), 250u);
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(ids(e), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST(MergeRange, LockedLayersMasksAndSingleLayersAreRefused) {
    struct Case {
        const char* what;
        uint32_t a, b;
        uint32_t locked, mask; // layer ids, 0 = none
    };
    const Case cases[] = {
        {"locked inside", 1, 4, 3, 0}, {"locked at the bottom", 2, 4, 2, 0}, {"mask inside", 1, 4, 0, 2},
        {"one layer", 3, 3, 0, 0},     {"unknown layer", 1, 9, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case opens a new drawing, so the flags of one case do not reach the next.
        Engine& e = open(fixture::meta(8, 8, 4));
        if (c.locked) layer_meta(e, c.locked).locked = true;
        if (c.mask) layer_meta(e, c.mask).mask = true;
        // A return of 0 means nothing was merged. The range is refused as a whole: with layer 3
        // locked, layers 1 and 2 are not merged either.
        EXPECT_EQ(e.merge_layer_range(c.a, c.b), 0u) << c.what;
        EXPECT_EQ(ids(e), (std::vector<uint32_t>{1, 2, 3, 4})) << c.what;
        EXPECT_EQ(history(e), 0u) << c.what;
    }
}

TEST(LayerFlags, ClipAndLockRecordAStepOnlyWhenTheyChange) {
    Engine& e = open(fixture::meta(8, 8, 2));
    // Both flags are already false, so these calls must leave no step and no modified mark.
    e.set_layer_clip(2, false);
    e.set_layer_locked(2, false);
    EXPECT_EQ(history(e), 0u);
    EXPECT_FALSE(e.drawing.doc->modified);

    e.set_layer_clip(2, true);
    e.set_layer_locked(1, true);
    EXPECT_TRUE(layer_meta(e, 2).clip);
    EXPECT_TRUE(layer_meta(e, 1).locked);
    EXPECT_EQ(history(e), 2u);
    EXPECT_TRUE(e.drawing.doc->modified);
    // Steps come back in reverse order: first the lock on layer 1, then the clip on layer 2. The
    // redo then restores the clip, the step undone last.
    ASSERT_TRUE(e.undo());
    EXPECT_FALSE(layer_meta(e, 1).locked);
    ASSERT_TRUE(e.undo());
    EXPECT_FALSE(layer_meta(e, 2).clip);
    ASSERT_TRUE(e.redo());
    EXPECT_TRUE(layer_meta(e, 2).clip);
}

TEST(LayerFlags, GroupNamesAreCutAtFortyCharactersAndBlankOnesLeaveTheGroup) {
    Engine& e = open(fixture::meta(8, 8, 1));
    std::string fifty;
    for (int k = 0; k < 50; ++k)
        fifty += k % 2 ? "é" : "a"; // two-byte characters count once
    e.set_layer_group(1, fifty);
    // Forty characters are twenty pairs of "a" (one byte) and "é" (two bytes), so 20 * 3 = 60
    // bytes. A cut at forty bytes would give a shorter name.
    const std::string forty = fifty.substr(0, 60);
    EXPECT_EQ(layer_meta(e, 1).group, forty);
    e.set_layer_group(1, forty); // the same group again
    EXPECT_EQ(history(e), 1u);
    e.set_layer_group(1, " bos "); // kept untrimmed
    EXPECT_EQ(layer_meta(e, 1).group, " bos ");
    // The wide space U+3000 counts as blank too, so a test for ASCII spaces alone would not do.
    e.set_layer_group(1, "  \t\u3000");
    EXPECT_FALSE(layer_meta(e, 1).group.has_value());
    // The layer is already without a group, so this records nothing. The three steps are the long
    // name, " bos " and the blank one.
    e.set_layer_group(1, std::nullopt);
    EXPECT_EQ(history(e), 3u);
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(layer_meta(e, 1).group, " bos ");
}

TEST(LayerFlags, OneReferenceLayerAtATimeInOneStep) {
    Engine& e = open(fixture::meta(8, 8, 3));
    e.set_reference_layer(1, true);
    layer_meta(e, 3).reference = true; // a drawing may arrive with several
    // Moving the reference to layer 2 clears it on layers 1 and 3 within the same step, so a
    // single undo has to give both of them back.
    e.set_reference_layer(2, true);
    EXPECT_EQ(history(e), 2u);
    EXPECT_FALSE(layer_meta(e, 1).reference);
    EXPECT_TRUE(layer_meta(e, 2).reference);
    EXPECT_FALSE(layer_meta(e, 3).reference);
    e.set_reference_layer(2, true); // nothing to change
    EXPECT_EQ(history(e), 2u);

    ASSERT_TRUE(e.undo());
    EXPECT_TRUE(layer_meta(e, 1).reference);
    EXPECT_FALSE(layer_meta(e, 2).reference);
    EXPECT_TRUE(layer_meta(e, 3).reference);
    // Clearing through layer 3 also clears layer 1, which the undo had made a reference again.
    e.set_reference_layer(3, false);
    for (const LayerMeta& l : e.drawing.doc->meta.layers)
        EXPECT_FALSE(l.reference) << l.id;
    e.set_reference_layer(9, true);
    // The unknown id added nothing: the two steps are the first call, which was not undone, and
    // the clearing just above.
    EXPECT_EQ(history(e), 2u);
}
