// The action games' three dialogs: the level chooser "actie-levels", the code entry
// "actie-code" and the result "actie-eind". Each only records the answer; it is applied after
// the dialog is drawn.
#include <algorithm>

#include "game_ids.h"
#include "games.h"
#include "i18n.h"
#include "main.h"
#include "uitext.h"

namespace action {

namespace {

// Shows the dialog the running action game asks for and turns a click into one call on the game.
// dialogs() picks the window by dialog kind and runs it in games::modal_dialog through a lambda
// that fills a local optional. An unset optional means nothing was decided this frame, so the same
// dialog is drawn again on the next. level_cards() supplies the level chooser's answer as an int:
// an index from 0 for a listed level, a negative number for the road game's special entries.
struct Intro {
    std::string_view title, hint;
};

Intro intro(std::string_view game) {
    if (game == logic::ids::TEKEN_JE_WEG)
        return {uitext::nl("🚗 Teken je weg"),
                uitext::nl("Teken een weg van start naar finish en druk op ▶. Minder inkt en sneller = meer sterren.")};
    if (game == logic::ids::TEKEN_JE_REDDING)
        return {uitext::nl("🛡 Teken je redding"), uitext::nl("Teken één lijn die het figuurtje beschermt. Daarna komen de ballen!")};
    return {uitext::nl("✍️ Eén lijn"),
            uitext::nl("Trek de figuur over in één streek: je pen mag niet van het scherm, en elke lijn maar één keer.")};
}

// Only the label counts from 1: index 0 reads "1. …", while the card's id stays 0.
std::string numbered(std::size_t i, std::string_view name) { return std::to_string(i + 1) + ". " + i18n::tr(name); }

// "actie-code": true on "Spelen", false on "Terug", none while undecided.
std::optional<bool> road_code_window(std::string& code) {
    ui::heading(uitext::nl("🔑 Code van een uitdaging"));
    ImGui::SetNextItemWidth(-1.0f);
    // A std::string holds a terminator beyond its capacity, hence the + 1. The string itself goes
    // along as user data so that the callback can resize it when the typing outgrows the buffer.
    ImGui::InputText("##code", code.data(), code.capacity() + 1, ImGuiInputTextFlags_CallbackResize, ui::grow_string,
                     &code);
    // The example is painted over the field instead of being put in it, so it never becomes part
    // of the code and vanishes at the first character.
    if (code.empty()) {
        const ImVec2 r = ImGui::GetItemRectMin();
        ImGui::GetWindowDrawList()->AddText(ImVec2(r.x + 6, r.y + 4), IM_COL32(140, 140, 140, 255), "W-48213-12.4");
    }
    static constexpr std::string_view BUTTONS[] = {uitext::nl("Terug"), uitext::nl("Spelen")};
    static constexpr std::string_view IDS[] = {"", "code:spelen"};
    // The comparison depends on the order of BUTTONS: index 0 is "Terug", index 1 is "Spelen".
    if (const auto b = ui::dialog_buttons(BUTTONS, IDS)) return *b == 1;
    return std::nullopt;
}

// "actie-eind": the id of the pressed button.
std::optional<std::string> star_result_window(const ActionResult& r) {
    ui::heading(r.title);
    if (r.stars > 0) {
        std::string stars;
        // Three places are drawn whatever the score: 2 stars give ⭐⭐☆. With 0 stars the whole row
        // is left out.
        for (std::int32_t i = 0; i < 3; ++i) stars += i < r.stars ? "⭐" : "☆";
        games::text_in(ui::Family::Proportional, 28.0f, games::strong_text_colour(), stars);
    }
    ui::hint_text(r.message);
    std::vector<std::string_view> labels;
    for (const ActionButton& b : r.buttons) labels.push_back(b.label);
    // The labels were added in the order of r.buttons, so the index fits both lists; the caller
    // gets the button's id, not its label.
    if (const auto b = ui::dialog_buttons(labels); b && *b < r.buttons.size()) return r.buttons[*b].id;
    return std::nullopt;
}

} // namespace

std::optional<int> level_cards(const main_::App& app) {
    const std::string game = app.games.current_game.value_or("");
    std::optional<int> chosen;
    // The pushed id keeps the widgets of two cards apart even when their titles are equal.
    auto card = [&](int id, const std::string& title, const std::string& subtitle, bool selected) {
        ImGui::PushID(id);
        if (ui::choice_card(title, subtitle, selected).clicked) chosen = id;
        ImGui::PopID();
    };
    if (game == logic::ids::TEKEN_JE_WEG) {
        const auto levels = road_levels();
        for (std::size_t i = 0; i < levels.size(); ++i) {
            // A best time of 0 or less counts as no time yet and leaves the subtitle empty.
            const float best = stored_best(levels[i].name);
            card(static_cast<int>(i), numbered(i, levels[i].name),
                 best > 0.0f ? i18n::trf("Beste tijd: %1$s s", one_decimal(best)) : std::string(), false);
        }
        // Negative ids cannot clash with the level indices above, however many levels there are.
        card(-1, i18n::tr("📅 Level van de dag"), i18n::tr("Voor iedereen hetzelfde vandaag"), true);
        card(-2, i18n::tr("🎲 Willekeurig level"), i18n::tr("Haal je hem, daag dan iemand uit met de code"), false);
        card(-3, i18n::tr("🔑 Code invoeren"), i18n::tr("Speel het level van iemand anders"), false);
    } else if (game == logic::ids::TEKEN_JE_REDDING) {
        const auto levels = rescue_levels();
        for (std::size_t i = 0; i < levels.size(); ++i) card(static_cast<int>(i), numbered(i, levels[i].name), {}, false);
    } else {
        // Any other game id, an empty one included, lands here, just as intro() falls back to the
        // one-line text; title and cards must keep the same fallback.
        const auto shapes = one_line_shapes();
        for (std::size_t i = 0; i < shapes.size(); ++i) card(static_cast<int>(i), numbered(i, shapes[i].name), {}, false);
    }
    return chosen;
}

std::optional<int> level_chooser_window(const main_::App& app, bool& later) {
    const Intro in = intro(app.games.current_game.value_or(""));
    ui::heading(in.title);
    ui::hint_text(in.hint);
    ImGui::Dummy(ImVec2(1, 8));
    // The list grows with its cards up to this height and scrolls beyond it. A 900 high screen
    // leaves it 660, a 300 high one the minimum of 80.
    const float max_height = std::max(80.0f, ui::screen_rect().height() - 240.0f);
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, max_height));
    ImGui::BeginChild("##levels", ImVec2(0, 0), ImGuiChildFlags_AutoResizeY, ImGuiWindowFlags_None);
    const std::optional<int> chosen = level_cards(app);
    ImGui::EndChild();
    static constexpr std::string_view BUTTONS[] = {uitext::nl("Later")};
    later = ui::dialog_buttons(BUTTONS).has_value();
    return chosen;
}

