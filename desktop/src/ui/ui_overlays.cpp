// What the canvas area paints over the drawing, and the transform that places it: every
// overlay goes through the canvas view's own transform, so that a zoomed, panned, rotated or
// mirrored view keeps it on the same canvas pixels.
#include <cmath>
#include <string>
#include <vector>

#include "games.h"
#include "i18n.h"
#include "lessons.h"
#include "main.h"
#include "together.h"
#include "ui.h"
#include "uitext.h"

namespace ui {

CanvasToScreen canvas_to_screen(const main_::App& app) {
    CanvasToScreen t;
    const auto& shell = app.shell;
    t.pixels_per_point = shell.pixels_per_point > 0.0f ? shell.pixels_per_point : 1.0f;
    // The canvas view texture starts at the area's corner rounded to whole physical pixels.
    t.origin_x = shell.canvas_origin_x / t.pixels_per_point;
    t.origin_y = shell.canvas_origin_y / t.pixels_per_point;
    if (app.engine) {
        const engine::ViewTransform v = app.engine->view();
        t.zoom = v.zoom;
        t.rotation = v.rotation;
        t.pan_x = v.pan.x;
        t.pan_y = v.pan.y;
        t.mirrored = v.mirrored;
    }
    return t;
}

Rect free_canvas_rect(const main_::App& app) {
    const auto& shell = app.shell;
    const Rect free{shell.free_min, shell.free_max};
    const bool laid_out = std::isfinite(free.min.x) && std::isfinite(free.min.y) && std::isfinite(free.max.x) &&
                          std::isfinite(free.max.y) && !free.empty();
    return laid_out ? free : Rect{shell.canvas_min, shell.canvas_max};
}

void paint_canvas_overlays(const main_::App& app, ImDrawList* dl) {
    const ImVec2 a = app.shell.canvas_min, b = app.shell.canvas_max;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    paint_tool_previews(app, dl);
    // The lesson's guides over the previews, so a gesture does not hide the line to follow.
    lessons::paint_ghost_lines(app, dl, Vec2{app.shell.canvas_origin_x, app.shell.canvas_origin_y},
                               app.shell.pixels_per_point);
    // The games' figures, before the blind cover.
    const CanvasToScreen t = canvas_to_screen(app);
    dots::paint(app, dl, t);
    action::paint(app, dl, t);
    cleaner::paint(app, dl, t);
    if (games::blind_cover_due(app)) {
        dl->AddRectFilled(a, b, IM_COL32(0x11, 0x11, 0x11, 255));
        const std::string text = i18n::tr(uitext::nl("Blind tekenen!\nJe ziet niets: teken toch maar."));
        ImFont* font = ui::font(Family::Proportional, 24.0f).first;
        std::vector<std::string> lines;
        for (std::size_t at = 0;;) {
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        const float line_height = 30.0f;
        float y = (a.y + b.y) * 0.5f - line_height * static_cast<float>(lines.size()) * 0.5f;
        for (const std::string& line : lines) {
            const ImVec2 size = font->CalcTextSizeA(24.0f, b.x - a.x, 0.0f, line.c_str());
            dl->AddText(font, 24.0f, ImVec2((a.x + b.x - size.x) * 0.5f, y), IM_COL32(0xF7, 0xF3, 0xEC, 255),
                        line.c_str());
            y += line_height;
        }
    }
    // Other players' live strokes, over the cover.
    together::paint_remote_strokes(app, dl);
}

} // namespace ui
