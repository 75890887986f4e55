// The layer stack: adding, duplicating, deleting, moving and merging layers, each one undo
// step, with the size-dependent layer limit.
#include <gtest/gtest.h>

#include "gpu_fixture.h"

using fixture::open;

namespace {

// Lists ids bottom first: index 0 is the layer that merge_down refuses as the bottom one.
std::vector<uint32_t> stack_ids(const Engine& e) {
    std::vector<uint32_t> v;
    for (const auto& l : e.drawing.doc->meta.layers)
        v.push_back(l.id);
    return v;
}

// The index found in the meta records also picks the GPU layer, so both lists must keep the same
// order. The id must exist, since the lookup result is dereferenced without a check.
std::vector<uint8_t> stack_pixels(const Engine& e, uint32_t id) {
    return fixture::read(e, e.drawing.doc->layers[*e.drawing.doc->meta.layer_index(id)].texture.texture);
}

// Builds the expected read-back of a canvas in one colour, four bytes a pixel. The width is
// widened to size_t first, so the product is not worked out in 32 bits.
std::vector<uint8_t> stack_filled(const Engine& e, std::array<uint8_t, 4> px) {
    std::vector<uint8_t> v(size_t{e.drawing.doc->meta.width} * e.drawing.doc->meta.height * 4);
    for (size_t i = 0; i < v.size(); i += 4)
        std::copy(px.begin(), px.end(), v.begin() + i);
    return v;
}

} // namespace

TEST(LayerStack, AddedLayersGoAboveTheActiveOneAndUndoTakesThemAway) {
    Engine& e = open(fixture::meta(32, 16, 2));
    // With the bottom layer active, "above the active one" and "on top" are different places: the
    // new layer must land at index 1, between 1 and 2.
    e.drawing.doc->meta.active_layer = 1;
    const uint32_t id = e.add_layer().value();
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(stack_ids(e), (std::vector<uint32_t>{1, 3, 2}));
    EXPECT_EQ(e.drawing.doc->meta.active_layer, 3u);
    const LayerMeta& m = e.drawing.doc->meta.layers[1];
    EXPECT_EQ(m.name, "Laag 3");
    EXPECT_EQ(m.rev, 1u);
    EXPECT_EQ(e.drawing.doc->layers[1].dirty_tiles.size(), 1u);
    EXPECT_TRUE(e.drawing.doc->modified);
    EXPECT_EQ(e.drawing.doc->undo.history.size(), 1u);

    // Undo must bring back the former active layer as well as the stack. Redo then restores the
    // layer under its old id 3 instead of taking a new one.
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(stack_ids(e), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(e.drawing.doc->meta.active_layer, 1u);
    ASSERT_TRUE(e.redo());
    EXPECT_EQ(stack_ids(e), (std::vector<uint32_t>{1, 3, 2}));
    EXPECT_EQ(e.add_layer().value(), 4u); // ids are never given back

    const auto img = e.add_image_layer(stack_filled(e, {10, 20, 30, 40}), "Foto").value();
    EXPECT_EQ(e.drawing.doc->meta.layers[*e.drawing.doc->meta.layer_index(img)].name, "Foto");
    EXPECT_EQ(stack_pixels(e, img), stack_filled(e, {10, 20, 30, 40}));
    // 12 bytes cannot fill this canvas, which needs 32 * 16 * 4 = 2048.
    EXPECT_EQ(e.add_image_layer(std::vector<uint8_t>(12), "Klein").error(),
              "afbeelding heeft verkeerde grootte");
}

TEST(LayerStack, StopsAtTheLimitOfTheCanvasSize) {
    // One layer below the limit of 64 for this size, so the first add succeeds and the second is
    // refused.
    Engine& e = open(fixture::meta(1920, 1080, 63));
    EXPECT_TRUE(e.add_layer().has_value());
    EXPECT_FALSE(e.add_layer().has_value());
    EXPECT_FALSE(e.duplicate_layer(1).has_value());
    // The empty buffer has the wrong size too; getting the limit's message shows that the limit is
    // checked before the pixels.
    EXPECT_EQ(e.add_image_layer({}, "x").error(), "maximum aantal lagen bereikt");
    EXPECT_EQ(e.drawing.doc->meta.layers.size(), 64u);
    // The limit falls as the canvas grows: 14 layers at 4096 x 4096, but 4 at 8192 x 8192, which
    // has four times the pixels.
    EXPECT_EQ(engine::layer_limit(2480, 3508), 27u);
    EXPECT_EQ(engine::layer_limit(4096, 4096), 14u);
    EXPECT_EQ(engine::layer_limit(8192, 8192), 4u);
}

TEST(LayerStack, TheReservedIdIsNeverHandedOut) {
    // A description whose highest id is one below the reserved one reads with no id left.
    DocMeta m = fixture::meta(16, 16, 2);
    m.layers[1].id = doc::NO_LAYER_ID - 1;
    // A stored next id of 5 lies below an id already in use. The reader must raise it to the
    // highest id plus one, which here is the reserved value itself.
    m.next_layer_id = 5;
    auto read = doc::read_document_json(doc::write_document_json(m));
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->next_layer_id, doc::NO_LAYER_ID);
    Engine& e = open(*read);
    // Gives the layer pixels and fills the clipboard, so that the paste and the move below are
    // refused for want of an id and not because there is nothing to paste or move.
    fixture::upload(e, e.drawing.doc->layers[0].texture.texture, stack_filled(e, {9, 9, 9, 255}));
    ASSERT_TRUE(e.copy_selection());

    // Each way of making a layer must refuse by itself once the ids run out, though the stack is
    // far below its size limit.
    EXPECT_FALSE(e.add_layer().has_value());
    EXPECT_EQ(e.add_image_layer(stack_filled(e, {1, 2, 3, 4}), "Foto").error(), "maximum aantal lagen bereikt");
    EXPECT_FALSE(e.duplicate_layer(1).has_value());
    EXPECT_FALSE(e.add_mask_layer(1).has_value());
    EXPECT_FALSE(e.paste_as_layer().has_value());
    EXPECT_FALSE(e.move_selection_to_layer(false, 0).has_value());
    EXPECT_FALSE(e.push_layer(GpuLayer::new_(e.gpu, 16, 16), std::nullopt, std::nullopt).has_value());
    // A refusal must leave no trace: the same stack, next id and active layer, and no undo step.
    // The pixels are compared too, because a move that cleared its source before failing would
    // lose them.
    EXPECT_EQ(stack_ids(e), (std::vector<uint32_t>{1, doc::NO_LAYER_ID - 1}));
    EXPECT_EQ(e.drawing.doc->meta.next_layer_id, doc::NO_LAYER_ID);
    EXPECT_EQ(e.drawing.doc->meta.active_layer, 1u);
    EXPECT_TRUE(e.drawing.doc->undo.history.empty());
    EXPECT_EQ(stack_pixels(e, 1), stack_filled(e, {9, 9, 9, 255}));

    // The id below the reserved one is the last one given.
    m.layers[1].id = 2;
    m.next_layer_id = doc::NO_LAYER_ID - 1;
    // Opened directly, without the trip through JSON, so the next id stands as set above.
    Engine& f = open(m);
    EXPECT_EQ(f.add_layer().value(), doc::NO_LAYER_ID - 1);
    EXPECT_FALSE(f.add_layer().has_value());
    // After the last id the counter rests on the reserved value; it does not wrap round to ids
    // already used.
    EXPECT_EQ(f.drawing.doc->meta.next_layer_id, doc::NO_LAYER_ID);
}

