// Cloud sync against the loopback test service: the reply rules, the upload's wire order, the
// download's checks and swap, and two drawings folders that converge through one account.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "account.h"
#include "fake_system.h"
#include "files.h"
#include "io.h"
#include "peak_memory.h"
#include "service/service_fixture.h"
#include "store.h"
#include "sync.h"
#include "temp_dir.h"
#include "tool_run.h"
#include "update.h"

namespace fs = std::filesystem;
using sync_::Json;

namespace {

// One device: its home (and so its drawings folder), its data folder and its name.
struct Device {
    fs::path home;
    std::string name;
    fs::path root() const { return home / "Documents" / "Dabo"; }
    fs::path data() const { return home / "data"; }
};

struct SyncService : ::testing::Test {
    TempDir dir;
    FakeSystem system;
    const service::Info& info = service::test_service();
    std::string local = "s" + std::to_string(::getpid()) +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name();
    Device a{dir.path / "a", "TOESTEL-A"};
    Device b{dir.path / "b", "TOESTEL-B"};

    SyncService() {
        account::use_secret_service(false);
        system.set("DABO_LANG", "nl");
        for (const Device* d : {&a, &b})
            fs::create_directories(d->root());
        use(a);
    }
    ~SyncService() override {
        sync_::set_swap_fault({});
        sync_::forget_loaded_state();
        store::reset_for_test();
    }
    std::string email() const { return local + "@voorbeeld.nl"; }
    // Switches this process to the device: its folders, its name, its state and preferences.
    void use(const Device& d) {
        system.set("HOME", d.home.string());
        system.set("XDG_DATA_HOME", d.data().string());
        system.set("HOSTNAME", d.name);
        store::reset_for_test();
        sync_::forget_loaded_state();
    }
    void login(const std::string& address) {
        ASSERT_TRUE(account::request_code(address));
        ASSERT_TRUE(account::login(address, "123456"));
    }
    void login_both() {
        use(b);
        login(email());
        use(a);
        login(email());
    }
    fs::path drawing(const Device& d, const std::string& id, const std::string& name,
                     const std::vector<std::pair<std::string, std::string>>& extra = {}) {
        const fs::path folder = d.root() / id;
        fs::create_directories(folder);
        write_file(folder / "document.json", Json{{"name", name}, {"modified_ms", 1}}.dump());
        for (const auto& [rel, content] : extra) {
            fs::create_directories((folder / rel).parent_path());
            write_file(folder / rel, content);
        }
        return folder;
    }
    // The requests of the current device since `from` (other tests use the service at the
    // same time), in order.
    std::vector<Json> mine(std::size_t from) {
        const std::string install = update::install_id();
        std::vector<Json> out;
        const auto log = service::logged_requests();
        for (std::size_t i = from; i < log.size(); ++i) {
            const Json& r = log[i];
            const bool in_body = r["body"].is_object() && r["body"].value("install", "") == install;
            const bool in_query = r["query"].is_object() && r["query"].contains("install") &&
                                  r["query"]["install"] == Json::array({install});
            if (in_body || in_query) out.push_back(r);
        }
        return out;
    }
    // The paths of the current device's sync requests since `from`, in order.
    std::vector<std::string> sync_paths(std::size_t from) {
        std::vector<std::string> out;
        for (const Json& r : mine(from)) {
            const std::string path = r.value("path", "");
            const auto at = path.find("/sync/");
            if (at != std::string::npos) out.push_back(path.substr(at + 1));
        }
        return out;
    }
    std::size_t log_size() { return service::logged_requests().size(); }
    std::string run(const Device& d) {
        use(d);
        return sync_::run_sync_in(d.root(), std::nullopt);
    }
};

std::string url(const service::Info&, const std::string& query) {
    return "https://api.brimlet.example/wp-json/dabo/v1/test/reply?" + query;
}

TEST_F(SyncService, ErrorCodesAndUserTexts) {
    struct Case {
        std::string query;
        std::string code;
        std::string text;
    };
    const std::string general = "Dat lukte niet. Probeer het straks nog eens.";
    for (const Case& c : std::vector<Case>{
             {"status=200&body=%7B%22ok%22%3Atrue%7D", "", general},
             {"status=200&body=%7B%22ok%22%3Afalse%7D", "http200", general},
             {"status=507&body=%7B%22error%22%3A%22vol%22%7D", "vol", "Je cloudopslag is vol."},
             {"status=400&body=%7B%22error%22%3A5%2C%22code%22%3A%22vol%22%7D", "http400", general},
             {"status=400&body=%7B%22code%22%3A%22niet_ingesteld%22%7D", "niet_ingesteld",
              "De cloudopslag staat nog niet aan op de server. Probeer het later nog eens."},
             {"status=404", "http404", "Synchroniseren werkt nog niet op de server."},
             {"status=404&body=%7B%22code%22%3A%22rest_no_route%22%7D", "rest_no_route",
              "Synchroniseren werkt nog niet op de server."},
             {"status=401&body=%7B%22error%22%3A%22token%22%7D", "token", "Je bent uitgelogd. Log opnieuw in."},
             {"status=500&body=%7B%22message%22%3A%22%20%20%20%22%7D", "http500", general},
             {"status=500&body=%7B%22message%22%3A%22%20%20Kapot%20%20%22%7D", "http500", "Kapot"},
         }) {
        const sync_::SyncReply reply = sync_::send(url(info, c.query), std::nullopt, std::nullopt,
                                                   std::chrono::seconds(10), false);
        EXPECT_EQ(sync_::error_code(reply), c.code) << c.query;
        if (!c.code.empty()) {
            EXPECT_EQ(sync_::error_text(reply), c.text) << c.query;
        }
    }
    // No connection and a URL outside the trusted hosts: status 0, "net", nothing sent.
    service::route_to(info, info.silent_port);
    const auto silent = sync_::send(url(info, "status=200"), std::nullopt, std::nullopt, std::chrono::seconds(1), false);
    service::route_to(info, info.port);
    EXPECT_EQ(silent.status, 1) << "a time-out";
    EXPECT_EQ(sync_::error_text(silent), "Geen verbinding met de Brimlet-server. Staat internet aan?");
    EXPECT_EQ(sync_::send("https://elders.example/x", std::nullopt, std::nullopt, std::chrono::seconds(1), false).status, 0);
}

TEST_F(SyncService, RawBytesOnlyFromGoodOctetStreamReplies) {
    const auto octets = sync_::send(url(info, "status=200&body=abc&type=application/octet-stream;x=1"),
                                    std::nullopt, std::nullopt, std::chrono::seconds(10), true);
    ASSERT_TRUE(octets.bytes);
    EXPECT_EQ(*octets.bytes, "abc");
    EXPECT_TRUE(sync_::reply_ok(octets));
    const auto json = sync_::send(url(info, "status=200&body=%7B%22ok%22%3Atrue%7D"), std::nullopt, std::nullopt,
                                  std::chrono::seconds(10), true);
    EXPECT_FALSE(json.bytes);
    EXPECT_TRUE(json.json);
    const auto missing = sync_::send(url(info, "status=404&body=abc&type=application/octet-stream"), std::nullopt,
                                     std::nullopt, std::chrono::seconds(10), true);
    EXPECT_FALSE(missing.bytes);
    EXPECT_FALSE(missing.json);

    sync_::SyncReply r;
    r.status = 200;
    r.json = Json{{"ok", true}, {"updated", 2.5}, {"deleted", false}};
    EXPECT_EQ(sync_::reply_updated(r).first, 0);
    EXPECT_TRUE(sync_::reply_live(r));
    r.json = Json{{"ok", true}, {"updated", -7}};
    EXPECT_EQ(sync_::reply_updated(r).first, -7);
    EXPECT_FALSE(sync_::reply_live(r)) << "without \"deleted\"";
    EXPECT_EQ(sync_::query_string({{"box", "ab/c+d"}, {"n", "7"}}), "box=abcd&n=7");
}

TEST_F(SyncService, WithoutALoginNothingIsSent) {
    const std::size_t before = log_size();
    const auto json = sync_::post_json("sync/info", Json::object());
    EXPECT_EQ(json.status, 401);
    EXPECT_EQ(*json.json, (Json{{"error", "token"}}));
    EXPECT_EQ(sync_::error_text(json), "Je bent uitgelogd. Log opnieuw in.");
    const auto octets = sync_::post_octets("sync/pack?handoff=0", "x", true);
    EXPECT_EQ(octets.status, 401);
    EXPECT_FALSE(octets.json);
    EXPECT_EQ(sync_::error_code(octets), "http401");
    EXPECT_EQ(sync_::error_text(octets), "Dat lukte niet. Probeer het straks nog eens.");
    EXPECT_EQ(sync_::run_sync_in(a.root(), std::nullopt), "Je bent uitgelogd. Log opnieuw in.");
    EXPECT_FALSE(sync_::start_sync(std::nullopt, true)) << "no token, no run";
    EXPECT_EQ(sync_paths(before), std::vector<std::string>{});
}

TEST_F(SyncService, ALoginTheServiceForgotIsForgottenHereToo) {
    login(email());
    const std::optional<std::string> token = account::load_token();
    ASSERT_TRUE(token);
    // The service ends the session on its side (as after a logout on the web).
    ASSERT_EQ(net::api_call("account/logout", Json{{"token", *token}}, std::chrono::seconds(10)).status, 200);
    EXPECT_EQ(run(a), "Je bent uitgelogd. Log opnieuw in.");
    EXPECT_FALSE(account::load_token()) << "the dead token stays stored: the account window shows logged in";

    // A login made while the refused request was under way stays.
    login(email());
    const std::optional<std::string> fresh = account::load_token();
    ASSERT_TRUE(fresh);
    account::forget_token(*token);
    EXPECT_EQ(account::load_token(), fresh);
    EXPECT_EQ(run(a), "Alles is bijgewerkt.");
}

TEST_F(SyncService, TheTokenTravelsInBodyAndHeaderButNeverInTheLog) {
    login(email());
    const std::size_t before = log_size();
    const auto reply = sync_::post_json("sync/info", Json{{"app", "anders"}});
    ASSERT_TRUE(sync_::reply_ok(reply));
    const auto log = mine(before);
    ASSERT_EQ(log.size(), 1u);
    const Json& request = log.back();
    EXPECT_EQ(request["body"]["app"], "Brimlet");
    EXPECT_EQ(request["body"]["install"], update::install_id());
    EXPECT_TRUE(request["body"]["token"].get<std::string>().starts_with("sha256:"));
    EXPECT_TRUE(request["headers"].value("Authorization", "").starts_with("sha256:"));
    EXPECT_EQ(service::log_text().find(*account::load_token()), std::string::npos);
}

TEST_F(SyncService, UploadSendsHaveThenBlobsThenCommitAndA409IsAConflict) {
    login_both();
    // Two files with one content, a large file in chunks and small ones in a pack.
    std::string big(5u << 20, 'g');
    big[123] = 'x';
    const fs::path folder = drawing(a, "kat.dabo", "Kat", {{"thumb.png", "zelfde"}, {"tiles/a.bin", "zelfde"},
                                                           {"tiles/groot.bin", big}});
    std::vector<std::string> texts;
    std::size_t before = log_size();
    const auto [outcome, rev] = sync_::upload_doc(folder, 0, false, [&](std::string t) { texts.push_back(t); });
    ASSERT_EQ(outcome, sync_::UploadOutcome::Committed);
    EXPECT_EQ(rev, 1);
    EXPECT_EQ(sync_paths(before), (std::vector<std::string>{"sync/have", "sync/blob", "sync/blob", "sync/pack",
                                                            "sync/commit"}));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Uploaden: Kat 100%");
    const auto known = sync_::with_state([](sync_::LocalSyncState& s) { return s.known; });
    EXPECT_EQ(known.at("kat.dabo").rev, 1);
    EXPECT_EQ(known.at("kat.dabo").hash, sync_::doc_hash(*sync_::build_manifest(folder)));

    // Everything is on the server now: only "have" and the commit.
    write_file(folder / "document.json", Json{{"name", "Kat 2"}}.dump());
    before = log_size();
    EXPECT_EQ(sync_::upload_doc(folder, 1, false, {}).first, sync_::UploadOutcome::Committed);
    EXPECT_EQ(sync_paths(before), (std::vector<std::string>{"sync/have", "sync/pack", "sync/commit"}))
        << "only the changed document.json goes";

    // The other device commits on an old base: the server has moved on.
    use(b);
    const fs::path other = drawing(b, "kat.dabo", "Kat van B");
    EXPECT_EQ(sync_::upload_doc(other, 0, false, {}).first, sync_::UploadOutcome::Conflict);
    EXPECT_TRUE(sync_::with_state([](sync_::LocalSyncState& s) { return s.known.empty(); }))
        << "a conflict leaves the state";
    // A hand-over leaves the state too, and says so in its queries.
    before = log_size();
    const fs::path hand = drawing(b, "hand.dabo", "Hand", {{"x.bin", "hand-over inhoud"}});
    EXPECT_EQ(sync_::upload_doc(hand, 0, true, {}).first, sync_::UploadOutcome::Committed);
    EXPECT_TRUE(sync_::with_state([](sync_::LocalSyncState& s) { return s.known.empty(); }));
    bool saw_pack = false;
    for (const Json& r : mine(before))
        if (r.value("path", "").ends_with("sync/pack")) {
            saw_pack = true;
            EXPECT_EQ(r["query"]["handoff"], Json::array({"1"}));
        }
    EXPECT_TRUE(saw_pack);
}

TEST_F(SyncService, AFullCloudStopsTheUploads) {
    login("vol" + email());
    const fs::path folder = drawing(a, "vol.dabo", "Vol");
    EXPECT_EQ(sync_::upload_doc(folder, 0, false, {}).first, sync_::UploadOutcome::Full);
    EXPECT_EQ(sync_::run_sync_in(a.root(), std::nullopt), "Cloud vol: niet alles kon mee.");
}

TEST_F(SyncService, DownloadChecksEveryContentAndNeverWritesOutside) {
    login_both();
    const fs::path folder = drawing(a, "kat.dabo", "Kat", {{"thumb.png", "plaatje"}, {"tiles/0/t.bin", "tegel"}});
    ASSERT_EQ(sync_::upload_doc(folder, 0, false, {}).first, sync_::UploadOutcome::Committed);
    sync_::SyncPending change;
    change.doc = "kat.dabo";
    change.rev = 1;
    change.manifest = *sync_::build_manifest(folder);

    use(b);
    std::vector<int> progress;
    const auto placed = sync_::download_doc(b.root(), change, std::nullopt, true, [&](int p) { progress.push_back(p); });
    ASSERT_TRUE(placed);
    EXPECT_EQ(*placed, b.root() / "kat.dabo");
    EXPECT_EQ(read_file(b.root() / "kat.dabo" / "tiles/0/t.bin"), "tegel");
    EXPECT_EQ(progress, std::vector<int>{100});
    EXPECT_EQ(sync_::with_state([](sync_::LocalSyncState& s) { return s.known.at("kat.dabo").rev; }), 1);

    // What the local copy holds is copied, not fetched.
    std::size_t before = log_size();
    ASSERT_TRUE(sync_::download_doc(b.root(), change, std::nullopt, false, {}));
    EXPECT_EQ(sync_paths(before), std::vector<std::string>{});

    // The open drawing is never replaced.
    EXPECT_FALSE(sync_::download_doc(b.root(), change, std::string("kat.dabo"), false, {}));

    // Names that leave the folder, and a hash no content has, are refused; nothing is written.
    for (const std::string& name : {std::string("../uit.txt"), std::string("tiles/../../uit.txt")}) {
        sync_::SyncPending evil = change;
        evil.manifest->files[name] = sync_::FileEntry{update::sha256_hex("kwaad"), 5};
        EXPECT_FALSE(sync_::download_doc(b.root(), evil, std::nullopt, false, {})) << name;
    }
    sync_::SyncPending bad_id = change;
    bad_id.doc = "../buiten.dabo";
    EXPECT_FALSE(sync_::download_doc(b.root(), bad_id, std::nullopt, false, {}));
    sync_::SyncPending unknown = change;
    unknown.manifest->files["nieuw.bin"] = sync_::FileEntry{update::sha256_hex("bestaat nergens"), 15};
    EXPECT_FALSE(sync_::download_doc(b.root(), unknown, std::nullopt, false, {}));
    EXPECT_EQ(read_file(b.root() / "kat.dabo" / "thumb.png"), "plaatje");
    EXPECT_FALSE(fs::exists(b.root().parent_path() / "uit.txt"));
    EXPECT_FALSE(fs::exists(b.root().parent_path() / "buiten.dabo"));

    // A link in the drawings folder where the drawing goes is replaced, not written through.
    const fs::path outside = dir.path / "elders";
    fs::create_directories(outside);
    fs::remove_all(b.root() / "kat.dabo");
    fs::create_directory_symlink(outside, b.root() / "kat.dabo");
    ASSERT_TRUE(sync_::download_doc(b.root(), change, std::nullopt, false, {}));
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::is_symlink(b.root() / "kat.dabo"));
}

