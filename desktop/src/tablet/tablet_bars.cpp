// The touch layout's side bar and tool bar: the sheet buttons, the gallery, the selection and
// transform tools, the paint slots, the layers button and the colour that fills where it is
// dropped.
#include <algorithm>
#include <cmath>

#include "colorpanel.h"
#include "i18n.h"
#include "main.h"
#include "store.h"
#include "tablet.h"
#include "tablet_internal.h"

namespace tablet {

namespace {

using icons::Icon;
using main_::Action;
using tools::Tool;
using tools::ToolAction;

// Side of the square buttons, length of the separators, size of the colour cell and the step by
// which optional buttons are counted, all in points.
constexpr float BUTTON = 44.0f;
constexpr std::uint32_t ALL_OPTIONAL = 4;

// The next item of a row sits right against the last one.
void next_in_row() {
    // The explicit 0 matters: ImGui takes a negative spacing, its default, as the style's own gap,
    // which would make the row wider.
    ImGui::SameLine(0.0f, 0.0f);
}

// Leaves the cursor on the same line after drawing, so a row built with it must end in an item
// drawn another way; otherwise whatever follows the bar lands in the row.
ui::Response button(Icon icon, bool selected, std::string_view hover, std::string_view anchor = {}) {
    const ui::Response r = ui::square_button(icon, selected, true, BUTTON, hover);
    ui::demo_anchor(anchor, r.rect);
    next_in_row();
    return r;
}

// Tools that light the adjust button and turn its tap into an apply. Transform is left out because
// it has a button of its own.
bool editing_tool(Tool t) {
    return t == Tool::Adjust || t == Tool::Gradient || t == Tool::Liquify || t == Tool::Clone;
}

} // namespace

namespace detail {

// Takes the action by value so that it can be moved into the queue entry.
void queue_tool(main_::App& app, tools::ToolAction action) {
    app.queue_action(main_::Action::Tool{std::move(action)});
}

// `row` names the direction of the bar, not of the line: a row gets an upright line, a column a
// level one, 26 points long in the middle of a 9 by 44 cell.
void bar_separator(bool row) {
    const ImVec2 size = row ? ImVec2(9.0f, BUTTON) : ImVec2(BUTTON, 9.0f);
    // Read before the Dummy, which moves the cursor on. The Dummy is what takes up the space,
    // since drawing into the draw list does not affect the layout.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::Dummy(size);
    const ImVec2 c(p.x + size.x * 0.5f, p.y + size.y * 0.5f);
    const ImVec2 a = row ? ImVec2(c.x, c.y - 13.0f) : ImVec2(c.x - 13.0f, c.y);
    const ImVec2 b = row ? ImVec2(c.x, c.y + 13.0f) : ImVec2(c.x + 13.0f, c.y);
    ImGui::GetWindowDrawList()->AddLine(a, b, ui::straight(ui::hover_wash()), 1.0f);
}

// The result points into the App's own brush list, so use it at once and don't keep it across a
// change to that list. Null when no brush has the key.
const BrushParams* find_brush(const main_::App& app, std::string_view key) {
    const auto& list = app.tool.brushes.brushes;
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const BrushParams& b) { return b.key == key; });
    return it == list.end() ? nullptr : &*it;
}

} // namespace detail

void toggle_sheet(main_::App& app, std::uint8_t sheet, ui::Rect anchor) {
    ui::SheetState& state = app.tool.sheet;
    // Must be worked out before the call below, which changes `state.open`. Closing a sheet
    // returns early and leaves the palette list and the brush editor as they are.
    const bool opening = state.open != sheet;
    ui::toggle_sheet(state, sheet, anchor);
    if (!opening) return;
    if (sheet == ui::SHEET_COLOUR) app.tool.colour_panel.palette_list_open = false;
    if (sheet == ui::SHEET_BRUSHES) app.tool.brushes.editor.reset();
}

bool basic_level(int level) {
    return level == 0 || level >= 4;
}

