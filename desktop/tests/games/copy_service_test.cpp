// The copy game's jury against the loopback service: what the request carries (read back from
// the service's log and decoded by ImageMagick), the answer in the result window, the consent
// read at each send and the truthful fallback when the jury cannot be reached.
#include <gtest/gtest.h>

#include <thread>

#include "ai.h"
#include "app_fixture.h"
#include "service/service_fixture.h"
#include "update.h"

using namespace std::chrono_literals;

namespace {

struct CopyJury : AppFixture {
    void SetUp() override {
        service::test_service();
        start();
        ASSERT_TRUE(app->execute(main_::Action::NewDrawing{"Mijn tekening", 640, 400}));
        app->games.rng = logic::Xorwow::from_seed(9);
        store::set("ai_toestemming", true);
        games::start_game(*app, "natekenen");
        app->games.copy.setup->names_text = "Anna, Bob";
        games::copy_setup_answer(*app, 1);
        ASSERT_TRUE(app->games.copy.board);
        games::copy_turn_start(*app);
        draw_stroke();
    }
    ~CopyJury() override { service::route_to(service::test_service(), service::test_service().port); }

    // The bar's "Klaar!", then the frames' polls until the answer is there.
    void hand_in() {
        games::run_bar_command(*app, "klaar");
        ASSERT_TRUE(app->games.copy.jury_job);
        for (int i = 0; i < 600 && !app->games.copy.turn_result; ++i) {
            std::this_thread::sleep_for(50ms);
            games::poll_timers(*app);
        }
        ASSERT_TRUE(app->games.copy.turn_result) << "no answer";
    }
    // This installation's "vergelijk" requests as the service logged them.
    std::vector<nlohmann::json> sent() {
        std::vector<nlohmann::json> out;
        for (nlohmann::json& r : service::logged_requests())
            if (r["path"] == "/wp-json/dabo/v1/ai/vergelijk" && r["body"].is_object() &&
                r["body"].value("install", "") == update::install_id())
                out.push_back(std::move(r["body"]));
        return out;
    }
    // "JPEG <w>x<h>" of a Base64 picture, read by ImageMagick.
    std::string identify(const std::string& b64, const std::string& name) {
        const fs::path file = dir.path / (name + ".b64");
        std::ofstream(file) << b64;
        const fs::path jpeg = dir.path / (name + ".jpg");
        const ToolRun decoded = run_tool("/usr/bin/base64", {"-d", file.string()});
        EXPECT_EQ(decoded.exit_code, 0) << decoded.err;
        std::ofstream(jpeg, std::ios::binary) << decoded.out;
        return tool_out("/usr/bin/identify", {"-format", "%m %wx%h", jpeg.string()});
    }
};

} // namespace

TEST_F(CopyJury, TheJuryGetsBothPicturesAt512AndItsAnswerIsShown) {
    hand_in();
    const games::CopyTurnResult& r = *app->games.copy.turn_result;
    EXPECT_EQ(r.name, "Anna");
    EXPECT_TRUE(r.has_points);
    EXPECT_EQ(r.points, 6);
    // The service's comment counts the judgements of this picture at once (tests run side by side).
    EXPECT_TRUE(r.comment.starts_with("tegelijk ")) << r.comment;
    EXPECT_FALSE(r.counted_locally);
    const auto bodies = sent();
    ASSERT_EQ(bodies.size(), 1u);
    const nlohmann::json& b = bodies[0];
    EXPECT_EQ(b["subject"], app->games.copy.example->t);
    EXPECT_EQ(identify(b["reference"].get<std::string>(), "voorbeeld"), "JPEG 512x512");
    // The drawing keeps the canvas's shape within 512.
    EXPECT_EQ(identify(b["drawing"].get<std::string>(), "tekening"), "JPEG 512x320");
    // "Verder" gives Anna the points; Bob's turn is next.
    games::copy_result_answer(*app, 1);
    EXPECT_EQ(app->games.copy.board->points[0], 6);
    EXPECT_EQ(app->games.copy.board->current_name(), "Bob");
}

TEST_F(CopyJury, WithoutTheConsentAtTheSendNothingLeaves) {
    store::set("ai_toestemming", false);
    games::run_bar_command(*app, "klaar");
    EXPECT_FALSE(app->games.copy.jury_job);
    ASSERT_TRUE(app->games.copy.turn_result);
    EXPECT_TRUE(app->games.copy.turn_result->counted_locally);
    // Asking again with the consent back sends it.
    store::set("ai_toestemming", true);
    games::copy_result_answer(*app, 2);
    ASSERT_TRUE(app->games.copy.jury_job);
    for (int i = 0; i < 600 && !app->games.copy.turn_result; ++i) {
        std::this_thread::sleep_for(50ms);
        games::poll_timers(*app);
    }
    EXPECT_EQ(sent().size(), 1u);
}

TEST_F(CopyJury, AnUnreachableJuryKeepsBrimletsOwnCountAndSaysSo) {
    const std::int32_t local = games::score_copy_likeness(*app);
    service::route_to(service::test_service(), 1); // nothing listens there
    hand_in();
    const games::CopyTurnResult& r = *app->games.copy.turn_result;
    EXPECT_EQ(r.comment, "Brimlet telde zelf (de jury was even niet bereikbaar).");
    EXPECT_TRUE(r.has_points);
    EXPECT_EQ(r.points, local);
    EXPECT_TRUE(r.counted_locally);
}
