// The body of the wish dialog: what the user misses or found broken, an address for an answer,
// the choice to send the drawing along, and a note that says what goes with it.
#include "i18n.h"
#include "imgui.h"
#include "social.h"
#include "social_internal.h"
#include "uitext.h"

namespace social {

using namespace detail;

namespace {

constexpr std::string_view KIND_PILLS[] = {uitext::nl("Iets wat ik mis"), uitext::nl("Iets werkt niet goed"),
                                           uitext::nl("Compliment of anders")};

} // namespace

void wish_kind_pills(int& kind) {
    const float right = ImGui::GetCursorScreenPos().x + std::max(1.0f, ImGui::GetContentRegionAvail().x);
    for (int i = 0; i < 3; ++i) {
        const bool selected = kind == i;
        const ui::FontSpec f = selected ? ui::medium_font(14.0f) : plain(14.0f);
        const float w = ui::text_size(f, i18n::tr(KIND_PILLS[i])).x + 24.0f;
        if (i > 0 && ImGui::GetItemRectMax().x + 6.0f + w <= right) ImGui::SameLine(0.0f, 6.0f);
        ImGui::PushID(i);
        if (ui::pill_button(KIND_PILLS[i], selected, false, true, false).clicked) kind = i;
        ImGui::PopID();
    }
}

void wish_text_area(std::string& text) {
    card(12.0f, ImVec2(10.0f, 10.0f), [&](float width) {
        ImGui::PushFont(ui::font(ui::Family::Proportional, 16.0f).first);
        const float rows = 4.0f * ImGui::GetTextLineHeight() + 2.0f * ImGui::GetStyle().FramePadding.y;
        ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
        ui::kit::text_field("##wens", i18n::tr("Bijvoorbeeld: ik mis een penseel dat op waterverf lijkt"), text, width,
                            rows);
        ImGui::PopStyleColor();
        ImGui::PopFont();
    });
}

std::optional<std::size_t> wish_dialog(float /*width: the dialog frame sets the content's*/, SocialWindows& w) {
    ui::heading("Idee of wens doorgeven");
    ui::hint_text("Wat mis je in Brimlet, of wat kan beter? Elke wens wordt gelezen; vaak gevraagd = als eerste "
                  "gebouwd.");
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    wish_kind_pills(w.wish_kind);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    wish_text_area(w.wish_text);
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    text_field(w.wish_reply, "Je e-mail, als je antwoord wilt (mag leeg)", 120, false);
    ui::toggle_row(uitext::nl("Mijn tekening meesturen"), uitext::nl("Als afbeelding"), w.send_drawing,
                   std::max(1.0f, ImGui::GetContentRegionAvail().x));
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    // What really goes along: the wish, the address and the picture the user chose, and these.
    text(plain(12.0f), secondary(),
         i18n::tr("Je wens gaat rechtstreeks naar het Brimlet-team. Automatisch gaan mee: de versie, de naam van deze "
                  "computer, je niveau en een installatienummer; verder niets."));
    if (w.wish_error) text(plain(13.0f), error_colour(), i18n::tr(*w.wish_error));
    const std::string_view labels[] = {uitext::nl("Annuleren"), uitext::nl("Versturen")};
    return ui::dialog_buttons(labels);
}

} // namespace social
