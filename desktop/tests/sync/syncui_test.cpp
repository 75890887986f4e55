// The sync window: its rows for the login / configured / on states, its inputs from the
// preferences, what its action words do, the wipe and information jobs against the test
// service, and the window itself rendered off screen in the App's own frame.
#include "syncui.h"
#include "update.h"

#include <gtest/gtest.h>

#include <thread>

#include "account.h"
#include "app_fixture.h"
#include "demo.h"
#include "io.h"
#include "service/service_fixture.h"
#include "sync.h"

namespace {

using sync_::Json;

// Flattens the rows to one string each, so a test compares order, captions and action words in one
// go. A row with two buttons gives "Synchroniseren | toggle now"; one without a caption keeps the
// separator, as in " | recv".
std::vector<std::string> layout(const syncui::PanelInputs& in) {
    std::vector<std::string> out;
    for (const auto& row : syncui::panel_rows(in)) {
        std::string line = std::string(row.caption) + " | " + std::string(row.first.action);
        if (row.second) line += " " + std::string(row.second->action);
        out.push_back(line);
    }
    return out;
}

struct SyncWindow : AppFixture {
    const service::Info& info = service::test_service();
    SyncWindow() {
        account::use_secret_service(false);
        sys.set("HOSTNAME", "tafel");
        // The loaded sync state is not part of the fixture object, so it is dropped both before
        // and after a test; otherwise what one test synced could still be known in the next.
        sync_::forget_loaded_state();
    }
    ~SyncWindow() override { sync_::forget_loaded_state(); }
    std::string email() const {
        // The service is shared by the tests, so the process id and the test's name go into the
        // address: each test logs in to an account of its own, and a second run does not meet the
        // first one's.
        return "ui" + std::to_string(::getpid()) + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               "@voorbeeld.nl";
    }
    // The code has to be requested before the login can use it. A failed ASSERT returns from this
    // helper only; the calling test runs on, already marked as failed.
    void login(const std::string& address) {
        ASSERT_TRUE(account::request_code(address));
        ASSERT_TRUE(account::login(address, "123456"));
    }
    // Polls for up to 2400 × 25 ms, about a minute. Running out of time is not reported, so the
    // caller has to check its condition again afterwards.
    template <class F> void wait_for(F done) {
        for (int i = 0; i < 2400 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
};

TEST_F(SyncWindow, RowsFollowLoginConfiguredAndOn) {
    // One set of inputs is changed step by step, so each expectation also rests on the fields set
    // before it.
    syncui::PanelInputs in;
    EXPECT_EQ(layout(in), (std::vector<std::string>{"Verder op ander toestel | take",
                                                    "Direct overzetten (zonder cloud) | send_all send_one", " | recv"}))
        << "logged out: no sync section, only the card to continue from another device";
    in.logged_in = true;
    in.configured = false;
    EXPECT_EQ(layout(in)[0], "Verder op ander toestel | give take");
    in.configured = true;
    EXPECT_EQ(layout(in)[0], "Synchroniseren | toggle now");
    EXPECT_EQ(layout(in)[1], "Verder op ander toestel | give take") << "sync off: no wipe card";
    in.sync_on = true;
    // With sync on, the wipe row comes in at index 1, the place the continue row held while sync
    // was off.
    EXPECT_EQ(layout(in)[1], " | wipe");
    EXPECT_EQ(syncui::panel_rows(in)[0].first.title, "☁ Synchroniseren: aan");
    in.busy = true;
    EXPECT_EQ(syncui::panel_rows(in)[0].second->text, "Bezig…");

    // Sizes count in steps of 1024 and whole kilobytes drop the fraction: 1536 bytes is 1.5 kB and
    // shows as 1 kB. The noun is singular for one drawing and plural for none.
    EXPECT_EQ(syncui::usage_line(1536, 1073741824, 1), "1 kB van 1,0 GB gebruikt · 1 tekening in de cloud");
    EXPECT_EQ(syncui::usage_line(0, 0, 0), "0 bytes van 0 bytes gebruikt · 0 tekeningen in de cloud");
    // The content is 48 narrower than the window. Two cards share it with a gap of 8: (252 - 8) /
    // 2 = 122 and (600 - 8) / 2 = 296.
    EXPECT_EQ(syncui::content_width(300.0f), 252.0f);
    EXPECT_EQ(syncui::card_width(252.0f), 122.0f);
    EXPECT_EQ(syncui::card_width(600.0f), 296.0f);
}

TEST_F(SyncWindow, InputsComeFromThePreferences) {
    // Preferences of the wrong kind must not get through: a negative number, a fraction and a text
    // each read as 0. The fraction is not cut to 2, nor is the text "7" turned into a number.
    store::set("sync_used", -5);
    store::set("sync_quota", 2.5);
    store::set("sync_drawings", "7");
    store::set("sync_status", "Alles is bijgewerkt.");
    auto in = syncui::gather_inputs();
    EXPECT_FALSE(in.sync_on);
    EXPECT_FALSE(in.logged_in);
    EXPECT_TRUE(in.configured) << "absent counts as set up";
    EXPECT_EQ(in.used, 0u);
    EXPECT_EQ(in.quota, 0u);
    EXPECT_EQ(in.drawings, 0);
    EXPECT_EQ(in.status, "Alles is bijgewerkt.");
    store::set("sync_aan", true);
    store::set("sync_configured", false);
    store::set("sync_used", 1000);
    in = syncui::gather_inputs();
    EXPECT_TRUE(in.sync_on);
    EXPECT_FALSE(in.configured);
    EXPECT_EQ(in.used, 1000u);
}

TEST_F(SyncWindow, ActionWords) {
    start_bare();
    syncui::refresh_sync_info(*app);
    EXPECT_TRUE(app->sync_state.sync_window_open) << "opens also when logged out";
    syncui::apply_action(*app, "now");
    EXPECT_EQ(app->active_toast(), "Synchroniseren lukt nu niet (niet ingelogd?).");
    syncui::apply_action(*app, "wipe");
    EXPECT_TRUE(app->sync_state.wipe_confirm_open);
    // The preference is still absent here and counts as off, so the first toggle stores true and
    // the second false.
    syncui::apply_action(*app, "toggle");
    EXPECT_EQ(store::get("sync_aan"), Json(true));
    syncui::apply_action(*app, "toggle");
    EXPECT_EQ(store::get("sync_aan"), Json(false));
    syncui::apply_action(*app, "send_one");
    EXPECT_TRUE(app->sync_state.sync_window_open);
    syncui::apply_action(*app, "close");
    EXPECT_FALSE(app->sync_state.sync_window_open);
    for (const char* word : {"give", "take", "recv", "send_all", "send_one"})
        EXPECT_TRUE(syncui::action_available(word)) << word;
}

TEST_F(SyncWindow, InfoAndWipeJobs) {
    // Other tests share the service: only this installation's requests count.
    const auto own_requests = [] {
        // The body is checked to be an object before its install field is read, because value()
        // throws on any other kind of JSON.
        std::size_t n = 0;
        for (const auto& r : service::logged_requests())
            if (r.contains("body") && r["body"].is_object() && r["body"].value("install", "") == update::install_id()) ++n;
        return n;
    };
    const std::size_t before = own_requests();
    syncui::sync_info_job();
    EXPECT_TRUE(store::get("sync_status").is_null()) << "logged out is silent";
    EXPECT_EQ(own_requests(), before);

    login(email());
    store::set("sync_aan", true);
    const fs::path drawing = root / "kat.dabo";
    fs::create_directories(drawing);
    write_file(drawing / "document.json", R"({"name":"Kat"})");
    // A real sync puts one drawing in the cloud, so the information job below has something to
    // count.
    ASSERT_EQ(sync_::run_sync_in(root, std::nullopt), "1 geüpload.");
    // Set to 0 by hand, so that the 1 expected below can only have been written by the information
    // job.
    store::set("sync_drawings", 0);
    syncui::sync_info_job();
    EXPECT_EQ(store::get("sync_drawings"), Json(1));
    EXPECT_EQ(store::get("sync_configured"), Json(true));
    EXPECT_GT(store::get("sync_used").get<std::int64_t>(), 0);

    syncui::wipe_job();
    EXPECT_EQ(store::get("sync_aan"), Json(false));
    EXPECT_EQ(store::get("sync_status"), Json("Cloudtekeningen gewist."));
    // No known drawings and a cursor of 0 mean that nothing of the wiped cloud copy is remembered
    // locally.
    EXPECT_TRUE(sync_::with_state([](sync_::LocalSyncState& s) { return s.known.empty() && s.cursor == 0; }));
    EXPECT_TRUE(fs::exists(drawing)) << "the drawings here stay";
    syncui::sync_info_job();
    EXPECT_EQ(store::get("sync_drawings"), Json(0));
}

// The App's frame with the sync window open, read back; each state saved as a PNG beside the
// test program for a person to look at.
TEST_F(SyncWindow, TheWindowInTheFrame) {
    start();
    ui::install_fonts(app->shell.gui);
    app->tool.screens.language_dialog_shown = true;
    auto frames = demo::OffscreenFrames::create(*app, context(), 900, 800, 1.0f, "sync", "sync-uitlezen");
    ASSERT_TRUE(frames) << frames.error();
    auto render = [&](const std::string& name) {
        app->sync_state.sync_window_open = true;
        // ImGui needs a few frames before a newly opened window has its final size and place, so
        // the picture is taken after the fourth.
        for (int i = 0; i < 4; ++i)
            (*frames)->run_ui(i * 0.1, 0.1f, {});
        RgbaImage image;
        auto read = (*frames)->read_back([&](const demo::FramePixels& p) -> std::expected<void, std::string> {
            image.width = p.width;
            image.height = p.height;
            for (std::uint32_t r = 0; r < p.height; ++r) {
                // Rows are copied one by one and joined without gaps; the pixel count below relies
                // on that when it computes an offset from the width alone.
                const auto row = p.row(r);
                image.pixels.insert(image.pixels.end(), row.begin(), row.end());
            }
            return {};
        });
        // EXPECT rather than ASSERT, since ASSERT returns without a value and this lambda has to
        // return an image.
        EXPECT_TRUE(read);
        if (auto png = io::encode_png(image.width, image.height, image.pixels, false))
            write_file(fs::path(::testing::TempDir()) / ("sync-venster-" + name + ".png"),
                       std::string(png->begin(), png->end()));
        return image;
    };
    // Counts the pixels of the status frame's fill (#E9E3D8) in the window's upper part.
    auto frame_pixels = [](const RgbaImage& img) {
        int n = 0;
        for (std::uint32_t y = 0; y < img.height / 2; ++y)
            for (std::uint32_t x = 0; x < img.width; ++x) {
                // Four bytes per pixel: in a picture 900 wide, x = 2 on row 1 starts at byte (900
                // + 2) × 4 = 3608.
                const std::uint8_t* p = img.pixels.data() + (std::size_t{y} * img.width + x) * 4;
                // Each channel may be 2 off, so red passes from 0xE7 to 0xEB. The bytes are
                // promoted to int before subtracting, so a darker pixel gives a negative
                // difference that abs can handle.
                if (std::abs(p[0] - 0xE9) <= 2 && std::abs(p[1] - 0xE3) <= 2 && std::abs(p[2] - 0xD8) <= 2) ++n;
            }
        return n;
    };
    const RgbaImage logged_out = render("uitgelogd");
    EXPECT_GT(frame_pixels(logged_out), 20000) << "the status frame is drawn";
    login(email());
    store::set("sync_configured", false);
    const RgbaImage not_configured = render("niet-ingesteld");
    store::set("sync_configured", true);
    store::set("sync_aan", true);
    // A quota of 1 GB with 300 MB used; both shifts still fit in an int.
    store::set("sync_quota", 1 << 30);
    store::set("sync_used", 300 << 20);
    const RgbaImage on = render("aan");
    EXPECT_NE(logged_out.pixels, not_configured.pixels);
    EXPECT_NE(not_configured.pixels, on.pixels);
    frames->reset();
}

} // namespace

namespace {

// A game drawing never leaves the computer: neither with the other device's login nor sent
// straight across.
TEST_F(SyncWindow, AGameDrawingStaysOnThisComputer) {
    start();
    login(email());
    // The drawing is made inside the games folder, and is_game_drawing() is asserted before
    // anything else, as the checks below mean nothing for an ordinary drawing.
    ASSERT_TRUE(app->engine->new_document("spel", 64, 64, main_::App::games_dir(root) / "a.dabo"));
    ASSERT_TRUE(app->save_document());
    ASSERT_TRUE(app->is_game_drawing());

    syncui::apply_action(*app, "send_one");
    EXPECT_EQ(app->active_toast(), "Spel-tekeningen blijven op deze computer.");
    EXPECT_FALSE(app->sync_state.send_job);

    // Has to come before the pairing starts, so that its job polls quickly and notices soon that
    // it was ended.
    syncui::set_poll_interval_for_test(std::chrono::milliseconds(20));
    syncui::start_pairing(*app);
    // A shared copy keeps the record reachable for the test while the job works on it.
    const syncui::Shared job = app->sync_state.pair_job;
    ASSERT_TRUE(job);
    // Also stops waiting when the job finishes without a code, so a failure shows its text at once
    // instead of after the full minute.
    wait_for([&] { return !job->view().code.empty() || job->view().finished; });
    EXPECT_FALSE(job->view().code.empty()) << job->view().text;
    EXPECT_EQ(job->view().text, "Er gaat geen tekening mee.");
    {
        // The job's thread uses the same record, so the flag is set under its lock.
        std::lock_guard guard(job->lock);
        job->finished = true;
    }
    // The job ends after its next poll of the service.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The interval belongs to no App and outlasts this test, so it is set back to 2 seconds for
    // whatever pairs next.
    syncui::set_poll_interval_for_test(std::chrono::milliseconds(2000));
    bool doc_sent = false;
    // The log also holds other tests' requests, so only pairing requests from this installation
    // count. The path is compared first, so the body of any other request is not read.
    for (const Json& r : service::logged_requests())
        if (r.value("path", "") == "/wp-json/dabo/v1/pair/create" && r["body"].value("install", "") == update::install_id())
            doc_sent = doc_sent || !r["body"]["doc"].is_null();
    EXPECT_FALSE(doc_sent);
}

} // namespace
