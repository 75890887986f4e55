// The options panel of the classic layout: one section per canvas tool.
#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "bars.h"
#include "bars_internal.h"
#include "engine.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "settings.h"
#include "uitext.h"

namespace bars {

using detail::Panel;
using tools::Tool;
using tools::ToolAction;

namespace {

// Width given to p.slider_width in the adjust and liquify sections, replacing the width the caller
// passed to tool_options_body.
constexpr float WIDE_SLIDER_WIDTH = 230.0f;

void gap(float height) {
    ImGui::Dummy(ImVec2(0.0f, height));
}

// Both buttons only queue an action; the open operation is not touched here. cancel_hover differs
// per section because the shortcut text differs: a bare "Esc", or one that also names Ctrl+Z.
void apply_bar(Panel& p, std::string_view cancel_hover) {
    if (p.button(i18n::tr("Toepassen"), true, false, i18n::tr("Enter"), true)) p.queue(ToolAction::Apply{});
    ImGui::SameLine();
    if (p.button(i18n::tr("Annuleren"), true, false, std::string(cancel_hover)))
        p.queue(ToolAction::Cancel{});
}

// A slider with its own value text; true when it changed.
bool value_slider(Panel& p, const char* id, float& value, float min, float max, const std::string& text,
                  ImGuiSliderFlags flags = 0) {
    // Taken from the panel at the moment of the call, so a section that wants wider sliders must
    // set p.slider_width before its first slider.
    ImGui::SetNextItemWidth(p.slider_width);
    // The text goes in as ImGui's printf format, so a literal percent sign has to arrive doubled.
    // As the text holds no conversion, ImGui prints it as it is and does not round the value to a
    // number of decimals. An empty text leaves the bar without a value.
    const bool changed = ImGui::SliderFloat(id, &value, min, max, text.c_str(), flags);
    p.record(id, true, false);
    return changed;
}

// Expects a value already on the 0 to 100 scale. The doubled sign is for value_slider, which uses
// the result as a format: 50 becomes "50%%" and shows as "50%".
std::string percent_text(float value) {
    return adjust::whole_number_format(value) + "%%";
}

void fill_section(Panel& p) {
    main_::ToolState& t = p.tool;
    p.heading(i18n::tr("Vullen"));
    adjust::hint_label(
        "Klik in een vlak: alles met (bijna) dezelfde kleur wordt gevuld met je kleur. Binnen een "
        "selectie blijft het binnen de selectie.");
    gap(4);
    ImGui::TextUnformatted(i18n::tr("Drempel").c_str());
    // The stored tolerance runs from 0 to 0.5 and the slider from 0 to 100, hence the factor 200:
    // a tolerance of 0.25 shows as 50, and dragging to 80 stores 0.4. The fill bar of the touch
    // layout uses the same factor, so the two must change together.
    float shown = t.fill_tolerance * 200.0f;
    if (value_slider(p, "##drempel", shown, 0.0f, 100.0f, percent_text(shown)))
        t.fill_tolerance = std::clamp(shown / 200.0f, 0.0f, 0.5f);
    // This query and the one for deactivation ask ImGui about the last submitted item, so they
    // must stay directly behind the slider.
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s",
                          i18n::tr("Hoeveel kleurverschil nog mee gevuld wordt. Loslaten = laatste vulling "
                                   "opnieuw met deze drempel.")
                              .c_str());
    // Refilling waits for the release of the slider; doing it on each change would queue a refill
    // for nearly every frame of a drag. Without an earlier fill that can be redone, the new
    // tolerance is merely stored for the next one.
    if (ImGui::IsItemDeactivated() && p.facts.can_refill) p.queue(ToolAction::Refill{});
    ImGui::TextUnformatted(i18n::tr("Dekking").c_str());
    // A reference into the tool options, so the slider writes the setting directly and no action
    // is needed. The percentage is made before the slider runs and therefore shows the value from
    // before this frame's drag.
    float& opacity = t.options.fill_opacity;
    (void)value_slider(p, "##dekking", opacity, 0.01f, 1.0f, percent_text(opacity * 100.0f));
    // ImGui lets the user type a number into a slider with Ctrl+click, and that number may lie
    // outside the slider's range. The clamp brings it back and keeps the opacity at 0.01 or more.
    opacity = std::clamp(opacity, 0.01f, 1.0f);
    p.checkbox(
        i18n::tr("Kijkt naar alle lagen"), t.fill_all_layers,
        i18n::tr("Aan: grenzen zoals je de tekening ziet. Uit: alleen de actieve laag bepaalt de grenzen."));
    gap(4);
    if (p.button(i18n::tr("Opnieuw vullen met deze drempel"), p.facts.can_refill))
        p.queue(ToolAction::Refill{});
    // The selection test comes first, so without a selection this button is not drawn, whereas the
    // refill button above stays in place and is passed a disabled state.
    if (p.facts.selection && p.button(i18n::tr("Hele selectie vullen"), true))
        p.queue(ToolAction::FillSelection{});
}

void select_section(Panel& p) {
    main_::ToolState& t = p.tool;
    const bool sel = p.facts.selection;
    p.heading(i18n::tr("Selecteren"));
    adjust::hint_label(
        "Sleep een vorm. Daarna teken, gum en vul je alleen nog binnen de selectie. Klik zonder "
        "slepen = opheffen.");
    gap(4);
    p.option_row(t.select_shape, {uitext::nl("Rechthoek"), uitext::nl("Ovaal"), uitext::nl("Vrije hand"),
                                  uitext::nl("Automatisch"), uitext::nl("Veelhoek")});
    // option_row works on a 32-bit value and the setting is stored in 8 bits, so it travels
    // through a local and is written back whether or not it changed.
    std::uint32_t combine = t.canvas.select_combine;
    p.option_row(combine, {uitext::nl("Nieuw"), uitext::nl("Toevoegen"), uitext::nl("Aftrekken")});
    t.canvas.select_combine = static_cast<std::uint8_t>(combine);
    adjust::hint_label("Shift + slepen = toevoegen, Alt + slepen = aftrekken");
    // The test follows the order of the options above: index 3 is "Automatisch". Inserting an
    // option before it means changing this number too.
    if (t.select_shape == 3)
        adjust::hint_label(
            "Automatisch: klik op een vlak, alles met dezelfde kleur wordt geselecteerd. Klik en "
            "sleep naar rechts voor meer, naar links voor minder.");
    gap(6);
    // True when the next button has to begin a new line. It starts true because the first button
    // has nothing to stand beside.
    bool row_start = true;
    const auto row_button = [&](const std::string& label, const std::string& hover, bool needs_selection,
                                ToolAction action, bool last) {
        // The line is continued before the button is drawn, using the width it is going to need,
        // so that it can wrap in a narrow panel.
        if (!row_start) ui::same_line_or_wrap(ui::button_width(label));
        // The flag describes this button but takes effect on the next one: "Opheffen" passes true,
        // so "Vullen" opens the second row.
        row_start = last;
        // Buttons that work on a selection are disabled when there is none; "Alles" and
        // "Transformeren" pass false and stay enabled, the latter because it can also take the
        // whole layer.
        if (p.button(label, !needs_selection || sel, false, hover)) p.queue(std::move(action));
    };
    row_button(i18n::tr("Alles"), i18n::tr("Hele canvas selecteren (Ctrl+A)"), false, ToolAction::SelectAll{},
               false);
    row_button(i18n::tr("Omkeren"), i18n::tr("Ctrl+Shift+I"), true, ToolAction::Invert{}, false);
    row_button(i18n::tr("Opheffen"), i18n::tr("Ctrl+D"), true, ToolAction::Deselect{}, true);
    row_button(i18n::tr("Vullen"), i18n::tr("Selectie vullen met je kleur"), true,
               ToolAction::FillSelection{}, false);
    row_button(i18n::tr("Inhoud wissen"), i18n::tr("Delete"), true, ToolAction::Clear{}, false);
    row_button(i18n::tr("Transformeren"),
               i18n::tr("Selectie (of hele laag) verplaatsen, schalen, draaien (Ctrl+T)"), false,
               ToolAction::SetTool{Tool::Transform}, true);
    row_button(i18n::tr("Kopie als laag"), i18n::tr("Selectie kopiëren naar een nieuwe laag"), true,
               ToolAction::CopyToNewLayer{}, false);
    row_button(i18n::tr("Bewaren"), i18n::tr("Selectie bewaren om later te laden"), true,
               ToolAction::StoreSelection{}, true);
    // This row and the soft edge row receive the pending list itself, since they are shared
    // helpers that know nothing of the panel.
    adjust::selection_menus_row(p.facts.stored, p.pending, sel, p.facts.targets);
    gap(4);
    adjust::soft_edge_row(sel, p.pending, t.canvas.soft_edge);
    gap(6);
    if (p.button(i18n::tr("Klaar (terug naar penseel)"), true)) p.queue(ToolAction::SetTool{Tool::Draw});
}

// A number that changes by dragging its label sideways or by typing into its field; true
// when it changed.
bool number_field(Panel& p, const std::string& shown_label, const char* id, float& value, const char* unit,
                  float speed, int decimals, float min, float max) {
    // Expects to be called with the cursor in the label column of a two-column table. It fills the
    // label cell and the field cell and then steps on, so that calls can follow each other
    // directly. The value is changed in the caller's variable only; the caller has to queue the
    // action.
    bool changed = false;
    // The label drags the value.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // An invisible button of the label's size catches the drag and the text is painted over it
    // through the draw list. Painting submits no item, so the active and hovered queries below
    // still refer to this button.
    ImGui::InvisibleButton((std::string(id) + "-slepen").c_str(), ImGui::CalcTextSize(shown_label.c_str()));
    ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), shown_label.c_str());
    if (ImGui::IsItemActive() && ImGui::GetIO().MouseDelta.x != 0.0f) {
        // Each frame adds only that frame's mouse movement: 10 pixels to the right at a speed of
        // 0.5 add 5. The button stays active while the mouse is held, so the drag continues beyond
        // the label's edge.
        value = std::clamp(value + ImGui::GetIO().MouseDelta.x * speed, min, max);
        changed = true;
    }
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    ImGui::TableNextColumn();
    char text[64];
    // Only the shown text is rounded, not the value: with one decimal 12.34 reads "12.3", while a
    // drag goes on from 12.34.
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
    // Must be computed under the same ID stack as the InputText below, otherwise it would not
    // equal the ID that ImGui gives the field and typing would not be recognised.
    const ImGuiID edit_id = ImGui::GetID(id);
    // While the field is being typed in it keeps the typed text.
    static char buffer[64];
    const bool editing = ui::kit::active_id() == edit_id;
    if (!editing) std::snprintf(buffer, sizeof buffer, "%s", text);
    ImGui::SetNextItemWidth(90.0f);
    ImGui::InputText(id, editing ? buffer : text, sizeof buffer, ImGuiInputTextFlags_AutoSelectAll);
    if (ImGui::IsItemActivated()) std::snprintf(buffer, sizeof buffer, "%s", text);
    p.record(id, true, false);
    // A typed number counts once the field is left after an edit, so a half-typed "1" on the way
    // to "150" does not move anything. Text that parse_number rejects leaves the value as it was.
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        if (const auto typed = parse_number(buffer)) {
            value = std::clamp(*typed, min, max);
            changed = true;
        }
    }
    ImGui::SameLine(0.0f, 2.0f);
    ImGui::TextUnformatted(unit);
    // Steps to the label cell of the next row, which is where the next number_field starts
    // drawing.
    ImGui::TableNextColumn();
    return changed;
}

