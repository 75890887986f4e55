// Selection gestures on the canvas and the flood fill at a point.
#include <algorithm>
#include <cmath>

#include "engine.h"
#include "main.h"
#include "select.h"
#include "tools.h"

namespace tools {

namespace {

// Polygon (4) has no constant here, so it takes the last branch of the gesture code.
constexpr std::uint32_t RECTANGLE = 0, OVAL = 1, FREEHAND = 2, AUTOMATIC = 3;

// A trailing x without its y is dropped: five values give two points.
std::vector<Vec2> pairs(std::span<const float> points) {
    std::vector<Vec2> out;
    out.reserve(points.size() / 2);
    for (std::size_t i = 0; i + 1 < points.size(); i += 2)
        out.push_back({points[i], points[i + 1]});
    return out;
}

// Any value other than 1 or 2 replaces the current selection.
engine::SelectCombine combine_mode(std::uint8_t combine) {
    return combine == 1   ? engine::SelectCombine::Add
           : combine == 2 ? engine::SelectCombine::Subtract
                          : engine::SelectCombine::Replace;
}

} // namespace

void selection_drag_point(std::vector<float>& points, std::uint32_t shape, float x, float y) {
    if (shape == FREEHAND && points.size() >= 2) {
        const float dx = x - points[points.size() - 2], dy = y - points[points.size() - 1];
        // 2.25 is 1.5 pixels squared, measured from the last kept point. A step of (1, 1) gives 2
        // and is skipped, (2, 0) gives 4 and is kept; slow movement still adds up until it passes
        // the limit.
        if (dx * dx + dy * dy >= 2.25f) {
            points.push_back(x);
            points.push_back(y);
        }
        return;
    }
    // Keeps only the start point, so the list holds start and current position however long the
    // drag lasts. On an empty list nothing is cut and this point becomes the start, for freehand
    // too.
    points.resize(std::min<std::size_t>(points.size(), 2));
    points.push_back(x);
    points.push_back(y);
}

std::vector<float> selection_polygon(std::uint32_t shape, std::span<const float> points) {
    // Automatic and polygon give an empty outline, which also keeps the cast below within 0 to 2.
    if (shape > FREEHAND) return {};
    const std::vector<Vec2> outline =
        select_::shape_outline(static_cast<::SelectShape>(shape), pairs(points));
    std::vector<float> out;
    out.reserve(outline.size() * 2);
    for (const Vec2& p : outline) {
        out.push_back(p.x);
        out.push_back(p.y);
    }
    return out;
}

float wand_tolerance(std::span<const float> points, float view_width) {
    float tolerance = 0.12f;
    // Needs two points; a single one keeps 0.12. In a view 1000 wide, 200 to the right gives 0.12
    // + 0.12 = 0.24, while 300 to the left gives -0.06, which is raised to 0.01.
    if (points.size() >= 4)
        tolerance = 0.12f + 0.6f * (points[points.size() - 2] - points[0]) / std::max(view_width, 1.0f);
    return std::min(std::max(tolerance, 0.01f), 0.9f);
}

bool apply_selection_gesture(Engine& engine, std::uint32_t shape, std::span<const float> points,
                             std::uint8_t combine) {
    const engine::SelectCombine mode = combine_mode(combine);
    bool made = false;
    if (shape == RECTANGLE || shape == OVAL) {
        made = engine.select_shape(static_cast<::SelectShape>(shape), points, mode);
    } else if (shape == AUTOMATIC) {
        // Without a complete point there is no colour to sample, and the canvas is not marked for
        // redraw.
        if (points.size() < 2) return false;
        const float tolerance = wand_tolerance(points, static_cast<float>(engine.display.viewport.width));
        made = engine.wand_select(points[0], points[1], tolerance, true, mode);
    } else {
        // Freehand, polygon and any unknown shape number end up here as a lasso.
        made = engine.select_shape(::SelectShape::Lasso, points, mode);
    }
    engine.redraw = true;
    return made;
}

std::expected<bool, std::string> make_selection(Engine& engine, const std::function<bool()>& select,
                                                NewSelection what, const std::array<float, 3>& colour,
                                                float opacity) {
    engine.begin_undo_group();
    // A true result from the callback is not enough: the document must also hold selection bytes,
    // or nothing is filled.
    const bool selected = select() && engine.drawing.doc && engine.drawing.doc->selection_bytes;
    const bool filled = selected && what != NewSelection::Keep && engine.fill_selection(colour, opacity);
    // Must follow the fill, which works on the selection. It also runs when nothing was selected
    // or the fill was refused, so no selection remains after a lasso fill.
    if (what == NewSelection::Lasso) engine.deselect();
    (void)engine.end_undo_group();
    engine.redraw = true;
    // Only a refused fill is an error; Keep and an empty selection return false. The undo group is
    // already closed by now.
    if (selected && what != NewSelection::Keep && !filled)
        return std::unexpected(
            std::string(engine.active_layer_locked() ? "Deze laag is vergrendeld" : "Vullen lukt niet"));
    return filled;
}

std::optional<std::size_t> nearest_point_within(std::span<const float> points, float x, float y,
                                                float radius) {
    std::optional<std::size_t> found;
    float best = radius;
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        const float d = std::hypot(points[i] - x, points[i + 1] - y);
        // Strictly less, so a point exactly on the radius is not found. With radius 10 and
        // distances 8, 5, 5 the result is index 1.
        if (d < best) found = i / 2;
        best = std::min(best, d);
    }
    return found;
}

std::optional<std::string> fill_at(Engine& engine, main_::App& app, float x, float y,
                                   const std::array<float, 3>& colour, float opacity) {
    // Gaps in the line art up to two pixels do not let the paint through.
    constexpr std::uint32_t GROW = 2;
    const bool filled =
        engine.fill_at(x, y, colour, opacity, app.tool.fill_tolerance, GROW, app.tool.fill_all_layers);
    engine.redraw = true;
    app.request_redraw();
    if (!filled) {
        if (engine.active_layer_locked()) return "Deze laag is vergrendeld";
        return "Hier valt niets te vullen";
    }
    // Reached only after a successful fill, so a failed one leaves the previous record in place.
    if (engine.drawing.doc) {
        const DocMeta& meta = engine.drawing.doc->meta;
        if (const auto li = meta.layer_index(meta.active_layer)) {
            // Stored in canvas pixels, so later panning or zooming does not shift the point. The
            // revision is read after the fill and thus includes any change the fill made to it.
            const Vec2 p = Engine::screen_to_canvas(engine.view(), Vec2{x, y});
            app.tool.canvas.last_fill = {true, p.x, p.y, meta.active_layer, meta.layers[*li].rev};
        }
    }
    return std::nullopt;
}

} // namespace tools
