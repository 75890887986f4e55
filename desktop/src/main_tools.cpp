// Tool presses and gestures on the canvas, the eyedropper and the polygon shape's points.
#include <cmath>
#include <numbers>

#include "i18n.h"
#include "main.h"

namespace main_ {

namespace {

// Turns a press on the canvas into a gesture, follows it and ends it. `tool_press` decides what
// was grabbed and fills the shared `gesture`; `gesture_move` reads that record at each move, hands
// the change to the engine and stores the new position; `gesture_end` empties it. A true result
// from `tool_press` means the press is used up, a false one leaves it to the caller. The polyline
// works apart from this: its points are kept in canvas coordinates but compared with the pointer
// in screen coordinates.
float distance(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The nearest of the points within `limit`; on equal distance the lower index.
std::optional<std::uint32_t> nearest(std::span<const Vec2> points, Vec2 p, float limit) {
    std::optional<std::uint32_t> best;
    float best_d = limit;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float d = distance(points[i], p);
        // `!best` lets in a point exactly at the limit, which the strict comparison alone would
        // refuse. With limit 10 and distances 10, 4, 4 the answer goes from index 0 to 1 and stays
        // there. A NaN distance fails the first test and is skipped.
        if (d <= limit && (!best || d < best_d)) {
            best = static_cast<std::uint32_t>(i);
            best_d = d;
        }
    }
    return best;
}

} // namespace

std::optional<std::uint32_t> nearest_corner(const std::array<Vec2, 4>& corners, Vec2 p, float limit) {
    return nearest(corners, p, limit);
}

float wrap_angle(float delta) {
    constexpr float pi = std::numbers::pi_v<float>;
    // Subtracting a full turn from infinity leaves infinity, so the loops below would not end; NaN
    // would pass through them into the caller's rotation.
    if (!std::isfinite(delta)) return 0.0f;
    // Two `atan2` angles on either side of the ±pi seam differ by almost a full turn: from 3.0 to
    // -3.0 the difference is -6.0, which becomes about 0.28, the short way round.
    while (delta > pi)
        delta -= 2.0f * pi;
    while (delta < -pi)
        delta += 2.0f * pi;
    return delta;
}

bool App::tool_press(float x, float y, PointerId owner, float pressure) {
    // While the canvas is not free the press counts as handled, also for the Draw tool, and no
    // gesture starts.
    if (!canvas_free()) return true;
    if (!engine) return false;
    const float pt = shell.pixels_per_point;
    const Vec2 p{x, y};
    // Replaces the whole record, so no index, centre or angle of an earlier gesture survives.
    // Those fields must therefore be set after this call; set before it, they would be wiped.
    auto start = [&](GestureKind kind) {
        gesture = ToolGesture{};
        gesture.owner = owner;
        gesture.kind = kind;
        gesture.start_x = gesture.last_x = x;
        gesture.start_y = gesture.last_y = y;
        gesture.pressure = pressure;
        gesture.last_time = now();
        request_redraw();
    };

    // A drawing guide being edited takes presses near its handles.
    if (engine->display.guide_handles_shown) {
        const std::vector<float> flat = engine->guide_handle_points();
        std::vector<Vec2> handles;
        // The list holds x, y pairs, and handle n comes from elements 2n and 2n + 1. The index
        // found below is thus the engine's own handle number; a leftover single value at the end
        // is ignored.
        for (std::size_t i = 0; i + 1 < flat.size(); i += 2)
            handles.push_back({flat[i], flat[i + 1]});
        // Grab distances are in points: at 2 pixels per point, 36 reaches 72 pixels. A press
        // farther away goes on to the active tool.
        if (const auto h = nearest(handles, p, 36.0f * pt)) {
            start(GestureKind::GuideHandle);
            gesture.index = *h;
            return true;
        }
    }

    switch (tool.active_tool) {
    case tools::Tool::Draw:
        return false;
    case tools::Tool::Transform: {
        const auto box = engine->transform_box();
        if (!box) {
            // With nothing to transform the tool falls back to Draw, but this press is still used
            // up; only the next one meets the Draw tool.
            tool.active_tool = tools::Tool::Draw;
            return true;
        }
        // Corners go before the inside test, so a press just inside the box near a corner drags
        // that corner. Whatever is neither near a corner nor inside rotates.
        if (const auto corner = nearest_corner(*box, p, 14.0f * pt)) {
            start(GestureKind::TransformHandle);
            gesture.index = *corner;
        } else if (point_in_quad(*box, p)) {
            start(GestureKind::TransformMove);
        } else {
            start(GestureKind::TransformRotation);
            // The mean of the corners is fixed at the press, so all angles of this gesture are
            // measured from one point.
            Vec2 c{0.0f, 0.0f};
            for (const Vec2& q : *box) {
                c.x += q.x / 4.0f;
                c.y += q.y / 4.0f;
            }
            gesture.centre = c;
            gesture.angle = std::atan2(y - c.y, x - c.x);
        }
        return true;
    }
    case tools::Tool::Gradient:
        start(GestureKind::Gradient);
        return true;
    case tools::Tool::Liquify:
        // The first dab comes with the press itself, so a tap without movement warps too. There is
        // no earlier dab to measure time from, hence the fixed 16 ms.
        engine->warp_dab(x, y, pressure, 16.0f, true);
        start(GestureKind::Liquify);
        return true;
    case tools::Tool::Clone:
        // Choosing a source uses up the press. Once a source is set and Alt is up, the press is
        // left to the caller, as with Draw.
        if ((input.modifiers & MOD_ALT) || !engine->tools.clone_source.set) {
            engine->set_clone_source(x, y);
            toast("Bron gekozen · schilder nu waar het moet komen");
            return true;
        }
        return false;
    case tools::Tool::ShapeEdit: {
        const std::vector<Vec2> handles = engine->last_shape_handles();
        if (const auto h = nearest(handles, p, 24.0f * pt)) {
            start(GestureKind::LastShapeHandle);
            gesture.index = *h;
        } else {
            tool.active_tool = tools::Tool::Draw;
            toast("Vorm klaar");
        }
        return true;
    }
    case tools::Tool::Fill:
    case tools::Tool::Select:
    case tools::Tool::Adjust:
    case tools::Tool::Shape:
        // Filling, selecting, the adjustment presses and shapes come with the tools module.
        return true;
    }
    return false;
}

void App::gesture_move(float x, float y, float pressure) {
    if (!engine || gesture.kind == GestureKind::None) return;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // The finite test has to come first: `std::clamp` would hand a NaN straight back. A bad
    // position drops the whole move, a bad pressure only becomes 0.5.
    pressure = std::isfinite(pressure) ? std::clamp(pressure, 0.0f, 1.0f) : 0.5f;
    ToolGesture& g = gesture;
    switch (g.kind) {
    case GestureKind::TransformMove:
        // Sends the step since the last move, not the total: a press at 100 followed by moves to
        // 104 and 110 sends 4 and then 6.
        engine->transform_move(g.last_x, g.last_y, x - g.last_x, y - g.last_y, 1.0f, 0.0f);
        break;
    case GestureKind::TransformHandle:
        engine->transform_drag_handle(g.index, x, y, true);
        break;
    case GestureKind::Gradient:
        if (engine->drawing.edit && engine->drawing.edit->gradient()) {
            GradientEdit& e = *engine->drawing.edit->gradient();
            e.start = engine->screen_to_canvas(Vec2{g.start_x, g.start_y});
            e.end = engine->screen_to_canvas(Vec2{x, y});
            engine->drawing.edit->needs_render = true;
        }
        break;
    case GestureKind::Liquify: {
        const auto t = now();
        const float ms = std::chrono::duration<float, std::milli>(t - g.last_time).count();
        engine->warp_dab(x, y, pressure, ms, false);
        g.pressure = pressure;
        g.last_time = t;
        engine->redraw = true;
        break;
    }
    case GestureKind::LastShapeHandle:
        // When the shape can no longer be edited the gesture ends here. `g` refers to `gesture`,
        // so the check after the switch then sees None and stores no position.
        if (!engine->edit_last_shape(g.index, x, y)) {
            gesture = ToolGesture{};
            tool.active_tool = tools::Tool::Draw;
        }
        break;
    case GestureKind::TransformRotation: {
        const float a = std::atan2(y - g.centre.y, x - g.centre.x);
        const float delta = wrap_angle(a - g.angle);
        // Keeps the raw angle, not the wrapped step, so the next difference starts from where the
        // pointer really was.
        g.angle = a;
        engine->transform_move(x, y, 0.0f, 0.0f, 1.0f, delta);
        break;
    }
    case GestureKind::GuideHandle:
        engine->drag_guide_handle(g.index, x, y);
        break;
    default:
        break;
    }
    if (gesture.kind != GestureKind::None) {
        gesture.last_x = x;
        gesture.last_y = y;
    }
    request_redraw();
}

void App::gesture_end(bool cancel) {
    (void)cancel;
    // The record is emptied first; the copy still tells which kind has ended.
    const ToolGesture g = std::exchange(gesture, ToolGesture{});
    if (g.kind == GestureKind::Liquify && !shell.mouse_inside) update_brush_cursor(std::nullopt);
    request_redraw();
}

void App::pick_color_at(float x, float y) {
    if (!engine) return;
    if (const auto c = engine->pick_color(x, y)) {
        tool.colour = *c;
        push_recent_color();
        toast("Kleur overgenomen");
    }
}

void App::polyline_point(float x, float y) {
    if (!engine) return;
    const float limit = 18.0f * shell.pixels_per_point;
    const Vec2 p{x, y};
    const auto& pts = tool.polyline;
    // Both tests measure on the screen, so the click radius is the same at every zoom. Closing
    // needs three points: with only two, a click on the first one, away from the last, adds a
    // third.
    if (pts.size() >= 3 && distance(engine->canvas_to_screen(pts.front()), p) <= limit) {
        finish_polyline(true);
    } else if (pts.size() >= 2 && distance(engine->canvas_to_screen(pts.back()), p) <= limit) {
        finish_polyline(false);
    } else {
        tool.polyline.push_back(engine->screen_to_canvas(p));
        toast(i18n::trf("%1$s punten · klik op het eerste punt = dicht, nog eens op het laatste = klaar "
                        "(of Enter)",
                        std::to_string(tool.polyline.size())));
    }
    request_redraw();
}

void App::finish_polyline(bool closed) {
    (void)closed;
    if (!engine) return;
    // Resampling and committing the outline come with the shapes module; a polyline of
    // fewer than two points is dropped without a word either way.
    tool.polyline.clear();
}

void App::set_focus_mode(bool on) {
    tool.focus_mode = on;
    request_redraw();
}

} // namespace main_
