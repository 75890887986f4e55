#include "engine.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <numbers>
#include <variant>

#include "fill.h"
#include "hash.h"
#include "io.h"
#include "logger.h"
#include "psd.h"
#include "select.h"
#include "tips.h"
#include "utf8.h"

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

std::optional<std::vector<uint8_t>> Engine::read_layer_rgba(uint32_t layer_id) {
    if (stroke || edit || !doc) return std::nullopt;
    commit_layer_props();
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

namespace {

constexpr uint32_t DAB_SEED = 5340353;
constexpr uint32_t DAB_SEED_SECOND = 2970051;
constexpr uint64_t DAB_BYTES = sizeof(Dab);

uint32_t lcg_step(uint32_t s) { return s * 1664525u + 1013904223u; }
uint32_t pcg_step(uint32_t s) { return s * 747796405u + 2891336453u; }

uint32_t mix32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

float unit_draw(uint32_t x) { return static_cast<float>(static_cast<double>(mix32(x)) / 4294967296.0); }

Rgb jitter_colour(const BrushParams& p, Rgb c, uint32_t s) {
    const float uh = unit_draw(s + 0x3C6EF372u), us = unit_draw(s + 0xDAA66D2Bu), uv = unit_draw(s + 0x78DDE6E4u);
    const float r = c[0], g = c[1], b = c[2];
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    float h = 0.0f;
    if (d >= 1e-6f) {
        if (mx == r) h = std::fmod((g - b) / d, 6.0f) / 6.0f;
        else if (mx == g) h = ((b - r) / d + 2.0f) / 6.0f;
        else h = ((r - g) / d + 4.0f) / 6.0f;
        if (h < 0.0f) h += 1.0f;
    }
    float sat = mx == 0.0f ? 0.0f : d / mx;
    float val = mx;
    h = h + p.jitter_hue * (uh - 0.5f);
    h = h - std::floor(h);
    sat = std::clamp(sat + p.jitter_sat * (2.0f * us - 1.0f), 0.0f, 1.0f);
    val = std::clamp(val + p.jitter_val * (2.0f * uv - 1.0f), 0.0f, 1.0f);
    const float h6 = h * 6.0f;
    const int sector = geom::sat_cast<int>(std::floor(h6)) % 6;
    const float f = h6 - std::floor(h6);
    const float pv = val * (1.0f - sat), qv = val * (1.0f - sat * f), tv = val * (1.0f - sat * (1.0f - f));
    switch (sector) {
        case 0: return {val, tv, pv};
        case 1: return {qv, val, pv};
        case 2: return {pv, val, tv};
        case 3: return {pv, qv, val};
        case 4: return {tv, pv, val};
        default: return {val, pv, qv};
    }
}

bool uses_per_dab_colour(const BrushParams& p) {
    for (float v : {p.stamp_hue, p.stamp_sat, p.stamp_light, p.stamp_dark, p.stamp_secondary, p.pressure_hue,
                    p.pressure_sat, p.pressure_bright, p.pressure_secondary, p.tilt_hue, p.tilt_sat, p.tilt_bright,
                    p.tilt_secondary})
        if (std::fabs(v) > 1e-4f) return true;
    return false;
}

IRect canvas_rect(const CanvasDoc& d) {
    return {0, 0, static_cast<int32_t>(d.meta.width), static_cast<int32_t>(d.meta.height)};
}

// floor(x - r) - 1 .. ceil(x + r) + 2 on both axes: the pixels a dab can touch.
IRect dabs_rect(std::span<const Dab> dabs) {
    IRect r = IRect::EMPTY;
    for (const Dab& d : dabs) {
        const IRect one{geom::sat_cast<int32_t>(std::floor(d.x - d.radius)) - 1,
                        geom::sat_cast<int32_t>(std::floor(d.y - d.radius)) - 1,
                        geom::sat_cast<int32_t>(std::ceil(d.x + d.radius)) + 2,
                        geom::sat_cast<int32_t>(std::ceil(d.y + d.radius)) + 2};
        r = IRect::union_(r, one);
    }
    return r;
}

IRect mirror_bounds(const std::optional<Guide>& g, IRect r) {
    if (!g || r.is_empty()) return r;
    return brush::mirror_rect(*g, r);
}

gpu::TextureRecord undo_texture(const gpu::Device& dev, std::string label, IRect rect) {
    gpu::TextureDescriptor d;
    d.label = std::move(label);
    d.width = static_cast<uint32_t>(std::max<int64_t>(rect.is_empty() ? 1 : rect.width(), 1));
    d.height = static_cast<uint32_t>(std::max<int64_t>(rect.is_empty() ? 1 : rect.height(), 1));
    d.format = gpu::TextureFormat::Rgba8Unorm;
    d.usage = gpu::TextureUsage::COPY_SRC | gpu::TextureUsage::COPY_DST | gpu::TextureUsage::TEXTURE_BINDING |
              gpu::TextureUsage::RENDER_ATTACHMENT;
    return gpu::make_texture(dev, d);
}

uint64_t pixel_bytes(const IRect& r) {
    return r.is_empty() ? 0 : static_cast<uint64_t>(r.width()) * static_cast<uint64_t>(r.height()) * 4;
}

template <class... F>
struct overloaded : F... {
    using F::operator()...;
};

}  // namespace

uint64_t UndoEntry::byte_size() const {
    return std::visit(
        overloaded{
            [](const PixelRect& e) { return pixel_bytes(e.rect) * (e.after ? 2 : 1); },
            [](const LayerAdded& e) {
                return e.held ? uint64_t{e.held->width()} * e.held->height() * 4 : uint64_t{64};
            },
            [](const LayerRemoved& e) {
                return e.held ? uint64_t{e.held->width()} * e.held->height() * 4 : uint64_t{64};
            },
            [](const SelectionChange& e) {
                return 64 + (e.before ? e.before->size() : 0) + (e.after ? e.after->size() : 0);
            },
            [](const EntryGroup& e) {
                uint64_t n = 0;
                for (const UndoEntry& m : e.entries) n += m.byte_size();
                return n;
            },
            [](const auto&) { return uint64_t{64}; },
        },
        kind);
}

void UndoStack::push(UndoEntry entry) {
    if (group) {
        group->push_back(std::move(entry));
        return;
    }
    redo.clear();
    history.push_back(std::move(entry));
    ++changes;
    trim();
}

void UndoStack::trim() {
    const auto total = [&] {
        uint64_t n = 0;
        for (const UndoEntry& e : history) n += e.byte_size();
        for (const UndoEntry& e : redo) n += e.byte_size();
        return n;
    };
    while (history.size() >= 2 && (history.size() > max_entries || total() > budget_bytes)) history.pop_front();
}

std::size_t UndoStack::end_group() {
    if (!group) return 0;
    std::vector<UndoEntry> members = std::move(*group);
    group.reset();
    const std::size_t n = members.size();
    if (n == 1) push(std::move(members.front()));
    else if (n >= 2) push(UndoEntry{UndoEntry::EntryGroup{std::move(members)}});
    return n;
}

void Engine::push_undo(UndoEntry entry) {
    if (!doc) {
        redraw = true;
        return;
    }
    doc->undo.push(std::move(entry));
    doc->modified = true;
    redraw = true;
}

void Engine::begin_undo_group() {
    end_stroke();
    commit_layer_props();
    if (doc && !doc->undo.group) doc->undo.group.emplace();
}

std::size_t Engine::end_undo_group() {
    end_stroke();
    commit_layer_props();
    return doc ? doc->undo.end_group() : 0;
}

void Engine::clear_history() {
    end_stroke();
    commit_layer_props();
    if (!doc) return;
    doc->undo.end_group();
    doc->undo.history.clear();
    doc->undo.redo.clear();
    ++doc->undo.changes;
}

namespace {

// What undo and redo settle first: a running selection transform goes back to where it
// began, an open edit is dropped unapplied, the open stroke and pending properties commit.
void settle_for_history(Engine& e) {
    e.cancel_edit();
    e.end_stroke();
    e.commit_layer_props();
}

}  // namespace

bool Engine::undo() {
    settle_for_history(*this);
    if (!doc) return false;
    doc->undo.end_group();
    if (doc->undo.history.empty()) return false;
    UndoEntry e = std::move(doc->undo.history.back());
    doc->undo.history.pop_back();
    ++doc->undo.changes;
    UndoEntry back = apply_undo_entry(std::move(e), true);
    doc->undo.redo.push_back(std::move(back));
    doc->undo.trim();
    doc->modified = true;
    redraw = true;
    return true;
}

bool Engine::redo() {
    settle_for_history(*this);
    if (!doc || doc->undo.redo.empty()) return false;
    UndoEntry e = std::move(doc->undo.redo.back());
    doc->undo.redo.pop_back();
    UndoEntry fwd = apply_undo_entry(std::move(e), false);
    doc->undo.history.push_back(std::move(fwd));
    ++doc->undo.changes;
    doc->undo.trim();
    doc->modified = true;
    redraw = true;
    return true;
}

gpu::TextureRecord Engine::snapshot_region(gpu::CommandEncoder& enc, const gpu::Texture& layer, IRect rect) const {
    gpu::TextureRecord t = undo_texture(gpu.device, "undo", rect);
    copy_layer_region(enc, layer, t.texture, rect);
    return t;
}

std::vector<gpu::TextureRecord> Engine::snapshot_layers(gpu::CommandEncoder& enc, std::span<const std::size_t> indices,
                                                        IRect rect) const {
    if (!doc) logger::panic("snapshot_layers zonder tekening");
    std::vector<gpu::TextureRecord> out;
    out.reserve(indices.size());
    for (std::size_t i : indices) {
        if (i >= doc->layers.size()) logger::panic("snapshot_layers: laag buiten de lijst");
        out.push_back(snapshot_region(enc, doc->layers[i].texture.texture, rect));
    }
    return out;
}

void Engine::copy_layer_region(gpu::CommandEncoder& enc, const gpu::Texture& layer, const gpu::Texture& snapshot,
                               IRect rect) const {
    if (rect.is_empty()) return;
    if (rect.x0 < 0 || rect.y0 < 0) logger::panic("copy_layer_region: rechthoek buiten de laag");
    enc.copy_texture_to_texture({layer, 0, {static_cast<uint32_t>(rect.x0), static_cast<uint32_t>(rect.y0), 0}},
                                {snapshot, 0, {0, 0, 0}},
                                {static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height()), 1});
}

void Engine::restore_region(gpu::CommandEncoder& enc, const gpu::Texture& snapshot, const gpu::Texture& layer,
                            IRect rect) const {
    if (rect.is_empty()) return;
    if (rect.x0 < 0 || rect.y0 < 0) logger::panic("restore_region: rechthoek buiten de laag");
    enc.copy_texture_to_texture({snapshot, 0, {0, 0, 0}},
                                {layer, 0, {static_cast<uint32_t>(rect.x0), static_cast<uint32_t>(rect.y0), 0}},
                                {static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height()), 1});
}

namespace {

// Takes the layer out (backwards for an addition) or puts it back; `e` is the addition's payload.
template <class Kind>
Kind move_layer(Engine& en, Kind e, bool take_out) {
    CanvasDoc& d = *en.doc;
    if (take_out) {
        std::size_t i = d.meta.layer_index(e.meta.id).value_or(static_cast<std::size_t>(e.position));
        if (i >= d.layers.size()) return e;  // nothing to take out
        GpuLayer gl = std::move(d.layers[i]);
        LayerMeta meta = std::move(d.meta.layers[i]);
        d.layers.erase(d.layers.begin() + static_cast<std::ptrdiff_t>(i));
        d.meta.layers.erase(d.meta.layers.begin() + static_cast<std::ptrdiff_t>(i));
        if (d.meta.layers.empty()) d.meta.active_layer = 0;
        else if (!d.meta.layer_index(d.meta.active_layer)) d.meta.active_layer = d.meta.layers.back().id;
        d.removed_layers.insert(meta.id);
        d.recomposite = true;
        return Kind{e.position, std::move(gl.texture), std::move(meta)};
    }
    if (!e.held) logger::panic("laag ontbreekt");
    const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(e.position), d.layers.size());
    GpuLayer gl;
    gl.texture = std::move(*e.held);
    d.layers.insert(d.layers.begin() + static_cast<std::ptrdiff_t>(at), std::move(gl));
    d.meta.layers.insert(d.meta.layers.begin() + static_cast<std::ptrdiff_t>(at), e.meta);
    // The layer's tiles are on disk again and must be written back, not deleted.
    d.removed_layers.erase(e.meta.id);
    en.mark_tiles_dirty(at, canvas_rect(d));
    d.meta.active_layer = e.meta.id;
    d.recomposite = true;
    return Kind{e.position, std::nullopt, std::move(e.meta)};
}

void copy_props(LayerMeta& live, const LayerMeta& from) {
    live.name = from.name;
    live.opacity = from.opacity;
    live.visible = from.visible;
    live.alpha_lock = from.alpha_lock;
    live.clip = from.clip;
    live.mask = from.mask;
    live.reference = from.reference;
    live.locked = from.locked;
    live.guide_off = from.guide_off;
    live.private_ = from.private_;
    live.blend = from.blend;
    live.group = from.group;
    live.hold = from.hold;
}

}  // namespace

UndoEntry Engine::apply_undo_entry(UndoEntry entry, bool backwards) {
    if (!doc) return entry;
    CanvasDoc& d = *doc;
    using E = UndoEntry;
    if (auto* e = std::get_if<E::PixelRect>(&entry.kind)) {
        const auto i = d.meta.layer_index(e->layer_id);
        if (!i) return entry;
        const gpu::Texture& layer = d.layers[*i].texture.texture;
        gpu::CommandEncoder enc = gpu.device.create_command_encoder();
        if (backwards) {
            restore_region(enc, e->before.texture, layer, e->rect);
        } else if (e->after) {
            restore_region(enc, e->after->texture, layer, e->rect);
        } else {
            const gpu::TextureRecord empty = undo_texture(gpu.device, "leeg", e->rect);
            enc.begin_render_pass({"leeg", {{empty.view, 0, 0, gpu::Color{}}}}).end();
            restore_region(enc, empty.texture, layer, e->rect);
        }
        gpu.queue.submit(enc.finish());
        mark_tiles_dirty(*i, e->rect);
        d.meta.layers[*i].rev += 1;
        d.recomposite = true;
        return entry;
    }
    if (auto* e = std::get_if<E::LayerAdded>(&entry.kind)) return E{::move_layer(*this, std::move(*e), backwards)};
    if (auto* e = std::get_if<E::LayerRemoved>(&entry.kind)) return E{::move_layer(*this, std::move(*e), !backwards)};
    if (auto* e = std::get_if<E::LayerOrder>(&entry.kind)) {
        if (const auto i = d.meta.layer_index(e->layer_id)) {
            GpuLayer gl = std::move(d.layers[*i]);
            LayerMeta meta = std::move(d.meta.layers[*i]);
            d.layers.erase(d.layers.begin() + static_cast<std::ptrdiff_t>(*i));
            d.meta.layers.erase(d.meta.layers.begin() + static_cast<std::ptrdiff_t>(*i));
            const std::size_t at =
                std::min<std::size_t>(static_cast<std::size_t>(backwards ? e->old_index : e->new_index), d.layers.size());
            d.layers.insert(d.layers.begin() + static_cast<std::ptrdiff_t>(at), std::move(gl));
            d.meta.layers.insert(d.meta.layers.begin() + static_cast<std::ptrdiff_t>(at), std::move(meta));
        }
        d.recomposite = true;
        return entry;
    }
    if (auto* e = std::get_if<E::LayerProps>(&entry.kind)) {
        if (const auto i = d.meta.layer_index(e->layer_id)) copy_props(d.meta.layers[*i], backwards ? e->before : e->after);
        d.recomposite = true;
        return entry;
    }
    if (auto* e = std::get_if<E::BackgroundChange>(&entry.kind)) {
        d.meta.background = backwards ? e->before_color : e->after_color;
        d.meta.background_visible = backwards ? e->before_visible : e->after_visible;
        d.recomposite = true;
        return entry;
    }
    if (auto* e = std::get_if<E::PaperChange>(&entry.kind)) {
        d.meta.paper = backwards ? e->before_paper : e->after_paper;
        d.meta.background = backwards ? e->before_background : e->after_background;
        d.recomposite = true;
        return entry;
    }
    if (auto* e = std::get_if<E::ActiveLayerChange>(&entry.kind)) {
        const uint32_t id = backwards ? e->from : e->to;
        if (d.meta.layer_index(id)) d.meta.active_layer = id;
        d.recomposite = true;
        return entry;
    }
    if (auto* e = std::get_if<E::SelectionChange>(&entry.kind)) {
        apply_selection_stream(backwards ? e->before : e->after);
        return entry;
    }
    auto& g = std::get<E::EntryGroup>(entry.kind);
    std::vector<UndoEntry> out;
    out.reserve(g.entries.size());
    if (backwards) {
        for (auto it = g.entries.rbegin(); it != g.entries.rend(); ++it) out.push_back(apply_undo_entry(std::move(*it), true));
        std::reverse(out.begin(), out.end());
    } else {
        for (UndoEntry& m : g.entries) out.push_back(apply_undo_entry(std::move(m), false));
    }
    return E{E::EntryGroup{std::move(out)}};
}

void Engine::set_stroke_colors(std::span<const Rgb> colours) {
    if (colours.size() < 2) {
        stroke_colors.reset();
        return;
    }
    stroke_colors = std::vector<Rgb>(colours.begin(), colours.begin() + std::min<std::ptrdiff_t>(colours.size(), 8));
}

void Engine::begin_stroke(const BrushParams& params, float size, float opacity, Rgb& colour, bool erase,
                          float smoothing, float pressure_exponent, bool mouse) {
    if (erase) {
        stroke_seed = lcg_step(stroke_seed);
    } else {
        if (params.jitter_hue > 0.0f || params.jitter_sat > 0.0f || params.jitter_val > 0.0f)
            colour = jitter_colour(params, colour, stroke_seed);
        stroke_seed = lcg_step(stroke_seed);
        if (params.blur != 0.0f) {
            begin_smudge_stroke(params, size, std::clamp(opacity * std::fabs(params.blur) * 0.5f, 0.05f, 1.0f),
                                smoothing, pressure_exponent, mouse);
            if (stroke && stroke->smudge)
                stroke->smudge->blur = std::copysign(std::clamp(size * 0.12f, 1.5f, 16.0f), params.blur);
            return;
        }
        if (params.smudge > 0.0f) {
            begin_smudge_stroke(params, size, std::clamp(opacity * params.smudge, 0.05f, 1.0f), smoothing,
                                pressure_exponent, mouse);
            return;
        }
        if (const float wet = std::clamp(params.wet_mix, 0.0f, 1.0f); wet > 0.0f) {
            begin_smudge_stroke(params, size, 1.0f, smoothing, pressure_exponent, mouse);
            if (stroke && stroke->smudge) {
                SmudgeState& st = *stroke->smudge;
                const float a = std::clamp(opacity, 0.0f, 1.0f) * std::clamp(params.dilution, 0.02f, 1.0f);
                const auto premul = [a](const Rgb& c) { return Vec4f{c[0] * a, c[1] * a, c[2] * a, a}; };
                st.paint = premul(colour);
                st.charge = st.initial_charge = wet;
                st.pigment = params.pigment;
                if (params.pigment && stroke_colors)
                    for (const Rgb& c : *stroke_colors) st.load.push_back(premul(c));
            }
            return;
        }
    }
    start_stroke(params, size, opacity, colour, erase, smoothing, pressure_exponent, mouse);
}

void Engine::start_stroke(const BrushParams& params, float size, float opacity, const Rgb& colour, bool erase,
                          float smoothing, float pressure_exponent, bool mouse) {
    // A region put in force at this pen down (no stroke open) is for the stroke that opens
    // now; the region of a stroke still open ends with that stroke.
    HeldSelection region = stroke ? HeldSelection{} : std::exchange(held_selection, HeldSelection{});
    end_stroke();
    held_selection = std::move(region);
    if (!doc || edit || active_layer_locked()) {
        end_held_selection();
        return;
    }
    commit_layer_props();
    stroke_seed = pcg_step(stroke_seed);
    if (!erase) {
        if (last_stroke_color_valid && last_stroke_color != colour) previous_stroke_color = last_stroke_color;
        last_stroke_color = colour;
        last_stroke_color_valid = true;
    }
    const float w = static_cast<float>(doc->meta.width), h = static_cast<float>(doc->meta.height);
    const float paper = static_cast<float>(static_cast<uint32_t>(doc->meta.paper));
    const int32_t dual_mode = params.dual ? static_cast<int32_t>(std::min<uint32_t>(params.dual->mode, 3)) : -1;
    const auto upload = [&](const gpu::Buffer& b, const DabU& u) {
        gpu.queue.write_buffer(b, 0, {reinterpret_cast<const uint8_t*>(&u), sizeof u});
    };
    upload(dab_uniforms, dab_uniform(params, w, h, paper, DAB_SEED, dual_mode));
    upload(dab_uniforms_pred, dab_uniform(params, w, h, paper, DAB_SEED, -1));
    if (params.dual) {
        upload(dab_uniforms_second, dab_uniform(params.dual->to_params(params), w, h, paper, DAB_SEED_SECOND, -1));
        ensure_stroke_texture(false);
    }
    const bool per_dab = !erase && uses_per_dab_colour(params);
    if (per_dab) ensure_stroke_texture(true);

    StrokeSettings set;
    set.brush = params;
    set.curve_enabled = pressure_curve.has_value();
    if (pressure_curve) set.curve = *pressure_curve;
    set.size = size;
    set.streamline = smoothing;
    set.pressure_gamma = pressure_exponent;
    set.speed_scale = zoom;
    set.speed_sensitivity = speed_pressure_gain;
    set.seed = stroke_seed;
    set.color = colour;
    set.secondary_color = previous_stroke_color;
    set.no_pressure = mouse;
    set.pressure_from_speed = mouse && speed_pressure;

    std::optional<Guide> mirror, assist;
    const auto li = doc->meta.layer_index(doc->meta.active_layer);
    const bool guide_off = li && doc->meta.layers[*li].guide_off;
    if (doc->meta.guide && !guide_off) {
        const Guide& g = *doc->meta.guide;
        switch (g.kind) {
            case GuideKind::Vertical:
            case GuideKind::Horizontal:
            case GuideKind::Quadrant:
            case GuideKind::Radial: mirror = g; break;
            case GuideKind::Ruler:
            case GuideKind::Ellipse: assist = g; break;
            case GuideKind::Grid:
            case GuideKind::Perspective1:
            case GuideKind::Perspective2:
            case GuideKind::Perspective3:
            case GuideKind::Isometric:
                if (g.assist) assist = g;
                break;
            default: break;
        }
    }

    ActiveStroke s(Stroker(std::move(set)));
    s.points.reserve(512);
    s.params = params;
    s.mirror_guide = mirror;
    s.assist_guide = assist;
    s.colour = colour;
    s.opacity = std::clamp(opacity, 0.0f, 1.0f);
    s.layer_id = doc->meta.active_layer;
    s.seed = stroke_seed;
    s.erase = erase;
    s.wet_edge = erase ? 0.0f : std::clamp(params.wet_edge, 0.0f, 1.0f);
    s.wet_edge_radius = std::clamp(size * 0.14f, 2.0f, 28.0f);
    s.dual_mode = dual_mode;
    s.dye = params.dye && !erase;
    s.per_dab_colour = per_dab;
    s.clear_aux = params.dual.has_value() || per_dab;
    stroke.emplace(std::move(s));
}

