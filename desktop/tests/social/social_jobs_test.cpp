// Hand-ins and friend groups against the loopback test service: the requests as the service's
// own JSON reader logged them, the handed-in picture as ImageMagick reads it, the results the
// frame applies, and the service's refusals and bad replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "ai.h"
#include "app_fixture.h"
#include "service/service_fixture.h"
#include "social.h"
#include "social_test_support.h"
#include "update.h"

namespace {

using namespace std::chrono_literals;
using social::Json;

// The requests logged after `from` on a path below the API base. Other tests share the service
// at the same time: a body naming another installation is theirs.
std::vector<Json> requests_to(std::string_view path, std::size_t from = 0) {
    std::vector<Json> out;
    const auto all = service::logged_requests();
    const std::string own = update::install_id();
    for (std::size_t i = from; i < all.size(); ++i) {
        if (all[i].value("path", "") != std::string("/wp-json/dabo/v1/").append(path)) continue;
        const auto body = all[i].find("body");
        if (body != all[i].end() && body->is_object() && body->contains("install") && (*body)["install"] != own) continue;
        out.push_back(all[i]);
    }
    return out;
}

std::string hashed(std::string_view value) {
    return "sha256:" + update::sha256_hex(value);
}

struct DailyJobs : AppFixture {
    std::size_t log_start = 0;
    void SetUp() override {
        service::test_service();
        log_start = service::logged_requests().size();
        social::set_today_for_test(social::Date{2026, 10, 24});
        start(2048);
    }
    void TearDown() override { social::set_today_for_test(std::nullopt); }

