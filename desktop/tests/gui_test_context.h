#pragma once
// A GUI context of the test's own with the program's fonts, an 800 × 600 display and 60 frames a
// second; the context that was current before comes back when the test ends.
#include <gtest/gtest.h>
#include <imgui.h>

#include "ui.h"

struct GuiTestContext : ::testing::Test {
    // Taken before the new context exists, which becomes current when no other is.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ui::GuiContext ctx = ui::create_context();
    GuiTestContext() {
        ImGui::SetCurrentContext(ctx.imgui);
        ui::install_fonts(ctx);
        ImGui::GetIO().DisplaySize = ImVec2(800, 600);
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    }
    ~GuiTestContext() override {
        ui::destroy_context(ctx);
        ImGui::SetCurrentContext(previous);
    }
};
