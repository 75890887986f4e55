// Brush strokes from pen-down to pen-up: opening a stroke, turning samples into dabs, drawing
// the dabs into the stroke masks, committing the mask into the layer as one undo step, and
// the brush preview that runs a sample stroke through the same path.
#include "engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine_internal.h"
#include "hash.h"

using namespace engine;
using namespace engine::detail;

namespace {

// Seed for the shader noise of the main tip, used by the committed dabs, the prediction and the
// preview alike.
constexpr uint32_t DAB_SEED = 5340353;

// The second tip gets a seed of its own, so its noise differs from that of the main tip.
constexpr uint32_t DAB_SEED_SECOND = 2970051;

constexpr uint64_t DAB_BYTES = sizeof(Dab);

// Advances the stroke seed once per begin_stroke. The unsigned product wraps modulo 2^32, which
// the sequence relies on.
uint32_t lcg_step(uint32_t s) {
    return s * 1664525u + 1013904223u;
}

// A second, different step, taken by start_stroke, so strokes that do not come through
// begin_stroke also get a new seed. It relies on wrapping in the same way.
uint32_t pcg_step(uint32_t s) {
    return s * 747796405u + 2891336453u;
}

// Maps a hash to 0 to 1. The division is done in double, but the largest hashes round up to
// exactly 1 as a float, so callers must allow for 1 itself.
float unit_draw(uint32_t x) {
    return static_cast<float>(static_cast<double>(hash::lowbias32(x)) / 4294967296.0);
}

Rgb jitter_colour(const BrushParams& p, Rgb c, uint32_t s) {
    // Three separate draws from one seed, each with its own constant added, so hue, saturation and
    // value vary independently while the same seed gives the same colour again.
    const float uh = unit_draw(s + 0x3C6EF372u), us = unit_draw(s + 0xDAA66D2Bu),
                uv = unit_draw(s + 0x78DDE6E4u);
    auto [h, sat, val] = brush::to_hsv(c);
    // The jitter is the full width of the hue range, so half of it goes each way, and the next
    // line wraps the result. Hue 0.95 with jitter 0.2 and a draw of 1 gives 1.05 and then 0.05.
    // Saturation and value below move by the full jitter each way and are clamped.
    h = h + p.jitter_hue * (uh - 0.5f);
    h = h - std::floor(h);
    sat = std::clamp(sat + p.jitter_sat * (2.0f * us - 1.0f), 0.0f, 1.0f);
    val = std::clamp(val + p.jitter_val * (2.0f * uv - 1.0f), 0.0f, 1.0f);
    return brush::hsv_to_rgb(h, sat, val);
}

// True when stamp, pressure or tilt can change the colour of a single dab. Such strokes need a
// colour texture beside the mask; others use one colour at commit.
bool uses_per_dab_colour(const BrushParams& p) {
    for (float v : {p.stamp_hue, p.stamp_sat, p.stamp_light, p.stamp_dark, p.stamp_secondary, p.pressure_hue,
                    p.pressure_sat, p.pressure_bright, p.pressure_secondary, p.tilt_hue, p.tilt_sat,
                    p.tilt_bright, p.tilt_secondary})
        if (std::fabs(v) > 1e-4f) return true;
    return false;
}

// floor(x - r) - 1 .. ceil(x + r) + 2 on both axes: the pixels a dab can touch.
IRect dabs_rect(std::span<const Dab> dabs) {
    IRect r = IRect::EMPTY;
    for (const Dab& d : dabs) {
        // A dab at x = 10.4 with radius 3 gives 6 to 16.
        const IRect one{geom::sat_cast<int32_t>(std::floor(d.x - d.radius)) - 1,
                        geom::sat_cast<int32_t>(std::floor(d.y - d.radius)) - 1,
                        geom::sat_cast<int32_t>(std::ceil(d.x + d.radius)) + 2,
                        geom::sat_cast<int32_t>(std::ceil(d.y + d.radius)) + 2};
        r = IRect::union_(r, one);
    }
    return r;
}

// Every pixel the dabs' quads cover, whatever their angle and roundness: the quad reaches a
// pixel beyond the ellipse on each side, and its corners reach √2 times as far when turned.
IRect quads_rect(std::span<const Dab> dabs) {
    IRect r = IRect::EMPTY;
    for (const Dab& d : dabs) {
        // Tiny dabs count as radius 0.35. With radius 9 the reach is 10 * 1.4143 = 14.143, so at x
        // = 100 the rectangle runs from 84 to 117.
        const float reach = (std::max(d.radius, 0.35f) + 1.0f) * 1.4143f;
        const IRect one{geom::sat_cast<int32_t>(std::floor(d.x - reach)) - 1,
                        geom::sat_cast<int32_t>(std::floor(d.y - reach)) - 1,
                        geom::sat_cast<int32_t>(std::ceil(d.x + reach)) + 2,
                        geom::sat_cast<int32_t>(std::ceil(d.y + reach)) + 2};
        r = IRect::union_(r, one);
    }
    return r;
}

// Clears what the last frame predicted. The prediction mask holds nothing outside the
// rectangle of that prediction once it has been cleared whole, so from then on only that
// rectangle is cleared: a whole clear of a big canvas costs more than the rest of the frame.
void clear_prediction(Engine& e, gpu::CommandEncoder& enc) {
    // Reads the previous prediction's rectangle from stroke_dirty, so a caller must run this
    // before storing a new rectangle there.
    CanvasDoc& d = *e.drawing.doc;
    if (!d.pred_known_clear) {
        clear_pass(enc, d.pred.view);
        d.pred_known_clear = true;
        return;
    }
    // Cut to the canvas because the region is passed on as unsigned coordinates, and a prediction
    // can hang over the edge.
    const IRect r = IRect::intersect(e.drawing.stroke_dirty, canvas_rect(d));
    if (r.is_empty()) return;
    enc.clear_texture_region(
        {d.pred.texture, 0, {static_cast<uint32_t>(r.x0), static_cast<uint32_t>(r.y0), 0}},
        {static_cast<uint32_t>(r.width()), static_cast<uint32_t>(r.height()), 1});
}

// Moves a sample to q and keeps its time, pressure, tilt and azimuth, so snapping changes only
// where the dabs fall.
StrokePoint at(StrokePoint p, Vec2 q) {
    p.x = q.x;
    p.y = q.y;
    return p;
}

// Nearest point on the snapped line, which needs line_direction to have length one. From origin
// (10, 10) along (1, 0), a sample at (25, 14) lands on (25, 10).
Vec2 project(const ActiveStroke& s, const StrokePoint& p) {
    const float t =
        (p.x - s.line_origin.x) * s.line_direction.x + (p.y - s.line_origin.y) * s.line_direction.y;
    return {s.line_origin.x + s.line_direction.x * t, s.line_origin.y + s.line_direction.y * t};
}

// What a rebuilt or new stroke must not find in its masks: the dabs drawn before the rebuild,
// and the colours and second-tip coverage of earlier strokes. Done before the first draw,
// whether that is a frame or the end of the stroke.
void clear_stale_masks(Engine& e, ActiveStroke& s, gpu::CommandEncoder& enc) {
    const bool second = s.params.dual.has_value();
    if (s.clear_masks) {
        clear_pass(enc, e.drawing.doc->mask.view);
        s.clear_masks = false;
        // A rebuild makes the colour and second-tip textures as stale as the mask, so they are
        // cleared in the same go, if this stroke uses them.
        s.clear_aux = s.per_dab_colour || second;
    }
    if (s.clear_aux) {
        if (s.per_dab_colour && e.res.stroke_color_texture) clear_pass(enc, e.res.stroke_color_texture->view);
        if (second && e.res.stroke_second_texture) clear_pass(enc, e.res.stroke_second_texture->view);
        s.clear_aux = false;
    }
}

void write_bytes(const gpu::GpuContext& g, const gpu::Buffer& b, const void* data, std::size_t n) {
    g.queue.write_buffer(b, 0, {static_cast<const uint8_t*>(data), n});
}

} // namespace

