// The engine's construction and the queries its files share: the GPU resources made once by
// `Engine::new_`, the working textures of a newly installed drawing, the brush-tip atlas, the
// layer limits and content bounds, dirty tiles, read-backs and the filter pass all files use.
#include "engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "engine_internal.h"
#include "gpu_contents.h"
#include "hash.h"
#include "logging.h"
#include "pages.h"
#include "tips.h"
#include "uitext.h"

using namespace engine;
using namespace engine::detail;

namespace engine {

const std::array<std::string_view, 22> BUILTIN_TIP_KEYS = {
    "builtin:borstel", "builtin:spons",    "builtin:spetters", "builtin:krijt",    "builtin:blad",
    "builtin:korrel",  "builtin:plat",     "builtin:waaier",   "builtin:haar",     "builtin:gras",
    "builtin:ster",    "builtin:hart",     "builtin:bloem",    "builtin:wolk",     "builtin:sneeuw",
    "builtin:raster",  "builtin:pastel",   "builtin:vlek",     "builtin:arcering", "builtin:vacht",
    "builtin:steen",   "builtin:glinster",
};

std::vector<std::vector<uint8_t>> tip_mips(std::span<const uint8_t> mask) {
    std::vector<std::vector<uint8_t>> levels;
    levels.emplace_back(mask.begin(), mask.end());
    for (uint32_t side = TIP_SIDE / 2; side >= 1; side /= 2) {
        const std::vector<uint8_t>& prev = levels.back();
        const uint32_t ps = side * 2;
        std::vector<uint8_t> next(size_t{side} * side);
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x) {
                const size_t i = size_t{2 * y} * ps + 2 * x;
                next[size_t{y} * side + x] = static_cast<uint8_t>(
                    (uint32_t{prev[i]} + prev[i + 1] + prev[i + ps] + prev[i + ps + 1]) >> 2);
            }
        levels.push_back(std::move(next));
    }
    return levels;
}

uint64_t selection_hash(const std::optional<std::vector<uint8_t>>& mask) {
    hash::SipHash13 h;
    h.write_u64_le(mask ? 1 : 0);
    if (mask) {
        h.write_u64_le(mask->size());
        h.write(*mask);
    }
    return h.finish();
}

uint64_t undo_budget(uint32_t width, uint32_t height) {
    constexpr uint64_t lo = 96ull << 20, hi = 384ull << 20;
    return std::clamp(uint64_t{width} * height * 96, lo, hi);
}

void copy_texture_rect(gpu::CommandEncoder& enc, const gpu::Texture& src, const gpu::Texture& dst,
                       IRect rect) {
    if (rect.is_empty()) return;
    if (rect.x0 < 0 || rect.y0 < 0) logging::panic("copy_texture_rect: rechthoek buiten de textuur");
    const gpu::Origin3D at{static_cast<uint32_t>(rect.x0), static_cast<uint32_t>(rect.y0), 0};
    enc.copy_texture_to_texture(
        {src, 0, at}, {dst, 0, at},
        {static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height()), 1});
}

uint32_t layer_limit(uint32_t width, uint32_t height) {
    constexpr uint64_t pixels_budget = 943718400;
    const uint64_t bytes = std::max<uint64_t>(uint64_t{width} * height * 4, 1);
    if (bytes > pixels_budget) return 4;
    return static_cast<uint32_t>(std::clamp<uint64_t>(pixels_budget / bytes, 4, 64));
}

} // namespace engine

namespace {

// A tip and its mips into its layer of the atlas.
void write_tip(const gpu::Queue& queue, const gpu::Texture& atlas, uint32_t layer,
               std::span<const uint8_t> mask) {
    const auto levels = engine::tip_mips(mask);
    for (uint32_t i = 0; i < levels.size(); ++i) {
        const uint32_t side = engine::TIP_SIDE >> i;
        queue.write_texture({atlas, i, {0, 0, layer}}, levels[i], {0, side, side}, {side, side, 1});
    }
}

} // namespace