TEST_F(SyncService, ContentsThatDoNotMatchTheirHashesReplaceNothing) {
    login("kapot" + email());
    const fs::path folder = drawing(a, "kat.dabo", "Nieuw", {{"thumb.png", "nieuw"}});
    ASSERT_EQ(sync_::upload_doc(folder, 0, false, {}).first, sync_::UploadOutcome::Committed);
    sync_::SyncPending change;
    change.doc = "kat.dabo";
    change.rev = 1;
    change.manifest = *sync_::build_manifest(folder);
    write_file(folder / "thumb.png", "oud");
    EXPECT_FALSE(sync_::download_doc(a.root(), change, std::nullopt, true, {}));
    EXPECT_EQ(read_file(folder / "thumb.png"), "oud");
    EXPECT_TRUE(sync_::with_state([](sync_::LocalSyncState& s) { return s.known.at("kat.dabo").rev == 1; }));
}

TEST_F(SyncService, AFailedSwapRestoresTheDrawing) {
    login_both();
    const fs::path folder = drawing(a, "kat.dabo", "Nieuw", {{"thumb.png", "nieuw"}});
    ASSERT_EQ(sync_::upload_doc(folder, 0, false, {}).first, sync_::UploadOutcome::Committed);
    sync_::SyncPending change;
    change.doc = "kat.dabo";
    change.rev = 1;
    change.manifest = *sync_::build_manifest(folder);

    use(b);
    drawing(b, "kat.dabo", "Oud", {{"thumb.png", "oud"}, {"eigen.bin", "alleen hier"}});
    std::atomic<bool> asked{false};
    sync_::set_swap_fault([&] {
        // Between the two moves: the drawing stands aside in "old".
        EXPECT_FALSE(fs::exists(b.root() / "kat.dabo"));
        EXPECT_TRUE(fs::exists(b.data() / "Dabo" / "sync" / "old" / "kat.dabo" / "eigen.bin"));
        asked = true;
        return true;
    });
    EXPECT_FALSE(sync_::download_doc(b.root(), change, std::nullopt, true, {}));
    EXPECT_TRUE(asked);
    EXPECT_EQ(read_file(b.root() / "kat.dabo" / "thumb.png"), "oud");
    EXPECT_EQ(read_file(b.root() / "kat.dabo" / "eigen.bin"), "alleen hier");
    EXPECT_TRUE(sync_::with_state([](sync_::LocalSyncState& s) { return s.known.empty(); }));

    sync_::set_swap_fault({});
    ASSERT_TRUE(sync_::download_doc(b.root(), change, std::nullopt, true, {}));
    EXPECT_EQ(read_file(b.root() / "kat.dabo" / "thumb.png"), "nieuw");
    EXPECT_FALSE(fs::exists(b.root() / "kat.dabo" / "eigen.bin")) << "exactly the manifest's files";
    EXPECT_FALSE(fs::exists(b.data() / "Dabo" / "sync" / "old" / "kat.dabo"));
}

