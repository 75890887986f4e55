// The dialogs of dice a face and its die. Each body reports what was pressed; the dice block
// applies it after the dialog was drawn.
#include <algorithm>
#include <cmath>

#include "dice.h"
#include "i18n.h"
#include "main.h"
#include "uitext.h"

namespace dice {

namespace {

using namespace std::chrono_literals;

// Draws the dialog that belongs to the dice game's current screen and passes the player's answer
// on. dice_windows picks the body by the type held in the screen variant; the body draws and
// returns a button index, a player index or a plain yes, and only then is the matching handler
// called with the app. That order matters, because a handler may replace the screen the body was
// reading. The throw screen also runs on the clock: its view is computed first, and a finished
// roll is taken before a new press is looked at.
ImU32 muted() {
    return ui::is_dark() ? IM_COL32(0xB5, 0xAB, 0x9D, 255) : IM_COL32(0x5F, 0x59, 0x53, 255);
}

// With a single button the index that dialog_buttons returns carries no news, so having one at all
// means pressed.
bool single_button(std::string_view label, std::string_view anchor) {
    const std::string_view labels[1] = {label};
    const std::string_view anchors[1] = {anchor};
    return ui::dialog_buttons(labels, anchors).has_value();
}

// The die: a white square of that side with its pips, its top-left corner at `at`, turned by
// `spin` radians.
void paint_die(ImVec2 at, std::uint8_t face, float side, float spin) {
    const ImVec2 c(at.x + side * 0.5f, at.y + side * 0.5f);
    const float cs = std::cos(spin), sn = std::sin(spin);
    // Rotates an offset from the die's centre. Screen y runs down, so a positive spin turns
    // clockwise: at a quarter turn the point (10, 0) lands at (0, 10), below the centre.
    auto turn = [&](float x, float y) { return ImVec2(c.x + x * cs - y * sn, c.y + x * sn + y * cs); };
    // Half the edge of the white square. For a side of 96 it is about 40, which leaves a rim of
    // some 8 when the die is straight; turned by 45 degrees its corners reach 0.59 of the side
    // from the centre, just past the reserved square.
    const float h = 0.42f * side;
    const ImVec2 corners[4] = {turn(-h, -h), turn(h, -h), turn(h, h), turn(-h, h)};
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 ink = IM_COL32(0x2B, 0x26, 0x22, 255);
    dl->AddConvexPolyFilled(corners, 4, IM_COL32_WHITE);
    // The outline thins with the die but stops at 2.5: a side of 24 gives 1.44, a side of 96 would
    // give 5.76 and gets 2.5.
    dl->AddPolyline(corners, 4, ink, ImDrawFlags_Closed, std::min(2.5f, 0.06f * side));
    for (const auto& [x, y] : pip_offsets(face))
        dl->AddCircleFilled(turn(x * 0.22f * side, y * 0.22f * side), 0.07f * side, ink);
}

// The die with its click response.
ui::Response die_widget(std::uint8_t face, float side, float spin) {
    // Read before the button is placed, because placing an item moves the cursor on.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("##wuerfel", ImVec2(side, side));
    ui::Response r;
    r.rect = ui::Rect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    r.hovered = ImGui::IsItemHovered();
    r.clicked = ImGui::IsItemClicked();
    paint_die(at, face, side, spin);
    return r;
}

// The faces a player rolled, as small dice in a row after the text before them.
void rolled_faces(std::span<const std::uint8_t> rolls) {
    constexpr float SIDE = 24.0f;
    for (const std::uint8_t v : rolls) {
        // Also done before the first die, so that one joins the line of the text the caller has
        // just written. The position is read after it, and Dummy then reserves the space that
        // paint_die itself does not claim.
        ImGui::SameLine(0.0f, 4.0f);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(SIDE, SIDE));
        paint_die(at, v, SIDE, 0.0f);
    }
}

// The names and the theme are written straight into s while the dialog is open; the return value
// is only the pressed button, 0 for "Later" and 1 for "Start".
std::optional<int> setup_window(screen::Setup& s) {
    std::optional<int> answer;
    games::modal_dialog("dobbel", 460.0f, [&] {
        ui::heading(uitext::nl("🎲 Dobbel een gezicht"));
        ui::hint_text(uitext::nl("Gooi de dobbelsteen en teken wat eruit komt: vorm, ogen, neus, mond, oren en haar. Wie "
                                 "maakt het grappigste gezicht?"));
        ImGui::Dummy(ImVec2(1, 8));
        games::text_in(ui::Family::Proportional, 14.0f, muted(), i18n::tr("Wie doen er mee? (namen met komma's, of leeg)"));
        ImGui::SetNextItemWidth(-1.0f);
        const std::string hint = i18n::tr("Anna, Bram, Cas");
        // ImGui edits the string's own buffer. The size counts the closing zero, hence capacity +
        // 1, and the resize callback lets the string grow when the names no longer fit.
        ImGui::InputTextWithHint("##namen", hint.c_str(), s.text.data(), s.text.capacity() + 1,
                                 ImGuiInputTextFlags_CallbackResize, ui::grow_string, &s.text);
        ImGui::Dummy(ImVec2(1, 10));
        games::text_in(ui::Family::Medium, 13.0f, muted(), i18n::tr("WAT DOBBEL JE?"));
        const auto list = themes();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i > 0) ImGui::SameLine(0.0f, 6.0f);
            // The index as ID keeps the buttons apart even if two themes have the same name.
            ImGui::PushID(static_cast<int>(i));
            if (ui::pill_button(list[i].name, s.theme == i, false, true, false).clicked) s.theme = i;
            ImGui::PopID();
        }
        const std::string_view labels[2] = {uitext::nl("Later"), uitext::nl("Start")};
        const std::string_view anchors[2] = {"", "dobbel:start"};
        if (const auto b = ui::dialog_buttons(labels, anchors)) answer = static_cast<int>(*b);
    });
    return answer;
}

