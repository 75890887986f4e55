// The transform session (box, free corners, perspective mesh) and the warp session (the
// liquify brush and its field).
#include "engine.h"

#include <algorithm>
#include <cmath>

#include "engine_internal.h"

using namespace engine;
using namespace engine::detail;

namespace {

using Mat2 = std::array<float, 4>; // row-major (a b / c d)

// With a zero offset this makes place() return a box point unchanged, which is how a session is
// put back to its start.
constexpr Mat2 IDENTITY2{1.0f, 0.0f, 0.0f, 1.0f};

// The cosine of the float nearest to a quarter turn, as the turn by 90 degrees uses it.
constexpr float COS_QUARTER = -0.000000043711388f;

// The product applies q first and p second, so mul(F, t.m) adds F on top of the transform the box
// already has.
Mat2 mul(const Mat2& p, const Mat2& q) {
    return {p[0] * q[0] + p[1] * q[2], p[0] * q[1] + p[1] * q[3], p[2] * q[0] + p[3] * q[2],
            p[2] * q[1] + p[3] * q[3]};
}

// The determinant grows with the square of k, which is why transform_params takes a square root to
// get the scale back.
Mat2 scaled(const Mat2& p, float k) {
    return {p[0] * k, p[1] * k, p[2] * k, p[3] * k};
}

Vec2 apply(const Mat2& p, Vec2 v) {
    return {p[0] * v.x + p[1] * v.y, p[2] * v.x + p[3] * v.y};
}

// Mode 0: where a source point of the box is shown.
Vec2 place(const TransformEdit& t, Vec2 p) {
    // The matrix works about the box centre, and the offset comes last. With centre (50, 50), a
    // matrix that doubles and offset (10, 0), the point (60, 50) goes to (70, 50) and then to (80,
    // 50).
    return (apply(t.m, p - t.centre) + t.centre) + t.t;
}

// The corners as they are shown now (without a mesh), in canvas pixels.
std::array<Vec2, 4> current_corners(const EditSession& s) {
    // The corners run around the box, so i and i ^ 2 are opposite and P[1] - P[0] and P[3] - P[0]
    // are the two edges at corner 0. The drag methods rely on that order. A mesh is not looked at
    // here, so callers must handle it first.
    const TransformEdit& t = *s.transform();
    if (t.mode == TransformMode::Corners) return t.corners;
    auto c = box_corners(t.box);
    for (Vec2& p : c)
        p = place(t, p);
    return c;
}

} // namespace

// Splits the path from p0 to p1 into evenly spaced dabs on the field. The loops start at 1, so p0
// gets no dab of its own, while the last dab lands on p1.
void Engine::warp_segment(LiquifyField& field, LiquifyMode mode, Vec2 p0, Vec2 p1, float size, float strength,
                          float pressure, float speed, const LiquifyStrokeState& state) {
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    const float dist = std::hypot(dx, dy);
    const float m = strength * pressure;
    // Dabs lie at most spacing * size apart, with that distance kept at one pixel or more. For
    // dist 50, size 20 and spacing 0.2 the step is 4, and 12.5 rounds up to 13 dabs. The lower
    // bound of 1 lets a brush that stands still give one dab.
    const auto count = [&](float spacing) {
        return std::max<uint32_t>(1, geom::sat_cast<uint32_t>(std::ceil(
                                         static_cast<double>(dist / std::max(spacing * size, 1.0f)))));
    };
    if (mode == LiquifyMode::Push) {
        // Push takes its displacement from the movement, so a path with almost no length has
        // nothing to push.
        if (dist < 0.01f) return;
        const uint32_t n = count(0.2f);
        const float sx = dx / static_cast<float>(n), sy = dy / static_cast<float>(n);
        // Each dab carries its own step times m, so the displacements handed out add up to m *
        // (dx, dy) however many dabs there are.
        for (uint32_t i = 1; i <= n; ++i)
            field.apply(mode, p0.x + sx * static_cast<float>(i), p0.y + sy * static_cast<float>(i), m * sx,
                        m * sy, size, 1.0f, state);
        return;
    }
    // In the other modes the amount follows speed, for which warp_dab passes its dt. With m = 0.7
    // a speed of 16 gives 0.175, and from 64 on the factor stays at 4.
    const float t = m * std::clamp(speed / 16.0f, 0.0f, 4.0f) * 0.25f;
    if (t <= 0.0f) return;
    const uint32_t n = count(0.3f);
    for (uint32_t i = 1; i <= n; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(n);
        // Dividing by n keeps the total at t, so a long path with many dabs is not warped more
        // strongly than a short one in the same time.
        field.apply(mode, p0.x + dx * k, p0.y + dy * k, 0.0f, 0.0f, size, t / static_cast<float>(n), state);
    }
}

