// The dialog driver's pairing and direct-transfer windows at state level: what their presses do,
// the texts they show, the 0.4 s repaint only while one is open, and a transfer run through the
// receive window's jobs.
#include <gtest/gtest.h>

#include <thread>

#include "account.h"
#include "app_fixture.h"
#include "demo.h"
#include "docs.h"
#include "io.h"
#include "service/service_fixture.h"
#include "sync.h"
#include "syncui.h"

namespace {

using sync_::Json;

struct TransferWindows : AppFixture {
    TransferWindows() {
        account::use_secret_service(false);
        sys.set("HOME", dir.path.string());
        sys.set("HOSTNAME", "Tafel");
        sys.set("TMPDIR", dir.path.string());
        start_bare();
        use_app_gui(ImVec2(1000, 800));
    }
    // One frame of the driver's sync steps; whether it asked for a repaint.
    bool frame() {
        ImGui::NewFrame();
        syncui::transfer_windows(*app, app->shell.gui);
        ImGui::Render();
        return app->shell.gui.repaint.take_request(std::chrono::steady_clock::now()).has_value();
    }
    template <class F> bool wait_for(F done) {
        for (int i = 0; i < 900 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return done();
    }
};

TEST_F(TransferWindows, RepaintOnlyWhileAProgressWindowIsOpen) {
    EXPECT_FALSE(frame()) << "every window closed";
    syncui::apply_action(*app, "recv");
    EXPECT_TRUE(frame());
    syncui::apply_receive_choice(*app, 0, false);
    EXPECT_FALSE(app->sync_state.receive_offer);
    EXPECT_FALSE(frame());
    syncui::apply_action(*app, "take");
    EXPECT_TRUE(frame());
    syncui::apply_take_choice(*app, std::nullopt, true, std::nullopt);
    EXPECT_FALSE(frame());
    app->sync_state.wipe_confirm_open = true;
    EXPECT_FALSE(frame()) << "the wipe confirmation alone asks for none";
}

TEST_F(TransferWindows, InvalidCodesAndOffersKeepTheirWindows) {
    syncui::apply_action(*app, "take");
    *app->sync_state.take_code = "ABCD-EFG0";
    syncui::apply_take_choice(*app, 1, false, std::nullopt);
    EXPECT_EQ(app->active_toast(), "Dat is geen geldige code. Een code heeft 8 tekens, bijvoorbeeld ABCD-EFGH.");
    EXPECT_EQ(app->sync_state.take_code, std::optional<std::string>("ABCD-EFG0"));
    EXPECT_FALSE(app->sync_state.take_job);

    syncui::apply_action(*app, "recv");
    *app->sync_state.receive_offer = "brimlet-direct:{}";
    syncui::apply_receive_choice(*app, 11, false);
    EXPECT_TRUE(app->sync_state.receive_offer) << "11 without a job changes nothing";
    syncui::apply_receive_choice(*app, 1, false);
    EXPECT_EQ(app->active_toast(), "Dat is geen code voor direct overzetten.");
    EXPECT_EQ(app->sync_state.receive_offer, std::optional<std::string>("brimlet-direct:{}"));

    // A drawing fetched for the continue window is opened through the action queue.
    syncui::apply_take_choice(*app, std::nullopt, false, fs::path("/x/kat.dabo"));
    EXPECT_EQ(take_queued(*app), std::vector<std::string>{"OpenDrawing"});
    EXPECT_FALSE(app->sync_state.take_code);

    syncui::apply_action(*app, "send_one");
    EXPECT_EQ(app->active_toast(), "Er is geen tekening open.");
    fs::create_directories(docs::docs_root() / "spel.dabo" / ".spel");
    syncui::apply_action(*app, "send_all");
    EXPECT_EQ(app->active_toast(), "Er zijn geen tekeningen om te versturen.") << "game drawings stay";
    EXPECT_FALSE(app->sync_state.send_job);
}

TEST(TransferTexts, OfferSummaryAndCountdown) {
    sync_::TransferManifest m{"Tablet", {{"kat.dabo", "Kat"}}, 2, 2048};
    EXPECT_EQ(syncui::offer_summary(m),
              "Van Tablet: 1 tekening (" + sync_::size_text(2048) +
                  "): Kat.\n\nTekeningen die hier al staan worden niet overschreven; een andere versie komt erbij als kopie.");
    m.from.clear();
    m.docs.clear();
    for (int i = 1; i <= 7; ++i)
        m.docs.emplace_back("d" + std::to_string(i), "T" + std::to_string(i));
    const std::string seven = syncui::offer_summary(m);
    EXPECT_TRUE(seven.starts_with("Van ander toestel: 7 tekeningen (")) << seven;
    EXPECT_NE(seven.find("): T1, T2, T3, T4, T5 en nog 2."), std::string::npos) << seven;
    EXPECT_EQ(syncui::countdown_text(300), "Nog 5:00");
    EXPECT_EQ(syncui::countdown_text(61), "Nog 1:01");
    EXPECT_EQ(syncui::countdown_text(0), "Verlopen");
}

// In another language the count, the countdown and the size follow it.
TEST(TransferTexts, InTheUsersLanguage) {
    FakeSystem sys;
    sys.set("DABO_LANG", "en");
    i18n::reset_for_test();
    sync_::TransferManifest m;
    m.from = "Tablet";
    m.docs.emplace_back("d1", "Kat");
    const std::string one = syncui::offer_summary(m);
    EXPECT_TRUE(one.starts_with("From Tablet: 1 drawing (")) << one;
    EXPECT_EQ(syncui::countdown_text(298), "4:58 left");
    EXPECT_EQ(syncui::countdown_text(0), "Expired");
    i18n::reset_for_test();
}

// The send window's job and the receive window's jobs, through the driver's own choices; the
// relay carries the parts, as it does for a computer without a private address.
TEST_F(TransferWindows, SendAndReceiveThroughTheWindowsJobs) {
    (void)service::test_service();
    sync_::set_lan_address_for_test(std::optional<std::string>());
    const fs::path gallery = docs::docs_root();
    const fs::path kat = gallery / "kat.dabo";
    fs::create_directories(kat);
    write_file(kat / "document.json", R"({"name":"Kat"})");
    syncui::apply_action(*app, "send_all");
    ASSERT_TRUE(app->sync_state.send_job);
    ASSERT_TRUE(wait_for([&] { return !app->sync_state.send_job->view().qr.empty() || app->sync_state.send_job->view().finished; }));
    const std::string offer = app->sync_state.send_job->view().qr;
    EXPECT_EQ(app->sync_state.sender->status(), std::optional<std::string>("Het gaat via de server (versleuteld)."));
    EXPECT_TRUE(frame());

    // The receiving side, into a gallery of its own.
    fs::remove_all(kat);
    syncui::apply_action(*app, "recv");
    *app->sync_state.receive_offer = "  " + offer + "\n";
    syncui::apply_receive_choice(*app, 1, false);
    ASSERT_TRUE(app->sync_state.receive_job);
    const auto job = app->sync_state.receive_job;
    ASSERT_TRUE(wait_for([&] {
        std::lock_guard guard(job->lock);
        return job->received.has_value() || job->finished;
    }));
    EXPECT_FALSE(job->view().finished) << job->view().text;
    syncui::apply_receive_choice(*app, 11, false);
    EXPECT_EQ(job->view().text.substr(0, 9), "Ontvangen");
    ASSERT_TRUE(wait_for([&] { return job->view().finished; }));
    EXPECT_EQ(job->view().text, "✓ 1 tekening staat nu in je galerij.");
    EXPECT_EQ(read_file(gallery / "kat.dabo" / "document.json"), R"({"name":"Kat"})");
    EXPECT_EQ(app->sync_state.sender->status(),
              std::optional<std::string>("✓ Het andere toestel heeft alles (of haalt het nu op via de server)."));

    // Closing the send window releases the sender: its part folder goes.
    const fs::path parts = app->sync_state.sender->copy()->folder;
    EXPECT_TRUE(fs::exists(parts));
    app->sync_state.send_job.reset();
    app->sync_state.sender.reset();
    EXPECT_FALSE(fs::exists(parts));
    sync_::set_lan_address_for_test(std::nullopt);
}

} // namespace

namespace {

// The App's real frame with the pairing window open, rendered off screen: the QR code in the
// picture decodes with zbarimg to the pairing text; the PNG stays beside the test program.
TEST_F(TransferWindows, ThePairingQrCodeDecodesToThePairingText) {
    ImGui::SetCurrentContext(nullptr);
    start();
    ui::install_fonts(app->shell.gui);
    app->tool.screens.language_dialog_shown = true;
    auto frames = demo::OffscreenFrames::create(*app, context(), 900, 800, 1.0f, "koppelen", "koppelen-uitlezen");
    ASSERT_TRUE(frames) << frames.error();
    auto job = std::make_shared<sync_::TransferState>();
    job->code = "ABCD-EFGH";
    job->qr = "Brimlet-koppel:ABCD-EFGH";
    job->text = "Er gaat geen tekening mee.";
    app->sync_state.pair_job = job;
    app->sync_state.pair_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    for (int i = 0; i < 4; ++i)
        (*frames)->run_ui(i * 0.1, 0.1f, {});
    ASSERT_TRUE(app->sync_state.pair_picture) << "the picture is made once the QR text is there";
    RgbaImage image;
    auto read = (*frames)->read_back([&](const demo::FramePixels& p) -> std::expected<void, std::string> {
        image.width = p.width;
        image.height = p.height;
        for (std::uint32_t r = 0; r < p.height; ++r) {
            const auto row = p.row(r);
            image.pixels.insert(image.pixels.end(), row.begin(), row.end());
        }
        return {};
    });
    ASSERT_TRUE(read);
    const auto png = io::encode_png(image.width, image.height, image.pixels, false);
    ASSERT_TRUE(png);
    const fs::path shot = fs::path(::testing::TempDir()) / "koppelen-venster.png";
    write_file(shot, std::string(png->begin(), png->end()));
    EXPECT_EQ(tool_out("/usr/bin/zbarimg", {"--raw", "-q", shot.string()}), "Brimlet-koppel:ABCD-EFGH\n");
    // Closing sets the record's finished flag, which stops the giving job.
    app->sync_state.pair_job.reset();
    syncui::free_qr_picture(app->sync_state.pair_picture);
    (void)job;
}

} // namespace
