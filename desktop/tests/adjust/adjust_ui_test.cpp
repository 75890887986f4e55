// The selection options' controls in a GUI context of their own: what each click queues.
#include <gtest/gtest.h>

#include <functional>

#include "adjust.h"
#include "gui_test_context.h"
#include "i18n.h"
#include "main_action.h"
#include "ui.h"

namespace {

using tools::ToolAction;

struct Gui : GuiTestContext {
    std::vector<main_::Action> pending;
    ImVec2 right_end; // just inside the right end of the last item
    // One frame with the body in a panel; the centre of the last item.
    ImVec2 frame(const std::function<void()>& body) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(500, 400));
        ImGui::Begin("paneel", nullptr, ImGuiWindowFlags_NoDecoration);
        body();
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        ImGui::End();
        ImGui::Render();
        right_end = {b.x - 8, (a.y + b.y) / 2};
        return {(a.x + b.x) / 2, (a.y + b.y) / 2};
    }
    void click(ImVec2 at, const std::function<void()>& body) {
        click_at(at, [&] { frame(body); });
    }
    const ToolAction::Kind& last() { return std::get<main_::Action::Tool>(pending.back().kind).action.kind; }
};

TEST_F(Gui, TheSoftEdgeButtonQueuesTheWidthOnlyWithASelection) {
    float width = 2.5f;
    const auto row = [&](bool sel) { return [&, sel] { adjust::soft_edge_row(sel, pending, width); }; };
    frame(row(false));
    const ImVec2 button = right_end; // the button ends the row
    click(button, row(false));
    EXPECT_TRUE(pending.empty());
    click(button, row(true));
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(std::get<ToolAction::Feather>(last()).radius, 2.5f);
}

TEST_F(Gui, MenuEntriesQueueTheirLoadAndMoveActions) {
    const auto loads = [&] { adjust::stored_selection_menu(1, pending); };
    click(frame(loads), loads);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(std::get<ToolAction::LoadSelection>(last()).index, 0u);

    const std::vector<adjust::MoveTarget> targets{{7, "Laag 3: Lucht"}};
    const auto moves = [&] { adjust::move_target_menu(pending, targets); };
    click(frame(moves), moves); // the last entry: the existing layer
    const auto& existing = std::get<ToolAction::MoveToLayer>(last());
    EXPECT_EQ(existing.form, 1u);
    EXPECT_EQ(existing.layer_id, 7u);
    const auto first = [&] { adjust::move_target_menu(pending, {}); };
    click(frame(first), first); // only "Nieuwe laag"
    EXPECT_EQ(std::get<ToolAction::MoveToLayer>(last()).form, 0u);

    // A disabled action button ignores the click.
    const auto button = [&](bool on) {
        return [&, on] {
            adjust::tool_action_button(on, "Alles", "Alles selecteren", ToolAction::SelectAll{}, pending);
        };
    };
    const std::size_t n = pending.size();
    click(frame(button(false)), button(false));
    EXPECT_EQ(pending.size(), n);
    click(frame(button(true)), button(true));
    EXPECT_EQ(pending.size(), n + 1);
    EXPECT_TRUE(std::holds_alternative<ToolAction::SelectAll>(last()));
}

} // namespace
