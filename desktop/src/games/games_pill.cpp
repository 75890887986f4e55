// The task pill: a small bar over the drawing area that keeps a drawing task (from the ball
// machine, the daily challenge or a group's assignment) in view while the user draws outside a
// game.
#include <cmath>

#include "main.h"
#include "social.h"

namespace games {

namespace {

// A daily task belongs to its assignment's drawing: on any other drawing a hand-in would send
// the wrong picture, so its pill waits until that drawing is open again.
bool shown_on_this_drawing(const main_::App& app, const TaskPill& pill) {
    if (!pill.daily) return true;
    const auto& active = app.account.daily.active;
    return active && active->date == *pill.daily && active->folder == app.drawing_folder();
}

} // namespace

void task_pill_window(main_::App& app) {
    GamesState& g = app.games;
    if (!g.task_pill || g.current_game || !shown_on_this_drawing(app, *g.task_pill)) return;
    const ImVec2 a = app.shell.canvas_min, b = app.shell.canvas_max;
    if (!std::isfinite(a.x) || !std::isfinite(b.x) || b.x <= a.x) return;
    const TaskPill copy = *g.task_pill;
    ui::Area area;
    area.id = "opdracht-pil";
    area.layer = ui::Layer::Middle;
    area.pos = ImVec2((a.x + b.x) * 0.5f, a.y + 8.0f);
    area.pivot = ImVec2(0.5f, 0.0f);
    ui::FrameStyle f;
    f.fill = ui::is_dark() ? ui::Premul{0x25, 0x22, 0x1E, 240} : ui::Premul{255, 255, 255, 240};
    f.rounding = 18.0f;
    f.margin_side = 12.0f;
    f.margin_top = 6.0f;
    f.margin_bottom = 6.0f;
    f.shadow = ui::Shadow{ImVec2(0, 4), 12.0f, 0x30};
    area.frame = f;
    std::optional<std::uint32_t> colour;
    std::optional<int> action;
    ui::begin_area(area);
    social::task_banner(social::BannerInputs{copy.text, copy.colours, copy.daily, &colour, &action});
    (void)ui::end_area();
    task_pill_answer(app, colour, action.value_or(0));
}

void task_pill_answer(main_::App& app, std::optional<std::uint32_t> colour, int action) {
    GamesState& g = app.games;
    if (colour) {
        const std::uint32_t c = *colour;
        app.tool.colour = {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                           static_cast<float>(c & 0xFF) / 255.0f};
        // A picked colour is for painting: the eraser gives way to the brush.
        if (app.tool.draw_mode == ui::DrawMode::Eraser) app.tool.draw_mode = ui::DrawMode::Brush;
    }
    // A task from the ball machine has no date and nothing to hand in.
    if (action == 1) {
        g.task_pill.reset();
    } else if (action == 2 && g.task_pill && g.task_pill->daily) {
        const TaskPill pill = *g.task_pill;
        social::hand_in_daily(app, *pill.daily, pill.text);
    }
}

} // namespace games
