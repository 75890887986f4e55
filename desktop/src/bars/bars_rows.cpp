// The touch layout's option bar: one bar of pill rows per canvas tool, the guide-edit bar and
// the steady-hand row of the brushes tab.
#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "bars.h"
#include "bars_internal.h"
#include "engine.h"
#include "i18n.h"
#include "main.h"
#include "kit.h"

namespace bars {

using detail::Flow;
using detail::Panel;
using detail::RowSpacing;
using tools::Tool;
using tools::ToolAction;

namespace detail {

// Works as a scope guard: the style is pushed where a row function declares it and popped at the
// closing brace, so an early return still leaves ImGui's style stack balanced. It has to be a
// named local, because a temporary would pop again before the first pill is drawn.
RowSpacing::RowSpacing() {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 6.0f));
}

RowSpacing::~RowSpacing() {
    ImGui::PopStyleVar();
}

// Chooses between staying on the line and wrapping, before the item exists, from the right edge of
// the last submitted item. With that edge at 200, spacing 6 and right at 320, an item 110 wide
// ends at 316 and stays; one 120 wide would end at 326 and wraps. The width passed in must match
// what is drawn next, and nothing else may be submitted in between.
void Flow::next(float width) {
    if (!first) {
        const float x = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
        if (x + width <= right) ImGui::SameLine();
    }
    // From here on there is a previous item on the row whose rectangle can be measured against.
    first = false;
}

// A disabled pill still takes its place in the flow and is still recorded, but it can never report
// a click. Callers rely on that: they pass a condition as clickable and then act on the result
// without testing the condition again.
bool Flow::pill(const std::string& text, bool selected, bool primary, bool clickable) {
    // Selected and primary pills are measured in the medium font; measuring them in the regular
    // one would give a different width and so a wrong wrapping decision.
    const ui::FontSpec f =
        (selected || primary) ? ui::medium_font(14.0f) : ui::FontSpec{ui::Family::Proportional, 14.0f};
    next(ui::text_size(f, text).x + 24.0f);
    const ui::Response r = ui::pill_button(text, selected, primary, clickable, false);
    p.record(text, clickable, selected);
    return r.clicked && clickable;
}

// Labels take part in the same wrapping as pills, with 18 added to the text width instead of 24.
// They are recorded as neither enabled nor selected.
void Flow::label(const std::string& text, float size) {
    next(ui::text_size({ui::Family::Proportional, size}, text).x + 18.0f);
    ui::bar_label(text, size);
    p.record(text, false, false);
}

// Reserves a 13 by 44 box and draws the line inside it: 6.5 is half the width, and 10 above plus
// 24 of line plus 10 below makes up the 44. The dummy is a real ImGui item, so the next pill
// measures its position from it.
void Flow::divider() {
    next(13.0f);
    ImGui::Dummy(ImVec2(13.0f, 44.0f));
    const ImVec2 a = ImGui::GetItemRectMin();
    const float x = a.x + 6.5f, y = a.y + 10.0f;
    const ImU32 colour = ui::is_dark() ? IM_COL32(255, 255, 255, 46) : IM_COL32(32, 24, 24, 31);
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, y), ImVec2(x, y + 24.0f), colour, 1.0f);
}

// One field holds the open popup, so opening a kind replaces whichever was open. With 4 open,
// pressing 4 gives NO_POPUP and pressing 5 gives 5.
void toggle_popup(main_::ToolState& tool, std::uint8_t kind) {
    std::uint8_t& open = tool.options.tool_popup;
    open = open == kind ? NO_POPUP : kind;
}

} // namespace detail

