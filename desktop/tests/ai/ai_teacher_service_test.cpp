// The teacher's dialogs against the loopback service: a "Nee" sends nothing, a question goes
// with its thumbnail and comes back as the answer, a lesson on request starts a lesson, the
// watching teacher looks after its pause and stops at a withdrawal, an AI colouring page
// arrives, is rated and reported, and one too heavy to draw is refused as it arrives.
#include <gtest/gtest.h>

#include <thread>

#include "ai.h"
#include "app_fixture.h"
#include "net.h"
#include "service/service_fixture.h"
#include "update.h"

using namespace std::chrono_literals;
using ai::Json;

namespace {

// This installation's requests to "ai/<kind>" (every test has a data folder, so an id, of its own).
std::vector<Json> sent(const std::string& kind) {
    std::vector<Json> out;
    const std::string install = update::install_id();
    for (Json& r : service::logged_requests())
        if (r["path"] == "/wp-json/dabo/v1/ai/" + kind && r["body"].is_object() &&
            r["body"].value("install", "") == install)
            out.push_back(std::move(r["body"]));
    return out;
}

struct TeacherService : AppFixture {
    void SetUp() override {
        service::test_service();
        start(256);
    }
    void TearDown() override {
        if (app) ai::dialogs(*app) = ai::TeacherDialogs{};
    }
    ~TeacherService() override { service::route_to(service::test_service(), service::test_service().port); }

    // Polls the teacher's steps until `done` holds (or about a minute went by).
    template <class F> void poll_until(F done) {
        for (int i = 0; i < 1200 && !done(); ++i) {
            std::this_thread::sleep_for(50ms);
            ai::poll_teacher(*app);
        }
        ASSERT_TRUE(done());
    }
};

} // namespace

TEST_F(TeacherService, ANoSendsNothing) {
    ai::ask_teacher(*app, "de boom");
    ai::decline(*app);
    ai::request_custom_lesson(*app, "een paard");
    ai::decline(*app);
    // A question started without consent (it went while the dialog was open) waits for it.
    ai::start_question(*app, ai::AskState{"de boom", "hoe?"});
    ai::decline(*app);
    ai::open_ai_coloring(*app);
    ai::request_ai_coloring(*app, "een draak");
    ai::decline(*app);
    // Every request goes from a job's thread: once none runs, the service has logged all sent.
    ASSERT_TRUE(net::wait_for_jobs(60s));
    ai::poll_teacher(*app);
    for (const char* kind : {"leraar", "les", "kleurplaat", "meekijken"})
        EXPECT_TRUE(sent(kind).empty()) << kind;
    EXPECT_FALSE(ai::dialogs(*app).teacher_ask);
    EXPECT_FALSE(ai::dialogs(*app).custom_lesson_topic);
}

TEST_F(TeacherService, AQuestionGoesWithItsPictureAndComesBackAsTheAnswer) {
    ai::ask_teacher(*app, "de boom");
    ai::agree(*app);
    ASSERT_TRUE(ai::dialogs(*app).teacher_ask);
    ai::AskState ask = *ai::dialogs(*app).teacher_ask;
    ask.question = "  hoe maak ik schaduw?  ";
    ai::start_question(*app, ask);
    EXPECT_EQ(status(), "✨ De leraar kijkt…");
    ASSERT_TRUE(ai::dialogs(*app).teacher_job);
    poll_until([&] { return ai::dialogs(*app).teacher_answer.has_value(); });
    EXPECT_FALSE(ai::dialogs(*app).teacher_job);
    EXPECT_EQ(ai::dialogs(*app).teacher_answer->answer, "Probeer eens schaduw onder de boom.");
    EXPECT_EQ(ai::dialogs(*app).teacher_answer->context, "de boom");
    EXPECT_EQ(ai::dialogs(*app).teacher_answer->question, "hoe maak ik schaduw?");
    EXPECT_EQ(ai::dialogs(*app).teacher_last_request.context, "");
    const auto bodies = sent("leraar");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["question"], "hoe maak ik schaduw?");
    EXPECT_EQ(bodies[0]["context"], "de boom");
    EXPECT_EQ(bodies[0]["level"], store::level_or_default());
    EXPECT_FALSE(bodies[0]["image"].get<std::string>().empty());

    // A failed question shows its error under "Lukt even niet", and the waiting message goes as
    // the dialog opens.
    ai::start_question(*app, ai::AskState{"", "fout"});
    EXPECT_EQ(status(), "✨ De leraar kijkt…");
    poll_until([&] { return ai::dialogs(*app).ai_message.has_value(); });
    EXPECT_EQ(ai::dialogs(*app).ai_message->first, "Lukt even niet");
    EXPECT_EQ(status(), "");
}

