// The timeline bar of animation mode and its four dialogs: speed, hold, onion skin and export.
#include <algorithm>
#include <cmath>

#include "anim.h"
#include "i18n.h"
#include "main.h"
#include "store.h"

namespace anim {

namespace {

// Below this screen width the bar follows the screen; from here on it has the fixed BAR_WIDTH.
constexpr float NARROW_SCREEN = 620.0f;
// The outer width, side margins included; timeline_bar subtracts both margins to get the width of
// the content.
constexpr float BAR_WIDTH = 640.0f;
constexpr float BAR_SIDE_MARGIN = 12.0f;
constexpr float PILL_SPACING = 6.0f;

// Scales each colour channel by the alpha, rounding down, as premultiplied colours need: 0xF7 at
// alpha 0xF2 is 247 * 242 / 255 = 234. The alpha itself stays as given.
ui::Premul premul(std::uint32_t rgb, std::uint8_t a) {
    const auto channel = [a](std::uint32_t c) { return static_cast<std::uint8_t>((c & 0xFF) * a / 255); };
    return {channel(rgb >> 16), channel(rgb >> 8), channel(rgb), a};
}

// Built anew for each drawing, so a change between the light and dark theme shows the next time
// the bar is drawn.
ui::FrameStyle bar_frame() {
    const bool dark = ui::is_dark();
    ui::FrameStyle f;
    f.fill = premul(dark ? 0x25221E : 0xF7F3EC, 0xF2);
    f.outline = 1.0f;
    f.outline_color = dark ? premul(0xFFFFFF, 0x2E) : premul(0x1E1C1A, 0x1F);
    f.rounding = 16.0f;
    f.margin_side = BAR_SIDE_MARGIN;
    f.margin_top = 8.0f;
    f.margin_bottom = 10.0f;
    f.shadow = {ImVec2(0.0f, 6.0f), 24.0f, static_cast<std::uint8_t>(dark ? 0x6E : 0x32)};
    return f;
}

// Pills that wrap to a new line where the row is full.
struct PillRow {
    // Measured once, when the row is created, so a PillRow must be made inside its area or dialog
    // and with the cursor at the start of the line.
    float right = ImGui::GetCursorScreenPos().x + std::max(1.0f, ImGui::GetContentRegionAvail().x);
    bool first = true;

