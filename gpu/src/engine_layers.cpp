// The layer stack and its layers: adding, duplicating, deleting, moving and merging layers,
// the live property changes and the one-off ones, layer pixels in and out, and the layer
// operations (masks, clipping, groups, locking, the reference layer).
#include "engine.h"

#include <algorithm>
#include <cmath>

#include "engine_internal.h"
#include "logging.h"
#include "utf8.h"

using namespace engine;
using namespace engine::detail;

namespace {

// Reads the drawing without testing for one, so callers run the prelude or test doc first. Ids are
// checked besides the number of layers because push_layer gives up when take_layer_id has none;
// asking here refuses before a texture is made.
bool at_layer_limit(const Engine& e) {
    return e.drawing.doc->meta.layers.size() >= e.layer_limit() || !e.drawing.doc->meta.layer_id_left();
}

// At most n characters (code points; a broken byte counts as one).
std::string cut_chars(std::string s, std::size_t n) {
    // i is a byte offset and count a number of characters, so the cut falls between characters and
    // not inside a multi-byte one. With "éa" and n = 1 the first decode takes 2 bytes, i ends at 2
    // of 3 and the string becomes "é".
    std::size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        i += utf8::decode(s, i).size;
        ++count;
    }
    if (i < s.size()) s.resize(i);
    return s;
}

// A property change outside the live path: one entry when the value changes.
template <class Set> void set_one_prop(Engine& e, uint32_t id, Set set) {
    // An open stroke and pending live changes become steps of their own first; otherwise the copy
    // taken below would already contain changes that the history has not recorded.
    e.end_stroke();
    e.commit_layer_props();
    if (!e.drawing.doc) return;
    const auto li = e.drawing.doc->meta.layer_index(id);
    if (!li) return;
    LayerMeta& m = e.drawing.doc->meta.layers[*li];
    LayerMeta before = m;
    set(m);
    // The whole record is compared, so setting the value a layer already has leaves no empty step
    // in the history.
    if (m == before) return;
    e.push_undo(UndoEntry{UndoEntry::LayerProps{id, std::move(before), m}});
}

// The Unicode White_Space characters.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The first `limit` characters of the text; none when they are empty or all white space.
std::optional<std::string> group_name(std::optional<std::string> name, std::size_t limit) {
    if (!name) return std::nullopt;
    // Only the characters within the limit decide whether the name is blank: 40 spaces followed by
    // a letter give none at a limit of 40. An empty name never enters the loop, so blank stays
    // true and it gives none too. White space around a kept name is left in place.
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

// The undo steps of the stack changes: the active layer before and after travels with each.
void record_layer_added(Engine& e, std::size_t index, LayerMeta meta, uint32_t old_active) {
    using E = UndoEntry;
    // Copied out before meta is moved into the first entry, so that the second entry does not read
    // a moved-from record.
    const uint32_t id = meta.id;
    e.push_undo(E{E::EntryGroup{
        {E{E::LayerAdded{index, std::nullopt, std::move(meta)}}, E{E::ActiveLayerChange{old_active, id}}}}});
}

// Runs after the layer has left the stack and the new active layer is chosen, since the last entry
// reads that choice from the drawing; index is the place the layer had before. The first entry,
// from old_active to itself, matters when a group is undone from back to front: it then comes
// last, when the layer exists again.
void record_layer_removed(Engine& e, std::size_t index, GpuLayer held, LayerMeta meta, uint32_t old_active) {
    using E = UndoEntry;
    e.push_undo(E{E::EntryGroup{{E{E::ActiveLayerChange{old_active, old_active}},
                                 E{E::LayerRemoved{index, std::move(held.texture), std::move(meta)}},
                                 E{E::ActiveLayerChange{old_active, e.drawing.doc->meta.active_layer}}}}});
}

// Here `to` is the layer's final index, counted with the layer already taken out of `from`.
void record_layer_order(Engine& e, uint32_t layer_id, std::size_t from, std::size_t to) {
    e.push_undo(UndoEntry{UndoEntry::LayerOrder{layer_id, from, to}});
}

} // namespace