void transform_section(Panel& p) {
    main_::ToolState& t = p.tool;
    p.heading(i18n::tr("Transformeren"));
    adjust::hint_label(p.facts.selection ? "Alleen de selectie" : "De hele actieve laag");
    adjust::hint_label(
        "Binnen het kader slepen = verplaatsen · hoek slepen = groter/kleiner · buiten het kader "
        "slepen = draaien · twee vingers = schuiven, schalen en draaien · pijltjes = 1 px (Shift "
        "10 px)");
    gap(4);
    const std::array<std::string, 4> flips{i18n::tr("Spiegel ↔"), i18n::tr("Spiegel ↕"),
                                           i18n::tr("Draai 90°"), i18n::tr("Herstel")};
    // The position in the array is the number sent with the action, so the order of the labels is
    // part of its meaning: 0 and 1 mirror, 2 turns and 3 restores.
    for (std::uint32_t i = 0; i < flips.size(); ++i) {
        if (i > 0) ui::same_line_or_wrap(ui::button_width(flips[i]));
        if (p.button(flips[i], true)) p.queue(ToolAction::TransformFlipRotate{i});
    }
    struct ModeText {
        std::string label, hover;
    };
    const std::array<ModeText, 4> modes{{
        {i18n::tr("⤡ Gelijkmatig"), i18n::tr("Groter of kleiner, verhouding blijft")},
        {i18n::tr("◇ Vervormen"), i18n::tr("Alleen die hoek beweegt (perspectief)")},
        {i18n::tr("↔ Vrij uitrekken"), i18n::tr("Breedte en hoogte los; de andere hoek blijft staan")},
        {i18n::tr("〰 Warp"), i18n::tr("Raster van 4×4 punten: buig de inhoud (bijv. op een beker)")},
    }};
    // Here too the array index is the mode number, used both to mark the current mode and as the
    // value in the action. The cards in the touch popup follow the same order.
    const auto mode = static_cast<std::uint8_t>(t.canvas.transform_mode);
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const auto m = static_cast<std::uint8_t>(i);
        if (i > 0) ui::same_line_or_wrap(p.button_width(modes[i].label, m == mode));
        if (p.button(modes[i].label, true, m == mode, modes[i].hover))
            p.queue(ToolAction::SetTransformMode{m});
    }
    // The checkbox works on a copy. The setting itself is left alone here and the new value is
    // handed over in the action.
    bool magnet = t.transform_magnet;
    if (p.checkbox(i18n::tr("Magneet"), magnet, i18n::tr("Draaien per 15°, 100% en het midden trekken aan")))
        p.queue(ToolAction::SetMagnet{magnet});
    // The numbers below are read from the open transform, so without one there is nothing to fill
    // the fields with.
    if (p.facts.drawing && p.facts.transform_open) {
        gap(4);
        adjust::hint_label("Precies plaatsen");
        if (ImGui::BeginTable("precies", 2, ImGuiTableFlags_SizingFixedFit)) {
            ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(4.0f, 2.0f));
            ImGui::TableNextColumn();
            // The fields start from the current offset and matrix in every frame, which keeps them
            // in step with dragging on the canvas. Nothing is stored between frames except text
            // being typed.
            float x = p.facts.offset_x, y = p.facts.offset_y;
            float scale = scale_percent(p.facts.m), angle = angle_degrees(p.facts.m);
            // A bound far outside practical values, for fields that need no real limit but still
            // pass through the clamp in number_field.
            constexpr float NONE = 1e9f;
            bool changed =
                number_field(p, i18n::tr("Naar rechts"), "##naar-rechts", x, " px", 1.0f, 0, -NONE, NONE);
            // The |= operator always evaluates its right side, so this field is drawn even if the
            // one above just changed. With a short-circuiting || the remaining rows would vanish
            // for that frame.
            changed |=
                number_field(p, i18n::tr("Naar onder"), "##naar-onder", y, " px", 1.0f, 0, -NONE, NONE);
            changed |= number_field(p, i18n::tr("Grootte"), "##grootte", scale, " %", 0.5f, 0, 1.0f, 5000.0f);
            changed |= number_field(p, i18n::tr("Draaien"), "##draaien", angle, "°", 0.5f, 1, -NONE, NONE);
            ImGui::PopStyleVar();
            ImGui::EndTable();
            // The action carries the complete placement, so untouched fields go along with the
            // values derived from the matrix. Size goes from percent to a factor: 150 becomes 1.5.
            if (changed) p.queue(ToolAction::TransformSet{x, y, scale / 100.0f, angle});
        }
    }
    gap(8);
    apply_bar(p, "Esc");
}

