// The online games as the games window sees them: starting a copy round, the room messages
// this side sends, leaving the room, and what the windows' buttons do.
#include <algorithm>

#include "game_ids.h"
#include "i18n.h"
#include "logic.h"
#include "main.h"
#include "matching.h"
#include "online.h"
#include "social.h"
#include "together.h"
#include "uitext.h"
#include "utf8.h"
#include "values.h"

namespace online {

namespace {

OnlineGame& game(main_::App& app) { return app.online; }

// The first text of each entry is the key that goes out as "mode" in the ccopy message. open_lobby
// sets "natekenen" as the default and task_pill_text compares its rule with the same keys, so a
// changed key has to change there too.
constexpr CopyModeInfo COPY_MODES[] = {
    {"natekenen", uitext::nl("🖼 Natekenen"), uitext::nl("Iedereen tekent hetzelfde plaatje na. De jury kijkt hoe goed het lijkt.")},
    {"opdracht", uitext::nl("🎱 Zelfde opdracht"),
     uitext::nl("Iedereen krijgt hetzelfde onderwerp. De jury kijkt wie het duidelijkst en leukst tekent.")},
    {"omkeer", uitext::nl("🔄 Omkeerbril"),
     uitext::nl("Alles wat je tekent gaat links-rechts andersom. Wie tekent het onderwerp toch goed?")},
    {"blind", uitext::nl("🙈 Blind tekenen"),
     uitext::nl("Je scherm is zwart terwijl je tekent. Pas aan het eind zie je wat je gemaakt hebt!")},
    {"kleuren", uitext::nl("🎨 3 kleuren"), uitext::nl("Iedereen krijgt dezelfde 3 kleuren voor hetzelfde onderwerp.")},
};

} // namespace

// An ordered_json keeps its keys in the order they are added, so the text form of the message has
// its fields in exactly this order.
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
    // Seeds from 2^63 up become negative in the message, with the same 64 bits: a seed of all ones
    // goes out as -1. A reader that casts the number back to unsigned gets the original seed.
    m["seed"] = static_cast<std::int64_t>(seed);
    m["jury"] = jury;
    return m;
}

