// What the program reads and sets of the GUI toolkit's inner state: the input it holds, the
// windows and popups it shows, its ids and its clock. The rest of the program goes through
// these functions, so that the toolkit's internals stay behind the kit.
#include <algorithm>

#include "imgui_internal.h"
#include "kit.h"

namespace ui::kit {

// Wraps Dear ImGui internals in small calls. Most work on the current context, which must be set.
// Those that take a context use that one, and window_still_fitting makes it current for a moment.
// Waiting input is read from the queue of events not yet handled, while frame_key_presses reads
// the trail of those the frame has handled.
void vertical_separator() {
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
}

// Length 0 makes the hash read up to the terminating null.
ImGuiID sub_id(ImGuiID seed, const char* text) {
    return ImHashStr(text, 0, seed);
}

ImGuiID active_id() {
    return ImGui::GetActiveID();
}

bool in_popup() {
    return (ImGui::GetCurrentWindow()->Flags & ImGuiWindowFlags_Popup) != 0;
}

// GetCurrentWindow writes to the window it returns, so the pointer is tested first; without a
// window the scale is 1.
float window_font_scale() {
    return ImGui::GetCurrentContext()->CurrentWindow ? ImGui::GetCurrentWindow()->FontWindowScale : 1.0f;
}

ImVec2 window_next_fit_size() {
    ImGuiWindow* w = ImGui::GetCurrentContext()->CurrentWindow;
    return w ? ImGui::CalcWindowNextAutoFitSize(w) : ImVec2(0, 0);
}

// The hook callback can capture nothing, so the function pointer travels in UserData.
// AddContextHook stores a copy, which lets the local hook go out of scope.
void on_context_end(ImGuiContext* context, void (*ended)(ImGuiContext*)) {
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.UserData = reinterpret_cast<void*>(ended);
    hook.Callback = [](ImGuiContext* gone, ImGuiContextHook* self) {
        reinterpret_cast<void (*)(ImGuiContext*)>(self->UserData)(gone);
    };
    ImGui::AddContextHook(context, &hook);
}

// The next NewFrame adds its delta time to this value.
void set_time(double seconds) {
    ImGui::GetCurrentContext()->Time = seconds;
}

// io holds the modifiers as they are after the frame's events. This rebuilds their state at the
// start of the frame and replays the trail, so Ctrl down, Z down, Ctrl up within one frame still
// reports Z with Ctrl.
std::vector<KeyEvent> frame_key_presses() {
    const ImGuiContext* g = ImGui::GetCurrentContext();
    std::vector<KeyEvent> presses;
    const ImGuiIO& io = ImGui::GetIO();
    struct Mod {
        ImGuiKey key;
        bool down;
        bool seen = false;
    };
    // The order matters: the presses below read Ctrl, Shift and Alt by index.
    Mod mods[] = {{ImGuiMod_Ctrl, io.KeyCtrl}, {ImGuiMod_Shift, io.KeyShift}, {ImGuiMod_Alt, io.KeyAlt}};
    for (const ImGuiInputEvent& e : g->InputEventsTrail)
        for (Mod& m : mods)
            if (e.Type == ImGuiInputEventType_Key && e.Key.Key == m.key && !m.seen) {
                // The first event of a modifier is a change, so before it the state was the
                // opposite.
                m.down = !e.Key.Down;
                m.seen = true;
            }
    for (const ImGuiInputEvent& e : g->InputEventsTrail) {
        if (e.Type != ImGuiInputEventType_Key) continue;
        const ImGuiKey k = e.Key.Key;
        bool is_mod = false;
        for (Mod& m : mods)
            if (k == m.key) {
                m.down = e.Key.Down;
                is_mod = true;
            }
        // Gamepad and mouse keys are left out. The physical left and right Ctrl keys are keyboard
        // keys, not ImGuiMod values, and are reported.
        if (!is_mod && e.Key.Down && ImGui::IsKeyboardKey(k))
            presses.push_back({k, mods[0].down, mods[1].down, mods[2].down});
    }
    return presses;
}

// The lock hides the key until the frame ends from checks that do not name this owner.
void take_key(ImGuiKey key, const char* owner) {
    ImGui::SetKeyOwner(key, ImGui::GetID(owner), ImGuiInputFlags_LockThisFrame);
}

bool press_waiting(const ImGuiContext& context) {
    return std::ranges::any_of(context.InputEventsQueue, [](const ImGuiInputEvent& e) {
        return e.Type == ImGuiInputEventType_MouseButton && e.MouseButton.Down;
    });
}

bool input_waiting(const ImGuiContext& context) {
    return !context.InputEventsQueue.empty();
}

bool modal_open() {
    return ImGui::GetTopMostPopupModal() != nullptr;
}

// Pressing a window's empty area makes its MoveId active; that does not count as a control.
bool control_active() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.ActiveId != 0 && (!g.ActiveIdWindow || g.ActiveId != g.ActiveIdWindow->MoveId);
}

std::vector<ImGuiID> input_window_ids(const ImGuiContext& context) {
    std::vector<ImGuiID> ids;
    for (const ImGuiWindow* w : context.Windows)
        if (w->Active && !(w->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip |
                                       ImGuiWindowFlags_NoInputs)))
            ids.push_back(w->ID);
    return ids;
}

std::vector<ImGuiID> open_popup_ids(const ImGuiContext& context) {
    std::vector<ImGuiID> ids;
    for (const ImGuiPopupData& p : context.OpenPopupStack)
        ids.push_back(p.PopupId);
    return ids;
}

// Such windows are laid out but not yet drawn while their size is being measured.
bool window_still_hidden(const ImGuiContext& context) {
    return std::ranges::any_of(context.Windows, [](const ImGuiWindow* w) {
        return w->Active && w->HiddenFramesCannotSkipItems > 0 && !(w->Flags & ImGuiWindowFlags_ChildWindow);
    });
}

bool window_still_fitting(ImGuiContext& context) {
    // A window whose contents never stop changing size gets this many frames in a row.
    constexpr int LONGEST_FIT = 30;
    // CalcWindowNextAutoFitSize works on the current context, so the given one is swapped in and
    // the previous one put back before returning.
    ImGuiContext* const previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    bool fitting = false;
    for (ImGuiWindow* w : context.Windows) {
        if (!w->Active || (w->Flags & ImGuiWindowFlags_ChildWindow) || !(w->Flags & ImGuiWindowFlags_AlwaysAutoResize))
            continue;
        // The size the window takes in the next frame, compared with the one it was to take
        // after the frame before: the same unless its contents changed size.
        const ImVec2 next = ImGui::CalcWindowNextAutoFitSize(w);
        // The remembered size lives in the window itself, so each call counts as one frame. The -1
        // defaults make the first call report a change.
        ImGuiStorage& memory = w->StateStorage;
        const ImGuiID x_key = ImHashStr("passend-x"), y_key = ImHashStr("passend-y"), n_key = ImHashStr("passend-n");
        const bool changed = memory.GetFloat(x_key, -1.0f) != next.x || memory.GetFloat(y_key, -1.0f) != next.y;
        memory.SetFloat(x_key, next.x);
        memory.SetFloat(y_key, next.y);
        // One unchanged frame resets the count. Contents that change every frame report fitting
        // for 30 calls, and from the 31st no longer do.
        const int frames = changed ? memory.GetInt(n_key, 0) + 1 : 0;
        memory.SetInt(n_key, frames);
        fitting = fitting || (changed && frames <= LONGEST_FIT);
    }
    ImGui::SetCurrentContext(previous);
    return fitting;
}

} // namespace ui::kit