// Fewer than two colours switches the feature off. At most eight are kept, the number render_dabs
// can pass on: of twelve given, the first eight count.
void Engine::set_stroke_colors(std::span<const Rgb> colours) {
    if (colours.size() < 2) {
        tools.stroke_colors.reset();
        return;
    }
    tools.stroke_colors =
        std::vector<Rgb>(colours.begin(), colours.begin() + std::min<std::ptrdiff_t>(colours.size(), 8));
}

// Chooses the kind of stroke. The eraser goes straight to the ordinary path; otherwise blur comes
// before smudge, smudge before wet paint, and plain paint is last, so a brush with several of them
// set uses only the first. The colour is changed in place by jitter, so the caller sees the colour
// really used.
void Engine::begin_stroke(const BrushParams& params, float size, float opacity, Rgb& colour, bool erase,
                          float smoothing, float pressure_exponent, bool mouse) {
    if (erase) {
        tools.stroke_seed = lcg_step(tools.stroke_seed);
    } else {
        // Drawn from the seed before it is stepped below, so each stroke varies its colour with a
        // fresh value.
        if (params.jitter_hue > 0.0f || params.jitter_sat > 0.0f || params.jitter_val > 0.0f)
            colour = jitter_colour(params, colour, tools.stroke_seed);
        tools.stroke_seed = lcg_step(tools.stroke_seed);
        if (params.blur != 0.0f) {
            // The strength comes from the size of the setting alone; its sign, which tells
            // blurring from sharpening, travels with the blur radius set below.
            begin_smudge_stroke(params, size,
                                std::clamp(opacity * std::fabs(params.blur) * 0.5f, 0.05f, 1.0f), smoothing,
                                pressure_exponent, mouse);
            // Set after the stroke is opened, because the fresh state has no blur, and checked,
            // because no stroke may have opened. Size 40 gives 4.8, and with a setting of -0.5 it
            // becomes -4.8.
            if (drawing.stroke && drawing.stroke->smudge)
                drawing.stroke->smudge->blur =
                    std::copysign(std::clamp(size * 0.12f, 1.5f, 16.0f), params.blur);
            return;
        }
        if (params.smudge > 0.0f) {
            begin_smudge_stroke(params, size, std::clamp(opacity * params.smudge, 0.05f, 1.0f), smoothing,
                                pressure_exponent, mouse);
            return;
        }
        if (const float wet = std::clamp(params.wet_mix, 0.0f, 1.0f); wet > 0.0f) {
            begin_smudge_stroke(params, size, 1.0f, smoothing, pressure_exponent, mouse);
            if (drawing.stroke && drawing.stroke->smudge) {
                SmudgeState& st = *drawing.stroke->smudge;
                // Premultiplied paint, with opacity and dilution combined into its alpha. Opacity
                // 0.5 and dilution 0.4 give 0.2, so pure red becomes (0.2, 0, 0, 0.2).
                const float a = std::clamp(opacity, 0.0f, 1.0f) * std::clamp(params.dilution, 0.02f, 1.0f);
                const auto premul = [a](const Rgb& c) { return Vec4f{c[0] * a, c[1] * a, c[2] * a, a}; };
                st.paint = premul(colour);
                // The starting charge is stored as well, so that reset_smudge can refill it when
                // the stroke is redrawn.
                st.charge = st.initial_charge = wet;
                st.pigment = params.pigment;
                // Only pigment brushes load several colours. Without them render_dabs uses the
                // single paint above.
                if (params.pigment && tools.stroke_colors)
                    for (const Rgb& c : *tools.stroke_colors)
                        st.load.push_back(premul(c));
            }
            return;
        }
    }
    start_stroke(*this, params, size, opacity, colour, erase, smoothing, pressure_exponent, mouse);
}

