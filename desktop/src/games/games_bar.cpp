// The game bar: title, status and the stop buttons, the simple game tools and the buttons of
// the running game. Drawing only records a mirror mode, a colour and one command; they are
// applied after the bar is drawn.
#include <algorithm>
#include <cmath>

#include "game_ids.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "online.h"
#include "store.h"
#include "uitext.h"

namespace games {

namespace {

// The round swatches the row falls back on when a challenge sets no colours of its own. A value
// holds alpha, red, green and blue from the highest byte down, as colour_swatch takes it apart:
// 0xFFE53935 is red 0xE5, green 0x39, blue 0x35. The order here is the order on the bar.
constexpr std::array<std::uint32_t, 8> GAME_COLOURS{0xFF1E1C1A, 0xFFE53935, 0xFFFF9800, 0xFFFDD835,
                                                    0xFF43A047, 0xFF1E88E5, 0xFF8E24AA, 0xFF8D6E63};
struct Pot {
    std::string_view name;
    std::uint32_t colour;
};
// Paint pots of the finger-painting game, drawn left to right. A pot's whole value, alpha byte
// included, is compared with the game pen's colour to mark it, so a new pot needs 0xFF in front as
// these have.
constexpr std::array<Pot, 5> POTS{{{"Rood", 0xFFE02B20},
                                   {"Geel", 0xFFFFD60A},
                                   {"Blauw", 0xFF1E5BD8},
                                   {"Wit", 0xFFFFFFFF},
                                   {"Zwart", 0xFF202020}}};

// What one frame of the bar recorded.
struct BarSlots {
    // Empty means no mode was clicked this frame, so the running mode stays; a click puts 1, 2 or
    // 3 here.
    std::optional<std::uint8_t> mirror;
    std::optional<std::uint32_t> colour;
    // There is room for one command a frame: a later write replaces an earlier one. The palette
    // under the row is drawn last, so its pick wins over a button.
    std::optional<std::string> command;
};

// Turns a colour channel from 0..1 into 0..255. Adding 0.5 before the cast rounds to the nearest
// byte, so 0.5 becomes 128, and a byte divided by 255 in apply_picked_colour comes back as itself.
// The clamp keeps a channel outside 0..1 from spilling into its neighbours when the bytes are
// added up.
std::uint32_t channel_byte(float v) {
    return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// The row goes on under itself where the rest of a line is too short for the next item: a
// narrow bar cuts none of its controls off.
void fit(float width) {
    // The previous item ended with SameLine, so the cursor still stands on its line; NewLine lets
    // go of that line. This has to run before the item is placed, with the width the item is going
    // to take. An item wider than the whole bar still gets placed.
    if (ImGui::GetContentRegionAvail().x < width) ImGui::NewLine();
}

// Declared ahead because button hands over to it while big_buttons is set. The default arguments
// stand here, so the definition below may not repeat them.
bool tool_button(std::string_view label, bool selected = false, std::string_view context = {});

// While the simple game tools show, the row's other buttons are as big as they are.
bool big_buttons = false;

// `context` tells apart a word with two meanings ("Opnieuw": start the round over, not redo).
bool button(std::string_view label, bool selected = false, std::string_view context = {}) {
    if (big_buttons) return tool_button(label, selected, context);
    // The toolkit's fonts have no variation selectors: the emoji are drawn without them.
    const std::string text = ui::kit::drawable(context.empty() ? i18n::tr(label) : i18n::tr_in(context, label));
    // The same width ImGui gives the button: its text plus the frame padding on both sides.
    fit(ImGui::CalcTextSize(text.c_str()).x + ImGui::GetStyle().FramePadding.x * 2.0f);
    // The push and the pop below hang on the same unchanged flag, which keeps ImGui's colour stack
    // level.
    if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetColorU32(ImGuiCol_ButtonActive));
    const bool clicked = ImGui::Button(text.c_str());
    if (selected) ImGui::PopStyleColor();
    // Leaves the line open for the next item, and the caller has to close the row with NewLine.
    // SameLine adds no item, so a caller can still ask IsItemHovered about this button for its
    // tooltip.
    ImGui::SameLine();
    return clicked;
}

// The simple game tools are as tall as the colour swatches beside them, with their labels at
// the row's text size: buttons a child's finger finds.
constexpr float TOOL_HEIGHT = 40.0f, TOOL_LABEL_SIZE = 16.0f, TOOL_PADDING = 16.0f;

// Draws the large button by hand: it measures the label, wraps the row if needed, lets sense take
// the mouse and then paints box, outline and text. A label 50 wide gives a box of 82 by 40. The
// result is the click, as with button, so the two can stand in for each other.
bool tool_button(std::string_view label, bool selected, std::string_view context) {
    const std::string text = ui::kit::drawable(context.empty() ? i18n::tr(label) : i18n::tr_in(context, label));
    const ui::FontSpec f{ui::Family::Proportional, TOOL_LABEL_SIZE};
    const ImVec2 ts = ui::text_size(f, text);
    const ImVec2 size(ts.x + 2.0f * TOOL_PADDING, TOOL_HEIGHT);
    fit(size.x);
    const ui::Response r = ui::kit::sense("##spelknop", size, true);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Selected goes before hovered: a tool that is on keeps its wash under the mouse.
    const ui::Premul fill = selected ? ui::selection_wash() : r.hovered ? ui::strong_hover_color() : ui::panel_color();
    // The toolkit's own alpha fades a disabled button.
    const auto colour = [](ui::Premul c) { return ImGui::GetColorU32(ui::straight(c)); };
    dl->AddRectFilled(r.rect.min, r.rect.max, colour(fill), 12.0f);
    dl->AddRect(r.rect.min, r.rect.max, colour(selected ? ui::accent_color() : ui::hover_wash()), 12.0f, 0,
                selected ? 2.0f : 1.0f);
    // AddText wants the top left corner of the text, so half the text's size is taken off the
    // centre.
    const ImVec2 c = r.rect.centre();
    dl->AddText(ui::font(f.family, f.size).first, f.size, ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f),
                colour(ui::text_color()), text.c_str());
    if (r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImGui::SameLine();
    return r.clicked;
}

// The header's title: an online turn or copy round played in the running game names itself.
std::string_view bar_title(const main_::App& app, std::string_view id) {
    // The id stays the same for a local and an online round, so the online state decides here;
    // other cases take the catalogue's title. The result is untranslated, and game_bar passes it
    // through i18n::tr.
    if (id == logic::ids::RADEN && online_turn_running(app)) return uitext::nl("Raad de tekening online");
    if (id == logic::ids::NATEKENEN && app.online.copy_round_open)
        return uitext::nl("Tegelijk tekenen online");
    return game_title(id);
}

// The pen colour is kept while the eraser or the smear tool is on, so comparing colours is not
// enough: with either of them on, no swatch is marked.
bool game_selected(const GamesState& g, std::uint32_t c) {
    return c == g.game_pen_colour && !g.game_eraser && !g.game_smear;
}

// Lays the row out from left to right: swatches, a gap, the mode toggle, the simple tools and then
// the running game's buttons. Each part leaves the line open for the next. There may be no early
// return: the font pushed at the start and big_buttons have to be put back at the end.
void game_bar_row(main_::App& app, BarSlots& slots) {
    GamesState& g = app.games;
    const std::string id = g.current_game.value_or("");
    // These two games keep the simple tools whatever full_tools says; ordinary_tool_mode makes the
    // same exception, and the two have to agree.
    const bool simple_game = id == logic::ids::KINDEREN || id == logic::ids::VINGERVERF;
    ImGui::PushFont(ui::font(ui::Family::Proportional, 16.0f).first);
    // 1. Colour swatches.
    if (id == logic::ids::VINGERVERF) {
        for (const Pot& pot : POTS) {
            fit(40.0f);
            if (colour_swatch(pot.colour, 40.0f, game_selected(g, pot.colour))) slots.colour = pot.colour;
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(pot.name).c_str());
            ImGui::SameLine();
        }
        // The colours last picked from the palette, newest first and at most four, as game_bar
        // keeps them. They are smaller than the pots and set apart by a gap.
        if (!g.mixed_colours.empty()) {
            ImGui::Dummy(ImVec2(8, 1));
            ImGui::SameLine();
            for (std::uint32_t c : g.mixed_colours) {
                fit(34.0f);
                if (colour_swatch(c, 34.0f, game_selected(g, c))) slots.colour = c;
                ImGui::SameLine();
            }
        }
    } else if (id != logic::ids::KINDEREN && (g.limited_colours || g.full_tools)) {
        // With the ordinary tools the colour in use is the app's tool colour, held as three
        // floats. It is packed into one number here to compare it with the swatches: {1, 0.5, 0}
        // gives 0xFFFF8000.
        const Rgb& d = app.tool.colour;
        const std::uint32_t drawing =
            0xFF000000u + channel_byte(d[0]) * 65536u + channel_byte(d[1]) * 256u + channel_byte(d[2]);
        // With the ordinary tools and no challenge colours the row shows no swatches at all.
        if (g.challenge_colours)
            for (std::uint32_t c : *g.challenge_colours) {
                fit(40.0f);
                if (colour_swatch(c, 40.0f, c == drawing)) slots.colour = c;
                ImGui::SameLine();
            }
    } else {
        // The simple tools' colours. The children's drawing game lands here even while full_tools
        // is set, because the branch above shuts it out.
        const std::vector<std::uint32_t> colours = g.challenge_colours
                                                       ? *g.challenge_colours
                                                       : std::vector<std::uint32_t>(GAME_COLOURS.begin(),
                                                                                    GAME_COLOURS.end());
        for (std::uint32_t c : colours) {
            fit(40.0f);
            if (colour_swatch(c, 40.0f, game_selected(g, c))) slots.colour = c;
            ImGui::SameLine();
        }
    }
    // 2. A space.
    ImGui::Dummy(ImVec2(12, 1));
    ImGui::SameLine();
    // 3. The tool-mode toggle.
    if (!simple_game && !g.limited_colours) {
        // The label names the mode a click leads to, not the one in use: "Simpel" shows while all
        // tools are on.
        if (button(g.full_tools ? uitext::nl("✏️ Simpel") : uitext::nl("🖌 Alles"))) slots.command = "alles";
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", i18n::tr(g.full_tools ? "Eenvoudige spelknoppen: dikke pen, vaste kleuren"
                                                           : "Alle gewone gereedschappen: penselen, lagen, vegen, kleuren")
                                        .c_str());
    }
    // 4. The game tools, big; "↩ Terug" and the game's own buttons with them while they show.
    const bool game_tools = !g.limited_colours && (!g.full_tools || simple_game);
    // A round with limited colours works with the ordinary tools, so pen width and eraser are left
    // out there even when full_tools is off.
    if (game_tools) {
        // This label also names what a click gives. At width 30 it reads "Dun" and the click sets
        // 10; at 10 it reads "Dik" and the click sets 30. The limit of 20 has to match the one in
        // run_bar_command.
        if (tool_button(g.game_pen_width > 20.0f ? uitext::nl("Dun") : uitext::nl("Dik"))) slots.command = "dik";
        if (tool_button(uitext::nl("Gum"), g.game_eraser)) slots.command = "gum";
    }
    // The id is tested first, so in other games the button is not even drawn. The same pattern is
    // used for the conditional buttons below.
    if (id == logic::ids::VINGERVERF && tool_button(uitext::nl("✋ Smeren"), g.game_smear))
        slots.command = "smeren";
    if (id == logic::ids::KINDEREN) {
        if (tool_button(uitext::nl("Netjes"), g.game_neat)) slots.command = "netjes";
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr("Rondjes en lijnen worden vanzelf netjes").c_str());
    }
    // From here until the reset below, button draws in the large form where the simple tools show.
    big_buttons = game_tools;
    if (button(uitext::nl("↩ Terug"))) slots.command = "terug";
    // The buttons of the running game.
    if (id == logic::ids::RADEN) {
        // In an online turn the row offers wiping alone; the buttons that score or skip a word
        // belong to the local round.
        if (online_turn_running(app)) {
            if (button(uitext::nl("Wissen"))) slots.command = "wissen";
        } else {
            if (button(uitext::nl("Geraden!"))) slots.command = "geraden";
            if (button(uitext::nl("Overslaan"))) slots.command = "overslaan";
            if (g.guess.scoreboard) {
                if (button(uitext::nl("🏆"))) slots.command = "tussenstand";
                if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr("Tussenstand").c_str());
            }
            // The button shows the level now in force, so its text changes after a click has
            // changed the level.
            const std::string level =
                i18n::tr(i18n::trf("Woorden: %1$s", i18n::tr(word_level_name(g.guess.level))));
            if (button(level)) slots.command = "moeilijk";
        }
    } else if (id == logic::ids::UITDAGING) {
        if (button(uitext::nl("Nieuwe challenge"))) slots.command = "challenge";
        // Offered once the single line has been drawn; the command wipes the drawing and opens the
        // line again.
        if (g.challenge.kind == ChallengeKind::OneLine && g.challenge.line_done && button(uitext::nl("Nog eens")))
            slots.command = "nogeens";
    } else if (party::is_party_game(id)) {
        if (g.party && party::finish_offered(*g.party) && button(uitext::nl("Klaar!"))) slots.command = "partyklaar";
    } else if (id == logic::ids::DOBBEL) {
        if (g.dice && dice::part_offered(*g.dice)) {
            // True when the current player has a roll for every part, which turns "Volgende" into
            // "Klaar!". The index is checked against the number of players before it is used. Both
            // labels send the same command.
            const bool last = g.dice->current < g.dice->players.size() &&
                              g.dice->players[g.dice->current].rolls.size() >= dice::PART_COUNT;
            if (button(last ? uitext::nl("Klaar!") : uitext::nl("🎲 Volgende"))) slots.command = "dobbelvolgende";
            // Stamping needs the option pictures of the catalogue; until then the button stands disabled.
            ImGui::BeginDisabled(!dice::stamp_available());
            if (button(uitext::nl("🖍 Stempel"))) slots.command = "stempel";
            ImGui::EndDisabled();
        }
    } else if (id == logic::ids::GLAZENWASSER) {
        if (cleaner::round_running(app) && button(uitext::nl("Klaar!"))) slots.command = "glazenklaar";
    } else if (action::is_action_game(id)) {
        // The action games supply their own pairs of command and label. The command is copied into
        // a string, so the slot does not lean on the list after the loop.
        for (const auto& [command, label] : action::bar_buttons(app))
            if (button(label)) slots.command = std::string(command);
    } else if (id == logic::ids::STIPPEN) {
        // One of the two buttons shows: turning the player's own drawing into dots while the game
        // waits for a shape, otherwise a new plate.
        if (dots::waits_for_shape(app)) {
            if (button(uitext::nl("Maak stippen"))) slots.command = "maakstippen";
        } else if (button(uitext::nl("Nieuwe plaat"))) {
            slots.command = "nieuweplaat";
        }
    } else if (id == logic::ids::NATEKENEN) {
        if (button(uitext::nl("Wissen"))) slots.command = "wissen";
        if (button(uitext::nl("Klaar!"))) slots.command = "klaar";
    } else {
        // A game without a branch of its own gets the plain restart. The context "spel" goes to
        // both the marking and the lookup, so the word is translated as starting over.
        if (button(uitext::nl_in("spel", "Opnieuw"), false, "spel")) slots.command = "opnieuw";
    }
    // Has to be put back: the flag outlives the frame, and the mirror mode buttons that game_bar
    // draws before this row would otherwise turn large in the next one.
    big_buttons = false;
    // Ends the line the last SameLine left open, so that what follows starts below the row.
    ImGui::NewLine();
    ImGui::PopFont();
}

} // namespace

