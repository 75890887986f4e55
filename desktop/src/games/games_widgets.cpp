// The small pieces of dialog content the game windows share: the option card, the button rows
// of the game dialogs, two rows of colour swatches and the final ranking list. None keeps state:
// a click is written into the owner's slot and acted on after the window is drawn.
#include <algorithm>

#include "games.h"
#include "i18n.h"
#include "kit.h"
#include "uitext.h"

namespace games {

namespace {

// Draws rows of buttons, cards, swatches and lists into whatever ImGui window is open. The button
// functions describe their row as RowButton values, let button_row draw it and translate the
// clicked index into the code or flag their caller expects. Without a click they leave that slot
// untouched, so the caller must set it to a neutral value before the call. ranking_list ends with
// such a row itself and hands its slot on.
struct RowButton {
    std::string_view label;
    bool strong;
};

// Left to right on one line; the index of the button clicked this frame.
std::optional<std::size_t> button_row(std::initializer_list<RowButton> buttons) {
    // Stays empty in a frame without a click, which keeps "nothing" apart from index 0.
    std::optional<std::size_t> clicked;
    std::size_t i = 0;
    for (const RowButton& b : buttons) {
        if (i > 0) ImGui::SameLine();
        if (strong_button(b.label, b.strong)) clicked = i;
        ++i;
    }
    return clicked;
}

} // namespace

// The width and height are those of the content; a margin of 10 on each side comes on top. The
// title and description are translated here, so callers pass the untranslated text.
bool option_card(std::string_view title, std::string_view description, bool selected, float width, float height) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The card's size is known after its text is laid out, yet its background must lie under that
    // text. The text therefore goes into channel 1 first and the background into channel 0 later;
    // the merge puts them in the right order.
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);
    ImGui::BeginGroup();
    ImGui::SetCursorScreenPos(ImVec2(at.x + 10.0f, at.y + 10.0f));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::PushFont(ui::font(ui::Family::Medium, 15.0f).first);
    ImGui::TextUnformatted(ui::kit::drawable(i18n::tr(title)).c_str());
    ImGui::PopFont();
    if (!description.empty()) {
        ImGui::PushFont(ui::font(ui::Family::Proportional, 12.5f).first);
        ImGui::PushStyleColor(ImGuiCol_Text, selected ? IM_COL32(0xE1, 0xE1, 0xE1, 255)
                                                      : ImGui::GetColorU32(ImGuiCol_TextDisabled));
        ImGui::TextWrapped("%s", ui::kit::drawable(i18n::tr(description)).c_str());
        ImGui::PopStyleColor();
        ImGui::PopFont();
    }
    ImGui::PopTextWrapPos();
    // An empty item of full width keeps a card with a short title as wide as the others.
    ImGui::Dummy(ImVec2(width, 0.0f));
    ImGui::EndGroup();
    const ImVec2 inner = ImGui::GetItemRectMax();
    ImGui::EndGroup();
    // With at = (0, 0), width 200 and height 60 the content ends at x = 210, so the card reaches
    // 220; its bottom is at least 80 and moves down for longer text.
    const ImVec2 max(std::max(inner.x, at.x + width) + 10.0f, std::max(inner.y, at.y + 10.0f + height) + 10.0f);
    // Back to the corner, so that one invisible button covers the whole card, text included, and
    // leaves the layout cursor below it.
    ImGui::SetCursorScreenPos(at);
    // Each card's button has the same label, so the title makes its id; two cards in one window
    // need different titles.
    ImGui::PushID(std::string(title).c_str());
    const bool clicked = ImGui::InvisibleButton("##karte", ImVec2(max.x - at.x, max.y - at.y));
    const bool hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    // From here on the drawing lands beneath the text, the hover border included.
    dl->ChannelsSetCurrent(0);
    dl->AddRectFilled(at, max, selected ? IM_COL32(0x6E, 0x32, 0x28, 255) : ImGui::GetColorU32(ImGuiCol_FrameBg),
                      10.0f);
    if (hovered) dl->AddRect(at, max, ImGui::GetColorU32(ImGuiCol_Border), 10.0f);
    dl->ChannelsMerge();
    return clicked;
}

