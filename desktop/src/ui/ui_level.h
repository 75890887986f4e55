#pragma once
// The level chooser: the body of the level dialog that the quick menu shows.
#include <optional>
#include <string>

#include "kit.h"

namespace ui {

// What the level dialog's body reports: a card clicked, or its one button.
struct LevelChoice {
    std::optional<int> level;
    std::optional<std::size_t> button; // "Later kiezen" at the first start, else "Annuleren"
};
// A level card's title, translated, with "  ✔" for the current level (-1: none).
std::string level_card_title(int level, int current);
LevelChoice level_chooser_ui(float available_width, bool first_start, int current);

} // namespace ui
