// The games chooser "spelen", the here-or-online question "spel-waar" and the in-game buttons
// of the touch layout.
#include <algorithm>
#include <cmath>

#include "game_ids.h"
#include "i18n.h"
#include "main.h"
#include "uitext.h"

namespace games {

namespace {

// Clicked, or the primary button was let go over it: a lifted finger counts even when the
// toolkit did not credit the click to the widget.
bool pressed(const ui::Response& r) {
    return r.clicked || (r.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Left));
}

// Hover darkens a channel by 8 percent, rounded to nearest: 233 becomes 214 and 255 becomes 235.
// Without hover the value passes through unchanged.
std::uint8_t scaled(std::uint8_t v, bool hover) {
    return hover ? static_cast<std::uint8_t>(std::clamp(std::lround(v * 0.92f), 0L, 255L)) : v;
}

} // namespace

// An id without an entry in GAME_CARDS draws nothing. A press reports through one of two fields: a
// card with an online id sets outcome.card, so the place to play can still be asked, and any other
// card sets outcome.start with its game id. With no press outcome keeps what it held.
void game_card(std::string_view id, ChooserOutcome& outcome) {
    const auto index = card_index(id);
    if (!index) return;
    const GameCard& card = GAME_CARDS[*index];
    std::string subtitle = i18n::tr(card.description);
    if (!card.online_id.empty()) subtitle = i18n::trf("%1$s  ·  ook online", subtitle);
    // A game whose rules this build lacks shows its card greyed.
    ImGui::PushID(*index);
    const ui::Response r = ui::choice_card(card.name, subtitle, false, game_available(card.id));
    ImGui::PopID();
    if (!pressed(r)) return;
    if (!card.online_id.empty())
        outcome.card = *index;
    else
        outcome.start = card.id;
}

// The surprise card and the groups write to the same outcome. A press on the surprise card does
// not cut the frame short: the groups below it are still drawn.
void chooser_list(main_::App& app, ChooserOutcome& outcome) {
    const ui::Response surprise = ui::choice_card(uitext::nl("🎲  Verrassing!"), uitext::nl("Brimlet kiest een spel voor je"), false);
    if (pressed(surprise)) {
        std::vector<std::string_view> ids;
        // The draw leaves out three ids by name and each game this build cannot run, so the pick
        // can be started as it is.
        for (const GameInfo& info : GAME_INFO)
            if (info.id != logic::ids::SAMEN && info.id != logic::ids::ONLINE &&
                info.id != logic::ids::NATEKENEN_ONLINE && game_available(info.id))
                ids.push_back(info.id);
        const std::string_view id = app.games.rng.choose(ids);
        app.toast(i18n::trf("Het wordt: %1$s", i18n::tr(game_title(id))));
        // The pick goes straight into start, also for a game whose own card would have set
        // outcome.card.
        outcome.start = id;
    }
    for (const ChooserGroup& group : chooser_groups()) {
        if (!group.caption.empty()) ui::section_caption(group.caption);
        for (std::string_view id : group.ids) game_card(id, outcome);
    }
}

// The return value only tells that "Terug" was chosen; a picked game comes back through outcome.
// The caller has to look at both.
bool chooser_window(main_::App& app, ChooserOutcome& outcome) {
    ui::heading(uitext::nl("Spelen"));
    // The list gets the screen height less 200, but never under 240: a height of 1080 gives 880,
    // and a height of 400 gives 240 instead of 200.
    const float max_h = std::max(ui::screen_rect().height() - 200.0f, 240.0f);
    ImGui::BeginChild("spelen-lijst", ImVec2(0, max_h));
    chooser_list(app, outcome);
    // ImGui wants EndChild after each BeginChild, whatever BeginChild returned, so nothing between
    // the two may return early.
    ImGui::EndChild();
    const std::array<std::string_view, 1> labels{uitext::nl("Terug")};
    const std::array<std::string_view, 1> anchors{"spelen:terug"};
    return ui::dialog_buttons(labels, anchors).has_value();
}

