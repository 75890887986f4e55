// The online games as the games window sees them: starting a copy round, the room messages
// this side sends, leaving the room, and what the windows' buttons do.
#include <algorithm>

#include "i18n.h"
#include "logic.h"
#include "main.h"
#include "online.h"
#include "uitext.h"
#include "utf8.h"

namespace online {

namespace {

main_::OnlineGame& game(main_::App& app) { return app.online; }

bool connected(const main_::App& app) { return app.online.room && app.online.room->you != 0; }

void reset_games(main_::OnlineGame& o) {
    o.guess_running = o.guess_over = false;
    o.drawer = 0;
    o.word.reset();
    o.turn_ended = false;
    o.guess_scores.clear();
    o.copy_scores.clear();
    o.round = 0;
    o.subject.clear();
    o.rule.clear();
    o.picture_title.clear();
    o.copy_round_open = false;
    o.submit_deadline.reset();
    o.jury_job.reset();
    o.jury_silent = false;
    o.round_result.reset();
    o.drew_this_round = false;
    o.report_requested = false;
}

} // namespace

nlohmann::ordered_json ccopy_message(std::int32_t round, std::int32_t rounds, std::uint32_t secs, std::string_view pic,
                                     std::string_view mode, std::string_view subject, std::uint64_t seed, PlayerId jury) {
    nlohmann::ordered_json m;
    m["k"] = "ccopy";
    m["round"] = round;
    m["rounds"] = rounds;
    m["secs"] = secs;
    m["pic"] = std::string(pic);
    m["mode"] = std::string(mode);
    m["subject"] = std::string(subject);
    m["seed"] = static_cast<std::int64_t>(seed);
    m["jury"] = jury;
    return m;
}

std::string message_text(const nlohmann::ordered_json& message) {
    return message.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool send(main_::App& app, const nlohmann::ordered_json& message, std::optional<PlayerId> to) {
    if (!connected(app)) return false;
    app.online.room->send_ordered(message, to);
    return true;
}

std::vector<PlayerId> player_ids(const main_::App& app) {
    std::vector<PlayerId> ids;
    if (!connected(app)) return ids;
    for (const auto& [id, name] : app.online.room->players) ids.push_back(id);
    return ids;
}

std::vector<std::pair<std::string, nlohmann::json>> sorted_results(const nlohmann::json& value) {
    std::vector<std::pair<std::string, nlohmann::json>> out;
    if (!value.is_object()) return out;
    for (const auto& [key, v] : value.items()) out.emplace_back(key, v);
    std::ranges::sort(out, {}, &std::pair<std::string, nlohmann::json>::first);
    return out;
}

void start_copy_round(main_::App& app, std::int32_t n) {
    main_::OnlineGame& o = game(app);
    const std::vector<pictures::Picture> list = logic::copy_pictures();
    logic::Xorwow g = logic::Xorwow::from_time();
    const std::string previous[] = {o.picture_title};
    const pictures::Picture picture = logic::pick_picture(list, g, previous);
    std::vector<std::string_view> subjects;
    for (const std::string_view s : logic::challenge_subjects())
        if (s != o.subject) subjects.push_back(s);
    const std::string_view subject = subjects[g.below(static_cast<std::int32_t>(subjects.size()))];
    const std::vector<PlayerId> ids = player_ids(app);
    const PlayerId jury = ids.empty() ? (o.room ? o.room->you : 0) : *std::ranges::min_element(ids);
    const std::uint64_t high = g.next_u32();
    const std::uint64_t seed = (high << 32) | g.next_u32();
    (void)send(app, ccopy_message(n, o.rounds, o.secs, picture.t, o.rule, subject, seed, jury));
}

void leave_room(main_::App& app) {
    main_::OnlineGame& o = game(app);
    if (o.room_side.close_open_room) o.room_side.close_open_room(app);
    if (o.room) o.room->leave();
    o.room.reset();
    reset_games(o);
}

void open_lobby(main_::App& app, int mode) {
    main_::OnlineGame& o = game(app);
    if (o.room && o.lobby_mode != mode) leave_room(app);
    o.lobby_mode = mode;
    o.lobby_open = true;
    o.lobby_notice.reset();
    o.lobby_secs = 60;
    o.lobby_rounds = 3;
}

bool room_plays_games() {
    // The rounds and turns are run by the room's message handling, which comes with the rooms.
    return false;
}

bool is_host(const main_::App& app) {
    const std::vector<PlayerId> ids = player_ids(app);
    return !ids.empty() && app.online.room->you == *std::ranges::min_element(ids);
}

std::string player_name(const main_::App& app, PlayerId id) {
    if (app.online.room)
        for (const auto& [pid, name] : app.online.room->players)
            if (pid == id) return name;
    return i18n::trf("Speler %1$s", id);
}

std::vector<std::pair<PlayerId, std::int32_t>> round_scores(const main_::App& app) {
    const std::vector<PlayerId> ids = player_ids(app);
    std::vector<std::pair<PlayerId, std::int32_t>> out;
    // The map is ordered by id, so equal points keep the lower id first.
    for (const auto& [id, points] : app.online.copy_scores)
        if (std::ranges::find(ids, id) != ids.end()) out.emplace_back(id, points);
    std::ranges::stable_sort(out, std::greater<>{}, &std::pair<PlayerId, std::int32_t>::second);
    return out;
}

std::string round_result_title(const main_::App& app) {
    const main_::OnlineGame& o = app.online;
    if (o.round < o.rounds) return i18n::trf("Ronde %1$s", o.round);
    const auto scores = round_scores(app);
    return i18n::trf("🏆 %1$s wint!", scores.empty() ? std::string() : player_name(app, scores.front().first));
}

std::optional<std::string> task_pill_text(const main_::App& app) {
    const main_::OnlineGame& o = app.online;
    if (!o.copy_round_open || app.games.current_game != "natekenen" || o.rule == "natekenen" || o.subject.empty())
        return std::nullopt;
    std::string rule;
    if (o.rule == "blind") rule = i18n::tr("\n🙈 blind: je ziet niets!");
    else if (o.rule == "kleuren") rule = i18n::tr("\n🎨 met deze 3 kleuren");
    else if (o.rule == "omkeer") rule = i18n::tr("\n🔄 met de omkeerbril");
    return i18n::trf("✏ Teken %1$s%2$s", o.subject, rule);
}

bool lobby_shown(const main_::App& app) {
    const main_::OnlineGame& o = app.online;
    if (!o.lobby_open) return false;
    if (o.word && !o.turn_ended) return false; // an online guessing turn runs
    if (o.copy_round_open && app.games.current_game == "natekenen") return false;
    if (o.lobby_mode == 1 && o.round > 0 && (o.submit_deadline || o.jury_job)) return false;
    const PlayerId own = o.room ? o.room->you : 0;
    if (o.lobby_mode == 0 && o.guess_running && !o.guess_over && (o.drawer == 0 || o.drawer == own)) return false;
    return true;
}

void lobby_action(main_::App& app, std::string_view action) {
    main_::OnlineGame& o = game(app);
    if (action == "create" || action == "join") {
        const std::string name(utf8::trim_blanks(app.tool.player_name));
        if (name.empty()) {
            o.lobby_notice = i18n::tr("Vul je naam in.");
            return;
        }
        std::optional<std::string> code;
        if (action == "join") {
            code = ui::clean_room_code(o.code_input);
            if (code->size() != 4) {
                o.lobby_notice = i18n::tr("De code heeft 4 letters.");
                return;
            }
        }
        if (o.room_side.stop_together) o.room_side.stop_together(app);
        o.lobby_notice.reset();
        if (o.room) o.room->leave();
        o.room = collab::connect(name, code, [repaint = app.shell.gui.repaint] { repaint.request(); });
    } else if (action == "melden") {
        o.report_requested = true;
    } else if (action == "match") {
        if (o.room_side.find_room) o.room_side.find_room(app, o.lobby_mode == 1 ? 1 : 0);
    } else if (action == "lobby") {
        o.guess_running = o.guess_over = false;
    } else if (action == "guess") {
        const std::string guess = utf8::first_chars(utf8::trim_blanks(o.typed_guess), 40);
        o.typed_guess.clear();
        nlohmann::ordered_json m;
        m["k"] = "guess";
        m["g"] = guess;
        (void)send(app, m, o.drawer);
    } else if (action == "leave") {
        leave_room(app);
        o.lobby_open = false;
    } else if (action == "startcopy") {
        if (o.room_side.close_open_room) o.room_side.close_open_room(app);
        o.secs = o.lobby_secs;
        o.rounds = static_cast<std::int32_t>(o.lobby_rounds);
        o.rule = o.lobby_copy_mode;
        start_copy_round(app, 1);
    } else if (action == "startguess") {
        if (o.room_side.close_open_room) o.room_side.close_open_room(app);
        o.guess_scores.clear();
        o.guess_over = false;
        const std::vector<PlayerId> ids = player_ids(app);
        nlohmann::ordered_json m;
        m["k"] = "turn";
        m["drawer"] = ids.empty() ? PlayerId{0} : *std::ranges::min_element(ids);
        m["turn"] = 1;
        m["total"] = 2 * static_cast<std::int64_t>(ids.size());
        m["hard"] = o.level == 2 || o.level == 3;
        m["lvl"] = o.level;
        (void)send(app, m);
    }
}

void lobby_closed(main_::App& app) {
    main_::OnlineGame& o = game(app);
    o.lobby_open = false;
    if (!o.room || o.room->you == 0 || (!o.guess_running && o.round < 1)) leave_room(app);
}

void round_result_answer(main_::App& app, int answer) {
    main_::OnlineGame& o = game(app);
    if (answer == 1) {
        o.round_result.reset();
        start_copy_round(app, o.round >= o.rounds ? 1 : o.round + 1);
    } else if (answer == 2) {
        o.round_result.reset();
    } else if (answer == 3) {
        leave_room(app);
        o.lobby_open = false;
        app.toast(uitext::nl("Gestopt. De tekening blijft bewaard."));
    }
}

void jury_silent_answer(main_::App& app, int answer) {
    main_::OnlineGame& o = game(app);
    if (answer != 1 && answer != 2) return;
    o.jury_silent = false;
    if (answer == 1) start_copy_round(app, o.round < o.rounds ? o.round + 1 : 1);
}

} // namespace online