// The engine names the layers it makes with the names the program gives it (in the user's
// language); Dutch until then.
TEST(LayerStack, NewLayersTakeTheNamesTheProgramGives) {
    Engine& e = fixture::engine();
    // The engine is shared with other tests, which expect the Dutch names, so these are kept and
    // put back below.
    const LayerNames dutch = e.layer_names;
    // In the first name %1$s becomes the layer's id, in the copy and mask names the source layer's
    // name: id 2 gives "Layer 2", "Layer 2 copy" and "Mask Layer 2".
    e.layer_names = {"Layer %1$s", "%1$s copy", "Mask %1$s", "Background"};
    ASSERT_TRUE(e.new_document("Tekening", 16, 16, std::nullopt));
    EXPECT_EQ(e.drawing.doc->meta.layers.at(0).name, "Layer 1");
    const uint32_t added = e.add_layer().value();
    // Looks the index up at each call, since every layer added can shift the others.
    const auto name = [&](uint32_t id) { return e.drawing.doc->meta.layers.at(*e.drawing.doc->meta.layer_index(id)).name; };
    EXPECT_EQ(name(added), "Layer " + std::to_string(added));
    EXPECT_EQ(name(e.duplicate_layer(added).value()), "Layer " + std::to_string(added) + " copy");
    EXPECT_EQ(name(e.add_mask_layer(added).value()), "Mask Layer " + std::to_string(added));
    e.layer_names = dutch;
    // Names are taken when a layer is made, so the restored ones apply at once. rfind from
    // position 0 tests only the start of the string.
    EXPECT_EQ(name(e.add_layer().value()).rfind("Laag ", 0), 0u);
}