TEST_F(SyncService, TwoFoldersConvergeAndAConflictKeepsBothVersions) {
    login_both();
    drawing(a, "1111aaaa-0001.dabo", "Kat", {{"thumb.png", "kat"}, {"tiles/0/0.bin", "kat-tegel"}});
    drawing(a, "1111aaaa-0002.dabo", "Hond", {{"thumb.png", "hond"}});
    drawing(b, "2222bbbb-0001.dabo", "Vis", {{"thumb.png", "vis"}});
    // A game drawing stays where it is.
    drawing(b, "2222bbbb-0002.dabo", "Spel", {{".spel", ""}});

    EXPECT_EQ(run(a), "2 geüpload.");
    EXPECT_EQ(run(b), "1 geüpload, 2 gedownload.");
    EXPECT_EQ(run(a), "1 gedownload.");
    EXPECT_EQ(run(b), "Alles is bijgewerkt.");
    fs::remove_all(b.root() / "2222bbbb-0002.dabo");
    const ToolRun diff = run_tool("/usr/bin/diff", {"-r", a.root().string(), b.root().string()});
    EXPECT_EQ(diff.exit_code, 0) << diff.out;

    // Changed on both sides.
    use(a);
    write_file(a.root() / "1111aaaa-0001.dabo" / "thumb.png", "kat van A");
    use(b);
    write_file(b.root() / "1111aaaa-0001.dabo" / "thumb.png", "kat van B");
    EXPECT_EQ(run(a), "1 geüpload.");
    EXPECT_EQ(run(b), "1 gedownload, 1 als kopie bewaard (op twee toestellen veranderd).");
    EXPECT_EQ(read_file(b.root() / "1111aaaa-0001.dabo" / "thumb.png"), "kat van A");
    bool copy_found = false;
    for (const auto& entry : fs::directory_iterator(b.root())) {
        const Json doc = Json::parse(read_file(entry.path() / "document.json"), nullptr, false);
        if (doc.is_object() && doc.value("name", "") == "Kat (kopie van TOESTEL-B)") {
            copy_found = true;
            EXPECT_EQ(read_file(entry.path() / "thumb.png"), "kat van B");
        }
    }
    EXPECT_TRUE(copy_found);
    EXPECT_EQ(run(b), "1 geüpload.") << "the copy is a new drawing";
    EXPECT_EQ(run(a), "1 gedownload.");
    const ToolRun again = run_tool("/usr/bin/diff", {"-r", a.root().string(), b.root().string()});
    EXPECT_EQ(again.exit_code, 0) << again.out;

    // Deleted on one side: removed on the other; the cloud forgets it.
    fs::remove_all(a.root() / "1111aaaa-0002.dabo");
    EXPECT_EQ(run(a), "Alles is bijgewerkt.") << "a cloud deletion is not counted";
    EXPECT_EQ(run(b), "1 gewist.");
    EXPECT_FALSE(fs::exists(b.root() / "1111aaaa-0002.dabo"));
    use(b);
    EXPECT_EQ(store::get("sync_drawings"), Json(3));
    EXPECT_EQ(store::get("sync_account"), Json(email()));
}

