// The dialog bodies in a GUI context of their own, driven by keyboard and pointer events.
#include <gtest/gtest.h>

#include <functional>

#include "gui_test_context.h"
#include "palettes.h"
#include "ui.h"

namespace {

struct Gui : GuiTestContext {
    // One frame with `body` in a dialog-sized window; what it answered.
    palettes::DialogAnswer frame(const std::function<palettes::DialogAnswer()>& body) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(100, 50));
        ImGui::SetNextWindowSize(ImVec2(400, 480));
        ImGui::Begin("dialoog", nullptr, ImGuiWindowFlags_NoDecoration);
        const palettes::DialogAnswer answer = body();
        last_item_centre = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                                  (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
        last_item_top = ImGui::GetItemRectMin().y;
        ImGui::End();
        ImGui::Render();
        return answer;
    }
    // Presses the pointer over `at` and lets go in the next frame.
    palettes::DialogAnswer click(ImVec2 at, const std::function<palettes::DialogAnswer()>& body) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(at.x, at.y);
        frame(body);
        io.AddMouseButtonEvent(0, true);
        frame(body);
        io.AddMouseButtonEvent(0, false);
        return frame(body);
    }
    ImVec2 last_item_centre;
    float last_item_top = 0;
};

TEST_F(Gui, RenameTakesTheTypedNameAndEnter) {
    std::string name = "Zee";
    frame([&] { return palettes::rename_body(name, true); });
    ImGuiIO& io = ImGui::GetIO();
    frame([&] { return palettes::rename_body(name, false); });
    // The field opens with the old name selected: typing replaces it.
    io.AddInputCharactersUTF8("Zee en strand é");
    // Events of one kind after another reach the toolkit a frame apart.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(frame([&] { return palettes::rename_body(name, false); }).button);
    EXPECT_EQ(name, "Zee en strand é");
    io.AddKeyEvent(ImGuiKey_Enter, true);
    const auto answer = frame([&] { return palettes::rename_body(name, false); });
    io.AddKeyEvent(ImGuiKey_Enter, false);
    EXPECT_EQ(answer.button, 1u);
}

TEST_F(Gui, TheLastButtonOfEachBodyIsItsChoice) {
    std::string link;
    const std::vector<std::pair<std::function<palettes::DialogAnswer()>, std::size_t>> bodies = {
        {[] { return palettes::remove_color_body(); }, 1},  {[] { return palettes::menu_body("Zee"); }, 3},
        {[] { return palettes::remove_body("Zee"); }, 1},   {[] { return palettes::share_body("Zee"); }, 4},
        {[&] { return palettes::internet_body(link); }, 1},
    };
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const auto& [body, last] = bodies[i];
        EXPECT_FALSE(frame(body).button) << i;
        ImVec2 at = last_item_centre;
        if (i == 1) at.y = last_item_top - ImGui::GetStyle().ItemSpacing.y - 24; // above the 6 px space
        EXPECT_EQ(click(at, body).button, last) << i;
    }
    EXPECT_EQ(palettes::dialog_max_width(palettes::MENU_DIALOG), 320.0f);
    EXPECT_EQ(palettes::dialog_max_width(palettes::SHARE_DIALOG), 380.0f);
    EXPECT_EQ(palettes::dialog_max_width(palettes::INTERNET_DIALOG), 400.0f);
}

TEST_F(Gui, NewPaletteChoices) {
    const auto row = [] {
        palettes::DialogAnswer a;
        if (auto c = palettes::palette_heading_and_choices(false, true))
            a.button = static_cast<std::size_t>(*c);
        return a;
    };
    frame(row);
    EXPECT_EQ(click(last_item_centre, row).button, static_cast<std::size_t>(palettes::NewPalette::Empty));
}

} // namespace
