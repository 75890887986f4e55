/*
 * Drives Engine on a GPU device and checks what the CPU can see of it: fields of the engine
 * record, textures read back as bytes, counts and sizes, and the memory the process holds. The
 * fixture hands out an engine that tests share, and opening a drawing replaces the one it held;
 * the test that fills the tip atlas makes an engine of its own instead. Test pictures are uploaded
 * straight into layer textures, past the engine's own bookkeeping, so a test that needs a fresh
 * composite has to ask for one. Layers are addressed in two ways, by index from 0 and by id from
 * 1, depending on the call.
 */
#include "engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "gpu_fixture.h"
#include "io.h"
#include "peak_memory.h"
#include "tips.h"

namespace {

// The drawings of these tests keep the background a new description has: shown.
DocMeta meta(uint32_t w, uint32_t h, size_t layers) {
    DocMeta m = fixture::meta(w, h, layers);
    m.background_visible = true;
    return m;
}

// Replaces the drawing of the engine that fixture::engine() returns and hands back that same
// engine. Callers may therefore drop the result and go on with a reference they already have, but
// references into the previous drawing's layers must not be used after it.
Engine& open(uint32_t w, uint32_t h, size_t layers) {
    return fixture::open(meta(w, h, layers));
}

// Takes a layer index, not an id. The rectangle is half-open, so {x, y, x + 1, y + 1} is exactly
// one pixel. The upload gets only the texture, so no tile is marked dirty and the drawing is not
// flagged as modified.
void put_pixel(Engine& e, size_t layer, int32_t x, int32_t y, std::array<uint8_t, 4> px) {
    io::upload_rect(e.gpu, e.drawing.doc->layers[layer].texture.texture, {x, y, x + 1, y + 1}, px);
}

// Reads one level of one atlas layer by texel loads in a pass of its own: the atlas itself
// cannot be copied out.
std::vector<uint8_t> atlas_level(const Engine& e, uint32_t layer, uint32_t level) {
    // One source serves both stages, with ENTRY_vs and ENTRY_fs choosing the main. gl_FragCoord
    // lies at pixel centres, so pixel (3, 5) arrives as (3.5, 5.5) and is cut to texel (3, 5).
    // texelFetch neither filters nor picks a level itself, which makes an exact comparison of
    // bytes possible.
    static const char* SRC = R"(
layout(std140, binding = 0) uniform P { ivec4 p; } u;
layout(binding = 1) uniform sampler2DArray atlas_t;
#ifdef ENTRY_vs
void main() {
    gl_Position = full_screen_triangle(gl_VertexID);
}
#endif
#ifdef ENTRY_fs
layout(location = 0) out vec4 o;
void main() { o = texelFetch(atlas_t, ivec3(ivec2(gl_FragCoord.xy), u.p.x), u.p.y); }
#endif
)";
    const auto& dev = e.gpu.device;
    // The binding numbers and kinds must agree with the two declarations in SRC: the uniform block
    // at 0, the array texture at 1.
    auto layout = dev.create_bind_group_layout(
        "atlas_probe",
        {{0, gpu::UniformBinding{}}, {1, gpu::TextureBinding{false, gpu::TextureDimension::D2Array}}});
    gpu::RenderPipelineDescriptor d;
    d.label = "atlas_probe";
    d.layout = {layout};
    // SRC calls full_screen_triangle without defining it, so the common source has to stand in
    // front.
    d.module = dev.create_shader_module("atlas_probe", std::string(gpu::shader_source("common")) + SRC);
    d.vertex_entry = "vs";
    d.fragment_entry = "fs";
    // A single-channel 8-bit target gives one byte for each texel, so the result can be compared
    // with a mask directly.
    d.targets = {{gpu::TextureFormat::R8Unorm, std::nullopt}};
    auto pipe = dev.create_render_pipeline(d);
    auto ubuf = dev.create_buffer({"p", 16, gpu::BufferUsage::UNIFORM | gpu::BufferUsage::COPY_DST});
    // An ivec4 fills 16 bytes in std140. The shader reads only x (layer) and y (level); the two
    // zeros complete the block.
    const int32_t p[4] = {static_cast<int32_t>(layer), static_cast<int32_t>(level), 0, 0};
    e.gpu.queue.write_buffer(ubuf, 0, {reinterpret_cast<const uint8_t*>(p), 16});
    // The target has the size of the level asked for: 256 for level 0, 128 for level 1 and 1 for
    // level 8.
    const uint32_t side = engine::TIP_SIDE >> level;
    auto target = gpu::render_texture(dev, "probe", side, side, gpu::TextureFormat::R8Unorm,
                                      gpu::TextureUsage::COPY_SRC);
    auto enc = dev.create_command_encoder();
    {
        // The inner block ends the life of the pass before enc.finish() is called on its encoder.
        auto pass = enc.begin_render_pass({"probe", {{target.view, 0, 0, gpu::Color{}}}});
        pass.set_pipeline(pipe);
        pass.set_bind_group(
            0, dev.create_bind_group("probe", layout,
                                     {{0, gpu::BufferBinding{ubuf, 0, 16}}, {1, e.res.tip_atlas.view}}));
        pass.draw(3);
    }
    e.gpu.queue.submit(enc.finish());
    auto px =
        io::read_back(e.gpu, target.texture, {0, 0, static_cast<int32_t>(side), static_cast<int32_t>(side)});
    // ASSERT_TRUE cannot stand in a function that returns a value. A failed read is recorded here
    // and yields an empty vector, so the caller's comparison fails too instead of reading a
    // missing result.
    EXPECT_TRUE(px.has_value());
    return px.value_or(std::vector<uint8_t>{});
}

} // namespace

