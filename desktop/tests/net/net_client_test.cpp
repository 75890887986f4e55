// The web client against the loopback test service: real TLS, real HTTP, every error path.
#include <gtest/gtest.h>

#include <thread>

#include "fake_system.h"
#include "i18n.h"
#include "main_gl_preload.h"
#include "net.h"
#include "service/service_fixture.h"
#include "store.h"
#include "temp_dir.h"

using namespace std::chrono_literals;
using net::Json;

namespace {

const std::string PRODUCTION = "https://api.brimlet.example/wp-json/dabo/v1/";
const std::string TEST = "https://test.brimlet.example/wp-json/dabo/v1/";

struct Client : ::testing::Test {
    TempDir dir;
    FakeSystem system;
    const service::Info& info = service::test_service();
    // Each test marks its requests so that it finds them among those of other test programs.
    std::string mark = "m" + std::to_string(::getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();

    Client() {
        system.set("XDG_DATA_HOME", dir.path.string());
        system.set("DABO_LANG", "nl");
        store::reset_for_test();
        i18n::reset_for_test();
    }
    ~Client() override {
        service::route_to(info, info.port);
        store::reset_for_test();
        i18n::reset_for_test();
    }
    // The logged requests whose query or body carries this test's mark.
    std::vector<Json> mine() {
        std::vector<Json> out;
        for (Json& r : service::logged_requests())
            if (r.dump().find(mark) != std::string::npos) out.push_back(std::move(r));
        return out;
    }
    std::string q() const { return "mark=" + mark; }
};

} // namespace

TEST_F(Client, SendsTheHeadersAndBodyOfTheApi) {
    const net::ApiReply get = net::request_json(PRODUCTION + "test/echo?" + q(), std::nullopt, 10s);
    ASSERT_EQ(get.status, 200);
    ASSERT_TRUE(get.json);
    const Json& g = *get.json;
    EXPECT_EQ(g["method"], "GET");
    EXPECT_EQ(g["host"], "api.brimlet.example");
    EXPECT_EQ(g["headers"]["user-agent"], "Dabo-Linux/0.5.7-preview");
    EXPECT_EQ(g["headers"]["accept"], "application/json");
    EXPECT_FALSE(g["headers"].contains("content-type"));

    const Json body{{"tekst", "héé \"quote\""}, {"n", 3}};
    const net::ApiReply post = net::request_json(PRODUCTION + "test/echo?" + q(), body, 10s);
    ASSERT_TRUE(post.json);
    const Json& p = *post.json;
    EXPECT_EQ(p["method"], "POST");
    EXPECT_EQ(p["headers"]["content-type"], "application/json; charset=utf-8");
    EXPECT_EQ(p["headers"]["accept"], "application/json");
    EXPECT_EQ(p["body"], body.dump());

    const net::ApiReply multi =
        net::post_multipart(PRODUCTION + "test/echo?" + q(), "multipart/form-data; boundary=xyz",
                            "--xyz\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--xyz--\r\n", 10s);
    ASSERT_TRUE(multi.json);
    EXPECT_EQ((*multi.json)["headers"]["content-type"], "multipart/form-data; boundary=xyz");
    EXPECT_FALSE((*multi.json)["headers"].contains("accept"));
}

// libcurl and the libraries it brings are not part of the start: the first request loads them.
// (In a process of its own, as CTest runs every test.)
TEST_F(Client, LibcurlComesWithTheFirstRequest) {
    const auto curl_loaded = [] {
        for (const std::string& name : main_::loaded_objects())
            if (name.find("libcurl") != std::string::npos) return true;
        return false;
    };
    ASSERT_FALSE(curl_loaded());
    const net::ApiReply get = net::request_json(PRODUCTION + "test/echo?" + q(), std::nullopt, 10s);
    EXPECT_EQ(get.status, 200);
    EXPECT_TRUE(curl_loaded());
}

TEST_F(Client, RefusesUrlsOffTheTrustedHostsWithoutSending) {
    for (const std::string& url : {"https://plaatjes.example/x?" + q(), "http://api.brimlet.example/x?" + q(),
                                  "https://api.brimlet.example:443/x?" + q()}) {
        EXPECT_EQ(net::request_json(url, std::nullopt, 5s).status, 0) << url;
        EXPECT_EQ(net::post_multipart(url, "multipart/form-data; boundary=a", "", 5s).status, 0) << url;
    }
    EXPECT_TRUE(mine().empty());
}

TEST_F(Client, RetriesAMissingRouteOnceOnTheTestHost) {
    // Only the test host knows the route: the production base's 404 is asked again there.
    const net::ApiReply r = net::api_call("test/only-test-host?" + q(), std::nullopt, 10s);
    EXPECT_EQ(r.status, 200);
    auto seen = mine();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["host"], "api.brimlet.example");
    EXPECT_EQ(seen[1]["host"], "test.brimlet.example");

