// Edit sessions on the active layer: opening and applying one, adjustments and gradients, the
// filter passes, and rendering the open session's result.
#include "engine.h"

#include <algorithm>
#include <cmath>

#include "engine_internal.h"
#include "logging.h"

using namespace engine;
using namespace engine::detail;

namespace {

// The transform as it began: the box as it was, no mesh.
bool transform_unmoved(const TransformEdit& t) {
    // The comparison is exact: a box dragged back to precisely its starting values counts as
    // unmoved, while the smallest leftover difference makes apply_edit record a step.
    return t.mode == TransformMode::Box && !t.mesh && t.m == std::array<float, 4>{1.0f, 0.0f, 0.0f, 1.0f} &&
           t.t.x == 0.0f && t.t.y == 0.0f;
}

// The result is ORed into the flags word beside bits such as 4, so each mode needs a bit of its
// own. Bilinear is the absence of both bits.
uint32_t interpolation_flag(Interpolation interpolation) {
    switch (interpolation) {
    case Interpolation::Nearest:
        return 32u;
    case Interpolation::Bicubic:
        return 64u;
    case Interpolation::Bilinear:
        break;
    }
    return 0u;
}

// The half floats of a field region as bytes for a texture write.
std::span<const uint8_t> as_bytes(const std::vector<uint16_t>& v) {
    // The span borrows the vector's memory. Passing a temporary works in render_edit because it
    // lives until the whole write_texture call has returned.
    return {reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(uint16_t)};
}

} // namespace

