// The games window: once a frame it draws the dialogs the game states ask for, in a fixed order,
// and acts on the answers after each dialog is drawn.
#include <algorithm>
#include <cmath>

#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "online.h"
#include "store.h"
#include "uitext.h"

namespace games {

namespace {

// Decides each frame which game dialogs are on screen and passes their answers to the games.
// games_window first handles the choice of a game, then the guessing game's dialogs, then calls
// the windows of the other games. A dialog's content runs between begin_game_dialog and
// end_game_dialog, which must stay paired; dialog_shell does that and returns the content's
// result. Answers are thus applied once the area is closed, so a game may change the state the
// dialog was drawn from. The remaining helpers supply button, text and pixel conversions.
template <class F> auto dialog_shell(std::string_view id, float maximum, F&& content) {
    begin_game_dialog(id, maximum);
    auto result = content();
    end_game_dialog();
    return result;
}

// The text is passed as an argument to "%s", so a percent sign in a name or word is not read as a
// format.
void label(std::string_view text, float size = 16.0f) {
    const auto [font, built] = ui::font(ui::Family::Proportional, size);
    (void)built;
    ImGui::PushFont(font);
    ImGui::TextWrapped("%s", ui::kit::drawable(text).c_str());
    ImGui::PopFont();
}

// ---- The guessing game's windows

void guess_windows(main_::App& app) {
    // Shows at most one dialog per frame, in the order player names, handover, who guessed,
    // standings. Each of the first three returns after its answer, so a state set by that answer
    // gets its dialog in the next frame at the earliest.
    GuessGame& q = app.games.guess;
    if (q.player_text) {
        ui::dialog_backdrop("raden-spelers");
        int answer = dialog_shell("raden-spelers", 380.0f, [&] {
            ui::heading(uitext::nl("🗣 Raad de tekening"));
            label(i18n::tr("Wie doen er mee? Eén naam per regel. Om de beurt teken je, de rest raadt. Na 2 beurten per "
                           "speler volgt de ranglijst."));
            const std::string hint = i18n::tr("Bijv.\nAnna\nBram\nCas");
            // ImGui edits the string's own buffer; the extra 1 is the room for the closing zero.
            // When the text outgrows it, the resize callback enlarges the string, which it
            // receives as the last argument.
            ImGui::InputTextMultiline("##spelers", q.player_text->data(), q.player_text->capacity() + 1,
                                      ImVec2(-1.0f, 120.0f), ImGuiInputTextFlags_CallbackResize, ui::grow_string,
                                      &*q.player_text);
            // The multiline field takes no hint text, so the example is painted over it while it
            // is empty.
            if (q.player_text->empty()) {
                const ImVec2 r = ImGui::GetItemRectMin();
                ImGui::GetWindowDrawList()->AddText(ImVec2(r.x + 6, r.y + 4), IM_COL32(140, 140, 140, 255),
                                                    hint.c_str());
            }
            int a = 0;
            guess_players_buttons(a);
            return a;
        });
        if (answer == 1) guess_start_players(app);
        if (answer == 2) guess_play_loose(app);
        return;
    }
    // Without names there is no drawer, and the modulo below would divide by zero.
    if (!q.scoreboard || q.scoreboard->names.empty()) return;
    logic::Scoreboard& b = *q.scoreboard;
    const std::string drawer = b.names[b.turn % b.names.size()];
    // After the last turn nobody is left to hand over to, even if the flag is still set.
    if (q.handover_pending && b.turn < b.total_turns()) {
        ui::dialog_backdrop("raden-beurt");
        const bool ready = dialog_shell("raden-beurt", 360.0f, [&] {
            ui::heading(i18n::trf("✏️ %1$s tekent", drawer));
            label(i18n::trf("Geef de computer aan %1$s. Klik daarna bovenin op het woord om het te zien (alleen jij!).",
                            drawer));
            return strong_button(uitext::nl("Klaar voor"), true);
        });
        if (ready) guess_ready(app);
        return;
    }
    if (q.who_guessed) {
        ui::dialog_backdrop("raden-wie");
        // Two levels of optional: the outer one is empty until a button is clicked, the inner one
        // is empty when the answer is that nobody guessed it.
        std::optional<std::optional<std::size_t>> pick;
        dialog_shell("raden-wie", 300.0f, [&] {
            ui::heading(i18n::trf("Wie raadde \"%1$s\"?", q.word));
            const auto [font, built] = ui::font(ui::Family::Proportional, 16.0f);
            (void)built;
            for (std::size_t i = 0; i < b.names.size(); ++i) {
                // The drawer knows the word and is left out; the index still counts that player,
                // so it fits the scoreboard.
                if (i == b.turn % b.names.size()) continue;
                // The index makes the button's id, so it does not depend on the name shown.
                ImGui::PushID(static_cast<int>(i));
                ImGui::PushFont(font);
                if (ImGui::Button(b.names[i].c_str(), ImVec2(280, 32))) pick = std::optional<std::size_t>(i);
                ImGui::PopFont();
                ImGui::PopID();
            }
            if (strong_button(uitext::nl("Toch niet"), false)) pick = std::optional<std::size_t>();
            return 0;
        });
        if (pick) guess_pick(app, *pick);
        return;
    }
    if (q.standings) {
        // The optional says whether the standings are open, its value whether they are final.
        const bool final = *q.standings;
        ui::dialog_backdrop("raden-stand");
        const int answer = dialog_shell("raden-stand", 320.0f, [&] {
            // The turn counts from 0 and is shown from 1, capped at the total: turn 6 of 6 shows
            // 6, not 7.
            if (final)
                ui::heading(uitext::nl("🏆 Ranglijst"));
            else
                ui::heading(i18n::trf("🏆 Tussenstand (beurt %1$s/%2$s)", std::min(b.turn + 1, b.total_turns()),
                                      b.total_turns()));
            for (const logic::RankRow& row : b.ranking()) {
                label(logic::place_label(row.place) + "  " + row.name + "   " +
                          i18n::trn(row.points, "%1$s punt", "%1$s punten", row.points),
                      17.0f);
            }
            int a = 0;
            guess_standings_buttons(final, a);
            return a;
        });
        if (answer != 0) guess_standings_answer(app, answer);
    }
}

} // namespace

// Must be closed with end_game_dialog. The dialog is centred on the screen and sits on the tooltip
// layer.
void begin_game_dialog(std::string_view id, float maximum) {
    const ui::Rect s = ui::screen_rect();
    ui::Area a;
    a.id = ui::id_pair("spel", id);
    a.layer = ui::Layer::Tooltip;
    a.pos = s.centre();
    a.pivot = ImVec2(0.5f, 0.5f);
    // The maximum covers the frame with its side margins of 24, the area's width only the content:
    // 380 on a screen 1000 wide leaves 332, and on one 300 wide 268 remains and leaves 220. The
    // lower limit of 1 keeps a tiny window from giving a negative size.
    const float width = std::min(s.width() - 32.0f, maximum);
    a.width = std::max(1.0f, width - 48.0f);
    a.max_height = std::max(1.0f, s.height() - 48.0f);
    ui::FrameStyle f;
    f.fill = ui::is_dark() ? ui::Premul{0x25, 0x22, 0x1E, 255} : ui::Premul{255, 255, 255, 255};
    f.rounding = 6.0f;
    f.margin_side = 24.0f;
    f.margin_top = 22.0f;
    f.margin_bottom = 10.0f;
    f.shadow = ui::Shadow{ImVec2(0, 10), 32.0f, 0x5A};
    a.frame = f;
    ui::begin_area(a);
    // Keeps equal button labels in different dialogs apart; end_game_dialog pops it before the
    // area closes.
    ImGui::PushID(std::string(id).c_str());
}

void end_game_dialog() {
    ImGui::PopID();
    (void)ui::end_area();
}

// Translates the label itself, so callers pass the untranslated text.
bool strong_button(std::string_view label, bool strong, ImVec2 size) {
    const std::string text = ui::kit::drawable(i18n::tr(label));
    // The current font size is kept and just the family changes; the pop further down hangs on the
    // same flag, so the font stack stays balanced.
    if (strong) ImGui::PushFont(ui::font(ui::Family::Medium, ImGui::GetFontSize()).first);
    const bool clicked = ImGui::Button(text.c_str(), size);
    // A button that a new host or a closed window brings under the pointer takes no press made
    // at what lay there before.
    ui::kit::refuse_press_of_new_item(true);
    if (strong) ImGui::PopFont();
    return clicked;
}

// Makes four bytes per coverage value, with the colour already multiplied by the alpha. The top
// byte of the colour is ignored. Coverage 0.5 with 0xFF8000 gives 128, 64, 0 and alpha 128.
std::vector<std::uint8_t> mask_to_rgba(std::span<const float> coverage, std::uint32_t colour) {
    std::vector<std::uint8_t> out(coverage.size() * 4, 0);
    const float rgb[3] = {static_cast<float>((colour >> 16) & 0xFF), static_cast<float>((colour >> 8) & 0xFF),
                          static_cast<float>(colour & 0xFF)};
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); };
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        // Written as a negation so that NaN is skipped too; such pixels keep the zeros they were
        // created with.
        if (!(coverage[i] > 0.0f)) continue;
        const float a = std::min(coverage[i], 1.0f);
        for (int c = 0; c < 3; ++c) out[i * 4 + c] = byte(a * rgb[c]);
        out[i * 4 + 3] = byte(a * 255.0f);
    }
    return out;
}

