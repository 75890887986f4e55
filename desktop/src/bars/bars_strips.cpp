// What the touch layout shows along the canvas besides its three bars: the fill strip, the
// option bar with its popup, the game panels and the status box.
#include <imgui.h>

#include <algorithm>

#include "bars.h"
#include "bars_internal.h"
#include "engine.h"
#include "games.h"
#include "i18n.h"
#include "main.h"
#include "kit.h"

namespace bars {

using tools::Tool;
using tools::ToolAction;
using namespace std::chrono_literals;

namespace detail {

ui::FrameStyle strip_frame() {
    ui::FrameStyle f;
    f.fill = ui::panel_color();
    f.rounding = 18.0f;
    f.margin_side = 10.0f;
    f.margin_top = f.margin_bottom = 8.0f;
    f.outline = 1.0f;
    f.outline_color = ui::hover_wash();
    f.shadow = {ImVec2(0.0f, 4.0f), 16.0f, 40};
    return f;
}

} // namespace detail

namespace {

ui::Rect canvas_rect(const main_::App& app) {
    return {app.shell.canvas_min, app.shell.canvas_max};
}

// Kinds 0-2 belong to the selection tool, 3-5 to the transform tool.
bool popup_matches(std::uint8_t kind, Tool tool) {
    return kind <= 2 ? tool == Tool::Select : kind <= 5 && tool == Tool::Transform;
}

// The first UTF-8 character of the text and its length.
std::pair<char32_t, std::size_t> first_char(std::string_view s) {
    const auto b = static_cast<unsigned char>(s[0]);
    std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    n = std::min(n, s.size());
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t i = 1; i < n; ++i)
        c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return {c, n};
}

bool decoration(char32_t c) {
    return c == U' ' || c == 0x200D || c == 0xFE0F || (c >= 0x2190 && c <= 0x23FF) ||
           (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0x1F000 && c <= 0x1FAFF);
}

} // namespace

bool fill_strip_due(main_::ToolState& tool, std::chrono::steady_clock::time_point now) {
    std::optional<std::chrono::steady_clock::time_point>& seen = tool.options.fill_seen;
    const bool fill_tool = tool.active_tool == Tool::Fill;
    if (!tool.fill_done) {
        seen.reset();
        return fill_tool;
    }
    if (!seen) seen = now;
    if (now - *seen > 6s && !fill_tool) {
        tool.fill_done = false;
        seen.reset();
        return false;
    }
    return true;
}

std::optional<std::uint8_t> checked_popup(main_::ToolState& tool) {
    std::uint8_t& kind = tool.options.tool_popup;
    if (kind == NO_POPUP) return std::nullopt;
    if (!popup_matches(kind, tool.active_tool)) {
        kind = NO_POPUP;
        return std::nullopt;
    }
    return kind;
}

void option_strips_ui(main_::App& app) {
    main_::ToolState& tool = app.tool;
    const auto now = app.now();
    const ui::Rect s = ui::screen_rect(), c = canvas_rect(app);
    if (fill_strip_due(tool, now)) {
        if (tool.fill_done) app.shell.gui.repaint.request_after(500ms);
        const bool back_to_brush = tool.active_tool == Tool::Fill;
        ui::Area area;
        area.id = "tb-vulbalk";
        area.layer = ui::Layer::Middle;
        area.pos = ImVec2(c.centre().x, c.max.y - 16.0f);
        area.pivot = ImVec2(0.5f, 1.0f);
        area.frame = detail::strip_frame();
        ui::begin_area(area);
        bool close = false;
        fill_bar_row(back_to_brush, app, now, close);
        (void)ui::end_area();
        if (close) {
            tool.fill_done = false;
            tool.options.fill_seen.reset();
            tool.options.fill_option_changed.reset();
            if (back_to_brush)
                app.pending_actions.push_back(main_::Action::Tool{ToolAction::SetTool{Tool::Draw}});
        }
        (void)checked_popup(tool);
        return;
    }
    if (!option_bar_wanted(app)) {
        (void)checked_popup(tool);
        return;
    }
    const float width = std::max(c.width() - 40.0f, 300.0f);
    ui::Area bar;
    bar.id = "tb-balk";
    bar.layer = ui::Layer::Middle;
    // Kept inside the screen, frame margins included.
    const float half = width * 0.5f + 10.0f;
    const float x =
        s.width() > 2.0f * half ? std::clamp(c.centre().x, s.min.x + half, s.max.x - half) : s.centre().x;
    bar.pos = ImVec2(x, c.max.y - 16.0f);
    bar.pivot = ImVec2(0.5f, 1.0f);
    bar.width = width;
    bar.frame = detail::strip_frame();
    ui::begin_area(bar);
    tool_bar_contents(app, width);
    const ui::Rect bar_rect = ui::end_area();
    const std::optional<std::uint8_t> kind = checked_popup(tool);
    if (!kind) return;
    ui::Area pop;
    pop.id = "tb-balk-pop";
    pop.layer = ui::Layer::Foreground;
    if (*kind == 3) {
        pop.pos = s.centre();
        pop.pivot = ImVec2(0.5f, 0.5f);
    } else {
        pop.pos = ImVec2(bar_rect.centre().x, bar_rect.min.y - 10.0f);
        pop.pivot = ImVec2(0.5f, 1.0f);
    }
    pop.width = tool_popup_width(*kind);
    pop.frame = detail::strip_frame();
    ui::begin_area(pop);
    bool close = false;
    tool_popup_ui(app, *kind, close);
    const ui::Rect pop_rect = ui::end_area();
    const ImGuiIO& io = ImGui::GetIO();
    if (io.MouseClicked[0] && !pop_rect.contains(io.MouseClickedPos[0]) &&
        !bar_rect.contains(io.MouseClickedPos[0]))
        close = true;
    if (close) tool.options.tool_popup = NO_POPUP;
}

