// Wishes against the loopback test service: the multipart body as Python's own MIME parser
// reads it, the answer's classification, the outbox while offline and its flush at the next
// start, and the faults of storing (a failed store, two wishes in one millisecond, a flush
// beside a wish being written).
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "app_fixture.h"
#include "service/service_fixture.h"
#include "social.h"
#include "update.h"

namespace {

using namespace std::chrono_literals;
using social::Json;
using social::Wish;

// The fixture tests send real uploads to one shared service and read them back from its request
// log, while the two WishBody tests check pure functions without it. The log outlives a single
// test, so the fixture notes its length at the start and parsed_wishes reads from there. Going
// offline is a change of route, which holds until it is set back. The outbox is a directory with
// one folder per wish, and its sorted folder names give the order of sending. A text that starts
// with status= and a number is expected to be answered with that status.
Wish sample(std::string text, std::string install) {
    Wish w;
    w.kind = "fout";
    w.text = std::move(text);
    w.reply = "";
    w.version = "0.5.7-preview";
    w.device = "tekenpc · Linux";
    w.level = "Starter";
    w.where = "desktop";
    w.install = std::move(install);
    return w;
}

struct Wishes : AppFixture {
    fs::path outbox;
    std::size_t log_start = 0;
    void SetUp() override {
        service::test_service();
        // Taken before the app starts, so a wish sent during start_bare would count as this test's
        // own.
        log_start = service::logged_requests().size();
        start_bare();
        outbox = social::outbox_dir();
    }
    // The route outlives the test and SetUp does not set it, so without this a test that went
    // offline would leave the next one offline too.
    void TearDown() override { service::route_to(service::test_service(), service::test_service().port); }
    void offline() { service::route_to(service::test_service(), 1); } // nobody listens on port 1

    // The wishes of this installation the service parsed, oldest first.
    std::vector<Json> parsed_wishes() {
        // Returns whole log entries, not just their parts, so that a caller can also compare the
        // request's headers.
        std::vector<Json> out;
        const auto all = service::logged_requests();
        for (std::size_t i = log_start; i < all.size(); ++i) {
            const Json& r = all[i];
            // The path is tested before the body is touched, and the object test guards the lookup
            // of "multipart" on the next line.
            if (r.value("path", "") != "/wp-json/dabo/v1/wens" || !r["body"].is_object()) continue;
            const Json& mp = r["body"]["multipart"];
            bool ours = false;
            for (const Json& p : mp["parts"])
                if (p["name"] == "install" && p["value"] == update::install_id()) ours = true;
            if (ours) out.push_back(r);
        }
        return out;
    }
    std::vector<std::string> entries() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(outbox))
            names.push_back(e.path().filename().string());
        // A directory is listed in no particular order. Millisecond names have equal length, so
        // sorting them as text also sorts them by time, and names with a leading dot come before
        // the digits.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string stored_text(const std::string& entry) {
        std::ifstream in(outbox / entry / "wens.json");
        return Json::parse(in).value("text", "");
    }
};

TEST(WishBody, IsExactlyTheFormDataOfTheWish) {
    Wish w = sample("Meer glitter", "id-1");
    w.reply = "a@b.nl";
    const std::string b = "dabo0123456789abcdef0123456789abcdef";
    std::string expected;
    // The order of the pairs is part of the check: the body is compared byte for byte, with "app"
    // after the eight fields of the wish.
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"kind", "fout"},         {"text", "Meer glitter"},
                                                          {"reply", "a@b.nl"},      {"version", "0.5.7-preview"},
                                                          {"device", "tekenpc · Linux"}, {"level", "Starter"},
                                                          {"where", "desktop"},     {"install", "id-1"},
                                                          {"app", "Brimlet"}})
        expected += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    EXPECT_EQ(social::wish_body(w, b), expected + "--" + b + "--\r\n");

    // The bytes include a line break and a zero, so a body that is cut at the zero or changes line
    // ends fails the comparison.
    w.picture = std::vector<std::uint8_t>{0xFF, 0xD8, '\r', '\n', 0x00, 0xFF, 0xD9};
    const std::string with = social::wish_body(w, b);
    // The explicit length 7 is needed because a string built from the bare literal would stop at
    // the zero byte, after four bytes.
    EXPECT_EQ(with, expected + "--" + b +
                        "\r\nContent-Disposition: form-data; name=\"shot\"; filename=\"scherm.jpg\"\r\n"
                        "Content-Type: image/jpeg\r\n\r\n" +
                        std::string("\xFF\xD8\r\n\0\xFF\xD9", 7) + "\r\n--" + b + "--\r\n");

    // "dabo" and 32 lower-case hexadecimal digits, new for every upload of the same text.
    const std::string b1 = social::wish_boundary("x"), b2 = social::wish_boundary("x");
    EXPECT_EQ(b1.size(), 36u);
    EXPECT_EQ(b1.substr(0, 4), "dabo");
    // The search starts at 4 to skip "dabo", whose "o" is not a hexadecimal digit.
    EXPECT_EQ(b1.find_first_not_of("0123456789abcdef", 4), std::string::npos);
    EXPECT_NE(b1, b2);
}

