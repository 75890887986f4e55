// The small windows around the touch layout's option bar: the tool popup, the fill bar, the
// floating tool-options window and the edit-shape button.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "bars.h"
#include "bars_internal.h"
#include "engine.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "kit.h"

namespace bars {

using detail::Panel;
using tools::Tool;
using tools::ToolAction;

namespace {

using namespace std::chrono_literals;

void space(float height) {
    ImGui::Dummy(ImVec2(0.0f, height));
}

void heading(Panel& p, const std::string& text) {
    ui::label(ui::Family::Proportional, 18.0f, ui::straight(ui::text_color()), text);
    p.record(text, false, false);
}

void grey(Panel& p, const std::string& text, float size) {
    ui::label(ui::Family::Proportional, size, ui::straight(ui::grey_color()), text);
    p.record(text, false, false);
}

// A pill that is not clickable never reports a click, whatever the button itself returns, which
// lets the fill bar use one as a plain notice.
bool pill(Panel& p, const std::string& text, bool primary, bool clickable = true) {
    const bool clicked = ui::pill_button(text, false, primary, clickable, false).clicked;
    p.record(text, clickable, false);
    return clicked && clickable;
}

bool menu_row(Panel& p, const std::string& text) {
    const bool clicked = ui::menu_row(text);
    p.record(text, true, false);
    return clicked;
}

bool card(Panel& p, const std::string& title, const std::string& subtitle, bool selected) {
    const ui::Response r = ui::choice_card(title, subtitle, selected);
    // Written to the trace directly and not through p.record, because the response already holds
    // the card's rectangle and the selected state has to go along.
    if (p.trace) p.trace->items.push_back({title, true, selected, r.rect.centre()});
    return r.clicked;
}

void placement_row(Panel& p, const std::string& label, std::array<std::string, 4>& texts, std::size_t index) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ui::FontSpec f{ui::Family::Proportional, 14.0f};
    const ImVec2 ts = ui::text_size(f, label);
    // Reserves a fixed label cell, so the text fields of the four rows line up whatever the length
    // of the translated label. The label is then painted into it, centred: text 16 high starts 7
    // below the top of the 30 high cell.
    ImGui::Dummy(ImVec2(130.0f, 30.0f));
    const auto [font, built] = ui::font(f.family, f.size);
    ImGui::GetWindowDrawList()->AddText(font, f.size, ImVec2(at.x, at.y + (30.0f - ts.y) * 0.5f),
                                        ui::straight(ui::text_color()), label.c_str());
    ImGui::SameLine();
    // The larger font is meant for the field only and has to be popped again before the next row.
    ImGui::PushFont(ui::font(ui::Family::Proportional, 15.0f).first);
    ImGui::SetNextItemWidth(160.0f);
    // The rows share the field name "##plaats"; the index keeps their IDs apart, without which
    // ImGui would treat the four fields as one.
    ImGui::PushID(static_cast<int>(index));
    (void)ui::kit::text_field("##plaats", texts[index]);
    ImGui::PopID();
    ImGui::PopFont();
    p.record(label, true, false);
}

// The typed texts are only read when the first button is pressed. Cancelling closes the popup
// without queuing an action and leaves the texts as they are.
void apply_placement(Panel& p, bool& close) {
    if (pill(p, i18n::tr("Toepassen"), true)) {
        const PanelFacts& f = p.facts;
        const bool open = f.drawing && f.transform_open;
        // The defaults are the current placement, or the neutral one of no shift, 100% and no turn
        // when no transform is open. With only "150" typed in the size field, the offset and angle
        // stay put and the scale goes out as 1.5.
        std::array<float, 4> v{open ? f.offset_x : 0.0f, open ? f.offset_y : 0.0f,
                               open ? scale_percent(f.m) : 100.0f, open ? angle_degrees(f.m) : 0.0f};
        // A field that does not read as a number keeps its default.
        for (std::size_t i = 0; i < v.size(); ++i)
            if (const auto typed = parse_number(p.tool.options.placement_texts[i])) v[i] = *typed;
        p.queue(ToolAction::TransformSet{v[0], v[1], v[2] / 100.0f, v[3]});
        close = true;
    }
    ImGui::SameLine();
    if (pill(p, i18n::tr("Annuleren"), false)) close = true;
}

struct CardText {
    std::string title, description;
};

// The position of a card is the mode number that the popup sends and compares with the current
// mode, so the order is fixed. The texts are translated on each call, not kept.
std::array<CardText, 4> mode_cards() {
    return {{
        {i18n::tr("⤡ Gelijkmatig"), i18n::tr("Groter of kleiner, verhouding blijft")},
        {i18n::tr("◇ Vervormen"), i18n::tr("Alleen die hoek beweegt (perspectief)")},
        {i18n::tr("↔ Vrij uitrekken"), i18n::tr("Breedte en hoogte los; de andere hoek blijft staan")},
        {i18n::tr("〰 Warp"), i18n::tr("Raster van 4×4 punten: buig de inhoud (bijv. op een beker)")},
    }};
}

// As with the modes, the position is the value: 0, 1 and 2 are what SetInterp receives.
std::array<CardText, 3> interpolation_cards() {
    return {{
        {i18n::tr("Bilineair"), i18n::tr("Zacht, de standaard")},
        {i18n::tr("Naaste buur"), i18n::tr("Harde pixels, voor pixel-art")},
        {i18n::tr("Bicubisch"), i18n::tr("Scherper bij vergroten")},
    }};
}

} // namespace