    ui::Response pill(std::string_view text, bool selected, bool primary = false) {
        const bool strong = selected || primary;
        // The text is measured in the font weight that matches the pill's state, since a
        // highlighted pill is wider. A wrong weight would make the row wrap too early or run past
        // its edge.
        const ui::FontSpec f =
            strong ? ui::medium_font(14.0f) : ui::FontSpec{ui::Family::Proportional, 14.0f};
        const float width = ui::text_size(f, i18n::tr(text)).x + 24.0f;
        // The last item must still be the previous pill, so nothing else may be drawn between two
        // pills of a row. With the edge at 600 and the previous pill ending at 500, a width of 90
        // fits (596), while 100 would reach 606 and starts a new line.
        if (!first && ImGui::GetItemRectMax().x + PILL_SPACING + width <= right)
            ImGui::SameLine(0.0f, PILL_SPACING);
        first = false;
        return ui::pill_button(text, selected, primary, true, false);
    }
};

// The id is only a view and is handed out by button_row after the array of buttons is gone, so it
// must point to text that lives on, such as a literal. The label is built for each drawing and
// therefore owned.
struct Button {
    std::string_view id;
    std::string label;
    bool selected = false;
    bool primary = false;
};

std::optional<std::string_view> button_row(std::span<const Button> buttons) {
    PillRow row;
    std::optional<std::string_view> pressed;
    for (const Button& b : buttons) {
        // The id and not the label identifies the pill to ImGui, so a label that changes, such as
        // play and stop, does not turn it into another widget.
        ImGui::PushID(b.id.data(), b.id.data() + b.id.size());
        const ui::Response r = row.pill(b.label, b.selected, b.primary);
        ImGui::PopID();
        ui::demo_anchor(std::string("anim:").append(b.id), r.rect);
        // Drawing goes on after a press, so that the row is complete in this frame too.
        if (r.clicked) pressed = b.id;
    }
    return pressed;
}

// The bottom button of a dialog: true when pressed.
bool bottom_button(const std::string& label, std::string_view anchor) {
    // dialog_buttons takes lists; these arrays of one entry live as long as the call needs them.
    const std::string_view labels[] = {label};
    const std::string_view ids[] = {anchor};
    return ui::dialog_buttons(labels, ids).has_value();
}

// A row of pills, one per choice, the current one highlighted; the pressed choice.
std::optional<std::uint32_t> choice_row(std::span<const std::uint32_t> choices, std::uint32_t current,
                                        std::string_view anchor, std::string (*label)(std::uint32_t)) {
    // A current value that is not among the choices highlights no pill: a stored speed of 7 is
    // valid but has no pill of its own.
    PillRow row;
    std::optional<std::uint32_t> chosen;
    for (const std::uint32_t c : choices) {
        // The value serves as the ImGui id, so the choices in one row must differ from each other.
        ImGui::PushID(static_cast<int>(c));
        const ui::Response r = row.pill(label(c), c == current);
        ImGui::PopID();
        ui::demo_anchor(std::string(anchor).append(std::to_string(c)), r.rect);
        if (r.clicked) chosen = c;
    }
    return chosen;
}

std::string number_label(std::uint32_t n) {
    return std::to_string(n);
}

// A whole-number slider under its caption "label: value unit"; true when it moved.
bool whole_slider(std::string_view anchor, const std::string& label, std::string_view unit, int& value,
                  int maximum) {
    // Drawn before the slider handles input, so the caption shows a moved value from the next
    // frame on.
    ui::small_text(label + ": " + std::to_string(value) + std::string(unit));
    float v = static_cast<float>(value);
    ImGui::PushID(anchor.data(), anchor.data() + anchor.size());
    const ui::SliderResult r =
        ui::slider(v, 0.0f, static_cast<float>(maximum), ImGui::GetContentRegionAvail().x);
    ImGui::PopID();
    ui::demo_anchor(anchor, {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
    // The slider itself works in fractions. From 4 to 4.3 rounds back to 4 and reports nothing, so
    // callers store and synchronise only when the whole number changes.
    const int rounded = static_cast<int>(std::lround(v));
    if (!r.changed || rounded == value) return false;
    value = rounded;
    return true;
}

} // namespace

std::optional<std::string_view> timeline_bar(const AnimState& s, std::uint64_t frames, std::uint32_t hold,
                                             ui::Rect screen) {
    // The outer width: on a screen of 500 it is 460, on one of 800 it is 640. Without the margins
    // that leaves 436 and 616 for the pills.
    const float outer = screen.width() < NARROW_SCREEN ? screen.width() - 40.0f : BAR_WIDTH;
    ui::Area area;
    area.id = "animatiepaneel";
    area.layer = ui::Layer::Middle;
    // Together with the pivot this fixes the middle of the bar's bottom edge, so the bar grows
    // upwards when its pills wrap to more lines.
    area.pos = ImVec2(screen.centre().x, screen.max.y - 16.0f);
    area.pivot = ImVec2(0.5f, 1.0f);
    area.width = std::max(1.0f, outer - 2.0f * BAR_SIDE_MARGIN);
    area.frame = bar_frame();
    ui::begin_area(area);
    ui::small_text(status_line(s, frames));
    // The ids are the ones that press compares with. An id changed on one side only would make its
    // button do nothing.
    const Button first[] = {
        {"klaar", i18n::tr("✕ Klaar")},
        {"vorige", "◀"},
        {"spelen", s.playing ? i18n::tr("■ Stop") : i18n::tr("▶ Afspelen"), false, !s.playing},
        {"volgende", "▶|"},
        {"nieuw", i18n::tr("+ Beeldje")},
        {"vasthouden", hold > 0 ? i18n::trf("Vasthouden ×%1$s", hold + 1) : i18n::tr("Vasthouden")},
        {"kopie", i18n::tr("Kopie")},
    };
    // The bar only reports the press. The state is const here and changes in press, after the
    // whole bar has been drawn.
    std::optional<std::string_view> pressed = button_row(first);
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    const Button second[] = {
        {"ui", s.onion ? i18n::trf("Uienschil ✓ %1$s·%2$s", s.before, s.after) : i18n::tr("Uienschil"),
         s.onion},
        {"achter", s.background_fixed ? i18n::tr("Achtergrond vast ✓") : i18n::tr("Achtergrond vast"),
         s.background_fixed},
        {"voor", s.foreground_fixed ? i18n::tr("Voorgrond vast ✓") : i18n::tr("Voorgrond vast"),
         s.foreground_fixed},
        {"fps", std::to_string(s.fps) + "/s"},
        {"lus", std::string(loop_label(s.loop))},
        {"export", i18n::tr("Exporteren")},
    };
    // A press in the second row takes precedence; without one, the result of the first row stands.
    if (const auto p = button_row(second)) pressed = p;
    const ui::Rect shown = ui::end_area();
    ui::demo_anchor("animatiepaneel", shown);
    return pressed;
}

std::optional<std::uint32_t> fps_choices(std::uint32_t fps) {
    // number_label gives the bare number, since the dialog's heading already names the unit.
    return choice_row(FPS_CHOICES, fps, "anim-fps:", number_label);
}

std::optional<std::uint32_t> hold_choices(std::uint32_t hold) {
    // The values are extra frame times, but the labels count the total: choice 0 reads as 1 and
    // choice 23 as 24.
    return choice_row(HOLD_CHOICES, hold, "anim-vast:", hold_choice_label);
}

bool onion_toggles(AnimState& s) {
    PillRow row;
    bool changed = false;
    const ui::Response on =
        row.pill(s.onion ? i18n::tr("Uienschil aan ✓") : i18n::tr("Uienschil uit"), s.onion);
    ui::demo_anchor("anim-ui:aan", on.rect);
    if (on.clicked) {
        // Kept for this session only, unlike the colour choice below, which is stored at once.
        // Entering the mode again starts with the onion skin on.
        s.onion = !s.onion;
        changed = true;
    }
    const ui::Response colour =
        row.pill(s.onion_colour ? i18n::tr("In kleur ✓") : i18n::tr("In kleur"), s.onion_colour);
    ui::demo_anchor("anim-ui:kleur", colour.rect);
    if (colour.clicked) {
        s.onion_colour = !s.onion_colour;
        store::set("anim_onion_color", s.onion_colour);
        changed = true;
    }
    return changed;
}

DialogReport fps_dialog_ui(AnimState& s) {
    DialogReport out;
    ui::heading(i18n::tr("Beeldjes per seconde"));
    if (const auto fps = fps_choices(s.fps)) {
        // A choice takes effect, is stored and closes the dialog in one step, so cancelling has
        // nothing to undo.
        s.fps = *fps;
        store::set("anim_fps", *fps);
        out.close = out.changed = true;
    }
    if (bottom_button(i18n::tr("Annuleren"), "anim-fps:annuleren")) out.close = true;
    return out;
}

DialogReport hold_dialog_ui(std::uint32_t hold) {
    DialogReport out;
    ui::heading(i18n::tr("Hoe lang blijft dit beeldje staan?"));
    if (const auto chosen = hold_choices(hold)) {
        // Only reported: this body does not know which layer is being edited, and dialog_host
        // applies the hold to the remembered one.
        out.hold = *chosen;
        out.close = true;
    }
    if (bottom_button(i18n::tr("Annuleren"), "anim-vast:annuleren")) out.close = true;
    return out;
}

DialogReport onion_dialog_ui(AnimState& s) {
    DialogReport out;
    ui::heading(i18n::tr("Uienschil"));
    out.changed = onion_toggles(s);
    // Working copies as int for the sliders, written back only when a slider reports a change.
    int before = static_cast<int>(s.before), after = static_cast<int>(s.after);
    // The slider works in whole percents: 0.35 becomes 35. Rounding instead of cutting off keeps a
    // float just below a whole percent from losing one.
    int opacity = static_cast<int>(std::lround(s.opacity * 100.0f));
    if (whole_slider("anim-ui:ervoor", i18n::tr("Beeldjes ervoor"), "", before, 12)) {
        s.before = static_cast<std::uint32_t>(before);
        out.changed = true;
    }
    if (whole_slider("anim-ui:erna", i18n::tr("Beeldjes erna"), "", after, 12)) {
        s.after = static_cast<std::uint32_t>(after);
        out.changed = true;
    }
    if (whole_slider("anim-ui:dekking", i18n::tr("Dekking"), "%", opacity, 100)) {
        // The slider reaches down to 0 but the opacity does not: 0 to 4 percent all become 0.05,
        // so the onion frames stay visible and the next frame shows 5%.
        s.opacity = std::max(static_cast<float>(opacity) / 100.0f, 0.05f);
        out.changed = true;
    }
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    // Font and colour are pushed for this hint alone and popped in reverse order; a push without
    // its pop would carry over into the widgets after it.
    ImGui::PushFont(ui::font(ui::Family::Proportional, 12.0f).first);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::straight(ui::grey_color()));
    // The text goes through "%s", so a percent sign in a translation is not read as a format.
    ImGui::TextWrapped(
        "%s",
        i18n::tr("Verder weg ligt een beeldje lichter. Beeldjes erna liggen over je huidige beeldje heen.")
            .c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
    // The sliders already change the state while they move; this button writes their final values
    // to the stored settings, so dragging does not store each step.
    if (bottom_button(i18n::tr("Klaar"), "anim-ui:klaar")) {
        store::set("anim_before", s.before);
        store::set("anim_after", s.after);
        // A value that is not finite is stored as null. from_prefs does not accept that as a
        // number and falls back to the default opacity.
        store::set("anim_opacity", std::isfinite(s.opacity) ? store::Json(s.opacity) : store::Json());
        out.close = true;
    }
    return out;
}

DialogReport export_dialog_ui() {
    DialogReport out;
    ui::heading(i18n::tr("Animatie exporteren"));
    const ui::Response gif = ui::choice_card(i18n::tr("GIF (voor berichten en social media)"), "", false);
    ui::demo_anchor("anim-export:gif", gif.rect);
    const ui::Response png =
        ui::choice_card(i18n::tr("Bewegende PNG (alle kleuren, ook doorzichtig)"), "", false);
    ui::demo_anchor("anim-export:png", png.rect);
    // The body only reports the format; dialog_host passes it on, and the choice also closes the
    // dialog.
    if (gif.clicked) out.format = ExportFormat::Gif;
    if (png.clicked) out.format = ExportFormat::Png;
    if (bottom_button(i18n::tr("Annuleren"), "anim-export:annuleren")) out.close = true;
    if (out.format) out.close = true;
    return out;
}

namespace {

// The id under which a dialog is drawn, and its width.
struct DialogFrame {
    std::string_view id;
    float width;
};

// Indexed by the value of Dialog, so the order must follow the enum: Speed, Hold, Onion, Export. A
// new dialog needs its entry at the matching place.
constexpr DialogFrame DIALOGS[] = {
    {"anim-fps", 400.0f}, {"anim-vast", 420.0f}, {"anim-ui", 420.0f}, {"anim-export", 420.0f}};

void dialog_host(main_::App& app) {
    AnimState& s = app.anim;
    // Dialog::None is -1 and would index far outside the table, so it has to leave before the
    // lookup.
    if (s.open_dialog == Dialog::None) return;
    const DialogFrame& frame = DIALOGS[static_cast<std::size_t>(s.open_dialog)];
    const bool backdrop = ui::dialog_backdrop(frame.id);
    ui::begin_dialog(frame.id, frame.width);
    DialogReport report;
    // The bodies for speed and onion skin change the state directly; those for hold and export
    // only fill in the report, which is handled after the dialog has ended.
    switch (s.open_dialog) {
    case Dialog::Speed:
        report = fps_dialog_ui(s);
        break;
    case Dialog::Hold: {
        // Read from the engine at each drawing, so the highlighted pill shows the layer's present
        // hold. Without a layer or engine it is 0.
        const std::uint32_t hold = s.hold_layer && app.engine ? app.engine->layer_hold(*s.hold_layer) : 0;
        report = hold_dialog_ui(hold);
        break;
    }
    case Dialog::Onion:
        report = onion_dialog_ui(s);
        break;
    case Dialog::Export:
        report = export_dialog_ui();
        break;
    case Dialog::None:
        break;
    }
    ui::end_dialog();
    // Closed only after end_dialog, so the dialog is still drawn completely in the frame where it
    // was dismissed.
    if (backdrop || report.close) s.open_dialog = Dialog::None;
    // The hold belongs to the layer in the engine and not to AnimState, so it is written there and
    // only while a drawing is open.
    if (report.hold && s.hold_layer && app.open_doc())
        app.engine->set_layer_hold(*s.hold_layer, *report.hold);
    // Handed to the App as an action, so export_animation is not called from the middle of drawing
    // the interface.
    if (report.format) app.queue_action(main_::Action::ExportAnimation{*report.format});
    // A new hold counts as a change too, although hold_dialog_ui does not set `changed`.
    if (report.changed || report.hold) app.sync_anim_to_engine();
}

} // namespace

void animation_host(main_::App& app, ui::GuiContext&) {
    if (!app.anim.active || !app.open_doc()) return;
    Engine& e = *app.engine;
    // Comes before the hold is looked up, so that the bar describes the frame of a layer just
    // chosen in the layer panel.
    follow_active_layer(app);
    const std::vector<std::uint32_t> frames = e.frame_layer_ids(app.anim.background_fixed);
    // The index can lie past the end when layers have disappeared; the bar then shows no hold.
    const std::uint32_t hold = app.anim.current < frames.size()
                                   ? e.layer_hold(frames[static_cast<std::size_t>(app.anim.current)])
                                   : 0;
    // The classic layout's status bar runs along the window's bottom: the bar stands above it,
    // at the canvas's bottom, where it covers no status text.
    ui::Rect room = ui::screen_rect();
    // The clamp keeps the bottom edge within the screen, and the test for a finite value keeps an
    // unusable canvas edge out of the layout.
    if (app.tool.classic_ui && std::isfinite(app.shell.canvas_max.y))
        room.max.y = std::clamp(app.shell.canvas_max.y, room.min.y, room.max.y);
    // The bar is drawn with the state from before the press, so its texts follow in the next
    // frame. When "klaar" ends the mode here no dialog is open, and dialog_host draws nothing.
    const auto pressed = timeline_bar(app.anim, frames.size(), hold, room);
    // A dialog shows from the frame whose press opened it.
    if (pressed) press(app, *pressed);
    dialog_host(app);
}

} // namespace anim
