// The online games on each device: every event of the game's room, the per-frame step while in
// a room, and the whole guessing game (the drawer's turn, hints, snapshots, judging, the end of
// a turn and handing it on). Copy rounds are in online_copy.cpp.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "ai.h"
#include "base64.h"
#include "game_ids.h"
#include "i18n.h"
#include "image.h"
#include "logic.h"
#include "main.h"
#include "matching.h"
#include "online.h"
#include "social.h"
#include "uitext.h"
#include "utf8.h"

namespace online {

using namespace std::chrono_literals;
using Json = nlohmann::json;

namespace {

// The same length in two forms, which must stay equal: this one sets the drawer's deadline, while
// TURN_SECS goes to the guessers and is the base for the points.
constexpr auto TURN_LENGTH = 80s;
constexpr std::int32_t TURN_SECS = 80;
constexpr auto SNAPSHOT_EVERY = 900ms;
// An unchanged drawing is sent again once the last snapshot is older than this, so a guesser who
// came in later gets it too.
constexpr auto SNAPSHOT_STALE = 4s;
constexpr std::uint32_t SNAPSHOT_SIDE = 512;
constexpr std::uint8_t SNAPSHOT_QUALITY = 82;
// Counts JPEG bytes before base64, which adds a third: the largest picture that passes, 43,999
// bytes, becomes 58,668 characters.
constexpr std::size_t SNAPSHOT_LIMIT = 44'000;
constexpr auto EARLY_END = 1200ms;
constexpr auto NEXT_TURN = 3500ms;
// Shorter than NEXT_TURN, so the old word is gone before the next turn is announced. A "turn"
// message starts a turn only on a device that holds no word.
constexpr auto DROP_WORD = 3s;
constexpr std::size_t FEED_LINES = 6;


// Whole seconds until the instant, rounded up; 0 when absent or past.
std::int64_t secs_until(std::optional<Clock::time_point> at, Clock::time_point now) {
    if (!at || *at <= now) return 0;
    return std::chrono::ceil<std::chrono::seconds>(*at - now).count();
}

// The effective word level of a turn: the game level, or half the turn for the growing level.
std::uint32_t effective_level(std::uint32_t level, std::int32_t turn) {
    if (level != 4) return level;
    return turn < 1 ? 0u : static_cast<std::uint32_t>(turn / 2);
}

// "lvl" carries the game's own level, so a growing game goes on growing with the next drawer.
// "hard" is worked out for this one turn: at level 4 it turns true from turn 4, as 4 / 2 is 2.
Json turn_message(PlayerId drawer, std::int32_t turn, std::int32_t total, std::uint32_t level) {
    return Json{{"k", "turn"}, {"drawer", drawer}, {"turn", turn}, {"total", total},
                {"hard", effective_level(level, turn) >= 2}, {"lvl", level}};
}

bool game_running_now(const main_::App& app) { return app.games.current_game.has_value(); }

void lost_connection(main_::App& app) {
    app.toast(uitext::nl("De verbinding met de kamer is weg. Je tekening blijft bewaard."));
}

} // namespace

// Brings the pen back to a known start for any game: the width follows the open drawing, or a 1000
// by 1000 one when none is open, and eraser, smear, neat and mirror are off. The running stroke is
// finished before the change of tool is queued.
void set_up_game_drawing(main_::App& app, std::string_view id) {
    games::GamesState& g = app.games;
    const auto* doc = app.open_doc();
    g.game_pen_width = doc ? games::pen_width_for(doc->meta.width, doc->meta.height) : games::pen_width_for(1000, 1000);
    g.current_game = std::string(id);
    g.game_eraser = g.game_smear = g.game_neat = false;
    g.mirror_drawing = 0;
    g.game_pen_colour = games::INK;
    app.finish_stroke(false);
    app.queue_action(main_::Action{main_::Action::Tool{tools::ToolAction{tools::ToolAction::SetTool{tools::Tool::Draw}}}});
}

namespace {

// The drawer takes its turn on its own "turn".
void take_turn(main_::App& app) {
    OnlineGame& o = app.online;
    logic::Xorwow g = logic::Xorwow::from_time();
    // Turn 1 gives 0, turn 2 gives 1 and turn 5 gives 4.
    const std::uint32_t rising = o.turn < 2 ? 0u : static_cast<std::uint32_t>(o.turn - 1);
    const std::string word = logic::pick_word(o.level, rising, o.used_words, g);
    o.used_words.push_back(word);
    // The turn's state is set only once the canvas is open. Until o.word is set, drawer_tick and
    // judge_guess treat this device as one that isn't drawing.
    if (!games::open_game_canvas(app, i18n::trf("Online: %1$s", i18n::tr(word)), true)) return;
    set_up_game_drawing(app, logic::ids::RADEN);
    if (app.engine) app.engine->clear_history();
    const Clock::time_point now = app.now();
    o.word = word;
    o.right_guessers.clear();
    o.hint_stage = 0;
    // Marked as changed so that the first tick sends a snapshot, even of an empty canvas.
    o.changed = true;
    o.turn_ended = false;
    o.last_snapshot.reset();
    o.snapshot_tick = now + SNAPSHOT_EVERY;
    o.turn_deadline = now + TURN_LENGTH;
    o.end_at.reset();
    o.clear_at.reset();
    // Counts characters, not bytes, and leaves out spaces: "café" is 4 letters though it takes 5
    // bytes. The guessers get this number and a hint; the word itself follows in "end".
    std::int64_t letters = 0;
    for (std::size_t i = 0; i < word.size();) {
        const utf8::Decoded d = utf8::decode(word, i);
        if (d.cp != U' ') ++letters;
        i += d.size;
    }
    send_data(app, Json{{"k", "start"}, {"len", letters}, {"hint", logic::word_hint(word, 0)}, {"secs", TURN_SECS}});
    app.toast(i18n::trf("Jij tekent: %1$s! Niet schrijven, alleen tekenen 😊", word));
}

// The drawer's snapshot for the guessers; skipped when it cannot be made or is too large.
void send_snapshot(main_::App& app) {
    // Failing at any step just skips this snapshot, and a later tick tries again.
    if (!app.engine || !app.open_doc()) return;
    auto thumb = app.engine->thumbnail_all_frames(SNAPSHOT_SIDE);
    if (!thumb) return;
    const auto jpeg = ai::encode_upload_jpeg(thumb->width, thumb->height, std::move(thumb->pixels), SNAPSHOT_QUALITY);
    if (!jpeg || jpeg->size() >= SNAPSHOT_LIMIT) return;
    send_data(app, Json{{"k", "img"}, {"b64", base64::encode(*jpeg)}});
}

// Runs the drawer's clock from the frame step. Without a word of its own a device skips the first
// part, so on the guessers' side this does nothing.
void drawer_tick(main_::App& app) {
    OnlineGame& o = app.online;
    const Clock::time_point now = app.now();
    if (o.word && !o.turn_ended && (!o.clear_at || now < *o.clear_at)) {
        if (o.end_at && now >= *o.end_at) {
            end_turn(app);
        } else {
            const std::int64_t s = secs_until(o.turn_deadline, now);
            // The first hint comes at half of the 80 seconds. hint_stage lets each hint go out
            // once, though this runs every frame.
            if (s <= 40 && o.hint_stage == 0) {
                o.hint_stage = 1;
                send_data(app, Json{{"k", "hint"}, {"hint", logic::word_hint(*o.word, 1)}});
            }
            // Counts characters with spaces included. Only words of more than 4 get the second
            // hint: "boom" gets one hint, "appel" two.
            std::size_t chars = 0;
            for (std::size_t i = 0; i < o.word->size(); i += utf8::decode(*o.word, i).size) ++chars;
            if (s <= 20 && o.hint_stage == 1 && chars > 4) {
                o.hint_stage = 2;
                send_data(app, Json{{"k", "hint"}, {"hint", logic::word_hint(*o.word, 2)}});
            }
            // The seconds are rounded up, so 0.2 seconds left still counts as 1; zero means the
            // deadline has been reached.
            if (s < 1) {
                end_turn(app);
            } else if (o.snapshot_tick && now >= *o.snapshot_tick) {
                // The next tick counts from now, not from the missed moment, so a slow frame
                // doesn't lead to a burst of snapshots.
                o.snapshot_tick = now + SNAPSHOT_EVERY;
                if (o.changed || !o.last_snapshot || now - *o.last_snapshot > SNAPSHOT_STALE) {
                    o.changed = false;
                    o.last_snapshot = now;
                    send_snapshot(app);
                }
            }
        }
    }
    // The word stays for a moment after the turn's end and is then dropped. The current game is
    // ended only if it is still the guessing game, since the player may have opened another by
    // then.
    if (o.clear_at && now >= *o.clear_at) {
        o.clear_at.reset();
        o.word.reset();
        if (app.games.current_game == logic::ids::RADEN) app.games.current_game.reset();
    }
}

void send_due_messages(main_::App& app) {
    OnlineGame& o = app.online;
    const Clock::time_point now = app.now();
    // Due messages are taken out of the list first and sent afterwards, so each goes out at most
    // once. Those that fall due without a room, or before this device has an id, are dropped.
    std::vector<DelayedMessage> due;
    std::erase_if(o.delayed, [&](DelayedMessage& m) {
        if (m.due > now) return false;
        due.push_back(std::move(m));
        return true;
    });
    for (const DelayedMessage& m : due)
        if (o.room && o.room->you != 0) send_data(app, m.data, m.to);
}

// In copy rounds only leaving matters here. In the guessing game a leaving player can end the turn
// or make the host pass it on.
void player_event(main_::App& app, const Json& event) {
    OnlineGame& o = app.online;
    const PlayerId id = collab::read_id(event, "id");
    const std::string name = text_member(event, "name");
    const bool join = text_member(event, "event") == "join";
    if (o.lobby_mode == 1) {
        if (!join) copy_player_left(app, id);
        return;
    }
    if (o.guess_running) push_feed_line(o, (join ? "🙋 " : "👋 ") + name + (join ? " doet mee" : " is weg"), false);
    if (join) return;
    const std::size_t players = player_ids(app).size();
    if (o.word && !o.turn_ended) {
        // On the drawer's device the turn ends when nobody is left to guess or the others have it
        // right: with 3 players, 2 right guesses plus the drawer make 3.
        if (players < 2 || (!o.right_guessers.empty() && o.right_guessers.size() + 1 >= players)) end_turn(app);
    } else if (o.guess_running && id == o.drawer && own_id(app) == host_id(app)) {
        // The drawer left, so nobody else would hand the turn on. Only the host does it, so that
        // one message goes out and not one per player. The total grows along when needed: after
        // turn 6 of 6 comes 7 of 7.
        if (players >= 2) {
            const PlayerId next = logic::next_after(player_ids(app), id);
            send_data(app, turn_message(next, o.turn + 1, std::max(o.total, o.turn + 1), o.level));
        } else {
            send_data(app, Json{{"k", "over"}, {"scores", scores_json(o)}});
        }
    }
}

void error_event(main_::App& app, const Json& event) {
    OnlineGame& o = app.online;
    const std::optional<std::string> code = event.contains("code") && event["code"].is_string()
                                                ? std::optional<std::string>(event["code"].get<std::string>())
                                                : std::nullopt;
    // A connection that broke after the room was joined is the room's failure, not the user's
    // internet.
    const bool was_in_room = o.room && !o.room->players.empty();
    const std::string text = code == "net" && was_in_room
                                 ? i18n::tr("De verbinding met de kamer is weg. Je tekening blijft bewaard.")
                                 : room_error_text(code);
    // A device that has its id is still in the room, so the error is only shown and the game goes
    // on.
    if (o.room && o.room->you != 0) {
        o.lobby_notice = text;
        return;
    }
    // Must be read before leave_room, which clears the current game. The notice and the open lobby
    // are set after it for the same reason: the reset would wipe them.
    const bool running = game_running_now(app);
    leave_room(app);
    o.lobby_notice = text;
    o.lobby_open = true;
    if (running) lost_connection(app);
}

// The guessing game's messages on this device.
void guess_message(main_::App& app, const std::string& k, const Json& d, PlayerId from) {
    OnlineGame& o = app.online;
    const PlayerId me = own_id(app);
    const Clock::time_point now = app.now();
    if (k == "say") {
        // In a match with strangers the text of a wrong guess is replaced by a cross, whatever the
        // message holds.
        const std::string g = matching::active(app) ? std::string("✗") : text_member(d, "g");
        // The drawer is left out because end_turn already set its own lines.
        push_feed_line(o, player_name(app, collab::read_id(d, "who")) + ": " + g, false);
    } else if (k == "end" && me != o.drawer) {
        o.guess_deadline.reset();
        o.hint_line = text_member(d, "word");
        push_feed_line(o, i18n::trf("Het woord was: %1$s", o.hint_line), false);
    } else if (k == "img" && me != o.drawer) {
        // A picture that can't be decoded is skipped, and the last good one stays on view.
        const auto bytes = decode_base64(text_member(d, "b64"));
        if (!bytes) return;
        auto picture = image::decode_image(*bytes);
        if (!picture) return;
        o.picture = std::move(*picture);
        ++o.picture_serial;
    } else if (k == "start" && me != o.drawer) {
        // The time comes from another device, so it is kept between 5 and 300 seconds; a missing
        // number counts as 5.
        const std::int64_t secs = std::clamp<std::int64_t>(int_member(d, "secs", 5), 5, 300);
        o.guess_deadline = now + std::chrono::seconds(secs);
        o.hint_line = text_member(d, "hint");
        const std::int64_t letters = int_member(d, "len");
        push_feed_line(o,
                       i18n::trn(letters, "%1$s begint! Het woord heeft %2$s letter.",
                                 "%1$s begint! Het woord heeft %2$s letters.", player_name(app, o.drawer), letters),
                       false);
    } else if (k == "close") {
        push_feed_line(o, i18n::tr("Bijna! Nog een klein beetje anders…"), true);
    } else if (k == "right") {
        const PlayerId who = collab::read_id(d, "who");
        std::string part;
        if (who == me) {
            o.guessed = true;
            part = i18n::tr("Jij hebt");
        } else {
            part = i18n::trf("%1$s heeft", player_name(app, who));
        }
        // The same limits as in message_event, so the line names the points that were really
        // counted.
        push_feed_line(o, i18n::trf("🎉 %1$s het geraden! +%2$s", part, std::clamp<std::int64_t>(int_member(d, "pts"), 20, 100)),
                       true);
    } else if (k == "guess") {
        // Only the device that holds the word of a running turn judges, and its own guesses don't
        // count.
        if (o.word && !o.turn_ended && from != me) judge_guess(app, from, text_member(d, "g"));
    } else if (k == "turn") {
        o.guess_over = false;
        const PlayerId drawer = collab::read_id(d, "drawer");
        if (drawer != me) {
            o.shown_drawer = drawer;
            o.hint_line = i18n::tr("Even wachten…");
            o.guess_deadline.reset();
            o.picture.reset();
            o.guessed = false;
            o.typed_guess.clear();
            // A repeated "turn" for this device is ignored while it still holds a word, so a
            // running turn isn't started afresh.
            o.feed.clear();
        } else if (!o.word) {
            take_turn(app);
        }
    } else if (k == "over") {
        o.guess_over = true;
        o.guess_deadline.reset();
    } else if (k == "hint" && me != o.drawer) {
        o.hint_line = text_member(d, "hint");
    }
}

// Works in two steps: the scores and the turn are updated first, then the message goes to the
// handler of the lobby's mode. Messages without an object or a text "k" are dropped, and a return
// in the first step also keeps the message from being shown.
void message_event(main_::App& app, const Json& event) {
    OnlineGame& o = app.online;
    const auto data = event.find("data");
    if (data == event.end() || !data->is_object()) return;
    const auto k_it = data->find("k");
    if (k_it == data->end() || !k_it->is_string()) return;
    const std::string k = k_it->get<std::string>();
    const Json& d = *data;
    const PlayerId from = collab::read_id(d, "from");
    const PlayerId host = host_id(app);
    // The turn's bookkeeping is the drawer's and the host's alone: points, words and turns
    // from anyone else are not taken.
    if (k == "right") {
        if (from != o.drawer) return;
        const PlayerId who = collab::read_id(d, "who");
        // Both players of a right guess score: the guesser between 20 and 100, the drawer at most
        // 25. A message that claims 500 points counts as 100.
        o.guess_scores[who] += static_cast<std::int32_t>(std::clamp<std::int64_t>(int_member(d, "pts"), 20, 100));
        o.guess_scores[from] += static_cast<std::int32_t>(std::clamp<std::int64_t>(int_member(d, "dpts"), 0, 25));
    } else if (k == "end") {
        if (from != o.drawer) return;
        // These are totals, not additions: they replace the sums kept here, so a device that
        // missed a "right" catches up.
        if (const auto s = d.find("scores"); s != d.end()) read_scores(*s, o.guess_scores);
    } else if (k == "over") {
        if (from != o.drawer && from != host) return;
        if (const auto s = d.find("scores"); s != d.end()) read_scores(*s, o.guess_scores);
        o.guess_running = false;
    } else if (k == "turn") {
        // Tested against the drawer of the old turn, so it has to come before o.drawer is
        // overwritten.
        if (from != o.drawer && from != host) return;
        o.drawer = collab::read_id(d, "drawer");
        o.turn = static_cast<std::int32_t>(int_member(d, "turn"));
        o.total = static_cast<std::int32_t>(int_member(d, "total"));
        const auto lvl = d.find("lvl");
        const auto hard = d.find("hard");
        // "lvl" goes before "hard" and is capped at 4, so 9 becomes 4. With only "hard" the level
        // is 2 or 0, and with neither it stays as it was.
        if (lvl != d.end() && lvl->is_number_integer() && int_member(d, "lvl", -1) >= 0)
            o.level = static_cast<std::uint32_t>(std::min<std::int64_t>(int_member(d, "lvl"), 4));
        else if (hard != d.end() && hard->is_boolean())
            o.level = hard->get<bool>() ? 2 : 0;
        o.guess_running = true;
    }
    if (o.lobby_mode == 1) {
        if (k == "ccopy" || k == "cdraw" || k == "cscore") copy_message(app, k, d, from);
    } else {
        guess_message(app, k, d, from);
    }
    // New lines go in at the front, so the cut removes the oldest.
    if (o.feed.size() > FEED_LINES) o.feed.resize(FEED_LINES);
}

} // namespace

// 0 stands for no room, and also for a room that hasn't given this device an id yet.
PlayerId own_id(const main_::App& app) { return app.online.room ? app.online.room->you : 0; }

// The lowest id in the room is the host. Devices with the same list agree on it without a message,
// and when the host leaves the next lowest takes over. While the list is empty the own id is
// returned.
PlayerId host_id(const main_::App& app) {
    if (!app.online.room) return 0;
    const auto& players = app.online.room->players;
    if (players.empty()) return app.online.room->you;
    PlayerId low = players.front().first;
    for (const auto& [id, name] : players) low = std::min(low, id);
    return low;
}

// The named jury counts only while it is in the room; otherwise the host judges, so a round isn't
// left without a jury when that player leaves.
PlayerId jury_id(const main_::App& app) {
    const OnlineGame& o = app.online;
    if (o.jury != 0 && o.room && std::ranges::find(o.room->players, o.jury, &std::pair<PlayerId, std::string>::first) !=
                                     o.room->players.end())
        return o.jury;
    return host_id(app);
}

// The counterpart of send for plain JSON, which sorts its keys by name instead of keeping the
// order in which they were added. The result means the same: false only when there is no room.
bool send_data(main_::App& app, const Json& data, std::optional<PlayerId> to) {
    if (!app.online.room) return false;
    app.online.room->send(data, to);
    return true;
}

// JSON keys are text, so ids become strings: 40 points for player 3 are written as "3": 40.
// read_scores turns them back with player_key.
Json scores_json(const OnlineGame& o) {
    Json out = Json::object();
    for (const auto& [id, points] : o.guess_scores) out[std::to_string(id)] = points;
    return out;
}

// Accepts digits with an optional sign, so "+7" is 7. An empty key, a sign alone, any other
// character and a number that doesn't fit in 64 bits give no value.
std::optional<PlayerId> player_key(std::string_view key) {
    std::size_t at = 0;
    bool negative = false;
    if (!key.empty() && (key[0] == '+' || key[0] == '-')) {
        negative = key[0] == '-';
        at = 1;
    }
    if (at == key.size()) return std::nullopt;
    // Read as the negative number, whose range is one larger, then turned.
    std::int64_t value = 0;
    for (; at < key.size(); ++at) {
        const char c = key[at];
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Tested before the multiplication, since signed overflow is undefined. At
        // -922337203685477580 a next digit of 8 still fits and gives the smallest value, while a 9
        // is refused.
        if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    // The smallest value has no positive counterpart: 9223372036854775808 fits only with a minus
    // sign.
    if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    return -value;
}

// Sets the listed players and leaves the others as they are. An entry with an odd key or a value
// that isn't a whole number is skipped without dropping the rest.
void read_scores(const Json& object, std::map<PlayerId, std::int32_t>& scores) {
    if (!object.is_object()) return;
    for (const auto& [key, value] : object.items()) {
        const auto id = player_key(key);
        if (!id || !value.is_number_integer()) continue;
        scores[*id] = static_cast<std::int32_t>(value.is_number_unsigned() ? static_cast<std::int64_t>(value.get<std::uint64_t>())
                                                                            : value.get<std::int64_t>());
    }
}

// Whitespace is taken out first, so base64 broken over several lines can be read as well.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') compact.push_back(c);
    return base64::decode(compact);
}

void push_feed_line(OnlineGame& o, std::string text, bool highlight) {
    o.feed.insert(o.feed.begin(), FeedLine{std::move(text), highlight});
}

// An absent code equals none of these texts and so ends up in the last line with nothing between
// the brackets; a code not listed here is shown there as it came.
std::string room_error_text(const std::optional<std::string>& code) {
    if (code == "net") return i18n::tr("Geen verbinding met de spelkamer. Staat internet aan?");
    if (code == "full") return i18n::tr("Die kamer is vol (8 spelers).");
    if (code == "busy" || code == "limit") return i18n::tr("Het is even te druk. Probeer het zo nog eens.");
    if (code == "unknown") return i18n::tr("Die kamer bestaat niet (meer). Klopt de code?");
    return i18n::trf("Er ging iets mis (%1$s).", code.value_or(""));
}

// With 30.2 seconds left the guess counts as made at 31 of 80. An absent or passed deadline counts
// as 0 seconds, and more than the full turn is cut to 80.
std::int32_t right_guess_points(std::optional<Clock::time_point> deadline, Clock::time_point now, std::size_t earlier) {
    const std::int64_t s = std::min<std::int64_t>(secs_until(deadline, now), TURN_SECS);
    return logic::guess_points(static_cast<float>(s), static_cast<float>(TURN_SECS), static_cast<std::uint32_t>(earlier));
}

// Runs on the drawer's device, the one that holds the word. A player who already had it right is
// ignored, so points are given once per turn.
void judge_guess(main_::App& app, PlayerId guesser, std::string_view text) {
    OnlineGame& o = app.online;
    if (!o.word) return;
    const std::string guess = utf8::first_chars(text, 40);
    if (std::ranges::find(o.right_guessers, guesser) != o.right_guessers.end()) return;
    const bool filtered = matching::active(app);
    if (logic::guess_matches(guess, *o.word)) {
        // Worked out before the guesser is added, so the first right guess counts 0 earlier ones.
        const std::int32_t points = right_guess_points(o.turn_deadline, app.now(), o.right_guessers.size());
        o.right_guessers.push_back(guesser);
        send_data(app, Json{{"k", "right"}, {"who", guesser}, {"pts", points}, {"dpts", 25}});
        // Everyone but the drawer has it: with 3 players the second right guess makes 3 <= 2 + 1.
        // drawer_tick then ends the turn after a short pause.
        if (player_ids(app).size() <= o.right_guessers.size() + 1) o.end_at = app.now() + EARLY_END;
        app.toast(i18n::trf("🎉 %1$s heeft het geraden!", player_name(app, guesser)));
    } else if (logic::guess_is_close(guess, *o.word)) {
        // Goes to the guesser alone, so the others don't learn that this guess was nearly right.
        send_data(app, Json{{"k", "close"}}, guesser);
        const std::string shown = filtered ? clean_guess(guess).value_or("…") : guess;
        app.toast(i18n::trf("%1$s zit er dichtbij: %2$s", player_name(app, guesser), shown));
    } else {
        // In a match the text is left out of the message; only the drawer sees it, cleaned, or a
        // cross when nothing fit to show is left.
        send_data(app, Json{{"k", "say"}, {"who", guesser}, {"g", filtered ? std::string() : guess}});
        const std::string shown = filtered ? clean_guess(guess).value_or("✗") : guess;
        app.toast(player_name(app, guesser) + ": " + shown);
    }
}

void end_turn(main_::App& app) {
    OnlineGame& o = app.online;
    // The clock, a leaving player and the last right guess can all lead here. The flag makes the
    // first one count, so "end" goes out once.
    if (!o.word || o.turn_ended) return;
    o.turn_ended = true;
    o.turn_deadline.reset();
    o.end_at.reset();
    send_data(app, Json{{"k", "end"}, {"word", *o.word}, {"scores", scores_json(o)}});
    const std::vector<PlayerId> ids = player_ids(app);
    // The game is over after the last turn or when nobody else is left. Otherwise the drawer
    // announces the next player through the delayed list, which gives the others time to read the
    // word.
    if (ids.size() <= 1 || o.turn >= o.total) {
        send_data(app, Json{{"k", "over"}, {"scores", scores_json(o)}});
    } else {
        o.delayed.push_back(DelayedMessage{
            app.now() + NEXT_TURN, turn_message(logic::next_after(ids, own_id(app)), o.turn + 1, o.total, o.level),
            std::nullopt});
    }
    o.clear_at = app.now() + DROP_WORD;
    o.shown_drawer = own_id(app);
    o.hint_line = *o.word;
    app.toast(i18n::trf("Het woord was %1$s · %2$s geraden", *o.word, o.right_guessers.size()));
}

// Handles one event of the game's room. The match's tracking comes first, because "error" and
// "closed" can reset the state it needs, lobby_mode included.
void handle_room(main_::App& app, Json event) {
    OnlineGame& o = app.online;
    track_room_event(app, event, static_cast<std::uint8_t>(o.lobby_mode));
    if (!event.is_object() || !event.contains("t") || !event["t"].is_string()) return;
    const std::string t = event["t"].get<std::string>();
    if (t == "created") {
        social::request_group_room(text_member(event, "room"), o.lobby_mode == 0 ? "raden" : "tegelijk");
    } else if (t == "player") {
        player_event(app, event);
    } else if (t == "error") {
        error_event(app, event);
    } else if (t == "closed") {
        // Read before leaving, as leave_room clears the current game that decides whether the
        // message is shown.
        const bool running = game_running_now(app);
        leave_room(app);
        if (running) lost_connection(app);
    } else if (t == "msg") {
        message_event(app, event);
    }
}

// The frame step of a room: delayed messages first, then the waiting events, then the clocks,
// which thus see the state after those events.
void on_frame(main_::App& app) {
    OnlineGame& o = app.online;
    if (!o.room) return;
    send_due_messages(app);
    // The room is checked again each time round, since an event can make this device leave it and
    // so empty o.room. The check after the loop keeps the clocks from running for a room that was
    // just left.
    while (o.room) {
        auto event = o.room->poll();
        if (!event) break;
        handle_room(app, std::move(*event));
    }
    if (!o.room) return;
    drawer_tick(app);
    copy_tick(app);
}

// Tells whether something still waits for its time without any input. The snapshot tick isn't
// listed because take_turn sets it together with turn_deadline, which is. A new deadline that
// on_frame must act on belongs here as well.
bool timers_pending(const main_::App& app) {
    const OnlineGame& o = app.online;
    return o.guess_deadline || o.turn_deadline || o.end_at || o.clear_at || o.submit_deadline || o.jury_wait ||
           o.jury_watch || !o.delayed.empty();
}

} // namespace online