std::string layer_png() {
    const std::vector<std::uint8_t> rgba(64 * 64 * 4, 200);
    const auto png = io::encode_png(64, 64, rgba, false);
    return {png->begin(), png->end()};
}

// A layer left empty or cut short (a crash while it was written, a power loss after a download
// whose files had not reached the disk) is newer than the cloud's: it is neither uploaded from
// the device that has it nor put over the sound layer of another device, whoever sent it.
TEST_F(SyncService, ADamagedLayerIsNeitherUploadedNorSpread) {
    const std::string good = layer_png();
    const std::string tile = "layers/1/0_0.png";
    const std::string account = local;
    for (const std::string& damage : {std::string(), good.substr(0, good.size() / 2)}) {
        SCOPED_TRACE(damage.size());
        local = account + "l" + std::to_string(damage.size()); // an account of its own each time
        login_both();
        const std::string id = "laag.dabo";
        drawing(a, id, "Laag", {{tile, good}});
        EXPECT_EQ(run(a), "1 geüpload.");
        EXPECT_EQ(run(b), "1 gedownload.");

        write_file(b.root() / id / tile, damage);
        std::size_t before = log_size();
        EXPECT_EQ(run(b), "1 niet geüpload (een laag is beschadigd).");
        for (const std::string& path : sync_paths(before)) {
            EXPECT_NE(path, "sync/commit");
            EXPECT_NE(path, "sync/pack");
        }
        EXPECT_EQ(run(a), "Alles is bijgewerkt.");
        EXPECT_EQ(read_file(a.root() / id / tile), good);

        // A client that sends it all the same: the other device keeps its sound layer.
        use(b);
        const auto manifest = sync_::build_manifest(b.root() / id);
        ASSERT_TRUE(manifest);
        std::vector<sync_::PackItem> items{{manifest->files.at(tile).hash, damage}};
        std::uint64_t pending = damage.size() + 36;
        ASSERT_TRUE(sync_::send_pack("0", items, pending));
        const auto base = sync_::with_state([&](sync_::LocalSyncState& s) { return s.known.at(id).rev; });
        ASSERT_TRUE(sync_::reply_ok(sync_::post_json(
            "sync/commit", Json{{"doc", id}, {"base", base}, {"manifest", manifest->to_json()}, {"handoff", false}})));
        EXPECT_EQ(run(a), "1 niet gedownload.");
        EXPECT_EQ(read_file(a.root() / id / tile), good);
        fs::remove_all(a.root() / id);
        fs::remove_all(b.root() / id);
    }
}