    // A fresh assignment drawing of the size, counted from its start.
    void assignment(std::uint32_t w, std::uint32_t h, std::string task = "Teken een kat!") {
        ASSERT_TRUE(app->execute(main_::Action{main_::Action::NewDrawing{"Dagopdracht 2026-10-24", w, h}}));
        app->account.daily.active = social::DailyState::Active{"2026-10-24", std::move(task), {}, app->drawing_folder()};
        app->account.daily.handed_in = false;
        app->account.daily.strokes_since = 0;
    }
    // The size ImageMagick reads from the picture of the last logged hand-in, decoded from the
    // logged Base64 by python's own decoder.
    std::pair<int, int> handed_in_size() {
        const auto subs = requests_to("daily/submit", log_start);
        EXPECT_FALSE(subs.empty());
        if (subs.empty()) return {0, 0};
        const fs::path text = dir.path / "image.b64", jpeg = dir.path / "image.jpg";
        std::ofstream(text) << subs.back()["body"]["image"].get<std::string>();
        tool_out("/usr/bin/python3", {"-c",
                                      "import base64,sys; open(sys.argv[2],'wb').write(base64.b64decode("
                                      "open(sys.argv[1]).read(), validate=True))",
                                      text.string(), jpeg.string()});
        const std::string out = tool_out("/usr/bin/identify", {"-format", "%m %w %h", jpeg.string()});
        int w = 0, h = 0;
        char kind[16] = {};
        std::sscanf(out.c_str(), "%15s %d %d", kind, &w, &h);
        EXPECT_STREQ(kind, "JPEG");
        return {w, h};
    }
    void hand_in() {
        for (int i = 0; i < 3; ++i)
            draw_stroke();
        social::hand_in_daily(*app, "2026-10-24", app->account.daily.active->task);
        ASSERT_TRUE(app->account.daily.submit_job);
        EXPECT_EQ(status(), "📮 Inleveren… de leraar kijkt");
        wait_done(app->account.daily.submit_job);
    }
};

TEST_F(DailyJobs, AHandInSendsItsBodyAndAPictureOf768Or384InAGroup) {
    store::set("ai_toestemming", true);
    assignment(1600, 1000);
    hand_in();
    const auto subs = requests_to("daily/submit", log_start);
    ASSERT_EQ(subs.size(), 1u);
    const Json& body = subs[0]["body"];
    EXPECT_EQ(subs[0]["method"], "POST");
    EXPECT_EQ(body["day"], "2026-10-24");
    EXPECT_EQ(body["task"], "Teken een kat!");
    EXPECT_EQ(body["group"], "");
    EXPECT_EQ(body["name"], "");
    EXPECT_EQ(body["public"], false);
    EXPECT_EQ(body["level"], store::level_or_default());
    EXPECT_EQ(body["install"], update::install_id());
    EXPECT_EQ(body["lang"], "nl");
    EXPECT_EQ(handed_in_size(), std::make_pair(768, 480));
    app->poll_jobs();

    store::set("daily_group", "GRP123");
    store::set("daily_name", "Noor");
    store::set("daily_public", true);
    assignment(1000, 1600);
    hand_in();
    const auto group_subs = requests_to("daily/submit", log_start);
    ASSERT_EQ(group_subs.size(), 2u);
    const Json& group_body = group_subs.back()["body"];
    EXPECT_EQ(group_body["group"], "GRP123");
    EXPECT_EQ(group_body["name"], "Noor");
    EXPECT_EQ(group_body["public"], true);
    EXPECT_EQ(handed_in_size(), std::make_pair(240, 384));
}

TEST_F(DailyJobs, TheJudgementBelongsToTheDrawingThatWasHandedIn) {
    store::set("ai_toestemming", true);
    store::set("daily_stars_2026-10-24", 3);
    assignment(400, 300);
    const fs::path handed = folder();
    hand_in();
    // Another drawing is open by the time the judgement arrives.
    ASSERT_TRUE(app->execute(main_::Action{main_::Action::NewDrawing{"Iets anders", 300, 300}}));
    const fs::path other = folder();
    const std::size_t layers = app->open_doc()->meta.layers.size();
    app->poll_jobs();
    EXPECT_EQ(store::get("daily_dirs"), (Json{{"2026-10-24", handed.string()}}));
    EXPECT_EQ(social::daily_date_of(handed, "x"), "2026-10-24");
    EXPECT_FALSE(social::daily_date_of(other, "Iets anders"));
    EXPECT_EQ(folder(), other);
    EXPECT_EQ(app->open_doc()->meta.layers.size(), layers);

    // The judgement under the date keys, the day done, the lesson steps and the result window.
    EXPECT_EQ(store::get("daily_stars_2026-10-24"), 4.5);
    EXPECT_EQ(store::get("daily_max_2026-10-24"), 5);
    EXPECT_EQ(store::get("daily_comment_2026-10-24"), "Wat een vrolijke kat!");
    EXPECT_EQ(store::get("daily_tips_2026-10-24"), Json::array({"Geef de kat een schaduw.", "Maak de staart langer."}));
    EXPECT_TRUE(social::done_today());
    const social::DailyState& d = app->account.daily;
    ASSERT_TRUE(d.result);
    EXPECT_EQ(d.result->previous, 3.0);
    EXPECT_EQ(social::result_heading(d.result->stars, d.result->scale), "Bijna perfect! ✨");
    EXPECT_EQ(d.assignment_date, "2026-10-24");
    EXPECT_EQ(d.assignment_task, "Teken een kat!");
    ASSERT_EQ(d.lesson_steps.size(), 2u);
    EXPECT_EQ(d.lesson_steps[0].technique, teacher::Shine);
    EXPECT_FALSE(d.lesson_steps[0].y);
}

TEST_F(DailyJobs, RefusalsAndBadRepliesBecomeClearTexts) {
    const struct {
        const char* task;
        const char* text;
    } cases[] = {
        {"op-voor-vandaag", "Voor vandaag is het even op. Morgen weer!"},
        {"te-druk", "De leraar heeft het druk."},
    };
    for (const auto& c : cases) {
        const auto r = social::submit_job("2026-10-24", c.task, Json{{"task", c.task}});
        ASSERT_FALSE(r) << c.task;
        EXPECT_EQ(r.error(), c.text);
    }
    const auto ok = social::submit_job("2026-10-24", "Teken een kat!", Json{{"task", "x"}, {"_day", "fout"}});
    ASSERT_TRUE(ok);
    EXPECT_EQ((*ok)["_day"], "2026-10-24");
    EXPECT_EQ((*ok)["_task"], "Teken een kat!");

    // A refusal reaches the user in the teacher's error window titled "Inleveren"; nothing is
    // stored, the drawing stays as it is.
    store::set("ai_toestemming", true);
    assignment(300, 300, "op-voor-vandaag");
    hand_in();
    app->poll_jobs();
    EXPECT_EQ(ai::dialogs(*app).ai_message,
              std::make_optional(std::make_pair(std::string("Inleveren"),
                                                std::string("Voor vandaag is het even op. Morgen weer!"))));
    EXPECT_FALSE(app->tool.notice);
    EXPECT_TRUE(store::get("daily_stars_2026-10-24").is_null());
    EXPECT_FALSE(app->account.daily.result);

    // A judgement with every field missing shows as one star of three.
    app->tool.notice.reset();
    assignment(300, 300, "kale-uitslag");
    hand_in();
    app->poll_jobs();
    ASSERT_TRUE(app->account.daily.result);
    EXPECT_EQ(app->account.daily.result->stars, 1.0);
    EXPECT_EQ(app->account.daily.result->scale, 3);
    EXPECT_EQ(store::get("daily_stars_2026-10-24"), 1.0);
    EXPECT_EQ(store::get("daily_tips_2026-10-24"), Json::array());
    EXPECT_TRUE(app->account.daily.lesson_steps.empty());
}

TEST_F(DailyJobs, CreatingAndJoiningAGroup) {
    // "daily/group" carries no install id, and other tests make groups on the same service at
    // the same time: this test knows its own requests by a name and a code no other test uses.
    const auto group_posts = [&](const Json& body) {
        const auto all = requests_to("daily/group", log_start);
        return std::count_if(all.begin(), all.end(), [&](const Json& r) { return r["body"] == body; });
    };
    const auto made = social::create_or_join_job("Noortje", "", true);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, "Noortje");
    EXPECT_EQ(made->code.substr(0, 3), "GRP");
    auto joins = requests_to("group/join", log_start);
    EXPECT_EQ(group_posts(Json{{"title", "Groep van Noortje"}}), 1);
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0]["body"]["code"], hashed(made->code)); // codes are logged as hashes
    EXPECT_EQ(joins[0]["body"]["name"], "Noortje");
    EXPECT_EQ(joins[0]["body"]["install"], update::install_id());

    // Joining by code: the code is trimmed for the lookup, and the one the service gave is kept.
    const auto joined = social::create_or_join_job("Sem", "jbs123 ", false);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->code, "JBS123");
    EXPECT_EQ(group_posts(Json{{"code", hashed("jbs123")}}), 1);
    EXPECT_EQ(requests_to("group/join", log_start).back()["body"]["code"], hashed("JBS123"));

    // A refusal with status 200 gives its message and sends no join.
    const std::size_t before = requests_to("group/join", log_start).size();
    const auto gone = social::create_or_join_job("Sem", "WEG999", false);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "Die groep bestaat niet.");
    EXPECT_EQ(requests_to("group/join", log_start).size(), before);

    // Through the App: the name is checked first, then the frame stores what came back.
    social::create_or_join_group(*app, true, "  ", "");
    EXPECT_EQ(app->account.group_error, "Vul je naam in.");
    EXPECT_FALSE(app->account.group_join_job);
    social::create_or_join_group(*app, false, "  Een heel erg lange naam van ver  ", "abc123");
    EXPECT_FALSE(app->account.group_error);
    wait_done(app->account.group_join_job);
    app->poll_jobs();
    EXPECT_EQ(store::get("daily_group"), "ABC123");
    EXPECT_EQ(store::get("daily_name"), "Een heel erg lange n");
    ASSERT_TRUE(app->account.group_info_job);
    wait_done(app->account.group_info_job);
    app->poll_jobs();
    ASSERT_TRUE(app->account.group_info);
    // The group does not count this device yet: the frame joins again with the nickname.
    ASSERT_TRUE(app->account.group_info_job);
    wait_done(app->account.group_info_job);
}

