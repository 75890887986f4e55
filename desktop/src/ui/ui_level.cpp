// The level chooser: four drawing levels and the play level, each on a card.
#include <algorithm>

#include "i18n.h"
#include "ui.h"
#include "ui_level.h"

namespace ui {

namespace {

// Lays out the level cards and a single button, and returns what was clicked in this frame without
// changing the level itself. One local helper draws each card from the text table, so the drawing
// levels and the play level differ only in their place under the captions.
struct LevelText {
    std::string_view name;
    std::string_view description;
};
// The position is the level number used by the cards and the result, so reordering entries changes
// what a click means.
constexpr LevelText LEVELS[5] = {
    {"Basis", "Penseel, gum, kleur en lagen. Rustig scherm, met uitleg."},
    {"Gemiddeld", "Plus vegen, selecteren, transformeren en eenvoudige aanpassingen."},
    {"Pro", "Alles: filters, vervormen, klonen, tekenhulp, maskers."},
    {"Expert", "Plus fijne instellingen: penseel-editor, drukcurve, .abr en PSD."},
    {"Spelen", "Tekenspelletjes voor jong en oud: raden, omkeerbril, kindertekenen."},
};

} // namespace

// Only the table look-up is clamped; the tick compares the numbers as given.
std::string level_card_title(int level, int current) {
    const std::string name = i18n::tr(LEVELS[std::clamp(level, 0, 4)].name);
    return level == current ? name + "  ✔" : name;
}

LevelChoice level_chooser_ui(float available_width, bool first_start, int current) {
    LevelChoice result;
    const float w = std::max(1.0f, available_width - 48.0f);
    ImGui::PushItemWidth(w);
    ImGui::Dummy(ImVec2(w, 0.0f));
    heading(first_start ? "Welkom bij Brimlet! Kies je niveau" : "Niveau");
    section_caption("Tekenen");
    const auto card = [&](int level) {
        // Keeps widget ids inside the cards apart by level.
        ImGui::PushID(level);
        const Response r =
            choice_card(level_card_title(level, current), LEVELS[level].description, level == current);
        demo_anchor("niveau:" + std::to_string(level), r.rect);
        // Clicking the current level is reported too.
        if (r.clicked) result.level = level;
        ImGui::PopID();
    };
    for (int level = 0; level < 4; ++level)
        card(level);
    section_caption("Of");
    card(4);
    constexpr std::string_view LATER[] = {"Later kiezen"};
    constexpr std::string_view CANCEL[] = {"Annuleren"};
    result.button = dialog_buttons(first_start ? std::span<const std::string_view>(LATER)
                                               : std::span<const std::string_view>(CANCEL));
    ImGui::PopItemWidth();
    return result;
}

} // namespace ui