// Splits the layer into a floating part, which the transform moves, and a hole, which is what
// stays behind. The session is stored at the end, so a refused begin_layer_edit leaves
// drawing.edit as that call left it.
bool Engine::begin_transform() {
    auto base = begin_layer_edit(*this);
    if (!base) return false;
    const uint32_t w = drawing.doc->meta.width, h = drawing.doc->meta.height;
    const std::size_t li = base->layer_index;
    TransformEdit t;
    t.hole = canvas_texture(gpu.device, "hole", w, h, gpu::TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    t.floating = canvas_texture(gpu.device, "float", w, h, gpu::TextureFormat::Rgba8Unorm, CANVAS_USAGE);
    const gpu::TextureRecord& layer = drawing.doc->layers[li].texture;
    gpu::CommandEncoder enc = gpu.device.create_command_encoder();
    // Without a selection the whole layer floats, and the hole needs no drawing beyond the clear
    // of an empty render pass.
    if (!drawing.doc->selection_bytes) {
        engine::copy_texture_rect(enc, layer.texture, t.floating.texture,
                                  {0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)});
        enc.begin_render_pass({"leeg", {{t.hole.view, 0, 0, gpu::Color{}}}}).end();
        gpu.queue.submit(enc.finish());
        // A layer that reports no content bounds gets the whole canvas as its box, so the handles
        // still have something to span.
        t.box =
            layer_content_bounds(li).value_or(IRect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)});
    } else {
        // Both parts come from the same mask shader and the same layer; between the two runs
        // nothing but the flags and the target changes.
        FU u = filter_uniform_base().first;
        run_filter(enc, gpu.pipelines.filter("fs_mask"), 0, u, layer.view, res.dummy_rgba.view,
                   t.floating.view);
        u.flags = 1u | 2u;
        run_filter(enc, gpu.pipelines.filter("fs_mask"), 1, u, layer.view, res.dummy_rgba.view, t.hole.view);
        gpu.queue.submit(enc.finish());
        t.box = drawing.doc->selection_bounds;
    }
    // This point stays the pivot of place() for the whole session. Halving as float keeps the half
    // pixel: x0 = 10 and x1 = 21 give 15.5.
    t.centre = {static_cast<float>(t.box.x0 + t.box.x1) * 0.5f,
                static_cast<float>(t.box.y0 + t.box.y1) * 0.5f};
    t.interpolation = tools.interpolation;
    drawing.edit = session_of(std::move(*base), std::move(t));
    redraw = true;
    return true;
}

// Sets absolute values where transform_move adds to what is there. The angle is in degrees and the
// offset in canvas pixels. A mesh or free corners are given up, because the result is a plain box
// again.
void Engine::transform_set(float x, float y, float scale, float angle) {
    if (!transform_mode(drawing.edit)) return;
    // A typed "nan" or "inf" would spoil the whole layer.
    if (!finite({x, y, scale, angle})) return;
    TransformEdit& t = *drawing.edit->transform();
    t.mesh.reset();
    const float sc = std::clamp(scale, 0.01f, 50.0f);
    const float phi = angle * 0.017453292f;
    // The raw and the shown values are made equal, so the next transform_move continues from the
    // typed numbers. Scale 2 at 90 degrees gives about (0, -2, 2, 0).
    t.m = t.raw_m = {sc * std::cos(phi), -sc * std::sin(phi), sc * std::sin(phi), sc * std::cos(phi)};
    t.t = t.raw_t = {x, y};
    drawing.edit->transform()->mode = TransformMode::Box;
    drawing.edit->needs_render = true;
    redraw = true;
}

