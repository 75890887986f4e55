/*
 * Exercises undo history at two levels: a bare stack of entries, checked for trimming, size
 * accounting and grouping, and a whole engine, checked for what undo and redo do to a drawing. The
 * engine tests push entries that describe a change and, where the outcome depends on it, make that
 * change to the drawing by hand, since pushing only records it. Undo then applies an entry's
 * earlier side and moves the entry to the redo list; redo applies the later side and moves it
 * back. The order of pushes therefore fixes what each following undo or redo must show.
 */
#include <gtest/gtest.h>

#include "engine.h"
#include "gpu_fixture.h"
#include "io.h"
#include "select.h"

namespace {

// A fresh drawing with its background shown, as a new description has it.
Engine& undo_engine(uint32_t w, uint32_t h, size_t layers) {
    DocMeta m = fixture::meta(w, h, layers);
    m.background_visible = true;
    return fixture::open(std::move(m));
}

engine::UndoEntry active(uint32_t from, uint32_t to) {
    return engine::UndoEntry{engine::UndoEntry::ActiveLayerChange{from, to}};
}

// Weighs bytes + 64 in the budget, so a test can pick an entry's size. The ones are filler that is
// never decoded, because these entries go only onto bare stacks.
engine::UndoEntry selection_of(size_t bytes) {
    return engine::UndoEntry{
        engine::UndoEntry::SelectionChange{std::vector<uint8_t>(bytes, 1), std::nullopt}};
}

// Valid only for an entry that holds an active layer change; std::get throws for any other kind.
uint32_t from_of(const engine::UndoEntry& e) {
    return std::get<engine::UndoEntry::ActiveLayerChange>(e.kind).from;
}

// Reads the whole texture rather than the painted part, so a comparison also catches pixels
// changed outside the rectangle.
std::vector<uint8_t> undo_layer_px(Engine& e, size_t i) {
    const auto& t = e.drawing.doc->layers[i].texture.texture;
    return io::read_back(e.gpu, t, {0, 0, static_cast<int32_t>(t.width()), static_cast<int32_t>(t.height())})
        .value();
}

// A pixel change of the whole layer, pushed the way strokes push theirs.
void paint_rect(Engine& e, size_t i, IRect r, uint8_t v, bool keep_after = true) {
    const auto& layer = e.drawing.doc->layers[i].texture.texture;
    gpu::CommandEncoder enc = e.gpu.device.create_command_encoder();
    gpu::TextureRecord before = e.snapshot_region(enc, layer, r);
    // The copy is only recorded until it is submitted. It has to go to the queue ahead of the
    // upload, or the before image would hold the new pixels.
    e.gpu.queue.submit(enc.finish());
    // Four bytes per pixel, all set to v: {5, 6, 30, 20} has exclusive right and bottom edges, so
    // it is 25 by 14 pixels and takes 1400 bytes.
    io::upload_rect(e.gpu, layer, r,
                    std::vector<uint8_t>(static_cast<size_t>(r.width() * r.height() * 4), v));
    gpu::CommandEncoder enc2 = e.gpu.device.create_command_encoder();
    std::optional<gpu::TextureRecord> after;
    // Without an after image the entry stands for a clear, and redo has to produce the zeros
    // itself.
    if (keep_after) after = e.snapshot_region(enc2, layer, r);
    e.gpu.queue.submit(enc2.finish());
    // The entry names its layer by id, not by index, so it still finds the right one after layers
    // move and can tell when the layer is gone.
    e.push_undo(engine::UndoEntry{engine::UndoEntry::PixelRect{
        e.drawing.doc->meta.layers[i].id, r, std::move(after), std::move(before), {}}});
}

} // namespace

TEST(UndoStack, CountTrimKeepsTheNewest250) {
    engine::UndoStack s;
    // Far above the 251 * 64 bytes pushed here, so only the limit on the number of entries can
    // trim.
    s.budget_bytes = 1 << 30;
    for (uint32_t i = 0; i < 251; ++i)
        s.push(active(i, 0));
    ASSERT_EQ(s.history.size(), 250u);
    // Entries carry 0 to 250 in push order; dropping the single oldest one leaves 1 at the front.
    EXPECT_EQ(from_of(s.history.front()), 1u);
    EXPECT_EQ(from_of(s.history.back()), 250u);
}