std::vector<StrokePoint> Engine::to_stroke_points(std::span<const float> samples) const {
    std::vector<StrokePoint> out;
    for (std::size_t i = 0; i + 6 <= samples.size(); i += 6) {
        const Vec2 c = screen_to_canvas(Vec2{samples[i], samples[i + 1]});
        float az = samples[i + 4] - std::numbers::pi_v<float> / 2.0f - rotation;
        if (mirrored) az = std::numbers::pi_v<float> - az;
        out.push_back({c.x, c.y, static_cast<double>(samples[i + 5]), samples[i + 2], samples[i + 3], az});
    }
    return out;
}

namespace {

// The guide point a ruler or ellipse pulls a sample onto.
Vec2 ruler_point(const Guide& g, Vec2 p) {
    const float ca = std::cos(g.angle), sa = std::sin(g.angle);
    if (g.kind == GuideKind::Ruler) {
        const float t = (p.x - g.center.x) * ca + (p.y - g.center.y) * sa;
        return {g.center.x + ca * t, g.center.y + sa * t};
    }
    const float rx = g.rx > 1.0f ? g.rx : 3.0f * std::max(g.spacing, 8.0f);
    const float ry = g.ry > 1.0f ? g.ry : 0.6f * rx;
    const float dx = p.x - g.center.x, dy = p.y - g.center.y;
    const float lx = dx * ca + dy * sa, ly = -dx * sa + dy * ca;
    const float th = std::atan2(ly / ry, lx / rx);
    const float ex = rx * std::cos(th), ey = ry * std::sin(th);
    return {g.center.x + ex * ca - ey * sa, g.center.y + ex * sa + ey * ca};
}

StrokePoint at(StrokePoint p, Vec2 q) {
    p.x = q.x;
    p.y = q.y;
    return p;
}

Vec2 project(const ActiveStroke& s, const StrokePoint& p) {
    const float t = (p.x - s.line_origin.x) * s.line_direction.x + (p.y - s.line_origin.y) * s.line_direction.y;
    return {s.line_origin.x + s.line_direction.x * t, s.line_origin.y + s.line_direction.y * t};
}

}  // namespace

void Engine::stroke_points(std::span<const float> samples) {
    if (!stroke) return;
    ActiveStroke& s = *stroke;
    const std::vector<StrokePoint> pts = to_stroke_points(samples);
    s.points.insert(s.points.end(), pts.begin(), pts.end());
    if (s.shape.kind == FittedShape::Kind::None) {
        const float z = zoom == 0.0f ? 1.0f : zoom;
        for (const StrokePoint& p : pts) {
            if (!s.assist_guide) {
                s.stroker.add_point(p);
            } else if (s.assist_guide->kind == GuideKind::Ruler || s.assist_guide->kind == GuideKind::Ellipse) {
                const Vec2 q = ruler_point(*s.assist_guide, {p.x, p.y});
                if (s.ruler_snap == 2) {
                    const float dx = q.x - p.x, dy = q.y - p.y;
                    s.ruler_snap = std::sqrt(dx * dx + dy * dy) <= 1.6f * 30.0f / z ? 1 : 0;
                }
                s.stroker.add_point(s.ruler_snap == 1 ? at(p, q) : p);
            } else if (s.line_snap) {
                s.stroker.add_point(at(p, project(s, p)));
            } else {
                s.snap_buffer.push_back(p);
                const StrokePoint& first = s.snap_buffer.front();
                const float dx = p.x - first.x, dy = p.y - first.y;
                if (std::sqrt(dx * dx + dy * dy) >= 30.0f / z) {
                    s.line_direction = brush::snap_direction(*s.assist_guide, {first.x, first.y}, {dx, dy});
                    s.line_origin = {first.x, first.y};
                    s.line_snap = true;
                    for (const StrokePoint& b : s.snap_buffer) s.stroker.add_point(at(b, project(s, b)));
                    s.snap_buffer.clear();
                }
            }
        }
        std::vector<Dab> made = s.stroker.take_dabs();
        s.pending_dabs.insert(s.pending_dabs.end(), made.begin(), made.end());
    } else if (!pts.empty()) {
        follow_snapped_shape();
    }
    s.end_dabs.clear();
    if (!s.stroker.held.empty() && !s.erase && s.shape.kind == FittedShape::Kind::None && !s.smudge)
        s.end_dabs = s.stroker.preview_end();
    redraw = true;
}

DabU Engine::dab_uniform(const BrushParams& p, float width, float height, float paper, uint32_t seed,
                         int32_t dual_mode) const {
    const auto slot = [&](const std::string& key) {
        const auto it = tip_slots.find(key);
        return it == tip_slots.end() ? int32_t{-1} : static_cast<int32_t>(it->second);
    };
    DabU u{};
    u.canvas = {width, height};
    u.hardness = p.hardness;
    u.grain = p.grain;
    u.grain_scale = p.grain_scale;
    u.seed = seed;
    u.paper = paper;
    u.tooth = std::clamp(p.grain, 0.0f, 1.0f);
    u.tip = slot(p.tip);
    u.grain_tip = slot(p.grain_tip);
    u.grain_moving = p.grain_moving ? 1 : 0;
    u.grain_rot = p.grain_rotation;
    u.grain_contrast = p.grain_contrast;
    u.grain_bright = p.grain_bright;
    u.grain_invert = p.grain_invert ? 1 : 0;
    u.dual_mode = dual_mode;
    return u;
}

gpu::RenderPass Engine::keep_pass(gpu::CommandEncoder& enc, const gpu::TextureView& view) const {
    return enc.begin_render_pass({"", {{view, 0, 0, std::nullopt}}});
}

void Engine::clear_pass(gpu::CommandEncoder& enc, const gpu::TextureView& view) const {
    enc.begin_render_pass({"leeg", {{view, 0, 0, gpu::Color{}}}}).end();
}

uint64_t Engine::render_dab_colors(gpu::CommandEncoder& enc, std::span<const Dab> dabs_in, uint64_t offset,
                                   uint32_t target, bool per_dab_colour) {
    if (dabs_in.empty() || !doc) return offset;
    std::vector<Dab> images;
    std::span<const Dab> dabs = dabs_in;
    if (stroke_symmetry.guide && brush::is_symmetry(stroke_symmetry.guide->kind)) {
        images = brush::mirror_dabs(*stroke_symmetry.guide, dabs_in);
        dabs = images;
    }
    const uint64_t bytes = DAB_BYTES * dabs.size();
    if (offset + bytes > dab_buffer.size()) {
        uint64_t size = 1;
        while (size < 2 * (offset + bytes)) size <<= 1;
        dab_buffer = gpu.device.create_buffer({"dabs", size, gpu::BufferUsage::VERTEX | gpu::BufferUsage::COPY_DST});
    }
    const bool has_second = stroke_second_texture.has_value();
    if (target == 3 && !has_second) return offset + bytes;
    gpu.queue.write_buffer(dab_buffer, offset, {reinterpret_cast<const uint8_t*>(dabs.data()), bytes});

    const gpu::Buffer* uni = &dab_uniforms_pred;
    const gpu::TextureView* fourth = &dummy_mask.view;
    if (target == 1 && has_second) {
        uni = &dab_uniforms;
        fourth = &stroke_second_texture->view;
    } else if (target == 3) {
        uni = &dab_uniforms_second;
    }
    const gpu::BindGroup group = gpu.device.create_bind_group(
        "dab", gpu.pipelines.dab_layout,
        {{0, gpu::BufferBinding{*uni, 0, sizeof(DabU)}}, {1, tip_atlas.view}, {2, tip_sampler}, {3, *fourth}});
    const gpu::TextureView& view = target == 2 ? doc->pred.view
                                   : target == 3 ? stroke_second_texture->view
                                                 : doc->mask.view;
    const bool colour = per_dab_colour && target <= 1 && stroke_color_texture;
    gpu::RenderPass pass =
        colour ? enc.begin_render_pass({"dab_kleur", {{view, 0, 0, std::nullopt}, {stroke_color_texture->view, 0, 0, std::nullopt}}})
               : keep_pass(enc, view);
    pass.set_pipeline(colour ? gpu.pipelines.dab_color : gpu.pipelines.dab);
    pass.set_bind_group(0, group);
    pass.set_vertex_buffer(0, dab_buffer, offset);
    pass.draw(6, static_cast<uint32_t>(dabs.size()));
    pass.end();
    return offset + bytes;
}

namespace {

// What a rebuilt or new stroke must not find in its masks: the dabs drawn before the rebuild,
// and the colours and second-tip coverage of earlier strokes. Done before the first draw,
// whether that is a frame or the end of the stroke.
void clear_stale_masks(Engine& e, ActiveStroke& s, gpu::CommandEncoder& enc) {
    const bool second = s.params.dual.has_value();
    if (s.clear_masks) {
        e.clear_pass(enc, e.doc->mask.view);
        s.clear_masks = false;
        s.clear_aux = s.per_dab_colour || second;
    }
    if (s.clear_aux) {
        if (s.per_dab_colour && e.stroke_color_texture) e.clear_pass(enc, e.stroke_color_texture->view);
        if (second && e.stroke_second_texture) e.clear_pass(enc, e.stroke_second_texture->view);
        s.clear_aux = false;
    }
}

}  // namespace

void Engine::render_stroke_masks(gpu::CommandEncoder& enc) {
    if (!doc) return;
    if (!stroke) {
        if (!stroke_dirty.is_empty()) {
            doc->dirty = IRect::union_(doc->dirty, stroke_dirty);
            clear_pass(enc, doc->pred.view);
            stroke_dirty = IRect::EMPTY;
        }
        return;
    }
    ActiveStroke& s = *stroke;
    const bool second = s.params.dual.has_value();
    clear_stale_masks(*this, s, enc);
    std::vector<Dab> dabs = std::move(s.pending_dabs);
    s.pending_dabs.clear();
    stroke_symmetry.guide = s.mirror_guide;
    uint64_t next = 0;
    if (!s.smudge) {
        if (second && s.stroker.second_tip) {
            const std::vector<Dab> tip2 = s.stroker.second_tip->take_dabs();
            next = render_dab_colors(enc, tip2, 0, 3, false);
        }
        next = render_dab_colors(enc, dabs, next, second ? 1 : 0, s.per_dab_colour);
    } else {
        render_dabs(enc, s, dabs);
    }
    const IRect pred_rect = mirror_bounds(s.mirror_guide, dabs_rect(s.end_dabs));
    if (!stroke_dirty.is_empty() || !s.end_dabs.empty()) {
        clear_pass(enc, doc->pred.view);
        render_dab_colors(enc, s.end_dabs, next, 2, false);
    }
    stroke_symmetry.guide.reset();
    doc->dirty = IRect::union_(doc->dirty, IRect::union_(mirror_bounds(s.mirror_guide, s.stroker.dirty),
                                                         IRect::union_(pred_rect, stroke_dirty)));
    stroke_dirty = pred_rect;
}

CU Engine::commit_uniform(const ActiveStroke& s) const {
    CU u{};
    u.color = {s.colour[0], s.colour[1], s.colour[2], s.opacity};
    uint32_t bits = 0;
    if (doc && doc->selection_bytes) bits |= 1;
    if (s.per_dab_colour && stroke_color_texture) bits |= 2;
    u.flags[0] = bits;
    std::memcpy(&u.flags[1], &s.wet_edge, 4);
    std::memcpy(&u.flags[2], &s.wet_edge_radius, 4);
    u.flags[3] = s.dye ? 1 : 0;
    return u;
}

std::pair<gpu::TextureRecord, gpu::TextureRecord> Engine::commit_stroke(gpu::CommandEncoder& enc, const ActiveStroke& s,
                                                                        std::size_t layer_index, IRect rect) {
    const GpuLayer& layer = doc->layers[layer_index];
    const LayerMeta& meta = doc->meta.layers[layer_index];
    gpu::TextureRecord before = snapshot_region(enc, layer.texture.texture, rect);
    const CU u = commit_uniform(s);
    gpu.queue.write_buffer(commit_uniforms, 0, {reinterpret_cast<const uint8_t*>(&u), sizeof u});
    const gpu::BindGroup group = gpu.device.create_bind_group(
        "commit", gpu.pipelines.commit_layout,
        {{0, gpu::BufferBinding{commit_uniforms, 0, sizeof(CU)}},
         {1, doc->mask.view},
         {2, (u.flags[0] & 1) ? doc->selection.view : dummy_sel.view},
         {3, (u.flags[0] & 2) ? stroke_color_texture->view : dummy_rgba.view}});
    {
        gpu::RenderPass pass = keep_pass(enc, layer.texture.view);
        pass.set_scissor_rect(static_cast<uint32_t>(rect.x0), static_cast<uint32_t>(rect.y0),
                              static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height()));
        pass.set_bind_group(0, group);
        if (s.erase) {
            pass.set_pipeline(gpu.pipelines.commit_erase);
            pass.draw(3);
        } else if (s.dye) {
            pass.set_pipeline(gpu.pipelines.commit_dye_mul);
            pass.draw(3);
            if (!meta.alpha_lock) {
                pass.set_pipeline(gpu.pipelines.commit_dye_add);
                pass.draw(3, 1, 0, 1);
            }
        } else {
            pass.set_pipeline(meta.alpha_lock ? gpu.pipelines.commit_lock : gpu.pipelines.commit_paint);
            pass.draw(3);
        }
    }
    gpu::TextureRecord after = snapshot_region(enc, layer.texture.texture, rect);
    clear_pass(enc, doc->mask.view);
    return {std::move(after), std::move(before)};
}

void Engine::end_stroke() {
    if (std::optional<ActiveStroke> taken = std::exchange(stroke, std::nullopt)) {
        ActiveStroke& s = *taken;
        if (doc) doc->meta.strokes += 1;
        if (!s.smudge) {
            for (const StrokePoint& p : s.snap_buffer) s.stroker.add_point(p);
            s.snap_buffer.clear();
            s.stroker.finish();
            std::vector<Dab> made = s.stroker.take_dabs();
            s.pending_dabs.insert(s.pending_dabs.end(), made.begin(), made.end());
            s.end_dabs.clear();
            const IRect bounds = mirror_bounds(s.mirror_guide, s.stroker.dirty);
            stroke_symmetry.guide = s.mirror_guide;
            const auto li = doc ? doc->meta.layer_index(s.layer_id) : std::nullopt;
            if (li) {
                const IRect rect = IRect::intersect(bounds, canvas_rect(*doc));
                const IRect clipped = rect.is_empty() ? IRect::EMPTY : rect;
                gpu::CommandEncoder enc = gpu.device.create_command_encoder();
                clear_stale_masks(*this, s, enc);
                uint64_t next = 0;
                const bool second = s.params.dual.has_value();
                if (second && s.stroker.second_tip) {
                    const std::vector<Dab> tip2 = s.stroker.second_tip->take_dabs();
                    next = render_dab_colors(enc, tip2, 0, 3, false);
                }
                render_dab_colors(enc, s.pending_dabs, next, second ? 1 : 0, s.per_dab_colour);
                s.pending_dabs.clear();
                stroke_symmetry.guide.reset();
                if (!clipped.is_empty()) {
                    auto [after, before] = commit_stroke(enc, s, *li, clipped);
                    gpu.queue.submit(enc.finish());
                    doc->undo.push(UndoEntry{UndoEntry::PixelRect{s.layer_id, clipped, std::move(after), std::move(before)}});
                    doc->modified = true;
                    mark_tiles_dirty(*li, clipped);
                    doc->dirty = IRect::union_(doc->dirty, IRect::union_(clipped, stroke_dirty));
                    doc->meta.layers[*li].rev += 1;
                    record_last_shape(s);
                } else {
                    clear_pass(enc, doc->mask.view);
                    gpu.queue.submit(enc.finish());
                    // Nothing was recorded: editing this as the last shape would undo the
                    // step before it.
                    last_shape.reset();
                }
            } else if (doc) {
                // The layer went away under the stroke: what the frames drew must not reach
                // the next stroke.
                gpu::CommandEncoder enc = gpu.device.create_command_encoder();
                clear_pass(enc, doc->mask.view);
                gpu.queue.submit(enc.finish());
            }
            stroke_symmetry.guide.reset();
            redraw = true;
        } else {
            end_smudge_stroke(s);
        }
    }
    end_held_selection();
}

void Engine::abort_stroke() {
    if (std::optional<ActiveStroke> taken = std::exchange(stroke, std::nullopt)) {
        ActiveStroke& s = *taken;
        if (!s.smudge) {
            if (doc) {
                gpu::CommandEncoder enc = gpu.device.create_command_encoder();
                clear_pass(enc, doc->mask.view);
                clear_pass(enc, doc->pred.view);
                gpu.queue.submit(enc.finish());
                doc->dirty = IRect::union_(doc->dirty, IRect::union_(mirror_bounds(s.mirror_guide, s.stroker.dirty), stroke_dirty));
            }
            stroke_dirty = IRect::EMPTY;
        } else {
            abort_smudge_stroke(*taken);
        }
    }
    redraw = true;
    end_held_selection();
}

// ---- Compositing, frame rendering, display, filters, view and guide handles

