#pragma once
// What the files of the `ai` module's windows share: the dialog frame and its buttons.
#include <string>
#include <string_view>

#include "i18n.h"
#include "kit.h"

namespace ai::detail {

inline constexpr ImGuiWindowFlags DIALOG_FLAGS = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                                 ImGuiWindowFlags_AlwaysAutoResize |
                                                 ImGuiWindowFlags_NoSavedSettings;

// The next toolkit window goes in the middle of the screen.
void centre_next_window();
// A button that also counts a pointer release over it (a touch tap the toolkit missed); a bold
// one is the dialog's confirming button.
bool button(std::string_view dutch, bool bold);
// A translated label wrapped at `width`.
void wrapped(std::string_view dutch, float width);
// A window's name: its Dutch title shown translated, with the Dutch title as its id.
inline std::string window_name(const char* dutch) {
    return i18n::tr(dutch) + "###" + dutch;
}

} // namespace ai::detail
