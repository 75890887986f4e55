#include "engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fill.h"
#include "hash.h"
#include "io.h"
#include "logger.h"
#include "tips.h"

namespace engine {

const std::array<std::string_view, 22> BUILTIN_TIP_KEYS = {
    "builtin:borstel", "builtin:spons",  "builtin:spetters", "builtin:krijt",    "builtin:blad",  "builtin:korrel",
    "builtin:plat",    "builtin:waaier", "builtin:haar",     "builtin:gras",     "builtin:ster",  "builtin:hart",
    "builtin:bloem",   "builtin:wolk",   "builtin:sneeuw",   "builtin:raster",   "builtin:pastel", "builtin:vlek",
    "builtin:arcering", "builtin:vacht", "builtin:steen",    "builtin:glinster",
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
                next[size_t{y} * side + x] =
                    static_cast<uint8_t>((uint32_t{prev[i]} + prev[i + 1] + prev[i + ps] + prev[i + ps + 1]) >> 2);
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

void copy_texture_rect(gpu::CommandEncoder& enc, const gpu::Texture& src, const gpu::Texture& dst, IRect rect) {
    if (rect.is_empty()) return;
    if (rect.x0 < 0 || rect.y0 < 0) logger::panic("copy_texture_rect: rechthoek buiten de textuur");
    const gpu::Origin3D at{static_cast<uint32_t>(rect.x0), static_cast<uint32_t>(rect.y0), 0};
    enc.copy_texture_to_texture({src, 0, at}, {dst, 0, at},
                                {static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height()), 1});
}

uint32_t layer_limit(uint32_t width, uint32_t height) {
    constexpr uint64_t pixels_budget = 943718400;
    const uint64_t bytes = std::max<uint64_t>(uint64_t{width} * height * 4, 1);
    if (bytes > pixels_budget) return 4;
    return static_cast<uint32_t>(std::clamp<uint64_t>(pixels_budget / bytes, 4, 64));
}

}  // namespace engine

namespace {

constexpr uint32_t CANVAS_USAGE = gpu::TextureUsage::COPY_SRC | gpu::TextureUsage::COPY_DST |
                                  gpu::TextureUsage::TEXTURE_BINDING | gpu::TextureUsage::RENDER_ATTACHMENT;

gpu::TextureRecord canvas_texture(const gpu::Device& dev, std::string label, uint32_t w, uint32_t h,
                                  gpu::TextureFormat format, uint32_t usage) {
    gpu::TextureDescriptor d;
    d.label = std::move(label);
    d.width = std::max<uint32_t>(w, 1);
    d.height = std::max<uint32_t>(h, 1);
    d.format = format;
    d.usage = usage;
    return gpu::make_texture(dev, d);
}

gpu::Buffer uniform_buffer(const gpu::Device& dev, std::string label, uint64_t size) {
    return dev.create_buffer({std::move(label), size, gpu::BufferUsage::UNIFORM | gpu::BufferUsage::COPY_DST});
}

}  // namespace

