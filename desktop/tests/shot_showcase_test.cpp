// The showcase scenes at state level: what each writes into the App, the time-lapse frames it
// leaves in the open drawing, and names it does not know.
#include "shot.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "export.h"
#include "social.h"

namespace {

// The scenes within one test run on the same `app`, so each starts from what the one before left
// behind. Several checks below depend on that order.
struct Showcase : AppFixture {
    void SetUp() override { start(256); }
};

TEST_F(Showcase, GuessingGameScenes) {
    shot::showcase_scene(*app, "raden-namen");
    EXPECT_EQ(app->games.current_game, "raden");
    EXPECT_EQ(app->games.guess.player_text, "Sanne\nDaan\nLotte");

    for (const char* scene : {"wie", "raden-tekent", "ranglijst"}) {
        shot::showcase_scene(*app, scene);
        const auto& q = app->games.guess;
        // The typed names and the scoreboard exclude each other: the text left by "raden-namen"
        // must be gone once a scene shows a game under way.
        EXPECT_FALSE(q.player_text) << scene;
        ASSERT_TRUE(q.scoreboard) << scene;
        // Names and points are parallel lists: Daan, at index 1, has 4 points.
        EXPECT_EQ(q.scoreboard->names, (std::vector<std::string>{"Sanne", "Daan", "Lotte"}));
        EXPECT_EQ(q.scoreboard->points, (std::vector<std::int32_t>{1, 4, 2}));
        EXPECT_EQ(q.scoreboard->turn, 2u);
        EXPECT_EQ(q.scoreboard->turns_per_player, 2u);
        EXPECT_EQ(q.word, "vlinder");
    }
    // Holds because "ranglijst" came last in the loop; "wie" is staged again below for its own
    // field.
    EXPECT_EQ(app->games.guess.standings, true);
    shot::showcase_scene(*app, "wie");
    EXPECT_EQ(app->games.guess.who_guessed, 42u);

    shot::showcase_scene(*app, "spelen");
    EXPECT_TRUE(app->games.chooser_open);
    shot::showcase_scene(*app, "spelen-online");
    // The expected card is looked up from the chooser's first group, not written as a number, so
    // the check still holds when the groups are reordered.
    EXPECT_EQ(app->games.where_card, games::card_index(games::chooser_groups().front().ids.front()));

    shot::showcase_game(*app, "omkeerbril");
    EXPECT_EQ(app->games.current_game, "omkeerbril");
    EXPECT_EQ(app->games.mirror_drawing, 1);
    shot::showcase_game(*app, "online-tekenaar");
    EXPECT_EQ(app->games.current_game, "raden");
    EXPECT_EQ(app->open_doc()->meta.name, "Online: hart");
    // "omkeerbril" set this to 1 just before, so the check shows that staging another game clears
    // it again.
    EXPECT_EQ(app->games.mirror_drawing, 0);
}

TEST_F(Showcase, PaintingScenesAndUnknownNames) {
    shot::showcase_scene(*app, "balken-onder");
    EXPECT_EQ(app->tool.nav_corner, 2u);
    EXPECT_EQ(app->tool.tools_corner, 3u);
    shot::showcase_scene(*app, "inzoomen");
    EXPECT_EQ(app->engine->display.zoom, 8.0f);
    EXPECT_EQ(app->zoom.label, "🔍 Verder inzoomen");
    shot::showcase_scene(*app, "opschalen");
    ASSERT_TRUE(app->shell.upscale_offer);
    EXPECT_EQ(app->shell.upscale_offer->picture.width, 64u);
    EXPECT_EQ(app->shell.upscale_offer->picture.height, 48u);
    EXPECT_EQ(app->shell.upscale_offer->factor, 8.0f);
    shot::showcase_scene(*app, "ballon");
    ASSERT_TRUE(app->tool.balloon_dialog);
    EXPECT_EQ(app->tool.balloon_dialog->text, "Wat een mooie dag!");
    shot::showcase_scene(*app, "palet-internet");
    EXPECT_EQ(app->tool.colour_panel.dialogs.internet, "");
    shot::showcase_scene(*app, "mengpalet");
    EXPECT_EQ(app->tool.brush.key, "oil");
    EXPECT_TRUE(app->tool.colour_panel.mixing.open);
    shot::showcase_scene(*app, "snel-mengen");
    EXPECT_TRUE(app->tool.layer_panel.quick_blend_open);
    // The quick blend must point at the layer that is active in the open drawing, not at a fixed
    // index.
    EXPECT_EQ(app->tool.layer_panel.quick_blend_layer, app->open_doc()->meta.active_layer);

    // Names no table lists change nothing of the settings, nor do the scenes of other state.
    const std::string before = app->tool.to_bytes();
    // One unknown name and three scenes that write to the account or the session. Comparing the
    // serialized settings as a whole catches a change in any field they hold, without naming each
    // one.
    for (const char* scene : {"bestaat-niet", "groep-maken", "vriendengroep", "melden"})
        shot::showcase_scene(*app, scene);
    shot::showcase_game(*app, "verstoppertje");
    EXPECT_EQ(app->tool.to_bytes(), before);
    // No scene in this test starts a game, and the unknown game name must not either.
    EXPECT_EQ(app->games.current_game, std::nullopt);
}

TEST_F(Showcase, DailyAssignmentScenes) {
    // A reference into the App, so it shows what each later scene writes without being fetched
    // again.
    const social::DailyState& d = app->account.daily;
    shot::showcase_scene(*app, "dagopdracht");
    EXPECT_TRUE(d.today_open);

    // An earlier day's judgement with that day's task on the pill and its tips window open.
    shot::showcase_scene(*app, "dagtips");
    // The date in the store keys, `tips_date` and the pill's `daily` must be the same day, or the
    // tips and the task would belong to different assignments.
    EXPECT_EQ(store::get("daily_tips_2026-10-24"),
              nlohmann::json::array({"Meer schaduw onder de boom", "Een achtergrond met lucht"}));
    EXPECT_EQ(store::get_string("daily_comment_2026-10-24"), "Mooie kleuren en een duidelijke vorm!");
    EXPECT_EQ(social::stars_on("2026-10-24"), 2.0);
    EXPECT_EQ(d.tips_date, "2026-10-24");
    ASSERT_TRUE(app->games.task_pill);
    EXPECT_EQ(app->games.task_pill->text, "Teken een vulkaan!");
    EXPECT_EQ(app->games.task_pill->daily, "2026-10-24");

    shot::showcase_scene(*app, "dag-uitslag");
    ASSERT_TRUE(d.result);
    EXPECT_EQ(d.result->scale, 5);
    EXPECT_EQ(d.result->stars, 4.5);
    EXPECT_FALSE(social::is_low(d.result->stars, d.result->scale));
    EXPECT_EQ(social::result_heading(d.result->stars, d.result->scale), "Bijna perfect! ✨");
    ASSERT_EQ(d.result->learn.size(), 2u);
    EXPECT_EQ(d.result->learn[0].technique, teacher::Shine);
    EXPECT_EQ(d.result->learn[1].technique, teacher::Hatch);
    // The f suffix matters in an exact comparison: the float and the double nearest to 0.6 are
    // different numbers.
    EXPECT_EQ(d.result->learn[1].x, 0.6f);
    EXPECT_FALSE(d.result->comment.empty());
    EXPECT_FALSE(d.result->better.empty());
    EXPECT_EQ(d.lesson_steps.size(), 2u) << "the result's learn button walks its tips";

    shot::showcase_scene(*app, "dag-uitslag-laag");
    ASSERT_TRUE(d.result);
    // The counterpart of the check on 4.5 out of 5 above, so both sides of the limit are covered.
    EXPECT_TRUE(social::is_low(d.result->stars, d.result->scale));

    shot::showcase_scene(*app, "dag-leren");
    // The previous scene left a result open; starting the lesson has to close it.
    EXPECT_FALSE(d.result);
    EXPECT_TRUE(d.lesson_open);
    EXPECT_EQ(d.lesson_step, 0u);
    // Steps are replaced, not appended: "dag-uitslag" had filled in two, and this lesson leaves
    // one, starting again at step 0.
    ASSERT_EQ(d.lesson_steps.size(), 1u);
    EXPECT_EQ(d.lesson_steps[0].text, "Arceer de schaduwkant van de appel");
    EXPECT_EQ(d.lesson_steps[0].x, 0.6f);
    EXPECT_EQ(d.lesson_steps[0].y, 0.6f);
    EXPECT_FALSE(d.demo_step) << "not demonstrated yet";
}

TEST_F(Showcase, TimeLapseFramesGoIntoTheOpenDrawing) {
    draw_stroke();
    const fs::path frames = folder() / "timelapse";
    fs::create_directories(frames);
    // Number 45 lies past the scene's last frame, 39, so it is not overwritten. Its content is no
    // JPEG, yet it counts in the listing: 40 + 1 = 41.
    write_file(frames / "000045.jpg", "ouder");
    shot::showcase_scene(*app, "time-lapse-speler");
    const auto listed = export_::list_timelapse_frames(folder());
    ASSERT_EQ(listed.size(), 41u) << "frames 0 to 39, the older frame 45 stays";
    EXPECT_EQ(listed.front().filename(), "000000.jpg");
    EXPECT_EQ(listed[39].filename(), "000039.jpg");
    EXPECT_EQ(read_file(listed[0]), read_file(listed[39])) << "the same picture";
    // FF D8 is the marker that opens a JPEG stream, so the frames are encoded pictures and not
    // placeholder text.
    EXPECT_EQ(read_file(listed[0]).substr(0, 2), "\xFF\xD8");
    ASSERT_TRUE(app->lapse.player);
    EXPECT_EQ(app->lapse.player->current, 12u);
    // The player stands still on frame 12, so a screenshot of it shows the same frame on every
    // run.
    EXPECT_FALSE(app->lapse.player->playing);
    // The player and the time-lapse window are separate states: this scene opens only the first,
    // "time-lapse" the second.
    EXPECT_FALSE(app->tool.screens.timelapse_open);
    shot::showcase_scene(*app, "time-lapse");
    EXPECT_TRUE(app->tool.screens.timelapse_open);
}

TEST_F(Showcase, GroupScenesAndTheMatchmakingNotice) {
    const auto& a = app->account;
    shot::showcase_scene(*app, "wens");
    EXPECT_TRUE(a.windows.wish_open);
    EXPECT_EQ(a.windows.wish_text, "Een penseel dat op echte waterverf lijkt, met randjes.");

    shot::showcase_scene(*app, "vriendengroep");
    EXPECT_TRUE(a.windows.group_open);
    ASSERT_TRUE(a.group_info);
    // Refers to the value inside `group_info`, so read it before staging a scene that could
    // replace that value.
    const nlohmann::json& info = *a.group_info;
    EXPECT_EQ(info["title"], "De familie");
    ASSERT_EQ(info["members"].size(), 4u);
    EXPECT_EQ(info["members"][0]["name"], store::get_string("daily_name"));
    EXPECT_EQ(info["members"][0]["me"], true);
    // The other members lack the key altogether; a "me" that is present but false would fail here.
    for (std::size_t i = 1; i < 4; ++i) EXPECT_FALSE(info["members"][i].contains("me"));
    ASSERT_EQ(info["rooms"].size(), 1u);
    EXPECT_EQ(info["rooms"][0]["game"], "raden");
    // The room's host has to be one of the listed members, here the second, so the example data
    // agrees with itself.
    EXPECT_EQ(info["rooms"][0]["host"], info["members"][1]["name"]);
    EXPECT_EQ(info["rooms"][0]["room"].get<std::string>().size(), 4u);
    const std::string group = store::get_string("daily_group");
    EXPECT_EQ(group.size(), 6u);

    shot::showcase_scene(*app, "week-ranglijst");
    ASSERT_TRUE(a.ranking);
    // The assertion above only shows that a ranking is present. `std::get` throws when it holds
    // the other alternative instead of the rows.
    const auto& rows = std::get<nlohmann::json>(*a.ranking);
    ASSERT_EQ(rows.size(), 4u);
    // Index i belongs to place i + 1: row 1 is place 2 with 11 stars over 4 days, and it is the
    // user's own row.
    const int stars[] = {14, 11, 7, 3}, days[] = {5, 4, 3, 1};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i]["place"], i + 1);
        EXPECT_EQ(rows[i]["stars"], stars[i]);
        EXPECT_EQ(rows[i]["days"], days[i]);
        // A missing "me" reads as false, so this passes whether the other rows omit the key or set
        // it to false.
        EXPECT_EQ(rows[i].value("me", false), i == 1);
    }
    EXPECT_EQ(rows[1]["name"], store::get_string("daily_name"));

    // "groep-vandaag" keeps the group and opens nothing; "groep-maken" empties it.
    app->account.windows.group_open = false;
    // "vriendengroep" had opened the group window, hence the reset by hand just above; with the
    // flag still true, the check below could not tell whether this scene opens it.
    shot::showcase_scene(*app, "groep-vandaag");
    EXPECT_EQ(store::get_string("daily_group"), group);
    EXPECT_FALSE(a.windows.group_today_open);
    EXPECT_FALSE(a.windows.group_open);
    shot::showcase_scene(*app, "groep-maken");
    EXPECT_EQ(store::get_string("daily_group"), "");
    EXPECT_TRUE(a.windows.group_open);

    shot::showcase_scene(*app, "melden");
    // Compared as an optional, so the check fails both when no notice is set and when its text
    // differs.
    EXPECT_EQ(app->session.find_error, std::optional<std::string>("Dat lukt nu niet. Staat internet aan?"));
}

} // namespace
