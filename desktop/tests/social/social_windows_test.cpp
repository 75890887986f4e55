// The social windows at state level, drawn in the App's own GUI: the driver's backdrop rules,
// the friends group's views and actions, the ranking's tabs and rows, the gallery and the wish
// dialog, with the service's replies where the windows show them.
#include <gtest/gtest.h>

#include <thread>

#include "app_fixture.h"
#include "gui_test_context.h"
#include "service/service_fixture.h"
#include "social.h"
#include "social_test_support.h"
#include "update.h"

namespace {

using namespace std::chrono_literals;
using social::GroupAction;
using social::Json;

struct SocialWindows : AppFixture {
    std::size_t log_start = 0;
    void SetUp() override {
        service::test_service();
        log_start = service::logged_requests().size();
        social::set_today_for_test(social::Date{2026, 10, 24});
        start_bare();
        use_app_gui(ImVec2(1200, 900));
        frame();
    }
    void TearDown() override {
        social::set_today_for_test(std::nullopt);
        // Requests the windows sent without waiting end before the test program does: one still
        // running at exit would meet the libraries' clean-up.
        EXPECT_TRUE(net::wait_for_jobs(std::chrono::seconds(20)));
    }
    social::SocialWindows& w() { return app->account.windows; }
    main_::AccountState& a() { return app->account; }

