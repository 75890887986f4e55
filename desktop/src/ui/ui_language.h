#pragma once
// The language dialog: its state, rows and flags.
#include <optional>
#include <string>
#include <string_view>

#include "kit.h"

namespace ui {

struct LanguageDialogState {
    bool choice_open = false;           // first start: no language chosen yet
    std::string stored;                 // the stored "app_language" preference
    std::string current;                // the language in force
    std::optional<std::string> clicked; // a code, "" for automatic
};

// Whether a language's row is shown selected: the language in force while the choice is
// open, else the stored preference.
bool language_row_selected(const LanguageDialogState& state, std::string_view code);
// The automatic choice's line, with "  ✔" when automatic is the stored choice.
std::string automatic_choice_text(const LanguageDialogState& state);
// The body of the dialog "taal": title, the four languages and the automatic choice.
void language_dialog(LanguageDialogState& state);
// The four language rows.
void language_option(LanguageDialogState& state);
// The flag of nl, de, fr or (any other code) the English one, in the rectangle.
void paint_language_flag(ImDrawList* painter, std::string_view code, ImVec2 min, ImVec2 max);

} // namespace ui