std::optional<std::array<float, 4>> Engine::transform_params() const {
    if (!transform_mode(drawing.edit)) return std::nullopt;
    const TransformEdit& t = *drawing.edit->transform();
    // The root of the determinant undoes the scale that transform_set put in, and the first column
    // holds the cosine and sine of the angle. The absolute value keeps the root real for a flipped
    // box, whose determinant is negative.
    const float scale = std::sqrt(std::fabs(t.m[3] * t.m[0] - t.m[1] * t.m[2]));
    return std::array<float, 4>{t.t.x, t.t.y, scale, std::atan2(t.m[2], t.m[0]) * 57.29578f};
}

void Engine::transform_flip_rotate(FlipRotate change) {
    if (!transform_mode(drawing.edit)) return;
    TransformEdit& t = *drawing.edit->transform();
    // Reset drops the mesh, the matrix, the offset and the corner mode together, but leaves the
    // snap setting alone.
    if (change == FlipRotate::Reset) {
        t.mesh.reset();
        t.m = t.raw_m = IDENTITY2;
        t.t = t.raw_t = {};
        drawing.edit->transform()->mode = TransformMode::Box;
    } else {
        // A change that is neither a flip nor Reset is taken as the quarter turn, which sends (x,
        // y) to about (-y, x).
        const Mat2 F = change == FlipRotate::FlipHorizontal ? Mat2{-1.0f, 0.0f, 0.0f, 1.0f}
                       : change == FlipRotate::FlipVertical ? Mat2{1.0f, 0.0f, 0.0f, -1.0f}
                                                            : Mat2{COS_QUARTER, -1.0f, 1.0f, COS_QUARTER};
        // Mesh points and free corners are bare positions without a pivot, so they turn about
        // their mean, which therefore stays where it is.
        const auto about_mean = [&](std::span<Vec2> pts) {
            Vec2 q{};
            for (Vec2 p : pts)
                q = q + p;
            q = q * (1.0f / static_cast<float>(pts.size()));
            for (Vec2& p : pts)
                p = apply(F, p - q) + q;
        };
        if (t.mesh) {
            about_mean(t.mesh->mesh.points);
            t.mesh->changed = true;
        } else if (drawing.edit->transform()->mode == TransformMode::Corners) {
            about_mean(t.corners);
        } else {
            // F goes in front because it acts on the box as it is shown. The offset is left alone,
            // so the shown centre does not move, and treating both matrices alike keeps the
            // difference that snapping made between them.
            t.m = mul(F, t.m);
            t.raw_m = mul(F, t.raw_m);
        }
    }
    drawing.edit->needs_render = true;
    redraw = true;
}

std::optional<std::array<Vec2, 4>> Engine::transform_box() const {
    if (!transform_mode(drawing.edit)) return std::nullopt;
    const TransformEdit& t = *drawing.edit->transform();
    std::array<Vec2, 4> c;
    if (t.mesh) {
        const auto& p = t.mesh->mesh.points;
        // The mesh is four rows of four points, so these indices are its outer corners, taken
        // around in the same order as the box corners.
        c = {p[0], p[3], p[15], p[12]};
    } else {
        c = current_corners(*drawing.edit);
    }
    for (Vec2& p : c)
        p = canvas_to_screen(p);
    return c;
}