TEST(LayerStack, DuplicateKeepsEverythingButIdAndName) {
    Engine& e = open(fixture::meta(16, 16, 2));
    LayerMeta& src = e.drawing.doc->meta.layers[0];
    // Sets many fields to telling values, so that one the copy leaves out shows up in the
    // comparison of whole records below.
    src.opacity = 0.25f;
    src.blend = BlendMode::Screen;
    src.locked = true;
    src.private_ = true;
    src.text = "tekst";
    src.group = "groep";
    src.hold = 3;
    src.tiles = {{0, 0, 1}};
    fixture::upload(e, e.drawing.doc->layers[0].texture.texture, stack_filled(e, {1, 2, 3, 4}));
    // The active layer is not the one duplicated: the copy must go above its source, giving 1, id,
    // 2, and not above the active layer.
    e.drawing.doc->meta.active_layer = 2;
    const uint32_t id = e.duplicate_layer(1).value(); // moves the records: `src` is stale
    EXPECT_EQ(stack_ids(e), (std::vector<uint32_t>{1, id, 2}));
    EXPECT_EQ(e.drawing.doc->meta.active_layer, id);
    // Taken by value, so the changes below do not reach the document.
    LayerMeta copy = e.drawing.doc->meta.layers[1];
    EXPECT_EQ(copy.name, "Laag 1 kopie");
    EXPECT_TRUE(copy.tiles.empty());
    EXPECT_EQ(copy.rev, 1u);
    // Puts back the fields that are meant to differ (id, name, tiles and rev); a single comparison
    // then covers all the others.
    copy.id = 1;
    copy.name = "Laag 1";
    copy.tiles = e.drawing.doc->meta.layers[0].tiles;
    copy.rev = e.drawing.doc->meta.layers[0].rev;
    EXPECT_EQ(copy, e.drawing.doc->meta.layers[0]);
    EXPECT_EQ(stack_pixels(e, id), stack_pixels(e, 1));
    EXPECT_FALSE(e.duplicate_layer(99).has_value());
}

