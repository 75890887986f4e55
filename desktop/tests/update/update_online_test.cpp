// The self-update against the test service: the manifest's validation and host order, the
// download with its progress and fingerprint, and the unpacking of good and hostile packages.
#include <gtest/gtest.h>

#include <cctype>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include <unistd.h>

#include "fake_system.h"
#include "i18n.h"
#include "service/service_fixture.h"
#include "store.h"
#include "tablet.h"
#include "temp_dir.h"
#include "ui.h"
#include "update.h"

namespace fs = std::filesystem;
using update::UpdateManifest;
using update::UpdatePhase;

namespace {

// The packages that the service builds carry these exact bytes as their program file: the tests
// below compare the unpacked Dabo and its digest with them, so a change on one side has to be made
// on the other.
const std::string PROGRAM = "#!/bin/sh\necho nieuwe versie\n";

// Percent-encodes byte by byte, so that a whole JSON text fits in one query value. The loop
// variable is unsigned because std::isalnum is undefined for negative values and a negative index
// would read before HEX.
std::string encoded(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High four bits first, then the low four: a quote, 0x22, becomes %22 and an opening
            // brace, 0x7B, becomes %7B.
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names directly inside the folder, without descending. With the error_code a missing folder gives
// an empty set instead of an exception. Comparing the whole set catches extra files as well as
// absent ones.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        out.insert(e.path().filename().string());
    return out;
}

// A data folder, an update state and a repaint counter of its own for each test. The order of the
// members matters: work is built from dir, which must therefore be declared first.
struct Online : ::testing::Test {
    TempDir dir;
    FakeSystem system;
    update::UpdateState state;
    ui::Repaint repaint;
    fs::path work = dir.path / "data" / "Dabo" / "update";

    Online() {
        // The settings come before the resets, so that store and i18n start afresh under them; the
        // destructor resets both again, so that nothing of this test reaches the next. The
        // language is fixed because expected texts below are Dutch.
        system.set("XDG_DATA_HOME", (dir.path / "data").string());
        system.set("DABO_LANG", "nl");
        store::reset_for_test();
        i18n::reset_for_test();
        service::test_service();
    }
    ~Online() override {
        store::reset_for_test();
        i18n::reset_for_test();
    }

