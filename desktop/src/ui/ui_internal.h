#pragma once
// What the files of the `ui` module share beside its header: the widgets' interaction
// sensing, text preparation and icon painting on the toolkit.
#include <string>
#include <string_view>

#include "ui.h"

namespace ui::kit {

// A widget's rectangle of `size` at the cursor, with click sensing when `clickable`.
Response sense(const char* id, ImVec2 size, bool clickable);
// How long a press must be held to count as a long press.
inline constexpr float LONG_PRESS_SECONDS = 0.5f;
// A press held on the last item for LONG_PRESS_SECONDS without moving, once per press.
bool long_press_on_item();
// A one-line text field bound to a string; `hint` shows while it is empty. True on a change.
bool text_field(const char* id, std::string& text, const char* hint = "", ImGuiInputTextFlags flags = 0);
// The text without joiners and variation selectors, which the toolkit would show as boxes.
std::string drawable(std::string_view text);
// One of the program's icons in the rectangle, tinted (straight colour); nothing without a
// GPU context.
void paint_icon(icons::Icon icon, Rect rect, ImU32 colour);

// The canvas rectangle of the last frame, or the screen's corner before there is one.
ImVec2 canvas_corner(const main_::App& app);
float canvas_right(const main_::App& app);

// The toolkit's strong (brighter) and weak (dimmer) text styles; texts as they are given.
ImU32 strong_text_colour();
ImU32 weak_text_colour();
void strong_label(std::string_view text);
void weak_label(std::string_view text, bool wrapped = false);
// A text field over a string that grows as the user types, with a hint while it is empty;
// a height above 0 makes it a multi-line field. True when the text changed.
bool text_field(const char* id, std::string_view hint, std::string& text, float width, float height = 0.0f);

} // namespace ui::kit