void adjust_section(Panel& p) {
    adjust::AdjustState& a = p.tool.canvas.adjust;
    const adjust::AdjustmentDef* def = adjust::adjustment_def(a.kind);
    // An unknown kind leaves the panel empty, including the apply and cancel buttons, because all
    // that follows depends on the definition.
    if (def == nullptr) return;
    p.heading(i18n::tr(def->name));
    adjust::hint_label(p.facts.selection ? "Alleen binnen de selectie"
                                         : "Op de actieve laag · je ziet het meteen");
    gap(4);
    p.slider_width = WIDE_SLIDER_WIDTH;
    // Controls edit a copy. It is written back and queued once at the end, so several changes in
    // one frame give one action.
    std::array<float, 4> params = a.params;
    bool changed = false;
    // The extra control is examined twice: choices, gradient presets and the colour pick stand
    // above the sliders, while the switch and the new seed stand below them.
    if (const auto* choice = std::get_if<adjust::AdjustExtra::Choice>(&def->extra.kind)) {
        // The choice is kept as a float in parameter 3. NaN, infinity and negative values are
        // caught before the cast, since converting them to an unsigned integer has no usable
        // result; they count as choice 0. Rounding makes 1.9999 choice 2 instead of 1.
        std::uint32_t current = std::isfinite(params[3]) && params[3] > 0.0f
                                    ? static_cast<std::uint32_t>(std::lround(params[3]))
                                    : 0u;
        // "Schaduw", "Midden" and "Licht" are tones here (shadows, midtones, highlights).
        if (p.option_row(current, choice->options, {}, "aanpassing")) {
            params[3] = static_cast<float>(current);
            changed = true;
        }
    } else if (std::holds_alternative<adjust::AdjustExtra::GradientPresets>(def->extra.kind)) {
        const std::vector<adjust::GradientPreset> presets = adjust::gradient_map_presets(p.facts.palette);
        for (std::uint64_t i = 0; i < presets.size(); ++i) {
            if (i > 0) ui::same_line_or_wrap(ImGui::CalcTextSize(i18n::tr(presets[i].name).c_str()).x + 8.0f);
            // The index refers to the list built from this palette, so the preset list must be
            // built in the same order wherever the action is handled.
            if (p.preset_button(presets[i], i == a.preset)) p.queue(ToolAction::ChooseGradientMap{i});
        }
        gap(4);
    } else if (std::holds_alternative<adjust::AdjustExtra::ColourPick>(def->extra.kind)) {
        adjust::hint_label(
            "Klik op het canvas op de kleur die je wilt veranderen. Hij wordt je huidige tekenkleur.");
        detail::swatch(a.source);
        ImGui::SameLine();
        ImGui::TextUnformatted("»");
        ImGui::SameLine();
        detail::swatch(p.tool.colour);
        // Compares the drawing colour with the target in use, so a colour chosen anywhere in the
        // program is noticed here. As long as the two differ, the request is queued again in each
        // frame that draws this section.
        if (p.tool.colour != a.target) p.queue(ToolAction::UpdateRecolourTarget{});
        gap(4);
    }
    for (const adjust::AdjustSlider& s : def->sliders) {
        // A reference into the copied parameters, so writing v further on fills the right slot of
        // the array.
        float& v = params[s.param];
        ImGui::TextUnformatted(adjust::slider_label(s, v).c_str());
        const std::string id = "##" + std::string(s.label);
        // A minimum above the maximum runs the slider downwards.
        const float lo = std::min(s.min, s.max), hi = std::max(s.min, s.max);
        // Mirrors the value within its range. With a minimum of 100 and a maximum of 0, a value of
        // 30 is shown at 70; the same formula turns 70 back into 30 after a drag.
        float shown = s.min > s.max ? lo + hi - v : v;
        if (value_slider(p, id.c_str(), shown, lo, hi, "")) {
            v = s.min > s.max ? lo + hi - shown : shown;
            changed = true;
        }
    }
    if (const auto* sw = std::get_if<adjust::AdjustExtra::Switch>(&def->extra.kind)) {
        // Switches share the float array with the sliders, so on and off are stored as 1 and 0 and
        // read with a threshold halfway.
        bool on = params[sw->param] > 0.5f;
        if (p.checkbox(i18n::tr(sw->label), on, "")) {
            params[sw->param] = on ? 1.0f : 0.0f;
            changed = true;
        }
    } else if (std::holds_alternative<adjust::AdjustExtra::NewSeed>(def->extra.kind)) {
        if (p.button(i18n::tr("Andere glitch"), true)) {
            // Parameter 2 holds the seed for this kind. Only that slot changes, so the slider
            // settings are kept.
            params[2] = adjust::next_seed(params[2]);
            changed = true;
        }
    }
    if (changed) {
        // Stored at once so that the next frame draws the new values, and also queued so that the
        // adjustment itself is updated.
        a.params = params;
        p.queue(ToolAction::SetAdjustParams{params});
    }
    gap(6);
    if (p.button(i18n::tr("Herstel"), true, false, i18n::tr("Terug naar de standaardwaarden")))
        p.queue(ToolAction::ResetAdjustParams{});
    gap(8);
    apply_bar(p, i18n::tr("Esc (of Ctrl+Z)"));
}

