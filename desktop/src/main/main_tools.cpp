// Tool presses and gestures on the canvas, the eyedropper, the polygon selection and the
// polyline shape's points.
#include <cmath>
#include <numbers>

#include "i18n.h"
#include "main.h"
#include "shapes.h"

namespace main_ {

namespace {

float distance(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The nearest of the points within `limit`; on equal distance the lower index.
std::optional<std::uint32_t> nearest(std::span<const Vec2> points, Vec2 p, float limit) {
    std::optional<std::uint32_t> best;
    float best_d = limit;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float d = distance(points[i], p);
        // The first point in reach is taken even when it lies exactly on the limit; after that
        // only a strictly smaller distance replaces it. With limit 16 and distances 16, 10, 10 the
        // result goes from index 0 to 1 and stays there. A NaN distance fails the first test and
        // is passed over.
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

// Brings the difference of two angles into -pi..pi, so a turn across the seam of atan2 counts as
// the short way round. From 3.0 to -3.0 the raw difference is -6.0, which becomes about 0.28. An
// infinite value would never leave the loops, hence the early zero.
float wrap_angle(float delta) {
    constexpr float pi = std::numbers::pi_v<float>;
    if (!std::isfinite(delta)) return 0.0f;
    while (delta > pi)
        delta -= 2.0f * pi;
    while (delta < -pi)
        delta += 2.0f * pi;
    return delta;
}

// True means the press is used up, also when it was turned away or merely ended a tool. False
// leaves it to the caller: without an engine, for Draw, and for Clone once its source is set. The
// order of the checks is the order of precedence, with guide handles ahead of the active tool.
bool App::tool_press(float x, float y, PointerId owner, float pressure, std::optional<Clock::time_point> at) {
    if (!canvas_free()) return true;
    // A press on a window cleaner or his power-ups is the game's, whatever tool would take it.
    if (cleaner::click_hook(*this, x, y)) return true;
    // A Draw press becomes a stroke, which asks the gate itself; a selection draws nothing.
    if (tool.active_tool != tools::Tool::Draw && tool.active_tool != tools::Tool::Select && drawing_refused())
        return true;
    if (!engine) return false;
    const float pt = shell.pixels_per_point;
    const Vec2 p{x, y};
    // Replaces the whole gesture, so fields such as index, centre or points have to be filled in
    // after this call, never before it.
    auto start = [&](GestureKind kind) {
        gesture = ToolGesture{};
        gesture.owner = owner;
        gesture.kind = kind;
        gesture.start_x = gesture.last_x = x;
        gesture.start_y = gesture.last_y = y;
        gesture.pressure = pressure;
        gesture.last_time = at.value_or(now());
        request_redraw();
    };

    // A drawing guide being edited takes presses near its handles.
    if (engine->display.guide_handles_shown) {
        const std::vector<float> flat = engine->guide_handle_points();
        std::vector<Vec2> handles;
        // The list is flat, x then y, so handle 2 comes from entries 4 and 5. An odd value at the
        // end is left out.
        for (std::size_t i = 0; i + 1 < flat.size(); i += 2)
            handles.push_back({flat[i], flat[i + 1]});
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
        // Warp: the points of the bending mesh.
        if (tool.canvas.transform_mode == tools::TransformMode::Warp) {
            const std::vector<Vec2> mesh = engine->transform_perspective_points();
            // Mesh points are tried first in this mode; a press that misses them all falls through
            // to the corners, inside and outside of the box below.
            if (const auto h = nearest(mesh, p, 16.0f * pt)) {
                start(GestureKind::PerspectivePoint);
                gesture.index = *h;
                return true;
            }
        }
        const auto box = engine->transform_box();
        // With no box there is nothing to take hold of: the tool falls back to Draw, and this
        // press is still used up, so it doesn't start a stroke.
        if (!box) {
            tool.active_tool = tools::Tool::Draw;
            return true;
        }
        // A corner wins over the inside, since its reach of 14 points also covers part of the box.
        // A press beyond both turns the box.
        if (const auto corner = nearest_corner(*box, p, 14.0f * pt)) {
            start(GestureKind::TransformHandle);
            gesture.index = *corner;
        } else if (point_in_quad(*box, p)) {
            start(GestureKind::TransformMove);
        } else {
            start(GestureKind::TransformRotation);
            // The turning centre is the mean of the four corners, fixed for the whole gesture. The
            // angle of the press seen from there is what the first move is measured against.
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
        games::copy_note_tool(*this, games::CopyTool::Gradient);
        return true;
    case tools::Tool::Liquify:
        // The first dab has no earlier move to take a duration from, so it is given a fixed 16 ms;
        // later dabs pass the time really elapsed.
        engine->warp_dab(x, y, pressure, 16.0f, true);
        start(GestureKind::Liquify);
        return true;
    case tools::Tool::Clone:
        // Alt, a pending choice or the lack of a source makes this press set the source. Otherwise
        // it is handed back as not used.
        if ((input.modifiers & MOD_ALT) || tool.canvas.clone_pending || !engine->tools.clone_source.set) {
            engine->set_clone_source(x, y);
            tool.canvas.clone_pending = false;
            toast(tool.options.clone_fixed ? "Bron gekozen · klik of sleep waar het stukje moet komen"
                                           : "Bron gekozen · schilder nu waar het moet komen");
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
        // An engaged result is the reason for refusal. The recent colours and the copy game hear
        // only of a fill that went through.
        if (auto refused = tools::fill_at(*engine, *this, x, y, tool.colour, tool.options.fill_opacity))
            toast(*refused);
        else {
            push_recent_color();
            games::copy_note_tool(*this, games::CopyTool::Fill);
        }
        return true;
    case tools::Tool::Select: {
        // A held key overrides the chosen mode for this press alone, and Shift goes before Alt
        // when both are down.
        const std::uint8_t combine = (input.modifiers & MOD_SHIFT) ? 1
                                     : (input.modifiers & MOD_ALT) ? 2
                                                                   : tool.canvas.select_combine;
        // Shape 4 is built from separate presses and starts no gesture; the other shapes are
        // dragged and finish in gesture_end.
        if (tool.select_shape == 4) {
            polygon_select_add_point(x, y, combine);
            return true;
        }
        start(GestureKind::Selection);
        gesture.sub_kind = combine;
        // A flat x, y list in screen coordinates, begun with the press and extended by the moves.
        gesture.points = {x, y};
        return true;
    }
    case tools::Tool::Adjust:
        // Colour replacement takes the colour under the press; other adjustments ignore presses.
        if (tool.canvas.adjust.kind == adjust::RECOLOUR)
            queue_action(Action::Tool{tools::ToolAction::PickRecolourSource{x, y}});
        return true;
    case tools::Tool::Shape:
        // Line segments grow by one point per press. Other shapes only record the drag here and
        // are drawn when it ends.
        if (tool.canvas.shape.kind == static_cast<std::uint8_t>(shapes::ShapeKind::LineSegments)) {
            polyline_point(x, y);
            return true;
        }
        start(GestureKind::ShapeDrag);
        return true;
    }
    return false;
}

// Points are stored in canvas coordinates, so a view moved between two presses doesn't shift them;
// the first is turned back to screen coordinates to measure the press against it. Only from three
// points on can a press close the shape: with two, a press on the first point adds a third. The
// combine mode of the closing press is the one that counts.
void App::polygon_select_add_point(float x, float y, std::uint8_t combine) {
    if (!open_doc()) return;
    std::vector<Vec2>& pts = tool.canvas.polygon_points;
    if (pts.size() >= 3 &&
        distance(engine->canvas_to_screen(pts.front()), Vec2{x, y}) < 24.0f * shell.pixels_per_point) {
        polygon_select_close(combine);
        return;
    }
    pts.push_back(engine->screen_to_canvas(Vec2{x, y}));
    if (pts.size() == 1)
        toast("Klik de volgende punten; klik op het eerste punt of Sluiten om te selecteren");
    request_redraw();
}

// With fewer than three points the list is kept, so the user can go on adding.
void App::polygon_select_close(std::uint8_t combine) {
    std::vector<Vec2>& pts = tool.canvas.polygon_points;
    if (pts.size() < 3) {
        toast("Klik minstens drie punten");
        return;
    }
    // Empties the shared list before the selection is tried, so the points are gone even when it
    // fails or no drawing is open.
    const std::vector<Vec2> corners = std::exchange(pts, {});
    if (open_doc()) {
        const auto select = [&] {
            // The cap keeps the cast within 0 to 2: a combine of 7 would be passed as 2.
            return engine->select_shape_canvas(
                ::SelectShape::Lasso, corners,
                static_cast<engine::SelectCombine>(std::min<std::uint8_t>(combine, 2)));
        };
        const auto what =
            tool.options.fill_new_selection ? tools::NewSelection::Fill : tools::NewSelection::Keep;
        if (const auto made = tools::make_selection(*engine, select, what, tool.colour, 1.0f); !made)
            toast(made.error());
    }
    request_redraw();
}

// Turns the flat list of a finished drag into a selection. In lasso mode the shape is fixed to
// free hand and the combine mode to 0, whatever keys were held at the press, and the brush opacity
// applies instead of full opacity.
void App::finish_selection_gesture(std::span<const float> points, std::uint8_t combine) {
    using tools::NewSelection;
    constexpr std::uint32_t FREEHAND = 2;
    // Lasso fill paints each free-hand shape, as a new selection, and takes it away again.
    const bool lasso = tool.menus.lasso_fill;
    const auto select = [&] {
        return lasso ? tools::apply_selection_gesture(*engine, FREEHAND, points, 0)
                     : tools::apply_selection_gesture(*engine, tool.select_shape, points, combine);
    };
    // Lasso goes before the option to fill new selections, so a shape isn't filled under both
    // rules.
    const NewSelection what = lasso                             ? NewSelection::Lasso
                              : tool.options.fill_new_selection ? NewSelection::Fill
                                                                : NewSelection::Keep;
    const auto made =
        tools::make_selection(*engine, select, what, tool.colour, lasso ? tool.brush.opacity : 1.0f);
    // Two levels are checked: a failure carries a message, while a success can still hold false.
    // The colour joins the recent ones only for a lasso that yielded true.
    if (!made)
        toast(made.error());
    else if (*made && lasso)
        push_recent_color();
}

// Carries the running gesture on to a new position. A position that isn't finite is dropped whole,
// so last_x and last_y stay usable for the next step. Pressure is repaired instead: 1.7 becomes
// 1.0 and NaN becomes 0.5.
void App::gesture_move(float x, float y, float pressure, std::optional<Clock::time_point> at) {
    if (!engine || gesture.kind == GestureKind::None) return;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    pressure = std::isfinite(pressure) ? std::clamp(pressure, 0.0f, 1.0f) : 0.5f;
    ToolGesture& g = gesture;
    switch (g.kind) {
    case GestureKind::TransformMove:
        // Passes just the step since the previous move, which is why last_x and last_y may be
        // updated only after the switch.
        engine->transform_move(g.last_x, g.last_y, x - g.last_x, y - g.last_y, 1.0f, 0.0f);
        break;
    case GestureKind::TransformHandle:
        // Uniform scaling, one corner alone, or width and height apart.
        if (tool.canvas.transform_mode == tools::TransformMode::Free)
            engine->transform_drag_corner(g.index, x, y);
        else
            engine->transform_drag_handle(g.index, x, y,
                                          tool.canvas.transform_mode == tools::TransformMode::Corner);
        break;
    case GestureKind::PerspectivePoint:
        engine->transform_drag_mesh_point(g.index, x, y);
        break;
    case GestureKind::Gradient:
        engine->gradient_set_points(g.start_x, g.start_y, x, y);
        break;
    case GestureKind::Liquify: {
        // A move handled late still counts from the one before it, never backwards.
        const auto t = std::max(at.value_or(now()), g.last_time);
        const float ms = std::chrono::duration<float, std::milli>(t - g.last_time).count();
        engine->warp_dab(x, y, pressure, ms, false);
        g.pressure = pressure;
        g.last_time = t;
        engine->redraw = true;
        break;
    }
    case GestureKind::LastShapeHandle:
        // False ends the edit: the gesture is cleared and the tool goes back to Draw.
        if (!engine->edit_last_shape(g.index, x, y)) {
            gesture = ToolGesture{};
            tool.active_tool = tools::Tool::Draw;
        }
        break;
    case GestureKind::TransformRotation: {
        const float a = std::atan2(y - g.centre.y, x - g.centre.x);
        // Only the turn since the previous move is sent, so the stored angle has to follow on
        // every move. Going from 3.1 to -3.1 gives about 0.08 rather than -6.2.
        const float delta = wrap_angle(a - g.angle);
        g.angle = a;
        engine->transform_move(x, y, 0.0f, 0.0f, 1.0f, delta);
        break;
    }
    case GestureKind::GuideHandle:
        engine->drag_guide_handle(g.index, x, y);
        break;
    case GestureKind::Selection:
        tools::selection_drag_point(g.points, tool.select_shape, x, y);
        break;
    default:
        break;
    }
    // A gesture cleared in the switch has to stay blank, so its last position isn't written back.
    if (gesture.kind != GestureKind::None) {
        gesture.last_x = x;
        gesture.last_y = y;
    }
    request_redraw();
}

// Only a selection and a dragged shape do their work here. The other kinds were applied move by
// move, so cancelling them merely stops the gesture and takes nothing back.
void App::gesture_end(bool cancel) {
    // Taken out first, so the code called below already finds no gesture running.
    const ToolGesture g = std::exchange(gesture, ToolGesture{});
    if (g.kind == GestureKind::Liquify && !shell.mouse_inside) update_brush_cursor(std::nullopt);
    if (!cancel && engine) {
        const float pt = shell.pixels_per_point;
        if (g.kind == GestureKind::Selection) {
            // The end point is the last accepted move, as no position comes in here. A drag under
            // 12 points draws nothing: at 2 pixels per point that is anything shorter than 24
            // pixels.
            finish_selection_gesture(g.points, g.sub_kind);
        } else if (g.kind == GestureKind::ShapeDrag &&
                   std::hypot(g.last_x - g.start_x, g.last_y - g.start_y) >= 12.0f * pt) {
            commit_shape_points(shapes::shape_outline(tool.canvas.shape.kind, g.start_x, g.start_y, g.last_x,
                                                      g.last_y, 3.0f * pt));
        }
    }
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

// From three points on, a press near the first closes the line; from two on, a press near the last
// ends it open. Where both are in reach, closing wins because it is tested first. Any other press
// adds a point, kept in canvas coordinates so that it stays put when the view changes.
void App::polyline_point(float x, float y) {
    if (!engine) return;
    const float limit = 18.0f * shell.pixels_per_point;
    const Vec2 p{x, y};
    const auto& pts = tool.polyline;
    if (pts.size() >= 3 && distance(engine->canvas_to_screen(pts.front()), p) <= limit) {
        finish_polyline(true);
    } else if (pts.size() >= 2 && distance(engine->canvas_to_screen(pts.back()), p) <= limit) {
        finish_polyline(false);
    } else {
        tool.polyline.push_back(engine->screen_to_canvas(p));
        toast(i18n::trn(tool.polyline.size(),
                        "%1$s punt · klik op het eerste punt = dicht, nog eens op het laatste = klaar (of Enter)",
                        "%1$s punten · klik op het eerste punt = dicht, nog eens op het laatste = klaar (of Enter)",
                        tool.polyline.size()));
    }
    request_redraw();
}

void App::finish_polyline(bool closed) {
    // The list is emptied before the checks, so the next polyline starts afresh even when this one
    // isn't drawn.
    const std::vector<Vec2> pts = std::exchange(tool.polyline, {});
    // A polyline of fewer than two points is dropped without a word.
    if (!engine || pts.size() < 2) return;
    std::vector<float> screen;
    // Back to screen coordinates, as a flat x, y list, so that the spacing of 3 points is measured
    // on the screen at the present view.
    for (const Vec2& p : engine->canvas_to_screen(pts)) {
        screen.push_back(p.x);
        screen.push_back(p.y);
    }
    commit_shape_points(shapes::resample_polyline(screen, closed, 3.0f * shell.pixels_per_point));
}

// The switch to Draw is only queued, so active_tool still holds the old tool on return. Leaving
// focus mode doesn't bring that tool back, and an open sheet is closed either way.
void App::set_focus_mode(bool on) {
    // Setting Draw applies an open edit first, as leaving a tool always does.
    if (on && tool.active_tool != tools::Tool::Draw)
        pending_actions.push_back(Action::Tool{tools::ToolAction::SetTool{tools::Tool::Draw}});
    tool.focus_mode = on;
    tool.sheet.open = ui::NO_SHEET;
    if (on) toast("Vrij canvas · tik rechtsboven op het oogje om de knoppen terug te halen");
    request_redraw();
}

void App::queue_set_tool(tools::Tool t) {
    pending_actions.push_back(Action::Tool{tools::ToolAction::SetTool{t}});
}

void App::start_lasso_fill() {
    // The apply is queued ahead of the tool change below, so it stands first in the list. Draw and
    // Select are left without it.
    if (tool.active_tool != tools::Tool::Draw && tool.active_tool != tools::Tool::Select)
        pending_actions.push_back(Action::Tool{tools::ToolAction::Apply{}});
    tool.canvas.select_combine = 0; // a new selection
    // Matches the shape finish_selection_gesture uses for a lasso, so the drag collects its points
    // in that form. It also keeps presses out of the polygon branch, which a leftover value of 4
    // would lead to.
    tool.select_shape = 2;          // free hand
    tool.menus.lasso_fill = true;
    queue_set_tool(tools::Tool::Select);
}

} // namespace main_