namespace {

enum PassFlag : uint32_t {
    F_BASE_IS_BG = 1,
    F_STROKE = 2,
    F_ERASE = 4,
    F_ALPHA_LOCK = 8,
    F_HIDDEN = 16,
    F_PRED = 32,
    F_NO_LAYER = 64,
    F_SEL = 128,
    F_CLIP = 256,
    F_MASK = 512,
    F_MASK_STROKE = 1024,
    F_CLIP_MASK = 2048,
    F_TINT = 4096,
    F_DYE = 8192,
    F_SCOLOR = 16384,
};

constexpr Vec4f WORKSPACE{0.165f, 0.157f, 0.149f, 1.0f};
constexpr float PI_F = 3.14159265358979f;

struct PassItem {
    bool empty = false;
    std::size_t index = 0;
    bool live = false;
};

bool frame_view_on(const FrameView& fv) { return fv.mode == 0 || fv.mode == 1; }

// The nearest layer at or below i that is neither clipped nor a mask; 0 when there is none.
std::size_t clip_base_at_or_below(const std::vector<LayerMeta>& layers, std::size_t i) {
    for (std::size_t k = i + 1; k-- > 0;)
        if (!layers[k].clip && !layers[k].mask) return k;
    return 0;
}

// The clip base of a clipped layer i > 0: the nearest layer below it that is neither clipped
// nor a mask; none when there is none.
std::optional<std::size_t> clip_base_below(const std::vector<LayerMeta>& layers, std::size_t i) {
    for (std::size_t k = i; k-- > 0;)
        if (!layers[k].clip && !layers[k].mask) return k;
    return std::nullopt;
}

Vec2 rotate(Vec2 v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

float fit_zoom(uint32_t w, uint32_t h, uint32_t vw, uint32_t vh) {
    const float rx = static_cast<float>(vw) / static_cast<float>(w);
    const float ry = static_cast<float>(vh) / static_cast<float>(h);
    const float m = std::min(rx, ry);
    return 0.94f * (std::isnan(m) ? rx : m);
}

}  // namespace

namespace engine {

float paper_strength(PaperKind p) {
    switch (p) {
        case PaperKind::Glad: return 0.0f;
        case PaperKind::Washi: return 0.07f;
        case PaperKind::Aquarel: return 0.06f;
        case PaperKind::Linnen: return 0.11f;
        case PaperKind::Kraft: return 0.08f;
    }
    return 0.0f;
}

std::vector<Vec2> guide_handles(const Guide& g) {
    const float L = 3.0f * std::max(g.spacing, 8.0f);
    const float R = g.rx > 1.0f ? g.rx : L;
    const float r = g.ry > 1.0f ? g.ry : 0.6f * L;
    const float c = std::cos(g.angle), s = std::sin(g.angle);
    switch (g.kind) {
        case GuideKind::None: return {};
        case GuideKind::Perspective1: return {g.vp1};
        case GuideKind::Perspective2: return {g.vp1, g.vp2};
        case GuideKind::Perspective3: return {g.vp1, g.vp2, g.vp3};
        case GuideKind::Ruler: return {g.center, {g.center.x + L * c, g.center.y + L * s}};
        case GuideKind::Ellipse:
            return {g.center, {g.center.x + R * c, g.center.y + R * s}, {g.center.x - r * s, g.center.y + r * c}};
        default: return {g.center};
    }
}

}  // namespace engine

std::optional<OnionFactor> Engine::frame_view_factor(const FrameView& fv, bool top_fixed,
                                                     const std::vector<LayerMeta>& layers, std::size_t i,
                                                     std::size_t active) {
    if (i >= layers.size() || layers[i].mask) return std::nullopt;
    const std::size_t j = layers[i].clip ? clip_base_at_or_below(layers, i) : i;
    if (!layers[j].visible) return std::nullopt;
    std::vector<std::size_t> list;
    for (std::size_t k = 0; k < layers.size(); ++k)
        if (layers[k].visible && !layers[k].clip && !layers[k].mask) list.push_back(k);
    if (fv.bottom_in_every_frame && list.size() > 1) {
        if (j == list.front()) return OnionFactor{1.0f, 0};
        list.erase(list.begin());
    }
    if (top_fixed && list.size() > 1) {
        if (j == list.back()) return OnionFactor{1.0f, 0};
        list.pop_back();
    }
    const auto at = std::find(list.begin(), list.end(), j);
    if (at == list.end()) return std::nullopt;
    const auto pos = static_cast<int64_t>(at - list.begin());
    const auto last = static_cast<int64_t>(list.size()) - 1;
    const int64_t by_frame = static_cast<int64_t>(std::min<uint64_t>(static_cast<uint64_t>(last), fv.current));
    int64_t g = by_frame;
    if (fv.follow_active) {
        const std::size_t a = clip_base_at_or_below(layers, std::min(active, layers.size() - 1));
        const auto ga = std::find(list.begin(), list.end(), a);
        if (ga != list.end()) g = static_cast<int64_t>(ga - list.begin());
    }
    if (pos == g) return OnionFactor{1.0f, 0};
    const int64_t dist = pos > g ? pos - g : g - pos;
    if (pos < g && dist > int64_t{fv.onion_before}) return std::nullopt;
    if (pos > g && dist > int64_t{fv.onion_after}) return std::nullopt;
    return OnionFactor{fv.onion_opacity / static_cast<float>(dist), pos - g};
}

bool Engine::layer_drawn(const FrameView& fv, bool top_fixed, const std::vector<LayerMeta>& layers, std::size_t i,
                         std::size_t active) {
    if (layers[i].mask) return false;
    if (!frame_view_on(fv)) return layers[i].visible;
    return frame_view_factor(fv, top_fixed, layers, i, active).has_value();
}

const gpu::RenderPipeline& Engine::layer_pipeline(const LU& u) {
    if (u.blend >= BLEND_MODE_COUNT || u.paper >= PAPER_KIND_COUNT) return gpu.pipelines.layer;
    const bool plain = (u.flags & ~uint32_t{F_BASE_IS_BG | F_HIDDEN | F_NO_LAYER}) == 0;
    const uint32_t key = (u.blend * PAPER_KIND_COUNT + u.paper) * 2 + (plain ? 1 : 0);
    auto it = layer_variants.find(key);
    if (it == layer_variants.end()) {
        std::string text = "#define BLEND_MODE " + std::to_string(u.blend) + "u\n#define PAPER_KIND " +
                           std::to_string(u.paper) + "u\n";
        if (plain) text += "#define PLAIN 1\n";
        text += std::string(gpu::shader_source("paper")) + std::string(gpu::shader_source("layer"));
        gpu::RenderPipelineDescriptor d;
        d.label = "layer";
        d.layout = {gpu.pipelines.layer_layout};
        d.module = gpu.device.create_shader_module("layer", std::move(text));
        d.vertex_entry = "vs";
        d.fragment_entry = "fs";
        d.targets = {{gpu::TextureFormat::Rgba8Unorm, std::nullopt}};
        it = layer_variants.emplace(key, gpu.device.create_render_pipeline(d)).first;
    }
    // A variant the GPU layer could not build falls back to the general pipeline.
    return it->second.usable() ? it->second : gpu.pipelines.layer;
}

void Engine::composite(gpu::CommandEncoder& enc, bool rebuild_below, IRect rect) {
    if (!doc) logger::panic("composite zonder tekening");
    CanvasDoc& d = *doc;
    const std::vector<LayerMeta>& layers = d.meta.layers;
    const std::size_t n = layers.size();
    const bool fv_on = frame_view_on(frame_view);

    std::size_t v = d.meta.layer_index(d.meta.active_layer).value_or(0);
    const bool active_is_mask = v < n && layers[v].mask;
    const std::size_t K = active_is_mask && v > 0 ? v - 1 : v;
    const Vec4f bg = d.meta.background_visible
                         ? Vec4f{d.meta.background[0], d.meta.background[1], d.meta.background[2], 1.0f}
                         : Vec4f{0.0f, 0.0f, 0.0f, 0.0f};
    // The live stroke shows on K while it paints the active layer through the stroke mask;
    // smudge-type strokes paint straight into the layer and need nothing here.
    const bool live = stroke && v < n && stroke->layer_id == layers[v].id && !stroke->smudge;

    std::vector<PassItem> below_group, top_group;
    if (rebuild_below) {
        for (std::size_t i = 0; i < K && i < n; ++i)
            if (layer_drawn(frame_view, top_layer_fixed, layers, i, v)) below_group.push_back({false, i, false});
        if (below_group.empty()) below_group.push_back({true, 0, false});
    }
    if (n > 0) top_group.push_back({false, K, live});
    for (std::size_t i = K + 1; i < n; ++i)
        if (layer_drawn(frame_view, top_layer_fixed, layers, i, v)) top_group.push_back({false, i, false});

    const bool has_sel = d.selection_bytes.has_value();
    const gpu::TextureView& sel_view = has_sel ? d.selection.view : dummy_sel.view;
    // An open edit session shows its result in place of its layer.
    const auto layer_view = [&](std::size_t i) -> const gpu::TextureView& {
        if (edit && edit->layer_id == layers[i].id) return edit->edit_out.view;
        return d.layers[i].texture.view;
    };

    struct Prepared {
        LU u{};
        const gpu::TextureView* layer = nullptr;
        const gpu::TextureView* clip = nullptr;
        const gpu::TextureView* lmask = nullptr;
        bool live = false;
        bool scolor = false;
    };
    const auto prepare = [&](const PassItem& it, bool first_below) {
        Prepared p;
        p.u.bg = bg;
        p.u.opacity = 1.0f;
        if (it.empty) {
            p.u.flags = F_NO_LAYER;
        } else {
            const std::size_t i = it.index;
            const LayerMeta& l = layers[i];
            std::optional<OnionFactor> of;
            float f = l.visible ? 1.0f : 0.0f;
            if (fv_on) {
                of = frame_view_factor(frame_view, top_layer_fixed, layers, i, v);
                f = of ? of->factor : 0.0f;
            }
            // A mask layer only shows through the layer it masks; one at the bottom masks nothing.
            if (l.mask) f = 0.0f;
            uint32_t flags = 0;
            if (f == 0.0f) flags |= F_HIDDEN;
            p.u.opacity = f * l.opacity;
            p.u.blend = static_cast<uint32_t>(l.blend);
            if (l.alpha_lock) flags |= F_ALPHA_LOCK;
            p.layer = &layer_view(i);
            std::optional<std::size_t> base;
            if (l.clip && i > 0) base = clip_base_below(layers, i);
            if (base) {
                flags |= F_CLIP;
                p.clip = &layer_view(*base);
            }
            if (i + 1 < n && layers[i + 1].mask && layers[i + 1].visible) {
                flags |= F_MASK;
                p.lmask = &layer_view(i + 1);
                if (it.live && active_is_mask && v != 0) flags |= F_MASK_STROKE;
            } else if (base && *base + 1 < n && layers[*base + 1].mask && layers[*base + 1].visible) {
                flags |= F_CLIP_MASK;
                p.lmask = &layer_view(*base + 1);
            }
            if (frame_view.mode == 1 && of && of->offset != 0 && !it.live) {
                flags |= F_TINT;
                p.u.color = of->offset < 0 ? Vec4f{0.86f, 0.22f, 0.18f, 1.0f} : Vec4f{0.18f, 0.45f, 0.9f, 1.0f};
            }
            // A stroke on a mask layer that masks nothing here (hidden) changes nothing visible,
            // so it is not shown as paint on the layer below either.
            const bool live_shown = it.live && (!active_is_mask || v == 0 || (flags & F_MASK));
            if (live_shown) {
                const ActiveStroke& st = *stroke;
                p.live = true;
                flags |= F_STROKE;
                if (st.erase) flags |= F_ERASE;
                if (st.dye) flags |= F_DYE;
                if (st.per_dab_colour && stroke_color_texture) {
                    flags |= F_SCOLOR;
                    p.scolor = true;
                }
                if (!st.end_dabs.empty() || !stroke_dirty.is_empty()) flags |= F_PRED;
                if (has_sel) flags |= F_SEL;
                p.u.color = {st.colour[0], st.colour[1], st.colour[2], st.opacity};
                p.u._q0 = st.wet_edge;
                p.u._q1 = st.wet_edge_radius;
            }
            p.u.flags = flags;
        }
        if (first_below) {
            p.u.flags |= F_BASE_IS_BG;
            p.u.paper = static_cast<uint32_t>(d.meta.paper);
            p.u.paper_strength = engine::paper_strength(d.meta.paper);
        }
        return p;
    };

    std::vector<Prepared> prepared;
    for (std::size_t k = 0; k < below_group.size(); ++k) prepared.push_back(prepare(below_group[k], k == 0));
    for (const PassItem& it : top_group) prepared.push_back(prepare(it, false));
    if (prepared.size() > layer_uniforms.size() / gpu::UNIFORM_OFFSET_ALIGNMENT)
        logger::panic("composite: meer passen dan uniformvakken");
    for (std::size_t k = 0; k < prepared.size(); ++k)
        gpu.queue.write_buffer(layer_uniforms, k * gpu::UNIFORM_OFFSET_ALIGNMENT,
                               {reinterpret_cast<const uint8_t*>(&prepared[k].u), sizeof(LU)});

    const uint32_t cw = d.meta.width, ch = d.meta.height;
    rect = IRect::intersect(rect, {0, 0, static_cast<int32_t>(cw), static_cast<int32_t>(ch)});
    std::size_t slot = 0;
    const auto run_group = [&](std::size_t count, const gpu::TextureRecord* base, bool base_is_bg,
                               const gpu::TextureRecord& out, bool whole) {
        for (std::size_t k = 0; k < count; ++k, ++slot) {
            const Prepared& p = prepared[slot];
            const gpu::TextureView& base_view = k == 0 ? (base_is_bg ? dummy_rgba.view : base->view)
                                                : (k % 2 == 1 ? d.scratch_a.view : d.scratch_b.view);
            const gpu::TextureView& target = k + 1 == count ? out.view : (k % 2 == 0 ? d.scratch_a.view : d.scratch_b.view);
            const gpu::BindGroup group = gpu.device.create_bind_group(
                "layer", gpu.pipelines.layer_layout,
                {{0, gpu::BufferBinding{layer_uniforms, 0, sizeof(LU)}},
                 {1, base_view},
                 {2, p.layer ? *p.layer : dummy_rgba.view},
                 {3, p.live ? d.mask.view : dummy_mask.view},
                 {4, p.live ? d.pred.view : dummy_mask.view},
                 {5, sel_view},
                 {6, p.clip ? *p.clip : dummy_rgba.view},
                 {7, p.lmask ? *p.lmask : dummy_rgba.view},
                 {8, p.scolor ? stroke_color_texture->view : dummy_rgba.view}});
            gpu::RenderPass pass = enc.begin_render_pass({"layer", {{target, 0, 0, std::nullopt}}});
            if (whole) {
                pass.set_scissor_rect(0, 0, cw, ch);
            } else if (rect.is_empty()) {
                pass.set_scissor_rect(0, 0, 0, 0);
            } else {
                pass.set_scissor_rect(static_cast<uint32_t>(std::max(rect.x0, 0)), static_cast<uint32_t>(std::max(rect.y0, 0)),
                                      static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height()));
            }
            pass.set_pipeline(layer_pipeline(p.u));
            const uint32_t offset = static_cast<uint32_t>(slot * gpu::UNIFORM_OFFSET_ALIGNMENT);
            pass.set_bind_group(0, group, {&offset, 1});
            pass.draw(3);
        }
    };
    run_group(below_group.size(), nullptr, true, d.below, true);
    run_group(top_group.size(), &d.below, false, d.flat, false);
}

void Engine::ensure_composite() {
    if (!doc) return;
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    // A session changed since the last frame shows as it is now, not as it was.
    if (edit && edit->needs_render) render_edit(enc);
    composite(enc, true, {0, 0, static_cast<int32_t>(doc->meta.width), static_cast<int32_t>(doc->meta.height)});
    gpu.queue.submit(enc.finish());
    doc->recomposite = false;
    doc->dirty = IRect::EMPTY;
}

DU Engine::display_record() const {
    DU u{};
    const float z = zoom, r = rotation, m = mirrored ? -1.0f : 1.0f;
    const float c = std::cos(r), s = std::sin(r);
    u.inv = {m * c / z, m * s / z, -s / z, c / z};
    u.t = {pan.x, pan.y};
    u.screen = {static_cast<float>(viewport.width), static_cast<float>(viewport.height)};
    u.scale = z;
    u.workspace = WORKSPACE;
    if (!doc) return u;
    const CanvasDoc& d = *doc;
    u.canvas = {static_cast<float>(d.meta.width), static_cast<float>(d.meta.height)};
    if (!d.meta.background_visible) u.flags |= 1;
    if (d.selection_bytes && !held_selection.open && !selection_before_transform) u.flags |= 2;
    if (cursor.visible) u.hover = {cursor.x, cursor.y, cursor.radius, 1.0f};
    if (d.meta.guide && d.meta.guide->kind != GuideKind::None) {
        const Guide& g = *d.meta.guide;
        u.g0 = {static_cast<float>(g.kind), static_cast<float>(g.segments), g.spacing, g.mirror ? 1.0f : 0.0f};
        u.g1 = {g.center.x, g.center.y, g.vp1.x, g.vp1.y};
        u.g2 = {g.vp2.x, g.vp2.y, guide_handles_shown ? 1.0f : 0.0f, 0.0f};
        if (g.kind == GuideKind::Perspective3) {
            u.g3 = {g.vp3.x, g.vp3.y, 0.0f, 0.0f};
        } else {
            const float L = 3.0f * std::max(g.spacing, 8.0f);
            u.g3 = {g.angle, g.rx > 1.0f ? g.rx : L, g.ry > 1.0f ? g.ry : 0.6f * L, 0.0f};
        }
    }
    if (clone_marker_shown) {
        bool set = clone_source.set;
        Vec2 p = clone_source.point;
        // An open clone stroke shows where its last dab copied from, and nothing before its first dab.
        const bool cloning = stroke && stroke->smudge && stroke->smudge->clone;
        if (!clone_source_pinned && cloning) {
            set = clone_source.live;
            p = clone_source.live_point;
        } else if (!clone_source_pinned && clone_source.offset_fixed && cursor.visible) {
            const Vec2 at = screen_to_canvas({cursor.x, cursor.y});
            p = {at.x - clone_source.offset.x, at.y - clone_source.offset.y};
        }
        if (set) {
            const Vec2 q = canvas_to_screen(p);
            u.clone = {q.x, q.y, 9.0f, 1.0f};
        }
    }
    return u;
}

gpu::RenderPipeline Engine::display_pipeline_for(gpu::TextureFormat format, const DU& u) {
    const uint32_t tier = u.scale >= 3.0f ? 2 : u.scale >= 0.75f ? 1 : 0;
    const auto guide = geom::sat_cast<uint32_t>(std::round(static_cast<double>(u.g0[0])));
    if (guide >= GUIDE_KIND_COUNT) return gpu::display_pipeline(gpu.pipelines, gpu.device, format);
    const bool checker = u.flags & 1, sel = u.flags & 2, clone = u.clone[3] > 0.0f, hover = u.hover[3] > 0.0f;
    const uint64_t key = (uint64_t{static_cast<uint32_t>(format)} << 16) | (tier << 8) | (guide << 4) |
                         (checker ? 1 : 0) | (sel ? 2 : 0) | (clone ? 4 : 0) | (hover ? 8 : 0);
    auto it = display_variants.find(key);
    if (it == display_variants.end()) {
        const auto b = [](bool v) { return v ? "true" : "false"; };
        std::string text = "#define ZOOM_TIER " + std::to_string(tier) + "\n#define GUIDE_K " + std::to_string(guide) +
                           "\n#define HAS_CHECKER " + b(checker) + "\n#define HAS_SEL " + b(sel) +
                           "\n#define HAS_CLONE " + b(clone) + "\n#define HAS_HOVER " + b(hover) + "\n" +
                           std::string(gpu::shader_source("display"));
        gpu::RenderPipelineDescriptor d;
        d.label = "display";
        d.layout = gpu.pipelines.display_pipeline_layout;
        d.module = gpu.device.create_shader_module("display", std::move(text));
        d.vertex_entry = "vs";
        d.fragment_entry = "fs";
        d.targets = {{format, std::nullopt}};
        it = display_variants.emplace(key, gpu.device.create_render_pipeline(d)).first;
    }
    return it->second.usable() ? it->second : gpu::display_pipeline(gpu.pipelines, gpu.device, format);
}

void Engine::render(const gpu::TextureView& target, gpu::TextureFormat format, uint32_t width, uint32_t height) {
    if (width != viewport.width || height != viewport.height) set_viewport(width, height);
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    if (!doc) {
        enc.begin_render_pass({"leeg", {{target, 0, 0, gpu::Color{0.165, 0.157, 0.149, 1.0}}}}).end();
        gpu.queue.submit(enc.finish());
        redraw = false;
        return;
    }
    render_stroke_masks(enc);
    if (edit && edit->needs_render) render_edit(enc);
    CanvasDoc& d = *doc;
    const IRect canvas{0, 0, static_cast<int32_t>(d.meta.width), static_cast<int32_t>(d.meta.height)};
    if (d.recomposite) {
        composite(enc, true, canvas);
    } else {
        const IRect r = IRect::intersect(d.dirty, canvas);
        if (!r.is_empty()) composite(enc, false, r);
    }
    d.recomposite = false;
    d.dirty = IRect::EMPTY;

    const DU u = display_record();
    gpu.queue.write_buffer(display_uniforms, 0, {reinterpret_cast<const uint8_t*>(&u), sizeof u});
    const gpu::RenderPipeline pipe = display_pipeline_for(format, u);
    const gpu::BindGroup group = gpu.device.create_bind_group(
        "display", gpu.pipelines.display_layout,
        {{0, gpu::BufferBinding{display_uniforms, 0, sizeof u}},
         {1, d.flat.view},
         {2, gpu.pipelines.linear},
         {3, d.selection_bytes ? d.selection.view : dummy_sel.view}});
    {
        gpu::RenderPass pass = enc.begin_render_pass({"display", {{target, 0, 0, gpu::Color{}}}});
        pass.set_pipeline(pipe);
        pass.set_bind_group(0, group);
        pass.draw(3);
    }
    gpu.queue.submit(enc.finish());
    redraw = false;
}

void Engine::warp_segment(LiquifyField& field, uint8_t mode, Vec2 p0, Vec2 p1, float size, float strength,
                          float pressure, float speed, const LiquifyStrokeState& state) {
    if (mode > static_cast<uint8_t>(LiquifyMode::Squeeze)) return;
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    const float dist = std::hypot(dx, dy);
    const float m = strength * pressure;
    const auto count = [&](float spacing) {
        return std::max<uint32_t>(1, geom::sat_cast<uint32_t>(std::ceil(static_cast<double>(dist / std::max(spacing * size, 1.0f)))));
    };
    const auto lm = static_cast<LiquifyMode>(mode);
    if (lm == LiquifyMode::Push) {
        if (dist < 0.01f) return;
        const uint32_t n = count(0.2f);
        const float sx = dx / static_cast<float>(n), sy = dy / static_cast<float>(n);
        for (uint32_t i = 1; i <= n; ++i)
            field.apply(lm, p0.x + sx * static_cast<float>(i), p0.y + sy * static_cast<float>(i), m * sx, m * sy, size,
                        1.0f, state);
        return;
    }
    const float t = m * std::clamp(speed / 16.0f, 0.0f, 4.0f) * 0.25f;
    if (t <= 0.0f) return;
    const uint32_t n = count(0.3f);
    for (uint32_t i = 1; i <= n; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(n);
        field.apply(lm, p0.x + dx * k, p0.y + dy * k, 0.0f, 0.0f, size, t / static_cast<float>(n), state);
    }
}

Vec2 Engine::canvas_to_screen(const ViewTransform& v, Vec2 p) {
    const float m = v.mirrored ? -1.0f : 1.0f;
    const float c = std::cos(v.rotation), s = std::sin(v.rotation);
    const float x = m * p.x;
    return {v.pan.x + v.zoom * (c * x - s * p.y), v.pan.y + v.zoom * (s * x + c * p.y)};
}

Vec2 Engine::screen_to_canvas(const ViewTransform& v, Vec2 p) {
    const float m = v.mirrored ? -1.0f : 1.0f;
    const float c = std::cos(v.rotation), s = std::sin(v.rotation);
    const float dx = p.x - v.pan.x, dy = p.y - v.pan.y;
    return {m * (c * dx + s * dy) / v.zoom, (c * dy - s * dx) / v.zoom};
}

Vec2 Engine::canvas_to_screen(Vec2 p) const { return canvas_to_screen(view(), p); }
Vec2 Engine::screen_to_canvas(Vec2 p) const { return screen_to_canvas(view(), p); }

std::vector<Vec2> Engine::canvas_to_screen(std::span<const Vec2> ps) const {
    std::vector<Vec2> out;
    out.reserve(ps.size());
    for (Vec2 p : ps) out.push_back(canvas_to_screen(p));
    return out;
}

std::vector<Vec2> Engine::screen_to_canvas(std::span<const Vec2> ps) const {
    std::vector<Vec2> out;
    out.reserve(ps.size());
    for (Vec2 p : ps) out.push_back(screen_to_canvas(p));
    return out;
}

StrokePoint Engine::screen_sample_to_point(float x, float y, double time, float pressure, float tilt,
                                           float azimuth) const {
    const Vec2 c = screen_to_canvas({x, y});
    const float a = azimuth - PI_F / 2.0f - rotation;
    return {c.x, c.y, time, pressure, tilt, mirrored ? PI_F - a : a};
}

void Engine::set_viewport(uint32_t width, uint32_t height) {
    width = std::max<uint32_t>(width, 1);
    height = std::max<uint32_t>(height, 1);
    if (viewport.width == 1 && viewport.height == 1) {
        viewport = {width, height};
        if (doc) fit_view();
    } else if (width != viewport.width || height != viewport.height) {
        pan.x += (static_cast<float>(width) - static_cast<float>(viewport.width)) / 2.0f;
        pan.y += (static_cast<float>(height) - static_cast<float>(viewport.height)) / 2.0f;
        viewport = {width, height};
    }
    redraw = true;
}

void Engine::fit_view() {
    if (doc) {
        const float vw = static_cast<float>(viewport.width), vh = static_cast<float>(viewport.height);
        const float W = static_cast<float>(doc->meta.width), H = static_cast<float>(doc->meta.height);
        const float z = fit_zoom(doc->meta.width, doc->meta.height, viewport.width, viewport.height);
        zoom = z;
        rotation = 0.0f;
        const float px = (vw - W * z) / 2.0f;
        pan = {mirrored ? vw - px : px, (vh - H * z) / 2.0f};
    }
    redraw = true;
}

void Engine::view_pinch(float cx, float cy, float dx, float dy, float factor, float rotation_delta) {
    float z = zoom * factor;
    z = std::isnan(z) ? 0.05f : std::clamp(z, 0.05f, 64.0f);
    const float k = z / zoom;
    const Vec2 r = rotate({pan.x - cx, pan.y - cy}, rotation_delta);
    pan = {cx + dx + k * r.x, cy + dy + k * r.y};
    zoom = z;
    const float two_pi = 2.0f * PI_F;
    float rot = std::fmod(rotation + rotation_delta, two_pi);
    if (rot > PI_F) rot -= two_pi;
    if (rot < -PI_F) rot += two_pi;
    rotation = rot;
    redraw = true;
}

void Engine::settle_view(float cx, float cy, bool refit) {
    if (refit && doc) {
        fit_view();
    } else if (doc && zoom < 0.08f * fit_zoom(doc->meta.width, doc->meta.height, viewport.width, viewport.height)) {
        fit_view();
    } else {
        const float quarter = PI_F / 2.0f;
        const float n = std::round(rotation / quarter);
        const float delta = n * quarter - rotation;
        if (std::fabs(delta) < 0.10471976f) view_pinch(cx, cy, 0.0f, 0.0f, 1.0f, delta);
    }
    redraw = true;
}

bool Engine::toggle_mirror() {
    const Vec2 C{static_cast<float>(viewport.width) / 2.0f, static_cast<float>(viewport.height) / 2.0f};
    const Vec2 P = screen_to_canvas(C);
    mirrored = !mirrored;
    const float m = mirrored ? -1.0f : 1.0f;
    const Vec2 r = rotate({m * P.x, P.y}, rotation);
    pan = {C.x - zoom * r.x, C.y - zoom * r.y};
    redraw = true;
    return mirrored;
}

void Engine::set_frame_view(const FrameView& fv) {
    const FrameView& old = frame_view;
    const bool change = !frame_view_on(old) || !frame_view_on(fv) || old.onion_before != fv.onion_before ||
                        old.onion_after != fv.onion_after || old.onion_opacity != fv.onion_opacity ||
                        old.bottom_in_every_frame != fv.bottom_in_every_frame ||
                        old.follow_active != fv.follow_active || old.mode != fv.mode;
    // Moving to another frame alone keeps the stroke open.
    if (change) end_stroke();
    frame_view = fv;
    if (doc) doc->recomposite = true;
    redraw = true;
}

std::vector<uint32_t> Engine::frame_layer_ids(bool background_fixed) const {
    if (!doc) return {};
    const auto& layers = doc->meta.layers;
    std::vector<uint32_t> ids;
    for (const LayerMeta& l : layers)
        if (l.visible && !l.clip && !l.mask) ids.push_back(l.id);
    if (background_fixed && ids.size() > 1) ids.erase(ids.begin());
    if (top_layer_fixed && ids.size() >= 2) ids.pop_back();
    return ids;
}

void Engine::set_guide(std::optional<Guide> guide) {
    end_stroke();
    if (!doc) return;
    if (guide && guide->kind == GuideKind::None) guide.reset();
    std::optional<Guide>& cur = doc->meta.guide;
    const bool cur_present = cur && cur->kind != GuideKind::None;
    if (!cur_present && !guide) {
        guide_handles_shown = false;
        redraw = true;
        return;
    }
    if (cur_present && guide && *cur == *guide) {
        redraw = true;
        return;
    }
    cur = guide;
    doc->modified = true;
    if (!guide) guide_handles_shown = false;
    redraw = true;
}

std::vector<float> Engine::guide_handle_points() const {
    if (!doc || !doc->meta.guide) return {};
    std::vector<float> out;
    for (Vec2 p : engine::guide_handles(*doc->meta.guide)) {
        const Vec2 s = canvas_to_screen(p);
        out.push_back(s.x);
        out.push_back(s.y);
    }
    return out;
}