// Says whether drawing goes through the app's own tools instead of the game pen. Limited colours
// always mean yes; otherwise it takes full_tools and a game other than the two simple ones. Finger
// painting with full_tools on and no limited colours gives false, so a picked colour goes to the
// game pen.
bool ordinary_tool_mode(const GamesState& g) {
    const std::string_view id = g.current_game ? std::string_view(*g.current_game) : std::string_view();
    return g.limited_colours || (g.full_tools && id != logic::ids::KINDEREN && id != logic::ids::VINGERVERF);
}

// Draws a round swatch and returns whether it was clicked. The whole square takes the click, not
// just the circle. The invisible button stays ImGui's last item, so a caller can hang a tooltip on
// it.
bool colour_swatch(std::uint32_t colour, float size, bool selected) {
    // Read before the button is placed, because placing it moves the cursor on.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The swatches share one label, so the colour in the id stack is what tells them apart for
    // ImGui.
    ImGui::PushID(static_cast<int>(colour));
    const bool clicked = ImGui::InvisibleButton("##staal", ImVec2(size, size));
    ImGui::PopID();
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 c(at.x + size * 0.5f, at.y + size * 0.5f);
    const float r = size * 0.5f - 1.0f;
    // The alpha byte of the colour is left out: a swatch is painted opaque.
    dl->AddCircleFilled(c, r, IM_COL32((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, 255));
    if (selected)
        dl->AddCircle(c, r, IM_COL32(255, 255, 255, 255), 0, 3.0f);
    else
        dl->AddCircle(c, r, IM_COL32(0x6E, 0x6E, 0x6E, 255), 0, 1.0f);
    return clicked;
}

// Sends a picked colour to the pen that is really in use, as ordinary_tool_mode decides.
// 0xFFFF9800 becomes the floats 1.0, 0.596 and 0.0 for the app's tool, or goes whole to the game
// pen.
void apply_picked_colour(main_::App& app, std::uint32_t c) {
    GamesState& g = app.games;
    if (ordinary_tool_mode(g)) {
        app.tool.colour = {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                           static_cast<float>(c & 0xFF) / 255.0f};
        return;
    }
    g.game_pen_colour = c;
    // Picking a colour means painting with it, so eraser and smear go off; game_selected would not
    // mark the swatch while either was on.
    g.game_eraser = false;
    g.game_smear = false;
}

// Carries out the command recorded by the bar. The first matching branch wins, so the order counts
// where a word is shared: "opnieuw" goes to the action games' branch for two of them and falls
// through to a plain wipe for the others. A word that matches nothing does nothing.
void run_bar_command(main_::App& app, std::string_view command) {
    GamesState& g = app.games;
    if (command == "stop") {
        end_game(app, false);
    } else if (command == "ander") {
        end_game(app, true);
    } else if (command == "toon" || command == "geraden" || command == "overslaan" || command == "tussenstand" ||
               command == "moeilijk") {
        guess_bar_action(app, command);
    } else if (command == "alles") {
        g.full_tools = !g.full_tools;
        // Stored after the flip, so the new choice is what gets kept.
        store::set("game_full_tools", store::Json(g.full_tools));
        app.toast(g.full_tools ? uitext::nl("Alle gereedschappen: penselen, lagen, vegen en kleuren")
                             : uitext::nl("Eenvoudige spelknoppen"));
    } else if (command == "dik") {
        g.game_pen_width = g.game_pen_width > 20.0f ? 10.0f : 30.0f;
    } else if (command == "gum") {
        g.game_eraser = !g.game_eraser;
    } else if (command == "smeren") {
        g.game_smear = !g.game_smear;
        // Switching smearing on puts the eraser away; switching it off leaves the eraser as it
        // was.
        if (g.game_smear) g.game_eraser = false;
        app.toast(g.game_smear ? uitext::nl("Veeg door de natte verf") : uitext::nl("Kies een kleur en schilder"));
    } else if (command == "netjes") {
        g.game_neat = !g.game_neat;
        app.toast(g.game_neat ? uitext::nl("Rondjes en lijnen worden vanzelf netjes") : uitext::nl("Tekenen zoals je tekent"));
    } else if (command == "terug") {
        // Undo is queued as an action of the app and not carried out here.
        app.queue_action(main_::Action{main_::Action::Undo{}});
    } else if (command == "gemengd") {
        // Nothing but the message is left to do: game_bar has already applied the picked colour
        // before it runs this command.
        app.toast(uitext::nl("Gepakt! Schilder nu met je eigen kleur op de tekening"));
    } else if (command == "nogeens") {
        refresh_layers(app);
        // Opens the line again; without this game_stroke_ended would ignore the next stroke.
        g.challenge.line_done = false;
    } else if (command == "challenge") {
        remove_game_layers(app);
        // Without a kind the status line shows the plain title, and putting the chooser off gives
        // the hint on how to come back.
        g.challenge.kind.reset();
        g.challenge_chooser_open = true;
    } else if (command == "partyklaar") {
        party::finish_drawing(app);
    } else if (command == "dobbelvolgende") {
        dice::finish_part(app);
    } else if (command == "stempel") {
        dice::stamp_part(app);
    } else if (command == "maakstippen") {
        dots::make_plate_from_drawing(app);
    } else if (command == "nieuweplaat") {
        dots::start(app);
    } else if (command == "glazenklaar") {
        // Asked again here although the button was drawn under the same condition: a command can
        // also reach this function by another way than that button.
        if (cleaner::round_running(app)) cleaner::finish_round(app);
    } else if (command == "rijden" || command == "wegwissen" || command == "levels" ||
               (command == "opnieuw" &&
                (g.current_game == logic::ids::EEN_LIJN || g.current_game == logic::ids::TEKEN_JE_REDDING))) {
        action::bar_command(app, command);
    } else if (command == "klaar") {
        // An open online round goes before a local one with a deadline. With neither of them the
        // button has no effect.
        if (app.online.copy_round_open) {
            online::submit_drawing(app);
        } else if (g.copy_round_deadline) {
            submit_copy_to_jury(app);
        }
    } else if (command == "wissen" || command == "opnieuw") {
        refresh_layers(app);
        // Wiping counts as drawing for the online round, as a finished stroke does.
        if (command == "wissen") app.online.changed = true;
    }
}

// Draws header, mirror modes, row and palette from top to bottom while clicks gather in the slots,
// and applies these at the very end. The whole bar is thus drawn from one state, and a command
// that ends the game cannot pull that state away halfway.
void game_bar(main_::App& app, bool with_header) {
    GamesState& g = app.games;
    if (!g.current_game) return;
    const std::string id = *g.current_game;
    BarSlots slots;
    ImGui::Dummy(ImVec2(1, 4));
    if (with_header) {
        ImGui::PushFont(ui::font(ui::Family::Proportional, 16.0f).first);
        ImGui::TextUnformatted(ui::kit::drawable(i18n::tr(bar_title(app, id))).c_str());
        const std::string status = status_line(app, id);
        if (!status.empty()) {
            ImGui::SameLine();
            ImGui::TextUnformatted("·");
            ImGui::SameLine();
            ImGui::TextUnformatted(ui::kit::drawable(status).c_str());
            // In a local guessing round the status text itself is a button that shows or hides the
            // word. The hover and click tests speak of the last item, so they have to follow the
            // text directly.
            if (id == logic::ids::RADEN && !online_turn_running(app)) {
                if (ImGui::IsItemHovered()) {
                    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
                    ImGui::SetTooltip("%s", i18n::tr("Klik = woord tonen of verbergen").c_str());
                }
                if (ImGui::IsItemClicked()) slots.command = "toon";
            }
        }
        ImGui::SameLine();
        // Gets the command slot itself, so the header's buttons record in the same place as the
        // row's.
        bar_header_buttons(slots.command);
        ImGui::PopFont();
    }
    ImGui::Dummy(ImVec2(1, 2));
    if (id == logic::ids::OMKEERBRIL) {
        static constexpr std::array<std::pair<std::uint8_t, std::string_view>, 3> MODES{
            {{1, uitext::nl("↔ Links-rechts")}, {2, uitext::nl("↕ Ondersteboven")}, {3, uitext::nl("↻ Allebei")}}};
        ImGui::PushFont(ui::font(ui::Family::Proportional, 16.0f).first);
        // The values are what goes into mirror_drawing, and the button whose value equals it is
        // marked. Clicking the marked one sets the same value again.
        for (const auto& [value, label] : MODES)
            if (button(label, g.mirror_drawing == value)) slots.mirror = value;
        ImGui::NewLine();
        ImGui::PopFont();
    }
    game_bar_row(app, slots);
    if (id == logic::ids::VINGERVERF) {
        // The help and its button beside the palette where the bar is wide enough, so the bar
        // takes less of the drawing.
        const float palette_width = g.mixing_palette ? static_cast<float>(g.mixing_palette->width) : 0.0f;
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        // What is left for the help text next to the palette. With 700 free, a palette of 360 and
        // a spacing of 8 there is 332, enough for side by side; with 560 free there is 192, and
        // the palette goes underneath.
        const float beside = ImGui::GetContentRegionAvail().x - palette_width - spacing;
        const bool side_by_side = g.mixing_palette && beside >= 240.0f;
        if (side_by_side) {
            ImGui::BeginGroup();
            // Holds the text to its share of the width; unwrapped to the bar's edge it would leave
            // the palette no room.
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + beside);
        }
        ImGui::TextWrapped("%s", i18n::tr("Mengpalet: 1. kies een pot en schilder op het palet  2. smeer met ✋  3. klik op je "
                                          "gemengde kleur (of houd vast): daarmee schilder je verder. Rechtsboven zie je je kleur.")
                                     .c_str());
        // The button is drawn with or without a palette; the test after it keeps a click from
        // reaching through an empty one.
        if (ImGui::Button(i18n::tr("Palet schoonmaken").c_str()) && g.mixing_palette) {
            g.mixing_palette->clear();
            g.mixing_palette->marker_shown = false;
            g.mixing_palette->changed = true;
        }
        if (side_by_side) {
            // Closed in the reverse order of opening. After EndGroup the text and its button count
            // as one item, so SameLine sets the palette beside both.
            ImGui::PopTextWrapPos();
            ImGui::EndGroup();
            ImGui::SameLine(0.0f, spacing);
        }
        if (g.mixing_palette) {
            pigment::MixingPalette& p = *g.mixing_palette;
            // The palette gets the pen's present state every frame before it is drawn, so a pot
            // clicked in this frame reaches it in the next. While erasing, the swatch shows white
            // but the brush colour stays.
            p.brush_color = g.game_pen_colour;
            p.smear_mode = g.game_smear;
            p.swatch_color = g.game_eraser ? 0xFFFFFFFFu : g.game_pen_colour;
            const auto [picked, c] = pigment::mixing_palette_ui(p, app.shell.gui.repaint);
            if (picked) {
                slots.colour = c;
                // Taken out first and then put in front, so a colour picked again moves up instead
                // of standing twice. From A B C D, picking C gives C A B D; picking a new E gives
                // E A B C, and D drops off.
                std::erase(g.mixed_colours, c);
                g.mixed_colours.insert(g.mixed_colours.begin(), c);
                if (g.mixed_colours.size() > 4) g.mixed_colours.resize(4);
                slots.command = "gemengd";
            }
        }
    }
    ImGui::Dummy(ImVec2(1, 4));
    if (slots.mirror) g.mirror_drawing = *slots.mirror;
    // Before the command, because "gemengd" tells the player that the colour is already in the
    // pen.
    if (slots.colour) apply_picked_colour(app, *slots.colour);
    // Last of all, since a command can end the game or replace its state.
    if (slots.command) run_bar_command(app, *slots.command);
}

} // namespace games