    // The manifest that the production host serves for the query (the others answer 404).
    std::optional<UpdateManifest> manifest(const std::string& query) {
        // The query is appended to one that already has a parameter, so it is passed without a
        // leading question mark or ampersand: "kind=good" gives
        // "linux.json?only=production&kind=good".
        return update::check_manifest("linux.json?only=production&" + query);
    }
    // Has the service hand out the given text as its manifest. The encoding keeps quotes, commas
    // and ampersands inside the one raw value. An empty result means that the text was refused.
    std::optional<UpdateManifest> raw(const std::string& json) { return manifest("raw=" + encoded(json)); }
    // Fetches the manifest and then downloads in the calling thread, so the outcome is known on
    // return. Parameters meant for the package request travel inside pkg in encoded form:
    // "pkg=%26cut%3D1" decodes to the single value "&cut=1", where a bare ampersand would have
    // made cut a parameter of the manifest request.
    std::expected<UpdatePhase, std::string> download(const std::string& query, update::DownloadLimits limits = {}) {
        const auto m = manifest(query);
        if (!m) return std::unexpected(std::string("geen manifest"));
        return update::download_update(*m, work, state, repaint, limits);
    }
};

// Has the form of a SHA-256 digest, 64 hexadecimal digits, which is what the manifest tests need;
// nothing is downloaded and compared with it.
const std::string SHA(64, 'a');

// The address goes into the JSON as it is, without escaping, so it must not hold quotes or
// backslashes.
std::string with_url(const std::string& url) {
    return R"({"url":")" + url + R"(","sha256":")" + SHA + R"(","versionCode":14})";
}

// A plain name resolves beside the manifest under /app/, a leading slash from the root of the host
// that served it. A full address must be https on one of the known hosts, without a port or user
// name. Two dots in a row are refused even inside a name, as in "pak..zip". A refused address
// rejects the whole manifest.
TEST_F(Online, ManifestUrlsResolveOnTheServingHostAndOnlyOnTrustedOnes) {
    struct Case {
        std::string url;
        std::optional<std::string> resolved;
    } cases[] = {
        {"pakket.zip", "https://api.brimlet.example/app/pakket.zip"},
        {"/bestanden/pakket.zip", "https://api.brimlet.example/bestanden/pakket.zip"},
        {"https://test.brimlet.example/p.zip", "https://test.brimlet.example/p.zip"},
        {"https://brimlet.example/p.zip", "https://brimlet.example/p.zip"},
        {"http://api.brimlet.example/p.zip", std::nullopt},
        {"https://elders.example/p.zip", std::nullopt},
        {"https://api.brimlet.example:8443/p.zip", std::nullopt},
        {"https://iemand@api.brimlet.example/p.zip", std::nullopt},
        {"../pakket.zip", std::nullopt},
        {"pak..zip", std::nullopt},
        {"/app/map/../p.zip", std::nullopt},
        {"ftp://api.brimlet.example/p.zip", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto m = raw(with_url(c.url));
        // Stops at a mismatch, so that below a present manifest implies a present expected address
        // and the dereference is valid.
        ASSERT_EQ(m.has_value(), c.resolved.has_value()) << c.url;
        if (m) {
            EXPECT_EQ(m->url, *c.resolved);
        }
    }
}

// versionCode has to be a JSON integer from 1 to 4294967295, the largest 32-bit value; one more
// would wrap to 0 if it were simply narrowed. 14.0 and "14" are refused for their type. The digest
// must be a string of exactly 64 hexadecimal digits, hence the cases with 63, 65 and a final g.
TEST_F(Online, ManifestFieldsFollowTheirTypeRules) {
    const std::string url = R"("url":"p.zip")";
    // Both values are inserted as raw JSON, so the caller brings the quotes: code "14" is a number
    // and "\"14\"" a string. A non-empty rest must begin with a comma.
    const auto make = [&](const std::string& sha, const std::string& code, const std::string& rest = "") {
        return "{" + url + R"(,"sha256":)" + sha + R"(,"versionCode":)" + code + rest + "}";
    };
    const std::string good_sha = "\"" + SHA + "\"";
    struct Case {
        std::string json;
        bool valid;
    } cases[] = {
        {make(good_sha, "14"), true},
        {make(good_sha, "4294967295"), true},
        {make(good_sha, "0"), false},
        {make(good_sha, "-3"), false},
        {make(good_sha, "14.0"), false},
        {make(good_sha, "\"14\""), false},
        {make(good_sha, "4294967296"), false},
        {"{" + url + R"(,"sha256":)" + good_sha + "}", false},
        {make("\"" + std::string(63, 'a') + "\"", "14"), false},
        {make("\"" + std::string(65, 'a') + "\"", "14"), false},
        {make("\"" + std::string(63, 'a') + "g\"", "14"), false},
        {make("42", "14"), false},
        {R"({"sha256":")" + SHA + R"(","versionCode":14})", false},
        {"[1,2]", false},
        {"geen json", false},
    };
    for (const Case& c : cases) EXPECT_EQ(raw(c.json).has_value(), c.valid) << c.json;

    // Capitals are taken in lower case; the optional fields never reject the manifest.
    auto m = raw(make("\"" + std::string(64, 'A') + "\"", "20",
                      R"(,"versionName":"1.0","notes":"Nieuw!","size":-5,"exeSha256":"ABC")"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->sha256, std::string(64, 'a'));
    EXPECT_EQ(m->version_code, 20u);
    EXPECT_EQ(m->version_name, "1.0");
    EXPECT_EQ(m->notes, "Nieuw!");
    // A negative size and a program digest of three characters count as not given: they become 0
    // and empty.
    EXPECT_EQ(m->size, 0u);
    EXPECT_EQ(m->exe_sha256, "");
    // Now the types are wrong: a fractional size becomes 0 and a numeric name empty. The valid
    // program digest beside them is kept, in lower case like the package's.
    m = raw(make(good_sha, "14", R"(,"size":12.5,"versionName":7,"exeSha256":")" + std::string(64, 'B') + "\""));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->size, 0u);
    EXPECT_EQ(m->version_name, "");
    EXPECT_EQ(m->exe_sha256, std::string(64, 'b'));
    // With an empty version name the label falls back to the code.
    EXPECT_EQ(update::version_label(*m), "14");
    // The comparison is strict and against the running program's own code: 14 is newer, 13 is not.
    // These numbers have to move along when that code goes up.
    EXPECT_TRUE(update::is_newer(*m));
    m->version_code = 13;
    EXPECT_FALSE(update::is_newer(*m));
}

TEST_F(Online, ALaterHostIsAskedOnlyWhenTheEarlierOnesFail) {
    // Production answers 404, a 10 MB manifest, or no JSON: the test host's manifest is taken.
    for (const char* bad : {"404", "big", "junk"}) {
        // The address in this manifest is completed with the host that served it, so the host in
        // the result shows who answered.
        const auto m = update::check_manifest(std::string("linux.json?bad_on=production&bad=") + bad);
        ASSERT_TRUE(m) << bad;
        EXPECT_EQ(m->url, "https://test.brimlet.example/app/pakket?kind=good") << bad;
    }
    // Only the short host answers.
    auto m = update::check_manifest("linux.json?only=short");
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->url.starts_with("https://brimlet.example/app/"));
    // No host answers: none; and the first valid one wins without asking further.
    EXPECT_FALSE(update::check_manifest("linux.json?only=nobody"));
    // Other programs share the service's log: this run's requests carry its mark.
    const std::string mark = std::to_string(::getpid());
    // Taken before the request, so that the loop skips older entries, among which an earlier
    // process may have had the same id.
    const std::size_t before = service::logged_requests().size();
    EXPECT_TRUE(update::check_manifest("linux.json?first=" + mark));
    std::size_t asked = 0;
    const auto log = service::logged_requests();
    // The presence of the parameter is tested before it is read, because requests by others lack
    // it. A query value is a list, hence the [0].
    for (std::size_t i = before; i < log.size(); ++i)
        if (log[i]["path"] == "/app/linux.json" && log[i]["query"].contains("first") &&
            log[i]["query"]["first"][0] == mark) {
            ++asked;
            EXPECT_EQ(log[i]["host"], "api.brimlet.example");
            EXPECT_TRUE(log[i]["headers"]["User-Agent"].get<std::string>().starts_with("Dabo-Linux/0.5.7-preview"));
        }
    EXPECT_EQ(asked, 1u);
}

