// The undo history: the entries' memory charge, the stack's push, trim and groups, undo and
// redo of every kind of entry, and the snapshots of layer regions the entries hold.
#include "engine.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "engine_internal.h"
#include "logging.h"

using namespace engine;
using namespace engine::detail;

namespace {

// Four bytes a pixel, widened before multiplying, since 40000 by 40000 pixels would not fit in 32
// bits. A region of 100 by 50 counts 20000.
uint64_t pixel_bytes(const IRect& r) {
    return r.is_empty() ? 0 : static_cast<uint64_t>(r.width()) * static_cast<uint64_t>(r.height()) * 4;
}

// Joins several lambdas into one visitor, in which overload resolution picks the one for the
// entry's kind and a generic lambda takes the rest.
template <class... F> struct overloaded : F... { using F::operator()...; };

// What undo and redo settle first: a running selection transform goes back to where it
// began, an open edit is dropped unapplied, the open stroke and pending properties commit.
void settle_for_history(Engine& e) {
    e.cancel_edit();
    e.end_stroke();
    e.commit_layer_props();
}

// Takes the layer out (backwards for an addition) or puts it back; `e` is the addition's payload.
template <class Kind> Kind move_layer(Engine& en, Kind e, bool take_out) {
    // The texture changes owner here: taken out it goes from the document into the returned entry,
    // put back it returns to the document and the entry is left without one. The result is what
    // the opposite step needs.
    CanvasDoc& d = *en.drawing.doc;
    if (take_out) {
        // The id comes first because the layer may have changed place since; the stored position
        // is the fallback.
        std::size_t i = d.meta.layer_index(e.meta.id).value_or(static_cast<std::size_t>(e.position));
        if (i >= d.layers.size()) return e; // nothing to take out
        GpuLayer gl = std::move(d.layers[i]);
        LayerMeta meta = std::move(d.meta.layers[i]);
        // layers and meta.layers run in parallel, so both must lose or gain the same index or
        // pixels and properties no longer match.
        d.layers.erase(d.layers.begin() + static_cast<std::ptrdiff_t>(i));
        d.meta.layers.erase(d.meta.layers.begin() + static_cast<std::ptrdiff_t>(i));
        // The active id must name an existing layer: if it was the one taken out, the last layer
        // takes over, and 0 stands for an empty list.
        if (d.meta.layers.empty())
            d.meta.active_layer = 0;
        else if (!d.meta.layer_index(d.meta.active_layer))
            d.meta.active_layer = d.meta.layers.back().id;
        d.removed_layers.insert(meta.id);
        d.recomposite = true;
        // The entry's own position goes back, not the index just found, so repeated undo and redo
        // aim at the same place.
        return Kind{e.position, std::move(gl.texture), std::move(meta)};
    }
    // An entry without a texture cannot rebuild its layer, so this stops the program before either
    // list is touched.
    if (!e.held) logging::panic("laag ontbreekt");
    // The list may be shorter than it was, and the layer then goes to the end.
    const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(e.position), d.layers.size());
    GpuLayer gl;
    gl.texture = std::move(*e.held);
    d.layers.insert(d.layers.begin() + static_cast<std::ptrdiff_t>(at), std::move(gl));
    d.meta.layers.insert(d.meta.layers.begin() + static_cast<std::ptrdiff_t>(at), e.meta);
    // The layer's tiles are on disk again and must be written back, not deleted.
    d.removed_layers.erase(e.meta.id);
    // Has to follow the insertion, because the index refers to the new list.
    en.mark_tiles_dirty(at, canvas_rect(d));
    d.meta.active_layer = e.meta.id;
    d.recomposite = true;
    return Kind{e.position, std::nullopt, std::move(e.meta)};
}

// The layer's properties as they were; its id, content revision, stored tiles and text (which
// changes outside the history) stay as they are now.
void copy_props(LayerMeta& live, const LayerMeta& from) {
    // Starting from a full copy means that a field added to LayerMeta is restored by default; one
    // that must stay live has to be named below.
    LayerMeta next = from;
    next.id = live.id;
    next.rev = live.rev;
    next.tiles = std::move(live.tiles);
    next.text = std::move(live.text);
    live = std::move(next);
}