void Engine::transform_drag_handle(uint32_t handle, float x, float y, bool free) {
    if (!transform_mode(drawing.edit) || drawing.edit->transform()->mesh || !finite({x, y})) return;
    TransformEdit& t = *drawing.edit->transform();
    // Handles above 3 count as 3, which keeps the index inside the four corners.
    const uint32_t i = std::min(handle, 3u);
    std::array<Vec2, 4> P = current_corners(*drawing.edit);
    const Vec2 q = screen_to_canvas(Vec2{x, y});
    if (free) {
        P[i] = q;
        // The cross products of neighbouring edges must share one sign, or the shape is dented,
        // crossed or flat. In a square from (0, 0) to (10, 10), dragging corner 2 to (3, 3) gives
        // 30 and then -40, so that drag is refused.
        const std::array<Vec2, 4> e{P[1] - P[0], P[2] - P[1], P[3] - P[2], P[0] - P[3]};
        bool pos = true, neg = true;
        for (int k = 0; k < 4; ++k) {
            const float z = cross(e[k], e[(k + 1) % 4]);
            if (std::fabs(z) < 0.000001f) pos = neg = false;
            if (z <= 0.0f) pos = false;
            if (z >= 0.0f) neg = false;
        }
        if (pos || neg) {
            // From here the four corners are the truth, and current_corners no longer looks at the
            // matrix. A refused drag keeps the last valid shape.
            t.corners = P;
            drawing.edit->transform()->mode = TransformMode::Corners;
        }
    } else {
        const Vec2 v = (P[0] + P[2]) * 0.5f;
        const float dq = length(q - v), dc = length(P[i] - v);
        // Both distances must exceed one pixel, so the division stays well defined and the box
        // cannot shrink to a point at its middle.
        if (dq > 1.0f && dc > 1.0f) {
            // The factor depends on distance alone, so dragging a handle sideways around the
            // middle does not turn the box. From 50 to 75 pixels it is 1.5.
            const float k = dq / dc;
            if (drawing.edit->transform()->mode == TransformMode::Corners) {
                for (Vec2& p : t.corners)
                    p = ((p - v) * k) + v;
            } else {
                t.m = scaled(t.m, k);
                t.raw_m = scaled(t.raw_m, k);
                // t.t + t.centre is where the box centre is shown. That point is scaled about v
                // and turned back into an offset.
                t.t = t.raw_t = ((((t.t + t.centre) - v) * k) + v) - t.centre;
            }
        }
    }
    drawing.edit->needs_render = true;
    redraw = true;
}

// Stretches the box along its own two edges while the opposite corner stays in place, also when
// the box is turned.
void Engine::transform_drag_corner(uint32_t handle, float x, float y) {
    if (!transform_mode(drawing.edit) || drawing.edit->transform()->mesh || !finite({x, y})) return;
    TransformEdit& t = *drawing.edit->transform();
    const uint32_t i = std::min(handle, 3u);
    const std::array<Vec2, 4> P = current_corners(*drawing.edit);
    const Vec2 u = P[1] - P[0], w = P[3] - P[0];
    const float D = cross(u, w);
    // D is the signed area spanned by the two edges; near zero they no longer form a basis, and
    // the divisions below would blow up.
    if (std::fabs(D) < 0.001f) return;
    // Flipping bit 1 pairs 0 with 2 and 1 with 3, which are the opposite corners.
    const Vec2 anchor = P[i ^ 2u];
    const Vec2 A = P[i] - anchor;
    // alpha and beta write the dragged corner as anchor + alpha * u + beta * w. In a box, corner 2
    // has (1, 1) and corner 1 has (1, -1).
    const float alpha = cross(A, w) / D, beta = cross(u, A) / D;
    if (std::fabs(alpha) < 0.0001f || std::fabs(beta) < 0.0001f) return;
    const Vec2 Q = screen_to_canvas(Vec2{x, y}) - anchor;
    const float alpha2 = cross(Q, w) / D, beta2 = cross(u, Q) / D;
    // The stretch is the new coordinate over the old one, so dragging past the anchor gives a
    // negative factor and mirrors the box.
    const float sx = std::clamp(alpha2 / alpha, -50.0f, 50.0f), sy = std::clamp(beta2 / beta, -50.0f, 50.0f);
    // Written as a negated comparison so that a NaN also returns here, along with factors too
    // small to be undone by a later drag.
    if (!(std::fabs(sx) >= 0.01f) || !(std::fabs(sy) >= 0.01f)) return;
    // L = [u w] · diag(sx, sy) · [u w]⁻¹
    const Mat2 basis{u.x, w.x, u.y, w.y};
    // D is exactly the determinant of basis, so the check above also guards this inverse.
    const Mat2 inverse{w.y / D, -w.x / D, -u.y / D, u.x / D};
    const Mat2 L = mul(mul(basis, Mat2{sx, 0.0f, 0.0f, sy}), inverse);
    if (drawing.edit->transform()->mode == TransformMode::Corners) {
        for (Vec2& p : t.corners)
            p = apply(L, p - anchor) + anchor;
    } else {
        t.m = t.raw_m = mul(L, t.m);
        // The shown centre goes through the same map about the anchor. With u = (100, 0), w = (0,
        // 50) and corner 2 pulled 50 to the right, sx is 1.5, the centre moves from (50, 25) to
        // (75, 25) and the offset becomes (25, 0).
        t.t = t.raw_t = (apply(L, (t.t + t.centre) - anchor) + anchor) - t.centre;
    }
    drawing.edit->needs_render = true;
    redraw = true;
}