TEST(EngineNew, RecordStartsAsDescribed) {
    Engine& e = fixture::engine();
    EXPECT_EQ(e.gpu.device.error_count(), 0u);
    EXPECT_TRUE(e.redraw);
    EXPECT_FALSE(e.drawing.doc.has_value());
    EXPECT_EQ(e.tools.stroke_seed, 1u);
    EXPECT_EQ(e.display.zoom, 1.0f);
    EXPECT_EQ(e.display.frame_view.mode, engine::FrameViewMode::Off);
    EXPECT_EQ(e.display.viewport.width, 1u);
    EXPECT_TRUE(e.drawing.stroke_dirty.is_empty());
    EXPECT_EQ(e.tools.speed_pressure_gain, 1.5f);
    EXPECT_EQ(e.tools.adjustment_colors[1], (Rgb{0.75f, 0.25f, 0.35f}));
    // Apart from sizeof(DU), which follows its struct, the sizes are written out as numbers, so a
    // changed buffer layout has to be changed here on purpose. The label in the message tells
    // which buffer is off.
    const std::pair<const gpu::Buffer*, uint64_t> buffers[] = {
        {&e.res.layer_uniforms, 34816}, {&e.res.dab_uniforms, 192},   {&e.res.dab_uniforms_second, 80},
        {&e.res.dab_uniforms_pred, 80}, {&e.res.commit_uniforms, 32}, {&e.res.filter_uniforms, 2048},
        {&e.res.display_uniforms, sizeof(DU)}, {&e.res.blit_uniforms, 16}, {&e.res.dab_buffer, 262144}};
    for (const auto& [b, size] : buffers)
        EXPECT_EQ(b->size(), size) << b->desc().label;
    EXPECT_EQ(e.res.dab_buffer.usage(), gpu::BufferUsage::VERTEX | gpu::BufferUsage::COPY_DST);
    EXPECT_EQ(e.res.dummy_mask.texture.format(), e.gpu.mask_format);
    EXPECT_EQ(e.res.dummy_sel.texture.format(), gpu::TextureFormat::R8Unorm);
    const auto& atlas = e.res.tip_atlas.texture.desc();
    // The 64 layers are the limit that the slot test below runs into. Nine levels are the full
    // chain of a 256 x 256 tip, since 256 >> 8 is 1.
    EXPECT_EQ(atlas.layers, 64u);
    EXPECT_EQ(atlas.mip_levels, 9u);
    EXPECT_EQ(e.res.tip_atlas.view.dimension, gpu::TextureDimension::D2Array);
}

TEST(TipAtlas, BuiltInTipsTakeTheFirstLayersInOrder) {
    Engine& e = fixture::engine();
    ASSERT_EQ(e.res.tip_slots.size(), 22u);
    // These literal numbers pin the order itself. The loop below compares the slots with
    // BUILTIN_TIP_KEYS, so reordering that table together with the slots would pass the loop but
    // not these two lines.
    EXPECT_EQ(e.res.tip_slots.at("builtin:hart"), 11u);
    EXPECT_EQ(e.res.tip_slots.at("builtin:bloem"), 12u);
    for (uint32_t i = 0; i < 22; ++i)
        EXPECT_EQ(e.res.tip_slots.at(std::string(engine::BUILTIN_TIP_KEYS[i])), i);
    // What sits in the atlas is the tip itself, row 0 on top, and its first mip.
    const auto want = tips::builtin_tip("builtin:ster").value();
    // Layer 10 is again a literal for the place of this tip. Comparing whole images also catches a
    // flipped upload, which a check of the slot table cannot see.
    EXPECT_EQ(atlas_level(e, 10, 0), want);
    EXPECT_EQ(atlas_level(e, 10, 1), engine::tip_mips(want)[1]);
}

TEST(TipAtlas, MipsAreIntegerMeansOfTwoByTwoBlocks) {
    std::vector<uint8_t> full(65536, 255);
    // A block of four 255s sums to 1020, more than a byte holds, and must still come out as 255. A
    // plain white tip therefore stays white down to the last level.
    auto levels = engine::tip_mips(full);
    ASSERT_EQ(levels.size(), 9u);
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(levels[i].size(), size_t{256u >> i} * (256u >> i));
        EXPECT_EQ(std::count(levels[i].begin(), levels[i].end(), 255), static_cast<long>(levels[i].size()));
    }
    std::vector<uint8_t> m(65536, 0);
    // Index 256 is the first texel of row 1, so three of the four texels of the top left block are
    // set: 765 / 4 = 191.25, kept as 191.
    m[0] = m[1] = m[256] = 255; // the block 255, 255 / 255, 0
    m[2] = 3;                   // 3 / 4 = 0: rounded down
    levels = engine::tip_mips(m);
    EXPECT_EQ(levels[1][0], 191);
    EXPECT_EQ(levels[1][1], 0);
    EXPECT_EQ(levels[2][0], 47); // (191 + 0 + 0 + 0) >> 2
    // Rounding down happens again at each level: 191, 47, 11, 2, then 0 from level 5 on. A small
    // mark vanishes from the smallest levels.
    EXPECT_EQ(levels[8][0], 0);
}

