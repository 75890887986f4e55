// The action games' figures over the canvas: the road with its flag and car, the rescue's
// ground, figure and balls (or warning arrows), and the one-line figure with its start dot.
// Every point goes through the canvas view's own transform.
#include <cmath>
#include <set>

#include "action.h"
#include "canvas_view.h"
#include "game_ids.h"
#include "main.h"

namespace action {

namespace {

ImU32 rgb(std::uint32_t c) { return ui::straight(ui::opaque(c)); }

void road(const main_::App& app, const ActionGame& a, ImDrawList* dl, const ui::CanvasToScreen& t) {
    if (!a.road_level) return;
    const auto [W, H] = canvas_size(app);
    const RoadLevel& l = *a.road_level;
    // Screen length of one canvas pixel. Positions go through t.point, but widths, radii and
    // offsets added to an already converted point must be multiplied by k. With W = 1000 and k =
    // 0.5 the road is 6 wide on screen.
    const float k = t.length(1.0f);
    const float ground = 0.012f * W * k;
    auto line = [&](float x0, float y0, float x1, float y1, ImU32 c, float width) {
        dl->AddLine(t.point(x0, y0), t.point(x1, y1), c, width);
    };
    const ImU32 brown = rgb(0x8D6E63);
    line(l.start_a.x * W, l.start_a.y * H, l.start_b.x * W, l.start_b.y * H, brown, ground);
    line(l.finish_a.x * W, l.finish_a.y * H, l.finish_b.x * W, l.finish_b.y * H, brown, ground);
    for (const auto& s : l.extra_segments) line(s[0] * W, s[1] * H, s[2] * W, s[3] * H, brown, ground);
    const float pole_x = l.finish_b.x * W - 0.03f * W;
    line(pole_x, l.finish_b.y * H, pole_x, l.finish_b.y * H - 0.12f * H, rgb(0x2B2622), 0.4f * ground);
    // The top of the pole, already in screen coordinates, hence the k in the two other corners of
    // the flag.
    const ImVec2 p = t.point(pole_x, l.finish_b.y * H - 0.12f * H);
    dl->AddTriangleFilled(p, ImVec2(p.x + 0.05f * W * k, p.y + 0.03f * H * k), ImVec2(p.x, p.y + 0.06f * H * k),
                          rgb(0xFF5252));
    const float s = 0.07f * W;
    Pt rear, driver, front;
    // During a run the car follows the physics particles. Before it, a parked car is drawn near
    // the middle of the start piece: with W = 1000 and a start from 0 to 0.2, s is 70 and the
    // wheels stand at x = 51 and 121, 17.5 above the road.
    if (a.road_world) {
        const auto& ps = a.road_world->world.particles;
        rear = {ps[a.road_world->rear].x, ps[a.road_world->rear].y};
        driver = {ps[a.road_world->body].x, ps[a.road_world->body].y};
        front = {ps[a.road_world->front].x, ps[a.road_world->front].y};
    } else {
        const float x0 = W * (l.start_a.x + l.start_b.x) / 2.0f - 0.7f * s;
        const float y0 = H * l.start_a.y - 0.25f * s;
        rear = {x0, y0};
        driver = {x0 + 0.5f * s, y0 - 0.45f * s};
        front = {x0 + s, y0};
    }
    const ImVec2 body[3] = {t.point(rear.x, rear.y), t.point(driver.x, driver.y), t.point(front.x, front.y)};
    dl->AddPolyline(body, 3, rgb(0x42A5F5), ImDrawFlags_Closed, 0.9f * ground);
    // Wheels and driver come after the frame so that they cover its corners.
    dl->AddCircleFilled(body[0], 0.22f * s * k, rgb(0x424242));
    dl->AddCircleFilled(body[2], 0.22f * s * k, rgb(0x424242));
    dl->AddCircleFilled(body[1], 0.17f * s * k, rgb(0xFFD45C));
}

void rescue(const main_::App& app, const ActionGame& a, ImDrawList* dl, const ui::CanvasToScreen& t) {
    if (!a.rescue_started) return;
    const auto [W, H] = canvas_size(app);
    const float k = t.length(1.0f);
    const ImU32 dark = rgb(0x2B2622);
    dl->AddLine(t.point(0.0f, 0.9f * H), t.point(W, 0.9f * H), rgb(0x8D6E63), 0.01f * W * k);
    const ImVec2 c = t.point(0.5f * W, 0.84f * H);
    const float r = 0.045f * W * k;
    dl->AddCircleFilled(c, r, rgb(0xFFD45C));
    // Frightened only while a run exists and is undecided; this picks the larger eyes and the
    // round mouth.
    const bool afraid = a.rescue_world && a.rescue_result == 0;
    const float eye = (afraid ? 0.16f : 0.11f) * r;
    dl->AddCircleFilled(ImVec2(c.x - 0.35f * r, c.y - 0.15f * r), eye, dark);
    dl->AddCircleFilled(ImVec2(c.x + 0.35f * r, c.y - 0.15f * r), eye, dark);
    const float mouth = std::max(0.09f * r, 1.5f);
    if (afraid) {
        dl->AddCircle(ImVec2(c.x, c.y + 0.35f * r), 0.15f * r, dark, 0, mouth);
    } else {
        // Screen y grows downwards, so the arc from 20 to 160 degrees hangs down in the middle and
        // smiles, while 200 to 340 bulges upwards and frowns. The frown is also the face before a
        // run, when the result is still 0.
        const float a0 = a.rescue_result == 1 ? 20.0f : 200.0f, a1 = a.rescue_result == 1 ? 160.0f : 340.0f;
        ImVec2 pts[13];
        for (int i = 0; i <= 12; ++i) {
            const float deg = a0 + static_cast<float>(i) * (a1 - a0) / 12.0f;
            const float rad = deg * 3.14159265f / 180.0f;
            pts[i] = ImVec2(c.x + 0.35f * r * std::cos(rad), c.y + 0.22f * r * std::sin(rad) + 0.27f * r);
        }
        dl->AddPolyline(pts, 13, dark, ImDrawFlags_None, mouth);
    }
    // The balls list holds indices into the world's particles. Once a world exists its balls are
    // shown and the warning arrows below are skipped.
    if (a.rescue_world) {
        for (std::size_t i : a.rescue_world->balls) {
            const Particle& b = a.rescue_world->world.particles[i];
            dl->AddCircleFilled(t.point(b.x, b.y), b.radius * k, rgb(0xEF5350));
        }
        return;
    }
    const auto levels = rescue_levels();
    // The min keeps an index beyond the list on the last level; it relies on the list not being
    // empty.
    const RescueLevel& level = levels[std::min(a.rescue_level, levels.size() - 1)];
    std::set<std::pair<int, int>> drawn;
    const ImU32 arrow = ui::from_premultiplied(0x9F, 0x37, 0x35, 0xAA);
    for (const BallEvent& e : level.events) {
        // One arrow per cell of a tenth of the canvas: spawn points at x = 0.52 and 0.57 with the
        // same y share cell 5, so the second is skipped.
        if (!drawn.insert({static_cast<int>(10.0f * e.x), static_cast<int>(10.0f * e.y)}).second) continue;
        // Balls may spawn outside the canvas, so the arrow is pulled back to the edge: x = -0.05
        // becomes 0.03 and y = -0.1 becomes 0.05.
        const ImVec2 p = t.point(std::clamp(e.x, 0.03f, 0.97f) * W, std::max(e.y, 0.05f) * H);
        // u is the pointing direction, sideways for a ball with horizontal speed and otherwise
        // down; v is perpendicular to it. The triangle is sized in screen units without k, so the
        // arrows stay equally large at any zoom.
        const ImVec2 u = e.vx > 0.0f ? ImVec2(1, 0) : e.vx < 0.0f ? ImVec2(-1, 0) : ImVec2(0, 1);
        const ImVec2 v(-u.y, u.x);
        dl->AddTriangleFilled(ImVec2(p.x + 11.0f * u.x, p.y + 11.0f * u.y),
                              ImVec2(p.x - 6.6f * u.x + 8.8f * v.x, p.y - 6.6f * u.y + 8.8f * v.y),
                              ImVec2(p.x - 6.6f * u.x - 8.8f * v.x, p.y - 6.6f * u.y - 8.8f * v.y), arrow);
    }
}

void one_line(const ActionGame& a, ImDrawList* dl, const ui::CanvasToScreen& t) {
    if (!a.shape_placed) return;
    const auto shapes = one_line_shapes();
    const OneLineShape& shape = shapes[std::min(a.shape_index, shapes.size() - 1)];
    // From figure units to canvas pixels by the stored scale and offset, and from there to the
    // screen.
    auto place = [&](float u, float v) {
        return t.point(u * a.shape_scale + a.shape_offset.x, v * a.shape_scale + a.shape_offset.y);
    };
    // These channels are already multiplied by alpha: 0x36 at alpha 0x66 stands for a plain grey
    // of 135. Changing the alpha means rescaling the colour with it.
    const ImU32 colour = a.shape_solved ? ui::from_premultiplied(0x16, 0x35, 0x18, 0x55)
                                        : ui::from_premultiplied(0x36, 0x36, 0x36, 0x66);
    for (const auto& line : shape.polylines) {
        // Takes two whole points at a time; a list with fewer than four numbers draws nothing, and
        // the bound is written as a sum so that the unsigned size cannot wrap.
        for (std::size_t i = 0; i + 3 < line.size(); i += 2) {
            const ImVec2 p0 = place(line[i], line[i + 1]), p1 = place(line[i + 2], line[i + 3]);
            if (a.shape_solved) {
                dl->AddLine(p0, p1, colour, 10.0f);
                continue;
            }
            // Dashes of 18 points with gaps of 10, started afresh on every segment.
            const float len = std::hypot(p1.x - p0.x, p1.y - p0.y);
            // A segment without length has no direction; the division below would be by zero.
            if (len <= 0.0f) continue;
            const ImVec2 d((p1.x - p0.x) / len, (p1.y - p0.y) / len);
            for (float at = 0.0f; at < len; at += 28.0f) {
                // The last dash is cut at the segment's end: a length of 60 gives 0 to 18, 28 to
                // 46 and 56 to 60.
                const float end = std::min(at + 18.0f, len);
                dl->AddLine(ImVec2(p0.x + d.x * at, p0.y + d.y * at), ImVec2(p0.x + d.x * end, p0.y + d.y * end), colour,
                            10.0f);
            }
        }
    }
    // Drawn last, so the start dot lies on top of the line that leaves it.
    if (!shape.polylines.empty() && shape.polylines[0].size() >= 2)
        dl->AddCircleFilled(place(shape.polylines[0][0], shape.polylines[0][1]), 8.0f, rgb(0xFF7043));
}

} // namespace

void paint(const main_::App& app, ImDrawList* dl, const ui::CanvasToScreen& t) {
    if (!app.games.action || !app.open_doc()) return;
    const ActionGame& a = *app.games.action;
    // The three games share one block, so the id of the current game decides which of its fields
    // are drawn; any other id paints nothing.
    const std::string game = app.games.current_game.value_or("");
    if (game == logic::ids::TEKEN_JE_WEG)
        road(app, a, dl, t);
    else if (game == logic::ids::TEKEN_JE_REDDING)
        rescue(app, a, dl, t);
    else if (game == logic::ids::EEN_LIJN)
        one_line(a, dl, t);
}

} // namespace action
