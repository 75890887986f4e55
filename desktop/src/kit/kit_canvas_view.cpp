// The canvas view's transform to GUI points and dashed lines in points, for the widgets that
// draw over the canvas.
#include <algorithm>
#include <cmath>

#include "canvas_view.h"
#include "engine.h"

namespace ui {

ImVec2 CanvasToScreen::point(float x, float y) const {
    const engine::ViewTransform v{zoom, rotation, Vec2{pan_x, pan_y}, mirrored};
    const Vec2 p = Engine::canvas_to_screen(v, Vec2{x, y});
    return ImVec2(origin_x + p.x / pixels_per_point, origin_y + p.y / pixels_per_point);
}

float CanvasToScreen::length(float canvas_pixels) const { return canvas_pixels * zoom / pixels_per_point; }

void dashed_polyline(ImDrawList* dl, std::span<const ImVec2> pts, ImU32 colour, float width, float dash,
                     float gap) {
    const float period = dash + gap;
    if (!(dash > 0.0f) || !(gap >= 0.0f)) return;
    float phase = 0.0f; // how far into the current period the next segment starts
    for (std::size_t k = 1; k < pts.size(); ++k) {
        const ImVec2 a = pts[k - 1], b = pts[k];
        const float len = std::hypot(b.x - a.x, b.y - a.y);
        float t = 0.0f;
        while (t < len) {
            const float in_period = std::fmod(phase + t, period);
            const float run = in_period < dash ? dash - in_period : period - in_period;
            const float t1 = std::min(len, t + run);
            if (in_period < dash)
                dl->AddLine(ImVec2(a.x + (b.x - a.x) * t / len, a.y + (b.y - a.y) * t / len),
                            ImVec2(a.x + (b.x - a.x) * t1 / len, a.y + (b.y - a.y) * t1 / len), colour, width);
            t = t1;
        }
        phase = std::fmod(phase + len, period);
    }
}

} // namespace ui