// Writes the message on one line without padding. Bytes that aren't valid UTF-8 become the
// replacement character; with the default handler dump would throw on them.
std::string message_text(const nlohmann::ordered_json& message) {
    return message.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::span<const CopyModeInfo> copy_modes() { return COPY_MODES; }

// False means there is no room. True only says that the message was handed to the room, not that
// it reached anyone.
bool send(main_::App& app, const nlohmann::ordered_json& message, std::optional<PlayerId> to) {
    if (!app.online.room) return false;
    app.online.room->send_ordered(message, to);
    return true;
}

// The ids come in the order of the room's own list, so a caller that needs the lowest one has to
// look for it. Without a room the list is empty.
std::vector<PlayerId> player_ids(const main_::App& app) {
    std::vector<PlayerId> ids;
    if (!app.online.room) return ids;
    for (const auto& [id, name] : app.online.room->players) ids.push_back(id);
    return ids;
}

// Draws the picture, the subject and the seed once and puts them all in the message, whatever the
// copy mode, so that the players work from the same values. It changes nothing in the round's
// state itself; n is the number of the round to announce.
void start_copy_round(main_::App& app, std::int32_t n) {
    OnlineGame& o = game(app);
    const std::vector<pictures::Picture> list = logic::copy_pictures();
    logic::Xorwow g = logic::Xorwow::from_time();
    const std::string previous[] = {o.picture_title};
    const pictures::Picture picture = logic::pick_picture(list, g, previous);
    // The subject of the last round is left out so that it can't come up twice in a row. The draw
    // below needs at least one other subject in the list.
    std::vector<std::string_view> subjects;
    for (const std::string_view s : logic::challenge_subjects())
        if (s != o.subject) subjects.push_back(s);
    const std::string_view subject = subjects[g.below(static_cast<std::int32_t>(subjects.size()))];
    // The two halves are drawn in separate statements because the order of two calls within one
    // expression isn't fixed. The first draw is the high half: draws of 1 and then 2 give
    // 0x100000002. It's held in 64 bits so that the shift loses nothing.
    const std::uint64_t high = g.next_u32();
    const std::uint64_t seed = (high << 32) | g.next_u32();
    (void)send(app, ccopy_message(n, static_cast<std::int32_t>(o.lobby_rounds), o.lobby_secs, picture.t,
                                  o.lobby_copy_mode, subject, seed, host_id(app)));
}

// Ends a running match when it is of kind 0 or 1, the kinds played in this room; kind 2 belongs to
// drawing together and goes on. Without a room the state is still reset.
void leave_room(main_::App& app) {
    OnlineGame& o = game(app);
    if (matching::active(app) && app.session.game_kind <= 1) matching::end_match(app);
    if (o.room) o.room->leave();
    // The whole state is replaced, so deadlines, scores, the word and delayed messages go without
    // being named. Only the lobby choices copied here survive; a new setting that must outlive a
    // room has to be added to them. Callers that want a certain lobby_open or lobby_notice set it
    // after this call.
    OnlineGame fresh;
    fresh.level = 0;
    fresh.lobby_mode = o.lobby_mode;
    fresh.lobby_secs = o.lobby_secs;
    fresh.lobby_rounds = o.lobby_rounds;
    fresh.lobby_copy_mode = std::move(o.lobby_copy_mode);
    // This assigns into app.online itself, so references to it that callers hold stay valid and
    // see the fresh state.
    o = std::move(fresh);
    games::GamesState& g = app.games;
    if (g.current_game) {
        // The game ends without a word: the drawing stays as it is.
        g.current_game.reset();
        g.copy.example.reset();
        g.copy.example_pixels.clear();
        g.copy.example_texture = party::CardTexture();
        g.challenge_colours.reset();
        g.limited_colours = false;
        g.mirror_drawing = 0;
    }
}

// Mode 0 is the guessing game and mode 1 the copy rounds. Opening the lobby again in the same mode
// keeps the room.
void open_lobby(main_::App& app, int mode) {
    OnlineGame& o = game(app);
    // One room screen at a time: drawing together's lobby closes as its own way out does.
    if (app.together.lobby_open) {
        // A drawing that is being shared goes on with its lobby closed; only a session that isn't
        // sharing is stopped.
        if (!app.together.sharing) together::stop(app);
        app.together.lobby_open = false;
    }
    // Room events are handled according to lobby_mode, so a room can't be carried over to another
    // mode. The new mode must be set after leaving, because leave_room ends the old mode's state
    // and copies the old mode into the fresh one.
    if (o.room && o.lobby_mode != mode) leave_room(app);
    o.lobby_mode = mode;
    o.lobby_open = true;
    o.lobby_notice.reset();
    // Level 4 is the growing level. Inside a room the level stays, as a "turn" message may have
    // set it.
    if (!o.room) o.level = 4;
    // Zero seconds means that nothing was chosen yet. Later openings keep the player's choices,
    // which leave_room carries over.
    if (o.lobby_secs == 0) {
        o.lobby_secs = 60;
        o.lobby_rounds = 3;
        o.lobby_copy_mode = "natekenen";
    }
}

// The check for an empty player list matters: host_id then falls back to the own id, and each
// device would take itself for the host before the list arrives.
bool is_host(const main_::App& app) {
    return app.online.room && !app.online.room->players.empty() && own_id(app) == host_id(app);
}

// An id that isn't in the list, such as that of a player who left, gets a numbered name: id 7
// becomes "Speler 7".
std::string player_name(const main_::App& app, PlayerId id) {
    if (app.online.room)
        for (const auto& [pid, name] : app.online.room->players)
            if (pid == id) return name;
    return i18n::trf("Speler %1$s", id);
}

// Players who left drop out of the result but keep their points in copy_scores. Points of 5 for id
// 2, 9 for id 3 and 5 for id 5 give the order 3, 2, 5.
std::vector<std::pair<PlayerId, std::int32_t>> round_scores(const main_::App& app) {
    const std::vector<PlayerId> ids = player_ids(app);
    std::vector<std::pair<PlayerId, std::int32_t>> out;
    // The map is ordered by id, so equal points keep the lower id first.
    for (const auto& [id, points] : app.online.copy_scores)
        if (std::ranges::find(ids, id) != ids.end()) out.emplace_back(id, points);
    std::ranges::stable_sort(out, std::greater<>{}, &std::pair<PlayerId, std::int32_t>::second);
    return out;
}

// After round 2 of 3 the title is the round number; from the last round on it names the winner. On
// a tie that is the lowest id, by the order of round_scores.
std::string round_result_title(const main_::App& app) {
    const OnlineGame& o = app.online;
    if (o.round < o.rounds) return i18n::trf("Ronde %1$s", o.round);
    const auto scores = round_scores(app);
    return i18n::trf("🏆 %1$s wint!", scores.empty() ? std::string() : player_name(app, scores.front().first));
}

std::optional<std::string> task_pill_text(const main_::App& app) {
    const OnlineGame& o = app.online;
    if (!o.copy_round_open || app.games.current_game != logic::ids::NATEKENEN || o.rule == "natekenen" ||
        o.subject.empty())
        return std::nullopt;
    // Each rule text starts with a line break and so lands under the subject. For "opdracht" it
    // stays empty and only the subject shows.
    std::string rule;
    if (o.rule == "blind") rule = i18n::tr("\n🙈 blind: je ziet niets!");
    else if (o.rule == "kleuren") rule = i18n::tr("\n🎨 met deze 3 kleuren");
    else if (o.rule == "omkeer") rule = i18n::tr("\n🔄 met de omkeerbril");
    return i18n::trf("✏ Teken %1$s%2$s", i18n::tr(o.subject), rule);
}

// The game hides the lobby without clearing lobby_open, so the lobby comes back by itself when the
// turn or round is over.
bool lobby_shown(const main_::App& app) {
    const OnlineGame& o = app.online;
    if (!o.lobby_open) return false;
    if (o.word && !o.turn_ended) return false; // an online guessing turn runs
    if (o.copy_round_open && app.games.current_game == logic::ids::NATEKENEN) return false;
    if (o.lobby_mode == 1 && o.round > 0 && (o.submit_deadline || o.jury_job)) return false;
    const PlayerId own = o.room ? o.room->you : 0;
    // The guessers keep the window during a turn, while it stays away for the drawer and as long
    // as no drawer is known.
    if (o.lobby_mode == 0 && o.guess_running && !o.guess_over && (o.drawer == 0 || o.drawer == own)) return false;
    return true;
}

void lobby_action(main_::App& app, std::string_view action) {
    OnlineGame& o = game(app);
    if (action == "create" || action == "join") {
        const std::string name(utf8::trim_blanks(app.tool.online_name));
        if (name.empty()) {
            o.lobby_notice = i18n::tr("Vul je naam in.");
            return;
        }
        // An absent code asks for a new room; joining needs exactly four characters left after
        // cleaning.
        std::optional<std::string> code;
        if (action == "join") {
            code = ui::clean_room_code(o.code_input);
            if (code->size() != 4) {
                o.lobby_notice = i18n::tr("De code heeft 4 letters.");
                return;
            }
        }
        // Drawing together and the old room are left before connecting, so this device is in one
        // room at a time. The callback holds its own copy of the repaint handle, not the app.
        together::stop(app);
        o.lobby_notice.reset();
        if (o.room) o.room->leave();
        o.room = collab::connect(name, code, [repaint = app.shell.gui.repaint] { repaint.request(); });
    } else if (action == "melden") {
        app.session.report_open = true;
    } else if (action == "match") {
        matching::find_room(app, o.lobby_mode == 1 ? 1 : 0);
    } else if (action == "lobby") {
        o.guess_running = o.guess_over = false;
    } else if (action == "guess") {
        // A guess goes to the drawer alone, whose device judges it. The field is emptied even when
        // only blanks were typed, but then nothing is sent.
        const std::string guess = utf8::first_chars(utf8::trim_blanks(o.typed_guess), 40);
        o.typed_guess.clear();
        nlohmann::ordered_json m;
        m["k"] = "guess";
        m["g"] = guess;
        if (!guess.empty()) (void)send(app, m, o.drawer);
    } else if (action == "leave") {
        leave_room(app);
        o.lobby_open = false;
    } else if (action == "startcopy") {
        matching::close_open_room(app);
        start_copy_round(app, 1);
    } else if (action == "startguess") {
        matching::close_open_room(app);
        o.guess_scores.clear();
        o.guess_over = false;
        const std::vector<PlayerId> ids = player_ids(app);
        nlohmann::ordered_json m;
        m["k"] = "turn";
        // The player with the lowest id draws first, and the total is two turns each: three
        // players make 6 turns.
        m["drawer"] = ids.empty() ? PlayerId{0} : *std::ranges::min_element(ids);
        m["turn"] = 1;
        m["total"] = 2 * static_cast<std::int64_t>(ids.size());
        // Receivers use "hard" only when "lvl" is no usable number. The growing level 4 counts as
        // easy here, since its first turn has effective level 0.
        m["hard"] = o.level == 2 || o.level == 3;
        m["lvl"] = o.level;
        (void)send(app, m);
    }
}

// Closing the window keeps the room only when this device has an id in it and a guessing game runs
// or a copy round was started. A room still waiting for players is left.
void lobby_closed(main_::App& app) {
    OnlineGame& o = game(app);
    o.lobby_open = false;
    if (!o.room || o.room->you == 0 || (!o.guess_running && o.round < 1)) leave_room(app);
}

void round_result_answer(main_::App& app, int answer) {
    OnlineGame& o = game(app);
    if (answer == 1) {
        o.round_result.reset();
        // After round 2 of 3 comes round 3; after round 3 of 3 a new series starts at 1.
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
    OnlineGame& o = game(app);
    // Any other answer leaves the flag set, so the question stays open.
    if (answer != 1 && answer != 2) return;
    o.jury_silent = false;
    if (answer == 1) start_copy_round(app, o.round < o.rounds ? o.round + 1 : 1);
}

} // namespace online

namespace online {

// The callbacks get the app as a parameter and capture nothing, so they hold no reference that
// could outlive it.
void install_room_hooks(main_::App& app) {
    social::RoomHooks& hooks = app.account.windows.rooms;
    hooks.open_lobby = [](main_::App& a, int mode) { open_lobby(a, mode); };
    hooks.connect_game = [](main_::App& a, const std::string& name, const std::string& code) {
        together::stop(a);
        OnlineGame& o = a.online;
        o.lobby_notice.reset();
        if (o.room) o.room->leave();
        o.room = collab::connect(name, code, [repaint = a.shell.gui.repaint] { repaint.request(); });
    };
    hooks.lobby_code = [](main_::App& a, const std::string& code, const std::string& message) {
        a.online.code_input = ui::clean_room_code(code);
        a.online.lobby_notice = i18n::tr(message);
    };
    hooks.open_together = [](main_::App& a, const std::optional<std::string>& code, const std::string& name) {
        together::TogetherSession& t = a.together;
        // With a code the game room is left first. The connection is made only when there is a
        // name and no client yet; otherwise the code just stands ready in the lobby. Without a
        // code only the lobby opens.
        if (code) {
            leave_room(a);
            t.code_input = ui::clean_room_code(*code);
            if (!name.empty() && !t.client)
                t.client = collab::connect(name, t.code_input, [repaint = a.shell.gui.repaint] { repaint.request(); });
        }
        t.lobby_open = true;
    };
}

} // namespace online