TEST(WishBody, TheAnswerDecidesWhetherTheWishWaits) {
    // Statuses 0 and 1 are no HTTP answers and leave the wish waiting, as do 404, 429 and the
    // server errors. The other client errors here, and the redirect 301, end it.
    const std::pair<std::uint16_t, int> cases[] = {
        {200, social::WISH_SENT},   {204, social::WISH_SENT},    {0, social::WISH_LATER},     {1, social::WISH_LATER},
        {404, social::WISH_LATER},  {429, social::WISH_LATER},   {500, social::WISH_LATER},   {503, social::WISH_LATER},
        {400, social::WISH_REFUSED}, {403, social::WISH_REFUSED}, {413, social::WISH_REFUSED}, {301, social::WISH_REFUSED}};
    for (const auto& [status, code] : cases)
        EXPECT_EQ(social::upload_code(status), code) << status;
}

TEST_F(Wishes, ThePythonParserReadsNinePartsOrTenWithThePicture) {
    // One wish goes through the job with the outbox and the next straight through upload_wish; the
    // log keeps that order, so they are got[0] and got[1] below.
    EXPECT_EQ(social::send_wish_job(outbox, sample("Een penseel als waterverf", update::install_id())), social::WISH_SENT);
    Wish pictured = sample("Met plaatje", update::install_id());
    pictured.picture = std::vector<std::uint8_t>(5000);
    // Since 7 is odd, i * 7 runs through all 256 byte values before it repeats, and i >> 8 shifts
    // each next run by one: byte 44 is 52 and byte 300 is 53. A lost or swapped block therefore
    // changes the hash.
    for (std::size_t i = 0; i < pictured.picture->size(); ++i)
        (*pictured.picture)[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    EXPECT_EQ(social::upload_wish(pictured), social::WISH_SENT);

    const auto got = parsed_wishes();
    ASSERT_EQ(got.size(), 2u);
    const Json& plain = got[0]["body"]["multipart"];
    EXPECT_EQ(plain["defects"], Json::array());
    const std::string boundary = plain["boundary"];
    EXPECT_EQ(boundary.size(), 36u);
    // The header must name the same boundary the parser found, without quotes around it.
    EXPECT_EQ(got[0]["headers"]["Content-Type"], "multipart/form-data; boundary=" + boundary);
    std::vector<std::string> names;
    for (const Json& p : plain["parts"])
        names.push_back(p["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"kind", "text", "reply", "version", "device", "level", "where", "install",
                                               "app"}));
    EXPECT_EQ(plain["parts"][1]["value"], "Een penseel als waterverf");
    EXPECT_EQ(plain["parts"][2]["value"], ""); // an empty value is sent, not left out
    EXPECT_EQ(plain["parts"][8]["value"], "Brimlet");

    // Despite its name this is the whole list of parts; the picture is the tenth, behind "app".
    const Json& shot = got[1]["body"]["multipart"]["parts"];
    ASSERT_EQ(shot.size(), 10u);
    EXPECT_EQ(shot[9]["name"], "shot");
    EXPECT_EQ(shot[9]["filename"], "scherm.jpg");
    EXPECT_EQ(shot[9]["type"], "image/jpeg");
    EXPECT_EQ(shot[9]["bytes"], 5000);
    EXPECT_EQ(shot[9]["sha256"],
              update::sha256_hex({reinterpret_cast<const char*>(pictured.picture->data()), pictured.picture->size()}));
    EXPECT_NE(got[1]["body"]["multipart"]["boundary"], boundary);
}