namespace {

std::string points_text(std::size_t n) {
    return std::to_string(n) + i18n::tr(" punten");
}

// The shortest text that reads back as the same float, never with an exponent.
std::string float_text(float v) {
    // Fixed notation can be long: the largest float has 39 digits and the tiniest ones need dozens
    // of zeros after the point, all of which fit in 64. to_chars writes no terminating zero, which
    // is why the string is built from the two pointers.
    char buf[64];
    const auto [end, error] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (error != std::errc()) return "0";
    return std::string(buf, end);
}

// ---- Selection

bool lasso_fill_row(Flow& f) {
    const RowSpacing spacing;
    f.label(i18n::tr("Lasso-vullen: teken een vorm, hij wordt gevuld met je kleur"), 14.0f);
    return f.pill(i18n::tr("Klaar"), false, true);
}

// Both choices are written straight into the caller's state, and the position of a label is the
// stored value. Reordering the shapes would break selection_bar_ui, which tests for 3 (automatic)
// and 4 (polygon).
void selection_shape_row(Flow& f, std::uint32_t& shape, std::uint8_t& combine) {
    const RowSpacing spacing;
    const std::array<std::string, 5> shapes{i18n::tr("Rechthoek"), i18n::tr("Ovaal"), i18n::tr("Vrije hand"),
                                            i18n::tr("Automatisch"), i18n::tr("Veelhoek")};
    // The value changes in the middle of the loop. Going from shape 2 to shape 0, pill 0 was
    // already drawn unselected and pill 2 now compares with 0, so for that one frame none is
    // highlighted.
    for (std::uint32_t i = 0; i < shapes.size(); ++i)
        if (f.pill(shapes[i], shape == i)) shape = i;
    f.divider();
    const std::array<std::string, 3> modes{i18n::tr("Nieuw"), i18n::tr("Toevoegen"), i18n::tr("Aftrekken")};
    for (std::uint8_t i = 0; i < modes.size(); ++i)
        if (f.pill(modes[i], combine == i)) combine = i;
}

// True when the polygon is to be closed.
bool polygon_row(Flow& f, std::vector<Vec2>& points) {
    const RowSpacing spacing;
    // Read once, before the undo pill can shorten the list. The pop_back below cannot hit an empty
    // vector, because that pill reports no click when n is 0.
    const std::size_t n = points.size();
    f.label(n > 0 ? points_text(n) : i18n::tr("Klik punt voor punt"), 12.0f);
    if (f.pill(i18n::tr("Punt terug"), false, false, n > 0)) points.pop_back();
    // Closing takes at least three points, since two enclose no area.
    return f.pill(i18n::tr("Sluiten"), false, true, n > 2);
}

void fill_on_select_toggle(Flow& f, bool& on) {
    const RowSpacing spacing;
    // The label and highlight show the state before the click, while the status message is chosen
    // after the flip and so describes the new state.
    if (f.pill(on ? i18n::tr("🪣 Kleurvullen ✓") : i18n::tr("🪣 Kleurvullen"), on)) {
        on = !on;
        f.p.effects.status = on ? i18n::tr("Elke nieuwe selectie wordt meteen gevuld met je kleur")
                                : i18n::tr("Kleurvullen uit");
    }
}

// Most of these pills need a selection and are greyed out without one. The two exceptions are
// loading, which depends on the number of stored selections, and the final pill, which leaves for
// the draw tool and must work at any time.
void selection_action_row(Flow& f, bool selection, std::uint32_t stored) {
    const RowSpacing spacing;
    main_::ToolState& t = f.p.tool;
    // Draws a pill that is enabled by the selection and queues its action on a click. The action
    // is built on each pass but moved into the queue only when the pill was pressed.
    const auto command = [&](const std::string& text, ToolAction action) {
        if (f.pill(text, false, false, selection)) f.p.queue(std::move(action));
    };
    command(i18n::tr("Omkeren"), ToolAction::Invert{});
    command(i18n::tr("Vullen"), ToolAction::FillSelection{});
    command(i18n::tr("Inhoud wissen"), ToolAction::Clear{});
    command(i18n::tr("Transformeren"), ToolAction::SetTool{Tool::Transform});
    // These pills open a popup through its number instead of queueing an action, so 0, 1 and 2
    // here must agree with whatever draws the popups.
    if (f.pill(i18n::tr("Zachte rand"), false, false, selection)) detail::toggle_popup(t, 0);
    if (f.pill(i18n::tr("Naar laag…"), false, false, selection)) detail::toggle_popup(t, 1);
    command(i18n::tr("Kopie als laag"), ToolAction::CopyToNewLayer{});
    command(i18n::tr("Bewaren"), ToolAction::StoreSelection{});
    // The count is tested first, so with nothing stored the pill is not drawn at all, unlike its
    // neighbours, which stay visible but disabled.
    if (stored > 0 && f.pill(i18n::trf("Laden (%1$s)", std::to_string(stored)), false))
        detail::toggle_popup(t, 2);
    command(i18n::tr("Opheffen"), ToolAction::Deselect{});
    if (f.pill(i18n::tr("Klaar"), false, true)) f.p.queue(ToolAction::SetTool{Tool::Draw});
}

void selection_bar_ui(Flow& f) {
    main_::ToolState& t = f.p.tool;
    // Lasso fill replaces the whole bar. Its flag is cleared together with the switch to drawing;
    // left set, it would hide the normal selection rows the next time this tool is opened.
    if (t.menus.lasso_fill) {
        if (lasso_fill_row(f)) {
            t.menus.lasso_fill = false;
            f.p.queue(ToolAction::SetTool{Tool::Draw});
        }
        return;
    }
    // Drawn first because it may change the shape: the polygon rows and the hint below then follow
    // the new choice in the same frame.
    selection_shape_row(f, t.select_shape, t.canvas.select_combine);
    // Another shape leaves the polygon unfinished.
    if (t.select_shape != 4) t.canvas.polygon_points.clear();
    f.row();
    if (t.select_shape == 4) {
        // Closing is only flagged here and travels back to the caller in the effects; the points
        // themselves stay untouched.
        if (polygon_row(f, t.canvas.polygon_points)) f.p.effects.close_polygon = true;
        f.row();
    }
    if (t.select_shape == 3) {
        const RowSpacing spacing;
        f.label(i18n::tr("Tik op een vlak: alles met dezelfde kleur wordt geselecteerd. Tik en sleep naar "
                         "rechts voor meer, naar links voor minder."),
                12.0f);
        f.row();
    }
    fill_on_select_toggle(f, t.options.fill_new_selection);
    f.row();
    selection_action_row(f, f.p.facts.selection, f.p.facts.stored);
}

// ---- Transform

void transform_flip_row(Flow& f) {
    const RowSpacing spacing;
    const std::array<std::string, 4> flips{i18n::tr("Spiegel ↔"), i18n::tr("Spiegel ↕"),
                                           i18n::tr("Draai 90°"), i18n::tr("Herstel")};
    // The index is the action's argument, so the order of the labels fixes which operation each
    // pill asks for: 2 is the quarter turn and 3 the reset.
    for (std::uint32_t i = 0; i < flips.size(); ++i)
        if (f.pill(flips[i], false)) f.p.queue(ToolAction::TransformFlipRotate{i});
    f.divider();
    if (f.pill(i18n::tr("Annuleren"), false)) f.p.queue(ToolAction::Cancel{});
    if (f.pill(i18n::tr("Gereed"), false, true)) f.p.queue(ToolAction::Apply{});
}

// Fills the placement fields from the open transform and opens their popup.
void open_placement(Panel& p) {
    // Without an open transform there are no numbers to show, so the click leaves both the fields
    // and the popup as they were.
    if (!p.facts.drawing || !p.facts.transform_open) return;
    // The order is horizontal offset, vertical offset, scale in percent, angle. The texts are a
    // copy made at this moment and do not follow later changes to the transform.
    std::array<std::string, 4>& texts = p.tool.options.placement_texts;
    texts[0] = float_text(p.facts.offset_x);
    texts[1] = float_text(p.facts.offset_y);
    texts[2] = float_text(scale_percent(p.facts.m));
    // The angle gets one fixed decimal, so 12.34 becomes 12.3, while the other three fields keep
    // the full precision of float_text.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(angle_degrees(p.facts.m)));
    texts[3] = buf;
    // Set rather than toggled: pressing the pill again refills the fields and keeps the popup
    // open.
    p.tool.options.tool_popup = 3;
}

void transform_mode_row(Flow& f) {
    const RowSpacing spacing;
    main_::ToolState& t = f.p.tool;
    const std::array<std::string_view, 4> modes{"⤡ Gelijkmatig", "◇ Vervormen", "↔ Vrij uitrekken",
                                                "〰 Warp"};
    // Clamped before it is used as an index, so a value above 3 shows the last label instead of
    // reading past the array.
    const auto mode = std::min<std::uint8_t>(static_cast<std::uint8_t>(t.canvas.transform_mode), 3);
    if (f.pill(i18n::tr(modes[mode]) + " ▾", mode != 0)) detail::toggle_popup(t, 4);
    const std::array<std::string_view, 3> interps{
        i18n::tr_static("Bilineair"), i18n::tr_static("Naaste buur"), i18n::tr_static("Bicubisch")};
    // The interpolation value gets the same protection as the mode: 2 is the highest label, and
    // larger values show that one.
    if (f.pill(i18n::trf("Interpolatie: %1$s ▾",
                         std::string(interps[std::min<std::uint32_t>(t.transform_interp, 2)])),
               false))
        detail::toggle_popup(t, 5);
    // The magnet flag itself is not changed here, only a request is queued. The status text is
    // therefore picked from the old value: when magnet is true, the message says it is being
    // switched off.
    const bool magnet = t.transform_magnet;
    if (f.pill(magnet ? i18n::tr("🧲 Magneet ✔") : i18n::tr("🧲 Magneet"), magnet)) {
        f.p.queue(ToolAction::SetMagnet{!magnet});
        f.p.effects.status = magnet ? i18n::tr("Magneet uit")
                                    : i18n::tr("Magneet: draaien per 15°, 100% en het midden trekken aan");
    }
    if (f.pill(i18n::tr("123 Getallen"), false)) open_placement(f.p);
}

void transform_bar_ui(Flow& f) {
    transform_flip_row(f);
    f.row();
    transform_mode_row(f);
}

// ---- Apply row: the optional reset pill on the left, cancel and apply at the right edge.

void apply_row(Flow& f, const std::string& reset, std::optional<ToolAction> reset_action) {
    const RowSpacing spacing;
    f.row();
    // Without a reset action the pill is left out, its text is ignored, and the row is still first
    // when the pair is placed.
    if (reset_action && f.pill(reset, false)) f.p.queue(*reset_action);
    const std::string cancel = i18n::tr("Annuleren"), apply = i18n::tr("Toepassen");
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    // These sums repeat how Flow::pill measures: regular font for the plain pill, medium for the
    // primary one, plus 24. If that changes there, it must change here too, or the pair no longer
    // ends at the right edge.
    const float w_cancel = ui::text_size({ui::Family::Proportional, 14.0f}, cancel).x + 24.0f;
    const float w_apply = ui::text_size(ui::medium_font(14.0f), apply).x + 24.0f;
    // The x where the pair has to start. With right at 400, apply 100, cancel 90 and gap 6, that
    // is 204.
    const float left = f.right - w_apply - gap - w_cancel;
    if (!f.first) {
        const float x = ImGui::GetItemRectMax().x + gap;
        // SameLine counts its spacing from the right edge of the previous item, whereas x already
        // includes the gap, so the gap is added back. With the reset pill ending at 80, x is 86
        // and the spacing 204 - 86 + 6 = 124, which lands on 204. If the reset pill reaches too
        // far right, the normal gap is kept so that nothing overlaps.
        ImGui::SameLine(0.0f, std::max(gap, left - x + gap));
    } else {
        // There is no item to measure from on this row, so the cursor is moved instead. The max
        // keeps the pair from starting left of the bar when the bar is too narrow.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(ImVec2(std::max(at.x, left), at.y));
    }
    // These pills bypass Flow::pill, whose wrapping could split them, so the flow has to be told
    // by hand that the row is in use. The options pill that follows relies on this to decide
    // whether to wrap.
    f.first = false;
    // Both pills stay together on the row, right-aligned.
    if (ui::pill_button(cancel, false, false, true, false).clicked) f.p.queue(ToolAction::Cancel{});
    f.p.record(cancel, true, false);
    ImGui::SameLine();
    if (ui::pill_button(apply, false, true, true, false).clicked) f.p.queue(ToolAction::Apply{});
    f.p.record(apply, true, false);
}

// ---- Adjust

void adjust_choice_row(Flow& f, std::span<const std::string_view> choices, std::array<float, 4>& params,
                       bool& changed) {
    // The choice is kept as a float in params[3], next to the slider values.
    const RowSpacing spacing;
    // NaN, infinity and anything not above zero count as choice 0, which keeps lround and the
    // unsigned cast within their range. Otherwise it rounds, so 1.6 selects choice 2, and an index
    // beyond the list highlights nothing.
    const std::uint32_t current = std::isfinite(params[3]) && params[3] > 0.0f
                                      ? static_cast<std::uint32_t>(std::lround(params[3]))
                                      : 0u;
    // Pressing the choice that is already active does not count as a change, so no new parameters
    // are sent for it.
    for (std::uint32_t i = 0; i < choices.size(); ++i)
        if (f.pill(i18n::tr_in("aanpassing", choices[i]), i == current) && i != current) {
            params[3] = static_cast<float>(i);
            changed = true;
        }
}

void gradient_map_row(Flow& f, std::uint64_t chosen) {
    const RowSpacing spacing;
    // The list is rebuilt from the palette on each pass, and the queued action carries only a
    // position in it, so that number has meaning only together with the same palette.
    const std::vector<adjust::GradientPreset> presets = adjust::gradient_map_presets(f.p.facts.palette);
    for (std::uint64_t i = 0; i < presets.size(); ++i)
        if (f.pill(i18n::tr(presets[i].name), i == chosen)) f.p.queue(ToolAction::ChooseGradientMap{i});
}

// The widgets edit a local copy of the parameters and raise one flag. However many of them
// changed, the state is written once and a single action is queued near the end.
void adjust_bar_ui(Flow& f) {
    adjust::AdjustState& a = f.p.tool.canvas.adjust;
    const adjust::AdjustmentDef* def = adjust::adjustment_def(a.kind);
    // An adjustment kind without a definition draws nothing here, not even cancel and apply.
    if (def == nullptr) return;
    // Sliders are at most 320 wide and shrink with the bar: 500 of free space gives 320, 200 gives
    // 200, and none at all still gives 1. It is measured before the first row, while the cursor is
    // at the left edge.
    const float width = std::min(320.0f, std::max(1.0f, f.right - ImGui::GetCursorScreenPos().x));
    std::array<float, 4> params = a.params;
    bool changed = false;
    const auto& extra = def->extra.kind;
    if (const auto* choice = std::get_if<adjust::AdjustExtra::Choice>(&extra)) {
        std::vector<std::string_view> labels(choice->options.begin(), choice->options.end());
        adjust_choice_row(f, labels, params, changed);
        f.row();
    } else if (std::holds_alternative<adjust::AdjustExtra::GradientPresets>(extra)) {
        gradient_map_row(f, a.preset);
        f.row();
    } else if (std::holds_alternative<adjust::AdjustExtra::ColouringPageTip>(extra)) {
        f.label(i18n::tr("Tip: dupliceer de fotolaag eerst, dan houd je het origineel."), 11.0f);
        f.row();
    } else if (std::holds_alternative<adjust::AdjustExtra::ColourPick>(extra)) {
        f.label(i18n::tr("Tik op het canvas op de kleur die je wilt veranderen. Hij wordt je huidige kleur."),
                12.0f);
        f.row();
        // Compared on each pass rather than on a tap, so a colour chosen anywhere else in the
        // program also updates the target.
        if (f.p.tool.colour != a.target) f.p.queue(ToolAction::UpdateRecolourTarget{});
    }
    const RowSpacing spacing;
    for (const adjust::AdjustSlider& s : def->sliders) {
        float& v = params[s.param];
        f.row();
        // The label is made before its slider runs, so during a drag the number follows one frame
        // behind.
        f.label(adjust::slider_label(s, v), 13.0f);
        f.row();
        f.next(width);
        // The slider is given no name, so the parameter index keeps the ImGui identities of
        // several sliders in one bar apart.
        ImGui::PushID(static_cast<int>(s.param));
        // A minimum above the maximum runs the slider the other way.
        const float lo = std::min(s.min, s.max), hi = std::max(s.min, s.max);
        // Mirrors the value within the range. For min 100 and max 0, lo is 0 and hi is 100, so a
        // value of 30 is shown at 70; dragging to 80 stores 20. The same formula converts both
        // ways.
        float shown = s.min > s.max ? lo + hi - v : v;
        if (ui::slider(shown, lo, hi, width).changed) {
            v = s.min > s.max ? lo + hi - shown : shown;
            changed = true;
        }
        f.p.record(std::string(s.label), true, false);
        ImGui::PopID();
    }
    f.row();
    if (const auto* sw = std::get_if<adjust::AdjustExtra::Switch>(&extra)) {
        // A switch lives in a float as well: above 0.5 reads as on, and a click writes exactly 1
        // or 0.
        bool on = params[sw->param] > 0.5f;
        f.next(width);
        if (ui::toggle_row(sw->label, "", on, width)) {
            params[sw->param] = on ? 1.0f : 0.0f;
            changed = true;
        }
        f.p.record(i18n::tr(sw->label), true, on);
        f.row();
    } else if (std::holds_alternative<adjust::AdjustExtra::NewSeed>(extra)) {
        if (f.pill(i18n::tr("Andere glitch"), false)) {
            // The third parameter holds the seed; the next one is derived from it, and the change
            // then goes out like a slider move.
            params[2] = adjust::next_seed(params[2]);
            changed = true;
        }
        f.row();
    }
    // The state is updated at once so that the next frame draws the new values, and the action
    // carries the same set to whoever handles the queue.
    if (changed) {
        a.params = params;
        f.p.queue(ToolAction::SetAdjustParams{params});
    }
    apply_row(f, i18n::tr("Herstel"), ToolAction::ResetAdjustParams{});
}

// ---- Gradient

void gradient_shape_row(Flow& f, std::uint8_t& shape) {
    const RowSpacing spacing;
    if (f.pill(i18n::tr("Recht"), shape == 0)) shape = 0;
    if (f.pill(i18n::tr("Rond"), shape == 1)) shape = 1;
}

// The position of a label is the stored value. A value outside 0 to 3 simply highlights none of
// the pills.
void gradient_end_row(Flow& f, std::int32_t& end) {
    const RowSpacing spacing;
    const std::array<std::string, 4> ends{i18n::tr("Naar doorzichtig"), i18n::tr("Naar vorige kleur"),
                                          i18n::tr("Naar wit"), i18n::tr("Naar zwart")};
    for (std::int32_t i = 0; i < 4; ++i)
        if (f.pill(ends[static_cast<std::size_t>(i)], end == i)) end = i;
}

void gradient_apply_row(Flow& f) {
    const RowSpacing spacing;
    f.label(i18n::tr("Sleep over het canvas: begin = je kleur"), 13.0f);
    if (f.pill(i18n::tr("Annuleren"), false)) f.p.queue(ToolAction::Cancel{});
    if (f.pill(i18n::tr("Toepassen"), false, true)) f.p.queue(ToolAction::Apply{});
}

void gradient_bar_ui(Flow& f) {
    tools::CanvasTools& c = f.p.tool.canvas;
    // Taken before the rows are drawn, because they write directly into the state; without these
    // copies a change could not be detected afterwards.
    const std::uint8_t shape = c.gradient_shape;
    const std::int32_t end = c.gradient_end;
    gradient_shape_row(f, c.gradient_shape);
    f.row();
    gradient_end_row(f, c.gradient_end);
    f.row();
    const bool changed = shape != c.gradient_shape || end != c.gradient_end;
    // The max comes before the cast to unsigned, where -1 would otherwise turn into 4294967295.
    // The check also runs when no pill was pressed, so the gradient can be found outdated for
    // other reasons than a click.
    if (detail::gradient_outdated(f.p.tool, static_cast<std::uint32_t>(std::max(c.gradient_end, 0)), changed))
        f.p.queue(ToolAction::UpdateGradientColours{});
    gradient_apply_row(f);
}

// ---- Liquify

void liquify_mode_row(Flow& f, std::uint32_t& mode) {
    const RowSpacing spacing;
    const std::array<std::string, 6> modes{i18n::tr("Duwen"),     i18n::tr("Draaien ↻"),
                                           i18n::tr("Draaien ↺"), i18n::tr("Knijpen"),
                                           i18n::tr("Opblazen"),  i18n::tr("Herstellen")};
    for (std::uint32_t i = 0; i < modes.size(); ++i)
        if (f.pill(modes[i], mode == i)) mode = i;
}

// Mode, size and strength are edited as copies and compared at the end, so several changes in one
// pass still give one brush update.
void liquify_bar_ui(Flow& f) {
    main_::ToolState& t = f.p.tool;
    std::uint32_t mode = t.liquify_mode;
    float size = t.liquify_size, strength = t.liquify_strength;
    liquify_mode_row(f, mode);
    f.row();
    const RowSpacing spacing;
    const float width = std::min(320.0f, std::max(1.0f, f.right - ImGui::GetCursorScreenPos().x));
    f.label(i18n::trf("Grootte: %1$s px", adjust::whole_number_format(size)), 13.0f);
    f.row();
    f.next(width);
    ImGui::PushID("grootte");
    (void)ui::slider(size, 10.0f, liquify_size_limit(f.p.facts), width);
    ImGui::PopID();
    f.row();
    // Strength is stored from 0 to 1 and shown as a percentage, so 0.35 reads 35; the doubled
    // percent sign in the format prints a single one.
    f.label(i18n::trf("Sterkte: %1$s%%", adjust::whole_number_format(strength * 100.0f)), 13.0f);
    f.row();
    f.next(width);
    ImGui::PushID("sterkte");
    (void)ui::slider(strength, 0.0f, 1.0f, width);
    ImGui::PopID();
    // Exact float comparison is right here: a value that no widget wrote to is still the identical
    // copy.
    if (mode != t.liquify_mode || size != t.liquify_size || strength != t.liquify_strength) {
        t.liquify_mode = mode;
        t.liquify_size = size;
        t.liquify_strength = strength;
        f.p.queue(ToolAction::UpdateLiquifyBrush{});
    }
    apply_row(f, i18n::tr("Alles terug"), ToolAction::LiquifyReset{});
}

// ---- Clone

void clone_mode_row(Flow& f, bool& fixed) {
    const RowSpacing spacing;
    // Remembered so that the explanation appears only on a real switch, not when the active mode
    // is pressed again.
    const bool was = fixed;
    if (f.pill(i18n::tr("Meebewegen"), !fixed)) fixed = false;
    if (f.pill(i18n::tr("Vaste bron (stempel)"), fixed)) fixed = true;
    if (fixed != was)
        f.p.effects.status = fixed ? i18n::tr("Stempel: elke tik zet het stukje rond het kruisje neer")
                                   : i18n::tr("Klonen: de bron loopt mee met je penseel");
}

void clone_hint_row(Flow& f, bool fixed) {
    const RowSpacing spacing;
    f.label(fixed ? i18n::tr("Tik op het stukje, tik of sleep waar het moet komen")
                  : i18n::tr("Tik op de bron, schilder dan waar het moet komen"),
            13.0f);
    if (f.pill(i18n::tr("Nieuwe bron"), false)) f.p.queue(ToolAction::PickCloneSource{});
    if (f.pill(i18n::tr("Klaar"), false, true)) f.p.queue(ToolAction::SetTool{Tool::Draw});
}

void clone_bar_ui(Flow& f) {
    clone_mode_row(f, f.p.tool.options.clone_fixed);
    f.row();
    // Reads the flag again after the mode row, so the hint already matches a mode chosen in this
    // frame.
    clone_hint_row(f, f.p.tool.options.clone_fixed);
}

// ---- Shape

void shape_edit_row(Flow& f) {
    const RowSpacing spacing;
    f.label(i18n::tr("Trek aan de bolletjes; het middelste van een lijn maakt een boog"), 13.0f);
    if (f.pill(i18n::tr("Klaar"), false, true)) f.p.queue(ToolAction::SetTool{Tool::Draw});
}

// Reports the pressed kind instead of storing it, so the caller can draw the option row for the
// old kind first. Pressing the highlighted kind is reported too, which shape_bar_ui uses to start
// over.
std::optional<std::uint8_t> shape_kind_row(Flow& f, const tools::ShapeSettings& s) {
    const RowSpacing spacing;
    struct Kind {
        std::string_view symbol, name;
    };
    // The position in this table is the stored kind, and the names array below must keep the same
    // order. Kind 8, the polyline, is tested by number in shape_option_row.
    static constexpr std::array<Kind, 9> KINDS{{{"◯", "Rondje"},
                                                {"⬭", "Ovaal"},
                                                {"▢", "Vierkant"},
                                                {"▭", "Rechthoek"},
                                                {"△", "Driehoek"},
                                                {"☆", "Ster"},
                                                {"♡", "Hart"},
                                                {"╱", "Lijn"},
                                                {"⟋⟍", "Lijnstukken"}}};
    static_assert(KINDS.size() == 9);
    const std::array<std::string_view, 9> names{
        i18n::tr_static("Rondje"),    i18n::tr_static("Ovaal"),    i18n::tr_static("Vierkant"),
        i18n::tr_static("Rechthoek"), i18n::tr_static("Driehoek"), i18n::tr_static("Ster"),
        i18n::tr_static("Hart"),      i18n::tr_static("Lijn"),     i18n::tr_static("Lijnstukken")};
    // Templates offer the first seven kinds, the closed shapes; the line and the polyline enclose
    // nothing to colour in.
    const std::uint8_t offered = s.template_mode ? 7 : 9;
    // While a template is in place no kind is highlighted, because pressing one then means
    // starting a new template.
    const bool none_selected = s.template_mode && s.template_active;
    std::optional<std::uint8_t> picked;
    for (std::uint8_t k = 0; k < offered; ++k) {
        const std::string text = std::string(KINDS[k].symbol) + " " + std::string(names[k]);
        if (f.pill(text, !none_selected && k == s.kind)) picked = k;
    }
    return picked;
}

// Shows one of three sets of options: the template's side, outline or fill for ordinary kinds, or
// the point controls for the polyline. Template mode is tested first and wins whatever the kind
// is.
void shape_option_row(Flow& f, main_::ToolState& t) {
    const RowSpacing spacing;
    tools::ShapeSettings& s = t.canvas.shape;
    if (s.template_mode) {
        const bool was = s.outside;
        if (f.pill(i18n::tr("Binnen kleuren"), !s.outside)) s.outside = false;
        if (f.pill(i18n::tr("Buiten kleuren"), s.outside)) s.outside = true;
        // The other side of the template becomes the paintable one.
        if (s.outside != was && s.template_active) f.p.effects.invert = true;
    } else if (s.kind != 8) {
        // Zero means outline and any other value counts as filled, though a click writes just 0 or
        // 1.
        if (f.pill(i18n::tr("Lijn"), s.filled == 0)) s.filled = 0;
        if (f.pill(i18n::tr("Vol"), s.filled != 0)) s.filled = 1;
        f.label(s.filled != 0 ? i18n::tr("met je kleur") : i18n::tr("met je penseel"), 12.0f);
    } else {
        // Both pills below use this count from before any undo. They are absent rather than greyed
        // out: the first needs one point, the second two, the least that makes a line.
        const std::size_t n = t.polyline.size();
        f.label(n > 0 ? points_text(n)
                      : i18n::tr("Tik punt voor punt. Tik op het eerste punt om dicht te maken."),
                12.0f);
        if (n > 0 && f.pill(i18n::tr("↶ Punt terug"), false)) t.polyline.pop_back();
        if (n >= 2 && f.pill(i18n::tr("✓ Tekenen"), false, true))
            f.p.pending.push_back(main_::Action::FinishPolyline{});
    }
    if (f.pill(i18n::tr("✕ Klaar"), false, true)) f.p.queue(ToolAction::SetTool{Tool::Draw});
}

void shape_bar_ui(Flow& f) {
    main_::ToolState& t = f.p.tool;
    // Editing an existing shape has no kind or option rows, so nothing below can touch the shape
    // settings.
    if (t.active_tool == Tool::ShapeEdit) {
        shape_edit_row(f);
        return;
    }
    tools::ShapeSettings& s = t.canvas.shape;
    const std::optional<std::uint8_t> picked = shape_kind_row(f, s);
    f.row();
    shape_option_row(f, t);
    if (s.template_mode && s.template_active) {
        f.row();
        const RowSpacing spacing;
        f.label(i18n::tr("Kleur nu met je penseel. Kies een vorm voor een nieuw sjabloon."), 12.0f);
    }
    // Applied after all rows are drawn, so one frame never mixes rows of the old and the new kind.
    // Choosing a kind throws away an unfinished polyline, even when it is the same kind again.
    if (picked) {
        s.kind = *picked;
        t.polyline.clear();
        // A new choice ends the active template: its selection is dropped, and a pending inversion
        // is cancelled because there would be nothing left to invert.
        if (s.template_mode && s.template_active) {
            s.template_active = false;
            f.p.effects.deselect = true;
            f.p.effects.invert = false;
        }
    }
}

// ---- Guide editing

// The bar holds a tool's everyday options in pills; its window holds all of them, with their
// sliders and values, as the classic tool panel shows them.
void all_options_pill(Flow& f) {
    const RowSpacing spacing;
    // An empty optional equals no tool, so the pill is unlit when no window is open. Pressing it
    // closes the active tool's window, or replaces a window that was open for another tool.
    std::optional<Tool>& open = f.p.tool.options.options_window;
    const Tool active = f.p.tool.active_tool;
    if (f.pill(i18n::tr("⚙ Alle opties"), open == active))
        open = open == active ? std::nullopt : std::optional(active);
}

void guide_edit_row(Flow& f) {
    const RowSpacing spacing;
    f.label(i18n::tr("Sleep de blauwe punten"), 14.0f);
    if (f.pill(i18n::tr("Instellingen"), false)) f.p.tool.bars.drawing_aid_open = true;
    if (f.pill(i18n::tr("Klaar"), false, true)) f.p.queue(ToolAction::EditGuideHandles{false});
}

} // namespace

