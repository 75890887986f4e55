// The start buttons that demo plans and showcase pictures tap by their anchors, marked where
// the games draw their dialogs.
#include <map>

#include "app_fixture.h"
#include "games.h"
#include "gui_test_context.h"

namespace {

struct GameAnchors : AppFixture {
    std::map<std::string, ui::Rect> anchors;

    void SetUp() override {
        start();
        use_app_gui(ImVec2(1200, 800));
        ui::set_anchor_sink([this](std::string_view id, ui::Rect r) { anchors[std::string(id)] = r; });
    }
    void TearDown() override { ui::set_anchor_sink(nullptr); }

    // The anchors of the games window's last frame; a dialog that just appeared finds its size
    // and place in its first frames.
    void frames() {
        for (int i = 0; i < 3; ++i) {
            anchors.clear();
            ImGui::NewFrame();
            ui::begin_layout();
            games::games_window(*app, app->shell.gui);
            ui::finish_layers();
            ImGui::Render();
        }
    }
};

TEST_F(GameAnchors, TheCopyGameAndAChallengeCodeMarkTheirStartButtons) {
    games::start_game(*app, "natekenen");
    ASSERT_TRUE(app->games.copy.setup);
    frames();
    EXPECT_TRUE(anchors.contains("natekenen:start"));

    games::start_game(*app, "teken_je_weg");
    ASSERT_TRUE(app->games.action);
    action::level_choice(*app, -3);
    ASSERT_EQ(app->games.action->dialog.kind, action::DialogKind::CodeEntry);
    frames();
    EXPECT_TRUE(anchors.contains("code:spelen"));
}

} // namespace