// One step of a gesture, added to what is there: a turn and scale about the screen point (x, y),
// then a shift. The angle is in radians here, unlike in transform_set.
void Engine::transform_move(float x, float y, float dx, float dy, float scale, float angle) {
    if (!transform_mode(drawing.edit)) return;
    if (!finite({x, y, dx, dy, scale, angle})) return;
    TransformEdit& t = *drawing.edit->transform();
    // On a mirrored display a turn runs the other way round on the canvas.
    if (display.mirrored) angle = -angle;
    const Vec2 A = screen_to_canvas(Vec2{x, y});
    // The difference of two converted points drops the position of the view and keeps its zoom and
    // turn.
    const Vec2 delta = screen_to_canvas(Vec2{x + dx, y + dy}) - A;
    const Mat2 S = scaled(Mat2{std::cos(angle), -std::sin(angle), std::sin(angle), std::cos(angle)}, scale);
    const auto moved = [&](Vec2 p) { return (apply(S, p - A) + A) + delta; };
    if (t.mesh) {
        for (Vec2& p : t.mesh->mesh.points)
            p = moved(p);
        t.mesh->changed = true;
    } else if (drawing.edit->transform()->mode == TransformMode::Corners) {
        for (Vec2& p : t.corners)
            p = moved(p);
    } else {
        // Steps add up in the raw values, never in the snapped ones. Otherwise each small step
        // would be pulled back to the guide, and a slow gesture could not leave it.
        t.raw_m = mul(S, t.raw_m);
        t.raw_t = moved(t.raw_t + t.centre) - t.centre;
        t.m = t.raw_m;
        t.t = t.raw_t;
        if (t.snap) {
            // The reach is ten screen pixels whatever the zoom: at zoom 2 that is 5 canvas pixels.
            const float T = 10.0f / std::max(display.zoom, 0.01f);
            const auto& r = t.raw_m;
            const float det = r[0] * r[3] - r[1] * r[2];
            // A mirrored matrix is no plain turn and scale, so it keeps its raw form while its
            // position can still snap.
            if (det > 0.0f) {
                float sigma = std::sqrt(det);
                float phi = std::atan2(r[2], r[0]);
                const float step = 0.2617994f;
                const float phi15 = std::round(phi / step) * step;
                // Angles snap to steps of 15 degrees from within 3 degrees: 17 becomes 15, while
                // 20 stays as it is.
                if (std::fabs(phi - phi15) < 0.05235988f) phi = phi15;
                if (std::fabs(sigma - 1.0f) < 0.03f) sigma = 1.0f;
                t.m = scaled(Mat2{std::cos(phi), -std::sin(phi), std::sin(phi), std::cos(phi)}, sigma);
            }
            Vec2 P = t.centre + t.raw_t;
            const auto snap_axis = [&](float& v, float side) {
                // The middle is tried first and the first hit wins. On a width of 1000 the guides
                // are 500, 250 and 750.
                for (float f : {0.5f, 0.25f, 0.75f})
                    if (std::fabs(v - f * side) < T) {
                        v = f * side;
                        return;
                    }
            };
            snap_axis(P.x, static_cast<float>(drawing.doc ? drawing.doc->meta.width : 0));
            snap_axis(P.y, static_cast<float>(drawing.doc ? drawing.doc->meta.height : 0));
            // Running last, this lets the starting position win over the canvas guides.
            if (length(t.raw_t) < T) P = t.centre;
            t.t = P - t.centre;
        }
    }
    drawing.edit->needs_render = true;
    redraw = true;
}