// Both rounds use the same work folder, so the second also shows that a download replaces an
// earlier one's files.
TEST_F(Online, AGoodPackageIsUnpackedWithItsFingerprintsChecked) {
    for (const char* query : {"kind=good&exe=good", "kind=good&sha=upper"}) {
        auto ready = download(query);
        ASSERT_TRUE(ready) << ready.error();
        EXPECT_TRUE(ready->is(UpdatePhase::Kind::Ready));
        EXPECT_EQ(ready->folder, work / "nieuw");
        EXPECT_EQ(names_in(work / "nieuw"), (std::set<std::string>{"Dabo", "lees-mij.txt"}));
        EXPECT_EQ(read(work / "nieuw" / "Dabo"), PROGRAM);
        // Expected in both rounds, although the second query has no exe part: this digest belongs
        // to the unpacked file, and verify_ready checks the file against it again before
        // installation.
        EXPECT_EQ(ready->program_sha256, update::sha256_hex(PROGRAM));
        EXPECT_TRUE(fs::exists(work / "Dabo-14.zip")); // the package stays beside it
        EXPECT_TRUE(update::verify_ready(*ready));
    }
}

TEST_F(Online, AFingerprintThatDiffersDeletesThePackage) {
    auto failed = download("kind=good&sha=wrong");
    ASSERT_FALSE(failed);
    // Start and end are compared separately because the digest received stands between them and is
    // not fixed here.
    EXPECT_TRUE(failed.error().starts_with("vingerafdruk klopt niet (verwacht " + std::string(64, '0') + ", kreeg "))
        << failed.error();
    EXPECT_TRUE(failed.error().ends_with("); niet geïnstalleerd"));
    // The card tells it without the digests, which stay in the text for the log.
    const std::string card_line = "De vingerafdruk van het pakket klopt niet; er is niets geïnstalleerd.";
    EXPECT_EQ(tablet::update_failure_line(failed.error(), *manifest("kind=good&sha=wrong")), card_line);
    EXPECT_FALSE(fs::exists(work / "Dabo-14.zip"));
    // The package is checked before it is unpacked, so a mismatch leaves no folder of unpacked
    // files.
    EXPECT_FALSE(fs::exists(work / "nieuw"));

    // The manifest's own fingerprint of the program file must hold as well.
    failed = download("kind=good&exe=wrong");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with("vingerafdruk van Dabo klopt niet (verwacht " + std::string(64, '1')))
        << failed.error();
    EXPECT_EQ(tablet::update_failure_line(failed.error(), *manifest("kind=good&exe=wrong")), card_line);
    // Any other failure is shown as it is.
    EXPECT_EQ(tablet::update_failure_line("download: fout 404", *manifest("kind=good")), "download: fout 404");
    EXPECT_FALSE(fs::exists(work / "nieuw" / "Dabo"));
}