void gradient_section(Panel& p) {
    tools::CanvasTools& c = p.tool.canvas;
    p.heading(i18n::tr("Verloop vullen"));
    adjust::hint_label(
        "Sleep over het canvas: waar je begint komt je kleur, waar je eindigt de tweede kleur. Met "
        "een selectie alleen daarbinnen; met alfa-slot alleen over bestaande pixels.");
    gap(4);
    std::uint32_t shape = c.gradient_shape;
    bool changed = p.option_row(shape, {uitext::nl("Recht"), uitext::nl("Rond")});
    c.gradient_shape = static_cast<std::uint8_t>(shape);
    // A negative stored value counts as the first choice, since a cast to unsigned would give a
    // huge index. It is written back below, so the negative value is gone after this section has
    // been drawn once.
    std::uint32_t end = c.gradient_end >= 0 ? static_cast<std::uint32_t>(c.gradient_end) : 0u;
    changed |= p.radio_rows(end, {i18n::tr("Naar doorzichtig"), i18n::tr("Naar vorige kleur"),
                                  i18n::tr("Naar wit"), i18n::tr("Naar zwart")});
    c.gradient_end = static_cast<std::int32_t>(end);
    // Runs on each frame, not only after a click here, because a new drawing colour chosen
    // elsewhere also makes the gradient's colours out of date.
    if (detail::gradient_outdated(p.tool, end, changed)) p.queue(ToolAction::UpdateGradientColours{});
    gap(8);
    apply_bar(p, i18n::tr("Esc (of Ctrl+Z)"));
}