std::string bare_status_line(std::string_view line) {
    while (!line.empty()) {
        const auto [c, n] = first_char(line);
        if (!decoration(c)) break;
        line.remove_prefix(n);
    }
    return std::string(line);
}

void game_panels_ui(main_::App& app) {
    if (!app.games.current_game) return;
    const ui::Rect s = ui::screen_rect();
    const ui::Rect c = canvas_rect(app);
    const float width = std::clamp(s.width() - 40.0f, 300.0f, 820.0f);
    ui::Area area;
    area.id = "spelbalk-zwevend";
    area.pos = ImVec2(s.centre().x, c.min.y + 8.0f);
    area.pivot = ImVec2(0.5f, 0.0f);
    area.width = width;
    ui::FrameStyle frame;
    frame.fill = ui::raised_color();
    frame.rounding = 14.0f;
    frame.margin_side = 10.0f;
    frame.margin_top = frame.margin_bottom = 6.0f;
    area.frame = frame;
    ui::begin_area(area);
    const int choice = games::game_pill(app, width < 520.0f);
    const std::string status = games::status_line(app, *app.games.current_game);
    if (!status.empty()) {
        ImGui::PushFont(ui::font(ui::Family::Proportional, 15.0f).first);
        ImGui::TextWrapped("%s", ui::kit::drawable(i18n::tr(status)).c_str());
        if (app.games.current_game == "raden" && ImGui::IsItemClicked()) app.games.guess.word_shown = !app.games.guess.word_shown;
        ImGui::PopFont();
    }
    games::game_bar(app, false);
    (void)ui::end_area();
    games::apply_menu_choice(app, choice);
}

StatusPlace status_box_place(const main_::App& app, std::optional<float> nav_bottom,
                             std::optional<float> tools_bottom) {
    const ui::Rect s = ui::screen_rect(), c = canvas_rect(app);
    if (app.tool.screens.home) return {ImVec2(s.centre().x, s.max.y - 24.0f), ImVec2(0.5f, 1.0f)};
    // Drawing together keeps its green pill at the top of the canvas: the box stands below it.
    const bool pill = app.together.sharing && app.together.client;
    float y = c.min.y + (pill ? 60.0f : 20.0f);
    if (nav_bottom) y = std::max(y, *nav_bottom + 10.0f);
    // Room for the layer pill under the tool bar.
    if (tools_bottom) y = std::max(y, *tools_bottom + 36.0f);
    return {ImVec2(c.centre().x, y), ImVec2(0.5f, 0.0f)};
}

void status_box_ui(main_::App& app, std::optional<float> nav_bottom, std::optional<float> tools_bottom) {
    const std::optional<std::string> text = app.active_toast();
    if (!text) return;
    app.shell.gui.repaint.request_after(500ms);
    const StatusPlace place = status_box_place(app, nav_bottom, tools_bottom);
    ui::Area area;
    area.id = "tb-melding";
    area.layer = ui::Layer::Foreground;
    area.pos = place.pos;
    area.pivot = place.pivot;
    ui::FrameStyle frame;
    frame.fill = {0x1A * 224 / 255, 0x19 * 224 / 255, 0x17 * 224 / 255, 224};
    frame.rounding = 16.0f;
    frame.margin_side = 16.0f;
    frame.margin_top = frame.margin_bottom = 8.0f;
    area.frame = frame;
    ui::begin_area(area);
    const ui::FontSpec f = ui::medium_font(14.0f);
    const ImVec2 size = ui::text_size(f, *text, 560.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(size);
    const auto [font, built] = ui::font(f.family, f.size);
    ImGui::GetWindowDrawList()->AddText(font, f.size, at, IM_COL32(0xF7, 0xF3, 0xEC, 255), text->data(),
                                        text->data() + text->size(), 560.0f);
    (void)ui::end_area();
}

} // namespace bars