TEST_F(Wishes, OfflineTheWishWaitsAndTheNextStartSendsIt) {
    offline();
    Wish w = sample("Zonder internet", update::install_id());
    w.picture = std::vector<std::uint8_t>{1, 2, 3};
    EXPECT_EQ(social::send_wish_job(outbox, w), social::WISH_LATER);
    const auto stored = entries();
    ASSERT_EQ(stored.size(), 1u);
    // Digits alone: with no folder of that name in the way, the time needs no suffix.
    EXPECT_EQ(stored[0].find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(stored_text(stored[0]), "Zonder internet");
    EXPECT_EQ(fs::file_size(outbox / stored[0] / "scherm.jpg"), 3u);

    // The next start: the App's first frame starts the flush once.
    service::route_to(service::test_service(), service::test_service().port);
    app->poll_jobs();
    app->poll_jobs();
    // The flush runs beside this thread, so the test polls for at most 6000 times 10 ms, one
    // minute, until the folder is gone.
    for (int i = 0; i < 6000 && !entries().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(entries().empty());
    const auto got = parsed_wishes();
    // Exactly one upload shows that the second poll_jobs did not start another flush.
    ASSERT_EQ(got.size(), 1u);
    // Ten parts instead of nine: the picture was read back from the outbox along with the text.
    EXPECT_EQ(got[0]["body"]["multipart"]["parts"].size(), 10u);
}

TEST_F(Wishes, AFlushStopsAtAWaitingWishAndDropsRefusedAndBrokenOnes) {
    const std::string me = update::install_id();
    // An empty json makes the folder alone. The temporary stream closes at the end of its
    // statement, so the file is complete before a flush reads it.
    const auto put = [&](const std::string& name, const std::string& json) {
        fs::create_directories(outbox / name);
        if (!json.empty()) std::ofstream(outbox / name / "wens.json") << json;
    };
    // The install id has to be in there, or parsed_wishes would not recognise the upload as ours.
    const auto wish_json = [&](const std::string& text) {
        return Json{{"kind", "wens"}, {"text", text}, {"install", me}}.dump();
    };
    put("1700000000001", wish_json("eerste"));
    put("1700000000002", wish_json("status=503 tweede"));
    put("1700000000003", wish_json("derde"));
    // Only the first is sent. The second gets 503 and stays, and the third is not tried, so a
    // later wish does not overtake a waiting one.
    EXPECT_EQ(social::flush_outbox(outbox), 1u);
    EXPECT_EQ(entries(), (std::vector<std::string>{"1700000000002", "1700000000003"}));

    fs::remove_all(outbox);
    fs::create_directories(outbox);
    put("1700000000001", wish_json("status=400 geweigerd"));
    put("1700000000002", "{");                                    // half written long ago
    put("1700000000003", "");                                     // no wens.json at all
    put("1700000000004", Json{{"text", "zonder soort"}, {"install", me}}.dump());
    put(".schrijven-1700000000005-ab", "{");                      // being written right now
    // The result counts sent wishes, not removed folders: the refused one and the two broken ones
    // disappear, but just the fourth adds to it.
    EXPECT_EQ(social::flush_outbox(outbox), 1u);
    EXPECT_EQ(entries(), (std::vector<std::string>{".schrijven-1700000000005-ab"}));
    const auto got = parsed_wishes();
    // The log still holds the uploads of the first half, hence a lower bound and a look at the
    // last entry.
    ASSERT_GE(got.size(), 2u);
    const Json& last = got.back()["body"]["multipart"]["parts"];
    // The stored wish had no kind, and it went out as "wens" instead of being dropped.
    EXPECT_EQ(last[0]["value"], "wens");
    EXPECT_EQ(last[1]["value"], "zonder soort");
}

TEST_F(Wishes, EveryStoredWishGetsAFolderOfItsOwnWrittenWhole) {
    // The coming milliseconds are taken already: every new wish meets a folder of its name.
    const std::uint64_t now = update::now_ms();
    // Three seconds of names are taken, ample time for the twelve stores below to run into them.
    for (std::uint64_t ms = now; ms < now + 3000; ++ms)
        fs::create_directory(outbox / std::to_string(ms));
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(social::store_wish(outbox, sample("wens " + std::to_string(i), "x")));
    std::vector<std::string> ours;
    for (const std::string& e : entries()) {
        EXPECT_FALSE(e.starts_with(".")) << e; // nothing left aside
        // The folders made above are empty, so a wens.json tells a stored wish from a placeholder.
        if (fs::exists(outbox / e / "wens.json")) ours.push_back(e);
    }
    ASSERT_EQ(ours.size(), 12u);
    // The dash shows that a taken name was really met and got a suffix.
    EXPECT_NE(ours.front().find('-'), std::string::npos) << ours.front();
    // Each kept whole, and in the order they were stored (the flush's order).
    for (std::size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(stored_text(ours[i]), "wens " + std::to_string(i)) << ours[i];
}

TEST_F(Wishes, AWishThatCannotBeKeptIsNeverReportedAsSentLater) {
    offline();
    fs::remove_all(outbox);
    // A plain file now has the outbox's name, so no folder can be made inside it.
    std::ofstream(outbox) << "geen map"; // the outbox cannot hold anything
    // Cleared first, so that the text found afterwards can only come from the job.
    store::set("wens_concept", "");
    EXPECT_EQ(social::send_wish_job(outbox, sample("Niet kwijtraken", update::install_id())), social::WISH_NOT_STORED);
    EXPECT_EQ(store::get_string("wens_concept"), "Niet kwijtraken");

    // A refusal also gives the text back; a wish that was sent leaves the preference alone.
    service::route_to(service::test_service(), service::test_service().port);
    fs::remove(outbox);
    store::set("wens_concept", "");
    EXPECT_EQ(social::send_wish_job(outbox, sample("status=400", update::install_id())), social::WISH_REFUSED);
    EXPECT_EQ(store::get_string("wens_concept"), "status=400");
}

} // namespace