std::optional<uint32_t> Engine::add_layer() {
    // The order of the two tests matters: the limit test reads the drawing, which only the prelude
    // has shown to be there.
    if (!layer_change_prelude(*this) || at_layer_limit(*this)) return std::nullopt;
    GpuLayer l = GpuLayer::new_(gpu, drawing.doc->meta.width, drawing.doc->meta.height);
    clear_texture(l.texture);
    const auto id = push_layer(std::move(l), std::nullopt, std::nullopt);
    // push_layer chose the position and took over l, so the layer is found again by its id. The
    // flag is set after push_layer has marked all its tiles dirty.
    if (id) drawing.doc->layers[drawing.doc->meta.layer_index(*id).value()].blank = true;
    return id;
}

// Adds a layer holding the given pixels, four bytes each for the whole canvas, placed as
// push_layer places any new layer. Each refusal comes back as a message, and the tests run before
// a texture is created.
std::expected<uint32_t, std::string> Engine::add_image_layer(std::span<const uint8_t> rgba,
                                                             std::string name) {
    if (!layer_change_prelude(*this)) return std::unexpected("geen document");
    if (at_layer_limit(*this)) return std::unexpected("maximum aantal lagen bereikt");
    // The width is widened first so that the product is not formed in 32 bits: 40000 × 40000 × 4
    // is 6,400,000,000, which would wrap. A canvas of 100 by 50 needs exactly 20,000 bytes.
    if (rgba.size() != size_t{drawing.doc->meta.width} * drawing.doc->meta.height * 4)
        return std::unexpected("afbeelding heeft verkeerde grootte");
    GpuLayer l = GpuLayer::new_(gpu, drawing.doc->meta.width, drawing.doc->meta.height);
    io::upload_rect(gpu, l.texture.texture, whole(*drawing.doc), rgba);
    if (const auto id = push_layer(std::move(l), std::move(name), std::nullopt)) return *id;
    return std::unexpected("maximum aantal lagen bereikt");
}

// The pixels are copied on the GPU and the properties travel as push_layer's template, which keeps
// them all except the id, name, tiles and revision.
std::optional<uint32_t> Engine::duplicate_layer(uint32_t layer_id) {
    if (!layer_change_prelude(*this) || at_layer_limit(*this)) return std::nullopt;
    const auto i = drawing.doc->meta.layer_index(layer_id);
    if (!i) return std::nullopt;
    GpuLayer l = GpuLayer::new_(gpu, drawing.doc->meta.width, drawing.doc->meta.height);
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    engine::copy_texture_rect(enc, drawing.doc->layers[*i].texture.texture, l.texture.texture,
                              whole(*drawing.doc));
    gpu.queue.submit(enc.finish());
    LayerMeta templ = drawing.doc->meta.layers[*i];
    std::string name = LayerNames::filled(layer_names.copy, templ.name);
    // push_layer places the new layer relative to the active one, so the source is made active
    // first; the copy then lands above the source and its block. The undo step also records the
    // source as the layer that was active before.
    drawing.doc->meta.active_layer = layer_id;
    return push_layer(std::move(l), std::move(name), std::move(templ));
}

// The lock is tested before the prelude, so a refused deletion leaves an open stroke and pending
// properties as they were.
bool Engine::delete_layer(uint32_t layer_id) {
    if (layer_locked(layer_id)) return false;
    if (!layer_change_prelude(*this)) return false;
    const auto i = drawing.doc->meta.layer_index(layer_id);
    // The last remaining layer cannot be deleted, so a drawing with layers keeps at least one.
    if (!i || drawing.doc->meta.layers.size() < 2) return false;
    const uint32_t old_active = drawing.doc->meta.active_layer;
    // Textures and properties live in two parallel vectors matched by index; both must lose the
    // same position, or every layer above would be paired with the wrong properties. The texture
    // is moved, not dropped, because the undo step keeps it.
    GpuLayer held = std::move(drawing.doc->layers[*i]);
    LayerMeta meta = std::move(drawing.doc->meta.layers[*i]);
    drawing.doc->layers.erase(drawing.doc->layers.begin() + static_cast<std::ptrdiff_t>(*i));
    drawing.doc->meta.layers.erase(drawing.doc->meta.layers.begin() + static_cast<std::ptrdiff_t>(*i));
    held.dirty_tiles.clear();
    drawing.doc->removed_layers.insert(layer_id);
    // The old active id is missing only when the deleted layer was the active one; the top layer
    // then takes over. With ids 1, 2, 3 and 2 active, deleting 2 activates 3, while deleting 3
    // leaves 2 active.
    if (!drawing.doc->meta.layer_index(old_active))
        drawing.doc->meta.active_layer =
            drawing.doc->meta.layers.empty() ? 0 : drawing.doc->meta.layers.back().id;
    drawing.doc->recomposite = true;
    record_layer_removed(*this, *i, std::move(held), std::move(meta), old_active);
    drawing.doc->modified = true;
    redraw = true;
    return true;
}