bool handover_window(const DiceGame& g, std::size_t player) {
    if (player >= g.players.size()) return false;
    bool pressed = false;
    games::modal_dialog("dobbel-beurt", 420.0f, [&] {
        ui::heading(i18n::trf("Geef de computer aan %1$s", g.players[player].name));
        ui::hint_text(i18n::trf("Jij gaat een %1$s dobbelen en tekenen!", theme_label(current_theme(g))));
        pressed = single_button(uitext::nl("Ik ben er!"), "dobbel:ok");
    });
    return pressed;
}

// True when a throw was asked for.
bool throw_window(const DiceGame& g, const ThrowView& view) {
    if (g.current >= g.players.size()) return false;
    const DicePlayer& p = g.players[g.current];
    bool asked = false;
    games::modal_dialog("dobbel-gooi", 400.0f, [&] {
        // The number of rolls so far is the index of the part being thrown: after two rolls it is
        // 2, the third name. The limit keeps the index inside PART_NAMES once all parts have been
        // rolled.
        const std::size_t part = std::min(p.rolls.size(), PART_COUNT - 1);
        ui::heading(i18n::trf("%1$s: gooi voor %2$s", p.name, i18n::tr(PART_NAMES[part])));
        // Measured before the cursor is shifted and used again for the hint below. With 360
        // available the die starts (360 - 96) / 2 = 132 further right.
        const float avail = ImGui::GetContentRegionAvail().x;
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - 96.0f) * 0.5f));
        if (die_widget(view.face, 96.0f, view.tumble).clicked) asked = true;
        const std::string hint = i18n::tr("Klik op Gooi! of op de dobbelsteen.");
        // The font has to be active before CalcTextSize, or the width used for centring would
        // belong to another font.
        ImGui::PushFont(ui::font(ui::Family::Proportional, 14.0f).first);
        const float w = ImGui::CalcTextSize(hint.c_str()).x;
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - w) * 0.5f));
        ImGui::PushStyleColor(ImGuiCol_Text, muted());
        ImGui::TextUnformatted(hint.c_str());
        ImGui::PopStyleColor();
        ImGui::PopFont();
        if (single_button(uitext::nl("Gooi!"), "dobbel:gooi")) asked = true;
    });
    return asked;
}