TEST_F(DailyJobs, GroupQueriesAreReducedAndUnknownGroupsSaySo) {
    const net::ApiReply info = social::group_info_job("ab c-1&x=?");
    ASSERT_TRUE(info.json);
    EXPECT_EQ((*info.json)["query"], "code=abc-1x&install=" + social::query_value(update::install_id()));
    const net::ApiReply join = social::join_job("ab c-1", "Noor");
    ASSERT_TRUE(join.json);
    EXPECT_EQ(requests_to("group/join", log_start).back()["body"]["code"], hashed("ab c-1"));

    const net::ApiReply everyone = social::rank_job("");
    ASSERT_TRUE(everyone.json);
    EXPECT_EQ((*everyone.json)["query"], "group=&install=" + social::query_value(update::install_id()));
    const net::ApiReply gallery = social::gallery_job("G&1", "2026-10-24");
    EXPECT_EQ((*gallery.json)["query"], "group=G1&day=2026-10-24");

    app->account.group_info_job = net::spawn_job([] { return social::group_info_job("ONBEKEND"); }, ui::Repaint());
    wait_done(app->account.group_info_job);
    app->poll_jobs();
    EXPECT_EQ(app->account.group_error, "Deze groep bestaat niet meer.");
    EXPECT_FALSE(app->account.group_info);

    // Leaving and announcing a room are sent and forgotten; without a group no room is told.
    social::leave_job("ABC123");
    EXPECT_EQ(requests_to("group/leave", log_start).back()["body"]["install"], update::install_id());
    social::request_group_room("KAMER1", "raden");
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(requests_to("group/room", log_start).empty());
    store::set("daily_group", "ABC123");
    social::request_group_room("KAMER1", "raden");
    for (int i = 0; i < 6000 && requests_to("group/room", log_start).empty(); ++i)
        std::this_thread::sleep_for(10ms);
    const auto rooms = requests_to("group/room", log_start);
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0]["body"]["room"], "KAMER1");
    EXPECT_EQ(rooms[0]["body"]["game"], "raden");
    EXPECT_EQ(rooms[0]["body"]["code"], hashed("ABC123"));
}