std::uint32_t side_buttons_fit(int level, float room) {
    const std::uint32_t most = basic_level(level) ? 1 : ALL_OPTIONAL;
    const float fixed = basic_level(level) ? 171.0f : 303.0f;
    const float free = room - 24.0f;
    if (room >= 620.0f || free >= fixed) return most;
    // Example at a level that is not basic: room 300 leaves 276 free, (276 − 171) / 44 is 2.38, so
    // 2 buttons: extras and select.
    const float fit = std::floor((free - 171.0f) / BUTTON);
    // A narrow room makes `fit` negative, and converting a negative float to an unsigned integer
    // is undefined, hence the test before the cast.
    return fit <= 0.0f ? 0 : std::min(most, static_cast<std::uint32_t>(fit));
}

void side_bar_ui(main_::App& app, std::uint32_t fit, Tool tool, ui::Response& grip) {
    auto& state = app.tool;
    ui::SheetState& sheet = state.sheet;
    const bool basic = basic_level(store::level());
    const auto open = [&](std::uint8_t s) { return sheet.open == s; };

    grip = bars::drag_grip(false); // upright, at the row's start
    next_in_row();

    // The same button opens and leaves the gallery; either way an open sheet is closed first.
    if (button(Icon::Grid, state.screens.home.has_value(), "Galerij: al je tekeningen (Ctrl+O)").clicked) {
        sheet.open = ui::NO_SHEET;
        if (state.screens.home)
            state.screens.home.reset();
        else
            ui::open_home(state.screens);
    }

    const ui::Response actions = button(Icon::Wrench, open(ui::SHEET_ACTIONS),
                                        "Acties: tekening, bewaren en delen, instellingen", "actions");
    // Stored on every frame, tapped or not, so the rectangle follows the bar when it moves.
    state.bars.actions_button = actions.rect;
    if (actions.clicked) toggle_sheet(app, ui::SHEET_ACTIONS, actions.rect);

    detail::bar_separator(true);
    next_in_row();

    // The thresholds set which button goes first when room runs out: adjust needs 4, transform 3,
    // select 2 and extras 1. They differ from the drawing order, and at a basic level only extras
    // can appear.
    if (!basic && fit >= 4) {
        const bool editing = editing_tool(tool);
        const ui::Response r = button(Icon::Sliders, open(ui::SHEET_ADJUST) || editing,
                                      "Aanpassen: kleuren, vervagen, verloop, klonen, vervormen", "adjust");
        if (r.clicked) {
            // While an editing tool is active the tap applies its work instead of opening the
            // sheet.
            if (editing)
                detail::queue_tool(app, ToolAction::Apply{});
            else
                toggle_sheet(app, ui::SHEET_ADJUST, r.rect);
        }
    }
    // The button is drawn inside the condition, so the tests on level and fit must stay in front
    // of it to keep it hidden.
    if (!basic && fit >= 2 && button(Icon::Marquee, tool == Tool::Select, "Selecteren (S)").clicked) {
        sheet.open = ui::NO_SHEET;
        detail::queue_tool(app, ToolAction::SetTool{tool == Tool::Select ? Tool::Draw : Tool::Select});
    }
    if (!basic && fit >= 3 &&
        button(Icon::Move, tool == Tool::Transform, "Transformeren: verplaatsen, schalen, draaien (Ctrl+T)")
            .clicked) {
        sheet.open = ui::NO_SHEET;
        // A second tap leaves the tool through Apply, unlike select above, which switches straight
        // back to Draw.
        if (tool == Tool::Transform)
            detail::queue_tool(app, ToolAction::Apply{});
        else
            detail::queue_tool(app, ToolAction::SetTool{Tool::Transform});
    }
    if (fit >= 1) {
        const ui::Response r =
            button(Icon::Sparkle, open(ui::SHEET_EXTRAS),
                   "Extra's: vormen, tekst, tekenhulp, leren, leraar, spelen, samen", "extras");
        if (r.clicked) toggle_sheet(app, ui::SHEET_EXTRAS, r.rect);
    }
    // Drawn without the `button` helper so that the row ends here.
    const ui::Response more = ui::square_button(Icon::More, open(ui::SHEET_MORE), true, BUTTON,
                                                "Meer: taal, volledig scherm, afsluiten");
    ui::demo_anchor("meer", more.rect);
    if (more.clicked) toggle_sheet(app, ui::SHEET_MORE, more.rect);
}

