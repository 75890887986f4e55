// The bodies of the teacher windows that the teacher's dialogs frame and place: the lesson-on-
// request form, the busy lines and the answer balloon. They draw and report; none keeps state.
#include <algorithm>

#include "ai.h"
#include "i18n.h"
#include "kit.h"
#include "teacher.h"

namespace teacher {

void custom_lesson_form(std::string& topic, int& result) {
    ui::heading("✨ Volg de leraar");
    ui::hint_text("Wat wil je leren tekenen? De leraar maakt er een stappenplan met spooklijnen van.");
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    ui::keep_keyboard_focus_here();
    ImGui::PushFont(ui::font(ui::Family::Proportional, 16.0f).first);
    const std::string hint = i18n::tr("Bijv. een paard, een draak, mijn kat");
    ui::kit::text_field("##onderwerp", hint, topic, width);
    const bool entered = ui::enter_pressed() && (ImGui::IsItemActive() || ImGui::IsItemDeactivated());
    ImGui::PopFont();
    const bool enough = ai::long_enough(topic);
    static constexpr std::string_view BUTTONS[] = {uitext::nl("Annuleren"), uitext::nl("Maak de les")};
    const auto pressed = ui::dialog_buttons(BUTTONS);
    if (pressed == 0u) result = 2;
    else if ((pressed == 1u || entered) && enough) result = 1;
}

void busy_line(int kind) {
    ui::spinner(18.0f);
    ImGui::SameLine();
    const std::string text = i18n::tr(kind == 0 ? "✨ De leraar kijkt…" : "✨ De leraar bedenkt een les…");
    ImGui::TextUnformatted(ui::kit::drawable(text).c_str());
}

void answer_balloon(std::string_view answer, int& result) {
    const std::string text = ui::kit::drawable("✨ " + std::string(answer));
    const float room = std::max(60.0f, ImGui::GetContentRegionAvail().x - 80.0f);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + room);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    const bool over_text = ImGui::IsItemHovered();
    if (over_text) ImGui::SetTooltip("%s", i18n::tr("Klik = wegdoen").c_str());
    // A tap counts as well as a click: the release over the item in this frame.
    if (over_text && (ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseReleased(ImGuiMouseButton_Left)))
        result = 1;
    ImGui::SameLine();
    if (ImGui::Button("✖##wegdoen") || (ImGui::IsItemHovered() && ImGui::IsMouseReleased(ImGuiMouseButton_Left)))
        result = 1;
    ImGui::SameLine();
    const bool report =
        ImGui::Button("⚑##melden") || (ImGui::IsItemHovered() && ImGui::IsMouseReleased(ImGuiMouseButton_Left));
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr("Melden").c_str());
    if (report) result = 2;
}

} // namespace teacher