// Common start of all strokes. It first commits a stroke still open, then refuses without a
// document, during an edit session or on a locked layer. On refusal no stroke is open afterwards,
// which callers have to check.
void detail::start_stroke(Engine& e, const BrushParams& params, float size, float opacity, const Rgb& colour,
                          bool erase, float smoothing, float pressure_exponent, bool mouse) {
    // A region put in force at this pen down (no stroke open) is for the stroke that opens
    // now; the region of a stroke still open ends with that stroke.
    HeldSelection region =
        e.drawing.stroke ? HeldSelection{} : std::exchange(e.drawing.held_selection, HeldSelection{});
    // end_stroke also ends the region in force, so the region meant for the new stroke was set
    // aside above and goes back right after.
    e.end_stroke();
    e.drawing.held_selection = std::move(region);
    if (!e.drawing.doc || e.drawing.edit || e.active_layer_locked()) {
        e.end_held_selection();
        return;
    }
    // A layer property change still in progress is closed first and so does not mix with this
    // stroke's undo step.
    e.commit_layer_props();
    e.tools.stroke_seed = pcg_step(e.tools.stroke_seed);
    if (!erase) {
        // The previous colour changes only when the new one differs, so repeated strokes in one
        // colour keep it. After red, blue and blue it is still red. The eraser leaves both colours
        // alone.
        if (e.tools.last_stroke_color_valid && e.tools.last_stroke_color != colour)
            e.tools.previous_stroke_color = e.tools.last_stroke_color;
        e.tools.last_stroke_color = colour;
        e.tools.last_stroke_color_valid = true;
    }
    const float w = static_cast<float>(e.drawing.doc->meta.width),
                h = static_cast<float>(e.drawing.doc->meta.height);
    const float paper = static_cast<float>(static_cast<uint32_t>(e.drawing.doc->meta.paper));
    const auto upload = [&](const gpu::Buffer& b, const DabU& u) {
        e.gpu.queue.write_buffer(b, 0, {reinterpret_cast<const uint8_t*>(&u), sizeof u});
    };
    // The main tip's uniforms carry the dual mode; the prediction's do not, since no second tip is
    // drawn for it. The previous stroke was submitted by end_stroke above, so these shared buffers
    // can be overwritten now.
    upload(e.res.dab_uniforms, dab_uniform(e, params, w, h, paper, DAB_SEED, brush::dual_mode(params)));
    upload(e.res.dab_uniforms_pred, dab_uniform(e, params, w, h, paper, DAB_SEED, std::nullopt));
    if (params.dual) {
        upload(e.res.dab_uniforms_second,
               dab_uniform(e, params.dual->to_params(params), w, h, paper, DAB_SEED_SECOND, std::nullopt));
        e.ensure_stroke_texture(false);
    }
    // The eraser uses only coverage, so it needs no colour texture even when the brush varies its
    // colours.
    const bool per_dab = !erase && uses_per_dab_colour(params);
    if (per_dab) e.ensure_stroke_texture(true);

    StrokeSettings set;
    set.brush = params;
    set.curve_enabled = e.tools.pressure_curve.has_value();
    if (e.tools.pressure_curve) set.curve = *e.tools.pressure_curve;
    set.size = size;
    set.streamline = smoothing;
    set.pressure_gamma = pressure_exponent;
    set.speed_scale = e.display.zoom;
    set.speed_sensitivity = e.tools.speed_pressure_gain;
    set.seed = e.tools.stroke_seed;
    set.color = colour;
    // Taken after the update above, so this is the last colour that differed from the current one.
    set.secondary_color = e.tools.previous_stroke_color;
    set.no_pressure = mouse;
    set.pressure_from_speed = mouse && e.tools.speed_pressure;

    std::optional<Guide> mirror, assist;
    const auto li = e.drawing.doc->meta.layer_index(e.drawing.doc->meta.active_layer);
    // A layer can opt out of the document's guide, and then neither mirroring nor snapping applies
    // to the stroke.
    const bool guide_off = li && e.drawing.doc->meta.layers[*li].guide_off;
    if (e.drawing.doc->meta.guide && !guide_off) {
        const Guide& g = *e.drawing.doc->meta.guide;
        // Symmetry guides multiply the dabs, while the others steer the pen. Ruler and ellipse
        // always steer; grids and perspectives do so only with their assist switch on. A stroke
        // therefore has a mirror or an assist, not both.
        switch (g.kind) {
        case GuideKind::Vertical:
        case GuideKind::Horizontal:
        case GuideKind::Quadrant:
        case GuideKind::Radial:
            mirror = g;
            break;
        case GuideKind::Ruler:
        case GuideKind::Ellipse:
            assist = g;
            break;
        case GuideKind::Grid:
        case GuideKind::Perspective1:
        case GuideKind::Perspective2:
        case GuideKind::Perspective3:
        case GuideKind::Isometric:
            if (g.assist) assist = g;
            break;
        default:
            break;
        }
    }

    ActiveStroke s(Stroker(std::move(set)));
    s.points.reserve(512);
    s.params = params;
    // The stroke keeps its own copies of the guides, so it does not depend on the document's guide
    // while it runs.
    s.mirror_guide = mirror;
    s.assist_guide = assist;
    s.colour = colour;
    s.opacity = std::clamp(opacity, 0.0f, 1.0f);
    s.layer_id = e.drawing.doc->meta.active_layer;
    s.seed = e.tools.stroke_seed;
    s.erase = erase;
    s.wet_edge = erase ? 0.0f : std::clamp(params.wet_edge, 0.0f, 1.0f);
    // Size 100 gives 14 and size 10 gives 1.4, raised to 2. render_stroke_masks widens the dirty
    // area by this radius.
    s.wet_edge_radius = std::clamp(size * 0.14f, 2.0f, 28.0f);
    s.dye = params.dye && !erase;
    s.per_dab_colour = per_dab;
    // These textures are shared between strokes, so they may still hold an earlier one.
    // clear_stale_masks empties them before the first draw.
    s.clear_aux = params.dual.has_value() || per_dab;
    e.drawing.stroke.emplace(std::move(s));
}

