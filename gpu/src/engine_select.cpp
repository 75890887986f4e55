// The selection: installing and storing masks, the selection tools, stay-inside-the-lines,
// filling and clearing the selection, and the clipboard (copy, cut, paste, move to a layer).
#include "engine.h"

#include <algorithm>
#include <cmath>

#include "engine_internal.h"
#include "fill.h"
#include "io_internal.h"
#include "logging.h"

using namespace engine;
using namespace engine::detail;

namespace {

// Non-zero bytes' rectangle; each row is scanned from both ends up to its first non-zero byte.
IRect mask_bounds(std::span<const uint8_t> mask, uint32_t w, uint32_t h) {
    // Bounds are half-open: x1 and y1 lie one past the last non-zero byte. Non-zero bytes at x 3
    // and 5 in row 2 alone give {3, 2, 6, 3}. An all-zero mask stays EMPTY, which upload_selection
    // reads as no selection.
    IRect r = IRect::EMPTY;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = mask.data() + size_t{y} * w;
        uint32_t a = 0;
        while (a < w && row[a] == 0)
            ++a;
        if (a == w) continue;
        uint32_t b = w - 1;
        // Needs no lower limit: row[a] is known to be non-zero, so the scan stops there at the
        // latest.
        while (row[b] == 0)
            --b;
        if (r.is_empty())
            r = {static_cast<int32_t>(a), static_cast<int32_t>(y), static_cast<int32_t>(b + 1),
                 static_cast<int32_t>(y + 1)};
        r.x0 = std::min(r.x0, static_cast<int32_t>(a));
        r.x1 = std::max(r.x1, static_cast<int32_t>(b + 1));
        // Rows are visited in rising order, so the latest non-empty row sets the bottom, while y0
        // keeps the value from the first one.
        r.y1 = static_cast<int32_t>(y + 1);
    }
    return r;
}

// Encoded copy of a mask for the undo history. nullopt stands for no selection at all, which is
// not the same as an encoded mask of zeros.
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

// The mask a new selection combines into, taken out of the drawing: the current selection when
// adding or subtracting, else a fresh mask of `fresh` bytes.
std::vector<uint8_t> take_selection_base(CanvasDoc& d, SelectCombine mode, uint8_t fresh) {
    std::optional<std::vector<uint8_t>> current = std::move(d.selection_bytes);
    // A moved-from optional still counts as filled, so it is reset explicitly. From here on the
    // drawing has no mask bytes, while selection_bounds still holds the old rectangle; the caller
    // must finish with upload_selection or deselect to bring the two back in step.
    d.selection_bytes.reset();
    if (mode != SelectCombine::Replace && current) return std::move(*current);
    return std::vector<uint8_t>(size_t{d.meta.width} * d.meta.height, fresh);
}

// One box pass: each byte becomes (S + r) / (2r + 1) of the 2r + 1 bytes around it, the edge
// bytes standing in for those outside. Running sums make it independent of r.
void box_line(const uint8_t* src, size_t stride, uint8_t* dst, size_t dstride, uint32_t n, uint32_t r) {
    if (n == 0) return;
    // Clamping the index lets the window run past both ends of the line. dst must not overlap src,
    // because bytes behind the write position are still read when they leave the window.
    const auto at = [&](int64_t i) -> uint64_t {
        return src[static_cast<size_t>(std::clamp<int64_t>(i, 0, int64_t{n} - 1)) * stride];
    };
    const uint64_t rr = r;
    // Sum of the window around byte 0: positions -r to 0 all read the first byte, which makes r +
    // 1 copies of it.
    uint64_t s = (rr + 1) * at(0);
    const uint64_t inside = std::min<uint64_t>(rr, n - 1);
    for (uint64_t k = 1; k <= inside; ++k)
        s += at(static_cast<int64_t>(k));
    // When r reaches past the end of the line, the rest of the window is filled with copies of the
    // last byte, so the sum still covers 2r + 1 values.
    s += (rr - inside) * at(int64_t{n} - 1);
    const uint64_t div = 2 * rr + 1;
    for (uint32_t i = 0; i < n; ++i) {
        // Adding r before dividing by 2r + 1 rounds to nearest. With r 1, the bytes 0, 0, 255, 255
        // give the sums 0, 255, 510, 765 and so the results 0, 85, 170, 255.
        dst[size_t{i} * dstride] = static_cast<uint8_t>((s + rr) / div);
        s += at(int64_t{i} + int64_t{r} + 1);
        s -= at(int64_t{i} - int64_t{r});
    }
}

} // namespace