TEST(UndoStack, BudgetCountsRedoAndNeverDropsTheLastEntry) {
    engine::UndoStack s;
    s.budget_bytes = 1000;
    s.push(selection_of(400)); // 464 bytes
    // Two entries make 928 bytes, still within 1000, so both stay.
    s.push(selection_of(400));
    EXPECT_EQ(s.history.size(), 2u);
    // Put straight into the list, because a push would empty redo. That also means nothing has
    // trimmed yet, hence the explicit call.
    s.redo.push_back(selection_of(100)); // 164: together 1092 > 1000
    s.trim();
    // Dropping the oldest entry leaves 464 + 164 = 628 bytes, which fits.
    EXPECT_EQ(s.history.size(), 1u);
    s.push(selection_of(5000)); // larger than the budget: stays alone, redo dropped
    EXPECT_EQ(s.history.size(), 1u);
    EXPECT_TRUE(s.redo.empty());
    EXPECT_EQ(s.history.back().byte_size(), 5064u);
}

TEST(UndoStack, SizesAndGroups) {
    // A group costs only the sum of its members, with no 64 bytes of its own.
    EXPECT_EQ(engine::UndoEntry{engine::UndoEntry::EntryGroup{}}.byte_size(), 0u);
    EXPECT_EQ(active(1, 2).byte_size(), 64u);
    EXPECT_EQ(engine::UndoEntry{engine::UndoEntry::LayerRemoved{}}.tag(), 2u);
    EXPECT_EQ(engine::UndoEntry{engine::UndoEntry::SelectionChange{}}.tag(), 8u);
    engine::UndoEntry px{
        engine::UndoEntry::PixelRect{1, {2, 3, 12, 8}, std::nullopt, gpu::TextureRecord{}, {}}};
    EXPECT_EQ(px.tag(), 0u);
    // The rectangle is 10 by 5 pixels, so one image is 10 * 5 * 4 = 200 bytes. The size comes from
    // the rectangle, as the texture record here is empty, and the missing after image adds
    // nothing.
    EXPECT_EQ(px.byte_size(), 200u);
    // Fills charge their spans; one shared by two steps is charged in both.
    const auto runs = std::make_shared<const engine::PaintedRuns>(
        engine::PaintedRuns{0, {1, 1, 3}, {{0, 2}, {1, 4}, {5, 9}}});
    engine::UndoEntry fills{
        engine::UndoEntry::PixelRect{1, {2, 3, 12, 6}, std::nullopt, std::nullopt, {runs, runs}}};
    // Three row values of 4 bytes and three spans of 8 make 36 bytes per step, 72 for both. With
    // neither image present the rectangle adds nothing.
    EXPECT_EQ(fills.byte_size(), 2u * (3 * 4 + 3 * 8));

    engine::UndoStack s;
    s.budget_bytes = 1 << 20;
    // Ending a group that was never opened is harmless and reports 0 entries, the same as ending
    // an empty one, which leaves no entry in the history.
    EXPECT_EQ(s.end_group(), 0u);
    s.group.emplace();
    EXPECT_EQ(s.end_group(), 0u);
    EXPECT_TRUE(s.history.empty());
    s.group.emplace();
    s.push(active(7, 0));
    EXPECT_EQ(s.end_group(), 1u);
    ASSERT_EQ(s.history.size(), 1u);
    // A group of one is stored as its bare member: the tag is 7, that of an active layer change,
    // and not the group's 9.
    EXPECT_EQ(s.history.back().tag(), 7u);
    s.redo.push_back(active(9, 0));
    s.group.emplace();
    s.push(active(1, 0));
    s.push(selection_of(10));
    EXPECT_EQ(s.redo.size(), 1u); // collecting does not touch redo
    EXPECT_EQ(s.end_group(), 2u);
    // Redo is forgotten only when the finished group enters the history.
    EXPECT_TRUE(s.redo.empty());
    ASSERT_EQ(s.history.back().tag(), 9u);
    EXPECT_EQ(s.history.back().byte_size(), 64u + 74u);
}