// Reads six floats per sample: x, y, pressure, tilt, azimuth and time. An incomplete tail is
// dropped, so 15 floats give two samples.
std::vector<StrokePoint> Engine::to_stroke_points(std::span<const float> samples) const {
    std::vector<StrokePoint> out;
    for (std::size_t i = 0; i + 6 <= samples.size(); i += 6) {
        const Vec2 c = screen_to_canvas(Vec2{samples[i], samples[i + 1]});
        // Turns the azimuth back by a quarter turn and by the rotation of the view, so it fits the
        // canvas. Pi / 2 becomes 0 in an unrotated view, and mirroring then makes it pi.
        float az = samples[i + 4] - std::numbers::pi_v<float> / 2.0f - display.rotation;
        if (display.mirrored) az = std::numbers::pi_v<float> - az;
        out.push_back({c.x, c.y, static_cast<double>(samples[i + 5]), samples[i + 2], samples[i + 3], az});
    }
    return out;
}

void Engine::stroke_points(std::span<const float> samples) {
    if (!drawing.stroke) return;
    ActiveStroke& s = *drawing.stroke;
    const std::vector<StrokePoint> pts = to_stroke_points(samples);
    // The unsnapped samples are kept for the whole stroke. Shape fitting, the freehand rebuild and
    // the mean pressure all work from them.
    s.points.insert(s.points.end(), pts.begin(), pts.end());
    // Once a shape is set, samples no longer go to the stroker one by one; follow_snapped_shape
    // decides what they do.
    if (s.shape.kind == FittedShape::Kind::None) {
        const float z = display.zoom == 0.0f ? 1.0f : display.zoom;
        for (const StrokePoint& p : pts) {
            if (!s.assist_guide) {
                s.stroker.add_point(p);
            } else if (s.assist_guide->kind == GuideKind::Ruler ||
                       s.assist_guide->kind == GuideKind::Ellipse) {
                const Vec2 q = brush::nearest_point(*s.assist_guide, p.x, p.y);
                // The first sample decides for the whole stroke: it snaps if it starts within 48
                // screen pixels of the guide, which is 24 canvas units at zoom 2. Later distance
                // does not change this, so the line cannot jump on or off halfway.
                if (s.ruler_snap == RulerSnap::Undecided) {
                    const float dx = q.x - p.x, dy = q.y - p.y;
                    s.ruler_snap =
                        std::sqrt(dx * dx + dy * dy) <= 1.6f * 30.0f / z ? RulerSnap::On : RulerSnap::Off;
                }
                s.stroker.add_point(s.ruler_snap == RulerSnap::On ? at(p, q) : p);
            } else if (s.line_snap) {
                s.stroker.add_point(at(p, project(s, p)));
            } else {
                // The direction is not known yet, so samples wait here and no dabs appear until
                // the pen has moved 30 screen pixels, or 60 canvas units at zoom 0.5.
                s.snap_buffer.push_back(p);
                const StrokePoint& first = s.snap_buffer.front();
                const float dx = p.x - first.x, dy = p.y - first.y;
                if (std::sqrt(dx * dx + dy * dy) >= 30.0f / z) {
                    s.line_direction = brush::snap_direction(*s.assist_guide, {first.x, first.y}, {dx, dy});
                    s.line_origin = {first.x, first.y};
                    s.line_snap = true;
                    // The waiting samples are laid onto the chosen line, so the stroke begins
                    // where the pen came down. The buffer is cleared only afterwards, since first
                    // refers into it.
                    for (const StrokePoint& b : s.snap_buffer)
                        s.stroker.add_point(at(b, project(s, b)));
                    s.snap_buffer.clear();
                }
            }
        }
        s.stroker.take_dabs(s.taken_dabs);
        // Added to what is waiting, because several batches of samples can arrive before the next
        // frame draws.
        s.pending_dabs.insert(s.pending_dabs.end(), s.taken_dabs.begin(), s.taken_dabs.end());
    } else if (!pts.empty()) {
        // Skipped when no complete sample came in, since the shape would be redrawn unchanged.
        follow_snapped_shape(*this);
    }
    // The provisional end is worked out for the frame that shows it, not for every point the
    // window hands over (a pen reports several a frame).
    s.end_stale = true;
    redraw = true;
}

DabU detail::dab_uniform(const Engine& e, const BrushParams& p, float width, float height, float paper,
                         uint32_t seed, std::optional<brush::DualMode> dual) {
    // A tip that is not in the atlas gets -1, for an unknown key as well as for a tip that was
    // never loaded.
    const auto slot = [&](const std::string& key) {
        const auto it = e.res.tip_slots.find(key);
        return it == e.res.tip_slots.end() ? int32_t{-1} : static_cast<int32_t>(it->second);
    };
    DabU u{};
    u.canvas = {width, height};
    u.hardness = p.hardness;
    u.grain = p.grain;
    u.grain_scale = p.grain_scale;
    u.seed = seed;
    u.paper = paper;
    // The same setting as the grain above, but held to 0 to 1 for this use.
    u.tooth = std::clamp(p.grain, 0.0f, 1.0f);
    u.tip = slot(p.tip);
    u.grain_tip = slot(p.grain_tip);
    u.grain_moving = p.grain_moving ? 1 : 0;
    u.grain_rot = p.grain_rotation;
    u.grain_contrast = p.grain_contrast;
    u.grain_bright = p.grain_bright;
    u.grain_invert = p.grain_invert ? 1 : 0;
    // The shader's number: -1 without a second tip.
    u.dual_mode = dual ? static_cast<int32_t>(*dual) : -1;
    return u;
}