GpuLayer GpuLayer::new_(const gpu::GpuContext& gpu, uint32_t width, uint32_t height) {
    GpuLayer l;
    l.texture =
        canvas_texture(gpu.device, "layer", width, height, gpu::TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    return l;
}

// The side of the stand-in colour textures ("dummy_rgba") and of the one-colour picture below
// ("below one"), whose every texel holds the same. A software rasterizer compiles a shader's
// texture reads for each mix of power-of-two and other sides among its textures: with no power
// of two here either, the composite's first pass and the layer over it, on a canvas of a
// screen's size, share one compiled shader instead of two the first frame waits for.
constexpr uint32_t STAND_IN_SIDE = 3;

std::string LayerNames::filled(std::string_view templ, std::string_view value) {
    std::string text(templ);
    if (const auto at = text.find("%1$s"); at != std::string::npos) text.replace(at, 4, value);
    return text;
}

Engine Engine::new_(gpu::GpuContext ctx) {
    using gpu::TextureFormat;
    using gpu::TextureUsage::RENDER_ATTACHMENT;
    using gpu::TextureUsage::TEXTURE_BINDING;
    const gpu::Device dev = ctx.device;
    Engine e;
    e.gpu = std::move(ctx);

    e.res.dummy_rgba = canvas_texture(dev, "dummy_rgba", STAND_IN_SIDE, STAND_IN_SIDE,
                                      TextureFormat::Rgba8Unorm, TEXTURE_BINDING | RENDER_ATTACHMENT);
    e.res.dummy_mask =
        canvas_texture(dev, "dummy_mask", 1, 1, e.gpu.mask_format, TEXTURE_BINDING | RENDER_ATTACHMENT);
    e.res.dummy_sel =
        canvas_texture(dev, "dummy_sel", 1, 1, TextureFormat::R8Unorm, TEXTURE_BINDING | RENDER_ATTACHMENT);

    gpu::TextureDescriptor atlas;
    atlas.label = "penseelvormen";
    atlas.width = engine::TIP_SIDE;
    atlas.height = engine::TIP_SIDE;
    atlas.layers = engine::TIP_LAYERS;
    atlas.mip_levels = engine::TIP_MIPS;
    atlas.dimension = gpu::TextureDimension::D2Array;
    atlas.format = TextureFormat::R8Unorm;
    atlas.usage = gpu::TextureUsage::COPY_DST | TEXTURE_BINDING;
    e.res.tip_atlas = gpu::make_texture(dev, atlas);

    gpu::SamplerDescriptor tip;
    tip.label = "tip";
    tip.mag_filter = gpu::FilterMode::Linear;
    tip.min_filter = gpu::FilterMode::Linear;
    tip.mipmap_filter = gpu::FilterMode::Linear;
    e.res.tip_sampler = dev.create_sampler(tip);

    e.res.layer_uniforms = uniform_buffer(dev, "layer_uniforms", 34816);
    e.res.dab_uniforms = uniform_buffer(dev, "dab_u", 192);
    e.res.dab_uniforms_second = uniform_buffer(dev, "dab_u2", 80);
    e.res.dab_uniforms_pred = uniform_buffer(dev, "dab_u_pred", 80);
    e.res.commit_uniforms = uniform_buffer(dev, "commit_u", 32);
    e.res.filter_uniforms = uniform_buffer(dev, "filter_u", 2048);
    e.res.display_uniforms = uniform_buffer(dev, "display_u", sizeof(DU));
    e.res.blit_uniforms = uniform_buffer(dev, "blit_u", 16);
    e.res.preview_uniforms = uniform_buffer(dev, "preview_u", sizeof(LU));
    e.gpu.queue.write_buffer(e.res.preview_uniforms, 0, engine::detail::preview_record());
    e.res.dab_buffer =
        dev.create_buffer({"dabs", 262144, gpu::BufferUsage::VERTEX | gpu::BufferUsage::COPY_DST});

    // The built-in tips keep the first layers, in their order, from the start; they are painted
    // with the atlas's first use (the first stroke or brush preview, or a tip of one's own put in
    // it), which a start does not wait for, nor give the atlas's memory to. Painted on the CPU,
    // each on its own; only the upload needs the thread that has the GPU's context.
    for (std::size_t i = 0; i < engine::BUILTIN_TIP_KEYS.size(); ++i)
        e.res.tip_slots.emplace(std::string(engine::BUILTIN_TIP_KEYS[i]), static_cast<uint32_t>(i));
    gpu::fill_on_first_use(e.res.tip_atlas.texture, [queue = e.gpu.queue,
                                                     workers = e.workers.get()](const gpu::Texture& texture) {
        std::array<std::optional<tips::TipMask>, engine::BUILTIN_TIP_KEYS.size()> masks;
        workers->parallel_for(0, masks.size(), [&](std::size_t i) {
            masks[i] = tips::builtin_tip(engine::BUILTIN_TIP_KEYS[i]);
        });
        for (std::size_t i = 0; i < masks.size(); ++i)
            if (masks[i]) write_tip(queue, texture, static_cast<uint32_t>(i), *masks[i]);
    });
    return e;
}

namespace {

// Whether a spare texture is one of the canvas size with that label.
bool spare_fits(const gpu::TextureRecord& t, std::string_view label, uint32_t w, uint32_t h) {
    return t.texture.desc().label == label && t.width() == std::max<uint32_t>(w, 1) &&
           t.height() == std::max<uint32_t>(h, 1);
}

// When a spare that is taken reads as zero: at once, or from its first use, which a layer that
// its tiles fill whole skips (`gpu::skip_first_clear`), as a new texture's would be.
enum class Cleared { Now, AtFirstUse };

// The spare of that label, cleared, or else a new texture.
gpu::TextureRecord take_spare(const Engine& e, std::vector<gpu::TextureRecord>& spare, const std::string& label,
                              uint32_t w, uint32_t h, Cleared cleared) {
    const auto it = std::find_if(spare.begin(), spare.end(),
                                 [&](const gpu::TextureRecord& t) { return spare_fits(t, label, w, h); });
    if (it == spare.end())
        return canvas_texture(e.gpu.device, label, w, h, gpu::TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    gpu::TextureRecord t = std::move(*it);
    spare.erase(it);
    if (cleared == Cleared::Now)
        e.clear_texture(t);
    else
        gpu::clear_at_next_use(t.texture);
    return t;
}

} // namespace

CanvasDoc Engine::install_document(DocMeta meta, std::optional<std::filesystem::path> folder) {
    using gpu::TextureFormat;
    using namespace gpu::TextureUsage;
    const uint32_t w = meta.width, h = meta.height;
    std::vector<gpu::TextureRecord> spare = std::move(res.spare_canvas);
    res.spare_canvas.clear();
    // Only what takes memory at once takes a spare: a layer that its tiles write, and the
    // composite that the first frame shows. Every other texture is made new and takes memory at
    // its first use, as in the first drawing of a session: a spare held for it would keep memory
    // the drawing may never need. Spares that nothing takes go before anything new is made, so
    // that two drawings never take memory at once.
    auto filled = static_cast<std::size_t>(std::count_if(
        meta.layers.begin(), meta.layers.end(), [](const LayerMeta& l) { return !l.tiles.empty(); }));
    std::erase_if(spare, [&](const gpu::TextureRecord& t) {
        if (spare_fits(t, "flat", w, h)) return false;
        if (!spare_fits(t, "layer", w, h) || filled == 0) return true;
        --filled;
        return false;
    });
    // The read-back buffers kept for the last drawing's saves are a canvas or more each, and
    // its textures just deleted may still be held: both go before the new drawing takes memory.
    gpu.device.release_idle_memory();
    // The driver takes canvases up to 2048 x 2048 from the heap: what the replaced drawing freed
    // there (its working textures, its saves' buffers) would stay with the process beside the
    // new one, even one of the same size, which takes over the layers themselves.
    pages::give_back_free_heap();
    res.canvas_size = {w, h};
    // What takes memory at once and has no spare (`filled` counts the filled layers that none
    // is left for), and the composite with them, has its memory made ahead while the tiles
    // are read: making it is the driver clearing fresh pages, otherwise the better part of a
    // first open on this thread. A new or resized drawing has nothing to read meanwhile and
    // asks for none. These textures are made before any other of their shape, which would
    // take them instead.
    if (filled > 0) {
        const bool flat_spare = std::any_of(spare.begin(), spare.end(), [&](const gpu::TextureRecord& t) {
            return spare_fits(t, "flat", w, h);
        });
        gpu.device.make_ahead(canvas_descriptor("layer", w, h, TextureFormat::Rgba8Unorm, CANVAS_USAGE),
                              static_cast<uint32_t>(filled) + (flat_spare ? 0 : 1));
    }
    const auto make = [&](std::string label, TextureFormat format, uint32_t usage) {
        return canvas_texture(gpu.device, std::move(label), w, h, format, usage);
    };
    CanvasDoc d;
    d.layers.resize(meta.layers.size());
    for (std::size_t i = 0; i < meta.layers.size(); ++i)
        if (!meta.layers[i].tiles.empty())
            d.layers[i].texture = take_spare(*this, spare, "layer", w, h, Cleared::AtFirstUse);
    // The first frame composes over all of it: clearing it later would spare nothing.
    d.flat = take_spare(*this, spare, "flat", w, h, Cleared::Now);
    for (std::size_t i = 0; i < meta.layers.size(); ++i)
        if (meta.layers[i].tiles.empty())
            d.layers[i].texture = make("layer", TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    d.below = make("below", TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    d.below_one = canvas_texture(gpu.device, "below one", STAND_IN_SIDE, STAND_IN_SIDE, TextureFormat::Rgba8Unorm,
                                 CANVAS_USAGE);
    d.scratch_a = make("scratch_a", TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    d.scratch_b = make("scratch_b", TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    d.mask = make("mask", gpu.mask_format, TEXTURE_BINDING | RENDER_ATTACHMENT);
    d.pred = make("pred", gpu.mask_format, TEXTURE_BINDING | RENDER_ATTACHMENT);
    d.selection = make("selection", TextureFormat::R8Unorm, COPY_DST | TEXTURE_BINDING | RENDER_ATTACHMENT);
    d.undo.max_entries = 250;
    d.undo.budget_bytes = engine::undo_budget(w, h);
    d.recomposite = true;
    d.modified = false;
    d.dirty = IRect::EMPTY;
    d.selection_bounds = IRect::EMPTY;
    d.selection_bytes.reset();
    d.saved_selection_hash = engine::selection_hash(std::nullopt);
    d.meta = std::move(meta);
    d.folder = std::move(folder);
    return d;
}

TipUpload Engine::upload_brush_tip(const std::string& key, std::span<const uint8_t> mask) {
    if (mask.size() != size_t{engine::TIP_SIDE} * engine::TIP_SIDE)
        return {false, 0, uitext::nl("penseelvorm heeft verkeerde grootte")};
    uint32_t layer = 0;
    if (auto it = res.tip_slots.find(key); it != res.tip_slots.end()) {
        layer = it->second;
    } else {
        std::vector<bool> held(engine::TIP_LAYERS, false);
        for (const auto& [k, l] : res.tip_slots)
            held[l] = true;
        auto free = std::find(held.begin(), held.end(), false);
        if (free == held.end()) {
            logging::warn("dabo_gpu::engine", "penseelvorm " + key + " niet geplaatst: alle plaatsen bezet");
            return {false, engine::TIP_LAYERS, uitext::nl("alle plaatsen voor penseelvormen zijn bezet")};
        }
        layer = static_cast<uint32_t>(free - held.begin());
        res.tip_slots.emplace(key, layer);
    }
    write_tip(gpu.queue, res.tip_atlas.texture, layer, mask);
    return {true, layer, {}};
}

std::size_t Engine::free_unused_tips(std::span<const std::string> used) {
    std::vector<std::string_view> keep(used.begin(), used.end());
    if (drawing.stroke) {
        const BrushParams& p = drawing.stroke->params;
        keep.insert(keep.end(), {p.tip, p.grain_tip});
        if (p.dual) keep.insert(keep.end(), {p.dual->tip, p.dual->grain_tip});
    }
    return std::erase_if(res.tip_slots, [&](const auto& slot) {
        return !slot.first.starts_with("builtin:") && std::ranges::find(keep, slot.first) == keep.end();
    });
}

uint32_t Engine::layer_limit() const {
    return drawing.doc ? engine::layer_limit(drawing.doc->meta.width, drawing.doc->meta.height)
                       : engine::layer_limit(0, 0);
}

uint32_t Engine::max_canvas_size() const {
    return std::min<uint32_t>(gpu.max_texture_side, doc::MAX_SIDE);
}

void Engine::mark_tiles_dirty(std::size_t layer_index, IRect rect) {
    if (!drawing.doc) return;
    if (layer_index >= drawing.doc->layers.size()) logging::panic("mark_tiles_dirty: laag buiten de lijst");
    const IRect canvas{0, 0, static_cast<int32_t>(drawing.doc->meta.width),
                       static_cast<int32_t>(drawing.doc->meta.height)};
    const IRect r = IRect::intersect(rect, canvas);
    if (r.is_empty()) return;
    if (drawing.doc->all_frames)
        drawing.doc->all_frames->stale = IRect::union_(drawing.doc->all_frames->stale, r);
    GpuLayer& layer = drawing.doc->layers[layer_index];
    layer.blank = false;
    layer.changed_at = ++drawing.doc->change_clock;
    layer.preview_stale = IRect::union_(layer.preview_stale, r);
    auto& set = layer.dirty_tiles;
    const auto t = static_cast<int32_t>(doc::TILE_SIZE);
    for (int32_t ty = r.y0 / t; ty <= (r.y1 - 1) / t; ++ty)
        for (int32_t tx = r.x0 / t; tx <= (r.x1 - 1) / t; ++tx)
            set.emplace(static_cast<uint32_t>(tx), static_cast<uint32_t>(ty));
    drawing.doc->modified = true;
}

namespace {

constexpr std::size_t SPARE_PICTURES = 4;

// Hands the picture's copy to the GPU and the picture back to the spares; false when the copy
// was refused.
bool start_picture_read(const Engine& e, PendingThumbnail& p) {
    auto read = io::start_read_back(e.gpu, p.picture.texture,
                                    {0, 0, static_cast<int32_t>(p.width), static_cast<int32_t>(p.height)});
    auto& spares = e.res.spare_pictures;
    if (spares.size() >= SPARE_PICTURES) spares.erase(spares.begin());
    spares.push_back(std::move(p.picture));
    p.picture = {};
    if (!read) return false;
    p.read = std::move(*read);
    return true;
}

gpu::TextureRecord take_picture(const Engine& e, uint32_t w, uint32_t h) {
    auto& spares = e.res.spare_pictures;
    const auto it = std::ranges::find_if(
        spares, [&](const gpu::TextureRecord& t) { return t.width() == w && t.height() == h; });
    if (it == spares.end())
        return canvas_texture(e.gpu.device, "thumb", w, h, gpu::TextureFormat::Rgba8Unorm,
                              gpu::TextureUsage::RENDER_ATTACHMENT | gpu::TextureUsage::COPY_SRC |
                                  gpu::TextureUsage::TEXTURE_BINDING);
    gpu::TextureRecord t = std::move(*it);
    spares.erase(it);
    return t;
}

} // namespace

bool Engine::thumbnail_ready(PendingThumbnail& p) const {
    if (!p.read) {
        if (!p.drawn.passed()) return false;
        // A refused copy is taken at once, as a failure.
        if (!start_picture_read(*this, p)) return true;
    }
    return p.read->ready();
}

std::optional<DownscaledImage> Engine::take_thumbnail(PendingThumbnail& p, std::vector<uint8_t> reuse) const {
    if (!p.read && (!p.picture.texture.valid() || !start_picture_read(*this, p))) return std::nullopt;
    auto px = io::finish_read_back(*p.read, std::move(reuse));
    if (!px) return std::nullopt;
    return DownscaledImage{p.width, p.height, std::move(*px)};
}

std::optional<DownscaledImage> Engine::downscale_rgba(const gpu::TextureView& view, uint32_t width,
                                                      uint32_t height, uint32_t n) const {
    auto pending = start_downscale(view, width, height, n);
    if (!pending) return std::nullopt;
    return take_thumbnail(*pending);
}

std::optional<PendingThumbnail> Engine::start_downscale(const gpu::TextureView& view, uint32_t width,
                                                        uint32_t height, uint32_t n) const {
    const float s = std::min(1.0f, static_cast<float>(n) / static_cast<float>(std::max({width, height, 1u})));
    const auto side = [&](uint32_t v) {
        return std::max<uint32_t>(
            geom::sat_cast<uint32_t>(std::round(static_cast<double>(s * static_cast<float>(v)))), 1);
    };
    const uint32_t ow = side(width), oh = side(height);
    gpu::TextureRecord thumb = take_picture(*this, ow, oh);
    const float bu[4] = {static_cast<float>(width), static_cast<float>(height), static_cast<float>(ow),
                         static_cast<float>(oh)};
    gpu.queue.write_buffer(res.blit_uniforms, 0, {reinterpret_cast<const uint8_t*>(bu), sizeof bu});
    const gpu::BindGroup group = gpu.device.create_bind_group(
        "blit", gpu.pipelines.blit_layout,
        {{0, gpu::BufferBinding{res.blit_uniforms, 0, 16}}, {1, view}, {2, gpu.pipelines.linear}});
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    {
        gpu::RenderPass pass = enc.begin_render_pass({"blit", {{thumb.view, 0, 0, gpu::Color{}}}});
        pass.set_pipeline(gpu.pipelines.blit);
        pass.set_bind_group(0, group);
        pass.draw(3);
    }
    gpu.queue.submit(enc.finish());
    return PendingThumbnail{ow, oh, std::move(thumb), gpu.queue.fence(), std::nullopt};
}

void Engine::run_filter(gpu::CommandEncoder& enc, const gpu::RenderPipeline& pipeline, uint32_t slot,
                        const FU& record, const gpu::TextureView& a, const gpu::TextureView& b,
                        const gpu::TextureView& target, std::optional<IRect> only) const {
    if (slot >= 8) logging::panic("run_filter: vak buiten filter_u");
    const uint64_t offset = uint64_t{slot} * gpu::UNIFORM_OFFSET_ALIGNMENT;
    gpu.queue.write_buffer(res.filter_uniforms, offset,
                           {reinterpret_cast<const uint8_t*>(&record), sizeof record});
    const gpu::TextureView& sel =
        drawing.doc && drawing.doc->selection_bytes ? drawing.doc->selection.view : res.dummy_sel.view;
    const gpu::BindGroup group =
        gpu.device.create_bind_group("filter", gpu.pipelines.filter_layout,
                                     {{0, gpu::BufferBinding{res.filter_uniforms, offset, sizeof record}},
                                      {1, a},
                                      {2, b},
                                      {3, sel},
                                      {4, gpu.pipelines.linear}});
    gpu::RenderPass pass = enc.begin_render_pass(
        {"filter", {{target, 0, 0, only ? std::nullopt : std::optional<gpu::Color>(gpu::Color{})}}});
    if (only) {
        const IRect r = only->is_empty() ? IRect{0, 0, 0, 0} : *only;
        pass.set_scissor_rect(static_cast<uint32_t>(std::max(r.x0, 0)), static_cast<uint32_t>(std::max(r.y0, 0)),
                              static_cast<uint32_t>(std::max<int64_t>(r.width(), 0)),
                              static_cast<uint32_t>(std::max<int64_t>(r.height(), 0)));
    }
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    pass.draw(3);
}

void Engine::clear_texture(const gpu::TextureRecord& texture) const {
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    enc.begin_render_pass({"leeg", {{texture.view, 0, 0, gpu::Color{}}}}).end();
    gpu.queue.submit(enc.finish());
}

std::optional<IRect> Engine::layer_content_bounds(std::size_t layer_index) const {
    if (!drawing.doc) return std::nullopt;
    if (layer_index >= drawing.doc->layers.size())
        logging::panic("layer_content_bounds: laag buiten de lijst");
    const uint32_t w = drawing.doc->meta.width, h = drawing.doc->meta.height;
    const auto img = downscale_rgba(drawing.doc->layers[layer_index].texture.view, w, h, 512);
    if (!img || img->width == 0 || img->height == 0) return std::nullopt;
    uint32_t c0 = UINT32_MAX, r0 = UINT32_MAX, c1 = 0, r1 = 0;
    for (uint32_t y = 0; y < img->height; ++y)
        for (uint32_t x = 0; x < img->width; ++x)
            if (img->pixels[(size_t{y} * img->width + x) * 4 + 3] > 2) {
                c0 = std::min(c0, x);
                r0 = std::min(r0, y);
                c1 = std::max(c1, x + 1);
                r1 = std::max(r1, y + 1);
            }
    if (c0 == UINT32_MAX) return std::nullopt;
    const float sx = static_cast<float>(w) / static_cast<float>(img->width);
    const float sy = static_cast<float>(h) / static_cast<float>(img->height);
    IRect r;
    r.x0 = geom::sat_cast<int32_t>(std::floor(static_cast<float>(c0) * sx)) - 2;
    r.y0 = geom::sat_cast<int32_t>(std::floor(static_cast<float>(r0) * sy)) - 2;
    r.x1 = geom::sat_cast<int32_t>(std::ceil(static_cast<float>(c1) * sx)) + 2;
    r.y1 = geom::sat_cast<int32_t>(std::ceil(static_cast<float>(r1) * sy)) + 2;
    r.x0 = std::max(r.x0, 0);
    r.y0 = std::max(r.y0, 0);
    r.x1 = std::min(r.x1, static_cast<int32_t>(w));
    r.y1 = std::min(r.y1, static_cast<int32_t>(h));
    return r;
}

std::optional<IRect> Engine::content_bounds() const {
    if (!drawing.doc) return std::nullopt;
    IRect all = IRect::EMPTY;
    for (size_t i = 0; i < drawing.doc->layers.size(); ++i) {
        const LayerMeta& m = drawing.doc->meta.layers[i];
        if (!m.visible || m.mask) continue;
        if (auto b = layer_content_bounds(i)) all = IRect::union_(all, *b);
    }
    if (all.is_empty()) return std::nullopt;
    return all;
}

std::optional<std::vector<uint8_t>> Engine::read_layer_rgba(uint32_t layer_id) {
    if (drawing.stroke || drawing.edit || !drawing.doc) return std::nullopt;
    commit_layer_props();
    const auto i = drawing.doc->meta.layer_index(layer_id);
    if (!i) return std::nullopt;
    auto px = io::read_back(gpu, drawing.doc->layers[*i].texture.texture,
                            {0, 0, static_cast<int32_t>(drawing.doc->meta.width),
                             static_cast<int32_t>(drawing.doc->meta.height)});
    if (!px) return std::nullopt;
    return std::move(*px);
}

bool Engine::layer_locked(uint32_t layer_id) const {
    if (!drawing.doc) return false;
    const auto i = drawing.doc->meta.layer_index(layer_id);
    return i && drawing.doc->meta.layers[*i].locked;
}

bool Engine::active_layer_locked() const {
    if (!drawing.doc || drawing.doc->meta.layers.empty()) return false;
    const auto i = drawing.doc->meta.layer_index(drawing.doc->meta.active_layer);
    return drawing.doc->meta.layers[i.value_or(0)].locked;
}

uint32_t Engine::layer_hold(uint32_t layer_id) const {
    if (!drawing.doc) return 0;
    const auto i = drawing.doc->meta.layer_index(layer_id);
    return i ? drawing.doc->meta.layers[*i].hold : 0;
}

void Engine::ensure_stroke_texture(bool colour) {
    if (!drawing.doc) return;
    const uint32_t w = std::max<uint32_t>(drawing.doc->meta.width, 1),
                   h = std::max<uint32_t>(drawing.doc->meta.height, 1);
    auto& slot = colour ? res.stroke_color_texture : res.stroke_second_texture;
    if (slot && slot->width() == w && slot->height() == h) return;
    slot = canvas_texture(gpu.device, colour ? "streek_kleur" : "streek_dubbel", w, h,
                          colour ? gpu::TextureFormat::Rgba8Unorm : gpu.mask_format,
                          gpu::TextureUsage::TEXTURE_BINDING | gpu::TextureUsage::RENDER_ATTACHMENT);
}

gpu::TextureRecord Engine::new_piece_texture() const {
    if (!drawing.doc) logging::panic("new_piece_texture zonder tekening");
    return canvas_texture(gpu.device, "stuk", drawing.doc->meta.width, drawing.doc->meta.height,
                          gpu::TextureFormat::Rgba8Unorm, CANVAS_USAGE);
}