bool Engine::move_layer(uint32_t layer_id, std::size_t new_index) {
    if (!layer_change_prelude(*this)) return false;
    const auto i = drawing.doc->meta.layer_index(layer_id);
    if (!i) return false;
    // A found layer means at least one layer, so size - 1 cannot wrap; an index past the end means
    // the top.
    const std::size_t target = std::min(new_index, drawing.doc->meta.layers.size() - 1);
    if (target == *i) return false;
    GpuLayer l = std::move(drawing.doc->layers[*i]);
    LayerMeta m = std::move(drawing.doc->meta.layers[*i]);
    // The layer is taken out before it is put back, so target is its final index and needs no
    // correction when moving up: in A, B, C, moving A to 2 leaves B, C and then gives B, C, A.
    drawing.doc->layers.erase(drawing.doc->layers.begin() + static_cast<std::ptrdiff_t>(*i));
    drawing.doc->meta.layers.erase(drawing.doc->meta.layers.begin() + static_cast<std::ptrdiff_t>(*i));
    drawing.doc->layers.insert(drawing.doc->layers.begin() + static_cast<std::ptrdiff_t>(target),
                               std::move(l));
    drawing.doc->meta.layers.insert(drawing.doc->meta.layers.begin() + static_cast<std::ptrdiff_t>(target),
                                    std::move(m));
    drawing.doc->recomposite = true;
    record_layer_order(*this, layer_id, *i, target);
    drawing.doc->modified = true;
    redraw = true;
    return true;
}

// Merges a layer into the one directly below it: both are drawn into a scratch texture, the result
// is copied over the lower layer, and finish_merge removes the upper one and records the step.
// Locked layers are refused before the prelude, so nothing is settled for a merge that will not
// happen.
bool Engine::merge_down(uint32_t layer_id) {
    if (drawing.doc) {
        if (const auto i = drawing.doc->meta.layer_index(layer_id))
            if (drawing.doc->meta.layers[*i].locked || (*i > 0 && drawing.doc->meta.layers[*i - 1].locked))
                return false;
    }
    if (!layer_change_prelude(*this)) return false;
    // Looked up again, since the prelude can end a stroke and the earlier index was only for the
    // lock test. The bottom layer has nothing below it to merge into.
    const auto found = drawing.doc->meta.layer_index(layer_id);
    if (!found || *found == 0) return false;
    const std::size_t ui = *found, li = ui - 1;
    const LayerMeta& upper = drawing.doc->meta.layers[ui];
    LU lu{};
    // A hidden layer is merged at opacity 0, so it disappears without suddenly showing up in the
    // layer below.
    lu.opacity = upper.visible ? upper.opacity : 0.0f;
    lu.blend = static_cast<uint32_t>(upper.blend);
    gpu.queue.write_buffer(res.layer_uniforms, 0, {reinterpret_cast<const uint8_t*>(&lu), sizeof lu});
    // A bind group must fill every binding of its layout, so the inputs that a plain merge has no
    // use for get the dummy textures.
    const gpu::BindGroup group =
        gpu.device.create_bind_group("merge", gpu.pipelines.layer_layout,
                                     {{0, gpu::BufferBinding{res.layer_uniforms, 0, sizeof lu}},
                                      {1, drawing.doc->layers[li].texture.view},
                                      {2, drawing.doc->layers[ui].texture.view},
                                      {3, res.dummy_mask.view},
                                      {4, res.dummy_mask.view},
                                      {5, res.dummy_sel.view},
                                      {6, res.dummy_rgba.view},
                                      {7, res.dummy_rgba.view},
                                      {8, res.dummy_rgba.view}});
    const IRect all = whole(*drawing.doc);
    const gpu::Texture& lower = drawing.doc->layers[li].texture.texture;
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    // Recorded before the copy further down overwrites the lower layer; commands in one encoder
    // run in the order they were recorded, so `before` and `after` hold the two states although
    // they share a submission.
    gpu::TextureRecord before = snapshot_region(enc, lower, all);
    {
        // The lower layer is sampled by this pass, and a texture cannot be sampled and drawn to in
        // the same pass; hence the detour through the scratch texture.
        gpu::RenderPass pass =
            enc.begin_render_pass({"merge", {{drawing.doc->scratch_a.view, 0, 0, std::nullopt}}});
        pass.set_pipeline(gpu.pipelines.layer);
        const uint32_t offsets[1] = {0};
        pass.set_bind_group(0, group, offsets);
        pass.draw(3);
    }
    engine::copy_texture_rect(enc, drawing.doc->scratch_a.texture, lower, all);
    gpu::TextureRecord after = snapshot_region(enc, lower, all);
    gpu.queue.submit(enc.finish());

    finish_merge(*this, ui, std::move(before), std::move(after));
    return true;
}