// The step's rectangle made its before image (transparent without one) with the first n of its
// fills painted in turn, into the layer; false when the image cannot be read.
bool put_fills(Engine& en, const gpu::Texture& layer, const UndoEntry::PixelRect& e, std::size_t n) {
    // Rebuilds the rectangle in memory and writes it to the layer in one go. n must not exceed the
    // number of fills. The layer is not touched until the image is complete, so a failed read
    // leaves it as it was.
    const IRect r = e.rect;
    // The before image holds just the rectangle, so it is read from its own origin and not from
    // the place in the layer.
    const IRect own{0, 0, r.x1 - r.x0, r.y1 - r.y0};
    std::vector<uint8_t> px;
    if (e.before) {
        auto back = io::read_back(en.gpu, e.before->texture, own);
        if (!back) return false;
        px = std::move(*back);
    } else {
        px.assign(pixel_bytes(r), 0);
    }
    const std::size_t stride = static_cast<std::size_t>(r.width()) * 4;
    // The order matters, as a later fill paints over an earlier one.
    for (std::size_t k = 0; k < n; ++k)
        paint_spans(*e.fills[k], px.data(), stride);
    en.gpu.queue.write_texture({layer, 0, {static_cast<uint32_t>(r.x0), static_cast<uint32_t>(r.y0), 0}}, px,
                               {0, static_cast<uint32_t>(stride), static_cast<uint32_t>(r.height())},
                               {static_cast<uint32_t>(r.width()), static_cast<uint32_t>(r.height()), 1});
    return true;
}

} // namespace

uint64_t UndoEntry::byte_size() const {
    return std::visit(overloaded{
                          [](const PixelRect& e) {
                              // Counts the images that are really held: 100 by 50 pixels with both
                              // before and after is 40000 bytes, plus the fills.
                              uint64_t n = pixel_bytes(e.rect) * ((e.after ? 1 : 0) + (e.before ? 1 : 0));
                              for (const auto& f : e.fills)
                                  n += f->byte_size();
                              return n;
                          },
                          [](const LayerAdded& e) {
                              // A layer weighs its full texture while the entry holds it and 64
                              // bytes otherwise, so the same entry can change weight when it is
                              // undone or redone.
                              return e.held ? uint64_t{e.held->width()} * e.held->height() * 4 : uint64_t{64};
                          },
                          [](const LayerRemoved& e) {
                              return e.held ? uint64_t{e.held->width()} * e.held->height() * 4 : uint64_t{64};
                          },
                          [](const SelectionChange& e) {
                              return 64 + (e.before ? e.before->size() : 0) + (e.after ? e.after->size() : 0);
                          },
                          [](const EntryGroup& e) {
                              // Members are weighed by the same function, so a group costs as much
                              // as its steps would cost apart.
                              uint64_t n = 0;
                              for (const UndoEntry& m : e.entries)
                                  n += m.byte_size();
                              return n;
                          },
                          [](const auto&) { return uint64_t{64}; },
                      },
                      kind);
}

void UndoStack::push(UndoEntry entry) {
    // While a group is open, its steps leave the redo list, the change count and the budget alone;
    // all three are dealt with when end_group pushes the result.
    if (group) {
        group->push_back(std::move(entry));
        return;
    }
    // The redo steps followed from a state that this new step replaces, so they can no longer be
    // applied.
    redo.clear();
    history.push_back(std::move(entry));
    ++changes;
    trim();
}

void UndoStack::trim() {
    // The redo entries count towards the budget too, although the loop below drops from history
    // alone.
    const auto total = [&] {
        uint64_t n = 0;
        for (const UndoEntry& e : history)
            n += e.byte_size();
        for (const UndoEntry& e : redo)
            n += e.byte_size();
        return n;
    };
    // The oldest steps go first and the newest one stays even when it is over budget. With a
    // budget of 100, history weights 60 and 30 and a redo of 40, the 60 is dropped and 70 remains.
    while (history.size() >= 2 && (history.size() > max_entries || total() > budget_bytes))
        history.pop_front();
}

std::size_t UndoStack::end_group() {
    if (!group) return 0;
    std::vector<UndoEntry> members = std::move(*group);
    // Must come before push, which would otherwise add the members to the group being closed.
    group.reset();
    const std::size_t n = members.size();
    // A single step is stored without a wrapper and an empty group leaves no entry, so undo never
    // meets a step that does nothing because its group was empty.
    if (n == 1)
        push(std::move(members.front()));
    else if (n >= 2)
        push(UndoEntry{UndoEntry::EntryGroup{std::move(members)}});
    return n;
}

// Without a drawing the entry is dropped, though a redraw is still asked for.
void Engine::push_undo(UndoEntry entry) {
    if (!drawing.doc) {
        redraw = true;
        return;
    }
    drawing.doc->undo.push(std::move(entry));
    drawing.doc->modified = true;
    redraw = true;
}

void Engine::begin_undo_group() {
    // Work still pending is committed first so that it falls outside the new group. A group that
    // is already open simply continues; groups do not nest here.
    end_stroke();
    commit_layer_props();
    if (drawing.doc && !drawing.doc->undo.group) drawing.doc->undo.group.emplace();
}

std::size_t Engine::end_undo_group() {
    // Committed before the group closes, so a stroke or property change still pending becomes part
    // of it.
    end_stroke();
    commit_layer_props();
    return drawing.doc ? drawing.doc->undo.end_group() : 0;
}

