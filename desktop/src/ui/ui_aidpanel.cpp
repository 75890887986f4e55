// The touch layout's drawing-aid panel "Tekenhulp": the kinds, the controls of the chosen one
// and the handle button. It works on copies of the drawing's guide that its host makes each
// frame; the host queues what changed.
#include <algorithm>
#include <cmath>

#include "bars.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "tablet.h"
#include "ui.h"
#include "uitext.h"

namespace bars {

namespace {

// Draws the touch layout's guide panel and turns what happens in it into queued actions. The host
// lets the window and the panel change a working copy, then has ui::aid_outcome compare that copy
// with the untouched one to decide what to queue. Two further values travel down the calls by
// reference: edit asks for the guide's handles on or off, and close shuts the panel. The functions
// set these two but do not reset them, so the host starts each frame with EDIT_NOTHING and false.
constexpr float LN_50 = 3.912023f;

void gap(float height) {
    ImGui::Dummy(ImVec2(0.0f, height));
}

void text(float size, ui::Premul colour, std::string_view shown, float wrap = 0.0f) {
    tablet::sheet_text({ui::Family::Proportional, size}, colour, shown, wrap);
}

} // namespace

// Fields left untouched keep their defaults, and the panel hides a control whose label or hint is
// empty. Radial therefore gets segments and the handle button, but neither spacing nor assist.
AidControls aid_controls(GuideKind kind) {
    AidControls c;
    c.segments = kind == GuideKind::Radial;
    if (kind == GuideKind::Grid) c.spacing_label = uitext::nl("Rasterafstand");
    if (kind == GuideKind::Perspective1) c.spacing_label = uitext::nl("Afstand staande lijnen");
    if (kind == GuideKind::Grid)
        c.assist_hint = "Streken lopen recht, horizontaal of verticaal";
    else if (kind == GuideKind::Perspective1 || kind == GuideKind::Perspective2 ||
             kind == GuideKind::Perspective3 || kind == GuideKind::Isometric)
        c.assist_hint = "Streken lopen naar een verdwijnpunt of recht omhoog";
    c.handles = kind != GuideKind::None;
    return c;
}

// Returns the message to show for Ruler and Ellipse, the two kinds that start handle editing and
// close the panel at once. None asks for the handles to stop; the other kinds leave edit as it
// was, so handles already showing stay on.
std::optional<std::string_view> choose_guide_kind(tools::GuideSettings& settings, std::uint8_t& edit,
                                                  bool& close, GuideKind chosen) {
    settings.kind = chosen;
    if (chosen == GuideKind::None) edit = EDIT_STOP;
    if (chosen != GuideKind::Ruler && chosen != GuideKind::Ellipse) return std::nullopt;
    edit = EDIT_START;
    close = true;
    return chosen == GuideKind::Ruler ? uitext::nl("Sleep het midden en het draaipunt; begin je streek bij de lat")
                                      : uitext::nl("Sleep het midden en de twee punten; begin je streek op de ovaal");
}

// The scale is logarithmic: 10 px lies at 0 and 500 px at 1, a ratio of 50, hence the division by
// ln 50. For 100 px this gives ln 10 / ln 50, about 0.59. The inner clamp also keeps zero and
// negative spacings away from the logarithm.
float spacing_to_slider(float spacing) {
    return std::clamp(std::log(std::clamp(spacing, 10.0f, 500.0f) / 10.0f) / LN_50, 0.0f, 1.0f);
}

// Inverse of spacing_to_slider within 10 to 500 px: position 0.5 gives 10 * sqrt(50), about 71 px.
// The position itself is not clamped here.
float slider_to_spacing(float position) {
    return 10.0f * std::pow(50.0f, position);
}

// Rounds to the nearest whole part before limiting, so 7.6 becomes 8 and 1.2 becomes 2.
std::uint32_t slider_to_segments(float value) {
    return static_cast<std::uint32_t>(std::clamp(std::lround(value), 2L, 16L));
}

void guide_kind_grid(GuideKind& kind, std::uint8_t& edit, bool& close, main_::App& app) {
    // The classic window's grid, with the touch panel's rules for a new choice.
    GuideKind shown = kind;
    // The shared grid's own handle request is dropped, because choose_guide_kind reports the same
    // wish through edit.
    ui::HandleRequest unused = ui::HandleRequest::None;
    ui::guide_kind_grid(shown, unused);
    // Pressing the kind that is already chosen ends here, so it neither closes the panel nor
    // repeats the message.
    if (shown == kind) return;
    // A scratch object that carries just the kind in and out; choose_guide_kind touches no other
    // setting.
    tools::GuideSettings s;
    s.kind = kind;
    const auto message = choose_guide_kind(s, edit, close, shown);
    kind = s.kind;
    if (message) app.toast(*message);
}

void drawing_aid_panel_ui(tools::GuideSettings& s, std::uint8_t& edit, bool& close, main_::App& app,
                          float width) {
    tablet::sheet_text(ui::serif_font(18.0f), ui::text_color(), i18n::tr("Tekenhulp"));
    text(11.0f, ui::grey_color(),
         i18n::tr(
             "Symmetrie tekent gespiegeld mee. Raster en perspectief zijn hulplijnen. Liniaal en ellipsmal: "
             "begin je streek bij de mal en hij loopt er precies langs."),
         width);
    gap(10.0f);
    text(11.0f, ui::grey_color(), i18n::tr("SOORT"));
    gap(4.0f);
    ImGui::PushID("tb-hulpsoort");
    ImGui::BeginChild("soorten", ImVec2(width, 0.0f), ImGuiChildFlags_AutoResizeY);
    guide_kind_grid(s.kind, edit, close, app);
    ImGui::EndChild();
    ImGui::PopID();
    // Worked out after the grid, which may have changed s.kind, so the controls below fit the new
    // kind in the same frame.
    const AidControls c = aid_controls(s.kind);
    if (c.segments) {
        gap(8.0f);
        text(15.0f, ui::text_color(), i18n::trf("Aantal delen: %1$s", s.segments));
        float value = static_cast<float>(s.segments);
        ImGui::PushID("delen");
        // Written back on a change alone. The host compares settings to find edits, so merely
        // drawing the slider must not alter the stored number.
        if (ui::slider(value, 2.0f, 16.0f, width).changed) s.segments = slider_to_segments(value);
        ImGui::PopID();
        gap(6.0f);
        ui::toggle_row("Ook spiegelen (caleidoscoop)", "", s.mirror, width);
    }
    if (!c.spacing_label.empty()) {
        gap(8.0f);
        text(
            15.0f, ui::text_color(),
            i18n::trf("%1$s: %2$s px", i18n::tr(c.spacing_label), static_cast<long>(std::lround(s.spacing))));
        float position = spacing_to_slider(s.spacing);
        ImGui::PushID("afstand");
        // Converting there and back can shift a float slightly, and a spacing of 600 px would come
        // back as 500. Without the changed test, opening the panel could already count as an edit
        // of the guide.
        if (ui::slider(position, 0.0f, 1.0f, width).changed) s.spacing = slider_to_spacing(position);
        ImGui::PopID();
    }
    if (!c.assist_hint.empty()) {
        gap(8.0f);
        ui::toggle_row("Lijnen vastklikken", c.assist_hint, s.assist, width);
    }
    if (c.handles) {
        gap(10.0f);
        const std::string label = i18n::trf("Blauwe punten verslepen (%1$s)", i18n::tr(ui::guide_handle_name(s.kind)));
        // With None this button is absent, so it cannot overwrite the EDIT_STOP that the grid may
        // have set earlier in the frame.
        if (ui::pill_button(label, false, true, true, false).clicked) {
            edit = EDIT_START;
            close = true;
        }
    }
}

void drawing_aid_window(float width, float max_height, tools::GuideSettings& s, std::uint8_t& edit,
                        bool& close, main_::App& app) {
    const ui::Rect screen = ui::screen_rect();
    ui::Area a;
    a.id = "tb-tekenhulp";
    a.layer = ui::Layer::Foreground;
    // Together with the pivot (1, 0) this fixes the top right corner, 12 px from the screen's
    // right edge and 60 px down; the panel grows to the left and downwards.
    a.pos = ImVec2(screen.max.x - 12.0f, 60.0f);
    a.pivot = ImVec2(1.0f, 0.0f);
    a.width = width;
    a.max_height = max_height;
    ui::FrameStyle f;
    f.fill = ui::background_color();
    f.rounding = 20.0f;
    f.margin_side = f.margin_top = f.margin_bottom = 14.0f;
    f.outline = 1.0f;
    f.outline_color = ui::hover_wash();
    f.shadow = {ImVec2(0.0f, 6.0f), 24.0f, static_cast<std::uint8_t>(ui::is_dark() ? 120 : 55)};
    a.frame = f;
    ui::begin_area(a);
    // The child sizes itself to its content between these heights. The max keeps the upper bound
    // from falling below the lower one when max_height is under 64.
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 64.0f), ImVec2(width, std::max(64.0f, max_height)));
    ImGui::BeginChild("##tekenhulp", ImVec2(width, 0.0f), ImGuiChildFlags_AutoResizeY,
                      ImGuiWindowFlags_NoScrollbar);
    drawing_aid_panel_ui(s, edit, close, app, width);
    ImGui::EndChild();
    const ui::Rect shown = ui::end_area();
    const ImVec2 m = ImGui::GetIO().MousePos;
    // An outside press counts only once the area has a non-empty rectangle; otherwise any press
    // would seem to lie outside it.
    if (ui::escape_pressed() ||
        (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !shown.empty() && !shown.contains(m)))
        close = true;
}

