// The account window and the login dialogs at state level, against the loopback test
// service: the tiles, the steps of the login with their texts and states, logging out and
// deleting, and one frame of the real windows.
#include <gtest/gtest.h>
#include "probe.h"

#include <thread>

#include "account.h"
#include "app_fixture.h"
#include "gui_test_context.h"
#include "service/service_fixture.h"

namespace fs = std::filesystem;
using account::LoginReport;
using account::LoginStep;

namespace {

std::vector<std::string> ids(bool logged_in) {
    std::vector<std::string> out;
    for (const account::Tile& t : account::account_tiles(logged_in))
        out.emplace_back(t.id);
    return out;
}

TEST(AccountTiles, DependOnTheLoginAndFillTwoOrThreeColumns) {
    EXPECT_EQ(ids(false), (std::vector<std::string>{"login", "pair_take", "sync"}));
    EXPECT_EQ(ids(true), (std::vector<std::string>{"pair_take", "sync", "pair_give", "logout"}));
    EXPECT_EQ(account::grid_columns(519.0f), 2);
    EXPECT_EQ(account::grid_columns(520.0f), 3);
    EXPECT_FLOAT_EQ(account::tile_width(520.0f), (520.0f - 16.0f) / 3.0f);
    EXPECT_FLOAT_EQ(account::tile_width(400.0f), (400.0f - 8.0f) / 2.0f);
    EXPECT_EQ(account::digits_only("12a3-b4 567"), "123456");
    EXPECT_EQ(account::digits_only("１２3"), "3");
}

struct Windows : AppFixture {
    const service::Info& info = service::test_service();
    std::string local = "w" + std::to_string(::getpid()) +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name();

    Windows() {
        account::use_secret_service(false);
        start_bare();
        app->tool.bars.account_window_open = true;
    }
    std::string email() const { return local + "@voorbeeld.nl"; }
    main_::AccountState& a() { return app->account; }