// Draws dabs into one of the masks: target 0 is the stroke mask, 1 the stroke mask combined with
// the second tip, 2 the prediction and 3 the second tip's own coverage. It returns where its bytes
// end, and the next call of the same frame must start there, because buffer writes land before the
// recorded draws run and would overwrite each other.
uint64_t Engine::render_dab_colors(gpu::CommandEncoder& enc, std::span<const Dab> dabs_in, uint64_t offset,
                                   uint32_t target, bool per_dab_colour) {
    if (dabs_in.empty() || !drawing.doc) return offset;
    // Declared outside the block below because dabs may point into it until the upload.
    std::vector<Dab> images;
    std::span<const Dab> dabs = dabs_in;
    if (drawing.stroke_symmetry.guide && brush::is_symmetry(drawing.stroke_symmetry.guide->kind)) {
        images = brush::mirror_dabs(*drawing.stroke_symmetry.guide, dabs_in);
        dabs = images;
    }
    const uint64_t bytes = DAB_BYTES * dabs.size();
    if (offset + bytes > res.dab_buffer.size()) {
        // Grows to a power of two of at least twice the need. Offset 1000 plus 2000 bytes asks for
        // 6000 and gets 8192.
        uint64_t size = 1;
        while (size < 2 * (offset + bytes))
            size <<= 1;
        res.dab_buffer =
            gpu.device.create_buffer({"dabs", size, gpu::BufferUsage::VERTEX | gpu::BufferUsage::COPY_DST});
    }
    const bool has_second = res.stroke_second_texture.has_value();
    if (target == 3 && !has_second) return offset + bytes;
    gpu.queue.write_buffer(res.dab_buffer, offset, {reinterpret_cast<const uint8_t*>(dabs.data()), bytes});

    // The uniforms without a dual mode serve targets 0 and 2. Target 1 changes to the dual ones
    // only when the second tip's texture exists, and otherwise draws as a single tip.
    const gpu::Buffer* uni = &res.dab_uniforms_pred;
    const gpu::TextureView* fourth = &res.dummy_mask.view;
    if (target == 1 && has_second) {
        uni = &res.dab_uniforms;
        fourth = &res.stroke_second_texture->view;
    } else if (target == 3) {
        uni = &res.dab_uniforms_second;
    }
    const gpu::BindGroup group = gpu.device.create_bind_group("dab", gpu.pipelines.dab_layout,
                                                              {{0, gpu::BufferBinding{*uni, 0, sizeof(DabU)}},
                                                               {1, res.tip_atlas.view},
                                                               {2, res.tip_sampler},
                                                               {3, *fourth}});
    const gpu::TextureView& view = target == 2   ? drawing.doc->pred.view
                                   : target == 3 ? res.stroke_second_texture->view
                                                 : drawing.doc->mask.view;
    // Colours are written only along with the stroke mask; the prediction and the second tip are
    // coverage alone.
    const bool colour = per_dab_colour && target <= 1 && res.stroke_color_texture;
    gpu::RenderPass pass =
        colour ? enc.begin_render_pass(
                     {"dab_kleur",
                      {{view, 0, 0, std::nullopt}, {res.stroke_color_texture->view, 0, 0, std::nullopt}}})
               : keep_pass(enc, view);
    pass.set_pipeline(colour ? gpu.pipelines.dab_color : gpu.pipelines.dab);
    pass.set_bind_group(0, group);
    pass.set_vertex_buffer(0, res.dab_buffer, offset);
    pass.draw(6, static_cast<uint32_t>(dabs.size()));
    pass.end();
    return offset + bytes;
}

// Runs for a frame: draws the dabs that have come in since the last one, replaces the provisional
// end, and marks what changed on the canvas. The order matters: stale masks are cleared first,
// then comes the second tip, then the main tip, then the prediction.
void Engine::render_stroke_masks(gpu::CommandEncoder& enc) {
    if (!drawing.doc) return;
    if (!drawing.stroke) {
        // A finished stroke leaves its last prediction behind. It is cleared once here, and the
        // empty rectangle keeps later frames from doing it again.
        if (!drawing.stroke_dirty.is_empty()) {
            drawing.doc->dirty = IRect::union_(drawing.doc->dirty, drawing.stroke_dirty);
            clear_prediction(*this, enc);
            drawing.stroke_dirty = IRect::EMPTY;
        }
        return;
    }
    ActiveStroke& s = *drawing.stroke;
    if (s.end_stale) {
        s.end_stale = false;
        s.end_dabs.clear();
        // Only a freehand paint stroke gets a provisional end. An eraser, a shape and a smudge
        // stroke show just what has really been drawn.
        if (!s.stroker.held.empty() && !s.erase && s.shape.kind == FittedShape::Kind::None && !s.smudge)
            s.stroker.preview_end({}, s.end_dabs);
    }
    const bool second = s.params.dual.has_value();
    clear_stale_masks(*this, s, enc);
    std::vector<Dab> dabs = std::move(s.pending_dabs);
    s.pending_dabs.clear();
    // render_dab_colors reads the guide from here to add the mirror images. It is reset at the end
    // of the frame so that other draws are not mirrored.
    drawing.stroke_symmetry.guide = s.mirror_guide;
    uint64_t next = 0;
    if (!s.smudge) {
        if (second && s.stroker.second_tip) {
            s.stroker.second_tip->take_dabs(s.taken_second);
            // The second tip goes first because the main tip's pass reads its coverage. The main
            // dabs then start at the returned offset.
            next = render_dab_colors(enc, s.taken_second, 0, 3, false);
        }
        next = render_dab_colors(enc, dabs, next, second ? 1 : 0, s.per_dab_colour);
    } else {
        render_dabs(*this, enc, s, dabs);
    }
    // What this frame changed in the picture: where its dabs went (a smudge-type stroke marks
    // what it paints itself) and, below, where the prediction was and is.
    IRect drawn = s.smudge ? s.stroker.dirty : dabs_rect(dabs);
    // The wet edge of a pixel reads the mask around it, so new dabs change the edge of the paint
    // already there within its radius.
    if (!s.smudge && s.wet_edge > 0.0f && !drawn.is_empty()) {
        // Radius 14 adds 15 pixels on each side.
        const auto r = static_cast<int32_t>(std::ceil(s.wet_edge_radius)) + 1;
        drawn = {drawn.x0 - r, drawn.y0 - r, drawn.x1 + r, drawn.y1 + r};
    }
    // The drawn dabs' storage takes the next moves' dabs.
    if (s.pending_dabs.empty()) {
        dabs.clear();
        s.pending_dabs = std::move(dabs);
    }
    const IRect pred_rect = mirror_bounds(s.mirror_guide, quads_rect(s.end_dabs));
    // Also runs without a new prediction, so the previous one disappears when there is nothing to
    // show.
    if (!drawing.stroke_dirty.is_empty() || !s.end_dabs.empty()) {
        clear_prediction(*this, enc);
        render_dab_colors(enc, s.end_dabs, next, 2, false);
    }
    drawing.stroke_symmetry.guide.reset();
    // Three areas have to be redrawn: the new dabs with their mirror images, the new prediction,
    // and the place where the old prediction was.
    drawing.doc->dirty =
        IRect::union_(drawing.doc->dirty, IRect::union_(mirror_bounds(s.mirror_guide, drawn),
                                                        IRect::union_(pred_rect, drawing.stroke_dirty)));
    // Replaced last, since the clearing and the union above still needed the old rectangle. The
    // next frame clears this one.
    drawing.stroke_dirty = pred_rect;
}