TEST_F(TeacherService, ALessonOnRequestStartsTheLesson) {
    store::set("ai_toestemming", true);
    ai::start_custom_lesson(*app, " x ");
    EXPECT_FALSE(ai::dialogs(*app).custom_lesson_job) << "one character is never sent";
    ai::start_custom_lesson(*app, "  ab  ");
    EXPECT_EQ(status(), "✨ De leraar bedenkt een les over ab…");
    poll_until([&] { return app->lesson_state.lesson.has_value(); });
    EXPECT_EQ(app->lesson_state.lesson->title, "Een ab");
    const auto bodies = sent("les");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["subject"], "ab");
}

TEST_F(TeacherService, TheWatchingTeacherLooksAfterItsPauseAndStopsAtAWithdrawal) {
    store::set("ai_toestemming", true);
    ai::toggle_teacher_watch(*app);
    for (int i = 0; i < 4; ++i)
        draw_stroke();
    EXPECT_EQ(ai::dialogs(*app).watch_strokes, 4u);
    ai::poll_teacher(*app);
    EXPECT_FALSE(ai::dialogs(*app).watch_job) << "the pen rests 6 s first";
    advance(6s);
    ai::poll_teacher(*app);
    ASSERT_TRUE(ai::dialogs(*app).watch_job);
    EXPECT_EQ(ai::dialogs(*app).watch_strokes, 0u);
    poll_until([&] { return ai::dialogs(*app).watch_tip.has_value(); });
    EXPECT_EQ(ai::dialogs(*app).watch_tip->text, "Mooi kleurgebruik!");
    EXPECT_EQ(ai::dialogs(*app).watch_recent, std::vector<std::string>{"Mooi kleurgebruik!"});
    const auto bodies = sent("meekijken");
    ASSERT_EQ(bodies.size(), 1u);
    const std::string context = bodies[0]["context"];
    EXPECT_TRUE(context.starts_with("1 lagen (onder naar boven): 1 \"")) << context;
    EXPECT_NE(context.find("(ACTIEF). Gereedschap: draw, penseel "), std::string::npos) << context;
    EXPECT_EQ(bodies[0]["recent"], "");

    // Four more strokes and the pause, but the consent went: nothing is sent, watching ends.
    for (int i = 0; i < 4; ++i)
        draw_stroke();
    advance(80s);
    store::set("ai_toestemming", false);
    ai::poll_teacher(*app);
    EXPECT_FALSE(ai::dialogs(*app).watch_job);
    EXPECT_FALSE(ai::dialogs(*app).teacher_watching);
    ASSERT_TRUE(net::wait_for_jobs(60s));
    EXPECT_EQ(sent("meekijken").size(), 1u);
}