// Returns true for "Terug" and leaves chosen untouched unless one of the two cards is pressed.
// What chosen receives is a view of the card's own id text, so the card must outlive it.
bool where_window(const GameCard& card, std::optional<std::string_view>& chosen) {
    ui::heading(card.name);
    if (pressed(ui::choice_card(uitext::nl("📱  Hier, samen op deze computer"), uitext::nl("Om de beurt aan dezelfde computer"), false)))
        chosen = card.id;
    if (pressed(ui::choice_card(uitext::nl("🌍  Online, ieder op zijn eigen apparaat"), uitext::nl("Kamer maken, code delen"), false)))
        chosen = card.online_id;
    const std::array<std::string_view, 1> labels{uitext::nl("Terug")};
    return ui::dialog_buttons(labels).has_value();
}

// Draws the button by hand over an invisible ImGui item: the item supplies the hover and click
// state, the draw list the look. Without a label only the icon is shown and the button has a fixed
// width.
ui::Response menu_button(int icon, std::optional<std::string_view> label, bool selected, std::string_view hover) {
    const bool dark = ui::is_dark();
    const std::string text = label ? i18n::tr(*label) : std::string();
    const ui::FontSpec f{ui::Family::Proportional, 15.0f};
    // The 56 is 42 up to the start of the text plus 14 of margin after it. The bare 48 is the 22
    // wide icon with 13 on either side.
    const float w = label ? ui::text_size(f, text).x + 56.0f : 48.0f;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton(text.empty() ? "##knop" : text.c_str(), ImVec2(w, 46.0f));
    ui::Response r;
    r.rect = {at, ImVec2(at.x + w, at.y + 46.0f)};
    r.hovered = ImGui::IsItemHovered();
    r.clicked = ImGui::IsItemClicked();
    ui::Premul fill = dark ? ui::Premul{0x32, 0x2E, 0x29, 255} : ui::Premul{0xE9, 0xE3, 0xD8, 255};
    // The selected fill is see-through and premultiplied, so no colour channel may exceed its
    // alpha: in the light theme red is 0x1F under an alpha of 0x26.
    if (selected) fill = dark ? ui::Premul{0x33, 0x16, 0x10, 0x38} : ui::Premul{0x1F, 0x0A, 0x06, 0x26};
    // Alpha is scaled along with the colours to keep the premultiplied ratio. The light selected
    // fill 31, 10, 6, 38 becomes 29, 9, 6, 35 under the pointer.
    fill = {scaled(fill.r, r.hovered), scaled(fill.g, r.hovered), scaled(fill.b, r.hovered), scaled(fill.a, r.hovered)};
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // ImGui blends with straight alpha, hence the conversion at the moment of drawing.
    dl->AddRectFilled(r.rect.min, r.rect.max, ui::straight(fill), 18.0f);
    const ImU32 ink = dark ? IM_COL32(0xF1, 0xEB, 0xE0, 255) : IM_COL32(0x1E, 0x1C, 0x1A, 255);
    const ImU32 accent = dark ? IM_COL32(0xEC, 0x6F, 0x57, 255) : IM_COL32(0xC2, 0x3A, 0x22, 255);
    const float cy = at.y + 23.0f;
    ui::paint_icon(static_cast<icons::Icon>(icon), {ImVec2(at.x + 13.0f, cy - 11.0f), ImVec2(at.x + 35.0f, cy + 11.0f)},
                   selected ? accent : ink);
    if (label) {
        const auto font = ui::font(f.family, f.size).first;
        dl->AddText(font, f.size, ImVec2(at.x + 42.0f, cy - ui::text_size(f, text).y * 0.5f), ink, text.c_str());
    }
    // The text goes in as an argument to "%s", so a percent sign in a translation is not read as a
    // format.
    if (r.hovered && !hover.empty()) ImGui::SetTooltip("%s", i18n::tr(hover).c_str());
    return r;
}

// Returns the number that apply_menu_choice carries out: 0 for nothing, 1 and 2 to end the game, 3
// for keeping the drawing. Nothing is changed here. In compact form the first button loses its
// label but keeps its hover text.
int game_menu(main_::App& app, bool compact) {
    int choice = 0;
    const std::string id = app.games.current_game.value_or("");
    ImGui::PushID("spelknoppen");
    if (pressed(menu_button(21, compact ? std::nullopt : std::optional<std::string_view>(uitext::nl("Stoppen")), false, uitext::nl("Stoppen"))))
        choice = 1;
    ImGui::SameLine();
    if (pressed(menu_button(40, uitext::nl("Ander spel"), false, uitext::nl("Ander spel")))) choice = 2;
    // These two games get no button for keeping the drawing, so choice 3 cannot come from them.
    if (id != logic::ids::KINDEREN && id != logic::ids::VINGERVERF) {
        ImGui::SameLine();
        if (pressed(menu_button(23, std::nullopt, app.games.keep_game_drawing, uitext::nl("Tekening bewaren in je galerij"))))
            choice = 3;
    }
    ImGui::PopID();
    return choice;
}