// Draws the bar of the active tool. Results leave in three ways: simple options are written into
// tool directly, actions are added to pending, and the remaining requests come back as effects for
// the caller to carry out. Without a trace nothing is recorded.
PanelEffects tool_bar_body(main_::ToolState& tool, const PanelFacts& facts,
                           std::vector<main_::Action>& pending, float width, Trace* trace) {
    Panel p{tool, facts, pending, trace, {}, 150.0f};
    if (trace) trace->items.clear();
    // The right edge is in screen coordinates, like the item rectangles it is compared with, so it
    // must be taken from the cursor before anything is drawn.
    Flow f{p, ImGui::GetCursorScreenPos().x + std::max(width, 1.0f)};
    ImGui::PushID("tb-balk");
    // Holds between rows, while RowSpacing overrides it within them. This push and the ID above
    // are undone at the end, so a case that returned early would leave both stacks unbalanced.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 4.0f));
    switch (tool.active_tool) {
    case Tool::Select:
        selection_bar_ui(f);
        break;
    case Tool::Transform:
        transform_bar_ui(f);
        break;
    case Tool::Adjust:
        adjust_bar_ui(f);
        break;
    case Tool::Gradient:
        gradient_bar_ui(f);
        break;
    case Tool::Liquify:
        liquify_bar_ui(f);
        break;
    case Tool::Clone:
        clone_bar_ui(f);
        break;
    case Tool::Shape:
    case Tool::ShapeEdit:
        shape_bar_ui(f);
        break;
    case Tool::Draw:
    case Tool::Fill:
        guide_edit_row(f);
        break;
    }
    // Drawing has no options of its own, and the fill tool's all stand in its strip.
    if (tool.active_tool != Tool::Draw && tool.active_tool != Tool::Fill) all_options_pill(f);
    ImGui::PopStyleVar();
    ImGui::PopID();
    return p.effects;
}