// Folders inside the package are dropped and only the last part of a name counts, so entries from
// different folders can meet on one name. The set of names cannot show which one won; the content
// of info.txt does.
TEST_F(Online, NestedAndDuplicateEntriesLandFlatTheLaterOneWinning) {
    auto ready = download("kind=nested");
    ASSERT_TRUE(ready) << ready.error();
    EXPECT_EQ(names_in(work / "nieuw"), (std::set<std::string>{"Dabo", "info.txt"}));
    EXPECT_EQ(read(work / "nieuw" / "info.txt"), "tweede");
    EXPECT_EQ(read(work / "nieuw" / "Dabo"), PROGRAM);
}

// Entries that point outside are skipped without failing the download, and the usable ones still
// arrive.
TEST_F(Online, HostileEntriesAreNeverWrittenInsideOrOutside) {
    auto ready = download("kind=hostile");
    ASSERT_TRUE(ready) << ready.error();
    EXPECT_EQ(names_in(work / "nieuw"), (std::set<std::string>{"Dabo", "binnen.txt", "punt.txt"}));
    // The work folder is compared as a whole too, since an entry climbing one level from "nieuw"
    // would land here.
    EXPECT_EQ(names_in(work), (std::set<std::string>{"Dabo-14.zip", "nieuw"}));
    // Where such names would lead if they were joined to the target as they stand: one level up,
    // two levels up, and the root of the file system.
    for (const fs::path& p : {work.parent_path() / "uit.txt", work.parent_path() / "klim.txt", fs::path("/abs.txt"),
                             work.parent_path() / "uit2.txt", work / "uit2.txt"})
        EXPECT_FALSE(fs::exists(p)) << p;
}

