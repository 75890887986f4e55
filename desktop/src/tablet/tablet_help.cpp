// The "Brimlet" page of the "Acties" sheet: help entries, the update state and the version
// line; and the content of the update notice.
#include <functional>

#include "build_info.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "menu.h"
#include "net.h"
#include "social.h"
#include "store.h"
#include "tablet.h"

namespace tablet {

// Builds the sheet page with the help entries, the update state and the version line.
// `help_menu_ui` draws it top to bottom: a tapped entry runs its action and asks the sheet to
// close, then one snapshot of the update slot feeds both `update_state_text` and the update
// buttons. The text goes from the least to the most known: no snapshot, no manifest, a manifest
// that is not newer, and only then the phase of the download. Without an update slot the page
// still shows a state line, but no explanation or buttons.
std::string update_state_text(const std::optional<update::UpdateSnapshot>& state) {
    if (!state) return i18n::tr("Bijwerken is niet actief.");
    // Without a manifest, a nonzero check time means that a check was made and brought nothing;
    // zero means that none has been made yet.
    if (!state->manifest)
        return i18n::tr(state->last_check_ms
                            ? "De Brimlet-server was niet bereikbaar; Brimlet probeert het later opnieuw."
                            : "Nog niet gekeken.");
    const update::UpdateManifest& m = *state->manifest;
    if (!update::is_newer(m)) return i18n::tr("Je hebt de nieuwste versie.");
    using Kind = update::UpdatePhase::Kind;
    switch (state->phase.kind) {
    case Kind::Idle:
        return i18n::trf("Nieuwe versie %1$s gevonden.", m.version_name);
    case Kind::Downloading:
        return i18n::trf("Brimlet %1$s wordt gedownload…", m.version_name);
    case Kind::Ready:
        return i18n::trf(
            "Brimlet %1$s staat klaar; wordt geïnstalleerd bij afsluiten of met \"Nu opnieuw starten\".",
            m.version_name);
    // Leaves the switch for the return below it, so a phase outside the listed kinds also ends in
    // a text.
    case Kind::Failed:
        break;
    }
    return i18n::trf("Brimlet %1$s: downloaden mislukt (%2$s).", m.version_name, i18n::tr(state->phase.error));
}

std::string version_line(std::string_view gpu_description) {
    return i18n::trf("Brimlet %1$s · eigen tekenengine (OpenGL-shaders, zelfgeschreven penselen) · %2$s",
                     build_info::VERSION_NAME, gpu_description);
}

std::string video_channel_url() {
    // Read at each call, so a changed setting counts from the next tap on; an empty or absent one
    // gives the built-in channel.
    const std::string chosen = store::get_string(VIDEO_CHANNEL_KEY);
    return chosen.empty() ? std::string(DEFAULT_VIDEO_CHANNEL) : chosen;
}

void help_menu_ui(main_::App& app, float width) {
    struct Entry {
        std::string_view label, shortcut;
        std::function<void()> run; // none: the row waits for what it would open
    };
    // Built again on each draw; the actions hold `app` by reference and run within this same call.
    const Entry entries[] = {
        {"Idee of wens doorgeven", "", [&app] { social::open_wish_dialog(app); }},
        {"Brimlet op YouTube (tekenlessen)", "", [] { net::open_url(video_channel_url()); }},
        {"Je Brimlet-account", "", [&app] { app.tool.bars.account_window_open = true; }},
        {"Sneltoetsen", "F1", [&app] { app.tool.screens.help_open = true; }},
        {"Woordenlijst Engels", "", [&app] { app.tool.bars.word_list_open = true; }},
    };
    for (const Entry& e : entries)
        if (menu::sheet_row(e.label, e.shortcut, e.run != nullptr)) {
            e.run();
            app.tool.sheet.close_request = true;
        }
    menu::sheet_heading("NIEUWE VERSIE");
    std::optional<update::UpdateSnapshot> state;
    if (app.shell.update_slot) state = update::snapshot(*app.shell.update_slot);
    sheet_text({ui::Family::Proportional, 13.0f}, ui::text_color(), update_state_text(state), width);
    if (state) {
        sheet_text({ui::Family::Proportional, 11.5f}, ui::grey_color(),
                   i18n::tr("Brimlet kijkt zelf elke paar uur of er een nieuwe versie is, downloadt hem op de "
                            "achtergrond, controleert de vingerafdruk (sha256) en installeert hem bij het afsluiten."),
                   width);
        update_buttons(app, *state);
    }
    menu::sheet_heading("OVER");
    sheet_text({ui::Family::Proportional, 12.0f}, ui::grey_color(), version_line(app.shell.gpu_description),
               width);
}

} // namespace tablet