void liquify_section(Panel& p) {
    main_::ToolState& t = p.tool;
    p.heading(i18n::tr("Vervormen"));
    adjust::hint_label("Sleep over de tekening; blijf stilhouden bij draaien, knijpen en opblazen voor meer. "
                       "Pendruk maakt het zachter of sterker.");
    gap(4);
    std::uint32_t mode = t.liquify_mode;
    p.radio_rows(mode, {i18n::tr("Duwen"), i18n::tr("Draaien ↻"), i18n::tr("Draaien ↺"), i18n::tr("Knijpen"),
                        i18n::tr("Opblazen"), i18n::tr("Herstellen")});
    p.slider_width = WIDE_SLIDER_WIDTH;
    // Copies, so that the old values remain available for the comparison below.
    float size = t.liquify_size, strength = t.liquify_strength;
    ImGui::TextUnformatted(i18n::trf("Grootte: %1$s px", adjust::whole_number_format(size)).c_str());
    (void)value_slider(p, "##vervorm-grootte", size, 10.0f, liquify_size_limit(p.facts), "",
                       ImGuiSliderFlags_Logarithmic);
    ImGui::TextUnformatted(
        i18n::trf("Sterkte: %1$s%%", adjust::whole_number_format(strength * 100.0f)).c_str());
    (void)value_slider(p, "##vervorm-sterkte", strength, 0.0f, 1.0f, "");
    adjust::hint_label("[ en ] = kleiner / groter");
    // Comparing floats exactly is fine here: a slider that was not moved hands back the same copy.
    // Mode, size and strength are stored together and give a single brush update.
    if (mode != t.liquify_mode || size != t.liquify_size || strength != t.liquify_strength) {
        t.liquify_mode = mode;
        t.liquify_size = size;
        t.liquify_strength = strength;
        p.queue(ToolAction::UpdateLiquifyBrush{});
    }
    gap(6);
    if (p.button(i18n::tr("Streek terug"), true, false,
                 i18n::tr("Laatste vervormstreek terugzetten (Ctrl+Z)")))
        p.queue(ToolAction::LiquifyUndoStroke{});
    ImGui::SameLine();
    if (p.button(i18n::tr("Alles terug"), true)) p.queue(ToolAction::LiquifyReset{});
    gap(8);
    apply_bar(p, i18n::tr("Esc (of Ctrl+Z)"));
}

