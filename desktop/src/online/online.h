#pragma once
// The online games in rooms: the guessing and copying games' state and messages, the room's
// events and the host's logic, the copy rounds with their jury, and their windows.
#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace main_ {
struct App;
}

namespace online {

using Clock = std::chrono::steady_clock;
struct OnlineGame;

// A member of a room message: the integer (unsigned ones too) or the fallback, the string or the
// fallback.
std::int64_t int_member(const nlohmann::json& o, std::string_view key, std::int64_t fallback = 0);
std::string text_member(const nlohmann::json& o, std::string_view key, std::string fallback = {});

// ---- The online games' side of the games window (online_game.cpp, online_windows.cpp)

using PlayerId = std::int64_t;

// The message that starts copy round `round`, its keys in the order the players' programs
// expect: "k", "round", "rounds", "secs", "pic", "mode", "subject", "seed", "jury".
nlohmann::ordered_json ccopy_message(std::int32_t round, std::int32_t rounds, std::uint32_t secs, std::string_view pic,
                                     std::string_view mode, std::string_view subject, std::uint64_t seed, PlayerId jury);
// The message as compact text, keys in that order.
std::string message_text(const nlohmann::ordered_json& message);
// The host starts copy round n: a picture and a subject other than the round before, the
// lowest player id as the jury, a fresh seed, sent to everyone; nothing without a room.
void start_copy_round(main_::App& app, std::int32_t n);
// A room message to everyone or to one player; dropped (false) without a connection.
bool send(main_::App& app, const nlohmann::ordered_json& message, std::optional<PlayerId> to = std::nullopt);
// The room's player ids in room order; empty without a connection.
std::vector<PlayerId> player_ids(const main_::App& app);
// Leaves the room and resets the room's games.
void leave_room(main_::App& app);
// Opens the lobby of a mode (0 guessing, 1 drawing together), leaving a room of the other mode.
void open_lobby(main_::App& app, int mode);

// The copy scores of the players still in the room, best first (equal points: lower id first).
std::vector<std::pair<PlayerId, std::int32_t>> round_scores(const main_::App& app);
// The round-result window's title: "Ronde %1$s", or "🏆 %1$s wint!" after the last round.
std::string round_result_title(const main_::App& app);
// The own id is the lowest in the room.
bool is_host(const main_::App& app);
// A player's name in the room, "Speler %1$s" for an id not in it.
std::string player_name(const main_::App& app, PlayerId id);
// The task pill's text while a copy task other than plain copying is shown; none otherwise.
std::optional<std::string> task_pill_text(const main_::App& app);
// Whether the lobby window shows this frame.
bool lobby_shown(const main_::App& app);

// What the windows' answers do.
void lobby_action(main_::App& app, std::string_view action);
void lobby_closed(main_::App& app);
// The round-result window: 1 next round or new game (host), 2 OK, 3 stop.
void round_result_answer(main_::App& app, int answer);
// The jury-silent window: 1 next round or new game, 2 wait.
void jury_silent_answer(main_::App& app, int answer);

// The block of the games window: the task pill, the jury-silent, round-result and lobby windows.
void online_windows(main_::App& app);

// ---- The room (online_room.cpp): events, the per-frame step and the guessing game

// The own id, 0 without a room; the host (lowest id; the own id with an empty list; 0 without a
// room); the jury named for the round while it is in the room, else the host.
PlayerId own_id(const main_::App& app);
PlayerId host_id(const main_::App& app);
PlayerId jury_id(const main_::App& app);
// A room message to all (delivered back to this device too) or to one player; false without a room.
bool send_data(main_::App& app, const nlohmann::json& data, std::optional<PlayerId> to = std::nullopt);
// The guessing game's points as an object keyed by the decimal ids.
nlohmann::json scores_json(const OnlineGame& o);
// A key read as a player id: decimal with an optional sign, within 64 bits.
std::optional<PlayerId> player_key(std::string_view key);
// The valid entries of a score object replace the stored points of their players.
void read_scores(const nlohmann::json& object, std::map<PlayerId, std::int32_t>& scores);
// Standard Base64 with all white space removed first; none when it does not decode.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);
void push_feed_line(OnlineGame& o, std::string text, bool highlight);
// The lobby's text of a room error code.
std::string room_error_text(const std::optional<std::string>& code);
// The points of a right guess with the turn's deadline and the number of earlier right guessers.
std::int32_t right_guess_points(std::optional<Clock::time_point> deadline, Clock::time_point now, std::size_t earlier);
// The drawer judges a guess; the drawer ends its turn.
void judge_guess(main_::App& app, PlayerId guesser, std::string_view text);
void end_turn(main_::App& app);
// One event of the game's room.
void handle_room(main_::App& app, nlohmann::json event);
// The per-frame step while in a room: due messages, the room's events, the drawer's tick, the
// copy rounds' jury and timers.
void on_frame(main_::App& app);
// A timer of the online games is pending (the frame loop wakes every 250 ms).
bool timers_pending(const main_::App& app);
// The drawing set up for a game that the room starts ("raden" or "natekenen").
void set_up_game_drawing(main_::App& app, std::string_view id);

// ---- Copy rounds (online_copy.cpp)

struct CopyModeInfo {
    std::string_view id, title, description;
};
// The five kinds of copy round, in the lobby's order.
std::span<const CopyModeInfo> copy_modes();
// The title of a mode id, "Online" for an unknown one.
std::string copy_mode_title(std::string_view id);
struct CopyResult {
    PlayerId id = 0;
    std::int32_t points = 0;
    std::string comment;
};
// The judged drawings of a "res" object, best first; equal points in the order of the keys as texts.
std::vector<CopyResult> copy_results(const nlohmann::json& value);
// A premultiplied read-back as the hand-in JPEG: the tries from 384 px at quality 80 down to
// 128 px until it is at most 32,000 bytes; empty when encoding fails.
std::vector<std::uint8_t> fit_hand_in(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> premultiplied);
// "ccopy", "cdraw" and "cscore" from a player; a player who left the copy room.
void copy_message(main_::App& app, const std::string& k, const nlohmann::json& d, PlayerId from);
void copy_player_left(main_::App& app, PlayerId id);
// Hands in the own drawing (at the round's end or "Klaar").
void submit_drawing(main_::App& app);
void check_all_handed_in(main_::App& app);
void start_jury_review(main_::App& app);
// The jury's answer and the copy rounds' timers, each frame.
void copy_tick(main_::App& app);
// "🌍 Ronde 2 van 3   ·   0:09   ·   een draak".
std::string round_banner(const main_::App& app);

// ---- Matchmaking in the room (online_match.cpp)

// The match's bookkeeping of one room event of a kind (0, 1: the game's room; 2: drawing together).
void track_room_event(main_::App& app, const nlohmann::json& event, std::uint8_t kind);
void send_own_token(main_::App& app, std::uint8_t kind);
// A listed word hides in the text once its letters are joined.
bool has_bad_word(std::string_view text);
// A stranger's guess as it may be shown: letters and single blanks, 20 characters; none when
// nothing is left or a listed word is in it.
std::optional<std::string> clean_guess(std::string_view text);

// ---- Parts of the lobby's views (online_windows.cpp)

// "⏱ 4" for 3.2 seconds left, "⏱ –" without a deadline.
std::string time_left_label(std::optional<Clock::time_point> deadline, Clock::time_point now);
// "Anna ★87   Bram ★35" for the players in their order.
std::string score_line(const main_::App& app, std::span<const PlayerId> players);
// The room's players by guessing points, highest first; equal points in the room's order.
std::vector<PlayerId> players_by_points(const main_::App& app);
// The waiting room's player lines: "👑 Anna  ⚖ jury (jij)", "• Bram".
std::vector<std::string> waiting_room_lines(const main_::App& app);
std::string lobby_level_label(std::uint32_t level);

// Fills the friends group's room hooks.
void install_room_hooks(main_::App& app);

} // namespace online