void tool_bar_contents(main_::App& app, float width) {
    // Taken once before drawing and handed to finish afterwards, so the effects are carried out
    // against the same facts the user saw in the bar.
    const PanelFacts facts = panel_facts(app);
    const PanelEffects effects = tool_bar_body(app.tool, facts, app.pending_actions, width);
    detail::finish(app, facts, effects);
}

// Drawing needs the bar just for its guide points, with a document open and the handles shown. The
// document test comes first, so without one the engine is not consulted.
bool option_bar_wanted(const main_::App& app) {
    switch (app.tool.active_tool) {
    case Tool::Draw:
        return app.open_doc() && app.engine->display.guide_handles_shown;
    case Tool::Fill:
        return false;
    default:
        return true;
    }
}

// Draws its pills directly, without a Flow, so this row does not wrap. It returns true only when
// the level differs, so pressing the current one gives false.
bool steady_hand_row(std::uint32_t& value, Trace* trace) {
    const RowSpacing spacing;
    ImGui::PushID("vaste-hand");
    // Stores the centre of the last submitted item, so it must be called right after the widget it
    // describes. Entries are added to what the trace already holds.
    const auto record = [&](std::string text, bool enabled, bool selected) {
        if (!trace) return;
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        trace->items.push_back({std::move(text), enabled, selected, {(a.x + b.x) / 2, (a.y + b.y) / 2}});
    };
    const std::string caption = i18n::tr("Vaste hand:");
    ui::bar_label(caption, 13.0f);
    record(caption, false, false);
    const std::array<std::string, 3> levels{i18n::tr("Uit"), i18n::tr_in("sterkte", "Licht"), i18n::tr("Sterk")};
    // Highlighting compares with this copy, so a click halfway through the loop does not change
    // which pill is lit in that frame.
    const std::uint32_t was = value;
    for (std::uint32_t i = 0; i < levels.size(); ++i) {
        ImGui::SameLine();
        const bool selected = was == i;
        if (ui::pill_button(levels[i], selected, false, true, false).clicked) value = i;
        record(levels[i], true, selected);
    }
    ImGui::PopID();
    return value != was;
}

void steady_hand_ui(main_::App& app) {
    std::uint32_t value = app.tool.steady_hand;
    if (!steady_hand_row(value, nullptr)) return;
    app.tool.steady_hand = value;
    // Level 0 is off, so the explanation appears for the two active levels and switching off stays
    // silent.
    if (value != 0) app.toast(i18n::tr("Vaste hand: de lijn volgt je pen aan een touwtje, trillen valt weg"));
}

} // namespace bars