void shape_section(Panel& p) {
    main_::ToolState& t = p.tool;
    tools::ShapeSettings& s = t.canvas.shape;
    p.heading(s.template_mode ? i18n::tr("Sjablonen") : i18n::tr("Vormen"));
    std::uint32_t mode = s.template_mode ? 1 : 0;
    const std::array<std::string, 2> mode_hover{
        "", i18n::tr(
                "Leg een vorm neer en kleur daarna met je penseel: alles blijft binnen (of buiten) de vorm")};
    if (p.option_row(mode, {uitext::nl("Vorm tekenen"), uitext::nl("Sjabloon")}, mode_hover)) {
        s.template_mode = mode == 1;
        // Points already placed belong to the previous mode, so they are dropped and do not turn
        // up in a later polyline.
        t.polyline.clear();
    }
    gap(4);
    const std::array<std::string_view, 9> KINDS{
        i18n::tr_static("Rondje"),    i18n::tr_static("Ovaal"),    i18n::tr_static("Vierkant"),
        i18n::tr_static("Rechthoek"), i18n::tr_static("Driehoek"), i18n::tr_static("Ster"),
        i18n::tr_static("Hart"),      i18n::tr_static("Lijn"),     i18n::tr_static("Lijnstukken")};
    // Templates offer only the first seven kinds; "Lijn" and "Lijnstukken" at 7 and 8 fall away.
    // This works by cutting off the end of the list, so those two have to stay last.
    const std::uint8_t offered = s.template_mode ? 7 : 9;
    // Set by a click or by the fallback below, so both take the same path for changing the kind.
    std::optional<std::uint8_t> picked;
    if (ImGui::BeginTable("vormsoorten", 3, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(2.0f, 2.0f));
        for (std::uint8_t k = 0; k < offered; ++k) {
            ImGui::TableNextColumn();
            if (p.button(std::string(KINDS[k]), true, k == s.kind)) picked = k;
        }
        ImGui::PopStyleVar();
        ImGui::EndTable();
    }
    // Switching to templates with a line kind selected would leave a kind that has no button here.
    // It falls back to 0, the circle, unless another kind was clicked in this same frame.
    if (s.template_mode && s.kind > 6 && !picked) picked = 0;
    if (picked) {
        s.kind = *picked;
        t.polyline.clear();
        // The active template exists as a selection, so choosing another kind has to drop that
        // selection as well. The panel only flags this in the effects, which the caller passes on
        // to detail::finish.
        if (s.template_mode && s.template_active) {
            s.template_active = false;
            p.effects.deselect = true;
        }
    }
    gap(4);
    if (s.template_mode) {
        std::uint32_t side = s.outside ? 1 : 0;
        if (p.option_row(side, {uitext::nl("Binnen kleuren"), uitext::nl("Buiten kleuren")})) {
            s.outside = side == 1;
            // An active template is turned inside out by inverting its selection. Without one,
            // only the setting for the next template changes.
            if (s.template_active) p.effects.invert = true;
        }
        adjust::hint_label(s.template_active
                               ? "Kleur nu met je penseel (B). Kies een vorm voor een nieuw sjabloon."
                               : "Sleep een sjabloon op je tekening.");
    } else if (s.kind == 8) {
        // Read once before the buttons, so both are judged by the same count even when the first
        // one removes a point in this frame.
        const std::size_t n = t.polyline.size();
        if (n > 0)
            adjust::hint_label(std::to_string(n) + i18n::tr(" punten"));
        else
            adjust::hint_label("Klik punt voor punt. Klik op het eerste punt om dicht te maken.");
        if (p.button(i18n::tr("↩ Punt terug"), n >= 1, false, i18n::tr("Backspace"))) t.polyline.pop_back();
        ImGui::SameLine();
        // Two points are the least that make a line. This action belongs to the application and
        // not to the tool actions, so it goes straight into the pending list instead of through
        // p.queue.
        if (p.button(i18n::tr("✔ Tekenen"), n >= 2, false, i18n::tr("Enter")))
            p.pending.push_back(main_::Action::FinishPolyline{});
    } else {
        std::uint32_t filled = s.filled ? 1 : 0;
        const std::array<std::string, 2> hover{i18n::tr("De rand met je penseel"),
                                               i18n::tr("Gevuld met je kleur")};
        if (p.option_row(filled, {uitext::nl("Lijn"), uitext::nl("Vol")}, hover)) s.filled = static_cast<std::uint8_t>(filled);
        adjust::hint_label(s.filled ? "met je kleur" : "met je penseel (kies het bij Penseel)");
    }
    gap(6);
    if (p.button(i18n::tr("🗙 Klaar"), true, false, "", true)) p.queue(ToolAction::SetTool{Tool::Draw});
}