// After a power loss the drawing is the old one or the new one: every file the download placed
// and every folder it changed reach the disk before the state records the revision.
TEST_F(SyncService, ADownloadIsOnTheDiskBeforeTheStateRecordsIt) {
    login_both();
    const fs::path folder = drawing(a, "kat.dabo", "Kat", {{"layers/1/0_0.png", layer_png()}, {"thumb.png", "plaatje"}});
    ASSERT_EQ(sync_::upload_doc(folder, 0, false, {}).first, sync_::UploadOutcome::Committed);
    sync_::SyncPending change;
    change.doc = "kat.dabo";
    change.rev = 1;
    change.manifest = *sync_::build_manifest(folder);

    use(b);
    drawing(b, "kat.dabo", "Oud", {{"thumb.png", "plaatje"}}); // one file is copied, not fetched
    sync_::set_known("kat.dabo", std::pair{std::int64_t{0}, std::string("oud")});
    std::mutex lock;
    std::vector<std::pair<files::Flushed, fs::path>> trace;
    files::set_flush_trace([&](files::Flushed what, const fs::path& path) {
        std::lock_guard guard(lock);
        trace.emplace_back(what, path);
    });
    const auto placed = sync_::download_doc(b.root(), change, std::nullopt, true, {});
    files::set_flush_trace({});
    ASSERT_TRUE(placed);
    const fs::path sync = b.data() / "Dabo" / "sync";
    const fs::path staging = sync / "in" / "kat.dabo";
    auto at = [&](files::Flushed what, const fs::path& path) {
        for (std::size_t i = 0; i < trace.size(); ++i)
            if (trace[i].first == what && trace[i].second == path) return i;
        ADD_FAILURE() << "never flushed: " << path;
        return trace.size();
    };
    const std::size_t state = at(files::Flushed::File, sync / "state.json.tmp");
    const std::size_t state_folder = at(files::Flushed::Folder, sync);
    EXPECT_LT(state, state_folder);
    for (const auto& [name, entry] : change.manifest->files)
        EXPECT_LT(at(files::Flushed::File, staging / name), state) << name;
    for (const fs::path& f : {staging / "layers" / "1", staging / "layers", staging, b.root()})
        EXPECT_LT(at(files::Flushed::Folder, f), state) << f;
    EXPECT_LT(at(files::Flushed::Folder, staging), at(files::Flushed::Folder, b.root()))
        << "the new folder is whole before its name is published";
    EXPECT_EQ(read_file(b.root() / "kat.dabo" / "thumb.png"), "plaatje");
}