// Uses an engine of its own because it fills the atlas up to the last layer. On the shared engine
// the extra tips would break tests that count on 22 slots. The steps build on each other: refuse,
// replace, fill, overflow, free, and place again.
TEST(TipAtlas, SlotsAreReusedAndRunOutAfterSixtyFour) {
    Engine e = Engine::new_(fixture::ctx());
    std::vector<uint8_t> mask(65536);
    // 256 is 5 more than 251, so each row starts 5 values further than the one above (row 1 starts
    // at 5). Shifted or swapped rows therefore cannot pass as the right image.
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = static_cast<uint8_t>(i % 251);

    const auto before = e.res.tip_slots;
    // One byte short of 256 x 256. The upload must be refused before a slot is taken, which the
    // unchanged slot table shows.
    EXPECT_FALSE(e.upload_brush_tip("eigen:kort", std::vector<uint8_t>(65535, 1)).placed);
    EXPECT_EQ(e.res.tip_slots, before);

    // A key that already has a layer keeps it: only the image changes, and no new slot is used.
    TipUpload again = e.upload_brush_tip("builtin:krijt", mask);
    EXPECT_TRUE(again.placed);
    EXPECT_EQ(again.layer, 3u);
    EXPECT_EQ(e.res.tip_slots, before);
    EXPECT_EQ(atlas_level(e, 3, 0), mask); // the new image replaced the old one

    // The 22 built-in tips leave 64 - 22 = 42 layers. The last one, eigen:41, gets layer 63.
    for (uint32_t i = 0; i < 42; ++i) {
        TipUpload u = e.upload_brush_tip("eigen:" + std::to_string(i), mask);
        ASSERT_TRUE(u.placed);
        EXPECT_EQ(u.layer, 22 + i);
    }
    TipUpload full = e.upload_brush_tip("eigen:teveel", mask);
    EXPECT_FALSE(full.placed);
    // A refused upload reports 64, one past the last layer, so the number must not be used as an
    // index unless placed is true. The key is not recorded either, and the caller gets an error
    // text.
    EXPECT_EQ(full.layer, 64u);
    EXPECT_EQ(e.res.tip_slots.count("eigen:teveel"), 0u);
    EXPECT_FALSE(full.error.empty());
    EXPECT_TRUE(e.upload_brush_tip("eigen:7", mask).placed); // a known key still goes
    // The last layer at its smallest level, a single texel: the far corner of the atlas must have
    // been written, mips included.
    EXPECT_EQ(atlas_level(e, 63, 8), engine::tip_mips(mask)[8]);

    // Tips no brush uses any more give their layers back; built-in tips keep theirs.
    const std::vector<std::string> used = {"eigen:7", "eigen:30"};
    // Two of the 42 own tips are named as used, so 40 go, and 22 + 2 = 24 remain. Nothing is moved
    // together: eigen:30 stays at 22 + 30 = 52, so layer numbers already handed out for kept tips
    // remain valid.
    EXPECT_EQ(e.free_unused_tips(used), 40u);
    EXPECT_EQ(e.res.tip_slots.size(), 24u);
    EXPECT_EQ(e.res.tip_slots.at("builtin:krijt"), 3u);
    EXPECT_EQ(e.res.tip_slots.at("eigen:30"), 52u);
    TipUpload placed = e.upload_brush_tip("eigen:teveel", mask);
    EXPECT_TRUE(placed.placed);
    // The lowest free layer is taken first. Layer 22 belonged to eigen:0, which has just been
    // freed.
    EXPECT_EQ(placed.layer, 22u);
    EXPECT_EQ(e.gpu.device.error_count(), 0u);
}

