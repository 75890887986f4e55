// What a tool shows over the canvas while it works: the outline a selection drag would make,
// the polygon and polyline corners placed so far, the gradient's drag, the shape being drawn,
// the handles of the last shape and the transform box. Everything is rebuilt from the tool
// state each frame. Gesture points and the engine's handles are view pixels (physical, from
// the canvas area's corner); corners kept by the tools are canvas pixels.
#include <cmath>
#include <vector>

#include "main.h"
#include "shapes.h"
#include "tools.h"
#include "ui.h"

namespace ui {

namespace {

const ImU32 SHADOW = from_premultiplied(0x00, 0x00, 0x00, 0xC8);
const ImU32 BOX_SHADOW = from_premultiplied(0x00, 0x00, 0x00, 0x8C);
// Premultiplied, so 0xC8 in each channel at alpha 0xC8 is pure white at about 78 percent, not
// grey.
const ImU32 HALO = from_premultiplied(0xC8, 0xC8, 0xC8, 0xC8);
constexpr ImU32 BLUE = IM_COL32(0x40, 0x9C, 0xFF, 0xFF);
constexpr ImU32 WHITE = IM_COL32(0xFF, 0xFF, 0xFF, 0xFF);

// View pixels to points.
struct ViewToPoints {
    // The origin is in physical pixels too, so it is added before dividing. With origin 100 and
    // ppp 2, x = 50 becomes point 75.
    float origin_x = 0.0f, origin_y = 0.0f, ppp = 1.0f;
    ImVec2 operator()(float x, float y) const { return ImVec2((origin_x + x) / ppp, (origin_y + y) / ppp); }
    ImVec2 operator()(Vec2 v) const { return (*this)(v.x, v.y); }
};

ViewToPoints view_to_points(const main_::App& app) {
    // A scale of zero or less becomes 1, because ViewToPoints divides by it.
    const float ppp = app.shell.pixels_per_point > 0.0f ? app.shell.pixels_per_point : 1.0f;
    return {app.shell.canvas_origin_x, app.shell.canvas_origin_y, ppp};
}

// Reads x, y pairs. A value left over at the end is dropped: five floats give two points.
std::vector<ImVec2> flat_to_points(const ViewToPoints& to, std::span<const float> flat) {
    std::vector<ImVec2> out;
    out.reserve(flat.size() / 2);
    for (std::size_t i = 0; i + 1 < flat.size(); i += 2)
        out.push_back(to(flat[i], flat[i + 1]));
    return out;
}

// Fewer than two points draw nothing, so callers can pass an outline that has barely begun.
void polyline(ImDrawList* dl, std::span<const ImVec2> pts, ImU32 colour, float width, bool closed) {
    if (pts.size() < 2) return;
    dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), colour, closed ? ImDrawFlags_Closed : 0, width);
}

// The dark line goes down first and the thinner white one on top, leaving 0.75 of dark on either
// side, so the line shows on light and dark paint.
void double_line(ImDrawList* dl, std::span<const ImVec2> pts, bool closed) {
    polyline(dl, pts, SHADOW, 2.5f, closed);
    polyline(dl, pts, WHITE, 1.0f, closed);
}

void handle_dot(ImDrawList* dl, ImVec2 at, float radius, ImU32 outline) {
    dl->AddCircleFilled(at, radius, WHITE);
    dl->AddCircle(at, radius, outline, 0, 1.5f);
}

// The same layering as double_line, with a softer shadow and blue on top.
void box_line(ImDrawList* dl, std::span<const ImVec2> pts, bool closed) {
    polyline(dl, pts, BOX_SHADOW, 3.0f, closed);
    polyline(dl, pts, BLUE, 1.5f, closed);
}

void selection_previews(const main_::App& app, ImDrawList* dl, const ViewToPoints& to) {
    const auto& tool = app.tool;
    constexpr std::uint32_t POLYGON = 4;
    if (tool.select_shape == POLYGON && !tool.canvas.polygon_points.empty() && app.open_doc()) {
        // Polygon corners are kept in canvas pixels and need the canvas mapping. The gesture
        // points further down are view pixels and go through `to`.
        const CanvasToScreen map = canvas_to_screen(app);
        std::vector<ImVec2> pts;
        for (const Vec2& p : tool.canvas.polygon_points)
            pts.push_back(map.point(p.x, p.y));
        // Left open, since corners can still be added. The first corner gets the larger dot, which
        // marks where the outline began.
        double_line(dl, pts, false);
        for (std::size_t i = 0; i < pts.size(); ++i)
            handle_dot(dl, pts[i], i == 0 ? 7.0f : 4.0f, SHADOW);
    }
    // Tested apart from the polygon above, so both can be drawn in one frame. The drag's outline
    // is closed.
    if (app.gesture.kind == main_::GestureKind::Selection)
        double_line(dl, flat_to_points(to, tools::selection_polygon(tool.select_shape, app.gesture.points)), true);
}