// Settles the stroke and properties even when the layer is already active. An unknown or already
// active id changes nothing else. Choosing a layer pushes no undo entry of its own; stack changes
// carry the active layer in their groups.
void Engine::set_active_layer(uint32_t layer_id) {
    if (!layer_change_prelude(*this)) {
        redraw = true;
        return;
    }
    if (drawing.doc->meta.layer_index(layer_id) && drawing.doc->meta.active_layer != layer_id) {
        drawing.doc->meta.active_layer = layer_id;
        active_layer_changed(*this);
        drawing.doc->modified = true;
    }
    redraw = true;
}

// Expects an open drawing with the new active layer already stored. The full recomposite is kept
// for the frame view, where the picture itself depends on the active layer.
void detail::active_layer_changed(Engine& e) {
    CanvasDoc& d = *e.drawing.doc;
    if (frame_view_on(e.display.frame_view))
        d.recomposite = true;
    else
        d.below_done = 0;
}

// The common end of adding, duplicating and masking: it gives the layer an id, places it relative
// to the active layer, makes it active and records one undo group. Calling it without a drawing is
// a programming error and panics. None comes back when no id is left, before the stack is touched.
std::optional<uint32_t> Engine::push_layer(GpuLayer layer, std::optional<std::string> name,
                                           std::optional<LayerMeta> templ) {
    if (!drawing.doc) logging::panic("push_layer zonder tekening");
    DocMeta& m = drawing.doc->meta;
    const std::optional<uint32_t> taken = m.take_layer_id();
    if (!taken) return std::nullopt;
    const uint32_t id = *taken;
    // Used only when the active id matches no layer; the clamp further down turns it into 0 for an
    // empty stack.
    std::size_t at = 1;
    std::optional<std::string> group;
    const bool mask = templ && templ->mask;
    // With paper, A, A's mask, a layer clipped to A, and B, and A active at index 1, the search
    // starts at 2 and steps over the mask and the clipped layer to 4, just under B. A new mask
    // stays at 2.
    if (const auto a = m.layer_index(m.active_layer)) {
        at = *a + 1;
        // Above the active layer's block: its mask and the layers clipped to it stay on it (a new
        // mask itself goes right above its layer). Inside a group the new layer joins it.
        if (!mask)
            while (at < m.layers.size() && (m.layers[at].mask || m.layers[at].clip))
                ++at;
        group = m.layers[*a].group;
    }
    at = std::min(at, m.layers.size());
    LayerMeta l;
    if (templ) l = std::move(*templ);
    // A template with a group keeps it, so a duplicate stays in its source's group; the active
    // layer's group is only the fallback.
    if (!l.group) l.group = std::move(group);
    l.id = id;
    l.name = name ? std::move(*name) : LayerNames::filled(layer_names.layer, std::to_string(id));
    // A duplicate's template still carries the tiles and revision of its source, which do not
    // belong to the new layer.
    l.tiles.clear();
    l.rev = 1;
    drawing.doc->layers.insert(drawing.doc->layers.begin() + static_cast<std::ptrdiff_t>(at),
                               std::move(layer));
    // Copied rather than moved, because the undo entry below takes l itself.
    m.layers.insert(m.layers.begin() + static_cast<std::ptrdiff_t>(at), l);
    // Works by index, so it must wait until both vectors hold the layer at this position.
    mark_tiles_dirty(at, whole(*drawing.doc));
    const uint32_t old_active = m.active_layer;
    m.active_layer = id;
    drawing.doc->recomposite = true;
    record_layer_added(*this, at, std::move(l), old_active);
    drawing.doc->modified = true;
    redraw = true;
    return id;
}