// Installs a mask as the selection and keeps the bytes, their bounds and the GPU texture in step.
// A missing mask, one whose size differs from the canvas and one of only zeros all end as no
// selection. It records no undo step itself; that is up to selection_transaction around it.
// Without a drawing it panics, so callers check for one first.
void Engine::upload_selection(std::optional<std::vector<uint8_t>> mask) {
    if (!drawing.doc) logging::panic("upload_selection zonder tekening");
    const uint32_t w = drawing.doc->meta.width, h = drawing.doc->meta.height;
    redraw = true;
    const bool fits = mask && mask->size() == size_t{w} * h;
    const IRect b = fits ? mask_bounds(*mask, w, h) : IRect::EMPTY;
    // The texture keeps its old contents here. The code in this file goes by selection_bytes to
    // know whether there is a selection, not by the texture.
    if (b.is_empty()) {
        drawing.doc->selection_bytes.reset();
        drawing.doc->selection_bounds = IRect::EMPTY;
        return;
    }
    // The upload reads the mask, so it has to come before the move into selection_bytes below.
    gpu.queue.write_texture({drawing.doc->selection.texture, 0, {0, 0, 0}}, *mask, {0, w, h}, {w, h, 1});
    display.shown.valid = false; // the view shows the selection's edge
    drawing.doc->selection_bounds = b;
    drawing.doc->selection_bytes = std::move(mask);
}

// The selection as the user made it. While a held selection is open, selection_bytes contains the
// temporary region set by select_region_at, and the user's own mask waits in
// held_selection.before. The pointer refers into the drawing, so it is of no use once the
// selection is replaced.
const std::vector<uint8_t>* Engine::effective_selection() const {
    if (drawing.held_selection.open)
        return drawing.held_selection.before ? &*drawing.held_selection.before : nullptr;
    return drawing.doc && drawing.doc->selection_bytes ? &*drawing.doc->selection_bytes : nullptr;
}

// Runs body and records at most one undo step for whatever it did to the selection. Only the
// outermost call compares and records; nested calls just run their body. So when wand_select calls
// deselect halfway, the result is still a single step.
bool Engine::selection_transaction(const std::function<bool()>& body) {
    if (selection_depth != 0 || !drawing.doc) {
        ++selection_depth;
        const bool r = body();
        --selection_depth;
        return r;
    }
    // Encoded before body runs, since the bodies move the mask out of the drawing to change it in
    // place.
    auto before = stream_of(effective_selection());
    selection_depth = 1;
    const bool r = body();
    selection_depth = 0;
    auto after = drawing.doc ? stream_of(effective_selection()) : std::nullopt;
    // The comparison decides, not the result of body: a body can return false and still have
    // cleared the selection, as select_shape_canvas does for a tiny outline. A selection that ends
    // up the same adds nothing to the history.
    if (drawing.doc && before != after) push_selection_entry(*this, std::move(before), std::move(after));
    return r;
}

void Engine::select_all() {
    selection_transaction([this] {
        if (!drawing.doc) return false;
        const uint32_t n = drawing.doc->meta.width * drawing.doc->meta.height;
        upload_selection(std::vector<uint8_t>(n, 255));
        return true;
    });
}

// Drops the mask without touching the texture. With no drawing there is nothing to record, so it
// only asks for a redraw.
void Engine::deselect() {
    if (!drawing.doc) {
        redraw = true;
        return;
    }
    selection_transaction([this] {
        drawing.doc->selection_bytes.reset();
        drawing.doc->selection_bounds = IRect::EMPTY;
        redraw = true;
        return true;
    });
}

// Turns each coverage c into 255 - c, so a soft edge of 64 becomes 191. Inverting a full selection
// gives only zeros, which upload_selection turns into no selection.
void Engine::invert_selection() {
    selection_transaction([this] {
        if (!drawing.doc || !drawing.doc->selection_bytes) return false;
        std::vector<uint8_t> m = std::move(*drawing.doc->selection_bytes);
        drawing.doc->selection_bytes.reset();
        for (uint8_t& v : m)
            v = static_cast<uint8_t>(255 - v);
        upload_selection(std::move(m));
        return true;
    });
}

// Keeps a copy of the mask and returns how many are stored, or 0 if there was nothing to store.
// The newest mask is then at the returned count minus one for load_selection.
uint32_t Engine::store_selection() {
    if (!drawing.doc || !drawing.doc->selection_bytes) return 0;
    const uint32_t w = drawing.doc->meta.width, h = drawing.doc->meta.height;
    // Masks of another canvas size are dropped here, so afterwards every stored mask fits the
    // present drawing and the returned count matches the indices load_selection uses.
    std::erase_if(stored_selections, [&](const StoredSelection& s) { return s.width != w || s.height != h; });
    stored_selections.push_back({w, h, *drawing.doc->selection_bytes});
    // At most eight are kept. A ninth pushes out the oldest, which moves the index of each
    // remaining mask down by one.
    if (stored_selections.size() > 8) stored_selections.erase(stored_selections.begin());
    return static_cast<uint32_t>(stored_selections.size());
}

// Installs a copy of a stored mask; the stored one remains available. The index counts only masks
// with the size of this drawing: with one mask of another size followed by two that fit, index 1
// is the third in the list. An index past the end changes nothing here and returns false.
bool Engine::load_selection(uint32_t index) {
    return selection_transaction([this, index] {
        end_stroke();
        if (!drawing.doc) return false;
        uint32_t seen = 0;
        for (const StoredSelection& s : stored_selections) {
            if (s.width != drawing.doc->meta.width || s.height != drawing.doc->meta.height) continue;
            if (seen++ == index) {
                upload_selection(s.mask);
                return true;
            }
        }
        return false;
    });
}