    // A 404 without a body is retried too; the second 404 gives the "not enabled" text.
    const std::string empty404 = "test/reply?status=404&" + q() + "_b";
    auto second = net::api_call(empty404, Json{{"x", 1}}, 10s);
    EXPECT_EQ(second.status, 404);
    EXPECT_EQ(net::error_text(second, "De leraar").error(), "Dit staat nog niet aan op de Brimlet-server.");
    EXPECT_EQ(mine().size(), 4u);
}

TEST_F(Client, NoRetryForOtherCodesOrAnotherBase) {
    const net::ApiReply other =
        net::api_call("test/reply?status=404&body=%7B%22code%22%3A%22elders%22%7D&" + q(), std::nullopt, 10s);
    EXPECT_EQ(other.status, 404);
    EXPECT_EQ(mine().size(), 1u);

    system.set("DABO_API_URL", "https://brimlet.example/wp-json/dabo/v1/");
    const net::ApiReply r = net::api_call("test/only-test-host?" + q(), std::nullopt, 10s);
    EXPECT_EQ(r.status, 404);
    auto seen = mine();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1]["host"], "brimlet.example");
}

TEST_F(Client, BadBodiesKeepTheirStatusWithoutJson) {
    struct Case {
        std::string path;
        std::uint16_t status;
        bool json;
    };
    const Case cases[] = {
        {"test/big?bytes=" + std::to_string(9u << 20), 200, false},
        {"test/big?bytes=" + std::to_string((8u << 20) - 10), 200, true},
        {"test/truncated?x=1", 200, false},
        {"test/reply?body=dit-is-geen-json", 200, false},
        {"test/reply?status=503&body=%3Chtml%3E", 503, false},
        {"test/deep?n=300", 200, false},
        {"test/deep?n=200", 200, true},
        {"test/array?n=1000000", 200, true},
    };
    for (const Case& c : cases) {
        const net::ApiReply r = net::request_json(PRODUCTION + c.path + "&" + q(), std::nullopt, 20s);
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.json.has_value(), c.json) << c.path;
    }
    // A truncated reply's message says what failed, with its status.
    const net::ApiReply cut = net::request_json(PRODUCTION + "test/truncated?" + q(), std::nullopt, 10s);
    EXPECT_EQ(net::error_text(cut, "De leraar").error(),
              "De leraar is even niet bereikbaar (fout 200). Probeer het straks nog eens.");
    // Wrong types are no success.
    const net::ApiReply typed =
        net::request_json(PRODUCTION + "test/reply?body=%7B%22ok%22%3A%22true%22%7D&" + q(), std::nullopt, 10s);
    EXPECT_FALSE(net::error_text(typed, "De leraar"));
}

// A reply that stalls after its headers is a time-out, for the caller's texts ("no connection",
// "took too long"), never its status with an empty body ("wrong code").
TEST_F(Client, AReplyThatStallsAfterItsHeadersIsATimeOut) {
    const net::ApiReply stalled = net::request_json(PRODUCTION + "test/stalled?seconds=30&" + q(), std::nullopt, 2s);
    EXPECT_EQ(stalled.status, 1);
    EXPECT_FALSE(stalled.json);
    EXPECT_EQ(net::error_text(stalled, "De leraar").error(), "De leraar deed er te lang over. Probeer het nog eens.");
}

TEST_F(Client, SilentAndUntrustedServersEndCleanly) {
    service::route_to(info, info.silent_port);
    const auto start = std::chrono::steady_clock::now();
    const net::ApiReply silent = net::api_call("test/echo?" + q(), std::nullopt, 2s);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(silent.status, 1);
    EXPECT_GE(took, 1900ms);
    // Only a wait that the limit did not end fails: a busy machine may add seconds on top.
    EXPECT_LT(took, 30s);
    EXPECT_EQ(net::error_text(silent, "De leraar").error(), "De leraar deed er te lang over. Probeer het nog eens.");

    service::route_to(info, info.untrusted_port);
    const net::ApiReply untrusted = net::api_call("test/echo?" + q(), std::nullopt, 5s);
    EXPECT_EQ(untrusted.status, 0);
    EXPECT_EQ(net::error_text(untrusted, "De leraar").error(),
              "Geen verbinding met de Brimlet-server. Staat internet aan?");
    EXPECT_FALSE(net::post_for_audio("test/audio?" + q(), Json::object()));
    EXPECT_EQ(net::fetch_image("https://plaatjes.example/plaatje?" + q()).error(), "Afbeelding ophalen lukt niet");
}

