// The classic window "Tekenhulp": the twelve guide kinds and the controls of the chosen one,
// ending with the switch for dragging the guide's handles on the canvas.
#include <algorithm>
#include <cmath>

#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "tablet.h"
#include "ui.h"
#include "uitext.h"

namespace ui {

namespace {

// Holds the table of guide kinds, the classic window that edits a drawing's guide, and helpers the
// touch panel shares. Each frame drawing_aid_host reads the guide into a reference copy and a
// working copy, and the panel edits the latter. aid_outcome then reduces the difference and the
// handle request to at most two actions, which are queued rather than applied here. The table is
// indexed by the numeric value of GuideKind, so its row order has to follow that enum.
struct KindRow {
    std::string_view label, handle;
};
constexpr KindRow KINDS[GUIDE_KIND_COUNT] = {
    {"Uit", ""},
    {"Spiegel links ↔ rechts", "middelpunt"},
    {"Spiegel boven ↕ onder", "middelpunt"},
    {"Vier delen", "middelpunt"},
    {"Draaiend (mandala)", "middelpunt"},
    // A grid here; the brush tip and the brush of that name are a halftone screen.
    {uitext::nl_in("tekenhulp", "Raster"), "rasterbegin"},
    {"Perspectief 1 punt", "verdwijnpunten"},
    {"Perspectief 2 punten", "verdwijnpunten"},
    {"Perspectief 3 punten", "verdwijnpunten"},
    {"Liniaal", "lat leggen en draaien"},
    {"Ellipsmal", "ovaal vormen"},
    {"Isometrisch raster", "middelpunt"},
};

// A value beyond the table is mapped to the last row, so the label lookups stay inside the array.
std::size_t index(GuideKind k) {
    return std::min<std::size_t>(static_cast<std::size_t>(k), GUIDE_KIND_COUNT - 1);
}

// An empty optional queues nothing. The guide goes into the queue before the handle switch, so a
// newly chosen kind precedes the request to edit its handles.
void queue_aid_outcome(main_::App& app, const AidOutcome& outcome) {
    using tools::ToolAction;
    if (outcome.set_guide) app.queue_action(main_::Action::Tool{ToolAction::SetGuide{*outcome.set_guide}});
    if (outcome.edit_guide)
        app.queue_action(main_::Action::Tool{ToolAction::EditGuideHandles{*outcome.edit_guide}});
}

} // namespace

std::string_view guide_kind_label(GuideKind kind) {
    return KINDS[index(kind)].label;
}

std::string_view guide_handle_name(GuideKind kind) {
    return KINDS[index(kind)].handle;
}

// A drawing without a guide gets starting values: six parts, 100 px and kind None. Both copies in
// the host begin with them, so just looking at the panel queues no guide.
AidSettings aid_settings(const std::optional<Guide>& guide) {
    if (!guide) return {6, 100.0f, GuideKind::None, false, false};
    return {guide->segments, guide->spacing, guide->kind, guide->mirror, guide->assist};
}

// Ruler and Ellipse ask for their handles at once, but only on a real change: clicking the current
// kind again leaves request alone. Other kinds do not clear an earlier request either.
void click_guide_kind(GuideKind& kind, HandleRequest& request, GuideKind clicked) {
    if (clicked == kind) return;
    kind = clicked;
    if (clicked == GuideKind::Ruler || clicked == GuideKind::Ellipse) request = HandleRequest::On;
}

void guide_kind_grid(GuideKind& kind, HandleRequest& request) {
    ImGui::PushID("hulpsoort");
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 4.0f));
    // Two columns with the 6 px item spacing between them: 300 px of room gives buttons of (300 -
    // 6) / 2 = 147 px. The floor keeps the widths whole.
    const float w = std::floor((ImGui::GetContentRegionAvail().x - 6.0f) / 2.0f);
    for (std::size_t i = 0; i < GUIDE_KIND_COUNT; ++i) {
        if (i % 2 == 1) ImGui::SameLine();
        const GuideKind k = static_cast<GuideKind>(i);
        // Kept in a constant so that the colour push and its pop stay paired whatever happens to
        // kind.
        const bool selected = k == kind;
        if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetColorU32(ImGuiCol_ButtonActive));
        // The number after ## is not displayed but is part of the button's ID, so two kinds with
        // the same translated label would still be separate buttons.
        const std::string text = kit::drawable(i18n::tr_in("tekenhulp", KINDS[i].label)) + "##" + std::to_string(i);
        const bool clicked = ImGui::Button(text.c_str(), ImVec2(w, 0.0f));
        if (selected) ImGui::PopStyleColor();
        if (clicked) click_guide_kind(kind, request, k);
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
}

