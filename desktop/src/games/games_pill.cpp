// The task pill: a small bar over the drawing area that keeps a drawing task (from the ball
// machine, the daily challenge or a group's assignment) in view while the user draws outside a
// game.
#include <cmath>

#include "i18n.h"
#include "main.h"
#include "uitext.h"

namespace games {

namespace {

// The pill's content: the task line, its colours and the close button. The hand-in button of a
// daily task comes with the friends groups' daily assignment.
void pill_content(const TaskPill& pill, std::optional<std::uint32_t>& colour, int& action) {
    ImGui::PushFont(ui::font(ui::Family::Proportional, 15.0f).first);
    const std::string line = std::string(pill.daily ? "☀" : "🎱") + " " + i18n::tr(pill.text);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(line.c_str());
    for (const std::uint32_t c : pill.colours) {
        ImGui::SameLine();
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::PushID(static_cast<int>(c));
        if (ImGui::InvisibleButton("##kleur", ImVec2(24.0f, 24.0f))) colour = c;
        const bool hovered = ImGui::IsItemHovered();
        ImGui::PopID();
        ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(at.x + 12.0f, at.y + 12.0f), 11.0f,
                                                    IM_COL32((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 255));
        if (hovered) ImGui::SetTooltip("%s", i18n::tr("Klik = deze kleur").c_str());
    }
    ImGui::SameLine();
    if (ImGui::SmallButton("✖")) action = 1;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr("Opdracht verbergen").c_str());
    ImGui::PopFont();
}

} // namespace

void task_pill_window(main_::App& app) {
    GamesState& g = app.games;
    if (!g.task_pill || g.current_game) return;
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
    int action = 0;
    ui::begin_area(area);
    pill_content(copy, colour, action);
    (void)ui::end_area();
    task_pill_answer(app, colour, action);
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
    // Action 2, handing a daily task in, comes with the friends groups' daily assignment; a task
    // from the ball machine has no date and nothing to hand in.
    if (action == 1) g.task_pill.reset();
}

} // namespace games
