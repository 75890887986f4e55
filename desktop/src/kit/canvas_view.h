#pragma once
// How the widgets over the canvas reach the drawing's pixels: the canvas view's transform to
// GUI points, and dashed lines in points (kit_canvas_view.cpp). The two that read the App are
// defined with the frame's canvas overlays (ui_overlays.cpp).
#include <span>

#include "imgui.h"
#include "kit.h"

namespace main_ {
struct App;
}

namespace ui {

// The canvas view's own transform from canvas pixels to GUI points, the one every overlay on the
// canvas uses: mirror, rotate, zoom and pan in physical pixels, then from the canvas area's
// top-left corner in points.
struct CanvasToScreen {
    float zoom = 1.0f;
    float rotation = 0.0f;
    float pan_x = 0.0f, pan_y = 0.0f;
    bool mirrored = false;
    float origin_x = 0.0f, origin_y = 0.0f; // the canvas area's top-left corner, points
    float pixels_per_point = 1.0f;
    ImVec2 point(float x, float y) const;
    // A length in canvas pixels as points on the screen.
    float length(float canvas_pixels) const;
};
// The transform of the open drawing's view in the canvas area of this frame (the identity view
// without an engine).
CanvasToScreen canvas_to_screen(const main_::App& app);
// The part of the canvas that no bar or game panel covers (the canvas while none was laid
// out); empty before the first frame.
Rect free_canvas_rect(const main_::App& app);
// A polyline in dashes of `dash` points with gaps of `gap`, the pattern running on over the
// corners.
void dashed_polyline(ImDrawList* dl, std::span<const ImVec2> points, ImU32 colour, float width, float dash,
                     float gap);

} // namespace ui
