// The window layer's input into the current GUI context, the same for the window's frames and
// for the file dialog's frames of its own.
#include <SDL.h>

#include "imgui_impl_sdl2.h"
#include "main.h"

namespace main_ {

void gui_event(const SDL_Event& event) {
    // The toolkit's backend gives a press no position: it would land where the last motion was,
    // and after a jump of the pointer (a pen, a touch, a warp) that is the control the pointer
    // came from.
    if ((event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) &&
        event.button.which != SDL_TOUCH_MOUSEID)
        ImGui::GetIO().AddMousePosEvent(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
    ImGui_ImplSDL2_ProcessEvent(&event);
}

bool gui_platform_frame(SDL_Window* window) {
    ImGui_ImplSDL2_NewFrame();
    // The pointer's place now comes last in the toolkit's queue: a press waiting there keeps the
    // place it was made at, which comes before it, and the backend's own guess from the window
    // layer's global pointer state, which it adds while no button is held, may be stale.
    const std::optional<ImVec2> at = window ? pointer_in_window(window) : std::nullopt;
    if (!at) return false;
    ImGuiIO& io = ImGui::GetIO();
    const bool moved = at->x != io.MousePos.x || at->y != io.MousePos.y;
    io.AddMousePosEvent(at->x, at->y);
    return moved;
}

} // namespace main_