// Picks the lasting selection over a temporary state: first the one set aside for a transform,
// then the result of effective_selection, which looks through a held region. The caller receives
// its own copy.
std::optional<std::vector<uint8_t>> Engine::selection_to_save() const {
    if (drawing.selection_before_transform) return *drawing.selection_before_transform;
    if (!drawing.doc) return std::nullopt;
    if (const auto* m = effective_selection()) return *m;
    return std::nullopt;
}

void Engine::restore_selection_before_transform() {
    // Taken out and reset before use, so a second call finds nothing and does no harm to a
    // selection made since.
    auto lifted = std::move(drawing.selection_before_transform);
    drawing.selection_before_transform.reset();
    if (!lifted) return;
    if (drawing.doc) upload_selection(std::move(lifted));
    redraw = true;
}

// Puts back the selection that select_region_at set aside. If there was none, before is nullopt
// and the upload leaves the drawing without a selection.
void Engine::end_held_selection() {
    if (!drawing.held_selection.open) return;
    auto held = std::move(drawing.held_selection.before);
    // Closed before the upload, so that effective_selection reads the drawing's own bytes again.
    drawing.held_selection = {};
    if (!drawing.doc) return;
    upload_selection(std::move(held));
}

// Installs an encoded mask, the reverse of stream_of, without going through selection_transaction,
// so no new undo step arises. A held selection is discarded instead of restored, because the
// stream replaces it anyway.
void Engine::apply_selection_stream(const std::optional<std::vector<uint8_t>>& stream) {
    drawing.held_selection = {};
    if (!drawing.doc) return;
    std::optional<std::vector<uint8_t>> mask;
    if (stream)
        mask = select_::rle_decode(*stream, size_t{drawing.doc->meta.width} * drawing.doc->meta.height);
    upload_selection(std::move(mask));
}

std::optional<std::pair<uint32_t, uint32_t>> Engine::screen_to_pixel(float x, float y) const {
    if (!drawing.doc) return std::nullopt;
    const Vec2 p = screen_to_canvas(Vec2{x, y});
    // Written as a negated test so that NaN coordinates are refused too. The right and bottom
    // edges are outside: on a canvas 100 wide, x 99.5 counts and x 100 does not.
    if (!(p.x >= 0.0f && p.x < static_cast<float>(drawing.doc->meta.width) && p.y >= 0.0f &&
          p.y < static_cast<float>(drawing.doc->meta.height)))
        return std::nullopt;
    return std::pair{geom::sat_cast<uint32_t>(p.x), geom::sat_cast<uint32_t>(p.y)};
}

// Takes screen coordinates as x, y pairs and hands them on in canvas coordinates. A loose value at
// the end is ignored: five numbers make two points.
bool Engine::select_shape(SelectShape kind, std::span<const float> screen, SelectCombine mode) {
    end_stroke();
    std::vector<Vec2> pts;
    for (size_t i = 0; i + 1 < screen.size(); i += 2)
        pts.push_back(screen_to_canvas(Vec2{screen[i], screen[i + 1]}));
    return select_shape_canvas(kind, pts, mode);
}

bool Engine::select_shape_canvas(SelectShape kind, std::span<const Vec2> points, SelectCombine mode) {
    return selection_transaction([&] {
        if (!drawing.doc) return false;
        const uint32_t w = drawing.doc->meta.width, h = drawing.doc->meta.height;
        const std::vector<Vec2> outline = select_::shape_outline(kind, points);
        // Shoelace sum: twice the signed area of the outline, with the last point joined to the
        // first. The sign depends on the drawing direction, hence the absolute value below.
        float sum = 0.0f;
        for (size_t i = 0; i < outline.size(); ++i) {
            const Vec2& a = outline[i];
            const Vec2& b = outline[(i + 1) % outline.size()];
            sum += a.x * b.y - b.x * a.y;
        }
        // Outlines under two square pixels count as no shape. A rectangle of 2 by 1 gives the sum
        // 4, area 2, and passes; 1 by 1 gives area 1 and does not. The negated comparison also
        // catches a NaN area.
        if (outline.size() < 3 || !(std::fabs(sum) / 2.0f >= 2.0f)) {
            // A shape that is too small clears the selection in replace mode, while add and
            // subtract leave the existing one alone.
            if (mode == SelectCombine::Replace) {
                drawing.doc->selection_bytes.reset();
                drawing.doc->selection_bounds = IRect::EMPTY;
                redraw = true;
            }
            return false;
        }
        const RectMask cov = select_::polygon_mask(outline, {0, 0, side_of(w), side_of(h)});
        // Subtracting without a selection starts from a fully selected canvas, so what remains is
        // everything outside the shape. The other modes start from zero, where combine simply
        // takes over the coverage.
        std::vector<uint8_t> base =
            take_selection_base(*drawing.doc, mode, mode == SelectCombine::Subtract ? 255 : 0);
        if (!cov.rect.is_empty()) {
            const auto cw = static_cast<size_t>(cov.rect.width());
            for (int32_t y = cov.rect.y0; y < cov.rect.y1; ++y)
                for (int32_t x = cov.rect.x0; x < cov.rect.x1; ++x) {
                    uint8_t& b = base[size_t(y) * w + size_t(x)];
                    // The coverage bytes are packed to their own rectangle, not to the canvas.
                    // With the rectangle at (10, 5) and 8 wide, pixel (12, 6) is byte 1 * 8 + 2 =
                    // 10.
                    b = combine(b, cov.bytes[size_t(y - cov.rect.y0) * cw + size_t(x - cov.rect.x0)], mode);
                }
        }
        upload_selection(std::move(base));
        return true;
    });
}