void dialogs(main_::App& app) {
    if (!app.games.action) return;
    ActionGame& a = *app.games.action;
    switch (a.dialog.kind) {
    case DialogKind::None:
        return;
    case DialogKind::Levels: {
        std::optional<int> chosen;
        bool later = false;
        games::modal_dialog("actie-levels", 460.0f, [&] { chosen = level_chooser_window(app, later); });
        // A chosen card goes before "Later"; with neither, the chooser stays as it is.
        if (chosen)
            level_choice(app, *chosen);
        else if (later)
            level_later(app);
        return;
    }
    case DialogKind::CodeEntry: {
        std::optional<bool> play;
        games::modal_dialog("actie-code", 400.0f, [&] { play = road_code_window(a.dialog.code); });
        if (play) code_answer(app, *play);
        return;
    }
    case DialogKind::End: {
        std::optional<std::string> pressed;
        const bool outside =
            games::modal_dialog("actie-eind", 420.0f, [&] { pressed = star_result_window(a.dialog.result); });
        // Escape or a tap beside the card closes the result without choosing: the finished round
        // stays on the canvas and the game bar behind it can be reached again.
        if (!pressed && (outside || ui::escape_pressed())) pressed = std::string();
        // An empty id is still an answer, unlike an unset `pressed`, so the test is on the
        // optional and not on the text.
        if (pressed) end_answer(app, *pressed);
        return;
    }
    }
}

} // namespace action