    void frame() {
        ImGui::NewFrame();
        ui::begin_layout();
        social::show_dialogs(*app);
        ui::finish_layers();
        ImGui::Render();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    void backdrop_tap() { click_at(ImVec2(4, 4), [this] { frame(); }); }
    void poll() {
        wait_done(a().group_info_job);
        wait_done(a().ranking_job);
        wait_done(a().daily.gallery_job);
        wait_done(a().wish_job);
        app->poll_jobs();
    }
};

TEST_F(SocialWindows, BackdropClosesOnlyWhereTheWindowAllowsIt) {
    social::open_friends_group(*app);
    frames(2);
    backdrop_tap();
    EXPECT_FALSE(w().group_open);

    // While it asks "Groep verlaten?" a tap beside it does nothing.
    store::set("daily_group", "ABC123");
    social::open_friends_group(*app);
    w().confirm_leave = true;
    frames(2);
    backdrop_tap();
    EXPECT_TRUE(w().group_open);

    // The wish dialog closes only through its buttons; the ranking on any tap.
    social::open_wish_dialog(*app);
    social::open_leaderboard(*app, true);
    w().group_open = false;
    frames(2);
    backdrop_tap();
    EXPECT_TRUE(w().wish_open);
    w().wish_open = false;
    frames(2);
    backdrop_tap();
    EXPECT_FALSE(w().ranking_open);
    poll();
}

TEST_F(SocialWindows, FriendsGroupCreateJoinAndLeave) {
    store::set("daily_name", "Noor");
    social::open_friends_group(*app);
    EXPECT_EQ(w().group_name, "Noor");
    EXPECT_FALSE(a().group_info_job); // no group: nothing asked
    EXPECT_EQ(social::clean_group_code("ab-34 d"), "AB34D");
    EXPECT_EQ(social::clean_group_code("k7p2qxé"), "K7P2QX");

    // Joining: the service's code is stored, the group view follows with its information.
    w().group_code = "SPEEL1";
    social::group_action(*app, GroupAction{"join", std::nullopt});
    ASSERT_TRUE(a().group_join_job);
    wait_done(a().group_join_job);
    app->poll_jobs();
    EXPECT_EQ(store::get_string("daily_group"), "SPEEL1");
    poll();
    ASSERT_TRUE(a().group_info);
    EXPECT_EQ((*a().group_info)["title"], "De tekenclub");
    frames(3);

    // "Code delen" puts the invitation on the clipboard; "copied" tells so.
    EXPECT_EQ(social::invitation("K7P2QX"), "Doe mee met mijn tekengroep in Brimlet! Code: K7P2QX");
    social::group_action(*app, GroupAction{"copied", std::nullopt});
    EXPECT_EQ(status(), "Uitnodiging gekopieerd");

    // Leaving empties the group at once, whatever the service says later.
    w().confirm_leave = true;
    social::group_action(*app, GroupAction{"leave", std::nullopt});
    EXPECT_EQ(store::get_string("daily_group"), "");
    EXPECT_FALSE(a().group_info);
    EXPECT_FALSE(w().confirm_leave);
    EXPECT_TRUE(w().group_open);

    // Creating without a name is refused before anything is sent.
    w().group_name = "  ";
    social::group_action(*app, GroupAction{"new", std::nullopt});
    EXPECT_EQ(a().group_error, "Vul je naam in.");
    EXPECT_FALSE(a().group_join_job);
}

TEST_F(SocialWindows, AGroupThatLostThisDeviceIsJoinedAgainWhenItOpens) {
    // As after a restart: the group and the name are stored, the service counts only others.
    store::set("daily_group", "KLAS7");
    store::set("daily_name", "Pim");
    social::open_friends_group(*app);
    ASSERT_TRUE(a().group_info_job);
    wait_done(a().group_info_job);
    app->poll_jobs();
    ASSERT_TRUE(a().group_info);
    ASSERT_TRUE(a().group_info_job); // the re-join, in the same slot
    wait_done(a().group_info_job);
    app->poll_jobs();
    EXPECT_FALSE(a().group_info_job); // the service counts this device again
    const auto all = service::logged_requests();
    int joins = 0;
    for (std::size_t i = log_start; i < all.size(); ++i)
        if (all[i].value("path", "") == "/wp-json/dabo/v1/group/join" &&
            all[i]["body"].value("install", "") == update::install_id()) {
            ++joins;
            // The log keeps codes only as their hash (of "KLAS7").
            EXPECT_EQ(all[i]["body"]["code"], "sha256:5fedcbe905ed300ecded91dcdba3b276828b1b163a5781a77f7801981e9f0dce");
            EXPECT_EQ(all[i]["body"]["name"], "Pim");
        }
    EXPECT_EQ(joins, 1);
}

TEST_F(SocialWindows, PlayingWithTheGroupGoesThroughTheRoomHooks) {
    std::vector<std::string> calls;
    social::RoomHooks& h = w().rooms;
    // The program's own hooks open the online game's lobby.
    w().group_open = true;
    social::group_action(*app, GroupAction{"play", "raden"});
    EXPECT_FALSE(w().group_open);
    EXPECT_TRUE(app->online.lobby_open);
    EXPECT_EQ(app->online.lobby_mode, 0);
    // From here on the test's hooks record what the friends group asks of them.

    h.open_lobby = [&](main_::App&, int mode) { calls.push_back("lobby " + std::to_string(mode)); };
    h.connect_game = [&](main_::App&, const std::string& name, const std::string& code) {
        calls.push_back("connect " + name + " " + code);
    };
    h.lobby_code = [&](main_::App&, const std::string& code, const std::string& message) {
        calls.push_back("code " + code + " " + message);
    };
    h.open_together = [&](main_::App&, const std::optional<std::string>& code, const std::string& name) {
        calls.push_back("samen " + code.value_or("-") + " " + name);
    };
    // A blank online name becomes the nickname before the room is joined in guessing mode.
    store::set("daily_name", "Noor");
    app->tool.online_name = " ";
    social::group_action(*app, GroupAction{"room", "raden:ABCD"});
    EXPECT_FALSE(w().group_open);
    EXPECT_EQ(app->tool.online_name, "Noor");
    social::group_action(*app, GroupAction{"play", "tegelijk"});
    social::group_action(*app, GroupAction{"room", "valse_kunstenaar:WXYZ"});
    social::group_action(*app, GroupAction{"room", "samen:QRST"});
    app->tool.online_name = "";
    store::set("daily_name", "");
    social::join_game_room(*app, 0, "ZZZZ");
    EXPECT_EQ(calls, (std::vector<std::string>{"lobby 0", "connect Noor ABCD", "lobby 1", "lobby 1",
                                               "connect Noor WXYZ", "samen QRST Noor", "lobby 0",
                                               "code ZZZZ Vul je naam in en klik op Meedoen."}));
    EXPECT_EQ(social::room_game_title("valse_kunstenaar"), "Tegelijk tekenen");
    EXPECT_EQ(social::room_game_title("samen"), "Samen werken");
}

TEST_F(SocialWindows, RankingTabsRowsAndItsOwnForm) {
    // The own group's tab without a group asks nothing; everyone's asks with an empty group.
    social::open_leaderboard(*app, false);
    EXPECT_TRUE(w().ranking_open);
    EXPECT_FALSE(a().ranking_job);
    social::ranking_action(*app, GroupAction{"tab1", std::nullopt});
    ASSERT_TRUE(a().ranking_job);
    EXPECT_TRUE(w().ranking_everyone);
    poll();
    ASSERT_TRUE(a().ranking);
    const Json rows = std::get<Json>(*a().ranking);
    ASSERT_EQ(rows.size(), 5u);
    frames(2);

    const social::RankRow second = social::rank_row(rows[1]);
    EXPECT_EQ(second.place, 2);
    EXPECT_TRUE(second.me);
    EXPECT_EQ(social::medal_colour(second.place), 0xB8BCC2u);
    EXPECT_EQ(social::rank_row_tail(second), "⭐ 7   1 dag");
    EXPECT_EQ(social::rank_row_tail(social::rank_row(rows[2])), "⭐ 5   2 dagen");
    const social::RankRow fourth = social::rank_row(rows[3]);
    EXPECT_FALSE(social::medal_colour(fourth.place));
    EXPECT_EQ(fourth.stars, 0); // 2.5 is not a whole number
    EXPECT_FALSE(social::medal_colour(0));
    const social::RankRow odd = social::rank_row(Json::parse(R"({"place": 18446744073709551615, "name": 3})"));
    EXPECT_EQ(odd.place, 0);
    EXPECT_EQ(odd.name, "");
    EXPECT_EQ(social::rank_row(rows[4]).name, ""); // not an object

    // "Nieuwe groep" with an empty name: the message shows, nothing starts, the ranking closes.
    social::open_leaderboard(*app, false);
    social::ranking_action(*app, GroupAction{"new", std::nullopt});
    EXPECT_EQ(a().group_error, "Vul je naam in.");
    EXPECT_FALSE(a().group_join_job);
    EXPECT_FALSE(w().ranking_open);
}

TEST_F(SocialWindows, TheGalleryShowsItsPicturesAndLeavesBrokenOnesOut) {
    store::set("daily_group", "FOTO12");
    social::open_leaderboard(*app, false);
    poll();
    social::ranking_action(*app, GroupAction{"gallery", std::nullopt});
    EXPECT_TRUE(w().group_today_open);
    EXPECT_TRUE(w().ranking_open);
    EXPECT_FALSE(a().daily.gallery); // loading
    frames(2);
    poll();
    ASSERT_TRUE(a().daily.gallery);
    const auto& g = *a().daily.gallery;
    ASSERT_EQ(g.size(), 3u);
    ASSERT_TRUE(g[0].picture);
    EXPECT_EQ(g[0].picture->width, 200u);
    EXPECT_EQ(g[0].name, "Noor");
    EXPECT_FALSE(g[1].picture); // bytes that are no picture: the entry stays, without one
    EXPECT_EQ(g[1].name, "Sem");
    EXPECT_EQ(g[1].stars, 2);
    EXPECT_FALSE(g[2].picture);
    frames(2);

    // At most one and a half times the picture's own size, else the available width.
    EXPECT_EQ(social::gallery_picture_size(400.0f, 200, 120), std::make_pair(300.0f, 180.0f));
    EXPECT_EQ(social::gallery_picture_size(400.0f, 1000, 500), std::make_pair(400.0f, 200.0f));

    // Closing the gallery shows the ranking again.
    backdrop_tap();
    EXPECT_FALSE(w().group_today_open);
    EXPECT_TRUE(w().ranking_open);
}

TEST_F(SocialWindows, TheWishDialogKeepsItsTextAndSendsWhatItSays) {
    store::set("wens_concept", "Bewaarde tekst");
    social::open_wish_dialog(*app);
    EXPECT_EQ(w().wish_text, "Bewaarde tekst");
    // A text still in memory wins over the stored one.
    w().wish_text = "In het geheugen";
    w().wish_open = false;
    social::open_wish_dialog(*app);
    EXPECT_EQ(w().wish_text, "In het geheugen");
    frames(2);
    social::wish_answer(*app, 0);
    EXPECT_FALSE(w().wish_open);
    EXPECT_EQ(store::get_string("wens_concept"), "In het geheugen");

    // Only blanks: the error shows, nothing is sent, the preference stays.
    social::open_wish_dialog(*app);
    w().wish_text = "   \n ";
    social::wish_answer(*app, 1);
    EXPECT_TRUE(w().wish_open);
    EXPECT_EQ(w().wish_error, "Schrijf eerst even wat je mist");
    EXPECT_FALSE(a().wish_job);
    EXPECT_EQ(store::get_string("wens_concept"), "In het geheugen");
    frames(2);

    // "Iets werkt niet goed" with the drawing asked for but none open: kind "fout", no picture.
    w().wish_kind = 1;
    w().wish_text = "  De gum doet raar  ";
    w().wish_reply = " ik@voorbeeld.nl ";
    w().send_drawing = true;
    const social::Wish made = social::wish_from_dialog(w());
    EXPECT_EQ(made.kind, "fout");
    EXPECT_EQ(made.text, "De gum doet raar");
    EXPECT_EQ(made.reply, "ik@voorbeeld.nl");
    EXPECT_TRUE(made.device.ends_with(" · Linux"));
    EXPECT_EQ(made.where, "desktop");
    EXPECT_EQ(made.install, update::install_id());
    social::wish_answer(*app, 1);
    EXPECT_FALSE(w().wish_open);
    EXPECT_EQ(w().wish_text, "");
    EXPECT_EQ(store::get_string("wens_concept"), "");
    ASSERT_TRUE(a().wish_job);
    poll();
    EXPECT_EQ(status(), "Verstuurd. Dank je wel!");
    bool found = false;
    const auto all = service::logged_requests();
    for (std::size_t i = log_start; i < all.size(); ++i) {
        if (all[i].value("path", "") != "/wp-json/dabo/v1/wens") continue;
        const Json& parts = all[i]["body"]["multipart"]["parts"];
        if (parts.size() < 8 || parts[7]["value"] != update::install_id()) continue;
        found = true;
        EXPECT_EQ(parts.size(), 9u); // no "shot" part
        EXPECT_EQ(parts[0]["value"], "fout");
    }
    EXPECT_TRUE(found);
}

} // namespace