bool Engine::wand_select(float x, float y, float tolerance, bool sample_all, SelectCombine mode) {
    return selection_transaction([&] {
        // Pending work is finished or dropped before anything is read, since the fill depends on
        // the pixels as they stand. The drawing is checked only after these calls.
        end_stroke();
        cancel_edit();
        commit_layer_props();
        if (!drawing.doc || drawing.doc->meta.layers.empty()) return false;
        const auto px = screen_to_pixel(x, y);
        if (!px) return false;
        const uint32_t w = drawing.doc->meta.width, h = drawing.doc->meta.height;
        const gpu::Texture* src = nullptr;
        if (sample_all) {
            // The composite has to be brought up to date first; otherwise the fill would run on an
            // older picture.
            update_composite();
            src = &drawing.doc->flat.texture;
        } else {
            src = &drawing.doc
                       ->layers[drawing.doc->meta.layer_index(drawing.doc->meta.active_layer).value_or(0)]
                       .texture.texture;
        }
        const auto pixels = io::detail::read_back_packed(gpu, *src, {0, 0, side_of(w), side_of(h)});
        if (!pixels) return false;
        KeptFillMask kept(*drawing.doc);
        const FillMask& fill = kept.fill;
        // A fill that fails returns before take_selection_base, so the current selection is still
        // in place.
        if (!fill::flood_fill_into(kept.fill, pixels->bytes(), w, h, px->first, px->second, tolerance, 1))
            return false;
        // Here the fresh mask is zero in every mode, unlike in the shape tool. Subtracting without
        // a selection thus yields only zeros and returns false through the branch below.
        std::vector<uint8_t> base = take_selection_base(*drawing.doc, mode, 0);
        const size_t n = std::min(fill.mask.size(), base.size());
        for (size_t i = 0; i < n; ++i)
            base[i] = mode == SelectCombine::Replace ? fill.mask[i] : combine(base[i], fill.mask[i], mode);
        // Nothing left selected counts as failure for the caller, though the selection has really
        // been cleared. The deselect is nested, so the surrounding transaction records the change.
        if (std::ranges::none_of(base, [](uint8_t v) { return v != 0; })) {
            deselect();
            return false;
        }
        upload_selection(std::move(base));
        return true;
    });
}

// Uses the opacity of a layer as coverage, so half-transparent pixels become half selected.
// Subtracting without a selection starts from a full mask and gives the inverse of the layer's
// alpha.
bool Engine::select_layer_alpha(uint32_t layer_id, SelectCombine mode) {
    return selection_transaction([&] {
        end_stroke();
        cancel_edit();
        if (!drawing.doc) return false;
        const auto li = drawing.doc->meta.layer_index(layer_id);
        if (!li) return false;
        const uint32_t w = drawing.doc->meta.width, h = drawing.doc->meta.height;
        const auto pixels =
            io::read_back(gpu, drawing.doc->layers[*li].texture.texture, {0, 0, side_of(w), side_of(h)});
        if (!pixels) return false;
        std::vector<uint8_t> base =
            take_selection_base(*drawing.doc, mode, mode == SelectCombine::Subtract ? 255 : 0);
        const size_t n = std::min(pixels->size() / 4, base.size());
        for (size_t i = 0; i < n; ++i) {
            // Four bytes per pixel with alpha last: pixel 2 has its alpha in byte 11.
            const uint8_t a = (*pixels)[i * 4 + 3];
            base[i] = mode == SelectCombine::Replace ? a : combine(base[i], a, mode);
        }
        if (std::ranges::none_of(base, [](uint8_t v) { return v != 0; })) {
            deselect();
            return false;
        }
        upload_selection(std::move(base));
        return true;
    });
}

// Softens the edge with three rounds of box blur, which together come close to a Gaussian blur.
// Since box_line repeats the edge bytes, a selection that touches the canvas border does not fade
// there.
bool Engine::feather_selection(float amount) {
    return selection_transaction([&] {
        if (!drawing.doc || !drawing.doc->selection_bytes) return false;
        std::vector<uint8_t> m = std::move(*drawing.doc->selection_bytes);
        drawing.doc->selection_bytes.reset();
        const uint32_t w = drawing.doc->meta.width, h = drawing.doc->meta.height;
        // An amount of 10 gives 5.88 and so radius 6. The minimum is 1, which means that an amount
        // of 0 still blurs a little.
        const uint32_t r = std::max<uint32_t>(geom::sat_cast<uint32_t>(std::round(amount / 1.7f)), 1);
        std::vector<uint8_t> tmp(m.size());
        // Each round goes over the rows into tmp and over the columns back into m. This gives
        // box_line the separate target it needs and leaves the result in m.
        for (int pass = 0; pass < 3; ++pass) {
            for (uint32_t y = 0; y < h; ++y)
                box_line(&m[size_t{y} * w], 1, &tmp[size_t{y} * w], 1, w, r);
            for (uint32_t x = 0; x < w; ++x)
                box_line(&tmp[x], w, &m[x], w, h, r);
        }
        upload_selection(std::move(m));
        return true;
    });
}