// The stroke ends before the properties are committed, so it precedes them in the history. The
// drawing is tested last, since both calls come first whether there is one or not.
bool detail::layer_change_prelude(Engine& e) {
    e.end_stroke();
    e.commit_layer_props();
    return e.drawing.doc.has_value();
}

// Needs upper_index of at least 1, which both callers check, and a lower layer that already holds
// the merged pixels; the two snapshots cover the whole canvas.
void detail::finish_merge(Engine& e, std::size_t upper_index, gpu::TextureRecord before,
                          gpu::TextureRecord after) {
    using E = UndoEntry;
    const std::size_t li = upper_index - 1;
    const IRect all = whole(*e.drawing.doc);
    // The active id and both layer ids are read before the upper layer's records are moved out and
    // erased.
    const uint32_t old_active = e.drawing.doc->meta.active_layer;
    const uint32_t lower_id = e.drawing.doc->meta.layers[li].id;
    const uint32_t upper_id = e.drawing.doc->meta.layers[upper_index].id;
    GpuLayer upper = std::move(e.drawing.doc->layers[upper_index]);
    LayerMeta upper_meta = std::move(e.drawing.doc->meta.layers[upper_index]);
    e.drawing.doc->layers.erase(e.drawing.doc->layers.begin() + static_cast<std::ptrdiff_t>(upper_index));
    e.drawing.doc->meta.layers.erase(e.drawing.doc->meta.layers.begin() +
                                     static_cast<std::ptrdiff_t>(upper_index));
    e.drawing.doc->removed_layers.insert(upper_id);
    e.drawing.doc->meta.active_layer = lower_id;
    // The lower layer's index is still right after the erase, since only positions above it shift.
    e.mark_tiles_dirty(li, all);
    e.drawing.doc->meta.layers[li].rev += 1;
    e.drawing.doc->recomposite = true;
    // Pixels and removal share one group, so a single undo brings back both the lower layer's old
    // image and the upper layer. The opening change from the old active layer to itself serves as
    // in record_layer_removed.
    e.push_undo(
        E{E::EntryGroup{{E{E::ActiveLayerChange{old_active, old_active}},
                         E{E::PixelRect{lower_id, all, std::move(after), std::move(before), {}}},
                         E{E::LayerRemoved{upper_index, std::move(upper.texture), std::move(upper_meta)}},
                         E{E::ActiveLayerChange{old_active, lower_id}}}}});
    e.drawing.doc->modified = true;
    e.redraw = true;
}

// The live path, for a control being dragged: changes show at once, but the history waits for a
// commit. Opacity going from 1 through 0.8 to 0.5 in two calls and then committed gives one step,
// from 1 to 0.5.
void Engine::set_layer_props(uint32_t id, std::optional<std::string> name, std::optional<bool> visible,
                             std::optional<float> opacity, std::optional<BlendMode> blend,
                             std::optional<bool> alpha_lock, bool commit) {
    end_stroke();
    if (!drawing.doc || !drawing.doc->meta.layer_index(id)) return;
    // There is one pending slot, so a change to another layer first commits what is waiting there.
    if (drawing.doc->pending_props && drawing.doc->pending_props->before.id != id) commit_layer_props();
    const std::size_t li = *drawing.doc->meta.layer_index(id);
    LayerMeta& m = drawing.doc->meta.layers[li];
    // Kept only on the first change since the last commit, before any field is written; later
    // calls must not replace it, or undo would return to a halfway value.
    if (!drawing.doc->pending_props) drawing.doc->pending_props = PendingProps{m};
    if (name) m.name = cut_chars(std::move(*name), 64);
    if (visible) m.visible = *visible;
    // NaN leaves the opacity as it is; std::clamp would let it through, since its comparisons with
    // NaN are false. A value of 1.7 becomes 1.
    if (opacity) m.opacity = std::isnan(*opacity) ? m.opacity : std::clamp(*opacity, 0.0f, 1.0f);
    if (blend) m.blend = *blend;
    if (alpha_lock) m.alpha_lock = *alpha_lock;
    drawing.doc->recomposite = true;
    drawing.doc->modified = true;
    redraw = true;
    if (commit) commit_layer_props();
}