void shape_edit_section(Panel& p) {
    p.heading(i18n::tr("Vorm bewerken"));
    adjust::hint_label(
        "Trek aan de bolletjes om de vorm aan te passen. Het middelste bolletje van een rechte lijn "
        "maakt er een boog van. Klik naast de bolletjes (of Enter) als je klaar bent.");
    if (p.button(i18n::tr("Klaar"), true, false, "", true)) p.queue(ToolAction::SetTool{Tool::Draw});
}

} // namespace

namespace detail {

// Works out which colours the gradient should have now and compares them with the ones last
// recorded. It also answers true when nothing was recorded yet or when the caller reports a
// change, such as another shape, that the colours alone would not reveal.
bool gradient_outdated(const main_::ToolState& tool, std::uint32_t end, bool changed) {
    const ui::Rgb& colour = tool.colour;
    const std::array<float, 4> start{colour[0], colour[1], colour[2], 1.0f};
    std::array<float, 3> end_colour{1.0f, 1.0f, 1.0f};
    float end_alpha = 1.0f;
    switch (end) {
    case 0:
        // Fading to transparent keeps the same colour and lowers only the alpha, so the fade does
        // not drift towards white or black on its way.
        end_colour = colour;
        end_alpha = 0.0f;
        break;
    case 1:
        // With no earlier colour to go back to, the gradient ends in white.
        end_colour = ui::previous_colour(tool.recent, colour).value_or(ui::Rgb{1.0f, 1.0f, 1.0f});
        break;
    case 3:
        end_colour = {0.0f, 0.0f, 0.0f};
        break;
    // Choice 2, white, lands here: the end colour was already set to opaque white at the start.
    default:
        break;
    }
    const tools::GradientColours& sent = tool.canvas.gradient;
    return !sent.present || changed || sent.start != start || sent.end != end_colour ||
           sent.end_alpha != end_alpha;
}

} // namespace detail

