// Strokes that move the paint already on the layer: smudge, blur and sharpen, wet paint and
// clone. They paint straight into the layer and keep the layer as it was for undo.
#include "engine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine_internal.h"

using namespace engine;
using namespace engine::detail;

namespace {

// One smudge instance: (x, y, radius, flow), (angle, roundness, offset x, offset y).
struct SmudgeInstance {
    float x, y, radius, flow;
    // Paint comes from (x - ox, y - oy): a dab at (50, 20) with offset (10, 0) takes it from (40,
    // 20).
    float angle, roundness, ox, oy;
};

// Instances go to the vertex buffer as raw bytes, and the buffer offsets are counted in this size.
// Eight floats without padding are expected.
static_assert(sizeof(SmudgeInstance) == 32);

// floor(x - w) - 1 .. ceil(x + w) + 2 with w = |offset| + radius + 3: what the dab and the
// paint it takes can touch.
IRect instance_rect(const SmudgeInstance& i) {
    // Radius 10 and offset (3, 4) give w = 5 + 10 + 3 = 18, so at x = 100 the rectangle runs from
    // 81 to 120.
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
    // Read again on each call, so the value in force is the one at the moment a smudge stroke
    // begins.
    const char* v = std::getenv("DABO_FADE");
    if (!v) return std::nullopt;
    std::string_view text(v);
    // std::from_chars does not accept a leading plus sign.
    if (text.starts_with('+')) text.remove_prefix(1);
    float f = 0.0f;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), f, std::chars_format::general);
    // The whole text has to be one finite number: "2.5" is taken, while "2.5px", an empty text,
    // "inf" and "nan" count as unset.
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty() || !std::isfinite(f))
        return std::nullopt;
    return f;
}

} // namespace

// The setting, when present, replaces the formula and its minimum of 16. Otherwise strength 0.5 at
// size 20 gives (2 + 1) * 20 = 60, and strength 0 at size 10 gives 10, raised to 16.
float engine::smudge_fade(float strength, float size) {
    if (const auto v = fade_setting()) return *v * size;
    return std::max(16.0f, (4.0f * std::clamp(strength, 0.0f, 1.0f) + 1.0f) * size);
}

// Opens an ordinary stroke and hangs the smudge state on it; that state is what sends the later
// steps to render_dabs and not through the stroke masks. begin_stroke and begin_clone_stroke then
// fill in blur, paint or clone, which is why they check that the state exists.
void Engine::begin_smudge_stroke(const BrushParams& params, float size, float strength, float smoothing,
                                 float pressure_exponent, bool mouse) {
    const float g = std::clamp(strength, 0.0f, 1.0f);
    const float fade = engine::smudge_fade(g, size);
    start_stroke(*this, params, size, 1.0f, Rgb{0.0f, 0.0f, 0.0f}, false, smoothing, pressure_exponent,
                 mouse);
    // start_stroke can refuse, for instance on a locked layer, and then leaves no stroke open.
    if (!drawing.doc || !drawing.stroke) return;
    const auto li = drawing.doc->meta.layer_index(drawing.stroke->layer_id);
    if (!li) {
        // Without its layer this would be a plain black stroke.
        drawing.stroke.reset();
        // start_stroke left the held region in force for this stroke; with the stroke gone, it has
        // to end here.
        end_held_selection();
        return;
    }
    // The whole layer is copied because nobody knows yet where the stroke will go. Reset, abort,
    // the undo entry and the hold filter all read this copy.
    const IRect all = canvas_rect(*drawing.doc);
    SmudgeState st;
    st.before = undo_texture(gpu.device, "undo", all);
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    engine::copy_texture_rect(enc, drawing.doc->layers[*li].texture.texture, st.before.texture, all);
    // Submitted at once, so the copy is made before the first dab can change the layer.
    gpu.queue.submit(enc.finish());
    st.strength = g;
    st.hardness = params.hardness;
    st.fade = fade;
    drawing.stroke->smudge = std::move(st);
}