// Turns the pending live changes into one undo step. It does nothing when none are pending, which
// lets other methods call it freely before their own work. Changes that ended where they began, or
// whose layer is gone, are dropped without a step.
void Engine::commit_layer_props() {
    if (!drawing.doc || !drawing.doc->pending_props) return;
    LayerMeta before = std::move(drawing.doc->pending_props->before);
    drawing.doc->pending_props.reset();
    const auto li = drawing.doc->meta.layer_index(before.id);
    if (!li) return;
    const LayerMeta& now = drawing.doc->meta.layers[*li];
    if (now == before) return;
    // Braced initialisers are evaluated from left to right, so the id is read before the record is
    // moved.
    drawing.doc->undo.push(UndoEntry{UndoEntry::LayerProps{before.id, std::move(before), now}});
}

void Engine::set_layer_hold(uint32_t id, uint32_t frames) {
    // Larger values are cut to the maximum; 0 passes unchanged.
    set_one_prop(*this, id, [frames](LayerMeta& m) { m.hold = std::min(frames, doc::MAX_HOLD); });
}

void Engine::set_layer_private(uint32_t id, bool on) {
    // layer_png refuses a layer with this flag.
    set_one_prop(*this, id, [on](LayerMeta& m) { m.private_ = on; });
}

// Unlike the other properties, the text is replaced without an undo step and without ending the
// open stroke. No text clears the field; a longer one is cut to 20,000 characters.
void Engine::set_layer_text(uint32_t id, std::optional<std::string> text) {
    if (!drawing.doc) return;
    const auto li = drawing.doc->meta.layer_index(id);
    if (!li) return;
    drawing.doc->meta.layers[*li].text =
        text ? std::optional(cut_chars(std::move(*text), 20000)) : std::nullopt;
    drawing.doc->modified = true;
}

// Replaces all pixels of a layer as one undoable step. A locked layer is refused before the
// stroke, edit session or pending properties are touched.
bool Engine::set_layer_rgba(uint32_t id, std::span<const uint8_t> rgba) {
    if (layer_locked(id)) return false;
    end_stroke();
    cancel_edit(); // unapplied; also ends a running selection transform
    commit_layer_props();
    if (!drawing.doc) return false;
    const auto li = drawing.doc->meta.layer_index(id);
    if (!li || rgba.size() != std::size_t{drawing.doc->meta.width} * drawing.doc->meta.height * 4)
        return false;
    const IRect all = canvas_rect(*drawing.doc);
    const gpu::Texture& tex = drawing.doc->layers[*li].texture.texture;
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    gpu::TextureRecord before = snapshot_region(enc, tex, all);
    // Submitted before the upload, which does not go through this encoder: a copy submitted later
    // would find the new pixels and undo would restore nothing. The after image needs a second
    // encoder for the same reason.
    gpu.queue.submit(enc.finish());
    io::upload_rect(gpu, tex, all, rgba);
    gpu::CommandEncoder enc2 = gpu.device.create_command_encoder();
    gpu::TextureRecord after = snapshot_region(enc2, tex, all);
    gpu.queue.submit(enc2.finish());
    mark_tiles_dirty(*li, all);
    drawing.doc->meta.layers[*li].rev += 1;
    drawing.doc->recomposite = true;
    push_undo(pixel_entry(id, all, std::move(before), std::move(after)));
    return true;
}

// Writes a block of pixels straight into a layer without an undo entry and without ending a
// stroke. The block must lie wholly on the canvas; one that sticks out is refused, not clipped.
bool Engine::put_layer_pixels(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                              std::span<const uint8_t> rgba) {
    if (!drawing.doc || w <= 0 || h <= 0) return false;
    const auto li = drawing.doc->meta.layer_index(id);
    // The product is formed in 64 bits, where even the largest positive sides fit. A block of 3 by
    // 2 needs 24 bytes.
    if (!li || rgba.size() != static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4) return false;
    // Widened before adding, since an x near the 32-bit maximum plus a width would overflow.
    if (x < 0 || y < 0 || int64_t{x} + w > int64_t{drawing.doc->meta.width} ||
        int64_t{y} + h > int64_t{drawing.doc->meta.height})
        return false;
    const IRect r{x, y, x + w, y + h};
    io::upload_rect(gpu, drawing.doc->layers[*li].texture.texture, r, rgba);
    mark_tiles_dirty(*li, r);
    drawing.doc->meta.layers[*li].rev += 1;
    // Only this rectangle joins the area to be redrawn, instead of asking for a full recomposite.
    drawing.doc->dirty = IRect::union_(drawing.doc->dirty, r);
    drawing.doc->modified = true;
    redraw = true;
    return true;
}