void Engine::drag_guide_handle(uint32_t h, float x, float y) {
    if (!doc || !doc->meta.guide || doc->meta.guide->kind == GuideKind::None) return;
    Guide& g = *doc->meta.guide;
    const Vec2 p = screen_to_canvas({x, y});
    const Vec2 d{p.x - g.center.x, p.y - g.center.y};
    const float len = std::hypot(d.x, d.y);
    const auto first_vp = [&] {
        g.vp1 = p;
        g.vp2.y = p.y;
    };
    const auto second_vp = [&] {
        g.vp2 = p;
        g.vp1.y = p.y;
    };
    switch (g.kind) {
        case GuideKind::Perspective1: first_vp(); break;
        case GuideKind::Perspective2: h == 0 ? first_vp() : second_vp(); break;
        case GuideKind::Perspective3:
            if (h == 0) first_vp();
            else if (h == 1) second_vp();
            else g.vp3 = p;
            break;
        case GuideKind::Ruler:
            if (h != 1) {
                g.center = p;
            } else if (len > 1.0f) {
                const float a = std::atan2(d.y, d.x);
                const float eighth = PI_F / 4.0f;
                const float snapped = std::round(a / eighth) * eighth;
                g.angle = std::fabs(a - snapped) <= 0.05235988f ? snapped : a;
            }
            break;
        case GuideKind::Ellipse:
            if (h == 1) {
                if (len > 4.0f) {
                    g.rx = len;
                    g.angle = std::atan2(d.y, d.x);
                }
            } else if (h == 2) {
                const float off = std::fabs(std::cos(g.angle) * d.y - std::sin(g.angle) * d.x);
                if (off > 4.0f) g.ry = off;
                if (g.rx <= 1.0f) g.rx = 3.0f * std::max(g.spacing, 8.0f);
            } else {
                g.center = p;
            }
            break;
        default: g.center = p; break;
    }
    doc->modified = true;
    redraw = true;
}

std::vector<float> Engine::perspective_points_screen(std::span<const float> leading, std::span<const Vec2> points,
                                                     std::span<const float> trailing) const {
    std::vector<float> out(leading.begin(), leading.end());
    for (Vec2 p : points) {
        const Vec2 s = canvas_to_screen(p);
        out.push_back(s.x);
        out.push_back(s.y);
    }
    out.insert(out.end(), trailing.begin(), trailing.end());
    return out;
}

void Engine::map_box_points(std::span<Vec2> points, const std::array<float, 4>& m, Vec2 centre) {
    move_box_points(points, m, centre, {});
}

void Engine::move_box_points(std::span<Vec2> points, const std::array<float, 4>& m, Vec2 centre, Vec2 shift) {
    for (Vec2& p : points) {
        const float dx = p.x - centre.x, dy = p.y - centre.y;
        p = {centre.x + m[0] * dx + m[1] * dy + shift.x, centre.y + m[2] * dx + m[3] * dy + shift.y};
    }
}

void Engine::move_segment(Vec2& a, Vec2& b, const std::array<float, 4>& m, Vec2 centre, Vec2 shift) {
    std::array<Vec2, 2> pts{a, b};
    move_box_points(pts, m, centre, shift);
    a = pts[0];
    b = pts[1];
}

std::array<Vec2, 4> Engine::screen_corners_to_canvas(const std::array<Vec2, 4>& screen,
                                                     const std::array<uint32_t, 4>& order, const ViewTransform& v) {
    std::array<Vec2, 4> out{};
    for (std::size_t k = 0; k < 4; ++k) out[k] = screen_to_canvas(v, screen[order[k] % 4]);
    return out;
}


// ---- Drawing folder, document lifecycle, layer stack, thumbnails and colour picking

namespace {

constexpr uint8_t FRAME_VIEW_OFF = 2;

// Drops the open drawing with its stroke and edit session unapplied, and with them what the
// engine keeps about that drawing: the region held for its stroke, its last shape and the
// read-back of its line layer. Layer ids and revisions repeat between drawings, so none of
// it may be taken for the next one.
void drop_drawing(Engine& e) {
    e.stroke.reset();
    e.held_selection = {};
    e.edit.reset();
    e.doc.reset();
    e.last_shape.reset();
    e.lines_cache.reset();
    e.frame_view.mode = FRAME_VIEW_OFF;
    e.redraw = true;
}

}  // namespace

std::expected<void, std::string> Engine::new_document(std::string name, uint32_t width, uint32_t height,
                                                      std::optional<std::filesystem::path> folder) {
    const uint32_t max = max_canvas_size();
    if (width == 0 || height == 0 || width > max || height > max)
        return std::unexpected("canvas moet tussen 1 en " + std::to_string(max) + " pixels zijn");
    drop_drawing(*this);
    CanvasDoc d = install_document(io::new_doc_meta(std::move(name), width, height, io::now_ms()), std::move(folder));
    for (const GpuLayer& l : d.layers) clear_texture(l.texture);
    d.modified = true;
    doc = std::move(d);
    gpu_errors_seen = gpu.device.error_count();
    fit_view();
    redraw = true;
    return {};
}

std::expected<void, std::string> Engine::open_document(const std::filesystem::path& folder) {
    close_document();
    auto meta = io::read_document(folder);
    if (!meta) return std::unexpected(meta.error());
    const uint32_t max = max_canvas_size();
    if (meta->width > max || meta->height > max)
        return std::unexpected("tekening is te groot voor deze GPU (max " + std::to_string(max) + ")");
    doc = install_document(std::move(*meta), folder);
    gpu_errors_seen = gpu.device.error_count();
    if (auto r = io::load_tiles(*this); !r) return r;
    io::load_selection(*this);
    fit_view();
    redraw = true;
    return {};
}

void Engine::close_document() { drop_drawing(*this); }

std::expected<void, std::string> Engine::save() {
    end_stroke();
    commit_layer_props();
    return io::save_drawing(*this);
}

std::optional<DownscaledImage> Engine::thumbnail_all_frames(uint32_t n) {
    if (!doc) return std::nullopt;
    const FrameView kept = frame_view;
    frame_view.mode = FRAME_VIEW_OFF;
    const bool was_on = kept.mode != FRAME_VIEW_OFF;
    if (was_on) doc->recomposite = true;
    auto img = thumbnail(n);
    if (was_on) {
        frame_view = kept;
        doc->recomposite = true;
        redraw = true;
    }
    return img;
}

std::optional<DownscaledImage> Engine::layer_thumbnail(uint32_t layer_id, uint32_t n) const {
    if (!doc) return std::nullopt;
    const auto i = doc->meta.layer_index(layer_id);
    if (!i) return std::nullopt;
    return downscale_rgba(doc->layers[*i].texture.view, doc->meta.width, doc->meta.height, n);
}

std::optional<DownscaledImage> Engine::composite_thumbnail(uint32_t n) {
    if (!doc) return std::nullopt;
    ensure_composite();
    return downscale_rgba(doc->flat.view, doc->meta.width, doc->meta.height, n);
}

std::optional<Rgb> Engine::pick_color(float sx, float sy) {
    if (!doc) return std::nullopt;
    // While a stroke is open the composite as it is serves: the pick may miss that stroke.
    // An open edit changed since the last frame is shown as it is now.
    if ((doc->recomposite || !doc->dirty.is_empty() || (edit && edit->needs_render)) && !stroke) ensure_composite();
    const Vec2 p = screen_to_canvas(Vec2{sx, sy});
    if (!(p.x >= 0.0f && p.y >= 0.0f && p.x < static_cast<float>(doc->meta.width) &&
          p.y < static_cast<float>(doc->meta.height)))
        return std::nullopt;
    const int32_t x = geom::sat_cast<int32_t>(std::floor(static_cast<double>(p.x)));
    const int32_t y = geom::sat_cast<int32_t>(std::floor(static_cast<double>(p.y)));
    auto px = io::read_back(gpu, doc->flat.texture, {x, y, x + 1, y + 1});
    if (!px || px->size() != 4) return std::nullopt;
    const float a = static_cast<float>((*px)[3]) / 255.0f;
    if (a <= 0.0f) return std::nullopt;
    Rgb c;
    for (int i = 0; i < 3; ++i) c[i] = std::min(1.0f, (static_cast<float>((*px)[i]) / 255.0f) / a);
    return c;
}

namespace {

IRect whole(const CanvasDoc& d) {
    return {0, 0, static_cast<int32_t>(d.meta.width), static_cast<int32_t>(d.meta.height)};
}

bool at_layer_limit(const Engine& e) { return e.doc->meta.layers.size() >= e.layer_limit(); }


}  // namespace

std::optional<uint32_t> Engine::add_layer() {
    if (!layer_change_prelude() || at_layer_limit(*this)) return std::nullopt;
    GpuLayer l = GpuLayer::new_(gpu, doc->meta.width, doc->meta.height);
    clear_texture(l.texture);
    return push_layer(std::move(l), std::nullopt, std::nullopt);
}

std::expected<uint32_t, std::string> Engine::add_image_layer(std::span<const uint8_t> rgba, std::string name) {
    if (!layer_change_prelude()) return std::unexpected("geen document");
    if (at_layer_limit(*this)) return std::unexpected("maximum aantal lagen bereikt");
    if (rgba.size() != size_t{doc->meta.width} * doc->meta.height * 4)
        return std::unexpected("afbeelding heeft verkeerde grootte");
    GpuLayer l = GpuLayer::new_(gpu, doc->meta.width, doc->meta.height);
    io::upload_rect(gpu, l.texture.texture, whole(*doc), rgba);
    return push_layer(std::move(l), std::move(name), std::nullopt);
}

std::optional<uint32_t> Engine::duplicate_layer(uint32_t layer_id) {
    if (!layer_change_prelude() || at_layer_limit(*this)) return std::nullopt;
    const auto i = doc->meta.layer_index(layer_id);
    if (!i) return std::nullopt;
    GpuLayer l = GpuLayer::new_(gpu, doc->meta.width, doc->meta.height);
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    engine::copy_texture_rect(enc, doc->layers[*i].texture.texture, l.texture.texture, whole(*doc));
    gpu.queue.submit(enc.finish());
    LayerMeta templ = doc->meta.layers[*i];
    std::string name = templ.name + " kopie";
    doc->meta.active_layer = layer_id;
    return push_layer(std::move(l), std::move(name), std::move(templ));
}

bool Engine::delete_layer(uint32_t layer_id) {
    if (layer_locked(layer_id)) return false;
    if (!layer_change_prelude()) return false;
    const auto i = doc->meta.layer_index(layer_id);
    if (!i || doc->meta.layers.size() < 2) return false;
    const uint32_t old_active = doc->meta.active_layer;
    GpuLayer held = std::move(doc->layers[*i]);
    LayerMeta meta = std::move(doc->meta.layers[*i]);
    doc->layers.erase(doc->layers.begin() + static_cast<std::ptrdiff_t>(*i));
    doc->meta.layers.erase(doc->meta.layers.begin() + static_cast<std::ptrdiff_t>(*i));
    held.dirty_tiles.clear();
    doc->removed_layers.insert(layer_id);
    if (!doc->meta.layer_index(old_active))
        doc->meta.active_layer = doc->meta.layers.empty() ? 0 : doc->meta.layers.back().id;
    doc->recomposite = true;
    record_layer_removed(*i, std::move(held), std::move(meta), old_active);
    doc->modified = true;
    redraw = true;
    return true;
}

bool Engine::move_layer(uint32_t layer_id, std::size_t new_index) {
    if (!layer_change_prelude()) return false;
    const auto i = doc->meta.layer_index(layer_id);
    if (!i) return false;
    const std::size_t target = std::min(new_index, doc->meta.layers.size() - 1);
    if (target == *i) return false;
    GpuLayer l = std::move(doc->layers[*i]);
    LayerMeta m = std::move(doc->meta.layers[*i]);
    doc->layers.erase(doc->layers.begin() + static_cast<std::ptrdiff_t>(*i));
    doc->meta.layers.erase(doc->meta.layers.begin() + static_cast<std::ptrdiff_t>(*i));
    doc->layers.insert(doc->layers.begin() + static_cast<std::ptrdiff_t>(target), std::move(l));
    doc->meta.layers.insert(doc->meta.layers.begin() + static_cast<std::ptrdiff_t>(target), std::move(m));
    doc->recomposite = true;
    record_layer_order(layer_id, *i, target);
    doc->modified = true;
    redraw = true;
    return true;
}

bool Engine::merge_down(uint32_t layer_id) {
    if (doc) {
        if (const auto i = doc->meta.layer_index(layer_id))
            if (doc->meta.layers[*i].locked || (*i > 0 && doc->meta.layers[*i - 1].locked)) return false;
    }
    if (!layer_change_prelude()) return false;
    const auto found = doc->meta.layer_index(layer_id);
    if (!found || *found == 0) return false;
    const std::size_t ui = *found, li = ui - 1;
    const LayerMeta& upper = doc->meta.layers[ui];
    LU lu{};
    lu.opacity = upper.visible ? upper.opacity : 0.0f;
    lu.blend = static_cast<uint32_t>(upper.blend);
    gpu.queue.write_buffer(layer_uniforms, 0, {reinterpret_cast<const uint8_t*>(&lu), sizeof lu});
    const gpu::BindGroup group = gpu.device.create_bind_group(
        "merge", gpu.pipelines.layer_layout,
        {{0, gpu::BufferBinding{layer_uniforms, 0, sizeof lu}},
         {1, doc->layers[li].texture.view},
         {2, doc->layers[ui].texture.view},
         {3, dummy_mask.view},
         {4, dummy_mask.view},
         {5, dummy_sel.view},
         {6, dummy_rgba.view},
         {7, dummy_rgba.view},
         {8, dummy_rgba.view}});
    const IRect all = whole(*doc);
    const gpu::Texture& lower = doc->layers[li].texture.texture;
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    gpu::TextureRecord before = snapshot_region(enc, lower, all);
    {
        gpu::RenderPass pass = enc.begin_render_pass({"merge", {{doc->scratch_a.view, 0, 0, std::nullopt}}});
        pass.set_pipeline(gpu.pipelines.layer);
        const uint32_t offsets[1] = {0};
        pass.set_bind_group(0, group, offsets);
        pass.draw(3);
    }
    engine::copy_texture_rect(enc, doc->scratch_a.texture, lower, all);
    gpu::TextureRecord after = snapshot_region(enc, lower, all);
    gpu.queue.submit(enc.finish());

    finish_merge(ui, std::move(before), std::move(after));
    return true;
}

void Engine::set_active_layer(uint32_t layer_id) {
    if (!layer_change_prelude()) {
        redraw = true;
        return;
    }
    if (doc->meta.layer_index(layer_id) && doc->meta.active_layer != layer_id) {
        doc->meta.active_layer = layer_id;
        doc->recomposite = true;
        doc->modified = true;
    }
    redraw = true;
}

uint32_t Engine::push_layer(GpuLayer layer, std::optional<std::string> name, std::optional<LayerMeta> templ) {
    if (!doc) logger::panic("push_layer zonder tekening");
    DocMeta& m = doc->meta;
    const uint32_t id = m.next_layer_id++;
    std::size_t at = 1;
    if (const auto a = m.layer_index(m.active_layer)) at = *a + 1;
    at = std::min(at, m.layers.size());
    LayerMeta l;
    if (templ) l = std::move(*templ);
    l.id = id;
    l.name = name ? std::move(*name) : "Laag " + std::to_string(id);
    l.tiles.clear();
    l.rev = 1;
    doc->layers.insert(doc->layers.begin() + static_cast<std::ptrdiff_t>(at), std::move(layer));
    m.layers.insert(m.layers.begin() + static_cast<std::ptrdiff_t>(at), l);
    mark_tiles_dirty(at, whole(*doc));
    const uint32_t old_active = m.active_layer;
    m.active_layer = id;
    doc->recomposite = true;
    record_layer_added(at, std::move(l), old_active);
    doc->modified = true;
    redraw = true;
    return id;
}

bool Engine::layer_change_prelude() {
    end_stroke();
    commit_layer_props();
    return doc.has_value();
}

void Engine::record_layer_added(std::size_t index, LayerMeta meta, uint32_t old_active) {
    using E = UndoEntry;
    const uint32_t id = meta.id;
    push_undo(E{E::EntryGroup{{E{E::LayerAdded{index, std::nullopt, std::move(meta)}},
                               E{E::ActiveLayerChange{old_active, id}}}}});
}

void Engine::record_layer_removed(std::size_t index, GpuLayer held, LayerMeta meta, uint32_t old_active) {
    using E = UndoEntry;
    push_undo(E{E::EntryGroup{{E{E::ActiveLayerChange{old_active, old_active}},
                               E{E::LayerRemoved{index, std::move(held.texture), std::move(meta)}},
                               E{E::ActiveLayerChange{old_active, doc->meta.active_layer}}}}});
}

void Engine::record_layer_order(uint32_t layer_id, std::size_t from, std::size_t to) {
    push_undo(UndoEntry{UndoEntry::LayerOrder{layer_id, from, to}});
}

void Engine::finish_merge(std::size_t upper_index, gpu::TextureRecord before, gpu::TextureRecord after) {
    using E = UndoEntry;
    const std::size_t li = upper_index - 1;
    const IRect all = whole(*doc);
    const uint32_t old_active = doc->meta.active_layer;
    const uint32_t lower_id = doc->meta.layers[li].id;
    const uint32_t upper_id = doc->meta.layers[upper_index].id;
    GpuLayer upper = std::move(doc->layers[upper_index]);
    LayerMeta upper_meta = std::move(doc->meta.layers[upper_index]);
    doc->layers.erase(doc->layers.begin() + static_cast<std::ptrdiff_t>(upper_index));
    doc->meta.layers.erase(doc->meta.layers.begin() + static_cast<std::ptrdiff_t>(upper_index));
    doc->removed_layers.insert(upper_id);
    doc->meta.active_layer = lower_id;
    mark_tiles_dirty(li, all);
    doc->meta.layers[li].rev += 1;
    doc->recomposite = true;
    push_undo(E{E::EntryGroup{{E{E::ActiveLayerChange{old_active, old_active}},
                               E{E::PixelRect{lower_id, all, std::move(after), std::move(before)}},
                               E{E::LayerRemoved{upper_index, std::move(upper.texture), std::move(upper_meta)}},
                               E{E::ActiveLayerChange{old_active, lower_id}}}}});
    doc->modified = true;
    redraw = true;
}

// ---- Selection state, selection tools, fills, clearing and the clipboard

