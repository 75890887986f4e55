// The teacher's AI against the loopback service: the envelope and the bodies as the service
// receives them, the error texts, long, malformed and oversized replies, the jury's batches
// and the report form's answer.
#include <gtest/gtest.h>

#include <thread>

#include "ai.h"
#include "app_fixture.h"
#include "service/service_fixture.h"
#include "update.h"

using namespace std::chrono_literals;
using ai::Json;

namespace {

// Polls every 50 ms, at most 1200 times, so a job gets about a minute. On a timeout it records a
// failure without ending the test and returns a default T, so T must be default constructible and
// the caller's own checks still run on that empty value.
template <class T> T wait_for(net::NetJob<T>& job) {
    for (int i = 0; i < 1200; ++i) {
        if (auto r = job.poll()) return std::move(*r);
        std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the job did not finish";
    return T{};
}

// The logged requests to "ai/<kind>" whose member `key` is `value`.
std::vector<Json> logged(const std::string& kind, const std::string& key, const std::string& value) {
    std::vector<Json> out;
    // The is_object() check has to come before value(), which throws on a body that is not an
    // object. The member under `key` must be a string when present; a missing one reads as "" and
    // matches only an empty `value`.
    for (Json& r : service::logged_requests())
        if (r["path"] == "/wp-json/dabo/v1/ai/" + kind && r["body"].is_object() && r["body"].value(key, "") == value)
            out.push_back(std::move(r["body"]));
    return out;
}

// A word no other run of the tests uses.
std::string unique(std::string_view word) {
    // The process id separates runs and the counter separates calls within one run, so "draak"
    // becomes something like "draak-4711-1". The word stays in front, so a text that is cut at its
    // end can still be found by its start.
    static int n = 0;
    return std::string(word) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

// Consent is stored before each test, since without it a question ends in NO_CONSENT. Some tests
// route the client to another port; the destructor puts the route back even when an ASSERT left
// the test early.
struct AiService : AppFixture {
    AiService() {
        service::test_service();
        store::set("ai_toestemming", true);
    }
    ~AiService() override { service::route_to(service::test_service(), service::test_service().port); }
    // For tests that only look at the reply or its error: the three picture bytes are no real
    // JPEG.
    ai::AiResult ask(const std::string& question) {
        auto job = ai::teacher_job(ui::Repaint(), {1, 2, 3}, 2, "", question);
        return wait_for(job);
    }
};

} // namespace

TEST_F(AiService, TheTeacherQuestionCarriesTheEnvelopeAndAJpegOfItsSize) {
    std::vector<std::uint8_t> px(64 * 48 * 4, 255);
    const auto jpeg = ai::encode_upload_jpeg(64, 48, px, 85);
    ASSERT_TRUE(jpeg);
    const std::string question = unique("Hoe maak ik schaduw?");
    // Whole seconds, rounded down like the upper bound below, so a `ts` from the same second still
    // passes.
    const std::uint64_t before = update::now_ms() / 1000;
    auto job = ai::teacher_job(ui::Repaint(), *jpeg, 3, "de boom", question);
    const ai::AiResult r = wait_for(job);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["text"], "Probeer eens schaduw onder de boom.");

    const auto sent = logged("leraar", "question", question);
    ASSERT_EQ(sent.size(), 1u);
    const Json& b = sent[0];
    EXPECT_EQ(b["install"], update::install_id());
    EXPECT_EQ(b["lang"], "nl");
    EXPECT_EQ(b["level"], 3);
    EXPECT_EQ(b["context"], "de boom");
    ASSERT_TRUE(b["nonce"].is_string());
    EXPECT_EQ(b["nonce"].get<std::string>().size(), 24u);
    EXPECT_GE(b["ts"].get<std::uint64_t>(), before);
    EXPECT_LE(b["ts"].get<std::uint64_t>(), update::now_ms() / 1000);
    // The picture as an independent reader sees it.
    write_file(dir.path / "image.b64", b["image"].get<std::string>());
    // The && runs identify only after a successful decode, so the exit status covers both steps.
    // The quotes keep a folder name with spaces in one piece. The machine needs base64 and
    // ImageMagick.
    const std::string command = "base64 -d '" + (dir.path / "image.b64").string() + "' > '" +
                                (dir.path / "image.jpg").string() + "' && identify -format '%m %wx%h' '" +
                                (dir.path / "image.jpg").string() + "' > '" + (dir.path / "out.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_file(dir.path / "out.txt"), "JPEG 64x48");
}

TEST_F(AiService, TheCallerKeepsItsLanguageButNeverItsInstallId) {
    const std::string topic = unique("draak");
    // "lang" is filled in only when the body has none (the test above gets "nl"), while "install"
    // is overwritten even when the caller gives one.
    auto r = ai::call("les", Json{{"subject", topic}, {"lang", "fr"}, {"install", "niet-van-mij"}}, 20s);
    ASSERT_TRUE(r) << r.error();
    const auto sent = logged("les", "subject", topic);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["lang"], "fr");
    EXPECT_EQ(sent[0]["install"], update::install_id());
}

TEST_F(AiService, KindBodiesAsTheServiceReceivesThem) {
    const std::string wish = unique("kleurplaat");
    // Both values lie beyond their limits: the prompt has more than 500 characters and arrives
    // with 400, the detail of 250 arrives as 100.
    auto coloring = ai::coloring_job(ui::Repaint(), wish + std::string(500, 'x'), "mandala", 250, true);
    const auto page = wait_for(coloring);
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(ai::credit_notice(*page), "Nog 3 AI-kleurplaten in je tegoed.");
    bool found = false;
    // logged() compares whole values and would miss the shortened prompt, so this loop matches its
    // unique beginning.
    for (const Json& r : service::logged_requests())
        if (r["path"] == "/wp-json/dabo/v1/ai/kleurplaat" && r["body"].value("prompt", "").starts_with(wish)) {
            found = true;
            EXPECT_EQ(r["body"]["prompt"].get<std::string>().size(), 400u);
            EXPECT_EQ(r["body"]["detail"], 100);
            EXPECT_EQ(r["body"]["landscape"], true);
            EXPECT_EQ(r["body"]["style"], "mandala");
        }
    EXPECT_TRUE(found);

    const std::string context = unique("lagen");
    // The nullopt stands for no layer picture: the member is then left out of the body instead of
    // being sent empty.
    auto watch = ai::watch_job(ui::Repaint(), {1}, context, {"a", "b"}, std::nullopt, 0);
    const auto remark = wait_for(watch);
    ASSERT_TRUE(remark) << remark.error();
    const auto sent = logged("meekijken", "context", context);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["recent"], "a | b");
    EXPECT_FALSE(sent[0].contains("layer_image"));
}