// The open stroke is ended first so that the image includes it. A private layer gives an error
// instead of pixels.
std::expected<std::vector<uint8_t>, std::string> Engine::layer_png(uint32_t id) {
    end_stroke();
    commit_layer_props();
    if (!drawing.doc) return std::unexpected("geen document");
    const auto li = drawing.doc->meta.layer_index(id);
    if (!li) return std::unexpected("laag bestaat niet");
    if (drawing.doc->meta.layers[*li].private_) return std::unexpected("privélaag");
    return io::read_back_png(gpu, drawing.doc->layers[*li].texture.texture, canvas_rect(*drawing.doc), false);
}

std::optional<IRect> Engine::layer_bounds(uint32_t id) const {
    if (!drawing.doc) return std::nullopt;
    const auto li = drawing.doc->meta.layer_index(id);
    if (!li) return std::nullopt;
    return layer_content_bounds(*li);
}

std::optional<uint32_t> Engine::add_mask_layer(uint32_t layer_id) {
    end_stroke();
    commit_layer_props();
    // Comes before cancel_edit, which also ends a running selection transform.
    restore_selection_before_transform();
    cancel_edit();
    if (!drawing.doc) return std::nullopt;
    const auto i = drawing.doc->meta.layer_index(layer_id);
    if (!i) return std::nullopt;
    const auto& layers = drawing.doc->meta.layers;
    // A mask cannot get a mask itself, and a layer has at most one, recognised by its place
    // directly above the layer.
    if (layers[*i].mask || (*i + 1 < layers.size() && layers[*i + 1].mask) || at_layer_limit(*this))
        return std::nullopt;
    GpuLayer l = GpuLayer::new_(gpu, drawing.doc->meta.width, drawing.doc->meta.height);
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    enc.begin_render_pass({"masker wit", {{l.texture.view, 0, 0, gpu::Color{1.0, 1.0, 1.0, 1.0}}}}).end();
    gpu.queue.submit(enc.finish());
    LayerMeta templ;
    templ.mask = true;
    // Made before push_layer, which inserts into the vector that `layers` refers to.
    std::string name = LayerNames::filled(layer_names.mask, layers[*i].name);
    // With the layer active and the template marked as a mask, push_layer puts the new one
    // directly above it and gives it the layer's group.
    drawing.doc->meta.active_layer = layer_id;
    return push_layer(std::move(l), std::move(name), std::move(templ));
}

// Works the mask into the layer below through the scratch texture, then ends as merge_down does:
// finish_merge removes the mask layer and records pixels and removal as one undo group.
bool Engine::apply_mask_layer(uint32_t mask_id) {
    end_stroke();
    commit_layer_props();
    restore_selection_before_transform();
    cancel_edit();
    if (!drawing.doc) return false;
    const auto found = drawing.doc->meta.layer_index(mask_id);
    // A mask at the bottom has no layer to be applied to.
    if (!found || *found == 0 || !drawing.doc->meta.layers[*found].mask) return false;
    const std::size_t mi = *found, bi = mi - 1;
    // The mask's pixels end up in the layer below and the mask layer goes: neither may be locked.
    if (drawing.doc->meta.layers[bi].locked || drawing.doc->meta.layers[mi].locked) return false;
    const IRect all = whole(*drawing.doc);
    const gpu::TextureRecord& below = drawing.doc->layers[bi].texture;
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    gpu::TextureRecord before = snapshot_region(enc, below.texture, all);
    run_filter(enc, gpu.pipelines.filter("fs_applymask"), 0,
               identity_fu(drawing.doc->meta.width, drawing.doc->meta.height, 0, {}), below.view,
               drawing.doc->layers[mi].texture.view, drawing.doc->scratch_a.view);
    engine::copy_texture_rect(enc, drawing.doc->scratch_a.texture, below.texture, all);
    gpu::TextureRecord after = snapshot_region(enc, below.texture, all);
    gpu.queue.submit(enc.finish());

    finish_merge(*this, mi, std::move(before), std::move(after));
    return true;
}