TEST(Undo, PixelRectRoundTripsByteForByte) {
    Engine& e = undo_engine(64, 48, 2);
    const auto start = undo_layer_px(e, 1);
    paint_rect(e, 1, {5, 6, 30, 20}, 200);
    const auto painted = undo_layer_px(e, 1);
    paint_rect(e, 1, {0, 0, 64, 48}, 0, false); // a clear: no after image
    // Emptied so that any tile found dirty below was marked by the undo.
    e.drawing.doc->layers[1].dirty_tiles.clear();
    const uint64_t rev = e.drawing.doc->meta.layers[1].rev;

    ASSERT_TRUE(e.undo());
    EXPECT_EQ(undo_layer_px(e, 1), painted);
    // Undo counts as a further change: rev moves forward instead of returning to its earlier
    // value.
    EXPECT_EQ(e.drawing.doc->meta.layers[1].rev, rev + 1);
    EXPECT_FALSE(e.drawing.doc->layers[1].dirty_tiles.empty());
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(undo_layer_px(e, 1), start);
    EXPECT_FALSE(e.undo());
    ASSERT_TRUE(e.redo());
    EXPECT_EQ(undo_layer_px(e, 1), painted);
    ASSERT_TRUE(e.redo());
    EXPECT_EQ(undo_layer_px(e, 1), std::vector<uint8_t>(64 * 48 * 4, 0));
    EXPECT_FALSE(e.redo());

    // A new change after an undo forgets what could be redone.
    ASSERT_TRUE(e.undo());
    // Painting another layer forgets the redo as well, since one stack serves the whole drawing.
    paint_rect(e, 0, {0, 0, 4, 4}, 9);
    EXPECT_FALSE(e.redo());
}

// An entry whose layer no longer exists still moves between history and redo and reports success.
// If it stayed in place, it would block every older entry behind it.
TEST(Undo, ChangeOfARemovedLayerIsANoOpBothWays) {
    Engine& e = undo_engine(32, 32, 2);
    paint_rect(e, 1, {0, 0, 8, 8}, 50);
    std::vector<engine::UndoEntry> group;
    group.push_back(active(1, 1));
    GpuLayer gone = std::move(e.drawing.doc->layers[1]);
    LayerMeta meta = e.drawing.doc->meta.layers[1];
    e.drawing.doc->layers.erase(e.drawing.doc->layers.begin() + 1);
    e.drawing.doc->meta.layers.erase(e.drawing.doc->meta.layers.begin() + 1);
    const auto bottom = undo_layer_px(e, 0);
    ASSERT_TRUE(e.undo()); // the pixel entry of layer 2
    // Layer 1 must stay untouched; an entry resolved to the wrong layer would show here.
    EXPECT_EQ(undo_layer_px(e, 0), bottom);
    ASSERT_EQ(e.drawing.doc->undo.redo.size(), 1u);
    ASSERT_TRUE(e.redo());
    EXPECT_EQ(e.drawing.doc->undo.history.size(), 1u);
}

