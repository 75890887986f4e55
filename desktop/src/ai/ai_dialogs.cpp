// The teacher's windows drawn once per frame: the consent dialog and the report form, with the
// question, lesson and watching windows and the colouring-page dialog between and after them.
#include "ai.h"
#include "build_info.h"
#include "i18n.h"
#include "uitext.h"
#include "main.h"
#include "ai_internal.h"

namespace ai {

namespace detail {

void centre_next_window() {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    // The pivot of 0.5 puts the window's own middle on the screen's middle. Set every frame, it
    // keeps a window centred when its content, and with it its size, changes.
    ImGui::SetNextWindowPos(ImVec2(size.x * 0.5f, size.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
}

bool button(std::string_view dutch, bool bold) {
    if (bold) ImGui::PushFont(ui::font(ui::Family::Medium, 14.0f).first);
    bool pressed = ImGui::Button(ui::kit::drawable(i18n::tr(dutch)).c_str());
    // Both tests may be true in one frame; the OR still makes that one press.
    pressed |= ImGui::IsItemHovered() && ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    if (bold) ImGui::PopFont();
    return pressed;
}

void wrapped(std::string_view dutch, float width) {
    // The wrap position counts from the window's left edge, not from the cursor, so the cursor's x
    // is added to the width.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextUnformatted(ui::kit::drawable(i18n::tr(dutch)).c_str());
    ImGui::PopTextWrapPos();
}

} // namespace detail

namespace {

using detail::button;
using detail::centre_next_window;
using detail::DIALOG_FLAGS;
using detail::window_name;
using detail::wrapped;

// The window titles stay Dutch in every language.
constexpr const char* CONSENT_TITLE = uitext::nl("AI gebruiken?");
constexpr const char* REPORT_TITLE = uitext::nl("⚑ Melden");

// The maker's privacy statement: the web site's root with the privacy query.
std::string privacy_url() { return "https://" + std::string(build_info::SHORT_HOST) + "/?privacy=1"; }

// Shown for as long as ai_consent_pending is set. It has no close button, so only yes or no ends
// it.
void consent_dialog(main_::App& app) {
    centre_next_window();
    enum class Answer { None, Yes, No, Privacy } answer = Answer::None;
    if (ImGui::Begin(window_name(CONSENT_TITLE).c_str(), nullptr, DIALOG_FLAGS)) {
        ui::register_window(ui::Layer::Notice);
        ImGui::Dummy(ImVec2(420.0f, 0.0f));
        wrapped("De slimme functies van de leraar gebruiken AI. Die tekent nooit voor je, en je tekeningen worden "
                "niet gebruikt om AI te trainen.",
                420.0f);
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        wrapped("Voor deze functie stuurt Brimlet je vraag (en soms een kleine afbeelding van je tekening) naar de "
                "Brimlet-server, die het laat beantwoorden door een AI-dienst.",
                420.0f);
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        wrapped("Je tekening wordt niet bewaard en je naam wordt niet meegestuurd. Welke dienst dat is en wat er "
                "precies gebeurt, staat in de privacyverklaring. Ben je jonger dan 16? Vraag het dan eerst aan je "
                "ouders.",
                420.0f);
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        if (button("Ja, gebruiken", true)) answer = Answer::Yes;
        ImGui::SameLine();
        if (button("Nee", false)) answer = Answer::No;
        ImGui::SameLine();
        if (button("Privacy", false)) answer = Answer::Privacy;
    }
    ImGui::End();
    // Handled after End because agree runs the parked action straight away, and that action should
    // not run inside this half-drawn window.
    if (answer == Answer::Yes) agree(app);
    if (answer == Answer::No) decline(app);
    // Leaves the pending flag alone, so the question is still there after the statement has been
    // opened.
    if (answer == Answer::Privacy) net::open_url(privacy_url());
}

void draw_report_form(main_::App& app) {
    // Needs an open form, which teacher_dialogs tests first. The reference points into that form,
    // so the radio buttons and the note change it directly.
    AiReport& report = *report_form(app);
    centre_next_window();
    enum class Answer { None, Send, Cancel } answer = Answer::None;
    if (ImGui::Begin(window_name(REPORT_TITLE).c_str(), nullptr, DIALOG_FLAGS)) {
        ui::register_window(ui::Layer::Foreground);
        ImGui::Dummy(ImVec2(380.0f, 0.0f));
        ImGui::TextUnformatted(i18n::tr("Waarom meld je dit?").c_str());
        for (std::size_t i = 0; i < report_reasons().size(); ++i) {
            // The index after ## keeps the ids apart even if two reasons were translated alike.
            const std::string label = i18n::tr(report_reasons()[i].label) + "##reden" + std::to_string(i);
            if (ImGui::RadioButton(label.c_str(), report.reason == i)) report.reason = i;
        }
        ImGui::SetNextItemWidth(360.0f);
        const std::string hint = i18n::tr("Toelichting (mag leeg)");
        ui::kit::text_field("##toelichting", report.note, hint.c_str());
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        if (button("Versturen", true)) answer = Answer::Send;
        ImGui::SameLine();
        if (button("Annuleren", false)) answer = Answer::Cancel;
    }
    ImGui::End();
    // Both answers wait until the window is finished. Cancelling resets the form, after which
    // `report` may no longer be used.
    if (answer == Answer::Send) send_report(app);
    if (answer == Answer::Cancel) report_form(app).reset();
}

} // namespace

void teacher_dialogs(main_::App& app, ui::GuiContext&) {
    if (app.teacher.ai_consent_pending) consent_dialog(app);
    teacher_windows_before_report(app);
    // Tested only after the windows before it were drawn, so a report form opened by one of them
    // appears in the same frame. The order of these calls is also the order of drawing.
    if (report_form(app)) draw_report_form(app);
    teacher_windows_after_report(app);
}

} // namespace ai