TEST_F(TeacherService, AnAiPageArrivesIsRatedAndCountsInThePreview) {
    store::set("ai_toestemming", true);
    ai::open_ai_coloring(*app);
    ai::request_ai_coloring(*app, "een draak");
    ASSERT_TRUE(ai::dialogs(*app).ai_coloring->request_job);
    // A second wish while one runs is dropped.
    ai::start_ai_coloring(*app, "een kat");
    const std::uint64_t key_before = ai::preview_key(*ai::dialogs(*app).ai_coloring);
    poll_until([&] { return ai::dialogs(*app).ai_coloring->ai_drawing != nullptr; });
    ai::AiColoringDialog& d = *ai::dialogs(*app).ai_coloring;
    EXPECT_EQ(d.page_id, "kp-1");
    EXPECT_EQ(d.last_prompt, "een draak");
    EXPECT_EQ(d.ai_generation, 1u);
    EXPECT_TRUE(d.status_line);
    EXPECT_NE(ai::preview_key(d), key_before);
    EXPECT_EQ(sent("kleurplaat").size(), 1u);
    ai::rate_coloring_page(*app, 2);
    EXPECT_TRUE(d.rated);
    EXPECT_EQ(d.stars_given, 2);
    for (int i = 0; i < 1200 && sent("score").empty(); ++i)
        std::this_thread::sleep_for(50ms);
    const auto scores = sent("score");
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0]["id"], "kp-1");
    EXPECT_EQ(scores[0]["score"], 2);

    // "Stoppen": the card goes at once and the late reply is ignored.
    ai::coloring_action(*app, "more");
    ASSERT_TRUE(d.request_job);
    ai::coloring_action(*app, "stop");
    EXPECT_FALSE(d.request_job);
    // The dropped job's thread has ended, its reply with it.
    ASSERT_TRUE(net::wait_for_jobs(60s));
    ASSERT_EQ(sent("kleurplaat").size(), 2u) << "the request went";
    ai::poll_teacher(*app);
    EXPECT_EQ(d.ai_generation, 1u);
    // A reply without a drawing says so.
    ai::start_ai_coloring(*app, "kapot");
    poll_until([&] { return ai::dialogs(*app).ai_message.has_value(); });
    EXPECT_EQ(ai::dialogs(*app).ai_coloring->ai_generation, 1u);
}

// A page of the service that would keep the drawing busy for hours at print size (a hundred
// circles with lines 400 wide, 9 KB) is refused with its text as it arrives: nothing of it is
// kept, and no render of it starts.
TEST_F(TeacherService, AnAiPageTooHeavyToDrawIsRefusedAsItArrives) {
    store::set("ai_toestemming", true);
    ai::open_ai_coloring(*app);
    ai::request_ai_coloring(*app, "een zwaar kasteel");
    ASSERT_TRUE(ai::dialogs(*app).ai_coloring->request_job);
    // The reply is checked on this thread, in the poll that takes it: timed here, with a bound
    // on one side only, far below the 20 s that drawing just its preview took.
    std::chrono::steady_clock::duration longest{};
    for (const auto end = std::chrono::steady_clock::now() + 60s;
         !ai::dialogs(*app).ai_message && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(10ms);
        const auto before = std::chrono::steady_clock::now();
        ai::poll_teacher(*app);
        longest = std::max(longest, std::chrono::steady_clock::now() - before);
    }
    ASSERT_TRUE(ai::dialogs(*app).ai_message) << "no reply within a minute";
    EXPECT_EQ(ai::dialogs(*app).ai_message->first, "Lukt even niet");
    EXPECT_EQ(ai::dialogs(*app).ai_message->second,
              "Deze kleurplaat is te zwaar om te tekenen. Probeer het nog eens of beschrijf het anders.");
    EXPECT_LT(longest, 5s);
    const ai::AiColoringDialog& d = *ai::dialogs(*app).ai_coloring;
    EXPECT_FALSE(d.request_job);
    EXPECT_FALSE(d.ai_drawing) << "nothing of the page is kept";
    EXPECT_EQ(d.ai_generation, 0u);
    EXPECT_FALSE(d.page_job) << "no print render of it";
    EXPECT_EQ(d.page_id, "") << "not counted as a page to rate";
    EXPECT_EQ(sent("kleurplaat").size(), 1u);
}