bool Engine::transform_to_perspective() {
    if (!transform_mode(drawing.edit)) return false;
    TransformEdit& t = *drawing.edit->transform();
    if (t.mesh) return true;
    // Must be read before the matrix, offset and mode are reset below, because the mesh has to
    // start where the box is shown now.
    const std::array<Vec2, 4> C = current_corners(*drawing.edit);
    TransformMesh mesh;
    // Fills the points row by row, in thirds along the top and bottom edges and then between them,
    // so point 5 lies a third in from the left and a third down.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) {
            const float fk = static_cast<float>(k) / 3.0f, fr = static_cast<float>(r) / 3.0f;
            const Vec2 top = C[0] + ((C[1] - C[0]) * fk);
            const Vec2 bottom = C[3] + ((C[2] - C[3]) * fk);
            mesh.mesh.points[static_cast<std::size_t>(r * 4 + k)] = top + ((bottom - top) * fr);
        }
    // The box keeps the untransformed source rectangle, while the points say where its parts are
    // shown.
    mesh.mesh.box = {static_cast<float>(t.box.x0), static_cast<float>(t.box.y0), static_cast<float>(t.box.x1),
                     static_cast<float>(t.box.y1)};
    t.mesh = std::move(mesh);
    drawing.edit->transform()->mode = TransformMode::Box;
    // The transform now lives in the points, so leaving it in the matrix as well would keep it
    // twice.
    t.m = t.raw_m = IDENTITY2;
    t.t = t.raw_t = {};
    drawing.edit->needs_render = true;
    redraw = true;
    return true;
}

std::vector<Vec2> Engine::transform_perspective_points() const {
    if (!transform_mode(drawing.edit) || !drawing.edit->transform()->mesh) return {};
    return canvas_to_screen(std::span<const Vec2>(drawing.edit->transform()->mesh->mesh.points));
}

void Engine::transform_drag_mesh_point(uint32_t index, float x, float y) {
    // An index above 15 is ignored here, not clamped as the corner handles are.
    if (!transform_mode(drawing.edit) || !drawing.edit->transform()->mesh || index > 15 || !finite({x, y}))
        return;
    drawing.edit->transform()->mesh->mesh.points[index] = screen_to_canvas(Vec2{x, y});
    drawing.edit->transform()->mesh->changed = true;
    drawing.edit->needs_render = true;
    redraw = true;
}

uint32_t Engine::set_transform_interpolation(uint32_t value) {
    // The returned value is the one in use, so a caller that passes 7 learns that it became 2. The
    // tool setting is stored without a session too, and begin_transform picks it up.
    const uint32_t v = std::min(value, 2u);
    tools.interpolation = static_cast<Interpolation>(v);
    if (transform_mode(drawing.edit)) {
        drawing.edit->transform()->interpolation = tools.interpolation;
        drawing.edit->needs_render = true;
        redraw = true;
    }
    return v;
}

void Engine::set_transform_snap(bool on) {
    if (!transform_mode(drawing.edit)) return;
    TransformEdit& t = *drawing.edit->transform();
    t.snap = on;
    // Switching off shows the raw position at once; switching on waits for the next
    // transform_move.
    if (!on) {
        t.m = t.raw_m;
        t.t = t.raw_t;
        drawing.edit->needs_render = true;
        redraw = true;
    }
}