// Limits painting to the region around a point, enclosed by the lines of the first visible
// reference layer. The region becomes a temporary selection, with the user's own set aside in
// held_selection until end_held_selection. No transaction is involved, so the undo history does
// not see it. On false the selection has not been replaced by a region.
bool Engine::select_region_at(float x, float y) {
    end_stroke();
    if (!tools.stay_inside || !drawing.doc) return false;
    const auto px = screen_to_pixel(x, y);
    if (!px) return false;
    const auto& layers = drawing.doc->meta.layers;
    const auto ref =
        std::ranges::find_if(layers, [](const LayerMeta& l) { return l.reference && l.visible; });
    // When the reference layer is itself the active layer, no region is set.
    if (ref == layers.end() || ref->id == drawing.doc->meta.active_layer) return false;
    const uint32_t w = drawing.doc->meta.width, h = drawing.doc->meta.height;
    // Reading back from the GPU is avoided as long as the layer, its revision and the size are the
    // same. Pixel edits raise rev, so changed lines are read again; a new pixel edit has to keep
    // doing that.
    const bool cached = drawing.lines_cache && drawing.lines_cache->layer_id == ref->id &&
                        drawing.lines_cache->rev == ref->rev &&
                        drawing.lines_cache->pixels.size() == size_t{w * h * 4};
    if (!cached) {
        auto pixels =
            io::read_back(gpu, drawing.doc->layers[static_cast<size_t>(ref - layers.begin())].texture.texture,
                          {0, 0, side_of(w), side_of(h)});
        if (!pixels) return false;
        drawing.lines_cache = LinesCache{ref->id, ref->rev, std::move(*pixels)};
    }
    auto region = fill::flood_fill_gaps(drawing.lines_cache->pixels, w, h, px->first, px->second, 0.25f, 2,
                                        tools.gap_size);
    if (!region) return false;
    // A region of fewer than 16 pixels is refused before anything is installed.
    if (std::ranges::count_if(region->mask, [](uint8_t v) { return v != 0; }) < 16) return false;
    if (!drawing.doc->selection_bytes) {
        upload_selection(std::move(region->mask));
        // Marked as held with no earlier mask, so that ending it removes the selection again.
        drawing.held_selection = {true, std::nullopt};
    } else {
        std::vector<uint8_t> own = *drawing.doc->selection_bytes;
        std::vector<uint8_t> limited = std::move(region->mask);
        // Only what lies in both stays, at the lower coverage: region 255 and own 100 give 100.
        for (size_t i = 0; i < limited.size() && i < own.size(); ++i)
            limited[i] = std::min(limited[i], own[i]);
        if (std::ranges::all_of(limited, [](uint8_t v) { return v == 0; })) {
            // Installed as is: through upload_selection an empty mask would mean no
            // selection, and the stroke would paint everywhere instead of nowhere.
            gpu.queue.write_texture({drawing.doc->selection.texture, 0, {0, 0, 0}}, limited, {0, w, h},
                                    {w, h, 1});
            display.shown.valid = false;
            drawing.doc->selection_bounds = IRect::EMPTY;
            drawing.doc->selection_bytes = std::move(limited);
            redraw = true;
        } else {
            upload_selection(std::move(limited));
        }
        // The untouched copy is what comes back later; the drawing itself now contains only the
        // limited mask.
        drawing.held_selection = {true, std::move(own)};
    }
    return true;
}

// Switching off also frees the cached pixels of the reference layer, which take four bytes per
// canvas pixel.
void Engine::set_stay_inside(bool on) {
    tools.stay_inside = on;
    if (!on) drawing.lines_cache.reset();
}

// Returns the value really in use, so a request for 100 comes back as 64.
uint32_t Engine::set_gap_size(uint32_t n) {
    tools.gap_size = std::min<uint32_t>(n, 64);
    return tools.gap_size;
}

// Changes one rectangle of a layer with a filter pass and records the step. The copy before, the
// pass and the copy after go into one encoder in that order; any other order would put the wrong
// pixels in the undo step. The texture b is the second input of the filter, such as the selection
// for a fill.
void detail::pixel_rect_edit(Engine& e, std::size_t li, IRect r, std::string_view entry, const FU& record,
                             const gpu::TextureView& b) {
    GpuLayer& layer = e.drawing.doc->layers[li];
    gpu::CommandEncoder enc = e.gpu.device.create_command_encoder();
    gpu::TextureRecord before = e.snapshot_region(enc, layer.texture.texture, r);
    // The pass reads the rectangle from its undo copy and draws only the rectangle, straight
    // into the layer: no working texture to copy back from.
    FU from_copy = record;
    // The undo copy holds just the rectangle, so the filter is told where on the canvas that copy
    // begins.
    from_copy.a_x = r.x0, from_copy.a_y = r.y0;
    e.run_filter(enc, e.gpu.pipelines.filter(entry), 0, from_copy, before.view, b, layer.texture.view, r);
    gpu::TextureRecord after = e.snapshot_region(enc, layer.texture.texture, r);
    e.gpu.queue.submit(enc.finish());
    // The layer id is still 0 here; record_pixel_step fills it in.
    record_pixel_step(e, li, {0, r, std::move(after), std::move(before), {}}, false);
}