TEST(InstallDocument, MakesOneLayerTextureEachAndTheWorkingTextures) {
    Engine& e = fixture::engine();
    // The checks are made on the returned CanvasDoc, not on e.drawing. The test creates no such
    // folder; the path only has to come back in d.folder.
    CanvasDoc d = e.install_document(meta(300, 200, 3), std::filesystem::path("/tmp/x.dabo"));
    ASSERT_EQ(d.layers.size(), 3u);
    for (const GpuLayer& l : d.layers) {
        EXPECT_EQ(l.texture.width(), 300u);
        EXPECT_EQ(l.texture.height(), 200u);
        EXPECT_EQ(l.texture.texture.desc().label, "layer");
        EXPECT_TRUE(l.dirty_tiles.empty());
    }
    using namespace gpu::TextureUsage;
    const uint32_t canvas = COPY_SRC | COPY_DST | TEXTURE_BINDING | RENDER_ATTACHMENT;
    // Usage is compared for equality, so a flag too many fails as well as one too few. The mask
    // and pred textures have no copy flags at all, and the selection can be copied into but not
    // out of.
    const std::tuple<const gpu::TextureRecord*, const char*, gpu::TextureFormat, uint32_t> working[] = {
        {&d.below, "below", gpu::TextureFormat::Rgba8Unorm, canvas},
        {&d.scratch_a, "scratch_a", gpu::TextureFormat::Rgba8Unorm, canvas},
        {&d.scratch_b, "scratch_b", gpu::TextureFormat::Rgba8Unorm, canvas},
        {&d.flat, "flat", gpu::TextureFormat::Rgba8Unorm, canvas},
        {&d.mask, "mask", e.gpu.mask_format, TEXTURE_BINDING | RENDER_ATTACHMENT},
        {&d.pred, "pred", e.gpu.mask_format, TEXTURE_BINDING | RENDER_ATTACHMENT},
        {&d.selection, "selection", gpu::TextureFormat::R8Unorm,
         COPY_DST | TEXTURE_BINDING | RENDER_ATTACHMENT},
    };
    for (const auto& [t, label, format, usage] : working) {
        EXPECT_EQ(t->texture.desc().label, label);
        EXPECT_EQ(t->width(), 300u);
        EXPECT_EQ(t->texture.format(), format) << label;
        EXPECT_EQ(t->texture.usage(), usage) << label;
    }
    // A new drawing has no composite yet but also nothing to save, hence recomposite is set while
    // modified is not.
    EXPECT_TRUE(d.recomposite);
    EXPECT_FALSE(d.modified);
    EXPECT_TRUE(d.dirty.is_empty() && d.selection_bounds.is_empty());
    EXPECT_FALSE(d.selection_bytes.has_value());
    // The value selection_hash gives for no selection, as the Selection test below pins it. The
    // saved state of a new drawing thus agrees with its empty selection.
    EXPECT_EQ(d.saved_selection_hash, 0xbd60acb658c79e45ull);
    EXPECT_EQ(d.folder, std::filesystem::path("/tmp/x.dabo"));
    EXPECT_EQ(d.undo.max_entries, 250u);

    // A side of 0 is raised to 1 and the other side is kept, so the working textures can be made
    // even for an empty size. A description without layers is accepted too.
    CanvasDoc empty = e.install_document(meta(0, 5, 0), std::nullopt);
    EXPECT_TRUE(empty.layers.empty());
    EXPECT_EQ(empty.flat.width(), 1u);
    EXPECT_EQ(empty.selection.height(), 5u);
    EXPECT_EQ(e.gpu.device.error_count(), 0u);
}

TEST(InstallDocument, NewLayersReadTransparent) {
    Engine& e = open(40, 30, 2);
    // The argument is an id, so 2 means the second of the two layers.
    auto px = e.read_layer_rgba(2);
    ASSERT_TRUE(px.has_value());
    EXPECT_EQ(px->size(), 40u * 30 * 4);
    // The contents of a newly made texture are undefined in OpenGL, for one, so the zeros have to
    // come from an explicit clear when the layer is made.
    EXPECT_EQ(std::count(px->begin(), px->end(), 0), static_cast<long>(px->size()));
}

// The driver may hold deleted textures that the last draw sampled: the next drawing must not
// open beside the memory of the one it replaces.
TEST(InstallDocument, TheReplacedDrawingsLayersAreGivenBack) {
    // One layer of 4096 x 4096 x 4 bytes is 64 MiB, so the four make 256 MiB, large enough to
    // stand out from other changes in the memory of the process.
    constexpr uint32_t SIDE = 4096;
    constexpr size_t LAYERS = 4;
    constexpr double LAYER_BYTES = double{SIDE} * SIDE * 4 * LAYERS;
    Engine& e = open(SIDE, SIDE, LAYERS);
    const std::vector<uint8_t> paint(std::size_t{SIDE} * SIDE * 4, 200);
    // Writing real pixels makes the memory behind the layers resident; memory that is only
    // reserved need not show in the measurement.
    for (const GpuLayer& l : e.drawing.doc->layers)
        fixture::upload(e, l.texture.texture, paint);
    // The composite is the draw that samples the layers, which puts them in the state this test is
    // about. Waiting for the GPU comes before measuring, so that pending work does not blur the
    // number.
    e.ensure_composite();
    e.gpu.device.poll_wait();
    const auto held = resident_memory();
    ASSERT_TRUE(held.has_value());
    open(16, 16, 1);
    e.gpu.device.poll_wait();
    // At least 192 of the 256 MiB must be gone. The paint vector is alive at both measurements and
    // so cancels out.
    EXPECT_LT(static_cast<double>(*resident_memory()), static_cast<double>(*held) - 0.75 * LAYER_BYTES);
    EXPECT_EQ(e.gpu.device.error_count(), 0u);
}

