// The "Brimlet" page of the "Acties" sheet: help entries, the update state and the version
// line; and the content of the update notice.
#include "build_info.h"
#include "i18n.h"
#include "main.h"
#include "menu.h"
#include "tablet.h"
#include "ui_internal.h"

namespace tablet {

bool update_is_newer(const UpdateManifestView& manifest) {
    return manifest.version_code > build_info::VERSION_CODE;
}

std::string update_state_text(const std::optional<UpdateView>& state) {
    if (!state) return i18n::tr("Bijwerken is niet actief.");
    if (!state->manifest)
        return i18n::tr(state->checked
                            ? "De Brimlet-server was niet bereikbaar; Brimlet probeert het later opnieuw."
                            : "Nog niet gekeken.");
    const UpdateManifestView& m = *state->manifest;
    if (!update_is_newer(m)) return i18n::tr("Je hebt de nieuwste versie.");
    switch (state->phase) {
    case UpdatePhase::Idle:
        return i18n::trf("Nieuwe versie %1$s gevonden.", m.version_name);
    case UpdatePhase::Downloading:
        return i18n::trf("Brimlet %1$s wordt gedownload…", m.version_name);
    case UpdatePhase::Ready:
        return i18n::trf(
            "Brimlet %1$s staat klaar; wordt geïnstalleerd bij afsluiten of met \"Nu opnieuw starten\".",
            m.version_name);
    case UpdatePhase::Failed:
        break;
    }
    return i18n::trf("Brimlet %1$s: downloaden mislukt (%2$s).", m.version_name, state->error);
}

std::string version_line(std::string_view gpu_description) {
    return i18n::trf("Brimlet %1$s · eigen tekenengine (OpenGL-shaders, zelfgeschreven penselen) · %2$s",
                     build_info::VERSION_NAME, gpu_description);
}

void help_menu_ui(main_::App& app, float width) {
    struct Entry {
        std::string_view label, shortcut;
        bool* flag; // none: the subsystem that answers it is not there yet
    };
    // The wish dialog, the video channel and the account window come with the web services.
    const Entry entries[] = {
        {"Idee of wens doorgeven", "", nullptr},
        {"Brimlet op YouTube (tekenlessen)", "", nullptr},
        {"Je Brimlet-account", "", nullptr},
        {"Sneltoetsen", "F1", &app.tool.help_open},
        {"Woordenlijst Engels", "", &app.tool.bars.word_list_open},
    };
    for (const Entry& e : entries)
        if (menu::sheet_row(e.label, e.shortcut, e.flag != nullptr)) {
            *e.flag = true;
            app.tool.sheet.close_request = true;
        }
    menu::sheet_heading("NIEUWE VERSIE");
    // The shared update state comes with the update check; without it updating is not active,
    // and the page shows that line alone.
    const std::optional<UpdateView> state;
    sheet_text({ui::Family::Proportional, 13.0f}, ui::text_color(), update_state_text(state), width);
    menu::sheet_heading("OVER");
    sheet_text({ui::Family::Proportional, 12.0f}, ui::grey_color(), version_line(app.shell.gpu_description),
               width);
}

UpdateNoticeAnswer update_notice_body(UpdatePhase phase, std::string_view version) {
    UpdateNoticeAnswer answer;
    const float wrap = 280.0f;
    switch (phase) {
    case UpdatePhase::Idle:
        break;
    case UpdatePhase::Downloading:
        sheet_text(ui::medium_font(15.0f), ui::text_color(), i18n::trf("Brimlet %1$s downloaden…", version),
                   wrap);
        break;
    case UpdatePhase::Ready:
        sheet_text(ui::medium_font(15.0f), ui::text_color(), i18n::trf("Brimlet %1$s staat klaar", version),
                   wrap);
        sheet_text(
            {ui::Family::Proportional, 12.0f}, ui::grey_color(),
            i18n::tr("Gedownload en gecontroleerd. Je tekeningen blijven gewoon bewaard. Als je niets doet, "
                     "wordt hij bij het afsluiten geïnstalleerd."),
            wrap);
        ImGui::PushID("klaar");
        answer.restart = ui::pill_button("Nu opnieuw starten", false, true, true, false).clicked;
        ImGui::SameLine();
        answer.later = ui::pill_button("Later", false, false, true, false).clicked;
        ImGui::PopID();
        break;
    case UpdatePhase::Failed:
        sheet_text(ui::medium_font(15.0f), ui::text_color(),
                   i18n::trf("Bijwerken naar %1$s lukte niet", version), wrap);
        ImGui::PushID("mislukt");
        answer.retry = ui::pill_button(i18n::tr_in("poging", "Opnieuw"), false, false, true, false).clicked;
        ImGui::SameLine();
        answer.later = ui::pill_button("Later", false, false, true, false).clicked;
        ImGui::PopID();
        break;
    }
    return answer;
}

} // namespace tablet