// Everything that must follow a pixel change once the texture is written: tiles, revision, redraw
// and undo. flat_done tells that the flat picture already contains the change, in which case only
// the display has to catch up.
void detail::record_pixel_step(Engine& e, std::size_t li, UndoEntry::PixelRect step, bool flat_done) {
    const IRect r = step.rect;
    e.mark_tiles_dirty(li, r);
    e.drawing.doc->meta.layers[li].rev += 1;
    if (flat_done)
        e.display.shown.stale = IRect::union_(e.display.shown.stale, r);
    // The partial composite redraws the active layer and those above it.
    else if (li == e.drawing.doc->meta.layer_index(e.drawing.doc->meta.active_layer).value_or(0))
        e.drawing.doc->dirty = IRect::union_(e.drawing.doc->dirty, r);
    else
        e.drawing.doc->recomposite = true;
    // The undo step names the layer by id, since its index can shift when layers are added.
    step.layer_id = e.drawing.doc->meta.layers[li].id;
    e.push_undo(UndoEntry{std::move(step)});
}

bool Engine::fill_selection(Rgb colour, float opacity) {
    if (active_layer_locked()) return false;
    end_stroke();
    cancel_edit();
    commit_layer_props();
    // Checked after the pending work is closed, as that can change the state. Empty bounds also
    // occur with a mask present: select_region_at installs an all-zero one when the region and the
    // user's selection do not meet.
    if (!drawing.doc || drawing.doc->meta.layers.empty() || !drawing.doc->selection_bytes ||
        drawing.doc->selection_bounds.is_empty())
        return false;
    const uint32_t w = drawing.doc->meta.width, h = drawing.doc->meta.height;
    const IRect r = IRect::intersect(drawing.doc->selection_bounds, {0, 0, side_of(w), side_of(h)});
    const size_t active = drawing.doc->meta.layer_index(drawing.doc->meta.active_layer).value_or(0);
    // With alpha lock on, the fill gets an extra flag; the filter itself does the rest.
    const uint32_t flags = drawing.doc->meta.layers[active].alpha_lock ? 4u : 0u;
    pixel_rect_edit(*this, active, r, "fs_fill",
                    identity_fu(w, h, flags, {colour[0], colour[1], colour[2], clamp_unit(opacity)}),
                    drawing.doc->selection.view);
    return true;
}

// Clears the selected part of a layer, or all of it through clear_layer_all if there is no
// selection.
void Engine::clear_layer(uint32_t layer_id) {
    if (!drawing.doc || !drawing.doc->selection_bytes) {
        clear_layer_all(layer_id);
        return;
    }
    end_stroke();
    cancel_edit();
    // Looked at again because the two calls above may have changed the drawing or its selection.
    if (!drawing.doc || !drawing.doc->selection_bytes) return;
    const auto li = drawing.doc->meta.layer_index(layer_id);
    // A locked layer is never changed, with or without a selection.
    if (!li || drawing.doc->meta.layers[*li].locked) return;
    // Flag 1 alone gives the selected pixels, as in copy_selection; together with 2 it gives what
    // is left without them.
    pixel_rect_edit(*this, *li, drawing.doc->selection_bounds, "fs_mask",
                    identity_fu(drawing.doc->meta.width, drawing.doc->meta.height, 1u | 2u, {0, 0, 0, 0}),
                    res.dummy_rgba.view);
}