void shape_previews(const main_::App& app, ImDrawList* dl, const ViewToPoints& to) {
    const auto& tool = app.tool;
    const main_::ToolGesture& g = app.gesture;
    if (g.kind == main_::GestureKind::ShapeDrag) {
        // The length is passed in view pixels, like the coordinates: 6 points are 12 pixels at a
        // scale of 2.
        const auto outline =
            flat_to_points(to, shapes::shape_outline(tool.canvas.shape.kind, g.start_x, g.start_y, g.last_x,
                                                     g.last_y, 6.0f * to.ppp));
        // The halo is a solid line under the dashes, so the gaps between them stay visible too.
        polyline(dl, outline, HALO, 4.0f, false);
        dashed_polyline(dl, outline, BLUE, 2.0f, 8.0f, 5.0f);
    }
    if (tool.active_tool == tools::Tool::Shape && !tool.polyline.empty() && app.open_doc()) {
        const CanvasToScreen map = canvas_to_screen(app);
        std::vector<ImVec2> pts;
        for (const Vec2& p : tool.polyline)
            pts.push_back(map.point(p.x, p.y));
        // Counted before the pointer is added. The loose end that follows the mouse then gets a
        // line but no dot.
        const std::size_t placed = pts.size();
        // ImGui gives the mouse position in points already, so it is not mapped.
        if (app.shell.mouse_inside) pts.push_back(ImGui::GetIO().MousePos);
        polyline(dl, pts, HALO, 4.0f, false);
        polyline(dl, pts, BLUE, 2.0f, false);
        for (std::size_t i = 0; i < placed; ++i)
            dl->AddCircleFilled(pts[i], i == 0 ? 6.0f : 3.5f, BLUE);
    }
    if (tool.active_tool == tools::Tool::ShapeEdit && app.open_doc())
        for (const Vec2& h : app.engine->last_shape_handles())
            handle_dot(dl, to(h), 7.0f, BLUE);
}

void gradient_preview(const main_::App& app, ImDrawList* dl, const ViewToPoints& to) {
    const main_::ToolGesture& g = app.gesture;
    if (g.kind != main_::GestureKind::Gradient) return;
    const ImVec2 a = to(g.start_x, g.start_y), b = to(g.last_x, g.last_y);
    dl->AddLine(a, b, HALO, 4.0f);
    dl->AddLine(a, b, BLUE, 2.0f);
    const auto& c = app.tool.colour;
    // The start is filled with the tool's colour at full alpha, while the end stays an open ring,
    // which shows the direction of the drag.
    dl->AddCircleFilled(a, 5.0f, ImGui::ColorConvertFloat4ToU32(ImVec4(c[0], c[1], c[2], 1.0f)));
    dl->AddCircle(b, 5.0f, WHITE, 0, 1.5f);
}

void transform_previews(const main_::App& app, ImDrawList* dl, const ViewToPoints& to) {
    if (app.tool.active_tool != tools::Tool::Transform || !app.open_doc()) return;
    // A warp whose mesh does not have 16 points falls through to the ordinary box below.
    if (app.tool.canvas.transform_mode == tools::TransformMode::Warp) {
        // The perspective grid: its rows and columns, a handle at each of its 16 points.
        const std::vector<Vec2> mesh = app.engine->transform_perspective_points();
        if (mesh.size() == 16) {
            std::array<float, 32> grid{};
            for (std::size_t i = 0; i < 16; ++i) {
                grid[2 * i] = mesh[i].x;
                grid[2 * i + 1] = mesh[i].y;
            }
            // This mapping takes its origin in points, so it is divided by the scale here, whereas
            // ViewToPoints keeps it in pixels.
            const ScreenMapping m{to.origin_x / to.ppp, to.origin_y / to.ppp, to.ppp};
            // Every k adds two lines, one from each mapping function, which makes eight for the
            // grid of 4 by 4.
            for (std::size_t k = 0; k < 4; ++k)
                for (const auto& line : {map_points_to_rect(m, grid, k, 0, 4), map_points_to_rect2(m, grid, k, 0, 4)}) {
                    std::vector<ImVec2> pts;
                    for (const Point& p : line)
                        pts.push_back(ImVec2(p[0], p[1]));
                    box_line(dl, pts, false);
                }
            // Handles come after the lines so that they cover the crossings.
            for (const Vec2& p : mesh)
                handle_dot(dl, to(p), 6.0f, BLUE);
            return;
        }
    }
    const auto box = app.engine->transform_box();
    if (!box) return;
    std::vector<ImVec2> corners;
    for (const Vec2& c : *box)
        corners.push_back(to(c));
    // Joins the corners in the order the engine gives them and closes the last to the first.
    box_line(dl, corners, true);
    for (const ImVec2& c : corners)
        handle_dot(dl, c, 6.0f, BLUE);
}

} // namespace

// The helpers for shapes and transforms use app.engine untested, so the check here covers them.
// Later previews are painted over earlier ones.
void paint_tool_previews(const main_::App& app, ImDrawList* dl) {
    if (!app.engine) return;
    const ViewToPoints to = view_to_points(app);
    selection_previews(app, dl, to);
    gradient_preview(app, dl, to);
    shape_previews(app, dl, to);
    transform_previews(app, dl, to);
}

} // namespace ui