CU detail::commit_uniform(const Engine& e, const ActiveStroke& s) {
    CU u{};
    u.color = {s.colour[0], s.colour[1], s.colour[2], s.opacity};
    // Bit 1 means a selection, bit 2 a colour per dab. commit_stroke picks its textures by the
    // same bits, so the shader and the bindings agree.
    uint32_t bits = 0;
    if (e.drawing.doc && e.drawing.doc->selection_bytes) bits |= 1;
    if (s.per_dab_colour && e.res.stroke_color_texture) bits |= 2;
    u.flags[0] = bits;
    // The flags are integers, so the float's bits are copied unchanged. An assignment would
    // convert the number and turn a wet edge of 0.5 into 0.
    std::memcpy(&u.flags[1], &s.wet_edge, 4);
    std::memcpy(&u.flags[2], &s.wet_edge_radius, 4);
    u.flags[3] = s.dye ? 1 : 0;
    return u;
}

// Records the merge of the mask into the layer and returns the region after it and before it, in
// that order, the order in which end_stroke unpacks the pair. Expects a non-empty rectangle inside
// the canvas, and the caller submits.
std::pair<gpu::TextureRecord, gpu::TextureRecord> detail::commit_stroke(Engine& e, gpu::CommandEncoder& enc,
                                                                        const ActiveStroke& s,
                                                                        std::size_t layer_index, IRect rect) {
    const GpuLayer& layer = e.drawing.doc->layers[layer_index];
    const LayerMeta& meta = e.drawing.doc->meta.layers[layer_index];
    // Recorded ahead of the pass, so it holds the layer without the stroke.
    gpu::TextureRecord before = e.snapshot_region(enc, layer.texture.texture, rect);
    const CU u = commit_uniform(e, s);
    e.gpu.queue.write_buffer(e.res.commit_uniforms, 0, {reinterpret_cast<const uint8_t*>(&u), sizeof u});
    const gpu::BindGroup group = e.gpu.device.create_bind_group(
        "commit", e.gpu.pipelines.commit_layout,
        {{0, gpu::BufferBinding{e.res.commit_uniforms, 0, sizeof(CU)}},
         {1, e.drawing.doc->mask.view},
         {2, (u.flags[0] & 1) ? e.drawing.doc->selection.view : e.res.dummy_sel.view},
         {3, (u.flags[0] & 2) ? e.res.stroke_color_texture->view : e.res.dummy_rgba.view}});
    {
        gpu::RenderPass pass = keep_pass(enc, layer.texture.view);
        // Nothing outside the two snapshots may change, or undo could not put it back.
        pass.set_scissor_rect(static_cast<uint32_t>(rect.x0), static_cast<uint32_t>(rect.y0),
                              static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height()));
        pass.set_bind_group(0, group);
        if (s.erase) {
            pass.set_pipeline(e.gpu.pipelines.commit_erase);
            pass.draw(3);
        } else if (s.dye) {
            // Dye goes on in two steps, first multiplying what is there and then adding. With
            // alpha lock the second step is left out.
            pass.set_pipeline(e.gpu.pipelines.commit_dye_mul);
            pass.draw(3);
            if (!meta.alpha_lock) {
                pass.set_pipeline(e.gpu.pipelines.commit_dye_add);
                pass.draw(3, 1, 0, 1);
            }
        } else {
            // The eraser and dye branches above come first, so alpha lock chooses a pipeline here
            // only for plain paint.
            pass.set_pipeline(meta.alpha_lock ? e.gpu.pipelines.commit_lock : e.gpu.pipelines.commit_paint);
            pass.draw(3);
        }
    }
    gpu::TextureRecord after = e.snapshot_region(enc, layer.texture.texture, rect);
    // Leaves the mask empty for the next stroke, after the pass above has read it.
    clear_pass(enc, e.drawing.doc->mask.view);
    return {std::move(after), std::move(before)};
}