GpuLayer GpuLayer::new_(const gpu::GpuContext& gpu, uint32_t width, uint32_t height) {
    GpuLayer l;
    l.texture = canvas_texture(gpu.device, "layer", width, height, gpu::TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    return l;
}

Engine Engine::new_(gpu::GpuContext ctx) {
    using gpu::TextureFormat;
    using gpu::TextureUsage::RENDER_ATTACHMENT;
    using gpu::TextureUsage::TEXTURE_BINDING;
    const gpu::Device dev = ctx.device;
    Engine e;
    e.gpu = std::move(ctx);

    e.dummy_rgba = canvas_texture(dev, "dummy_rgba", 1, 1, TextureFormat::Rgba8Unorm, TEXTURE_BINDING | RENDER_ATTACHMENT);
    e.dummy_mask = canvas_texture(dev, "dummy_mask", 1, 1, e.gpu.mask_format, TEXTURE_BINDING | RENDER_ATTACHMENT);
    e.dummy_sel = canvas_texture(dev, "dummy_sel", 1, 1, TextureFormat::R8Unorm, TEXTURE_BINDING | RENDER_ATTACHMENT);

    gpu::TextureDescriptor atlas;
    atlas.label = "penseelvormen";
    atlas.width = engine::TIP_SIDE;
    atlas.height = engine::TIP_SIDE;
    atlas.layers = engine::TIP_LAYERS;
    atlas.mip_levels = engine::TIP_MIPS;
    atlas.dimension = gpu::TextureDimension::D2Array;
    atlas.format = TextureFormat::R8Unorm;
    atlas.usage = gpu::TextureUsage::COPY_DST | TEXTURE_BINDING;
    e.tip_atlas = gpu::make_texture(dev, atlas);

    gpu::SamplerDescriptor tip;
    tip.label = "tip";
    tip.mag_filter = gpu::FilterMode::Linear;
    tip.min_filter = gpu::FilterMode::Linear;
    tip.mipmap_filter = gpu::FilterMode::Linear;
    e.tip_sampler = dev.create_sampler(tip);

    e.layer_uniforms = uniform_buffer(dev, "layer_uniforms", 34816);
    e.dab_uniforms = uniform_buffer(dev, "dab_u", 192);
    e.dab_uniforms_second = uniform_buffer(dev, "dab_u2", 80);
    e.dab_uniforms_pred = uniform_buffer(dev, "dab_u_pred", 80);
    e.commit_uniforms = uniform_buffer(dev, "commit_u", 32);
    e.filter_uniforms = uniform_buffer(dev, "filter_u", 2048);
    e.display_uniforms = uniform_buffer(dev, "display_u", 160);
    e.blit_uniforms = uniform_buffer(dev, "blit_u", 16);
    e.dab_buffer = dev.create_buffer({"dabs", 262144, gpu::BufferUsage::VERTEX | gpu::BufferUsage::COPY_DST});

    for (std::string_view key : engine::BUILTIN_TIP_KEYS)
        if (auto mask = tips::builtin_tip(key)) e.upload_brush_tip(std::string(key), *mask);
    return e;
}

CanvasDoc Engine::install_document(DocMeta meta, std::optional<std::filesystem::path> folder) const {
    using gpu::TextureFormat;
    using namespace gpu::TextureUsage;
    const gpu::Device& dev = gpu.device;
    const uint32_t w = meta.width, h = meta.height;
    CanvasDoc d;
    d.layers.reserve(meta.layers.size());
    for (size_t i = 0; i < meta.layers.size(); ++i) d.layers.push_back(GpuLayer::new_(gpu, w, h));
    d.below = canvas_texture(dev, "below", w, h, TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    d.scratch_a = canvas_texture(dev, "scratch_a", w, h, TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    d.scratch_b = canvas_texture(dev, "scratch_b", w, h, TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    d.flat = canvas_texture(dev, "flat", w, h, TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    d.mask = canvas_texture(dev, "mask", w, h, gpu.mask_format, TEXTURE_BINDING | RENDER_ATTACHMENT);
    d.pred = canvas_texture(dev, "pred", w, h, gpu.mask_format, TEXTURE_BINDING | RENDER_ATTACHMENT);
    d.selection = canvas_texture(dev, "selection", w, h, TextureFormat::R8Unorm,
                                 COPY_DST | TEXTURE_BINDING | RENDER_ATTACHMENT);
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
    if (mask.size() != size_t{engine::TIP_SIDE} * engine::TIP_SIDE) return {false, 0};
    uint32_t layer = 0;
    if (auto it = tip_slots.find(key); it != tip_slots.end()) {
        layer = it->second;
    } else {
        std::vector<bool> held(engine::TIP_LAYERS, false);
        for (const auto& [k, l] : tip_slots) held[l] = true;
        auto free = std::find(held.begin(), held.end(), false);
        if (free == held.end()) return {false, engine::TIP_LAYERS};
        layer = static_cast<uint32_t>(free - held.begin());
        tip_slots.emplace(key, layer);
    }
    const auto levels = engine::tip_mips(mask);
    for (uint32_t i = 0; i < levels.size(); ++i) {
        const uint32_t side = engine::TIP_SIDE >> i;
        gpu.queue.write_texture({tip_atlas.texture, i, {0, 0, layer}}, levels[i], {0, side, side}, {side, side, 1});
    }
    return {true, layer};
}

uint32_t Engine::layer_limit() const {
    return doc ? engine::layer_limit(doc->meta.width, doc->meta.height) : engine::layer_limit(0, 0);
}

uint32_t Engine::max_canvas_size() const { return std::min<uint32_t>(gpu.max_texture_side, doc::MAX_SIDE); }

void Engine::mark_tiles_dirty(std::size_t layer_index, IRect rect) {
    if (!doc) return;
    if (layer_index >= doc->layers.size()) logger::panic("mark_tiles_dirty: laag buiten de lijst");
    const IRect canvas{0, 0, static_cast<int32_t>(doc->meta.width), static_cast<int32_t>(doc->meta.height)};
    const IRect r = IRect::intersect(rect, canvas);
    if (r.is_empty()) return;
    auto& set = doc->layers[layer_index].dirty_tiles;
    const auto t = static_cast<int32_t>(doc::TILE_SIZE);
    for (int32_t ty = r.y0 / t; ty <= (r.y1 - 1) / t; ++ty)
        for (int32_t tx = r.x0 / t; tx <= (r.x1 - 1) / t; ++tx)
            set.emplace(static_cast<uint32_t>(tx), static_cast<uint32_t>(ty));
    doc->modified = true;
}

std::optional<DownscaledImage> Engine::downscale_rgba(const gpu::TextureView& view, uint32_t width, uint32_t height,
                                                      uint32_t n) const {
    const float s = std::min(1.0f, static_cast<float>(n) / static_cast<float>(std::max({width, height, 1u})));
    const auto side = [&](uint32_t v) {
        return std::max<uint32_t>(geom::sat_cast<uint32_t>(std::round(static_cast<double>(s * static_cast<float>(v)))), 1);
    };
    const uint32_t ow = side(width), oh = side(height);
    const gpu::TextureRecord thumb =
        canvas_texture(gpu.device, "thumb", ow, oh, gpu::TextureFormat::Rgba8Unorm,
                       gpu::TextureUsage::RENDER_ATTACHMENT | gpu::TextureUsage::COPY_SRC | gpu::TextureUsage::TEXTURE_BINDING);
    const float bu[4] = {static_cast<float>(width), static_cast<float>(height), static_cast<float>(ow),
                         static_cast<float>(oh)};
    gpu.queue.write_buffer(blit_uniforms, 0, {reinterpret_cast<const uint8_t*>(bu), sizeof bu});
    const gpu::BindGroup group = gpu.device.create_bind_group(
        "blit", gpu.pipelines.blit_layout,
        {{0, gpu::BufferBinding{blit_uniforms, 0, 16}}, {1, view}, {2, gpu.pipelines.linear}});
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    {
        gpu::RenderPass pass = enc.begin_render_pass({"blit", {{thumb.view, 0, 0, gpu::Color{}}}});
        pass.set_pipeline(gpu.pipelines.blit);
        pass.set_bind_group(0, group);
        pass.draw(3);
    }
    gpu.queue.submit(enc.finish());
    auto px = io::read_back(gpu, thumb.texture, {0, 0, static_cast<int32_t>(ow), static_cast<int32_t>(oh)});
    if (!px) return std::nullopt;
    return DownscaledImage{ow, oh, std::move(*px)};
}

void Engine::run_filter(gpu::CommandEncoder& enc, const gpu::RenderPipeline& pipeline, uint32_t slot, const FU& record,
                        const gpu::TextureView& a, const gpu::TextureView& b, const gpu::TextureView& target) const {
    if (slot >= 8) logger::panic("run_filter: vak buiten filter_u");
    const uint64_t offset = uint64_t{slot} * gpu::UNIFORM_OFFSET_ALIGNMENT;
    gpu.queue.write_buffer(filter_uniforms, offset, {reinterpret_cast<const uint8_t*>(&record), sizeof record});
    const gpu::TextureView& sel = doc && doc->selection_bytes ? doc->selection.view : dummy_sel.view;
    const gpu::BindGroup group = gpu.device.create_bind_group(
        "filter", gpu.pipelines.filter_layout,
        {{0, gpu::BufferBinding{filter_uniforms, offset, sizeof record}}, {1, a}, {2, b}, {3, sel}, {4, gpu.pipelines.linear}});
    gpu::RenderPass pass = enc.begin_render_pass({"filter", {{target, 0, 0, gpu::Color{}}}});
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
    if (!doc) return std::nullopt;
    if (layer_index >= doc->layers.size()) logger::panic("layer_content_bounds: laag buiten de lijst");
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    const auto img = downscale_rgba(doc->layers[layer_index].texture.view, w, h, 512);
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
    if (!doc) return std::nullopt;
    IRect all = IRect::EMPTY;
    for (size_t i = 0; i < doc->layers.size(); ++i) {
        const LayerMeta& m = doc->meta.layers[i];
        if (!m.visible || m.mask) continue;
        if (auto b = layer_content_bounds(i)) all = IRect::union_(all, *b);
    }
    if (all.is_empty()) return std::nullopt;
    return all;
}

std::optional<std::vector<uint8_t>> Engine::read_layer_rgba(uint32_t layer_id) const {
    if (stroke || edit || !doc) return std::nullopt;
    const auto i = doc->meta.layer_index(layer_id);
    if (!i) return std::nullopt;
    auto px = io::read_back(gpu, doc->layers[*i].texture.texture,
                            {0, 0, static_cast<int32_t>(doc->meta.width), static_cast<int32_t>(doc->meta.height)});
    if (!px) return std::nullopt;
    return std::move(*px);
}

bool Engine::layer_locked(uint32_t layer_id) const {
    if (!doc) return false;
    const auto i = doc->meta.layer_index(layer_id);
    return i && doc->meta.layers[*i].locked;
}

bool Engine::active_layer_locked() const {
    if (!doc || doc->meta.layers.empty()) return false;
    const auto i = doc->meta.layer_index(doc->meta.active_layer);
    return doc->meta.layers[i.value_or(0)].locked;
}

uint32_t Engine::layer_hold(uint32_t layer_id) const {
    if (!doc) return 0;
    const auto i = doc->meta.layer_index(layer_id);
    return i ? doc->meta.layers[*i].hold : 0;
}

void Engine::ensure_stroke_texture(bool colour) {
    if (!doc) return;
    const uint32_t w = std::max<uint32_t>(doc->meta.width, 1), h = std::max<uint32_t>(doc->meta.height, 1);
    auto& slot = colour ? stroke_color_texture : stroke_second_texture;
    if (slot && slot->width() == w && slot->height() == h) return;
    slot = canvas_texture(gpu.device, colour ? "streek_kleur" : "streek_dubbel", w, h,
                          colour ? gpu::TextureFormat::Rgba8Unorm : gpu.mask_format,
                          gpu::TextureUsage::TEXTURE_BINDING | gpu::TextureUsage::RENDER_ATTACHMENT);
}

gpu::TextureRecord Engine::new_piece_texture() const {
    if (!doc) logger::panic("new_piece_texture zonder tekening");
    return canvas_texture(gpu.device, "stuk", doc->meta.width, doc->meta.height, gpu::TextureFormat::Rgba8Unorm,
                          CANVAS_USAGE);
}

// ---- Strokes: lifecycle, dabs, commit; the undo history

// ---- Compositing, frame rendering, display, filters, view and guide handles

// ---- Drawing folder, document lifecycle, layer stack, thumbnails and colour picking

// ---- Selection state, selection tools, fills, clearing and the clipboard

namespace {

int32_t side_of(uint32_t v) { return static_cast<int32_t>(std::min<uint32_t>(v, INT32_MAX)); }

// Non-zero bytes' rectangle; each row is scanned from both ends up to its first non-zero byte.
IRect mask_bounds(std::span<const uint8_t> mask, uint32_t w, uint32_t h) {
    IRect r = IRect::EMPTY;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = mask.data() + size_t{y} * w;
        uint32_t a = 0;
        while (a < w && row[a] == 0) ++a;
        if (a == w) continue;
        uint32_t b = w - 1;
        while (row[b] == 0) --b;
        if (r.is_empty()) r = {static_cast<int32_t>(a), static_cast<int32_t>(y), static_cast<int32_t>(b + 1),
                               static_cast<int32_t>(y + 1)};
        r.x0 = std::min(r.x0, static_cast<int32_t>(a));
        r.x1 = std::max(r.x1, static_cast<int32_t>(b + 1));
        r.y1 = static_cast<int32_t>(y + 1);
    }
    return r;
}

std::optional<std::vector<uint8_t>> stream_of(const std::vector<uint8_t>* mask) {
    if (!mask) return std::nullopt;
    return select_::rle_encode(*mask);
}

// Subtract keeps (1 - c) of each byte, add and replace-into-zero keep the larger coverage.
uint8_t combine(uint8_t base, uint8_t c, SelectCombine mode) {
    if (mode == SelectCombine::Subtract) return static_cast<uint8_t>((uint32_t{base} * (255u - c) + 127u) / 255u);
    return std::max(base, c);
}

// One box pass: each byte becomes (S + r) / (2r + 1) of the 2r + 1 bytes around it, the edge
// bytes standing in for those outside. Running sums make it independent of r.
void box_line(const uint8_t* src, size_t stride, uint8_t* dst, size_t dstride, uint32_t n, uint32_t r) {
    if (n == 0) return;
    const auto at = [&](int64_t i) -> uint64_t {
        return src[static_cast<size_t>(std::clamp<int64_t>(i, 0, int64_t{n} - 1)) * stride];
    };
    const uint64_t rr = r;
    uint64_t s = (rr + 1) * at(0);
    const uint64_t inside = std::min<uint64_t>(rr, n - 1);
    for (uint64_t k = 1; k <= inside; ++k) s += at(static_cast<int64_t>(k));
    s += (rr - inside) * at(int64_t{n} - 1);
    const uint64_t div = 2 * rr + 1;
    for (uint32_t i = 0; i < n; ++i) {
        dst[size_t{i} * dstride] = static_cast<uint8_t>((s + rr) / div);
        s += at(int64_t{i} + int64_t{r} + 1);
        s -= at(int64_t{i} - int64_t{r});
    }
}

float clamp_unit(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }

FU identity_fu(uint32_t w, uint32_t h, uint32_t flags, Vec4f params) {
    FU u{};
    u.m = {1.0f, 0.0f, 0.0f, 1.0f};
    u.size = {static_cast<float>(w), static_cast<float>(h)};
    u.flags = flags;
    u.params = params;
    return u;
}

}  // namespace

void Engine::upload_selection(std::optional<std::vector<uint8_t>> mask) {
    if (!doc) logger::panic("upload_selection zonder tekening");
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    redraw = true;
    const bool fits = mask && mask->size() == size_t{w} * h;
    const IRect b = fits ? mask_bounds(*mask, w, h) : IRect::EMPTY;
    if (b.is_empty()) {
        doc->selection_bytes.reset();
        doc->selection_bounds = IRect::EMPTY;
        return;
    }
    gpu.queue.write_texture({doc->selection.texture, 0, {0, 0, 0}}, *mask, {0, w, h}, {w, h, 1});
    doc->selection_bounds = b;
    doc->selection_bytes = std::move(mask);
}

const std::vector<uint8_t>* Engine::effective_selection() const {
    if (held_selection.open) return held_selection.before ? &*held_selection.before : nullptr;
    return doc && doc->selection_bytes ? &*doc->selection_bytes : nullptr;
}

bool Engine::selection_transaction(const std::function<bool()>& body) {
    if (selection_depth != 0 || !doc) {
        ++selection_depth;
        const bool r = body();
        --selection_depth;
        return r;
    }
    auto before = stream_of(effective_selection());
    selection_depth = 1;
    const bool r = body();
    selection_depth = 0;
    auto after = doc ? stream_of(effective_selection()) : std::nullopt;
    if (doc && before != after) push_selection_entry(std::move(before), std::move(after));
    return r;
}

void Engine::select_all() {
    selection_transaction([this] {
        if (!doc) return false;
        const uint32_t n = doc->meta.width * doc->meta.height;
        upload_selection(std::vector<uint8_t>(n, 255));
        return true;
    });
}

void Engine::deselect() {
    if (!doc) {
        redraw = true;
        return;
    }
    selection_transaction([this] {
        doc->selection_bytes.reset();
        doc->selection_bounds = IRect::EMPTY;
        redraw = true;
        return true;
    });
}

void Engine::invert_selection() {
    selection_transaction([this] {
        if (!doc || !doc->selection_bytes) return false;
        std::vector<uint8_t> m = std::move(*doc->selection_bytes);
        doc->selection_bytes.reset();
        for (uint8_t& v : m) v = static_cast<uint8_t>(255 - v);
        upload_selection(std::move(m));
        return true;
    });
}

uint32_t Engine::store_selection() {
    if (!doc || !doc->selection_bytes) return 0;
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    std::erase_if(stored_selections, [&](const StoredSelection& s) { return s.width != w || s.height != h; });
    stored_selections.push_back({w, h, *doc->selection_bytes});
    if (stored_selections.size() > 8) stored_selections.erase(stored_selections.begin());
    return static_cast<uint32_t>(stored_selections.size());
}

bool Engine::load_selection(uint32_t index) {
    return selection_transaction([this, index] {
        end_stroke();
        if (!doc) return false;
        uint32_t seen = 0;
        for (const StoredSelection& s : stored_selections) {
            if (s.width != doc->meta.width || s.height != doc->meta.height) continue;
            if (seen++ == index) {
                upload_selection(s.mask);
                return true;
            }
        }
        return false;
    });
}

std::optional<std::vector<uint8_t>> Engine::selection_to_save() const {
    if (selection_before_transform) return *selection_before_transform;
    if (!doc) return std::nullopt;
    if (const auto* m = effective_selection()) return *m;
    return std::nullopt;
}

void Engine::restore_selection_before_transform() {
    auto lifted = std::move(selection_before_transform);
    selection_before_transform.reset();
    if (!lifted) return;
    if (doc) upload_selection(std::move(lifted));
    redraw = true;
}

void Engine::end_held_selection() {
    if (!held_selection.open) return;
    auto held = std::move(held_selection.before);
    held_selection = {};
    if (!doc) return;
    upload_selection(std::move(held));
}

void Engine::apply_selection_stream(const std::optional<std::vector<uint8_t>>& stream) {
    held_selection = {};
    if (!doc) return;
    std::optional<std::vector<uint8_t>> mask;
    if (stream) mask = select_::rle_decode(*stream, size_t{doc->meta.width} * doc->meta.height);
    upload_selection(std::move(mask));
}

Vec2 Engine::screen_to_canvas(float x, float y) const {
    const float dx = x - pan.x, dy = y - pan.y;
    const float m = mirrored ? -1.0f : 1.0f;
    const float c = std::cos(rotation), s = std::sin(rotation);
    return {m * (dx * c + dy * s) / zoom, (dy * c - dx * s) / zoom};
}

std::optional<std::pair<uint32_t, uint32_t>> Engine::screen_to_pixel(float x, float y) const {
    if (!doc) return std::nullopt;
    const Vec2 p = screen_to_canvas(x, y);
    if (!(p.x >= 0.0f && p.x < static_cast<float>(doc->meta.width) && p.y >= 0.0f &&
          p.y < static_cast<float>(doc->meta.height)))
        return std::nullopt;
    return std::pair{geom::sat_cast<uint32_t>(p.x), geom::sat_cast<uint32_t>(p.y)};
}

bool Engine::select_shape(SelectShape kind, std::span<const float> screen, SelectCombine mode) {
    end_stroke();
    std::vector<Vec2> pts;
    for (size_t i = 0; i + 1 < screen.size(); i += 2) pts.push_back(screen_to_canvas(screen[i], screen[i + 1]));
    return select_shape_canvas(kind, pts, mode);
}

bool Engine::select_shape_canvas(SelectShape kind, std::span<const Vec2> points, SelectCombine mode) {
    return selection_transaction([&] { return select_shape_canvas_inner(kind, points, mode); });
}

bool Engine::select_shape_canvas_inner(SelectShape kind, std::span<const Vec2> points, SelectCombine mode) {
    if (!doc) return false;
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    const std::vector<Vec2> outline = select_::shape_outline(kind, points);
    float sum = 0.0f;
    for (size_t i = 0; i < outline.size(); ++i) {
        const Vec2& a = outline[i];
        const Vec2& b = outline[(i + 1) % outline.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    if (outline.size() < 3 || !(std::fabs(sum) / 2.0f >= 2.0f)) {
        if (mode == SelectCombine::Replace) {
            doc->selection_bytes.reset();
            doc->selection_bounds = IRect::EMPTY;
            redraw = true;
        }
        return false;
    }
    const RectMask cov = select_::polygon_mask(outline, {0, 0, side_of(w), side_of(h)});
    std::optional<std::vector<uint8_t>> current = std::move(doc->selection_bytes);
    doc->selection_bytes.reset();
    std::vector<uint8_t> base;
    if (mode != SelectCombine::Replace && current) base = std::move(*current);
    else base.assign(size_t{w} * h, mode == SelectCombine::Subtract ? 255 : 0);
    if (!cov.rect.is_empty()) {
        const auto cw = static_cast<size_t>(cov.rect.width());
        for (int32_t y = cov.rect.y0; y < cov.rect.y1; ++y)
            for (int32_t x = cov.rect.x0; x < cov.rect.x1; ++x) {
                uint8_t& b = base[size_t(y) * w + size_t(x)];
                b = combine(b, cov.bytes[size_t(y - cov.rect.y0) * cw + size_t(x - cov.rect.x0)], mode);
            }
    }
    upload_selection(std::move(base));
    return true;
}

bool Engine::wand_select(float x, float y, float tolerance, bool sample_all, SelectCombine mode) {
    return selection_transaction([&] { return wand_select_inner(x, y, tolerance, sample_all, mode); });
}

bool Engine::wand_select_inner(float x, float y, float tolerance, bool sample_all, SelectCombine mode) {
    end_stroke();
    cancel_edit();
    commit_layer_props();
    if (!doc || doc->meta.layers.empty()) return false;
    const auto px = screen_to_pixel(x, y);
    if (!px) return false;
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    const gpu::Texture* src = nullptr;
    if (sample_all) {
        ensure_composite();
        src = &doc->flat.texture;
    } else {
        src = &doc->layers[doc->meta.layer_index(doc->meta.active_layer).value_or(0)].texture.texture;
    }
    const auto pixels = io::read_back(gpu, *src, {0, 0, side_of(w), side_of(h)});
    if (!pixels) return false;
    const auto fill = fill::flood_fill(*pixels, w, h, px->first, px->second, tolerance, 1);
    if (!fill) return false;
    std::optional<std::vector<uint8_t>> current = std::move(doc->selection_bytes);
    doc->selection_bytes.reset();
    std::vector<uint8_t> base;
    if (mode != SelectCombine::Replace && current) base = std::move(*current);
    else base.assign(size_t{w} * h, 0);
    const size_t n = std::min(fill->mask.size(), base.size());
    for (size_t i = 0; i < n; ++i)
        base[i] = mode == SelectCombine::Replace ? fill->mask[i] : combine(base[i], fill->mask[i], mode);
    if (std::ranges::none_of(base, [](uint8_t v) { return v != 0; })) {
        deselect();
        return false;
    }
    upload_selection(std::move(base));
    return true;
}

bool Engine::select_layer_alpha(uint32_t layer_id, SelectCombine mode) {
    return selection_transaction([&] { return select_layer_alpha_inner(layer_id, mode); });
}

bool Engine::select_layer_alpha_inner(uint32_t layer_id, SelectCombine mode) {
    end_stroke();
    cancel_edit();
    if (!doc) return false;
    const auto li = doc->meta.layer_index(layer_id);
    if (!li) return false;
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    const auto pixels = io::read_back(gpu, doc->layers[*li].texture.texture, {0, 0, side_of(w), side_of(h)});
    if (!pixels) return false;
    std::optional<std::vector<uint8_t>> current = std::move(doc->selection_bytes);
    doc->selection_bytes.reset();
    std::vector<uint8_t> base;
    if (mode != SelectCombine::Replace && current) base = std::move(*current);
    else base.assign(size_t{w} * h, mode == SelectCombine::Subtract ? 255 : 0);
    const size_t n = std::min(pixels->size() / 4, base.size());
    for (size_t i = 0; i < n; ++i) {
        const uint8_t a = (*pixels)[i * 4 + 3];
        base[i] = mode == SelectCombine::Replace ? a : combine(base[i], a, mode);
    }
    if (std::ranges::none_of(base, [](uint8_t v) { return v != 0; })) {
        deselect();
        return false;
    }
    upload_selection(std::move(base));
    return true;
}

bool Engine::feather_selection(float amount) {
    return selection_transaction([&] { return feather_selection_inner(amount); });
}

bool Engine::feather_selection_inner(float amount) {
    if (!doc || !doc->selection_bytes) return false;
    std::vector<uint8_t> m = std::move(*doc->selection_bytes);
    doc->selection_bytes.reset();
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    const uint32_t r = std::max<uint32_t>(geom::sat_cast<uint32_t>(std::round(amount / 1.7f)), 1);
    std::vector<uint8_t> tmp(m.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (uint32_t y = 0; y < h; ++y) box_line(&m[size_t{y} * w], 1, &tmp[size_t{y} * w], 1, w, r);
        for (uint32_t x = 0; x < w; ++x) box_line(&tmp[x], w, &m[x], w, h, r);
    }
    upload_selection(std::move(m));
    return true;
}

bool Engine::select_region_at(float x, float y) {
    end_stroke();
    if (!stay_inside || !doc) return false;
    const auto px = screen_to_pixel(x, y);
    if (!px) return false;
    const auto& layers = doc->meta.layers;
    const auto ref = std::ranges::find_if(layers, [](const LayerMeta& l) { return l.reference && l.visible; });
    if (ref == layers.end() || ref->id == doc->meta.active_layer) return false;
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    const bool cached = lines_cache && lines_cache->layer_id == ref->id && lines_cache->rev == ref->rev &&
                        lines_cache->pixels.size() == size_t{w * h * 4};
    if (!cached) {
        auto pixels = io::read_back(gpu, doc->layers[static_cast<size_t>(ref - layers.begin())].texture.texture,
                                    {0, 0, side_of(w), side_of(h)});
        if (!pixels) return false;
        lines_cache = LinesCache{ref->id, ref->rev, std::move(*pixels)};
    }
    auto region = fill::flood_fill_gaps(lines_cache->pixels, w, h, px->first, px->second, 0.25f, 2, gap_size);
    if (!region) return false;
    if (std::ranges::count_if(region->mask, [](uint8_t v) { return v != 0; }) < 16) return false;
    if (!doc->selection_bytes) {
        upload_selection(std::move(region->mask));
        held_selection = {true, std::nullopt};
    } else {
        std::vector<uint8_t> own = *doc->selection_bytes;
        std::vector<uint8_t> limited = std::move(region->mask);
        for (size_t i = 0; i < limited.size() && i < own.size(); ++i) limited[i] = std::min(limited[i], own[i]);
        upload_selection(std::move(limited));
        held_selection = {true, std::move(own)};
    }
    return true;
}

void Engine::set_stay_inside(bool on) {
    stay_inside = on;
    if (!on) lines_cache.reset();
}

uint32_t Engine::set_gap_size(uint32_t n) {
    gap_size = std::min<uint32_t>(n, 64);
    return gap_size;
}

void Engine::pixel_rect_edit(std::size_t li, IRect r, std::string_view entry, const FU& record,
                             const gpu::TextureView& b) {
    GpuLayer& layer = doc->layers[li];
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    gpu::TextureRecord before = snapshot_region(enc, layer.texture.texture, r);
    run_filter(enc, gpu.pipelines.filter(entry), 0, record, layer.texture.view, b, doc->scratch_a.view);
    engine::copy_texture_rect(enc, doc->scratch_a.texture, layer.texture.texture, r);
    gpu::TextureRecord after = snapshot_region(enc, layer.texture.texture, r);
    gpu.queue.submit(enc.finish());
    mark_tiles_dirty(li, r);
    doc->meta.layers[li].rev += 1;
    doc->recomposite = true;
    push_undo(pixel_entry(doc->meta.layers[li].id, r, std::move(before), std::move(after)));
}

bool Engine::fill_at(float x, float y, Rgb colour, float opacity, float tolerance, uint32_t grow, bool sample_all) {
    if (active_layer_locked()) return false;
    end_stroke();
    cancel_edit();
    commit_layer_props();
    if (!doc || doc->meta.layers.empty()) return false;
    const auto px = screen_to_pixel(x, y);
    if (!px) return false;
    if (sample_all) ensure_composite();
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    const size_t active = doc->meta.layer_index(doc->meta.active_layer).value_or(0);
    const auto& layers = doc->meta.layers;
    const auto ref = std::ranges::find_if(layers, [](const LayerMeta& l) { return l.reference && l.visible; });
    const gpu::Texture* src = &doc->layers[active].texture.texture;
    if (ref != layers.end() && ref->id != doc->meta.active_layer)
        src = &doc->layers[static_cast<size_t>(ref - layers.begin())].texture.texture;
    else if (sample_all)
        src = &doc->flat.texture;
    const auto pixels = io::read_back(gpu, *src, {0, 0, side_of(w), side_of(h)});
    if (!pixels) return false;
    auto fill = fill::flood_fill_gaps(*pixels, w, h, px->first, px->second, tolerance, grow, gap_size);
    if (!fill) return false;
    const bool sel = doc->selection_bytes.has_value();
    const IRect r = sel ? IRect::intersect(fill->bounds, doc->selection_bounds) : fill->bounds;
    if (r.is_empty()) return false;
    gpu::TextureDescriptor d;
    d.label = "fill_mask";
    d.width = std::max<uint32_t>(w, 1);
    d.height = std::max<uint32_t>(h, 1);
    d.format = gpu::TextureFormat::R8Unorm;
    d.usage = gpu::TextureUsage::COPY_DST | gpu::TextureUsage::TEXTURE_BINDING | gpu::TextureUsage::RENDER_ATTACHMENT;
    const gpu::TextureRecord mask = gpu::make_texture(gpu.device, d);
    gpu.queue.write_texture({mask.texture, 0, {0, 0, 0}}, fill->mask, {0, w, h}, {w, h, 1});
    const uint32_t flags = (sel ? 1u : 0u) | (layers[active].alpha_lock ? 4u : 0u);
    pixel_rect_edit(active, r, "fs_fill", identity_fu(w, h, flags, {colour[0], colour[1], colour[2], clamp_unit(opacity)}),
                    mask.view);
    return true;
}

bool Engine::fill_selection(Rgb colour, float opacity) {
    if (active_layer_locked()) return false;
    end_stroke();
    cancel_edit();
    commit_layer_props();
    if (!doc || doc->meta.layers.empty() || !doc->selection_bytes || doc->selection_bounds.is_empty()) return false;
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    const IRect r = IRect::intersect(doc->selection_bounds, {0, 0, side_of(w), side_of(h)});
    const size_t active = doc->meta.layer_index(doc->meta.active_layer).value_or(0);
    const uint32_t flags = doc->meta.layers[active].alpha_lock ? 4u : 0u;
    pixel_rect_edit(active, r, "fs_fill", identity_fu(w, h, flags, {colour[0], colour[1], colour[2], clamp_unit(opacity)}),
                    doc->selection.view);
    return true;
}

void Engine::clear_layer(uint32_t layer_id) {
    if (!doc || !doc->selection_bytes) {
        clear_layer_all(layer_id);
        return;
    }
    end_stroke();
    cancel_edit();
    if (!doc || !doc->selection_bytes) return;
    const auto li = doc->meta.layer_index(layer_id);
    // A locked layer is never changed, with or without a selection.
    if (!li || doc->meta.layers[*li].locked) return;
    pixel_rect_edit(*li, doc->selection_bounds, "fs_mask",
                    identity_fu(doc->meta.width, doc->meta.height, 1u | 2u, {0, 0, 0, 0}), dummy_rgba.view);
}

bool Engine::copy_selection() {
    end_stroke();
    cancel_edit();
    if (!doc || doc->meta.layers.empty()) return false;
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    const size_t active = doc->meta.layer_index(doc->meta.active_layer).value_or(0);
    const bool sel = doc->selection_bytes.has_value();
    IRect r = doc->selection_bounds;
    if (!sel) {
        const auto b = layer_content_bounds(active);
        if (!b) return false;
        r = *b;
    }
    gpu::TextureRecord tex = canvas_texture(gpu.device, "clipboard", w, h, gpu::TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    run_filter(enc, gpu.pipelines.filter("fs_mask"), 0, identity_fu(w, h, sel ? 1u : 0u, {0, 0, 0, 0}),
               doc->layers[active].texture.view, dummy_rgba.view, tex.view);
    gpu.queue.submit(enc.finish());
    clipboard = Clipboard{std::move(tex), r, w, h};
    return true;
}

bool Engine::cut_selection() {
    // Cutting from a locked layer would copy without clearing: refuse the whole cut.
    if (active_layer_locked()) return false;
    if (!copy_selection()) return false;
    clear_layer(doc->meta.layers[doc->meta.layer_index(doc->meta.active_layer).value_or(0)].id);
    return true;
}

std::optional<uint32_t> Engine::paste_as_layer() {
    end_stroke();
    cancel_edit();
    commit_layer_props();
    if (!clipboard || !doc) return std::nullopt;
    if (doc->meta.layers.size() >= layer_limit()) return std::nullopt;
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    GpuLayer layer = GpuLayer::new_(gpu, w, h);
    clear_texture(layer.texture);
    const IRect cr = clipboard->rect;
    const IRect r{std::max(cr.x0, 0), std::max(cr.y0, 0), std::min({cr.x1, side_of(w), side_of(clipboard->width)}),
                  std::min({cr.y1, side_of(h), side_of(clipboard->height)})};
    if (!r.is_empty()) {
        gpu::CommandEncoder enc = gpu.device.create_command_encoder();
        engine::copy_texture_rect(enc, clipboard->texture.texture, layer.texture.texture, r);
        gpu.queue.submit(enc.finish());
    }
    return push_layer(std::move(layer), std::string("Geplakt"), std::nullopt);
}

std::optional<uint32_t> Engine::move_selection_to_layer(bool to_existing, uint32_t target) {
    end_stroke();
    cancel_edit();
    commit_layer_props();
    if (!doc || doc->meta.layers.empty()) return std::nullopt;
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    size_t si = doc->meta.layer_index(doc->meta.active_layer).value_or(0);
    if (doc->meta.layers[si].locked || doc->meta.layers[si].mask) return std::nullopt;
    std::optional<size_t> ti;
    if (to_existing) {
        ti = doc->meta.layer_index(target);
        if (!ti || *ti == si || doc->meta.layers[*ti].locked || doc->meta.layers[*ti].mask) return std::nullopt;
    } else if (doc->meta.layers.size() >= layer_limit()) {
        return std::nullopt;
    }
    const bool sel = doc->selection_bytes.has_value();
    IRect r = doc->selection_bounds;
    if (!sel) {
        const auto b = layer_content_bounds(si);
        if (!b) return std::nullopt;
        r = *b;
    }
    r = IRect::intersect(r, {0, 0, side_of(w), side_of(h)});
    if (r.is_empty()) return std::nullopt;

    const gpu::TextureRecord piece_tex = new_piece_texture();
    {
        gpu::CommandEncoder enc = gpu.device.create_command_encoder();
        run_filter(enc, gpu.pipelines.filter("fs_mask"), 0, identity_fu(w, h, sel ? 1u : 0u, {0, 0, 0, 0}),
                   doc->layers[si].texture.view, dummy_rgba.view, piece_tex.view);
        gpu.queue.submit(enc.finish());
    }
    const auto piece = io::read_back(gpu, piece_tex.texture, r);
    if (!piece) return std::nullopt;
    bool visible = false;
    for (size_t i = 3; i < piece->size(); i += 4) visible |= (*piece)[i] != 0;
    if (!visible) return std::nullopt;

    std::vector<UndoEntry> steps;
    uint32_t receiver = 0;
    if (ti) {
        GpuLayer& t = doc->layers[*ti];
        gpu::CommandEncoder enc = gpu.device.create_command_encoder();
        gpu::TextureRecord before = snapshot_region(enc, t.texture.texture, r);
        gpu.queue.submit(enc.finish());
        auto dst = io::read_back(gpu, t.texture.texture, r);
        if (!dst) return std::nullopt;
        for (size_t i = 0; i < dst->size(); i += 4) {
            const uint32_t sa = (*piece)[i + 3];
            for (size_t k = 0; k < 4; ++k) {
                const uint32_t v = (uint32_t{(*dst)[i + k]} * (255 - sa) + 127) / 255 + (*piece)[i + k];
                (*dst)[i + k] = static_cast<uint8_t>(std::min<uint32_t>(v, 255));
            }
        }
        io::upload_rect(gpu, t.texture.texture, r, *dst);
        gpu::CommandEncoder enc2 = gpu.device.create_command_encoder();
        gpu::TextureRecord after = snapshot_region(enc2, t.texture.texture, r);
        gpu.queue.submit(enc2.finish());
        mark_tiles_dirty(*ti, r);
        doc->meta.layers[*ti].rev += 1;
        receiver = doc->meta.layers[*ti].id;
        steps.push_back(pixel_entry(receiver, r, std::move(before), std::move(after)));
    } else {
        std::string name = doc->meta.layers[si].name + " (stuk)";
        GpuLayer layer = GpuLayer::new_(gpu, w, h);
        clear_texture(layer.texture);
        io::upload_rect(gpu, layer.texture.texture, r, *piece);
        receiver = push_layer(std::move(layer), std::move(name), std::nullopt);
        steps.push_back(take_last_undo_entry());
        si = doc->meta.layer_index(doc->meta.layers[si].id).value_or(si);
    }
    // The new layer went in above the source, so the source index is unchanged.
    GpuLayer& s = doc->layers[si];
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    gpu::TextureRecord before = snapshot_region(enc, s.texture.texture, r);
    if (sel) {
        run_filter(enc, gpu.pipelines.filter("fs_mask"), 0, identity_fu(w, h, 1u | 2u, {0, 0, 0, 0}), s.texture.view,
                   dummy_rgba.view, doc->scratch_a.view);
        engine::copy_texture_rect(enc, doc->scratch_a.texture, s.texture.texture, r);
        gpu::TextureRecord after = snapshot_region(enc, s.texture.texture, r);
        gpu.queue.submit(enc.finish());
        steps.push_back(pixel_entry(doc->meta.layers[si].id, r, std::move(before), std::move(after)));
    } else {
        gpu.queue.submit(enc.finish());
        io::upload_rect(gpu, s.texture.texture, r, std::vector<uint8_t>(size_t(r.width()) * size_t(r.height()) * 4, 0));
        gpu::CommandEncoder enc2 = gpu.device.create_command_encoder();
        gpu::TextureRecord after = snapshot_region(enc2, s.texture.texture, r);
        gpu.queue.submit(enc2.finish());
        steps.push_back(pixel_entry(doc->meta.layers[si].id, r, std::move(before), std::move(after)));
    }
    mark_tiles_dirty(si, r);
    doc->meta.layers[si].rev += 1;
    doc->recomposite = true;
    push_undo(group_entry(std::move(steps)));
    return receiver;
}

UndoEntry Engine::pixel_entry(uint32_t, IRect, gpu::TextureRecord, gpu::TextureRecord) const { return UndoEntry{}; }

UndoEntry Engine::group_entry(std::vector<UndoEntry>) const { return UndoEntry{}; }

void Engine::push_selection_entry(std::optional<std::vector<uint8_t>>, std::optional<std::vector<uint8_t>>) {
    push_undo(UndoEntry{});
}

UndoEntry Engine::take_last_undo_entry() {
    auto& u = doc->undo;
    if (u.group && !u.group->empty()) {
        UndoEntry e = std::move(u.group->back());
        u.group->pop_back();
        return e;
    }
    if (u.history.empty()) logger::panic("take_last_undo_entry: geschiedenis leeg");
    UndoEntry e = std::move(u.history.back());
    u.history.pop_back();
    return e;
}

// Stand-ins until the stroke, edit, compositing and layer-stack work is merged.
void Engine::end_stroke() { end_held_selection(); }
void Engine::abort_stroke() { end_held_selection(); }
void Engine::cancel_edit() {}
void Engine::commit_layer_props() {}
void Engine::ensure_composite() {}
void Engine::clear_layer_all(uint32_t) {}
uint32_t Engine::push_layer(GpuLayer layer, std::optional<std::string> name, std::optional<LayerMeta>) {
    LayerMeta m;
    m.id = doc->meta.next_layer_id++;
    m.name = name.value_or("Laag " + std::to_string(m.id));
    m.rev = 1;
    const auto ai = doc->meta.layer_index(doc->meta.active_layer);
    const size_t at = ai ? *ai + 1 : 1;
    const size_t pos = std::min(at, doc->meta.layers.size());
    doc->meta.layers.insert(doc->meta.layers.begin() + static_cast<std::ptrdiff_t>(pos), m);
    doc->layers.insert(doc->layers.begin() + static_cast<std::ptrdiff_t>(pos), std::move(layer));
    doc->meta.active_layer = m.id;
    push_undo(UndoEntry{});
    return m.id;
}
void Engine::push_undo(UndoEntry entry) {
    redraw = true;
    if (!doc) return;
    doc->undo.history.push_back(std::move(entry));
    doc->modified = true;
}
gpu::TextureRecord Engine::snapshot_region(gpu::CommandEncoder& enc, const gpu::Texture& layer, IRect rect) const {
    gpu::TextureRecord t = canvas_texture(gpu.device, "undo", static_cast<uint32_t>(rect.width()),
                                          static_cast<uint32_t>(rect.height()), gpu::TextureFormat::Rgba8Unorm,
                                          gpu::TextureUsage::COPY_SRC | gpu::TextureUsage::COPY_DST |
                                              gpu::TextureUsage::TEXTURE_BINDING);
    enc.copy_texture_to_texture({layer, 0, {static_cast<uint32_t>(rect.x0), static_cast<uint32_t>(rect.y0), 0}},
                                {t.texture, 0, {0, 0, 0}},
                                {static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height()), 1});
    return t;
}

// ---- Smudge, wet paint, clone, reshaping, layer properties, resize, brush preview

// ---- Edit sessions: adjustments, gradients, transform, warp

// ---- Layer operations, exports and animation frames