// Reads x and y in turn and scales them: 0.5, 0.25 on 800 × 600 becomes (400, 150). A last value
// without a partner is dropped, so 5 values give 2 points.
std::vector<std::pair<float, float>> canvas_points(std::span<const float> normalised, std::uint32_t width,
                                                   std::uint32_t height) {
    std::vector<std::pair<float, float>> out;
    for (std::size_t i = 0; i + 1 < normalised.size(); i += 2)
        out.emplace_back(normalised[i] * static_cast<float>(width), normalised[i + 1] * static_cast<float>(height));
    return out;
}

void games_window(main_::App& app, ui::GuiContext&) {
    GamesState& g = app.games;
    // The level chooser's "Spelen" asks for the hub.
    if (std::exchange(app.tool.menus.games_hub, false)) g.chooser_open = true;
    // 1: where to play, else the chooser.
    if (g.where_card) {
        // An index past the end falls back to the last card. The reference points into the table,
        // not into the state, so clearing where_card below does not touch it.
        const GameCard& card = GAME_CARDS[std::min(*g.where_card, GAME_COUNT - 1)];
        const bool backdrop = ui::dialog_backdrop("spel-waar");
        std::optional<std::string_view> chosen;
        const bool back = dialog_shell("spel-waar", 440.0f, [&] { return where_window(card, chosen); });
        if (back || backdrop || chosen) {
            g.where_card.reset();
            // Going back opens the chooser again; a game chosen or a true from the backdrop leaves
            // both closed.
            g.chooser_open = back;
            if (chosen) start_game(app, *chosen);
        }
    } else if (g.chooser_open) {
        const bool backdrop = ui::dialog_backdrop("spelen");
        ChooserOutcome outcome;
        const bool back = dialog_shell("spelen", 520.0f, [&] { return chooser_window(app, outcome); });
        // Closing goes before a card picked in the same frame.
        if (back || backdrop) {
            g.chooser_open = false;
        } else if (outcome.card) {
            g.chooser_open = false;
            // The next question appears in the next frame, through the branch above.
            g.where_card = *outcome.card;
        } else if (outcome.start) {
            start_game(app, *outcome.start);
        }
    }
    // 2: the guessing game.
    guess_windows(app);
    // 3, 4: the ball machine, then the task pill.
    ball_machine_window(app);
    // Called every frame, also during a game: it checks for itself whether there is a pill to
    // show.
    task_pill_window(app);
    // 5-7: the online games' task pill, jury and round windows and the lobby.
    online::online_windows(app);
    // 8-10: the party games, connect the dots and dice a face.
    party::party_windows(app);
    dots::windows(app);
    dice::dice_windows(app);
    // 11: the action games: the clock and physics, then their dialog.
    if (g.action) {
        // The step comes before the dialogs, so they show the state it leaves behind.
        action::frame_update(app);
        action::dialogs(app);
    }
    // 12, 13: the window cleaner: its tick, set-up and result.
    cleaner::windows(app);
    // 14: the example card, the challenges' windows and the copy game's windows.
    if (g.current_game) {
        // These three are called while a game is current, after the steps above have had the
        // chance to end it.
        copy_example_card(app);
        challenge_windows(app);
        copy_windows(app);
    }
}

ImU32 strong_text_colour() {
    return ui::is_dark() ? IM_COL32(0xF1, 0xEB, 0xE0, 255) : IM_COL32(0x1E, 0x1C, 0x1A, 255);
}

// Colour and font are popped again, so text drawn afterwards keeps its own style.
void text_in(ui::Family family, float size, ImU32 colour, std::string_view text) {
    ImGui::PushFont(ui::font(family, size).first);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", ui::kit::drawable(text).c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

} // namespace games