// The layer's tiles were clean when it left, yet all must be dirty once it is back, or the next
// save would leave its pixels out.
TEST(Undo, UndoingARemovalKeepsTheLayersTilesAtTheNextSave) {
    Engine& e = undo_engine(300, 40, 3);
    paint_rect(e, 1, {0, 0, 300, 40}, 77);
    const auto pixels = undo_layer_px(e, 1);
    e.drawing.doc->layers[1].dirty_tiles.clear();
    e.drawing.doc->meta.active_layer = 2;
    // Removing layer 2 as a layer deletion does: it goes into its undo entry.
    LayerMeta meta = e.drawing.doc->meta.layers[1];
    GpuLayer gl = std::move(e.drawing.doc->layers[1]);
    e.drawing.doc->layers.erase(e.drawing.doc->layers.begin() + 1);
    e.drawing.doc->meta.layers.erase(e.drawing.doc->meta.layers.begin() + 1);
    e.drawing.doc->removed_layers.insert(2);
    e.drawing.doc->meta.active_layer = 3;
    std::vector<engine::UndoEntry> members;
    members.push_back(active(2, 2));
    // The entry owns the texture while the layer is out of the drawing; the 1 is the index at
    // which undo puts it back.
    members.push_back(engine::UndoEntry{engine::UndoEntry::LayerRemoved{1, std::move(gl.texture), meta}});
    members.push_back(active(2, 3));
    e.push_undo(engine::UndoEntry{engine::UndoEntry::EntryGroup{std::move(members)}});
    // The held texture counts 48000 bytes and the two active layer changes 64 each, 48128 in all.
    EXPECT_EQ(e.drawing.doc->undo.history.back().byte_size(), 300u * 40 * 4 + 2 * 64);

    ASSERT_TRUE(e.undo());
    ASSERT_EQ(e.drawing.doc->meta.layers.size(), 3u);
    EXPECT_EQ(e.drawing.doc->meta.layers[1].id, 2u);
    EXPECT_EQ(e.drawing.doc->meta.active_layer, 2u);
    EXPECT_FALSE(e.drawing.doc->removed_layers.contains(2));
    // At 300 by 40 pixels the layer spans two tiles across and one down.
    EXPECT_EQ(e.drawing.doc->layers[1].dirty_tiles,
              (std::set<std::pair<uint32_t, uint32_t>>{{0, 0}, {1, 0}}));
    EXPECT_EQ(undo_layer_px(e, 1), pixels);
    const auto& removed =
        std::get<engine::UndoEntry::EntryGroup>(e.drawing.doc->undo.redo.back().kind).entries[1];
    // Undo handed the texture back to the layer, so the entry waiting in redo holds none; redo
    // takes it out of the drawing again.
    EXPECT_FALSE(std::get<engine::UndoEntry::LayerRemoved>(removed.kind).held.has_value());

    ASSERT_TRUE(e.redo()); // out again, active as after the deletion
    ASSERT_EQ(e.drawing.doc->meta.layers.size(), 2u);
    EXPECT_EQ(e.drawing.doc->meta.active_layer, 3u);
    EXPECT_TRUE(e.drawing.doc->removed_layers.contains(2));
    const auto& again =
        std::get<engine::UndoEntry::EntryGroup>(e.drawing.doc->undo.history.back().kind).entries[1];
    EXPECT_EQ(again.tag(), 2u);
    EXPECT_TRUE(std::get<engine::UndoEntry::LayerRemoved>(again.kind).held.has_value());
}

TEST(Undo, GroupsUndoInReverseAndRedoInOrder) {
    Engine& e = undo_engine(16, 16, 3);
    e.begin_undo_group();
    e.begin_undo_group(); // groups do not nest
    // Layer 1 goes from index 0 to index 2, turning the order 1, 2, 3 into 2, 3, 1.
    e.push_undo(engine::UndoEntry{engine::UndoEntry::LayerOrder{1, 0, 2}});
    e.push_undo(active(1, 3));
    e.push_undo(engine::UndoEntry{engine::UndoEntry::LayerProps{3, e.drawing.doc->meta.layers[2], [&] {
                                                                    LayerMeta m =
                                                                        e.drawing.doc->meta.layers[2];
                                                                    m.opacity = 0.25f;
                                                                    // A marker that would turn up after redo if the
                                                                    // layer's whole description were copied.
                                                                    m.rev = 99;
                                                                    return m;
                                                                }()}});
    // Applied by hand, as the operations themselves would have done.
    std::rotate(e.drawing.doc->meta.layers.begin(), e.drawing.doc->meta.layers.begin() + 1,
                e.drawing.doc->meta.layers.end());
    std::rotate(e.drawing.doc->layers.begin(), e.drawing.doc->layers.begin() + 1,
                e.drawing.doc->layers.end());
    e.drawing.doc->meta.active_layer = 3;
    // Index 1 is layer 3 after the rotation, the layer the recorded property change names.
    e.drawing.doc->meta.layers[1].opacity = 0.25f;
    ASSERT_TRUE(e.undo()); // closes the group first, then takes it back whole
    EXPECT_EQ(e.drawing.doc->meta.layers[0].id, 1u);
    // Layer 3 is back at index 2 with its old opacity, so the property change found it by id
    // although the order differed when it was recorded.
    EXPECT_EQ(e.drawing.doc->meta.layers[2].opacity, 1.0f);
    EXPECT_EQ(e.drawing.doc->meta.active_layer, 1u);
    EXPECT_TRUE(e.drawing.doc->undo.history.empty());
    ASSERT_TRUE(e.redo());
    EXPECT_EQ(e.drawing.doc->meta.layers[2].id, 1u);
    EXPECT_EQ(e.drawing.doc->meta.layers[1].opacity, 0.25f);
    EXPECT_EQ(e.drawing.doc->meta.layers[1].rev, 0u); // rev is not a property
    EXPECT_EQ(e.drawing.doc->meta.active_layer, 3u);
    // Undo has already closed the group, so there is nothing left to end.
    EXPECT_EQ(e.end_undo_group(), 0u);
}