// Commits the open stroke as one undo step. The stroke is moved out of the engine first, so
// whatever is called from here already sees no open stroke. Without one, only the held region is
// ended.
void Engine::end_stroke() {
    if (std::optional<ActiveStroke> taken = std::exchange(drawing.stroke, std::nullopt)) {
        ActiveStroke& s = *taken;
        if (drawing.doc) drawing.doc->meta.strokes += 1;
        if (!s.smudge) {
            // These samples were waiting for a guide direction. A stroke that ends within those 30
            // screen pixels never got one, so it is drawn where the pen went, without snapping.
            for (const StrokePoint& p : s.snap_buffer)
                s.stroker.add_point(p);
            s.snap_buffer.clear();
            // finish comes before take_dabs, so the dabs of the line's end are among those taken.
            s.stroker.finish();
            s.stroker.take_dabs(s.taken_dabs);
            s.pending_dabs.insert(s.pending_dabs.end(), s.taken_dabs.begin(), s.taken_dabs.end());
            s.end_dabs.clear();
            const IRect bounds = mirror_bounds(s.mirror_guide, s.stroker.dirty);
            drawing.stroke_symmetry.guide = s.mirror_guide;
            // Looked up by id, since the layer can have moved in the list or gone since pen-down.
            const auto li = drawing.doc ? drawing.doc->meta.layer_index(s.layer_id) : std::nullopt;
            if (li) {
                const IRect rect = IRect::intersect(bounds, canvas_rect(*drawing.doc));
                const IRect clipped = rect.is_empty() ? IRect::EMPTY : rect;
                gpu::CommandEncoder enc = gpu.device.create_command_encoder();
                // A quick stroke can end before a frame has drawn it, and then its textures have
                // not been cleared yet.
                clear_stale_masks(*this, s, enc);
                uint64_t next = 0;
                const bool second = s.params.dual.has_value();
                if (second && s.stroker.second_tip) {
                    s.stroker.second_tip->take_dabs(s.taken_second);
                    next = render_dab_colors(enc, s.taken_second, 0, 3, false);
                }
                // Draws the dabs that came in since the last frame, so the commit sees the
                // complete mask.
                render_dab_colors(enc, s.pending_dabs, next, second ? 1 : 0, s.per_dab_colour);
                s.pending_dabs.clear();
                drawing.stroke_symmetry.guide.reset();
                if (!clipped.is_empty()) {
                    auto [after, before] = commit_stroke(*this, enc, s, *li, clipped);
                    gpu.queue.submit(enc.finish());
                    drawing.doc->undo.push(UndoEntry{
                        UndoEntry::PixelRect{s.layer_id, clipped, std::move(after), std::move(before), {}}});
                    drawing.doc->modified = true;
                    mark_tiles_dirty(*li, clipped);
                    // Includes the last prediction, which the finished stroke no longer shows.
                    // stroke_dirty itself stays set, so the next frame also clears the prediction
                    // mask.
                    drawing.doc->dirty =
                        IRect::union_(drawing.doc->dirty, IRect::union_(clipped, drawing.stroke_dirty));
                    drawing.doc->meta.layers[*li].rev += 1;
                    // Comes after the push, because the record stores the length of the history
                    // with this stroke in it.
                    record_last_shape(*this, s);
                } else {
                    // A stroke wholly outside the canvas gets no undo step, but its mask is still
                    // emptied.
                    clear_pass(enc, drawing.doc->mask.view);
                    gpu.queue.submit(enc.finish());
                    // Nothing was recorded: editing this as the last shape would undo the
                    // step before it.
                    drawing.last_shape.reset();
                }
            } else if (drawing.doc) {
                // The layer went away under the stroke: what the frames drew must not reach
                // the next stroke.
                gpu::CommandEncoder enc = gpu.device.create_command_encoder();
                clear_pass(enc, drawing.doc->mask.view);
                gpu.queue.submit(enc.finish());
            }
            drawing.stroke_symmetry.guide.reset();
            redraw = true;
        } else {
            end_smudge_stroke(*this, s);
        }
    }
    // Done for all kinds of stroke, and also when none was open: the held region lasts no longer
    // than the stroke.
    end_held_selection();
}

// Drops the open stroke without an undo step. Ordinary strokes live only in the masks, so clearing
// those is enough; a smudge stroke has changed the layer and gets it back from its copy.
void Engine::abort_stroke() {
    if (std::optional<ActiveStroke> taken = std::exchange(drawing.stroke, std::nullopt)) {
        ActiveStroke& s = *taken;
        if (!s.smudge) {
            if (drawing.doc) {
                gpu::CommandEncoder enc = gpu.device.create_command_encoder();
                clear_pass(enc, drawing.doc->mask.view);
                // The prediction is cleared whole, so its rectangle can be set to empty below
                // without leaving anything for the next frame.
                clear_pass(enc, drawing.doc->pred.view);
                gpu.queue.submit(enc.finish());
                drawing.doc->dirty = IRect::union_(
                    drawing.doc->dirty,
                    IRect::union_(mirror_bounds(s.mirror_guide, s.stroker.dirty), drawing.stroke_dirty));
            }
            drawing.stroke_dirty = IRect::EMPTY;
        } else {
            abort_smudge_stroke(*this, *taken);
        }
    }
    redraw = true;
    end_held_selection();
}

// A contrasting colour for showing secondary-colour effects. Hue 0.7 becomes 0.15, and the minimum
// saturation and value keep grey and dark colours from giving a partner that looks the same.
Rgb engine::preview_secondary(const Rgb& c) {
    const auto [h, s, v] = brush::to_hsv(c);
    float nh = std::fmod(h + 0.45f, 1.0f);
    if (nh < 0.0f) nh += 1.0f;
    // Black has no saturation to go by, so it gets 0.6 directly.
    return brush::hsv_to_rgb(nh, v > 0.0f ? std::max(s, 0.6f) : 0.6f, std::max(v, 0.7f));
}

// For a key that gives false here, dab_uniform passes -1 as the slot.
bool Engine::has_brush_tip(const std::string& key) const {
    return res.tip_slots.contains(key);
}