TEST_F(SyncService, ADrawingWithoutManifestIsNotDeletedInTheCloud) {
    login_both();
    drawing(a, "kat.dabo", "Kat");
    EXPECT_EQ(run(a), "1 geüpload.");
    // The editor is writing it: a document that does not parse gives no manifest.
    write_file(a.root() / "kat.dabo" / "document.json", "{half");
    EXPECT_EQ(run(a), "Alles is bijgewerkt.");
    use(b);
    EXPECT_EQ(run(b), "1 gedownload.") << "still in the cloud";
    // An unreadable drawings folder stops the run instead of deleting everything.
    use(a);
    fs::remove_all(a.root());
    write_file(a.root(), "geen map");
    EXPECT_EQ(run(a), "Dat lukte niet. Probeer het straks nog eens.");
    fs::remove(a.root());
}

TEST_F(SyncService, AnotherAccountStartsFromTheBeginning) {
    login(email());
    drawing(a, "kat.dabo", "Kat");
    EXPECT_EQ(run(a), "1 geüpload.");
    use(a);
    EXPECT_EQ(store::get("sync_account"), Json(email()));
    login("ander" + email());
    EXPECT_EQ(run(a), "1 geüpload.") << "the state of the old account was dropped";
    login("nietingesteld" + email());
    EXPECT_EQ(run(a), "De cloudopslag staat nog niet aan op de server. Probeer het later nog eens.");
    use(a);
    EXPECT_EQ(store::get("sync_configured"), Json(false));
}