void Engine::clear_history() {
    end_stroke();
    commit_layer_props();
    if (!drawing.doc) return;
    // An open group would survive the two clears and bring its steps back later, so it is closed
    // into the history first.
    drawing.doc->undo.end_group();
    drawing.doc->undo.history.clear();
    drawing.doc->undo.redo.clear();
    ++drawing.doc->undo.changes;
}

bool Engine::undo() {
    // Comes before any look at the stack, because work committed here can add the very entry that
    // has to be undone.
    settle_for_history(*this);
    if (!drawing.doc) return false;
    // Closes an open group so that its steps are undone together, as one entry.
    drawing.doc->undo.end_group();
    if (drawing.doc->undo.history.empty()) return false;
    UndoEntry e = std::move(drawing.doc->undo.history.back());
    drawing.doc->undo.history.pop_back();
    ++drawing.doc->undo.changes;
    // The entry is given away and a new one comes back, because undoing can move a texture into it
    // or out of it. What comes back is what redo will apply.
    UndoEntry back = apply_undo_entry(std::move(e), true);
    drawing.doc->undo.redo.push_back(std::move(back));
    // The returned entry can weigh more than the one taken off, for example when an added layer's
    // texture now lies in it.
    drawing.doc->undo.trim();
    drawing.doc->modified = true;
    redraw = true;
    return true;
}

bool Engine::redo() {
    settle_for_history(*this);
    if (!drawing.doc || drawing.doc->undo.redo.empty()) return false;
    UndoEntry e = std::move(drawing.doc->undo.redo.back());
    drawing.doc->undo.redo.pop_back();
    UndoEntry fwd = apply_undo_entry(std::move(e), false);
    // Goes straight onto the history, since push() would clear the remaining redo steps.
    drawing.doc->undo.history.push_back(std::move(fwd));
    ++drawing.doc->undo.changes;
    drawing.doc->undo.trim();
    drawing.doc->modified = true;
    redraw = true;
    return true;
}

gpu::TextureRecord Engine::snapshot_region(gpu::CommandEncoder& enc, const gpu::Texture& layer,
                                           IRect rect) const {
    // The copy is merely recorded in enc, so the snapshot has its pixels once the caller submits,
    // and changes to the layer must come after it in order.
    gpu::TextureRecord t = undo_texture(gpu.device, "undo", rect);
    copy_layer_region(enc, layer, t.texture, rect);
    return t;
}

std::vector<gpu::TextureRecord> detail::snapshot_layers(const Engine& e, gpu::CommandEncoder& enc,
                                                        std::span<const std::size_t> indices, IRect rect) {
    if (!e.drawing.doc) logging::panic("snapshot_layers zonder tekening");
    std::vector<gpu::TextureRecord> out;
    out.reserve(indices.size());
    // The snapshots come back in the order of the indices, so a caller can pair them by position.
    for (std::size_t i : indices) {
        if (i >= e.drawing.doc->layers.size()) logging::panic("snapshot_layers: laag buiten de lijst");
        out.push_back(e.snapshot_region(enc, e.drawing.doc->layers[i].texture.texture, rect));
    }
    return out;
}

// The rectangle is given in layer pixels and lands at the origin of the snapshot; restore_region
// makes the same trip back and needs the same rectangle.
void detail::copy_layer_region(gpu::CommandEncoder& enc, const gpu::Texture& layer,
                               const gpu::Texture& snapshot, IRect rect) {
    if (rect.is_empty()) return;
    // A negative coordinate would wrap in the cast below, -1 becoming 4294967295, so it stops here
    // with a clear message.
    if (rect.x0 < 0 || rect.y0 < 0) logging::panic("copy_layer_region: rechthoek buiten de laag");
    enc.copy_texture_to_texture(
        {layer, 0, {static_cast<uint32_t>(rect.x0), static_cast<uint32_t>(rect.y0), 0}},
        {snapshot, 0, {0, 0, 0}},
        {static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height()), 1});
}

void detail::restore_region(gpu::CommandEncoder& enc, const gpu::Texture& snapshot, const gpu::Texture& layer,
                            IRect rect) {
    if (rect.is_empty()) return;
    // The same wrap threatens the target position here, so the check is repeated for the way back.
    if (rect.x0 < 0 || rect.y0 < 0) logging::panic("restore_region: rechthoek buiten de laag");
    enc.copy_texture_to_texture(
        {snapshot, 0, {0, 0, 0}},
        {layer, 0, {static_cast<uint32_t>(rect.x0), static_cast<uint32_t>(rect.y0), 0}},
        {static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height()), 1});
}

