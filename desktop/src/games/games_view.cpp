// A game's drawing in the part of the canvas that the floating bars and the game's own panels
// leave free, so that nothing the game puts on its drawing lies under them.
#include <algorithm>
#include <array>
#include <cmath>

#include "canvas_view.h"
#include "engine.h"
#include "games.h"
#include "main.h"

namespace games {

namespace {

FittedView shown(const engine::ViewTransform& v) {
    return {v.zoom, v.rotation, v.pan.x, v.pan.y, v.mirrored};
}

} // namespace

FittedView view_into(float width, float height, ui::Rect room, bool mirrored) {
    FittedView v;
    v.mirrored = mirrored;
    if (!(width > 0.0f && height > 0.0f) || room.empty()) return v;
    v.zoom = std::min(room.width() / width, room.height() / height);
    const float left = room.min.x + (room.width() - width * v.zoom) * 0.5f;
    v.pan_x = mirrored ? left + width * v.zoom : left;
    v.pan_y = room.min.y + (room.height() - height * v.zoom) * 0.5f;
    return v;
}

void keep_view_in_free_canvas(main_::App& app) {
    GamesState& g = app.games;
    if (!g.current_game || !app.engine || !app.open_doc() || app.stroke.pending) return;
    Engine& e = *app.engine;
    const FittedView now = shown(e.view());
    // The view the game began with counts as fitted; one the player changed since stays theirs.
    if (!g.fitted_view) g.fitted_view = now;
    if (!(now == *g.fitted_view)) return;
    const auto& shell = app.shell;
    const float ppp = shell.pixels_per_point > 0.0f ? shell.pixels_per_point : 1.0f;
    const ui::Rect free = ui::free_canvas_rect(app);
    if (free.empty() || !std::isfinite(free.min.x) || !std::isfinite(free.max.y)) return;
    const ui::Rect room{ImVec2(free.min.x * ppp - shell.canvas_origin_x, free.min.y * ppp - shell.canvas_origin_y),
                        ImVec2(free.max.x * ppp - shell.canvas_origin_x, free.max.y * ppp - shell.canvas_origin_y)};
    const float W = static_cast<float>(app.open_doc()->meta.width), H = static_cast<float>(app.open_doc()->meta.height);
    // Half a pixel of slack, so rounding never fits the view again and again.
    const auto inside = [&](float x, float y) {
        const Vec2 p = e.canvas_to_screen(Vec2{x, y});
        return p.x >= room.min.x - 0.5f && p.x <= room.max.x + 0.5f && p.y >= room.min.y - 0.5f &&
               p.y <= room.max.y + 0.5f;
    };
    if (inside(0, 0) && inside(W, 0) && inside(W, H) && inside(0, H)) return;
    const FittedView want = view_into(W, H, room, now.mirrored);
    // From the plain fit (no turn) to the wanted zoom and pan in one step.
    e.fit_view();
    const engine::ViewTransform fit = e.view();
    const float k = want.zoom / fit.zoom;
    e.view_pinch(0.0f, 0.0f, want.pan_x - k * fit.pan.x, want.pan_y - k * fit.pan.y, k, 0.0f);
    g.fitted_view = shown(e.view());
    app.shell.gui.repaint.request();
}

} // namespace games