TEST_F(AiService, ErrorTextsInTheirOrder) {
    EXPECT_EQ(ask(unique("quotum")).error(), net::QUOTA);
    EXPECT_EQ(ask(unique("bericht")).error(), "De leraar heeft even pauze.");
    EXPECT_EQ(ask(unique("fout")).error(),
              "De Brimlet-server is even niet bereikbaar (fout 503). Probeer het straks nog eens.");
    EXPECT_EQ(ai::call("bestaat-niet", Json::object(), 20s).error(), net::NOT_ENABLED);
    EXPECT_EQ(ask(unique("kapot")).error(), ai::REPLY_TOO_BIG);

    const service::Info& info = service::test_service();
    // The call gets 1 s instead of 20 s because it is meant to run out of time, which has a text
    // of its own, apart from that of a failed connection.
    service::route_to(info, info.silent_port);
    EXPECT_EQ(ai::call("leraar", Json::object(), 1s).error(), "De Brimlet-server deed er te lang over. Probeer het nog eens.");
    // Nothing normally listens on port 1, so the connection itself fails.
    service::route_to(info, 1);
    EXPECT_EQ(ask("niemand").error(), net::NO_CONNECTION);
}

TEST_F(AiService, LongRepliesAreCutAndOversizedOnesRefusedWithAClearText) {
    const auto long_answer = ask(unique("lang"));
    ASSERT_TRUE(long_answer) << long_answer.error();
    // size() counts bytes, so this equality relies on a reply of one-byte characters.
    EXPECT_EQ((*long_answer)["text"].get<std::string>().size(), ai::MAX_TEXT_CHARS);

    for (const char* word : {"groot", "enorm", "punten"}) {
        auto job = ai::coloring_job(ui::Repaint(), unique(word), "schattig", 35, false);
        const auto r = wait_for(job);
        ASSERT_FALSE(r) << word;
        EXPECT_EQ(r.error(), ai::REPLY_TOO_BIG) << word;
    }
    for (const char* word : {"stappen", "punten"}) {
        auto job = ai::lesson_job(ui::Repaint(), unique(word), 1);
        const auto r = wait_for(job);
        ASSERT_FALSE(r) << word;
        EXPECT_EQ(r.error(), ai::REPLY_TOO_BIG) << word;
    }
    // An ordinary topic still gets its lesson, which shows that the refusals above depend on the
    // reply and not on the kind of request.
    auto fine = ai::lesson_job(ui::Repaint(), unique("paard"), 1);
    const auto lesson = wait_for(fine);
    ASSERT_TRUE(lesson) << lesson.error();
    EXPECT_EQ((*lesson)["steps"].size(), 2u);
}

TEST_F(AiService, WithoutConsentNothingGoesOut) {
    store::set("ai_toestemming", false);
    const std::string question = unique("stil");
    EXPECT_EQ(ask(question).error(), ai::NO_CONSENT);
    // Read after the job has ended, so a request it had sent would be in the log by now.
    EXPECT_TRUE(logged("leraar", "question", question).empty());
}

