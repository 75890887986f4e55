// Pairing against the loopback test service: the code rules, the giving and taking jobs, a
// claim whose token is one byte short, and the drawing that goes along.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "account.h"
#include "fake_system.h"
#include "service/service_fixture.h"
#include "store.h"
#include "sync.h"
#include "syncui.h"
#include "temp_dir.h"
#include "tool_run.h"
#include "update.h"

namespace fs = std::filesystem;
using sync_::Json;

namespace {

TEST(PairCode, Rules) {
    const std::pair<const char*, const char*> cases[] = {
        {"abcd-efgh", "ABCDEFGH"},
        {"ABCD EFGH", "ABCDEFGH"},
        {"  ABCDEFGH \n", "ABCDEFGH"},
        {"ABCD-EFG", nullptr},
        {"ABCD-EFGI", nullptr},
        {"ABCD-EFG0", nullptr},
        {"https://brimlet.example/k?koppel=abcd-efgh&x=1", "ABCDEFGH"},
        {"https://brimlet.example/k?koppel=ABCD EFGH", nullptr},
        {"brimlet-koppel:ABCD-EFGH", "ABCDEFGH"},
        {"BRIMLET-KOPPEL: abcd efgh", "ABCDEFGH"},
        {"", nullptr},
    };
    for (const auto& [text, code] : cases)
        EXPECT_EQ(sync_::parse_pair_code(text), code ? std::optional<std::string>(code) : std::nullopt) << text;
}

struct PairedDevice {
    fs::path home;
    std::string name;
    fs::path root() const { return home / "Documents" / "Dabo"; }
};

struct Pairing : ::testing::Test {
    TempDir dir;
    FakeSystem system;
    const service::Info& info = service::test_service();
    std::string local = "p" + std::to_string(::getpid()) + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    PairedDevice a{dir.path / "a", "TOESTEL-A"};
    PairedDevice b{dir.path / "b", "TOESTEL-B"};
    Pairing() {
        account::use_secret_service(false);
        system.set("DABO_LANG", "nl");
        for (const PairedDevice* d : {&a, &b})
            fs::create_directories(d->root());
        syncui::set_poll_interval_for_test(std::chrono::milliseconds(100));
        use(a);
    }
    // The giving jobs poll the service on threads of their own; they are ended before the
    // fixture takes the environment, the settings and the folders away from under them.
    std::vector<std::pair<std::thread, syncui::Shared>> givers;
    ~Pairing() override {
        for (auto& [thread, state] : givers) {
            {
                std::lock_guard guard(state->lock);
                state->finished = true;
            }
            thread.join();
        }
        syncui::set_poll_interval_for_test(std::chrono::milliseconds(2000));
        sync_::forget_loaded_state();
        store::reset_for_test();
    }
    void use(const PairedDevice& d) {
        system.set("HOME", d.home.string());
        system.set("XDG_DATA_HOME", (d.home / "data").string());
        system.set("HOSTNAME", d.name);
        store::reset_for_test();
        sync_::forget_loaded_state();
    }
    void login(const std::string& address) {
        ASSERT_TRUE(account::request_code(address));
        ASSERT_TRUE(account::login(address, "123456"));
    }
    template <class F> bool wait_for(F done, int tenths = 300) {
        for (int i = 0; i < tenths && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return done();
    }
    // The giving job started on A; returns once the code is there (and the drawing, when one
    // goes along, is ready).
    syncui::Shared give(std::optional<fs::path> folder) {
        auto state = std::make_shared<sync_::TransferState>();
        givers.emplace_back(std::thread(syncui::pairing_job, folder, state), state);
        EXPECT_TRUE(wait_for([&] { return !state->view().code.empty() || state->view().finished; }));
        if (folder) {
            EXPECT_TRUE(wait_for([&] { return state->view().text == "✓ De tekening staat klaar."; }, 600))
                << state->view().text;
        }
        return state;
    }
    std::vector<Json> own_requests(const std::string& path) {
        std::vector<Json> out;
        for (const Json& r : service::logged_requests())
            if (r.value("path", "") == "/wp-json/dabo/v1/" + path && r.contains("body") && r["body"].is_object() &&
                r["body"].value("install", "") == update::install_id())
                out.push_back(r);
        return out;
    }
};

TEST_F(Pairing, TheTakingDeviceLogsIntoTheGivingAccount) {
    login(local + "@voorbeeld.nl");
    const auto giving = give(std::nullopt);
    const auto view = giving->view();
    EXPECT_EQ(view.text, "Er gaat geen tekening mee.");
    EXPECT_EQ(view.qr, "Brimlet-koppel:" + view.code);
    const auto created = own_requests("pair/create");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_TRUE(created[0]["body"]["doc"].is_null());

    use(b);
    EXPECT_FALSE(account::load_token());
    auto taking = std::make_shared<sync_::TransferState>();
    syncui::claim_job(*sync_::parse_pair_code(view.code), taking);
    EXPECT_EQ(taking->view().text, "✓ Gekoppeld met TOESTEL-A. Er ging geen tekening mee.");
    EXPECT_TRUE(taking->view().finished);
    ASSERT_TRUE(account::load_token());
    EXPECT_EQ(account::load_token()->size(), 64u);
    EXPECT_EQ(store::get("licentie_email"), Json(local + "@voorbeeld.nl"));

    ASSERT_TRUE(wait_for([&] { return giving->view().finished; }));
    EXPECT_EQ(giving->view().device, "TOESTEL-B");

    auto again = std::make_shared<sync_::TransferState>();
    syncui::claim_job("ABCDEFGH", again);
    EXPECT_EQ(again->view().text, "Die code klopt niet of is verlopen.");
}

TEST_F(Pairing, AShortTokenIsRefusedAndChangesNothing) {
    login("korttoken" + local + "@voorbeeld.nl");
    const auto giving = give(std::nullopt);
    use(b);
    login(local + "b@voorbeeld.nl");
    const auto before = account::load_token();
    auto taking = std::make_shared<sync_::TransferState>();
    syncui::claim_job(*sync_::parse_pair_code(giving->view().code), taking);
    EXPECT_EQ(taking->view().text, "Koppelen lukte niet.");
    EXPECT_EQ(account::load_token(), before);
    EXPECT_EQ(store::get("licentie_email"), Json(local + "b@voorbeeld.nl"));
    std::lock_guard guard(giving->lock);
    giving->finished = true;
}

TEST_F(Pairing, NoLoginOnTheGivingSideSendsNothing) {
    auto state = std::make_shared<sync_::TransferState>();
    syncui::pairing_job(std::nullopt, state);
    EXPECT_EQ(state->view().text, "Je bent uitgelogd. Log opnieuw in.");
    EXPECT_TRUE(state->view().finished);
    EXPECT_TRUE(own_requests("pair/create").empty());
}

// With sync off the drawing goes as a hand-over copy; the taking computer stores it and, as
// the service answers "seq" 0, gains no known entry for it. A local version with changes is
// kept as a copy first.
TEST_F(Pairing, TheDrawingGoesAlong) {
    login(local + "@voorbeeld.nl");
    const fs::path kat = a.root() / "kat.dabo";
    fs::create_directories(kat / "layers");
    write_file(kat / "document.json", Json{{"name", "Kat"}, {"modified_ms", 1}}.dump());
    write_file(kat / "layers" / "1.png", std::string(300000, 'k'));
    const auto giving = give(kat);
    EXPECT_EQ(own_requests("pair/create").at(0)["body"]["doc"], Json("kat.dabo"));

    use(b);
    fs::create_directories(b.root() / "kat.dabo");
    write_file(b.root() / "kat.dabo" / "document.json", Json{{"name", "Kat"}, {"modified_ms", 2}}.dump());
    auto taking = std::make_shared<sync_::TransferState>();
    syncui::claim_job(*sync_::parse_pair_code(giving->view().code), taking);
    ASSERT_TRUE(taking->view().finished);
    const auto opened = taking->take_opened();
    ASSERT_TRUE(opened) << taking->view().text;
    EXPECT_EQ(*opened, b.root() / "kat.dabo");
    const ToolRun diff = run_tool("/usr/bin/diff", {"-r", kat.string(), opened->string()});
    EXPECT_EQ(diff.exit_code, 0) << diff.out;
    EXPECT_TRUE(sync_::with_state([](sync_::LocalSyncState& s) { return !s.known.contains("kat.dabo"); }));
    int copies = 0;
    for (const auto& e : fs::directory_iterator(b.root()))
        if (e.path().filename() != "kat.dabo") ++copies;
    EXPECT_EQ(copies, 1) << "the local version is kept as a copy";
    ASSERT_TRUE(wait_for([&] { return giving->view().finished; }));
}

} // namespace