void drawing_aid_panel(AidSettings& s, bool handles_editing, HandleRequest& request) {
    // An empty item 300 px wide gives the self-sizing window its width; the wrapped text and the
    // grid use the same figure.
    ImGui::Dummy(ImVec2(300.0f, 0.0f));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 300.0f);
    kit::weak_label(
        i18n::tr("Symmetrie tekent gespiegeld mee. Raster en perspectief zijn hulplijnen. Liniaal en "
                 "ellipsmal: begin je streek bij de mal."));
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    ImGui::BeginChild("hulpsoort-vlak", ImVec2(300.0f, 0.0f), ImGuiChildFlags_AutoResizeY);
    guide_kind_grid(s.kind, request);
    ImGui::EndChild();
    // Read after the grid, so a kind clicked in this frame already decides which controls follow.
    const GuideKind k = s.kind;
    if (k == GuideKind::Radial) {
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        // The limit applies to a local copy, and s.segments changes only when the slider moves. A
        // stored 20 is displayed as 16 without becoming an edit.
        int segments = static_cast<int>(std::clamp<std::uint32_t>(s.segments, 2, 16));
        ImGui::SetNextItemWidth(170.0f);
        if (ImGui::SliderInt((i18n::tr("Aantal delen") + "##delen").c_str(), &segments, 2, 16))
            s.segments = static_cast<std::uint32_t>(segments);
        ImGui::Checkbox(i18n::tr("Ook spiegelen (caleidoscoop)").c_str(), &s.mirror);
    }
    if (k == GuideKind::Grid || k == GuideKind::Perspective1) {
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        // Here the setting itself is limited, unlike the number of parts: a stored 600 becomes 500
        // and reaches the host as a changed guide.
        s.spacing = std::clamp(s.spacing, 10.0f, 500.0f);
        ImGui::SetNextItemWidth(170.0f);
        ImGui::SliderFloat(k == GuideKind::Grid ? "Rasterafstand" : "Afstand staande lijnen", &s.spacing,
                           10.0f, 500.0f, "%.0f px", ImGuiSliderFlags_Logarithmic);
        // The slider also accepts typed numbers, which can lie outside its range without a
        // clamping flag, so the result is limited again.
        s.spacing = std::clamp(s.spacing, 10.0f, 500.0f);
    }
    if (k == GuideKind::Grid || k == GuideKind::Perspective1 || k == GuideKind::Perspective2 ||
        k == GuideKind::Perspective3 || k == GuideKind::Isometric) {
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        ImGui::Checkbox(i18n::tr("Lijnen vastklikken").c_str(), &s.assist);
        if (k == GuideKind::Grid)
            kit::weak_label(i18n::tr("Streken lopen recht, horizontaal of verticaal"), true);
        else
            kit::weak_label(i18n::tr("Streken lopen naar een verdwijnpunt of recht omhoog"), true);
    }
    if (k == GuideKind::None) return;
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    // Shows the state at the start of the frame. A click queues the switch, so the other button
    // appears once that action has taken effect.
    if (!handles_editing) {
        const std::string text = i18n::trf("Blauwe punten verslepen (%1$s)", i18n::tr(guide_handle_name(k)));
        if (ImGui::Button(kit::drawable(text).c_str())) request = HandleRequest::On;
    } else {
        ImGui::PushStyleColor(ImGuiCol_Text, kit::strong_text_colour());
        const bool done = ImGui::Button(i18n::tr("Klaar met verslepen").c_str());
        ImGui::PopStyleColor();
        if (done) request = HandleRequest::Off;
        kit::weak_label(i18n::tr("Sleep de blauwe punten op het canvas"));
    }
}

// Picks the smallest set of changes: no guide when the settings are equal, no handle switch when
// nothing asks for one. Kind None with handles showing turns them off, ahead of any request.
// Closing comes last and overrides an On request if handles were already showing; if they were
// not, the request stands.
AidOutcome aid_outcome(const AidSettings& before, const AidSettings& after, bool handles_editing,
                       HandleRequest request, bool closed) {
    AidOutcome out;
    if (after != before) out.set_guide = after;
    if (after.kind == GuideKind::None && handles_editing)
        out.edit_guide = false;
    else if (request != HandleRequest::None)
        out.edit_guide = request == HandleRequest::On;
    if (closed && handles_editing) out.edit_guide = false;
    return out;
}

void drawing_aid_host(main_::App& app, GuiContext& context) {
    auto& bars = app.tool.bars;
    if (!app.tool.classic_ui) return bars::drawing_aid_touch_host(app, context);
    if (!bars.drawing_aid_open || !app.engine) return;
    const auto& doc = app.engine->drawing.doc;
    const AidSettings before = aid_settings(doc ? doc->meta.guide : std::nullopt);
    AidSettings settings = before;
    const bool editing = app.engine->display.guide_handles_shown;
    HandleRequest request = HandleRequest::None;
    ImGui::SetNextWindowPos(
        ImVec2(std::max(kit::canvas_right(app) - 330.0f, 0.0f), kit::canvas_corner(app).y + 8.0f),
        ImGuiCond_FirstUseEver);
    bool open = true;
    // The part after ### alone forms the window's ID, so a change of language keeps the same
    // window and its position. When Begin returns false the panel is skipped, and the settings
    // stay equal.
    if (ImGui::Begin((i18n::tr("Tekenhulp") + "###tekenhulp").c_str(), &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings))
        drawing_aid_panel(settings, editing, request);
    // A window shows from its second frame on, once its size is known.
    if (ImGui::IsWindowAppearing()) context.repaint.request();
    ImGui::End();
    if (!open) bars.drawing_aid_open = false;
    // Runs on the closing frame too, so handles still showing are switched off together with the
    // window.
    queue_aid_outcome(app, aid_outcome(before, settings, editing, request, !open));
}

} // namespace ui