float liquify_size_limit(const PanelFacts& facts) {
    if (!facts.drawing) return 1024.0f;
    // Half of the longest side: 4000 by 3000 gives 2000. A tiny 16 by 16 drawing would give 8,
    // which is below the slider's minimum of 10, so the limit never drops under 11.
    return std::max(11.0f, static_cast<float>(std::max(facts.width, facts.height)) / 2.0f);
}

// The determinant is the factor by which the area grows, and its root is the average factor per
// side. The matrix 2, 0, 0, 2 has determinant 4 and gives 200. Mirroring makes the determinant
// negative, hence the absolute value. Stretching to double width and half height gives 100.
float scale_percent(const std::array<float, 4>& m) {
    return std::sqrt(std::abs(m[0] * m[3] - m[1] * m[2])) * 100.0f;
}

// Takes the direction in which the matrix sends the horizontal axis, converted from radians to
// degrees. With m[0] at 0 and m[2] at 1 the answer is 90. Results lie between -180 and 180, so a
// turn of 270 degrees reads as -90, and a horizontal mirror reads as 180.
float angle_degrees(const std::array<float, 4>& m) {
    return std::atan2(m[2], m[0]) * 57.29578f;
}

// Returns nothing for unusable text, so callers can keep their old value. Both the number fields
// here and the placement popup rely on that.
std::optional<float> parse_number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    std::string s(text);
    // Accepts a decimal comma: "1,5" becomes 1.5. A thousands separator is not understood, as
    // "1.000,5" turns into "1.000.5" and is refused below for its second point.
    std::ranges::replace(s, ',', '.');
    // Only plain decimals: no exponents, hexadecimals, "nan" or "inf".
    if (!std::ranges::all_of(
            s, [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'; }))
        return std::nullopt;
    // std::from_chars does not accept a leading plus sign, so it is stepped over. The text cannot
    // be empty at this point, which makes front() valid.
    const char* first = s.data() + (s.front() == '+' ? 1 : 0);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(first, s.data() + s.size(), value);
    // The whole text must have been used: "5-3" stops after the 5 and is refused. A number too
    // large for a float is reported through the error code.
    if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Draws the section of the active tool. Controls append their work to pending, while effects that
// need the application itself are returned. It can therefore run without an App, and an optional
// trace records the controls that were drawn.
PanelEffects tool_options_body(main_::ToolState& tool, const PanelFacts& facts,
                               std::vector<main_::Action>& pending, Trace* trace, float slider_width) {
    Panel p{tool, facts, pending, trace, {}, slider_width};
    // The trace describes one frame, so the items of the previous one are removed first.
    if (trace) trace->items.clear();
    ImGui::PushID("gereedschap-opties");
    switch (tool.active_tool) {
    case Tool::Fill:
        fill_section(p);
        break;
    case Tool::Select:
        select_section(p);
        break;
    case Tool::Transform:
        transform_section(p);
        break;
    case Tool::Adjust:
        adjust_section(p);
        break;
    case Tool::Gradient:
        gradient_section(p);
        break;
    case Tool::Liquify:
        liquify_section(p);
        break;
    case Tool::Clone:
        detail::clone_section(p);
        break;
    case Tool::Shape:
        shape_section(p);
        break;
    case Tool::ShapeEdit:
        shape_edit_section(p);
        break;
    // Drawing has no options here, so the panel stays empty and the effects keep their defaults.
    case Tool::Draw:
        break;
    }
    ImGui::PopID();
    return p.effects;
}

void tool_options_ui(main_::App& app) {
    // The facts are gathered once, before drawing, and the same snapshot goes to finish, so both
    // judge the same situation.
    const PanelFacts facts = panel_facts(app);
    const PanelEffects effects = tool_options_body(app.tool, facts, app.pending_actions);
    detail::finish(app, facts, effects);
}

} // namespace bars
