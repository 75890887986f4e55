// The frame's collection of background results.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app_fixture.h"
#include "main.h"
#include "store.h"
#include "sync.h"
#include "ui_home.h"

namespace {

using namespace std::chrono_literals;
using main_::AccountResult;
using net::ApiReply;
using net::Json;

// A job whose result is already there.
template <class T> net::NetJob<T> done(T value) {
    // The job gets a repaint handle of its own, so its end adds nothing to the request count of
    // the app's handle, which other tests compare.
    ui::Repaint repaint;
    // The lambda is not mutable, so its captured value is const there and the return copies it: T
    // has to be copyable as well as movable.
    auto job = net::spawn_job([value = std::move(value)] { return value; }, repaint);
    // Waiting here means that the first poll_jobs after the job is put in a slot already finds a
    // result. There is no time limit.
    while (!job.finished())
        std::this_thread::sleep_for(1ms);
    return job;
}

// Takes the slot itself, not a job, so it can wait for work begun through start_account_job. An
// empty slot returns at once.
template <class T> void wait_done(const std::optional<net::NetJob<T>>& slot) {
    while (slot && !slot->finished())
        std::this_thread::sleep_for(1ms);
}

struct JobsTest : AppFixture {
    void SetUp() override { start_bare(); }
};

// Walks one slot through several results. The kind string and success or failure together decide
// which field or status text changes, and each result is polled before the next is put in the
// slot.
TEST_F(JobsTest, AccountResultsGoToTheLoginFormAndTheStatus) {
    main_::AccountState& a = app->account;
    a.typed_email = "  juf@school.nl ";
    a.typed_code = "12";
    // This goes through the real start, unlike the later steps, which put a finished job in the
    // slot. The address that comes out has lost the spaces typed around it, and the typed "12" is
    // emptied.
    app->start_account_job("code", [] { return std::expected<void, std::string>{}; });
    wait_done(a.job);
    app->poll_jobs();
    EXPECT_FALSE(a.job);
    EXPECT_EQ(a.code_sent_to, "juf@school.nl");
    EXPECT_EQ(a.typed_code, "");
    EXPECT_EQ(status(), "");

    // A refused login stays with the form: its text and marker are set while the status line
    // remains empty.
    a.job = done(AccountResult{"login", std::unexpected(std::string("Die code klopt niet."))});
    app->poll_jobs();
    EXPECT_FALSE(a.job);
    EXPECT_EQ(a.login_error, "Die code klopt niet.");
    EXPECT_TRUE(a.login_error_marker);
    EXPECT_EQ(status(), "");

    store::set("licentie_email", "juf@school.nl");
    // The sync's message about the login the service forgot goes with a new login.
    store::set("sync_status", std::string(sync_::TEXT_TOKEN));
    // The empty braces are a successful expected<void>. The result carries no address, so the
    // email checked below has to come from what the app already holds.
    a.job = done(AccountResult{"login", {}});
    app->poll_jobs();
    EXPECT_EQ(store::get_string("sync_status"), "");
    EXPECT_EQ(a.login_error, "");
    EXPECT_FALSE(a.code_sent_to);
    EXPECT_EQ(a.email, "juf@school.nl");
    EXPECT_EQ(status(), "Ingelogd.");

    // The same kind of failure lands in panel_error for "delete", not in login_error.
    a.job = done(AccountResult{"delete", std::unexpected(std::string("Log eerst in."))});
    app->poll_jobs();
    EXPECT_EQ(a.panel_error, "Log eerst in.");

    const std::pair<const char*, const char*> toasts[] = {{"logout", "Uitgelogd"},
                                                          {"delete", "Je account is verwijderd."}};
    for (const auto& [kind, text] : toasts) {
        a.job = done(AccountResult{kind, {}});
        app->poll_jobs();
        EXPECT_EQ(status(), text);
    }
}

TEST_F(JobsTest, OnlyTheNewestJobOfASlotIsApplied) {
    std::promise<void> release;
    // A shared future can be copied into the job's lambda, which then blocks until the test sets
    // the promise.
    std::shared_future<void> go = release.get_future().share();
    app->start_account_job("logout", [go] {
        go.wait();
        return std::expected<void, std::string>{};
    });
    // Polling while it runs changes nothing.
    app->poll_jobs();
    EXPECT_TRUE(app->account.job);
    // Started while "logout" still blocks, this takes over the slot. The wait below therefore ends
    // with "delete" done and the older job still running.
    app->start_account_job("delete", [] { return std::expected<void, std::string>{}; });
    wait_done(app->account.job);
    // The old job's end is seen by the frame it asks for.
    const ui::Repaint repaint = app->shell.gui.repaint;
    // Read before the release, so that a higher count afterwards shows the older job's end.
    const auto asked = repaint.requests();
    release.set_value();
    // The time limit turns a job that never ends into the failure below instead of a hanging test.
    for (const auto end = std::chrono::steady_clock::now() + 60s;
         repaint.requests() == asked && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(1ms);
    ASSERT_GT(repaint.requests(), asked) << "the replaced job never ended";
    app->poll_jobs();
    EXPECT_EQ(status(), "Je account is verwijderd.");
    // With the status emptied, a late "logout" result applied by the next poll would show up as
    // text.
    clear_status();
    app->poll_jobs();
    EXPECT_EQ(status(), "");
}

TEST_F(JobsTest, AResultWhoseAppIsGoneIsDroppedQuietly) {
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    // This copy outlives the app and still sees the requests made through the app's handle, so the
    // job's end can be counted after the reset.
    ui::Repaint repaint = app->shell.gui.repaint;
    app->start_account_job("login", [go] {
        go.wait();
        return std::expected<void, std::string>{};
    });
    const auto asked = repaint.requests();
    ImGui::SetCurrentContext(nullptr);
    app.reset();
    // Only now can the job finish, with the app and its slot already gone.
    release.set_value();
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (repaint.requests() == asked && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    // Exactly one request: the job still reports its end once, and nothing else asks for a frame.
    EXPECT_EQ(repaint.requests(), asked + 1);
}

TEST_F(JobsTest, GroupInformationAndTheRejoin) {
    main_::AccountState& a = app->account;
    std::vector<std::pair<std::string, std::string>> rejoins;
    // Stands in for the real rejoin: it records the arguments and returns a finished reply in
    // which one member is "me", so applying that reply calls for no further rejoin.
    a.start_rejoin = [&](const std::string& code, const std::string& name) {
        rejoins.emplace_back(code, name);
        return done(ApiReply{Json{{"ok", true}, {"members", Json::array({Json{{"me", true}}})}}, 200});
    };

    // A reply without a body reads as no connection. With a body, 404 has its own text, and a
    // message from the server is shown with its outer spaces removed.
    a.group_info_job = done(ApiReply{std::nullopt, 1});
    app->poll_jobs();
    EXPECT_EQ(a.group_error, "Geen verbinding.");
    a.group_info_job = done(ApiReply{Json{{"ok", false}}, 404});
    app->poll_jobs();
    EXPECT_EQ(a.group_error, "Deze groep bestaat niet meer.");
    a.group_info_job = done(ApiReply{Json{{"message", " Groep is vol. "}}, 409});
    app->poll_jobs();
    EXPECT_EQ(a.group_error, "Groep is vol.");

    // Lost by the server while a name is set: joined again, the reply comes to the same slot.
    store::set("daily_group", "ABC123");
    store::set("daily_name", "Pim");
    // No member here has "me" true, which is what counts as lost. The bare 3 is not an object and
    // has to be passed over without failing.
    const Json lost{{"ok", true}, {"title", "Klas"}, {"members", Json::array({Json{{"me", false}}, 3})}};
    a.group_info_job = done(ApiReply{lost, 200});
    app->poll_jobs();
    EXPECT_EQ(a.group_info, lost);
    ASSERT_EQ(rejoins.size(), 1u);
    EXPECT_EQ(rejoins[0], std::make_pair(std::string("ABC123"), std::string("Pim")));
    // The first poll emptied the slot and filled it again with the rejoin's reply. The second poll
    // applies that, and the count stays at one.
    ASSERT_TRUE(a.group_info_job);
    app->poll_jobs();
    EXPECT_FALSE(a.group_info_job);
    EXPECT_EQ(rejoins.size(), 1u);
}

TEST_F(JobsTest, AJoinedGroupIsStoredAndShown) {
    main_::AccountState& a = app->account;
    std::vector<std::string> infos;
    // Records which code is asked for. Its reply has no body, yet group_error is still empty after
    // the first poll, because that reply waits in its slot for a later one.
    a.start_group_info = [&](const std::string& code) {
        infos.push_back(code);
        return done(ApiReply{std::nullopt, 0});
    };
    // Old values, so that the checks below can see the join clear them.
    a.group_info = Json::object();
    a.group_error = "oud";
    a.group_join_job = done(std::expected<main_::GroupJoined, std::string>(main_::GroupJoined{"XYZ789", "Noor"}));
    app->poll_jobs();
    EXPECT_EQ(store::get("daily_group"), "XYZ789");
    EXPECT_EQ(store::get("daily_name"), "Noor");
    EXPECT_EQ(app->tool.online_name, "Noor");
    EXPECT_FALSE(a.group_error);
    EXPECT_FALSE(a.group_info);
    EXPECT_EQ(infos, std::vector<std::string>{"XYZ789"});
    EXPECT_EQ(status(), "Groepscode: XYZ789. Geef deze code aan wie mee mag doen.");

    // The first join filled in "Noor", but a name that is already set stays: "Ander" does not
    // replace "Eigen".
    app->tool.online_name = "Eigen";
    a.group_join_job = done(std::expected<main_::GroupJoined, std::string>(main_::GroupJoined{"Q", "Ander"}));
    app->poll_jobs();
    EXPECT_EQ(app->tool.online_name, "Eigen");

    // The outer expected is spelled out so that done deduces the slot's type and not
    // std::unexpected.
    a.group_join_job = done(std::expected<main_::GroupJoined, std::string>(std::unexpected(std::string("Mis."))));
    app->poll_jobs();
    EXPECT_EQ(a.group_error, "Mis.");
}

TEST_F(JobsTest, RankingAndWishResults) {
    main_::AccountState& a = app->account;
    const Json rows = Json::array({Json{{"name", "Pim"}, {"stars", 4}}});
    a.ranking_job = done(ApiReply{Json{{"ok", true}, {"rows", rows}}, 200});
    app->poll_jobs();
    EXPECT_EQ(std::get<Json>(*a.ranking), rows);
    // An accepted reply whose rows are not an array gives an empty ranking, not an error text. The
    // variant holds a string only for the failures below.
    a.ranking_job = done(ApiReply{Json{{"ok", true}, {"rows", "geen lijst"}}, 200});
    app->poll_jobs();
    EXPECT_EQ(std::get<Json>(*a.ranking), Json::array());
    a.ranking_job = done(ApiReply{std::nullopt, 0});
    app->poll_jobs();
    EXPECT_EQ(std::get<std::string>(*a.ranking), "Geen verbinding.");
    a.ranking_job = done(ApiReply{Json{{"ok", false}}, 500});
    app->poll_jobs();
    EXPECT_EQ(std::get<std::string>(*a.ranking), "Lukt nu niet.");

    // The job yields a plain int: 0 and 1 each have a text, and 7 shows the one for a failed send.
    const std::pair<int, const char*> wishes[] = {
        {0, "Verstuurd. Dank je wel!"},
        {1, "Nu even geen verbinding: Brimlet verstuurt je wens vanzelf later"},
        {7, "Versturen lukte niet. Probeer het later nog eens"},
    };
    for (const auto& [result, text] : wishes) {
        a.wish_job = done(result);
        app->poll_jobs();
        EXPECT_FALSE(a.wish_job);
        EXPECT_EQ(status(), text);
    }
}

TEST_F(JobsTest, ChangedDrawingFoldersEmptyTheLoadedHomeList) {
    // Takes a change mark that may already be set, since the mark is reached through free
    // functions and not through the app. Otherwise the next poll could empty the list too early.
    app->poll_jobs();
    ui::open_home(app->tool.screens);
    // Two blank entries play the loaded list. The poll without a mark has to leave both, which
    // shows that the later emptying comes from the mark.
    app->tool.screens.home->entries.resize(2);
    app->poll_jobs();
    EXPECT_EQ(app->tool.screens.home->entries.size(), 2u);
    main_::mark_drawings_changed();
    app->poll_jobs();
    EXPECT_TRUE(app->tool.screens.home->entries.empty());
    // Taken once.
    EXPECT_FALSE(main_::take_drawings_changed());
}

} // namespace
