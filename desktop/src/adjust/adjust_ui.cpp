// The selection options' controls and the hint line of the tool panels.
#include <imgui.h>

#include "adjust.h"
#include "i18n.h"
#include "kit.h"
#include "main_action.h"
#include "kit.h"

namespace adjust {

namespace {

// Draws small ImGui controls that never carry out a tool action themselves: a click only appends
// an action to the caller's pending list through this helper. The menu functions fill a menu that
// is already open, while the row functions place the buttons and supply those menus as callbacks.
// The controls are built anew on each call, so what lasts between frames, such as the soft edge
// width, belongs to the caller.
void queue(std::vector<main_::Action>& pending, tools::ToolAction action) {
    pending.push_back(main_::Action::Tool{std::move(action)});
}

// A button that opens its menu below itself, or a sub-menu when it sits inside a menu.
template <class Body> void menu_button(const std::string& label, const Body& body) {
    if (ui::kit::in_popup()) {
        // ImGui wants EndMenu only after a BeginMenu that returned true; EndPopup below follows
        // the same rule.
        if (ImGui::BeginMenu(label.c_str())) {
            body();
            ImGui::EndMenu();
        }
        return;
    }
    // The popup's id contains the label, so a label that changes while the menu is open, such as
    // the count in "Laden (3)", leads to another popup id.
    const std::string id = "##menu" + label;
    if (ImGui::Button(label.c_str())) ImGui::OpenPopup(id.c_str());
    // Read directly after the button, since these calls describe the last item drawn. If the popup
    // is closed, BeginPopup discards the position set here, so it does not move some other window.
    const ImVec2 below{ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y};
    ImGui::SetNextWindowPos(below);
    if (ImGui::BeginPopup(id.c_str())) {
        body();
        ImGui::EndPopup();
    }
}

} // namespace

void hint_label(std::string_view text) {
    ui::hint_text(text);
}

void tool_action_button(bool enabled, std::string_view label, std::string_view hover_text,
                        const tools::ToolAction& action, std::vector<main_::Action>& pending) {
    ImGui::BeginDisabled(!enabled);
    // ImGui needs a null-terminated string, which a string_view does not promise.
    const std::string l(label);
    if (ImGui::Button(l.c_str()) && enabled) queue(pending, action);
    // The text goes through "%s" so that a percent sign in a translation is not taken for a format
    // code.
    if (enabled && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr(hover_text).c_str());
    ImGui::EndDisabled();
}

void stored_selection_menu(std::uint32_t stored, std::vector<main_::Action>& pending) {
    for (std::uint32_t i = 0; i < stored; ++i) {
        // The user counts from 1 and the action from 0: the first entry reads "Selectie 1" and
        // loads 0. ImGui hides what follows "##".
        const std::string label =
            i18n::trf("Selectie %1$s", std::to_string(i + 1)) + "##" + std::to_string(i);
        if (ImGui::MenuItem(label.c_str())) queue(pending, tools::ToolAction::LoadSelection{i});
    }
}

void move_target_menu(std::vector<main_::Action>& pending, const std::vector<MoveTarget>& targets) {
    // The first number of MoveToLayer tells the cases apart: 0 for a new layer, 1 for the existing
    // layer whose id follows.
    if (ImGui::MenuItem(i18n::tr("➕ Nieuwe laag").c_str()))
        queue(pending, tools::ToolAction::MoveToLayer{0, 0});
    for (const MoveTarget& t : targets) {
        // The layer id after "##" keeps layers with the same name apart for ImGui.
        const std::string label = t.label + "##" + std::to_string(t.layer_id);
        if (ImGui::MenuItem(label.c_str())) queue(pending, tools::ToolAction::MoveToLayer{1, t.layer_id});
    }
}

void selection_menus_row(std::uint32_t stored, std::vector<main_::Action>& pending, bool selection,
                         const std::vector<MoveTarget>& targets) {
    // SameLine belongs inside the condition: without stored selections the next button starts the
    // row itself.
    if (stored > 0) {
        menu_button(i18n::trf("Laden (%1$s)", std::to_string(stored)),
                    [&] { stored_selection_menu(stored, pending); });
        ImGui::SameLine();
    }
    menu_button(i18n::tr(selection ? "Naar laag…" : "Laag naar laag…"), [&] { move_target_menu(pending, targets); });
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s",
                          i18n::tr("Selectie (of de hele laag) verplaatsen naar een andere laag").c_str());
}

void soft_edge_row(bool selection, std::vector<main_::Action>& pending, float& width) {
    // A group of its own, so that the dimming ends with the row.
    ImGui::BeginGroup();
    ImGui::BeginDisabled(!selection);
    const std::string text = whole_number_format(width) + "px";
    ImGui::SetNextItemWidth(160.0f);
    ImGui::SliderFloat("##zachte-rand", &width, 1.0f, 150.0f, text.c_str());
    ImGui::SameLine();
    if (ImGui::Button(i18n::tr("Zachte rand").c_str()) && selection)
        queue(pending, tools::ToolAction::Feather{width});
    if (selection && ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", i18n::tr("De rand van de selectie vervaagt").c_str());
    ImGui::EndDisabled();
    ImGui::EndGroup();
}

} // namespace adjust
