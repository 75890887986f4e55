// The login dialogs (e-mail step, code step), the question before the account is deleted,
// the account error window, and the driver's account step that shows them and applies what
// they report.
#include <algorithm>
#include <cfloat>

#include "account.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "store.h"
#include "uitext.h"
#include "utf8.h"

namespace account {

namespace {

// Draws the account window each frame, then the login dialog, the deletion question or the error
// window when AccountState calls for one. The dialog builders edit the typed fields and return a
// LoginReport, and the apply functions turn such an answer into state changes or an account job.
// The open step, the typed text and the errors live in AccountState between frames, so a dialog
// stays up until an apply step clears its state. While a job is present these dialogs start no
// second one.
constexpr float LOGIN_WIDTH = 420.0f;
constexpr float ERROR_WIDTH = 400.0f;
constexpr float PANEL_WIDTH = 720.0f;

// ImGui asks this for each incoming character: 0 keeps it, 1 drops it. The edit buffer of the code
// field therefore holds digits only.
int only_digits(ImGuiInputTextCallbackData* data) {
    return (data->EventChar >= '0' && data->EventChar <= '9') ? 0 : 1;
}

// The login error is kept as Dutch source text and translated at each draw. It goes through "%s"
// so that a percent sign in the text is not read as a format.
void error_line_and_spinner(const AccountState& a, bool busy) {
    if (!a.login_error.empty()) {
        ImGui::PushFont(ui::font(ui::Family::Proportional, 14.0f).first);
        ImGui::PushStyleColor(ImGuiCol_Text, ui::straight(red()));
        ImGui::TextWrapped("%s", i18n::tr(a.login_error).c_str());
        ImGui::PopStyleColor();
        ImGui::PopFont();
    }
    if (busy) ui::spinner(20.0f);
}

// Enter and the send button report differently, as an action name and as a button index;
// apply_login_report brings them together. Nothing here checks the address or starts a job.
LoginReport email_dialog(AccountState& a, bool busy, float width) {
    LoginReport report;
    report.backdrop = ui::dialog_backdrop("inloggen");
    ui::begin_dialog("inloggen", LOGIN_WIDTH);
    ui::heading("Inloggen");
    ui::hint_text("Vul je e-mailadres in. Je krijgt een code van 6 cijfers, een wachtwoord is niet nodig.");
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    ImGui::PushFont(ui::font(ui::Family::Proportional, 16.0f).first);
    ImGui::SetNextItemWidth(width);
    const std::string hint = i18n::tr("naam@voorbeeld.nl");
    if (ui::kit::text_field("##email", a.typed_email, hint.c_str(), ImGuiInputTextFlags_EnterReturnsTrue))
        report.action = "code";
    ImGui::PopFont();
    error_line_and_spinner(a, busy);
    // The order is a contract with apply_login_report, which reads index 0 as cancel and 1 as
    // send; labels and ids must be reordered together with it.
    constexpr std::string_view labels[] = {uitext::nl("Annuleren"), uitext::nl("Code sturen")};
    constexpr std::string_view ids[] = {"inloggen:annuleren", "inloggen:sturen"};
    report.button = ui::dialog_buttons(labels, ids);
    ui::end_dialog();
    return report;
}

// Works on a fixed buffer that is refilled from the typed code each frame and read back after the
// input, so AccountState remains the owner of the text.
LoginReport code_dialog(AccountState& a, bool busy, float width) {
    LoginReport report;
    report.backdrop = ui::dialog_backdrop("inloggen-code");
    ui::begin_dialog("inloggen-code", LOGIN_WIDTH);
    ui::heading("Code invullen");
    ui::hint_text(i18n::trf("We hebben een code gestuurd naar %1$s. Kijk ook even bij de ongewenste mail.",
                            a.code_sent_to.value_or("")));
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    ImGui::PushFont(ui::font(ui::Family::Medium, 24.0f).first);
    ImGui::SetNextItemWidth(width);
    // Six digits and the terminator need seven bytes, the size handed to ImGui. digits_only caps
    // the copy at six, and the zero fill supplies the terminator.
    char buffer[8] = {};
    const std::string before = digits_only(a.typed_code);
    std::copy(before.begin(), before.end(), buffer);
    const bool enter = ImGui::InputTextWithHint(
        "##code", "123456", buffer, 7, ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackCharFilter,
        only_digits);
    a.typed_code = digits_only(buffer);
    ImGui::PopFont();
    // Enter on a shorter code, such as "12345", reports nothing and the dialog simply stays.
    if (enter && a.typed_code.size() == 6) report.action = "login";
    error_line_and_spinner(a, busy);
    // Index 0 goes back to the address step, 1 requests another code and 2 logs in, as
    // apply_login_report expects.
    constexpr std::string_view labels[] = {uitext::nl("Ander e-mailadres"), uitext::nl("Nieuwe code"),
                                           uitext::nl("Inloggen")};
    constexpr std::string_view ids[] = {"inloggen:ander", "inloggen:nieuw", "inloggen:code"};
    report.button = ui::dialog_buttons(labels, ids);
    ui::end_dialog();
    return report;
}

} // namespace

// Keeps the first six digits and skips everything else: "12 34-5678" becomes "123456". The cap of
// six is what lets code_dialog copy the result into its small buffer.
std::string digits_only(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9' && out.size() < 6) out += c;
    return out;
}

// Takes the step that was drawn, not the current one, because the indices in the report only have
// meaning for that dialog. Leaving is handled before any action, so a cancel wins over an Enter in
// the same frame.
void apply_login_report(main_::App& app, LoginStep shown, const LoginReport& report) {
    AccountState& a = app.account;
    const bool busy = a.job.has_value();
    const auto clear_error = [&a] {
        a.login_error.clear();
        a.login_error_marker = false;
    };
    // Closed is the starting point: the early returns for cancel and backdrop rely on it, and the
    // paths that keep a dialog open set the step again.
    a.login_step = LoginStep::None;
    if (shown == LoginStep::Email && report.button == 0u) {
        clear_error();
        return;
    }
    if (shown == LoginStep::Code && report.button == 0u) {
        a.login_step = LoginStep::Email;
        clear_error();
        return;
    }
    // During a job a click outside is ignored and falls through to the line that keeps the dialog
    // open. The cancel and back buttons above do work during a job.
    if (report.backdrop && !busy) {
        clear_error();
        return;
    }
    a.login_step = shown;

    // A pressed button overrides the action that Enter reported. With neither, or with a job
    // running, the dialog just stays open.
    std::optional<std::string> action = report.action;
    if (shown == LoginStep::Email && report.button == 1u) action = "code";
    if (shown == LoginStep::Code && report.button == 1u) action = "code";
    if (shown == LoginStep::Code && report.button == 2u) action = "login";
    if (!action || busy) return;

    // The code step uses the address the code was sent to, so a new code and the login go to that
    // same address whatever the typed field holds.
    const std::string email = shown == LoginStep::Code ? a.code_sent_to.value_or("")
                                                       : std::string(utf8::trim_blanks(a.typed_email));
    if (*action == "code") {
        if (!is_valid_email(email)) {
            a.login_error = uitext::nl("Dat is geen geldig e-mailadres.");
            a.login_error_marker = true;
            return;
        }
        // The trimmed address goes back into the field, so the form shows exactly what is sent.
        a.typed_email = email;
        clear_error();
        // The address is captured by value, so the job does not depend on this call's locals.
        app.start_account_job("code", [email] { return request_code(email); });
    } else if (*action == "login") {
        if (a.typed_code.size() != 6) return;
        clear_error();
        app.start_account_job("login", [email, code = a.typed_code] { return login(email, code); });
    }
}

// Any button or a click outside closes the question; only index 1 also starts the deletion, and
// only when no other job is present.
void apply_confirm_answer(main_::App& app, std::optional<std::size_t> button, bool backdrop) {
    AccountState& a = app.account;
    if (button == 1u && !a.job) app.start_account_job("delete", [] { return delete_account(); });
    if (button || backdrop) a.confirm_delete = false;
}

void apply_error_answer(main_::App& app, std::optional<std::size_t> button, bool backdrop) {
    if (button || backdrop) app.account.panel_error.clear();
}

// The order matters: the panel's action is applied before the dialogs are looked at, so a dialog
// it opens can show in the same frame.
void account_windows(main_::App& app, ui::GuiContext&) {
    if (!app.tool.bars.account_window_open) return;
    AccountState& a = app.account;
    const bool busy = a.job.has_value();
    const bool signed_in = logged_in(app);
    const ui::Rect screen = ui::screen_rect();

    // The account window.
    {
        const bool backdrop = ui::dialog_backdrop("licentie");
        ui::begin_dialog("licentie", PANEL_WIDTH);
        const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
        // Caps the panel's height at the screen less 120, but never under 100: a screen 800 high
        // gives 680, one 200 high gives 100.
        ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, std::max(100.0f, screen.height() - 120.0f)));
        ImGui::BeginChild("##konto", ImVec2(width, 0.0f), ImGuiChildFlags_AutoResizeY, ImGuiWindowFlags_NoBackground);
        std::optional<std::string> action = account_panel(app, std::max(1.0f, ImGui::GetContentRegionAvail().x),
                                                          signed_in, busy);
        ImGui::EndChild();
        ui::end_dialog();
        // With a dialog on top, a click outside must not close the account window underneath as
        // well.
        const bool own_dialog_open = a.login_step != LoginStep::None || a.confirm_delete || !a.panel_error.empty();
        if (backdrop && !own_dialog_open) action = "close";
        if (action) apply_panel_action(app, *action);
    }
    // The panel action may have closed the window, and then none of its dialogs may be drawn.
    if (!app.tool.bars.account_window_open) return;

    // The login dialog of the open step.
    const LoginStep step = a.login_step;
    if (step != LoginStep::None) {
        const float width = ui::dialog_width(screen.width(), LOGIN_WIDTH) - 48.0f;
        // The job is looked up again, since the panel action may have started one after `busy` was
        // taken.
        const LoginReport report =
            step == LoginStep::Email ? email_dialog(a, a.job.has_value(), width) : code_dialog(a, a.job.has_value(), width);
        apply_login_report(app, step, report);
    }

    // The question before deleting.
    if (a.confirm_delete) {
        const bool backdrop = ui::dialog_backdrop("licentie-vraag");
        ui::begin_dialog("licentie-vraag", LOGIN_WIDTH);
        ui::heading("Account verwijderen?");
        // The stored value is JSON and may be something other than a string; the question then
        // shows an empty address, as it does when not signed in.
        const auto email = store::get(EMAIL_KEY);
        const std::string shown = signed_in && email.is_string() ? email.get<std::string>() : std::string();
        ui::hint_text(i18n::trf("Je account %1$s en de lijst van je toestellen worden gewist. Je tekeningen op deze "
                                "computer blijven. Dit kun je niet ongedaan maken.",
                                shown));
        constexpr std::string_view labels[] = {"Annuleren", "Verwijderen"};
        const auto button = ui::dialog_buttons(labels);
        ui::end_dialog();
        apply_confirm_answer(app, button, backdrop);
    }

    // The account error.
    if (!a.panel_error.empty()) {
        const bool backdrop = ui::dialog_backdrop("licentie-fout");
        ui::begin_dialog("licentie-fout", ERROR_WIDTH);
        ui::heading("Lukt even niet");
        ui::hint_text(a.panel_error);
        constexpr std::string_view labels[] = {"OK"};
        const auto button = ui::dialog_buttons(labels);
        ui::end_dialog();
        apply_error_answer(app, button, backdrop);
    }
}

} // namespace account