// Kinds 0 to 2 are the short lists and the soft edge; the ones with fields or cards get more room.
// The numbers are those of the switch in tool_popup_body.
float tool_popup_width(std::uint8_t kind) {
    return kind <= 2 ? 280.0f : 320.0f;
}

// The flag close is only ever set to true here, so the caller has to start it at false and act on
// it afterwards. Choices are queued in pending and take effect outside this function.
PanelEffects tool_popup_body(std::uint8_t kind, main_::ToolState& tool, const PanelFacts& facts,
                             std::vector<main_::Action>& pending, bool& close, Trace* trace) {
    Panel p{tool, facts, pending, trace, {}, 280.0f};
    if (trace) trace->items.clear();
    ImGui::PushID("tb-balk-pop");
    switch (kind) {
    case 0: {
        heading(p, i18n::tr("Zachte rand"));
        // A reference into the canvas settings, so the slider changes the stored width even if the
        // popup is then dismissed without applying.
        float& width = tool.canvas.soft_edge;
        grey(p, i18n::trf("Breedte: %1$s px", adjust::whole_number_format(width)), 13.0f);
        (void)ui::slider(width, 1.0f, 150.0f, 280.0f);
        p.record("##breedte", true, false);
        if (pill(p, i18n::tr("Toepassen"), true)) {
            // The stored width might still be below the slider's minimum if the slider was not
            // touched, so at least 1 is sent.
            p.queue(ToolAction::Feather{std::max(width, 1.0f)});
            close = true;
        }
        break;
    }
    case 1:
        heading(p, i18n::tr("Naar welke laag?"));
        if (menu_row(p, i18n::tr("➕ Nieuwe laag"))) {
            // The first number tells the kind of destination: 0 is a new layer, for which the
            // second has no meaning, and 1 is the existing layer with the given ID.
            p.queue(ToolAction::MoveToLayer{0, 0});
            close = true;
        }
        for (const adjust::MoveTarget& target : facts.targets) {
            // Two layers may carry the same label, so the layer ID is what keeps their rows apart
            // for ImGui.
            ImGui::PushID(static_cast<int>(target.layer_id));
            if (menu_row(p, target.label)) {
                p.queue(ToolAction::MoveToLayer{1, target.layer_id});
                close = true;
            }
            ImGui::PopID();
        }
        break;
    case 2:
        heading(p, i18n::tr("Bewaarde selectie laden"));
        // Leaving the switch, not the function, so that the ID pushed above is still popped.
        if (!facts.drawing) break;
        for (std::uint32_t i = 0; i < facts.stored; ++i)
            if (menu_row(p, i18n::trf("Selectie %1$s", std::to_string(i + 1)))) {
                // People count from 1 and the action from 0: the row "Selectie 1" loads index 0.
                p.queue(ToolAction::LoadSelection{i});
                close = true;
            }
        break;
    case 3: {
        heading(p, i18n::tr("Precies plaatsen"));
        space(6.0f);
        // The fields edit these strings in place. They live in the tool options, so half-typed
        // text survives from frame to frame.
        std::array<std::string, 4>& texts = tool.options.placement_texts;
        placement_row(p, i18n::tr("Naar rechts (px)"), texts, 0);
        placement_row(p, i18n::tr("Naar onder (px)"), texts, 1);
        placement_row(p, i18n::tr("Grootte (%)"), texts, 2);
        placement_row(p, i18n::tr("Draaien (°)"), texts, 3);
        apply_placement(p, close);
        break;
    }
    case 4: {
        heading(p, i18n::tr("Hoek slepen"));
        space(6.0f);
        const auto current = static_cast<std::uint8_t>(tool.canvas.transform_mode);
        const auto modes = mode_cards();
        for (std::uint8_t i = 0; i < modes.size(); ++i) {
            ImGui::PushID(i);
            if (card(p, modes[i].title, modes[i].description, i == current)) {
                p.queue(ToolAction::SetTransformMode{i});
                close = true;
            }
            ImGui::PopID();
        }
        break;
    }
    case 5: {
        heading(p, i18n::tr("Interpolatie"));
        space(6.0f);
        const auto interps = interpolation_cards();
        for (std::uint32_t i = 0; i < interps.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            if (card(p, interps[i].title, interps[i].description, i == tool.transform_interp)) {
                p.queue(ToolAction::SetInterp{i});
                close = true;
            }
            ImGui::PopID();
        }
        break;
    }
    // A kind without contents closes at once, so no empty popup stays on the screen.
    default:
        close = true;
        break;
    }
    ImGui::PopID();
    return p.effects;
}

