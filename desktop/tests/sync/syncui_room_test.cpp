// The room windows of the matches with strangers: who the report window offers, what going
// back and a pick do to the session and the room (drawing together and the online game), the
// report's request, and the matchmaking notice in a real frame of the App's GUI.
#include "syncui.h"

#include <gtest/gtest.h>
#include "probe.h"

#include <functional>


#include "app_fixture.h"
#include "gui_test_context.h"
#include "online.h"
#include "service/service_fixture.h"

namespace {

using collab::PlayerId;

// A room client without a connection whose outgoing frames the test reads.
struct TestRoom {
    collab::Receiver<std::optional<std::string>> sent;
    collab::RoomClient client;
    TestRoom(std::vector<std::pair<PlayerId, std::string>> players, PlayerId you) {
        auto [out, in] = collab::channel<std::optional<std::string>>();
        client.out = std::move(out);
        sent = std::move(in);
        client.players = std::move(players);
        client.you = you;
    }
    // Whether the leave frame went out.
    bool left() {
        while (auto frame = sent.try_recv())
            if (!*frame) return true;
        return false;
    }
};

struct RoomWindows : AppFixture {
    RoomWindows() {
        // A report goes to the test service, which the matchmaking's own tests read back.
        const service::Info& info = service::test_service();
        service::route_to(info, info.port);
        start_bare();
    }
    ~RoomWindows() override {
        EXPECT_TRUE(net::wait_for_jobs(std::chrono::seconds(20))) << "a report is still under way";
    }
    // A tracked session in an online game room with Ada (the user), Bob and Cas.
    TestRoom& online_room() {
        room.emplace(std::vector<std::pair<PlayerId, std::string>>{{7, "Ada"}, {3, "Bob"}, {9, "Cas"}}, 7);
        app->online.room = std::move(room->client);
        app->online.guess_running = true;
        app->session.game_kind = 0;
        app->session.active = true;
        app->session.report_open = true;
        return *room;
    }
    std::optional<TestRoom> room;
};

TEST_F(RoomWindows, TheOwnPlayerIsNeverOfferedAndARoomlessKindOffersNobody) {
    TestRoom& r = online_room();
    (void)r;
    const auto players = syncui::report_players(*app);
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].name, "Bob");
    EXPECT_EQ(players[1].name, "Cas");
    app->session.game_kind = 2;
    EXPECT_TRUE(syncui::report_players(*app).empty()) << "no drawing-together room exists";
}

TEST_F(RoomWindows, BackClosesTheWindowAndLeavesOnlyWhenAlone) {
    TestRoom& r = online_room();
    auto players = syncui::report_players(*app);
    syncui::apply_report_choice(*app, players, players.size());
    EXPECT_FALSE(app->session.report_open);
    EXPECT_TRUE(app->online.room) << "with others present the room stays";
    EXPECT_TRUE(app->session.active);
    EXPECT_FALSE(r.left());

    app->online.room->players = {{7, "Ada"}};
    app->session.report_open = true;
    players = syncui::report_players(*app);
    ASSERT_TRUE(players.empty());
    syncui::apply_report_choice(*app, players, 0);
    EXPECT_FALSE(app->session.report_open);
    EXPECT_FALSE(app->online.room) << "alone, going back leaves the room";
    EXPECT_TRUE(r.left());
    EXPECT_FALSE(app->session.active);
    EXPECT_FALSE(app->online.guess_running);
    EXPECT_FALSE(app->active_toast()) << "leaving without a report says nothing";
}

TEST_F(RoomWindows, APickReportsWithTheTokenAndLeavesTheRoom) {
    TestRoom& r = online_room();
    app->session.tokens = {{3, "tok-bob"}, {9, "tok-cas"}};
    const auto players = syncui::report_players(*app);
    syncui::apply_report_choice(*app, players, 1);
    EXPECT_TRUE(r.left());
    EXPECT_FALSE(app->online.room);
    EXPECT_FALSE(app->session.report_open);
    EXPECT_FALSE(app->session.active);
    EXPECT_TRUE(app->session.tokens.empty());
    EXPECT_EQ(app->active_toast(), "Bedankt, gemeld. Je hebt de kamer verlaten.");
}