void drawing_aid_touch_host(main_::App& app, ui::GuiContext&) {
    auto& bars = app.tool.bars;
    if (!bars.drawing_aid_open || !app.open_doc()) return;
    const ui::AidSettings before = ui::aid_settings(app.open_doc()->meta.guide);
    ui::AidSettings settings = before;
    std::uint8_t edit = EDIT_NOTHING;
    bool close = false;
    // Takes off the 60 px above the panel and 12 px below it. A screen 800 px high leaves 728;
    // under 312 px the floor of 240 in the next call takes over.
    const float free = ui::screen_rect().height() - 60.0f - 12.0f;
    // The 28 px match the two side margins of 14 in the window's frame, leaving 312 px for the
    // content.
    drawing_aid_window(340.0f - 28.0f, std::max(free, 240.0f), settings, edit, close, app);
    const ui::HandleRequest request = edit == EDIT_START  ? ui::HandleRequest::On
                                      : edit == EDIT_STOP ? ui::HandleRequest::Off
                                                          : ui::HandleRequest::None;
    // The last argument says the panel was not closed, even when close is set. Passing close would
    // turn visible handles off just when Ruler, Ellipse or the handle button asks for them.
    const ui::AidOutcome out =
        ui::aid_outcome(before, settings, app.engine->display.guide_handles_shown, request, false);
    if (out.set_guide) app.queue_action(main_::Action::Tool{tools::ToolAction::SetGuide{*out.set_guide}});
    if (out.edit_guide)
        app.queue_action(main_::Action::Tool{tools::ToolAction::EditGuideHandles{*out.edit_guide}});
    if (close) bars.drawing_aid_open = false;
}

} // namespace bars