namespace {

int32_t side_of(uint32_t v) {
    return static_cast<int32_t>(std::min<uint32_t>(v, INT32_MAX));
}

// Non-zero bytes' rectangle; each row is scanned from both ends up to its first non-zero byte.
IRect mask_bounds(std::span<const uint8_t> mask, uint32_t w, uint32_t h) {
    IRect r = IRect::EMPTY;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = mask.data() + size_t{y} * w;
        uint32_t a = 0;
        while (a < w && row[a] == 0)
            ++a;
        if (a == w) continue;
        uint32_t b = w - 1;
        while (row[b] == 0)
            --b;
        if (r.is_empty())
            r = {static_cast<int32_t>(a), static_cast<int32_t>(y), static_cast<int32_t>(b + 1),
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
    if (mode == SelectCombine::Subtract)
        return static_cast<uint8_t>((uint32_t{base} * (255u - c) + 127u) / 255u);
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
    for (uint64_t k = 1; k <= inside; ++k)
        s += at(static_cast<int64_t>(k));
    s += (rr - inside) * at(int64_t{n} - 1);
    const uint64_t div = 2 * rr + 1;
    for (uint32_t i = 0; i < n; ++i) {
        dst[size_t{i} * dstride] = static_cast<uint8_t>((s + rr) / div);
        s += at(int64_t{i} + int64_t{r} + 1);
        s -= at(int64_t{i} - int64_t{r});
    }
}

float clamp_unit(float v) {
    return v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
}

FU identity_fu(uint32_t w, uint32_t h, uint32_t flags, Vec4f params) {
    FU u{};
    u.m = {1.0f, 0.0f, 0.0f, 1.0f};
    u.size = {static_cast<float>(w), static_cast<float>(h)};
    u.flags = flags;
    u.params = params;
    return u;
}

} // namespace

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
        for (uint8_t& v : m)
            v = static_cast<uint8_t>(255 - v);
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

std::optional<std::pair<uint32_t, uint32_t>> Engine::screen_to_pixel(float x, float y) const {
    if (!doc) return std::nullopt;
    const Vec2 p = screen_to_canvas(Vec2{x, y});
    if (!(p.x >= 0.0f && p.x < static_cast<float>(doc->meta.width) && p.y >= 0.0f &&
          p.y < static_cast<float>(doc->meta.height)))
        return std::nullopt;
    return std::pair{geom::sat_cast<uint32_t>(p.x), geom::sat_cast<uint32_t>(p.y)};
}

bool Engine::select_shape(SelectShape kind, std::span<const float> screen, SelectCombine mode) {
    end_stroke();
    std::vector<Vec2> pts;
    for (size_t i = 0; i + 1 < screen.size(); i += 2)
        pts.push_back(screen_to_canvas(Vec2{screen[i], screen[i + 1]}));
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
    if (mode != SelectCombine::Replace && current)
        base = std::move(*current);
    else
        base.assign(size_t{w} * h, mode == SelectCombine::Subtract ? 255 : 0);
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
    if (mode != SelectCombine::Replace && current)
        base = std::move(*current);
    else
        base.assign(size_t{w} * h, 0);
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
    if (mode != SelectCombine::Replace && current)
        base = std::move(*current);
    else
        base.assign(size_t{w} * h, mode == SelectCombine::Subtract ? 255 : 0);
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
        for (uint32_t y = 0; y < h; ++y)
            box_line(&m[size_t{y} * w], 1, &tmp[size_t{y} * w], 1, w, r);
        for (uint32_t x = 0; x < w; ++x)
            box_line(&tmp[x], w, &m[x], w, h, r);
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
    const auto ref =
        std::ranges::find_if(layers, [](const LayerMeta& l) { return l.reference && l.visible; });
    if (ref == layers.end() || ref->id == doc->meta.active_layer) return false;
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    const bool cached = lines_cache && lines_cache->layer_id == ref->id && lines_cache->rev == ref->rev &&
                        lines_cache->pixels.size() == size_t{w * h * 4};
    if (!cached) {
        auto pixels =
            io::read_back(gpu, doc->layers[static_cast<size_t>(ref - layers.begin())].texture.texture,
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
        for (size_t i = 0; i < limited.size() && i < own.size(); ++i)
            limited[i] = std::min(limited[i], own[i]);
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

bool Engine::fill_at(float x, float y, Rgb colour, float opacity, float tolerance, uint32_t grow,
                     bool sample_all) {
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
    const auto ref =
        std::ranges::find_if(layers, [](const LayerMeta& l) { return l.reference && l.visible; });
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
    d.usage = gpu::TextureUsage::COPY_DST | gpu::TextureUsage::TEXTURE_BINDING |
              gpu::TextureUsage::RENDER_ATTACHMENT;
    const gpu::TextureRecord mask = gpu::make_texture(gpu.device, d);
    gpu.queue.write_texture({mask.texture, 0, {0, 0, 0}}, fill->mask, {0, w, h}, {w, h, 1});
    const uint32_t flags = (sel ? 1u : 0u) | (layers[active].alpha_lock ? 4u : 0u);
    pixel_rect_edit(active, r, "fs_fill",
                    identity_fu(w, h, flags, {colour[0], colour[1], colour[2], clamp_unit(opacity)}),
                    mask.view);
    return true;
}

bool Engine::fill_selection(Rgb colour, float opacity) {
    if (active_layer_locked()) return false;
    end_stroke();
    cancel_edit();
    commit_layer_props();
    if (!doc || doc->meta.layers.empty() || !doc->selection_bytes || doc->selection_bounds.is_empty())
        return false;
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    const IRect r = IRect::intersect(doc->selection_bounds, {0, 0, side_of(w), side_of(h)});
    const size_t active = doc->meta.layer_index(doc->meta.active_layer).value_or(0);
    const uint32_t flags = doc->meta.layers[active].alpha_lock ? 4u : 0u;
    pixel_rect_edit(active, r, "fs_fill",
                    identity_fu(w, h, flags, {colour[0], colour[1], colour[2], clamp_unit(opacity)}),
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
    gpu::TextureRecord tex =
        canvas_texture(gpu.device, "clipboard", w, h, gpu::TextureFormat::Rgba8Unorm, CANVAS_USAGE);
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
    const IRect r{std::max(cr.x0, 0), std::max(cr.y0, 0),
                  std::min({cr.x1, side_of(w), side_of(clipboard->width)}),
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
    const uint32_t source_id = doc->meta.layers[si].id;
    std::optional<size_t> ti;
    if (to_existing) {
        ti = doc->meta.layer_index(target);
        if (!ti || *ti == si || doc->meta.layers[*ti].locked || doc->meta.layers[*ti].mask)
            return std::nullopt;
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
    for (size_t i = 3; i < piece->size(); i += 4)
        visible |= (*piece)[i] != 0;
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
        si = doc->meta.layer_index(source_id).value_or(si);
    }
    GpuLayer& s = doc->layers[si];
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    gpu::TextureRecord before = snapshot_region(enc, s.texture.texture, r);
    if (sel) {
        run_filter(enc, gpu.pipelines.filter("fs_mask"), 0, identity_fu(w, h, 1u | 2u, {0, 0, 0, 0}),
                   s.texture.view, dummy_rgba.view, doc->scratch_a.view);
        engine::copy_texture_rect(enc, doc->scratch_a.texture, s.texture.texture, r);
        gpu::TextureRecord after = snapshot_region(enc, s.texture.texture, r);
        gpu.queue.submit(enc.finish());
        steps.push_back(pixel_entry(doc->meta.layers[si].id, r, std::move(before), std::move(after)));
    } else {
        gpu.queue.submit(enc.finish());
        io::upload_rect(gpu, s.texture.texture, r,
                        std::vector<uint8_t>(size_t(r.width()) * size_t(r.height()) * 4, 0));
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

UndoEntry Engine::pixel_entry(uint32_t layer_id, IRect rect, gpu::TextureRecord before,
                              gpu::TextureRecord after) const {
    return UndoEntry{UndoEntry::PixelRect{layer_id, rect, std::move(after), std::move(before)}};
}

UndoEntry Engine::group_entry(std::vector<UndoEntry> entries) const {
    return UndoEntry{UndoEntry::EntryGroup{std::move(entries)}};
}

void Engine::push_selection_entry(std::optional<std::vector<uint8_t>> before,
                                  std::optional<std::vector<uint8_t>> after) {
    push_undo(UndoEntry{UndoEntry::SelectionChange{std::move(before), std::move(after)}});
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
    ++u.changes;
    return e;
}

void Engine::clear_layer_all(uint32_t layer_id) {
    if (!doc) return;
    const auto li = doc->meta.layer_index(layer_id);
    if (!li || doc->meta.layers[*li].locked) return;
    end_stroke();
    commit_layer_props();
    if (!doc) return;
    const IRect r{0, 0, side_of(doc->meta.width), side_of(doc->meta.height)};
    if (r.is_empty()) return;
    const gpu::Texture& tex = doc->layers[*li].texture.texture;
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    gpu::TextureRecord before = snapshot_region(enc, tex, r);
    enc.begin_render_pass({"leeg", {{doc->layers[*li].texture.view, 0, 0, gpu::Color{}}}}).end();
    gpu.queue.submit(enc.finish());
    mark_tiles_dirty(*li, r);
    doc->meta.layers[*li].rev += 1;
    doc->recomposite = true;
    // No after image: the whole layer is transparent after the change.
    push_undo(UndoEntry{UndoEntry::PixelRect{layer_id, r, std::nullopt, std::move(before)}});
}

// ---- Smudge, wet paint, clone, reshaping, layer properties, resize, brush preview

namespace {

// One smudge instance: (x, y, radius, flow), (angle, roundness, offset x, offset y).
struct SmudgeInstance {
    float x, y, radius, flow;
    float angle, roundness, ox, oy;
};
static_assert(sizeof(SmudgeInstance) == 32);

float length_of(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// floor(x - w) - 1 .. ceil(x + w) + 2 with w = |offset| + radius + 3: what the dab and the
// paint it takes can touch.
IRect instance_rect(const SmudgeInstance& i) {
    const float w = length_of({i.ox, i.oy}) + i.radius + 3.0f;
    return {geom::sat_cast<int32_t>(std::floor(i.x - w)) - 1,
            geom::sat_cast<int32_t>(std::floor(i.y - w)) - 1, geom::sat_cast<int32_t>(std::ceil(i.x + w)) + 2,
            geom::sat_cast<int32_t>(std::ceil(i.y + w)) + 2};
}

IRect instances_rect(std::span<const SmudgeInstance> is) {
    IRect r = IRect::EMPTY;
    for (const SmudgeInstance& i : is)
        r = IRect::union_(r, instance_rect(i));
    return r;
}

// The fade length DABO_FADE asks for, in brush sizes; none when unset or not a number.
std::optional<float> fade_setting() {
    const char* v = std::getenv("DABO_FADE");
    if (!v) return std::nullopt;
    std::string_view text(v);
    if (text.starts_with('+')) text.remove_prefix(1);
    float f = 0.0f;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), f, std::chars_format::general);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty() || !std::isfinite(f))
        return std::nullopt;
    return f;
}

// At most n characters (code points; a broken byte counts as one).
std::string cut_chars(std::string s, std::size_t n) {
    std::size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        i += utf8::decode(s, i).size;
        ++count;
    }
    if (i < s.size()) s.resize(i);
    return s;
}

// The three means a reshaped stroke is drawn with: pressure, tilt, last azimuth.
std::array<float, 3> sample_means(std::span<const StrokePoint> pts) {
    if (pts.empty()) return {0.0f, 0.0f, 0.0f};
    float p = 0.0f, t = 0.0f;
    for (const StrokePoint& s : pts) {
        p += s.pressure;
        t += s.tilt;
    }
    const float n = static_cast<float>(pts.size());
    return {p / n, t / n, pts.back().azimuth};
}

std::vector<Vec2> positions(std::span<const StrokePoint> pts) {
    std::vector<Vec2> out;
    out.reserve(pts.size());
    for (const StrokePoint& p : pts)
        out.push_back({p.x, p.y});
    return out;
}

// Hue in turns, saturation, value.
std::array<float, 3> to_hsv(const Rgb& c) {
    const float mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]}), d = mx - mn;
    float h = 0.0f;
    if (d >= 1e-6f) {
        if (mx == c[0])
            h = std::fmod((c[1] - c[2]) / d, 6.0f) / 6.0f;
        else if (mx == c[1])
            h = ((c[2] - c[0]) / d + 2.0f) / 6.0f;
        else
            h = ((c[0] - c[1]) / d + 4.0f) / 6.0f;
        if (h < 0.0f) h += 1.0f;
    }
    return {h, mx == 0.0f ? 0.0f : d / mx, mx};
}

Rgb from_hsv(float h, float s, float v) {
    const float h6 = h * 6.0f;
    const int sector = geom::sat_cast<int>(std::floor(h6)) % 6;
    const float f = h6 - std::floor(h6);
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    switch (sector) {
    case 0:
        return {v, t, p};
    case 1:
        return {q, v, p};
    case 2:
        return {p, v, t};
    case 3:
        return {p, q, v};
    case 4:
        return {t, p, v};
    default:
        return {v, p, q};
    }
}

void write_bytes(const gpu::GpuContext& g, const gpu::Buffer& b, const void* data, std::size_t n) {
    g.queue.write_buffer(b, 0, {static_cast<const uint8_t*>(data), n});
}

} // namespace

Rgb engine::preview_secondary(const Rgb& c) {
    const auto [h, s, v] = to_hsv(c);
    float nh = std::fmod(h + 0.45f, 1.0f);
    if (nh < 0.0f) nh += 1.0f;
    return from_hsv(nh, v > 0.0f ? std::max(s, 0.6f) : 0.6f, std::max(v, 0.7f));
}

float engine::smudge_fade(float strength, float size) {
    if (const auto v = fade_setting()) return *v * size;
    return std::max(16.0f, (4.0f * std::clamp(strength, 0.0f, 1.0f) + 1.0f) * size);
}

void Engine::begin_smudge_stroke(const BrushParams& params, float size, float strength, float smoothing,
                                 float pressure_exponent, bool mouse) {
    const float g = std::clamp(strength, 0.0f, 1.0f);
    const float fade = engine::smudge_fade(g, size);
    start_stroke(params, size, 1.0f, Rgb{0.0f, 0.0f, 0.0f}, false, smoothing, pressure_exponent, mouse);
    if (!doc || !stroke) return;
    const auto li = doc->meta.layer_index(stroke->layer_id);
    if (!li) {
        // Without its layer this would be a plain black stroke.
        stroke.reset();
        end_held_selection();
        return;
    }
    const IRect all = canvas_rect(*doc);
    SmudgeState st;
    st.before = undo_texture(gpu.device, "undo", all);
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    engine::copy_texture_rect(enc, doc->layers[*li].texture.texture, st.before.texture, all);
    gpu.queue.submit(enc.finish());
    st.strength = g;
    st.hardness = params.hardness;
    st.fade = fade;
    stroke->smudge = std::move(st);
}

bool Engine::begin_clone_stroke(const BrushParams& params, float size, float opacity, float smoothing,
                                float pressure_exponent, bool mouse, bool stamp) {
    if (!clone_source.set) return false;
    BrushParams b = params;
    if (stamp) {
        // Separate stamps of even size.
        b.spacing = std::max(b.spacing, 0.9f);
        b.size_min = std::max(b.size_min, 0.85f);
    }
    clone_source_pinned = stamp;
    begin_smudge_stroke(b, size, opacity, smoothing, pressure_exponent, mouse);
    if (!doc || !stroke || !stroke->smudge) return false;
    const auto li = doc->meta.layer_index(stroke->layer_id);
    if (!li) return false;
    gpu::TextureRecord src = canvas_texture(gpu.device, "clone_src", doc->meta.width, doc->meta.height,
                                            gpu::TextureFormat::Rgba8Unorm,
                                            gpu::TextureUsage::COPY_DST | gpu::TextureUsage::TEXTURE_BINDING |
                                                gpu::TextureUsage::RENDER_ATTACHMENT);
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    engine::copy_texture_rect(enc, doc->layers[*li].texture.texture, src.texture, canvas_rect(*doc));
    gpu.queue.submit(enc.finish());
    stroke->smudge->clone = true;
    stroke->smudge->source = std::move(src);
    return true;
}

void Engine::set_clone_source(float x, float y) {
    clone_source.point = screen_to_canvas(Vec2{x, y});
    clone_source.set = true;
    clone_source.offset_fixed = false;
    redraw = true;
}

void Engine::render_dabs(gpu::CommandEncoder& enc, ActiveStroke& s, std::span<const Dab> dabs) {
    if (dabs.empty() || !doc || !s.smudge) return;
    const auto li = doc->meta.layer_index(s.layer_id);
    if (!li) return;
    SmudgeState& st = *s.smudge;
    const bool pure = st.charge <= 0.0f && st.blur == 0.0f && !st.clone;

    // Where each dab takes its paint from, and how far the stroke has come.
    std::vector<Vec2> offsets(dabs.size());
    float step_sum = 0.0f, diameter_sum = 0.0f;
    for (std::size_t i = 0; i < dabs.size(); ++i) {
        const Dab& d = dabs[i];
        const Vec2 c{d.x, d.y};
        const bool has_prev = i > 0 || st.started;
        const Vec2 prev = i > 0 ? Vec2{dabs[i - 1].x, dabs[i - 1].y} : st.last;
        const Vec2 step_v{c.x - prev.x, c.y - prev.y};
        const float step = has_prev ? length_of(step_v) : 0.0f;
        Vec2 off;
        if (st.clone) {
            if (clone_source_pinned) {
                off = {c.x - clone_source.point.x, c.y - clone_source.point.y};
            } else if (clone_source.offset_fixed) {
                off = clone_source.offset;
            } else {
                off = {c.x - clone_source.point.x, c.y - clone_source.point.y};
                clone_source.offset = off;
                clone_source.offset_fixed = true;
                st.took_offset = true;
            }
            clone_source.live = true;
            clone_source.live_point = {c.x - off.x, c.y - off.y};
        } else if (pure) {
            if (i % 3 == 0) {
                st.anchor = prev;
                st.anchor_still = !has_prev;
            }
            if (!st.anchor_still) off = {c.x - st.anchor.x, c.y - st.anchor.y};
        } else if (st.blur == 0.0f && has_prev && step > 0.001f) {
            const float k = std::max(0.45f * d.radius, step) / step;
            off = {step_v.x * k, step_v.y * k};
        }
        offsets[i] = off;
        if (!st.clone) {
            const float walked = has_prev ? step : d.radius;
            st.travelled += walked;
            step_sum += walked;
            diameter_sum += 2.0f * d.radius;
        }
    }

    std::vector<SmudgeInstance> inst;
    std::size_t per_dab = 1;
    for (std::size_t i = 0; i < dabs.size(); ++i) {
        const Dab& d = dabs[i];
        const Vec2 off = offsets[i];
        if (s.mirror_guide) {
            const auto at = brush::mirror_points(*s.mirror_guide, d.x, d.y);
            const auto from = brush::mirror_points(*s.mirror_guide, d.x - off.x, d.y - off.y);
            per_dab = at.size();
            for (std::size_t k = 0; k < at.size() && k < from.size(); ++k)
                inst.push_back({at[k].x, at[k].y, d.radius, d.flow,
                                (at[k].mirrored ? -d.angle : d.angle) + at[k].rotation, d.roundness,
                                at[k].x - from[k].x, at[k].y - from[k].y});
        } else {
            inst.push_back({d.x, d.y, d.radius, d.flow, d.angle, d.roundness, off.x, off.y});
        }
    }
    if (!st.clone) {
        st.started = true;
        st.last = {dabs.back().x, dabs.back().y};
    }
    const IRect canvas = canvas_rect(*doc);
    const IRect rect = IRect::intersect(instances_rect(inst), canvas);
    if (rect.is_empty()) return;
    st.dirty = IRect::union_(st.dirty, rect);

    const uint64_t bytes = sizeof(SmudgeInstance) * inst.size();
    if (bytes > dab_buffer.size()) {
        uint64_t size = 1;
        while (size < 2 * bytes)
            size <<= 1;
        dab_buffer =
            gpu.device.create_buffer({"dabs", size, gpu::BufferUsage::VERTEX | gpu::BufferUsage::COPY_DST});
    }
    gpu.queue.write_buffer(dab_buffer, 0, {reinterpret_cast<const uint8_t*>(inst.data()), bytes});

    const float n = static_cast<float>(dabs.size());
    const float mean_step = step_sum / n, mean_diameter = diameter_sum / n;
    // Pigment paint laid per unit of length does not depend on the dab spacing.
    const bool pigment_batches = st.pigment && st.charge > 0.0f && st.blur == 0.0f && !st.clone;
    float charge = st.charge;
    if (pigment_batches) {
        const float e = std::clamp(3.0f * mean_step / std::max(mean_diameter, 1.0f), 0.01f, 2.0f);
        charge = 1.0f - std::pow(1.0f - std::min(st.charge, 0.99f), e);
    }
    SU u{};
    u.canvas = {static_cast<float>(doc->meta.width), static_cast<float>(doc->meta.height)};
    u.hardness = st.hardness;
    u.strength = st.strength;
    u.paint = st.paint;
    if (!st.load.empty()) {
        const float g = std::max(mean_diameter, 1.0f);
        const float k = std::max(std::exp(-st.travelled / (28.0f * g)), 0.18f);
        for (std::size_t i = 0; i < st.load.size() && i < 8; ++i)
            for (std::size_t c = 0; c < 4; ++c)
                u.load[i][c] = st.load[i][c] * k;
        u.paint = u.load[0];
        u.load_info = {static_cast<float>(std::min<std::size_t>(st.load.size(), 8)),
                       std::min(st.travelled / (36.0f * g), 0.75f), 0.0f, 0.0f};
    }
    u.charge = charge;
    u.blur = st.blur;
    u.pigment = st.pigment ? 1.0f : 0.0f;
    u.fade = pure ? st.fade : 0.0f;
    gpu.queue.write_buffer(dab_uniforms, 0, {reinterpret_cast<const uint8_t*>(&u), sizeof u});

    const gpu::Texture& layer = doc->layers[*li].texture.texture;
    const gpu::TextureView* snapshot = &doc->scratch_b.view;
    if (st.clone && st.source)
        snapshot = &st.source->view;
    else
        engine::copy_texture_rect(enc, layer, doc->scratch_b.texture, rect);
    const gpu::BindGroup group =
        gpu.device.create_bind_group("smudge", gpu.pipelines.smudge_layout,
                                     {{0, gpu::BufferBinding{dab_uniforms, 0, sizeof(SU)}},
                                      {1, *snapshot},
                                      {2, gpu.pipelines.linear},
                                      {3, st.before.view}});

    // Later dabs pick up the paint earlier ones laid: smudge and pigment paint go in small batches.
    std::size_t batch = inst.size();
    if (pure)
        batch = 3 * per_dab;
    else if (pigment_batches)
        batch = 3;
    for (std::size_t first = 0; first < inst.size(); first += batch) {
        const std::size_t count = std::min(batch, inst.size() - first);
        if (first > 0 && !st.clone) {
            const IRect again = IRect::intersect(
                instances_rect(std::span<const SmudgeInstance>(inst).subspan(first, count)), canvas);
            engine::copy_texture_rect(enc, layer, doc->scratch_b.texture, again);
        }
        gpu::RenderPass pass = keep_pass(enc, doc->layers[*li].texture.view);
        pass.set_pipeline(gpu.pipelines.smudge);
        pass.set_bind_group(0, group);
        pass.set_scissor_rect(static_cast<uint32_t>(rect.x0), static_cast<uint32_t>(rect.y0),
                              static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height()));
        pass.set_vertex_buffer(0, dab_buffer, first * sizeof(SmudgeInstance));
        pass.draw(6, static_cast<uint32_t>(count));
        pass.end();
    }
    doc->dirty = IRect::union_(doc->dirty, rect);
}

void Engine::reset_smudge() {
    if (!stroke || !stroke->smudge || !doc) return;
    SmudgeState& st = *stroke->smudge;
    const auto li = doc->meta.layer_index(stroke->layer_id);
    if (!st.dirty.is_empty() && li) {
        gpu::CommandEncoder enc = gpu.device.create_command_encoder();
        engine::copy_texture_rect(enc, st.before.texture, doc->layers[*li].texture.texture, st.dirty);
        gpu.queue.submit(enc.finish());
        doc->dirty = IRect::union_(doc->dirty, st.dirty);
    }
    st.dirty = IRect::EMPTY;
    st.started = false;
    st.charge = st.initial_charge;
    redraw = true;
}

void Engine::end_smudge_stroke(ActiveStroke& s) {
    s.stroker.finish();
    std::vector<Dab> made = s.stroker.take_dabs();
    s.pending_dabs.insert(s.pending_dabs.end(), made.begin(), made.end());
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    render_dabs(enc, s, s.pending_dabs);
    s.pending_dabs.clear();
    const SmudgeState& st = *s.smudge;
    const std::size_t li = doc ? doc->meta.layer_index(s.layer_id).value_or(SIZE_MAX) : SIZE_MAX;
    if (!st.dirty.is_empty() && li != SIZE_MAX) {
        const IRect r = st.dirty;
        const gpu::Texture& layer = doc->layers[li].texture.texture;
        gpu::TextureRecord before = undo_texture(gpu.device, "undo", r);
        gpu::TextureRecord after = undo_texture(gpu.device, "undo", r);
        copy_layer_region(enc, st.before.texture, before.texture, r);
        copy_layer_region(enc, layer, after.texture, r);
        gpu.queue.submit(enc.finish());
        push_undo(pixel_entry(s.layer_id, r, std::move(before), std::move(after)));
        mark_tiles_dirty(li, r);
        doc->meta.layers[li].rev += 1;
        doc->dirty = IRect::union_(doc->dirty, r);
    } else {
        gpu.queue.submit(enc.finish());
    }
    redraw = true;
}

void Engine::abort_smudge_stroke(ActiveStroke& s) {
    const SmudgeState& st = *s.smudge;
    if (st.took_offset) {
        clone_source.offset_fixed = false;
        clone_source.live = false;
    }
    const auto li = doc ? doc->meta.layer_index(s.layer_id) : std::nullopt;
    if (li && !st.dirty.is_empty()) {
        gpu::CommandEncoder enc = gpu.device.create_command_encoder();
        engine::copy_texture_rect(enc, st.before.texture, doc->layers[*li].texture.texture, st.dirty);
        gpu.queue.submit(enc.finish());
        doc->dirty = IRect::union_(doc->dirty, st.dirty);
    }
}

namespace {

// The rebuilt stroke takes the place of the old one: its dabs are all that is drawn next.
void replace_stroker(Engine& e, ActiveStroke& s, Stroker fresh) {
    const IRect old = mirror_bounds(s.mirror_guide, s.stroker.dirty);
    s.pending_dabs = fresh.take_dabs();
    s.stroker = std::move(fresh);
    s.clear_masks = true;
    if (e.doc) e.doc->dirty = IRect::union_(e.doc->dirty, old);
    e.redraw = true;
}

} // namespace

bool Engine::smooth_stroke(uint32_t level) {
    if (!stroke) return false;
    ActiveStroke& s = *stroke;
    if (s.shape.kind != FittedShape::Kind::None || s.erase || s.smudge || s.assist_guide ||
        s.points.size() < 4)
        return false;
    level = std::clamp<uint32_t>(level, 1, 10);
    const std::vector<Vec2> pts = positions(s.points);
    const FittedShape fit = shape::fit_shape(pts, static_cast<float>(level) * 0.18f + 0.7f);
    if (fit.kind != FittedShape::Kind::None) {
        s.saved_setup = s.stroker.settings;
        s.shape = fit;
        restroke_shape();
        return true;
    }
    const float spacing = std::clamp(1.5f / std::max(zoom, 0.05f), 0.5f, 6.0f);
    const auto window = static_cast<uint32_t>(static_cast<float>(level) * 2.5f);
    const std::vector<Vec2> smooth = shape::smooth_polyline(pts, spacing, window);
    StrokeSettings set = s.stroker.settings;
    set.streamline = 0.0f;
    Stroker fresh(std::move(set));
    const std::size_t n = smooth.size(), u = s.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double at = static_cast<double>(u - 1) * static_cast<double>(i) /
                          static_cast<double>(std::max<std::size_t>(n, 2) - 1);
        const std::size_t k = std::min(geom::sat_cast<std::size_t>(std::round(at)), u - 1);
        StrokePoint p = s.points[k];
        p.x = smooth[i].x;
        p.y = smooth[i].y;
        fresh.add_point(p);
    }
    fresh.finish();
    replace_stroker(*this, s, std::move(fresh));
    return true;
}

bool Engine::snap_stroke_to_shape() {
    if (!stroke || stroke->shape.kind != FittedShape::Kind::None) return false;
    ActiveStroke& s = *stroke;
    const std::vector<Vec2> pts = positions(s.points);
    const FittedShape fit = shape::fit_shape(pts, 1.0f);
    if (fit.kind == FittedShape::Kind::None) return false;
    float x0 = pts.front().x, y0 = pts.front().y, x1 = x0, y1 = y0;
    for (const Vec2& p : pts) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    const float d = 0.2f * std::max(x1 - x0, y1 - y0);
    s.hold_radius = std::max(30.0f / std::max(zoom, 0.01f), d);
    s.hold_point = pts.back();
    s.hold = true;
    s.saved_setup = s.stroker.settings;
    s.shape = fit;
    restroke_shape();
    return true;
}

