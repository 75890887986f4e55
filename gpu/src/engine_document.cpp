// The open drawing as a whole: new, open, close and save, thumbnails, picking a colour,
// resizing the canvas, the PNG and PSD exports and the animation frames.
#include "engine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <bit>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>

#include "engine_internal.h"
#include "hash.h"
#include "io_internal.h"
#include "pool.h"
#include "psd.h"

using namespace engine;
using namespace engine::detail;

namespace {

// Drops the open drawing with everything the engine keeps about it, its stroke and edit
// session unapplied. Its layers' textures and its composite wait for the next drawing to be
// installed.
void drop_drawing(Engine& e) {
    if (e.drawing.doc) {
        std::vector<gpu::TextureRecord>& spare = e.res.spare_canvas;
        spare.clear();
        for (GpuLayer& l : e.drawing.doc->layers)
            spare.push_back(std::move(l.texture));
        spare.push_back(std::move(e.drawing.doc->flat));
    }
    e.drawing = {};
    e.display.frame_view.mode = FrameViewMode::Off;
    e.redraw = true;
}

// Runs the step with the visible private layers hidden. Their visibility comes back
// afterwards, and so does the modified flag: hiding them for an export is no change to save.
template <class Step> auto with_private_hidden(Engine& e, Step&& step) -> decltype(step()) {
    if (!e.drawing.doc) return step();
    std::vector<std::size_t> hidden;
    for (std::size_t i = 0; i < e.drawing.doc->meta.layers.size(); ++i)
        if (e.drawing.doc->meta.layers[i].private_ && e.drawing.doc->meta.layers[i].visible)
            hidden.push_back(i);
    if (hidden.empty()) return step();
    e.commit_layer_props();
    const bool modified = e.drawing.doc->modified;
    for (std::size_t i : hidden)
        e.drawing.doc->meta.layers[i].visible = false;
    e.drawing.doc->recomposite = true;
    auto result = step();
    if (e.drawing.doc) {
        for (std::size_t i : hidden)
            if (i < e.drawing.doc->meta.layers.size()) e.drawing.doc->meta.layers[i].visible = true;
        e.drawing.doc->recomposite = true;
        e.drawing.doc->modified = modified;
    }
    e.redraw = true;
    return result;
}

// Runs the step with the frame view showing all layers, then puts the view back exactly.
template <class Step> auto with_all_layers(Engine& e, Step&& step) -> decltype(step()) {
    if (e.display.frame_view.mode == FrameViewMode::Off) return step();
    const FrameView kept = e.display.frame_view;
    e.display.frame_view.mode = FrameViewMode::Off;
    if (e.drawing.doc) e.drawing.doc->recomposite = true;
    auto result = step();
    e.display.frame_view = kept;
    if (e.drawing.doc) e.drawing.doc->recomposite = true;
    e.redraw = true;
    return result;
}

// Straight pixels put over white; the result is opaque.
void flatten_on_white(std::span<uint8_t> px) {
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        const uint32_t a = px[i + 3];
        for (std::size_t c = 0; c < 3; ++c)
            px[i + c] = static_cast<uint8_t>((px[i + c] * a + 255 * (255 - a)) / 255);
        px[i + 3] = 255;
    }
}

// One picture of a walk over the animation frames, emitted `copies` times in a row.
using FrameSink = std::function<uint64_t(DownscaledImage&, uint64_t copies)>;