TEST_F(DailyJobs, GalleryEntriesSurviveBadRows) {
    const auto gallery = [&](const char* group) {
        social::start_gallery(*app, group, "2026-10-24");
        EXPECT_FALSE(app->account.daily.gallery); // loading
        wait_done(app->account.daily.gallery_job);
        app->poll_jobs();
        EXPECT_TRUE(app->account.daily.gallery);
        return app->account.daily.gallery.value_or(std::vector<social::GalleryEntry>{});
    };
    auto good = gallery("GRP1");
    ASSERT_EQ(good.size(), 2u);
    EXPECT_EQ(good[0].name, "Noor");
    EXPECT_EQ(good[0].stars, 3);
    ASSERT_TRUE(good[0].picture);
    EXPECT_EQ(good[0].picture->width, 6u);
    EXPECT_EQ(good[0].picture->height, 4u);
    EXPECT_EQ(good[1].stars, -1);
    EXPECT_FALSE(good[1].picture);

    auto broken = gallery("KAPOT");
    ASSERT_EQ(broken.size(), 3u);
    EXPECT_EQ(broken[0].name, "Kapot");
    EXPECT_EQ(broken[0].stars, 0); // 2.5 is no whole number
    EXPECT_FALSE(broken[0].picture);
    EXPECT_EQ(broken[1].name, "");
    EXPECT_EQ(broken[2].stars, 2);
    EXPECT_FALSE(broken[2].picture);

    // A reply of 50 MB is cut off by the client: an empty gallery, the drawing untouched.
    const std::size_t layers = app->open_doc()->meta.layers.size();
    EXPECT_TRUE(gallery("GROOT").empty());
    EXPECT_TRUE(gallery("LEEG").empty());
    EXPECT_EQ(app->open_doc()->meta.layers.size(), layers);
}

} // namespace