// A change feed that always says "more" ends the run with a text of its own, whether its cursor
// stands still or creeps on; the run's flag is released.
TEST_F(SyncService, AChangeFeedThatNeverEndsEndsTheRun) {
    const std::string stuck = "De server gaf een lijst met wijzigingen die niet opschiet. Probeer het straks nog eens.";
    struct Case {
        std::string account;
        std::size_t pages;
    };
    for (const Case& c : {Case{"steeds", 1}, Case{"altijd", 200}}) {
        SCOPED_TRACE(c.account);
        login(c.account + email());
        const std::size_t before = log_size();
        EXPECT_EQ(run(a), stuck);
        const auto paths = sync_paths(before);
        EXPECT_EQ(std::count(paths.begin(), paths.end(), "sync/changes"), static_cast<long>(c.pages));
    }
    // The same through the run's thread.
    login("steeds" + email());
    ASSERT_TRUE(sync_::start_sync(std::nullopt, true));
    for (int i = 0; i < 1200 && sync_::SYNC_RUNNING.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(sync_::SYNC_RUNNING.load());
    EXPECT_EQ(store::get("sync_status"), Json(stuck));
}

// A page that carries far more changes than asked ends the run at once with a text of its own:
// nothing of it is kept, the run holds one page's worth of memory, and the drawings here stay.
TEST_F(SyncService, APageWithMoreChangesThanAskedEndsTheRun) {
    login("overvol" + email());
    const fs::path kat = drawing(a, "kat.dabo", "Kat");
    use(a);
    const std::size_t before = log_size();
    ASSERT_TRUE(reset_peak_memory());
    const auto resident = resident_memory();
    ASSERT_TRUE(sync_::start_sync(std::nullopt, true));
    // Taking the pages in would keep the run going for half an hour.
    for (int i = 0; i < 1200 && sync_::SYNC_RUNNING.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(sync_::SYNC_RUNNING.load()) << "the run goes on";
    EXPECT_EQ(store::get("sync_status"),
              Json("De server stuurde meer wijzigingen dan gevraagd. Probeer het straks nog eens."));
    // The page is 11 MB of text; a run that kept it, or more of them, holds many times that.
    const auto peak = peak_memory();
    ASSERT_TRUE(peak && resident);
    EXPECT_LT(*peak - *resident, std::uint64_t{256} << 20);
    const auto paths = sync_paths(before);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "sync/changes"), 1);
    sync_::forget_loaded_state();
    EXPECT_EQ(sync_::with_state([](sync_::LocalSyncState& s) { return std::pair{s.cursor, s.pending.size()}; }),
              (std::pair<std::int64_t, std::size_t>{0, 0}));
    EXPECT_LT(fs::file_size(sync_::sync_dir() / "state.json"), 1000u);
    EXPECT_EQ(read_file(kat / "document.json"), Json({{"name", "Kat"}, {"modified_ms", 1}}).dump());
}

