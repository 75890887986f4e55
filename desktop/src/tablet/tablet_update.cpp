// The update notice of both layouts: the automatic download of a newer version, the restart
// the user asked for, and the small card with the download's progress, the restart prompt or
// the failure with a retry. The help page's update buttons are here too.
#include <algorithm>
#include <cmath>

#include "i18n.h"
#include "kit.h"
#include "logger.h"
#include "main.h"
#include "tablet.h"

namespace tablet {

namespace {

using Kind = update::UpdatePhase::Kind;

// Runs the update notice: on each pass update_notice_ui takes a snapshot of the shared update
// slot, starts the automatic download, queues the installation and then shows the card.
// update_card_shown decides whether there is a card, update_notice_body draws it and only reports
// the button tapped, and apply_update_answer turns that report into ShellState flags or a change
// in the slot. A restart is only a request flag: the card and the help page's button both set it,
// and a later pass of update_notice_ui queues the install when the phase is Ready.
constexpr float CARD_WIDTH = 330.0f;
constexpr std::string_view NOTICE_TARGET = "Dabo::tablet";

// A rounded button of the card, filled (the restart) or plain.
bool card_button(const char* id, std::string_view label, std::optional<ui::Premul> fill) {
    const ui::FontSpec f = ui::medium_font(14.0f);
    const std::string text = i18n::tr(label);
    const ImVec2 ts = ui::text_size(f, text);
    // Text 17 points high would give 33, so the minimum of 36 applies; taller text makes the
    // button grow.
    const ImVec2 size(ts.x + 28.0f, std::max(ts.y + 16.0f, 36.0f));
    // Every button uses the same inner id "##knop", so the pushed id is what tells two buttons of
    // one card apart.
    ImGui::PushID(id);
    const ui::Response r = ui::kit::sense("##knop", size, true);
    ImGui::PopID();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ui::Premul back = fill.value_or(ui::raised_color());
    if (r.hovered) back = ui::pill_hover(back);
    dl->AddRectFilled(r.rect.min, r.rect.max, ui::straight(back), 10.0f);
    const ui::Premul ink = fill ? ui::opaque(0xFFFFFF) : ui::text_color();
    const ImVec2 c = r.rect.centre();
    const std::string shown = ui::kit::drawable(text);
    dl->AddText(ui::font(f.family, f.size).first, f.size, ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f),
                ui::straight(ink), shown.c_str(), shown.c_str() + shown.size());
    return r.clicked;
}

void progress_bar(std::uint64_t done, std::uint64_t total) {
    // An unknown total of 0 gives an empty bar instead of a division by zero, and the clamp holds
    // a count beyond the total at full. With 3 of 12 bytes done the fraction is 0.25, which fills
    // 82.5 of the 330 points.
    const float fraction =
        total == 0 ? 0.0f : std::clamp(static_cast<float>(static_cast<double>(done) / static_cast<double>(total)), 0.0f, 1.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 size(CARD_WIDTH, 8.0f);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y), ui::straight(ui::raised_color()), 4.0f);
    if (fraction > 0.0f)
        dl->AddRectFilled(at, ImVec2(at.x + size.x * fraction, at.y + size.y), ui::straight(ui::accent_color()), 4.0f);
    ImGui::Dummy(size);
}

ui::Premul red() {
    return ui::opaque(ui::is_dark() ? 0xEC6F57 : 0xC23A22);
}

} // namespace

bool update_card_shown(const update::UpdatePhase& phase, std::uint32_t code, bool restart_requested,
                       std::uint32_t dismissed_code) {
    switch (phase.kind) {
    case Kind::Idle:
        return false;
    case Kind::Downloading:
        // The automatic download stays out of sight; its progress shows only once a restart has
        // been asked for.
        return restart_requested;
    case Kind::Ready:
    case Kind::Failed:
        // Dismissal counts per version: after "Later" on code 42 its ready and failed cards stay
        // away, while code 43 shows again.
        return dismissed_code != code;
    }
    return false;
}

