// Matchmaking: the find request and its reply, the open, close and report requests, and the
// match's end. Its two windows (a failed find, choosing whom to report) are the dialog
// driver's room windows.
#include "matching.h"

#include "games.h"
#include "i18n.h"
#include "logging.h"
#include "main.h"
#include "online.h"
#include "together.h"
#include "uitext.h"
#include "update.h"
#include "utf8.h"

namespace matching {

using Json = nlohmann::json;

namespace {

// Takes a match with strangers from the search to its end. `find_room` starts the request as a
// job, `poll` picks up its answer, and `apply_find_reply` turns that into an active match with a
// room connection. `game_kind` decides which connection is meant: `together.client` for 2,
// `online.room` otherwise. Closing and reporting are sent without waiting for a reply.
constexpr std::chrono::seconds CALL_TIMEOUT{15};

SessionTracker& tracker(main_::App& app) { return app.session; }

// The room connection of the match's kind, when it exists.
const collab::RoomClient* match_room(const main_::App& app) {
    if (app.session.game_kind == 2) return app.together.client ? &*app.together.client : nullptr;
    return app.online.room ? &*app.online.room : nullptr;
}

void send_detached(std::string action, Json body) {
    // The job owns its action and body, because this function has returned by the time they are
    // used. The reply is dropped, so a failure does not reach the caller.
    net::spawn_detached([action = std::move(action), body = std::move(body)]() mutable {
        (void)call(action, std::move(body));
    });
}

} // namespace

std::string_view kind_name(std::uint8_t kind) {
    switch (kind) {
    case 0: return "raden";
    case 1: return "tegelijk";
    case 2: return "samen";
    default: return "";
    }
}

net::ApiReply call(std::string_view action, Json body) {
    return net::api_call("match/" + std::string(action), std::move(body), CALL_TIMEOUT);
}

bool active(const main_::App& app) { return app.session.active; }

void find_room(main_::App& app, std::uint8_t kind) {
    SessionTracker& s = tracker(app);
    // `searching` stays set until `apply_find_reply`, so a second click during the search does
    // nothing.
    if (s.searching) return;
    // A new find during a match: the old room is no longer offered to strangers.
    if (s.active) close_open_room(app);
    s.searching = true;
    // Must come after `close_open_room`, which looks the old room up by the old kind.
    s.game_kind = kind;
    s.find_error.reset();
    Json body{{"install", update::install_id()}, {"game", std::string(kind_name(kind))}};
    s.find_job = net::spawn_job([body = std::move(body)]() mutable { return call("find", std::move(body)); },
                                app.shell.gui.repaint);
}

void poll(main_::App& app) {
    SessionTracker& s = tracker(app);
    if (!s.find_job) return;
    auto reply = s.find_job->poll();
    if (!reply) return;
    apply_find_reply(app, *reply);
}

void apply_find_reply(main_::App& app, const net::ApiReply& reply) {
    SessionTracker& s = tracker(app);
    // Cleared before any of the returns below, so a failed find can be tried again.
    s.find_job.reset();
    s.searching = false;
    if (s.game_kind == NO_MATCH) return;
    // Success needs a JSON object, a 2xx status and an `ok` that is the boolean true; a missing
    // `ok` or the text "true" counts as failure.
    const bool ok = reply.json && reply.json->is_object() && reply.status >= 200 && reply.status <= 299 &&
                    reply.json->value("ok", Json()) == Json(true);
    if (!ok) {
        s.find_error = net::reply_message(reply).value_or(i18n::tr("Dat lukt nu niet. Staat internet aan?"));
        return;
    }
    const Json& j = *reply.json;
    const auto token = j.find("token");
    s.own_token = token != j.end() && token->is_string() ? token->get<std::string>() : std::string();
    s.active = true;
    s.open_sent = false;
    // Tokens of the previous match must go, or a report could pick up an old token under the same
    // player number.
    s.tokens.clear();
    std::string nick = "Speler";
    if (const auto n = j.find("nick"); n != j.end() && n->is_string() && !utf8::trim_blanks(n->get<std::string>()).empty())
        nick = n->get<std::string>();
    std::optional<std::string> code;
    // Only a text of four bytes is a room code, and "null" happens to be four long too. Anything
    // else leaves `code` empty, which the log line below calls an own open room.
    if (const auto r = j.find("room"); r != j.end() && r->is_string() && r->get<std::string>().size() == 4 &&
                                       r->get<std::string>() != "null")
        code = r->get<std::string>();
    auto wake = [repaint = app.shell.gui.repaint] { repaint.request(); };
    if (s.game_kind == 2) {
        // Only one of the two connections is kept: this branch leaves the online room, the other
        // one stops drawing together.
        online::leave_room(app);
        app.together.lobby_open = true;
        app.together.client.reset();
        app.together.client = collab::connect(nick, code, wake);
    } else {
        together::stop(app);
        online::open_lobby(app, s.game_kind == 0 ? 0 : 1);
        if (app.online.room) app.online.room->leave();
        app.online.room = collab::connect(nick, code, wake);
    }
    logging::info(TARGET, "willekeurig meedoen (" + std::string(kind_name(s.game_kind)) +
                              "): " + (code ? "kamer gevonden" : "eigen open kamer"));
}

void close_open_room(main_::App& app) {
    const SessionTracker& s = tracker(app);
    if (!s.active) return;
    const collab::RoomClient* room = match_room(app);
    // Without a connection the room goes out as an empty string; the request is sent all the same.
    send_detached("close", Json{{"install", update::install_id()}, {"room", room ? room->room : std::string()}});
}

void end_match(main_::App& app) {
    // Has to run while `active` is still set, since it returns at once otherwise and the service
    // would not be told.
    close_open_room(app);
    SessionTracker& s = tracker(app);
    s.active = false;
    s.tokens.clear();
    s.report_open = false;
}

void leave_match(main_::App& app) {
    SessionTracker& s = tracker(app);
    if (s.active) end_match(app);
    s.report_open = false;
    if (s.game_kind == 2) {
        // A session that has started is finished, one still in the lobby is only stopped.
        if (app.together.started) together::finish(app, false);
        else together::stop(app);
        app.together.lobby_open = false;
        app.together.panel_open = false;
    } else {
        online::leave_room(app);
        app.online.lobby_open = false;
    }
}

void report_player(main_::App& app, std::int64_t player) {
    SessionTracker& s = tracker(app);
    bool sent = false;
    // The token is read and sent before `leave_match`, because that empties `tokens` and `t` would
    // then point at nothing.
    if (const auto t = s.tokens.find(player); t != s.tokens.end()) {
        send_detached("report", Json{{"install", update::install_id()}, {"token", t->second}, {"why", "gedrag"}});
        sent = true;
    }
    leave_match(app);
    // Without the player's token nothing could be sent: the user is not told otherwise.
    app.toast(sent ? uitext::nl("Bedankt, gemeld. Je hebt de kamer verlaten.")
                   : uitext::nl("Melden lukte niet, maar je hebt de kamer verlaten."));
}

} // namespace matching