// Leaves 1 for another ball and 2 for drawing.
void ball_task_buttons(int& result) {
    if (const auto i = button_row({{uitext::nl("Nog een bal"), false}, {uitext::nl("Tekenen!"), true}}))
        result = *i == 0 ? 1 : 2;
}

// A count of 0 stands for the surprise and differs from an empty slot, which means no choice yet.
// Comparing an empty index with 0u is false, so no click changes neither slot.
void colour_count_buttons(std::optional<std::uint32_t>& count, bool& back) {
    const auto i = button_row({{uitext::nl("🎲  Verrassing"), true}, {uitext::nl("Terug"), false}});
    if (i == 0u) count = 0;
    if (i == 1u) back = true;
}

void copy_final_buttons(int& result) {
    if (const auto i = button_row({{uitext::nl("Nog een spel"), true}, {uitext::nl("Stoppen"), false}}))
        result = *i == 0 ? 1 : 2;
}

void bar_header_buttons(std::optional<std::string>& command) {
    if (const auto i = button_row({{uitext::nl("✖  Stoppen"), true}, {uitext::nl("Ander spel"), false}}))
        command = *i == 0 ? "stop" : "ander";
}

// The first button changes meaning with the table: 1 (a new match) when final, 3 (play on) in
// between. The second gives 2 in both cases.
void guess_standings_buttons(bool final, int& result) {
    const RowButton first = final ? RowButton{uitext::nl("Nog een potje"), true} : RowButton{uitext::nl("Verder"), false};
    if (const auto i = button_row({first, {uitext::nl("Klaar"), false}})) result = *i == 1 ? 2 : final ? 1 : 3;
}

// guess_windows reads 1 as starting with the typed names and 2 as playing without a table.
void guess_players_buttons(int& result) {
    if (const auto i = button_row({{uitext::nl("Start"), true}, {uitext::nl("Los spelen"), false}}))
        result = *i == 0 ? 1 : 2;
}

void task_card_swatches(std::span<const std::uint32_t> colours) {
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // Drawing on the draw list takes no room in the layout; the dummy reserves the square.
        ImGui::Dummy(ImVec2(34.0f, 34.0f));
        ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + 34.0f, at.y + 34.0f),
                                                  ui::straight(ui::opaque(colours[i])), 10.0f);
    }
}

void challenge_colour_dots(std::span<const std::uint32_t> colours) {
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // No gap between the cells: a radius of 15 in a cell of 32 already leaves 2 between dots.
        if (i > 0) ImGui::SameLine(0.0f, 0.0f);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(32.0f, 32.0f));
        ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(at.x + 16.0f, at.y + 16.0f), 15.0f,
                                                    ui::straight(ui::opaque(colours[i])));
    }
}

// Shows the rows in the order given, so the caller sorts them.
void ranking_list(std::span<const std::pair<std::string, std::int32_t>> ranked, int& result) {
    const float w = 320.0f;
    // Centres a column of 320: with 500 free it starts 90 further in, and with less than 320 it
    // stays at the left edge. Every row needs it set again, since a new line returns to the
    // margin.
    const float x = ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - w) * 0.5f);
    ImGui::PushFont(ui::font(ui::Family::Proportional, 16.0f).first);
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        ImGui::SetCursorPosX(x);
        // The place goes by position: equal points still count on 1, 2, 3.
        const std::string line = logic::trophy_label(i) + "  " + ranked[i].first + "   " +
                                 std::to_string(ranked[i].second) + i18n::tr(" punten");
        ImGui::TextUnformatted(line.c_str());
    }
    ImGui::PopFont();
    ImGui::Dummy(ImVec2(0, 6));
    copy_final_buttons(result);
}

} // namespace games
