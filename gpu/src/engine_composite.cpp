// Compositing the layer stack with its blend modes, clipping, masks and the animation frame
// view into the flat picture, and drawing one frame of the display from it.
#include "engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine_internal.h"
#include "logging.h"
#include "pass_flags.h"

using namespace engine;
using namespace engine::detail;

namespace {

constexpr Vec4f WORKSPACE{0.165f, 0.157f, 0.149f, 1.0f};

struct PassItem {
    bool empty = false;
    std::size_t index = 0;
    bool live = false;
};

// The nearest layer at or below i that is neither clipped nor a mask; 0 when there is none.
std::size_t clip_base_at_or_below(const std::vector<LayerMeta>& layers, std::size_t i) {
    for (std::size_t k = i + 1; k-- > 0;)
        if (!layers[k].clip && !layers[k].mask) return k;
    return 0;
}

// The key of the pipeline that leaves a normal layer to the blender, past every layer variant.
constexpr uint32_t OVER_KEY = UINT32_MAX;

// The keys of the pipelines that lay 2 to 7 normal layers (as many as the layer pass has
// texture bindings beside its base) over a picture in one pass.
constexpr uint32_t STACK_KEY = UINT32_MAX - 8;
constexpr std::size_t STACK_MAX = 7;

// A layer's preview holds every 2^PREVIEW_SHIFT-th texel each way: a sixteenth of its memory.
constexpr uint32_t PREVIEW_SHIFT = 2;
constexpr int32_t PREVIEW_STEP = 1 << PREVIEW_SHIFT;

// The layer pass's record for a preview: the layer alone over nothing, its texel 2^shift * q.
const LU& preview_lu() {
    static const LU u = [] {
        LU r{};
        r.opacity = 1.0f;
        r.flags = F_BASE_IS_BG;
        r.view = {0, 0, PREVIEW_STEP, 0};
        return r;
    }();
    return u;
}

uint32_t preview_side(uint32_t canvas_side) {
    return static_cast<uint32_t>((uint64_t{canvas_side} + PREVIEW_STEP - 1) >> PREVIEW_SHIFT);
}

// The preview texels that hold a canvas texel of r (within the canvas).
IRect preview_texels(IRect r) {
    if (r.is_empty()) return IRect::EMPTY;
    const auto up = [](int32_t v) { return static_cast<int32_t>((int64_t{v} + PREVIEW_STEP - 1) >> PREVIEW_SHIFT); };
    const IRect t{up(r.x0), up(r.y0), up(r.x1), up(r.y1)};
    return t.is_empty() ? IRect::EMPTY : t;
}

IRect canvas_of(const CanvasDoc& d) {
    return {0, 0, static_cast<int32_t>(d.meta.width), static_cast<int32_t>(d.meta.height)};
}

// How many texels of the layer's preview are not up to date.
uint64_t stale_preview_texels(const CanvasDoc& d, const GpuLayer& l) {
    if (!l.preview) return uint64_t{preview_side(d.meta.width)} * preview_side(d.meta.height);
    const IRect r = preview_texels(IRect::intersect(l.preview_stale, canvas_of(d)));
    return r.is_empty() ? 0 : static_cast<uint64_t>(r.width() * r.height());
}

// The part of a view drawn with `before` that must be drawn again with `now`, which differs from
// it at most in where the cursor ring is or how big, when the composite changed within `stale`: the pixels
// that sample a changed texel, and the ring's old and new place. None when the view must be
// drawn whole. A pixel's canvas point lies within a texel and a quarter of the texels it reads
// (a half for the bilinear sample, a quarter screen pixel further for the four samples of a
// zoomed-out view); the margins beyond that take up rounding.
std::optional<IRect> changed_view_rect(const DU& before, const DU& now, IRect stale, uint32_t width,
                                       uint32_t height) {
    // A ring that appears or goes takes another pipeline: that frame is drawn whole.
    DU a = before, b = now;
    a.hover = b.hover = {};
    if (std::memcmp(&a, &b, sizeof a) != 0 || before.hover[3] != now.hover[3]) return std::nullopt;
    const IRect view{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    IRect r = IRect::EMPTY;
    const auto add = [&](double x0, double y0, double x1, double y1) {
        if (!(x0 <= x1 && y0 <= y1)) return false;
        constexpr double LIMIT = 1e9;
        const IRect one{static_cast<int32_t>(std::clamp(std::floor(x0) - 2.0, -LIMIT, LIMIT)),
                        static_cast<int32_t>(std::clamp(std::floor(y0) - 2.0, -LIMIT, LIMIT)),
                        static_cast<int32_t>(std::clamp(std::ceil(x1) + 2.0, -LIMIT, LIMIT)),
                        static_cast<int32_t>(std::clamp(std::ceil(y1) + 2.0, -LIMIT, LIMIT))};
        r = IRect::union_(r, IRect::intersect(one, view));
        return true;
    };
    if (std::memcmp(&before.hover, &now.hover, sizeof now.hover) != 0)
        for (const Vec4f& h : {before.hover, now.hover})
            if (h[3] > 0.0f &&
                !add(h[0] - h[2] - 2.0, h[1] - h[2] - 2.0, h[0] + h[2] + 2.0, h[1] + h[2] + 2.0))
                return std::nullopt;
    if (!stale.is_empty()) {
        // The shader's canvas point is inv · (p - t); its inverse takes canvas points to the view.
        const double ia = now.inv[0], ib = now.inv[1], ic = now.inv[2], id = now.inv[3];
        const double det = ia * id - ib * ic;
        if (!std::isfinite(det) || std::fabs(det) < 1e-12 || !(now.scale > 0.0f)) return std::nullopt;
        const double m = 1.5 + 0.25 / now.scale;
        const double cx[2] = {stale.x0 - m, stale.x1 + m}, cy[2] = {stale.y0 - m, stale.y1 + m};
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (double x : cx)
            for (double y : cy) {
                const double sx = now.t[0] + (id * x - ib * y) / det,
                             sy = now.t[1] + (-ic * x + ia * y) / det;
                x0 = std::min(x0, sx), y0 = std::min(y0, sy), x1 = std::max(x1, sx), y1 = std::max(y1, sy);
            }
        if (!add(x0, y0, x1, y1)) return std::nullopt;
    }
    return r;
}

} // namespace

namespace engine {

float paper_strength(PaperKind p) {
    switch (p) {
    case PaperKind::Glad:
        return 0.0f;
    case PaperKind::Washi:
        return 0.07f;
    case PaperKind::Aquarel:
        return 0.06f;
    case PaperKind::Linnen:
        return 0.11f;
    case PaperKind::Kraft:
        return 0.08f;
    }
    return 0.0f;
}

} // namespace engine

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
    const int64_t by_frame =
        static_cast<int64_t>(std::min<uint64_t>(static_cast<uint64_t>(last), fv.current));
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

bool detail::layer_drawn(const FrameView& fv, bool top_fixed, const std::vector<LayerMeta>& layers,
                         std::size_t i, std::size_t active) {
    if (layers[i].mask) return false;
    if (!frame_view_on(fv)) return layers[i].visible;
    return Engine::frame_view_factor(fv, top_fixed, layers, i, active).has_value();
}

const gpu::RenderPipeline& detail::layer_pipeline(Engine& e, const LU& u) {
    if (u.blend >= BLEND_MODE_COUNT || u.paper >= PAPER_KIND_COUNT) return e.gpu.pipelines.layer;
    const bool plain = (u.flags & ~uint32_t{F_BASE_IS_BG | F_HIDDEN | F_NO_LAYER | F_BASE_AT_ORIGIN}) == 0;
    const uint32_t key = (u.blend * PAPER_KIND_COUNT + u.paper) * 2 + (plain ? 1 : 0);
    auto it = e.res.layer_variants.find(key);
    if (it == e.res.layer_variants.end()) {
        std::string text = "#define BLEND_MODE " + std::to_string(u.blend) + "u\n#define PAPER_KIND " +
                           std::to_string(u.paper) + "u\n";
        if (plain) text += "#define PLAIN 1\n";
        text += gpu::shader_program("layer");
        gpu::RenderPipelineDescriptor d;
        d.label = "layer";
        d.layout = {e.gpu.pipelines.layer_layout};
        d.module = e.gpu.device.create_shader_module("layer", std::move(text));
        d.vertex_entry = "vs";
        d.fragment_entry = "fs";
        d.targets = {{gpu::TextureFormat::Rgba8Unorm, std::nullopt}};
        it = e.res.layer_variants.emplace(key, e.gpu.device.create_render_pipeline(d)).first;
    }
    // A variant the GPU layer could not build falls back to the general pipeline.
    return it->second.usable() ? it->second : e.gpu.pipelines.layer;
}

// A normal layer with nothing on it but its own opacity: the blender lays it over the
// accumulated picture in place (premultiplied source over), so the pass reads the layer once
// and the target once instead of reading a base and writing a second texture.
static const gpu::RenderPipeline* over_pipeline(Engine& e) {
    auto it = e.res.layer_variants.find(OVER_KEY);
    if (it == e.res.layer_variants.end()) {
        gpu::RenderPipelineDescriptor d;
        d.label = "layer over";
        d.layout = {e.gpu.pipelines.layer_layout};
        d.module = e.gpu.device.create_shader_module(
            "layer over", "#define OVER 1\n" + std::string(gpu::shader_program("layer")));
        d.vertex_entry = "vs";
        d.fragment_entry = "fs";
        const gpu::BlendComponent over{gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha};
        d.targets = {{gpu::TextureFormat::Rgba8Unorm, gpu::BlendState{over, over}}};
        it = e.res.layer_variants.emplace(OVER_KEY, e.gpu.device.create_render_pipeline(d)).first;
    }
    return it->second.usable() ? &it->second : nullptr;
}

// Two to seven normal layers laid over a picture in one pass, rounded to bytes after each as the
// blender rounds: the picture comes out as laying them one by one with the blender gives it.
static const gpu::RenderPipeline* stack_pipeline(Engine& e, std::size_t layers) {
    const uint32_t key = STACK_KEY + static_cast<uint32_t>(layers);
    auto it = e.res.layer_variants.find(key);
    if (it == e.res.layer_variants.end()) {
        gpu::RenderPipelineDescriptor d;
        d.label = "layer stack";
        d.layout = {e.gpu.pipelines.layer_layout};
        d.module = e.gpu.device.create_shader_module("layer stack",
                                                     "#define STACK " + std::to_string(layers) + "\n" +
                                                         std::string(gpu::shader_program("layer")));
        d.vertex_entry = "vs";
        d.fragment_entry = "fs";
        d.targets = {{gpu::TextureFormat::Rgba8Unorm, std::nullopt}};
        it = e.res.layer_variants.emplace(key, e.gpu.device.create_render_pipeline(d)).first;
    }
    return it->second.usable() ? &it->second : nullptr;
}

std::span<const uint8_t> detail::preview_record() {
    return {reinterpret_cast<const uint8_t*>(&preview_lu()), sizeof(LU)};
}

namespace {

// Brings the layers' previews up to date, each one's stale rows from the top, until about
// `budget` texels are drawn; true when all of them are up to date.
bool refresh_previews(Engine& e, gpu::CommandEncoder& enc, uint64_t budget) {
    CanvasDoc& d = *e.drawing.doc;
    const IRect canvas = canvas_of(d);
    bool all = true;
    for (GpuLayer& l : d.layers) {
        if (!l.preview) {
            l.preview = canvas_texture(e.gpu.device, "preview", preview_side(d.meta.width),
                                       preview_side(d.meta.height), gpu::TextureFormat::Rgba8Unorm,
                                       gpu::TextureUsage::TEXTURE_BINDING | gpu::TextureUsage::RENDER_ATTACHMENT);
            l.preview_stale = canvas;
        }
        const IRect r = preview_texels(IRect::intersect(l.preview_stale, canvas));
        if (r.is_empty()) {
            l.preview_stale = IRect::EMPTY;
            continue;
        }
        if (budget == 0) {
            all = false;
            continue;
        }
        const int64_t rows = std::clamp<int64_t>(static_cast<int64_t>(budget / static_cast<uint64_t>(r.width())), 1,
                                                 r.height());
        budget -= std::min<uint64_t>(budget, static_cast<uint64_t>(rows * r.width()));
        const gpu::TextureView& none = e.res.dummy_rgba.view;
        const gpu::BindGroup group = e.gpu.device.create_bind_group(
            "preview", e.gpu.pipelines.layer_layout,
            {{0, gpu::BufferBinding{e.res.preview_uniforms, 0, sizeof(LU)}},
             {1, none},
             {2, l.texture.view},
             {3, e.res.dummy_mask.view},
             {4, e.res.dummy_mask.view},
             {5, e.res.dummy_sel.view},
             {6, none},
             {7, none},
             {8, none}});
        gpu::RenderPass pass = enc.begin_render_pass({"preview", {{l.preview->view, 0, 0, std::nullopt}}});
        pass.set_scissor_rect(static_cast<uint32_t>(r.x0), static_cast<uint32_t>(r.y0),
                              static_cast<uint32_t>(r.width()), static_cast<uint32_t>(rows));
        pass.set_pipeline(layer_pipeline(e, preview_lu()));
        const uint32_t offset = 0;
        pass.set_bind_group(0, group, {&offset, 1});
        pass.draw(3);
        if (rows >= r.height()) {
            l.preview_stale = IRect::EMPTY;
        } else {
            // Preview row j holds canvas row j * step: the rows above the band are done.
            l.preview_stale.y0 = static_cast<int32_t>((int64_t{r.y0} + rows) << PREVIEW_SHIFT);
            all = false;
        }
    }
    return all;
}

// Whatever changed in r (which the composite is drawn anew for) may be in any layer.
void previews_stale_within(CanvasDoc& d, IRect r) {
    if (r.is_empty()) return;
    for (GpuLayer& l : d.layers)
        if (l.preview) l.preview_stale = IRect::union_(l.preview_stale, r);
}

// The passes of `Engine::composite` for the frame view `fv`. With `into` the whole stack goes
// there in one run within `rect`, and "below" and "flat" are left as they are: the layer of the
// stroke still starts a picture of its own, so the result is the one the two groups give. With
// `view` as well, `into` is the interim picture of that part of the canvas, made by the same
// passes reading the layers at its texels' canvas points. With `below_only`, "flat" is left as
// it is.
void composite_stack(Engine& e, gpu::CommandEncoder& enc, const FrameView& fv, bool rebuild_below, IRect rect,
                     const gpu::TextureRecord* into, const CanvasDoc::Interim* view = nullptr,
                     bool below_only = false) {
    auto& drawing = e.drawing;
    auto& display = e.display;
    auto& res = e.res;
    auto& gpu = e.gpu;
    if (into) rebuild_below = true;
    if (!drawing.doc) logging::panic("composite zonder tekening");
    CanvasDoc& d = *drawing.doc;
    const std::vector<LayerMeta>& layers = d.meta.layers;
    const std::size_t n = layers.size();
    const bool fv_on = frame_view_on(fv);

    std::size_t v = d.meta.layer_index(d.meta.active_layer).value_or(0);
    const bool active_is_mask = v < n && layers[v].mask;
    const std::size_t K = active_is_mask && v > 0 ? v - 1 : v;
    const Vec4f bg = d.meta.background_visible
                         ? Vec4f{d.meta.background[0], d.meta.background[1], d.meta.background[2], 1.0f}
                         : Vec4f{0.0f, 0.0f, 0.0f, 0.0f};
    // The live stroke shows on K while it paints the active layer through the stroke mask;
    // smudge-type strokes paint straight into the layer and need nothing here.
    const bool live =
        drawing.stroke && v < n && drawing.stroke->layer_id == layers[v].id && !drawing.stroke->smudge;

    std::vector<PassItem> below_group, top_group;
    if (rebuild_below) {
        for (std::size_t i = 0; i < K && i < n; ++i)
            if (layer_drawn(fv, display.top_layer_fixed, layers, i, v))
                below_group.push_back({false, i, false});
        if (below_group.empty()) below_group.push_back({true, 0, false});
    }
    if (n > 0) top_group.push_back({false, K, live});
    for (std::size_t i = K + 1; i < n; ++i)
        if (layer_drawn(fv, display.top_layer_fixed, layers, i, v)) top_group.push_back({false, i, false});

    const bool has_sel = d.selection_bytes.has_value();
    const gpu::TextureView& sel_view = has_sel ? d.selection.view : res.dummy_sel.view;
    // An open edit session shows its result in place of its layer.
    const auto layer_view = [&](std::size_t i) -> const gpu::TextureView& {
        if (drawing.edit && drawing.edit->layer_id == layers[i].id) return drawing.edit->edit_out.view;
        if (view && view->shift > 0) return d.layers[i].preview->view;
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
                of = Engine::frame_view_factor(fv, display.top_layer_fixed, layers, i, v);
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
            if (fv.mode == FrameViewMode::ColouredOnion && of && of->offset != 0 && !it.live) {
                flags |= F_TINT;
                p.u.color =
                    of->offset < 0 ? Vec4f{0.86f, 0.22f, 0.18f, 1.0f} : Vec4f{0.18f, 0.45f, 0.9f, 1.0f};
            }
            // A stroke on a mask layer that masks nothing here (hidden) changes nothing visible,
            // so it is not shown as paint on the layer below either.
            const bool live_shown = it.live && (!active_is_mask || v == 0 || (flags & F_MASK));
            if (live_shown) {
                const ActiveStroke& st = *drawing.stroke;
                p.live = true;
                flags |= F_STROKE;
                if (st.erase) flags |= F_ERASE;
                if (st.dye) flags |= F_DYE;
                if (st.per_dab_colour && res.stroke_color_texture) {
                    flags |= F_SCOLOR;
                    p.scolor = true;
                }
                if (!st.end_dabs.empty() || !drawing.stroke_dirty.is_empty()) flags |= F_PRED;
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
    for (std::size_t k = 0; k < below_group.size(); ++k)
        prepared.push_back(prepare(below_group[k], k == 0));
    // Nothing drawn below the active layer and no paper grain: "below" is the background's one
    // colour. The run into `into` keeps its own pictures and is left as it is.
    if (rebuild_below && !into)
        d.below_is_one = below_group.size() == 1 && below_group[0].empty &&
                         (d.meta.paper == PaperKind::Glad || !d.meta.background_visible);
    const bool below_is_one = !into && d.below_is_one;
    for (const PassItem& it : top_group) {
        prepared.push_back(prepare(it, false));
        if (below_is_one && prepared.size() == below_group.size() + 1)
            prepared.back().u.flags |= F_BASE_AT_ORIGIN;
    }
    if (view)
        for (Prepared& p : prepared)
            p.u.view = {view->region.x0 + static_cast<int32_t>(view->step / 2),
                        view->region.y0 + static_cast<int32_t>(view->step / 2), static_cast<int32_t>(view->step),
                        static_cast<int32_t>(view->shift)};
    if (prepared.size() > res.layer_uniforms.size() / gpu::UNIFORM_OFFSET_ALIGNMENT)
        logging::panic("composite: meer passen dan uniformvakken");
    for (std::size_t k = 0; k < prepared.size(); ++k)
        gpu.queue.write_buffer(res.layer_uniforms, k * gpu::UNIFORM_OFFSET_ALIGNMENT,
                               {reinterpret_cast<const uint8_t*>(&prepared[k].u), sizeof(LU)});

    const uint32_t cw = d.meta.width, ch = d.meta.height;
    rect = IRect::intersect(rect, {0, 0, static_cast<int32_t>(cw), static_cast<int32_t>(ch)});
    const gpu::RenderPipeline* over = over_pipeline(e);
    std::size_t slot = 0;
    // Pass `fresh` starts a picture of its own whatever its layer, as the first pass does.
    const auto run_group = [&](std::size_t count, const gpu::TextureRecord* base, bool base_is_bg,
                               const gpu::TextureRecord& out, bool whole, std::size_t fresh) {
        // Each pass is drawn by the layer shader, by the blender into the picture so far, or not
        // at all (a hidden layer leaves its base as it is). Every shader pass but the first
        // reads the picture so far from the group's output and writes its result over it: each
        // fragment reads only the texel it writes, so that is well defined after a texture
        // barrier, which the GPU layer puts between such passes. A group thus needs no canvas
        // of its own besides its output.
        // A run of such normal layers goes in passes of up to STACK_MAX layers each, which read
        // the picture so far and write the next one (the first of the run is drawn as a stack
        // and the rest with it); a layer alone in its run stays with the blender.
        enum class Way { Shader, Over, Skip, Stack, InStack };
        std::vector<Way> way(count, Way::Shader);
        for (std::size_t k = 0; k < count; ++k) {
            const LU& u = prepared[slot + k].u;
            const bool first = k == 0 || k == fresh;
            if (!first && (u.flags & F_HIDDEN))
                way[k] = Way::Skip;
            else if (!first && over && u.blend == static_cast<uint32_t>(BlendMode::Normal) &&
                     (u.flags & ~uint32_t{F_ALPHA_LOCK}) == 0 && prepared[slot + k].layer)
                way[k] = Way::Over;
        }
        std::vector<std::vector<std::size_t>> stacks(count);
        for (std::size_t k = 0; k < count;) {
            if (way[k] != Way::Over) {
                ++k;
                continue;
            }
            std::vector<std::size_t> run;
            std::size_t j = k;
            for (; j < count && run.size() < STACK_MAX && (way[j] == Way::Over || way[j] == Way::Skip); ++j)
                if (way[j] == Way::Over) run.push_back(j);
            if (run.size() >= 2 && stack_pipeline(e, run.size())) {
                way[run[0]] = Way::Stack;
                for (std::size_t m = 1; m < run.size(); ++m)
                    way[run[m]] = Way::InStack;
                stacks[run[0]] = std::move(run);
            }
            k = j;
        }
        bool started = false; // whether the output holds the picture so far
        const std::size_t group_slot = slot;
        for (std::size_t k = 0; k < count; ++k, ++slot) {
            if (way[k] == Way::Skip || way[k] == Way::InStack) continue;
            const Prepared& p = prepared[slot];
            const bool shader = way[k] == Way::Shader || way[k] == Way::Stack;
            const gpu::TextureView& base_view = !shader ? res.dummy_rgba.view
                                                : !started ? (base_is_bg ? res.dummy_rgba.view : base->view)
                                                           : out.view;
            if (shader) started = true;
            const gpu::TextureView& target = out.view;
            gpu::BindGroup group;
            if (way[k] == Way::Stack) {
                // The layers in bindings 2 on and their opacities in the record's opacity,
                // colour and spare fields, which this slot holds for the first of them alone.
                const std::vector<std::size_t>& run = stacks[k];
                std::array<const gpu::TextureView*, STACK_MAX> views{};
                std::array<float, STACK_MAX> opacity{};
                for (std::size_t m = 0; m < run.size(); ++m) {
                    views[m] = prepared[group_slot + run[m]].layer;
                    opacity[m] = prepared[group_slot + run[m]].u.opacity;
                }
                LU su = p.u;
                su.opacity = opacity[0];
                su.color = {opacity[1], opacity[2], opacity[3], opacity[4]};
                su._q0 = opacity[5];
                su._q1 = opacity[6];
                gpu.queue.write_buffer(res.layer_uniforms, slot * gpu::UNIFORM_OFFSET_ALIGNMENT,
                                       {reinterpret_cast<const uint8_t*>(&su), sizeof(LU)});
                const auto at = [&](std::size_t m) -> const gpu::TextureView& {
                    return views[m] ? *views[m] : res.dummy_rgba.view;
                };
                group =
                    gpu.device.create_bind_group("layer", gpu.pipelines.layer_layout,
                                                 {{0, gpu::BufferBinding{res.layer_uniforms, 0, sizeof(LU)}},
                                                  {1, base_view},
                                                  {2, at(0)},
                                                  {3, at(1)},
                                                  {4, at(2)},
                                                  {5, at(3)},
                                                  {6, at(4)},
                                                  {7, at(5)},
                                                  {8, at(6)}});
            } else {
                group = gpu.device.create_bind_group(
                    "layer", gpu.pipelines.layer_layout,
                    {{0, gpu::BufferBinding{res.layer_uniforms, 0, sizeof(LU)}},
                     {1, base_view},
                     {2, p.layer ? *p.layer : res.dummy_rgba.view},
                     {3, p.live ? d.mask.view : res.dummy_mask.view},
                     {4, p.live ? d.pred.view : res.dummy_mask.view},
                     {5, sel_view},
                     {6, p.clip ? *p.clip : res.dummy_rgba.view},
                     {7, p.lmask ? *p.lmask : res.dummy_rgba.view},
                     {8, p.scolor ? res.stroke_color_texture->view : res.dummy_rgba.view}});
            }
            gpu::RenderPass pass = enc.begin_render_pass({"layer", {{target, 0, 0, std::nullopt}}, true});
            if (whole) {
                // Within the group's output, which for "below" may be its one texel: a group
                // drawn into it is that one pass, and every other picture has the canvas's size.
                pass.set_scissor_rect(0, 0, std::min(cw, out.width()), std::min(ch, out.height()));
            } else if (rect.is_empty()) {
                pass.set_scissor_rect(0, 0, 0, 0);
            } else {
                pass.set_scissor_rect(
                    static_cast<uint32_t>(std::max(rect.x0, 0)), static_cast<uint32_t>(std::max(rect.y0, 0)),
                    static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height()));
            }
            pass.set_pipeline(way[k] == Way::Stack ? *stack_pipeline(e, stacks[k].size())
                              : shader             ? layer_pipeline(e, p.u)
                                                   : *over);
            const uint32_t offset = static_cast<uint32_t>(slot * gpu::UNIFORM_OFFSET_ALIGNMENT);
            pass.set_bind_group(0, group, {&offset, 1});
            pass.draw(3);
        }
    };
    if (into) {
        run_group(below_group.size() + top_group.size(), nullptr, true, *into, false, below_group.size());
        return;
    }
    // "below" is built within the rectangle too, so that it can be built a band at a time; its
    // one texel is built whole.
    const gpu::TextureRecord& below = below_is_one ? d.below_one : d.below;
    run_group(below_group.size(), nullptr, true, below, below_is_one, SIZE_MAX);
    if (below_only) return;
    run_group(top_group.size(), &below, false, d.flat, false, SIZE_MAX);
    ++d.flat_rev;
    display.shown.stale = IRect::union_(display.shown.stale, rect);
}

// The size of the interim picture: one texel for each canvas texel in `step` each way that it
// reads, the middle one of its block of step x step, all of them within the region.
std::pair<uint32_t, uint32_t> interim_size(const CanvasDoc::Interim& iv) {
    const auto count = [&](int64_t extent) {
        const int64_t s = iv.step;
        return static_cast<uint32_t>(std::max<int64_t>(1, (extent - s / 2 - 1) / s + 1));
    };
    if (iv.region.is_empty()) return {1, 1};
    return {count(iv.region.width()), count(iv.region.height())};
}

// The interim picture the view needs now: the canvas the view shows with a margin, one texel
// for `step` canvas texels each way, the step the whole number that puts the nearest to one
// texel on a view pixel, or `min_step` when that is larger. None when the canvas is too small
// for it to pay, or the picture would be more than a quarter of the canvas.
std::optional<CanvasDoc::Interim> interim_for_view(const Engine& e, uint32_t min_step = 1) {
    const CanvasDoc& d = *e.drawing.doc;
    const uint64_t canvas_pixels = uint64_t{d.meta.width} * d.meta.height;
    const float z = e.display.zoom;
    if (canvas_pixels < e.display.interim_from_pixels || !(z > 0.0f) || !std::isfinite(z)) return std::nullopt;
    CanvasDoc::Interim iv;
    iv.step = std::max(min_step,
                       static_cast<uint32_t>(std::lround(std::clamp(1.0 / static_cast<double>(z), 1.0, 64.0))));
    const float vw = static_cast<float>(e.display.viewport.width),
                vh = static_cast<float>(e.display.viewport.height);
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Vec2 corner : {Vec2{0.0f, 0.0f}, Vec2{vw, 0.0f}, Vec2{0.0f, vh}, Vec2{vw, vh}}) {
        const Vec2 c = e.screen_to_canvas(corner);
        x0 = std::min<double>(x0, c.x), y0 = std::min<double>(y0, c.y);
        x1 = std::max<double>(x1, c.x), y1 = std::max<double>(y1, c.y);
    }
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return std::nullopt;
    // Two texels of margin for the view's filtering, and a start on the step's grid, so that a
    // view moved a little reads the same canvas texels.
    const double s = iv.step, m = 2.0 * s + 2.0;
    const auto lo = [&](double v, uint32_t side) {
        return static_cast<int32_t>(std::clamp(std::floor((v - m) / s) * s, 0.0, static_cast<double>(side)));
    };
    const auto hi = [&](double v, uint32_t side) {
        return static_cast<int32_t>(std::clamp(std::ceil(v + m), 0.0, static_cast<double>(side)));
    };
    iv.region = {lo(x0, d.meta.width), lo(y0, d.meta.height), hi(x1, d.meta.width), hi(y1, d.meta.height)};
    // A view that shows none of the canvas reads nothing.
    if (iv.region.is_empty()) iv.region = IRect{0, 0, 0, 0};
    const auto [pw, ph] = interim_size(iv);
    if (uint64_t{pw} * ph * 4 > canvas_pixels) return std::nullopt;
    return iv;
}

// Whether the interim picture for `iv` can read the layers' previews, whose out-of-date parts
// are then drawn first into enc: only when its step is at least theirs, when nothing is being
// painted or edited (that shows through textures of the canvas's size), and when those parts
// take fewer texels than the picture itself.
bool previews_for(Engine& e, gpu::CommandEncoder& enc, const CanvasDoc::Interim& iv) {
    if (iv.step < static_cast<uint32_t>(PREVIEW_STEP) || e.drawing.stroke || e.drawing.edit) return false;
    const CanvasDoc& d = *e.drawing.doc;
    uint64_t stale = 0;
    for (const GpuLayer& l : d.layers)
        stale += stale_preview_texels(d, l);
    const auto [pw, ph] = interim_size(iv);
    if (stale > uint64_t{pw} * ph) return false;
    refresh_previews(e, enc, UINT64_MAX);
    return true;
}

// The previews are kept for the interim picture, on a canvas big enough for one, and brought up
// to date in frames without painting or editing.
bool previews_kept(const Engine& e) {
    const CanvasDoc& d = *e.drawing.doc;
    return uint64_t{d.meta.width} * d.meta.height >= e.display.interim_from_pixels && !e.drawing.stroke &&
           !e.drawing.edit;
}

bool previews_stale(const CanvasDoc& d) {
    return std::ranges::any_of(d.layers, [&](const GpuLayer& l) { return stale_preview_texels(d, l) > 0; });
}

// A view zoomed out to between about a half and a third takes the previews' coarser picture
// for the frames of the catch-up: read at its own finer step, the layers themselves would cost
// two to four times the texels, and the first frame after a change would come that much later.
// Closer in, a texel of the previews would spread over too many view pixels.
constexpr uint32_t COARSER_FROM_STEP = 2;

bool takes_coarser_picture(const CanvasDoc::Interim& iv) {
    return iv.step >= COARSER_FROM_STEP && iv.step < static_cast<uint32_t>(PREVIEW_STEP);
}

// The interim picture for `iv` (or the previews' coarser one) drawn by the passes of the
// composite; the view shows it whole.
void compose_interim(Engine& e, gpu::CommandEncoder& enc, CanvasDoc::Interim iv) {
    CanvasDoc& d = *e.drawing.doc;
    const auto coarser = takes_coarser_picture(iv) ? interim_for_view(e, PREVIEW_STEP) : std::nullopt;
    if (coarser && previews_for(e, enc, *coarser)) {
        iv = *coarser;
        iv.shift = PREVIEW_SHIFT;
    } else {
        iv.shift = previews_for(e, enc, iv) ? PREVIEW_SHIFT : 0;
    }
    const auto [pw, ph] = interim_size(iv);
    if (!d.interim_picture.texture.valid() || d.interim_picture.width() != pw || d.interim_picture.height() != ph)
        d.interim_picture = canvas_texture(e.gpu.device, "interim", pw, ph, gpu::TextureFormat::Rgba8Unorm,
                                           CANVAS_USAGE);
    composite_stack(e, enc, e.display.frame_view, true,
                    {0, 0, static_cast<int32_t>(pw), static_cast<int32_t>(ph)}, &d.interim_picture, &iv);
    d.interim = iv;
    e.display.shown.valid = false;
}

// The rows of "flat" from `done` on composited again (`rows` of them at most), below what the
// view shows; the interim picture goes once they reach the bottom.
void compose_rows(Engine& e, gpu::CommandEncoder& enc, int64_t rows) {
    CanvasDoc& d = *e.drawing.doc;
    CanvasDoc::Interim& iv = *d.interim;
    const int32_t h = static_cast<int32_t>(d.meta.height);
    const IRect band{0, iv.done, static_cast<int32_t>(d.meta.width),
                     static_cast<int32_t>(std::min<int64_t>(h, iv.done + rows))};
    const IRect stale = e.display.shown.stale;
    e.composite(enc, true, band);
    e.display.shown.stale = stale;
    iv.done = band.y1;
    // The view shows "flat" again, in full: the interim picture may cover the same rectangle
    // of the canvas, which would leave the rest of the view showing it.
    if (iv.done >= h) {
        d.interim.reset();
        e.display.shown.valid = false;
    }
}

// How many rows a frame composites while the view shows the interim picture: about a quarter
// of the pixels the picture has, so that a click in those frames waits for about a quarter of
// what the first one took, and not so few that the passes' own cost would count.
int64_t band_rows(const CanvasDoc& d) {
    const auto [pw, ph] = interim_size(*d.interim);
    const uint64_t pixels = std::max<uint64_t>(uint64_t{pw} * ph / 4, uint64_t{1} << 16);
    return std::max<int64_t>(16, static_cast<int64_t>(pixels / std::max<uint32_t>(d.meta.width, 1)));
}

// The rows of "below" from `below_done` on made again (`rows` of them at most).
void compose_below_rows(Engine& e, gpu::CommandEncoder& enc, int64_t rows) {
    CanvasDoc& d = *e.drawing.doc;
    const int32_t h = static_cast<int32_t>(d.meta.height);
    const int32_t from = d.below_done.value_or(0);
    const IRect band{0, from, static_cast<int32_t>(d.meta.width),
                     static_cast<int32_t>(std::min<int64_t>(h, from + rows))};
    composite_stack(e, enc, e.display.frame_view, true, band, nullptr, nullptr, true);
    d.below_done = band.y1;
    if (band.y1 >= h) d.below_done.reset();
}

// The texels of "below" a frame makes again: few enough that a click waits for no more than a
// small part of a frame.
constexpr uint64_t BELOW_BAND_TEXELS = uint64_t{1} << 17;

int64_t below_band_rows(const CanvasDoc& d) {
    return std::max<int64_t>(16,
                             static_cast<int64_t>(BELOW_BAND_TEXELS / std::max<uint32_t>(d.meta.width, 1)));
}

bool covers(const IRect& outer, const IRect& inner) {
    return inner.is_empty() ||
           (inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1);
}

} // namespace

void Engine::composite(gpu::CommandEncoder& enc, bool rebuild_below, IRect rect) {
    // What goes over "below" reads it only where it writes. Where that is not yet made again, a
    // small rectangle (a stroke's frame) makes its own part of it, and a large one waits for all
    // of it. The passes take their records from the uniform slots when the encoder runs, and
    // the composite after it writes the same slots.
    if (!rebuild_below && drawing.doc && drawing.doc->below_done && rect.y1 > *drawing.doc->below_done) {
        const IRect part = IRect::intersect(rect, canvas_of(*drawing.doc));
        if (part.is_empty() || static_cast<uint64_t>(part.width()) * static_cast<uint64_t>(part.height()) <=
                                   4 * BELOW_BAND_TEXELS) {
            rebuild_below = true;
        } else {
            compose_below_rows(*this, enc, drawing.doc->meta.height);
            gpu.queue.submit(enc.finish());
            enc = gpu.device.create_command_encoder();
        }
    }
    composite_stack(*this, enc, display.frame_view, rebuild_below, rect, nullptr);
}

bool detail::shows_at_view_resolution_first(const Engine& e, IRect r) {
    if (r.is_empty() || e.drawing.stroke || e.drawing.edit) return false;
    const auto iv = interim_for_view(e);
    if (!iv) return false;
    const auto [pw, ph] = interim_size(*iv);
    return static_cast<uint64_t>(r.width()) * static_cast<uint64_t>(r.height()) > 2 * uint64_t{pw} * ph;
}

void detail::composite_all_frames(Engine& e, gpu::CommandEncoder& enc, IRect rect,
                                  const gpu::TextureRecord& into) {
    FrameView off = e.display.frame_view;
    off.mode = FrameViewMode::Off;
    composite_stack(e, enc, off, true, rect, &into);
}

void Engine::ensure_composite() {
    if (!drawing.doc) return;
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    // A session changed since the last frame shows as it is now, not as it was.
    if (drawing.edit && drawing.edit->needs_render) render_edit(enc);
    composite(enc, true,
              {0, 0, static_cast<int32_t>(drawing.doc->meta.width),
               static_cast<int32_t>(drawing.doc->meta.height)});
    gpu.queue.submit(enc.finish());
    drawing.doc->recomposite = false;
    drawing.doc->below_done.reset();
    previews_stale_within(*drawing.doc, IRect::intersect(drawing.doc->dirty, canvas_of(*drawing.doc)));
    drawing.doc->dirty = IRect::EMPTY;
    // The view, which showed the interim picture, shows "flat" again, in full.
    if (drawing.doc->interim) {
        redraw = true;
        display.shown.valid = false;
    }
    drawing.doc->interim.reset();
}

void Engine::update_composite() {
    if (!drawing.doc) return;
    CanvasDoc& d = *drawing.doc;
    if (d.recomposite || d.interim || (drawing.edit && drawing.edit->needs_render)) {
        ensure_composite();
        return;
    }
    const IRect r = IRect::intersect(
        d.dirty, {0, 0, static_cast<int32_t>(d.meta.width), static_cast<int32_t>(d.meta.height)});
    if (r.is_empty()) return;
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    composite(enc, false, r);
    gpu.queue.submit(enc.finish());
    previews_stale_within(d, r);
    d.dirty = IRect::EMPTY;
}

DU Engine::display_record() const {
    DU u{};
    const float z = display.zoom, r = display.rotation, m = display.mirrored ? -1.0f : 1.0f;
    const float c = std::cos(r), s = std::sin(r);
    u.inv = {m * c / z, m * s / z, -s / z, c / z};
    u.t = {display.pan.x, display.pan.y};
    u.screen = {static_cast<float>(display.viewport.width), static_cast<float>(display.viewport.height)};
    u.scale = z;
    u.workspace = WORKSPACE;
    if (!drawing.doc) return u;
    const CanvasDoc& d = *drawing.doc;
    u.canvas = {static_cast<float>(d.meta.width), static_cast<float>(d.meta.height)};
    u.source = {0.0f, 0.0f, u.canvas[0], u.canvas[1]};
    if (d.interim) {
        const auto [pw, ph] = interim_size(*d.interim);
        const float s = static_cast<float>(d.interim->step);
        u.source = {static_cast<float>(d.interim->region.x0), static_cast<float>(d.interim->region.y0),
                    s * static_cast<float>(pw), s * static_cast<float>(ph)};
    }
    if (!d.meta.background_visible) u.flags |= 1;
    if (d.selection_bytes && !drawing.held_selection.open && !drawing.selection_before_transform)
        u.flags |= 2;
    if (display.cursor.visible) u.hover = {display.cursor.x, display.cursor.y, display.cursor.radius, 1.0f};
    if (d.meta.guide && d.meta.guide->kind != GuideKind::None) {
        const Guide& g = *d.meta.guide;
        u.g0 = {static_cast<float>(g.kind), static_cast<float>(g.segments), g.spacing,
                g.mirror ? 1.0f : 0.0f};
        u.g1 = {g.center.x, g.center.y, g.vp1.x, g.vp1.y};
        u.g2 = {g.vp2.x, g.vp2.y, display.guide_handles_shown ? 1.0f : 0.0f, 0.0f};
        if (g.kind == GuideKind::Perspective3) {
            u.g3 = {g.vp3.x, g.vp3.y, 0.0f, 0.0f};
        } else {
            const auto [rx, ry] = brush::ellipse_radii(g);
            u.g3 = {g.angle, rx, ry, 0.0f};
        }
    }
    if (display.clone_marker_shown) {
        bool set = tools.clone_source.set;
        Vec2 p = tools.clone_source.point;
        // An open clone stroke shows where its last dab copied from, and nothing before its first dab.
        const bool cloning = drawing.stroke && drawing.stroke->smudge && drawing.stroke->smudge->clone;
        if (!tools.clone_source_pinned && cloning) {
            set = tools.clone_source.live;
            p = tools.clone_source.live_point;
        } else if (!tools.clone_source_pinned && tools.clone_source.offset_fixed && display.cursor.visible) {
            const Vec2 at = screen_to_canvas({display.cursor.x, display.cursor.y});
            p = {at.x - tools.clone_source.offset.x, at.y - tools.clone_source.offset.y};
        }
        if (set) {
            const Vec2 q = canvas_to_screen(p);
            u.clone = {q.x, q.y, 9.0f, 1.0f};
        }
    }
    return u;
}

gpu::RenderPipeline detail::display_pipeline_for(Engine& e, gpu::TextureFormat format, const DU& u) {
    // The samples a view pixel takes follow the bound picture's texels on it: the interim picture
    // has about one, however far the canvas is zoomed out.
    const CanvasDoc* d = e.drawing.doc ? &*e.drawing.doc : nullptr;
    const float texels = u.scale * (d && d->interim ? static_cast<float>(d->interim->step) : 1.0f);
    const uint32_t tier = texels >= 3.0f ? 2 : texels >= 0.75f ? 1 : 0;
    const auto guide = geom::sat_cast<uint32_t>(std::round(static_cast<double>(u.g0[0])));
    if (guide >= GUIDE_KIND_COUNT) return gpu::display_pipeline(e.gpu.pipelines, e.gpu.device, format);
    const bool checker = u.flags & 1, sel = u.flags & 2, clone = u.clone[3] > 0.0f, hover = u.hover[3] > 0.0f;
    const uint64_t key = (uint64_t{static_cast<uint32_t>(format)} << 16) | (tier << 8) | (guide << 4) |
                         (checker ? 1 : 0) | (sel ? 2 : 0) | (clone ? 4 : 0) | (hover ? 8 : 0);
    auto it = e.res.display_variants.find(key);
    if (it == e.res.display_variants.end()) {
        const auto b = [](bool v) { return v ? "true" : "false"; };
        std::string text = "#define ZOOM_TIER " + std::to_string(tier) + "\n#define GUIDE_K " +
                           std::to_string(guide) + "\n#define HAS_CHECKER " + b(checker) +
                           "\n#define HAS_SEL " + b(sel) + "\n#define HAS_CLONE " + b(clone) +
                           "\n#define HAS_HOVER " + b(hover) + "\n" + gpu::shader_program("display");
        gpu::RenderPipelineDescriptor d;
        d.label = "display";
        d.layout = e.gpu.pipelines.display_pipeline_layout;
        d.module = e.gpu.device.create_shader_module("display", std::move(text));
        d.vertex_entry = "vs";
        d.fragment_entry = "fs";
        d.targets = {{format, std::nullopt}};
        it = e.res.display_variants.emplace(key, e.gpu.device.create_render_pipeline(d)).first;
    }
    return it->second.usable() ? it->second : gpu::display_pipeline(e.gpu.pipelines, e.gpu.device, format);
}

void Engine::render(const gpu::TextureView& target, gpu::TextureFormat format, uint32_t width,
                    uint32_t height) {
    if (width != display.viewport.width || height != display.viewport.height) set_viewport(width, height);
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    if (!drawing.doc) {
        enc.begin_render_pass({"leeg", {{target, 0, 0, gpu::Color{0.165, 0.157, 0.149, 1.0}}}}).end();
        gpu.queue.submit(enc.finish());
        display.shown = {};
        display.shown.drawn = IRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
        redraw = false;
        return;
    }
    render_stroke_masks(enc);
    if (drawing.edit && drawing.edit->needs_render) render_edit(enc);
    CanvasDoc& d = *drawing.doc;
    const IRect canvas{0, 0, static_cast<int32_t>(d.meta.width), static_cast<int32_t>(d.meta.height)};
    const IRect r = IRect::intersect(d.dirty, canvas);
    previews_stale_within(d, r);
    if (d.recomposite) {
        // What the view shows first, at its own resolution; "flat" follows in the next frames,
        // and "below" with it.
        d.below_done.reset();
        if (const auto iv = interim_for_view(*this)) {
            compose_interim(*this, enc, *iv);
        } else {
            composite(enc, true, canvas);
            d.interim.reset();
        }
    } else if (d.interim) {
        // Painting, an edit or a view the picture cannot show needs "flat" whole first.
        auto want = interim_for_view(*this);
        // The previews' coarser picture still serves the view it was made for.
        if (want && d.interim->shift > 0 && takes_coarser_picture(*want))
            want = interim_for_view(*this, PREVIEW_STEP);
        if (!r.is_empty() || !want) {
            compose_rows(*this, enc, canvas.height());
            // The passes take their records from the uniform slots when the encoder runs, and a
            // second composite writes the same slots.
            if (!r.is_empty()) {
                gpu.queue.submit(enc.finish());
                enc = gpu.device.create_command_encoder();
                composite(enc, false, r);
            }
        } else if (want->step != d.interim->step || !covers(d.interim->region, want->region)) {
            const int32_t done = d.interim->done;
            compose_interim(*this, enc, *want);
            d.interim->done = done;
        } else {
            compose_rows(*this, enc, band_rows(d));
        }
    } else if (!r.is_empty()) {
        composite(enc, false, r);
    } else if (d.below_done && display.shown.stale.is_empty()) {
        compose_below_rows(*this, enc, below_band_rows(d));
    } else if (previews_kept(*this) && display.shown.stale.is_empty()) {
        // A frame with nothing else to do, not even a change to show, brings a part of the
        // previews up to date: about as many texels as an interim picture of a large window. The
        // frame that shows an edit (a fill's, drawn straight into "flat") leaves them to the next
        // one, so the user does not wait for them.
        refresh_previews(*this, enc, uint64_t{1} << 20);
    }
    d.recomposite = false;
    d.dirty = IRect::EMPTY;

    const DU u = display_record();
    engine::ShownView& shown = display.shown;
    const std::optional<IRect> part = shown.valid && shown.target == target.texture &&
                                              shown.format == format && shown.width == width &&
                                              shown.height == height
                                          ? changed_view_rect(shown.record, u, shown.stale, width, height)
                                          : std::nullopt;
    if (!part || !part->is_empty()) {
        gpu.queue.write_buffer(res.display_uniforms, 0, {reinterpret_cast<const uint8_t*>(&u), sizeof u});
        const gpu::RenderPipeline pipe = display_pipeline_for(*this, format, u);
        const gpu::BindGroup group =
            gpu.device.create_bind_group("display", gpu.pipelines.display_layout,
                                         {{0, gpu::BufferBinding{res.display_uniforms, 0, sizeof u}},
                                          {1, d.interim ? d.interim_picture.view : d.flat.view},
                                          {2, gpu.pipelines.linear},
                                          {3, d.selection_bytes ? d.selection.view : res.dummy_sel.view}});
        // The rest of the view already shows what it would draw: every pixel of it depends only
        // on the display record and the composite texels around its point.
        gpu::RenderPass pass = enc.begin_render_pass(
            {"display", {{target, 0, 0, part ? std::nullopt : std::optional<gpu::Color>(gpu::Color{})}}});
        if (part)
            pass.set_scissor_rect(static_cast<uint32_t>(part->x0), static_cast<uint32_t>(part->y0),
                                  static_cast<uint32_t>(part->width()),
                                  static_cast<uint32_t>(part->height()));
        pass.set_pipeline(pipe);
        pass.set_bind_group(0, group);
        pass.draw(3);
    }
    gpu.queue.submit(enc.finish());
    const IRect whole{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    shown = {true, target.texture, format, width, height, u, IRect::EMPTY, part ? *part : whole};
    // The next frame composites the next band of "flat", or of the previews.
    redraw = d.interim.has_value() || d.below_done || (previews_kept(*this) && previews_stale(d));
}
