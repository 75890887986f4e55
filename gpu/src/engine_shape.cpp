// Reshaping: smoothing the open stroke, snapping it to a fitted shape and following the pen
// while it is held, and the last committed shape whose handles can still reshape it.
#include "engine.h"

#include <algorithm>
#include <cmath>

#include "engine_internal.h"

using namespace engine;
using namespace engine::detail;

namespace {

// The three means a reshaped stroke is drawn with: pressure, tilt, last azimuth.
std::array<float, 3> sample_means(std::span<const StrokePoint> pts) {
    // Keeps the division by n below from running on zero samples, which would give NaN; an empty
    // stroke gets zeros instead.
    if (pts.empty()) return {0.0f, 0.0f, 0.0f};
    float p = 0.0f, t = 0.0f;
    for (const StrokePoint& s : pts) {
        p += s.pressure;
        t += s.tilt;
    }
    const float n = static_cast<float>(pts.size());
    // The azimuth is an angle that wraps, so a mean can point the wrong way: 3.1 and -3.1 are
    // nearly the same direction, but average to 0, the opposite one. The newest sample's value is
    // used as it is.
    return {p / n, t / n, pts.back().azimuth};
}

std::vector<Vec2> positions(std::span<const StrokePoint> pts) {
    std::vector<Vec2> out;
    out.reserve(pts.size());
    for (const StrokePoint& p : pts)
        out.push_back({p.x, p.y});
    return out;
}

// The rebuilt stroke takes the place of the old one: its dabs are all that is drawn next.
void replace_stroker(Engine& e, ActiveStroke& s, Stroker fresh) {
    // Read before s.stroker is overwritten below; these bounds make the picture redraw where the
    // discarded dabs were shown.
    const IRect old = mirror_bounds(s.mirror_guide, s.stroker.dirty);
    fresh.take_dabs(s.pending_dabs);
    s.stroker = std::move(fresh);
    // The dabs already in the masks are not erased here. clear_stale_masks does it before the next
    // draw, in render_stroke_masks or in end_stroke.
    s.clear_masks = true;
    if (e.drawing.doc) e.drawing.doc->dirty = IRect::union_(e.drawing.doc->dirty, old);
    e.redraw = true;
}

} // namespace