namespace engine {

// The titles stand in the same order as the cases of the switch in render_edit. A title too many
// does not compile, but one too few leaves an empty title at the end.
const std::array<std::string_view, ADJUST_KIND_COUNT> ADJUST_TITLES{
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

// Shared start of the edit sessions: it closes whatever is still open, then takes a before image
// of the whole active layer and makes the texture the passes draw into. Without a drawing, without
// layers or on a locked layer it returns nullopt.
std::optional<LayerEditBase> detail::begin_layer_edit(Engine& e) {
    // These three calls come before the checks, so an earlier session is cancelled even when the
    // new one is then refused. They also come before the snapshot, which must show the layer as
    // the new session finds it.
    e.end_stroke();
    e.cancel_edit();
    e.commit_layer_props();
    if (!e.drawing.doc || e.drawing.doc->meta.layers.empty()) return std::nullopt;
    // An active id that matches no layer falls back to the bottom index, 0; the end of render_edit
    // uses the same fallback.
    const std::size_t li = e.drawing.doc->meta.layer_index(e.drawing.doc->meta.active_layer).value_or(0);
    if (e.drawing.doc->meta.layers[li].locked) return std::nullopt;
    const uint32_t w = e.drawing.doc->meta.width, h = e.drawing.doc->meta.height;
    const IRect canvas{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    LayerEditBase base;
    gpu::CommandEncoder enc = e.gpu.device.create_command_encoder();
    // The before image spans the canvas because apply_edit overwrites the whole layer, not just
    // the part that changed.
    base.undo = e.snapshot_region(enc, e.drawing.doc->layers[li].texture.texture, canvas);
    e.gpu.queue.submit(enc.finish());
    base.layer_index = li;
    // Rendering and applying look the layer up by this id, so they still find it if its index
    // shifts while the session is open.
    base.layer_id = e.drawing.doc->meta.layers[li].id;
    // The passes read the layer and write here, so the layer keeps its pixels until apply_edit and
    // every render starts again from the original.
    base.edit_out =
        canvas_texture(e.gpu.device, "edit_out", w, h, gpu::TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    return base;
}

bool Engine::begin_adjust(AdjustKind kind) {
    auto base = begin_layer_edit(*this);
    if (!base) return false;
    drawing.edit = session_of(std::move(*base), AdjustEdit{kind, {}});
    redraw = true;
    return true;
}

// Until gradient_set_points sets points_set, render_edit shows a plain copy of the layer.
bool Engine::begin_gradient(bool radial, Vec4f start_colour, Vec4f end_colour) {
    auto base = begin_layer_edit(*this);
    if (!base) return false;
    GradientEdit g;
    g.start_colour = start_colour;
    g.end_colour = end_colour;
    g.radial = radial;
    drawing.edit = session_of(std::move(*base), std::move(g));
    redraw = true;
    return true;
}

void Engine::gradient_set_points(float x0, float y0, float x1, float y1) {
    // A NaN or infinite coordinate is refused as a whole, so the previous points stay in force.
    if (!drawing.edit || !drawing.edit->gradient() || !finite({x0, y0, x1, y1})) return;
    drawing.edit->gradient()->start = screen_to_canvas(Vec2{x0, y0});
    drawing.edit->gradient()->end = screen_to_canvas(Vec2{x1, y1});
    drawing.edit->gradient()->points_set = true;
    // This only marks the session. Several changes before the next render_edit cost one render,
    // and apply_edit catches up if none has happened yet.
    drawing.edit->needs_render = true;
    redraw = true;
}

void Engine::set_adjust_params(std::array<float, 4> params) {
    // The values are stored as given; render_edit clamps them per kind, so the limits live there
    // and not here.
    if (!drawing.edit || !drawing.edit->adjust() || !finite({params[0], params[1], params[2], params[3]}))
        return;
    drawing.edit->adjust()->params = params;
    drawing.edit->needs_render = true;
    redraw = true;
}

void Engine::set_adjust_colors(const std::array<Rgb, 3>& colours) {
    // The colours belong to the tools and not to the session, so they are kept with no adjustment
    // open and the next one starts with them. Of the adjustments, GradientMap and Recolour use
    // them.
    tools.adjustment_colors = colours;
    if (!drawing.edit || !drawing.edit->adjust()) return;
    drawing.edit->needs_render = true;
    redraw = true;
}

// The passes in render_edit leave the layer's pixels alone, so dropping the session and
// compositing again is enough to take the preview away.
void Engine::cancel_edit() {
    restore_selection_before_transform();
    std::optional<EditSession> s = std::exchange(drawing.edit, std::nullopt);
    if (!s) return;
    if (drawing.doc) drawing.doc->recomposite = true;
    redraw = true;
}

void Engine::apply_edit() {
    // A change that has not been drawn yet is rendered first, otherwise the layer would get the
    // result of older values. Its commands are submitted before the copy below, which reads
    // edit_out.
    if (drawing.edit && drawing.edit->needs_render && drawing.doc) {
        gpu::CommandEncoder enc = gpu.device.create_command_encoder();
        render_edit(enc);
        gpu.queue.submit(enc.finish());
    }
    // The session leaves drawing.edit here but stays alive in s, since its texture and before
    // image are still needed below.
    std::optional<EditSession> s = std::exchange(drawing.edit, std::nullopt);
    if (!s) return;
    // This runs ahead of the tests of selection_bytes below, so they see the selection as this
    // call leaves it.
    restore_selection_before_transform();
    if (!drawing.doc) return;
    // If the layer no longer exists, the result is dropped and no undo step is made.
    const auto li = drawing.doc->meta.layer_index(s->layer_id);
    if (!li) return;
    // A transform that was never moved, turned or bent changes nothing: no undo step for it.
    if (const TransformEdit* t = s->transform(); t && !drawing.doc->selection_bytes && transform_unmoved(*t)) {
        // With a selection present this shortcut is not taken, even for an unmoved box, because
        // applying also clears the selection and that needs its undo step.
        drawing.doc->recomposite = true;
        redraw = true;
        return;
    }
    const uint32_t w = drawing.doc->meta.width, h = drawing.doc->meta.height;
    const IRect canvas{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    const gpu::Texture& layer = drawing.doc->layers[*li].texture.texture;
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    engine::copy_texture_rect(enc, s->edit_out.texture, layer, canvas);
    // Recorded after the copy in the same encoder, so this snapshot holds the new pixels while
    // s->undo holds the old ones.
    gpu::TextureRecord after = snapshot_region(enc, layer, canvas);
    gpu.queue.submit(enc.finish());
    mark_tiles_dirty(*li, canvas);
    drawing.doc->meta.layers[*li].rev += 1;
    drawing.doc->recomposite = true;
    UndoEntry pixels = pixel_entry(s->layer_id, canvas, std::move(s->undo), std::move(after));
    // A transform leaves no selection behind; undo brings the selection back with the pixels.
    if (s->transform() && drawing.doc->selection_bytes) {
        // The selection must be encoded before the reset below discards its bytes; the bounds are
        // emptied with it so the two keep agreeing.
        std::vector<uint8_t> before = select_::rle_encode(*drawing.doc->selection_bytes);
        drawing.doc->selection_bytes.reset();
        drawing.doc->selection_bounds = IRect::EMPTY;
        std::vector<UndoEntry> steps;
        steps.push_back(std::move(pixels));
        // The nullopt is the state after the step: no selection. Grouping it with the pixels makes
        // one undo restore both.
        steps.push_back(UndoEntry{UndoEntry::SelectionChange{std::move(before), std::nullopt}});
        push_undo(group_entry(std::move(steps)));
    } else {
        push_undo(std::move(pixels));
    }
    redraw = true;
}

// Gives the passes a common start: identity matrix, canvas size, and flag 1 when there is a
// selection. It panics without a drawing, so callers check for one first.
std::pair<FU, bool> Engine::filter_uniform_base() const {
    if (!drawing.doc) logging::panic("filter_uniform_base zonder tekening");
    FU u{};
    u.m = {1.0f, 0.0f, 0.0f, 1.0f};
    u.size = {static_cast<float>(drawing.doc->meta.width), static_cast<float>(drawing.doc->meta.height)};
    const bool has_sel = drawing.doc->selection_bytes.has_value();
    u.flags = has_sel ? 1u : 0u;
    return {u, has_sel};
}

// Blurs in two passes, source to temporary and temporary to target, told apart by params[3]. It
// uses slot and slot + 1, so a caller's next pass starts at slot + 2. The temporary must differ
// from both other textures, as a pass cannot sample the texture it draws to.
void detail::gaussian_blur(const Engine& e, const FU& base, gpu::CommandEncoder& enc, uint32_t slot,
                           float sigma, const gpu::TextureView& source, const gpu::TextureView& temporary,
                           const gpu::TextureView& target) {
    const auto& blur = e.gpu.pipelines.filter("fs_blur");
    // From here on every sample but the middle one lies past the largest canvas, so a wider
    // blur looks the same; a larger sigma would overflow its square or its reach in the pass
    // and turn the picture into nothing.
    sigma = std::min(sigma, 1.0e6f);
    FU u = base;
    // The second value is a sixth of sigma but at least 1: sigma 3 gives 1 and sigma 30 gives 5.
    u.params = {sigma, std::max(sigma / 6.0f, 1.0f), 0.0f, 0.0f};
    e.run_filter(enc, blur, slot, u, source, e.res.dummy_rgba.view, temporary);
    u.params[3] = 1.0f;
    e.run_filter(enc, blur, slot + 1, u, temporary, e.res.dummy_rgba.view, target);
}

// Uploads changed displacement data first, then records the passes for the one kind of edit that
// is open, ending in edit_out. The caller submits enc, after the queue writes made here, so the
// passes see the new data.
void Engine::render_edit(gpu::CommandEncoder& enc) {
    // The mesh's displacement field, only when the mesh changed.
    if (drawing.doc && transform_mode(drawing.edit) && drawing.edit->transform()->mesh &&
        drawing.edit->transform()->mesh->changed) {
        TransformMesh& mesh = *drawing.edit->transform()->mesh;
        mesh.changed = false;
        const LiquifyField f =
            warp::warp_field(mesh.mesh, drawing.doc->meta.width, drawing.doc->meta.height, 512);
        mesh.cell = f.cell;
        // A texture cannot have a side of zero, so an empty field still gets one texel; the upload
        // below is then skipped.
        const uint32_t cols = std::max(f.cols, 1u), rows = std::max(f.rows, 1u);
        // The texture is kept as long as the grid has the same size, so bending the mesh usually
        // costs an upload and no allocation.
        if (!mesh.field || mesh.field->width() != cols || mesh.field->height() != rows)
            mesh.field = field_texture(gpu.device, "warp_veld", cols, rows);
        // A node is four half floats, 8 bytes, hence cols * 8 bytes per row.
        if (f.cols > 0 && f.rows > 0)
            gpu.queue.write_texture({mesh.field->texture, 0, {}},
                                    as_bytes(f.region_f16(0, 0, f.cols, f.rows, 1.0f)),
                                    {0, f.cols * 8, f.rows}, {f.cols, f.rows, 1});
    }
    if (!drawing.edit) return;
    EditSession& s = *drawing.edit;
    if (WarpEdit* wp = s.warp()) {
        LiquifyField& f = wp->field;
        const LiquifyField::NodeRect r = f.dirty;
        // The rectangle is copied and then emptied, so the next render uploads only nodes changed
        // after this one. Its ends are exclusive: x0 = 3 and x1 = 5 means two nodes, 16 bytes a
        // row.
        f.dirty = {0, 0, 0, 0};
        if (r.x1 > r.x0 && r.y1 > r.y0)
            gpu.queue.write_texture({wp->texture.texture, 0, {r.x0, r.y0, 0}},
                                    as_bytes(f.region_f16(r.x0, r.y0, r.x1, r.y1, 1.0f)),
                                    {0, (r.x1 - r.x0) * 8, r.y1 - r.y0}, {r.x1 - r.x0, r.y1 - r.y0, 1});
    }
    if (!drawing.doc) return;
    CanvasDoc& d = *drawing.doc;
    const auto li = d.meta.layer_index(s.layer_id);
    if (!li) return;
    const uint32_t w = d.meta.width, h = d.meta.height;
    const IRect canvas{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    const gpu::TextureView& layer = d.layers[*li].texture.view;
    const gpu::TextureView& A = d.scratch_a.view;
    const gpu::TextureView& B = d.scratch_b.view;
    const gpu::TextureView& none = res.dummy_rgba.view;
    const gpu::TextureView& out = s.edit_out.view;
    // U stays unchanged; cases alter a copy, so a later fs_mix in the same case still gets the
    // plain base with the selection flag.
    const FU U = filter_uniform_base().first;
    // Passes within one render each take a different slot, counting two for every gaussian_blur;
    // keep that when adding one.
    const auto pass = [&](std::string_view entry, uint32_t slot, const FU& u, const gpu::TextureView& a,
                          const gpu::TextureView& b, const gpu::TextureView& target) {
        run_filter(enc, gpu.pipelines.filter(entry), slot, u, a, b, target);
    };
    // For settings that change nothing: edit_out must still receive the picture, because
    // apply_edit copies it over the layer whatever it holds.
    const auto copy_layer = [&] {
        engine::copy_texture_rect(enc, d.layers[*li].texture.texture, s.edit_out.texture, canvas);
    };

    if (const TransformEdit* tp = s.transform()) {
        const TransformEdit& t = *tp;
        const uint32_t interp = interpolation_flag(t.interpolation);
        if (t.mesh && t.mesh->field) {
            // Built from an empty FU and not from U, so the selection flag stays out. The first
            // pass bends the floating pixels into A, the second lays A over the hole with an
            // identity matrix.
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
            // The pass gets the inverse matrix, which leads from a canvas pixel back to the
            // floating picture. Doubling, m = {2, 0, 0, 2}, has determinant 4 and gives {0.5, 0,
            // 0, 0.5}.
            float det = t.m[0] * t.m[3] - t.m[1] * t.m[2];
            if (std::fabs(det) < 0.00000001f) det = 0.00000001f;
            u.m = {t.m[3] / det, -t.m[1] / det, -t.m[2] / det, t.m[0] / det};
            u.t = {t.centre.x + t.t.x, t.centre.y + t.t.y};
            u.c = {t.centre.x, t.centre.y};
            u.flags = interp;
            if (t.mode == TransformMode::Corners) {
                // Maps the dragged corners back to the box, the same inverse direction as above.
                // If no homography exists, u keeps the box values already filled in.
                if (const auto hm = geom::homography(t.corners, box_corners(t.box))) {
                    const auto& H = *hm;
                    u.m = {H[0], H[1], H[3], H[4]};
                    u.params = {H[2], H[5], H[6], H[7]};
                    // Flag 4 selects the perspective form here, while for fs_gradfill it means
                    // alpha lock: the bits have a meaning per pass.
                    u.flags = 4u | interp;
                }
            }
            pass("fs_xform", 0, u, t.hole.view, t.floating.view, out);
        }
    } else if (const GradientEdit* gp = s.gradient()) {
        const GradientEdit& g = *gp;
        if (!g.points_set) {
            copy_layer();
        } else {
            FU u = U;
            // The matrix field carries a colour here. FU has one fixed layout for all passes, so a
            // field's meaning depends on the entry point.
            u.m = g.start_colour;
            u.t = {g.start.x, g.start.y};
            u.c = {g.end.x, g.end.y};
            u.params = g.end_colour;
            // Added with |= so that the selection flag from U survives.
            if (g.radial) u.flags |= 8u;
            if (d.meta.layers[*li].alpha_lock) u.flags |= 4u;
            pass("fs_gradfill", 0, u, layer, none, out);
        }
    } else if (const WarpEdit* wp = s.warp()) {
        FU u = U;
        u.params = {wp->field.cell, 0.0f, 0.0f, 0.0f};
        pass("fs_warp", 0, u, layer, wp->texture.view, out);
    } else if (const AdjustEdit* a = s.adjust()) {
        const auto [p0, p1, p2, p3] = a->params;
        const auto& [col1, col2, col3] = tools.adjustment_colors;
        FU u = U;
        // It captures u by reference, so a case must fill u before calling it.
        const auto single = [&](std::string_view entry) { pass(entry, 0, u, layer, none, out); };
        using K = AdjustKind;
        switch (a->kind) {
        case K::HueSaturationBrightness:
            u.params = {p0, p1, p2, p3};
            single("fs_hsb");
            break;
        case K::Blur: {
            const float sv = std::max(p0, 0.0f);
            // Below 0.3 the layer is copied unblurred; from there sigma is half the setting, so 10
            // gives 5.
            if (sv < 0.3f) {
                copy_layer();
                break;
            }
            gaussian_blur(*this, U, enc, 0, sv * 0.5f, layer, A, B);
            pass("fs_mix", 2, U, layer, B, out);
            break;
        }
        case K::ColouringPage: {
            const float dd = std::clamp(p0, 0.4f, 12.0f);
            // Two blurs of the layer, the wide one with twice the narrow one's sigma: dd = 2 gives
            // 4 and 2. Both scratch textures are taken, so out holds the wide one until fs_mix
            // overwrites it.
            gaussian_blur(*this, U, enc, 0, 2.0f * dd, layer, A, out);
            gaussian_blur(*this, U, enc, 2, dd, layer, A, B);
            // A higher p1 lowers this value: 0 gives 0.056, 0.5 gives 0.031 and 1 gives 0.006.
            u.params = {(1.0f - std::clamp(p1, 0.0f, 1.0f)) * 0.05f + 0.006f, 0.0f, 0.0f, 0.0f};
            // A can be the target now, as both blurs are finished with it as their temporary.
            pass("fs_lines", 4, u, B, out, A);
            pass("fs_mix", 5, U, layer, A, out);
            break;
        }
        case K::Sharpen:
            gaussian_blur(*this, U, enc, 0, std::max(p1, 0.5f) * 0.5f, layer, A, B);
            u.params = {std::max(p0, 0.0f), 0.0f, 0.0f, 0.0f};
            pass("fs_sharpen", 2, u, layer, B, out);
            break;
        case K::Noise:
            u.params = {std::clamp(p0, 0.0f, 1.0f), std::max(p1, 1.0f), 17.0f, p2};
            single("fs_noise");
            break;
        case K::MotionBlur:
            // The factor is pi / 180, turning degrees into radians: 90 becomes about 1.571.
            u.params = {std::max(p0, 0.0f), p1 * 0.017453292f, 0.0f, 0.0f};
            single("fs_motion");
            break;
        case K::Levels:
            u.params = {p0, p1, p2, 0.0f};
            single("fs_levels");
            break;
        case K::GradientMap:
            u.m = {col1[0], col1[1], col1[2], 0.0f};
            // The second colour is split, red and green in t and blue in c, because both fields
            // hold two floats.
            u.t = {col2[0], col2[1]};
            u.c = {col2[2], 0.0f};
            u.params = {p0, col3[0], col3[1], col3[2]};
            single("fs_gradmap");
            break;
        case K::Bloom:
            gaussian_blur(*this, U, enc, 0, std::max(p2, 1.0f) * 0.5f, layer, A, B);
            u.params = {std::max(p0, 0.0f), std::clamp(p1, 0.0f, 1.0f), 0.0f, 0.0f};
            pass("fs_bloom", 2, u, layer, B, out);
            break;
        case K::Halftone:
            u.params = {std::max(p0, 2.0f), p1 * 0.017453292f, p2, 0.0f};
            single("fs_halftone");
            break;
        case K::ColourShift:
            u.params = {p0, 0.0f, 0.0f, 0.0f};
            single("fs_chroma");
            break;
        case K::ColourBalance:
            u.params = {p0, p1, p2, 0.0f};
            u.m = {p3, 0.0f, 0.0f, 0.0f};
            single("fs_colorbal");
            break;
        case K::Curves:
            u.params = {p0, p1, p2, 0.0f};
            u.m = {p3, 0.0f, 0.0f, 0.0f};
            single("fs_curves");
            break;
        case K::ZoomBlur:
            u.params = {std::max(p0, 0.0f), 0.0f, 0.0f, 0.0f};
            u.m = {std::clamp(p1, 0.0f, 1.0f), std::clamp(p2, 0.0f, 1.0f), 0.0f, 0.0f};
            single("fs_zoomblur");
            break;
        case K::Glitch:
            u.params = {std::clamp(p0, 0.0f, 1.0f), std::max(p1, 2.0f), p2, 0.0f};
            single("fs_glitch");
            break;
        case K::Recolour:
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
    // Reached only after a full render. The early returns above leave the mark set, so the session
    // still counts as not drawn.
    s.needs_render = false;
}