TEST(LayerStack, DeleteRefusesTheLastAndLockedLayersAndUndoBringsItBack) {
    Engine& e = open(fixture::meta(16, 16, 3));
    e.drawing.doc->meta.layers[1].locked = true;
    // Layer 2 is the locked one at index 1; id 7 does not exist.
    EXPECT_FALSE(e.delete_layer(2));
    EXPECT_FALSE(e.delete_layer(7));
    // Pixels of its own let the undo prove that it restores the contents and not just the record.
    fixture::upload(e, e.drawing.doc->layers[2].texture.texture, stack_filled(e, {5, 5, 5, 5}));
    e.drawing.doc->meta.active_layer = 3;
    ASSERT_TRUE(e.delete_layer(3));
    EXPECT_EQ(stack_ids(e), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(e.drawing.doc->meta.active_layer, 2u); // the top layer
    EXPECT_TRUE(e.drawing.doc->removed_layers.contains(3));
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(stack_ids(e), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(e.drawing.doc->meta.active_layer, 3u);
    EXPECT_FALSE(e.drawing.doc->removed_layers.contains(3)); // its tiles must stay on disk
    EXPECT_EQ(stack_pixels(e, 3), stack_filled(e, {5, 5, 5, 5}));

    Engine& one = open(fixture::meta(8, 8, 1));
    // A drawing must keep at least one layer, and the refusal records no undo step.
    EXPECT_FALSE(one.delete_layer(1));
    EXPECT_TRUE(one.drawing.doc->undo.history.empty());
}

TEST(LayerStack, MoveClampsToTheTopAndRefusesItsOwnPlace) {
    Engine& e = open(fixture::meta(8, 8, 3));
    // Layer 2 is already at index 1, so nothing would change and no step may be recorded.
    EXPECT_FALSE(e.move_layer(2, 1));
    EXPECT_TRUE(e.drawing.doc->undo.history.empty());
    // Index 50 is past the end and is clamped to the top, index 2.
    ASSERT_TRUE(e.move_layer(1, 50));
    EXPECT_EQ(stack_ids(e), (std::vector<uint32_t>{2, 3, 1}));
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(stack_ids(e), (std::vector<uint32_t>{1, 2, 3}));
}

TEST(LayerStack, MergeDownBlendsIntoTheLowerLayerAsOneUndoStep) {
    Engine& e = open(fixture::meta(8, 8, 2));
    EXPECT_FALSE(e.merge_down(1)); // the bottom layer
    e.drawing.doc->meta.layers[0].locked = true;
    // Merging changes the lower layer's pixels, so a lock on that layer refuses it.
    EXPECT_FALSE(e.merge_down(2));
    e.drawing.doc->meta.layers[0].locked = false;

    fixture::upload(e, e.drawing.doc->layers[1].texture.texture, stack_filled(e, {200, 100, 0, 200}));
    e.drawing.doc->meta.layers[1].opacity = 0.5f;
    const uint64_t rev = e.drawing.doc->meta.layers[0].rev;
    ASSERT_TRUE(e.merge_down(2));
    EXPECT_EQ(stack_ids(e), (std::vector<uint32_t>{1}));
    EXPECT_EQ(e.drawing.doc->meta.active_layer, 1u);
    EXPECT_EQ(e.drawing.doc->meta.layers[0].rev, rev + 1);
    EXPECT_TRUE(e.drawing.doc->removed_layers.contains(2));
    EXPECT_EQ(e.drawing.doc->undo.history.size(), 1u);
    // Opacity 0.5 halves the premultiplied upper pixel (200, 100, 0, 200) to (100, 50, 0, 100).
    // Over the empty lower layer that is the whole result, in all 8 * 8 = 64 pixels.
    fixture::expect_near(
        stack_pixels(e, 1), std::vector<fixture::Px>(64, fixture::Px{100 / 255.0f, 50 / 255.0f, 0, 100 / 255.0f}),
        1, "half");

    // The one step holds both halves of the merge: undo must return the upper layer and also the
    // lower one's former pixels.
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(stack_ids(e), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(stack_pixels(e, 1), stack_filled(e, {0, 0, 0, 0}));
    EXPECT_EQ(stack_pixels(e, 2), stack_filled(e, {200, 100, 0, 200}));

    // A hidden upper layer leaves the lower one as it was.
    e.drawing.doc->meta.layers[1].visible = false;
    fixture::upload(e, e.drawing.doc->layers[0].texture.texture, stack_filled(e, {9, 8, 7, 10}));
    ASSERT_TRUE(e.merge_down(2));
    EXPECT_EQ(stack_pixels(e, 1), stack_filled(e, {9, 8, 7, 10}));
}

TEST(LayerStack, ActiveLayerChangesOnlyToAnExistingOtherLayer) {
    Engine& e = open(fixture::meta(8, 8, 2));
    e.drawing.doc->modified = false;
    // Layer 1 is already active, so choosing it again must not mark the drawing as modified.
    e.set_active_layer(1);
    EXPECT_FALSE(e.drawing.doc->modified);
    e.set_active_layer(9);
    EXPECT_EQ(e.drawing.doc->meta.active_layer, 1u);
    e.set_active_layer(2);
    EXPECT_EQ(e.drawing.doc->meta.active_layer, 2u);
    EXPECT_TRUE(e.drawing.doc->modified);
    // The choice of active layer counts as a change to save but not as a step to undo.
    EXPECT_TRUE(e.drawing.doc->undo.history.empty());
}

TEST(LayerStack, MergeDownUsesTheUpperLayersBlendModeAndNotItsMaskOrClip) {
    // Premultiplied lower b and upper u; the result follows the blend formula on straight colours.
    const std::array<uint8_t, 4> b{51, 128, 230, 255}, u{102, 25, 64, 128};
    struct Case {
        BlendMode mode;
        float opacity;
    };
    for (const Case c : {Case{BlendMode::Multiply, 1.0f}, Case{BlendMode::Difference, 0.5f}}) {
        Engine& e = open(fixture::meta(4, 4, 2));
        fixture::upload(e, e.drawing.doc->layers[0].texture.texture, stack_filled(e, b));
        fixture::upload(e, e.drawing.doc->layers[1].texture.texture, stack_filled(e, u));
        LayerMeta& up = e.drawing.doc->meta.layers[1];
        up.blend = c.mode;
        up.opacity = c.opacity;
        // Clip and alpha lock are set on the upper layer but left out of the expected colours, so
        // a merge that heeded either would show.
        up.clip = up.alpha_lock = true;
        ASSERT_TRUE(e.merge_down(2));
        fixture::Px want;
        const float sa = u[3] / 255.0f * c.opacity, ba = 1.0f;
        for (int k = 0; k < 3; ++k) {
            // Dividing by sa undoes the premultiplying, and the opacity cancels out: it changes
            // how much the upper layer weighs, not its straight colour.
            const float s = u[k] / 255.0f * c.opacity, cs = s / sa, cb = b[k] / 255.0f;
            const float m = c.mode == BlendMode::Multiply ? cb * cs : std::fabs(cb - cs);
            // For red under Multiply: cb = 0.2, cs = 102 / 128 = 0.797, m = 0.159 and sa = 0.502,
            // so 0.498 * 0.2 + 0.502 * 0.159 = 0.18, or about 46 of 255. The first term is zero
            // because the lower layer is opaque.
            want[k] = (1 - ba) * s + (1 - sa) * cb + sa * ba * m;
        }
        want[3] = sa + ba * (1 - sa);
        fixture::expect_near(stack_pixels(e, 1), std::vector<fixture::Px>(16, want), 1,
                             std::string(doc::blend_name(c.mode)));
    }
}
