// The toolkit's window records read for tests (probe.h).
#include "imgui_internal.h"
#include "probe.h"

namespace ui::probe {

namespace {

Rect rect_of(const ImRect& r) {
    return {r.Min, r.Max};
}

Window window_of(const ImGuiWindow& w) {
    Window out;
    out.name = w.Name;
    out.flags = w.Flags;
    out.active = w.Active;
    out.was_active = w.WasActive;
    out.pos = w.Pos;
    out.size = w.Size;
    out.padding = w.WindowPadding;
    out.content_size = w.ContentSize;
    out.inner = rect_of(w.InnerRect);
    out.work = rect_of(w.WorkRect);
    out.menu_bar = rect_of(w.MenuBarRect());
    out.cursor_start = w.DC.CursorStartPos;
    out.cursor_max = w.DC.CursorMaxPos;
    return out;
}

} // namespace

// ImGui keeps a window's record after it stops being drawn, so a result does not prove that the
// window is showing; its active field tells that. The name is copied to a std::string to get the
// terminator ImGui needs.
std::optional<Window> find_window(std::string_view name) {
    const ImGuiWindow* w = ImGui::FindWindowByName(std::string(name).c_str());
    if (!w) return std::nullopt;
    return window_of(*w);
}

// Keeps the order of the context's own list, inactive windows included.
std::vector<Window> windows(ImGuiContext* context) {
    std::vector<Window> out;
    for (const ImGuiWindow* w : context->Windows)
        out.push_back(window_of(*w));
    return out;
}

std::vector<Window> windows() {
    return windows(ImGui::GetCurrentContext());
}

// Zero when no item is hovered.
ImGuiID hovered_id() {
    return ImGui::GetCurrentContext()->HoveredId;
}

// The label is hashed against the window's ID stack, so an item submitted under a further PushID
// is not reached by its label alone. ImGui queues the activation for the next frame. An unknown
// window is ignored.
void activate_item(std::string_view window, const char* label) {
    if (ImGuiWindow* w = ImGui::FindWindowByName(std::string(window).c_str())) ImGui::ActivateItemByID(w->GetID(label));
}

} // namespace ui::probe