// The body needs only the tool state, the facts and the pending list; the effects that involve the
// application are carried out by finish.
void tool_popup_ui(main_::App& app, std::uint8_t kind, bool& close) {
    const PanelFacts facts = panel_facts(app);
    detail::finish(app, facts, tool_popup_body(kind, app.tool, facts, app.pending_actions, close));
}

// Steps through off, 4, 8, 16, 32 and back to off. A value between the steps moves to a larger
// one, so 5 gives 8, and anything above 32 starts again at 4.
std::uint32_t next_fill_gap(std::uint32_t gap) {
    if (gap == 0 || gap > 32) return 4;
    if (gap <= 4) return 8;
    if (gap <= 8) return 16;
    if (gap <= 16) return 32;
    return 0;
}

PanelEffects fill_bar_body(bool fill_tool_active, main_::ToolState& tool, const PanelFacts& facts,
                           std::vector<main_::Action>& pending, std::chrono::steady_clock::time_point now,
                           bool& close, Trace* trace) {
    Panel p{tool, facts, pending, trace, {}, 120.0f};
    if (trace) trace->items.clear();
    ImGui::PushID("tb-vulbalk");
    const detail::RowSpacing spacing;
    // With the fill tool active the first pill is just a notice. Otherwise it is a button that
    // makes filling the active tool and puts a message in the effects.
    if (fill_tool_active) {
        (void)pill(p, i18n::tr("Tik om te vullen"), true, false);
    } else if (pill(p, i18n::tr("Doorgaan met vullen"), true)) {
        p.queue(ToolAction::SetTool{Tool::Fill});
        p.effects.status = i18n::tr("Elke tik vult nu met je kleur");
    }
    // The slider and the texts sit on the pills' middle line.
    const auto centred = [](float height) {
        ImGui::SameLine();
        // Lowers the cursor by half of the height left over beside a pill of 44: an item 30 high
        // starts 7 lower.
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (44.0f - height) * 0.5f);
    };
    ImGui::SameLine(0.0f, 8.0f + ImGui::GetStyle().ItemSpacing.x);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 12.0f);
    ui::label(ui::Family::Proportional, 12.0f, ui::straight(ui::grey_color()), i18n::tr("Drempel"));
    centred(30.0f);
    // The same 0 to 100 scale for a tolerance of 0 to 0.5 as in the classic panel, here rounded to
    // whole percents so that the slider starts on a number the user can read.
    float value = std::round(tool.fill_tolerance * 200.0f);
    const ui::SliderResult moved = ui::slider(value, 0.0f, 100.0f, 120.0f);
    p.record("##drempel", true, false);
    if (moved.changed) {
        // Rounds before storing, so the tolerance moves in steps of 0.005: 37 becomes 0.185.
        tool.fill_tolerance = std::clamp(std::round(value) / 200.0f, 0.0f, 0.5f);
        // Records the moment of the change, with the time passed in by the caller instead of read
        // from a clock here.
        tool.options.fill_option_changed = now;
    }
    // Moving the slider only stores the tolerance; the last fill is redone when the slider is let
    // go, which spares a refill for every step in between.
    if (moved.finished && facts.drawing && facts.can_refill) p.queue(ToolAction::Refill{});
    centred(20.0f);
    {
        const std::string shown = adjust::whole_number_format(tool.fill_tolerance * 200.0f) + "%";
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // A fixed width, so the pills to the right stay in place when the text grows from "5%" to
        // "100%".
        ImGui::Dummy(ImVec2(36.0f, 20.0f));
        const auto [font, built] = ui::font(ui::Family::Proportional, 12.0f);
        ImGui::GetWindowDrawList()->AddText(font, 12.0f, ImVec2(at.x, at.y + 3.0f),
                                            ui::straight(ui::grey_color()), shown.c_str());
        p.record(shown, false, false);
    }
    centred(44.0f);
    const std::string gap_text =
        tool.fill_gap == 0 ? i18n::tr("Kier: uit") : i18n::trf("Kier: %1$s", std::to_string(tool.fill_gap));
    if (pill(p, gap_text, false)) {
        tool.fill_gap = next_fill_gap(tool.fill_gap);
        tool.options.fill_option_changed = now;
        // One click is a complete change, so unlike the slider this needs no wait for a release.
        if (facts.drawing && facts.can_refill) p.queue(ToolAction::Refill{});
    }
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", i18n::tr("Vullen loopt niet weg door een kiertje in je lijnen").c_str());
    centred(44.0f);
    // Closing the bar does not switch tools; what happens to the fill tool is up to the caller
    // that owns the flag.
    if (pill(p, i18n::tr("✕"), false)) close = true;
    ImGui::PopID();
    return p.effects;
}

