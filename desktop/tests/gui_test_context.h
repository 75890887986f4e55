#pragma once
// A GUI context of the test's own with the program's fonts, an 800 × 600 display and 60 frames a
// second; the context that was current before comes back when the test ends.
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <string>
#include <string_view>

#include "ui.h"

// The context alone, for fixtures that derive from another fixture.
struct GuiTestScope {
    // Taken before the new context exists, which becomes current when no other is.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ui::GuiContext ctx = ui::create_context();
    GuiTestScope() {
        ImGui::SetCurrentContext(ctx.imgui);
        ui::install_fonts(ctx);
        ImGui::GetIO().DisplaySize = ImVec2(800, 600);
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    }
    ~GuiTestScope() {
        ui::destroy_context(ctx);
        ImGui::SetCurrentContext(previous);
    }
    GuiTestScope(const GuiTestScope&) = delete;
    GuiTestScope& operator=(const GuiTestScope&) = delete;
};

struct GuiTestContext : ::testing::Test, GuiTestScope {};

// One frame of the current context with `body` in a window without decoration at the top left,
// `size` large (the whole display when zero).
inline void panel_frame(const char* name, const std::function<void()>& body, ImVec2 size = ImVec2(0, 0),
                        ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(size.x > 0 ? size : ImGui::GetIO().DisplaySize);
    ImGui::Begin(name, nullptr, flags);
    body();
    ImGui::End();
    ImGui::Render();
}

// A click at a point (the primary button unless said), a frame for each step: the pointer
// moves there, presses and lets go. `frame` draws one frame.
inline void click_at(ImVec2 at, const std::function<void()>& frame, int button = 0) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(at.x, at.y);
    frame();
    io.AddMouseButtonEvent(button, true);
    frame();
    io.AddMouseButtonEvent(button, false);
    frame();
}

// Types over all of the focused field's text: Ctrl+A, then the text, a frame for each step.
inline void type_over(std::string_view text, const std::function<void()>& frame) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddKeyEvent(ImGuiMod_Ctrl, true);
    io.AddKeyEvent(ImGuiKey_A, true);
    frame();
    io.AddKeyEvent(ImGuiKey_A, false);
    io.AddKeyEvent(ImGuiMod_Ctrl, false);
    frame();
    io.AddInputCharactersUTF8(std::string(text).c_str());
    frame();
}