// A first sync of a big account takes the feed in parts: each run reads a bounded number of
// changes, carries them out, says that more is waiting, and the next run goes on from its cursor.
TEST_F(SyncService, ABigFeedIsTakenInPartsAcrossRuns) {
    login("groot" + email());
    const std::string more = "Er staan nog meer wijzigingen klaar: de volgende keer gaat het verder.";
    const fs::path state = sync_::sync_dir() / "state.json";
    for (const std::int64_t first : {0, 1000}) {
        SCOPED_TRACE(first);
        const std::size_t before = log_size();
        EXPECT_EQ(run(a), more);
        std::vector<std::int64_t> since;
        for (const Json& r : mine(before))
            if (r.value("path", "").ends_with("/sync/changes")) since.push_back(r["body"]["since"].get<std::int64_t>());
        ASSERT_EQ(since.size(), 10u);
        EXPECT_EQ(since.front(), first);
        EXPECT_EQ(since.back(), first + 900);
        // What was read was carried out: the deleted drawings are forgotten, and the state stays
        // small however long the feed.
        EXPECT_EQ(sync_::with_state([](sync_::LocalSyncState& s) { return std::pair{s.cursor, s.pending.size()}; }),
                  (std::pair<std::int64_t, std::size_t>{first + 1000, 0}));
        EXPECT_LT(fs::file_size(state), 1000u);
    }
}

// A reply that stalls after its headers reads as no connection, not as a refusal.
TEST_F(SyncService, AStalledReplyIsNoConnection) {
    const auto reply = sync_::send("https://api.brimlet.example/wp-json/dabo/v1/test/stalled?seconds=30", std::nullopt,
                                   std::nullopt, std::chrono::seconds(2), false);
    EXPECT_EQ(reply.status, 1);
    EXPECT_EQ(sync_::error_text(reply), "Geen verbinding met de Brimlet-server. Staat internet aan?");
}

TEST_F(SyncService, StartingARunFromTheFrame) {
    login(email());
    EXPECT_FALSE(sync_::start_sync(std::nullopt, false)) << "sync is off";
    store::set("sync_aan", true);
    ASSERT_TRUE(sync_::start_sync(std::nullopt, false));
    EXPECT_FALSE(sync_::start_sync(std::nullopt, true)) << "one run at a time";
    for (int i = 0; i < 600 && sync_::SYNC_RUNNING.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(sync_::SYNC_RUNNING.load());
    EXPECT_EQ(store::get("sync_status"), Json("Alles is bijgewerkt."));
    EXPECT_TRUE(store::get("sync_laatst").is_number_integer());
    EXPECT_EQ(sync_::progress_text(), "Alles is bijgewerkt.");
}

} // namespace
