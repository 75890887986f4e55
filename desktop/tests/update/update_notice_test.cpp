// The update notice of both layouts at state level: the automatic download once per version,
// when the card shows, what its buttons do, the restart queued once and "Later" installing at
// exit; and the check thread's cycle.
#include <gtest/gtest.h>
#include "probe.h"

#include <atomic>
#include <thread>

#include "app_fixture.h"
#include "gui_test_context.h"
#include "tablet.h"
#include "update.h"

namespace fs = std::filesystem;
using update::UpdatePhase;
using Kind = update::UpdatePhase::Kind;

namespace {

struct Notice : AppFixture {
    Notice() {
        start_bare();
        use_app_gui(ImVec2(1280, 800));
        app->shell.update_slot = std::make_shared<update::UpdateState>();
    }
    update::UpdateState& state() { return *app->shell.update_slot; }

    void offer(std::uint32_t code, UpdatePhase phase = UpdatePhase::idle()) {
        update::UpdateManifest m;
        // Untrusted: a download started here fails at once, without the network.
        m.url = "https://elders.example/pakket.zip";
        m.sha256 = std::string(64, 'a');
        m.version_code = code;
        m.version_name = "0.6.0";
        std::lock_guard guard(state().lock);
        state().manifest = m;
        state().phase = std::move(phase);
    }
    // One frame of the notice; whether its card was drawn.
    bool frame() {
        ImGui::NewFrame();
        ui::begin_layout();
        tablet::update_notice_ui(*app, app->shell.gui);
        const auto card = ui::probe::find_window("tb-bijwerken");
        const bool shown = card && card->active;
        ui::finish_layers();
        ImGui::Render();
        return shown;
    }
    Kind wait_for_end() {
        for (int i = 0; i < 6000 && update::snapshot(state()).phase.is(Kind::Downloading); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return update::snapshot(state()).phase.kind;
    }
};

TEST_F(Notice, AVersionNotNewerNeverShowsNorDownloads) {
    offer(13);
    EXPECT_FALSE(frame());
    EXPECT_TRUE(update::snapshot(state()).phase.is(Kind::Idle));
    EXPECT_EQ(app->shell.update_auto_code, 0u);
}

TEST_F(Notice, ANewerVersionDownloadsByItselfOncePerVersion) {
    offer(14);
    EXPECT_FALSE(frame()); // downloading without a restart asked for: hidden
    EXPECT_EQ(app->shell.update_auto_code, 14u);
    ASSERT_EQ(wait_for_end(), Kind::Failed);
    EXPECT_EQ(update::snapshot(state()).phase.error, "downloadadres niet toegestaan");
    EXPECT_TRUE(frame()); // the failure shows

    // "Later" after a failure: hidden, Idle, and no new automatic download for this version.
    tablet::apply_update_answer(*app, {.later = true}, *update::snapshot(state()).manifest);
    EXPECT_TRUE(update::snapshot(state()).phase.is(Kind::Idle));
    EXPECT_EQ(app->shell.update_dismissed_code, 14u);
    EXPECT_FALSE(frame());
    EXPECT_TRUE(update::snapshot(state()).phase.is(Kind::Idle));

    // A newer version found later shows and downloads again.
    offer(15);
    frame();
    EXPECT_EQ(app->shell.update_auto_code, 15u);
    EXPECT_EQ(wait_for_end(), Kind::Failed);
    EXPECT_TRUE(frame());

    // "Opnieuw" starts the download again with the same manifest.
    tablet::apply_update_answer(*app, {.retry = true}, *update::snapshot(state()).manifest);
    EXPECT_EQ(wait_for_end(), Kind::Failed);
}

TEST_F(Notice, TheCardShowsByPhaseRestartRequestAndDismissal) {
    struct Case {
        UpdatePhase phase;
        bool restart;
        std::uint32_t dismissed;
        bool shown;
    } cases[] = {
        {UpdatePhase::idle(), true, 0, false},
        {UpdatePhase::downloading(1, 0), false, 0, false},
        {UpdatePhase::downloading(1, 0), true, 0, true},
        {UpdatePhase::ready("x", "y"), false, 0, true},
        {UpdatePhase::ready("x", "y"), false, 14, false},
        {UpdatePhase::ready("x", "y"), false, 13, true},
        {UpdatePhase::failed("kapot"), false, 0, true},
        {UpdatePhase::failed("kapot"), false, 14, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tablet::update_card_shown(c.phase, 14, c.restart, c.dismissed), c.shown)
            << static_cast<int>(c.phase.kind) << " " << c.restart << " " << c.dismissed;

    // Drawn, also with nothing expected, in both layouts.
    for (bool classic : {false, true}) {
        app->tool.classic_ui = classic;
        offer(14, UpdatePhase::downloading(0, 0));
        app->shell.update_auto_code = 14;
        app->shell.update_restart_requested = true;
        EXPECT_TRUE(frame());
        EXPECT_TRUE(frame()); // placed by its size, known from the first frame on
        const auto card = ui::probe::find_window("tb-bijwerken");
        ASSERT_TRUE(card);
        const float right = card->pos.x + card->size.x;
        EXPECT_NEAR(right, classic ? 1280.0f - 12.0f : 1280.0f - 96.0f, 1.0f);
    }
}

TEST_F(Notice, TheRestartIsQueuedOnceAndLaterInstallsAtExit) {
    ImGui::SetCurrentContext(nullptr);
    start();
    use_app_gui(ImVec2(1280, 800));
    const fs::path unpacked = dir.path / "nieuw";
    ready_update(unpacked);
    offer(14, update::snapshot(state()).phase);
    app->shell.update_auto_code = 14;
    EXPECT_TRUE(frame());
    EXPECT_TRUE(app->pending_actions.empty());
    // "Nu opnieuw starten" pressed twice: one restart action.
    tablet::apply_update_answer(*app, {.restart = true}, *update::snapshot(state()).manifest);
    frame();
    tablet::apply_update_answer(*app, {.restart = true}, *update::snapshot(state()).manifest);
    frame();
    EXPECT_EQ(take_queued(*app), std::vector<std::string>{"InstallUpdate"});
    EXPECT_TRUE(app->shell.update_restart_queued);

    // "Later" on a ready update: the card goes, the update stays Ready and goes in at exit.
    app->shell.update_restart_requested = false;
    app->shell.update_restart_queued = false;
    tablet::apply_update_answer(*app, {.later = true}, *update::snapshot(state()).manifest);
    EXPECT_FALSE(frame());
    EXPECT_TRUE(update::snapshot(state()).phase.is(Kind::Ready));
    std::vector<fs::path> installed;
    app->shell.apply_update = [&](const fs::path& folder, const fs::path&) -> std::expected<void, std::string> {
        installed.push_back(folder);
        return {};
    };
    app->shell.own_path = dir.path / "programma" / "Dabo";
    app->prepare_exit();
    EXPECT_EQ(installed, std::vector<fs::path>{unpacked});
}

TEST_F(Notice, TheHelpPageOffersTheCheckAndTheRestart) {
    offer(14, UpdatePhase::ready("x", "y"));
    const auto page = [&] {
        ImGui::NewFrame();
        ui::begin_layout();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 800));
        ImGui::Begin("vel", nullptr, ImGuiWindowFlags_NoDecoration);
        tablet::update_buttons(*app, update::snapshot(state()));
        ImGui::End();
        ui::finish_layers();
        ImGui::Render();
    };
    page();
    // "Nu zoeken" is the first button, "Nu opnieuw starten" beside it.
    click_at(ImVec2(40, 20), page);
    EXPECT_TRUE(state().check_requested);
    EXPECT_FALSE(app->shell.update_restart_requested);
}

// The check thread takes a request within about a second and stores what it found.
std::atomic<int> checks{0};
std::optional<update::UpdateManifest> found_manifest() {
    ++checks;
    update::UpdateManifest m;
    m.version_code = 21;
    return m;
}

TEST(CheckThread, ChecksAtOnceAndAgainOnRequest) {
    TempDir dir;
    FakeSystem system;
    system.set("XDG_DATA_HOME", (dir.path / "data").string());
    fs::create_directories(update::work_folder() / "nieuw");
    auto state = std::make_shared<update::UpdateState>();
    ui::Repaint repaint;
    update::start_check_thread(state, repaint, found_manifest);
    const auto wait = [&](auto done) {
        for (int i = 0; i < 6000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    };
    ASSERT_TRUE(wait([&] { return update::snapshot(*state).last_check_ms.has_value(); }));
    EXPECT_EQ(update::snapshot(*state).manifest->version_code, 21u);
    EXPECT_FALSE(fs::exists(update::work_folder())); // the leftovers went first
    EXPECT_EQ(checks, 1);
    const std::uint64_t repaints = repaint.requests();
    EXPECT_GT(repaints, 0u);
    update::request_check(*state);
    ASSERT_TRUE(wait([&] { return checks == 2 && !update::snapshot(*state).checking; }));
    EXPECT_FALSE(state->check_requested);
    EXPECT_GT(repaint.requests(), repaints);
}

} // namespace