void Engine::restroke_shape() {
    reset_smudge();
    if (!stroke || stroke->shape.kind == FittedShape::Kind::None) return;
    ActiveStroke& s = *stroke;
    const auto [pressure, tilt, azimuth] = sample_means(s.points);
    StrokeSettings set = s.stroker.settings;
    set.streamline = 0.0f;
    Stroker fresh(std::move(set));
    const std::vector<Vec2> outline = s.shape.outline(1.0f);
    for (std::size_t i = 0; i < outline.size(); ++i)
        fresh.add_point({outline[i].x, outline[i].y, static_cast<double>(i), pressure, tilt, azimuth});
    fresh.finish();
    // Samples held for a guide direction belong to the freehand stroke, not to the shape.
    s.snap_buffer.clear();
    replace_stroker(*this, s, std::move(fresh));
}

void Engine::follow_snapped_shape() {
    if (!stroke || stroke->points.empty()) return;
    ActiveStroke& s = *stroke;
    const StrokePoint& p = s.points.back();
    if (s.shape.kind == FittedShape::Kind::Line) {
        s.shape.end = {p.x, p.y};
        restroke_shape();
        return;
    }
    if (!s.hold || !s.saved_setup || length_of({p.x - s.hold_point.x, p.y - s.hold_point.y}) <= s.hold_radius)
        return;
    Stroker fresh(std::move(*s.saved_setup));
    s.saved_setup.reset();
    for (const StrokePoint& q : s.points)
        fresh.add_point(q);
    replace_stroker(*this, s, std::move(fresh));
    s.shape = FittedShape{};
    s.hold = false;
    if (s.smudge) reset_smudge();
}

void Engine::record_last_shape(const ActiveStroke& s) {
    if (!doc || s.shape.kind == FittedShape::Kind::None || s.points.empty()) {
        last_shape.reset();
        return;
    }
    const auto [pressure, tilt, azimuth] = sample_means(s.points);
    LastShape l;
    l.setup = s.saved_setup ? *s.saved_setup : s.stroker.settings;
    l.params = s.params;
    l.undo_len = doc->undo.history.size();
    l.undo_changes = doc->undo.changes;
    l.shape = s.shape;
    l.colour = s.colour;
    l.opacity = s.opacity;
    l.layer_id = s.layer_id;
    l.pressure = pressure;
    l.tilt = tilt;
    l.azimuth = azimuth;
    l.erase = s.erase;
    last_shape = std::move(l);
}

bool Engine::last_shape_editable() const {
    // An open undo group or edit session would be closed or dropped by the undo that editing
    // begins with; an open property change would be closed by it and undone in the shape's place.
    return doc && last_shape && doc->undo.history.size() == last_shape->undo_len &&
           doc->undo.changes == last_shape->undo_changes && doc->undo.redo.empty() &&
           !doc->undo.group && !doc->pending_props && !edit && !stroke &&
           doc->meta.layer_index(last_shape->layer_id).has_value();
}

std::vector<Vec2> Engine::last_shape_handles() const {
    if (!last_shape_editable()) return {};
    const FittedShape& f = last_shape->shape;
    std::vector<Vec2> h;
    switch (f.kind) {
    case FittedShape::Kind::Line:
        h = {f.start, {(f.start.x + f.end.x) / 2.0f, (f.start.y + f.end.y) / 2.0f}, f.end};
        break;
    case FittedShape::Kind::Ellipse: {
        const float c = std::cos(f.angle), s = std::sin(f.angle);
        h = {f.center,
             {f.center.x + f.rx * c, f.center.y + f.rx * s},
             {f.center.x - f.ry * s, f.center.y + f.ry * c}};
        break;
    }
    case FittedShape::Kind::Arc:
        h = {f.start, f.middle, f.end};
        break;
    case FittedShape::Kind::Polygon:
        for (std::size_t i = 0; i < f.count && i < 6; ++i)
            h.push_back(f.corners[i]);
        break;
    default:
        break;
    }
    return canvas_to_screen(h);
}

bool Engine::edit_last_shape(uint64_t handle, float x, float y) {
    if (!last_shape_editable()) return false;
    const Vec2 r = screen_to_canvas(Vec2{x, y});
    const LastShape ls = *last_shape;
    FittedShape f = ls.shape;
    switch (f.kind) {
    case FittedShape::Kind::Line:
        if (handle == 0)
            f.start = r;
        else if (handle == 1)
            f = FittedShape::arc(f.start, r, f.end);
        else
            f.end = r;
        break;
    case FittedShape::Kind::Ellipse:
        if (handle == 0) {
            f.center = r;
        } else if (handle == 1) {
            f.rx = std::max(length_of({r.x - f.center.x, r.y - f.center.y}), 2.0f);
            f.angle = std::atan2(r.y - f.center.y, r.x - f.center.x);
        } else {
            const float c = std::cos(f.angle), s = std::sin(f.angle);
            f.ry = std::max(std::fabs((r.x - f.center.x) * -s + (r.y - f.center.y) * c), 2.0f);
        }
        break;
    case FittedShape::Kind::Arc:
        if (handle == 0)
            f.start = r;
        else if (handle == 1)
            f.middle = r;
        else
            f.end = r;
        break;
    case FittedShape::Kind::Polygon:
        if (handle < f.count && handle < 6) f.corners[handle] = r;
        break;
    default:
        break;
    }
    if (!undo()) return false;
    // The undone stroke is replaced, not waiting to be redone.
    doc->undo.redo.clear();
    const uint32_t active = doc->meta.active_layer;
    doc->meta.active_layer = ls.layer_id;
    start_stroke(ls.params, ls.setup.size, ls.opacity, ls.colour, ls.erase, 0.0f, ls.setup.pressure_gamma,
                 ls.setup.no_pressure);
    const bool opened = stroke.has_value();
    if (opened) {
        stroke->points = {StrokePoint{r.x, r.y, 0.0, ls.pressure, ls.tilt, ls.azimuth}};
        stroke->shape = f;
        stroke->saved_setup = ls.setup;
        restroke_shape();
        end_stroke();
    }
    if (doc && doc->meta.layer_index(active)) doc->meta.active_layer = active;
    return opened;
}

void Engine::set_layer_props(uint32_t id, std::optional<std::string> name, std::optional<bool> visible,
                             std::optional<float> opacity, std::optional<BlendMode> blend,
                             std::optional<bool> alpha_lock, bool commit) {
    end_stroke();
    if (!doc || !doc->meta.layer_index(id)) return;
    if (doc->pending_props && doc->pending_props->before.id != id) commit_layer_props();
    const std::size_t li = *doc->meta.layer_index(id);
    LayerMeta& m = doc->meta.layers[li];
    if (!doc->pending_props) doc->pending_props = PendingProps{m};
    if (name) m.name = cut_chars(std::move(*name), 64);
    if (visible) m.visible = *visible;
    if (opacity) m.opacity = std::isnan(*opacity) ? m.opacity : std::clamp(*opacity, 0.0f, 1.0f);
    if (blend) m.blend = *blend;
    if (alpha_lock) m.alpha_lock = *alpha_lock;
    doc->recomposite = true;
    doc->modified = true;
    redraw = true;
    if (commit) commit_layer_props();
}

void Engine::commit_layer_props() {
    if (!doc || !doc->pending_props) return;
    LayerMeta before = std::move(doc->pending_props->before);
    doc->pending_props.reset();
    const auto li = doc->meta.layer_index(before.id);
    if (!li) return;
    const LayerMeta& now = doc->meta.layers[*li];
    if (now == before) return;
    doc->undo.push(UndoEntry{UndoEntry::LayerProps{before.id, std::move(before), now}});
}

namespace {

// A property change outside the live path: one entry when the value changes.
template <class Set> void set_one_prop(Engine& e, uint32_t id, Set set) {
    e.end_stroke();
    e.commit_layer_props();
    if (!e.doc) return;
    const auto li = e.doc->meta.layer_index(id);
    if (!li) return;
    LayerMeta& m = e.doc->meta.layers[*li];
    LayerMeta before = m;
    set(m);
    if (m == before) return;
    e.push_undo(UndoEntry{UndoEntry::LayerProps{id, std::move(before), m}});
}

} // namespace

void Engine::set_layer_hold(uint32_t id, uint32_t frames) {
    set_one_prop(*this, id, [frames](LayerMeta& m) { m.hold = std::min(frames, doc::MAX_HOLD); });
}

void Engine::set_layer_private(uint32_t id, bool on) {
    set_one_prop(*this, id, [on](LayerMeta& m) { m.private_ = on; });
}

void Engine::set_layer_text(uint32_t id, std::optional<std::string> text) {
    if (!doc) return;
    const auto li = doc->meta.layer_index(id);
    if (!li) return;
    doc->meta.layers[*li].text = text ? std::optional(cut_chars(std::move(*text), 20000)) : std::nullopt;
    doc->modified = true;
}

bool Engine::set_layer_rgba(uint32_t id, std::span<const uint8_t> rgba) {
    if (layer_locked(id)) return false;
    end_stroke();
    cancel_edit();  // unapplied; also ends a running selection transform
    commit_layer_props();
    if (!doc) return false;
    const auto li = doc->meta.layer_index(id);
    if (!li || rgba.size() != std::size_t{doc->meta.width} * doc->meta.height * 4) return false;
    const IRect all = canvas_rect(*doc);
    const gpu::Texture& tex = doc->layers[*li].texture.texture;
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    gpu::TextureRecord before = snapshot_region(enc, tex, all);
    gpu.queue.submit(enc.finish());
    io::upload_rect(gpu, tex, all, rgba);
    gpu::CommandEncoder enc2 = gpu.device.create_command_encoder();
    gpu::TextureRecord after = snapshot_region(enc2, tex, all);
    gpu.queue.submit(enc2.finish());
    mark_tiles_dirty(*li, all);
    doc->meta.layers[*li].rev += 1;
    doc->recomposite = true;
    push_undo(pixel_entry(id, all, std::move(before), std::move(after)));
    return true;
}

bool Engine::put_layer_pixels(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                              std::span<const uint8_t> rgba) {
    if (!doc || w <= 0 || h <= 0) return false;
    const auto li = doc->meta.layer_index(id);
    if (!li || rgba.size() != static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4) return false;
    if (x < 0 || y < 0 || int64_t{x} + w > int64_t{doc->meta.width} ||
        int64_t{y} + h > int64_t{doc->meta.height})
        return false;
    const IRect r{x, y, x + w, y + h};
    io::upload_rect(gpu, doc->layers[*li].texture.texture, r, rgba);
    mark_tiles_dirty(*li, r);
    doc->meta.layers[*li].rev += 1;
    doc->dirty = IRect::union_(doc->dirty, r);
    doc->modified = true;
    redraw = true;
    return true;
}

std::expected<std::vector<uint8_t>, std::string> Engine::layer_png(uint32_t id) {
    end_stroke();
    commit_layer_props();
    if (!doc) return std::unexpected("geen document");
    const auto li = doc->meta.layer_index(id);
    if (!li) return std::unexpected("laag bestaat niet");
    if (doc->meta.layers[*li].private_) return std::unexpected("privélaag");
    auto px = io::read_back(gpu, doc->layers[*li].texture.texture, canvas_rect(*doc));
    if (!px) return std::unexpected(px.error());
    io::unpremultiply_rgba(*px);
    return io::encode_png(doc->meta.width, doc->meta.height, *px, false);
}

std::optional<IRect> Engine::layer_bounds(uint32_t id) const {
    if (!doc) return std::nullopt;
    const auto li = doc->meta.layer_index(id);
    if (!li) return std::nullopt;
    return layer_content_bounds(*li);
}

std::expected<void, std::string> Engine::resize_canvas(const ResizeRequest& req) {
    const uint32_t most = std::min<uint32_t>(gpu.max_texture_side, doc::MAX_SIDE);
    if (req.new_width == 0 || req.new_height == 0 || req.new_width > most || req.new_height > most)
        return std::unexpected("canvas moet tussen 1 en " + std::to_string(most) + " pixels zijn");
    end_stroke();
    cancel_edit();  // unapplied; also ends a running selection transform
    commit_layer_props();
    if (!doc) return std::unexpected("geen document");
    CanvasDoc old = std::move(*doc);
    doc.reset();

    DocMeta meta = old.meta;
    meta.width = req.new_width;
    meta.height = req.new_height;
    // New ids: the next save writes every layer afresh and deletes the old folders only once
    // the description that names the new ones is in place.
    std::set<uint32_t> removed = old.removed_layers;
    uint32_t next = old.meta.next_layer_id;
    std::optional<uint32_t> active;
    for (LayerMeta& l : meta.layers) {
        removed.insert(l.id);
        if (l.id == old.meta.active_layer) active = next;
        l.id = next++;
        l.tiles.clear();
        l.rev += 1;
    }
    meta.next_layer_id = next;
    meta.active_layer = active ? *active : (meta.layers.empty() ? 0 : meta.layers.front().id);
    if (meta.guide) {
        const auto& m = req.m;
        float det = m[0] * m[3] - m[1] * m[2];
        if (std::fabs(det) < 1e-8f) det = 1e-8f;
        const auto map = [&](Vec2 p) {
            return Vec2{(m[3] * p.x - m[1] * p.y) / det + req.t.x,
                        (-m[2] * p.x + m[0] * p.y) / det + req.t.y};
        };
        meta.guide->center = map(meta.guide->center);
        meta.guide->vp1 = map(meta.guide->vp1);
        meta.guide->vp2 = map(meta.guide->vp2);
    }
    doc = install_document(std::move(meta), old.folder);
    doc->removed_layers = std::move(removed);
    // What lies on disk is still the old selection: the next save must see that it went.
    doc->saved_selection_hash = old.saved_selection_hash;

    FU f{};
    f.m = req.m;
    f.t = {req.t.x, req.t.y};
    f.size = {static_cast<float>(old.meta.width), static_cast<float>(old.meta.height)};
    const gpu::RenderPipeline& xform = gpu.pipelines.filter("fs_xform");
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    for (std::size_t i = 0; i < doc->layers.size() && i < old.layers.size(); ++i) {
        run_filter(enc, xform, static_cast<uint32_t>(i % 8), f, doc->scratch_a.view,
                   old.layers[i].texture.view, doc->layers[i].texture.view);
        // Eight uniform slots: submit before a slot is written again.
        if (i % 8 == 7) {
            gpu.queue.submit(enc.finish());
            enc = gpu.device.create_command_encoder();
        }
    }
    gpu.queue.submit(enc.finish());
    for (std::size_t i = 0; i < doc->layers.size(); ++i)
        mark_tiles_dirty(i, canvas_rect(*doc));
    doc->recomposite = true;
    doc->modified = true;
    fit_view();
    redraw = true;
    return {};
}

bool Engine::has_brush_tip(const std::string& key) const {
    return tip_slots.contains(key);
}

std::optional<RgbaImage> Engine::brush_preview(const BrushParams& params, uint32_t width, uint32_t height,
                                               Rgb colour) {
    using namespace gpu::TextureUsage;
    if (width < 8 || height < 8 || stroke) return std::nullopt;
    // Larger than the GPU can hold: there is no texture to paint the sample into.
    if (width > gpu.max_texture_side || height > gpu.max_texture_side) return std::nullopt;
    const gpu::Device& dev = gpu.device;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float size = h / 2.0f;

    StrokeSettings set;
    set.brush = params;
    set.size = size;
    set.streamline = 0.0f;
    set.pressure_gamma = 1.0f;
    set.speed_scale = 1.0f;
    set.speed_sensitivity = 1.5f;
    set.seed = 305419896; // the same picture on every call
    set.color = colour;
    set.secondary_color = engine::preview_secondary(colour);
    Stroker st(std::move(set));
    const float margin = 0.3f * h + 4.0f;
    const float pi = std::numbers::pi_v<float>;
    for (int i = 0; i <= 60; ++i) {
        const float t = static_cast<float>(i) / 60.0f;
        st.add_point({margin + t * (w - 2.0f * margin), h / 2.0f + std::sin(2.0f * pi * t) * 0.14f * h,
                      static_cast<double>(8 * i), std::max(0.05f, std::sin(pi * t)), 0.0f, 0.0f});
    }
    st.finish();
    const std::vector<Dab> dabs = st.take_dabs();
    if (dabs.empty()) return std::nullopt;
    const std::vector<Dab> dabs2 =
        params.dual && st.second_tip ? st.second_tip->take_dabs() : std::vector<Dab>{};
    const bool per_dab = uses_per_dab_colour(params);

    const gpu::TextureRecord mask = canvas_texture(dev, "preview_mask", width, height, gpu.mask_format,
                                                   RENDER_ATTACHMENT | TEXTURE_BINDING);
    const gpu::TextureRecord out =
        canvas_texture(dev, "preview_out", width, height, gpu::TextureFormat::Rgba8Unorm,
                       RENDER_ATTACHMENT | TEXTURE_BINDING | COPY_SRC);
    const auto uniform = [&](std::string label, const DabU& u) {
        gpu::Buffer b = uniform_buffer(dev, std::move(label), sizeof(DabU));
        write_bytes(gpu, b, &u, sizeof u);
        return b;
    };
    const auto instances = [&](std::string label, const std::vector<Dab>& ds) {
        gpu::Buffer b =
            dev.create_buffer({std::move(label), std::max<uint64_t>(DAB_BYTES * ds.size(), DAB_BYTES),
                               gpu::BufferUsage::VERTEX | gpu::BufferUsage::COPY_DST});
        if (!ds.empty()) write_bytes(gpu, b, ds.data(), DAB_BYTES * ds.size());
        return b;
    };
    const int32_t dual_mode =
        params.dual ? static_cast<int32_t>(std::min<uint32_t>(params.dual->mode, 3)) : -1;
    const gpu::Buffer u1 = uniform("preview_dab_u", dab_uniform(params, w, h, 0.0f, DAB_SEED, dual_mode));
    const gpu::Buffer b1 = instances("preview_dabs", dabs);
    std::optional<gpu::TextureRecord> dual, kleur;
    if (params.dual)
        dual = canvas_texture(dev, "preview_dual", width, height, gpu.mask_format,
                              RENDER_ATTACHMENT | TEXTURE_BINDING);
    if (per_dab)
        kleur = canvas_texture(dev, "preview_kleur", width, height, gpu::TextureFormat::Rgba8Unorm,
                               RENDER_ATTACHMENT | TEXTURE_BINDING);

    gpu::CommandEncoder enc = dev.create_command_encoder();
    if (dual && !dabs2.empty()) {
        const gpu::Buffer u2 = uniform(
            "preview_dab_u2", dab_uniform(params.dual->to_params(params), w, h, 0.0f, DAB_SEED_SECOND, -1));
        const gpu::Buffer b2 = instances("preview_dabs2", dabs2);
        const gpu::BindGroup g2 = dev.create_bind_group("preview_dab2", gpu.pipelines.dab_layout,
                                                        {{0, gpu::BufferBinding{u2, 0, sizeof(DabU)}},
                                                         {1, tip_atlas.view},
                                                         {2, tip_sampler},
                                                         {3, dummy_mask.view}});
        gpu::RenderPass pass = keep_pass(enc, dual->view);
        pass.set_pipeline(gpu.pipelines.dab);
        pass.set_bind_group(0, g2);
        pass.set_vertex_buffer(0, b2, 0);
        pass.draw(6, static_cast<uint32_t>(dabs2.size()));
    }
    {
        const gpu::BindGroup g1 = dev.create_bind_group("preview_dab", gpu.pipelines.dab_layout,
                                                        {{0, gpu::BufferBinding{u1, 0, sizeof(DabU)}},
                                                         {1, tip_atlas.view},
                                                         {2, tip_sampler},
                                                         {3, dual ? dual->view : dummy_mask.view}});
        gpu::RenderPass pass =
            kleur ? enc.begin_render_pass(
                        {"dab_kleur", {{mask.view, 0, 0, std::nullopt}, {kleur->view, 0, 0, std::nullopt}}})
                  : keep_pass(enc, mask.view);
        pass.set_pipeline(kleur ? gpu.pipelines.dab_color : gpu.pipelines.dab);
        pass.set_bind_group(0, g1);
        pass.set_vertex_buffer(0, b1, 0);
        pass.draw(6, static_cast<uint32_t>(dabs.size()));
    }
    CU cu{};
    const float opacity = params.wet_mix > 0.0f ? std::clamp(params.dilution, 0.45f, 1.0f) : 1.0f;
    cu.color = {colour[0], colour[1], colour[2], opacity};
    cu.flags[0] = per_dab ? 2u : 0u;
    const float edge = params.wet_edge, radius = std::clamp(0.14f * size, 2.0f, 28.0f);
    std::memcpy(&cu.flags[1], &edge, 4);
    std::memcpy(&cu.flags[2], &radius, 4);
    write_bytes(gpu, commit_uniforms, &cu, sizeof cu);
    const gpu::BindGroup gc = dev.create_bind_group("preview_commit", gpu.pipelines.commit_layout,
                                                    {{0, gpu::BufferBinding{commit_uniforms, 0, sizeof(CU)}},
                                                     {1, mask.view},
                                                     {2, dummy_sel.view},
                                                     {3, kleur ? kleur->view : dummy_rgba.view}});
    {
        gpu::RenderPass pass = keep_pass(enc, out.view);
        pass.set_pipeline(gpu.pipelines.commit_paint);
        pass.set_bind_group(0, gc);
        pass.draw(3);
    }
    gpu.queue.submit(enc.finish());
    auto px =
        io::read_back(gpu, out.texture, {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)});
    if (!px) return std::nullopt;
    io::unpremultiply_rgba(*px);
    return RgbaImage{width, height, std::move(*px)};
}

// ---- Edit sessions: adjustments, gradients, transform, warp

