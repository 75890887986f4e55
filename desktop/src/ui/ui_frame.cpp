// The whole window for one frame: the classic layout's panels or the touch layout's sheets,
// the canvas in the central region, then every hosted window in a fixed order.
#include <algorithm>
#include <cmath>

#include "demo.h"
#include "game_ids.h"
#include "i18n.h"
#include "main.h"
#include "store.h"
#include "ui.h"
#include "ui_language.h"

namespace ui {

namespace {

void call(main_::App& app, GuiContext& context, Host host) {
    if (const HostFn& fn = app.shell.hosts[host]) fn(app, context);
}

} // namespace

void canvas_region(main_::App& app, GuiContext&) {
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::GetContentRegionAvail();
    auto& shell = app.shell;
    shell.canvas_min = min;
    shell.canvas_max = ImVec2(min.x + size.x, min.y + size.y);
    // The classic layout keeps its panels beside the canvas, so nothing floats over it.
    if (app.tool.classic_ui) {
        shell.free_min = shell.canvas_min;
        shell.free_max = shell.canvas_max;
    }
    // Until the frame has sized the view to this area it is the 1 x 1 placeholder, which nothing
    // has drawn into and which reads as transparent: drawing it would show nothing, but a
    // software rasterizer would still compile a shader for its sampling before the first frame.
    if (shell.window && shell.window->canvas_view.texture.valid() && shell.window->canvas_view_width >= 2 &&
        size.x > 0 && size.y > 0) {
        // The view is opaque everywhere (the display pass writes alpha 1), so the toolkit's own
        // blend writes its texels unchanged; drawn with it, and sampled nearest as the icons
        // drawn pixel for pixel are, it costs a software GL no machine code of its own.
        const auto id =
            reinterpret_cast<ImTextureID>(static_cast<intptr_t>(shell.window->canvas_view.texture.gl_name()));
        ImGui::Image(id, size);
    } else {
        ImGui::Dummy(ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
    }
    paint_canvas_overlays(app, ImGui::GetWindowDrawList());
    // The canvas chooses the pointer only where a press would reach it.
    const ImVec2 at = ImGui::GetIO().MousePos;
    if (app.canvas_hit(at.x, at.y) && ImGui::IsWindowHovered() &&
        !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
        shell.canvas_pointer = canvas_pointer(app, at);
}

void language_window(main_::App& app, GuiContext&) {
    auto& tool = app.tool;
    if (!tool.screens.language_dialog_shown && i18n::language_unchosen()) {
        tool.screens.language_dialog_shown = true;
        tool.screens.language_dialog_open = true;
        tool.screens.language_choice_open = true;
    }
    if (!tool.screens.language_dialog_open) return;
    LanguageDialogState state;
    state.choice_open = tool.screens.language_choice_open;
    state.stored = store::get_string("app_language");
    state.current = std::string(i18n::language());
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(420.0f, 0.0f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_AlwaysAutoResize;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20.0f, 18.0f));
    ImGui::Begin("###taal", nullptr, flags);
    ImGui::SetWindowFocus();
    // Over the home screen too, which lies in the foreground layer.
    register_window(Layer::Tooltip);
    language_dialog(state);
    const bool escape = ImGui::IsWindowFocused() && ImGui::IsKeyPressed(ImGuiKey_Escape, false);
    ImGui::End();
    ImGui::PopStyleVar();
    if (state.clicked) {
        i18n::set_language(*state.clicked);
        tool.screens.language_dialog_open = false;
        tool.screens.language_choice_open = false;
        app.follow_language();
    } else if (escape) {
        // Closed without a choice at the first start: the language in force stays chosen.
        if (tool.screens.language_choice_open) i18n::set_language(state.current);
        tool.screens.language_dialog_open = false;
        tool.screens.language_choice_open = false;
    }
}

namespace {

// The touch layout's open sheet closes on Escape (unless someone types) and on a press
// outside it that did not land on a sheet, dialog, popup or tooltip.
void close_sheet_from_input(main_::App& app) {
    SheetState& sheet = app.tool.sheet;
    if (sheet.open == NO_SHEET) return;
    const ImGuiIO& io = ImGui::GetIO();
    if (escape_pressed() && !io.WantTextInput) {
        sheet.open = NO_SHEET;
        return;
    }
    if (io.MouseClicked[0] && !sheet.last.empty() && !sheet.last.contains(io.MouseClickedPos[0]) &&
        !pointer_over_foreground())
        sheet.open = NO_SHEET;
}

// A run's anchor registry in the App switches anchor marking on. Without one the sink is left
// as it is: tests install sinks of their own.
void follow_anchor_slot(const main_::App& app) {
    static std::weak_ptr<demo::DemoAnchors> installed;
    if (!app.demo.anchors || installed.lock() == app.demo.anchors) return;
    installed = app.demo.anchors;
    set_scroll_target(app.demo.scroll);
    set_anchor_sink([slot = installed](std::string_view id, Rect rect) {
        if (const auto registry = slot.lock()) demo::mark_anchor(registry, id, rect);
    });
    set_range_sink([slot = installed](std::string_view id, float minimum, float maximum) {
        if (const auto registry = slot.lock(); registry && id == "size")
            demo::mark_size_range(registry, minimum, maximum);
    });
}

} // namespace

void draw_layer(main_::App& app, GuiContext& context, Layouts layout) {
    for (const WindowRow& row : app.shell.hosts.layer)
        if (shows_in(row.layouts, layout) && row.fn) row.fn(app, context);
}

bool side_panels_shown(const main_::App& app) {
    const auto& game = app.games;
    if (!game.current_game || game.limited_colours) return true;
    return game.full_tools && *game.current_game != logic::ids::VINGERVERF &&
           *game.current_game != logic::ids::KINDEREN;
}

void game_bar_panel(main_::App& app, GuiContext& context) {
    if (!app.tool.classic_ui || !app.games.current_game) return;
    begin_panel(GAME_PANEL, Side::Bottom, BAR_MIN_HEIGHT);
    call(app, context, Host::GameBar);
    end_panel();
}

void draw_frame(main_::App& app, GuiContext& context) {
    begin_layout();
    follow_anchor_slot(app);
    app.shell.gui_areas.clear();

    // The fill closes gaps as the settings say.
    if (app.engine && app.engine->tools.gap_size != std::min<std::uint32_t>(app.tool.fill_gap, 64))
        app.engine->set_gap_size(app.tool.fill_gap);

    // Tools that work on an open edit fall back to Draw once the edit is gone (for example
    // after the drawing was replaced); reshaping needs the last shape's handles.
    {
        using tools::Tool;
        Tool& tool = app.tool.active_tool;
        const bool edit = app.engine && app.engine->drawing.edit;
        if ((tool == Tool::Transform || tool == Tool::Adjust || tool == Tool::Gradient ||
             tool == Tool::Liquify) &&
            !edit)
            tool = Tool::Draw;
        if (tool == Tool::ShapeEdit && (!app.engine || app.engine->last_shape_handles().empty()))
            tool = Tool::Draw;
    }

    keyboard_step(app);

    // The zen screen of relax mode leaves only the drawing.
    if (app.tool.classic_ui && app.relax.zen) {
        app.tool.sheet.open = NO_SHEET;
    } else if (app.tool.classic_ui) {
        app.tool.sheet.open = NO_SHEET;
        begin_panel(TOP_PANEL, Side::Top, BAR_MIN_HEIGHT);
        call(app, context, Host::TopBar);
        end_panel();
        call(app, context, Host::UpdateNotice);
        begin_panel(STATUS_PANEL, Side::Bottom, BAR_MIN_HEIGHT);
        call(app, context, Host::StatusBar);
        end_panel();
        game_bar_panel(app, context);
        if (side_panels_shown(app)) {
            begin_panel(TOOL_PANEL, Side::Left, TOOL_PANEL_WIDTH);
            call(app, context, Host::ToolPanel);
            end_panel();
            begin_panel(COLOUR_PANEL, Side::Right, COLOUR_PANEL_WIDTH);
            call(app, context, Host::ColourLayerPanel);
            end_panel();
        }
    } else {
        close_sheet_from_input(app);
        call(app, context, Host::UpdateNotice);
        game_bar_panel(app, context);
    }

    begin_central("leinwand");
    call(app, context, Host::CanvasRegion);
    end_central();

    if (!app.tool.classic_ui)
        call(app, context, Host::FloatingBars);
    else
        draw_layer(app, context, Layouts::Classic);
    for (const WindowRow& row : app.shell.hosts.windows)
        if (shows_in(row.layouts, app.tool.classic_ui ? Layouts::Classic : Layouts::Touch) && row.fn)
            row.fn(app, context);

    finish_layers();
    for (const Rect& r : covered_areas())
        app.shell.gui_areas.emplace_back(r.min, r.max);

}

} // namespace ui