// Copies the active layer's selected pixels, or all its content if nothing is selected. An empty
// layer without a selection returns false and leaves the earlier clipboard as it was. A locked
// layer can be copied, since nothing in it changes.
bool Engine::copy_selection() {
    end_stroke();
    cancel_edit();
    if (!drawing.doc || drawing.doc->meta.layers.empty()) return false;
    const uint32_t w = drawing.doc->meta.width, h = drawing.doc->meta.height;
    const size_t active = drawing.doc->meta.layer_index(drawing.doc->meta.active_layer).value_or(0);
    const bool sel = drawing.doc->selection_bytes.has_value();
    IRect r = drawing.doc->selection_bounds;
    if (!sel) {
        const auto b = layer_content_bounds(active);
        if (!b) return false;
        r = *b;
    }
    // The clipboard texture is as large as the canvas, so the pixels keep their place. The
    // rectangle and size go along because a paste may land in a drawing with other dimensions.
    gpu::TextureRecord tex =
        canvas_texture(gpu.device, "clipboard", w, h, gpu::TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    run_filter(enc, gpu.pipelines.filter("fs_mask"), 0, identity_fu(w, h, sel ? 1u : 0u, {0, 0, 0, 0}),
               drawing.doc->layers[active].texture.view, res.dummy_rgba.view, tex.view);
    gpu.queue.submit(enc.finish());
    clipboard = Clipboard{std::move(tex), r, w, h};
    return true;
}

bool Engine::cut_selection() {
    // Cutting from a locked layer would copy without clearing: refuse the whole cut.
    if (active_layer_locked()) return false;
    // Copying comes first, and if it fails nothing is cleared.
    if (!copy_selection()) return false;
    clear_layer(
        drawing.doc->meta.layers[drawing.doc->meta.layer_index(drawing.doc->meta.active_layer).value_or(0)]
            .id);
    return true;
}

std::optional<uint32_t> Engine::paste_as_layer() {
    end_stroke();
    cancel_edit();
    commit_layer_props();
    if (!clipboard || !drawing.doc) return std::nullopt;
    if (drawing.doc->meta.layers.size() >= layer_limit()) return std::nullopt;
    const uint32_t w = drawing.doc->meta.width, h = drawing.doc->meta.height;
    GpuLayer layer = GpuLayer::new_(gpu, w, h);
    // Only the rectangle is copied in below, so the rest of the new layer has to be made
    // transparent here.
    clear_texture(layer.texture);
    const IRect cr = clipboard->rect;
    // Clipped to both the canvas and the clipboard texture, as a copy may not reach outside
    // either. Content from x 1500 to 1900 pasted on a canvas 1600 wide keeps 1500 to 1600. If
    // nothing remains, an empty layer is still added.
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

// Lifts the selected pixels, or the whole content without a selection, from the active layer into
// another or a new one, and returns the id of the receiver. All refusals on locks, masks, the
// layer limit and an empty piece come before the first change. Both halves form one undo step.
std::optional<uint32_t> Engine::move_selection_to_layer(bool to_existing, uint32_t target) {
    end_stroke();
    cancel_edit();
    commit_layer_props();
    if (!drawing.doc || drawing.doc->meta.layers.empty()) return std::nullopt;
    const uint32_t w = drawing.doc->meta.width, h = drawing.doc->meta.height;
    size_t si = drawing.doc->meta.layer_index(drawing.doc->meta.active_layer).value_or(0);
    if (drawing.doc->meta.layers[si].locked || drawing.doc->meta.layers[si].mask) return std::nullopt;
    const uint32_t source_id = drawing.doc->meta.layers[si].id;
    std::optional<size_t> ti;
    if (to_existing) {
        ti = drawing.doc->meta.layer_index(target);
        if (!ti || *ti == si || drawing.doc->meta.layers[*ti].locked || drawing.doc->meta.layers[*ti].mask)
            return std::nullopt;
    } else if (drawing.doc->meta.layers.size() >= layer_limit()) {
        return std::nullopt;
    }
    const bool sel = drawing.doc->selection_bytes.has_value();
    IRect r = drawing.doc->selection_bounds;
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
                   drawing.doc->layers[si].texture.view, res.dummy_rgba.view, piece_tex.view);
        gpu.queue.submit(enc.finish());
    }
    const auto piece = io::read_back(gpu, piece_tex.texture, r);
    if (!piece) return std::nullopt;
    // A piece with zero alpha everywhere is refused; moving it would only add an empty layer and
    // an undo step without effect.
    bool visible = false;
    for (size_t i = 3; i < piece->size(); i += 4)
        visible |= (*piece)[i] != 0;
    if (!visible) return std::nullopt;

    std::vector<UndoEntry> steps;
    uint32_t receiver = 0;
    if (ti) {
        GpuLayer& t = drawing.doc->layers[*ti];
        gpu::CommandEncoder enc = gpu.device.create_command_encoder();
        gpu::TextureRecord before = snapshot_region(enc, t.texture.texture, r);
        // Submitted before the upload further down, so the undo copy contains the receiver's old
        // pixels.
        gpu.queue.submit(enc.finish());
        auto dst = io::read_back(gpu, t.texture.texture, r);
        if (!dst) return std::nullopt;
        for (size_t i = 0; i < dst->size(); i += 4) {
            const uint32_t sa = (*piece)[i + 3];
            for (size_t k = 0; k < 4; ++k) {
                // Lays the piece over the receiver with premultiplied colour, alpha included as
                // fourth channel. A receiver value of 200 under a piece with alpha 128 and value
                // 100 gives (200 * 127 + 127) / 255 + 100 = 200. The sum is capped at 255 before
                // it goes back into a byte.
                const uint32_t v = (uint32_t{(*dst)[i + k]} * (255 - sa) + 127) / 255 + (*piece)[i + k];
                (*dst)[i + k] = static_cast<uint8_t>(std::min<uint32_t>(v, 255));
            }
        }
        io::upload_rect(gpu, t.texture.texture, r, *dst);
        gpu::CommandEncoder enc2 = gpu.device.create_command_encoder();
        gpu::TextureRecord after = snapshot_region(enc2, t.texture.texture, r);
        gpu.queue.submit(enc2.finish());
        mark_tiles_dirty(*ti, r);
        drawing.doc->meta.layers[*ti].rev += 1;
        receiver = drawing.doc->meta.layers[*ti].id;
        steps.push_back(pixel_entry(receiver, r, std::move(before), std::move(after)));
    } else {
        std::string name = drawing.doc->meta.layers[si].name + " (stuk)";
        GpuLayer layer = GpuLayer::new_(gpu, w, h);
        clear_texture(layer.texture);
        io::upload_rect(gpu, layer.texture.texture, r, *piece);
        const auto added = push_layer(std::move(layer), std::move(name), std::nullopt);
        if (!added) return std::nullopt;
        receiver = *added;
        // push_layer has already recorded its own step. That is taken out of the history again and
        // put in the group, otherwise undoing the move would take two steps.
        steps.push_back(take_last_undo_entry(*this));
        // Adding a layer can shift the source, so its index is looked up again by id. The
        // reference s below is taken only after this, because the layer list may have moved in
        // memory.
        si = drawing.doc->meta.layer_index(source_id).value_or(si);
    }
    GpuLayer& s = drawing.doc->layers[si];
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    gpu::TextureRecord before = snapshot_region(enc, s.texture.texture, r);
    if (sel) {
        // The pass cannot read and write the same texture, so the remainder goes to scratch_a
        // first. Only the rectangle is copied back.
        run_filter(enc, gpu.pipelines.filter("fs_mask"), 0, identity_fu(w, h, 1u | 2u, {0, 0, 0, 0}),
                   s.texture.view, res.dummy_rgba.view, drawing.doc->scratch_a.view);
        engine::copy_texture_rect(enc, drawing.doc->scratch_a.texture, s.texture.texture, r);
        gpu::TextureRecord after = snapshot_region(enc, s.texture.texture, r);
        gpu.queue.submit(enc.finish());
        steps.push_back(pixel_entry(drawing.doc->meta.layers[si].id, r, std::move(before), std::move(after)));
    } else {
        // The copy for undo has to be submitted before the upload of zeros, or it would capture
        // the cleared pixels.
        gpu.queue.submit(enc.finish());
        io::upload_rect(gpu, s.texture.texture, r,
                        std::vector<uint8_t>(size_t(r.width()) * size_t(r.height()) * 4, 0));
        gpu::CommandEncoder enc2 = gpu.device.create_command_encoder();
        gpu::TextureRecord after = snapshot_region(enc2, s.texture.texture, r);
        gpu.queue.submit(enc2.finish());
        steps.push_back(pixel_entry(drawing.doc->meta.layers[si].id, r, std::move(before), std::move(after)));
    }
    mark_tiles_dirty(si, r);
    drawing.doc->meta.layers[si].rev += 1;
    // Two layers have changed, possibly below the active one, so a partial redraw from the active
    // layer upwards is not enough.
    drawing.doc->recomposite = true;
    push_undo(group_entry(std::move(steps)));
    return receiver;
}