// Shows every frame layer alone through the frame view, takes its picture in straight alpha
// and hands it to the sink with the copies it stands for (the layer's hold plus one). The
// private layers are hidden for the whole walk, so they are no frames and take no frame's
// place. The view is put back afterwards; the result is what the sink produced.
uint64_t walk_frames(Engine& e, uint32_t n, bool skip_bottom, const FrameSink& sink) {
    e.end_stroke();
    const FrameView kept = e.display.frame_view;
    const uint64_t produced = with_private_hidden(e, [&]() -> uint64_t {
        uint64_t count = 0;
        const std::vector<uint32_t> ids = e.frame_layer_ids(skip_bottom);
        for (std::size_t j = 0; j < ids.size(); ++j) {
            FrameView alone;
            alone.current = j;
            alone.bottom_in_every_frame = skip_bottom;
            alone.follow_active = false;
            alone.mode = FrameViewMode::On;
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

// What the composite of all frames depends on besides the layers' pixels.
uint64_t all_frames_inputs(const CanvasDoc& d) {
    hash::SipHash13 h;
    const auto f = [&](float v) { h.write_u64_le(std::bit_cast<uint32_t>(v)); };
    for (std::size_t i = 0; i < d.meta.layers.size(); ++i) {
        const LayerMeta& l = d.meta.layers[i];
        h.write_u64_le(l.id);
        h.write_u64_le(i < d.layers.size() ? d.layers[i].texture.texture.gl_name() : 0);
        h.write_u64_le((l.visible ? 1u : 0u) | (l.alpha_lock ? 2u : 0u) | (l.clip ? 4u : 0u) |
                       (l.mask ? 8u : 0u));
        h.write_u64_le(static_cast<uint64_t>(l.blend));
        f(l.opacity);
    }
    for (float c : d.meta.background)
        f(c);
    h.write_u64_le(d.meta.background_visible ? 1 : 0);
    h.write_u64_le(static_cast<uint64_t>(d.meta.paper));
    return h.finish();
}

// The thumbnail of all frames from their kept composite, which is made on first need and
// then composited again only where it went stale.
std::optional<PendingThumbnail> all_frames_picture(Engine& e, uint32_t n) {
    CanvasDoc& d = *e.drawing.doc;
    const IRect canvas = canvas_rect(d);
    const uint64_t inputs = all_frames_inputs(d);
    if (!d.all_frames)
        d.all_frames =
            CanvasDoc::AllFrames{canvas_texture(e.gpu.device, "all_frames", d.meta.width, d.meta.height,
                                                gpu::TextureFormat::Rgba8Unorm, CANVAS_USAGE),
                                 canvas, inputs};
    CanvasDoc::AllFrames& all = *d.all_frames;
    if (all.inputs != inputs) all.stale = canvas;
    all.inputs = inputs;
    if (const IRect r = IRect::intersect(all.stale, canvas); !r.is_empty()) {
        gpu::CommandEncoder enc = e.gpu.device.create_command_encoder();
        composite_all_frames(e, enc, r, all.flat);
        e.gpu.queue.submit(enc.finish());
    }
    all.stale = IRect::EMPTY;
    return e.start_downscale(all.flat.view, d.meta.width, d.meta.height, n);
}

} // namespace

std::expected<void, std::string> Engine::new_document(std::string name, uint32_t width, uint32_t height,
                                                      std::optional<std::filesystem::path> folder) {
    const uint32_t max = max_canvas_size();
    if (width == 0 || height == 0 || width > max || height > max)
        return std::unexpected("canvas moet tussen 1 en " + std::to_string(max) + " pixels zijn");
    drop_drawing(*this);
    CanvasDoc d =
        install_document(io::new_doc_meta(std::move(name), width, height, io::now_ms(),
                                          LayerNames::filled(layer_names.layer, "1")),
                         std::move(folder));
    // Its layers are empty already: new textures read as zero and spares are cleared when taken.
    d.modified = true;
    drawing.doc = std::move(d);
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
    // Every layer is a texture of the canvas size: past the limit a crafted or synced
    // description would ask for far more GPU memory than any drawing may hold.
    const uint32_t most_layers = engine::layer_limit(meta->width, meta->height);
    if (meta->layers.size() > most_layers)
        return std::unexpected("tekening is te groot voor deze GPU (max " + std::to_string(most_layers) +
                               " lagen bij " + std::to_string(meta->width) + " × " +
                               std::to_string(meta->height) + ")");
    drawing.doc = install_document(std::move(*meta), folder);
    if (auto r = io::load_tiles(*this); !r) return r;
    io::load_selection(*this);
    fit_view();
    redraw = true;
    return {};
}

void Engine::close_document() {
    drop_drawing(*this);
}

std::expected<void, std::string> Engine::save() {
    end_stroke();
    commit_layer_props();
    return io::save_drawing(*this);
}

std::optional<DownscaledImage> Engine::thumbnail_all_frames(uint32_t n) {
    auto pending = start_thumbnail_all_frames(n);
    if (!pending) return std::nullopt;
    return take_thumbnail(*pending);
}

std::optional<PendingThumbnail> Engine::start_thumbnail_all_frames(uint32_t n) {
    if (!drawing.doc) return std::nullopt;
    const FrameView kept = display.frame_view;
    if (kept.mode == FrameViewMode::Off) return start_thumbnail(n);
    // The frames' own composite of all layers, brought up to date where they changed, spares
    // the event-loop thread a pass over the whole stack at every save. An open stroke or edit
    // shows through the composite the usual way.
    if (!drawing.stroke && !drawing.edit)
        return with_private_hidden(*this, [&] { return all_frames_picture(*this, n); });
    display.frame_view.mode = FrameViewMode::Off;
    drawing.doc->recomposite = true;
    auto img = start_thumbnail(n);
    display.frame_view = kept;
    drawing.doc->recomposite = true;
    redraw = true;
    return img;
}

std::optional<DownscaledImage> Engine::layer_thumbnail(uint32_t layer_id, uint32_t n) const {
    if (!drawing.doc) return std::nullopt;
    const auto i = drawing.doc->meta.layer_index(layer_id);
    if (!i) return std::nullopt;
    return downscale_rgba(drawing.doc->layers[*i].texture.view, drawing.doc->meta.width,
                          drawing.doc->meta.height, n);
}

std::optional<DownscaledImage> Engine::composite_thumbnail(uint32_t n) {
    if (!drawing.doc) return std::nullopt;
    ensure_composite();
    return downscale_rgba(drawing.doc->flat.view, drawing.doc->meta.width, drawing.doc->meta.height, n);
}

std::optional<Rgb> Engine::pick_color(float sx, float sy) {
    if (!drawing.doc) return std::nullopt;
    // While a stroke is open the composite as it is serves: the pick may miss that stroke.
    // An open edit changed since the last frame is shown as it is now.
    // While "flat" follows the interim picture a band at a time, it is finished first.
    if (drawing.doc->interim ||
        ((drawing.doc->recomposite || !drawing.doc->dirty.is_empty() ||
          (drawing.edit && drawing.edit->needs_render)) &&
         !drawing.stroke))
        ensure_composite();
    const Vec2 p = screen_to_canvas(Vec2{sx, sy});
    if (!(p.x >= 0.0f && p.y >= 0.0f && p.x < static_cast<float>(drawing.doc->meta.width) &&
          p.y < static_cast<float>(drawing.doc->meta.height)))
        return std::nullopt;
    const int32_t x = geom::sat_cast<int32_t>(std::floor(static_cast<double>(p.x)));
    const int32_t y = geom::sat_cast<int32_t>(std::floor(static_cast<double>(p.y)));
    auto px = io::read_back(gpu, drawing.doc->flat.texture, {x, y, x + 1, y + 1});
    if (!px || px->size() != 4) return std::nullopt;
    const float a = static_cast<float>((*px)[3]) / 255.0f;
    if (a <= 0.0f) return std::nullopt;
    Rgb c;
    for (int i = 0; i < 3; ++i)
        c[i] = std::min(1.0f, (static_cast<float>((*px)[i]) / 255.0f) / a);
    return c;
}

std::expected<void, std::string> Engine::resize_canvas(const ResizeRequest& req) {
    const uint32_t most = std::min<uint32_t>(gpu.max_texture_side, doc::MAX_SIDE);
    if (req.new_width == 0 || req.new_height == 0 || req.new_width > most || req.new_height > most)
        return std::unexpected("canvas moet tussen 1 en " + std::to_string(most) + " pixels zijn");
    if (drawing.doc) {
        const DocMeta& m = drawing.doc->meta;
        const uint32_t most_layers = engine::layer_limit(req.new_width, req.new_height);
        if (m.layers.size() > most_layers)
            return std::unexpected("canvas te groot voor " + std::to_string(m.layers.size()) +
                                   " lagen (max " + std::to_string(most_layers) + " lagen bij " +
                                   std::to_string(req.new_width) + " × " + std::to_string(req.new_height) +
                                   ")");
        // Every layer gets a fresh id; the reserved one must not be among them.
        if (uint64_t{m.next_layer_id} + m.layers.size() > doc::NO_LAYER_ID)
            return std::unexpected("canvas aanpassen kan niet: er zijn geen laagnummers meer vrij");
    }
    end_stroke();
    cancel_edit(); // unapplied; also ends a running selection transform
    commit_layer_props();
    if (!drawing.doc) return std::unexpected("geen document");
    // What a background save could not write is dirty again: every layer is written afresh anyway.
    (void)io::settle_save(*this);
    CanvasDoc old = std::move(*drawing.doc);
    drawing.doc.reset();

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
    drawing.doc = install_document(std::move(meta), old.folder);
    drawing.doc->removed_layers = std::move(removed);
    drawing.doc->unloaded_tiles = std::move(old.unloaded_tiles);
    // What lies on disk is still the old selection: the next save must see that it went.
    drawing.doc->saved_selection_hash = old.saved_selection_hash;

    FU f{};
    f.m = req.m;
    f.t = {req.t.x, req.t.y};
    f.size = {static_cast<float>(old.meta.width), static_cast<float>(old.meta.height)};
    const gpu::RenderPipeline& xform = gpu.pipelines.filter("fs_xform");
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    for (std::size_t i = 0; i < drawing.doc->layers.size() && i < old.layers.size(); ++i) {
        run_filter(enc, xform, static_cast<uint32_t>(i % 8), f, drawing.doc->scratch_a.view,
                   old.layers[i].texture.view, drawing.doc->layers[i].texture.view);
        // Eight uniform slots: submit before a slot is written again.
        if (i % 8 == 7) {
            gpu.queue.submit(enc.finish());
            enc = gpu.device.create_command_encoder();
        }
    }
    gpu.queue.submit(enc.finish());
    for (std::size_t i = 0; i < drawing.doc->layers.size(); ++i)
        mark_tiles_dirty(i, canvas_rect(*drawing.doc));
    drawing.doc->recomposite = true;
    drawing.doc->modified = true;
    fit_view();
    redraw = true;
    return {};
}

std::expected<std::vector<uint8_t>, std::string> Engine::export_png() {
    // Finishing the stroke is a change of its own that must stay marked for saving, so it
    // happens before the hiding remembers the modified flag.
    end_stroke();
    return with_private_hidden(*this, [&] { return flatten_png(); });
}

std::expected<std::vector<uint8_t>, std::string> Engine::export_psd() {
    psd::BytesSink file;
    if (auto r = export_psd(file); !r) return std::unexpected(r.error());
    return std::move(file.bytes);
}

std::expected<void, std::string> Engine::export_psd(psd::Sink& file) {
    end_stroke();
    restore_selection_before_transform();
    cancel_edit();
    commit_layer_props();
    return with_private_hidden(*this, [&] { return write_psd(file); });
}

std::optional<DownscaledImage> Engine::thumbnail(uint32_t n) {
    auto pending = start_thumbnail(n);
    if (!pending) return std::nullopt;
    return take_thumbnail(*pending);
}

std::optional<PendingThumbnail> Engine::start_thumbnail(uint32_t n) {
    return with_private_hidden(*this, [&]() -> std::optional<PendingThumbnail> {
        if (!drawing.doc) return std::nullopt;
        update_composite();
        return start_downscale(drawing.doc->flat.view, drawing.doc->meta.width, drawing.doc->meta.height, n);
    });
}

std::expected<std::vector<uint8_t>, std::string> Engine::flatten_png() {
    end_stroke();
    ensure_composite();
    if (!drawing.doc) return std::unexpected("geen document");
    return io::read_back_png(gpu, drawing.doc->flat.texture, whole(*drawing.doc), true);
}

std::expected<void, std::string> Engine::write_psd(psd::Sink& file) {
    end_stroke();
    restore_selection_before_transform();
    cancel_edit();
    commit_layer_props();
    // A composite that is up to date is read as it is.
    update_composite();
    if (!drawing.doc) return std::unexpected("geen document");
    const DocMeta& m = drawing.doc->meta;
    const std::vector<LayerMeta>& layers = m.layers;
    const std::size_t n = std::min(layers.size(), drawing.doc->layers.size());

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
    // The pictures in the file's order: every layer the file needs (a baked mask right after the
    // layer it goes into), then the flattened picture, which comes last in the file.
    std::vector<std::size_t> sources; // layer indices; n for the flattened picture
    std::vector<PsdLayer> list;
    if (m.background_visible)
        list.push_back(PsdLayer{layer_names.background, {}, 1.0f, BlendMode::Normal, true, false});
    for (std::size_t j = 0; j < n; ++j) {
        if (written[j] || baked[j]) sources.push_back(j);
        if (written[j])
            list.push_back(PsdLayer{layers[j].name, {}, layers[j].opacity, layers[j].blend, layers[j].visible,
                                    layers[j].clip});
    }
    sources.push_back(n);
    const auto texture = [&](std::size_t j) -> const gpu::Texture& {
        return j == n ? drawing.doc->flat.texture : drawing.doc->layers[j].texture.texture;
    };

    const uint32_t w = m.width, h = m.height;
    const std::size_t row = std::size_t{w} * 4, image = row * h;
    const psd::ParallelFor parallel = [this](std::size_t count, const std::function<void(std::size_t)>& body) {
        workers->parallel_for(0, count, body);
    };
    auto writer = psd::Writer::start(w, h, list, file);
    if (!writer) return std::unexpected(writer.error());
    if (m.background_visible) {
        std::array<uint8_t, 4> c{0, 0, 0, 255};
        for (std::size_t k = 0; k < 3; ++k)
            c[k] = geom::sat_cast<uint8_t>(std::round(m.background[k] * 255.0f));
        if (auto r = writer->add(psd::pack_filled(w, h, c)); !r) return r;
    }

    // Each picture is packed on the workers straight out of its read-back buffer, made straight a
    // row at a time while the row is in the cache, as this thread has the GPU copy the next
    // picture and a thread of its own writes the one packed before: copying a picture into the
    // system's file cache takes longer than the GPU's copy, and the two used to take turns on
    // this thread. Two read-back buffers and two packed images are used in turn: the device
    // keeps the buffers for the next export (up to 4096 x 4096), and a packed image's memory is
    // packed into again once its picture is written, so no picture costs a copy of its own, the
    // file is never held whole, and only the first pictures fresh pages.
    std::array<psd::Packed, 2> images;
    std::size_t packings = 0;
    std::vector<std::vector<uint8_t>> straight(sources.size()); // a mask and the layer under it
    // The picture before the one being read: its packing still reads the read-back buffer it
    // was copied into, which is let go of once it is done, and its packed image waits to be
    // written.
    struct Reading {
        io::PendingRead read;
        std::optional<gpu::MappedRange> mapped;
        std::future<void> packed;
        psd::Packed* image = nullptr;
        bool flattened = false;
    };
    Reading previous;
    pool::Group packing(*workers);
    const auto write = [&](const psd::Packed* packed, bool flattened) -> std::expected<void, std::string> {
        if (!packed) return {};
        return flattened ? writer->finish(*packed) : writer->add(*packed);
    };
    // The picture being written; one at a time, in the file's order. Waited for before its
    // image is packed into again, and (by its destructor) before anything it reads goes.
    std::future<std::expected<void, std::string>> writing;
    const auto wait_written = [&]() -> std::expected<void, std::string> {
        return writing.valid() ? writing.get() : std::expected<void, std::string>{};
    };
    auto pending = io::start_read_back(gpu, texture(sources[0]), whole(*drawing.doc));
    for (std::size_t k = 0; k < sources.size(); ++k) {
        if (!pending) return std::unexpected(pending.error());
        auto mapped = pending->buffer.map_read(pending->fence);
        if (!mapped || pending->row != row || pending->rows != h) return std::unexpected("uitlezen mislukt");
        const std::span<const uint8_t> from = mapped->bytes();
        const psd::Source source{pending->stride, true};
        const std::size_t j = sources[k];
        psd::Packed* into = nullptr;
        std::future<void> done;
        // The image packed into next is the one the picture being written was packed into.
        if (auto r = wait_written(); !r) return r;
        if (j == n || (!baked[j] && !(j + 1 < n && baked[j + 1]))) {
            into = &images[packings++ % 2];
            done = packing.submit([&, into, from, source, flat = j == n] {
                *into = flat ? psd::pack_flattened(w, h, from, parallel, source, std::move(*into))
                             : psd::pack_layer(w, h, from, parallel, source, std::move(*into));
            });
        } else {
            // A mask is baked into the straight pixels of the layer under it once both are
            // read, so these two are copied out and made straight here.
            straight[k].resize(image);
            const std::span<uint8_t> px(straight[k]);
            const std::size_t band = std::max<std::size_t>(1, (std::size_t{1} << 20) / row);
            parallel((h + band - 1) / band, [&](std::size_t i) {
                const std::size_t y0 = i * band, y1 = std::min<std::size_t>(h, y0 + band);
                for (std::size_t y = y0; y < y1; ++y)
                    std::memcpy(px.data() + y * row, from.data() + y * source.stride, row);
                io::unpremultiply_rgba(px.subspan(y0 * row, (y1 - y0) * row));
            });
            if (baked[j]) {
                into = &images[packings++ % 2];
                done = packing.submit([&, into, k] {
                    psd::apply_mask_layer(straight[k - 1], straight[k]);
                    *into = psd::pack_layer(w, h, straight[k - 1], parallel, {}, std::move(*into));
                    straight[k - 1] = {};
                    straight[k] = {};
                });
            }
        }
        // Once the picture before this is packed it is written, and the GPU copies the next
        // picture into its read-back buffer meanwhile; the image it was packed into is the
        // packing's after next.
        if (previous.packed.valid()) previous.packed.get();
        if (previous.image)
            writing = std::async(std::launch::async, write, previous.image, previous.flattened);
        previous = {std::move(*pending), std::move(*mapped), std::move(done), into, j == n};
        if (k + 1 < sources.size()) pending = io::start_read_back(gpu, texture(sources[k + 1]), whole(*drawing.doc));
    }
    if (previous.packed.valid()) previous.packed.get();
    if (auto r = wait_written(); !r) return r;
    return write(previous.image, previous.flattened);
}

std::expected<std::vector<uint8_t>, std::string> Engine::export_png_all_layers() {
    return with_all_layers(*this, [&] { return export_png(); });
}

std::expected<void, std::string> Engine::export_psd_all_layers(psd::Sink& file) {
    return with_all_layers(*this, [&] { return export_psd(file); });
}

uint64_t Engine::anim_color_histogram(uint32_t n, bool skip_bottom,
                                      std::optional<std::pair<uint32_t, uint32_t>>& size,
                                      gif::Histogram histogram) {
    return walk_frames(*this, n, skip_bottom, [&](DownscaledImage& img, uint64_t copies) {
        flatten_on_white(img.pixels);
        if (!size) size = std::pair{img.width, img.height};
        for (uint64_t k = 0; k < copies; ++k)
            gif::count_colors(histogram, img.pixels);
        return copies;
    });
}

uint64_t Engine::anim_frames_gif(uint32_t n, bool skip_bottom, uint32_t width, uint32_t height,
                                 GifWriter& writer) {
    return walk_frames(*this, n, skip_bottom, [&](DownscaledImage& img, uint64_t copies) -> uint64_t {
        if (img.width != width || img.height != height) return 0;
        flatten_on_white(img.pixels);
        for (uint64_t k = 0; k < copies; ++k)
            writer.add_frame(img.pixels);
        return copies;
    });
}

uint64_t Engine::anim_frames_png(uint32_t n, bool skip_bottom, std::vector<std::vector<uint8_t>>& frames) {
    return walk_frames(*this, n, skip_bottom, [&](DownscaledImage& img, uint64_t copies) -> uint64_t {
        auto png = io::encode_png(img.width, img.height, img.pixels, false);
        if (!png) return 0;
        for (uint64_t k = 0; k + 1 < copies; ++k)
            frames.push_back(*png);
        frames.push_back(std::move(*png));
        return copies;
    });
}