// Returns false when no source point was set or no stroke could be opened. The opacity is passed
// on as the strength of the smudge stroke.
bool Engine::begin_clone_stroke(const BrushParams& params, float size, float opacity, float smoothing,
                                float pressure_exponent, bool mouse, bool stamp) {
    if (!tools.clone_source.set) return false;
    BrushParams b = params;
    if (stamp) {
        // Separate stamps of even size.
        b.spacing = std::max(b.spacing, 0.9f);
        b.size_min = std::max(b.size_min, 0.85f);
    }
    // A stamp takes each dab from the source point itself; without it the source moves along with
    // the pen. render_dabs reads this flag for each dab.
    tools.clone_source_pinned = stamp;
    begin_smudge_stroke(b, size, opacity, smoothing, pressure_exponent, mouse);
    if (!drawing.doc || !drawing.stroke || !drawing.stroke->smudge) return false;
    const auto li = drawing.doc->meta.layer_index(drawing.stroke->layer_id);
    if (!li) return false;
    // The stroke reads this frozen copy of the layer, so it does not clone paint it has just laid
    // when the pen crosses its own source.
    gpu::TextureRecord src = canvas_texture(gpu.device, "clone_src", drawing.doc->meta.width,
                                            drawing.doc->meta.height, gpu::TextureFormat::Rgba8Unorm,
                                            gpu::TextureUsage::COPY_DST | gpu::TextureUsage::TEXTURE_BINDING |
                                                gpu::TextureUsage::RENDER_ATTACHMENT);
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    engine::copy_texture_rect(enc, drawing.doc->layers[*li].texture.texture, src.texture,
                              canvas_rect(*drawing.doc));
    gpu.queue.submit(enc.finish());
    drawing.stroke->smudge->clone = true;
    drawing.stroke->smudge->source = std::move(src);
    return true;
}

// Dropping the fixed offset makes the next unpinned clone dab measure a new one from this point.
// Until then the offset of an earlier stroke would be kept.
void Engine::set_clone_source(float x, float y) {
    tools.clone_source.point = screen_to_canvas(Vec2{x, y});
    tools.clone_source.set = true;
    tools.clone_source.offset_fixed = false;
    redraw = true;
}