// Below the allocator's mapping threshold, which grows to the largest block freed, the driver
// takes a 2048 x 2048 canvas from the heap among small blocks: freed, it must still go back.
TEST(InstallDocument, AHeapSizedDrawingsLayersAreGivenBack) {
    constexpr uint32_t SIDE = 2048;
    constexpr size_t LAYERS = 8;
    constexpr double LAYER_BYTES = double{SIDE} * SIDE * 4 * LAYERS;
    // Measures from a small drawing, unlike the test above, which measures from the peak. Here the
    // question is whether memory returns to where it was before the large drawing came.
    Engine& e = open(16, 16, 1);
    std::vector<uint8_t> paint(std::size_t{SIDE} * SIDE * 4, 200);
    // A canvas-sized block freed raises the threshold, as an earlier drawing of the size would.
    std::vector<uint8_t>(paint).swap(paint);
    e.gpu.device.poll_wait();
    const auto before = resident_memory();
    ASSERT_TRUE(before.has_value());
    open(SIDE, SIDE, LAYERS);
    for (const GpuLayer& l : e.drawing.doc->layers)
        fixture::upload(e, l.texture.texture, paint);
    e.ensure_composite();
    e.gpu.device.poll_wait();
    // Swapping with an empty vector frees the block itself, whereas clear() would keep the
    // capacity.
    std::vector<uint8_t>().swap(paint);
    open(16, 16, 1);
    e.gpu.device.poll_wait();
    // The eight layers take 128 MiB together, so at most 32 MiB may remain above the starting
    // level.
    EXPECT_LT(static_cast<double>(*resident_memory()), static_cast<double>(*before) + 0.25 * LAYER_BYTES);
    EXPECT_EQ(e.gpu.device.error_count(), 0u);
}

TEST(InstallDocument, UndoBudgetAndLayerLimitFollowTheCanvasSize) {
    // These three sizes show a lower bound, the range between and an upper bound. 2000 x 2000
    // pixels give 384000000 bytes, which is 96 for each pixel. At that rate 100 x 100 would get
    // only 960000 and is raised to 96 MiB, while 4000 x 4000 would get 1536000000 and is held at
    // 384 MiB.
    EXPECT_EQ(engine::undo_budget(100, 100), 96ull << 20);
    EXPECT_EQ(engine::undo_budget(2000, 2000), 384000000ull); // about 366.2 MiB
    EXPECT_EQ(engine::undo_budget(4000, 4000), 384ull << 20);
    // The limit stays between 4 and 64. The small canvas and the empty one stop at 64, with no
    // division by a zero area, and the two largest keep 4 layers however much one layer takes.
    const std::tuple<uint32_t, uint32_t, uint32_t> limits[] = {{4096, 4096, 14},  {1024, 768, 64},
                                                               {16384, 16384, 4}, {2480, 3508, 27},
                                                               {0, 0, 64},        {15000, 15000, 4}};
    for (const auto& [w, h, want] : limits)
        EXPECT_EQ(engine::layer_limit(w, h), want) << w << "x" << h;
    Engine& e = open(4096, 4096, 1);
    EXPECT_EQ(e.layer_limit(), 14u);
    EXPECT_EQ(e.drawing.doc->undo.budget_bytes, 384ull << 20);
    EXPECT_EQ(e.max_canvas_size(), 16384u);
}