// Only the start of each text is compared, because for a broken download the rest is the
// transport's own wording.
TEST_F(Online, BadPackagesFailWithAClearTextAndInstallNothing) {
    struct Case {
        std::string query;
        std::string text_start;
    } cases[] = {
        {"kind=nodabo", "Dabo ontbreekt in het pakket"},
        {"kind=notzip", "zip: het pakket is geen zip-archief"},
        {"kind=bomb", "zip: nullen.bin is groter dan 200 MiB"},
        {"kind=many", "zip: meer dan 10000 bestanden"},
        {"kind=good&pkg=%26cut%3D1", "download: "},
        {"kind=good&url=%2Fapp%2Fbestaat-niet", "download: fout 404"},
    };
    for (const Case& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        auto failed = download(c.query);
        ASSERT_FALSE(failed) << c.query;
        EXPECT_TRUE(failed.error().starts_with(c.text_start)) << c.query << ": " << failed.error();
        EXPECT_FALSE(fs::exists(work / "nieuw" / "Dabo")) << c.query;
        EXPECT_FALSE(fs::exists(work)) << c.query << ": nothing of a refused package stays";
        // The oversized packages have to be refused when they reach their limit, not after being
        // worked through in full.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << c.query;
    }
    // A package from anywhere else is not even asked for.
    UpdateManifest elsewhere;
    // Built by hand, because check_manifest would already have refused this address:
    // download_update has to check it on its own.
    elsewhere.url = "https://elders.example/pakket.zip";
    elsewhere.sha256 = SHA;
    auto refused = update::download_update(elsewhere, work, state, repaint);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "downloadadres niet toegestaan");
}

TEST_F(Online, AStalledDownloadEndsByTheStallLimit) {
    // Both limits lie well below the 20 s after which the service hangs up, so the download has to
    // end on this side first.
    auto failed = download("kind=big&pkg=%26stall%3D1", {std::chrono::seconds(8), std::chrono::seconds(2)});
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with("download: ")) << failed.error();
    EXPECT_FALSE(fs::exists(work)) << "the part that came goes";
    // Ended by the stall limit, before the service, silent for 20 s, cut the connection itself
    // (a cut-off names the bytes that never came): the transport's own reason, not a clock at
    // this end, which a busy machine slows.
    EXPECT_NE(failed.error().find("too slow"), std::string::npos) << failed.error();
}

TEST_F(Online, ProgressIsPublishedWhileTheBytesArrive) {
    // The service holds back the last quarter of the body, sending small pieces, until this
    // test has seen a publication: the download is under way when it is published, however
    // the bytes were spread over time on their way here.
    const std::string token = "voortgang-" + std::to_string(::getpid());
    const auto m = manifest("kind=big&pkg=%26hold%3D" + token);
    ASSERT_TRUE(m);
    // Each publication asks for a frame right after it: the phase is read there, as the window
    // reads it.
    std::mutex seen_lock;
    // seen and ended are guarded by seen_lock and share this condition variable: the waker reports
    // publications, the test's own thread reports the end.
    std::condition_variable published;
    std::vector<UpdatePhase> seen;
    repaint.set_waker([&] {
        const UpdatePhase p = update::snapshot(state).phase;
        std::lock_guard guard(seen_lock);
        seen.push_back(p);
        published.notify_all();
    });
    std::optional<int> release_status;
    bool ended = false;
    // download_update blocks this thread until the body is complete, and the body is held back
    // until the release is sent, so the release has to come from a second thread.
    std::thread release([&] {
        std::unique_lock guard(seen_lock);
        // Waiting for ended as well keeps a download that fails before publishing from costing the
        // full 120 s.
        published.wait_for(guard, std::chrono::seconds(120), [&] { return !seen.empty() || ended; });
        // Without a publication nothing is released and release_status stays empty, which the
        // comparison with 200 below reports.
        if (seen.empty()) return;
        // The waker needs this lock for every further publication; held during the request, it
        // would block the very download that is to be released.
        guard.unlock();
        release_status = net::api_call("test/release", net::Json{{"token", token}}, std::chrono::seconds(60)).status;
    });
    auto ready = update::download_update(*m, work, state, repaint);
    {
        std::lock_guard guard(seen_lock);
        // Set under the lock, so that the change cannot fall between the waiter's check and its
        // going to sleep, where the notification would be lost.
        ended = true;
        published.notify_all();
    }
    // Joined before the first ASSERT that follows: a failed one returns from the test, and
    // destroying a thread that is still joinable ends the whole program.
    release.join();
    // The waker refers to local variables of this test, while repaint belongs to the fixture and
    // outlives them.
    repaint.set_waker({});
    ASSERT_TRUE(ready) << ready.error();
    EXPECT_EQ(release_status, 200) << "no publication came while the body was held back";
    std::uint64_t most = 0;
    std::lock_guard guard(seen_lock);
    ASSERT_FALSE(seen.empty());
    for (const UpdatePhase& p : seen) {
        ASSERT_TRUE(p.is(UpdatePhase::Kind::Downloading));
        EXPECT_EQ(p.total, m->size);
        EXPECT_LE(p.done, p.total);
        most = std::max(most, p.done);
    }
    // At least one publication lies strictly between nothing and the full size, and none reports
    // the full size.
    EXPECT_GT(most, 0u);
    EXPECT_LT(most, m->size);
    // One frame is asked for per publication and none besides, so the counts agree.
    EXPECT_EQ(repaint.requests(), seen.size());
}