// Paints a sample stroke with the real stroker and pipelines into textures of its own, so the
// document is not touched. Returns nothing below 8 pixels a side, above the GPU's limit, while a
// stroke is open, when no dabs come out or when reading back fails.
std::optional<RgbaImage> Engine::brush_preview(const BrushParams& params, uint32_t width, uint32_t height,
                                               Rgb colour) {
    using namespace gpu::TextureUsage;
    if (width < 8 || height < 8 || drawing.stroke) return std::nullopt;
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
    // Leaves room for the brush, which is half the height in size. At 300 by 100 the margin is 34,
    // so the stroke runs from x = 34 to 266.
    const float margin = 0.3f * h + 4.0f;
    const float pi = std::numbers::pi_v<float>;
    // 61 samples along one full sine wave, 0.14 of the height up and down and 8 time units apart.
    // Pressure rises from 0.05 to 1 in the middle and falls again, so one picture shows both thin
    // and full parts.
    for (int i = 0; i <= 60; ++i) {
        const float t = static_cast<float>(i) / 60.0f;
        st.add_point({margin + t * (w - 2.0f * margin), h / 2.0f + std::sin(2.0f * pi * t) * 0.14f * h,
                      static_cast<double>(8 * i), std::max(0.05f, std::sin(pi * t)), 0.0f, 0.0f});
    }
    st.finish();
    const std::vector<Dab> dabs = st.take_dabs();
    if (dabs.empty()) return std::nullopt;
    // Taken after finish, like the main dabs; the list stays empty when the brush has no second
    // tip.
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
        // At least one dab in size, so an empty list does not ask for a buffer of zero bytes.
        gpu::Buffer b =
            dev.create_buffer({std::move(label), std::max<uint64_t>(DAB_BYTES * ds.size(), DAB_BYTES),
                               gpu::BufferUsage::VERTEX | gpu::BufferUsage::COPY_DST});
        if (!ds.empty()) write_bytes(gpu, b, ds.data(), DAB_BYTES * ds.size());
        return b;
    };
    const gpu::Buffer u1 =
        uniform("preview_dab_u", dab_uniform(*this, params, w, h, 0.0f, DAB_SEED, brush::dual_mode(params)));
    const gpu::Buffer b1 = instances("preview_dabs", dabs);
    std::optional<gpu::TextureRecord> dual, kleur;
    if (params.dual)
        dual = canvas_texture(dev, "preview_dual", width, height, gpu.mask_format,
                              RENDER_ATTACHMENT | TEXTURE_BINDING);
    if (per_dab)
        kleur = canvas_texture(dev, "preview_kleur", width, height, gpu::TextureFormat::Rgba8Unorm,
                               RENDER_ATTACHMENT | TEXTURE_BINDING);

    gpu::CommandEncoder enc = dev.create_command_encoder();
    // The second tip's coverage is drawn first, because the main pass below reads it as its fourth
    // binding.
    if (dual && !dabs2.empty()) {
        const gpu::Buffer u2 = uniform("preview_dab_u2", dab_uniform(*this, params.dual->to_params(params), w,
                                                                     h, 0.0f, DAB_SEED_SECOND, std::nullopt));
        const gpu::Buffer b2 = instances("preview_dabs2", dabs2);
        const gpu::BindGroup g2 = dev.create_bind_group("preview_dab2", gpu.pipelines.dab_layout,
                                                        {{0, gpu::BufferBinding{u2, 0, sizeof(DabU)}},
                                                         {1, res.tip_atlas.view},
                                                         {2, res.tip_sampler},
                                                         {3, res.dummy_mask.view}});
        gpu::RenderPass pass = keep_pass(enc, dual->view);
        pass.set_pipeline(gpu.pipelines.dab);
        pass.set_bind_group(0, g2);
        pass.set_vertex_buffer(0, b2, 0);
        pass.draw(6, static_cast<uint32_t>(dabs2.size()));
    }
    {
        const gpu::BindGroup g1 = dev.create_bind_group("preview_dab", gpu.pipelines.dab_layout,
                                                        {{0, gpu::BufferBinding{u1, 0, sizeof(DabU)}},
                                                         {1, res.tip_atlas.view},
                                                         {2, res.tip_sampler},
                                                         {3, dual ? dual->view : res.dummy_mask.view}});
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
    // Wet brushes are shown through the ordinary mask here, so their dilution becomes plain
    // opacity. The floor of 0.45 keeps a thin mix visible.
    const float opacity = params.wet_mix > 0.0f ? std::clamp(params.dilution, 0.45f, 1.0f) : 1.0f;
    cu.color = {colour[0], colour[1], colour[2], opacity};
    // The same bits as in commit_uniform: 2 for a colour per dab. The selection bit stays off,
    // since the sample ignores the document's selection.
    cu.flags[0] = per_dab ? 2u : 0u;
    const float edge = params.wet_edge, radius = std::clamp(0.14f * size, 2.0f, 28.0f);
    std::memcpy(&cu.flags[1], &edge, 4);
    std::memcpy(&cu.flags[2], &radius, 4);
    // This buffer is shared with real strokes. commit_stroke writes it anew for each commit, so
    // the preview's values do not linger.
    write_bytes(gpu, res.commit_uniforms, &cu, sizeof cu);
    const gpu::BindGroup gc =
        dev.create_bind_group("preview_commit", gpu.pipelines.commit_layout,
                              {{0, gpu::BufferBinding{res.commit_uniforms, 0, sizeof(CU)}},
                               {1, mask.view},
                               {2, res.dummy_sel.view},
                               {3, kleur ? kleur->view : res.dummy_rgba.view}});
    {
        gpu::RenderPass pass = keep_pass(enc, out.view);
        pass.set_pipeline(gpu.pipelines.commit_paint);
        pass.set_bind_group(0, gc);
        pass.draw(3);
    }
    // Submitted before the read-back, which needs the finished picture.
    gpu.queue.submit(enc.finish());
    auto px =
        io::read_back(gpu, out.texture, {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)});
    if (!px) return std::nullopt;
    // The pipelines leave colour multiplied by alpha, and the returned image holds plain colour,
    // so the division happens here.
    io::unpremultiply_rgba(*px);
    return RgbaImage{width, height, std::move(*px)};
}