void tool_buttons_ui(main_::App& app, Tool tool, ui::DrawMode slot, ui::Response& grip) {
    using ui::DrawMode;
    auto& state = app.tool;
    ui::SheetState& sheet = state.sheet;

    grip = bars::drag_grip(false); // upright, at the row's start
    next_in_row();

    struct SlotButton {
        DrawMode mode;
        Icon icon;
        std::string_view hover, anchor;
    };
    const SlotButton slots[] = {
        {DrawMode::Brush, Icon::Brush, "Penseel (B) · nog een keer tikken = penseel kiezen", "tool:brush"},
        {DrawMode::Smudge, Icon::Smudge, "Vegen (V): verf meeslepen · nog een keer = vorm kiezen", {}},
        {DrawMode::Eraser, Icon::Eraser, "Gum (E) · nog een keer tikken = gumvorm kiezen", "tool:eraser"},
    };
    const bool basic = basic_level(store::level());
    for (const SlotButton& s : slots) {
        if (s.mode == DrawMode::Smudge && basic) continue;
        // Compared with the `slot` passed in, not with `state.draw_mode`, so a tap handled in this
        // loop does not change the highlight of the slots after it. With another tool active no
        // slot is selected, and a tap returns to drawing rather than opening the chooser.
        const bool selected = tool == Tool::Draw && slot == s.mode;
        const ui::Response r = button(s.icon, selected, s.hover, s.anchor);
        if (!r.clicked) continue;
        if (selected) {
            toggle_sheet(app, ui::SHEET_BRUSHES, r.rect);
            continue;
        }
        state.draw_mode = s.mode;
        // A chooser that is already open stays open and moves beside the newly tapped slot.
        if (sheet.open == ui::SHEET_BRUSHES) sheet.anchor = r.rect;
        if (tool != Tool::Draw) detail::queue_tool(app, ToolAction::SetTool{Tool::Draw});
    }

    const ui::Response layers = button(Icon::Layers, sheet.open == ui::SHEET_LAYERS, "Lagen", "layers");
    state.bars.layers_button = layers.rect;
    if (layers.clicked) toggle_sheet(app, ui::SHEET_LAYERS, layers.rect);

    // The colour cell: a tap opens the colour sheet, a drag carries the colour to the canvas.
    ui::Rgb colour = state.colour;
    // Only the local copy is clamped for display; the App's colour keeps its values.
    for (float& c : colour)
        c = std::clamp(c, 0.0f, 1.0f);
    const colorpanel::SwatchResponse r = colorpanel::swatch(colour, BUTTON, sheet.open == ui::SHEET_COLOUR);
    ui::demo_anchor("color", r.rect);
    if (r.hovered && !r.dragging)
        ImGui::SetTooltip("%s", i18n::tr("Kleur · sleep naar het canvas om een vlak te vullen").c_str());
    if (r.clicked) toggle_sheet(app, ui::SHEET_COLOUR, r.rect);
    const ImGuiIO& io = ImGui::GetIO();
    // ImGui reports an invalid position when there is no pointer. The foreground list lets the
    // carried colour show beyond the bar's own window.
    if (r.dragging && ImGui::IsMousePosValid()) {
        ImDrawList* layer = ImGui::GetForegroundDrawList();
        layer->AddCircleFilled(io.MousePos, 16.0f, colorpanel::to_display_color(colour), 32);
        layer->AddCircle(io.MousePos, 16.0f, ui::straight(ui::on_accent_color()), 32, 2.0f);
    }
    // The fill is asked for once, on release, at the pointer's screen position.
    if (r.drag_stopped && ImGui::IsMousePosValid())
        app.fill_at_screen_point(io.MousePos.x, io.MousePos.y, false);
}

} // namespace tablet