TEST_F(Client, RedirectsOnlyToTrustedHttpsTargets) {
    const auto to = [&](const std::string& target, int code) {
        std::string escaped;
        for (char c : target) {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_') {
                escaped += c;
            } else {
                char buf[4];
                std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
                escaped += buf;
            }
        }
        return "test/redirect?code=" + std::to_string(code) + "&to=" + escaped + "&" + q();
    };
    const Json secret{{"token", "geheimgeheimgeheim1234"}};

    // 307 keeps the POST and its body, to a trusted host.
    net::ApiReply kept = net::api_call(to(TEST + "test/echo?" + q(), 307), secret, 10s);
    ASSERT_EQ(kept.status, 200);
    EXPECT_EQ((*kept.json)["method"], "POST");
    EXPECT_EQ((*kept.json)["host"], "test.brimlet.example");
    EXPECT_EQ((*kept.json)["body"], secret.dump());

    // 303 continues as a GET without the body.
    net::ApiReply seen = net::api_call(to(TEST + "test/echo?" + q(), 303), secret, 10s);
    ASSERT_EQ(seen.status, 200);
    EXPECT_EQ((*seen.json)["method"], "GET");
    EXPECT_EQ((*seen.json)["body"], "");

    // To another host, or to plain http, nothing is sent: the token stays home.
    const std::size_t before = mine().size();
    EXPECT_EQ(net::api_call(to("https://plaatjes.example/x?" + q(), 307), secret, 10s).status, 0);
    EXPECT_EQ(net::api_call(to("http://test.brimlet.example/x?" + q(), 308), secret, 10s).status, 0);
    auto after = mine();
    EXPECT_EQ(after.size(), before + 2);
    for (const Json& r : after)
        EXPECT_NE(r["host"], "plaatjes.example");

    // A redirect to itself ends after ten hops.
    std::string chain = PRODUCTION + "test/echo?" + q();
    for (int i = 0; i < 11; ++i)
        chain = PRODUCTION + to(chain, 302);
    const std::size_t hops_before = mine().size();
    EXPECT_EQ(net::request_json(chain, std::nullopt, 10s).status, 0);
    EXPECT_EQ(mine().size(), hops_before + 11);
}

TEST_F(Client, AudioOnlyFromAGoodReply) {
    auto good = net::post_for_audio("test/audio?bytes=1000&" + q(), Json{{"text", "hallo"}});
    ASSERT_TRUE(good);
    EXPECT_EQ(good->size(), 1000u);
    const std::string bad[] = {
        "test/audio?type=Audio/ogg&" + q(),
        "test/audio?type=application/json&" + q(),
        "test/audio?bytes=" + std::to_string((4u << 20) + 1) + "&" + q(),
        "test/reply?status=500&type=audio/ogg&" + q(),
    };
    for (const std::string& path : bad)
        EXPECT_FALSE(net::post_for_audio(path, Json::object())) << path;
    EXPECT_TRUE(net::post_for_audio("test/audio?bytes=" + std::to_string(4u << 20) + "&" + q(), Json::object()));
}

TEST_F(Client, FetchesPicturesFromAnyWebHost) {
    auto png = net::fetch_image("https://plaatjes.example/plaatje?kind=png&w=5&h=2&" + q());
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(png->width, 5u);
    EXPECT_EQ(png->height, 2u);
    const std::pair<std::string, std::string> cases[] = {
        {"ftp://plaatjes.example/a.png", "Dat is geen link"},
        {"HTTPS://plaatjes.example/plaatje", "Dat is geen link"},
        {"plaatjes.example/plaatje", "Dat is geen link"},
        {"https://plaatjes.example/plaatje?kind=gif&" + q(), "Dit is geen PNG- of JPG-afbeelding"},
        {"https://plaatjes.example/plaatje?kind=big&bytes=" + std::to_string(16u << 20) + "&" + q(),
         "Afbeelding ophalen lukt niet (te groot?)"},
        {"https://plaatjes.example/plaatje?kind=none&" + q(), "Afbeelding ophalen lukt niet"},
    };
    for (const auto& [link, want] : cases) {
        auto r = net::fetch_image(link);
        ASSERT_FALSE(r) << link;
        EXPECT_EQ(r.error(), want) << link;
    }
}

TEST_F(Client, ASlowReplyLeavesFramesFlowing) {
    ui::Repaint repaint;
    auto job = net::spawn_job([m = q()] { return net::api_call("test/slow?seconds=5&" + m, std::nullopt, 20s); },
                              repaint);
    // A frame loop at 60 frames a second that polls the job every frame. The poll itself is
    // timed, not the frame: a busy machine may hold the loop between frames, never the poll
    // for the five seconds a waiting one would take (a generous bound on one side).
    std::chrono::steady_clock::duration worst{};
    int frames = 0;
    std::optional<net::ApiReply> reply;
    for (const auto end = std::chrono::steady_clock::now() + 30s; !reply && std::chrono::steady_clock::now() < end;) {
        const auto before = std::chrono::steady_clock::now();
        reply = job.poll();
        worst = std::max(worst, std::chrono::steady_clock::now() - before);
        if (!reply) ++frames;
        std::this_thread::sleep_for(16ms);
    }
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_GT(frames, 1) << "the frames stopped while the reply was awaited";
    EXPECT_LT(worst, 1s);
}