bool Engine::begin_warp() {
    auto base = begin_layer_edit(*this);
    if (!base) return false;
    const uint32_t w = drawing.doc->meta.width, h = drawing.doc->meta.height;
    EditSession s = session_of(std::move(*base), WarpEdit{});
    WarpEdit& wp = *s.warp();
    wp.field = LiquifyField::new_(w, h, 1024);
    wp.texture = field_texture(gpu.device, "liquify_veld", wp.field.cols, wp.field.rows);
    // The brush starts at 12 percent of the longer side and at least 16: a canvas of 2000 by 1000
    // gives 240.
    wp.size = std::max(0.12f * static_cast<float>(std::max(w, h)), 16.0f);
    wp.strength = 0.7f;
    wp.mode = LiquifyMode::Push;
    drawing.edit = std::move(s);
    redraw = true;
    return true;
}

void Engine::set_warp_brush(uint32_t mode, float size, float strength) {
    if (!drawing.edit || !drawing.edit->warp() || !finite({size, strength})) return;
    WarpEdit& wp = *drawing.edit->warp();
    // A number past the last mode falls back to Push, so the cast cannot make an unknown mode.
    wp.mode = mode <= static_cast<uint32_t>(LiquifyMode::Squeeze) ? static_cast<LiquifyMode>(mode)
                                                                  : LiquifyMode::Push;
    wp.size = std::max(size, 2.0f);
    wp.strength = std::clamp(strength, 0.0f, 1.0f);
}

// One input point of a brush stroke, joined to the one before it. The first point of a stroke must
// pass start, since that is what stores the undo copy.
void Engine::warp_dab(float x, float y, float pressure, float dt, bool start) {
    if (!drawing.edit || !drawing.edit->warp() || !finite({x, y, pressure, dt})) return;
    WarpEdit& wp = *drawing.edit->warp();
    const Vec2 p = screen_to_canvas(Vec2{x, y});
    Vec2 q = p;
    if (start) {
        // The copy is taken before the stroke touches the field. At most 12 are kept, and the
        // oldest goes first.
        wp.history.push_back(wp.field.offsets);
        if (wp.history.size() > 12) wp.history.pop_front();
        wp.seed += 2654435769u;
    } else if (wp.last_point) {
        // Without a last point, as after warp_undo, q stays equal to p and no line is drawn from
        // an earlier place.
        q = *wp.last_point;
    }
    pressure = std::clamp(pressure, 0.05f, 1.0f);
    wp.last_point = p;
    // A dab that hardly moves keeps the previous direction, as so short a difference says little
    // about where the stroke is heading.
    if (length(p - q) > 0.01f) wp.direction = p - q;
    // The brush size is halved here, so the spacing in warp_segment is measured in halves of
    // wp.size.
    warp_segment(wp.field, wp.mode, q, p, wp.size * 0.5f, wp.strength, pressure, dt,
                 LiquifyStrokeState{wp.direction, 0.0f, wp.seed});
    drawing.edit->needs_render = true;
    redraw = true;
}

bool Engine::warp_undo() {
    if (!drawing.edit || !drawing.edit->warp()) return false;
    WarpEdit& wp = *drawing.edit->warp();
    if (wp.history.empty()) return false;
    wp.field.offsets = std::move(wp.history.back());
    wp.history.pop_back();
    // The restored offsets can differ in any cell, so the whole grid is marked and not just the
    // last dab.
    wp.field.dirty = {0, 0, wp.field.cols, wp.field.rows};
    // Otherwise a following dab without start would be joined to the end of the stroke just
    // undone.
    wp.last_point.reset();
    drawing.edit->needs_render = true;
    redraw = true;
    return true;
}

void Engine::warp_reset() {
    if (!drawing.edit || !drawing.edit->warp()) return;
    // The history is kept, so warp_undo can still bring back the offsets from before the last
    // stroke.
    drawing.edit->warp()->field.reset();
    drawing.edit->needs_render = true;
    redraw = true;
}