std::string update_failure_line(std::string_view error, const update::UpdateManifest& manifest) {
    // The fingerprints themselves are for the log, which keeps the whole text.
    const auto names = [&](const std::string& sha) { return sha.size() >= 8 && error.find(sha) != std::string_view::npos; };
    // The length test inside `names` matters: an empty fingerprint would be found in every text
    // and turn each error into this message.
    if (names(manifest.sha256) || names(manifest.exe_sha256))
        return i18n::tr("De vingerafdruk van het pakket klopt niet; er is niets geïnstalleerd.");
    return i18n::tr(error);
}

UpdateNoticeAnswer update_notice_body(const update::UpdatePhase& phase, std::string_view version,
                                      const update::UpdateManifest& manifest) {
    // Starts with no button tapped and stays so for Idle and Downloading, which have no buttons.
    UpdateNoticeAnswer answer;
    const ui::Premul grey = ui::grey_color();
    switch (phase.kind) {
    case Kind::Idle:
        break;
    case Kind::Downloading:
        sheet_text({ui::Family::Proportional, 14.0f}, ui::text_color(), i18n::trf("Brimlet %1$s downloaden…", version),
                   CARD_WIDTH);
        ImGui::Dummy(ImVec2(0.0f, 2.0f));
        progress_bar(phase.done, phase.total);
        break;
    case Kind::Ready:
        sheet_text({ui::Family::Proportional, 15.0f}, ui::text_color(), i18n::trf("Brimlet %1$s staat klaar", version),
                   CARD_WIDTH);
        if (!manifest.notes.empty())
            sheet_text({ui::Family::Proportional, 12.5f}, grey, i18n::tr(manifest.notes), CARD_WIDTH);
        sheet_text({ui::Family::Proportional, 12.5f}, grey,
                   i18n::tr("Gedownload en gecontroleerd. Je tekeningen blijven gewoon bewaard. Als je niets doet, "
                            "wordt hij bij het afsluiten geïnstalleerd."),
                   CARD_WIDTH);
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        answer.restart = card_button("nu", "Nu opnieuw starten", red());
        ImGui::SameLine();
        answer.later = card_button("later", "Later", std::nullopt);
        break;
    case Kind::Failed:
        sheet_text({ui::Family::Proportional, 15.0f}, ui::text_color(),
                   i18n::trf("Bijwerken naar %1$s lukte niet", version), CARD_WIDTH);
        sheet_text({ui::Family::Proportional, 12.5f}, ui::opaque(0xF09678), update_failure_line(phase.error, manifest),
                   CARD_WIDTH);
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        // The context "poging" lets the translation of this word as a new attempt differ from its
        // other uses.
        answer.retry = card_button("opnieuw", i18n::tr_in("poging", "Opnieuw"), std::nullopt);
        ImGui::SameLine();
        answer.later = card_button("later", "Later", std::nullopt);
        break;
    }
    return answer;
}

void apply_update_answer(main_::App& app, const UpdateNoticeAnswer& answer, const update::UpdateManifest& manifest) {
    main_::ShellState& shell = app.shell;
    // Only sets the flag. The install is queued by the next pass of update_notice_ui, whose check
    // comes before the card is drawn.
    if (answer.restart) shell.update_restart_requested = true;
    if (answer.retry && shell.update_slot) update::start_download(shell.update_slot, manifest, shell.gui.repaint);
    if (answer.later) {
        // After a failure "Later" also ends the failed phase; a ready update stays ready and
        // goes in when the program ends.
        if (shell.update_slot && !answer.restart) {
            std::lock_guard guard(shell.update_slot->lock);
            // Looks at the phase again under the lock, because the card was drawn from a snapshot
            // and the slot may have moved on since. Only a failure is reset. Back at Idle, the
            // automatic download does not start again for this version, since update_auto_code
            // already holds its code.
            if (shell.update_slot->phase.is(Kind::Failed)) shell.update_slot->phase = update::UpdatePhase::idle();
        }
        shell.update_dismissed_code = manifest.version_code;
    }
}