namespace {

using Mat2 = std::array<float, 4>; // row-major (a b / c d)

constexpr Mat2 IDENTITY2{1.0f, 0.0f, 0.0f, 1.0f};
// The cosine of the float nearest to a quarter turn, as the turn by 90 degrees uses it.
constexpr float COS_QUARTER = -0.000000043711388f;

Mat2 mul(const Mat2& p, const Mat2& q) {
    return {p[0] * q[0] + p[1] * q[2], p[0] * q[1] + p[1] * q[3], p[2] * q[0] + p[3] * q[2],
            p[2] * q[1] + p[3] * q[3]};
}
Mat2 scaled(const Mat2& p, float k) {
    return {p[0] * k, p[1] * k, p[2] * k, p[3] * k};
}
Vec2 apply(const Mat2& p, Vec2 v) {
    return {p[0] * v.x + p[1] * v.y, p[2] * v.x + p[3] * v.y};
}
Vec2 add(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
Vec2 sub(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
Vec2 times(Vec2 a, float k) {
    return {a.x * k, a.y * k};
}
float cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
float length(Vec2 a) {
    return std::hypot(a.x, a.y);
}

// Mode 0: where a source point of the box is shown.
Vec2 place(const TransformEdit& t, Vec2 p) {
    return add(add(apply(t.m, sub(p, t.centre)), t.centre), t.t);
}

std::array<Vec2, 4> box_corners(const IRect& b) {
    const float x0 = static_cast<float>(b.x0), y0 = static_cast<float>(b.y0);
    const float x1 = static_cast<float>(b.x1), y1 = static_cast<float>(b.y1);
    return {Vec2{x0, y0}, Vec2{x1, y0}, Vec2{x1, y1}, Vec2{x0, y1}};
}

// The corners as they are shown now (without a mesh), in canvas pixels.
std::array<Vec2, 4> current_corners(const EditSession& s) {
    if (s.mode == 1) return s.transform.corners;
    auto c = box_corners(s.transform.box);
    for (Vec2& p : c)
        p = place(s.transform, p);
    return c;
}

bool transform_mode(const std::optional<EditSession>& s) {
    return s && (s->mode == 0 || s->mode == 1);
}

uint32_t interpolation_flag(uint32_t interpolation) {
    return interpolation == 1 ? 32u : interpolation == 2 ? 64u : 0u;
}

// The half floats of a field region as bytes for a texture write.
std::span<const uint8_t> as_bytes(const std::vector<uint16_t>& v) {
    return {reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(uint16_t)};
}

gpu::TextureRecord field_texture(const gpu::Device& dev, std::string label, uint32_t cols, uint32_t rows) {
    return canvas_texture(dev, std::move(label), cols, rows, gpu::TextureFormat::Rgba16Float,
                          gpu::TextureUsage::COPY_DST | gpu::TextureUsage::TEXTURE_BINDING |
                              gpu::TextureUsage::RENDER_ATTACHMENT);
}

bool finite(std::initializer_list<float> vs) {
    return std::all_of(vs.begin(), vs.end(), [](float v) { return std::isfinite(v); });
}

} // namespace

namespace engine {

const std::array<std::string_view, 16> ADJUST_TITLES{
    "Kleurtoon, verzadiging, helderheid",
    "Vervagen",
    "Kleurplaat van je laag",
    "Verscherpen",
    "Ruis",
    "Bewegingsonscherpte",
    "Niveaus (donker, licht, midden)",
    "Verloopkaart (kleuren op helderheid)",
    "Gloed",
    "Rasterpunt (krantendruk)",
    "Kleurschifting",
    "Kleurbalans",
    "Curven",
    "Perspectiefvervaging",
    "Glitch",
    "Kleur vervangen",
};

} // namespace engine

std::optional<LayerEditBase> Engine::begin_layer_edit() {
    end_stroke();
    cancel_edit();
    commit_layer_props();
    if (!doc || doc->meta.layers.empty()) return std::nullopt;
    const std::size_t li = doc->meta.layer_index(doc->meta.active_layer).value_or(0);
    if (doc->meta.layers[li].locked) return std::nullopt;
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    const IRect canvas{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    LayerEditBase base;
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    base.undo = snapshot_region(enc, doc->layers[li].texture.texture, canvas);
    gpu.queue.submit(enc.finish());
    base.layer_index = li;
    base.layer_id = doc->meta.layers[li].id;
    base.edit_out =
        canvas_texture(gpu.device, "edit_out", w, h, gpu::TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    return base;
}

namespace {

EditSession session_of(LayerEditBase base, uint32_t mode) {
    EditSession s;
    s.undo = std::move(base.undo);
    s.edit_out = std::move(base.edit_out);
    s.layer_id = base.layer_id;
    s.mode = mode;
    s.needs_render = true;
    return s;
}

} // namespace

bool Engine::begin_adjust(uint32_t kind) {
    auto base = begin_layer_edit();
    if (!base) return false;
    EditSession s = session_of(std::move(*base), 2);
    s.adjust.kind = kind;
    edit = std::move(s);
    redraw = true;
    return true;
}

bool Engine::begin_gradient(bool radial, Vec4f start_colour, Vec4f end_colour) {
    auto base = begin_layer_edit();
    if (!base) return false;
    EditSession s = session_of(std::move(*base), 3);
    s.gradient.start_colour = start_colour;
    s.gradient.end_colour = end_colour;
    s.gradient.radial = radial;
    edit = std::move(s);
    redraw = true;
    return true;
}

void Engine::gradient_set_points(float x0, float y0, float x1, float y1) {
    if (!edit || edit->mode != 3 || !finite({x0, y0, x1, y1})) return;
    edit->gradient.start = screen_to_canvas(Vec2{x0, y0});
    edit->gradient.end = screen_to_canvas(Vec2{x1, y1});
    edit->gradient.points_set = true;
    edit->needs_render = true;
    redraw = true;
}

void Engine::set_adjust_params(std::array<float, 4> params) {
    if (!edit || edit->mode != 2 || !finite({params[0], params[1], params[2], params[3]})) return;
    edit->adjust.params = params;
    edit->needs_render = true;
    redraw = true;
}

void Engine::set_adjust_colors(const std::array<Rgb, 3>& colours) {
    adjustment_colors = colours;
    if (!edit || edit->mode != 2) return;
    edit->needs_render = true;
    redraw = true;
}

void Engine::cancel_edit() {
    restore_selection_before_transform();
    std::optional<EditSession> s = std::exchange(edit, std::nullopt);
    if (!s) return;
    if (doc) doc->recomposite = true;
    redraw = true;
}

void Engine::apply_edit() {
    if (edit && edit->needs_render && doc) {
        gpu::CommandEncoder enc = gpu.device.create_command_encoder();
        render_edit(enc);
        gpu.queue.submit(enc.finish());
    }
    std::optional<EditSession> s = std::exchange(edit, std::nullopt);
    if (!s) return;
    restore_selection_before_transform();
    if (!doc) return;
    const auto li = doc->meta.layer_index(s->layer_id);
    if (!li) return;
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    const IRect canvas{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    const gpu::Texture& layer = doc->layers[*li].texture.texture;
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    engine::copy_texture_rect(enc, s->edit_out.texture, layer, canvas);
    gpu::TextureRecord after = snapshot_region(enc, layer, canvas);
    gpu.queue.submit(enc.finish());
    mark_tiles_dirty(*li, canvas);
    doc->meta.layers[*li].rev += 1;
    doc->recomposite = true;
    UndoEntry pixels = pixel_entry(s->layer_id, canvas, std::move(s->undo), std::move(after));
    // A transform leaves no selection behind; undo brings the selection back with the pixels.
    if ((s->mode == 0 || s->mode == 1) && doc->selection_bytes) {
        std::vector<uint8_t> before = select_::rle_encode(*doc->selection_bytes);
        doc->selection_bytes.reset();
        doc->selection_bounds = IRect::EMPTY;
        std::vector<UndoEntry> steps;
        steps.push_back(std::move(pixels));
        steps.push_back(UndoEntry{UndoEntry::SelectionChange{std::move(before), std::nullopt}});
        push_undo(group_entry(std::move(steps)));
    } else {
        push_undo(std::move(pixels));
    }
    redraw = true;
}

std::pair<FU, bool> Engine::filter_uniform_base() const {
    if (!doc) logger::panic("filter_uniform_base zonder tekening");
    FU u{};
    u.m = {1.0f, 0.0f, 0.0f, 1.0f};
    u.size = {static_cast<float>(doc->meta.width), static_cast<float>(doc->meta.height)};
    const bool has_sel = doc->selection_bytes.has_value();
    u.flags = has_sel ? 1u : 0u;
    return {u, has_sel};
}

void Engine::gaussian_blur(const FU& base, gpu::CommandEncoder& enc, uint32_t slot, float sigma,
                           const gpu::TextureView& source, const gpu::TextureView& temporary,
                           const gpu::TextureView& target) const {
    const auto& blur = gpu.pipelines.filter("fs_blur");
    // From here on every sample but the middle one lies past the largest canvas, so a wider
    // blur looks the same; a larger sigma would overflow its square or its reach in the pass
    // and turn the picture into nothing.
    sigma = std::min(sigma, 1.0e6f);
    FU u = base;
    u.params = {sigma, std::max(sigma / 6.0f, 1.0f), 0.0f, 0.0f};
    run_filter(enc, blur, slot, u, source, dummy_rgba.view, temporary);
    u.params[3] = 1.0f;
    run_filter(enc, blur, slot + 1, u, temporary, dummy_rgba.view, target);
}

void Engine::render_edit(gpu::CommandEncoder& enc) {
    // The mesh's displacement field, only when the mesh changed.
    if (doc && transform_mode(edit) && edit->transform.mesh && edit->transform.mesh->changed) {
        TransformMesh& mesh = *edit->transform.mesh;
        mesh.changed = false;
        const LiquifyField f = warp::warp_field(mesh.mesh, doc->meta.width, doc->meta.height, 512);
        mesh.cell = f.cell;
        const uint32_t cols = std::max(f.cols, 1u), rows = std::max(f.rows, 1u);
        if (!mesh.field || mesh.field->width() != cols || mesh.field->height() != rows)
            mesh.field = field_texture(gpu.device, "warp_veld", cols, rows);
        if (f.cols > 0 && f.rows > 0)
            gpu.queue.write_texture({mesh.field->texture, 0, {}},
                                    as_bytes(f.region_f16(0, 0, f.cols, f.rows, 1.0f)),
                                    {0, f.cols * 8, f.rows}, {f.cols, f.rows, 1});
    }
    if (!edit) return;
    EditSession& s = *edit;
    if (s.mode == 4) {
        LiquifyField& f = s.warp.field;
        const LiquifyField::NodeRect r = f.dirty;
        f.dirty = {0, 0, 0, 0};
        if (r.x1 > r.x0 && r.y1 > r.y0)
            gpu.queue.write_texture({s.warp.texture.texture, 0, {r.x0, r.y0, 0}},
                                    as_bytes(f.region_f16(r.x0, r.y0, r.x1, r.y1, 1.0f)),
                                    {0, (r.x1 - r.x0) * 8, r.y1 - r.y0}, {r.x1 - r.x0, r.y1 - r.y0, 1});
    }
    if (!doc) return;
    CanvasDoc& d = *doc;
    const auto li = d.meta.layer_index(s.layer_id);
    if (!li) return;
    const uint32_t w = d.meta.width, h = d.meta.height;
    const IRect canvas{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    const gpu::TextureView& layer = d.layers[*li].texture.view;
    const gpu::TextureView& A = d.scratch_a.view;
    const gpu::TextureView& B = d.scratch_b.view;
    const gpu::TextureView& none = dummy_rgba.view;
    const gpu::TextureView& out = s.edit_out.view;
    const FU U = filter_uniform_base().first;
    const auto pass = [&](std::string_view entry, uint32_t slot, const FU& u, const gpu::TextureView& a,
                          const gpu::TextureView& b, const gpu::TextureView& target) {
        run_filter(enc, gpu.pipelines.filter(entry), slot, u, a, b, target);
    };
    const auto copy_layer = [&] {
        engine::copy_texture_rect(enc, d.layers[*li].texture.texture, s.edit_out.texture, canvas);
    };

    if (s.mode == 0 || s.mode == 1) {
        const TransformEdit& t = s.transform;
        const uint32_t interp = interpolation_flag(t.interpolation);
        if (t.mesh && t.mesh->field) {
            FU u{};
            u.m = {1.0f, 0.0f, 0.0f, 1.0f};
            u.size = U.size;
            u.flags = interp;
            u.params = {t.mesh->cell, 0.0f, 0.0f, 0.0f};
            pass("fs_warp", 0, u, t.floating.view, t.mesh->field->view, A);
            u.flags = 0;
            u.params = {};
            pass("fs_xform", 1, u, t.hole.view, A, out);
        } else {
            FU u = U;
            float det = t.m[0] * t.m[3] - t.m[1] * t.m[2];
            if (std::fabs(det) < 0.00000001f) det = 0.00000001f;
            u.m = {t.m[3] / det, -t.m[1] / det, -t.m[2] / det, t.m[0] / det};
            u.t = {t.centre.x + t.t.x, t.centre.y + t.t.y};
            u.c = {t.centre.x, t.centre.y};
            u.flags = interp;
            if (s.mode == 1) {
                if (const auto hm = geom::homography(t.corners, box_corners(t.box))) {
                    const auto& H = *hm;
                    u.m = {H[0], H[1], H[3], H[4]};
                    u.params = {H[2], H[5], H[6], H[7]};
                    u.flags = 4u | interp;
                }
            }
            pass("fs_xform", 0, u, t.hole.view, t.floating.view, out);
        }
    } else if (s.mode == 3) {
        const GradientEdit& g = s.gradient;
        if (!g.points_set) {
            copy_layer();
        } else {
            FU u = U;
            u.m = g.start_colour;
            u.t = {g.start.x, g.start.y};
            u.c = {g.end.x, g.end.y};
            u.params = g.end_colour;
            if (g.radial) u.flags |= 8u;
            if (d.meta.layers[*li].alpha_lock) u.flags |= 4u;
            pass("fs_gradfill", 0, u, layer, none, out);
        }
    } else if (s.mode == 4) {
        FU u = U;
        u.params = {s.warp.field.cell, 0.0f, 0.0f, 0.0f};
        pass("fs_warp", 0, u, layer, s.warp.texture.view, out);
    } else if (s.mode == 2) {
        const auto [p0, p1, p2, p3] = s.adjust.params;
        const auto& [col1, col2, col3] = adjustment_colors;
        const uint32_t kind = s.adjust.kind < 16 ? s.adjust.kind : 1;
        FU u = U;
        const auto single = [&](std::string_view entry) { pass(entry, 0, u, layer, none, out); };
        switch (kind) {
        case 0:
            u.params = {p0, p1, p2, p3};
            single("fs_hsb");
            break;
        case 1: {
            const float sv = std::max(p0, 0.0f);
            if (sv < 0.3f) {
                copy_layer();
                break;
            }
            gaussian_blur(U, enc, 0, sv * 0.5f, layer, A, B);
            pass("fs_mix", 2, U, layer, B, out);
            break;
        }
        case 2: {
            const float dd = std::clamp(p0, 0.4f, 12.0f);
            gaussian_blur(U, enc, 0, 2.0f * dd, layer, A, out);
            gaussian_blur(U, enc, 2, dd, layer, A, B);
            u.params = {(1.0f - std::clamp(p1, 0.0f, 1.0f)) * 0.05f + 0.006f, 0.0f, 0.0f, 0.0f};
            pass("fs_lines", 4, u, B, out, A);
            pass("fs_mix", 5, U, layer, A, out);
            break;
        }
        case 3:
            gaussian_blur(U, enc, 0, std::max(p1, 0.5f) * 0.5f, layer, A, B);
            u.params = {std::max(p0, 0.0f), 0.0f, 0.0f, 0.0f};
            pass("fs_sharpen", 2, u, layer, B, out);
            break;
        case 4:
            u.params = {std::clamp(p0, 0.0f, 1.0f), std::max(p1, 1.0f), 17.0f, p2};
            single("fs_noise");
            break;
        case 5:
            u.params = {std::max(p0, 0.0f), p1 * 0.017453292f, 0.0f, 0.0f};
            single("fs_motion");
            break;
        case 6:
            u.params = {p0, p1, p2, 0.0f};
            single("fs_levels");
            break;
        case 7:
            u.m = {col1[0], col1[1], col1[2], 0.0f};
            u.t = {col2[0], col2[1]};
            u.c = {col2[2], 0.0f};
            u.params = {p0, col3[0], col3[1], col3[2]};
            single("fs_gradmap");
            break;
        case 8:
            gaussian_blur(U, enc, 0, std::max(p2, 1.0f) * 0.5f, layer, A, B);
            u.params = {std::max(p0, 0.0f), std::clamp(p1, 0.0f, 1.0f), 0.0f, 0.0f};
            pass("fs_bloom", 2, u, layer, B, out);
            break;
        case 9:
            u.params = {std::max(p0, 2.0f), p1 * 0.017453292f, p2, 0.0f};
            single("fs_halftone");
            break;
        case 10:
            u.params = {p0, 0.0f, 0.0f, 0.0f};
            single("fs_chroma");
            break;
        case 11:
            u.params = {p0, p1, p2, 0.0f};
            u.m = {p3, 0.0f, 0.0f, 0.0f};
            single("fs_colorbal");
            break;
        case 12:
            u.params = {p0, p1, p2, 0.0f};
            u.m = {p3, 0.0f, 0.0f, 0.0f};
            single("fs_curves");
            break;
        case 13:
            u.params = {std::max(p0, 0.0f), 0.0f, 0.0f, 0.0f};
            u.m = {std::clamp(p1, 0.0f, 1.0f), std::clamp(p2, 0.0f, 1.0f), 0.0f, 0.0f};
            single("fs_zoomblur");
            break;
        case 14:
            u.params = {std::clamp(p0, 0.0f, 1.0f), std::max(p1, 2.0f), p2, 0.0f};
            single("fs_glitch");
            break;
        default: // 15
            u.m = {col1[0], col1[1], col1[2], 0.0f};
            u.t = {std::clamp(p0, 0.0f, 1.0f), 0.0f};
            u.params = {col3[0], col3[1], col3[2], 0.0f};
            single("fs_recolor");
            break;
        }
    }
    d.dirty = canvas;
    // The partial composite only redraws the active layer and those above it.
    if (*li != d.meta.layer_index(d.meta.active_layer).value_or(0)) d.recomposite = true;
    s.needs_render = false;
}

// Transform session

bool Engine::begin_transform() {
    auto base = begin_layer_edit();
    if (!base) return false;
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    const std::size_t li = base->layer_index;
    TransformEdit t;
    t.hole = canvas_texture(gpu.device, "hole", w, h, gpu::TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    t.floating = canvas_texture(gpu.device, "float", w, h, gpu::TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    const gpu::TextureRecord& layer = doc->layers[li].texture;
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    if (!doc->selection_bytes) {
        engine::copy_texture_rect(enc, layer.texture, t.floating.texture,
                                  {0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)});
        enc.begin_render_pass({"leeg", {{t.hole.view, 0, 0, gpu::Color{}}}}).end();
        gpu.queue.submit(enc.finish());
        t.box =
            layer_content_bounds(li).value_or(IRect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)});
    } else {
        FU u = filter_uniform_base().first;
        run_filter(enc, gpu.pipelines.filter("fs_mask"), 0, u, layer.view, dummy_rgba.view, t.floating.view);
        u.flags = 1u | 2u;
        run_filter(enc, gpu.pipelines.filter("fs_mask"), 1, u, layer.view, dummy_rgba.view, t.hole.view);
        gpu.queue.submit(enc.finish());
        t.box = doc->selection_bounds;
    }
    t.centre = {static_cast<float>(t.box.x0 + t.box.x1) * 0.5f,
                static_cast<float>(t.box.y0 + t.box.y1) * 0.5f};
    t.interpolation = interpolation;
    EditSession s = session_of(std::move(*base), 0);
    s.transform = std::move(t);
    edit = std::move(s);
    redraw = true;
    return true;
}

void Engine::transform_set(float x, float y, float scale, float angle) {
    if (!transform_mode(edit)) return;
    // A typed "nan" or "inf" would spoil the whole layer.
    if (!finite({x, y, scale, angle})) return;
    TransformEdit& t = edit->transform;
    t.mesh.reset();
    const float sc = std::clamp(scale, 0.01f, 50.0f);
    const float phi = angle * 0.017453292f;
    t.m = t.raw_m = {sc * std::cos(phi), -sc * std::sin(phi), sc * std::sin(phi), sc * std::cos(phi)};
    t.t = t.raw_t = {x, y};
    edit->mode = 0;
    edit->needs_render = true;
    redraw = true;
}

std::optional<std::array<float, 4>> Engine::transform_params() const {
    if (!transform_mode(edit)) return std::nullopt;
    const TransformEdit& t = edit->transform;
    const float scale = std::sqrt(std::fabs(t.m[3] * t.m[0] - t.m[1] * t.m[2]));
    return std::array<float, 4>{t.t.x, t.t.y, scale, std::atan2(t.m[2], t.m[0]) * 57.29578f};
}

void Engine::transform_flip_rotate(uint32_t code) {
    if (!transform_mode(edit)) return;
    TransformEdit& t = edit->transform;
    if (code > 2) {
        t.mesh.reset();
        t.m = t.raw_m = IDENTITY2;
        t.t = t.raw_t = {};
        edit->mode = 0;
    } else {
        const Mat2 F = code == 0   ? Mat2{-1.0f, 0.0f, 0.0f, 1.0f}
                       : code == 1 ? Mat2{1.0f, 0.0f, 0.0f, -1.0f}
                                   : Mat2{COS_QUARTER, -1.0f, 1.0f, COS_QUARTER};
        const auto about_mean = [&](std::span<Vec2> pts) {
            Vec2 q{};
            for (Vec2 p : pts)
                q = add(q, p);
            q = times(q, 1.0f / static_cast<float>(pts.size()));
            for (Vec2& p : pts)
                p = add(apply(F, sub(p, q)), q);
        };
        if (t.mesh) {
            about_mean(t.mesh->mesh.points);
            t.mesh->changed = true;
        } else if (edit->mode == 1) {
            about_mean(t.corners);
        } else {
            t.m = mul(F, t.m);
            t.raw_m = mul(F, t.raw_m);
        }
    }
    edit->needs_render = true;
    redraw = true;
}

std::optional<std::array<Vec2, 4>> Engine::transform_box() const {
    if (!transform_mode(edit)) return std::nullopt;
    const TransformEdit& t = edit->transform;
    std::array<Vec2, 4> c;
    if (t.mesh) {
        const auto& p = t.mesh->mesh.points;
        c = {p[0], p[3], p[15], p[12]};
    } else {
        c = current_corners(*edit);
    }
    for (Vec2& p : c)
        p = canvas_to_screen(p);
    return c;
}

void Engine::transform_drag_handle(uint32_t handle, float x, float y, bool free) {
    if (!transform_mode(edit) || edit->transform.mesh || !finite({x, y})) return;
    TransformEdit& t = edit->transform;
    const uint32_t i = std::min(handle, 3u);
    std::array<Vec2, 4> P = current_corners(*edit);
    const Vec2 q = screen_to_canvas(Vec2{x, y});
    if (free) {
        P[i] = q;
        const std::array<Vec2, 4> e{sub(P[1], P[0]), sub(P[2], P[1]), sub(P[3], P[2]), sub(P[0], P[3])};
        bool pos = true, neg = true;
        for (int k = 0; k < 4; ++k) {
            const float z = cross(e[k], e[(k + 1) % 4]);
            if (std::fabs(z) < 0.000001f) pos = neg = false;
            if (z <= 0.0f) pos = false;
            if (z >= 0.0f) neg = false;
        }
        if (pos || neg) {
            t.corners = P;
            edit->mode = 1;
        }
    } else {
        const Vec2 v = times(add(P[0], P[2]), 0.5f);
        const float dq = length(sub(q, v)), dc = length(sub(P[i], v));
        if (dq > 1.0f && dc > 1.0f) {
            const float k = dq / dc;
            if (edit->mode == 1) {
                for (Vec2& p : t.corners)
                    p = add(times(sub(p, v), k), v);
            } else {
                t.m = scaled(t.m, k);
                t.raw_m = scaled(t.raw_m, k);
                t.t = t.raw_t = sub(add(times(sub(add(t.t, t.centre), v), k), v), t.centre);
            }
        }
    }
    edit->needs_render = true;
    redraw = true;
}

void Engine::transform_drag_corner(uint32_t handle, float x, float y) {
    if (!transform_mode(edit) || edit->transform.mesh || !finite({x, y})) return;
    TransformEdit& t = edit->transform;
    const uint32_t i = std::min(handle, 3u);
    const std::array<Vec2, 4> P = current_corners(*edit);
    const Vec2 u = sub(P[1], P[0]), w = sub(P[3], P[0]);
    const float D = cross(u, w);
    if (std::fabs(D) < 0.001f) return;
    const Vec2 anchor = P[i ^ 2u];
    const Vec2 A = sub(P[i], anchor);
    const float alpha = cross(A, w) / D, beta = cross(u, A) / D;
    if (std::fabs(alpha) < 0.0001f || std::fabs(beta) < 0.0001f) return;
    const Vec2 Q = sub(screen_to_canvas(Vec2{x, y}), anchor);
    const float alpha2 = cross(Q, w) / D, beta2 = cross(u, Q) / D;
    const float sx = std::clamp(alpha2 / alpha, -50.0f, 50.0f), sy = std::clamp(beta2 / beta, -50.0f, 50.0f);
    if (!(std::fabs(sx) >= 0.01f) || !(std::fabs(sy) >= 0.01f)) return;
    // L = [u w] · diag(sx, sy) · [u w]⁻¹
    const Mat2 basis{u.x, w.x, u.y, w.y};
    const Mat2 inverse{w.y / D, -w.x / D, -u.y / D, u.x / D};
    const Mat2 L = mul(mul(basis, Mat2{sx, 0.0f, 0.0f, sy}), inverse);
    if (edit->mode == 1) {
        for (Vec2& p : t.corners)
            p = add(apply(L, sub(p, anchor)), anchor);
    } else {
        t.m = t.raw_m = mul(L, t.m);
        t.t = t.raw_t = sub(add(apply(L, sub(add(t.t, t.centre), anchor)), anchor), t.centre);
    }
    edit->needs_render = true;
    redraw = true;
}

void Engine::transform_move(float x, float y, float dx, float dy, float scale, float angle) {
    if (!transform_mode(edit)) return;
    if (!finite({x, y, dx, dy, scale, angle})) return;
    TransformEdit& t = edit->transform;
    if (mirrored) angle = -angle;
    const Vec2 A = screen_to_canvas(Vec2{x, y});
    const Vec2 delta = sub(screen_to_canvas(Vec2{x + dx, y + dy}), A);
    const Mat2 S = scaled(Mat2{std::cos(angle), -std::sin(angle), std::sin(angle), std::cos(angle)}, scale);
    const auto moved = [&](Vec2 p) { return add(add(apply(S, sub(p, A)), A), delta); };
    if (t.mesh) {
        for (Vec2& p : t.mesh->mesh.points)
            p = moved(p);
        t.mesh->changed = true;
    } else if (edit->mode == 1) {
        for (Vec2& p : t.corners)
            p = moved(p);
    } else {
        t.raw_m = mul(S, t.raw_m);
        t.raw_t = sub(moved(add(t.raw_t, t.centre)), t.centre);
        t.m = t.raw_m;
        t.t = t.raw_t;
        if (t.snap) {
            const float T = 10.0f / std::max(zoom, 0.01f);
            const auto& r = t.raw_m;
            const float det = r[0] * r[3] - r[1] * r[2];
            if (det > 0.0f) {
                float sigma = std::sqrt(det);
                float phi = std::atan2(r[2], r[0]);
                const float step = 0.2617994f;
                const float phi15 = std::round(phi / step) * step;
                if (std::fabs(phi - phi15) < 0.05235988f) phi = phi15;
                if (std::fabs(sigma - 1.0f) < 0.03f) sigma = 1.0f;
                t.m = scaled(Mat2{std::cos(phi), -std::sin(phi), std::sin(phi), std::cos(phi)}, sigma);
            }
            Vec2 P = add(t.centre, t.raw_t);
            const auto snap_axis = [&](float& v, float side) {
                for (float f : {0.5f, 0.25f, 0.75f})
                    if (std::fabs(v - f * side) < T) {
                        v = f * side;
                        return;
                    }
            };
            snap_axis(P.x, static_cast<float>(doc ? doc->meta.width : 0));
            snap_axis(P.y, static_cast<float>(doc ? doc->meta.height : 0));
            if (length(t.raw_t) < T) P = t.centre;
            t.t = sub(P, t.centre);
        }
    }
    edit->needs_render = true;
    redraw = true;
}

bool Engine::transform_to_perspective() {
    if (!transform_mode(edit)) return false;
    TransformEdit& t = edit->transform;
    if (t.mesh) return true;
    const std::array<Vec2, 4> C = current_corners(*edit);
    TransformMesh mesh;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) {
            const float fk = static_cast<float>(k) / 3.0f, fr = static_cast<float>(r) / 3.0f;
            const Vec2 top = add(C[0], times(sub(C[1], C[0]), fk));
            const Vec2 bottom = add(C[3], times(sub(C[2], C[3]), fk));
            mesh.mesh.points[static_cast<std::size_t>(r * 4 + k)] = add(top, times(sub(bottom, top), fr));
        }
    mesh.mesh.box = {static_cast<float>(t.box.x0), static_cast<float>(t.box.y0), static_cast<float>(t.box.x1),
                     static_cast<float>(t.box.y1)};
    t.mesh = std::move(mesh);
    edit->mode = 0;
    t.m = t.raw_m = IDENTITY2;
    t.t = t.raw_t = {};
    edit->needs_render = true;
    redraw = true;
    return true;
}

std::vector<Vec2> Engine::transform_perspective_points() const {
    if (!transform_mode(edit) || !edit->transform.mesh) return {};
    return canvas_to_screen(std::span<const Vec2>(edit->transform.mesh->mesh.points));
}

void Engine::transform_drag_mesh_point(uint32_t index, float x, float y) {
    if (!transform_mode(edit) || !edit->transform.mesh || index > 15 || !finite({x, y})) return;
    edit->transform.mesh->mesh.points[index] = screen_to_canvas(Vec2{x, y});
    edit->transform.mesh->changed = true;
    edit->needs_render = true;
    redraw = true;
}

uint32_t Engine::set_transform_interpolation(uint32_t value) {
    const uint32_t v = std::min(value, 2u);
    interpolation = v;
    if (transform_mode(edit)) {
        edit->transform.interpolation = v;
        edit->needs_render = true;
        redraw = true;
    }
    return v;
}

void Engine::set_transform_snap(bool on) {
    if (!transform_mode(edit)) return;
    TransformEdit& t = edit->transform;
    t.snap = on;
    if (!on) {
        t.m = t.raw_m;
        t.t = t.raw_t;
        edit->needs_render = true;
        redraw = true;
    }
}

// Warp session

bool Engine::begin_warp() {
    auto base = begin_layer_edit();
    if (!base) return false;
    const uint32_t w = doc->meta.width, h = doc->meta.height;
    EditSession s = session_of(std::move(*base), 4);
    WarpEdit& wp = s.warp;
    wp.field = LiquifyField::new_(w, h, 1024);
    wp.texture = field_texture(gpu.device, "liquify_veld", wp.field.cols, wp.field.rows);
    wp.size = std::max(0.12f * static_cast<float>(std::max(w, h)), 16.0f);
    wp.strength = 0.7f;
    wp.mode = 0;
    edit = std::move(s);
    redraw = true;
    return true;
}

void Engine::set_warp_brush(uint32_t mode, float size, float strength) {
    if (!edit || edit->mode != 4 || !finite({size, strength})) return;
    WarpEdit& wp = edit->warp;
    wp.mode = mode < 8 ? static_cast<uint8_t>(mode) : 0;
    wp.size = std::max(size, 2.0f);
    wp.strength = std::clamp(strength, 0.0f, 1.0f);
}

void Engine::warp_dab(float x, float y, float pressure, float dt, bool start) {
    if (!edit || edit->mode != 4 || !finite({x, y, pressure, dt})) return;
    WarpEdit& wp = edit->warp;
    const Vec2 p = screen_to_canvas(Vec2{x, y});
    Vec2 q = p;
    if (start) {
        wp.history.push_back(wp.field.offsets);
        if (wp.history.size() > 12) wp.history.pop_front();
        wp.seed += 2654435769u;
    } else if (wp.last_point) {
        q = *wp.last_point;
    }
    pressure = std::clamp(pressure, 0.05f, 1.0f);
    wp.last_point = p;
    if (length(sub(p, q)) > 0.01f) wp.direction = sub(p, q);
    warp_segment(wp.field, wp.mode, q, p, wp.size * 0.5f, wp.strength, pressure, dt,
                 LiquifyStrokeState{wp.direction, 0.0f, wp.seed});
    edit->needs_render = true;
    redraw = true;
}

bool Engine::warp_undo() {
    if (!edit || edit->mode != 4) return false;
    WarpEdit& wp = edit->warp;
    if (wp.history.empty()) return false;
    wp.field.offsets = std::move(wp.history.back());
    wp.history.pop_back();
    wp.field.dirty = {0, 0, wp.field.cols, wp.field.rows};
    wp.last_point.reset();
    edit->needs_render = true;
    redraw = true;
    return true;
}

void Engine::warp_reset() {
    if (!edit || edit->mode != 4) return;
    edit->warp.field.reset();
    edit->needs_render = true;
    redraw = true;
}

// ---- Layer operations, exports and animation frames

namespace {

// Runs the step with the visible private layers hidden. Their visibility comes back
// afterwards, and so does the modified flag: hiding them for an export is no change to save.
template <class Step>
auto with_private_hidden(Engine& e, Step&& step) -> decltype(step()) {
    if (!e.doc) return step();
    std::vector<std::size_t> hidden;
    for (std::size_t i = 0; i < e.doc->meta.layers.size(); ++i)
        if (e.doc->meta.layers[i].private_ && e.doc->meta.layers[i].visible) hidden.push_back(i);
    if (hidden.empty()) return step();
    e.commit_layer_props();
    const bool modified = e.doc->modified;
    for (std::size_t i : hidden) e.doc->meta.layers[i].visible = false;
    e.doc->recomposite = true;
    auto result = step();
    if (e.doc) {
        for (std::size_t i : hidden)
            if (i < e.doc->meta.layers.size()) e.doc->meta.layers[i].visible = true;
        e.doc->recomposite = true;
        e.doc->modified = modified;
    }
    e.redraw = true;
    return result;
}

// Runs the step with the frame view showing all layers, then puts the view back exactly.
template <class Step>
auto with_all_layers(Engine& e, Step&& step) -> decltype(step()) {
    if (e.frame_view.mode == FRAME_VIEW_OFF) return step();
    const FrameView kept = e.frame_view;
    e.frame_view.mode = FRAME_VIEW_OFF;
    if (e.doc) e.doc->recomposite = true;
    auto result = step();
    e.frame_view = kept;
    if (e.doc) e.doc->recomposite = true;
    e.redraw = true;
    return result;
}

std::expected<std::vector<uint8_t>, std::string> read_straight(const Engine& e, const gpu::Texture& t) {
    auto px = io::read_back(e.gpu, t, whole(*e.doc));
    if (px) io::unpremultiply_rgba(*px);
    return px;
}

// Straight pixels put over white; the result is opaque.
void flatten_on_white(std::span<uint8_t> px) {
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        const uint32_t a = px[i + 3];
        for (std::size_t c = 0; c < 3; ++c) px[i + c] = static_cast<uint8_t>((px[i + c] * a + 255 * (255 - a)) / 255);
        px[i + 3] = 255;
    }
}

// The Unicode White_Space characters.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The first `limit` characters of the text; none when they are empty or all white space.
std::optional<std::string> group_name(std::optional<std::string> name, std::size_t limit) {
    if (!name) return std::nullopt;
    std::size_t at = 0, count = 0;
    bool blank = true;
    while (at < name->size() && count < limit) {
        const utf8::Decoded d = utf8::decode(*name, at);
        if (!is_white_space(d.cp)) blank = false;
        at += d.size;
        ++count;
    }
    name->resize(at);
    if (blank) return std::nullopt;
    return name;
}

constexpr std::size_t GROUP_NAME_LIMIT = 40;

// One picture of a walk over the animation frames, emitted `copies` times in a row.
using FrameSink = std::function<uint64_t(DownscaledImage&, uint64_t copies)>;

}  // namespace

std::optional<uint32_t> Engine::add_mask_layer(uint32_t layer_id) {
    end_stroke();
    commit_layer_props();
    restore_selection_before_transform();
    cancel_edit();
    if (!doc) return std::nullopt;
    const auto i = doc->meta.layer_index(layer_id);
    if (!i) return std::nullopt;
    const auto& layers = doc->meta.layers;
    if (layers[*i].mask || (*i + 1 < layers.size() && layers[*i + 1].mask) || at_layer_limit(*this)) return std::nullopt;
    GpuLayer l = GpuLayer::new_(gpu, doc->meta.width, doc->meta.height);
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    enc.begin_render_pass({"masker wit", {{l.texture.view, 0, 0, gpu::Color{1.0, 1.0, 1.0, 1.0}}}}).end();
    gpu.queue.submit(enc.finish());
    LayerMeta templ;
    templ.mask = true;
    std::string name = "Masker " + layers[*i].name;
    doc->meta.active_layer = layer_id;
    return push_layer(std::move(l), std::move(name), std::move(templ));
}

bool Engine::apply_mask_layer(uint32_t mask_id) {
    end_stroke();
    commit_layer_props();
    restore_selection_before_transform();
    cancel_edit();
    if (!doc) return false;
    const auto found = doc->meta.layer_index(mask_id);
    if (!found || *found == 0 || !doc->meta.layers[*found].mask) return false;
    const std::size_t mi = *found, bi = mi - 1;
    // The mask's pixels end up in the layer below and the mask layer goes: neither may be locked.
    if (doc->meta.layers[bi].locked || doc->meta.layers[mi].locked) return false;
    const IRect all = whole(*doc);
    const gpu::TextureRecord& below = doc->layers[bi].texture;
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    gpu::TextureRecord before = snapshot_region(enc, below.texture, all);
    run_filter(enc, gpu.pipelines.filter("fs_applymask"), 0, identity_fu(doc->meta.width, doc->meta.height, 0, {}),
               below.view, doc->layers[mi].texture.view, doc->scratch_a.view);
    engine::copy_texture_rect(enc, doc->scratch_a.texture, below.texture, all);
    gpu::TextureRecord after = snapshot_region(enc, below.texture, all);
    gpu.queue.submit(enc.finish());

    finish_merge(mi, std::move(before), std::move(after));
    return true;
}

uint32_t Engine::merge_layer_range(uint32_t a, uint32_t b) {
    if (!doc) return 0;
    const auto ia = doc->meta.layer_index(a), ib = doc->meta.layer_index(b);
    if (!ia || !ib) return 0;
    const std::size_t lo = std::min(*ia, *ib), hi = std::max(*ia, *ib);
    for (std::size_t k = lo; k <= hi; ++k)
        if (doc->meta.layers[k].locked || doc->meta.layers[k].mask) return 0;
    if (lo == hi) return 0;
    // Settled before the merges are gathered, so that an open stroke stays a step of its own.
    end_stroke();
    commit_layer_props();
    if (!doc) return 0;
    // The merges are collected in a group of their own (or the caller's open one), so one
    // undo takes back the whole range even when the history is full and trims as it grows.
    const bool own_group = !doc->undo.group;
    if (own_group) doc->undo.group.emplace();
    uint32_t merges = 0;
    for (std::size_t l = hi; l > lo; --l) {
        if (!merge_down(doc->meta.layers[l].id)) break;
        ++merges;
    }
    if (own_group && doc) doc->undo.end_group();
    return merges;
}

void Engine::set_layer_clip(uint32_t layer_id, bool clip) {
    end_stroke();
    commit_layer_props();
    if (!doc) return;
    const auto i = doc->meta.layer_index(layer_id);
    if (!i) return;
    LayerMeta& l = doc->meta.layers[*i];
    const LayerMeta before = l;
    l.clip = clip;
    doc->recomposite = true;
    if (before == l) return;
    push_undo(UndoEntry{UndoEntry::LayerProps{layer_id, before, l}});
}

void Engine::set_layer_group(uint32_t layer_id, std::optional<std::string> name) {
    end_stroke();
    commit_layer_props();
    if (!doc) return;
    const auto i = doc->meta.layer_index(layer_id);
    if (!i) return;
    std::optional<std::string> group = group_name(std::move(name), GROUP_NAME_LIMIT);
    LayerMeta& l = doc->meta.layers[*i];
    if (l.group == group) return;
    const LayerMeta before = l;
    l.group = std::move(group);
    push_undo(UndoEntry{UndoEntry::LayerProps{layer_id, before, l}});
}

void Engine::set_layer_locked(uint32_t layer_id, bool locked) {
    end_stroke();
    commit_layer_props();
    if (!doc) return;
    const auto i = doc->meta.layer_index(layer_id);
    if (!i || doc->meta.layers[*i].locked == locked) return;
    LayerMeta& l = doc->meta.layers[*i];
    const LayerMeta before = l;
    l.locked = locked;
    push_undo(UndoEntry{UndoEntry::LayerProps{layer_id, before, l}});
}

void Engine::set_reference_layer(uint32_t layer_id, bool on) {
    end_stroke();
    commit_layer_props();
    if (!doc || !doc->meta.layer_index(layer_id)) return;
    std::vector<UndoEntry> changes;
    for (LayerMeta& l : doc->meta.layers) {
        const bool want = on && l.id == layer_id;
        if (l.reference == want) continue;
        const LayerMeta before = l;
        l.reference = want;
        changes.push_back(UndoEntry{UndoEntry::LayerProps{l.id, before, l}});
    }
    if (!changes.empty()) push_undo(group_entry(std::move(changes)));
}

std::expected<std::vector<uint8_t>, std::string> Engine::export_png() {
    // Finishing the stroke is a change of its own that must stay marked for saving, so it
    // happens before the hiding remembers the modified flag.
    end_stroke();
    return with_private_hidden(*this, [&] { return flatten_png(); });
}

std::expected<std::vector<uint8_t>, std::string> Engine::export_psd() {
    end_stroke();
    restore_selection_before_transform();
    cancel_edit();
    commit_layer_props();
    return with_private_hidden(*this, [&] { return write_psd(); });
}

std::optional<DownscaledImage> Engine::thumbnail(uint32_t n) {
    return with_private_hidden(*this, [&]() -> std::optional<DownscaledImage> {
        if (!doc) return std::nullopt;
        // The frame keeps the composite current; it is rebuilt here only when it is not, or
        // when an open edit changed since the last frame.
        if (doc->recomposite || !doc->dirty.is_empty() || (edit && edit->needs_render)) ensure_composite();
        return downscale_rgba(doc->flat.view, doc->meta.width, doc->meta.height, n);
    });
}

std::expected<std::vector<uint8_t>, std::string> Engine::flatten_png() {
    end_stroke();
    ensure_composite();
    if (!doc) return std::unexpected("geen document");
    auto px = read_straight(*this, doc->flat.texture);
    if (!px) return std::unexpected(px.error());
    return io::encode_png(doc->meta.width, doc->meta.height, *px, true);
}

std::expected<std::vector<uint8_t>, std::string> Engine::write_psd() {
    end_stroke();
    restore_selection_before_transform();
    cancel_edit();
    commit_layer_props();
    ensure_composite();
    if (!doc) return std::unexpected("geen document");
    const DocMeta& m = doc->meta;
    const std::vector<LayerMeta>& layers = m.layers;
    const std::size_t n = std::min(layers.size(), doc->layers.size());
    auto flat = read_straight(*this, doc->flat.texture);
    if (!flat) return std::unexpected(flat.error());

    // Which layers go into the file; a clipped layer goes with its base.
    std::vector<bool> written(n, false);
    for (std::size_t j = 0; j < n; ++j) {
        const LayerMeta& l = layers[j];
        if (l.mask || l.private_) continue;
        if (l.clip && j > 0)
            if (const auto base = clip_base_below(layers, j); base && layers[*base].private_) continue;
        written[j] = true;
    }
    // A visible mask is baked into the layer below it; a mask on a mask is not applied.
    std::vector<bool> baked(n, false);
    for (std::size_t i = 1; i < n; ++i)
        baked[i] = layers[i].mask && layers[i].visible && !layers[i - 1].mask && written[i - 1];
    std::vector<std::vector<uint8_t>> pixels(n);
    for (std::size_t j = 0; j < n; ++j) {
        if (!written[j] && !baked[j]) continue;
        auto px = read_straight(*this, doc->layers[j].texture.texture);
        if (!px) return std::unexpected(px.error());
        pixels[j] = std::move(*px);
    }
    for (std::size_t i = 1; i < n; ++i)
        if (baked[i]) psd::apply_mask_layer(pixels[i - 1], pixels[i]);

    std::vector<uint8_t> background;
    std::vector<PsdLayer> list;
    if (m.background_visible) {
        std::array<uint8_t, 4> c{0, 0, 0, 255};
        for (std::size_t k = 0; k < 3; ++k) c[k] = geom::sat_cast<uint8_t>(std::round(m.background[k] * 255.0f));
        background.resize(size_t{m.width} * m.height * 4);
        for (std::size_t p = 0; p < background.size(); p += 4) std::copy(c.begin(), c.end(), background.begin() + p);
        list.push_back(PsdLayer{"Achtergrond", background, 1.0f, BlendMode::Normal, true, false});
    }
    for (std::size_t j = 0; j < n; ++j)
        if (written[j])
            list.push_back(PsdLayer{layers[j].name, pixels[j], layers[j].opacity, layers[j].blend, layers[j].visible,
                                    layers[j].clip});
    return psd::write_psd(m.width, m.height, list, *flat,
                          [&](std::size_t count, const std::function<void(std::size_t)>& body) {
                              workers->parallel_for(0, count, body);
                          });
}

std::expected<std::vector<uint8_t>, std::string> Engine::export_png_all_layers() {
    return with_all_layers(*this, [&] { return export_png(); });
}

std::expected<std::vector<uint8_t>, std::string> Engine::export_psd_all_layers() {
    return with_all_layers(*this, [&] { return export_psd(); });
}

namespace {

// Shows every frame layer alone through the frame view, takes its picture in straight alpha
// and hands it to the sink with the copies it stands for (the layer's hold plus one). The
// private layers are hidden for the whole walk, so they are no frames and take no frame's
// place. The view is put back afterwards; the result is what the sink produced.
uint64_t walk_frames(Engine& e, uint32_t n, bool skip_bottom, const FrameSink& sink) {
    e.end_stroke();
    const FrameView kept = e.frame_view;
    const uint64_t produced = with_private_hidden(e, [&]() -> uint64_t {
        uint64_t count = 0;
        const std::vector<uint32_t> ids = e.frame_layer_ids(skip_bottom);
        for (std::size_t j = 0; j < ids.size(); ++j) {
            FrameView alone;
            alone.current = j;
            alone.bottom_in_every_frame = skip_bottom;
            alone.follow_active = false;
            alone.mode = 0;
            e.set_frame_view(alone);
            std::optional<DownscaledImage> img = e.thumbnail(n);
            if (!img) continue;
            io::unpremultiply_rgba(img->pixels);
            count += sink(*img, uint64_t{e.layer_hold(ids[j])} + 1);
        }
        return count;
    });
    e.set_frame_view(kept);
    return produced;
}

}  // namespace

uint64_t Engine::anim_color_histogram(uint32_t n, bool skip_bottom, std::optional<std::pair<uint32_t, uint32_t>>& size,
                                      gif::Histogram histogram) {
    return walk_frames(*this, n, skip_bottom, [&](DownscaledImage& img, uint64_t copies) {
        flatten_on_white(img.pixels);
        if (!size) size = std::pair{img.width, img.height};
        for (uint64_t k = 0; k < copies; ++k) gif::count_colors(histogram, img.pixels);
        return copies;
    });
}

uint64_t Engine::anim_frames_gif(uint32_t n, bool skip_bottom, uint32_t width, uint32_t height, GifWriter& writer) {
    return walk_frames(*this, n, skip_bottom, [&](DownscaledImage& img, uint64_t copies) -> uint64_t {
        if (img.width != width || img.height != height) return 0;
        flatten_on_white(img.pixels);
        for (uint64_t k = 0; k < copies; ++k) writer.add_frame(img.pixels);
        return copies;
    });
}

uint64_t Engine::anim_frames_png(uint32_t n, bool skip_bottom, std::vector<std::vector<uint8_t>>& frames) {
    return walk_frames(*this, n, skip_bottom, [&](DownscaledImage& img, uint64_t copies) -> uint64_t {
        auto png = io::encode_png(img.width, img.height, img.pixels, false);
        if (!png) return 0;
        for (uint64_t k = 0; k + 1 < copies; ++k) frames.push_back(*png);
        frames.push_back(std::move(*png));
        return copies;
    });
}
