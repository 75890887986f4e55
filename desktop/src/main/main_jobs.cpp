// The frame's collection of background results: each job slot is tried without waiting; a
// result empties its slot first and is then applied to the App.
#include <atomic>

#include "ai.h"
#include "i18n.h"
#include "main.h"
#include "matching.h"
#include "online.h"
#include "store.h"
#include "sync.h"
#include "syncui.h"
#include "ui_home.h"
#include "uitext.h"
#include "utf8.h"

namespace main_ {

namespace {

std::atomic<bool> drawings_changed{false};

// The result of the job in the slot when it has arrived; the slot is then empty.
template <class T> std::optional<T> take(std::optional<net::NetJob<T>>& slot) {
    if (!slot) return std::nullopt;
    std::optional<T> result = slot->poll();
    if (result) slot.reset();
    return result;
}

bool ok_reply(const net::ApiReply& reply) {
    if (reply.status < 200 || reply.status > 299 || !reply.json || !reply.json->is_object()) return false;
    auto it = reply.json->find("ok");
    return it != reply.json->end() && it->is_boolean() && it->get<bool>();
}

// Whether the group's member list still holds this device.
bool counts_me(const nlohmann::json& info) {
    auto members = info.find("members");
    if (members == info.end() || !members->is_array()) return false;
    for (const auto& m : *members) {
        if (!m.is_object()) continue;
        auto me = m.find("me");
        if (me != m.end() && me->is_boolean() && me->get<bool>()) return true;
    }
    return false;
}

void apply_account(App& app, AccountResult result) {
    AccountState& a = app.account;
    // Logging in, out and deleting change the stored token: the account window looks again.
    a.token_stored.reset();
    if (!result.outcome) {
        if (result.kind == "code" || result.kind == "login") {
            a.login_error = std::move(result.outcome.error());
            a.login_error_marker = true;
        } else {
            a.panel_error = std::move(result.outcome.error());
        }
        return;
    }
    a.login_error.clear();
    if (result.kind == "code") {
        // Also when the dialog was closed meanwhile: the code dialog then opens.
        a.code_sent_to = std::string(utf8::trim_blanks(a.typed_email));
        a.login_step = account::LoginStep::Code;
        a.typed_code.clear();
    } else if (result.kind == "login") {
        a.code_sent_to.reset();
        a.login_step = account::LoginStep::None;
        if (const auto email = store::get("licentie_email"); email.is_string()) a.email = email.get<std::string>();
        // The sync's "logged out" belonged to the login that went; this one has not failed.
        if (store::get_string("sync_status") == sync_::TEXT_TOKEN) store::set("sync_status", "");
        app.toast("Ingelogd.");
    } else if (result.kind == "logout") {
        app.toast("Uitgelogd");
    } else if (result.kind == "delete") {
        app.toast("Je account is verwijderd.");
    }
}

void apply_group_info(App& app, net::ApiReply reply) {
    AccountState& a = app.account;
    if (reply.status == 0 || reply.status == 1) {
        a.group_error = uitext::nl("Geen verbinding.");
        return;
    }
    if (!ok_reply(reply)) {
        a.group_error = net::reply_message(reply).value_or(uitext::nl("Deze groep bestaat niet meer."));
        return;
    }
    const bool member = counts_me(*reply.json);
    a.group_info = std::move(*reply.json);
    const std::string name = store::get_string("daily_name");
    if (!member && !name.empty() && a.start_rejoin)
        a.group_info_job = a.start_rejoin(store::get_string("daily_group"), name);
}

void apply_group_join(App& app, std::expected<GroupJoined, std::string> result) {
    AccountState& a = app.account;
    if (!result) {
        a.group_error = std::move(result.error());
        return;
    }
    store::set("daily_group", result->code);
    store::set("daily_name", result->name);
    if (utf8::trim_blanks(app.tool.online_name).empty()) app.tool.online_name = result->name;
    a.group_error.reset();
    a.group_info.reset();
    if (a.start_group_info) a.group_info_job = a.start_group_info(result->code);
    app.toast(i18n::trf("Groepscode: %1$s. Geef deze code aan wie mee mag doen.", result->code));
}

void apply_ranking(App& app, const net::ApiReply& reply) {
    if (ok_reply(reply)) {
        auto rows = reply.json->find("rows");
        app.account.ranking = (rows != reply.json->end() && rows->is_array()) ? *rows : nlohmann::json::array();
        return;
    }
    if (reply.status == 0 || reply.status == 1) {
        app.account.ranking = std::string(uitext::nl("Geen verbinding."));
        return;
    }
    app.account.ranking = net::reply_message(reply).value_or(uitext::nl("Lukt nu niet."));
}

void apply_wish(App& app, int result) {
    if (result == social::WISH_SENT) app.toast("Verstuurd. Dank je wel!");
    else if (result == social::WISH_LATER) app.toast("Nu even geen verbinding: Brimlet verstuurt je wens vanzelf later");
    // Kept for later failed: the text is back in the wish window, never "sent later" over a lost wish.
    else if (result == social::WISH_NOT_STORED)
        app.toast("Geen verbinding, en bewaren lukte niet: je wens staat nog in het wensvenster");
    else app.toast("Versturen lukte niet. Probeer het later nog eens");
}

} // namespace

void mark_drawings_changed() {
    drawings_changed.store(true);
}

bool take_drawings_changed() {
    return drawings_changed.exchange(false);
}

void App::start_account_job(std::string kind, std::function<std::expected<void, std::string>()> call) {
    account.job = net::spawn_job(
        [kind = std::move(kind), call = std::move(call)] { return AccountResult{kind, call()}; }, shell.gui.repaint);
}

void App::poll_jobs() {
    // 1. The account call.
    if (auto r = take(account.job)) apply_account(*this, std::move(*r));
    // The AI reports sent.
    ai::poll_jobs(*this);
    // 2-6. The teacher's answer, the lesson on request, the watching remark, the AI colouring
    // page and the watching look.
    ai::poll_teacher(*this);
    // 7-10: the guessing game's turn clock, the challenge clock, the copy round's clock and
    // its jury's answer.
    games::poll_timers(*this);
    // 11: the online game's room: due messages, its events, the drawer's and the copy rounds' timers.
    online::on_frame(*this);
    // 12: a running clock is looked at four times a second even when nothing else happens;
    // with none running the frame waits for input.
    if (games::clocks_running(*this)) shell.gui.repaint.request_after(std::chrono::milliseconds(250));
    // 13. The first call only: the wishes kept in the outbox are sent.
    social::start_outbox_flush(*this);
    // 14. Friends-group information (also the reply of a re-join).
    if (auto r = take(account.group_info_job)) apply_group_info(*this, std::move(*r));
    // 15. Joining or founding a friends group.
    if (auto r = take(account.group_join_job)) apply_group_join(*this, std::move(*r));
    // 16. The daily hand-in judged.
    if (auto r = take(account.daily.submit_job)) social::apply_hand_in(*this, std::move(*r));
    // 17. The ranking.
    if (auto r = take(account.ranking_job)) apply_ranking(*this, *r);
    // 18. The group's gallery of the day.
    if (auto r = take(account.daily.gallery_job)) social::apply_gallery(*this, *r);
    // 19. A wish sent.
    if (auto r = take(account.wish_job)) apply_wish(*this, *r);
    // 20. The find of a match with strangers.
    matching::poll(*this);
    // 21. The automatic sync run, and the drawing folders it changed.
    syncui::auto_sync(*this, std::chrono::steady_clock::now());
    if (sync_::DOCS_CHANGED.exchange(false)) mark_drawings_changed();
    // 22. Drawing folders written by background work: the home screen reads its list again.
    if (take_drawings_changed() && tool.screens.home && !tool.screens.home->entries.empty()) {
        tool.screens.home->entries.clear();
        tool.screens.home->thumbs.clear();
    }
    // 23. The layer film being made.
    poll_film_job();
}

} // namespace main_
