// The fill bucket: the area around a tapped point in what the tap samples, painted on the active
// layer as one undo step.
//
// A fill that covers every pixel of its mask whole (no selection, full opacity, no alpha lock)
// gives each of them the colour's own bytes and leaves every other as it is. That is painted on
// the CPU and uploaded: on a software GPU a pass over a large canvas costs several times the
// upload. Where "flat" then shows those pixels as they are, it gets them the same way, and the
// next frame composites nothing.
#include "engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>

#include "engine_internal.h"
#include "fill.h"
#include "io_internal.h"

using namespace engine;
using namespace engine::detail;

namespace {

// Pixels in memory: row y of the rectangle they were read for at data + y * stride; without
// data, all transparent.
struct Rows {
    const uint8_t* data = nullptr;
    std::size_t stride = 0;
};

// The four bytes a pixel covered whole at full opacity gets: the straight colour with alpha 1,
// each channel rounded to the nearest byte, ties to even, as the GPU writes it.
uint32_t opaque_pixel(Rgb c) {
    uint8_t b[4] = {0, 0, 0, 255};
    for (int k = 0; k < 3; ++k)
        b[k] = static_cast<uint8_t>(std::nearbyint(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
    uint32_t v = 0;
    std::memcpy(&v, b, 4);
    return v;
}

// `count` copies of the pixel from `out` on.
void put_pixel(uint8_t* out, std::size_t count, uint32_t px) {
    const uint64_t two = uint64_t{px} | uint64_t{px} << 32;
    uint64_t four[2] = {two, two};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        std::memcpy(out + i * 4, four, 16);
    for (; i < count; ++i)
        std::memcpy(out + i * 4, &px, 4);
}

// The spans of the mask's set bytes within r, to be painted `px`. A flood fill's mask holds only
// 0 and 255, in runs.
PaintedRuns runs_of(const FillMask& fill, IRect r, uint32_t px) {
    PaintedRuns runs;
    runs.pixel = px;
    const auto n = static_cast<std::size_t>(r.width());
    runs.row_ends.reserve(static_cast<std::size_t>(r.height()));
    for (int32_t y = r.y0; y < r.y1; ++y) {
        const uint8_t* mask =
            fill.mask.data() + static_cast<std::size_t>(y) * fill.width + static_cast<std::size_t>(r.x0);
        for (std::size_t x = 0; x < n;) {
            const void* on = std::memchr(mask + x, 255, n - x);
            if (!on) break;
            const auto a = static_cast<std::size_t>(static_cast<const uint8_t*>(on) - mask);
            const void* off = std::memchr(mask + a, 0, n - a);
            const std::size_t b = off ? static_cast<std::size_t>(static_cast<const uint8_t*>(off) - mask) : n;
            runs.spans.push_back({static_cast<uint32_t>(a), static_cast<uint32_t>(b)});
            x = b;
        }
        runs.row_ends.push_back(static_cast<uint32_t>(runs.spans.size()));
    }
    return runs;
}

// Row k of the rectangle, n pixels, painted into `out`: the spans, and between them the pixels
// of `old` (null for transparent ones).
void paint_row(const PaintedRuns& runs, std::size_t k, const uint8_t* old, uint8_t* out, std::size_t n) {
    std::size_t x = 0;
    const auto keep = [&](std::size_t to) {
        if (old)
            std::memcpy(out + x * 4, old + x * 4, (to - x) * 4);
        else
            std::memset(out + x * 4, 0, (to - x) * 4);
    };
    for (uint32_t i = k == 0 ? 0 : runs.row_ends[k - 1]; i < runs.row_ends[k]; ++i) {
        const auto [a, b] = runs.spans[i];
        keep(a);
        put_pixel(out + std::size_t{a} * 4, b - a, runs.pixel);
        x = b;
    }
    keep(n);
}

// Whether "flat" shows the active layer's opaque pixels as they are: the layer lays them over
// what is below it unchanged (shown, normal, full opacity, neither clipped nor a mask), and no
// layer above it draws anything (each is hidden or known blank; a blank mask masks nothing).
bool flat_shows_active_as_is(const Engine& e, std::size_t active) {
    const CanvasDoc& d = *e.drawing.doc;
    const std::vector<LayerMeta>& layers = d.meta.layers;
    if (frame_view_on(e.display.frame_view) || active >= layers.size()) return false;
    const LayerMeta& l = layers[active];
    if (!l.visible || l.mask || l.clip || l.opacity != 1.0f || l.blend != BlendMode::Normal) return false;
    for (std::size_t i = active + 1; i < layers.size(); ++i)
        if (layers[i].visible && !d.layers[i].blank) return false;
    return true;
}

// The plain fill within r on the layer, from the layer's pixels in `old` (r's rows), a band of
// rows at a time so that the merged rows are still in the cache when they are uploaded.
void paint_layer(Engine& e, const gpu::Texture& layer, IRect r, const PaintedRuns& runs, Rows old) {
    const auto rw = static_cast<std::size_t>(r.width());
    const std::size_t band = std::max<std::size_t>(1, (std::size_t{1} << 20) / (rw * 4));
    std::vector<uint8_t> rows(std::min<std::size_t>(band, static_cast<std::size_t>(r.height())) * rw * 4);
    for (int32_t y0 = r.y0; y0 < r.y1;) {
        const auto n = static_cast<int32_t>(std::min<std::size_t>(band, static_cast<std::size_t>(r.y1 - y0)));
        for (int32_t k = 0; k < n; ++k) {
            const auto row = static_cast<std::size_t>(y0 - r.y0 + k);
            paint_row(runs, row, old.data ? old.data + row * old.stride : nullptr,
                      rows.data() + static_cast<std::size_t>(k) * rw * 4, rw);
        }
        const gpu::TexelCopyBufferLayout layout{0, static_cast<uint32_t>(rw * 4), static_cast<uint32_t>(n)};
        const gpu::Extent3D size{static_cast<uint32_t>(rw), static_cast<uint32_t>(n), 1};
        e.gpu.queue.write_texture({layer, 0, {static_cast<uint32_t>(r.x0), static_cast<uint32_t>(y0), 0}},
                                  rows, layout, size);
        y0 += n;
    }
}

// Fills over one before image that one step holds; past this many, the next tap over the same
// rectangle starts again from a copy, so that an undo paints no more than this many.
constexpr std::size_t MAX_CHAINED_FILLS = 16;

// The history's last step when it is the last plain fill, of the rectangle r on this layer, and
// the layer has not changed since: the layer's pixels within r are its before image with its
// fills painted, so the next fill there can start from them. Undo steps never write their
// copies, so steps can share them.
const UndoEntry::PixelRect* unchanged_fills(const CanvasDoc& doc, std::size_t li, IRect r) {
    const UndoStack& u = doc.undo;
    if (u.group || u.history.empty() || doc.fill_after_at == 0 ||
        doc.layers[li].changed_at != doc.fill_after_at)
        return nullptr;
    const auto* step = std::get_if<UndoEntry::PixelRect>(&u.history.back().kind);
    if (!step || step->layer_id != doc.meta.layers[li].id || step->rect != r || step->fills.empty() ||
        step->fills.size() >= MAX_CHAINED_FILLS)
        return nullptr;
    return step;
}

} // namespace

void detail::paint_spans(const PaintedRuns& runs, uint8_t* rows, std::size_t stride) {
    for (std::size_t k = 0; k < runs.row_ends.size(); ++k)
        for (uint32_t i = k == 0 ? 0 : runs.row_ends[k - 1]; i < runs.row_ends[k]; ++i) {
            const auto [a, b] = runs.spans[i];
            put_pixel(rows + k * stride + std::size_t{a} * 4, b - a, runs.pixel);
        }
}

bool Engine::fill_at(float x, float y, Rgb colour, float opacity, float tolerance, uint32_t grow,
                     bool sample_all) {
    if (active_layer_locked()) return false;
    end_stroke();
    cancel_edit();
    commit_layer_props();
    if (!drawing.doc || drawing.doc->meta.layers.empty()) return false;
    const auto px = screen_to_pixel(x, y);
    if (!px) return false;
    CanvasDoc& doc = *drawing.doc;
    const uint32_t w = doc.meta.width, h = doc.meta.height;
    const size_t active = doc.meta.layer_index(doc.meta.active_layer).value_or(0);
    const auto& layers = doc.meta.layers;
    const auto ref =
        std::ranges::find_if(layers, [](const LayerMeta& l) { return l.reference && l.visible; });
    const gpu::Texture& layer = doc.layers[active].texture.texture;
    const gpu::Texture* src = &layer;
    if (ref != layers.end() && ref->id != doc.meta.active_layer)
        src = &doc.layers[static_cast<size_t>(ref - layers.begin())].texture.texture;
    else if (sample_all)
        src = &doc.flat.texture;
    if (src == &doc.flat.texture) update_composite();
    const bool sel = doc.selection_bytes.has_value();
    const bool plain = !sel && !layers[active].alpha_lock && clamp_unit(opacity) == 1.0f &&
                       std::ranges::all_of(colour, [](float c) { return std::isfinite(c); });
    // The sampled composite is kept, with the plain fill in it, where "flat" gets that fill too.
    const bool keep_sample = plain && src == &doc.flat.texture && flat_shows_active_as_is(*this, active);
    if (!keep_sample) std::vector<uint8_t>().swap(doc.fill_sample);

    KeptFillMask kept(doc);
    FillMask& fill = kept.fill;
    const IRect canvas{0, 0, side_of(w), side_of(h)};
    const std::size_t bytes = std::size_t{w} * h * 4;
    std::optional<io::detail::PackedRead> read;
    std::span<const uint8_t> pixels;
    if (keep_sample) {
        if (doc.fill_sample_rev != doc.flat_rev || doc.fill_sample.size() != bytes) {
            auto started = io::start_read_back(gpu, *src, canvas);
            if (!started) return false;
            // Taken once and kept, in ordinary pages: on a busy machine the first write into
            // huge pages asked for waits for the kernel to make them (117 against 35 ms for this
            // copy at 4096 x 4096).
            if (doc.fill_sample.capacity() < bytes) {
                std::vector<uint8_t> room;
                room.reserve(bytes);
                doc.fill_sample = std::move(room);
            }
            auto back = io::finish_read_back(*started, std::move(doc.fill_sample));
            if (!back) return false;
            doc.fill_sample = std::move(*back);
            doc.fill_sample_rev = doc.flat_rev;
        }
        pixels = doc.fill_sample;
    } else {
        auto packed = io::detail::read_back_packed(gpu, *src, canvas);
        if (!packed) return false;
        read = std::move(*packed);
        pixels = read->bytes();
    }
    if (!fill::flood_fill_gaps_into(fill, pixels, w, h, px->first, px->second, tolerance, grow, tools.gap_size))
        return false;
    const IRect r = sel ? IRect::intersect(fill.bounds, doc.selection_bounds) : fill.bounds;
    if (r.is_empty()) return false;

    if (plain) {
        // The layer's own pixels within r: those just sampled when the layer was the sample, and
        // none to read on a layer known blank, as a new one is before a child's first tap.
        const bool blank = doc.layers[active].blank;
        std::optional<io::detail::MappedRead> own;
        Rows old{pixels.data() + (static_cast<std::size_t>(r.y0) * w + static_cast<std::size_t>(r.x0)) * 4,
                 std::size_t{w} * 4};
        if (blank) {
            old = {};
        } else if (src != &layer) {
            auto m = io::detail::read_back_mapped(gpu, layer, r);
            if (!m) return false;
            own = std::move(*m);
            old = {own->data(), own->stride};
        }
        const auto runs = std::make_shared<const PaintedRuns>(runs_of(fill, r, opaque_pixel(colour)));
        // The kept sample is painted beside the layer's copy and upload.
        std::future<void> sample_painted;
        const std::size_t first = (static_cast<std::size_t>(r.y0) * w + static_cast<std::size_t>(r.x0)) * 4;
        if (keep_sample)
            sample_painted = workers->submit([&doc, &runs, first, w] {
                paint_spans(*runs, doc.fill_sample.data() + first, std::size_t{w} * 4);
            });
        // A repeated tap over the same area, as a child trying colours does, copies nothing, and
        // nor does a tap on a blank layer: its step undoes to transparent.
        UndoEntry::PixelRect step{0, r, std::nullopt, std::nullopt, {}};
        if (const UndoEntry::PixelRect* last = unchanged_fills(doc, active, r)) {
            step.before = last->before;
            step.fills = last->fills;
        } else if (!blank) {
            gpu::CommandEncoder enc = gpu.device.create_command_encoder();
            step.before = snapshot_region(enc, layer, r);
            gpu.queue.submit(enc.finish());
        }
        step.fills.push_back(runs);
        paint_layer(*this, layer, r, *runs, old);
        if (keep_sample) {
            sample_painted.get();
            gpu.queue.write_texture({doc.flat.texture, 0, {static_cast<uint32_t>(r.x0), static_cast<uint32_t>(r.y0), 0}},
                                    doc.fill_sample, {first, w * 4, static_cast<uint32_t>(r.height())},
                                    {static_cast<uint32_t>(r.width()), static_cast<uint32_t>(r.height()), 1});
        }
        record_pixel_step(*this, active, std::move(step), keep_sample);
        doc.fill_after_at = doc.layers[active].changed_at;
        // A fill of a colouring page's area (its lines over the colours) shows first at the
        // view's resolution.
        if (!keep_sample && shows_at_view_resolution_first(*this, r)) doc.recomposite = true;
        return true;
    }

    if (!doc.fill_mask_texture) {
        gpu::TextureDescriptor d;
        d.label = "fill_mask";
        d.width = std::max<uint32_t>(w, 1);
        d.height = std::max<uint32_t>(h, 1);
        d.format = gpu::TextureFormat::R8Unorm;
        d.usage = gpu::TextureUsage::COPY_DST | gpu::TextureUsage::TEXTURE_BINDING |
                  gpu::TextureUsage::RENDER_ATTACHMENT;
        doc.fill_mask_texture = gpu::make_texture(gpu.device, d);
    }
    // Only the rectangle is drawn, so only it is uploaded; the texels around it are stale.
    const auto x0 = static_cast<uint32_t>(r.x0), y0 = static_cast<uint32_t>(r.y0);
    gpu.queue.write_texture({doc.fill_mask_texture->texture, 0, {x0, y0, 0}}, fill.mask,
                            {std::size_t{y0} * w + x0, w, static_cast<uint32_t>(r.height())},
                            {static_cast<uint32_t>(r.width()), static_cast<uint32_t>(r.height()), 1});
    const uint32_t flags = (sel ? 1u : 0u) | (layers[active].alpha_lock ? 4u : 0u);
    pixel_rect_edit(*this, active, r, "fs_fill",
                    identity_fu(w, h, flags, {colour[0], colour[1], colour[2], clamp_unit(opacity)}),
                    doc.fill_mask_texture->view);
    if (shows_at_view_resolution_first(*this, r)) doc.recomposite = true;
    return true;
}