// Draws the menu and then the game's title, and passes the menu's choice on. Choice 4, for the
// secret word, can only arise here.
int game_pill(main_::App& app, bool compact) {
    int choice = game_menu(app, compact);
    const bool dark = ui::is_dark();
    const std::string title = i18n::tr(game_title(app.games.current_game.value_or("")));
    const ui::FontSpec f{ui::Family::Proportional, 15.0f};
    const float avail = ImGui::GetContentRegionAvail().x;
    // The title may take 62 percent of the free width in compact form and 42 percent otherwise:
    // 496 or 336 out of 800. The same limit goes to the measuring and the drawing, so the text
    // wraps where the pill was sized for it.
    const float max_text = avail * (compact ? 0.62f : 0.42f);
    const ImVec2 ts = ui::text_size(f, title, max_text);
    // The 40 is 32 in front of the text and 8 behind it. The height is at least 30, which leaves
    // the 22 high icon 4 above and below.
    const ImVec2 size(std::min(ts.x, max_text) + 40.0f, std::max(ts.y, 22.0f) + 8.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("spel-stoppen", size);
    ui::Response r;
    r.hovered = ImGui::IsItemHovered();
    r.clicked = ImGui::IsItemClicked();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 ink = dark ? IM_COL32(0xF1, 0xEB, 0xE0, 255) : IM_COL32(0x1E, 0x1C, 0x1A, 255);
    const ImU32 accent = dark ? IM_COL32(0xEC, 0x6F, 0x57, 255) : IM_COL32(0xC2, 0x3A, 0x22, 255);
    const float cy = at.y + size.y * 0.5f;
    ui::paint_icon(static_cast<icons::Icon>(40), {ImVec2(at.x + 4.0f, cy - 11.0f), ImVec2(at.x + 26.0f, cy + 11.0f)},
                   accent);
    dl->AddText(ui::font(f.family, f.size).first, f.size, ImVec2(at.x + 32.0f, cy - ts.y * 0.5f), ink, title.c_str(),
                nullptr, max_text);
    // Only a guessing game without a running online turn makes the title react; in other games it
    // is just a caption. A choice of 4 replaces what the menu returned.
    if (app.games.current_game == logic::ids::RADEN && !online_turn_running(app)) {
        if (r.hovered) ImGui::SetTooltip("%s", i18n::tr("Klik = woord tonen of verbergen").c_str());
        if (pressed(r)) choice = 4;
    }
    return choice;
}

void apply_menu_choice(main_::App& app, int choice) {
    switch (choice) {
    case 1: end_game(app, false); break;
    case 2: end_game(app, true); break;
    case 3:
        // Flipped before the toast reads it, so the message describes the new state.
        app.games.keep_game_drawing = !app.games.keep_game_drawing;
        app.toast(app.games.keep_game_drawing ? uitext::nl("Deze tekening wordt bewaard in je galerij")
                                              : uitext::nl("Niet bewaren: na het spel verdwijnt hij"));
        break;
    case 4: app.games.guess.word_shown = !app.games.guess.word_shown; break;
    default: break;
    }
}

} // namespace games

namespace games {

// Counts with a gap of 8 between tiles: n tiles take n widths and n - 1 gaps, which is why 8 is
// added to both sides of the division. At 500 wide with tiles of 120, 508 / 128 gives 3; four
// tiles would need 504.
std::size_t tile_columns(float available_width, float tile_width) {
    const float columns = std::floor((available_width + 8.0f) / (tile_width + 8.0f));
    // A tile wider than the space, or a division that gives no finite number, still yields one
    // column, so callers can divide by the result.
    return std::isfinite(columns) && columns >= 1.0f ? static_cast<std::size_t>(columns) : 1;
}

} // namespace games