// Draws one run of dabs straight into the layer: finds the source of each dab, adds the mirror
// images, uploads the instances, draws them in batches and finally puts back what the selection or
// alpha lock protects. It only records into enc; the caller submits.
void detail::render_dabs(Engine& e, gpu::CommandEncoder& enc, ActiveStroke& s, std::span<const Dab> dabs) {
    if (dabs.empty() || !e.drawing.doc || !s.smudge) return;
    const auto li = e.drawing.doc->meta.layer_index(s.layer_id);
    if (!li) return;
    SmudgeState& st = *s.smudge;
    // Plain smudge: no paint of its own, no blur and no clone source. Only this kind uses the
    // anchors, the fade length and the batches of three dabs.
    const bool pure = st.charge <= 0.0f && st.blur == 0.0f && !st.clone;

    // Where each dab takes its paint from, and how far the stroke has come.
    std::vector<Vec2> offsets(dabs.size());
    float step_sum = 0.0f, diameter_sum = 0.0f;
    for (std::size_t i = 0; i < dabs.size(); ++i) {
        const Dab& d = dabs[i];
        const Vec2 c{d.x, d.y};
        // The first dab of a run continues from the last dab of the previous run, so a stroke
        // split over frames has no break in its offsets. Only the first dab of the whole stroke
        // has no predecessor.
        const bool has_prev = i > 0 || st.started;
        const Vec2 prev = i > 0 ? Vec2{dabs[i - 1].x, dabs[i - 1].y} : st.last;
        const Vec2 step_v{c.x - prev.x, c.y - prev.y};
        const float step = has_prev ? length_of(step_v) : 0.0f;
        Vec2 off;
        if (st.clone) {
            if (e.tools.clone_source_pinned) {
                // Measured anew for each dab, so subtracting it always lands on the source point,
                // wherever the stamp falls.
                off = {c.x - e.tools.clone_source.point.x, c.y - e.tools.clone_source.point.y};
            } else if (e.tools.clone_source.offset_fixed) {
                off = e.tools.clone_source.offset;
            } else {
                // The first dab fixes the distance and the others keep it, in later strokes too.
                // With the source at (100, 100) and a first dab at (300, 150) the offset is (200,
                // 50), so a dab at (310, 150) reads (110, 100).
                off = {c.x - e.tools.clone_source.point.x, c.y - e.tools.clone_source.point.y};
                e.tools.clone_source.offset = off;
                e.tools.clone_source.offset_fixed = true;
                // Lets abort_smudge_stroke give the offset back if this stroke is cancelled.
                st.took_offset = true;
            }
            e.tools.clone_source.live = true;
            e.tools.clone_source.live_point = {c.x - off.x, c.y - off.y};
        } else if (pure) {
            // Three dabs share one anchor, the position just before them, because they are drawn
            // in one batch and see the same snapshot. With the pen at 0 and dabs at x = 10, 20 and
            // 30, the offsets are 10, 20 and 30, all reaching back to 0. This has to match the
            // batch size below.
            if (i % 3 == 0) {
                st.anchor = prev;
                // At the start of the stroke there is no earlier position to pull from, so the
                // whole first group keeps a zero offset.
                st.anchor_still = !has_prev;
            }
            if (!st.anchor_still) off = {c.x - st.anchor.x, c.y - st.anchor.y};
        } else if (st.blur == 0.0f && has_prev && step > 0.001f) {
            // Pulls paint from behind the dab, by at least 0.45 of its radius even when the dabs
            // lie close together. A step of 2 with radius 20 gives k = 9 / 2 = 4.5 and an offset 9
            // long. The test on step above keeps this from dividing by zero.
            const float k = std::max(0.45f * d.radius, step) / step;
            off = {step_v.x * k, step_v.y * k};
        }
        offsets[i] = off;
        if (!st.clone) {
            // The very first dab has no step and counts its radius as the distance covered.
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
            // Both the dab and the point it takes paint from are mirrored, so the difference
            // between the two images is an offset turned the right way for each copy.
            const auto at = brush::mirror_points(*s.mirror_guide, d.x, d.y);
            const auto from = brush::mirror_points(*s.mirror_guide, d.x - off.x, d.y - off.y);
            // Images per dab, needed below to keep the images of three dabs together in one batch.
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
        // Stored before the return for an empty rectangle, so a stroke that comes back onto the
        // canvas still measures from its latest dab.
        st.started = true;
        st.last = {dabs.back().x, dabs.back().y};
    }
    const IRect canvas = canvas_rect(*e.drawing.doc);
    const IRect rect = IRect::intersect(instances_rect(inst), canvas);
    if (rect.is_empty()) return;
    st.dirty = IRect::union_(st.dirty, rect);

    const uint64_t bytes = sizeof(SmudgeInstance) * inst.size();
    if (bytes > e.res.dab_buffer.size()) {
        // Grows to the first power of two that holds twice the need, so that slowly growing runs
        // do not each create a buffer. 100 instances need 3200 bytes and get 8192.
        uint64_t size = 1;
        while (size < 2 * bytes)
            size <<= 1;
        e.res.dab_buffer =
            e.gpu.device.create_buffer({"dabs", size, gpu::BufferUsage::VERTEX | gpu::BufferUsage::COPY_DST});
    }
    e.gpu.queue.write_buffer(e.res.dab_buffer, 0, {reinterpret_cast<const uint8_t*>(inst.data()), bytes});

    const float n = static_cast<float>(dabs.size());
    const float mean_step = step_sum / n, mean_diameter = diameter_sum / n;
    // Pigment paint laid per unit of length does not depend on the dab spacing.
    const bool pigment_batches = st.pigment && st.charge > 0.0f && st.blur == 0.0f && !st.clone;
    float charge = st.charge;
    if (pigment_batches) {
        // The exponent spreads the charge over the overlap of the dabs; this local e hides the
        // engine inside the block. With charge 0.5 and diameter 30, a step of 10 gives exponent 1
        // and charge 0.5. A step of 5 gives exponent 0.5 and 0.293, and two such dabs leave 0.707
        // * 0.707 = 0.5, the same as one.
        const float e = std::clamp(3.0f * mean_step / std::max(mean_diameter, 1.0f), 0.01f, 2.0f);
        // The cap of 0.99 keeps the base above zero, so a full charge still depends on the
        // spacing.
        charge = 1.0f - std::pow(1.0f - std::min(st.charge, 0.99f), e);
    }
    SU u{};
    u.canvas = {static_cast<float>(e.drawing.doc->meta.width),
                static_cast<float>(e.drawing.doc->meta.height)};
    u.hardness = st.hardness;
    u.strength = st.strength;
    u.paint = st.paint;
    if (!st.load.empty()) {
        const float g = std::max(mean_diameter, 1.0f);
        // The loaded colours thin out with the distance covered, measured in brush diameters, and
        // never drop below 0.18. With diameter 10, after 280 units the factor is exp(-1), about
        // 0.37.
        const float k = std::max(std::exp(-st.travelled / (28.0f * g)), 0.18f);
        for (std::size_t i = 0; i < st.load.size() && i < 8; ++i)
            for (std::size_t c = 0; c < 4; ++c)
                u.load[i][c] = st.load[i][c] * k;
        // With a load, the first faded colour replaces the single paint set above.
        u.paint = u.load[0];
        u.load_info = {static_cast<float>(std::min<std::size_t>(st.load.size(), 8)),
                       std::min(st.travelled / (36.0f * g), 0.75f), 0.0f, 0.0f};
    }
    u.charge = charge;
    u.blur = st.blur;
    u.pigment = st.pigment ? 1.0f : 0.0f;
    u.fade = pure ? st.fade : 0.0f;
    // Written once for the whole run: the batches below share these values, which is why the
    // charge and the load come from averages over all the dabs.
    e.gpu.queue.write_buffer(e.res.dab_uniforms, 0, {reinterpret_cast<const uint8_t*>(&u), sizeof u});

    const gpu::Texture& layer = e.drawing.doc->layers[*li].texture.texture;
    // The pass cannot read the layer it draws into, so it samples a copy: the frozen clone source,
    // or the scratch texture refreshed from the layer just below.
    const gpu::TextureView* snapshot = &e.drawing.doc->scratch_b.view;
    if (st.clone && st.source)
        snapshot = &st.source->view;
    else
        engine::copy_texture_rect(enc, layer, e.drawing.doc->scratch_b.texture, rect);
    const gpu::BindGroup group =
        e.gpu.device.create_bind_group("smudge", e.gpu.pipelines.smudge_layout,
                                       {{0, gpu::BufferBinding{e.res.dab_uniforms, 0, sizeof(SU)}},
                                        {1, *snapshot},
                                        {2, e.gpu.pipelines.linear},
                                        {3, st.before.view}});

    // Later dabs pick up the paint earlier ones laid: smudge and pigment paint go in small batches.
    std::size_t batch = inst.size();
    // Counts instances, not dabs: with four mirror images per dab, a batch holds 12. The other
    // kinds, apart from pigment paint, go in a single batch.
    if (pure)
        batch = 3 * per_dab;
    else if (pigment_batches)
        batch = 3;
    for (std::size_t first = 0; first < inst.size(); first += batch) {
        const std::size_t count = std::min(batch, inst.size() - first);
        // Brings the paint of the earlier batches into the snapshot, only where this batch can
        // reach. The first batch has its copy already, and a clone stroke keeps reading its own
        // source.
        if (first > 0 && !st.clone) {
            const IRect again = IRect::intersect(
                instances_rect(std::span<const SmudgeInstance>(inst).subspan(first, count)), canvas);
            engine::copy_texture_rect(enc, layer, e.drawing.doc->scratch_b.texture, again);
        }
        gpu::RenderPass pass = keep_pass(enc, e.drawing.doc->layers[*li].texture.view);
        pass.set_pipeline(e.gpu.pipelines.smudge);
        pass.set_bind_group(0, group);
        // The rectangle was cut to the canvas above, so these casts get no negative values and the
        // scissor stays inside the target.
        pass.set_scissor_rect(static_cast<uint32_t>(rect.x0), static_cast<uint32_t>(rect.y0),
                              static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height()));
        pass.set_vertex_buffer(0, e.res.dab_buffer, first * sizeof(SmudgeInstance));
        pass.draw(6, static_cast<uint32_t>(count));
        // Ended inside the loop because the next batch begins with a texture copy, which cannot be
        // recorded in an open render pass.
        pass.end();
    }
    // These strokes paint straight into the layer: what falls outside the selection (or the
    // stay-inside region) or, with alpha lock, outside the layer's coverage goes back.
    const bool sel = e.drawing.doc->selection_bytes.has_value();
    const bool lock = e.drawing.doc->meta.layers[*li].alpha_lock;
    if (sel || lock) {
        // Bit 1 stands for the selection and bit 4 for alpha lock, so both together give 5.
        const FU hold = identity_fu(e.drawing.doc->meta.width, e.drawing.doc->meta.height,
                                    (sel ? 1u : 0u) | (lock ? 4u : 0u), {0, 0, 0, 0});
        // The filter reads the untouched copy and the painted layer and writes to scratch, since
        // it cannot write to the layer it reads. The result is then copied back over the drawn
        // rectangle.
        e.run_filter(enc, e.gpu.pipelines.filter("fs_hold"), 7, hold, st.before.view,
                     e.drawing.doc->layers[*li].texture.view, e.drawing.doc->scratch_a.view);
        engine::copy_texture_rect(enc, e.drawing.doc->scratch_a.texture, layer, rect);
    }
    e.drawing.doc->dirty = IRect::union_(e.drawing.doc->dirty, rect);
}