// Applies one side of an entry and returns the entry for the other stack. Most kinds hold both
// sides and come back as they are; added and removed layers and groups are rebuilt.
UndoEntry Engine::apply_undo_entry(UndoEntry entry, bool backwards) {
    if (!drawing.doc) return entry;
    CanvasDoc& d = *drawing.doc;
    using E = UndoEntry;
    if (auto* e = std::get_if<E::PixelRect>(&entry.kind)) {
        // Layers are found by id because their index shifts as others come and go. If the layer is
        // gone, the entry passes through unchanged and stays on the stack.
        const auto i = d.meta.layer_index(e->layer_id);
        if (!i) return entry;
        const gpu::Texture& layer = d.layers[*i].texture.texture;
        // The fills the rectangle holds on this side of the step, over the before image.
        const std::size_t fills = e->fills.empty() ? 0 : e->fills.size() - (backwards ? 1 : 0);
        // With three fills, redo paints all three and undo the first two. With one fill, undo has
        // none left to paint and takes the before image below.
        if (fills > 0) {
            if (!put_fills(*this, layer, *e, fills)) return entry;
        } else {
            gpu::CommandEncoder enc = gpu.device.create_command_encoder();
            const std::optional<gpu::TextureRecord>& image = backwards ? e->before : e->after;
            if (image) {
                restore_region(enc, image->texture, layer, e->rect);
            } else {
                // No image means that the region was transparent, so a cleared texture of the same
                // size is copied over it.
                const gpu::TextureRecord empty = undo_texture(gpu.device, "leeg", e->rect);
                enc.begin_render_pass({"leeg", {{empty.view, 0, 0, gpu::Color{}}}}).end();
                restore_region(enc, empty.texture, layer, e->rect);
            }
            gpu.queue.submit(enc.finish());
        }
        mark_tiles_dirty(*i, e->rect);
        // The revision goes up on undo as well as on redo, so a number seen earlier does not come
        // back with other pixels.
        d.meta.layers[*i].rev += 1;
        d.recomposite = true;
        return entry;
    }
    if (auto* e = std::get_if<E::LayerAdded>(&entry.kind))
        return E{::move_layer(*this, std::move(*e), backwards)};
    // Removing is adding seen from the other side, so the flag is turned around: undo puts the
    // layer back and redo takes it out.
    if (auto* e = std::get_if<E::LayerRemoved>(&entry.kind))
        return E{::move_layer(*this, std::move(*e), !backwards)};
    if (auto* e = std::get_if<E::LayerOrder>(&entry.kind)) {
        if (const auto i = d.meta.layer_index(e->layer_id)) {
            GpuLayer gl = std::move(d.layers[*i]);
            LayerMeta meta = std::move(d.meta.layers[*i]);
            d.layers.erase(d.layers.begin() + static_cast<std::ptrdiff_t>(*i));
            d.meta.layers.erase(d.meta.layers.begin() + static_cast<std::ptrdiff_t>(*i));
            // The index counts in the list without the layer, which has just been erased. Moving A
            // to 2 in A, B, C leaves B, C and then gives B, C, A.
            const std::size_t at = std::min<std::size_t>(
                static_cast<std::size_t>(backwards ? e->old_index : e->new_index), d.layers.size());
            d.layers.insert(d.layers.begin() + static_cast<std::ptrdiff_t>(at), std::move(gl));
            d.meta.layers.insert(d.meta.layers.begin() + static_cast<std::ptrdiff_t>(at), std::move(meta));
        }
        d.recomposite = true;
        return entry;
    }
    if (auto* e = std::get_if<E::LayerProps>(&entry.kind)) {
        if (const auto i = d.meta.layer_index(e->layer_id))
            copy_props(d.meta.layers[*i], backwards ? e->before : e->after);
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
        // The layer may no longer exist, and then the current active layer is kept.
        if (d.meta.layer_index(id)) d.meta.active_layer = id;
        d.recomposite = true;
        return entry;
    }
    if (auto* e = std::get_if<E::SelectionChange>(&entry.kind)) {
        apply_selection_stream(backwards ? e->before : e->after);
        return entry;
    }
    // Any kind not handled above must be a group, or std::get throws; a new kind of entry needs
    // its own branch before this line.
    auto& g = std::get<E::EntryGroup>(entry.kind);
    std::vector<UndoEntry> out;
    out.reserve(g.entries.size());
    // Later members build on earlier ones, so undo runs from the end: if a group adds a layer and
    // then paints on it, the paint must be undone while the layer is still there.
    if (backwards) {
        for (auto it = g.entries.rbegin(); it != g.entries.rend(); ++it)
            out.push_back(apply_undo_entry(std::move(*it), true));
        // Puts the members back in their original order, which a later redo needs and a later undo
        // expects.
        std::reverse(out.begin(), out.end());
    } else {
        for (UndoEntry& m : g.entries)
            out.push_back(apply_undo_entry(std::move(m), false));
    }
    return E{E::EntryGroup{std::move(out)}};
}
