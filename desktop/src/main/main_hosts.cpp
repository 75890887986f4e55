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
    h[Host::FloatingBars] = [](App& app, GuiContext& context) { ui::draw_layer(app, context, Layouts::Touch); };
    // The windows of both layouts, each over the ones before.
    h[Host::ShapeOffer] = bars::edit_shape_offer;
    h[Host::RepeatOffer] = repeat::offer_ui;
    h[Host::NewDrawing] = ui::new_drawing_host;
    h[Host::HomeScreen] = ui::home_host;
    h[Host::Help] = ui::help_host;
    h[Host::UpscalePrompt] = ui::upscale_host;
    h[Host::ErrorDialog] = ui::error_host;
    h[Host::DrawingAid] = ui::drawing_aid_host;
    h[Host::TextTool] = ui::text_tool_host;
    h[Host::LayerStyle] = layers::style_dialog_host;
    h[Host::Paper] = canvas::paper_window;
    h[Host::DrawingInfo] = ui::info_host;
    h[Host::Glossary] = ui::glossary_host;
    h[Host::TimelapsePlayer] = ui::timelapse_player_host;
    h[Host::TimelapseDialog] = ui::timelapse_dialog_host;
    h[Host::Reference] = reference::show_window;
    h[Host::Animation] = anim::animation_host;
    h[Host::TogetherWindow] = together::lobby_host;
    h[Host::TogetherPill] = together::pill_host;
    h[Host::ZoomPill] = zoom::zoom_pill;
    h[Host::SyncDialogs] = syncui::show_dialogs;
    h[Host::LanguageDialog] = ui::language_window;
    h[Host::QuitPrompt] = ui::quit_host;
    h[Host::DemoOverlays] = demo_overlays;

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
    return h;
}

} // namespace main_