// Takes back all the paint of the open stroke but leaves the stroke open, so that it can be drawn
// again as a shape or as freehand.
void detail::reset_smudge(Engine& e) {
    if (!e.drawing.stroke || !e.drawing.stroke->smudge || !e.drawing.doc) return;
    SmudgeState& st = *e.drawing.stroke->smudge;
    const auto li = e.drawing.doc->meta.layer_index(e.drawing.stroke->layer_id);
    if (!st.dirty.is_empty() && li) {
        gpu::CommandEncoder enc = e.gpu.device.create_command_encoder();
        engine::copy_texture_rect(enc, st.before.texture, e.drawing.doc->layers[*li].texture.texture,
                                  st.dirty);
        e.gpu.queue.submit(enc.finish());
        e.drawing.doc->dirty = IRect::union_(e.drawing.doc->dirty, st.dirty);
    }
    // The layer now equals the copy, so nothing is dirty any more. The next dab counts as the
    // first of a stroke and has no predecessor to pull from.
    st.dirty = IRect::EMPTY;
    st.started = false;
    // Refills the wet paint to the amount begin_stroke gave it.
    st.charge = st.initial_charge;
    e.redraw = true;
}

// Draws what is left and turns the stroke into one undo step. Called from end_stroke after the
// stroke was taken out of the engine, so it works on s only.
void detail::end_smudge_stroke(Engine& e, ActiveStroke& s) {
    s.stroker.finish();
    s.stroker.take_dabs(s.taken_dabs);
    s.pending_dabs.insert(s.pending_dabs.end(), s.taken_dabs.begin(), s.taken_dabs.end());
    gpu::CommandEncoder enc = e.gpu.device.create_command_encoder();
    // Recorded in the same encoder as the copies below, so the after picture includes these last
    // dabs.
    render_dabs(e, enc, s, s.pending_dabs);
    s.pending_dabs.clear();
    const SmudgeState& st = *s.smudge;
    // SIZE_MAX stands for a missing document or layer and leads to the branch that records no undo
    // step.
    const std::size_t li =
        e.drawing.doc ? e.drawing.doc->meta.layer_index(s.layer_id).value_or(SIZE_MAX) : SIZE_MAX;
    if (!st.dirty.is_empty() && li != SIZE_MAX) {
        const IRect r = st.dirty;
        const gpu::Texture& layer = e.drawing.doc->layers[li].texture.texture;
        // The undo entry holds only the touched rectangle, before and after; the full copy of the
        // layer goes away with the stroke.
        gpu::TextureRecord before = undo_texture(e.gpu.device, "undo", r);
        gpu::TextureRecord after = undo_texture(e.gpu.device, "undo", r);
        copy_layer_region(enc, st.before.texture, before.texture, r);
        copy_layer_region(enc, layer, after.texture, r);
        e.gpu.queue.submit(enc.finish());
        e.push_undo(pixel_entry(s.layer_id, r, std::move(before), std::move(after)));
        e.mark_tiles_dirty(li, r);
        e.drawing.doc->meta.layers[li].rev += 1;
        e.drawing.doc->dirty = IRect::union_(e.drawing.doc->dirty, r);
    } else {
        // The encoder is submitted here too, so commands already recorded in it are not lost.
        e.gpu.queue.submit(enc.finish());
    }
    e.redraw = true;
}

// Puts the layer back without an undo entry. abort_stroke has already taken the stroke out of the
// engine, and reset_smudge looks for it there, so the copy back is done here.
void detail::abort_smudge_stroke(Engine& e, ActiveStroke& s) {
    const SmudgeState& st = *s.smudge;
    // Only an offset that this stroke measured is given back. One kept from an earlier clone
    // stroke stays in force.
    if (st.took_offset) {
        e.tools.clone_source.offset_fixed = false;
        e.tools.clone_source.live = false;
    }
    const auto li = e.drawing.doc ? e.drawing.doc->meta.layer_index(s.layer_id) : std::nullopt;
    if (li && !st.dirty.is_empty()) {
        gpu::CommandEncoder enc = e.gpu.device.create_command_encoder();
        engine::copy_texture_rect(enc, st.before.texture, e.drawing.doc->layers[*li].texture.texture,
                                  st.dirty);
        e.gpu.queue.submit(enc.finish());
        e.drawing.doc->dirty = IRect::union_(e.drawing.doc->dirty, st.dirty);
    }
}
