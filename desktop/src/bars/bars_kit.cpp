// The panel's widgets, what it reads of the drawing, and the clone option strip.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "bars.h"
#include "bars_internal.h"
#include "engine.h"
#include "i18n.h"
#include "main.h"
#include "kit.h"
#include "uitext.h"

namespace bars {

using tools::Tool;
using tools::ToolAction;

// Matches the exact text as shown, so after translation, and gives the first of equal ones. The
// pointer leads into the trace's own list and shouldn't be kept across a later record or clear.
const Shown* Trace::find(std::string_view text) const {
    const auto it = std::ranges::find(items, text, &Shown::text);
    return it == items.end() ? nullptr : &*it;
}

// A snapshot taken before the panel is drawn. Without an open document only the palette is filled
// in and the rest keeps its defaults, so readers check `drawing` first.
PanelFacts panel_facts(const main_::App& app) {
    PanelFacts f;
    f.palette = app.tool.colour_panel.palettes.working;
    // The engine is dereferenced below without a check of its own; this test has to come first.
    if (!app.open_doc()) return f;
    const Engine& engine = *app.engine;
    f.drawing = true;
    f.selection = engine.effective_selection() != nullptr;
    f.can_refill = tools::can_refill(engine, app);
    f.width = engine.drawing.doc->meta.width;
    f.height = engine.drawing.doc->meta.height;
    f.stored = adjust::stored_selection_count(engine);
    f.targets = adjust::move_targets(engine);
    if (engine.drawing.edit)
        if (const TransformEdit* t = engine.drawing.edit->transform()) {
            // Set together with the matrix and offset, which mean something only while this flag
            // is true; another kind of edit leaves them at their defaults.
            f.transform_open = true;
            f.m = t->m;
            f.offset_x = t->t.x;
            f.offset_y = t->t.y;
        }
    f.clone_source = engine.tools.clone_source.set;
    return f;
}

namespace detail {

// Only appends: the action runs when the owner of the list handles it, so the tool doesn't change
// halfway through drawing the panel.
void Panel::queue(ToolAction action) {
    pending.push_back(main_::Action::Tool{std::move(action)});
}

void Panel::heading(const std::string& text) {
    ImGui::TextUnformatted(text.c_str());
    record(text, true, false);
}

// Reads the rectangle of ImGui's last item, so it must follow its widget before another item is
// submitted. The stored point is the middle of that rectangle. Without a trace it does nothing.
void Panel::record(std::string_view text, bool enabled, bool selected) {
    if (!trace) return;
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    trace->items.push_back({std::string(text), enabled, selected, {(a.x + b.x) / 2, (a.y + b.y) / 2}});
}

// A click on a button that is already selected still returns true, unlike in option_row, so the
// caller can use it to switch something off.
bool Panel::button(const std::string& text, bool enabled, bool selected, const std::string& hover,
                   bool strong) {
    ImGui::BeginDisabled(!enabled);
    // Affects the plain button only; a selectable takes its colours from the header styles, so
    // `strong` doesn't show on a selected one.
    if (strong) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    const bool clicked = selected
                             ? ImGui::Selectable(text.c_str(), true, 0, ImGui::CalcTextSize(text.c_str()))
                             : ImGui::Button(text.c_str());
    if (strong) ImGui::PopStyleColor();
    // The hover text is left out for a disabled button.
    if (enabled && !hover.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", hover.c_str());
    ImGui::EndDisabled();
    record(text, enabled, selected);
    return clicked && enabled;
}

float Panel::button_width(const std::string& text, bool selected) const {
    // A selected one is drawn as a selectable as wide as its text, without the button's frame.
    return selected ? ImGui::CalcTextSize(text.c_str(), nullptr, true).x : ui::button_width(text);
}

bool Panel::checkbox(const std::string& text, bool& on, const std::string& hover) {
    const bool changed = ImGui::Checkbox(text.c_str(), &on);
    if (!hover.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", hover.c_str());
    // ImGui has already written the new state to `on`, so the trace notes the value after the
    // click.
    record(text, true, on);
    return changed;
}

// Labels come in untranslated and are translated here, but hovers are shown as given and must be
// translated already. A value outside the range selects nothing, and clicking the current option
// is no change.
bool Panel::option_row(std::uint32_t& value, std::span<const std::string_view> labels,
                       std::span<const std::string> hovers, std::string_view context) {
    bool changed = false;
    for (std::uint32_t i = 0; i < labels.size(); ++i) {
        const std::string label = context.empty() ? i18n::tr(labels[i]) : i18n::tr_in(context, labels[i]);
        if (i > 0) ui::same_line_or_wrap(ImGui::CalcTextSize(label.c_str(), nullptr, true).x);
        // The hover list may be shorter than the labels; options past its end have none.
        const std::string hover = i < hovers.size() ? hovers[i] : std::string();
        // The index keeps ids apart when two labels translate to the same text.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(label.c_str(), value == i, 0, ImGui::CalcTextSize(label.c_str())) &&
            value != i) {
            value = i;
            changed = true;
        }
        ImGui::PopID();
        if (!hover.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", hover.c_str());
        record(label, true, value == i);
    }
    return changed;
}

// Unlike option_row, the text itself serves as the ImGui id, so labels within one call must
// differ.
bool Panel::radio_rows(std::uint32_t& value, std::initializer_list<std::string> labels) {
    bool changed = false;
    std::uint32_t i = 0;
    for (const std::string& label : labels) {
        if (ImGui::RadioButton(label.c_str(), value == i) && value != i) {
            value = i;
            changed = true;
        }
        record(label, true, value == i);
        ++i;
    }
    return changed;
}

namespace {

ImU32 colour_u32(const adjust::Colour& c, float alpha = 1.0f) {
    const auto byte = [](float v) {
        // Clamping comes before scaling because a value above 255 would spill into the next
        // channel of the packed colour: 1.2 would give 306. Adding 0.5 before the floor rounds to
        // nearest, so 0.5 becomes 128.
        return static_cast<int>(std::floor(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f));
    };
    return IM_COL32(byte(c[0]), byte(c[1]), byte(c[2]), byte(alpha));
}

} // namespace

bool Panel::preset_button(const adjust::GradientPreset& preset, bool selected) {
    const std::string name = i18n::tr(preset.name);
    const ImVec2 text = ImGui::CalcTextSize(name.c_str());
    const bool clicked = ImGui::Selectable(name.c_str(), selected, 0, ImVec2(text.x + 8.0f, text.y + 6.0f));
    // Has to come before the stripes are placed but after the selectable, whose rectangle both
    // use.
    record(name, true, selected);
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    // The stripes keep 4 px free at each side: an item 98 px wide gives stripes of 30, starting at
    // 4, 34 and 64 and ending at 94.
    const float third = (b.x - a.x - 8.0f) / 3.0f;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (int i = 0; i < 3; ++i) {
        const float x = a.x + 4.0f + third * static_cast<float>(i);
        draw->AddRectFilled({x, b.y - 3.0f}, {x + third, b.y - 0.5f}, colour_u32(preset.colours[i]));
    }
    return clicked;
}

void swatch(const std::optional<adjust::Colour>& colour) {
    const ImVec2 size{28.0f, 20.0f};
    // Takes up the space in the layout; the draw list calls below only paint and don't move the
    // cursor.
    ImGui::Dummy(size);
    const ImVec2 a = ImGui::GetItemRectMin(), b{a.x + size.x, a.y + size.y};
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (colour) draw->AddRectFilled(a, b, colour_u32(*colour), 3.0f);
    draw->AddRect(a, b, IM_COL32(0x78, 0x78, 0x78, 255), 3.0f, 0, 1.0f);
}

void clone_section(Panel& p) {
    // A reference into the tool's options, so a click on the mode row changes the hint below it in
    // the same frame.
    bool& fixed = p.tool.options.clone_fixed;
    p.heading(i18n::tr("Klonen (stempel)"));
    // option_row works on an index, so the flag goes through a local: 0 moves along with the
    // brush, 1 is the fixed source. It is written back only on a real change, which also keeps the
    // status message from repeating each frame.
    std::uint32_t mode = fixed ? 1 : 0;
    const std::array<std::string, 2> hovers{i18n::tr("De bron loopt mee met je penseel"),
                                            i18n::tr("Elke stempel zet het stukje rond het kruisje neer")};
    if (p.option_row(mode, {uitext::nl("Meebewegen"), uitext::nl("Vaste bron (stempel)")}, hovers)) {
        fixed = mode == 1;
        p.effects.status = fixed ? i18n::tr("Stempel: elke klik zet het stukje rond het kruisje neer")
                                 : i18n::tr("Klonen: de bron loopt mee met je penseel");
    }
    // The painting hint needs a drawing, a source that is set and no pick still waiting; otherwise
    // the user is asked to choose a source first.
    if (p.facts.drawing && p.facts.clone_source && !p.tool.canvas.clone_pending)
        adjust::hint_label(
            fixed ? "Klik op het stukje, klik of sleep waar het moet komen. Alt + klik = nieuwe bron."
                  : "Schilder waar het moet komen (penseel en grootte hieronder). Alt + klik = nieuwe "
                    "bron.");
    else
        adjust::hint_label("Klik waar je vandaan wilt klonen (een rood kruisje toont de bron).");
    if (p.button(i18n::tr("Nieuwe bron"), true)) p.queue(ToolAction::PickCloneSource{});
    ImGui::SameLine();
    if (p.button(i18n::tr("Klaar"), true, false, "", true)) p.queue(ToolAction::SetTool{Tool::Draw});
}

// The message and the polygon close go ahead without a drawing in the facts; the selection changes
// need one. The facts date from before the panel was drawn, so the engine pointer is tested as
// well.
void finish(main_::App& app, const PanelFacts& facts, const PanelEffects& effects) {
    if (effects.status) app.toast(*effects.status);
    if (effects.close_polygon) app.polygon_select_close(app.tool.canvas.select_combine);
    if (!facts.drawing || !app.engine) return;
    if (effects.deselect) app.engine->deselect();
    if (effects.invert) app.engine->invert_selection();
}

} // namespace detail

// Needs no App: it writes the tool's options directly, queues actions in `pending` and returns the
// remaining effects for the caller to pass to finish.
PanelEffects clone_options_body(main_::ToolState& tool, const PanelFacts& facts,
                                std::vector<main_::Action>& pending, Trace* trace) {
    detail::Panel p{tool, facts, pending, trace, {}, 150.0f};
    // Emptied at the start of each pass, so the trace describes this pass alone.
    if (trace) trace->items.clear();
    ImGui::PushID("kloon-opties");
    detail::clone_section(p);
    ImGui::PopID();
    return p.effects;
}

void clone_options_ui(main_::App& app) {
    // One snapshot serves both the body and finish, so both judge by the same state.
    const PanelFacts facts = panel_facts(app);
    detail::finish(app, facts, clone_options_body(app.tool, facts, app.pending_actions));
}

} // namespace bars