// Serves both the gallery and the final result, told apart by `end`. The game is not const because
// the face textures are made here and kept in it. Returns 0 for "Stoppen" and 1 for the other
// button.
std::optional<int> results_window(DiceGame& g, bool end) {
    std::optional<int> answer;
    games::modal_dialog("dobbel-eind", 560.0f, [&] {
        std::string names;
        // Tied winners are joined, as in "Anna en Bram".
        for (const std::string& n : top_voted_names(g)) names += (names.empty() ? "" : " en ") + n;
        ui::heading(end ? i18n::trf("😂 Grappigste: %1$s!", names)
                        : i18n::trf("🎲 Kijk eens wat een %1$sen!", theme_label(current_theme(g))));
        const ui::Rect s = ui::screen_rect();
        // Applies to the next window, so it must come right before BeginChild. The list grows with
        // its content up to the screen height less 220, which leaves 580 on a screen of 800, and
        // scrolls beyond that; the limit never drops below 60.
        ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, std::max(60.0f, s.height() - 220.0f)));
        ImGui::BeginChild("##gezichten", ImVec2(0.0f, 0.0f), ImGuiChildFlags_AutoResizeY, 0);
        const std::size_t columns = g.players.size() == 1 ? 1 : 2;
        // One gap of 8 is taken off before dividing: 528 available gives two columns of 260.
        const float column = (ImGui::GetContentRegionAvail().x - 8.0f) / static_cast<float>(columns);
        for (std::size_t i = 0; i < g.players.size(); ++i) {
            if (i % columns != 0) ImGui::SameLine(0.0f, 8.0f);
            ImGui::BeginGroup();
            ImGui::PushID(static_cast<int>(i));
            const DicePlayer& p = g.players[i];
            const std::string line =
                end ? p.name + ": " + std::to_string(i < g.votes.size() ? g.votes[i] : 0) + " 😂" : p.name;
            ImGui::PushFont(ui::font(ui::Family::Medium, 14.0f).first);
            ImGui::PushStyleColor(ImGuiCol_Text, games::strong_text_colour());
            if (!end) ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(line.c_str());
            ImGui::PopStyleColor();
            ImGui::PopFont();
            if (!end) rolled_faces(p.rolls);
            // A texture is made the first time a face is shown and then reused under the player's
            // index. One whose name is 0 is not stored, so the next drawing tries again.
            auto t = g.face_textures.find(i);
            if (t == g.face_textures.end()) {
                if (const auto f = g.faces.find(i); f != g.faces.end()) {
                    party::CardTexture made = party::texture_on_white(f->second);
                    if (made.name() != 0) t = g.face_textures.emplace(i, std::move(made)).first;
                }
            }
            if (t != g.face_textures.end()) {
                const party::CardTexture& tex = t->second;
                // Fits both the column and a height of 220 without distortion: 400 × 440 in a
                // column of 260 gives min(0.65, 0.5) = 0.5, so 200 × 220.
                const float scale = std::min(column / static_cast<float>(tex.width()), 220.0f / static_cast<float>(tex.height()));
                ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex.name())),
                             ImVec2(tex.width() * scale, tex.height() * scale));
            } else {
                // Holds the column's width when there is no picture, so the neighbour stays in its
                // place.
                ImGui::Dummy(ImVec2(column, 1.0f));
            }
            ImGui::PopID();
            ImGui::EndGroup();
            // Closes a row after its last column or after the last player: with three players that
            // is after the second and the third.
            if (i % columns == columns - 1 || i + 1 == g.players.size()) ImGui::Dummy(ImVec2(1, 8));
        }
        ImGui::EndChild();
        // Voting takes more than one player. The button keeps index 1 under either label, so the
        // handler has to tell the meaning from the game's state.
        const bool vote = !end && g.players.size() > 1;
        const std::string_view labels[2] = {uitext::nl("Stoppen"),
                                            vote ? uitext::nl("😂 Stemmen: grappigste") : uitext::nl("Nog een keer")};
        const std::string_view anchors[2] = {"", "dobbel:verder"};
        if (const auto b = ui::dialog_buttons(labels, anchors)) answer = static_cast<int>(*b);
    });
    return answer;
}

std::optional<std::size_t> vote_window(const DiceGame& g, std::size_t voter) {
    if (voter >= g.players.size()) return std::nullopt;
    std::optional<std::size_t> chosen;
    games::modal_dialog("dobbel-stem", 400.0f, [&] {
        ui::heading(i18n::trf("%1$s: welke is het grappigst?", g.players[voter].name));
        ui::hint_text(uitext::nl("Stem stiekem op het grappigste gezicht (niet je eigen!)."));
        ImGui::Dummy(ImVec2(1, 6));
        for (std::size_t i = 0; i < g.players.size(); ++i) {
            // The voter's own card is left out, but i still counts all players, so the chosen
            // value is a real player index: with two players, voter 0 can only return 1.
            if (i == voter) continue;
            ImGui::PushID(static_cast<int>(i));
            if (ui::choice_card(g.players[i].name, "", false).clicked) chosen = i;
            ImGui::PopID();
        }
    });
    return chosen;
}

} // namespace

void dice_windows(main_::App& app) {
    if (!app.games.dice) return;
    DiceGame& g = *app.games.dice;
    if (auto* s = std::get_if<screen::Setup>(&g.screen)) {
        if (const auto a = setup_window(*s)) setup_answer(app, *a);
    } else if (const auto* h = std::get_if<screen::HandOver>(&g.screen)) {
        if (handover_window(g, h->player)) hand_over_pressed(app);
    } else if (const auto* t = std::get_if<screen::Throw>(&g.screen)) {
        const ThrowView view = throw_view(*t, app.now());
        const bool asked = throw_window(g, view);
        // A finished roll goes first; a press in that same frame is dropped.
        if (view.done)
            take_roll(app);
        else if (asked)
            throw_pressed(app);
        // Looked up again through app instead of g and t, since the handlers above may have
        // changed the screen or ended the game. While a roll is running, a new frame is asked for
        // every 30 ms to keep the die moving without any input.
        if (app.games.dice && std::holds_alternative<screen::Throw>(app.games.dice->screen) &&
            std::get<screen::Throw>(app.games.dice->screen).roll_start)
            app.shell.gui.repaint.request_after(30ms);
    } else if (std::holds_alternative<screen::Gallery>(g.screen) || std::holds_alternative<screen::End>(g.screen)) {
        if (const auto a = results_window(g, std::holds_alternative<screen::End>(g.screen))) result_answer(app, *a);
    } else if (const auto* v = std::get_if<screen::Vote>(&g.screen)) {
        if (const auto c = vote_window(g, v->voter)) vote_answer(app, *c);
    }
}

} // namespace dice