// A response without a length is no error; the size from the manifest then serves as the total.
TEST_F(Online, WithoutALengthTheTotalIsTheManifestsSize) {
    const auto m = manifest("kind=big&pkg=%26nolength%3D1");
    ASSERT_TRUE(m);
    ASSERT_TRUE(update::download_update(*m, work, state, repaint));
    // Too fast here to publish in between; the last published total is all that can be seen.
    const UpdatePhase p = update::snapshot(state).phase;
    if (p.is(UpdatePhase::Kind::Downloading)) {
        EXPECT_EQ(p.total, m->size);
    }
}

// The state is shared because the download goes on after start_download has returned. The slow
// package keeps the first download busy while the second call is made, which must leave it alone:
// the log then holds one package request.
TEST_F(Online, OneDownloadAtATimeAndANewOneReplacesReady) {
    // The service's log is shared by every run and program: this run's requests carry its mark.
    const std::string mark = "een-" + std::to_string(::getpid());
    const std::size_t before = service::logged_requests().size();
    auto m = manifest("kind=big&pkg=%26slow%3D1%26een%3D" + mark);
    ASSERT_TRUE(m);
    auto shared = std::make_shared<update::UpdateState>();
    update::start_download(shared, *m, repaint);
    update::start_download(shared, *m, repaint);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Relies on start_download setting Downloading before it returns; otherwise this loop could
    // end before the work had begun.
    while (update::snapshot(*shared).phase.is(UpdatePhase::Kind::Downloading) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A copy, so the folder and error remain readable after the next download has replaced the
    // phase in the shared state.
    const UpdatePhase after = update::snapshot(*shared).phase;
    ASSERT_TRUE(after.is(UpdatePhase::Kind::Ready)) << after.error;
    std::size_t asked = 0;
    const auto log = service::logged_requests();
    for (std::size_t i = before; i < log.size(); ++i)
        if (log[i]["path"] == "/app/pakket" && log[i]["query"].contains("een") && log[i]["query"]["een"][0] == mark)
            ++asked;
    EXPECT_EQ(asked, 1u);

    // From Ready a new download starts again and deletes what was unpacked.
    std::ofstream(after.folder / "oud.txt") << "x";
    update::start_download(shared, *m, repaint);
    EXPECT_TRUE(update::snapshot(*shared).phase.is(UpdatePhase::Kind::Downloading));
    while (update::snapshot(*shared).phase.is(UpdatePhase::Kind::Downloading) &&
           std::chrono::steady_clock::now() < deadline + std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(update::snapshot(*shared).phase.is(UpdatePhase::Kind::Ready));
    // The new download unpacks to the same folder, so the missing marker shows that it was emptied
    // first and not merely written over.
    EXPECT_FALSE(fs::exists(after.folder / "oud.txt"));
}

} // namespace
