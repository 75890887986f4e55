#pragma once
// What tests read of the GUI toolkit's windows and items, without its inner header: each
// window as the last frame left it, the item under the pointer, and an item made active as a
// click would.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit.h"

namespace ui::probe {

struct Window {
    std::string name;
    ImGuiWindowFlags flags = 0;
    // Drawn in the last frame, and in the frame before it.
    bool active = false, was_active = false;
    ImVec2 pos{0, 0}, size{0, 0};
    ImVec2 padding{0, 0};
    ImVec2 content_size{0, 0};
    // Inside the decorations; where the content is laid out; the menu bar's strip.
    Rect inner, work, menu_bar;
    // Where the content started and how far it reached.
    ImVec2 cursor_start{0, 0}, cursor_max{0, 0};
    Rect rect() const { return {pos, ImVec2(pos.x + size.x, pos.y + size.y)}; }
};

// The window of that name in the current context; none when it was never made.
std::optional<Window> find_window(std::string_view name);
// Every window of the context, in the toolkit's order.
std::vector<Window> windows(ImGuiContext* context);
std::vector<Window> windows();
// The item under the pointer in the last frame; 0 for none.
ImGuiID hovered_id();
// Makes the item `label` of the named window active, as a click on it would (a text field
// then takes typing).
void activate_item(std::string_view window, const char* label);

} // namespace ui::probe