void fill_bar_row(bool fill_tool_active, main_::App& app, std::chrono::steady_clock::time_point now,
                  bool& close) {
    const PanelFacts facts = panel_facts(app);
    // Remembered before the body runs, because the gap pill changes the setting in place and the
    // old value is needed to notice it.
    const std::uint32_t gap = app.tool.fill_gap;
    const PanelEffects effects =
        fill_bar_body(fill_tool_active, app.tool, facts, app.pending_actions, now, close);
    // The refill queued with a new gap runs before the next frame would pass the gap on.
    if (app.tool.fill_gap != gap && app.open_doc())
        app.engine->set_gap_size(std::min<std::uint32_t>(app.tool.fill_gap, 64));
    // Comes after the gap has been passed to the engine, for the sake of the refill that may be
    // waiting in the pending list.
    detail::finish(app, facts, effects);
}

void tool_options_window_body(main_::App& app) {
    // No trace is kept here, and the sliders get 170 as their starting width to suit the small
    // window. Sections that choose their own width still override it.
    const PanelFacts facts = panel_facts(app);
    detail::finish(app, facts, tool_options_body(app.tool, facts, app.pending_actions, nullptr, 170.0f));
}

void tool_options_window(float width, main_::App& app, Tool tool) {
    // At most 420 wide, and at least 1 so that a zero or negative width from the caller cannot
    // produce a negative size below.
    const float w = std::min(420.0f, std::max(width, 1.0f));
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::PushID("tb-modus");
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(start.x + w - 32.0f);
    tool_options_window_body(app);
    ImGui::PopTextWrapPos();
    // An item without height that stretches the group to the full width, even when the section's
    // own controls are narrower.
    ImGui::Dummy(ImVec2(w, 0.0f));
    ImGui::EndGroup();
    // Drawing the close button moves the cursor back to the top, so the position under the group
    // is kept here and restored at the end.
    const ImVec2 after = ImGui::GetCursorScreenPos();
    // The close button lies over the group's top-right corner.
    ImGui::SetCursorScreenPos(ImVec2(start.x + w - 26.0f, start.y));
    // For these tools the cross sends Cancel; for the others, such as Select, Fill and Shape, it
    // only switches back to drawing.
    const bool cancels = tool == Tool::Transform || tool == Tool::Adjust || tool == Tool::Gradient ||
                         tool == Tool::Liquify || tool == Tool::Clone || tool == Tool::ShapeEdit;
    // An area of 26 by 26, matching the 26 subtracted from the width above, so the button ends
    // exactly at the right edge. It only senses the mouse; the circle and the cross are painted
    // separately.
    const ui::Response r = ui::kit::sense("tb-modus-dicht", ImVec2(26.0f, 26.0f), true);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 c = r.rect.centre();
    if (r.hovered)
        dl->AddCircleFilled(c, 13.0f,
                            ui::is_dark() ? IM_COL32(60, 56, 50, 255) : IM_COL32(222, 215, 202, 255));
    const ImU32 ink = ui::straight(ui::text_color());
    dl->AddLine(ImVec2(c.x - 5.0f, c.y - 5.0f), ImVec2(c.x + 5.0f, c.y + 5.0f), ink, 1.6f);
    dl->AddLine(ImVec2(c.x + 5.0f, c.y - 5.0f), ImVec2(c.x - 5.0f, c.y + 5.0f), ink, 1.6f);
    if (r.hovered) {
        const bool edit = tool == Tool::Transform || tool == Tool::Adjust || tool == Tool::Gradient ||
                          tool == Tool::Liquify;
        ImGui::SetTooltip("%s", edit ? i18n::tr("Annuleren (Esc)").c_str()
                                     : i18n::tr("Klaar: terug naar het penseel (Esc)").c_str());
    }
    if (r.clicked)
        app.pending_actions.push_back(main_::Action::Tool{
            cancels ? ToolAction{ToolAction::Cancel{}} : ToolAction{ToolAction::SetTool{Tool::Draw}}});
    ImGui::SetCursorScreenPos(after);
    // ImGui wants an item after the cursor has been moved by hand, before the window's size takes
    // the new position into account. This empty one serves that purpose.
    ImGui::Dummy(ImVec2(0.0f, 0.0f));
    ImGui::PopID();
}