TEST_F(AiService, TheJuryJudgesInBatchesOfFourAndKeepsFallbacks) {
    auto bytes = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    // Each entry is an id, the drawing's bytes and the fallback points. Points of 14 and -3 are
    // held to 10 and 0; 7.5 is dropped for the fallback 12, itself held to 10. Entry 5 has no
    // bytes and keeps its 7.
    std::vector<ai::JuryEntry> entries = {
        {12, bytes("pts:14"), 5}, {-3, bytes("pts:-3"), 5},  {3, bytes("pts:7.5"), 12}, {4, bytes("nocomment"), 5},
        {5, {}, 7},               {6, bytes("gewoon"), 5},   {7, bytes("gewoon"), 5},   {8, bytes("gewoon"), 5},
        {9, bytes("gewoon"), 5},
    };
    const std::string task = unique("batch");
    auto job = ai::jury_job(ui::Repaint(), entries, "", task, std::nullopt, 7);
    const Json verdict = wait_for(job);
    EXPECT_EQ(verdict["round"], 7);
    const Json& res = verdict["res"];
    ASSERT_EQ(res.size(), 9u);
    EXPECT_EQ(res["12"][0], 10);
    EXPECT_EQ(res["-3"][0], 0);
    EXPECT_EQ(res["3"][0], 10); // a fraction keeps the fallback, held to 0..10
    EXPECT_EQ(res["4"], Json::array({6, ""}));
    EXPECT_EQ(res["5"], Json::array({7, std::string(ai::JURY_DOWN)}));
    int most = 0;
    // From its tenth character on, a remark here is a number. Ids 4 and 5 are left out: the remark
    // of 4 is empty, so substr(9) would throw, and 5 was never sent.
    for (const char* id : {"12", "-3", "3", "6", "7", "8", "9"}) most = std::max(most, std::stoi(res[id][1].get<std::string>().substr(9)));
    EXPECT_EQ(most, 4);
    // Eight requests: the empty drawing sent none.
    EXPECT_EQ(logged("beoordeel", "task", task).size(), 8u);

    service::route_to(service::test_service(), 1);
    // Both requests fail, so each entry keeps its own fallback, 4 and 9. This call also passes
    // bytes where the first passed nullopt, and the remark is JURY_DOWN_EXAMPLE instead of
    // JURY_DOWN.
    auto down = ai::jury_job(ui::Repaint(), {{1, bytes("x"), 4}, {2, bytes("y"), 9}}, "boom", "", bytes("ref"), 8);
    const Json fallback = wait_for(down);
    EXPECT_EQ(fallback["res"]["1"], Json::array({4, std::string(ai::JURY_DOWN_EXAMPLE)}));
    EXPECT_EQ(fallback["res"]["2"], Json::array({9, std::string(ai::JURY_DOWN_EXAMPLE)}));
}

TEST_F(AiService, TheReportThanksOnlyWhenItArrived) {
    start_bare();
    // Starts with no form and no running report, so the checks in `send` see only this test's own.
    ai::report_form(*app).reset();
    ai::reports_in_flight(*app).clear();
    // The form closes on sending, before the outcome is known; poll_jobs() then takes the result,
    // for up to about 30 s. Only EXPECT works in here, as a failing ASSERT returns void and this
    // lambda returns the status text.
    auto send = [&](const std::string& note) {
        ai::open_ai_report(*app, "meekijken", "", "een tip", "");
        ai::report_form(*app)->note = note;
        ai::send_report(*app);
        EXPECT_FALSE(ai::report_form(*app));
        for (int i = 0; i < 600 && !ai::reports_in_flight(*app).empty(); ++i) {
            std::this_thread::sleep_for(50ms);
            app->poll_jobs();
        }
        EXPECT_TRUE(ai::reports_in_flight(*app).empty());
        return status();
    };
    const std::string note = unique("niet leuk");
    EXPECT_EQ(send(note), "Dank je! We kijken ernaar.");
    const auto sent = logged("report", "note", note);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["kind"], "meekijken");
    // The test never picks a reason, so this is the one the form opens with.
    EXPECT_EQ(sent[0]["reason"], "ongepast");
    EXPECT_EQ(sent[0]["text"], "een tip");
    // Otherwise the thanks from the previous report would still stand there if the next one set no
    // status.
    clear_status();
    EXPECT_EQ(send(unique("fout")),
              "Je melding kon niet worden verstuurd: De Brimlet-server is even niet bereikbaar (fout 503). "
              "Probeer het straks nog eens.");
    clear_status();
    service::route_to(service::test_service(), 1);
    EXPECT_EQ(send("geen net"), "Je melding kon niet worden verstuurd: " + std::string(net::NO_CONNECTION));
}
