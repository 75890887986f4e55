// The window table: every window of both layouts, in the order the frame draws them. A new
// window is one row here.
#include <cmath>

#include "anim.h"
#include "bars.h"
#include "brushpanel.h"
#include "canvas.h"
#include "colorpanel.h"
#include "demo.h"
#include "extras.h"
#include "games.h"
#include "layers.h"
#include "library.h"
#include "main.h"
#include "menu.h"
#include "pbn.h"
#include "quickmenu.h"
#include "reference.h"
#include "relax.h"
#include "repeat.h"
#include "stickers.h"
#include "syncui.h"
#include "tablet.h"
#include "teacher.h"
#include "together.h"
#include "ui.h"
#include "ui_timelapse.h"
#include "ui_windows.h"
#include "zoom.h"

namespace main_ {

namespace {

using ui::GuiContext;
using ui::Host;
using ui::Layouts;

// A window whose body needs only the App.
template <void (*Body)(App&)>
void app_only(App& app, GuiContext&) {
    Body(app);
}

// The classic layout's game bar sits in its panel, with the game's header.
void classic_game_bar(App& app, GuiContext&) {
    games::game_bar(app, true);
}

// Relax mode's pill: below the touch layout's top bars (at the corner in the zen screen), at
// the canvas's corner beside the classic layout's panels.
void relax_step(App& app, GuiContext&) {
    if (app.tool.classic_ui) {
        const ImVec2 c = app.shell.canvas_min;
        relax::frame_step(app, ImVec2((std::isfinite(c.x) ? c.x : 0.0f) + 14.0f,
                                      (std::isfinite(c.y) ? c.y : 0.0f) + 14.0f));
    } else {
        const ui::Rect s = ui::screen_rect();
        relax::frame_step(app, ImVec2(s.min.x + 14.0f, s.min.y + (app.relax.zen ? 14.0f : 84.0f)));
    }
}

// A demo recording's caption and pen, last of all, over everything else.
void demo_overlays(App& app, GuiContext&) {
    const auto& demo = app.demo.anchors;
    if (!demo) return;
    if (demo->caption) demo::paint_badge(*demo->caption, ui::Rect{app.shell.canvas_min, app.shell.canvas_max});
    if (demo->overlay) demo::paint_pen(*demo->overlay);
}

} // namespace

ui::FrameHosts frame_hosts() {
    ui::FrameHosts h;
    // The classic layout's panels, then the canvas.
    h[Host::TopBar] = ui::top_bar;
    h[Host::UpdateNotice] = tablet::update_notice_ui;
    h[Host::StatusBar] = ui::status_bar;
    h[Host::GameBar] = classic_game_bar;
    h[Host::ToolPanel] = ui::tool_panel;
    h[Host::ColourLayerPanel] = layers::side_panel;
    h[Host::CanvasRegion] = ui::canvas_region;
    // The layer over the canvas (its rows below).
    h[Host::FloatingBars] = [](App& app, GuiContext& context) {
        ui::draw_layer(app, context, Layouts::Touch);
    };
    h.layer = {
        {"bars", Layouts::Touch, bars::floating_bars_ui},
        // The mixing palette, the floating colour picker, the palette dialogs and the colour sheet.
        {"colour_windows", Layouts::Touch, colorpanel::touch_colour_windows},
        // The teacher's tap target, demonstration playback and bubble.
        {"teacher_demo", Layouts::Both, app_only<teacher::demo_frame>},
        {"relax", Layouts::Both, relax_step},
        {"paint_by_numbers", Layouts::Touch, app_only<pbn::screen_frame>},
        {"creative_dialogs", Layouts::Both, app_only<extras::creative_dialogs>},
        {"library", Layouts::Touch, app_only<library::library_frame>},
        // The quick menu with its slot chooser, the canvas's edit menu and the level dialog.
        {"quick_menus", Layouts::Touch, app_only<quickmenu::menus_ui>},
        {"context_menu", Layouts::Touch, app_only<menu::canvas_context_menu>},
        {"level_dialog", Layouts::Touch, app_only<quickmenu::level_dialog>},
        {"brush_menu", Layouts::Touch, app_only<brushpanel::brush_menu_ui>},
        // The quick blend of a layer and the layers sheet.
        {"layer_windows", Layouts::Touch, layers::touch_layer_windows},
        {"status_box", Layouts::Touch, bars::status_box_host},
        // The side sheets: whichever one is open draws its body in the sheet shell.
        {"brush_sheet", Layouts::Touch, app_only<brushpanel::brush_sheet>},
        {"sheets", Layouts::Touch, tablet::sheets_ui},
        {"extras_sheet", Layouts::Touch, app_only<tablet::extras_sheet>},
        {"teacher_sheet", Layouts::Touch, app_only<teacher::teacher_sheet>},
        {"stickers", Layouts::Touch, app_only<stickers::sticker_windows>},
    };
    // The windows of both layouts over the layer, each over the ones before.
    h.windows = {
        {"shape_offer", Layouts::Both, bars::edit_shape_offer},
        {"repeat_offer", Layouts::Both, repeat::offer_ui},
        {"new_drawing", Layouts::Both, ui::new_drawing_host},
        {"home_screen", Layouts::Both, ui::home_host},
        {"help", Layouts::Both, ui::help_host},
        {"upscale_prompt", Layouts::Both, ui::upscale_host},
        {"error_dialog", Layouts::Both, ui::error_host},
        {"drawing_aid", Layouts::Both, ui::drawing_aid_host},
        {"text_tool", Layouts::Both, ui::text_tool_host},
        {"layer_style", Layouts::Both, layers::style_dialog_host},
        {"paper", Layouts::Both, canvas::paper_window},
        {"drawing_info", Layouts::Both, ui::info_host},
        {"glossary", Layouts::Both, ui::glossary_host},
        {"timelapse_player", Layouts::Both, ui::timelapse_player_host},
        {ui::TIMELAPSE_DIALOG, Layouts::Both, ui::timelapse_dialog_host},
        {"reference", Layouts::Both, reference::show_window},
        {"animation", Layouts::Both, anim::animation_host},
        {ui::TOGETHER_WINDOW, Layouts::Both, together::lobby_host},
        {"together_pill", Layouts::Both, together::pill_host},
        {"zoom_pill", Layouts::Both, zoom::zoom_pill},
        // The dialog driver: the lesson, games, friend-group, teacher, account, room and transfer
        // windows, in that order.
        {"sync_dialogs", Layouts::Both, syncui::show_dialogs},
        {"language_dialog", Layouts::Both, ui::language_window},
        {"quit_prompt", Layouts::Both, ui::quit_host},
        {"demo_overlays", Layouts::Both, demo_overlays},
    };
    return h;
}

} // namespace main_