TEST(Undo, SelectionAndDocumentEntries) {
    Engine& e = undo_engine(8, 4, 1);
    std::vector<uint8_t> mask(32, 0);
    // On a canvas 8 wide, index 9 is x 1, y 1, which gives the bounds {1, 1, 2, 2} further down.
    mask[9] = 255;
    e.push_undo(
        engine::UndoEntry{engine::UndoEntry::SelectionChange{std::nullopt, select_::rle_encode(mask)}});
    e.push_undo(engine::UndoEntry{
        engine::UndoEntry::SelectionChange{select_::rle_encode(mask), std::vector<uint8_t>{1, 2, 3}}});
    e.push_undo(engine::UndoEntry{engine::UndoEntry::BackgroundChange{{1, 1, 1}, true, {0, 0, 1}, false}});
    e.push_undo(engine::UndoEntry{
        engine::UndoEntry::PaperChange{PaperKind::Glad, {1, 1, 1}, PaperKind::Kraft, {0.5f, 0.4f, 0.3f}}});
    // Four pushes and no undo yet, so there is nothing to redo.
    ASSERT_TRUE(e.redo() == false);
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(e.drawing.doc->meta.paper, PaperKind::Glad);
    ASSERT_TRUE(e.undo());
    EXPECT_TRUE(e.drawing.doc->meta.background_visible);
    ASSERT_TRUE(e.redo());
    ASSERT_TRUE(e.redo());
    EXPECT_EQ(e.drawing.doc->meta.paper, PaperKind::Kraft);
    // Both entries set the background colour; the paper change is redone last, so its colour
    // replaces {0, 0, 1}. It carries no visibility, so the background stays hidden as the entry
    // before it left it.
    EXPECT_EQ(e.drawing.doc->meta.background, (std::array<float, 3>{0.5f, 0.4f, 0.3f}));
    EXPECT_FALSE(e.drawing.doc->meta.background_visible);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(e.undo());
    // The three undos take back the paper, the background and the second selection change, whose
    // earlier side decodes to the full mask.
    EXPECT_EQ(e.drawing.doc->selection_bytes, mask);
    ASSERT_TRUE(e.undo());
    EXPECT_FALSE(e.drawing.doc->selection_bytes.has_value());
    ASSERT_TRUE(e.redo());
    EXPECT_EQ(e.drawing.doc->selection_bytes, mask);
    EXPECT_EQ(e.drawing.doc->selection_bounds, (IRect{1, 1, 2, 2}));
    ASSERT_TRUE(e.redo()); // a mask that does not fit the canvas: nothing selected
    EXPECT_FALSE(e.drawing.doc->selection_bytes.has_value());
    EXPECT_TRUE(e.drawing.doc->selection_bounds.is_empty());
}
