// The view of the canvas on screen: zoom, rotation, pan and mirror, the gestures that change
// them, the mapping between screen and canvas, the frame view setting and the guide handles.
#include "engine.h"

#include <algorithm>
#include <cmath>

#include "engine_internal.h"

using namespace engine;
using namespace engine::detail;

namespace {

// Angles in this code are in radians.
constexpr float PI_F = 3.14159265358979f;

Vec2 rotate(Vec2 v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// Gives the zoom at which a w x h canvas fits the vw x vh viewport with 3% of margin at either end
// of the tighter axis. A 2000 x 1000 canvas in a 1000 x 1000 viewport has ratios 0.5 and 1, so the
// zoom is 0.94 * 0.5 = 0.47.
float fit_zoom(uint32_t w, uint32_t h, uint32_t vw, uint32_t vh) {
    const float rx = static_cast<float>(vw) / static_cast<float>(w);
    const float ry = static_cast<float>(vh) / static_cast<float>(h);
    const float m = std::min(rx, ry);
    return 0.94f * (std::isnan(m) ? rx : m);
}

} // namespace

namespace engine {

// The position of a point in the result is the handle number that drag_guide_handle takes, so the
// order here and the cases there must change together. The ruler's second handle sits L along its
// angle; L is at least 24 canvas units, which keeps it apart from the centre however narrow the
// spacing.
std::vector<Vec2> guide_handles(const Guide& g) {
    const float L = 3.0f * std::max(g.spacing, 8.0f);
    const auto [R, r] = brush::ellipse_radii(g);
    const float c = std::cos(g.angle), s = std::sin(g.angle);
    switch (g.kind) {
    case GuideKind::None:
        return {};
    case GuideKind::Perspective1:
        return {g.vp1};
    case GuideKind::Perspective2:
        return {g.vp1, g.vp2};
    case GuideKind::Perspective3:
        return {g.vp1, g.vp2, g.vp3};
    case GuideKind::Ruler:
        return {g.center, {g.center.x + L * c, g.center.y + L * s}};
    case GuideKind::Ellipse:
        // The third handle lies across the long axis: at angle 0 the handles are the centre, R
        // along x and r along y.
        return {g.center, {g.center.x + R * c, g.center.y + R * s}, {g.center.x - r * s, g.center.y + r * c}};
    default:
        return {g.center};
    }
}

} // namespace engine

// Mirrors x first, then rotates, scales and pans, so pan is the place on screen of the canvas
// origin. With zoom 2, no rotation and pan {10, 20}, the point {3, 4} lands on {16, 28}, and
// mirrored on {4, 28}.
Vec2 Engine::canvas_to_screen(const ViewTransform& v, Vec2 p) {
    const float m = v.mirrored ? -1.0f : 1.0f;
    const float c = std::cos(v.rotation), s = std::sin(v.rotation);
    const float x = m * p.x;
    return {v.pan.x + v.zoom * (c * x - s * p.y), v.pan.y + v.zoom * (s * x + c * p.y)};
}

// Undoes canvas_to_screen in reverse order: pan, rotation by the opposite angle, zoom, mirror. The
// mirror factor is its own inverse, so it multiplies here too. The zoom must not be 0.
Vec2 Engine::screen_to_canvas(const ViewTransform& v, Vec2 p) {
    const float m = v.mirrored ? -1.0f : 1.0f;
    const float c = std::cos(v.rotation), s = std::sin(v.rotation);
    const float dx = p.x - v.pan.x, dy = p.y - v.pan.y;
    return {m * (c * dx + s * dy) / v.zoom, (c * dy - s * dx) / v.zoom};
}

Vec2 Engine::canvas_to_screen(Vec2 p) const {
    return canvas_to_screen(view(), p);
}

Vec2 Engine::screen_to_canvas(Vec2 p) const {
    return screen_to_canvas(view(), p);
}

std::vector<Vec2> Engine::canvas_to_screen(std::span<const Vec2> ps) const {
    std::vector<Vec2> out;
    out.reserve(ps.size());
    for (Vec2 p : ps)
        out.push_back(canvas_to_screen(p));
    return out;
}

std::vector<Vec2> Engine::screen_to_canvas(std::span<const Vec2> ps) const {
    std::vector<Vec2> out;
    out.reserve(ps.size());
    for (Vec2 p : ps)
        out.push_back(screen_to_canvas(p));
    return out;
}

StrokePoint Engine::screen_sample_to_point(float x, float y, double time, float pressure, float tilt,
                                           float azimuth) const {
    const Vec2 c = screen_to_canvas({x, y});
    // The pen's direction is turned back by the view's rotation as well as by a quarter turn, so
    // it is relative to the canvas. A mirrored x axis turns direction a into pi - a: azimuth pi/2
    // on an unrotated view gives 0, and mirrored gives pi.
    const float a = azimuth - PI_F / 2.0f - display.rotation;
    return {c.x, c.y, time, pressure, tilt, display.mirrored ? PI_F - a : a};
}

// A viewport of 1 x 1 counts as not sized yet, and the next size fits the document into it. Later
// changes move the pan by half the difference, which keeps the same canvas point in the middle:
// from 800 to 1000 wide, pan.x grows by 100.
void Engine::set_viewport(uint32_t width, uint32_t height) {
    width = std::max<uint32_t>(width, 1);
    height = std::max<uint32_t>(height, 1);
    if (display.viewport.width == 1 && display.viewport.height == 1) {
        display.viewport = {width, height};
        if (drawing.doc) fit_view();
    } else if (width != display.viewport.width || height != display.viewport.height) {
        display.pan.x += (static_cast<float>(width) - static_cast<float>(display.viewport.width)) / 2.0f;
        display.pan.y += (static_cast<float>(height) - static_cast<float>(display.viewport.height)) / 2.0f;
        display.viewport = {width, height};
    }
    redraw = true;
}

void Engine::fit_view() {
    if (drawing.doc) {
        const float vw = static_cast<float>(display.viewport.width),
                    vh = static_cast<float>(display.viewport.height);
        const float W = static_cast<float>(drawing.doc->meta.width),
                    H = static_cast<float>(drawing.doc->meta.height);
        const float z = fit_zoom(drawing.doc->meta.width, drawing.doc->meta.height, display.viewport.width,
                                 display.viewport.height);
        display.zoom = z;
        display.rotation = 0.0f;
        // Mirrored, the canvas runs to the left from its origin, so the pan is the right edge.
        // With vw 1000 and a canvas 940 wide on screen, px is 30 and the mirrored pan 970; both
        // cover 30 to 970.
        const float px = (vw - W * z) / 2.0f;
        display.pan = {display.mirrored ? vw - px : px, (vh - H * z) / 2.0f};
    }
    redraw = true;
}

// Scales and turns the view about (cx, cy) and then shifts it, so the canvas point under (cx, cy)
// ends up under (cx + dx, cy + dy). The pan is a screen position, so a mirrored view needs no case
// of its own.
void Engine::view_pinch(float cx, float cy, float dx, float dy, float factor, float rotation_delta) {
    float z = display.zoom * factor;
    // std::clamp would let a NaN through, and it would then spread to the pan.
    z = std::isnan(z) ? 0.05f : std::clamp(z, 0.05f, 64.0f);
    // Taken from the clamped zoom, not from factor: at a zoom limit k becomes 1 and the canvas
    // does not slide away while the gesture goes on.
    const float k = z / display.zoom;
    const Vec2 r = rotate({display.pan.x - cx, display.pan.y - cy}, rotation_delta);
    display.pan = {cx + dx + k * r.x, cy + dy + k * r.y};
    display.zoom = z;
    const float two_pi = 2.0f * PI_F;
    // fmod leaves the angle within a full turn either way, so one correction brings it to -pi to
    // pi. A rotation of 3.0 plus 0.5 becomes 3.5 and then about -2.78.
    float rot = std::fmod(display.rotation + rotation_delta, two_pi);
    if (rot > PI_F) rot -= two_pi;
    if (rot < -PI_F) rot += two_pi;
    display.rotation = rot;
    redraw = true;
}

void Engine::settle_view(float cx, float cy, bool refit) {
    if (refit && drawing.doc) {
        fit_view();
    } else if (drawing.doc &&
               display.zoom < 0.08f * fit_zoom(drawing.doc->meta.width, drawing.doc->meta.height,
                                               display.viewport.width, display.viewport.height)) {
        fit_view();
    } else {
        const float quarter = PI_F / 2.0f;
        const float n = std::round(display.rotation / quarter);
        const float delta = n * quarter - display.rotation;
        // With factor 1 and no shift, view_pinch only turns, and the canvas point under (cx, cy)
        // stays put.
        if (std::fabs(delta) < 0.10471976f) view_pinch(cx, cy, 0.0f, 0.0f, 1.0f, delta);
    }
    redraw = true;
}

bool Engine::toggle_mirror() {
    const Vec2 C{static_cast<float>(display.viewport.width) / 2.0f,
                 static_cast<float>(display.viewport.height) / 2.0f};
    // Read before the flip: the pan below is solved so that this same canvas point is in the
    // middle of the viewport again under the new mirror.
    const Vec2 P = screen_to_canvas(C);
    display.mirrored = !display.mirrored;
    const float m = display.mirrored ? -1.0f : 1.0f;
    const Vec2 r = rotate({m * P.x, P.y}, display.rotation);
    display.pan = {C.x - display.zoom * r.x, C.y - display.zoom * r.y};
    redraw = true;
    return display.mirrored;
}

void Engine::set_frame_view(const FrameView& fv) {
    // This refers to the stored setting, so the comparison has to be done before
    // display.frame_view is overwritten.
    const FrameView& old = display.frame_view;
    const bool change = !frame_view_on(old) || !frame_view_on(fv) || old.onion_before != fv.onion_before ||
                        old.onion_after != fv.onion_after || old.onion_opacity != fv.onion_opacity ||
                        old.bottom_in_every_frame != fv.bottom_in_every_frame ||
                        old.follow_active != fv.follow_active || old.mode != fv.mode;
    // Moving to another frame alone keeps the stroke open.
    if (change) end_stroke();
    display.frame_view = fv;
    if (drawing.doc) drawing.doc->recomposite = true;
    if (drawing.doc && !frame_view_on(fv)) drawing.doc->all_frames.reset();
    redraw = true;
}

// Collects the visible layers that are neither clipped nor masks, in layer order. The fixed
// background and top layer are left out only while another layer remains: with both fixed, {1, 2,
// 3} gives {2}, and {1, 2} gives {2} as well.
std::vector<uint32_t> Engine::frame_layer_ids(bool background_fixed) const {
    if (!drawing.doc) return {};
    const auto& layers = drawing.doc->meta.layers;
    std::vector<uint32_t> ids;
    for (const LayerMeta& l : layers)
        if (l.visible && !l.clip && !l.mask) ids.push_back(l.id);
    if (background_fixed && ids.size() > 1) ids.erase(ids.begin());
    if (display.top_layer_fixed && ids.size() >= 2) ids.pop_back();
    return ids;
}

void Engine::set_guide(std::optional<Guide> guide) {
    end_stroke();
    if (!drawing.doc) return;
    // A guide of kind None means no guide, so both forms of "none" are handled alike below.
    if (guide && guide->kind == GuideKind::None) guide.reset();
    std::optional<Guide>& cur = drawing.doc->meta.guide;
    const bool cur_present = cur && cur->kind != GuideKind::None;
    if (!cur_present && !guide) {
        display.guide_handles_shown = false;
        redraw = true;
        return;
    }
    // Setting an equal guide must not mark the document as modified.
    if (cur_present && guide && *cur == *guide) {
        redraw = true;
        return;
    }
    cur = guide;
    drawing.doc->modified = true;
    if (!guide) display.guide_handles_shown = false;
    redraw = true;
}

// Gives the handles as x, y pairs in screen coordinates; handle h is at 2h and 2h + 1.
std::vector<float> Engine::guide_handle_points() const {
    if (!drawing.doc || !drawing.doc->meta.guide) return {};
    std::vector<float> out;
    for (Vec2 p : engine::guide_handles(*drawing.doc->meta.guide)) {
        const Vec2 s = canvas_to_screen(p);
        out.push_back(s.x);
        out.push_back(s.y);
    }
    return out;
}

void Engine::drag_guide_handle(uint32_t h, float x, float y) {
    if (!drawing.doc || !drawing.doc->meta.guide || drawing.doc->meta.guide->kind == GuideKind::None) return;
    Guide& g = *drawing.doc->meta.guide;
    const Vec2 p = screen_to_canvas({x, y});
    const Vec2 d{p.x - g.center.x, p.y - g.center.y};
    const float len = std::hypot(d.x, d.y);
    // The first two vanishing points share one horizon, so moving either one gives the other its
    // y.
    const auto first_vp = [&] {
        g.vp1 = p;
        g.vp2.y = p.y;
    };
    const auto second_vp = [&] {
        g.vp2 = p;
        g.vp1.y = p.y;
    };
    switch (g.kind) {
    case GuideKind::Perspective1:
        first_vp();
        break;
    case GuideKind::Perspective2:
        h == 0 ? first_vp() : second_vp();
        break;
    case GuideKind::Perspective3:
        if (h == 0)
            first_vp();
        else if (h == 1)
            second_vp();
        else
            g.vp3 = p;
        break;
    case GuideKind::Ruler:
        if (h != 1) {
            g.center = p;
        } else if (len > 1.0f) {
            const float a = std::atan2(d.y, d.x);
            const float eighth = PI_F / 4.0f;
            // The nearest multiple of 45 degrees, taken when within 3 degrees: an angle of 0.80 is
            // 0.015 from pi/4 and snaps to it. Drags within 1 unit of the centre are ignored, as
            // their direction means little.
            const float snapped = std::round(a / eighth) * eighth;
            g.angle = std::fabs(a - snapped) <= 0.05235988f ? snapped : a;
        }
        break;
    case GuideKind::Ellipse:
        if (h == 1) {
            if (len > 4.0f) {
                g.rx = len;
                g.angle = std::atan2(d.y, d.x);
            }
        } else if (h == 2) {
            // The distance of the pointer from the long axis, on either side of it. At angle 0
            // with d = {5, -12} the new ry is 12, and the 5 along the axis does not matter.
            const float off = std::fabs(std::cos(g.angle) * d.y - std::sin(g.angle) * d.x);
            if (off > 4.0f) g.ry = off;
            // A long radius not set yet gets the length that guide_handles uses for the ruler's
            // second handle.
            if (g.rx <= 1.0f) g.rx = 3.0f * std::max(g.spacing, 8.0f);
        } else {
            g.center = p;
        }
        break;
    default:
        g.center = p;
        break;
    }
    drawing.doc->modified = true;
    redraw = true;
}

// Only the points are mapped to the screen; the leading and trailing values are copied as they
// are. Two leading values, three points and one trailing value give 2 + 6 + 1 = 9 floats.
std::vector<float> Engine::perspective_points_screen(std::span<const float> leading,
                                                     std::span<const Vec2> points,
                                                     std::span<const float> trailing) const {
    std::vector<float> out(leading.begin(), leading.end());
    for (Vec2 p : points) {
        const Vec2 s = canvas_to_screen(p);
        out.push_back(s.x);
        out.push_back(s.y);
    }
    out.insert(out.end(), trailing.begin(), trailing.end());
    return out;
}

void detail::map_box_points(std::span<Vec2> points, const std::array<float, 4>& m, Vec2 centre) {
    Engine::move_box_points(points, m, centre, {});
}

// Applies the 2 x 2 matrix m, stored row by row, about centre and then adds shift, which m does
// not affect. With m = {0, -1, 1, 0} about {10, 10}, the point {12, 10} goes to {10, 12}.
void Engine::move_box_points(std::span<Vec2> points, const std::array<float, 4>& m, Vec2 centre, Vec2 shift) {
    for (Vec2& p : points) {
        const float dx = p.x - centre.x, dy = p.y - centre.y;
        p = {centre.x + m[0] * dx + m[1] * dy + shift.x, centre.y + m[2] * dx + m[3] * dy + shift.y};
    }
}

// The two ends need not be neighbours in memory, so they pass through an array to form the span.
void detail::move_segment(Vec2& a, Vec2& b, const std::array<float, 4>& m, Vec2 centre, Vec2 shift) {
    std::array<Vec2, 2> pts{a, b};
    Engine::move_box_points(pts, m, centre, shift);
    a = pts[0];
    b = pts[1];
}

// Corner k of the result is screen corner order[k]; the remainder keeps the index in range, so 5
// picks corner 1. The mapping uses the view passed in, not the current one.
std::array<Vec2, 4> Engine::screen_corners_to_canvas(const std::array<Vec2, 4>& screen,
                                                     const std::array<uint32_t, 4>& order,
                                                     const ViewTransform& v) {
    std::array<Vec2, 4> out{};
    for (std::size_t k = 0; k < 4; ++k)
        out[k] = screen_to_canvas(v, screen[order[k] % 4]);
    return out;
}