TEST(Layers, DirtyTilesAreTheTouchedTilesOfTheClippedRectangle) {
    Engine& e = open(1000, 1000, 2);
    using Tiles = std::set<std::pair<uint32_t, uint32_t>>;
    // x1 is exclusive, so a rectangle that ends at 0 holds no pixel of the canvas. Nothing may be
    // marked then, and the drawing must not count as modified.
    e.mark_tiles_dirty(0, {-50, -50, 0, 10});
    EXPECT_TRUE(e.drawing.doc->layers[0].dirty_tiles.empty());
    EXPECT_FALSE(e.drawing.doc->modified);
    // Tiles are 256 pixels wide: 250 / 256 is 0 and the last pixel, 259, gives 1, on both axes,
    // hence four tiles.
    e.mark_tiles_dirty(0, {250, 250, 260, 260});
    EXPECT_EQ(e.drawing.doc->layers[0].dirty_tiles, (Tiles{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    EXPECT_TRUE(e.drawing.doc->modified);
    // Clipped to 1000, the rectangle ends at pixel 999. Both 900 / 256 and 999 / 256 are 3, so
    // only the last tile is touched.
    e.mark_tiles_dirty(1, {900, 900, 5000, 5000});
    EXPECT_EQ(e.drawing.doc->layers[1].dirty_tiles, (Tiles{{3, 3}}));
    // Pixels 255 and 256 lie on either side of a tile border. The new tiles join the set, and {3,
    // 3} from the call before stays.
    e.mark_tiles_dirty(1, {255, 0, 257, 1});
    EXPECT_EQ(e.drawing.doc->layers[1].dirty_tiles, (Tiles{{3, 3}, {0, 0}, {1, 0}}));
}

TEST(Layers, ContentBoundsWidenTheVisiblePixels) {
    Engine& e = open(1000, 700, 4);
    EXPECT_FALSE(e.layer_content_bounds(0).has_value());
    EXPECT_FALSE(e.content_bounds().has_value());

    // The pixel covers 500 to 501 across and 300 to 301 down. The checks ask for at least two
    // pixels of margin on each side, 498 to 503 and 298 to 303.
    put_pixel(e, 0, 500, 300, {255, 0, 0, 255});
    auto b = e.layer_content_bounds(0);
    ASSERT_TRUE(b.has_value());
    EXPECT_LE(b->x0, 498);
    EXPECT_LE(b->y0, 298);
    EXPECT_GE(b->x1, 503);
    EXPECT_GE(b->y1, 303);
    EXPECT_GE(b->x0, 490); // a generous bound, not the whole canvas
    EXPECT_LE(b->x1, 510);

    // In the corner there is no room for a margin: the bounds stop at 0 and do not go negative.
    put_pixel(e, 1, 0, 0, {9, 9, 9, 255});
    b = e.layer_content_bounds(1);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->x0, 0);
    EXPECT_EQ(b->y0, 0);

    // Faint pixels are no content, even a whole row of them.
    std::vector<uint8_t> faint(1000 * 4, 0);
    // Starting at 3 with steps of 4 sets only the alpha bytes. An alpha of 2 out of 255 is below
    // what counts as content.
    for (size_t i = 3; i < faint.size(); i += 4)
        faint[i] = 2;
    io::upload_rect(e.gpu, e.drawing.doc->layers[2].texture.texture, {0, 100, 1000, 101}, faint);
    EXPECT_FALSE(e.layer_content_bounds(2).has_value());

    // Hidden layers and mask layers do not count towards the drawing's bounds.
    put_pixel(e, 3, 999, 699, {0, 0, 0, 255});
    e.drawing.doc->meta.layers[3].visible = false;
    auto all = e.content_bounds();
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->x0, 0);
    EXPECT_EQ(all->y0, 0);
    EXPECT_LT(all->x1, 999);
    e.drawing.doc->meta.layers[3].visible = true;
    // The corner pixel at 999, 699 now counts, and its widened bounds are cut to the canvas size
    // of 1000 x 700.
    EXPECT_EQ(e.content_bounds()->x1, 1000);
    EXPECT_EQ(e.content_bounds()->y1, 700);
    e.drawing.doc->meta.layers[3].mask = true;
    EXPECT_LT(e.content_bounds()->x1, 999);
}

TEST(Layers, DownscaleAveragesFourByFourSamples) {
    Engine& e = open(64, 32, 1);
    std::vector<uint8_t> pic(64 * 32 * 4);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            for (uint32_t c = 0; c < 4; ++c)
                pic[(y * 64 + x) * 4 + c] = static_cast<uint8_t>((x * 3 + y * 5 + c * 40) % 256);
    io::upload_rect(e.gpu, e.drawing.doc->layers[0].texture.texture, {0, 0, 64, 32}, pic);
    // The last argument limits the longer side, so 64 x 32 becomes 16 x 8 with the proportions
    // kept.
    auto img = e.downscale_rgba(e.drawing.doc->layers[0].texture.view, 64, 32, 16);
    ASSERT_TRUE(img.has_value());
    ASSERT_EQ(img->width, 16u);
    ASSERT_EQ(img->height, 8u);
    // With a ratio of 4 every sample falls on a texel centre: the mean of the 4 x 4 block.
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            for (uint32_t c = 0; c < 4; ++c) {
                uint32_t sum = 0;
                for (uint32_t j = 0; j < 4; ++j)
                    for (uint32_t i = 0; i < 4; ++i)
                        sum += pic[((y * 4 + j) * 64 + x * 4 + i) * 4 + c];
                // The mean is taken with a fraction here, while the result is a whole byte, hence
                // the tolerance of 1.
                EXPECT_NEAR(img->pixels[(y * 16 + x) * 4 + c], sum / 16.0, 1.0) << x << "," << y << "," << c;
            }
    // At 1:1 the result is a copy: an edge 0 -> 30 stays 0 -> 30, the gradient unchanged.
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            std::fill_n(pic.begin() + (y * 64 + x) * 4, 4, x < 16 ? 0 : 30);
    // Only columns 0 to 31 were overwritten. The picture now has a hard edge at column 16 and the
    // earlier gradient from column 32 on, and both would show blurring.
    io::upload_rect(e.gpu, e.drawing.doc->layers[0].texture.texture, {0, 0, 64, 32}, pic);
    auto same = e.downscale_rgba(e.drawing.doc->layers[0].texture.view, 64, 32, 64);
    ASSERT_TRUE(same.has_value());
    ASSERT_EQ(same->width, 64u);
    EXPECT_EQ(same->pixels, pic);
    // The output size follows the width and height passed in, not the texture, which is 64 x 32
    // here. 700 * 512 / 1000 = 358.4 is rounded to the nearest whole number.
    auto sized = e.downscale_rgba(e.drawing.doc->flat.view, 1000, 700, 512);
    ASSERT_TRUE(sized.has_value());
    EXPECT_EQ(sized->width, 512u);
    EXPECT_EQ(sized->height, 358u);                                                  // round(358.4)
    EXPECT_EQ(e.downscale_rgba(e.drawing.doc->flat.view, 64, 32, 1000)->width, 64u); // never enlarged
}

// A thumbnail handed to the GPU shows the drawing as it was then, however it changes before the
// bytes are taken, and a picture texture used again for the next thumbnail keeps nothing of it.
TEST(Layers, AThumbnailOnItsWayShowsTheDrawingAsItWas) {
    Engine& e = open(64, 32, 1);
    const gpu::Texture& layer = e.drawing.doc->layers[0].texture.texture;
    // The upload bypasses the drawing, so recomposite has to be set by hand. Otherwise a thumbnail
    // could be made from the composite of the previous fill.
    const auto fill = [&](uint8_t v) {
        io::upload_rect(e.gpu, layer, {0, 0, 64, 32}, std::vector<uint8_t>(64 * 32 * 4, v));
        e.drawing.doc->recomposite = true;
    };
    const auto settle = [&](PendingThumbnail& p) {
        while (!e.thumbnail_ready(p))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    fill(40);
    auto first = e.start_thumbnail(16);
    ASSERT_TRUE(first.has_value());
    settle(*first); // its copy has started: the picture texture is free for the next one
    fill(200);
    auto second = e.start_thumbnail(16);
    ASSERT_TRUE(second.has_value());
    // The drawing changes between start and take. The second thumbnail must still show 200, and 90
    // appears only in the one made afresh at the end.
    fill(90);
    // The second argument offers a buffer for reuse. A 16 x 8 picture needs 512 bytes, so these 8
    // must not limit the result.
    const auto a = e.take_thumbnail(*first, std::vector<uint8_t>(8)); // too small to reuse
    const auto b = e.take_thumbnail(*second);
    ASSERT_TRUE(a && b);
    // The layer's grey over the opaque paper.
    const auto grey = [](uint8_t v) {
        // Fill sets alpha to v as well, so the layer covers the paper only partly. The paper
        // brings alpha up to 255 and adds nothing to the colour, which stays v.
        std::vector<uint8_t> px;
        for (int i = 0; i < 16 * 8; ++i)
            px.insert(px.end(), {v, v, v, 255});
        return px;
    };
    EXPECT_EQ(a->pixels, grey(40));
    EXPECT_EQ(b->pixels, grey(200));
    EXPECT_EQ(e.thumbnail(16)->pixels, grey(90));
}

TEST(Layers, QueriesByIdAndPixelAccess) {
    Engine& e = open(8, 4, 3);
    // The fields are set by index and asked for by id: index 1 is id 2. An unknown id such as 99
    // gives the harmless answers, not locked and hold 0.
    e.drawing.doc->meta.layers[1].locked = true;
    e.drawing.doc->meta.layers[2].hold = 5;
    EXPECT_TRUE(e.layer_locked(2));
    EXPECT_FALSE(e.layer_locked(1));
    EXPECT_FALSE(e.layer_locked(99));
    EXPECT_EQ(e.layer_hold(3), 5u);
    EXPECT_EQ(e.layer_hold(99), 0u);
    EXPECT_FALSE(e.active_layer_locked());
    e.drawing.doc->meta.active_layer = 2;
    EXPECT_TRUE(e.active_layer_locked());
    e.drawing.doc->meta.active_layer = 77; // no such layer: the bottom one counts
    e.drawing.doc->meta.layers[0].locked = true;
    EXPECT_TRUE(e.active_layer_locked());

    std::vector<uint8_t> pic(8 * 4 * 4);
    for (size_t i = 0; i < pic.size(); ++i)
        pic[i] = static_cast<uint8_t>(i);
    io::upload_rect(e.gpu, e.drawing.doc->layers[2].texture.texture, {0, 0, 8, 4}, pic);
    // The bytes come back exactly as stored. The first pixel is {0, 1, 2, 3}, and a conversion to
    // straight alpha would have changed it.
    EXPECT_EQ(e.read_layer_rgba(3), pic);
    EXPECT_FALSE(e.read_layer_rgba(4).has_value());
    // While a stroke or an edit is open, reading a layer is refused. Each is set and then reset
    // alone, so the two conditions are shown separately.
    e.drawing.stroke.emplace(Stroker(StrokeSettings{}));
    EXPECT_FALSE(e.read_layer_rgba(3).has_value());
    e.drawing.stroke.reset();
    e.drawing.edit = EditSession{};
    EXPECT_FALSE(e.read_layer_rgba(3).has_value());
    e.drawing.edit.reset();

    e.drawing.doc.reset();
    EXPECT_FALSE(e.layer_locked(2));
    EXPECT_FALSE(e.active_layer_locked());
    EXPECT_FALSE(e.read_layer_rgba(3).has_value());
    EXPECT_FALSE(e.content_bounds().has_value());
}

TEST(Layers, StrokeTexturesAreRemadeOnlyForANewSize) {
    Engine& e = fixture::engine();
    // The shared engine can still hold stroke textures from an earlier drawing, so both are
    // dropped first. Without a drawing there is no size to make them in, and the call does
    // nothing.
    e.drawing.doc.reset();
    e.res.stroke_color_texture.reset();
    e.res.stroke_second_texture.reset();
    e.ensure_stroke_texture(true);
    EXPECT_FALSE(e.res.stroke_color_texture.has_value());
    open(30, 20, 1);
    // True asks for the colour texture and false for the second one, which uses the mask format.
    e.ensure_stroke_texture(true);
    e.ensure_stroke_texture(false);
    ASSERT_TRUE(e.res.stroke_color_texture && e.res.stroke_second_texture);
    EXPECT_EQ(e.res.stroke_color_texture->texture.format(), gpu::TextureFormat::Rgba8Unorm);
    EXPECT_EQ(e.res.stroke_second_texture->texture.format(), e.gpu.mask_format);
    EXPECT_EQ(e.res.stroke_second_texture->texture.desc().label, "streek_dubbel");
    const gpu::Texture first = e.res.stroke_color_texture->texture;
    e.ensure_stroke_texture(true);
    EXPECT_EQ(e.res.stroke_color_texture->texture, first);
    // One pixel more in width is enough to need a new texture; at equal size the same one is kept,
    // as the check above shows.
    open(31, 20, 1);
    e.ensure_stroke_texture(true);
    EXPECT_NE(e.res.stroke_color_texture->texture, first);
    EXPECT_EQ(e.res.stroke_color_texture->width(), 31u);
    const auto piece = e.new_piece_texture();
    EXPECT_EQ(piece.texture.desc().label, "stuk");
    EXPECT_EQ(piece.width(), 31u);
}

TEST(Selection, HashOfTheOptionalMask) {
    EXPECT_EQ(engine::selection_hash(std::nullopt), 0xbd60acb658c79e45ull);
    // Vector b differs from a only by one more zero at the end and c only by one byte in the
    // middle, so each comparison below rests on one difference.
    const std::vector<uint8_t> a(100, 0), b(101, 0);
    std::vector<uint8_t> c = a;
    c[50] = 1;
    // Every part of the input counts: presence, length and bytes.
    EXPECT_NE(engine::selection_hash(a), engine::selection_hash(std::nullopt));
    EXPECT_NE(engine::selection_hash(a), engine::selection_hash(b));
    EXPECT_NE(engine::selection_hash(a), engine::selection_hash(c));
    EXPECT_EQ(engine::selection_hash(c), engine::selection_hash(std::vector<uint8_t>(c)));
}

TEST(Passes, FilterPassesCopiesAndClearing) {
    Engine& e = open(16, 8, 1);
    // The engine is shared, so the test compares with the count at its start and does not assume
    // zero.
    const uint64_t errors = e.gpu.device.error_count();
    std::vector<uint8_t> pic(16 * 8 * 4);
    for (size_t i = 0; i < pic.size(); ++i)
        pic[i] = static_cast<uint8_t>(i * 13 + 1);
    io::upload_rect(e.gpu, e.drawing.doc->layers[0].texture.texture, {0, 0, 16, 8}, pic);
    const IRect all{0, 0, 16, 8};
    // Two passes of one encoder in two slots, the second reading what the first wrote.
    auto enc = e.gpu.device.create_command_encoder();
    const auto& mask = e.gpu.pipelines.filter("fs_mask");
    // With default parameters and the dummy as second input, fs_mask passes its source through
    // unchanged. After two passes scratch_b must therefore equal the uploaded picture, which also
    // shows that the second pass saw the finished output of the first.
    e.run_filter(enc, mask, 0, FU{}, e.drawing.doc->layers[0].texture.view, e.res.dummy_rgba.view,
                 e.drawing.doc->scratch_a.view);
    e.run_filter(enc, mask, 1, FU{}, e.drawing.doc->scratch_a.view, e.res.dummy_rgba.view,
                 e.drawing.doc->scratch_b.view);
    e.gpu.queue.submit(enc.finish());
    EXPECT_EQ(io::read_back(e.gpu, e.drawing.doc->scratch_b.texture, all).value(), pic);

    enc = e.gpu.device.create_command_encoder();
    engine::copy_texture_rect(enc, e.drawing.doc->scratch_b.texture, e.drawing.doc->flat.texture,
                              {4, 2, 9, 5});
    // An empty rectangle must copy nothing and raise no device error, which the count at the end
    // confirms.
    engine::copy_texture_rect(enc, e.drawing.doc->scratch_b.texture, e.drawing.doc->flat.texture,
                              IRect::EMPTY);
    e.gpu.queue.submit(enc.finish());
    auto flat = io::read_back(e.gpu, e.drawing.doc->flat.texture, all).value();
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const size_t i = (static_cast<size_t>(y) * 16 + x) * 4;
            const bool inside = x >= 4 && x < 9 && y >= 2 && y < 5;
            // The 5 x 3 pixels land at the same position in the target, and the pixels around them
            // still read 0.
            EXPECT_EQ(flat[i], inside ? pic[i] : 0);
        }

    e.clear_texture(e.drawing.doc->scratch_b);
    auto cleared = io::read_back(e.gpu, e.drawing.doc->scratch_b.texture, all).value();
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 0), static_cast<long>(cleared.size()));
    EXPECT_EQ(e.gpu.device.error_count(), errors);
}
