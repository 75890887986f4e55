// Speech end to end: the program's fetcher, the real web client, the loopback service's voice
// route and its Ogg Opus recording, decoded and played on a fake sound output.
#include <gtest/gtest.h>

#include <thread>

#include "audio.h"
#include "audio/fake_output.h"
#include "fake_system.h"
#include "main.h"
#include "service/service_fixture.h"
#include "store.h"
#include "temp_dir.h"
#include "update.h"
#include "voice.h"

using namespace std::chrono_literals;

TEST(VoiceService, ATextIsSpokenFromTheServicesRecording) {
    TempDir dir;
    FakeSystem system;
    system.set("XDG_DATA_HOME", dir.path.string());
    store::reset_for_test();
    // With the AI consent the request names this installation.
    store::set("ai_toestemming", true);
    service::test_service();
    FakeOutput out{8.0};
    main_::connect_web_fetchers();
    voice::set_voice("vrouw");

    const std::string text = "Hallo uit de dienst " + std::to_string(::getpid());
    ASSERT_TRUE(voice::say(text, 0, true));
    auto played = [&] {
        std::vector<std::shared_ptr<FakeStreamLog>> streams;
        for (auto& s : out.streams())
            if (s->rate == voice::RATE) streams.push_back(s);
        return streams;
    };
    ASSERT_TRUE(FakeOutput::wait_until([&] { return !played().empty(); }, 20s));
    // Its stream closes once the whole recording has been queued and played (the limit only
    // bounds a hang).
    ASSERT_TRUE(FakeOutput::wait_until([&] { return played()[0]->closed; }, 20s));
    // The service's one second of tone, its edges trimmed.
    EXPECT_NEAR(played()[0]->samples().size(), 48000.0, 4800.0);
    EXPECT_TRUE(std::filesystem::exists(voice::speech_cache_dir() / voice::cache_file_name("vrouw", text)));

    bool asked = false;
    for (const nlohmann::json& r : service::logged_requests())
        asked |= r["method"] == "POST" && r["path"] == "/wp-json/dabo/v1/ai/tts" && r["body"].is_object() &&
                 r["body"].value("text", "") == text && r["body"].value("voice", "") == "vrouw" &&
                 r["body"].value("install", "") == update::install_id();
    EXPECT_TRUE(asked);

    // Without the consent the same route is asked without naming the installation.
    store::set("ai_toestemming", false);
    const std::string second = text + " zonder toestemming";
    ASSERT_TRUE(voice::say(second, 0, true));
    ASSERT_TRUE(FakeOutput::wait_until([&] { return played().size() == 2 && played()[1]->closed; }, 20s));
    bool anonymous = false;
    for (const nlohmann::json& r : service::logged_requests())
        anonymous |= r["path"] == "/wp-json/dabo/v1/ai/tts" && r["body"].is_object() &&
                     r["body"].value("text", "") == second && !r["body"].contains("install");
    EXPECT_TRUE(anonymous);

    voice::set_fetcher({});
    store::reset_for_test();
}