TEST_F(RoomWindows, APlayerWithoutATokenIsNotReportedButTheRoomIsLeft) {
    TestRoom& r = online_room();
    app->session.tokens = {{9, "tok-cas"}};
    const auto players = syncui::report_players(*app);
    syncui::apply_report_choice(*app, players, 0);
    EXPECT_TRUE(r.left());
    EXPECT_EQ(app->active_toast(), "Melden lukte niet, maar je hebt de kamer verlaten.");
}

TEST_F(RoomWindows, APickDuringDrawingTogetherStopsIt) {
    TestRoom r({{4, "Ada"}, {5, "Bob"}}, 4);
    app->together.client = std::move(r.client);
    app->together.started = true;
    app->session.game_kind = 2;
    app->session.active = true;
    app->session.report_open = true;
    app->session.tokens = {{5, "tok-bob"}};
    const auto players = syncui::report_players(*app);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].id, 5);
    syncui::apply_report_choice(*app, players, 0);
    EXPECT_TRUE(r.left());
    EXPECT_FALSE(app->together.client);
    EXPECT_FALSE(app->together.started);
    EXPECT_FALSE(app->session.active) << "the match ended";
}

TEST_F(RoomWindows, TheNoticeWindowIsCentredAndOkClosesIt) {
    use_app_gui(ImVec2(1000, 700));
    ui::install_fonts(app->shell.gui);
    app->session.find_error = "Geen kamer gevonden. Probeer het zo nog eens.";
    ui::Rect rect;
    auto frame = [&] {
        ImGui::NewFrame();
        syncui::room_windows(*app);
        if (const auto w = ui::probe::find_window("###willekeurig"); w && w->active) rect = w->rect();
        ImGui::Render();
    };
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_GT(rect.width(), syncui::RANDOM_JOIN_WIDTH);
    EXPECT_NEAR(rect.centre().x, 500.0f, 1.0f);
    EXPECT_NEAR(rect.centre().y, 350.0f, 1.0f);
    // "OK" spans the column at the window's foot.
    click_at(ImVec2(rect.centre().x, rect.max.y - ImGui::GetStyle().WindowPadding.y - 6.0f), frame);
    EXPECT_FALSE(app->session.find_error);

    // The report window shows while its flag is set; alone in the room it says so.
    app->session.report_open = true;
    app->session.game_kind = 0;
    frame();
    EXPECT_TRUE(ui::probe::find_window("###melden"));
}

// The notice answers a lobby's "🎲 Willekeurig meedoen": it stands over either lobby, and its
// "OK" takes the click, not the lobby behind it.
struct NoticeOverLobby : AppFixture {
    void SetUp() override {
        start();
        app->tool.screens.language_dialog_shown = true;
        app->shell.window->surface_width = 1200;
        app->shell.window->surface_height = 800;
        ImGui::SetCurrentContext(app->shell.gui.imgui);
    }
    void frame() {
        app->tool.menus.level_dialog = false;
        app->redraw();
    }
};

TEST_F(NoticeOverLobby, TheNoticeIsInFrontOfEitherLobbyAndTakesItsClick) {
    struct Case {
        const char* lobby;
        std::function<void(main_::App&)> open;
        std::function<bool(const main_::App&)> shown;
    };
    const Case cases[] = {
        {"online", [](main_::App& a) { online::open_lobby(a, 0); }, [](const main_::App& a) { return a.online.lobby_open; }},
        {"samen", [](main_::App& a) { a.together.lobby_open = true; },
         [](const main_::App& a) { return a.together.lobby_open; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lobby);
        c.open(*app);
        app->session.find_error = "Dat lukt nu niet. Staat internet aan?";
        for (int i = 0; i < 4; ++i) frame();
        const auto notice = ui::probe::find_window("###willekeurig");
        ASSERT_TRUE(notice && notice->active);
        // The last of the display order is drawn last, over all others.
        std::optional<ui::probe::Window> front;
        for (const ui::probe::Window& w : ui::probe::windows())
            if (w.active && !(w.flags & (ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_ChildWindow))) front = w;
        ASSERT_TRUE(front);
        EXPECT_EQ(front->name, notice->name) << "in front: " << front->name;
        const ui::Rect rect = notice->rect();
        click_at(ImVec2(rect.centre().x, rect.max.y - ImGui::GetStyle().WindowPadding.y - 6.0f), [&] { frame(); });
        EXPECT_FALSE(app->session.find_error) << "OK was pressed";
        EXPECT_TRUE(c.shown(*app)) << "the lobby stays";
        app->online.lobby_open = false;
        app->together.lobby_open = false;
    }
}

} // namespace