void detail::push_selection_entry(Engine& e, std::optional<std::vector<uint8_t>> before,
                                  std::optional<std::vector<uint8_t>> after) {
    e.push_undo(UndoEntry{UndoEntry::SelectionChange{std::move(before), std::move(after)}});
}

// Takes back the step recorded last, so the caller can place it in a group. With an undo group
// open, new steps are gathered there, so that is searched first. An empty history panics: the
// caller must be sure that a step was just recorded.
UndoEntry detail::take_last_undo_entry(Engine& e) {
    auto& u = e.drawing.doc->undo;
    if (u.group && !u.group->empty()) {
        UndoEntry entry = std::move(u.group->back());
        u.group->pop_back();
        return entry;
    }
    if (u.history.empty()) logging::panic("take_last_undo_entry: geschiedenis leeg");
    UndoEntry entry = std::move(u.history.back());
    u.history.pop_back();
    ++u.changes;
    return entry;
}

// Makes a whole layer transparent, whatever the selection. Unknown and locked layers are left
// alone, and that is tested before the running stroke is ended.
void Engine::clear_layer_all(uint32_t layer_id) {
    if (!drawing.doc) return;
    const auto li = drawing.doc->meta.layer_index(layer_id);
    if (!li || drawing.doc->meta.layers[*li].locked) return;
    end_stroke();
    commit_layer_props();
    if (!drawing.doc) return;
    const IRect r{0, 0, side_of(drawing.doc->meta.width), side_of(drawing.doc->meta.height)};
    if (r.is_empty()) return;
    const gpu::Texture& tex = drawing.doc->layers[*li].texture.texture;
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    gpu::TextureRecord before = snapshot_region(enc, tex, r);
    // A pass without drawing commands: clearing the target at its start does all the work. The
    // undo copy stands before it in the same encoder and so still gets the old pixels.
    enc.begin_render_pass({"leeg", {{drawing.doc->layers[*li].texture.view, 0, 0, gpu::Color{}}}}).end();
    gpu.queue.submit(enc.finish());
    mark_tiles_dirty(*li, r);
    drawing.doc->meta.layers[*li].rev += 1;
    drawing.doc->recomposite = true;
    // No after image: the whole layer is transparent after the change.
    push_undo(UndoEntry{UndoEntry::PixelRect{layer_id, r, std::nullopt, std::move(before), {}}});
}