    // Waits for the running account job and applies its result.
    void settle() {
        for (int i = 0; i < 6000 && a().job; ++i) {
            app->poll_jobs();
            if (a().job) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(a().job);
    }
    void report(LoginStep shown, std::optional<std::size_t> button, std::optional<std::string> action = {},
                bool backdrop = false) {
        account::apply_login_report(*app, shown, LoginReport{button, std::move(action), backdrop});
    }
    void log_in() {
        account::apply_panel_action(*app, "login");
        a().typed_email = email();
        report(LoginStep::Email, 1);
        settle();
        a().typed_code = "123456";
        report(LoginStep::Code, 2);
        settle();
        ASSERT_TRUE(account::load_token());
    }
};

TEST_F(Windows, AnAddressIsTrimmedValidatedAndTheCodeStepOpens) {
    account::apply_panel_action(*app, "login");
    EXPECT_EQ(a().login_step, LoginStep::Email);

    a().typed_email = "geen adres";
    report(LoginStep::Email, 1);
    EXPECT_EQ(a().login_error, "Dat is geen geldig e-mailadres.");
    EXPECT_FALSE(a().job);
    EXPECT_EQ(a().login_step, LoginStep::Email);

    a().typed_email = "  " + email() + "  ";
    report(LoginStep::Email, std::nullopt, "code"); // Enter in the field
    EXPECT_EQ(a().typed_email, email());
    EXPECT_TRUE(a().login_error.empty());
    ASSERT_TRUE(a().job);
    // A second press while the first request runs starts nothing; the backdrop keeps it open.
    report(LoginStep::Email, 1);
    report(LoginStep::Email, std::nullopt, {}, true);
    EXPECT_EQ(a().login_step, LoginStep::Email);
    settle();
    EXPECT_EQ(a().login_step, LoginStep::Code);
    EXPECT_EQ(a().code_sent_to, email());
    std::size_t sent = 0;
    for (const auto& r : service::logged_requests())
        if (r["path"] == "/wp-json/dabo/v1/account/code" && r["body"]["email"] == email()) ++sent;
    EXPECT_EQ(sent, 1u);
}

TEST_F(Windows, CancelWhileBusyClosesAndTheResultStillOpensTheCodeStep) {
    account::apply_panel_action(*app, "login");
    a().typed_email = email();
    report(LoginStep::Email, 1);
    ASSERT_TRUE(a().job);
    report(LoginStep::Email, 0); // "Annuleren"
    EXPECT_EQ(a().login_step, LoginStep::None);
    settle();
    EXPECT_EQ(a().login_step, LoginStep::Code);
}

TEST_F(Windows, TheCodeStepSendsSixDigitsToTheStepsAddress) {
    account::apply_panel_action(*app, "login");
    a().typed_email = email();
    report(LoginStep::Email, 1);
    settle();
    ASSERT_EQ(a().login_step, LoginStep::Code);

    // Five digits and Enter: nothing.
    a().typed_code = "12345";
    report(LoginStep::Code, std::nullopt, std::nullopt);
    report(LoginStep::Code, 2);
    EXPECT_FALSE(a().job);

    // "Nieuwe code" goes to the step's address, whatever the field holds now.
    const auto codes_to = [](const std::string& to) {
        std::size_t n = 0;
        for (const auto& r : service::logged_requests())
            if (r["path"] == "/wp-json/dabo/v1/account/code" && r["body"]["email"] == to) ++n;
        return n;
    };
    const std::size_t before = codes_to(email());
    a().typed_email = "ander" + local + "@voorbeeld.nl";
    report(LoginStep::Code, 1);
    ASSERT_TRUE(a().job);
    settle();
    EXPECT_EQ(codes_to(email()), before + 1);
    EXPECT_EQ(codes_to("ander" + local + "@voorbeeld.nl"), 0u);

    // A wrong code: the dialog stays with the service's default text.
    a().typed_code = "654321";
    report(LoginStep::Code, 2);
    settle();
    EXPECT_EQ(a().login_step, LoginStep::Code);
    EXPECT_EQ(a().login_error, "Die code klopt niet.");

    // The right one: logged in, the dialog closes, the toast says so.
    a().typed_code = "123456";
    report(LoginStep::Code, std::nullopt, "login");
    EXPECT_TRUE(a().login_error.empty());
    settle();
    EXPECT_EQ(a().login_step, LoginStep::None);
    EXPECT_EQ(status(), "Ingelogd.");
    EXPECT_TRUE(account::load_token());
    EXPECT_TRUE(account::logged_in(*app));

    // "Ander e-mailadres" goes back with no error.
    a().login_step = LoginStep::Code;
    a().login_error = "oud";
    report(LoginStep::Code, 0);
    EXPECT_EQ(a().login_step, LoginStep::Email);
    EXPECT_TRUE(a().login_error.empty());
}

TEST_F(Windows, WithoutTheServiceTheLoginSaysSo) {
    service::route_to(info, 1); // nobody listens on port 1
    account::apply_panel_action(*app, "login");
    a().typed_email = email();
    report(LoginStep::Email, 1);
    settle();
    EXPECT_EQ(a().login_error, "Geen verbinding met de Brimlet-server. Staat internet aan?");
    EXPECT_EQ(a().login_step, LoginStep::Email);
    service::route_to(info, info.port);
}

TEST_F(Windows, LogoutFromThePanelClearsTheTokenAndDeleteAsksFirst) {
    log_in();
    EXPECT_EQ(ids(account::logged_in(*app)), ids(true));
    account::apply_panel_action(*app, "logout");
    ASSERT_TRUE(a().job);
    // A second logout starts nothing while it runs; the link still asks its question.
    account::apply_panel_action(*app, "logout");
    account::apply_panel_action(*app, "delete");
    EXPECT_TRUE(a().confirm_delete);
    account::apply_confirm_answer(*app, std::nullopt, true); // backdrop
    EXPECT_FALSE(a().confirm_delete);
    settle();
    EXPECT_EQ(status(), "Uitgelogd");
    EXPECT_FALSE(account::load_token());
    EXPECT_FALSE(account::logged_in(*app));

    // Deleting without a login fails in the error window, which "OK" closes.
    account::apply_panel_action(*app, "delete");
    account::apply_confirm_answer(*app, 1, false);
    EXPECT_FALSE(a().confirm_delete);
    settle();
    EXPECT_EQ(a().panel_error, "Log eerst in.");
    account::apply_error_answer(*app, 0, false);
    EXPECT_TRUE(a().panel_error.empty());

    // Logged in again, deleting removes the account and the token.
    log_in();
    account::apply_panel_action(*app, "delete");
    account::apply_confirm_answer(*app, 1, false);
    settle();
    EXPECT_EQ(status(), "Je account is verwijderd.");
    EXPECT_FALSE(account::load_token());
}

TEST_F(Windows, ATokenRemovedFromOutsideShowsWithinASecond) {
    log_in();
    EXPECT_TRUE(account::logged_in(*app));
    (void)account::save_token(std::nullopt);
    EXPECT_TRUE(account::logged_in(*app)); // read again at most once a second
    advance(std::chrono::milliseconds(1100));
    EXPECT_FALSE(account::logged_in(*app));
}

TEST_F(Windows, TheWindowsDrawAndTheBackdropClosesOnlyTheFrontDialog) {
    use_app_gui(ImVec2(1000, 700));
    const auto frame = [&] {
        ImGui::NewFrame();
        ui::begin_layout();
        account::account_windows(*app, app->shell.gui);
        ui::finish_layers();
        ImGui::Render();
    };
    frame();
    EXPECT_TRUE(ui::probe::find_window(ui::id_pair("dialoog", "licentie").c_str()));
    account::apply_panel_action(*app, "login");
    frame();
    ASSERT_TRUE(ui::probe::find_window(ui::id_pair("dialoog", "inloggen").c_str()));
    click_at(ImVec2(5, 5), frame); // the backdrop, far from both windows
    EXPECT_EQ(a().login_step, LoginStep::None);
    EXPECT_TRUE(app->tool.bars.account_window_open);
    click_at(ImVec2(5, 5), frame);
    EXPECT_FALSE(app->tool.bars.account_window_open);
}

} // namespace