// Decides whether the button is shown, but also keeps the timer: it records which shape was seen
// and when. It should therefore run in each frame in which the button might appear.
bool edit_shape_wanted(main_::App& app) {
    ToolOptions& o = app.tool.options;
    const auto now = app.now();
    if (!app.open_doc() || !app.engine->drawing.last_shape) {
        o.shape_drawn.reset();
        return false;
    }
    // A shape the button has not seen yet was drawn just now.
    const std::uint64_t key = app.engine->drawing.last_shape->undo_changes;
    if (o.shape_key != key) {
        o.shape_key = key;
        o.shape_drawn = now;
    }
    // Only the time is cleared and the key stays, so the same shape does not bring the button back
    // after it has expired.
    if (o.shape_drawn && now - *o.shape_drawn > 8s) o.shape_drawn.reset();
    // The button hides during a stroke, during a gesture or with another tool, but the timer keeps
    // running meanwhile. A shape without handles gets no button, as there would be nothing to
    // drag.
    return o.shape_drawn && app.tool.active_tool == Tool::Draw && !app.stroke.pending &&
           app.gesture.kind == main_::GestureKind::None && !app.engine->last_shape_handles().empty();
}

void edit_shape_card(std::vector<main_::Action>& pending, ToolOptions& record, Trace* trace) {
    const std::string text = i18n::tr("✏ Vorm bewerken");
    const ui::Response r = ui::pill_button(text, false, false, true, false);
    if (trace) trace->items.push_back({text, true, false, r.rect.centre()});
    if (r.hovered)
        ImGui::SetTooltip("%s", i18n::tr("Trek aan de bolletjes om de vorm aan te passen").c_str());
    if (r.clicked) {
        // Clearing the time removes the button at once, so it does not return for this shape when
        // editing ends within the eight seconds.
        record.shape_drawn.reset();
        pending.push_back(main_::Action::Tool{ToolAction::SetTool{Tool::ShapeEdit}});
    }
}

void edit_shape_offer(main_::App& app, ui::GuiContext&) {
    if (!edit_shape_wanted(app)) return;
    // Without input there may be no new frame, and then the expired button would remain on the
    // screen. Asking for a frame after half a second lets the timer be checked while the button is
    // visible.
    app.shell.gui.repaint.request_after(std::chrono::milliseconds(500));
    const ImVec2 c_min = app.shell.canvas_min, c_max = app.shell.canvas_max;
    ui::Area area;
    area.id = "vorm-bewerken";
    area.layer = ui::Layer::Foreground;
    // The middle of the canvas, 10 below its top. Together with the pivot, which lies halfway
    // along the card's upper edge, this centres it whatever its width: a canvas from 100 to 900
    // puts its middle at 500.
    area.pos = ImVec2((c_min.x + c_max.x) * 0.5f, c_min.y + 10.0f);
    area.pivot = ImVec2(0.5f, 0.0f);
    area.frame = detail::strip_frame();
    ui::begin_area(area);
    edit_shape_card(app.pending_actions, app.tool.options);
    (void)ui::end_area();
}

} // namespace bars