// Tries a shape first and falls back to a smoothed freehand line. Returns false, with the stroke
// untouched, when a shape is already set, for erase, smudge and assist-guide strokes, and below 4
// samples.
bool Engine::smooth_stroke(uint32_t level) {
    if (!drawing.stroke) return false;
    ActiveStroke& s = *drawing.stroke;
    if (s.shape.kind != FittedShape::Kind::None || s.erase || s.smudge || s.assist_guide ||
        s.points.size() < 4)
        return false;
    level = std::clamp<uint32_t>(level, 1, 10);
    const std::vector<Vec2> pts = positions(s.points);
    // Level 1 passes 0.88 and level 10 passes 2.5, where snap_stroke_to_shape passes 1.0.
    const FittedShape fit = shape::fit_shape(pts, static_cast<float>(level) * 0.18f + 0.7f);
    if (fit.kind != FittedShape::Kind::None) {
        // Saved before restroke_shape, which sets the streamline of the stroker's settings to 0.
        // The hold flag stays unset, so a shape made here does not fall back to freehand in
        // follow_snapped_shape.
        s.saved_setup = s.stroker.settings;
        s.shape = fit;
        restroke_shape(*this);
        return true;
    }
    // About 1.5 screen pixels in canvas units, kept within 0.5 to 6: zoom 1 gives 1.5, zoom 4
    // gives 0.375 and so 0.5, zoom 0.1 gives 15 and so 6.
    const float spacing = std::clamp(1.5f / std::max(display.zoom, 0.05f), 0.5f, 6.0f);
    // The cast drops the fraction: level 1 gives 2, level 5 gives 12, level 10 gives 25.
    const auto window = static_cast<uint32_t>(static_cast<float>(level) * 2.5f);
    const std::vector<Vec2> smooth = shape::smooth_polyline(pts, spacing, window);
    StrokeSettings set = s.stroker.settings;
    set.streamline = 0.0f;
    Stroker fresh(std::move(set));
    const std::size_t n = smooth.size(), u = s.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Each smoothed point borrows pressure, tilt, azimuth and time from the sample at the same
        // fraction of the stroke. With u = 5 and n = 9, i = 4 gives 4 * 4 / 8 = 2, so sample 2.
        // Taking at least 2 for n avoids dividing by zero when one point comes back.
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

// Called while the pen is still down. Erase and smudge strokes are accepted here, unlike in
// smooth_stroke; for smudge, restroke_shape first puts the layer back.
bool Engine::snap_stroke_to_shape() {
    if (!drawing.stroke || drawing.stroke->shape.kind != FittedShape::Kind::None) return false;
    ActiveStroke& s = *drawing.stroke;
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
    // How far the pen may wander before the shape is given up: 30 screen pixels or a fifth of the
    // longer side, whichever is more. At zoom 2, a 200 by 80 stroke gives 15 against 40, so 40.
    s.hold_radius = std::max(30.0f / std::max(display.zoom, 0.01f), d);
    s.hold_point = pts.back();
    s.hold = true;
    // A copy of the freehand settings, taken before restroke_shape changes them;
    // follow_snapped_shape needs them to rebuild the freehand stroke.
    s.saved_setup = s.stroker.settings;
    s.shape = fit;
    restroke_shape(*this);
    return true;
}

void detail::restroke_shape(Engine& e) {
    // A smudge stroke has already painted into the layer, so that paint is taken back before the
    // outline is drawn. Does nothing for other strokes.
    reset_smudge(e);
    if (!e.drawing.stroke || e.drawing.stroke->shape.kind == FittedShape::Kind::None) return;
    ActiveStroke& s = *e.drawing.stroke;
    const auto [pressure, tilt, azimuth] = sample_means(s.points);
    StrokeSettings set = s.stroker.settings;
    set.streamline = 0.0f;
    Stroker fresh(std::move(set));
    const std::vector<Vec2> outline = s.shape.outline(1.0f);
    // The point's index serves as its time, and pressure, tilt and azimuth are the same for the
    // whole outline, so the pen's unevenness does not show in the shape.
    for (std::size_t i = 0; i < outline.size(); ++i)
        fresh.add_point({outline[i].x, outline[i].y, static_cast<double>(i), pressure, tilt, azimuth});
    fresh.finish();
    // Samples held for a guide direction belong to the freehand stroke, not to the shape.
    s.snap_buffer.clear();
    replace_stroker(e, s, std::move(fresh));
}

// Runs for new samples while a shape is set. A line keeps stretching to the pen; another shape
// stays put until the pen leaves the hold radius, and then the whole stroke turns back to
// freehand.
void detail::follow_snapped_shape(Engine& e) {
    if (!e.drawing.stroke || e.drawing.stroke->points.empty()) return;
    ActiveStroke& s = *e.drawing.stroke;
    const StrokePoint& p = s.points.back();
    if (s.shape.kind == FittedShape::Kind::Line) {
        s.shape.end = {p.x, p.y};
        restroke_shape(e);
        return;
    }
    if (!s.hold || !s.saved_setup || length_of({p.x - s.hold_point.x, p.y - s.hold_point.y}) <= s.hold_radius)
        return;
    Stroker fresh(std::move(*s.saved_setup));
    // The optional still counts as filled after the move above. Without the reset,
    // record_last_shape could copy the emptied settings.
    s.saved_setup.reset();
    // All samples are replayed, including those that arrived while the shape was held, so the
    // freehand line reaches the pen without a gap.
    for (const StrokePoint& q : s.points)
        fresh.add_point(q);
    replace_stroker(e, s, std::move(fresh));
    s.shape = FittedShape{};
    s.hold = false;
    // The freehand dabs are still pending at this point, so putting the layer back removes only
    // the paint of the shape.
    if (s.smudge) reset_smudge(e);
}

// Must run after the stroke's undo entry is pushed, as in end_stroke: the history length and
// change count stored here then include that entry. A stroke without a shape drops the record, so
// an older shape cannot be edited past it.
void detail::record_last_shape(Engine& e, const ActiveStroke& s) {
    if (!e.drawing.doc || s.shape.kind == FittedShape::Kind::None || s.points.empty()) {
        e.drawing.last_shape.reset();
        return;
    }
    const auto [pressure, tilt, azimuth] = sample_means(s.points);
    LastShape l;
    l.setup = s.saved_setup ? *s.saved_setup : s.stroker.settings;
    l.params = s.params;
    l.undo_len = e.drawing.doc->undo.history.size();
    l.undo_changes = e.drawing.doc->undo.changes;
    l.shape = s.shape;
    l.colour = s.colour;
    l.opacity = s.opacity;
    l.layer_id = s.layer_id;
    l.pressure = pressure;
    l.tilt = tilt;
    l.azimuth = azimuth;
    l.erase = s.erase;
    e.drawing.last_shape = std::move(l);
}

// The shape can be edited only while its own entry is the newest in the history and nothing waits
// to be redone. The length alone would also match after that entry was swapped for another, so the
// change count is compared too.
bool Engine::last_shape_editable() const {
    // An open undo group or edit session would be closed or dropped by the undo that editing
    // begins with; an open property change would be closed by it and undone in the shape's place.
    return drawing.doc && drawing.last_shape &&
           drawing.doc->undo.history.size() == drawing.last_shape->undo_len &&
           drawing.doc->undo.changes == drawing.last_shape->undo_changes && drawing.doc->undo.redo.empty() &&
           !drawing.doc->undo.group && !drawing.doc->pending_props && !drawing.edit && !drawing.stroke &&
           drawing.doc->meta.layer_index(drawing.last_shape->layer_id).has_value();
}

// The order of the handles is a contract with edit_last_shape, which takes an index into this
// list. Points are computed on the canvas and returned in screen coordinates.
std::vector<Vec2> Engine::last_shape_handles() const {
    if (!last_shape_editable()) return {};
    const FittedShape& f = drawing.last_shape->shape;
    std::vector<Vec2> h;
    switch (f.kind) {
    case FittedShape::Kind::Line:
        h = {f.start, {(f.start.x + f.end.x) / 2.0f, (f.start.y + f.end.y) / 2.0f}, f.end};
        break;
    case FittedShape::Kind::Ellipse: {
        // With centre (100, 100), rx 40, ry 20 and angle 0 the handles are (100, 100), (140, 100)
        // and (100, 120): the centre, then one end of each axis.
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

// Moves one handle by undoing the committed stroke and drawing it again with the changed shape, so
// the history keeps one entry for it. The result is recorded as the last shape and can be edited
// again.
bool Engine::edit_last_shape(uint64_t handle, float x, float y) {
    if (!last_shape_editable()) return false;
    const Vec2 r = screen_to_canvas(Vec2{x, y});
    // A copy, because end_stroke below writes a new record into drawing.last_shape.
    const LastShape ls = *drawing.last_shape;
    FittedShape f = ls.shape;
    switch (f.kind) {
    case FittedShape::Kind::Line:
        // Dragging the middle of a line bends it: the shape becomes an arc through the start, the
        // dragged point and the end, and later edits see an arc.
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
            // This handle sets both the length and the direction of the first axis. The floor of 2
            // keeps the ellipse from collapsing when the handle is dragged onto the centre.
            f.rx = std::max(length_of({r.x - f.center.x, r.y - f.center.y}), 2.0f);
            f.angle = std::atan2(r.y - f.center.y, r.x - f.center.x);
        } else {
            const float c = std::cos(f.angle), s = std::sin(f.angle);
            // Only the distance along the second axis counts. At angle 0 with centre (100, 100), a
            // drag to (130, 125) gives ry = 25 and the sideways 30 is ignored.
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
        // A handle past the last corner changes nothing, but the stroke is still drawn again.
        if (handle < f.count && handle < 6) f.corners[handle] = r;
        break;
    default:
        break;
    }
    if (!undo()) return false;
    // The undone stroke is replaced, not waiting to be redone.
    drawing.doc->undo.redo.clear();
    // start_stroke draws on the active layer, so the shape's layer is made active for the moment
    // and the user's choice is put back at the end if that layer still exists.
    const uint32_t active = drawing.doc->meta.active_layer;
    drawing.doc->meta.active_layer = ls.layer_id;
    start_stroke(*this, ls.params, ls.setup.size, ls.opacity, ls.colour, ls.erase, 0.0f,
                 ls.setup.pressure_gamma, ls.setup.no_pressure);
    const bool opened = drawing.stroke.has_value();
    if (opened) {
        // One sample carrying the recorded means is enough: sample_means returns the same values
        // from it, so pressure and tilt do not drift over repeated edits.
        drawing.stroke->points = {StrokePoint{r.x, r.y, 0.0, ls.pressure, ls.tilt, ls.azimuth}};
        drawing.stroke->shape = f;
        // Passes the first stroke's settings on to the next record in place of the zero-smoothing
        // ones used for this redraw.
        drawing.stroke->saved_setup = ls.setup;
        restroke_shape(*this);
        end_stroke();
    }
    if (drawing.doc && drawing.doc->meta.layer_index(active)) drawing.doc->meta.active_layer = active;
    return opened;
}