void update_buttons(main_::App& app, const update::UpdateSnapshot& state) {
    ImGui::PushID("bijwerken");
    const bool checking = state.checking;
    // A click during a running check is dropped, so no second check is requested on top of it.
    if (ui::pill_button("Nu zoeken", false, false, !checking, false).clicked && !checking && app.shell.update_slot)
        update::request_check(*app.shell.update_slot);
    if (checking) {
        ImGui::SameLine();
        ui::spinner(18.0f);
    }
    // Does not look at the dismissed code, so the restart stays within reach here after "Later" on
    // the card.
    if (state.manifest && update::is_newer(*state.manifest) && state.phase.is(Kind::Ready)) {
        if (card_button("nu", "Nu opnieuw starten", ui::accent_color())) {
            app.shell.update_restart_requested = true;
            app.tool.sheet.close_request = true;
        }
    }
    ImGui::PopID();
}

void update_notice_ui(main_::App& app, ui::GuiContext& context) {
    main_::ShellState& shell = app.shell;
    if (!shell.update_slot) return;
    // A local copy of the slot's state: the whole pass works with one consistent phase and
    // manifest, and `manifest` below refers into it.
    const update::UpdateSnapshot state = update::snapshot(*shell.update_slot);
    if (!state.manifest || !update::is_newer(*state.manifest)) return;
    const update::UpdateManifest& manifest = *state.manifest;

    // The code is noted before the download starts, so each version is fetched automatically once;
    // without it every pass that finds Idle would start another.
    if (state.phase.is(Kind::Idle) && shell.update_auto_code != manifest.version_code) {
        shell.update_auto_code = manifest.version_code;
        logger::info(NOTICE_TARGET, "nieuwe versie " + std::to_string(manifest.version_code) + " (" +
                                        manifest.version_name + "): automatisch downloaden");
        update::start_download(shell.update_slot, manifest, context.repaint);
    }
    // The queued flag keeps later passes from adding a second install action while the first is
    // waiting.
    if (state.phase.is(Kind::Ready) && shell.update_restart_requested && !shell.update_restart_queued) {
        shell.update_restart_queued = true;
        app.queue_action(main_::Action::InstallUpdate{state.phase.folder});
    }
    if (!update_card_shown(state.phase, manifest.version_code, shell.update_restart_requested,
                           shell.update_dismissed_code))
        return;

    const ui::Rect screen = ui::screen_rect();
    ui::Area area;
    area.id = "tb-bijwerken";
    area.layer = ui::Layer::Foreground;
    // The pivot below makes this point the card's top right corner: on a screen 1280 wide it lies
    // at x 1268 in the classic layout and at 1184 in the touch layout.
    area.pos = app.tool.classic_ui ? ImVec2(screen.max.x - 12.0f, 64.0f) : ImVec2(screen.max.x - 96.0f, 60.0f);
    area.pivot = ImVec2(1.0f, 0.0f);
    area.width = CARD_WIDTH;
    ui::FrameStyle frame;
    frame.fill = ui::opaque(ui::is_dark() ? 0x25221E : 0xF7F3EC);
    frame.rounding = 20.0f;
    frame.margin_side = frame.margin_top = frame.margin_bottom = 14.0f;
    frame.outline = 1.0f;
    frame.outline_color = ui::is_dark() ? ui::Premul{60, 60, 60, 60} : ui::Premul{0, 0, 0, 30};
    frame.shadow = {ImVec2(0.0f, 6.0f), 24.0f, 60};
    area.frame = frame;
    ui::begin_area(area);
    const UpdateNoticeAnswer answer = update_notice_body(state.phase, update::version_label(manifest), manifest);
    ui::end_area();
    // Applied after the area is closed, so a changed flag or phase cannot affect a half-drawn
    // card.
    apply_update_answer(app, answer, manifest);
}

} // namespace tablet