// Merges all layers from a to b, given in either order, into the lowest of them and returns how
// many merges were made; 0 means nothing was merged.
uint32_t Engine::merge_layer_range(uint32_t a, uint32_t b) {
    if (!drawing.doc) return 0;
    const auto ia = drawing.doc->meta.layer_index(a), ib = drawing.doc->meta.layer_index(b);
    if (!ia || !ib) return 0;
    const std::size_t lo = std::min(*ia, *ib), hi = std::max(*ia, *ib);
    // The whole range is checked before the first merge, so a lock or mask halfway does not leave
    // it partly merged.
    for (std::size_t k = lo; k <= hi; ++k)
        if (drawing.doc->meta.layers[k].locked || drawing.doc->meta.layers[k].mask) return 0;
    if (lo == hi) return 0;
    // Settled before the merges are gathered, so that an open stroke stays a step of its own.
    end_stroke();
    commit_layer_props();
    if (!drawing.doc) return 0;
    // The merges are collected in a group of their own (or the caller's open one), so one
    // undo takes back the whole range even when the history is full and trims as it grows.
    const bool own_group = !drawing.doc->undo.group;
    if (own_group) drawing.doc->undo.group.emplace();
    uint32_t merges = 0;
    // From the top down, because removing layer l leaves the indices below it unchanged. For
    // indices 1 to 4 it merges 4 into 3, 3 into 2 and 2 into 1, which returns 3.
    for (std::size_t l = hi; l > lo; --l) {
        if (!merge_down(drawing.doc->meta.layers[l].id)) break;
        ++merges;
    }
    // Also reached when a merge is refused, so the merges already made stay undoable together. A
    // group the caller opened is left for the caller to close.
    if (own_group && drawing.doc) drawing.doc->undo.end_group();
    return merges;
}

void Engine::set_layer_clip(uint32_t layer_id, bool clip) {
    end_stroke();
    commit_layer_props();
    if (!drawing.doc) return;
    const auto i = drawing.doc->meta.layer_index(layer_id);
    if (!i) return;
    LayerMeta& l = drawing.doc->meta.layers[*i];
    const LayerMeta before = l;
    l.clip = clip;
    drawing.doc->recomposite = true;
    // An unchanged flag pushes no step, although the recomposite has been asked for by then.
    if (before == l) return;
    push_undo(UndoEntry{UndoEntry::LayerProps{layer_id, before, l}});
}

void Engine::set_layer_group(uint32_t layer_id, std::optional<std::string> name) {
    end_stroke();
    commit_layer_props();
    if (!drawing.doc) return;
    const auto i = drawing.doc->meta.layer_index(layer_id);
    if (!i) return;
    std::optional<std::string> group = group_name(std::move(name), GROUP_NAME_LIMIT);
    LayerMeta& l = drawing.doc->meta.layers[*i];
    // Compared after the name is cut, so a longer name with the same first 40 characters changes
    // nothing. A missing or blank name takes the layer out of its group.
    if (l.group == group) return;
    const LayerMeta before = l;
    l.group = std::move(group);
    push_undo(UndoEntry{UndoEntry::LayerProps{layer_id, before, l}});
}

// The lock is itself undoable, and setting it to its present state pushes nothing. Deleting,
// merging, applying a mask and replacing all pixels test this flag.
void Engine::set_layer_locked(uint32_t layer_id, bool locked) {
    end_stroke();
    commit_layer_props();
    if (!drawing.doc) return;
    const auto i = drawing.doc->meta.layer_index(layer_id);
    if (!i || drawing.doc->meta.layers[*i].locked == locked) return;
    LayerMeta& l = drawing.doc->meta.layers[*i];
    const LayerMeta before = l;
    l.locked = locked;
    push_undo(UndoEntry{UndoEntry::LayerProps{layer_id, before, l}});
}

void Engine::set_reference_layer(uint32_t layer_id, bool on) {
    end_stroke();
    commit_layer_props();
    if (!drawing.doc || !drawing.doc->meta.layer_index(layer_id)) return;
    std::vector<UndoEntry> changes;
    // Keeps at most one reference layer. If layer 2 has the flag and layer 5 gets it, two changes
    // are gathered and undone together. With `on` false no layer is wanted, so whichever one has
    // the flag loses it, even if it is not layer_id.
    for (LayerMeta& l : drawing.doc->meta.layers) {
        const bool want = on && l.id == layer_id;
        if (l.reference == want) continue;
        const LayerMeta before = l;
        l.reference = want;
        changes.push_back(UndoEntry{UndoEntry::LayerProps{l.id, before, l}});
    }
    if (!changes.empty()) push_undo(group_entry(std::move(changes)));
}
